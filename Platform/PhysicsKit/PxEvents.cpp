// Contact, trigger and joint-break reports. Bullet keeps one manifold per
// touching shape pair and says nothing of beginnings and ends, so after each
// step the scene walks the manifolds once, keys each pair by its two shapes'
// serials and compares with the last step's pairs: new ones are found, old
// ones persist, missing ones are lost (flagged removed when their shape left
// the scene in between). Joints report once when Bullet disables them.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "Platform/PhysicsKit/PxKitInternal.h"

namespace physx
{
namespace
{
// Names a pair regardless of the order of its shapes, provided it is made by KeyOf; equality
// itself compares field by field.
struct PairKey
{
    PxU64 first;
    PxU64 second;
    bool operator==(const PairKey& other) const { return first == other.first && second == other.second; }
};

// Mixes both serials so that the many pairs sharing one shape, such as a floor, spread over the
// buckets. A collision costs only time, as equality decides.
struct PairKeyHash
{
    size_t operator()(const PairKey& key) const
    {
        const PxU64 mixed = key.first * 0x9E3779B97F4A7C15ull ^ (key.second + 0x632BE59BD9B4E019ull + (key.first << 6) + (key.first >> 2));
        return size_t(mixed ^ (mixed >> 29));
    }
};

// Puts the smaller serial first: (9, 4) and (4, 9) both give {4, 9}. Without this, a pair whose
// shapes Bullet lists the other way round in the next step would look lost and found again.
PairKey KeyOf(PxU64 a, PxU64 b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }

// What a report needs to know of a pair. It outlives the step, because a lost pair is reported
// from the last step's record. By then a shape may have left the scene, so that path hands the
// pointers on without reading through them and relies on the stored serials and flags.
struct PairRecord
{
    // Index 0 and 1 mean the same side in shapes, actors and serials.
    PxShape* shapes[2];
    PxRigidActor* actors[2];
    PxU64 serials[2];
    // Events the pair asked for (found, persists, lost).
    PxPairFlags wanted;
    bool trigger;
    // False when either body has no contact response; the report then leaves out the impulse flag,
    // and extractContacts gives zero impulses.
    bool responds;
    // A position in the step's point vector, not a pointer, because that vector still grows while
    // the pairs are gathered.
    PxU32 firstPoint;
    PxU32 pointCount;
};

// A dynamic actor that is not asleep (kinematic ones included).
bool Awake(const PxRigidActor* actor)
{
    // Null and static actors count as not awake, so against a static actor the dynamic one alone
    // decides.
    return actor != nullptr && actor->getType() == PxActorType::eRIGID_DYNAMIC && !static_cast<const PxRigidDynamic*>(actor)->isSleeping();
}

// The pairs of one step, in the order the manifolds gave them.
struct PairSet
{
    std::vector<PairRecord> records;
    // Maps a key to its place in records. Records are only appended between clears, so the places
    // stay valid.
    std::unordered_map<PairKey, PxU32, PairKeyHash> index;
    void clear()
    {
        records.clear();
        index.clear();
    }
};

// A shape that left since the last report. withActor tells whether its whole actor went or the
// shape alone was taken off.
struct RemovedShape
{
    PxU64 serial;
    bool withActor;
    // Orders by serial alone, so a search can pass any value for withActor.
    bool operator<(const RemovedShape& other) const { return serial < other.serial; }
};

// A binary search, so removed must be sorted, which ReportEvents does first. The pointer holds
// until the vector changes.
const RemovedShape* FindRemoved(const std::vector<RemovedShape>& removed, PxU64 serial)
{
    auto found = std::lower_bound(removed.begin(), removed.end(), RemovedShape{serial, false});
    return found != removed.end() && found->serial == serial ? &*found : nullptr;
}

// The events tracked here; whatever else the filter shader asks for is masked off.
constexpr PxPairFlags kTouchEvents = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_PERSISTS | PxPairFlag::eNOTIFY_TOUCH_LOST;
} // namespace

// The scene's memory between steps: the pairs of the last and current step, plus what is noted
// between steps (removed shapes, joints, kinematic targets). The vectors are kept as members so
// that their storage is reused from step to step.
struct PxScene::EventParts
{
    PairSet last;
    PairSet current;
    std::vector<PxContactStreamPoint> lastPoints;
    std::vector<PxContactStreamPoint> points;
    std::vector<RemovedShape> removed;
    std::vector<PxJoint*> joints;
    // Bodies with a target waiting for the next step, each listed once; BeforeStep empties the
    // list.
    std::vector<PxRigidDynamic*> kinematicTargets;
    std::vector<PxTriggerPair> triggers;
    std::vector<PxConstraintInfo> breaks;
};

PxScene::EventParts* PxScene::CreateEventParts() { return KitNew<EventParts>(); }
// Joints are not owned here and may live on. Clearing their scene makes a later PxJoint::release
// skip RemoveJoint, which would otherwise reach into a scene that is gone.
void PxScene::DestroyEventParts(EventParts* parts)
{
    for (PxJoint* joint : parts->joints)
        joint->m_Scene = nullptr;
    KitDelete(parts);
}

// Copies at most bufferSize points and returns how many: 6 contacts and room for 4 give 4. A lost
// pair has no points and gives 0.
PxU32 PxContactPair::extractContacts(PxContactPairPoint* buffer, PxU32 bufferSize) const
{
    if (buffer == nullptr || points == nullptr)
        return 0;
    const PxU32 count = std::min(bufferSize, contactCount);
    const bool impulses = (flags & PxContactPairFlag::eINTERNAL_HAS_IMPULSES) != 0;
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxContactStreamPoint& point = points[i];
        PxContactPairPoint& out = buffer[i];
        out.position = point.position;
        out.separation = point.separation;
        out.normal = point.normal;
        out.internalFaceIndex0 = point.face0;
        out.internalFaceIndex1 = point.face1;
        // ReportEvents does not set this flag, since it turns the points to the pair's order while
        // storing them.
        if ((flags & PxContactPairFlag::eINTERNAL_CONTACTS_ARE_FLIPPED) != 0)
            std::swap(out.internalFaceIndex0, out.internalFaceIndex1);
        // The stored impulse is a scalar along the normal: 3 along (0, 1, 0) becomes (0, 3, 0).
        out.impulse = impulses ? PxVec3(point.normal.x * point.impulse, point.normal.y * point.impulse, point.normal.z * point.impulse) : PxVec3();
    }
    return count;
}

