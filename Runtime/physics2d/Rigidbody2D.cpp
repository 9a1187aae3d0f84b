/*
 * Ties a game object to a body of the 2D solver: stored settings go into the body, Transform
 * changes become teleports or one-step moves, and solved poses go back to the Transform.
 * AwakeAfterLoad creates the solver body for an active object and Deactivate destroys it; without
 * one the setters just store their values. MarkPreviousPoseForStep keeps the old pose before a
 * step, WriteBackPose takes the new one after it, and WriteInterpolatedPose blends or extends the
 * two between steps. A move swaps in a temporary velocity and zero damping, which FinishMove must
 * undo.
 */
#include "Runtime/physics2d/Rigidbody2D.h"

#include "Runtime/animation/AnimatorMoveBuiltinData.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/physics2d/Collider2D.h"
#include "Runtime/physics2d/CollisionListener2D.h"
#include "Runtime/physics2d/Physics2DManager.h"
#include "Runtime/physics2d/StoredValueRepair2D.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/physics2d/solver/b2WheelJoint.h"
#include "Runtime/physics2d/solver/b2World.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(Rigidbody2D)
NORVA_IMPLEMENT_OBJECT_FACTORY(Rigidbody2D)

namespace
{
constexpr float kBodyDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kMinimumMass = 0.0001f;
constexpr float kDefaultMass = 1.0f;
constexpr float kDefaultLinearDrag = 0.0f;
constexpr float kDefaultAngularDrag = 0.05f;
constexpr float kDefaultGravityScale = 1.0f;
// World units, compared on x and y separately in OnTransformChanged.
constexpr float kSamePositionTolerance = 0.0001f;

// Below the minimum gives the minimum, otherwise above the maximum the maximum.
float Clamp(float value, float minimum, float maximum)
{
    // A value that is not a number fails both tests and comes back unchanged, which is why SetMass
    // tests for it before calling.
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    return value;
}

// Any value other than dynamic or kinematic gives a static body.
b2BodyType SolverType(int32_t bodyType)
{
    if (bodyType == kRigidbodyDynamic)
        return b2_dynamicBody;
    if (bodyType == kRigidbodyKinematic)
        return b2_kinematicBody;
    return b2_staticBody;
}

// The rotation about z of a quaternion, taking q and -q as the same rotation.
float BodyAngleAboutZ(const Quaternionf& rotation)
{
    float z = rotation.z;
    float w = rotation.w;
    // With w made non-negative the result stays within -pi to pi. For z = w = -0.7071 the flip
    // gives 2 * atan2(0.7071, 0.7071), a turn of 90 degrees; without it the same rotation would
    // read as -270.
    if (w < 0.0f)
    {
        z = -z;
        w = -w;
    }
    return 2.0f * std::atan2(z, w);
}

// Takes radians; the half angle is what a unit quaternion holds, so BodyAngleAboutZ gives the same
// angle back for turns within half a circle.
Quaternionf RotationAboutZ(float angle)
{
    return Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
}

bool IsFinite(float value)
{
    return std::isfinite(value);
}

// Zero stands for "no time manager", and MovePosition and MoveRotation refuse to start on it
// because they divide by the step.
float FixedDeltaTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.0f;
}

// True while the manager exists and its collider transform messages are off. OnTransformChanged
// then ignores the component's own writes and changes to bodies that the solver is moving.
bool ManagerWritesPoses()
{
    const Physics2DManager* manager = GetPhysics2DManager();
    return manager != nullptr && !manager->GetColliderTransformMessages();
}

// The integer in the message is the bit mask of what changed, which OnTransformChanged tests bit
// by bit.
void HandleTransformChanged(Rigidbody2D& body, MessageData& data)
{
    body.OnTransformChanged(data.GetInt());
}

void HandleLayersChanged(Rigidbody2D& body, MessageData&)
{
    body.SetSleeping(false);
}

}

Rigidbody2D::Rigidbody2D(MemoryLabel label, ObjectCreationMode mode)
    : Norva::Component(label, mode)
    , m_BodyType(kRigidbodyDynamic)
    , m_Simulated(true)
    , m_UseFullKinematicContacts(false)
    , m_UseAutoMass(false)
    , m_Mass(kDefaultMass)
    , m_LinearDrag(kDefaultLinearDrag)
    , m_AngularDrag(kDefaultAngularDrag)
    , m_GravityScale(kDefaultGravityScale)
    , m_Interpolate(kInterpolateNone)
    , m_SleepingMode(kSleepStartAwake)
    , m_CollisionDetection(0)
    , m_Constraints(0)
    , m_Body(nullptr)
    , m_FreezeJointX(nullptr)
    , m_FreezeJointY(nullptr)
    , m_PreviousPose{}
    , m_LastWrittenPose{}
    , m_CurrentPose{}
    , m_PreviousPoseValid(false)
    , m_WritingTransform(false)
    , m_MovePending(false)
    , m_RotationMovePending(false)
    , m_SavedLinearVelocity(0.0f, 0.0f)
    , m_SavedAngularVelocity(0.0f)
{
    // The manager's lists link these nodes rather than the component, so each node needs the way
    // back to its owner.
    m_DepthNode.owner = this;
    m_InterpolationNode.owner = this;
}

