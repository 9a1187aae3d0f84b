/*
 * Keeps the lightmaps, light probe reference and GI system mapping of the loaded scenes in one
 * settings object, and publishes the texture ids in reference-counted shared data. Scene callbacks
 * drive it: an additive load appends the new scene's data and raises its renderers' indices, an
 * unload cuts the scene's range out and lowers the indices behind it, and a change of active scene
 * moves the lists to the other scene's settings. Changes to the lightmap list end in
 * UpdateLightmapTextureIDs, which rebuilds the published ids. Shared data is unshared before a
 * change, so a holder of an older reference keeps a stable snapshot.
 */
#include "Runtime/GI/LightmapSettings.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/StoredLightProbes.h"
#include "Runtime/GfxDevice/BuiltinTextures.h"
#include "Runtime/camera/lighting/LightProbes.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/IEnlighten.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/transform/NorvaScene.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/StringUtility.h"
#include "Platform/LightingKit/GeoRuntime.h"
#include "Runtime/meshes/renderers/Renderer.h"
#include "Runtime/player/loading/RuntimeSceneManager.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/serialize/persistent/AwakeAfterLoadQueue.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/textures/Texture.h"
#include "Runtime/textures/Texture2D.h"

NORVA_IMPLEMENT_OBJECT(LightmapSettings)
NORVA_IMPLEMENT_OBJECT_FACTORY(LightmapSettings)

namespace
{
LightProbesResolver s_LightProbesResolver = nullptr;

constexpr int kLinearColorSpace = 1;

// Copies bytewise, so T has to be trivially copyable. The result is null for an empty input and
// also when the allocation fails; the callers set their count from the pointer, not from the
// request.
template<class T>
T* CopyHeapArray(const T* from, uint32_t count)
{
    if (from == nullptr || count == 0)
        return nullptr;
    T* to = static_cast<T*>(NORVA_MALLOC_NULL(kMemGI, sizeof(T) * count));
    if (to != nullptr)
        std::memcpy(to, from, sizeof(T) * count);
    return to;
}

// Takes the pointer by reference and nulls it, so a second call does nothing. The label has to
// match the one CopyHeapArray allocates with.
template<class T>
void FreeHeapArray(T*& array)
{
    if (array != nullptr)
        FreeMemory(array, kMemGI);
    array = nullptr;
}

// The object is checked against Texture, not Texture2D, so another kind of texture behind the
// reference is accepted too. An unset reference, an object that is not found and an object of
// another type all end in the black texture.
TextureID TextureIDOrBlack(const PPtr<Texture2D>& reference)
{
    Object* object = reference.GetInstanceID() != kInstanceIDNone ? FindObjectByInstanceID(reference.GetInstanceID()) : nullptr;
    const Texture* texture = object != nullptr && object->IsDerivedFrom(TypeOf<Texture>()) ? static_cast<const Texture*>(object) : nullptr;
    return GetTextureIDOrBlack(texture);
}

LightmapSettings* AsLightmapSettings(Object* object)
{
    return object != nullptr && object->Is<LightmapSettings>() ? static_cast<LightmapSettings*>(object) : nullptr;
}

NorvaScene* FindLoadedScene(int32_t handle)
{
    return GetRuntimeSceneManager().FindSceneByHandle(handle);
}

// Reads the manager from the given scene, whereas GetLightmapSettings reads it from the global
// manager table.
LightmapSettings* SceneLightmapSettings(NorvaScene* scene)
{
    return scene != nullptr ? AsLightmapSettings(GetSceneLevelManager(*scene, kLightmapSettingsIndex)) : nullptr;
}

// The file an object was read from, for messages about its data.
std::string SourceFileOf(const Object& object)
{
    // Only builds text for error messages: an object without a known file, or a call without a
    // persistent manager, gives a placeholder instead of failing.
    PersistentManager* manager = GetPersistentManagerPtr();
    SerializedFileLocalID location{};
    if (manager == nullptr || !manager->InstanceIDToFileAndLocalID(object.GetInstanceID(), location))
        return "<memory>";
    return manager->GetPathName(location.fileIndex);
}
} // namespace

