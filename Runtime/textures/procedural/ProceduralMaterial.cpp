/*
 * Keeps a procedural material's inputs, outputs and package link in step with its textures, and
 * asks the substance system to generate when they change. After a load or a clone, the output
 * textures and package are bound into m_Data, and requests then go to the system's queue. A worker
 * gets its own copy of m_Data through Capture(), and ApplyToMaterial() merges that copy back while
 * keeping input values set in the meantime. Most steps talk to each other through flag bits:
 * kInputPushPending on an input, and kProceduralRegenerateAll, kProceduralCloneTextures or
 * kProceduralBroken on the material. Bindings must be refreshed before the broken flag is
 * consulted, since refreshing them is what sets it.
 */
#include "Runtime/textures/procedural/ProceduralMaterial.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/procedural/ProceduralTexture.h"
#include "Runtime/textures/procedural/SubstanceArchive.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"

NORVA_IMPLEMENT_OBJECT(ProceduralMaterial)
NORVA_IMPLEMENT_OBJECT_FACTORY(ProceduralMaterial)

// ---- stored records ----

template<class TransferFunction>
void SubstanceValue::Transfer(TransferFunction& transfer)
{
    // The four components are separate named fields rather than an array, so the brackets are part
    // of each stored name.
    transfer.Transfer(scalar[0], "scalar[0]");
    transfer.Transfer(scalar[1], "scalar[1]");
    transfer.Transfer(scalar[2], "scalar[2]");
    transfer.Transfer(scalar[3], "scalar[3]");
    transfer.Transfer(texture, "texture");
}

template<class TransferFunction>
void SubstanceEnumItem::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value, "value");
    transfer.Transfer(text, "text");
}

template<class TransferFunction>
void SubstanceInput::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(label, "label");
    transfer.Transfer(group, "group");
    transfer.Transfer(visibleIf, "visibleIf");
    transfer.Transfer(type, "type");
    transfer.Transfer(value, "value");
    transfer.Transfer(internalType, "internalType");
    transfer.Transfer(internalIndex, "internalIndex");
    transfer.Transfer(internalIdentifier, "internalIdentifier");
    transfer.Transfer(componentLabels, "componentLabels");
    transfer.Transfer(minimum, "minimum");
    transfer.Transfer(maximum, "maximum");
    transfer.Transfer(step, "step");
    transfer.Transfer(flags, "flags");
    transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
    transfer.Transfer(enumValues, "enumValues");
    // A loaded input has not been pushed to any generator yet, so reading forces kInputPushPending
    // on and drops kInputHinted, whatever the stored bits said. The other flag bits survive.
    if constexpr (TransferFunction::kIsReading)
        flags = (flags & ~(kInputHinted | kInputPushPending)) | kInputPushPending;
}

// ---- material data ----

ProceduralMaterialData::~ProceduralMaterialData()
{
    // Both counted references are given back here; every other path that replaces them goes
    // through these same two methods.
    ReleasePackage();
    SetPackageData(nullptr);
}

void ProceduralMaterialData::SetPackageData(SubstancePackageData* data)
{
    // Retaining before releasing matters when data is already the held pointer: a count of 1 goes
    // to 2 and back to 1, where the opposite order would drop it to 0 first. Null is accepted and
    // just lets go of the old data.
    if (data != nullptr)
        data->Retain();
    if (packageData != nullptr)
        packageData->Release(kMemSubstance);
    packageData = data;
}

void ProceduralMaterialData::ReleasePackage()
{
    if (package != nullptr)
        package->Release();
    package = nullptr;
}

bool ProceduralMaterialData::IsLinked() const
{
    // A package can be held without a handle, so both are tested before callers use
    // package->handle.
    return package != nullptr && package->handle != nullptr;
}