Rigidbody2D::~Rigidbody2D()
{
    // Deactivation destroys the body; a component torn down without it must
    // not leave a body that names it in the world.
    if (m_Body != nullptr)
        DestroyBody();
    // DestroyBody returns at once when there is no solver body, and DetachFromWorld leaves the
    // depth node linked, so both nodes are taken out here whatever happened before. A node left in
    // a list would point at freed memory.
    Physics2DList<Rigidbody2D>::Unlink(m_DepthNode);
    Physics2DList<Rigidbody2D>::Unlink(m_InterpolationNode);
}

namespace
{
// The record is marked as handled when this body took the motion; a record that is already marked
// is left alone, so the same motion is not applied twice.
void HandleAnimatorMoveBuiltin(Rigidbody2D& body, MessageData& data)
{
    auto* record = static_cast<AnimatorMoveBuiltinData*>(data.GetPointer());
    if (record != nullptr && record->handled == 0 && body.TakeAnimatorMotion(record->deltaPosition, record->rotation))
        record->handled = 1;
}
} // namespace

void Rigidbody2D::InitializeClass()
{
    RegisterMessageHandler<Rigidbody2D, &HandleAnimatorMoveBuiltin>(Messages::kOnAnimatorMoveBuiltin, nullptr);
    RegisterMessageHandler<Rigidbody2D, &HandleTransformChanged>(Messages::kOnTransformChanged, Messages::kOnTransformChanged.parameterType);
    RegisterMessageHandler<Rigidbody2D, &HandleLayersChanged>(Messages::kOnLayersChanged, Messages::kOnLayersChanged.parameterType);
}

// Restores the stored fields alone. A solver body that already exists keeps its old settings until
// AwakeAfterLoad or the setters push the new ones.
void Rigidbody2D::Reset()
{
    Super::Reset();
    m_BodyType = kRigidbodyDynamic;
    m_Simulated = true;
    m_UseFullKinematicContacts = false;
    m_UseAutoMass = false;
    m_Mass = kDefaultMass;
    m_LinearDrag = kDefaultLinearDrag;
    m_AngularDrag = kDefaultAngularDrag;
    m_GravityScale = kDefaultGravityScale;
    m_Material = PPtr<PhysicsMaterial2D>();
    m_Interpolate = kInterpolateNone;
    m_SleepingMode = kSleepStartAwake;
    m_CollisionDetection = 0;
    m_Constraints = 0;
}

// Gives each stored number its permitted range and a fallback before the solver sees it. Gravity
// scale is the one float that may be negative, which lets a body fall upwards.
void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_BodyType = RepairStoredEnum2D(*this, "body type", m_BodyType, 3, kRigidbodyDynamic);
    m_Mass = RepairStoredFloat2D(*this, "mass", m_Mass, kMinimumMass, kLargestValue2D, kDefaultMass);
    m_LinearDrag = RepairStoredFloat2D(*this, "linear drag", m_LinearDrag, 0.0f, kLargestValue2D, kDefaultLinearDrag);
    m_AngularDrag = RepairStoredFloat2D(*this, "angular drag", m_AngularDrag, 0.0f, kLargestValue2D, kDefaultAngularDrag);
    m_GravityScale = RepairStoredFloat2D(*this, "gravity scale", m_GravityScale, -kLargestValue2D, kLargestValue2D, kDefaultGravityScale);
    m_Interpolate = RepairStoredEnum2D(*this, "interpolation", m_Interpolate, 3, kInterpolateNone);
    m_SleepingMode = RepairStoredEnum2D(*this, "sleeping mode", m_SleepingMode, 3, kSleepStartAwake);
    m_CollisionDetection = RepairStoredEnum2D(*this, "collision detection", m_CollisionDetection, 2, 0);
}

Transform* Rigidbody2D::GetTransformPtr() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
}

// Creates the missing body of an active object, then applies parts of the settings by the bits of
// mode. Mode 0 pushes the settings and refreshes materials and contacts. Mode 0x4 skips the
// settings, recreates the colliders and then refreshes. Mode 0x8 pushes the settings and the
// starting sleep state, without the refresh.
void Rigidbody2D::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && m_Body == nullptr)
        CreateBody();

    if ((mode & (0x1 | 0x2 | 0x4)) == 0)
    {
        if (m_Body != nullptr)
            m_Body->SetActive(m_Simulated);
        // Loading has already changed m_BodyType, so SetBodyType would see no difference; force
        // makes it update the solver body, the colliders and the joints anyway.
        SetBodyType(m_BodyType, true);
        // SetMass refuses with a warning under auto-mass, so here the solver is told directly to
        // work its mass out again.
        if (m_UseAutoMass)
        {
            if (m_Body != nullptr)
                m_Body->ResetMassData();
        }
        else
            SetMass(m_Mass);
        m_LinearDrag = Clamp(m_LinearDrag, 0.0f, kLargestValue2D);
        // A pending move holds the damping at zero for its step; FinishLinearMove writes
        // m_LinearDrag afterwards, so the new value is not lost.
        if (m_Body != nullptr && !m_MovePending)
            m_Body->SetLinearDamping(m_LinearDrag);
        m_AngularDrag = Clamp(m_AngularDrag, 0.0f, kLargestValue2D);
        if (m_Body != nullptr && !m_RotationMovePending)
            m_Body->SetAngularDamping(m_AngularDrag);
        SetGravityScale(m_GravityScale);
        ResetPoses();
        if (m_Body != nullptr)
            m_Body->SetBullet(m_CollisionDetection == 1);
        SetSleepMode(m_SleepingMode);
        // The starting sleep state is applied under bit 0x8 alone, so pushing settings without it
        // does not put a moving body to sleep. A body that must not sleep is woken in either case.
        if (m_SleepingMode == kSleepNeverSleep)
            SetSleeping(false);
        else if ((mode & 0x8) != 0)
            SetSleeping(m_SleepingMode == kSleepStartAsleep);
    }
    // This comes before the material and filter refresh, so that the refresh reaches the new
    // fixtures instead of the ones just replaced.
    if ((mode & 0x4) != 0)
        RecreateColliders();
    if (mode == 0 || (mode & (0x4 | 0x10)) != 0)
    {
        SetMaterial(m_Material);
        RefreshAttachedColliders();
    }
}

