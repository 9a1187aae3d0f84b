#pragma once
// The level-of-detail bookkeeping culling asks for every camera: one mask
// byte and one fade per LOD group, refreshed at most once a millisecond and
// dropped when a camera has not culled for the cross-fade duration. No
// component registers LOD groups in the game, so in a running player only
// the reserved entry 0 exists; the group record below is what one would add.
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

enum { kMaximumLODLevels = 8 };

// One LOD group: its levels by the part of the view height the group's
// size covers. Level i is chosen while that part, scaled by the LOD bias,
// is at least screenRelativeHeights[i] (descending); below the last the
// group is culled.
struct LODGroupRecord
{
    Vector3f worldReferencePoint = Vector3f(0, 0, 0);
    float worldSize = 1.0f;
    int32_t lodCount = 0;
    float screenRelativeHeights[kMaximumLODLevels] = {};
};

// The active level bit of one group for a camera (0: none), with the bias
// and the lowest level allowed.
uint8_t ComputeLODMask(const LODGroupRecord& group, const CameraLODParameters& camera, float lodBias, int32_t maximumLODLevel);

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

    // The group's index (from 1), or 0 when no more groups fit.
    uint16_t AddLODGroup(const LODGroupRecord& group);
    // The slot stays, empty: renderers naming it are culled.
    void RemoveLODGroup(uint16_t index);
    uint32_t GetLODGroupRecordCount() const { return uint32_t(m_GroupRecords.size()); }

    LODDataView GetCameraLODData(const CameraLODParameters& parameters, const Camera* camera, float deltaTime);
    void DropStaleCameraData();
    void RemoveCamera(const Camera* camera);
    size_t GetCameraCount() const { return m_CameraData.size(); }
    const CameraLODData* FindCameraData(const Camera* camera) const;

private:
    double Now() const;

    int32_t m_ProviderIndex;
    dynamic_array<LODGroupRecord> m_GroupRecords;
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
