#pragma once
// The engine's single 3D physics world: the project's physics settings, the
// kit's scene stepped in the fixed-step loop, the layer collision matrix and
// filter shader, pose write-back and interpolation. Around it live the
// process-wide kit objects made at class start-up.
#include <cstdint>
#include <map>
#include <vector>

#include "Platform/PhysicsKit/PxPhysicsKit.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/object/IRaycast.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/meshes/IntrusiveList.h"
#include "Runtime/physics/PhysicsBody.h"
#include "Runtime/physics/PhysicsEvents.h"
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

    // The kit's event callbacks, inside fetchResults: they only collect.
    void onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count) override;
    void onContact(const physx::PxContactPairHeader& pairHeader, const physx::PxContactPair* pairs, physx::PxU32 nbPairs) override;
    void onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count) override;
    // After the write-back: trigger, stay and collision messages with
    // immediate destruction forbidden, then joint breaks.
    void DeliverEvents();
    // After delivery: the trigger pairs marked removed leave their maps.
    void EraseRemovedTriggerPairs();
    // The trigger message to the four recipients, in order.
    static void SendTriggerMessage(Collider& trigger, Collider& other, const MessageRecord& message);
    // Empties the trigger collections (a new scene, a reset).
    void ClearTriggerPairs();

    using TriggerPairMap = std::map<TriggerPairKey, TriggerPairRecord>;
    const TriggerPairMap& GetTriggerStayPairs() const { return m_TriggerStayPairs; }
    const TriggerPairMap& GetTriggerExitPairs() const { return m_TriggerExitPairs; }
    const std::vector<Collision>& GetCollisions() const { return m_Collisions; }

    // Scratch of the all-hits ray cast: the kit's touch buffer and the
    // results of the last call (main thread only).
    dynamic_array<physx::PxRaycastHit>& GetRaycastTouchBuffer() { return m_RaycastTouches; }
    dynamic_array<RaycastHit>& GetRaycastResults() { return m_RaycastResults; }

private:
    // Bits of Transform-change handling the manager switches off while it
    // writes poses itself.
    void CollectColliderTypes();
    void ProcessTriggerEvents();
    void SendTriggerStayMessages();
    void SendCollisionMessages();
    void ProcessJointBreaks();
    // A found record that is not yet removed is marked and queued.
    static void MarkTriggerPairRemoved(TriggerPairMap& pairs, dynamic_array<TriggerPairKey>& removals, const TriggerPairKey& key,
                                       TriggerPairRecord* taken);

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

    std::vector<TriggerEvent> m_TriggerEvents;
    TriggerPairMap m_TriggerStayPairs;
    TriggerPairMap m_TriggerExitPairs;
    dynamic_array<TriggerPairKey> m_TriggerStayRemovals;
    dynamic_array<TriggerPairKey> m_TriggerExitRemovals;
    std::vector<Collision> m_Collisions;
    // The points of m_Collisions, linked into their lists before delivery.
    std::vector<ContactPoint> m_ContactPoints;
    std::vector<uint32_t> m_CollisionFirstPoint;
    dynamic_array<physx::PxContactPairPoint> m_ContactScratch;
    std::vector<int32_t> m_BrokenJoints;
};

physx::PxFilterFlags PhysicsFilterShader(physx::PxFilterObjectAttributes attributes0, physx::PxFilterData filterData0,
                                         physx::PxFilterObjectAttributes attributes1, physx::PxFilterData filterData1,
                                         physx::PxPairFlags& pairFlags, const void* constantBlock, physx::PxU32 constantBlockSize);

// The controller manager of the current scene; null while the kit is not
// running.
physx::PxControllerManager* GetControllerManager();
void CreateControllerManager();
void ReleaseControllerManager();
// A new manager for the current scene, when one exists.
void RecreateControllerManager();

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