void SetLightProbesResolver(LightProbesResolver resolver)
{
    s_LightProbesResolver = resolver;
}

uint32_t GetLightProbeDataCount(const LightProbes& probes)
{
    return uint32_t(probes.baked.size());
}

const char* GetLightmapsModeName(int32_t mode)
{
    switch (mode)
    {
        case kNonDirectionalLightmapsMode:
            return "Non-Directional";
        case kDirectionalLightmapsMode:
            return "Directional";
        case kDirectionalSpecularLightmapsMode:
            return "Directional Specular";
        default:
            return "Unknown";
    }
}

template<class TransferFunction>
void GISettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_BounceScale, "m_BounceScale");
    transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
    transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
    transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
    // The mode passes through a local, so writing can store another value than the member holds.
    // With the member at 1 and baked lightmaps off, 0 is written and the member stays 1.
    uint32_t environment = m_EnvironmentLightingMode;
    // Baked environment lighting needs baked lightmaps: without them the
    // stored mode is realtime, while the edited value stays in memory.
    if constexpr (TransferFunction::kIsWriting)
    {
        if (environment == 1 && !m_EnableBakedLightmaps)
            environment = 0;
    }
    transfer.Transfer(environment, "m_EnvironmentLightingMode");
    if constexpr (TransferFunction::kIsReading)
        m_EnvironmentLightingMode = environment;
    transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
    transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
    transfer.Align();
    if constexpr (TransferFunction::kIsConverting)
    {
        // Data of version 1 holds a bool in place of the mode. Only a field that was really read
        // and is false gives mode 1; true or an absent field gives 0. This replaces whatever the
        // transfer above left in the member.
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            bool dynamicEnvironment = true;
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            m_EnvironmentLightingMode = transfer.LastFieldWasRead() && !dynamicEnvironment ? 1 : 0;
        }
    }
}

SharedLightmapSettingsData::~SharedLightmapSettingsData()
{
    FreeHeapArray(m_TextureIDs);
    FreeHeapArray(m_DynamicTextures);
}

// The setters copy both arrays, so the clone and its source each free their own memory.
SharedLightmapSettingsData* SharedLightmapSettingsData::Clone() const
{
    SharedLightmapSettingsData* copy = NORVA_NEW(SharedLightmapSettingsData, kMemDefault)();
    copy->m_LightmapsMode = m_LightmapsMode;
    copy->m_RealtimeLightmapsEnabled = m_RealtimeLightmapsEnabled;
    copy->SetLightmapTextureIDs(m_TextureIDs, m_TextureIDCount);
    copy->SetDynamicLightmapTextures(m_DynamicTextures, m_DynamicTextureCount);
    return copy;
}

// The old array is freed before the new one is copied, so ids must not point into the array this
// object already holds. After a failed allocation the count is 0, which keeps pointer and count in
// agreement.
void SharedLightmapSettingsData::SetLightmapTextureIDs(const LightmapTextureIDs* ids, uint32_t count)
{
    FreeHeapArray(m_TextureIDs);
    m_TextureIDs = CopyHeapArray(ids, count);
    m_TextureIDCount = m_TextureIDs != nullptr ? count : 0;
}

void SharedLightmapSettingsData::SetDynamicLightmapTextures(const DynamicLightmapTextures* textures, uint32_t count)
{
    FreeHeapArray(m_DynamicTextures);
    m_DynamicTextures = CopyHeapArray(textures, count);
    m_DynamicTextureCount = m_DynamicTextures != nullptr ? count : 0;
}