void ProceduralMaterialData::CopyFrom(const ProceduralMaterialData& source)
{
    // Copying onto itself would take an extra reference and then null the very pointer about to be
    // copied.
    if (this == &source)
        return;
    // The new reference is taken before the old one is released, so a package shared by both
    // records never reaches a count of zero in between.
    if (source.package != nullptr)
        source.package->refCount.fetch_add(1);
    ReleasePackage();
    package = source.package;
    materialInstanceID = source.materialInstanceID;
    flags = source.flags;
    inputs = source.inputs;
    inputImages = source.inputImages;
    outputs = source.outputs;
    prototypeName = source.prototypeName;
    loadingBehavior = source.loadingBehavior;
    hash = source.hash;
    SetPackageData(source.packageData);
}

void ProceduralMaterialData::Capture(const ProceduralMaterial& material)
{
    // The copy takes its own counted references, so the snapshot stays usable if the material
    // later drops its package.
    CopyFrom(material.GetData());
    // The worker asks whether each output's texture exists and what it shows now.
    for (ProceduralTextureOutput& output : outputs)
    {
        // The lookup goes by instance ID, and a texture that is gone or of another type gives
        // null. Here valid means only that the texture exists; UpdateTextureBindings() and
        // ApplyToMaterial() also demand data and a nonzero width.
        ProceduralTexture* texture = dynamic_cast<ProceduralTexture*>(FindObjectByInstanceID(output.textureInstanceID));
        output.valid = texture != nullptr;
        if (texture != nullptr)
            output.uploadState = texture->HasData() ? texture->GetOutput().uploadState : kUploadNothing;
    }
}

void ApplyToMaterial(ProceduralMaterial& material, const ProceduralMaterialData& snapshot)
{
    ProceduralMaterialData& data = material.GetData();
    // Input values may have been set while the worker ran, so the material's current ones are put
    // back over the snapshot's. If the snapshot was generated with 0.5 and the input now holds
    // 0.8, it stays 0.8. Values are matched by index, and inputs beyond the shorter list keep what
    // the snapshot brought.
    std::vector<SubstanceValue> kept;
    kept.reserve(data.inputs.size());
    for (const SubstanceInput& input : data.inputs)
        kept.push_back(input.value);
    data.CopyFrom(snapshot);
    for (size_t i = 0; i < kept.size() && i < data.inputs.size(); ++i)
        data.inputs[i].value = kept[i];
    for (ProceduralTextureOutput& output : data.outputs)
    {
        ProceduralTexture* texture = dynamic_cast<ProceduralTexture*>(FindObjectByInstanceID(output.textureInstanceID));
        if (texture == nullptr)
            continue;
        // The texture's own record takes the worker's results except for uploadState and
        // recordFlags, which belong to the live texture and may differ from what the snapshot saw.
        ProceduralTextureOutput& own = texture->GetOutput();
        const int32_t uploadState = own.uploadState;
        const uint32_t recordFlags = own.recordFlags;
        own = output;
        own.uploadState = uploadState;
        own.recordFlags = recordFlags;
        // Validity is worked out again from the live texture, because the snapshot's answer dates
        // from the time of capture. Both records get the same result.
        const bool valid = texture->HasData() && texture->GetDataWidth() != 0;
        own.valid = valid;
        output.valid = valid;
    }
}

// ---- material ----

ProceduralMaterial::ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

ProceduralMaterial::~ProceduralMaterial() = default;

// Behaviour 3 is the 'BakeAndDiscard' mode. It blocks input changes, texture cloning and
// generation only while playing.
bool ProceduralMaterial::IsBakeAndDiscardWhilePlaying() const
{
    return IsPlaying() && m_Data.loadingBehavior == 3;
}

void ProceduralMaterial::SetPackage(SubstanceArchive* package)
{
    // Only the reference changes here; m_Data keeps its old package data until
    // UpdateTextureBindings() runs.
    m_SubstancePackage.instanceID = package != nullptr ? package->GetInstanceID() : kInstanceIDNone;
}