void Rigidbody2D::Deactivate(int mode)
{
    Super::Deactivate(mode);
    DestroyBody();
}

// Does nothing when a body exists or there is no solver world. The definition carries rotation
// freezing as a flag, while frozen positions need joints, which UpdateConstraints makes once the
// body exists. The body starts at rest, since no velocity is stored.
void Rigidbody2D::CreateBody()
{
    b2World* world = GetPhysics2DSolverWorld();
    if (m_Body != nullptr || world == nullptr)
        return;
    b2BodyDef def;
    def.type = SolverType(m_BodyType);
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    def.gravityScale = m_GravityScale;
    def.bullet = m_CollisionDetection == 1;
    def.fixedRotation = (m_Constraints & kFreezeRotation) != 0;
    def.active = m_Simulated;
    def.userData = this;
    def.linearVelocity = b2Vec2(0.0f, 0.0f);
    def.angularVelocity = 0.0f;
    // A static body starts asleep and may sleep whatever m_SleepingMode says; the mode counts for
    // the other two types.
    if (m_BodyType == kRigidbodyStatic)
    {
        def.allowSleep = true;
        def.awake = false;
    }
    else
    {
        def.allowSleep = m_SleepingMode != kSleepNeverSleep;
        def.awake = m_SleepingMode != kSleepStartAsleep;
    }
    def.position = b2Vec2(0.0f, 0.0f);
    def.angle = 0.0f;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = GetTransformPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && transform != nullptr)
    {
        // The pose is recorded as well as used: ResetPoses below copies m_LastWrittenPose into the
        // previous and current poses, so they start from where the Transform stands.
        m_LastWrittenPose.position = transform->GetPosition();
        m_LastWrittenPose.rotation = transform->GetRotation();
        def.position = b2Vec2(m_LastWrittenPose.position.x, m_LastWrittenPose.position.y);
        def.angle = BodyAngleAboutZ(m_LastWrittenPose.rotation);
    }
    m_Body = world->CreateBody(&def);
    if (m_Body == nullptr)
        return;
    m_Body->ResetMassData();
    ResetPoses();
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddRigidbody(*this);
}

// The order matters. Colliders leave first, while the fixture list can still name them; then the
// listener forgets the body and the freeze joints go; the solver body is destroyed last. Calling
// it again without a body does nothing.
void Rigidbody2D::DestroyBody()
{
    if (m_Body == nullptr)
        return;
    if (m_Body->GetFixtureCount() != 0)
    {
        // The colliders move to whichever body governs them without this one.
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        // The colliders are copied out first because recreating them changes the fixture list
        // being walked.
        GetAttachedColliders(colliders);
        Physics2DColliderBatch batch;
        for (Collider2D* collider : colliders)
        {
            GameObject* gameObject = collider->GetGameObjectPtr();
            if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
                collider->Recreate(false, this);
            else
                collider->DestroyFixtures(false);
        }
    }
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->ForgetRigidbody(*this);
    b2World* world = m_Body->GetWorld();
    // Destroying a body in the solver also destroys the joints attached to it. Removing the freeze
    // joints beforehand clears m_FreezeJointX and m_FreezeJointY, which would otherwise point at
    // freed joints.
    UpdateConstraints(true);
    world->DestroyBody(m_Body);
    m_Body = nullptr;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveRigidbody(*this);
    else
    {
        // With no manager to call, the component takes itself out of both lists.
        Physics2DList<Rigidbody2D>::Unlink(m_DepthNode);
        Physics2DList<Rigidbody2D>::Unlink(m_InterpolationNode);
    }
}

// Forgets the solver body and its joints without destroying them, for a world that frees them
// itself. Afterwards DestroyBody returns early, so nothing reaches into a world that is gone. The
// depth node stays linked until the destructor or the manager removes it.
void Rigidbody2D::DetachFromWorld()
{
    m_Body = nullptr;
    m_FreezeJointX = nullptr;
    m_FreezeJointY = nullptr;
    Physics2DList<Rigidbody2D>::Unlink(m_InterpolationNode);
}

void Rigidbody2D::SetBodyType(int32_t type, bool force)
{
    const bool changed = type != m_BodyType;
    // Stored before the early return, so a body created later gets the new type, and colliders
    // recreated below already find it in the component.
    m_BodyType = type;
    if (!(force || changed) || m_Body == nullptr)
        return;
    {
        // Their densities depend on the body type.
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        GetAttachedColliders(colliders);
        Physics2DColliderBatch batch;
        for (Collider2D* collider : colliders)
            collider->Recreate(true, nullptr);
    }
    m_Body->SetType(SolverType(type));
    if (type == kRigidbodyStatic)
    {
        m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        m_Body->SetAngularVelocity(0.0f);
    }
    // These follow SetType because they depend on it. FinishMove gives no velocity back to a body
    // that has become static but still clears the pending flags and restores the drags, and
    // UpdateConstraints drops the freeze joints of a static body or builds them for a moving one.
    ResetPoses();
    FinishMove();
    UpdateConstraints(false);
    RefreshAttachedColliders();
}