LightmapSettings::LightmapSettings(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_Lightmaps(kMemDynamicArray), m_LightmapSceneRanges(kMemDynamicArray)
{
    m_SharedData = NORVA_NEW(SharedLightmapSettingsData, kMemDefault)();
}

LightmapSettings::~LightmapSettings()
{
    // Gives up only this object's reference; data handed out by AcquireSharedData lives on until
    // its last holder releases it.
    if (m_SharedData != nullptr)
        m_SharedData->Release(kMemDefault);
    m_SharedData = nullptr;
}

void LightmapSettings::InitializeClass()
{
    // Before anything of the kit allocates.
    InstallLightingKitHooks();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Unregistering first leaves one registration per callback even when this runs twice.
    CleanupClass();
    callbacks.sceneLoaded.Register(&LightmapSettings::OnSceneLoaded);
    callbacks.sceneUnloaded.Register(&LightmapSettings::OnSceneUnloaded);
    callbacks.activeSceneChanged.Register(&LightmapSettings::OnActiveSceneChanged);
}

void LightmapSettings::CleanupClass()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneLoaded.Unregister(&LightmapSettings::OnSceneLoaded);
    callbacks.sceneUnloaded.Unregister(&LightmapSettings::OnSceneUnloaded);
    callbacks.activeSceneChanged.Unregister(&LightmapSettings::OnActiveSceneChanged);
}

void LightmapSettings::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // Transfer only fills the fields. The mapping is checked here before it is put to use, and the
    // published ids are built from the lightmap references just read.
    ValidateMappingAfterRead();
    UpdateLightmapTextureIDs();
}

void LightmapSettings::Reset()
{
    Super::Reset();
    m_RuntimeCPUUsage = 25;
    m_GISettings = GISettings();
}

SharedLightmapSettingsData& LightmapSettings::GetSharedData()
{
    if (m_SharedData == nullptr)
        m_SharedData = NORVA_NEW(SharedLightmapSettingsData, kMemDefault)();
    return *m_SharedData;
}

// The added reference belongs to the caller, who has to release it. While it is held the count is
// above 1, so the next change here goes to a clone and the caller's data stays as it was.
SharedLightmapSettingsData* LightmapSettings::AcquireSharedData()
{
    SharedLightmapSettingsData& data = GetSharedData();
    data.Retain();
    return &data;
}

// Has to run before a change to the shared data. With a count of 2, this object and one holder,
// the data is cloned, the old count drops to 1 and m_SharedData points to the clone. With a count
// of 1 nobody else can see the change, so no copy is made.
void LightmapSettings::UnshareData()
{
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    SharedLightmapSettingsData* copy = m_SharedData->Clone();
    m_SharedData->Release(kMemDefault);
    m_SharedData = copy;
}

void LightmapSettings::UpdateLightmapTextureIDs()
{
    UnshareData();
    dynamic_array<LightmapTextureIDs> ids(kMemTempAlloc);
    ids.reserve(m_Lightmaps.size());
    // One entry per lightmap, in list order: a missing texture becomes black instead of being
    // skipped, because skipping it would shift the entries behind it away from the renderers'
    // lightmap indices.
    for (const LightmapData& lightmap : m_Lightmaps)
        ids.push_back(LightmapTextureIDs{TextureIDOrBlack(lightmap.m_Lightmap), TextureIDOrBlack(lightmap.m_IndirectLightmap)});
    GetSharedData().SetLightmapTextureIDs(ids.data(), uint32_t(ids.size()));
    GetSharedData().SetRealtimeLightmapsEnabled(m_GISettings.m_EnableRealtimeLightmaps);
}

void LightmapSettings::SetDynamicLightmapTextures(const DynamicLightmapTextures* textures, uint32_t count)
{
    UnshareData();
    GetSharedData().SetDynamicLightmapTextures(textures, count);
    // The realtime flag is published along with the textures, so a change to the GI settings
    // reaches the shared data at the next update of either kind.
    GetSharedData().SetRealtimeLightmapsEnabled(m_GISettings.m_EnableRealtimeLightmaps);
}

void LightmapSettings::SetLightmapsMode(int32_t mode)
{
    UnshareData();
    GetSharedData().SetLightmapsMode(mode);
}

void LightmapSettings::SetLightmaps(const dynamic_array<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    UpdateLightmapTextureIDs();
}

LightProbes* LightmapSettings::GetLightProbes() const
{
    if (m_LightProbes.GetInstanceID() == kInstanceIDNone)
        return nullptr;
    // The scene data's own probe objects unless another resolver is set.
    return (s_LightProbesResolver != nullptr ? s_LightProbesResolver : &ResolveStoredLightProbes)(m_LightProbes.GetInstanceID());
}

