/*
 * Owns the physics kit's process-wide objects and drives its scene from three player-loop
 * callbacks. InitializeClass builds the kit and hooks those callbacks in; the manager object then
 * supplies settings and receives scene events. In a fixed step, interpolated transforms first
 * return to their simulated poses, then Simulate steps the scene, copies poses to transforms and
 * delivers collected events; Interpolate later shows poses between or beyond steps. The kit
 * objects sit in one static record, and a null scene or physics pointer there turns most of the
 * code into a no-op. Settings read by Transfer reach the scene through AwakeAfterLoad, which has
 * to run again whenever the scene is replaced.
 */
#include "Runtime/physics/PhysicsManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Matrix3x3.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/physics/Collider.h"
#include "Runtime/physics/PhysicsConversions.h"
#include "Runtime/physics/CompletionTask.h"
#include "Runtime/physics/PhysicsKitServices.h"
#include "Runtime/physics/PhysicsQueries.h"
#include "Runtime/physics/RigidbodyOperations.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/player/objects/GameObjectQueries.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"
#include "Runtime/serialize/transfer/MathSerializeTraits.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(PhysicsManager)
NORVA_IMPLEMENT_OBJECT_FACTORY(PhysicsManager)

namespace
{
// These are plain pointers with no owner object behind them: CleanupClass releases them by hand,
// and a null pointer is how the rest of the code learns that a piece does not exist.
struct PhysicsKitObjects
{
    physx::PxFoundation* foundation = nullptr;
    physx::PxPhysics* physics = nullptr;
    physx::PxCooking* cooking = nullptr;
    physx::PxScene* scene = nullptr;
    physx::PxMaterial* fallbackMaterial = nullptr;
    physx::PxControllerManager* controllers = nullptr;
    CompletionTask completion;
};

PhysicsKitObjects s_Kit;

const Vector3f kDefaultGravity(0.0f, -9.81f, 0.0f);
// A game object with this bit in its supported-message mask hears each
// step's velocity of its body.
constexpr uint32_t kVelocityChangeMessagesBit = 0x20;
constexpr int kMinimumIterations = 1;
constexpr int kMaximumIterations = 255;

// Brings a stored count into 1 to 255, the range the kit takes for a body's solver iterations: 0
// becomes 1 and 300 becomes 255.
int ClampIterations(int value)
{
    return std::clamp(value, kMinimumIterations, kMaximumIterations);
}

// One NaN or infinite component is enough to fail the whole vector.
bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}


// Goes ahead only in frames where a fixed step is due. In other frames the transforms keep the
// pose last shown, as nothing is about to simulate from them.
void ResetInterpolatedPosesSlot()
{
    if (!IsPlayingThisFrame())
        return;
    TimeManager* time = GetTimeManager();
    if (time == nullptr || !time->IsFixedStepDue())
        return;
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->ResetInterpolatedPoses();
}

void SimulateSlot()
{
    if (!IsPlayingThisFrame())
        return;
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->Simulate();
}

void InterpolateSlot()
{
    if (!IsPlayingThisFrame())
        return;
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->Interpolate();
}

// A rotation of |omega| x elapsed radians about omega, applied after q.
Quaternionf ExtrapolatedRotation(const Quaternionf& q, const Vector3f& omega, float elapsed)
{
    const float length = Magnitude(omega);
    // Avoids dividing by a length near zero when the axis is computed. The negated test also sends
    // a NaN length down this path, so q comes back unchanged.
    if (!(length > 1e-5f))
        return q;
    const Vector3f axis = omega / length;
    // A quaternion stores half the angle. With omega (0, 2, 0) and 0.01 seconds, half is 0.01,
    // which gives a turn of 0.02 radians about y.
    const float half = 0.5f * length * elapsed;
    const float s = std::sin(half);
    Quaternionf turn(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
    const float turnLength = Magnitude(turn);
    turn = turnLength < 1e-5f ? Quaternionf(0.0f, 0.0f, 0.0f, 1.0f) : turn / turnLength;
    return turn * q;
}
} // namespace

// Needs both pointers: while a scene is being replaced the physics object exists but the scene
// does not, and that counts as not running.
bool IsPhysicsKitRunning() { return s_Kit.physics != nullptr && s_Kit.scene != nullptr; }
physx::PxPhysics* GetPhysicsObject() { return s_Kit.physics; }
physx::PxScene* GetPhysicsScene() { return s_Kit.scene; }
physx::PxCooking* GetPhysicsCooking() { return s_Kit.cooking; }
physx::PxMaterial* GetFallbackPhysicsMaterial() { return s_Kit.fallbackMaterial; }

physx::PxControllerManager* GetControllerManager() { return s_Kit.controllers; }

