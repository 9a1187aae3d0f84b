// The worker side of generation: linking queued snapshots' packages into one
// linked package with a render handle, and rendering a snapshot's outputs.
#include <algorithm>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/procedural/ProceduralMaterial.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"

namespace
{
constexpr uint32_t kEngineIdentifier = 27;
// Marks an input for which the linked package lists no match; PackSubstances writes it before its
// search and tests for it afterwards.
constexpr uint32_t kNoInputIndex = 0xFFFFFFFF;

// The two inputs whose values are written into the link as constants when a material carries
// kProceduralConstSizeAndSeed.
bool IsBakedConstantName(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

// Both the snapshot's flag and the name count: without the flag, "$randomseed" stays an ordinary
// input that is pushed and must be found in the linked package. A baked input may be missing there
// without breaking the material.
bool IsBakedConstant(const ProceduralMaterialData& snapshot, const SubstanceInput& input)
{
    return (snapshot.flags & kProceduralConstSizeAndSeed) != 0 && IsBakedConstantName(input.name);
}

// Called by the kit when a pushed assembly brings a UID that the link already uses. The new number
// goes to the snapshot set by SetCurrentlyLinked, matched by the UID from its own package, which
// stays as it was. If package UID 100 becomes 205, the output keeps PackageUID 100 and gets
// LinkedUID 205.
void* OnLinkerUIDCollision(void* user, uint32_t kind, uint32_t oldUID, uint32_t newUID)
{
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(user);
    ProceduralMaterialData* snapshot = system.CurrentlyLinked();
    if (snapshot == nullptr)
        return user;
    if (kind == prockit::kCollisionOutput)
    {
        // Several textures may draw colour or alpha from the same package output, so the loop goes
        // on after a match. For inputs the first match ends the search.
        for (ProceduralTextureOutput& output : snapshot->outputs)
        {
            if (output.PackageUID() == oldUID)
                output.SetLinkedUID(newUID);
            if (output.AlphaPackageUID() == oldUID)
                output.SetAlphaLinkedUID(newUID);
        }
    }
    else if (kind == prockit::kCollisionInput)
    {
        for (SubstanceInput& input : snapshot->inputs)
            if (input.internalIdentifier == oldUID)
            {
                input.linkedIdentifier = newUID;
                break;
            }
    }
    return user;
}

// Owns the kit's two linker objects, so that an early return releases whatever had been created up
// to then.
struct LinkerObjects
{
    prockit::LinkerContext* context = nullptr;
    prockit::LinkerHandle* handle = nullptr;

    // The handle was made from the context and so has to go first. Code that releases a member
    // itself must set it to null, or it would be released a second time here.
    ~LinkerObjects()
    {
        if (handle != nullptr)
            prockit::LinkerHandleRelease(handle);
        if (context != nullptr)
            prockit::LinkerContextRelease(context);
    }
};

// The package's own input UIDs, read from a private link of its assembly.
void ResolveInputIdentifiers(SubstanceSystem& system, ProceduralMaterialData& snapshot)
{
    // This link holds one assembly and nothing else, so its input order is the package's own and
    // no UID gets renumbered.
    LinkerObjects linker;
    const std::vector<uint8_t>& assembly = snapshot.packageData->assembly;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    // The chain stops at the first failing step, and LinkerObjects then cleans up the steps that
    // succeeded.
    if (prockit::LinkerContextInit(&linker.context, prockit::kApiVersion, kEngineIdentifier) != prockit::kOk ||
        prockit::LinkerHandleInit(&linker.handle, linker.context) != prockit::kOk ||
        prockit::substanceLinkerHandlePushAssemblyMemory(linker.handle, assembly.data(), uint32_t(assembly.size())) != prockit::kOk ||
        prockit::substanceLinkerHandleLink(linker.handle, &data, &size) != prockit::kOk)
    {
        ErrorStringObject("Failed to initialize substance linker", snapshot.materialInstanceID);
        snapshot.flags |= kProceduralBroken;
        return;
    }
    prockit::RenderHandle* temporary = nullptr;
    if (prockit::substanceHandleInit(&temporary, system.GetEngineContext(), data, size, nullptr) != prockit::kOk)
        return;
    // Here internalIndex is still the input's position in its own package. PackSubstances later
    // overwrites it with the position in the linked package, so the UIDs have to be read before
    // that.
    for (SubstanceInput& input : snapshot.inputs)
    {
        prockit::InputDesc desc;
        if (prockit::RenderHandleGetInputDesc(temporary, input.internalIndex, &desc) == prockit::kOk)
            input.internalIdentifier = desc.uid;
    }
    prockit::RenderHandleRelease(temporary);
}

void MarkBroken(std::vector<ProceduralMaterialData*>& list)
{
    for (ProceduralMaterialData* snapshot : list)
        snapshot->flags |= kProceduralBroken;
}

// Takes the full list and not just the packed snapshots, because one that broke after its push has
// left state in its package data as well.
void ClearPushState(std::vector<ProceduralMaterialData*>& list)
{
    for (ProceduralMaterialData* snapshot : list)
        if (snapshot->packageData != nullptr)
        {
            snapshot->packageData->pushed = false;
            snapshot->packageData->pushedNames.clear();
        }
}

// Gives linked data a life beyond the linker handle, aligned to 32 bytes. Size 0 still allocates
// one byte, so a null result means failed allocation and nothing else. The block is freed through
// OnFree.
uint8_t* CopyLinkedData(const uint8_t* data, uint32_t size)
{
    uint8_t* copy = static_cast<uint8_t*>(NORVA_MALLOC_ALIGNED(kMemSubstance, size == 0 ? 1 : size, 32));
    if (copy != nullptr && size != 0)
        std::memcpy(copy, data, size);
    return copy;
}
} // namespace

// Replaces each output by a new one whose four channels are picked from existing outputs. A
// channel is given as source UID, channel number and the levels that 0 and 1 map to, so {u, 1, 1,
// 0} is channel 1 inverted. Returns 0 or the first kit error; outputs handled before the error
// keep their new UIDs.
uint32_t ShuffleOutputs(prockit::LinkerHandle* handle, std::vector<ProceduralTextureOutput>& outputs, std::vector<SubstanceInput>& inputs)
{
    for (ProceduralTextureOutput& output : outputs)
    {
        // The UID before shuffling is the source of the channels below and is kept in
        // previousLinkedUID, as SetLinkedUID replaces it at the end of the round.
        const uint32_t u = output.LinkedUID();
        output.previousLinkedUID = u;
        prockit::ShuffleChannel red{u, 0, 0, 1}, green{u, 1, 0, 1}, blue{u, 2, 0, 1}, alpha{u, 3, 0, 1};
        uint32_t levels = 0;
        if (output.usageMode == 3)
        {
            // Colour becomes the inverted green channel and alpha takes red. A source pixel with
            // red 0.2 and green 0.25 gives 0.75 in the three colour channels and 0.2 in alpha.
            red = green = blue = prockit::ShuffleChannel{u, 1, 1, 0};
            alpha = prockit::ShuffleChannel{u, 0, 0, 1};
            levels = 1;
        }
        else if (output.usageMode == 4)
        {
            // Only green is inverted here; the other three channels pass through unchanged.
            red = prockit::ShuffleChannel{u, 0, 0, 1};
            green = prockit::ShuffleChannel{u, 1, 1, 0};
            blue = prockit::ShuffleChannel{u, 2, 0, 1};
            alpha = prockit::ShuffleChannel{u, 3, 0, 1};
            levels = 1;
        }
        else
        {
            // Alpha comes from a second output when one is set and has a linked UID, otherwise
            // from the output itself. AlphaLinkedUID was filled before any shuffling, so the order
            // of the outputs in the list does not matter.
            const uint32_t source = output.alphaSource != 0 && output.AlphaLinkedUID() != 0 ? output.AlphaLinkedUID() : u;
            // A grayscale source is read from channel 0, another one from its alpha, channel 3.
            alpha = prockit::ShuffleChannel{source, output.alphaSourceIsGrayscale ? 0u : 3u, 0, 1};
            if (output.alphaSourceIsInverted)
            {
                alpha.levelAt0 = 1;
                alpha.levelAt1 = 0;
                levels = 1;
            }
        }
        prockit::ShuffleRecord record;
        // The record lists channels in the order they have in memory, and ARGB32 has alpha in
        // front.
        if (output.textureFormat == kTexFormatARGB32)
            record = prockit::ShuffleRecord{{alpha, red, green, blue}, levels};
        else
            record = prockit::ShuffleRecord{{red, green, blue, alpha}, levels};
        uint32_t created = 0;
        if (const uint32_t e = prockit::LinkerHandleCreateOutput(handle, &created, KitFormatForTextureFormat(output.textureFormat),
                                                                 uint32_t(output.mipmaps), 2, &record))
            return e;
        output.SetLinkedUID(created);
        // This texture now contains another output's data, so inputs that alter that output must
        // alter this one too, or a change would leave its alpha stale. If output 10 takes alpha
        // from 12, an input altering {12} now alters {10, 12}.
        if (output.alphaSource != 0)
            for (SubstanceInput& input : inputs)
                if (input.alteredTexturesUID.count(output.AlphaPackageUID()) != 0)
                    input.alteredTexturesUID.insert(output.PackageUID());
    }
    return 0;
}

// Links the snapshots of the list into one package and gives each that succeeds a reference to it.
// The steps depend on their order: push assemblies, shuffle outputs, set constants, select
// outputs, link, create the render handle, look up input indices. A snapshot that fails by itself
// is flagged broken and dropped while the rest go on; a failure of the link as a whole breaks all
// packed ones. The list keeps its entries, and the caller still owns the snapshots.
void PackSubstances(SubstanceSystem& system, std::vector<ProceduralMaterialData*>& list)
{
    if (list.empty())
        return;
    LinkerObjects linker;
    if (prockit::LinkerContextInit(&linker.context, prockit::kApiVersion, kEngineIdentifier) != prockit::kOk ||
        prockit::LinkerContextSetCallback(linker.context, prockit::kCallbackUIDCollision, &OnLinkerUIDCollision, &system) != prockit::kOk ||
        prockit::LinkerHandleInit(&linker.handle, linker.context) != prockit::kOk)
    {
        ErrorString("Failed to initialize substance linker");
        MarkBroken(list);
        return;
    }

    std::vector<ProceduralMaterialData*> packed;
    for (ProceduralMaterialData* snapshot : list)
    {
        // Loading behaviour 3 is passed over without being marked broken, so such a snapshot comes
        // back unlinked but intact.
        if (snapshot->IsBroken() || snapshot->loadingBehavior == 3)
            continue;
        if (snapshot->packageData == nullptr)
        {
            snapshot->flags |= kProceduralBroken;
            continue;
        }
        // OnLinkerUIDCollision writes to this snapshot, so it must be set before the push below.
        system.SetCurrentlyLinked(snapshot);
        // The package's UIDs are the starting values and must be in place before the push, since
        // the collision callback overwrites those that get renumbered. Set afterwards, they would
        // wipe out the new numbers.
        for (ProceduralTextureOutput& output : snapshot->outputs)
            output.SetLinkedUID(output.PackageUID());
        // A zero in the first input stands for identifiers not read yet. Once resolved they are
        // kept, so a snapshot linked again skips the private link.
        if (!snapshot->inputs.empty() && snapshot->inputs.front().internalIdentifier == 0)
        {
            ResolveInputIdentifiers(system, *snapshot);
            if (snapshot->IsBroken())
                continue;
        }
        for (SubstanceInput& input : snapshot->inputs)
            input.linkedIdentifier = input.internalIdentifier;
        for (ProceduralTextureOutput& output : snapshot->outputs)
            output.SetAlphaLinkedUID(output.AlphaPackageUID());

        SubstancePackageData& data = *snapshot->packageData;
        // One pushed assembly serves several prototypes, but a second material of the same
        // prototype needs a copy of its own. With "Wood", "Stone" and "Wood" from one package, the
        // first pushes, the second reuses that push and the third pushes again, its clashing UIDs
        // going through the callback.
        if (!data.pushed || data.pushedNames.count(snapshot->prototypeName) != 0)
        {
            if (prockit::substanceLinkerHandlePushAssemblyMemory(linker.handle, data.assembly.data(), uint32_t(data.assembly.size())) != prockit::kOk)
            {
                ErrorStringObject("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)", snapshot->materialInstanceID);
                snapshot->flags |= kProceduralBroken;
                continue;
            }
            data.pushed = true;
        }
        data.pushedNames.insert(snapshot->prototypeName);

        if (const uint32_t e = ShuffleOutputs(linker.handle, snapshot->outputs, snapshot->inputs))
        {
            ErrorString(Format("Failed to pack substance (ShuffleOutputs, %d)", int(e)));
            snapshot->flags |= kProceduralBroken;
            continue;
        }
        // Constants become part of the linked data, so they are set before the link, under the
        // linked identifier that a collision may have changed. Values are stored as floats and
        // passed as four integers.
        if ((snapshot->flags & kProceduralConstSizeAndSeed) != 0)
            for (SubstanceInput& input : snapshot->inputs)
            {
                if (!IsBakedConstantName(input.name))
                    continue;
                const int32_t values[4] = {TruncateSubstanceValue(input.value.scalar[0]), TruncateSubstanceValue(input.value.scalar[1]),
                                           TruncateSubstanceValue(input.value.scalar[2]), TruncateSubstanceValue(input.value.scalar[3])};
                if (prockit::LinkerHandleSetInputConstant(linker.handle, input.linkedIdentifier, values) != prockit::kOk)
                    break;
            }
        packed.push_back(snapshot);
    }
    system.SetCurrentlyLinked(nullptr);

    if (!packed.empty())
    {
        // Selection starts from nothing and adds the outputs made by ShuffleOutputs, so the
        // outputs they were built from are not selected themselves.
        if (prockit::substanceLinkerHandleSelectOutputs(linker.handle, prockit::kSelectNone, 0) != prockit::kOk)
        {
            ErrorString("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
            MarkBroken(packed);
            packed.clear();
        }
        // Runs backwards because entries are erased on the way: with three snapshots, erasing
        // index 1 moves down only index 2, which has been handled already.
        for (size_t i = packed.size(); i-- > 0;)
        {
            for (const ProceduralTextureOutput& output : packed[i]->outputs)
                if (const uint32_t e = prockit::substanceLinkerHandleSelectOutputs(linker.handle, prockit::kSelectOne, output.LinkedUID()))
                {
                    ErrorString(Format("Failed to pack substance (Substance_Linker_Select_Select, %d)", int(e)));
                    packed[i]->flags |= kProceduralBroken;
                    break;
                }
            if (packed[i]->IsBroken())
                packed.erase(packed.begin() + long(i));
        }
    }
    // The push state belongs to this link only; a later link starts afresh.
    if (packed.empty())
    {
        ClearPushState(list);
        return;
    }

    // This function holds a reference of its own and gives it up with Release on every path below.
    // After a success the snapshots' references keep the package alive.
    LinkedSubstancePackage* package = LinkedSubstancePackage::Create(system);
    if (package == nullptr)
    {
        ErrorString("Could not allocate memory for Substance data (PackSubstances)");
        MarkBroken(packed);
        ClearPushState(list);
        return;
    }
    ProceduralMaterialData& first = *packed.front();
    SubstancePackageData& firstData = *first.packageData;
    // Linked data can be stored under one prototype name only if the link holds a single material;
    // with several it contains the outputs of the others too.
    const bool sharedByName = packed.size() == 1 && (first.flags & kProceduralSharedByPrototype) != 0;
    const uint8_t* linked = nullptr;
    uint32_t linkedSize = 0;
    auto stored = firstData.linkedByPrototype.find(first.prototypeName);
    // A stored block makes the link itself needless. The pushes and shuffles above have run all
    // the same, because they give this snapshot its linked UIDs.
    if (!(sharedByName && stored != firstData.linkedByPrototype.end()) &&
        prockit::substanceLinkerHandleLink(linker.handle, &linked, &linkedSize) != prockit::kOk)
    {
        ErrorStringObject("Failed to pack substances (substanceLinkerHandleLink)", first.materialInstanceID);
        MarkBroken(packed);
        ClearPushState(list);
        package->Release();
        return;
    }

    bool usesStored = false;
    if (sharedByName)
    {
        if (stored != firstData.linkedByPrototype.end())
        {
            package->linkedData = stored->second.data;
            package->linkedSize = stored->second.size;
            usesStored = true;
        }
        else
        {
            uint8_t* copy = CopyLinkedData(linked, linkedSize);
            if (copy != nullptr)
            {
                // From here the block belongs to the package data, where the next material of this
                // prototype finds it.
                firstData.linkedByPrototype[first.prototypeName] = SubstancePackageData::LinkedBlock{copy, linkedSize};
                package->linkedData = copy;
                package->linkedSize = linkedSize;
                usesStored = true;
            }
            else
            {
                // Not fatal: usesStored stays false, and a private copy is tried below.
                WarningString("Could not allocate memory for a Substance package linked data");
                WarningString(Format("Failed to save SBSBIN data for material %s", first.prototypeName.c_str()));
            }
        }
    }
    if (!usesStored)
    {
        package->linkedData = CopyLinkedData(linked, linkedSize);
        package->linkedSize = linkedSize;
        if (package->linkedData == nullptr)
        {
            ErrorString("Could not allocate memory for Substance linked data");
            MarkBroken(packed);
            ClearPushState(list);
            package->Release();
            return;
        }
    }
    // Stored data is the package data's; only a private copy is the package's to free.
    package->shared = usesStored;

    ClearPushState(list);
    // The linked bytes have been copied or were stored before, so the linker can go before the
    // render handle is created. Setting the members to null keeps the destructor from releasing
    // them again.
    if (linker.handle != nullptr)
        prockit::LinkerHandleRelease(linker.handle), linker.handle = nullptr;
    if (linker.context != nullptr)
        prockit::LinkerContextRelease(linker.context), linker.context = nullptr;

    if (prockit::substanceHandleInit(&package->handle, system.GetEngineContext(), package->linkedData, package->linkedSize, nullptr) != prockit::kOk)
    {
        package->handle = nullptr;
        ErrorStringObject("Failed to pack substances (substanceHandleInit)", first.materialInstanceID);
        MarkBroken(packed);
        package->Release();
        return;
    }

    // Finds each input's position in the linked package by its linked UID, since positions there
    // differ from those in the single packages.
    for (ProceduralMaterialData* snapshot : packed)
    {
        for (SubstanceInput& input : snapshot->inputs)
        {
            input.internalIndex = kNoInputIndex;
            prockit::InputDesc desc;
            // The kit gives no count here; the first index it refuses ends the search.
            for (uint32_t index = 0; prockit::RenderHandleGetInputDesc(package->handle, index, &desc) == prockit::kOk; ++index)
                if (desc.uid == input.linkedIdentifier)
                {
                    input.internalIndex = index;
                    break;
                }
            if (input.internalIndex == kNoInputIndex && !IsBakedConstant(*snapshot, input))
            {
                ErrorStringObject("Failed to pack substances (SubstanceInputDesc)", snapshot->materialInstanceID);
                snapshot->flags |= kProceduralBroken;
            }
        }
        if (snapshot->IsBroken())
            continue;
        package->refCount.fetch_add(1);
        package->undeliveredMaterials.fetch_add(1);
        // Goes with the undeliveredMaterials count just raised: Update lowers that count once when
        // it finds this flag on the material, then clears the flag.
        snapshot->flags |= kProceduralPackageCounted;
        snapshot->ReleasePackage();
        snapshot->package = package;
    }
    package->Release();
}

// ---- generation ----

bool ProceduralMaterialData::Generate(SubstanceSystem& system)
{
    // Returns true when the work is finished, by cache, by render or because the snapshot is
    // broken, and false when there was nothing to render with or to render. GenerateMaterial also
    // looks at whether outputs arrived.
    if (IsBroken())
        return true;
    // Collects the outputs the cache supplied. After a partial hit PushOutputs leaves these out,
    // and just the rest are rendered.
    std::set<uint32_t> cached;
    if (LoadOutputsFromCache(system, cached))
    {
        for (SubstanceInput& input : inputs)
            input.flags &= ~kInputPushPending;
        flags &= ~kProceduralRegenerateAll;
        return true;
    }
    if (package == nullptr || package->handle == nullptr)
        return false;
    system.MakePackageCurrent(*package);
    // The request is read and cleared before rendering, so it holds for this run alone.
    const bool all = (flags & kProceduralRegenerateAll) != 0;
    flags &= ~kProceduralRegenerateAll;
    const bool readable = (flags & kProceduralIsReadable) != 0;
    bool changed = false;
    std::set<uint32_t> uids;
    // Pass 0 pushes real values and the outputs they alter; pass 1 pushes the same choice as hints
    // and clears the change flags. The set of UIDs is carried from step to step, so the four calls
    // must keep this order.
    ApplyInputs(system, changed, 0, uids);
    if (all || readable)
        for (const ProceduralTextureOutput& output : outputs)
            uids.insert(output.PackageUID());
    PushOutputs(system, changed, 0, uids, cached);
    ApplyInputs(system, changed, 1, uids);
    PushOutputs(system, changed, 1, uids, cached);
    // PushOutputs resets changed when no output is left to push, so an altered input that affects
    // nothing starts no render.
    if (readable || all || changed)
    {
        if (const uint32_t e = prockit::RenderHandleStart(package->handle, 0))
            system.PostError(materialInstanceID, e, "Failed to start substance computation");
        // Outputs reach the system through OnOutput, so the flush has to come before
        // CurrentOutputs is written to the cache.
        prockit::RenderHandleFlush(package->handle);
        WriteOutputsToCache(system, system.CurrentOutputs(), cached);
        return true;
    }
    prockit::RenderHandleFlush(package->handle);
    return false;
}

// In pass 0, pushes input values and adds the outputs they alter to uids. In pass 1, sends hints
// without values and clears the flags, which pass 0 still needed.
void ProceduralMaterialData::ApplyInputs(SubstanceSystem& system, bool& changed, int pass, std::set<uint32_t>& uids)
{
    size_t imageIndex = 0;
    for (SubstanceInput& input : inputs)
    {
        const bool isImage = input.internalType == kSubstanceImage;
        const size_t image = imageIndex;
        // inputImages has entries for image inputs only, so they are counted apart, and before any
        // continue. For inputs float, image, integer, image the two images get indices 0 and 1.
        if (isImage)
            ++imageIndex;
        const bool baked = IsBakedConstant(*this, input);
        if ((input.flags & kInputPushPending) != 0)
            changed = true;
        else if (baked)
            continue;
        if (pass == 1)
        {
            if ((input.flags & (kInputChanged | kInputHinted)) != 0)
            {
                if ((input.flags & kInputNeverHint) == 0)
                    if (const uint32_t e = prockit::RenderHandlePushInput(package->handle, prockit::kPushInputHint, input.internalIndex,
                                                                          uint32_t(input.internalType), nullptr))
                        system.PostError(materialInstanceID, e, "Failed to apply substance input as hint");
                changed = true;
                // kInputHinted is left set, so a hinted input is hinted again in each generation,
                // while a plain change counts once.
                input.flags &= ~kInputChanged;
            }
            if ((input.flags & kInputPushPending) != 0)
            {
                changed = true;
                input.flags &= ~kInputPushPending;
            }
            continue;
        }
        // Image inputs are pushed on every generation, changed or not. Baked inputs are left out
        // even when pending, as their values are part of the link.
        if (!((input.flags & kInputPushPending) != 0 || (input.flags & kInputChanged) != 0 || isImage) || baked)
            continue;
        uint32_t result = prockit::kOk;
        const int32_t type = input.internalType;
        if (type >= 0 && type <= 3)
            result = prockit::RenderHandlePushInput(package->handle, 0, input.internalIndex, uint32_t(type), input.value.scalar);
        else if (IsSubstanceIntegerType(type))
        {
            const int32_t values[4] = {TruncateSubstanceValue(input.value.scalar[0]), TruncateSubstanceValue(input.value.scalar[1]),
                                       TruncateSubstanceValue(input.value.scalar[2]), TruncateSubstanceValue(input.value.scalar[3])};
            result = prockit::RenderHandlePushInput(package->handle, 0, input.internalIndex, uint32_t(type), values);
        }
        else if (isImage)
        {
            if (image < inputImages.size())
                result = prockit::RenderHandlePushInput(package->handle, 0, input.internalIndex, uint32_t(type), inputImages[image].kitImage);
            else
                system.PostError(materialInstanceID, 0, "Failed to apply substance input image");
        }
        else
            system.PostError(materialInstanceID, 0, "Unsupported substance input type");
        if (result != prockit::kOk)
            system.PostError(materialInstanceID, 0, "Failed to apply substance input");
        uids.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
    }
}

// Pushes the outputs named in uids, less the invalid and the cached ones, and rebuilds the
// in-flight map for them. If uids is {10, 12}, 12 is cached and output 10 has linked UID 31, the
// kit receives {31}.
void ProceduralMaterialData::PushOutputs(SubstanceSystem& system, bool& changed, int pass, std::set<uint32_t>& uids, const std::set<uint32_t>& cached)
{
    // An output that has been neither baked nor generated yet is rendered even if no input
    // changed.
    if (pass == 0)
        for (const ProceduralTextureOutput& output : outputs)
            if (output.valid && output.uploadState != kUploadBaked && output.uploadState != kUploadGenerated)
            {
                uids.insert(output.PackageUID());
                changed = true;
            }
    std::map<uint32_t, ProceduralTextureOutput>& inFlight = system.InFlightOutputs();
    inFlight.clear();
    std::vector<uint32_t> push;
    for (const ProceduralTextureOutput& output : outputs)
        if (output.valid && uids.count(output.PackageUID()) != 0 && cached.count(output.PackageUID()) == 0)
        {
            // Keyed by linked UID because that is the number OnOutput gets from the kit. An output
            // missing here would have its buffer freed on arrival.
            inFlight[output.LinkedUID()] = output;
            push.push_back(output.LinkedUID());
        }
    if (push.empty())
    {
        uids.clear();
        changed = false;
        return;
    }
    if (const uint32_t e = prockit::RenderHandlePushOutputs(package->handle, pass == 0 ? prockit::kPushOutputList : prockit::kPushOutputHints, push.data(),
                                                            uint32_t(push.size()), 0))
        system.PostError(materialInstanceID, e, "Failed to apply substance texture outputs");
}