bool LightmapSettings::HasLightProbes() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && GetLightProbeCount(*probes) > 0;
}

// Counts the baked entries, while HasLightProbes goes by GetLightProbeCount; the two can differ
// for the same object.
bool LightmapSettings::HasLightProbeData() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && GetLightProbeDataCount(*probes) > 0;
}

Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    // The first lightmap stands for the whole list, so the lightmaps are expected to share one
    // encoding. The sRGB flag needs both a linear active colour space and a nonzero stored colour
    // space. An empty list or an unresolved first texture falls back to usage mode 0.
    if (!m_Lightmaps.empty())
    {
        const InstanceID id = m_Lightmaps[0].m_Lightmap.GetInstanceID();
        Object* object = id != kInstanceIDNone ? FindObjectByInstanceID(id) : nullptr;
        if (object != nullptr && object->IsDerivedFrom(TypeOf<Texture>()))
        {
            const Texture& texture = *static_cast<const Texture*>(object);
            const bool sRGB = GetActiveColorSpace() == kLinearColorSpace && texture.GetStoredColorSpace() != 0;
            return GetTextureDecodeValues(texture.GetUsageMode(), sRGB);
        }
    }
    return GetTextureDecodeValues(0, false);
}

Vector4f LightmapSettings::GetDynamicLightmapDecodeValues()
{
    // The second value is 1 in linear colour space and 1/2.2 otherwise.
    return Vector4f(5.0f, GetActiveColorSpace() == kLinearColorSpace ? 1.0f : 0.45454547f, 0.0f, 0.0f);
}

// Appends all of the scene's lightmaps or none. MergeLoadedScene applies the same limit test
// before it moves renderer indices, so the two tests have to stay in step.
void LightmapSettings::AppendLightmaps(int32_t scene, const dynamic_array<LightmapData>& lightmaps)
{
    // Counting in 64 bits keeps the sum below from wrapping before it is compared with the limit.
    const int64_t count = int64_t(lightmaps.size());
    if (count <= 0)
        return;
    const int64_t current = int64_t(m_Lightmaps.size());
    if (current + count > kMaxLightmaps)
    {
        ErrorString(Format("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ", int(count), int(kMaxLightmaps)));
        return;
    }
    if (size_t(current + count) > m_Lightmaps.capacity())
        m_Lightmaps.reserve(size_t(current + count));
    for (const LightmapData& lightmap : lightmaps)
        m_Lightmaps.push_back(lightmap);
    // The range starts at the old size: two lightmaps added to a list of three are recorded as
    // first 3, count 2.
    AppendSceneIndexRange(m_LightmapSceneRanges, SceneIndexRange{scene, int32_t(current), int32_t(count)});
    UpdateLightmapTextureIDs();
}

// Cuts the scene's lightmaps out and tells the caller which indices moved. With ranges of first 0
// count 3, first 3 count 2 and first 5 count 4, removing the middle one erases entries 3 and 4,
// moves the last range to first 3 and returns a shift of -2 starting at index 5. An unknown scene
// changes nothing and gives an empty shift.
LightmapIndexShift LightmapSettings::RemoveSceneLightmaps(int32_t scene)
{
    const int32_t k = FindSceneIndexRange(m_LightmapSceneRanges, scene);
    if (k < 0)
        return LightmapIndexShift();
    const SceneIndexRange range = m_LightmapSceneRanges[size_t(k)];
    // SetLightmaps can replace the list without touching the ranges, so the range is clamped to
    // what is there. For first 3 and count 2 on a list of four, only one entry is erased.
    const int32_t first = std::clamp(range.first, 0, int32_t(m_Lightmaps.size()));
    const int32_t count = std::clamp(range.count, 0, int32_t(m_Lightmaps.size()) - first);
    EraseArrayRange(m_Lightmaps, size_t(first), size_t(count));
    EraseArrayRange(m_LightmapSceneRanges, size_t(k), 1);
    // After the erase, position k holds the range that followed the removed one. Ranges are
    // appended in list order, so those from k on lie behind the gap and move down by the erased
    // count.
    for (size_t i = size_t(k); i < m_LightmapSceneRanges.size(); ++i)
        m_LightmapSceneRanges[i].first -= count;
    UpdateLightmapTextureIDs();
    // The removed range was the last one, so no lightmap behind it changed its index.
    if (size_t(k) == m_LightmapSceneRanges.size())
        return LightmapIndexShift();
    return LightmapIndexShift{uint32_t(first + count), -count};
}