// Does nothing without a scene or when a manager already exists, so a repeated call cannot leak
// the first one.
void CreateControllerManager()
{
    if (s_Kit.scene != nullptr && s_Kit.controllers == nullptr)
        s_Kit.controllers = physx::PxCreateControllerManager(*s_Kit.scene);
}

void ReleaseControllerManager()
{
    if (s_Kit.controllers == nullptr)
        return;
    s_Kit.controllers->release();
    s_Kit.controllers = nullptr;
}

// Replaces a manager only if there was one. The first scene therefore gets none from
// CreatePhysicsScene, and InitializeClass has to call CreateControllerManager itself.
void RecreateControllerManager()
{
    if (s_Kit.controllers == nullptr)
        return;
    ReleaseControllerManager();
    CreateControllerManager();
}

PhysicsManager* GetPhysicsManager()
{
    return static_cast<PhysicsManager*>(GetGameManager(kPhysicsManagerIndex));
}

// Overwrites the scene pointer without releasing what was there, so an old scene must go through
// ReleasePhysicsScene first. Gravity, bounce threshold and material values set here are start
// values; a manager puts its own over them in AwakeAfterLoad.
void CreatePhysicsScene(bool adaptiveForce, bool pcm)
{
    if (s_Kit.physics == nullptr)
        return;
    const physx::PxTolerancesScale& scale = s_Kit.physics->getTolerancesScale();
    physx::PxSceneDesc desc(scale);
    desc.gravity = ToKit(kDefaultGravity);
    desc.filterShader = &PhysicsFilterShader;
    desc.cpuDispatcher = &GetPhysxJobDispatcher();
    desc.meshContactMargin = 0.01f * scale.length;
    desc.contactCorrelationDistance = 0.025f * scale.length;
    // The thresholds follow the tolerance scale given to the physics object. With speed 10 this is
    // 0.2 * 10 = 2, the same as the manager's default bounce threshold.
    desc.bounceThresholdVelocity = 0.2f * scale.speed;
    desc.frictionOffsetThreshold = 0.04f * scale.length;
    // Continuous detection is switched on for the scene as a whole, but a pair uses it only if
    // PhysicsFilterShader also gives that pair the CCD flag.
    desc.flags = physx::PxSceneFlag::eENABLE_CCD | (adaptiveForce ? physx::PxU32(physx::PxSceneFlag::eADAPTIVE_FORCE) : 0u) |
                 (pcm ? physx::PxU32(physx::PxSceneFlag::eENABLE_PCM) : 0u);
    desc.wakeCounterResetValue = 0.4f;
    const float bound = 8.5070587e37f;
    desc.sanityBounds.minimum = physx::PxVec3(-bound, -bound, -bound);
    desc.sanityBounds.maximum = physx::PxVec3(bound, bound, bound);
    s_Kit.scene = s_Kit.physics->createScene(desc);
    // On failure the scene pointer stays null, so IsPhysicsKitRunning reports false and the
    // manager's methods skip their kit work.
    if (s_Kit.scene == nullptr)
        return;
    RecreateControllerManager();
    s_Kit.scene->setGravity(ToKit(kDefaultGravity));
    // The material belongs to the physics object, not the scene, so it outlives a scene change. It
    // is made once and later only set back to these values, which is why ApplyDefaultMaterial must
    // follow each new scene.
    if (s_Kit.fallbackMaterial == nullptr)
    {
        s_Kit.fallbackMaterial = s_Kit.physics->createMaterial(1.0f, 1.0f, 0.01f);
        return;
    }
    s_Kit.fallbackMaterial->setStaticFriction(1.0f);
    s_Kit.fallbackMaterial->setDynamicFriction(1.0f);
    s_Kit.fallbackMaterial->setRestitution(0.01f);
}

void ReleasePhysicsScene()
{
    if (s_Kit.scene == nullptr)
        return;
    // Controllers of the old scene lose their scene with it; the controller
    // manager is made anew when the next scene is.
    s_Kit.scene->release();
    s_Kit.scene = nullptr;
}

