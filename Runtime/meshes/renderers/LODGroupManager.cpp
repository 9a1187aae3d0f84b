/*
 * Chooses a detail level per LOD group and camera from the part of the view height the group
 * covers, and hands culling the results as arrays indexed by group. The engine's manager is
 * created and destroyed through the start-up registration, which also connects it to the quality
 * settings for bias and lowest level. GetCameraLODData finds or creates a camera's record and
 * refreshes its masks; DropStaleCameraData and RemoveCamera delete records, moving the last one
 * into the gap, so their order is not kept. Group entry 0 means no group and is never evaluated.
 */
#include "Runtime/meshes/renderers/LODGroupManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/GenerationalIndexPool.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/player/loop/TimeSinceStartup.h"
#include "Runtime/player/settings/QualitySettings.h"

namespace
{
// The LOD data providers; index 0 is the pool's reserved entry.
GenerationalIndexPool* s_ProviderPool = nullptr;
LODGroupManager* s_Manager = nullptr;
// Grows to cover the highest provider index handed out and never shrinks; starting at 1 guarantees
// the slot that holds the engine's manager.
uint32_t s_ProviderSlots = 1;

GenerationalIndexPool& ProviderPool()
{
    // Created on first use because the LODGroupManager constructor already needs an index from it.
    if (s_ProviderPool == nullptr)
        s_ProviderPool = NORVA_NEW(GenerationalIndexPool, kMemRenderer)(kMemRenderer);
    return *s_ProviderPool;
}

void SetManagerLODBias(float bias)
{
    if (s_Manager != nullptr)
        s_Manager->SetLODBias(bias);
}

void SetManagerMaximumLODLevel(int32_t level)
{
    if (s_Manager != nullptr)
        s_Manager->SetMaximumLODLevel(level);
}

void CreateManager(void*)
{
    if (s_Manager == nullptr)
        s_Manager = NORVA_NEW(LODGroupManager, kMemRenderer)();
    // The quality level applied from now on sets the bias and the lowest level.
    QualityLevelTargets targets = GetQualityLevelTargets();
    // The targets were read first and only two are changed, so hooks set for other quality values
    // survive.
    targets.setLODBias = &SetManagerLODBias;
    targets.setMaximumLODLevel = &SetManagerMaximumLODLevel;
    SetQualityLevelTargets(targets);
}

void DestroyManager(void*)
{
    QualityLevelTargets targets = GetQualityLevelTargets();
    // A hook is cleared only if it is still ours, which leaves one installed by other code in
    // place.
    if (targets.setLODBias == &SetManagerLODBias)
        targets.setLODBias = nullptr;
    if (targets.setMaximumLODLevel == &SetManagerMaximumLODLevel)
        targets.setMaximumLODLevel = nullptr;
    SetQualityLevelTargets(targets);
    // The manager goes before the pool, because its destructor returns its index there.
    NORVA_DELETE(s_Manager, kMemRenderer);
    s_Manager = nullptr;
    NORVA_DELETE(s_ProviderPool, kMemRenderer);
    s_ProviderPool = nullptr;
}

InitCleanupRegistration s_ManagerRegistration(&CreateManager, &DestroyManager);
} // namespace

// The result has one bit set, or none when the group is culled. With size 2, distance 10 and a 60
// degree field of view, the half height is 5.77 and the group covers 0.173 of the view; a bias of
// 2 makes that 0.346. Against heights {0.6, 0.3, 0.1} level 1 is the first reached, so the mask is
// 2.
uint8_t ComputeLODMask(const LODGroupRecord& group, const CameraLODParameters& camera, float lodBias, int32_t maximumLODLevel)
{
    if (group.lodCount <= 0)
        return 0;
    float relativeHeight;
    if (camera.orthographic)
        relativeHeight = camera.orthographicSize != 0.0f ? group.worldSize / (2.0f * std::fabs(camera.orthographicSize)) : 0.0f;
    else
    {
        const Vector3f offset = group.worldReferencePoint - camera.position;
        const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
        const float halfHeight = distance * std::tan(camera.fieldOfView * 0.5f * 0.017453292f);
        // A group around the camera fills the view.
        relativeHeight = halfHeight > 1e-6f ? group.worldSize / (2.0f * halfHeight) : 1e30f;
    }
    relativeHeight *= lodBias;
    // The early return guarantees at least one level, so the clamp's upper bound below is never
    // negative. With 3 levels, a maximumLODLevel of 5 starts the search at level 2.
    const int32_t count = std::min(group.lodCount, int32_t(kMaximumLODLevels));
    // A group with fewer levels than the quality level skips keeps its last.
    for (int32_t level = std::clamp(maximumLODLevel, 0, count - 1); level < count; ++level)
        if (relativeHeight >= group.screenRelativeHeights[level])
            return uint8_t(1u << level);
    return 0;
}

LODGroupManager* GetLODGroupManager()
{
    return s_Manager;
}

LODGroupManager::LODGroupManager(Clock clock)
    : m_ProviderIndex(int32_t(ProviderPool().AllocateIndex()) - 1)
    , m_GroupRecords(kMemRenderer)
    , m_LODBias(1.0f)
    , m_MaximumLODLevel(0)
    , m_CrossFadeDuration(0.5f)
    , m_CameraData(kMemRenderer)
    , m_Clock(clock)
{
    // Entry 0 stands for no LOD group.
    m_GroupRecords.push_back(LODGroupRecord());
    // The stored provider index is the pool's index less one, so pool index 1 becomes provider 0
    // and needs two slots here.
    s_ProviderSlots = std::max<uint32_t>(s_ProviderSlots, uint32_t(m_ProviderIndex + 2));
}