void ProceduralMaterial::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // The ID is recorded before anything is queued, as snapshots carry it back to identify their
    // material.
    m_Data.materialInstanceID = GetInstanceID();
    // This must precede the IsBroken() test below, since it marks a material without textures or a
    // needed package as broken, and such a material is not queued on load.
    UpdateTextureBindings();
    AddFlags(kProceduralRegenerateAll);
    ResolveAlphaSources();
    const int32_t behavior = m_Data.loadingBehavior;
    if ((behavior == 1 || behavior == 4) && !IsBroken())
    {
        m_BusyCount = 1;
        QueueSubstance(GetSubstanceSystem(), *this, false);
    }
    RegisterAnimated();
}

void ProceduralMaterial::RegisterAnimated()
{
    SubstanceSystem* system = GetSubstanceSystem();
    if (system == nullptr || !HasFlag(kProceduralAnimated))
        return;
    // The list holds instance IDs, and the search keeps a material that awakes twice from being
    // listed twice.
    std::vector<InstanceID>& animated = system->AnimatedMaterials();
    if (std::find(animated.begin(), animated.end(), GetInstanceID()) == animated.end())
        animated.push_back(GetInstanceID());
}

void ProceduralMaterial::UpdateTextureBindings()
{
    if (m_Textures.empty())
    {
        MarkBroken();
        return;
    }
    SubstanceArchive* package = dynamic_cast<SubstanceArchive*>(FindObjectByInstanceID(m_SubstancePackage.instanceID));
    if (package == nullptr)
    {
        // The unresolved reference is cleared. Behaviour 3 carries on with null package data,
        // while any other behaviour cannot work without a package and stops as broken.
        m_SubstancePackage.instanceID = kInstanceIDNone;
        if (m_Data.loadingBehavior != 3)
        {
            MarkBroken();
            return;
        }
    }
    m_Data.SetPackageData(package != nullptr ? package->GetPackageData() : nullptr);

    // Counts image inputs only, so inputImages has one entry per image input in input order. With
    // inputs float, image, float, image, the images land at 0 and 1, and the index differs from
    // the position in inputs.
    size_t imageIndex = 0;
    for (SubstanceInput& input : m_Data.inputs)
    {
        if (input.internalType != kSubstanceImage)
            continue;
        Texture2D* texture = input.value.texture;
        // A reference whose texture no longer resolves is reset first, so that the ID recorded
        // below is not that of a missing texture.
        if (texture == nullptr)
            input.value.texture = PPtr<Texture2D>();
        if (m_Data.inputImages.size() <= imageIndex)
            m_Data.inputImages.resize(imageIndex + 1);
        m_Data.inputImages[imageIndex].textureInstanceID = input.value.texture.GetInstanceID();
        ++imageIndex;
    }

    // outputs runs parallel to m_Textures: entry i describes texture i.
    m_Data.outputs.resize(m_Textures.size());
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = m_Textures[i];
        if (texture == nullptr)
        {
            m_Textures[i] = PPtr<ProceduralTexture>();
            m_Data.outputs[i] = ProceduralTextureOutput();
            MarkBroken();
            break;
        }
        ProceduralTextureOutput& record = m_Data.outputs[i];
        // The texture's record is the source and m_Data holds a copy; usage mode and validity are
        // then taken from the texture's current state.
        record = texture->GetOutput();
        record.usageMode = texture->GetUsageMode();
        record.valid = texture->HasData() && texture->GetDataWidth() != 0;
        // A texture that already has a material keeps it, so a clone still sharing its source's
        // textures does not take them over.
        if (texture->GetMaterialInstanceID() == kInstanceIDNone)
            texture->SetMaterial(this);
    }
}