// Under auto-mass the stored value is left as it was. Otherwise the mass is kept in range: 0
// becomes 0.0001, and infinity becomes kLargestValue2D.
void Rigidbody2D::SetMass(float mass)
{
    if (m_UseAutoMass)
    {
        WarningStringObject("Mass cannot be set on the rigid-body when it is using auto-mass.", GetInstanceID());
        return;
    }
    // A mass that is not a number would poison every velocity: it takes the smallest mass.
    m_Mass = std::isnan(mass) ? kMinimumMass : Clamp(mass, kMinimumMass, kLargestValue2D);
    if (m_Body != nullptr)
        m_Body->ResetMassData();
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = Clamp(scale, -kLargestValue2D, kLargestValue2D);
    // An unchanged scale must not wake a sleeping body, so differences up to 0.000001 stop here.
    // The negated test also stops a difference that is not a number.
    if (m_Body == nullptr || !(std::fabs(m_Body->GetGravityScale() - m_GravityScale) > 0.000001f))
        return;
    m_Body->SetGravityScale(m_GravityScale);
    // Going from 1 to 0 leaves a resting body asleep, as it has nothing new to fall towards; any
    // other new scale may set it moving.
    if (m_GravityScale != 0.0f && !std::isnan(m_GravityScale))
        m_Body->SetAwake(true);
}

// AddRigidbody is called for a body the manager already holds, so it has to accept repeats.
// Interpolated writes begin once MarkPreviousPoseForStep has recorded a previous pose.
void Rigidbody2D::SetInterpolation(int32_t interpolation)
{
    m_Interpolate = interpolation;
    if (m_Body != nullptr)
    {
        if (Physics2DManager* manager = GetPhysics2DManager())
            manager->AddRigidbody(*this);
    }
}

// The start-asleep mode merely permits sleep here. Putting the body to sleep at the start is left
// to CreateBody and AwakeAfterLoad.
void Rigidbody2D::SetSleepMode(int32_t mode)
{
    m_SleepingMode = mode;
    if (m_Body == nullptr)
        return;
    if (mode != kSleepNeverSleep)
        m_Body->SetSleepingAllowed(true);
    else
    {
        m_Body->SetSleepingAllowed(false);
        m_Body->SetAwake(true);
    }
}

void Rigidbody2D::SetSleeping(bool asleep)
{
    if (m_Body != nullptr)
        m_Body->SetAwake(!asleep);
}

// Without a solver body the answer is false, the same as for an awake one.
bool Rigidbody2D::IsSleeping() const
{
    return m_Body != nullptr && !m_Body->IsAwake();
}

void Rigidbody2D::SetConstraints(int32_t constraints)
{
    m_Constraints = constraints;
    UpdateConstraints(false);
}

// Rebuilds the freeze joints from m_Constraints, or just removes them when onlyRemove is set. The
// old joints go first even if nothing changed, because each is anchored at the centre of mass of
// the moment and would pull a teleported body back to its former line.
void Rigidbody2D::UpdateConstraints(bool onlyRemove)
{
    if (m_Body == nullptr)
        return;
    m_Body->SetFixedRotation((m_Constraints & kFreezeRotation) != 0);
    b2World* world = m_Body->GetWorld();
    if (m_FreezeJointX != nullptr)
    {
        world->DestroyJoint(m_FreezeJointX);
        m_FreezeJointX = nullptr;
    }
    if (m_FreezeJointY != nullptr)
    {
        world->DestroyJoint(m_FreezeJointY);
        m_FreezeJointY = nullptr;
    }
    b2Body* ground = GetPhysics2DGroundBody();
    // A joint must link two bodies of the same world, so a ground body from another one is
    // refused.
    if (onlyRemove || m_BodyType == kRigidbodyStatic || ground == nullptr || ground->GetWorld() != world)
        return;
    // One wheel joint per frozen axis, from the ground to the centre of mass:
    // the joint's line is the one direction the body may still move along.
    const auto makeJoint = [&](const b2Vec2& axis) {
        b2WheelJointDef def;
        def.Initialize(ground, m_Body, m_Body->GetWorldCenter(), axis);
        // Jointed bodies stop colliding with each other unless this is set, and the frozen body
        // would then pass through fixtures on the ground body.
        def.collideConnected = true;
        def.enableMotor = false;
        def.maxMotorTorque = 0.0f;
        def.motorSpeed = 0.0f;
        // A frequency of zero switches the wheel joint's spring off, so the damping ratio below
        // has no effect and the body slides freely along the line.
        def.frequencyHz = 0.0f;
        def.dampingRatio = 0.7f;
        def.userData = nullptr;
        return world->CreateJoint(&def);
    };
    // The axis is the direction left free: freezing x passes (0, 1), so the body can still move
    // along y. With both joints the lines cross in one point and only turning remains, which the
    // fixed rotation flag controls.
    if ((m_Constraints & kFreezePositionX) != 0)
        m_FreezeJointX = makeJoint(b2Vec2(0.0f, 1.0f));
    if ((m_Constraints & kFreezePositionY) != 0)
        m_FreezeJointY = makeJoint(b2Vec2(1.0f, 0.0f));
}