// Must run while the actor still has its shapes, because their serials are read here. It also
// drops a waiting kinematic target, so that BeforeStep does not move an actor that has left.
void PxScene::NoteRemovedShapes(const PxRigidActor& actor)
{
    for (PxU32 i = 0; i < actor.getNbShapes(); ++i)
        m_Events->removed.push_back(RemovedShape{actor.getShape(i)->getSerial(), true});
    if (actor.getType() == PxActorType::eRIGID_DYNAMIC)
    {
        auto& targets = m_Events->kinematicTargets;
        targets.erase(std::remove(targets.begin(), targets.end(), &actor), targets.end());
    }
}

// For a shape taken off an actor that stays: the lost pair is then flagged with a removed shape
// but not a removed actor.
void PxScene::NoteRemovedShape(const PxShape& shape)
{
    m_Events->removed.push_back(RemovedShape{shape.getSerial(), false});
}

// Setting several targets before a step lists the body once, so ApplyKinematicTarget runs once for
// it.
void PxScene::NoteKinematicTarget(PxRigidDynamic& body)
{
    auto& targets = m_Events->kinematicTargets;
    if (std::find(targets.begin(), targets.end(), &body) == targets.end())
        targets.push_back(&body);
}

// Runs before Bullet steps, with the same dt: the kinematic bodies are moved towards their
// targets, and the joints' breaking limits are set for a step of this length.
void PxScene::BeforeStep(PxReal dt)
{
    for (PxRigidDynamic* body : m_Events->kinematicTargets)
        body->ApplyKinematicTarget(dt);
    // A target holds for one step; the body is listed again only when a new one is noted.
    m_Events->kinematicTargets.clear();
    for (PxJoint* joint : m_Events->joints)
        joint->BeforeStep(dt);
}

// Records the scene in the joint so that its release can find the way back. The true turns off
// collisions between the two joined bodies.
void PxScene::AddJoint(PxJoint& joint)
{
    joint.m_Scene = this;
    m_Events->joints.push_back(&joint);
    m_World->addConstraint(joint.getKitConstraint(), true);
}