void ProceduralMaterial::ResolveAlphaSources()
{
    for (ProceduralTextureOutput& output : m_Data.outputs)
    {
        // Outputs that want no alpha, or whose alpha source already names a package, are left
        // alone.
        if (output.alphaSource == 0 || output.AlphaPackageUID() != 0)
            continue;
        for (const ProceduralTextureOutput& source : m_Data.outputs)
            if (source.type == output.alphaSource)
            {
                // The package UID of the first output with the wanted type fills the upper 32 bits
                // and this output's linked UID the lower. Package UID 5 with linked UID 7 gives
                // 0x0000000500000007.
                output.alphaSourceUID = (uint64_t(source.PackageUID()) << 32) | output.AlphaLinkedUID();
                break;
            }
    }
}

void ProceduralMaterial::RequestGeneration()
{
    // A fresh clone still points at its source's textures, and generating now would overwrite
    // them. CloneTextures() gives it its own and does its own queueing, so nothing more is queued
    // here.
    if (HasFlag(kProceduralCloneTextures))
    {
        CloneTextures(true);
        return;
    }
    if (IsBakeAndDiscardWhilePlaying())
        return;
    ++m_BusyCount;
    QueueSubstance(GetSubstanceSystem(), *this, false);
}

void ProceduralMaterial::CloneTextures(bool rename)
{
    // The flag is cleared even when the mode check below returns, so later requests do not come
    // back here.
    ClearFlags(kProceduralCloneTextures);
    if (IsBakeAndDiscardWhilePlaying())
        return;
    // An entry that is missing or fails to clone is left as it was; the others are replaced in
    // place, which keeps the output order.
    for (PPtr<ProceduralTexture>& entry : m_Textures)
    {
        ProceduralTexture* source = entry;
        if (source == nullptr)
            continue;
        ProceduralTexture* clone = CloneProceduralTexture(*source, *this);
        if (clone == nullptr)
            continue;
        if (rename)
            clone->SetName((std::string(source->GetName()) + " (Clone)").c_str());
        entry = clone;
    }
    // The new textures need complete results, so every input is pushed again and every output
    // regenerated, not just what changed.
    for (SubstanceInput& input : m_Data.inputs)
        input.flags |= kInputPushPending;
    AddFlags(kProceduralRegenerateAll);
    // m_Data.outputs still describes the source's textures until it is rebuilt from the clones.
    UpdateTextureBindings();
    if (m_Data.loadingBehavior == 0 || m_Data.loadingBehavior == 5)
        AddFlags(kProceduralGenerationRequested);
    SubstanceSystem* system = GetSubstanceSystem();
    if (system != nullptr && !system->QueueLink(*this))
        ++m_BusyCount;
}

void ProceduralMaterial::Invalidate()
{
    // The system must forget this material as a user while package->handle can still be read,
    // hence before ReleasePackage().
    if (m_Data.IsLinked())
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->RemoveHandleUser(m_Data.package->handle, GetInstanceID());
    m_Data.ReleasePackage();
    m_Data.SetPackageData(nullptr);
    // A later link starts from a generator that knows none of these values, so all inputs count as
    // unsent.
    for (SubstanceInput& input : m_Data.inputs)
        input.flags |= kInputPushPending;
    AddFlags(kProceduralRegenerateAll);
}

void ProceduralMaterial::AnimateTime(float time)
{
    const int32_t rate = m_AnimationUpdateRate;
    if (rate <= 0)
        return;
    // The rate is in milliseconds. With 42 and a last update at 1.000 s, a call at 1.030 does
    // nothing and one at 1.050 updates. A time earlier than the last one, as after a clock
    // restart, updates at once instead of waiting to catch up.
    if (time < m_LastAnimationTime || time > m_LastAnimationTime + float(rate) / 1000.0f)
    {
        m_LastAnimationTime = time;
        const float value[4] = {time, 0, 0, 0};
        SetInputValueByName("$time", value);
        RequestGeneration();
    }
}