// With no solver body the collider list is empty and just the stored reference changes.
void Rigidbody2D::SetMaterial(PPtr<PhysicsMaterial2D> material)
{
    m_Material = material;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        collider->RefreshMaterial();
}

// Appends to colliders without clearing it and returns how many were added. Fixtures of A, A, B, A
// are noted as A0, B1, A2; sorting by collider gives A0, A2, B1 when A sorts first, dropping
// repeats leaves A0, B1, and the last sort restores list order. That costs n log n instead of a
// search per fixture.
size_t Rigidbody2D::GetAttachedColliders(dynamic_array<Collider2D*>& colliders) const
{
    if (m_Body == nullptr || m_Body->GetFixtureCount() == 0)
        return 0;
    // Each collider once, in the order its first fixture comes in the list.
    // A collider's fixtures are made together and so lie side by side, but
    // the list is not searched for each one: a body with thousands of
    // colliders would cost the square of them.
    struct Seen
    {
        Collider2D* collider;
        size_t order;
    };
    dynamic_array<Seen> seen(kMemTempAlloc);
    seen.reserve(size_t(m_Body->GetFixtureCount()));
    for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        Collider2D* collider = static_cast<Collider2D*>(fixture->GetUserData());
        // Drops repeats that lie side by side; the sort and unique below deal with those further
        // apart.
        if (collider != nullptr && (seen.empty() || seen.back().collider != collider))
            seen.push_back(Seen{collider, seen.size()});
    }
    // std::less orders pointers to unrelated objects consistently, which a plain < does not
    // promise. Ties go to the lower order, so std::unique keeps each collider's first appearance.
    const std::less<const Collider2D*> before;
    std::sort(seen.begin(), seen.end(), [&](const Seen& a, const Seen& b) { return a.collider != b.collider ? before(a.collider, b.collider) : a.order < b.order; });
    seen.resize_uninitialized(size_t(std::unique(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.collider == b.collider; }) - seen.begin()));
    std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.order < b.order; });
    for (const Seen& entry : seen)
        colliders.push_back(entry.collider);
    return seen.size();
}

// Makes the solver judge the contacts of the attached colliders again after a change of type,
// material or place. Disabled colliders, those used by an effector and those without fixtures are
// skipped.
void Rigidbody2D::RefreshAttachedColliders()
{
    if (m_Body == nullptr)
        return;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    if (GetAttachedColliders(colliders) == 0)
        return;
    for (Collider2D* collider : colliders)
    {
        if (!collider->GetEnabled() || collider->GetUsedByEffector() || collider->GetFixtures().empty())
            continue;
        for (b2Fixture* fixture : collider->GetFixtures())
            fixture->Refilter();
        collider->GetFixtures()[0]->GetBody()->SetAwake(true);
        // Waking a static body sets nothing in motion, so the bodies resting against it have to be
        // woken themselves.
        if (m_BodyType == kRigidbodyStatic)
            collider->WakeTouchingBodies();
    }
    SetSleeping(false);
}

// Covers enabled colliders on this game object itself; colliders on child objects are not visited.
void Rigidbody2D::RecreateColliders()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Norva::Component& component = gameObject->GetComponentAtIndex(i);
        if (component.IsDerivedFrom(TypeOf<Collider2D>()) && component.GetEnabled())
            static_cast<Collider2D&>(component).Recreate(false, nullptr);
    }
}

// Looks on the object itself first and then up through its ancestors, so the nearest body wins. A
// body on an inactive object, or the excluded one, does not end the search: the walk goes on to
// the next ancestor.
Rigidbody2D* Rigidbody2D::FindRigidbody(GameObject& gameObject, const Rigidbody2D* excluded)
{
    const auto usable = [excluded](GameObject* candidate) -> Rigidbody2D* {
        if (candidate == nullptr)
            return nullptr;
        Rigidbody2D* body = candidate->QueryComponent<Rigidbody2D>();
        if (body == nullptr || body == excluded || !candidate->IsActiveInHierarchy())
            return nullptr;
        return body;
    };
    if (Rigidbody2D* own = usable(&gameObject))
        return own;
    for (Transform* ancestor = gameObject.GetTransform()->GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        if (Rigidbody2D* body = usable(ancestor->GetGameObjectPtr()))
            return body;
    }
    return nullptr;
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr || m_BodyType == kRigidbodyStatic)
        return Vector2f(0.0f, 0.0f);
    // During a move the solver's velocity is the artificial one that reaches the target in one
    // step, so callers get the one saved before it.
    if (m_MovePending)
        return m_SavedLinearVelocity;
    const b2Vec2& v = m_Body->GetLinearVelocity();
    return Vector2f(v.x, v.y);
}

// Acts on dynamic bodies alone. Force mode hands the force to the solver, which applies it over
// the step; any other mode changes the velocity at once by force times inverse mass, so (4, 0) on
// a mass of 2 adds 2 to x.
void Rigidbody2D::AddForce(const Vector2f& force, int mode)
{
    if (m_Body == nullptr || m_BodyType != kRigidbodyDynamic || m_Body->GetType() != b2_dynamicBody)
        return;
    m_Body->SetAwake(true);
    if (mode == kForceModeForce)
    {
        if (m_Body->IsAwake())
            m_Body->ApplyForceToCenter(b2Vec2(force.x, force.y), false);
        return;
    }
    const float invMass = m_Body->GetInvMass();
    const b2Vec2& v = m_Body->GetLinearVelocity();
    m_Body->SetLinearVelocity(b2Vec2(v.x + invMass * force.x, v.y + invMass * force.y));
}

