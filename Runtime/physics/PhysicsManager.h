#pragma once
// The engine's single 3D physics world: the project's physics settings, the
// kit's scene stepped in the fixed-step loop, the layer collision matrix and
// filter shader, pose write-back and interpolation. Around it live the
// process-wide kit objects made at class start-up.
#include <cstdint>

#include "Platform/PhysicsKit/PxPhysicsKit.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/object/IRaycast.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/meshes/IntrusiveList.h"
#include "Runtime/physics/PhysicsBody.h"
#include "Runtime/serialize/json/JsonSerializeTraits.h"
#include "Runtime/serialize/transfer/SerializeTraits.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

// The physics-material component is not part of this runtime; references to
// it keep their stored type name so data authored for it reads.
class PhysicMaterial;

template<>
inline const char* GetPPtrTypeString<PhysicMaterial>()
{
    return "PPtr<PhysicMaterial>";
}

template<>
inline const char* GetJsonPPtrTypeString<PhysicMaterial>()
{
    return "PPtr<$PhysicMaterial>";
}

class PhysicsManager : public GlobalGameManager, public physx::PxSimulationEventCallback
{
    NORVA_DECLARE_OBJECT(PhysicsManager, GlobalGameManager)
    NORVA_DECLARE_TRANSFER(PhysicsManager)
public:
    static constexpr int kLayerCount = 32;
    static constexpr int kBodyListCount = 64;
    static constexpr int kQueryBufferSize = 128;

    PhysicsManager(MemoryLabel label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    // The class's start-up: field renames, the raycast module, the kit's
    // foundation, physics, cooking and scene, the player-loop slots and the
    // scene-unload callback. Cleanup releases them in reverse.
    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void Reset() override;

    // Slot 31: interpolated bodies back on their simulated poses.
    void ResetInterpolatedPoses();
    // Slot 39: one fixed step and the write-back.
    void Simulate();
    // Slot 43: poses between the last two steps.
    void Interpolate();
    // After a scene unload: a scene without actors is made anew.
    static void RecreateSceneIfEmpty();

    bool AreLayersIgnored(int layerA, int layerB) const;
    bool AreCollidersIgnored(const physx::PxFilterData& a, const physx::PxFilterData& b) const;
    void SetDefaultContactOffset(float value);
    void ApplyDefaultMaterial();
    void SetTransformMessagesEnabled(bool enabled);
    bool GetTransformMessagesEnabled() const { return m_TransformMessagesEnabled; }

    const Vector3f& GetGravity() const { return m_Gravity; }
    // Non-finite gravity is refused with an error.
    void SetGravity(const Vector3f& gravity);
    float GetBounceThreshold() const { return m_BounceThreshold; }
    float GetSleepThreshold() const { return m_SleepThreshold; }
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    int32_t GetDefaultSolverIterations() const { return m_DefaultSolverIterations; }
    int32_t GetDefaultSolverVelocityIterations() const { return m_DefaultSolverVelocityIterations; }
    bool GetQueriesHitBackfaces() const { return m_QueriesHitBackfaces; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitBackfaces(bool hit) { m_QueriesHitBackfaces = hit; }
    void SetQueriesHitTriggers(bool hit) { m_QueriesHitTriggers = hit; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    bool GetEnablePCM() const { return m_EnablePCM; }
    PPtr<PhysicMaterial> GetDefaultMaterial() const { return m_DefaultMaterial; }
    dynamic_array<uint32_t>& GetLayerCollisionMatrix() { return m_LayerCollisionMatrix; }
    void SetInterpolationEnabled(bool enabled) { m_InterpolationEnabled = enabled; }

    List<InterpolationNode>& GetInterpolatedBodies() { return m_InterpolatedBodies; }
    List<Rigidbody>& GetBodyList(int index) { return m_BodyLists[index]; }
    List<DeferredWarning>& GetDeferredWarnings() { return m_DeferredWarnings; }

    // Scratch of the all-hits ray cast: the kit's touch buffer and the
    // results of the last call (main thread only).
    dynamic_array<physx::PxRaycastHit>& GetRaycastTouchBuffer() { return m_RaycastTouches; }
    dynamic_array<RaycastHit>& GetRaycastResults() { return m_RaycastResults; }

private:
    // Bits of Transform-change handling the manager switches off while it
    // writes poses itself.
    void CollectColliderTypes();

    Vector3f m_Gravity;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    float m_BounceThreshold;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    int32_t m_DefaultSolverIterations;
    int32_t m_DefaultSolverVelocityIterations;
    bool m_QueriesHitBackfaces;
    bool m_QueriesHitTriggers;
    bool m_EnableAdaptiveForce;
    bool m_EnablePCM;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;

    dynamic_array<uint32_t> m_ColliderTypes;
    bool m_TransformMessagesEnabled;
    bool m_InterpolationEnabled;
    List<InterpolationNode> m_InterpolatedBodies;
    List<Rigidbody> m_BodyLists[kBodyListCount];
    List<DeferredWarning> m_DeferredWarnings;
    dynamic_array<physx::PxRaycastHit> m_RaycastTouches;
    dynamic_array<RaycastHit> m_RaycastResults;
};

physx::PxFilterFlags PhysicsFilterShader(physx::PxFilterObjectAttributes attributes0, physx::PxFilterData filterData0,
                                         physx::PxFilterObjectAttributes attributes1, physx::PxFilterData filterData1,
                                         physx::PxPairFlags& pairFlags, const void* constantBlock, physx::PxU32 constantBlockSize);

// The kit objects; null while the kit is not running.
bool IsPhysicsKitRunning();
physx::PxPhysics* GetPhysicsObject();
physx::PxScene* GetPhysicsScene();
physx::PxCooking* GetPhysicsCooking();
// The first material the physics object made, which the default material
// overrides.
physx::PxMaterial* GetFallbackPhysicsMaterial();
// The manager at its table index, null until the global managers load.
PhysicsManager* GetPhysicsManager();

// How far between the last two fixed steps a frame shows bodies: the time
// since the last step over the step, within [0, 1].
float InterpolationFraction(double elapsed, float fixedDelta);

void CreatePhysicsScene(bool adaptiveForce, bool pcm);
void ReleasePhysicsScene();

// Slot numbers of the player loop this module fills.
constexpr int kPhysicsResetInterpolatedPosesSlot = 31;
constexpr int kPhysicsSimulateSlot = 39;
constexpr int kPhysicsInterpolateSlot = 43;
