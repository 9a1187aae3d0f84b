/*
 * Runs the 2D physics world: it creates the solver world and its ground body, files rigid bodies
 * and effectors in intrusive lists, and drives the fixed step and the interpolation between steps.
 * The player loop calls the two slot functions; Simulate steps the solver, writes poses back,
 * applies effector forces and then sends the collision messages. The world record s_World and the
 * manager are created separately, in either order, and whichever comes second links the two.
 * Collider batches share one depth counter and put off mass computations until the outermost batch
 * ends.
 */
#include "Runtime/physics2d/Physics2DManager.h"

#include <algorithm>
#include <new>

#include "Runtime/Managed/Physics2DClassCache.h"
#include "Runtime/core/object/AwakeBatch.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/physics2d/Collider2D.h"
#include "Runtime/physics2d/Effector2D.h"
#include "Runtime/physics2d/Physics2DSettings.h"
#include "Runtime/physics2d/Rigidbody2D.h"
#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/physics2d/solver/b2World.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/player/loop/TimeManager.h"

namespace
{
Physics2DWorld* s_World = nullptr;

constexpr float kDefaultGravityY = -9.81f;
constexpr int kDefaultVelocityIterations = 8;
constexpr int kDefaultPositionIterations = 3;

// The filter and the listener live in the record, so the record must outlive the solver world. The
// ground body has no fixture and no user data, and RenewWorldIfEmpty relies on it being the one
// body of an unused world.
void CreateSolverWorld(Physics2DWorld& record, const b2Vec2& gravity)
{
    void* memory = NORVA_MALLOC_ALIGNED(kMemPhysics2D, sizeof(b2World), alignof(b2World));
    record.world = new (memory) b2World(gravity);
    record.world->SetContactFilter(&record.filter);
    record.world->SetContactListener(&record.listener);
    b2BodyDef ground;
    ground.type = b2_staticBody;
    ground.position = b2Vec2(0.0f, 0.0f);
    ground.angle = 0.0f;
    ground.linearVelocity = b2Vec2(0.0f, 0.0f);
    ground.angularVelocity = 0.0f;
    ground.linearDamping = 0.0f;
    ground.angularDamping = 0.0f;
    ground.allowSleep = true;
    ground.awake = false;
    ground.fixedRotation = false;
    ground.bullet = false;
    ground.active = true;
    ground.userData = nullptr;
    ground.gravityScale = 1.0f;
    record.groundBody = record.world->CreateBody(&ground);
}

void DestroySolverWorld(Physics2DWorld& record)
{
    if (record.world == nullptr)
        return;
    // Pairs name colliders whose fixtures go with the world.
    record.listener.Clear();
    // Colliders that outlive the world must not reach into it later.
    for (b2Body* body = record.world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        {
            // A collider with three fixtures is called three times, and the walk reads the
            // fixture's next pointer after the call, so DetachFromWorld must bear repeats and
            // leave the fixture in place.
            if (Collider2D* collider = static_cast<Collider2D*>(fixture->GetUserData()))
                collider->DetachFromWorld();
        }
    }
    if (record.groundBody != nullptr)
        record.world->DestroyBody(record.groundBody);
    record.groundBody = nullptr;
    // The world was built by placement new, so its destructor is run by hand before the block is
    // freed. The null pointer set afterwards makes a second call return at once.
    record.world->~b2World();
    NORVA_FREE(kMemPhysics2D, record.world);
    record.world = nullptr;
}

// Counts every Transform above the body, with or without a Rigidbody2D: a root gives 0, a
// grandchild 2. The count stops at kDepthListCount - 1, the index of the last list, which deeper
// bodies share.
int DepthOf(const Rigidbody2D& body)
{
    GameObject* gameObject = body.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    int depth = 0;
    if (transform == nullptr)
        return 0;
    for (Transform* parent = transform->GetParent(); parent != nullptr && depth < Physics2DManager::kDepthListCount - 1; parent = parent->GetParent())
        ++depth;
    return depth;
}
}

