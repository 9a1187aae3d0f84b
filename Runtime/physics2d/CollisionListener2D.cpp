/*
 * Turns the solver's contact callbacks into Enter, Stay and Exit messages for collisions and
 * triggers. One record stands for a pair of colliders, however many of their fixtures touch:
 * BeginContact and EndContact move its state and PreSolve fills in its geometry. SendMessages then
 * copies the records that are due into a queue and delivers from those copies, so handlers are
 * free to change the pair table. A second index leads from a collider or rigidbody to the keys of
 * its pairs, and a change to the table has to keep that index in step.
 */
#include "Runtime/physics2d/CollisionListener2D.h"

#include <cstring>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/physics2d/Collider2D.h"
#include "Runtime/physics2d/Effector2D.h"
#include "Runtime/physics2d/Physics2DManager.h"
#include "Runtime/physics2d/Physics2DSettings.h"
#include "Runtime/physics2d/Rigidbody2D.h"
#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/physics2d/solver/b2Collision.h"
#include "Runtime/physics2d/solver/b2Contact.h"
#include "Runtime/physics2d/solver/b2Fixture.h"

namespace
{
Collider2D* ColliderOf(const b2Fixture* fixture)
{
    return static_cast<Collider2D*>(fixture->GetUserData());
}

// A collider without a game object counts as inactive, so EndContact ends its pairs without an
// Exit message.
bool ActiveAndEnabled(const Collider2D* collider)
{
    const GameObject* gameObject = collider->GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy() && collider->GetEnabled();
}

// A rigidbody that has no solver body counts as awake, so its pairs keep sending Stay.
bool Asleep(const Rigidbody2D* rigidbody)
{
    const b2Body* body = rigidbody->GetBody();
    return body != nullptr && !body->IsAwake();
}

// Sides A and B follow the contact's fixture order, not the order of the key. The entered flag is
// left alone because BeginContact decides it: a rebuilt pair has to keep the value it had.
void StartRecord(ContactPair2D& record, b2Contact* contact, Collider2D* colliderA, Collider2D* colliderB, int32_t state)
{
    record.rigidbodyA = colliderA->GetAttachedRigidbody(false);
    record.rigidbodyB = colliderB->GetAttachedRigidbody(false);
    record.colliderA = colliderA;
    record.colliderB = colliderB;
    record.pointCount = 0;
    record.touchingCount = 1;
    record.perspective = 0;
    record.trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor() ? 1 : 0;
    record.relativeVelocity = Vector2f(0.0f, 0.0f);
    record.enabled = contact->IsEnabled() ? 1 : 0;
    record.state = state;
}

// Velocity of a material point of the body: the linear part plus spin times the arm from the
// centre of mass. With no linear velocity, a spin of 2 and an arm of (1, 0) the result is (0, 2).
b2Vec2 PointVelocity(const b2Body* body, const b2Vec2& point)
{
    const b2Vec2 r = point - body->GetWorldCenter();
    const float w = body->GetAngularVelocity();
    const b2Vec2 v = body->GetLinearVelocity();
    return b2Vec2(v.x - w * r.y, v.y + w * r.x);
}

// The table reserves these two keys to mark empty and erased buckets, so no real pair may equal
// them. Real keys hold two live colliders, which rules out both.
const ColliderPairKey kEmptyKey{};
const ColliderPairKey kDeletedKey{reinterpret_cast<Collider2D*>(~uintptr_t(0)), reinterpret_cast<Collider2D*>(~uintptr_t(0)), 0, 0};
}

// Puts the smaller instance ID first so that both argument orders find the same record. IDs 7 and
// -3 give the key (-3, 7) whichever collider is passed first.
ColliderPairKey MakeColliderPairKey(Collider2D* a, Collider2D* b)
{
    const int32_t idA = a->GetInstanceID();
    const int32_t idB = b->GetInstanceID();
    if (idB < idA)
        return ColliderPairKey{b, a, idB, idA};
    return ColliderPairKey{a, b, idA, idB};
}

