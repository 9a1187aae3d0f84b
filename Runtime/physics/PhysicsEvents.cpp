// Contact, trigger and joint-break events: the kit's callbacks collect
// records inside fetchResults; after the write-back the manager delivers them
// as messages. Trigger pairs that want stay messages, and those whose exit is
// still to come, live in two maps; removal is marked first and erased after
// delivery so that walking the maps while scripts run stays valid.
#include <cmath>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/physics/Collider.h"
#include "Runtime/physics/PhysicsBody.h"
#include "Runtime/physics/PhysicsConversions.h"
#include "Runtime/physics/PhysicsManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"

namespace physics_events
{
constexpr uint32_t kStayMessagesBit = 0x200;

// Restores the previous restriction when the scope ends.
class ImmediateDestructionScope
{
public:
    // Changes bit 0 of the restriction mask alone and keeps the other bits: a mask of 2 becomes 3
    // when disabling, and 3 becomes 2 when allowing. What the setter returns is kept for the
    // destructor to put back, so scopes can nest.
    explicit ImmediateDestructionScope(bool disabled)
        : m_Previous(SetDisableImmediateDestruction(disabled ? (IsImmediateDestructionDisabled() | 1u) : (IsImmediateDestructionDisabled() & ~1u)))
    {
    }
    ~ImmediateDestructionScope() { SetDisableImmediateDestruction(m_Previous); }
    ImmediateDestructionScope(const ImmediateDestructionScope&) = delete;
    ImmediateDestructionScope& operator=(const ImmediateDestructionScope&) = delete;

private:
    uint32_t m_Previous;
};

GameObject* BodyGameObject(const Collider& collider)
{
    const Rigidbody* body = collider.GetAttachedRigidbody();
    return body != nullptr ? body->m_GameObject : collider.GetGameObjectPtr();
}

bool WantsStay(const GameObject* gameObject)
{
    return gameObject != nullptr && (gameObject->GetSupportedMessages() & kStayMessagesBit) != 0;
}

void Send(GameObject* gameObject, const MessageRecord& message, MessageData& data)
{
    if (gameObject != nullptr)
        gameObject->DispatchMessage(message, data);
}
} // namespace physics_events

using namespace physics_events;

void Joint::GetConstraintForce(Vector3f& linear, Vector3f& angular) const
{
    linear = angular = Vector3f(0.0f, 0.0f, 0.0f);
    physx::PxJoint* joint = GetKitJoint();
    if (joint == nullptr)
        return;
    physx::PxVec3 force, torque;
    joint->getConstraint()->getForce(force, torque);
    linear = FromKit(force);
    angular = FromKit(torque);
}

// --- collection, inside fetchResults ---
void PhysicsManager::MarkTriggerPairRemoved(TriggerPairMap& pairs, dynamic_array<TriggerPairKey>& removals, const TriggerPairKey& key,
                                            TriggerPairRecord* taken)
{
    auto found = pairs.find(key);
    // A pair already marked counts as missing, so the key is queued once for each marking and
    // taken keeps its earlier content.
    if (found == pairs.end() || found->second.removed)
        return;
    if (taken != nullptr)
        *taken = found->second;
    found->second.removed = true;
    removals.push_back(key);
}

void PhysicsManager::onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count)
{
    using physx::PxTriggerPairFlag::eREMOVED_SHAPE_OTHER;
    using physx::PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER;
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        const physx::PxTriggerPair& pair = pairs[i];
        Collider* trigger = nullptr;
        Collider* other = nullptr;
        if ((pair.flags & (eREMOVED_SHAPE_TRIGGER | eREMOVED_SHAPE_OTHER)) != 0)
        {
            // The shapes are gone: only a stored pair still knows the colliders.
            const TriggerPairKey key{pair.triggerShape, pair.otherShape};
            TriggerPairRecord taken{false, nullptr, nullptr};
            MarkTriggerPairRemoved(m_TriggerStayPairs, m_TriggerStayRemovals, key, &taken);
            // The call that finds no unmarked pair leaves taken alone, so the colliders come
            // through whichever map held them. If neither did, taken still holds nulls and the
            // event is dropped.
            MarkTriggerPairRemoved(m_TriggerExitPairs, m_TriggerExitRemovals, key, &taken);
            if (taken.trigger == nullptr || taken.other == nullptr)
                continue;
            trigger = taken.trigger;
            other = taken.other;
        }
        else
        {
            trigger = static_cast<Collider*>(pair.triggerShape->userData);
            other = static_cast<Collider*>(pair.otherShape->userData);
        }
        if (trigger == nullptr || other == nullptr)
            continue;
        m_TriggerEvents.push_back(TriggerEvent{int32_t(pair.status), trigger, other});
    }
}