Physics2DManager::Physics2DManager() : m_IgnoredPairs(kMemPhysics2D), m_ColliderTypes(kMemPhysics), m_ColliderTransformMessages(true), m_InterpolationListDirty(true)
{
    if (const TypeRecord* collider = TypeRegistry::FindByName("Collider2D"))
        FindAllDerivedTypes(collider, m_ColliderTypes, true);
}

// The nodes are embedded in bodies and effectors that may outlive the manager. Clearing resets
// them; otherwise a later Unlink would write into a destroyed list.
Physics2DManager::~Physics2DManager()
{
    for (Physics2DList<Rigidbody2D>& list : m_DepthLists)
        list.Clear();
    m_InterpolationList.Clear();
    m_Effectors.Clear();
}

void Physics2DManager::AddEffector(Effector2D& effector)
{
    Physics2DListNode<Effector2D>& node = effector.GetListNode();
    node.owner = &effector;
    // PushBack would move a node that is already filed to the end; the test keeps its place and
    // with it the order of the ApplyForces calls.
    if (!m_Effectors.Contains(node))
        m_Effectors.PushBack(node);
}

// Also re-files a body whose depth has changed: the new list does not contain the node, and
// PushFront first takes it out of the old one.
void Physics2DManager::AddRigidbody(Rigidbody2D& body)
{
    Physics2DList<Rigidbody2D>& list = m_DepthLists[DepthOf(body)];
    Physics2DListNode<Rigidbody2D>& node = body.GetDepthNode();
    node.owner = &body;
    if (!list.Contains(node))
        list.PushFront(node);
    m_InterpolationListDirty = true;
}

void Physics2DManager::DetachAllRigidbodies()
{
    for (Physics2DList<Rigidbody2D>& list : m_DepthLists)
    {
        while (Physics2DListNode<Rigidbody2D>* node = list.Front())
        {
            node->owner->DetachFromWorld();
            // The loop takes the front node again and again, so it ends only because the node is
            // unlinked here. If DetachFromWorld has already unfiled it, Unlink does nothing.
            Physics2DList<Rigidbody2D>::Unlink(*node);
        }
    }
    m_InterpolationList.Clear();
    m_InterpolationListDirty = true;
}

void Physics2DManager::RemoveRigidbody(Rigidbody2D& body)
{
    Physics2DList<Rigidbody2D>::Unlink(body.GetDepthNode());
    Physics2DList<Rigidbody2D>::Unlink(body.GetInterpolationNode());
    m_InterpolationListDirty = true;
}

namespace
{
// Gives a pair the same key in either order: IDs 9 and 5 make 0x0000000500000009. Casting to 32
// bits before widening keeps the sign bits of a negative ID out of the other half.
uint64_t IgnoredPairKey(const Collider2D& a, const Collider2D& b)
{
    InstanceID first = a.GetInstanceID();
    InstanceID second = b.GetInstanceID();
    if (second < first)
        std::swap(first, second);
    return (uint64_t(uint32_t(first)) << 32) | uint64_t(uint32_t(second));
}

// The solver does not ask the filter again about an existing contact by itself; refiltering makes
// it call ShouldCollide once more.
void RefilterFixtures(const Collider2D& collider)
{
    for (b2Fixture* fixture : collider.GetFixtures())
        fixture->Refilter();
}
}

// Keeps m_IgnoredPairs sorted and free of duplicates, as the binary search in GetIgnoreCollision
// needs. A request that changes nothing returns before the refilter.
void Physics2DManager::IgnoreCollision(Collider2D& a, Collider2D& b, bool ignore)
{
    if (&a == &b)
        return;
    const uint64_t key = IgnoredPairKey(a, b);
    uint64_t* position = std::lower_bound(m_IgnoredPairs.begin(), m_IgnoredPairs.end(), key);
    const bool stored = position != m_IgnoredPairs.end() && *position == key;
    if (stored == ignore)
        return;
    if (ignore)
    {
        // push_back may move the array, so the place is kept as an index. Adding 30 to 10, 20, 40
        // first gives 10, 20, 40, 30; the rotate from index 2 then makes it 10, 20, 30, 40.
        const size_t index = size_t(position - m_IgnoredPairs.begin());
        m_IgnoredPairs.push_back(key);
        std::rotate(m_IgnoredPairs.begin() + index, m_IgnoredPairs.end() - 1, m_IgnoredPairs.end());
    }
    else
        m_IgnoredPairs.erase(position);
    RefilterFixtures(a);
    RefilterFixtures(b);
}