// Takes the constraint out of the world before PxJoint::release deletes it. A break not yet
// reported is dropped with the joint.
void PxScene::RemoveJoint(PxJoint& joint)
{
    auto& joints = m_Events->joints;
    joints.erase(std::remove(joints.begin(), joints.end(), &joint), joints.end());
    m_World->removeConstraint(joint.getKitConstraint());
    joint.m_Scene = nullptr;
}

// Runs after the step: gathers the touching pairs, reports them against the last step's, reports
// broken joints, then makes the current pairs the last ones. The gathering goes on without a
// callback, so pairs already touching when one is set are not reported as found.
void PxScene::ReportEvents()
{
    EventParts& events = *m_Events;
    // FindRemoved searches this by halves further down.
    std::sort(events.removed.begin(), events.removed.end());
    // Because of the swap at the end, this still holds the pairs from two steps back.
    events.current.clear();
    events.points.clear();

    // This step's touching pairs that asked for reports.
    btDispatcher* dispatcher = m_World->getDispatcher();
    const int manifoldCount = dispatcher->getNumManifolds();
    for (int m = 0; m < manifoldCount; ++m)
    {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        const int contacts = manifold->getNumContacts();
        // Bullet can keep a manifold while only the bounding boxes overlap; without points there
        // is no touch.
        if (contacts == 0)
            continue;
        PxRigidActor* actor0 = ActorOfKitObject(manifold->getBody0());
        PxRigidActor* actor1 = ActorOfKitObject(manifold->getBody1());
        if (actor0 == nullptr || actor1 == nullptr)
            continue;
        // The part ids of the first point stand for the whole manifold, as it belongs to a single
        // pair of shapes.
        const btManifoldPoint& first = manifold->getContactPoint(0);
        PxShape* shape0 = actor0->ShapeOfPart(first.m_partId0);
        PxShape* shape1 = actor1->ShapeOfPart(first.m_partId1);
        if (shape0 == nullptr || shape1 == nullptr)
            continue;
        const bool trigger = ((shape0->getFlags() | shape1->getFlags()) & PxShapeFlag::eTRIGGER_SHAPE) != 0;
        // Two triggers never report each other.
        if (trigger && (shape0->getFlags() & shape1->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0)
            continue;
        PxPairFlags pairFlags = 0;
        // The filter is asked anew in each step. When changed filter data makes it suppress a
        // touching pair, the pair is missing from current and is reported as lost, if its last
        // record wanted that.
        const PxFilterFlags answer = m_FilterShader(actor0->getFilterAttributes(), shape0->getSimulationFilterData(), actor1->getFilterAttributes(),
                                                    shape1->getSimulationFilterData(), pairFlags, nullptr, 0);
        if ((answer & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) != 0 || (pairFlags & kTouchEvents) == 0)
            continue;
        // A trigger is inside once its shapes overlap, not merely near.
        if (trigger)
        {
            // One point at or below zero is enough: distances of 0.02 and -0.01 count as inside. A
            // trigger pair that only comes near is left out of current, and so counts as lost if
            // it was inside before.
            bool overlapping = false;
            for (int i = 0; i < contacts && !overlapping; ++i)
                overlapping = manifold->getContactPoint(i).getDistance() <= 0.0f;
            if (!overlapping)
                continue;
        }
        const PairKey key = KeyOf(shape0->getSerial(), shape1->getSerial());
        auto found = events.current.index.find(key);
        // Tells whether the pair's record lists the shapes in the opposite order to this manifold.
        bool flip = false;
        if (found == events.current.index.end())
        {
            // A trigger pair names the trigger first; a contact pair names a
            // dynamic actor before a static one.
            const bool swap = trigger ? (shape0->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) == 0
                                      : actor0->getType() == PxActorType::eRIGID_STATIC && actor1->getType() == PxActorType::eRIGID_DYNAMIC;
            if (swap)
            {
                std::swap(shape0, shape1);
                std::swap(actor0, actor1);
                flip = true;
            }
            // Built after the swap, so that shapes, actors and serials agree on the sides. Its
            // points will start at the present end of the point vector.
            PairRecord record{{shape0, shape1},
                              {actor0, actor1},
                              {shape0->getSerial(), shape1->getSerial()},
                              pairFlags & kTouchEvents,
                              trigger,
                              (manifold->getBody0()->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) == 0 &&
                                  (manifold->getBody1()->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) == 0,
                              PxU32(events.points.size()),
                              0};
            // Has to come before the push_back, while the size is still the place the record is
            // about to take.
            events.current.index.emplace(key, PxU32(events.current.records.size()));
            events.current.records.push_back(record);
        }
        else
        {
            PairRecord& record = events.current.records[found->second];
            // A pair's points stay together: a second manifold of the same
            // pair adds its points only while they can follow the first's.
            if (record.firstPoint + record.pointCount != events.points.size())
                continue;
            flip = record.shapes[0] != shape0;
        }
        // Triggers report no points, so their pointCount stays 0.
        if (trigger)
            continue;
        PairRecord& record = events.current.records[events.current.index[key]];
        const bool mesh0 = shape0->getGeometryType() == PxGeometryType::eTRIANGLEMESH;
        const bool mesh1 = shape1->getGeometryType() == PxGeometryType::eTRIANGLEMESH;
        for (int i = 0; i < contacts; ++i)
        {
            const btManifoldPoint& point = manifold->getContactPoint(i);
            PxContactStreamPoint out;
            // Bullet's normal points from body 1 to body 0, as ours does.
            const btVector3 normal = flip ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
            out.position = FromKit(point.getPositionWorldOnB());
            out.normal = FromKit(normal);
            out.separation = point.getDistance();
            out.impulse = point.getAppliedImpulse();
            const int face0 = flip ? point.m_index1 : point.m_index0;
            const int face1 = flip ? point.m_index0 : point.m_index1;
            out.face0 = mesh0 && face0 >= 0 ? PxU32(face0) : 0xFFFFFFFFu;
            out.face1 = mesh1 && face1 >= 0 ? PxU32(face1) : 0xFFFFFFFFu;
            events.points.push_back(out);
            ++record.pointCount;
        }
    }

    PxSimulationEventCallback* callback = m_EventCallback;
    events.triggers.clear();
    if (callback != nullptr)
    {
        // Contact pairs go to the callback at once, one per call; trigger pairs are collected and
        // sent together at the end. In removedFlags, 1 and 2 stand for the shapes of side 0 and 1,
        // and 4 and 8 for their actors.
        auto report = [&](const PairRecord& record, PxPairFlags events0, const PxContactStreamPoint* points, PxU32 removedFlags) {
            if (record.trigger)
            {
                PxTriggerPair pair;
                pair.triggerShape = record.shapes[0];
                pair.triggerActor = record.actors[0];
                pair.otherShape = record.shapes[1];
                pair.otherActor = record.actors[1];
                // The cast holds because a trigger record is reported with a single event, found
                // or lost.
                pair.status = PxPairFlag::Enum(events0);
                pair.flags = removedFlags;
                events.triggers.push_back(pair);
                return;
            }
            PxContactPairHeader header;
            header.actors[0] = record.actors[0];
            header.actors[1] = record.actors[1];
            PxContactPair pair;
            pair.shapes[0] = record.shapes[0];
            pair.shapes[1] = record.shapes[1];
            pair.events = events0;
            // Points into the scene's own buffer; nothing is copied until the receiver calls
            // extractContacts.
            pair.points = points != nullptr && record.pointCount > 0 ? points + record.firstPoint : nullptr;
            pair.contactCount = pair.points != nullptr ? record.pointCount : 0;
            pair.flags = record.responds ? PxU32(PxContactPairFlag::eINTERNAL_HAS_IMPULSES) : 0u;
            if ((removedFlags & 1u) != 0)
            {
                pair.flags |= PxContactPairFlag::eREMOVED_SHAPE_0;
                header.flags |= (removedFlags & 4u) != 0 ? PxU32(PxContactPairHeaderFlag::eREMOVED_ACTOR_0) : 0u;
            }
            if ((removedFlags & 2u) != 0)
            {
                pair.flags |= PxContactPairFlag::eREMOVED_SHAPE_1;
                header.flags |= (removedFlags & 8u) != 0 ? PxU32(PxContactPairHeaderFlag::eREMOVED_ACTOR_1) : 0u;
            }
            callback->onContact(header, &pair, 1);
        };
        for (const PairRecord& record : events.current.records)
        {
            const bool known = events.last.index.count(KeyOf(record.serials[0], record.serials[1])) != 0;
            // Triggers report only their beginning and end; a contact pair
            // whose bodies all sleep keeps touching in silence (Bullet keeps
            // its points) until one of them wakes or they part.
            const bool persists = !record.trigger && (Awake(record.actors[0]) || Awake(record.actors[1]));
            // A pair has at most one event per step: found if the last step did not have it,
            // persists if it did and a body is awake, else none. A known pair that asked only for
            // found and lost gives persists here, which the mask below removes.
            const PxPairFlags happened = known ? (persists ? PxU32(PxPairFlag::eNOTIFY_TOUCH_PERSISTS) : 0u) : PxU32(PxPairFlag::eNOTIFY_TOUCH_FOUND);
            if ((happened & record.wanted) != 0)
                report(record, happened & record.wanted, events.points.data(), 0);
        }
        for (const PairRecord& record : events.last.records)
        {
            // The last record's wishes decide, since the filter gave no answer that put this pair
            // among the current ones.
            if (events.current.index.count(KeyOf(record.serials[0], record.serials[1])) != 0 || (record.wanted & PxPairFlag::eNOTIFY_TOUCH_LOST) == 0)
                continue;
            // If the shape on side 1 left together with its actor, this becomes 2 | 8 = 10, and
            // the report flags both the shape and the actor of that side. It stays 0 when the
            // shapes merely parted.
            PxU32 removedFlags = 0;
            for (int side = 0; side < 2; ++side)
                if (const RemovedShape* removed = FindRemoved(events.removed, record.serials[side]))
                    removedFlags |= (1u << side) | (removed->withActor ? (4u << side) : 0u);
            // A lost pair has no points.
            report(record, PxPairFlag::eNOTIFY_TOUCH_LOST, nullptr, removedFlags);
        }
        if (!events.triggers.empty())
            callback->onTrigger(events.triggers.data(), PxU32(events.triggers.size()));
    }

    events.breaks.clear();
    for (PxJoint* joint : events.joints)
    {
        // Asked even without a callback. TakeBreak marks the break as reported, so a callback set
        // later does not hear of it.
        if (!joint->TakeBreak())
            continue;
        PxConstraintInfo info;
        info.constraint = joint->getConstraint();
        info.externalReference = joint;
        events.breaks.push_back(info);
    }
    if (callback != nullptr && !events.breaks.empty())
        callback->onConstraintBreak(events.breaks.data(), PxU32(events.breaks.size()));

    // What was current is compared against in the next step. Swapping also hands the old vectors
    // back, so their memory is reused.
    std::swap(events.last, events.current);
    std::swap(events.lastPoints, events.points);
    // Cleared only after the lost pairs were reported; the next report needs just the shapes that
    // leave from here on.
    events.removed.clear();
}

// --- joints ---
void PxConstraint::getForce(PxVec3& linear, PxVec3& angular) const
{
    // Bullet fills the feedback while it solves a step, so the values are those of the last step
    // solved. Body A is the joint's first actor.
    linear = FromKit(m_Joint->m_Feedback->m_appliedForceBodyA);
    angular = FromKit(m_Joint->m_Feedback->m_appliedTorqueBodyA);
}

void* PxConstraint::getExternalReference() const { return m_Joint; }

// TakeBreak sets this flag while the scene reports events, so a break shows here from that moment,
// not from the instant Bullet disables the joint.
bool PxConstraint::isBroken() const { return m_Joint->m_Broken; }

namespace
{
// Anything that is not a dynamic actor is stood in for by Bullet's shared fixed body, which does
// not move. KitFrameOf has to treat the same cases as world frames.
btRigidBody& KitBodyOf(PxRigidActor* actor)
{
    if (actor == nullptr || actor->getType() != PxActorType::eRIGID_DYNAMIC)
        return btTypedConstraint::getFixedBody();
    return *static_cast<PxRigidDynamic*>(actor)->getKitBody();
}

// A joint frame relative to the actor, as Bullet wants it: relative to the
// kit body (the centre of mass), or to the world for a static or no actor.
btTransform KitFrameOf(PxRigidActor* actor, const PxTransform& localFrame)
{
    if (actor == nullptr)
        return ToKit(localFrame);
    // The fixed body sits at the world's origin, so the actor's pose goes into the frame: an
    // unrotated actor at x = 10 with a local x of 1 gives 11. The pose is taken once, when the
    // joint is made.
    if (actor->getType() != PxActorType::eRIGID_DYNAMIC)
        return ToKit(actor->getGlobalPose()) * ToKit(localFrame);
    // With the centre of mass at (0, 2, 0) in the actor, unrotated, a frame at (0, 3, 0) becomes
    // (0, 1, 0).
    return ToKit(static_cast<PxRigidDynamic*>(actor)->getCMassLocalPose()).inverse() * ToKit(localFrame);
}
} // namespace

// Makes the Bullet constraint but adds it to no world; PxScene::AddJoint does that. Both limits
// start at Bullet's largest value, which BeforeStep treats as unbreakable.
PxJoint::PxJoint(PxRigidActor* actor0, const PxTransform& localFrame0, PxRigidActor* actor1, const PxTransform& localFrame1)
    : m_Actors{actor0, actor1}, m_Constraint(*this), m_BreakForce(BT_LARGE_FLOAT), m_BreakTorque(BT_LARGE_FLOAT)
{
    // Bullet keeps references to both bodies, so they have to outlive the constraint.
    m_Kit = new btFixedConstraint(KitBodyOf(actor0), KitBodyOf(actor1), KitFrameOf(actor0, localFrame0), KitFrameOf(actor1, localFrame1));
    // Bullet writes to this struct but does not own it, so the destructor frees it.
    m_Feedback = new btJointFeedback();
    m_Kit->setJointFeedback(m_Feedback);
    m_Kit->enableFeedback(true);
}

// The constraint goes first because it points to the feedback. It must be out of the world by
// then, which release sees to.
PxJoint::~PxJoint()
{
    delete m_Kit;
    delete m_Feedback;
}

// Leaves the scene before deletion, or the world would keep a pointer to a deleted constraint. The
// scene is null for a joint that was never added or whose scene has gone.
void PxJoint::release()
{
    if (m_Scene != nullptr)
        m_Scene->RemoveJoint(*this);
    KitDelete(this);
}

// Written as negated comparisons so that NaN is refused along with negative values; on refusal the
// old limits stay. New limits reach Bullet in the next BeforeStep.
void PxJoint::setBreakForce(PxReal force, PxReal torque)
{
    if (!(force >= 0.0f) || !(torque >= 0.0f))
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "PxJoint::setBreakForce: the limits must be non-negative.");
        return;
    }
    m_BreakForce = force;
    m_BreakTorque = torque;
}