// Each kit object is made from the one before it: foundation, physics, extensions, cooking, scene.
// A failure of the first two reports an error and returns before the loop slots and the unload
// callback are registered.
void PhysicsManager::InitializeClass()
{
    // Data stored under an older field name is read into the present one. Two older names lead to
    // the velocity iteration count.
    RegisterFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    RegisterFieldRename("PhysicsManager", "m_SolverIterationCount", "m_DefaultSolverIterations");
    RegisterFieldRename("PhysicsManager", "m_SolverVelocityIterationCount", "m_DefaultSolverVelocityIterations");
    RegisterFieldRename("PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations");
    CreatePhysicsRaycast();
    // An existing foundation ends a repeated call here, so the kit, the slots and the unload
    // callback are not set up twice.
    if (s_Kit.foundation != nullptr)
        return;
    s_Kit.foundation = physx::PxCreateFoundation(physx::PX_PHYSICS_VERSION, GetNovodexAllocator(), GetPhysicsErrorStream());
    if (s_Kit.foundation == nullptr)
    {
        ErrorString("Couldn't load physics");
        return;
    }
    s_Kit.foundation->setErrorLevel(physx::PxErrorCode(physx::eMASK_ALL & ~(physx::eDEBUG_WARNING | physx::ePERF_WARNING)));
    // One scale serves the physics object, the cooking parameters and, through getTolerancesScale,
    // the scene description. Cooked meshes and simulation must agree on it, so change it here and
    // nowhere else.
    physx::PxTolerancesScale scale;
    scale.length = 1.0f;
    scale.mass = 1000.0f;
    scale.speed = 10.0f;
    s_Kit.physics = physx::PxCreatePhysics(physx::PX_PHYSICS_VERSION, *s_Kit.foundation, scale, false, nullptr);
    if (s_Kit.physics == nullptr)
    {
        ErrorString("Couldn't load physics");
        return;
    }
    if (!physx::PxInitExtensions(*s_Kit.physics))
        ErrorString("PxInitExtensions failed!");
    physx::PxCookingParams params(scale);
    params.targetPlatform = 3;
    params.meshSizePerformanceTradeOff = 0.55f;
    s_Kit.cooking = physx::PxCreateCooking(physx::PX_PHYSICS_VERSION, *s_Kit.foundation, params);
    // No manager's settings are used yet, so the flags repeat the constructor's defaults: adaptive
    // force off, PCM on.
    CreatePhysicsScene(false, true);
    CreateControllerManager();
    SetPlayerLoopSlot(kPhysicsSimulateSlot, &SimulateSlot);
    SetPlayerLoopSlot(kPhysicsInterpolateSlot, &InterpolateSlot);
    SetPlayerLoopSlot(kPhysicsResetInterpolatedPosesSlot, &ResetInterpolatedPosesSlot);
    GetGlobalCallbacks().previousSceneObjectsUnloaded.Register(&PhysicsManager::RecreateSceneIfEmpty);
}

// Tears down in dependency order: the controller manager before its scene, scene and cooking
// before physics, and the foundation last because the others were created from it. Pointers are
// nulled on the way, so InitializeClass can build everything again.
void PhysicsManager::CleanupClass()
{
    DestroyPhysicsRaycast();
    GetGlobalCallbacks().previousSceneObjectsUnloaded.Unregister(&PhysicsManager::RecreateSceneIfEmpty);
    // The scene must not keep a pointer to the manager while it is being released.
    if (s_Kit.scene != nullptr)
        s_Kit.scene->setSimulationEventCallback(nullptr);
    ReleaseControllerManager();
    ReleasePhysicsScene();
    if (s_Kit.cooking != nullptr)
        s_Kit.cooking->release();
    s_Kit.cooking = nullptr;
    physx::PxCloseExtensions();
    if (s_Kit.physics != nullptr)
        s_Kit.physics->release();
    s_Kit.physics = nullptr;
    // Not released by itself, since it belongs to the physics object that has just gone. Clearing
    // the pointer makes CreatePhysicsScene create a new material next time.
    s_Kit.fallbackMaterial = nullptr;
    if (s_Kit.foundation != nullptr)
        s_Kit.foundation->release();
    s_Kit.foundation = nullptr;
}

// The initial values matter beyond a new project: Transfer keeps them when a stored value is
// refused. A manager made while the kit is not running holds settings only, with no event
// callback, no collider types and interpolation off.
PhysicsManager::PhysicsManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_Gravity(kDefaultGravity)
    , m_BounceThreshold(2.0f)
    , m_SleepThreshold(0.005f)
    , m_DefaultContactOffset(0.01f)
    , m_DefaultSolverIterations(6)
    , m_DefaultSolverVelocityIterations(1)
    , m_QueriesHitBackfaces(false)
    , m_QueriesHitTriggers(true)
    , m_EnableAdaptiveForce(false)
    , m_EnablePCM(true)
    , m_LayerCollisionMatrix(kLayerCount, 0xFFFFFFFFu, kMemPhysics)
    , m_ColliderTypes(kMemPhysics)
    , m_TransformMessagesEnabled(true)
    , m_InterpolationEnabled(false)
    , m_RaycastTouches(kMemPhysics)
    , m_RaycastResults(kMemPhysics)
{
    // The touch buffer gets its full size at once and its contents are undefined until written;
    // the results array only reserves room and starts empty.
    m_RaycastTouches.resize_uninitialized(kQueryBufferSize);
    m_RaycastResults.reserve(kQueryBufferSize);
    if (!IsPhysicsKitRunning())
        return;
    ApplyDefaultMaterial();
    s_Kit.scene->setSimulationEventCallback(this);
    CollectColliderTypes();
    m_InterpolationEnabled = true;
}