// Assigns everything held to one scene, as fits a load that replaces the others; a later unload of
// that scene then finds its ranges.
void LightmapSettings::SetSingleSceneRanges(int32_t scene)
{
    m_EnlightenSceneMapping.SetSingleSceneRange(scene);
    SetSingleSceneIndexRange(m_LightmapSceneRanges, scene, int32_t(m_Lightmaps.size()));
}

// Takes over the data of an additively loaded scene. The scene's own settings object is looked up
// among the objects just loaded, and the first one found is used. Renderer indices are raised by
// the counts held before the append, so they point at the places the appended entries will take.
void LightmapSettings::MergeLoadedScene(int32_t scene, AwakeAfterLoadQueue& loaded)
{
    LightmapSettings* other = nullptr;
    for (int bucket = 0; bucket < AwakeAfterLoadQueue::kBucketCount && other == nullptr; ++bucket)
    {
        for (const AwakeItem& item : loaded.GetBucketItems(bucket))
        {
            if ((other = AsLightmapSettings(FindObjectByInstanceID(item.instanceID))) != nullptr)
                break;
        }
    }
    // Without settings among the loaded objects, or when they are this very object, there is
    // nothing to merge.
    if (other == nullptr || other == this)
        return;
    if (!other->m_Lightmaps.empty() || other->m_EnlightenSceneMapping.HasSystems())
    {
        // A differing mode is only reported: the current mode stays and the lightmaps are still
        // appended.
        const int32_t mode = GetLightmapsMode();
        const int32_t loadedMode = other->GetLightmapsMode();
        if (loadedMode != mode)
            WarningString(Format("The loaded level has a different lightmaps mode than the current one. Current: %s. Loaded: %s. Will use: %s.",
                                 GetLightmapsModeName(mode), GetLightmapsModeName(loadedMode), GetLightmapsModeName(mode)));
        // Lightmaps past the limit are refused as a whole, and then no
        // renderer index moves towards lightmaps that were never added.
        const int64_t lightmapCount = int64_t(m_Lightmaps.size());
        const bool lightmapsFit = lightmapCount + int64_t(other->m_Lightmaps.size()) <= kMaxLightmaps;
        const uint32_t atlasCount = uint32_t(m_EnlightenSceneMapping.GetSystemAtlases().size());
        // With no lightmaps and no atlases here, the offsets would be 0 and the walk over the
        // loaded objects is skipped.
        if ((lightmapCount > 0 && lightmapsFit) || atlasCount > 0)
        {
            for (int bucket = 0; bucket < AwakeAfterLoadQueue::kBucketCount; ++bucket)
            {
                for (const AwakeItem& item : loaded.GetBucketItems(bucket))
                {
                    Object* object = FindObjectByInstanceID(item.instanceID);
                    if (object == nullptr || !object->IsDerivedFrom(TypeOf<Renderer>()))
                        continue;
                    Renderer& renderer = *static_cast<Renderer*>(object);
                    const uint16_t index = renderer.GetLightmapIndex();
                    // The values 0xFFFE and 0xFFFF are not shifted. With three lightmaps and two
                    // atlases already held, a loaded renderer's lightmap index 1 becomes 4 and its
                    // realtime index 0 becomes 2.
                    if (index < 0xFFFE && lightmapsFit)
                        renderer.SetLightmapIndex(uint16_t(index + lightmapCount));
                    const uint16_t dynamicIndex = renderer.GetRealtimeLightmapIndex();
                    if (dynamicIndex < 0xFFFE)
                        renderer.SetRealtimeLightmapIndex(uint16_t(dynamicIndex + atlasCount));
                }
            }
        }
        // Reports the error itself when the lightmaps do not fit; the GI systems below are
        // appended even then, which is why the realtime indices above move regardless of
        // lightmapsFit.
        AppendLightmaps(scene, other->m_Lightmaps);
        if (other->m_EnlightenSceneMapping.HasSystems())
        {
            if (other->m_EnlightenSceneMapping.GetSceneRanges().empty())
                other->m_EnlightenSceneMapping.SetSingleSceneRange(scene);
            m_EnlightenSceneMapping.AppendScene(scene, other->m_EnlightenSceneMapping);
        }
    }
    // Probes are not merged: the loaded scene's reference replaces the current one, and a scene
    // without probes leaves it alone.
    if (other->HasLightProbes())
        m_LightProbes = other->m_LightProbes;
}