SubstanceInput* ProceduralMaterial::FindInput(const std::string& name)
{
    // Names are searched through the whole list before any label, so an input named "Size" wins
    // over an earlier one merely labelled "Size". The pointer returned goes into m_Data.inputs and
    // does not survive that vector being resized or replaced.
    for (SubstanceInput& input : m_Data.inputs)
        if (input.name == name)
            return &input;
    for (SubstanceInput& input : m_Data.inputs)
        if (input.label == name)
            return &input;
    return nullptr;
}

void ProceduralMaterial::SetInputValueByName(const std::string& name, const float value[4])
{
    if (!CheckInputsSettable())
        return;
    SubstanceInput* input = FindInput(name);
    // Unknown names and broken materials are ignored silently. This path passes no texture, so it
    // would clear the reference of an input of type 8.
    if (input != nullptr && !IsBroken())
        SetInputValue(*input, value, kInstanceIDNone);
}

namespace
{
int32_t RoundHalfUp(float v)
{
    // int(v + 0.5): truncation toward zero, kept inside the int range.
    const double shifted = double(v) + 0.5;
    // Written as a negated comparison so that NaN, which fails every comparison, also ends here
    // rather than in a cast with undefined behaviour.
    if (!(shifted > -2147483648.0))
        return INT32_MIN;
    if (shifted >= 2147483647.0)
        return INT32_MAX;
    return int32_t(shifted);
}

} // namespace

void ProceduralMaterial::SetInputValue(SubstanceInput& input, const float value[4], InstanceID texture)
{
    float v[4] = {value[0], value[1], value[2], value[3]};
    const int count = GetSubstanceComponentCount(input.internalType);
    const bool integer = IsSubstanceIntegerType(input.internalType);
    // An enumeration without items has nothing to choose from and is treated as a plain number.
    const bool enumeration = input.type == 7 && !input.enumValues.empty();
    if (!enumeration)
    {
        // A range stored upside down clamps to its minimum rather than failing.
        const int32_t low = TruncateSubstanceValue(input.minimum);
        const int32_t high = std::max(low, TruncateSubstanceValue(input.maximum));
        for (int i = 0; i < count; ++i)
        {
            if ((input.flags & kInputClamp) != 0)
            {
                // Rounding comes before clamping: 7.6 in a range of 0 to 5 becomes 8 and then 5.
                if (integer)
                    v[i] = float(std::clamp(RoundHalfUp(v[i]), low, high));
                else
                    v[i] = std::clamp(v[i], input.minimum, std::max(input.minimum, input.maximum));
            }
            else if (integer)
                v[i] = float(RoundHalfUp(v[i]));
        }
    }
    else
    {
        const int32_t first = TruncateSubstanceValue(v[0]);
        const bool listed = std::any_of(input.enumValues.begin(), input.enumValues.end(), [&](const SubstanceEnumItem& e) { return e.value == first; });
        // A value that is not among the items falls back to the first one. With items 1, 2 and 4,
        // a 3 becomes 1.
        if (!listed)
            v[0] = float(input.enumValues.front().value);
    }

    bool stored = false;
    if (input.type == 8)
    {
        if (input.value.texture.GetInstanceID() != texture)
        {
            input.value.texture.SetInstanceID(texture);
            stored = true;
        }
    }
    else
    {
        // Components are compared after clamping and rounding, so setting 9 on an input already
        // held at its maximum of 5 does not count as a change.
        for (int i = 0; i < count; ++i)
            if (input.value.scalar[i] != v[i])
            {
                input.value.scalar[i] = v[i];
                stored = true;
            }
    }
    if (stored)
    {
        input.flags |= kInputChanged;
        // For behaviours 4 and 5 one changed input makes the cached outputs outdated, and the full
        // regeneration that follows needs all inputs sent again.
        if (m_Data.loadingBehavior == 4 || m_Data.loadingBehavior == 5)
        {
            AddFlags(kProceduralCacheOutdated | kProceduralRegenerateAll);
            for (SubstanceInput& other : m_Data.inputs)
                other.flags |= kInputPushPending;
        }
    }
    // The package was linked on the promise that size and seed stay constant. The first attempt to
    // set either ends that, even with an equal value, and the link is dropped so it can be made
    // anew.
    if (HasFlag(kProceduralConstSizeAndSeed) && (input.name == "$outputsize" || input.name == "$randomseed"))
    {
        ClearFlags(kProceduralConstSizeAndSeed);
        Invalidate();
        SubstanceArchive* package = dynamic_cast<SubstanceArchive*>(FindObjectByInstanceID(m_SubstancePackage.instanceID));
        // Invalidate() also let go of the package data, which the next link needs.
        m_Data.SetPackageData(package != nullptr ? package->GetPackageData() : nullptr);
    }
}

