#pragma once
// Culling groups: sets of bounding spheres whose visibility to one camera
// and distance band are worked out by jobs during that camera's cull; only
// changes are reported. Groups live in one global list while enabled.
#include <cstdint>

#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/DynamicArray.h"

class Camera;
class JobSystem;
struct CullingParameters;

// Per sphere: bit 7 visible, bits 0-6 the distance band.
enum { kCullingGroupVisibleBit = 0x80 };

struct CullingGroupEvent
{
    int32_t index;
    uint8_t previousState;
    uint8_t currentState;
    uint8_t padding[2];
};

class CullingGroup;
// Where a group's events go (the script side); called once for the spheres
// that became or stay visible with a change, once for the rest, even when
// a call has no events.
typedef void (*CullingGroupEventSink)(CullingGroup& group, const CullingGroupEvent* events, int32_t count);
void SetCullingGroupEventSink(CullingGroupEventSink sink);

class CullingGroup
{
public:
    CullingGroup();
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // Joins (appended) or leaves (the last group moves into the slot) the global list.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_ListIndex >= 0; }
    int32_t GetListIndex() const { return m_ListIndex; }

    void SetTargetCamera(InstanceID camera) { m_TargetCamera = camera; }
    InstanceID GetTargetCamera() const { return m_TargetCamera; }
    // The spheres stay owned by the caller and must outlive every cull.
    void SetBoundingSpheres(const Vector4f* spheres, int32_t count);
    int32_t GetSphereCount() const { return m_SphereCount; }
    void SetReferencePoint(const Vector3f& point) { m_ReferencePoint = point; }
    // Squared-distance thresholds, in their order; none turns bands off.
    void SetBandThresholds(const float* thresholds, int32_t count);
    void SetKeepBeyondLastBand(bool keep) { m_KeepBeyondLastBand = keep; }
    uint8_t GetState(int32_t sphere) const { return m_CurrentStates[size_t(sphere)]; }
    // The collector handle of the script object paired with the group (-1
    // none); whoever pairs them releases it.
    void SetManagedHandle(int32_t handle) { m_ManagedHandle = handle; }
    int32_t GetManagedHandle() const { return m_ManagedHandle; }

    // The pass of one camera cull over every enabled group.
    static void CullAndSendEvents(const CullingParameters& parameters, InstanceID camera, JobSystem* jobSystem);
    static uint32_t GetEnabledGroupCount();

private:
    friend struct CullingGroupPass;
    void SendEvents();

    int32_t m_ListIndex;
    InstanceID m_TargetCamera;
    const Vector4f* m_Spheres;
    int32_t m_SphereCount;
    dynamic_array<uint8_t> m_CurrentStates;
    dynamic_array<uint8_t> m_PreviousStates;
    Vector3f m_ReferencePoint;
    dynamic_array<float> m_Thresholds;
    bool m_KeepBeyondLastBand;
    int32_t m_ManagedHandle;
};

void CullCullingGroups(const Camera& camera, const CullingParameters& parameters, JobSystem* jobSystem);