// Turns the force from the body's axes into world axes. On a body turned by 90 degrees (c = 0, s =
// 1) a force of (1, 0) becomes (0, 1).
void Rigidbody2D::AddRelativeForce(const Vector2f& force, int mode)
{
    if (m_Body == nullptr)
        return;
    const b2Rot& q = m_Body->GetTransform().q;
    AddForce(Vector2f(q.c * force.x - q.s * force.y, q.s * force.x + q.c * force.y), mode);
}

void Rigidbody2D::AddTorque(float torque, int mode)
{
    if (m_Body == nullptr || m_BodyType != kRigidbodyDynamic || m_Body->GetType() != b2_dynamicBody)
        return;
    m_Body->SetAwake(true);
    if (mode == kForceModeForce)
    {
        if (m_Body->IsAwake())
            m_Body->ApplyTorque(torque, false);
        return;
    }
    // A body with fixed rotation has an inverse inertia of zero, so the impulse leaves its spin as
    // it is.
    m_Body->SetAngularVelocity(m_Body->GetAngularVelocity() + m_Body->GetInvInertia() * torque);
}

// The position is an offset from where the body is, while the rotation is the angle to reach.
// Taking q or -q changes that angle by a full turn, which MoveRotation wraps away. False leaves
// the motion to another handler.
bool Rigidbody2D::TakeAnimatorMotion(const Vector3f& deltaPosition, const Quaternionf& rotation)
{
    if (m_Body == nullptr || !m_Simulated || m_BodyType == kRigidbodyStatic)
        return false;
    const b2Vec2& position = m_Body->GetPosition();
    MovePosition(Vector2f(position.x + deltaPosition.x, position.y + deltaPosition.y));
    // The turn about the plane's normal.
    MoveRotation(2.0f * std::atan2(rotation.z, rotation.w) / kBodyDegreesToRadians);
    return true;
}

