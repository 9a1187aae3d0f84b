#include "Runtime/meshes/renderers/LODGroupManager.h"

#include <algorithm>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/GenerationalIndexPool.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/player/loop/TimeSinceStartup.h"

namespace
{
// The LOD data providers; index 0 is the pool's reserved entry.
GenerationalIndexPool* s_ProviderPool = nullptr;
LODGroupManager* s_Manager = nullptr;
uint32_t s_ProviderSlots = 1;

GenerationalIndexPool& ProviderPool()
{
    if (s_ProviderPool == nullptr)
        s_ProviderPool = NORVA_NEW(GenerationalIndexPool, kMemRenderer)(kMemRenderer);
    return *s_ProviderPool;
}

void CreateManager(void*)
{
    if (s_Manager == nullptr)
        s_Manager = NORVA_NEW(LODGroupManager, kMemRenderer)();
}

void DestroyManager(void*)
{
    NORVA_DELETE(s_Manager, kMemRenderer);
    s_Manager = nullptr;
    NORVA_DELETE(s_ProviderPool, kMemRenderer);
    s_ProviderPool = nullptr;
}

InitCleanupRegistration s_ManagerRegistration(&CreateManager, &DestroyManager);
} // namespace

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
    m_GroupRecords.push_back(0);
    s_ProviderSlots = std::max<uint32_t>(s_ProviderSlots, uint32_t(m_ProviderIndex + 2));
}

LODGroupManager::~LODGroupManager()
{
    for (CameraLODData* data : m_CameraData)
        NORVA_DELETE(data, kMemRenderer);
    m_CameraData.clear();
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

LODDataView LODGroupManager::GetCameraLODData(const CameraLODParameters&, const Camera* camera, float)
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
        data->masks.resize_filled(m_GroupRecords.size(), 0);
        data->fades.resize_filled(m_GroupRecords.size(), 0.0f);
        m_CameraData.push_back(data);
    }
    const LODDataView view{data->masks.data(), data->fades.data(), uint32_t(data->masks.size())};
    const double now = Now();
    if (now - data->lastUpdate > double(0.001f))
    {
        data->lastUpdate = now;
        // No group is registered: only the reserved entry, whose fade resets.
        if (!data->fades.empty())
            data->fades[0] = 0.0f;
    }
    return view;
}

void LODGroupManager::DropStaleCameraData()
{
    const double now = Now();
    for (size_t i = 0; i < m_CameraData.size();)
    {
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
    if (!out.empty())
        out[0] = s_Manager;
}