void LightmapSettings::OnSceneLoaded(int32_t scene, AwakeAfterLoadQueue& loaded, int32_t loadMode)
{
    LightmapSettings* manager = GetLightmapSettings();
    if (manager == nullptr)
        return;
    if (loadMode == kSceneLoadAdditive || loadMode == 5)
        manager->MergeLoadedScene(scene, loaded);
    else
        manager->SetSingleSceneRanges(scene);
    // Comes after the merge or the range setup, so the mapping already holds the new scene when GI
    // is asked to load its data.
    IEnlighten* gi = GetIEnlighten();
    NorvaScene* loadedScene = gi != nullptr ? FindLoadedScene(scene) : nullptr;
    if (loadedScene != nullptr)
        gi->LoadSceneData(*loadedScene);
}

void LightmapSettings::OnSceneUnloaded(int32_t scene)
{
    LightmapSettings* manager = GetLightmapSettings();
    if (manager == nullptr)
        return;
    LightmapIndexShift dynamicShift;
    const int32_t range = manager->m_EnlightenSceneMapping.FindSceneRange(scene);
    // Only a scene that brought GI systems changes what GI solves: another
    // unload rebuilds nothing (no albedo rendered again, no environment
    // sent again).
    if (range >= 0)
    {
        // The range is removed first, so GI updates from a mapping that no longer names the
        // unloaded systems. The returned shift covers realtime indices only.
        dynamicShift = manager->m_EnlightenSceneMapping.RemoveSceneRange(range);
        if (IEnlighten* gi = GetIEnlighten())
            gi->UpdateFromSceneMapping(std::string());
    }
    const LightmapIndexShift staticShift = manager->RemoveSceneLightmaps(scene);
    // Finding and visiting the renderers is left out when nothing moved, as when the scene was the
    // last one in both lists or had no GI data.
    if (!staticShift.Moves() && !dynamicShift.Moves())
        return;
    dynamic_array<Object*> renderers(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Renderer>(), renderers);
    for (Object* object : renderers)
    {
        if (object == nullptr || object->IsPersistent())
            continue;
        Renderer& renderer = *static_cast<Renderer*>(object);
        renderer.SetLightmapIndex(staticShift.Apply(renderer.GetLightmapIndex()));
        renderer.SetRealtimeLightmapIndex(dynamicShift.Apply(renderer.GetRealtimeLightmapIndex()));
    }
}

// The lists cover all merged scenes, not just the active one, so they move as a whole to the
// settings of the scene that becomes active. Nothing happens unless both scenes have settings.
void LightmapSettings::OnActiveSceneChanged(NorvaScene* previous, NorvaScene* next)
{
    if (previous == nullptr || next == nullptr)
        return;
    LightmapSettings* from = SceneLightmapSettings(previous);
    LightmapSettings* to = SceneLightmapSettings(next);
    if (from == nullptr || to == nullptr)
        return;
    if (from != to)
    {
        to->m_LightProbes = from->m_LightProbes;
        to->m_Lightmaps = std::move(from->m_Lightmaps);
        to->m_LightmapSceneRanges = std::move(from->m_LightmapSceneRanges);
        // Moving from an array does not by itself promise an empty source, so both are cleared to
        // leave a single owner of the entries.
        from->m_Lightmaps.clear();
        from->m_LightmapSceneRanges.clear();
        to->m_EnlightenSceneMapping.TakeContents(from->m_EnlightenSceneMapping);
    }
    to->UpdateLightmapTextureIDs();
    if (from != to)
    {
        // The dynamic textures live only in the shared data, not in the members moved above, so
        // they are copied over separately. The setter makes its own copy, and the old settings
        // keep theirs.
        const SharedLightmapSettingsData& shared = from->GetSharedData();
        to->SetDynamicLightmapTextures(shared.GetDynamicLightmapTextures(), shared.GetDynamicLightmapCount());
    }
}