void PxJoint::getBreakForce(PxReal& force, PxReal& torque) const
{
    force = m_BreakForce;
    torque = m_BreakTorque;
}

void PxJoint::BeforeStep(PxReal dt)
{
    // Bullet breaks on an impulse within one step; the force limit over the
    // step is that impulse. It has a single limit: the smaller one holds.
    m_LastStep = dt;
    const PxReal limit = std::min(m_BreakForce, m_BreakTorque);
    // A force limit of 600 and a torque limit of 900 at dt = 1/60 give 600 / 60 = 10. Setting it
    // for each step keeps the force limit the same when dt changes. If both limits are at the
    // largest value, the threshold is infinite and the joint holds.
    m_Kit->setBreakingImpulseThreshold(limit >= BT_LARGE_FLOAT ? SIMD_INFINITY : limit * dt);
}

// Bullet disables a constraint that passes its threshold, which is the sign looked for here.
// Returns true once per joint; m_Broken then stays set for isBroken.
bool PxJoint::TakeBreak()
{
    if (!m_Broken && !m_Kit->isEnabled())
        m_Broken = true;
    if (!m_Broken || m_Reported)
        return false;
    m_Reported = true;
    return true;
}

// The first actor has to be dynamic, so that there is something to hold; the second may be static,
// or null to fix the first to the world. Frames must be finite.
PxJoint* PxFixedJointCreate(PxPhysics&, PxRigidActor* actor0, const PxTransform& localFrame0, PxRigidActor* actor1, const PxTransform& localFrame1)
{
    if (actor0 == nullptr || actor0->getType() != PxActorType::eRIGID_DYNAMIC || actor0 == actor1 || !IsFinite(localFrame0) || !IsFinite(localFrame1))
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "PxFixedJointCreate: the first actor must be a dynamic one, and the frames valid.");
        return nullptr;
    }
    PxJoint* joint = KitNew<PxJoint>(actor0, localFrame0, actor1, localFrame1);
    // The joint joins the first actor's scene. If that actor is in none, the joint is returned
    // unattached.
    if (PxScene* scene = actor0->getScene())
        scene->AddJoint(*joint);
    return joint;
}
} // namespace physx