void PhysicsManager::onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs, physx::PxU32 count)
{
    using namespace physx;
    // With an actor removed its user data can no longer be relied on, so all the header's pairs
    // are dropped and produce no message, not even an exit.
    if ((header.flags & (PxContactPairHeaderFlag::eREMOVED_ACTOR_0 | PxContactPairHeaderFlag::eREMOVED_ACTOR_1)) != 0 || count == 0)
        return;
    // A static actor gives null here, and SendCollisionMessages then falls back to the collider's
    // own object as receiver.
    auto bodyOf = [](PxRigidActor* actor) { return actor != nullptr && actor->getType() == PxActorType::eRIGID_DYNAMIC ? static_cast<Rigidbody*>(actor->userData) : nullptr; };
    auto velocityOf = [](PxRigidActor* actor) {
        return actor != nullptr && actor->getType() == PxActorType::eRIGID_DYNAMIC ? FromKit(static_cast<PxRigidDynamic*>(actor)->getLinearVelocity())
                                                                                     : Vector3f(0.0f, 0.0f, 0.0f);
    };
    Rigidbody* body0 = bodyOf(header.actors[0]);
    Rigidbody* body1 = bodyOf(header.actors[1]);
    // Actor 0 minus actor 1, with a missing or static actor counted as at rest: velocities (3, 0,
    // 0) and (-1, 0, 0) give (4, 0, 0). The pairs of a header share its actors, so one value
    // serves them all.
    const Vector3f relativeVelocity = velocityOf(header.actors[0]) - velocityOf(header.actors[1]);
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxContactPair& pair = pairs[i];
        if ((pair.flags & (PxContactPairFlag::eREMOVED_SHAPE_0 | PxContactPairFlag::eREMOVED_SHAPE_1)) != 0)
            continue;
        Collision record;
        record.events = int32_t(pair.events);
        record.body0 = body0;
        record.body1 = body1;
        record.collider0 = static_cast<Collider*>(pair.shapes[0]->userData);
        record.collider1 = static_cast<Collider*>(pair.shapes[1]->userData);
        record.relativeVelocity = relativeVelocity;
        // Kept as an index, since the pool may move while later pairs add points. For a pair
        // without points it equals the pool size at that moment, so it may be used only when
        // contactCount is above zero.
        const uint32_t first = uint32_t(m_ContactPoints.size());
        // Without room for the scratch the pair reports no contact points.
        if (pair.contactCount > 0 && m_ContactScratch.resize_uninitialized(pair.contactCount))
        {
            const PxU32 extracted = pair.extractContacts(m_ContactScratch.data(), pair.contactCount);
            for (PxU32 p = 0; p < extracted; ++p)
            {
                const PxContactPairPoint& point = m_ContactScratch[p];
                m_ContactPoints.push_back(
                    ContactPoint{record.collider0, record.collider1, FromKit(point.position), FromKit(point.normal), point.separation, nullptr});
                record.impulse += FromKit(point.impulse);
            }
            record.contactCount = int32_t(extracted);
        }
        m_Collisions.push_back(record);
        m_CollisionFirstPoint.push_back(first);
    }
}

void PhysicsManager::onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count)
{
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        auto* kitJoint = static_cast<physx::PxJoint*>(constraints[i].externalReference);
        const Joint* joint = kitJoint != nullptr ? static_cast<const Joint*>(kitJoint->userData) : nullptr;
        // The ID is stored instead of the pointer because a script may destroy the joint before
        // ProcessJointBreaks runs; there it is looked up again. Zero stands for no joint.
        const int32_t id = joint != nullptr ? joint->GetJointInstanceID() : 0;
        if (id != 0 && FindObjectByInstanceID(id) != nullptr)
            m_BrokenJoints.push_back(id);
    }
}

// --- delivery ---
void PhysicsManager::SendTriggerMessage(Collider& trigger, Collider& other, const MessageRecord& message)
{
    MessageData withOther;
    withOther.SetObject(&other, message.parameterType);
    MessageData withTrigger;
    withTrigger.SetObject(&trigger, message.parameterType);
    Send(trigger.GetGameObjectPtr(), message, withOther);
    GameObject* otherBody = BodyGameObject(other);
    Send(otherBody, message, withTrigger);
    // Without a body BodyGameObject returns the collider's own object, and this comparison keeps
    // it from getting the message twice. With a body on a parent object, the parent is told first
    // and the collider's object only if it wants trigger messages.
    if (otherBody != other.GetGameObjectPtr() && other.WantsTriggerMessages())
        Send(other.GetGameObjectPtr(), message, withTrigger);
    GameObject* triggerBody = BodyGameObject(trigger);
    if (triggerBody != trigger.GetGameObjectPtr())
        Send(triggerBody, message, withOther);
}