PhysicsManager::~PhysicsManager() = default;

// Gathers the type indices once, so that SetTransformMessagesEnabled, which runs several times a
// frame, does not have to search the type registry.
void PhysicsManager::CollectColliderTypes()
{
    dynamic_array<const TypeRecord*> types(kMemTempAlloc);
    FindAllDerivedTypes(TypeOf<Collider>(), types, true);
    for (const TypeRecord* type : types)
        m_ColliderTypes.push_back(type->runtimeTypeIndex);
}

void PhysicsManager::CleanupBeforeDestroy()
{
    m_InterpolatedBodies.clear();
    for (List<Rigidbody>& list : m_BodyLists)
        list.clear();
    m_DeferredWarnings.clear();
    // Detaches only itself. If another manager has registered with the scene since, its callback
    // stays in place.
    if (s_Kit.scene != nullptr && s_Kit.scene->getSimulationEventCallback() == this)
        s_Kit.scene->setSimulationEventCallback(nullptr);
    Super::CleanupBeforeDestroy();
}

// Pushes gravity and bounce threshold into the scene. It serves both loading and
// RecreateSceneIfEmpty, because a new scene knows nothing of the manager's values.
void PhysicsManager::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    if (!IsPhysicsKitRunning())
        return;
    s_Kit.scene->setGravity(ToKit(m_Gravity));
    s_Kit.scene->setBounceThresholdVelocity(m_BounceThreshold);
    // The material is shared by the whole process, so only the manager in the global table may
    // change it.
    if (GetPhysicsManager() == this)
        ApplyDefaultMaterial();
}

// Trigger pairs are dropped even without a running kit, but the settings are reset only with one.
// The scene is not told here; AwakeAfterLoad does that.
void PhysicsManager::Reset()
{
    Super::Reset();
    ClearTriggerPairs();
    if (!IsPhysicsKitRunning())
        return;
    m_Gravity = kDefaultGravity;
    m_BounceThreshold = 2.0f;
    // Rows already present keep their bits. A matrix of 20 rows gains rows 20 to 31 with all bits
    // set, so those layers collide with everything.
    if (m_LayerCollisionMatrix.size() < size_t(kLayerCount))
        m_LayerCollisionMatrix.resize_filled(kLayerCount, 0xFFFFFFFFu);
    m_DefaultSolverIterations = 6;
    m_DefaultSolverVelocityIterations = 1;
}

// A refused value leaves both the field and the scene untouched. Without a running kit the field
// is still stored, and AwakeAfterLoad can hand it to the scene later.
void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    if (!Finite(gravity))
    {
        ErrorString("The gravity of 3D physics must be finite");
        return;
    }
    m_Gravity = gravity;
    if (IsPhysicsKitRunning())
        s_Kit.scene->setGravity(ToKit(gravity));
}

// Without a running kit the call is ignored and the old offset stays. Zero, negative, infinite and
// NaN values are refused with an error.
void PhysicsManager::SetDefaultContactOffset(float value)
{
    if (!IsPhysicsKitRunning())
        return;
    // Written so that NaN is refused too.
    if (!(value > 0.0f) || !std::isfinite(value))
    {
        ErrorString("The default contact offset must be greater than zero");
        return;
    }
    m_DefaultContactOffset = value;
}

void PhysicsManager::ApplyDefaultMaterial()
{
    if (s_Kit.physics == nullptr)
        return;
    physx::PxMaterial* first = nullptr;
    // Asks for one material starting at index 0, and the return value is the number written.
    // Anything but 1 means there is no material to change yet.
    if (s_Kit.physics->getMaterials(&first, 1, 0) != 1 || first == nullptr)
        return;
    // The physics-material component is not in this runtime, so a stored
    // reference never resolves: the fallback gets the defaults.
    first->setDynamicFriction(0.6f);
    first->setStaticFriction(0.6f);
    first->setRestitution(0.0f);
}

// An out-of-range layer logs an error and counts as not ignored, so the pair may still collide.
// The range check also keeps the shift by layerB below 32.
bool PhysicsManager::AreLayersIgnored(int layerA, int layerB) const
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        ErrorString(Format("layer numbers must be between 0 and %d", kLayerCount - 1));
        return false;
    }
    // The matrix is kept at 32 entries whenever it is read; a shorter one
    // lets the missing rows collide.
    if (size_t(layerA) >= m_LayerCollisionMatrix.size())
        return false;
    // A clear bit means ignored. If row 8 holds 0xFFFFFFF7, bit 3 is clear and AreLayersIgnored(8,
    // 3) is true. Only layerA's row is read, so whoever writes the matrix must set both (8, 3) and
    // (3, 8).
    return (m_LayerCollisionMatrix[size_t(layerA)] & (1u << layerB)) == 0;
}