// Reaches the target through velocity, so the body meets contacts on the way instead of jumping.
// Going from x = 1 to 1.5 with a step of 0.02 takes 25 units per second for one step.
void Rigidbody2D::MovePosition(const Vector2f& target)
{
    if (m_BodyType == kRigidbodyStatic)
    {
        WarningStringObject("Cannot use 'MovePosition' on a static body.", GetInstanceID());
        return;
    }
    const float dt = FixedDeltaTime();
    // Without a positive step the velocity to reach the target has no value.
    if (m_Body == nullptr || !(dt > 0.0f))
        return;
    // Saved by the first move alone: a second move before the step would otherwise save the
    // artificial velocity, and the body would keep it afterwards.
    if (!m_MovePending)
    {
        const b2Vec2& v = m_Body->GetLinearVelocity();
        m_SavedLinearVelocity = Vector2f(v.x, v.y);
    }
    if (m_Body->GetType() != b2_staticBody)
    {
        const b2Vec2& origin = m_Body->GetPosition();
        const b2Vec2 velocity((target.x - origin.x) / dt, (target.y - origin.y) / dt);
        if (velocity.x != 0.0f || velocity.y != 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetLinearVelocity(velocity);
    }
    // Drag would slow the body within the step and leave it short of the target.
    m_Body->SetLinearDamping(0.0f);
    m_MovePending = true;
}

// Takes degrees and turns the body to that angle within one step, along the same lines as
// MovePosition.
void Rigidbody2D::MoveRotation(float degrees)
{
    if (m_BodyType == kRigidbodyStatic)
    {
        WarningStringObject("Cannot use 'MoveRotation' on a static body.", GetInstanceID());
        return;
    }
    const float dt = FixedDeltaTime();
    if (m_Body == nullptr || !(dt > 0.0f))
        return;
    const float a = degrees * kBodyDegreesToRadians;
    if (!m_RotationMovePending)
        m_SavedAngularVelocity = m_Body->GetAngularVelocity();
    const float difference = a - m_Body->GetAngle();
    // Wraps the difference to the shorter way round. From 350 degrees to 10 the plain difference
    // is -340, which becomes +20; with a step of 0.02 that is 1000 degrees per second.
    const float d = std::atan2(std::sin(difference), std::cos(difference));
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation())
    {
        const float w = d / dt;
        if (w != 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetAngularVelocity(w);
    }
    m_Body->SetAngularDamping(0.0f);
    m_RotationMovePending = true;
}

void Rigidbody2D::FinishMove()
{
    FinishLinearMove();
    FinishAngularMove();
}

void Rigidbody2D::FinishLinearMove()
{
    if (!m_MovePending)
        return;
    // Cleared before the body is checked, so a move does not stay pending once its body is gone.
    m_MovePending = false;
    if (m_Body == nullptr)
        return;
    if (m_Body->GetType() != b2_staticBody)
    {
        if (m_SavedLinearVelocity.x != 0.0f || m_SavedLinearVelocity.y != 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetLinearVelocity(b2Vec2(m_SavedLinearVelocity.x, m_SavedLinearVelocity.y));
    }
    // The stored drag is written, not the damping from before the move, so a drag changed
    // meanwhile takes effect.
    m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::FinishAngularMove()
{
    if (!m_RotationMovePending)
        return;
    m_RotationMovePending = false;
    if (m_Body == nullptr)
        return;
    // Mirrors the test in MoveRotation: a body with fixed rotation was given no spin, so just its
    // damping needs restoring.
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation())
    {
        if (m_SavedAngularVelocity != 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetAngularVelocity(m_SavedAngularVelocity);
    }
    m_Body->SetAngularDamping(m_AngularDrag);
}

// The velocities are cleared along with the pose, since one that is not finite would spoil the
// position again in the next step.
void Rigidbody2D::ResetInvalidPose()
{
    if (m_Body == nullptr)
        return;
    m_Body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    if (m_Body->GetType() != b2_staticBody)
    {
        m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        if (!m_Body->IsFixedRotation())
            m_Body->SetAngularVelocity(0.0f);
    }
}

// Makes the three poses equal and drops the previous one, so interpolation does not sweep the
// object from its old place to the new one.
void Rigidbody2D::ResetPoses()
{
    m_PreviousPoseValid = false;
    m_PreviousPose = m_LastWrittenPose;
    m_CurrentPose = m_LastWrittenPose;
}

// Must run before the step, while m_CurrentPose still holds the result of the last one. A body
// that is not simulated or not interpolated has its previous pose marked invalid, which stops
// WriteInterpolatedPose.
void Rigidbody2D::MarkPreviousPoseForStep()
{
    if (m_Simulated && m_Interpolate != kInterpolateNone)
    {
        m_PreviousPose = m_CurrentPose;
        m_PreviousPoseValid = true;
    }
    else
        m_PreviousPoseValid = false;
}

void Rigidbody2D::WriteBackPose()
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr || m_Body == nullptr)
        return;
    if (!IsFinite(m_Body->GetPosition().x) || !IsFinite(m_Body->GetPosition().y) || !IsFinite(m_Body->GetAngle()))
    {
        // The same cause usually returns every step: one line per body.
        if (!m_ReportedInvalidPose)
            WarningStringObject(Format("Rigidbody2D '%s' reached a position or angle that is not finite; it is put back at the origin.", GetName()),
                                GetInstanceID());
        m_ReportedInvalidPose = true;
        ResetInvalidPose();
    }
    // Read after the check above, so a body put back at the origin is written from there. The
    // solver knows no depth, so z stays the Transform's own.
    const b2Vec2 origin = m_Body->GetPosition();
    const Vector3f position = transform->GetPosition();
    const Vector3f newPosition(origin.x, origin.y, position.z);
    Quaternionf q = transform->GetRotation();
    if (q.w < 0.0f)
        q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
    const float transformAngle = 2.0f * std::atan2(q.z, q.w);
    // Turns the Transform by the missing angle about z alone, so a tilt about x or y survives.
    // With the Transform at 30 degrees and the body at 45, it is turned by 15.
    const Quaternionf newRotation = RotationAboutZ(m_Body->GetAngle() - transformAngle) * q;

    // The Transform reports the write back at once: the flag tells this
    // body's own handler that the change is its own.
    const InstanceID id = GetInstanceID();
    m_WritingTransform = true;
    transform->SetPositionAndRotation(newPosition, newRotation);
    // Whoever hears of the Transform change may destroy this component. The id was taken
    // beforehand, and no member may be touched unless it still finds this object.
    if (FindObjectByInstanceID(id, true) != this)
        return;
    m_CurrentPose.position = newPosition;
    m_CurrentPose.rotation = newRotation;
    m_LastWrittenPose = m_CurrentPose;
    m_WritingTransform = false;
}

// Moves the Transform between steps without touching the solver body. The pose written goes into
// m_LastWrittenPose, while m_CurrentPose keeps the solved one, so the next step's blend starts
// from a true result and errors do not add up.
void Rigidbody2D::WriteInterpolatedPose(float t, float elapsed)
{
    if (!m_Simulated || m_Interpolate == kInterpolateNone || !m_PreviousPoseValid)
        return;
    if (m_Body != nullptr && !m_Body->IsAwake())
        return;
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;

    RigidbodyPose2D pose = m_CurrentPose;
    if (m_Interpolate == kInterpolateInterpolate)
    {
        // At t = 0 this is the previous pose and at t = 1 the current one: from x = 2 to x = 4, t
        // = 0.25 gives 2.5.
        pose.position = m_CurrentPose.position * t + m_PreviousPose.position * (1.0f - t);
        pose.rotation = QuaternionSlerp(m_PreviousPose.rotation, m_CurrentPose.rotation, t);
    }
    else
    {
        // Extrapolation carries the solved pose on at the body's velocity for the elapsed time.
        // During a pending move the saved velocities are used, as the artificial ones would
        // overshoot.
        Vector2f v(0.0f, 0.0f);
        float w = 0.0f;
        if (m_Body != nullptr && m_BodyType != kRigidbodyStatic)
        {
            v = GetVelocity();
            w = m_RotationMovePending ? m_SavedAngularVelocity : m_Body->GetAngularVelocity();
        }
        pose.position = Vector3f(m_CurrentPose.position.x + elapsed * v.x, m_CurrentPose.position.y + elapsed * v.y, m_CurrentPose.position.z);
        if (std::fabs(w) * kRadiansToDegrees > 0.000001f)
            pose.rotation = RotationAboutZ(w * elapsed) * m_CurrentPose.rotation;
    }
    // The depth is read afresh, so a z set since the last step is kept.
    pose.position.z = transform->GetPosition().z;

    const InstanceID id = GetInstanceID();
    m_WritingTransform = true;
    transform->SetPositionAndRotation(pose.position, pose.rotation);
    if (FindObjectByInstanceID(id, true) != this)
        return;
    m_LastWrittenPose = pose;
    m_WritingTransform = false;
}

// Carries a Transform change into the solver body, as a teleport or, with bit 0x20 on a body that
// is not static, as a one-step move.
void Rigidbody2D::OnTransformChanged(int mask)
{
    if (m_Body == nullptr)
        return;
    const bool managerWrites = ManagerWritesPoses();
    if (managerWrites)
    {
        // While the manager writes the poses, changes get through for kinematic bodies and for
        // dynamic ones that are asleep. An awake dynamic body belongs to the solver, whose next
        // write back replaces the change.
        if (m_BodyType == kRigidbodyStatic || m_WritingTransform || (m_BodyType != kRigidbodyKinematic && m_Body->IsAwake()))
            return;
    }
    if ((mask & 0x40) != 0)
    {
        if (Physics2DManager* manager = GetPhysics2DManager())
            manager->AddRigidbody(*this);
    }
    const bool move = (mask & 0x20) != 0 && m_Body->GetType() != b2_staticBody;
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;

    bool positionChanged = (mask & 0x1) != 0;
    if ((mask & 0x1) != 0 && m_PreviousPoseValid && m_Interpolate == kInterpolateInterpolate)
    {
        const Vector3f p = transform->GetPosition();
        // An interpolated Transform differs from the solver body, so it is compared with the pose
        // last written. If that was x = 2.5, a reading of 2.50005 is that same pose and must not
        // drag the body back to it, while 2.6 is a real placement.
        positionChanged = !(std::fabs(p.x - m_LastWrittenPose.position.x) <= kSamePositionTolerance &&
                            std::fabs(p.y - m_LastWrittenPose.position.y) <= kSamePositionTolerance);
    }
    if ((mask & (0x1 | 0x2)) == 0)
        return;

    m_LastWrittenPose.position = transform->GetPosition();
    m_LastWrittenPose.rotation = transform->GetRotation();
    // Starts from the solver's own pose so that the part that did not change keeps its value: a
    // change of position alone leaves the body's angle exact.
    b2Vec2 targetPosition = m_Body->GetPosition();
    float targetAngle = m_Body->GetAngle();
    if ((mask & 0x1) != 0)
        targetPosition = b2Vec2(m_LastWrittenPose.position.x, m_LastWrittenPose.position.y);
    if ((mask & 0x2) != 0)
    {
        targetAngle = BodyAngleAboutZ(m_LastWrittenPose.rotation);
        positionChanged = true;
    }
    if (positionChanged)
    {
        if (move)
        {
            MovePosition(Vector2f(targetPosition.x, targetPosition.y));
            MoveRotation(targetAngle * kRadiansToDegrees);
            return;
        }
        // Teleport first, then refresh: contacts are judged at the new place, and the freeze
        // joints are anchored at the new centre of mass.
        m_Body->SetTransform(targetPosition, targetAngle);
        RefreshAttachedColliders();
        UpdateConstraints(false);
    }
    if (!managerWrites)
    {
        // A script or an animation placed the body: a one-step move along
        // what it placed is over.
        if (positionChanged)
            ResetPoses();
        if ((mask & 0x1) != 0)
            FinishLinearMove();
        if ((mask & 0x2) != 0)
            FinishAngularMove();
    }
}

template<class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    // A remap pass visits object references, and the material is the one this class stores itself.
    if constexpr (TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_Material, "m_Material");
    }
    else
    {
        transfer.Transfer(m_BodyType, "m_BodyType", 0x800000);
        transfer.Transfer(m_Simulated, "m_Simulated");
        transfer.Transfer(m_UseFullKinematicContacts, "m_UseFullKinematicContacts");
        transfer.Transfer(m_UseAutoMass, "m_UseAutoMass");
        // Three one-byte flags come before this, so padding is needed for the floats to start on
        // their boundary. The order of the fields is part of the stored layout.
        transfer.Align();
        transfer.Transfer(m_Mass, "m_Mass");
        transfer.Transfer(m_LinearDrag, "m_LinearDrag");
        transfer.Transfer(m_AngularDrag, "m_AngularDrag");
        transfer.Transfer(m_GravityScale, "m_GravityScale");
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_Interpolate, "m_Interpolate");
        transfer.Transfer(m_SleepingMode, "m_SleepingMode");
        transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
        transfer.Transfer(m_Constraints, "m_Constraints", 0x400000);
        if constexpr (TransferFunction::kIsConverting)
        {
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                bool fixedAngle = false;
                transfer.Transfer(fixedAngle, "m_FixedAngle");
                // A field missing from the data leaves fixedAngle at false, which must not clear a
                // freeze flag that was read above; hence the check that it was there.
                if (transfer.LastFieldWasRead())
                    m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
            }
            // Data of version 3 or below holds a flag instead of a body type, so it yields
            // kinematic or dynamic but not static. Version 1 data passes through both conversions.
            if (transfer.IsVersionSmallerOrEqual(3))
            {
                bool isKinematic = false;
                transfer.Transfer(isKinematic, "m_IsKinematic");
                if (transfer.LastFieldWasRead())
                    m_BodyType = isKinematic ? kRigidbodyKinematic : kRigidbodyDynamic;
            }
        }
    }
}

NORVA_IMPLEMENT_TRANSFER(Rigidbody2D)