void PhysicsManager::ProcessTriggerEvents()
{
    // Messages may queue more events (a script moving a trigger does not
    // step the scene, but stays safe): walk by index over a taken list.
    std::vector<TriggerEvent> events;
    events.swap(m_TriggerEvents);
    for (const TriggerEvent& event : events)
    {
        // Built from the shapes the colliders have now, which may differ from those the kit
        // reported. A collider without a shape drops the event, an exit included.
        const TriggerPairKey key{event.trigger->GetShape(), event.other->GetShape()};
        if (key.trigger == nullptr || key.other == nullptr)
            continue;
        if (event.status == physx::PxPairFlag::eNOTIFY_TOUCH_LOST)
        {
            // Marked before the message goes out, so SendTriggerStayMessages skips the pair in the
            // same delivery. A pair that is already marked, as onTrigger does for removed shapes,
            // is left alone.
            MarkTriggerPairRemoved(m_TriggerStayPairs, m_TriggerStayRemovals, key, nullptr);
            MarkTriggerPairRemoved(m_TriggerExitPairs, m_TriggerExitRemovals, key, nullptr);
            SendTriggerMessage(*event.trigger, *event.other, Messages::kOnTriggerExit);
        }
        else if (event.status == physx::PxPairFlag::eNOTIFY_TOUCH_FOUND)
        {
            // One interested object out of the four is enough to put the pair in the stay map. The
            // choice is made on enter and not revisited while the pair touches. Storing over a
            // marked record clears its mark, so a pair lost and found again in one step is kept.
            const bool stay = WantsStay(event.trigger->GetGameObjectPtr()) || WantsStay(event.other->GetGameObjectPtr()) ||
                              WantsStay(BodyGameObject(*event.trigger)) || WantsStay(BodyGameObject(*event.other));
            (stay ? m_TriggerStayPairs : m_TriggerExitPairs)[key] = TriggerPairRecord{false, event.trigger, event.other};
            SendTriggerMessage(*event.trigger, *event.other, Messages::kOnTriggerEnter);
        }
    }
    // Hands the emptied buffer back so its memory serves the next step, unless messages queued new
    // events, which then wait for the next delivery.
    events.clear();
    if (m_TriggerEvents.empty())
        m_TriggerEvents.swap(events);
}

void PhysicsManager::SendTriggerStayMessages()
{
    for (auto& [key, record] : m_TriggerStayPairs)
    {
        if (record.removed)
            continue;
        // A collider that replaced its shape no longer matches the key; its pair is dropped
        // without an exit message.
        const bool current = record.trigger != nullptr && record.other != nullptr && key.trigger != nullptr && key.other != nullptr &&
                             record.trigger->GetShape() == key.trigger && record.other->GetShape() == key.other;
        if (!current)
        {
            record.removed = true;
            m_TriggerStayRemovals.push_back(key);
            continue;
        }
        SendTriggerMessage(*record.trigger, *record.other, Messages::kOnTriggerStay);
    }
}

void PhysicsManager::SendCollisionMessages()
{
    // The pool no longer grows: the records' lists can point into it.
    for (size_t i = 0; i < m_Collisions.size(); ++i)
    {
        Collision& record = m_Collisions[i];
        ContactPoint* points = record.contactCount > 0 ? &m_ContactPoints[m_CollisionFirstPoint[i]] : nullptr;
        // Links neighbours only: three points give 0 to 1 and 1 to 2, and the last keeps its null
        // next.
        for (int32_t p = 0; p + 1 < record.contactCount; ++p)
            points[p].next = &points[p + 1];
        record.contacts = points;
    }
    struct Kind
    {
        int32_t bit;
        const MessageRecord* message;
    };
    const Kind kinds[] = {{physx::PxPairFlag::eNOTIFY_TOUCH_FOUND, &Messages::kOnCollisionEnter},
                          {physx::PxPairFlag::eNOTIFY_TOUCH_LOST, &Messages::kOnCollisionExit},
                          {physx::PxPairFlag::eNOTIFY_TOUCH_PERSISTS, &Messages::kOnCollisionStay}};
    for (Collision& record : m_Collisions)
    {
        for (const Kind& kind : kinds)
        {
            if ((record.events & kind.bit) == 0)
                continue;
            for (uint8_t side = 0; side < 2; ++side)
            {
                record.flipped = side;
                const Rigidbody* body = side == 0 ? record.body0 : record.body1;
                Collider* collider = side == 0 ? record.collider0 : record.collider1;
                GameObject* receiver = body != nullptr ? body->m_GameObject : (collider != nullptr ? collider->GetGameObjectPtr() : nullptr);
                MessageData data;
                data.SetObject(nullptr, kind.message->parameterType);
                // The payload is the address of the record itself, shared by both sides and valid
                // only until the lists are cleared below; a receiver that needs the data longer
                // must copy it, contacts included.
                data.payload.raw = uint64_t(reinterpret_cast<uintptr_t>(&record));
                Send(receiver, *kind.message, data);
            }
        }
    }
    m_Collisions.clear();
    m_ContactPoints.clear();
    m_CollisionFirstPoint.clear();
}