// The two IDs are mixed differently, so swapping them changes the result; pass them in the order
// MakeColliderPairKey gives. The arithmetic is unsigned because it relies on wrapping around.
uint32_t HashColliderPair(int32_t firstID, int32_t secondID)
{
    const uint32_t ida = uint32_t(firstID);
    const uint32_t idb = uint32_t(secondID);
    const uint32_t h1 = ida * 4097u + 0x7ED55D16u;
    const uint32_t h2 = (h1 ^ idb) ^ (h1 >> 19) ^ 0xC761C23Cu;
    const uint32_t t = h2 * 33u;
    return (t + 0xE9F8CC1Du) ^ (0xACCF6200u + (t << 9));
}

// Shows the pair from one recipient's side. The stored normal points from A to B and the velocity
// is B's minus A's, so a nonzero perspective swaps the sides and negates both: (0, 1) becomes (0,
// -1).
Collision2DView GetCollision2DView(const ContactPair2D& pair)
{
    if (pair.perspective != 0)
        return Collision2DView{pair.rigidbodyB, pair.colliderB, pair.colliderA, -pair.normal, -pair.relativeVelocity};
    return Collision2DView{pair.rigidbodyA, pair.colliderA, pair.colliderB, pair.normal, pair.relativeVelocity};
}

// Trigger messages carry a collider instead of a pair and give null here. The pointer leads into
// the send queue, so it must not be kept after the handler returns; Deliver also rewrites the
// perspective for the next recipient.
const ContactPair2D* GetMessageContactPair(const MessageData& data)
{
    if (data.type == nullptr || std::strcmp(data.type->name, "Collision2D") != 0)
        return nullptr;
    return reinterpret_cast<const ContactPair2D*>(uintptr_t(data.payload.raw));
}

// Both marker keys have to be set before the table is used: the empty key before the first insert,
// the deleted key before the first erase.
CollisionListener2D::CollisionListener2D() : m_Queue(kMemPhysics2D), m_QueueIndexed(false), m_Sending(false)
{
    m_Pairs.set_empty_key(kEmptyKey);
    m_Pairs.set_deleted_key(kDeletedKey);
}

CollisionListener2D::~CollisionListener2D() = default;

void CollisionListener2D::BeginContact(b2Contact* contact)
{
    Collider2D* colliderA = ColliderOf(contact->GetFixtureA());
    Collider2D* colliderB = ColliderOf(contact->GetFixtureB());
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    // Either collider may have the effector, so each gets a turn as the first argument; the flag
    // tells that the contact's A and B are swapped relative to the arguments.
    Effector2D::HandleBeginContact(*colliderA, *colliderB, contact, false);
    Effector2D::HandleBeginContact(*colliderB, *colliderA, contact, true);

    const ColliderPairKey key = MakeColliderPairKey(colliderA, colliderB);
    PairTable::iterator found = m_Pairs.find(key);
    if (found == m_Pairs.end())
    {
        ContactPair2D& record = m_Pairs[key];
        record.entered = 0;
        IndexPair(key.first, key);
        IndexPair(key.second, key);
        Restart(key, record, contact, colliderA, colliderB, kContactPairEnter);
        return;
    }
    ContactPair2D& record = found->second;
    record.enabled = contact->IsEnabled() ? 1 : 0;
    switch (record.state)
    {
    // Another fixture of a pair that already touches only raises the count. With two fixtures
    // touching, the first EndContact lowers it from 2 to 1 and changes nothing else; the second
    // reaches 0 and ends the pair.
    case kContactPairEnter:
    case kContactPairStay:
        ++record.touchingCount;
        break;
    // The fixtures were replaced while the colliders touched. Going on as Stay spares the scripts
    // an Exit and a second Enter, and the count starts over at 1 for the new fixtures.
    case kContactPairRebuilt:
        Restart(key, record, contact, colliderA, colliderB, kContactPairStay);
        break;
    default:
        record.entered = 0;
        Restart(key, record, contact, colliderA, colliderB, kContactPairEnter);
        break;
    }
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    Collider2D* colliderA = ColliderOf(contact->GetFixtureA());
    Collider2D* colliderB = ColliderOf(contact->GetFixtureB());
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    Effector2D::HandleEndContact(*colliderA, contact);
    Effector2D::HandleEndContact(*colliderB, contact);

    PairTable::iterator found = m_Pairs.find(MakeColliderPairKey(colliderA, colliderB));
    if (found == m_Pairs.end())
        return;
    ContactPair2D& record = found->second;
    if (--record.touchingCount > 0)
        return;
    // A pair with an inactive or disabled collider is dropped silently. Otherwise entered decides:
    // if Enter was already queued in an earlier send, only Exit is due; if not, the pair began and
    // ended between two sends and still owes both. A rebuilt pair keeps its state, so that a new
    // contact can still pick it up before the next send.
    if (!ActiveAndEnabled(colliderA) || !ActiveAndEnabled(colliderB))
        record.state = kContactPairNone;
    else if (record.state != kContactPairNone && record.state != kContactPairRebuilt)
        record.state = record.entered != 0 ? kContactPairExit : kContactPairEnterExit;
}