// Filter data carries the collider's address in two halves. With word1 0x9ABCDEF0 and word3 0x1234
// it is 0x12349ABCDEF0. The pointer is dereferenced, so filter data must not outlive its collider.
// A zero address on either side means the pair is not ignored.
bool PhysicsManager::AreCollidersIgnored(const physx::PxFilterData& a, const physx::PxFilterData& b) const
{
    auto colliderOf = [](const physx::PxFilterData& data) {
        return reinterpret_cast<const Collider*>(uintptr_t(data.word1) | (uintptr_t(data.word3) << 32));
    };
    const Collider* first = colliderOf(a);
    const Collider* second = colliderOf(b);
    if (first == nullptr || second == nullptr)
        return false;
    return first->IgnoresCollider(*second);
}

// Decides for a pair of shapes whether it is dropped and, if not, what is detected and reported.
// Word 0 holds the layer in its low byte, words 1 and 3 the collider address, word 2 further flag
// bits. The kit keeps the answer for a pair, so a change to the layer matrix does not reach pairs
// already filtered until they are filtered again.
physx::PxFilterFlags PhysicsFilterShader(physx::PxFilterObjectAttributes attributes0, physx::PxFilterData filterData0,
                                         physx::PxFilterObjectAttributes attributes1, physx::PxFilterData filterData1,
                                         physx::PxPairFlags& pairFlags, const void*, physx::PxU32)
{
    // This bit on either shape drops the pair before layers or colliders are looked at.
    if (((filterData0.word2 | filterData1.word2) & 0x10u) != 0)
        return physx::PxFilterFlag::eSUPPRESS;
    PhysicsManager* manager = GetPhysicsManager();
    if (manager != nullptr)
    {
        if (manager->AreLayersIgnored(int(filterData0.word0 & 0xFFu), int(filterData1.word0 & 0xFFu)) ||
            manager->AreCollidersIgnored(filterData0, filterData1))
            return physx::PxFilterFlag::eSUPPRESS;
    }
    // Bits 8-23 of word 0 hold the pair flags a collider asks for (contact
    // notifications among them), stored shifted up past the layer byte.
    pairFlags = ((filterData0.word0 | filterData1.word0) >> 8) & 0xFFFFu;
    // One trigger shape is enough to make the whole pair a trigger pair, which takes the trigger
    // defaults in place of the contact ones.
    const bool trigger = ((attributes0 | attributes1) & physx::PxFilterObjectFlag::eTRIGGER) != 0;
    pairFlags |= trigger ? physx::PxPairFlag::eTRIGGER_DEFAULT : physx::PxPairFlag::eCONTACT_DEFAULT;
    // Matches a bit of one shape with the bit two places higher in the other, in both directions.
    // Word 2 values 0x1 and 0x4 match, as 0x4 >> 2 is 0x1; two shapes with only 0x1 do not. The
    // mask leaves out bits 2 and 3, so 0x4 against 0x10 gives no match.
    if ((((filterData0.word2 & (filterData1.word2 >> 2)) | (filterData1.word2 & (filterData0.word2 >> 2))) & 0x3FF3u) != 0)
        pairFlags |= physx::PxPairFlag::eSOLVE_CONTACT | physx::PxPairFlag::eDETECT_CCD_CONTACT;
    return physx::PxFilterFlag::eDEFAULT;
}

// Turns transform-change handling on or off for the collected collider types. Off, poses written
// from the simulation do not come back to colliders as if the object had been moved. Each call
// with false needs a later one with true on every path, or colliders stay deaf to real moves.
void PhysicsManager::SetTransformMessagesEnabled(bool enabled)
{
    MessageHandlerTable& table = GetMessageHandlerTable();
    if (table.IsInitialized())
        for (uint32_t type : m_ColliderTypes)
            table.SetHandlerBit(type, Messages::kOnTransformChanged.messageIndex, enabled);
    m_TransformMessagesEnabled = enabled;
}