void PhysicsManager::ProcessJointBreaks()
{
    if (m_BrokenJoints.empty())
        return;
    auto resolve = [](int32_t id) -> Joint* {
        Object* object = FindObjectByInstanceID(id);
        return object != nullptr ? dynamic_cast<Joint*>(object) : nullptr;
    };
    // Joint does not derive from the component class, so this casts across to the component that
    // implements it. An object inactive in its hierarchy gives null.
    auto activeObject = [](const Joint* joint) -> GameObject* {
        const auto* component = dynamic_cast<const Norva::Component*>(joint);
        GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
        return gameObject != nullptr && gameObject->IsActiveInHierarchy() ? gameObject : nullptr;
    };
    // The forces of all broken joints are read before the first message, since a script may
    // destroy or change a joint that is still to come. Joints that are gone or inactive at this
    // point keep 0.
    std::vector<float> forces(m_BrokenJoints.size(), 0.0f);
    for (size_t i = 0; i < m_BrokenJoints.size(); ++i)
    {
        const Joint* joint = resolve(m_BrokenJoints[i]);
        if (joint == nullptr || activeObject(joint) == nullptr)
            continue;
        Vector3f linear, angular;
        joint->GetConstraintForce(linear, angular);
        // Only the linear part is reported: (3, 4, 0) gives 5, whatever the torque.
        forces[i] = Magnitude(linear);
    }
    for (size_t i = 0; i < m_BrokenJoints.size(); ++i)
    {
        Joint* joint = resolve(m_BrokenJoints[i]);
        if (joint == nullptr)
            continue;
        if (GameObject* gameObject = activeObject(joint))
        {
            ImmediateDestructionScope forbidden(true);
            MessageData data;
            data.SetFloat(forces[i], Messages::kOnJointBreak.parameterType);
            gameObject->DispatchMessage(Messages::kOnJointBreak, data);
        }
        // The handler may have destroyed its own joint, so the pointer from before the message may
        // be stale. An inactive joint got no message but is destroyed all the same.
        joint = resolve(m_BrokenJoints[i]);
        auto* component = dynamic_cast<Norva::Component*>(joint);
        if (component != nullptr && component->GetGameObjectPtr() != nullptr)
        {
            // Lifts the restriction for this one destruction and puts the earlier mask back right
            // after.
            ImmediateDestructionScope allowed(false);
            DestroyObjectChecked(component);
        }
    }
    m_BrokenJoints.clear();
}

// Enter and exit messages go first, so the stay pass sees the pairs found this step and skips
// those lost: a new pair in the stay map gets enter and stay in the same delivery. Joint breaks
// come last, outside the scope, because they destroy components.
void PhysicsManager::DeliverEvents()
{
    {
        ImmediateDestructionScope forbidden(true);
        ProcessTriggerEvents();
        SendTriggerStayMessages();
        SendCollisionMessages();
    }
    ProcessJointBreaks();
}

void PhysicsManager::EraseRemovedTriggerPairs()
{
    auto erase = [](TriggerPairMap& pairs, dynamic_array<TriggerPairKey>& removals) {
        for (const TriggerPairKey& key : removals)
        {
            auto found = pairs.find(key);
            // A key can be out of date here: its pair may have been found again after the marking,
            // which cleared the mark, or the key may be queued twice and its pair already erased.
            if (found != pairs.end() && found->second.removed)
                pairs.erase(found);
        }
        removals.clear();
    };
    erase(m_TriggerStayPairs, m_TriggerStayRemovals);
    erase(m_TriggerExitPairs, m_TriggerExitRemovals);
}

// Forgets the pairs and the queued trigger events without sending exits. Collision records and
// broken joints are left as they are.
void PhysicsManager::ClearTriggerPairs()
{
    m_TriggerEvents.clear();
    m_TriggerStayPairs.clear();
    m_TriggerExitPairs.clear();
    m_TriggerStayRemovals.clear();
    m_TriggerExitRemovals.clear();
}