bool Physics2DManager::GetIgnoreCollision(const Collider2D* a, const Collider2D* b) const
{
    if (a == nullptr || b == nullptr || a == b || m_IgnoredPairs.empty())
        return false;
    return std::binary_search(m_IgnoredPairs.begin(), m_IgnoredPairs.end(), IgnoredPairKey(*a, *b));
}

// Looks for the ID in both halves of the key, since it may be the lower or the higher of its pair.
// remove_if keeps the order of the rest, so the array stays sorted.
void Physics2DManager::ForgetIgnoredPairs(const Collider2D& collider)
{
    const uint32_t id = uint32_t(collider.GetInstanceID());
    uint64_t* kept = std::remove_if(m_IgnoredPairs.begin(), m_IgnoredPairs.end(),
                                    [id](uint64_t key) { return uint32_t(key >> 32) == id || uint32_t(key) == id; });
    m_IgnoredPairs.resize_uninitialized(size_t(kept - m_IgnoredPairs.begin()));
}

void Physics2DManager::SetTypeTransformMessages(const TypeRecord* type, bool enabled)
{
    MessageHandlerTable& table = GetMessageHandlerTable();
    table.SetHandlerBit(type->runtimeTypeIndex, Messages::kOnTransformChanged.messageIndex, enabled);
}

// Switches the handler bit of whole types, so it mutes every collider at once, not just those
// being moved; each call with false needs a later one with true.
void Physics2DManager::SetColliderTransformMessages(bool enabled)
{
    for (const TypeRecord* type : m_ColliderTypes)
        SetTypeTransformMessages(type, enabled);
    m_ColliderTransformMessages = enabled;
}

void Physics2DManager::Simulate()
{
    Physics2DWorld* record = GetPhysics2DWorld();
    TimeManager* time = GetTimeManager();
    if (record == nullptr || record->world == nullptr || time == nullptr)
        return;
    const float dt = time->GetFixedDeltaTime();

    for (Physics2DListNode<Rigidbody2D>* node = m_InterpolationList.Front(); node != nullptr; node = node->next)
        node->owner->MarkPreviousPoseForStep();

    const Physics2DSettings* settings = GetPhysics2DSettings();
    const int velocityIterations = settings != nullptr ? settings->GetVelocityIterations() : kDefaultVelocityIterations;
    const int positionIterations = settings != nullptr ? settings->GetPositionIterations() : kDefaultPositionIterations;
    record->world->Step(dt, velocityIterations, positionIterations);

    // The poses written below come from the solver, so the colliders must not take these Transform
    // changes for moves made from outside.
    SetColliderTransformMessages(false);
    const bool rebuildInterpolation = m_InterpolationListDirty;
    if (rebuildInterpolation)
        m_InterpolationList.Clear();

    // Parents before children: a parent's write moves its children's
    // Transforms, which their own write-back then corrects.
    for (int depth = 0; depth < kDepthListCount; ++depth)
    {
        Physics2DListNode<Rigidbody2D>* node = m_DepthLists[depth].Front();
        while (node != nullptr)
        {
            // The write may deliver messages that re-file this body.
            Physics2DListNode<Rigidbody2D>* next = node->next;
            Rigidbody2D& body = *node->owner;
            if (body.GetSimulated())
            {
                body.FinishMove();
                if (rebuildInterpolation && body.GetInterpolation() != kInterpolateNone)
                    m_InterpolationList.PushBack(body.GetInterpolationNode());
                b2Body* solverBody = body.GetBody();
                // A sleeping body has not moved and is skipped. A static body under a parent is
                // written even when it is not awake, because the parent's own write may have
                // carried its Transform away from the solver pose; a static root has no such
                // parent.
                if ((solverBody != nullptr && solverBody->IsAwake()) || (depth >= 1 && body.GetBodyType() == kRigidbodyStatic))
                    body.WriteBackPose();
            }
            node = next;
        }
    }

    m_InterpolationListDirty = false;
    SetColliderTransformMessages(true);

    // Comes after Step, so a force added here acts in the next step. The loop reads next after the
    // call, so ApplyForces must not unlink its own effector.
    for (Physics2DListNode<Effector2D>* node = m_Effectors.Front(); node != nullptr; node = node->next)
    {
        if (!node->owner->GetContacts().empty())
            node->owner->ApplyForces(dt);
    }

    // Scripts destroying objects in their callbacks are deferred until
    // every message of the step is out.
    const uint32_t restriction = SetDisableImmediateDestruction(IsImmediateDestructionDisabled() | 1u);
    record->listener.SendMessages();
    // Puts the saved value back instead of clearing the bit, so a restriction that was already in
    // force stays.
    SetDisableImmediateDestruction(restriction);
}