void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    Collider2D* colliderA = ColliderOf(contact->GetFixtureA());
    Collider2D* colliderB = ColliderOf(contact->GetFixtureB());
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    PairTable::iterator found = m_Pairs.find(MakeColliderPairKey(colliderA, colliderB));
    if (found == m_Pairs.end())
        return;
    Effector2D::HandlePreSolve(*colliderA, *colliderB, contact, false);
    Effector2D::HandlePreSolve(*colliderB, *colliderA, contact, true);

    ContactPair2D& record = found->second;
    // Read after the effectors have run, since they may have disabled the contact.
    record.enabled = contact->IsEnabled() ? 1 : 0;
    if (record.state != kContactPairEnter && record.state != kContactPairStay && record.state != kContactPairRebuilt)
        return;
    const b2Manifold* manifold = contact->GetManifold();
    record.pointCount = manifold->pointCount;
    // Without points there is no world manifold to read, so the normal and velocity of the last
    // solve stay in the record.
    if (manifold->pointCount == 0)
        return;
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    record.normal = Vector2f(world.normal.x, world.normal.y);
    for (int i = 0; i < manifold->pointCount && i < 2; ++i)
    {
        record.points[i] = Vector2f(world.points[i].x, world.points[i].y);
        record.separations[i] = world.separations[i];
    }
    // The solver has not yet resolved this contact, so this is the speed at which the bodies meet.
    // Only the first contact point is measured.
    const b2Vec2 vA = PointVelocity(contact->GetFixtureA()->GetBody(), world.points[0]);
    const b2Vec2 vB = PointVelocity(contact->GetFixtureB()->GetBody(), world.points[0]);
    record.relativeVelocity = Vector2f(vB.x - vA.x, vB.y - vA.y);
}

void CollisionListener2D::SendMessages()
{
    // A handler can get back here while messages are being delivered. A nested run would append to
    // the queue and clear it under the outer loop.
    if (m_Sending)
        return;
    m_Sending = true;
    // Erasing while iterating works because this table only marks the bucket as deleted and leaves
    // iterators valid. Inserting or resizing inside the loop would break it.
    for (PairTable::iterator it = m_Pairs.begin(); it != m_Pairs.end(); ++it)
    {
        ContactPair2D& record = it->second;
        switch (record.state)
        {
        case kContactPairEnterExit:
        {
            // The queue needs two entries with different states, so Enter goes out as a copy
            // before the record itself turns into Exit.
            ContactPair2D enter = record;
            enter.state = kContactPairEnter;
            m_Queue.push_back(enter);
            record.state = kContactPairExit;
            m_Queue.push_back(record);
            ErasePair(it);
            break;
        }
        // A rebuilt pair still in this state got no new contact since the rebuild, so the
        // colliders no longer touch and it ends like any other.
        case kContactPairRebuilt:
        case kContactPairExit:
            record.state = kContactPairExit;
            m_Queue.push_back(record);
            ErasePair(it);
            break;
        case kContactPairNone:
            ErasePair(it);
            break;
        // The queued copy says Enter while the record moves on to Stay, so the first Stay can come
        // with the next send at the earliest.
        case kContactPairEnter:
            record.entered = 1;
            m_Queue.push_back(record);
            record.state = kContactPairStay;
            break;
        case kContactPairStay:
        {
            // Stay needs at least one awake rigidbody. A pile at rest goes quiet but keeps its
            // records, and resumes when a body wakes.
            record.entered = 1;
            const bool awakeA = record.rigidbodyA != nullptr && !Asleep(record.rigidbodyA);
            const bool awakeB = record.rigidbodyB != nullptr && !Asleep(record.rigidbodyB);
            if (awakeA || awakeB)
                m_Queue.push_back(record);
            break;
        }
        default:
            break;
        }
    }

    // A table emptied by a pile that came apart gives its buckets back, or
    // every later step would walk them.
    m_Pairs.resize(0);

    for (size_t i = 0; i < m_Queue.size(); ++i)
        Deliver(m_Queue[i]);
    // The queue keeps its room: contacts are sent every step.
    m_Queue.clear();
    m_QueueByOwner.clear();
    m_QueueIndexed = false;
    m_Sending = false;
}

