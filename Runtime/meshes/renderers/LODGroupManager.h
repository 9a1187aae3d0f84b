#pragma once
// The level-of-detail bookkeeping culling asks for every camera: one mask
// byte and one fade per LOD group, refreshed at most once a millisecond and
// dropped when a camera has not culled for the cross-fade duration. No
// component registers LOD groups here, so only the reserved entry 0 exists.
#include <cstdint>

#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/utility/DynamicArray.h"

class Camera;
class LODGroupManager;

struct CameraLODParameters
{
    bool orthographic = false;
    Vector3f position = Vector3f(0, 0, 0);
    float fieldOfView = 60.0f;
    float orthographicSize = 5.0f;
};

struct CameraLODData
{
    const Camera* camera = nullptr;
    double lastUpdate = 0.0;
    dynamic_array<uint8_t> masks;
    dynamic_array<float> fades;
};

struct LODDataView
{
    const uint8_t* masks = nullptr;
    const float* fades = nullptr;
    uint32_t count = 0;
};

class LODGroupManager
{
public:
    typedef double (*Clock)();
    // The clock is seconds since start-up unless a test gives its own.
    explicit LODGroupManager(Clock clock = nullptr);
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    void SetLODBias(float bias) { m_LODBias = bias; }
    float GetLODBias() const { return m_LODBias; }
    void SetMaximumLODLevel(int32_t level) { m_MaximumLODLevel = level; }
    int32_t GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    int32_t GetProviderIndex() const { return m_ProviderIndex; }

    LODDataView GetCameraLODData(const CameraLODParameters& parameters, const Camera* camera, float deltaTime);
    void DropStaleCameraData();
    void RemoveCamera(const Camera* camera);
    size_t GetCameraCount() const { return m_CameraData.size(); }
    const CameraLODData* FindCameraData(const Camera* camera) const;

private:
    double Now() const;

    int32_t m_ProviderIndex;
    dynamic_array<uint8_t> m_GroupRecords;
    float m_LODBias;
    int32_t m_MaximumLODLevel;
    float m_CrossFadeDuration;
    dynamic_array<CameraLODData*> m_CameraData;
    Clock m_Clock;
};

// The engine's manager; null outside the engine's start-up and shutdown.
LODGroupManager* GetLODGroupManager();
// One slot per provider of the pool (the reserved one included), the
// manager in slot 0.
void BuildLODDataProviders(const Camera* camera, dynamic_array<LODGroupManager*>& out, bool skipOthers);