LODGroupManager::~LODGroupManager()
{
    for (CameraLODData* data : m_CameraData)
        NORVA_DELETE(data, kMemRenderer);
    m_CameraData.clear();
    // Adding one undoes the constructor's shift and gives the pool back its own index.
    if (s_ProviderPool != nullptr && m_ProviderIndex >= 0)
        s_ProviderPool->Free(uint32_t(m_ProviderIndex + 1));
}

double LODGroupManager::Now() const
{
    return m_Clock != nullptr ? m_Clock() : GetTimeSinceStartup();
}

const CameraLODData* LODGroupManager::FindCameraData(const Camera* camera) const
{
    for (const CameraLODData* data : m_CameraData)
        if (data->camera == camera)
            return data;
    return nullptr;
}

uint16_t LODGroupManager::AddLODGroup(const LODGroupRecord& group)
{
    // Scene nodes name groups in 16 bits.
    if (m_GroupRecords.size() > 0xFFFF || !m_GroupRecords.push_back(group))
        return 0;
    // The level count is clamped on the stored copy, leaving the caller's record unchanged.
    LODGroupRecord& added = m_GroupRecords.back();
    added.lodCount = std::clamp(added.lodCount, 0, int32_t(kMaximumLODLevels));
    // The check above refuses a push once 65536 records exist, so the highest index is 65535 and
    // the cast loses nothing.
    return uint16_t(m_GroupRecords.size() - 1);
}

void LODGroupManager::RemoveLODGroup(uint16_t index)
{
    if (index != 0 && index < m_GroupRecords.size())
        m_GroupRecords[index] = LODGroupRecord();
}

LODDataView LODGroupManager::GetCameraLODData(const CameraLODParameters& parameters, const Camera* camera, float deltaTime)
{
    CameraLODData* data = const_cast<CameraLODData*>(FindCameraData(camera));
    if (data == nullptr)
    {
        data = NORVA_NEW(CameraLODData, kMemRenderer)();
        if (data == nullptr)
            return LODDataView();
        data->camera = camera;
        data->masks.set_memory_label(kMemRenderer);
        data->fades.set_memory_label(kMemRenderer);
        m_CameraData.push_back(data);
    }
    const double now = Now();
    // A second request for the same camera within a millisecond reuses the masks, even if its
    // parameters differ.
    const bool refresh = now - data->lastUpdate > double(0.001f);
    // Groups added since the camera's data was made get their entries.
    // Both arrays get their room or neither has entries (no group is culled by level).
    if (data->masks.size() != m_GroupRecords.size() &&
        (!data->masks.resize_filled(m_GroupRecords.size(), 0) || !data->fades.resize_filled(m_GroupRecords.size(), 0.0f)))
    {
        // With both arrays empty the returned view has a count of 0. The size mismatch remains, so
        // the next call tries the allocation again.
        data->masks.clear_and_free();
        data->fades.clear_and_free();
    }
    if (refresh)
    {
        data->lastUpdate = now;
        (void)deltaTime;
        // Levels switch at once (no cross-fading), so every fade stays 0.
        for (size_t i = 1; i < m_GroupRecords.size() && i < data->masks.size(); ++i)
        {
            // Mask i belongs to group i. The loop is also bounded by the mask count, which is 0
            // after a failed allocation.
            data->masks[i] = ComputeLODMask(m_GroupRecords[i], parameters, m_LODBias, m_MaximumLODLevel);
            data->fades[i] = 0.0f;
        }
        if (!data->fades.empty())
            data->fades[0] = 0.0f;
    }
    // The view points into the camera's own arrays, so it must not be used after a call that
    // resizes them or deletes the camera's record.
    return LODDataView{data->masks.data(), data->fades.data(), uint32_t(data->masks.size())};
}

void LODGroupManager::DropStaleCameraData()
{
    const double now = Now();
    for (size_t i = 0; i < m_CameraData.size();)
    {
        // After a removal i stays put, because the record moved into this place has not been
        // checked yet. At the 0.5 second duration, a record last refreshed at 10.0 is kept at 10.4
        // and dropped at 10.6.
        if (now - m_CameraData[i]->lastUpdate > double(m_CrossFadeDuration))
        {
            NORVA_DELETE(m_CameraData[i], kMemRenderer);
            m_CameraData[i] = m_CameraData.back();
            m_CameraData.pop_back();
        }
        else
            ++i;
    }
}

void LODGroupManager::RemoveCamera(const Camera* camera)
{
    // Records are matched by the camera's address alone, so one left behind would be picked up by
    // a new camera created at that address. GetCameraLODData makes one record per camera, so the
    // first match is enough.
    for (size_t i = 0; i < m_CameraData.size(); ++i)
        if (m_CameraData[i]->camera == camera)
        {
            NORVA_DELETE(m_CameraData[i], kMemRenderer);
            m_CameraData[i] = m_CameraData.back();
            m_CameraData.pop_back();
            return;
        }
}

void BuildLODDataProviders(const Camera*, dynamic_array<LODGroupManager*>& out, bool)
{
    out.resize_filled(s_ProviderSlots, nullptr);
    // The array is empty only if the resize failed. The entry is null when no engine manager
    // exists, so readers must check it.
    if (!out.empty())
        out[0] = s_Manager;
}