// The message is chosen once, before any handler runs, because a handler may change the state of
// this very entry through DropQueued.
void CollisionListener2D::Deliver(ContactPair2D& record)
{
    const bool trigger = record.trigger != 0;
    const MessageRecord* message;
    if (record.state == kContactPairEnter)
        message = trigger ? &Messages::kOnTriggerEnter2D : &Messages::kOnCollisionEnter2D;
    else if (record.state == kContactPairExit)
        message = trigger ? &Messages::kOnTriggerExit2D : &Messages::kOnCollisionExit2D;
    else
        message = trigger ? &Messages::kOnTriggerStay2D : &Messages::kOnCollisionStay2D;

    struct Recipient
    {
        Norva::Component* component;
        bool sideA;
    };
    // Each side adds its rigidbody and, if that sits on another game object or is absent, the
    // collider itself, so four is the maximum. A collider on a child of its body yields two
    // recipients, one on the body's own game object yields one.
    Recipient recipients[4];
    int count = 0;
    if (record.rigidbodyA != nullptr)
        recipients[count++] = Recipient{record.rigidbodyA, true};
    if (record.rigidbodyA == nullptr || record.rigidbodyA->GetGameObjectPtr() != record.colliderA->GetGameObjectPtr())
        recipients[count++] = Recipient{record.colliderA, true};
    if (record.rigidbodyB != nullptr)
        recipients[count++] = Recipient{record.rigidbodyB, false};
    if (record.rigidbodyB == nullptr || record.rigidbodyB->GetGameObjectPtr() != record.colliderB->GetGameObjectPtr())
        recipients[count++] = Recipient{record.colliderB, false};

    const Physics2DSettings* settings = GetPhysics2DSettings();
    const bool changeStops = settings != nullptr && settings->GetChangeStopsCallbacks();
    for (int i = 0; i < count; ++i)
    {
        if (i > 0 && changeStops && (record.state == kContactPairNone || record.state == kContactPairRebuilt))
            break;
        MessageData data;
        if (trigger)
            data.SetObject(recipients[i].sideA ? record.colliderB : record.colliderA, message->parameterType);
        else
        {
            // Side A gets perspective 1 so that the view presents B as the other party.
            record.perspective = recipients[i].sideA ? 1 : 0;
            data.SetObject(nullptr, message->parameterType);
            data.payload.raw = uint64_t(reinterpret_cast<uintptr_t>(&record));
        }
        recipients[i].component->DispatchMessage(*message, data);
    }
}

void CollisionListener2D::Restart(const ColliderPairKey& key, ContactPair2D& record, b2Contact* contact, Collider2D* colliderA, Collider2D* colliderB, int32_t state)
{
    Rigidbody2D* const oldA = record.rigidbodyA;
    Rigidbody2D* const oldB = record.rigidbodyB;
    StartRecord(record, contact, colliderA, colliderB, state);
    if (oldA == record.rigidbodyA && oldB == record.rigidbodyB)
        return;
    // Both old bodies are removed before the new ones are added. The new contact may list the same
    // bodies with A and B exchanged, and removing last would take out entries just added.
    UnindexPair(oldA, key);
    UnindexPair(oldB, key);
    IndexPair(record.rigidbodyA, key);
    IndexPair(record.rigidbodyB, key);
}

void CollisionListener2D::IndexPair(const void* owner, const ColliderPairKey& key)
{
    if (owner != nullptr)
        m_PairsByOwner[owner].insert(key);
}

void CollisionListener2D::UnindexPair(const void* owner, const ColliderPairKey& key)
{
    if (owner == nullptr)
        return;
    std::unordered_map<const void*, PairKeySet>::iterator found = m_PairsByOwner.find(owner);
    if (found == m_PairsByOwner.end())
        return;
    // Empty sets are removed so that the index keeps no entry for an owner without pairs, whose
    // address might be reused.
    found->second.erase(key);
    if (found->second.empty())
        m_PairsByOwner.erase(found);
}

