#pragma once
// Re-rendering realtime reflection probes: requests queue update steps
// (render faces, filter, finish) that run at once or one step a frame, the
// faces going into a pair of pooled cube render textures through a hidden
// capture camera. Main thread only.
#include <cstdint>
#include <deque>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/EngineString.h"

class Camera;
class RenderTexture;

enum ReflectionProbeTimeSlicing : int32_t
{
    kProbeSliceAllFacesAtOnce = 0,
    kProbeSliceIndividualFaces = 1,
    kProbeSliceNoTimeSlicing = 2,
};

enum ReflectionProbeType : int32_t
{
    kProbeTypeCube = 0,
    // An orthographic view of the probe's rectangle into a 2D texture.
    kProbeTypeCard = 1,
};

enum ReflectionProbeRefreshMode : int32_t
{
    kProbeRefreshOnAwake = 0,
    kProbeRefreshEveryFrame = 1,
    kProbeRefreshViaScripting = 2,
};

enum ReflectionProbeMode : int32_t
{
    kProbeModeBaked = 0,
    kProbeModeRealtime = 1,
    kProbeModeCustom = 2,
};

// An enabled probe as the probe manager and the update machinery read it:
// its settings, its slot in the render data and where its update stands.
struct ReflectionProbeUpdateRecord
{
    InstanceID probe = kInstanceIDNone;
    // The game object that carries the probe (renderers anchored there use it).
    InstanceID gameObject = kInstanceIDNone;
    EngineString name;
    int32_t type = kProbeTypeCube;
    int32_t mode = kProbeModeRealtime;
    int32_t importance = 1;
    Vector3f boxSize = Vector3f(10.0f, 10.0f, 10.0f);
    Vector3f boxOffset = Vector3f(0.0f, 0.0f, 0.0f);
    InstanceID bakedTexture = kInstanceIDNone;
    InstanceID customTexture = kInstanceIDNone;
    float intensity = 1.0f;
    bool boxProjection = false;
    // Index into the render data of its type; -1 until the data is rebuilt.
    int32_t slot = -1;
    Vector3f position;
    // The probe transform's world rotation and lossy scale (card probes).
    Quaternionf rotation = Quaternionf::Identity();
    Vector3f scale = Vector3f(1.0f, 1.0f, 1.0f);
    int32_t resolution = 128;
    int32_t timeSlicing = kProbeSliceAllFacesAtOnce;
    int32_t refreshMode = kProbeRefreshOnAwake;
    bool hdr = false;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float shadowDistance = 100.0f;
    uint32_t clearFlags = 1;
    uint32_t cullingMask = 0xFFFFFFFFu;
    ColorRGBAf backgroundColor;
    bool occlusionCulling = true;

    bool updating = false;
    bool updatePending = false;
    bool textureValid = false;
    int32_t requestedFrame = -1;
    int32_t lastUpdatedFrame = -1;
    InstanceID target = kInstanceIDNone;
    // The probe's own cube texture (none while it has a target).
    InstanceID ownTexture = kInstanceIDNone;
    int32_t pooledTextures = -1;
};

// The cube texture size a probe renders at: at least 16 and at most 2048,
// with a warning naming the probe when its own value is out of range.
int32_t ClampReflectionProbeResolution(int32_t resolution, const char* probeName, InstanceID probe);

class ReflectionProbeUpdates
{
public:
    enum StepKind : int32_t
    {
        kStepRender = 0,
        kStepFilter = 1,
        kStepFinish = 2,
        kStepAllAtOnce = 3,
    };
    struct Step
    {
        InstanceID probe;
        int32_t faceMask;
        int32_t kind;
    };

    ReflectionProbeUpdates();
    ~ReflectionProbeUpdates();
    ReflectionProbeUpdates(const ReflectionProbeUpdates&) = delete;
    ReflectionProbeUpdates& operator=(const ReflectionProbeUpdates&) = delete;

    // The enabled realtime probes; a probe leaves with its queued steps.
    void AddProbe(const ReflectionProbeUpdateRecord& record);
    void RemoveProbe(InstanceID probe);
    const ReflectionProbeUpdateRecord* FindProbe(InstanceID probe) const;
    // Every enabled probe, in the order they were added: the one list the
    // probe manager's render data is built from.
    dynamic_array<ReflectionProbeUpdateRecord>& GetProbes() { return m_Probes; }
    const dynamic_array<ReflectionProbeUpdateRecord>& GetProbes() const { return m_Probes; }

    // Queues the probe's update; answers the frame of the request (of the
    // earlier one while that is still updating, unless forced).
    int32_t RequestUpdate(InstanceID probe, int32_t timeSlicing, RenderTexture* target, bool force);
    // Probes that refresh every frame ask for their update.
    void RefreshEveryFrameProbes();
    // Runs the immediate steps and the front time-sliced step; true when
    // that step finished a probe.
    bool TimeSlicedUpdate();
    Camera* GetCaptureCamera();
    // The default reflection: the sky alone, from the origin, into a cube
    // render texture; no renderer is drawn.
    bool CaptureDefaultReflection(RenderTexture* target);
    // Pool entries not in use go, with their textures.
    void ReleaseUnusedTextures();

    size_t GetImmediateStepCount() const { return m_Immediate.size(); }
    size_t GetTimeSlicedStepCount() const { return m_TimeSliced.size(); }
    size_t GetPoolSize() const { return m_Pool.size(); }
    // What a finished probe shows: its target, else its own texture.
    RenderTexture* GetProbeTexture(InstanceID probe) const;

private:
    struct PooledProbeTextures
    {
        uint64_t key[2];
        bool inUse;
        InstanceID textures[2];
    };
    ReflectionProbeUpdateRecord* Find(InstanceID probe);
    void Execute(const Step& step);
    void Capture(ReflectionProbeUpdateRecord& record, int32_t faceMask);
    void CaptureCube(const ReflectionProbeUpdateRecord& record, RenderTexture* target, int32_t faceMask);
    void CaptureCard(const ReflectionProbeUpdateRecord& record, RenderTexture* target);
    // The captured faces blurred into the mip chain, from the first pooled
    // texture through the second.
    uint32_t Filter(const ReflectionProbeUpdateRecord& record, int32_t faceMask, int32_t firstMip, int32_t lastMip, bool finalStage);
    void Finish(ReflectionProbeUpdateRecord& record);
    int32_t TakePooledTextures(const ReflectionProbeUpdateRecord& record);
    RenderTexture* CreateProbeTexture(const ReflectionProbeUpdateRecord& record);

    dynamic_array<ReflectionProbeUpdateRecord> m_Probes;
    dynamic_array<PooledProbeTextures> m_Pool;
    dynamic_array<Step> m_Immediate;
    std::deque<Step> m_TimeSliced;
    InstanceID m_CaptureCamera;
    int32_t m_CachedRealtimeSetting;
};

// Cube and default captures under way: each adds one while it renders.
int32_t GetReflectionProbeCaptureCount();

// Made on first use; null after DestroyReflectionProbeUpdates.
ReflectionProbeUpdates& GetReflectionProbeUpdates();
// The updates when they were made, else null (makes nothing).
ReflectionProbeUpdates* FindReflectionProbeUpdates();
void DestroyReflectionProbeUpdates();
// The camera registry's per-frame probe work: every-frame probes ask for
// their update, the probe data is rebuilt, one time-sliced step runs.
void RunPerFrameReflectionProbeWork();