// Undoes what Interpolate showed, so that code running in the fixed step sees the simulated pose.
// Interpolate leaves sleeping bodies alone, and so does this.
void PhysicsManager::ResetInterpolatedPoses()
{
    if (!IsPhysicsKitRunning())
        return;
    for (ListNode<InterpolationNode>* node = m_InterpolatedBodies.first(); node != nullptr; node = m_InterpolatedBodies.next(node))
    {
        Rigidbody* body = node->GetOwner()->body;
        if (body == nullptr || body->m_Actor == nullptr || body->m_GameObject == nullptr || body->m_Actor->isSleeping())
            continue;
        Transform* transform = body->m_GameObject->GetTransform();
        if (transform == nullptr)
            continue;
        const physx::PxTransform pose = body->m_Actor->getGlobalPose();
        transform->SetWorldPose(FromKit(pose.p), FromKit(pose.q), transform->GetWorldScaleMatrix());
    }
}

// The order is fixed: log deferred warnings, save the poses before the step, step, write poses
// back, deliver events, erase finished trigger pairs. Delivery comes after the write-back so that
// handlers find transforms at their new poses.
void PhysicsManager::Simulate()
{
    // Runs before the kit check, so warnings are logged and the list emptied even when there is
    // nothing to simulate.
    for (ListNode<DeferredWarning>* node = m_DeferredWarnings.first(); node != nullptr; node = m_DeferredWarnings.next(node))
    {
        const DeferredWarning& warning = *node->GetOwner();
        std::string text = warning.message + " " + GetSceneHierarchyPathText(warning.object);
        // A mesh collider's warning names its mesh too.
        if (warning.object != nullptr && warning.object->IsDerivedFrom(TypeOf<Collider>()))
        {
            const InstanceID meshID = static_cast<const Collider*>(warning.object)->GetMeshInstanceID();
            if (const Object* mesh = meshID != 0 ? FindObjectByInstanceID(meshID, true) : nullptr)
                text += Format(", Mesh name \"%s\"", mesh->GetName());
        }
        const InstanceID id = warning.object != nullptr ? warning.object->GetInstanceID() : 0;
        LogMessageOnce(text, warning.isWarning ? kLogModeWarning : kLogModeError, id);
    }
    m_DeferredWarnings.clear();
    if (!IsPhysicsKitRunning())
        return;

    for (ListNode<InterpolationNode>* node = m_InterpolatedBodies.first(); node != nullptr; node = m_InterpolatedBodies.next(node))
    {
        InterpolationNode& interpolation = *node->GetOwner();
        // Interpolate skips a body while this mark is set. The next step can clear it, because the
        // start pose saved below is then already at the new place.
        interpolation.teleported = 0;
        Rigidbody* body = interpolation.body;
        if (body != nullptr && body->m_Actor != nullptr && body->m_Interpolation == Rigidbody::kInterpolate)
        {
            const physx::PxTransform pose = body->m_Actor->getGlobalPose();
            interpolation.position = FromKit(pose.p);
            interpolation.rotation = FromKit(pose.q);
        }
    }

    // An empty scene is not stepped at all.
    physx::PxSimulationStatistics stats;
    s_Kit.scene->getSimulationStatistics(stats);
    // Returning here also skips the write-back, event delivery and the erasing of trigger pairs.
    if (stats.nbDynamicBodies == 0)
        return;

    TimeManager* time = GetTimeManager();
    const float step = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    // The task must hold its scene reference before simulate makes it the continuation. Dropping
    // the initial reference then lets it run once the step's own work has finished; without that
    // drop, Wait would not return.
    s_Kit.completion.Init(*s_Kit.scene);
    s_Kit.scene->simulate(step, &s_Kit.completion, nullptr, 0, true);
    s_Kit.completion.removeReference();
    s_Kit.completion.Wait();
    // Makes the new poses readable and runs the event callbacks, which only collect. Messages wait
    // for DeliverEvents, outside the kit's call.
    s_Kit.scene->fetchResults(true);

    SetTransformMessagesEnabled(false);
    // Lists are walked from index 0 to 63, so the list a body is in decides when its pose is
    // written relative to the others.
    for (List<Rigidbody>& list : m_BodyLists)
    {
        for (ListNode<Rigidbody>* node = list.first(); node != nullptr; node = list.next(node))
        {
            Rigidbody& body = *node->GetOwner();
            // A sleeping body is left alone: constraining it would wake it
            // every step, and it would never stop paying the solver.
            if (body.m_Actor == nullptr || body.m_Actor->isSleeping())
                continue;
            // Comes before the pose is read, so a correction to the actor is part of what the
            // transform receives. Bodies that are not written back are constrained too.
            if (body.m_Constraints != 0)
                ApplyBodyConstraints(body);
            if ((body.m_Flags & Rigidbody::kNoWriteBack) != 0 || body.m_GameObject == nullptr)
                continue;
            Transform* transform = body.m_GameObject->GetTransform();
            if (transform == nullptr)
                continue;
            const physx::PxTransform pose = body.m_Actor->getGlobalPose();
            if (body.m_Interpolation != Rigidbody::kInterpolateNone)
            {
                transform->SetWorldPose(FromKit(pose.p), FromKit(pose.q), transform->GetWorldScaleMatrix());
                transform->MarkHierarchyChanged(3);
            }
            else
                transform->SetPositionAndRotation(FromKit(pose.p), FromKit(pose.q));
            if ((body.m_GameObject->GetSupportedMessages() & kVelocityChangeMessagesBit) != 0)
            {
                // The message carries a pointer to this local variable, so a receiver has to copy
                // the velocity and not keep the pointer.
                Vector3f velocity = FromKit(body.m_Actor->getLinearVelocity());
                MessageData data;
                data.SetPointer(&velocity, Messages::kOnDidVelocityChange.parameterType);
                body.m_GameObject->DispatchMessage(Messages::kOnDidVelocityChange, data);
            }
        }
    }
    // Switched back on before delivery, because a message handler may move objects and their
    // colliders must hear of it.
    SetTransformMessagesEnabled(true);
    DeliverEvents();
    // Comes last, as delivery still works with pairs that are marked removed.
    EraseRemovedTriggerPairs();
}