// The index entries go first, as the rigidbodies are read from the record that the last line
// erases.
void CollisionListener2D::ErasePair(PairTable::iterator it)
{
    const ColliderPairKey key = it->first;
    UnindexPair(key.first, key);
    UnindexPair(key.second, key);
    UnindexPair(it->second.rigidbodyA, key);
    UnindexPair(it->second.rigidbodyB, key);
    m_Pairs.erase(it);
}

// Returns a copy because callers erase pairs while looping, and ErasePair changes or even frees
// the set the keys come from.
dynamic_array<ColliderPairKey> CollisionListener2D::PairsOf(const void* owner) const
{
    dynamic_array<ColliderPairKey> keys(kMemTempAlloc);
    std::unordered_map<const void*, PairKeySet>::const_iterator found = m_PairsByOwner.find(owner);
    if (found == m_PairsByOwner.end())
        return keys;
    keys.reserve(found->second.size());
    for (const ColliderPairKey& key : found->second)
        keys.push_back(key);
    return keys;
}

// Marks queued entries in place instead of removing them, since SendMessages may be looping over
// the queue by position. The index is built on the first call during a delivery, so steps in which
// nothing is dropped don't pay for it.
void CollisionListener2D::DropQueued(const void* owner)
{
    if (m_Queue.empty())
        return;
    if (!m_QueueIndexed)
    {
        for (size_t i = 0; i < m_Queue.size(); ++i)
        {
            const ContactPair2D& queued = m_Queue[i];
            const void* owners[4] = {queued.colliderA, queued.colliderB, queued.rigidbodyA, queued.rigidbodyB};
            // This owner hides the parameter of the same name; the lookup after the loop uses the
            // parameter again.
            for (const void* owner : owners)
            {
                if (owner != nullptr)
                    m_QueueByOwner[owner].push_back(uint32_t(i));
            }
        }
        m_QueueIndexed = true;
    }
    std::unordered_map<const void*, dynamic_array<uint32_t>>::const_iterator found = m_QueueByOwner.find(owner);
    if (found == m_QueueByOwner.end())
        return;
    for (uint32_t index : found->second)
        m_Queue[index].state = kContactPairNone;
}

void CollisionListener2D::SetColliderPairsState(const Collider2D& collider, int32_t state)
{
    for (const ColliderPairKey& key : PairsOf(&collider))
    {
        PairTable::iterator it = m_Pairs.find(key);
        // A pair already set to None is waiting to be erased and must not be revived by a rebuild.
        if (it != m_Pairs.end() && it->second.state != kContactPairNone)
            it->second.state = state;
    }
    DropQueued(&collider);
}

void CollisionListener2D::ForgetCollider(const Collider2D& collider)
{
    for (const ColliderPairKey& key : PairsOf(&collider))
    {
        PairTable::iterator it = m_Pairs.find(key);
        if (it != m_Pairs.end())
            ErasePair(it);
    }
    DropQueued(&collider);
}

// Erases the pairs so that no record keeps a pointer to the rigidbody, which the Stay case would
// otherwise follow.
void CollisionListener2D::ForgetRigidbody(const Rigidbody2D& rigidbody)
{
    for (const ColliderPairKey& key : PairsOf(&rigidbody))
    {
        PairTable::iterator it = m_Pairs.find(key);
        if (it != m_Pairs.end())
            ErasePair(it);
    }
    DropQueued(&rigidbody);
}

// The queue is marked, not emptied, because a handler may call this in the middle of a delivery.
void CollisionListener2D::Clear()
{
    m_Pairs.clear();
    m_PairsByOwner.clear();
    for (ContactPair2D& queued : m_Queue)
        queued.state = kContactPairNone;
}

// Takes the colliders in either order. The pointer leads into the table, so it holds only until
// pairs are next added or the table is resized.
const ContactPair2D* CollisionListener2D::FindPair(Collider2D* a, Collider2D* b) const
{
    PairTable::const_iterator found = m_Pairs.find(MakeColliderPairKey(a, b));
    return found != m_Pairs.end() ? &found->second : nullptr;
}

CollisionListener2D* GetCollisionListener2D()
{
    Physics2DWorld* record = GetPhysics2DWorld();
    return record != nullptr ? &record->listener : nullptr;
}