void Physics2DManager::Interpolate()
{
    if (m_InterpolationList.IsEmpty())
        return;
    TimeManager* time = GetTimeManager();
    if (time == nullptr)
        return;
    // With a fixed step of 0.02, the fixed clock at 1.00 and the current time at 1.005, elapsed is
    // 0.005 and InterpolateAt works with t = 0.25.
    const float elapsed = static_cast<float>(time->GetCurTime()) - static_cast<float>(time->GetFixedClock().currentTime);
    InterpolateAt(elapsed, time->GetFixedDeltaTime());
}

void Physics2DManager::InterpolateAt(float elapsed, float fixedDelta)
{
    if (m_InterpolationList.IsEmpty())
        return;
    SetColliderTransformMessages(false);
    // Simulate mutes only the colliders; here the rigid bodies are muted too, so that a pose
    // between two steps does not come back to them as a move.
    SetTypeTransformMessages(TypeOf<Rigidbody2D>(), false);

    float t = fixedDelta > 0.0f ? elapsed / fixedDelta : 1.0f;
    // The negated test also turns a NaN into 0.
    if (!(t >= 0.0f))
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    for (Physics2DListNode<Rigidbody2D>* node = m_InterpolationList.Front(); node != nullptr; node = node->next)
        node->owner->WriteInterpolatedPose(t, elapsed);

    SetTypeTransformMessages(TypeOf<Rigidbody2D>(), true);
    SetColliderTransformMessages(true);
}

Vector2f Physics2DManager::GetRigidbodyVelocity(const Rigidbody2D& body)
{
    return body.GetVelocity();
}

void* Physics2DManager::MakeCollision2D(const void* record)
{
    return record != nullptr ? MakeManagedCollision2D(*static_cast<const ContactPair2D*>(record)) : nullptr;
}

bool Physics2DManager::GetUseFullKinematicContacts(const Rigidbody2D& body)
{
    return body.GetUseFullKinematicContacts();
}

// Replaces the solver world only when the ground body is all it holds, so no rigid body, fixture
// or joint loses its world. Gravity is read from the settings again. Pointers to the old world or
// ground body are invalid afterwards.
void Physics2DManager::RenewWorldIfEmpty()
{
    Physics2DWorld* record = GetPhysics2DWorld();
    if (record == nullptr || record->world == nullptr)
        return;
    b2World& world = *record->world;
    const bool groundOnly = world.GetBodyCount() == 1 && world.GetJointCount() == 0 && record->groundBody != nullptr &&
                            record->groundBody->GetFixtureCount() == 0 && record->groundBody->GetJointList() == nullptr;
    if (!groundOnly)
        return;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const b2Vec2 gravity = settings != nullptr ? b2Vec2(settings->GetGravity().x, settings->GetGravity().y) : b2Vec2(0.0f, kDefaultGravityY);
    DestroySolverWorld(*record);
    CreateSolverWorld(*record, gravity);
}

Physics2DWorld* GetPhysics2DWorld()
{
    return s_World;
}

b2World* GetPhysics2DSolverWorld()
{
    return s_World != nullptr ? s_World->world : nullptr;
}

b2Body* GetPhysics2DGroundBody()
{
    return s_World != nullptr ? s_World->groundBody : nullptr;
}

Physics2DManager* GetPhysics2DManager()
{
    return s_World != nullptr ? s_World->manager : nullptr;
}