void LightmapSettings::ValidateMappingAfterRead()
{
    if (!m_EnlightenSceneMapping.AreIndicesValid())
    {
        ErrorString(Format("The GI scene mapping of the lightmap settings in '%s' names systems, renderers or atlases it does not hold; it is left empty.",
                           SourceFileOf(*this).c_str()));
        // The mapping is dropped as a whole, since its parts refer to each other by index; the
        // lightmaps and probes of the same object are kept.
        m_EnlightenSceneMapping.Clear();
        return;
    }
    // An atlas larger than any may be would make three textures of its size
    // squared (gigabytes for a damaged size), one of no size none at all:
    // either way it gets no memory (a size of 0), and its systems play
    // without realtime lightmaps.
    for (EnlightenSystemAtlasInformation& atlas : m_EnlightenSceneMapping.GetSystemAtlases())
    {
        if (atlas.atlasSize >= 1 && atlas.atlasSize <= Enlighten::kMaxAtlasSize)
            continue;
        ErrorString(Format("The GI atlas %s of the lightmap settings in '%s' is %d texels wide, outside 1..%d; its systems get no realtime lightmap.",
                           Hash128ToString(atlas.atlasHash).c_str(), SourceFileOf(*this).c_str(), int(atlas.atlasSize), int(Enlighten::kMaxAtlasSize)));
        // The entry stays in the list with size 0. Removing it would shift the atlases behind it
        // away from the indices that refer to them.
        atlas.atlasSize = 0;
    }
}

template<class TransferFunction>
void LightmapSettings::UpgradeAfterConvertingRead(TransferFunction& transfer)
{
    // The steps add up: data of version 1 passes both tests, data of version 3 only this one. They
    // overwrite values already transferred, so this has to run after the fields are read.
    if (transfer.IsVersionSmallerOrEqual(3))
        GetSharedData().SetLightmapsMode(kDirectionalLightmapsMode);
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        m_GISettings.m_EnableBakedLightmaps = true;
        m_GISettings.m_EnableRealtimeLightmaps = false;
    }
}

template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    // Reading sets the mode in the shared data further down; unsharing first keeps that change
    // from holders of the old data.
    if constexpr (TransferFunction::kIsReading)
        UnshareData();
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    int32_t mode = GetSharedData().GetLightmapsMode();
    transfer.Transfer(mode, "m_LightmapsMode");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
        GetSharedData().SetLightmapsMode(mode);
    transfer.Transfer(m_GISettings, "m_GISettings");
    transfer.Transfer(m_RuntimeCPUUsage, "m_RuntimeCPUUsage");
    // The scene ranges are not stored. They are rebuilt when the scene load is reported, by
    // SetSingleSceneRanges or by the append in MergeLoadedScene.
    if constexpr (TransferFunction::kIsReading)
        m_LightmapSceneRanges.clear();
    if constexpr (TransferFunction::kIsConverting)
        UpgradeAfterConvertingRead(transfer);
}

NORVA_IMPLEMENT_TRANSFER(LightmapSettings)

LightmapSettings* GetLightmapSettings()
{
    // Gives null when the table holds no manager of this type, which the callbacks above test for.
    return AsLightmapSettings(GetGameManager(kLightmapSettingsIndex));
}

GISettings* GetGISettings()
{
    LightmapSettings* settings = GetLightmapSettings();
    // The pointer leads into the settings object itself, so it must not outlive that object; after
    // a change of active scene it should be fetched again.
    return settings != nullptr ? &settings->GetGISettings() : nullptr;
}

TextureID GetTextureIDOrBlack(const Texture* texture)
{
    return texture != nullptr ? texture->GetTextureID() : GetBuiltinBlackTextureID();
}