bool ProceduralMaterial::CheckInputsSettable()
{
    if (IsBakeAndDiscardWhilePlaying())
    {
        WarningStringObject(Format("ProceduralMaterial %s is in 'BakeAndDiscard' mode and its inputs cannot be set.", GetName()), GetInstanceID());
        return false;
    }
    return true;
}

void ProceduralMaterial::CheckFrozen(const char* operation)
{
    // The operation is passed as a bare method name, as the message adds the parentheses itself.
    if (HasFlag(kProceduralFrozen))
        RaiseInvalidOperationException("ProceduralMaterial %s has been frozen with FreezeAndReleaseSourceData() and %s() cannot be used anymore.",
                                       GetName(), operation);
}

void ProceduralMaterial::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    // Takes this instance off the handle's users and gives back both package references before the
    // object goes away.
    Invalidate();
    SubstanceSystem* system = GetSubstanceSystem();
    if (system != nullptr && HasFlag(kProceduralAnimated))
    {
        std::vector<InstanceID>& animated = system->AnimatedMaterials();
        auto found = std::find(animated.begin(), animated.end(), GetInstanceID());
        if (found != animated.end())
            animated.erase(found);
    }
}

template<class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsConverting)
    {
        // Data up to version 2 stored a single maximum size, which fills both dimensions. If that
        // field is absent, width and height keep their current values.
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            int32_t maximumSize = m_Width;
            transfer.Transfer(maximumSize, "m_MaximumSize");
            if (transfer.LastFieldWasRead())
                m_Width = m_Height = maximumSize;
        }
        else
        {
            transfer.Transfer(m_Width, "m_Width");
            transfer.Transfer(m_Height, "m_Height");
        }
        transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
        // Converted data without the field gets mipmaps switched on.
        if (!transfer.LastFieldWasRead())
            m_GenerateMipmaps = true;
    }
    else
    {
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
    }
    // The bool above takes a single byte, so the stream is realigned before the next field.
    transfer.Align();
    transfer.Transfer(m_Textures, "m_Textures");
    if constexpr (TransferFunction::kIsReading)
    {
        uint32_t flags = m_Data.flags;
        transfer.Transfer(flags, "m_Flags");
        if (transfer.LastFieldWasRead())
        {
            // Data that has m_Flags may carry the behaviour as a flag bit. It is moved into
            // loadingBehavior and removed from the flags; a separate m_LoadingBehavior field read
            // below then replaces it, so that order must stay.
            m_Data.loadingBehavior = int32_t(flags & kProceduralGenerateAtLoad);
            m_Data.flags = flags & ~(kProceduralGenerateAtLoad | kProceduralCacheOutdated);
        }
    }
    else
    {
        transfer.Transfer(m_Data.flags, "m_Flags");
        m_Data.flags &= ~kProceduralCacheOutdated;
    }
    transfer.Transfer(m_Data.loadingBehavior, "m_LoadingBehavior");
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Data.inputs, "m_Inputs");
    transfer.Transfer(m_Data.prototypeName, "m_PrototypeName");
    // The fallback uses the object's own name, which Super::Transfer() has to have handled by this
    // point.
    if (m_Data.prototypeName.empty())
        m_Data.prototypeName = GetName();
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    StoredHash128 hash{m_Data.hash};
    transfer.Transfer(hash, "m_Hash");
}