namespace
{
int s_ColliderBatchDepth = 0;

void BeginColliderBatch()
{
    ++s_ColliderBatchDepth;
}

void EndColliderBatch()
{
    // An end without a begin leaves the count at 0. With two nested batches the first end takes
    // the count from 2 to 1 and returns; the second reaches 0 and has the queued masses computed.
    if (s_ColliderBatchDepth == 0 || --s_ColliderBatchDepth != 0)
        return;
    if (b2World* world = GetPhysics2DSolverWorld())
        world->ResetQueuedMasses();
}

// Awake batches use the same counter as Physics2DColliderBatch, so either kind may nest in the
// other.
const AwakeBatchHooks s_AwakeBatchHooks = {&BeginColliderBatch, &EndColliderBatch};
} // namespace

Physics2DColliderBatch::Physics2DColliderBatch()
{
    BeginColliderBatch();
}

Physics2DColliderBatch::~Physics2DColliderBatch()
{
    EndColliderBatch();
}

// Inside a batch the body keeps its old mass until the outermost end, so colliders added together
// need not each cause a computation.
void ResetBodyMassAfterColliders(b2Body& body)
{
    if (s_ColliderBatchDepth > 0)
        body.GetWorld()->QueueMassReset(&body);
    else
        body.ResetMassData();
}

void CreatePhysics2DModule()
{
    if (s_World != nullptr)
        return;
    void* memory = NORVA_MALLOC_ALIGNED(kMemPhysics, sizeof(Physics2DWorld), alignof(Physics2DWorld));
    s_World = new (memory) Physics2DWorld();
    // Null when Physics2DModuleInitialize has not run yet; that function fills it in later.
    s_World->manager = static_cast<Physics2DManager*>(GetIPhysics2D());
    s_World->world = nullptr;
    s_World->groundBody = nullptr;
    CreateSolverWorld(*s_World, b2Vec2(0.0f, kDefaultGravityY));
    SetPlayerLoopSlot(kPhysics2DFixedStepSlot, &Physics2DFixedStepSlot);
    SetPlayerLoopSlot(kPhysics2DInterpolationSlot, &Physics2DInterpolationSlot);
    SetAwakeBatchHooks(&s_AwakeBatchHooks);
}

// The rigid bodies let go of the solver world before it is destroyed, and s_World is cleared last.
// The player loop slots stay set but then do nothing, since GetPhysics2DManager returns null.
void DestroyPhysics2DModule()
{
    if (s_World == nullptr)
        return;
    SetAwakeBatchHooks(nullptr);
    // Rigid bodies that outlive the world must not reach into it later.
    if (Physics2DManager* manager = s_World->manager)
        manager->DetachAllRigidbodies();
    DestroySolverWorld(*s_World);
    s_World->manager = nullptr;
    s_World->~Physics2DWorld();
    NORVA_FREE(kMemPhysics, s_World);
    s_World = nullptr;
}

void Physics2DModuleInitialize()
{
    if (GetIPhysics2D() != nullptr)
        return;
    void* memory = NORVA_MALLOC_ALIGNED(kMemPhysics2D, sizeof(Physics2DManager), alignof(Physics2DManager));
    Physics2DManager* manager = new (memory) Physics2DManager();
    SetIPhysics2D(manager);
    // A world made before the module (a process whose classes started first)
    // is driven by this manager as well.
    if (s_World != nullptr)
        s_World->manager = manager;
}

void Physics2DModuleCleanup()
{
    Physics2DManager* manager = static_cast<Physics2DManager*>(GetIPhysics2D());
    if (manager == nullptr)
        return;
    // The world may outlive the manager. Its pointer is cleared first, so the loop slots and the
    // contact filter find null instead of a destroyed manager.
    if (s_World != nullptr && s_World->manager == manager)
        s_World->manager = nullptr;
    SetIPhysics2D(nullptr);
    manager->~Physics2DManager();
    NORVA_FREE(kMemPhysics2D, manager);
}

void Physics2DFixedStepSlot()
{
    if (!IsPlayingThisFrame())
        return;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->Simulate();
}

void Physics2DInterpolationSlot()
{
    if (!IsPlayingThisFrame())
        return;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->Interpolate();
}