// Changes transforms only and never the actors, so the simulation does not depend on the frame
// rate through it.
void PhysicsManager::Interpolate()
{
    if (!IsPhysicsKitRunning() || !m_InterpolationEnabled)
        return;
    TimeManager* time = GetTimeManager();
    if (time == nullptr)
        return;
    SetTransformMessagesEnabled(false);
    // Time passed since the last fixed step. With the frame clock at 1.03, the fixed clock at 1.02
    // and a step of 0.02, elapsed is 0.01 and t is 0.5.
    const double elapsed = time->GetFrameClock().currentTime - time->GetFixedClock().currentTime;
    const float fixedDelta = time->GetFixedDeltaTime();
    const float t = InterpolationFraction(elapsed, fixedDelta);
    for (ListNode<InterpolationNode>* node = m_InterpolatedBodies.first(); node != nullptr; node = m_InterpolatedBodies.next(node))
    {
        const InterpolationNode& interpolation = *node->GetOwner();
        Rigidbody* body = interpolation.body;
        if (interpolation.teleported != 0 || body == nullptr || body->m_Actor == nullptr || body->m_Actor->isSleeping() || body->m_GameObject == nullptr)
            continue;
        Transform* transform = body->m_GameObject->GetTransform();
        if (transform == nullptr)
            continue;
        const physx::PxTransform pose = body->m_Actor->getGlobalPose();
        const Vector3f current = FromKit(pose.p);
        const Quaternionf rotation = FromKit(pose.q);
        if (body->m_Interpolation == Rigidbody::kInterpolate)
        {
            // Shows bodies up to one step behind the simulation. From x = 1 before the step to x =
            // 2 after it, t = 0.25 gives 2 * 0.25 + 1 * 0.75 = 1.25.
            const Vector3f position = current * t + interpolation.position * (1.0f - t);
            transform->SetPositionAndRotation(position, QuaternionSlerp(interpolation.rotation, rotation, t));
        }
        else if (body->m_Interpolation == Rigidbody::kExtrapolate)
        {
            // Extrapolation uses the raw time, not the clamped fraction. At 3 units per second and
            // 0.01 seconds the body is shown 0.03 ahead of its actor.
            const float seconds = float(elapsed);
            const Vector3f position = current + FromKit(body->m_Actor->getLinearVelocity()) * seconds;
            transform->SetPositionAndRotation(position, ExtrapolatedRotation(rotation, FromKit(body->m_Actor->getAngularVelocity()), seconds));
        }
    }
    SetTransformMessagesEnabled(true);
}

float InterpolationFraction(double elapsed, float fixedDelta)
{
    // A zero, negative or NaN step length gives 1, which shows the newest pose and avoids the
    // division.
    if (!(fixedDelta > 0.0f))
        return 1.0f;
    // 0.005 over 0.02 gives 0.25, while 0.03 over 0.02 gives 1.5 and is cut to 1. A negative
    // elapsed time gives 0, the pose before the step.
    const double t = elapsed / double(fixedDelta);
    // Written so that NaN gives 0.
    return t > 0.0 ? float(std::min(t, 1.0)) : 0.0f;
}