NORVA_IMPLEMENT_TRANSFER(ProceduralMaterial)

ProceduralMaterial* CloneProceduralMaterial(ProceduralMaterial& source)
{
    Object* object = Object::Produce(TypeOf<ProceduralMaterial>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread);
    if (object == nullptr)
        return nullptr;
    ProceduralMaterial* clone = static_cast<ProceduralMaterial*>(object);
    clone->Reset();
    // No textures are assigned yet, so this marks the clone broken and queues nothing. Assigning
    // m_Data.flags below replaces that mark with the source's flags.
    clone->AwakeAfterLoad(4);
    clone->m_SubstancePackage = source.m_SubstancePackage;
    clone->m_Data.prototypeName = source.m_Data.prototypeName;
    clone->m_Width = source.m_Width;
    clone->m_Height = source.m_Height;
    clone->m_GenerateMipmaps = source.m_GenerateMipmaps;
    clone->m_Textures = source.m_Textures;
    clone->m_AnimationUpdateRate = source.m_AnimationUpdateRate;
    clone->m_Data.inputs = source.m_Data.inputs;
    // The textures copied above are still the source's; kProceduralCloneTextures makes the first
    // RequestGeneration() replace them with copies.
    clone->m_Data.flags = (source.m_Data.flags & ~kProceduralConstSizeAndSeed) | kProceduralCloneTextures | kProceduralSharedByPrototype;
    clone->m_Data.SetPackageData(source.m_Data.packageData);
    clone->m_Data.loadingBehavior = source.m_Data.loadingBehavior;
    clone->m_Data.hash = source.m_Data.hash;
    // For a frozen source the binding is left out, so the package data copied above stays and no
    // output records are built here.
    if (!source.HasFlag(kProceduralFrozen))
        clone->UpdateTextureBindings();
    return clone;
}

void ReloadAllProceduralMaterials(bool resetOutputs, bool regenerate)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    FindObjectsOfType(TypeOf<ProceduralMaterial>(), materials, false);
    if (materials.empty())
        return;
    SubstanceSystem* system = GetSubstanceSystem();
    // The worker must be idle before textures are cleared and unloaded below.
    if (system != nullptr)
        system->WaitWhileProcessing();
    for (Object* object : materials)
    {
        ProceduralMaterial* material = static_cast<ProceduralMaterial*>(object);
        // Stays true only if regeneration was asked for and, when resetting, every existing
        // texture could be reset. One texture in another upload state keeps its data and holds
        // back regeneration of its whole material.
        bool ok = regenerate;
        if (resetOutputs)
        {
            for (const PPtr<ProceduralTexture>& entry : material->GetTextures())
            {
                ProceduralTexture* texture = entry;
                if (texture == nullptr)
                    continue;
                const int32_t state = texture->GetOutput().uploadState;
                if (state == kUploadBaked || state == kUploadGenerated)
                {
                    texture->ClearHasData();
                    texture->UnloadFromGfxDevice(false);
                }
                else
                    ok = false;
            }
        }
        material->AddFlags(kProceduralReloaded);
        if (ok && regenerate)
        {
            // Behaviour 3 shows baked data, so its textures are uploaded again;
            // RequestGeneration() would do nothing for it while playing.
            if (material->GetLoadingBehavior() == 3)
            {
                for (const PPtr<ProceduralTexture>& entry : material->GetTextures())
                    if (ProceduralTexture* texture = entry)
                        texture->UploadToGfxDevice();
            }
            else
            {
                for (SubstanceInput& input : material->GetInputs())
                    input.flags |= kInputPushPending;
                material->AddFlags(kProceduralRegenerateAll | kProceduralReloaded);
                material->RequestGeneration();
            }
        }
    }
    // Waits again, so that processing under way for the requests above is not left running when
    // the caller continues.
    if (system != nullptr)
        system->WaitWhileProcessing();
}