// A single rigid actor, static or dynamic, keeps the scene. When it is replaced, pointers from
// GetPhysicsScene taken earlier are no longer valid.
void PhysicsManager::RecreateSceneIfEmpty()
{
    if (!IsPhysicsKitRunning())
        return;
    // Waits for a step still in flight, so the actors are not counted while the simulation runs.
    s_Kit.scene->fetchResults(true);
    using Selection = physx::PxActorTypeSelectionFlag::Enum;
    if (s_Kit.scene->getNbActors(Selection::eRIGID_DYNAMIC) != 0 || s_Kit.scene->getNbActors(Selection::eRIGID_STATIC) != 0)
        return;
    PhysicsManager* manager = GetPhysicsManager();
    s_Kit.scene->setSimulationEventCallback(nullptr);
    if (manager != nullptr)
        manager->ClearTriggerPairs();
    ReleasePhysicsScene();
    // Both flags are fixed when a scene is created, so this is where the loaded settings take
    // effect. Without a manager the values match those in InitializeClass.
    CreatePhysicsScene(manager != nullptr && manager->m_EnableAdaptiveForce, manager == nullptr || manager->m_EnablePCM);
    if (manager != nullptr && s_Kit.scene != nullptr)
    {
        s_Kit.scene->setSimulationEventCallback(manager);
        // Puts the manager's gravity and bounce threshold on the new scene and the default
        // material values over those CreatePhysicsScene has just set.
        manager->AwakeAfterLoad(0);
    }
}

// One body serves reading, writing and remapping, so the names and the order of the calls are the
// stored format. Values that need a check pass through locals: they carry the current value out
// when writing and are tested before a field takes them when reading.
template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // A remap pass is concerned with object references, and the default material is the only one
    // here.
    if constexpr (TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        return;
    }
    else
    {
        constexpr bool kReading = TransferFunction::kIsReading;
        Vector3f gravity = m_Gravity;
        transfer.Transfer(gravity, "m_Gravity", 0x200000);
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        float bounce = m_BounceThreshold;
        transfer.Transfer(bounce, "m_BounceThreshold");
        float sleep = m_SleepThreshold;
        transfer.Transfer(sleep, "m_SleepThreshold");
        float contactOffset = m_DefaultContactOffset;
        transfer.Transfer(contactOffset, "m_DefaultContactOffset");
        int32_t iterations = m_DefaultSolverIterations;
        transfer.Transfer(iterations, "m_DefaultSolverIterations");
        int32_t velocityIterations = m_DefaultSolverVelocityIterations;
        transfer.Transfer(velocityIterations, "m_DefaultSolverVelocityIterations");
        bool backfaces = m_QueriesHitBackfaces;
        transfer.Transfer(backfaces, "m_QueriesHitBackfaces");
        bool versionOne = false;
        // Version 1 data has the trigger flag under another name. Only a converting reader can ask
        // for the version, so the test has to be settled at compile time.
        if constexpr (TransferFunction::kIsConverting)
            versionOne = transfer.IsVersion(1);
        if (versionOne)
            transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
        else
            transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
        transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
        transfer.Transfer(m_EnablePCM, "m_EnablePCM");
        transfer.Align();
        transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
        if constexpr (kReading)
        {
            // Values the kit cannot use keep the ones in place, with an error.
            if (Finite(gravity))
                m_Gravity = gravity;
            else
                ErrorString(Format("The stored 3D gravity (%g, %g, %g) is not finite; (%g, %g, %g) is kept", double(gravity.x), double(gravity.y),
                                   double(gravity.z), double(m_Gravity.x), double(m_Gravity.y), double(m_Gravity.z)));
            if (std::isfinite(bounce) && bounce >= 0.0f)
                m_BounceThreshold = bounce;
            else
                ErrorString(Format("The stored bounce threshold %g is not a finite non-negative speed; %g is kept", double(bounce), double(m_BounceThreshold)));
            // Sleep threshold and iteration counts are taken only while the kit runs; otherwise
            // the present values stay. Iterations are clamped without an error, unlike the other
            // checked values.
            if (IsPhysicsKitRunning())
            {
                if (std::isfinite(sleep) && sleep >= 0.0f)
                    m_SleepThreshold = sleep;
                else
                    ErrorString(Format("The stored sleep threshold %g is not a finite non-negative energy; %g is kept", double(sleep), double(m_SleepThreshold)));
                m_DefaultSolverIterations = ClampIterations(iterations);
                m_DefaultSolverVelocityIterations = ClampIterations(velocityIterations);
            }
            // An unchanged offset skips the setter. NaN compares unequal to everything, so it does
            // reach the setter and is refused there.
            if (contactOffset != m_DefaultContactOffset)
                SetDefaultContactOffset(contactOffset);
            m_QueriesHitBackfaces = backfaces;
            // The layer test reads 32 rows: stored data with fewer collides
            // on the missing ones.
            if (m_LayerCollisionMatrix.size() < size_t(kLayerCount))
                m_LayerCollisionMatrix.resize_filled(kLayerCount, 0xFFFFFFFFu);
        }
    }
}

NORVA_IMPLEMENT_TRANSFER(PhysicsManager)
