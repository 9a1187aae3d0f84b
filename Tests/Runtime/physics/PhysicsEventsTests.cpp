// Contact, trigger and joint-break messages; body constraints, mass and
// pose setters; the collider base's size rules and handlers; controller
// callbacks.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/physics/CharacterControllerCallbacks.h"
#include "Runtime/physics/PhysicsConversions.h"
#include "Runtime/physics/RigidbodyOperations.h"
#include "Tests/Runtime/physics/PhysicsTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
using Lines = std::vector<std::string>;

// One log shared by all recorders, so the order of its lines across objects is the order in which
// the messages were delivered. It lives for the whole process: a test that compares it must clear
// it first, as StepAndTake and SetUp do.
Lines& Received()
{
    static Lines s_Received;
    return s_Received;
}

// The cast to Component is unchecked, so the caller must pass a component or null. Null and a
// component without a game object both give "(none)" instead of a crash.
std::string NameOf(const Object* object)
{
    const auto* component = static_cast<const Norva::Component*>(object);
    return component != nullptr && component->GetGameObjectPtr() != nullptr ? component->GetGameObject().GetName() : "(none)";
}
} // namespace

// Notes every physics message its game object receives; wants stay
// messages when asked.
class EventRecorder : public Norva::Component
{
    NORVA_DECLARE_OBJECT(EventRecorder, Norva::Component)
public:
    EventRecorder(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}
    static void InitializeClass();
    // Bit 0x200 asks for stay messages and 0x20 for velocity changes. The value depends on the two
    // flags below, so after changing a flag call UpdateSupportedMessages on the game object, as
    // Record does.
    uint32_t GetSupportedMessageMask() const override { return (wantsStay ? 0x200u : 0u) | (wantsVelocity ? 0x20u : 0u); }
    // A line reads receiver, message, argument, with a space between them. An empty argument still
    // leaves the space, which is why the joint test expects "Hanging OnJointBreak " with a blank
    // at its end.
    void Note(const char* message, const std::string& argument) { Received().push_back(GetGameObject().GetName() + std::string(" ") + message + " " + argument); }

    bool wantsStay = false;
    bool wantsVelocity = false;
    // The velocities of the velocity-change messages it heard.
    std::vector<Vector3f> velocities;
    // The last collision record it saw, copied.
    Collision lastCollision;
    // The points are copied one by one because the manager empties its collision list after
    // delivery. The contacts pointer in lastCollision and the next pointers in here are copied as
    // they were, so read the values and don't follow the pointers after the message.
    std::vector<ContactPoint> lastPoints;
};

NORVA_IMPLEMENT_OBJECT(EventRecorder)
NORVA_IMPLEMENT_OBJECT_FACTORY(EventRecorder)

namespace
{
// The message name is a template argument because a handler is registered as a bare function:
// nothing can be captured, and the name has to be part of the function itself.
template<const char* Name>
void OnTrigger(EventRecorder& recorder, MessageData& data)
{
    recorder.Note(Name, NameOf(data.GetObject()));
}

template<const char* Name>
void OnCollision(EventRecorder& recorder, MessageData& data)
{
    // The payload carries the record's address as an integer, so it is turned back into a pointer
    // by way of uintptr_t. The record belongs to the sender, hence the copies that follow.
    const auto* record = reinterpret_cast<const Collision*>(uintptr_t(data.payload.raw));
    recorder.lastCollision = *record;
    recorder.lastPoints.clear();
    // The contacts form a linked list. A record without points has a null head, and lastPoints is
    // then left empty, since it was cleared just before.
    for (const ContactPoint* point = record->contacts; point != nullptr; point = point->next)
        recorder.lastPoints.push_back(*point);
    // The side shows whose view the record gives: 0 for the first actor of the pair, 1 for the
    // second, which gets the flipped record.
    recorder.Note(Name, Format("side %d", int(record->flipped)));
}

void OnJointBreak(EventRecorder& recorder, MessageData&) { recorder.Note("OnJointBreak", ""); }
// The message carries a pointer to the velocity; it is copied here so that the list doesn't depend
// on how long the sender keeps it.
void OnVelocityChange(EventRecorder& recorder, MessageData& data) { recorder.velocities.push_back(*static_cast<const Vector3f*>(data.GetPointer())); }
// Does nothing on purpose: being registered is what counts, since the controller hit report keeps
// a hit only for an object that has a handler for this message.
void OnControllerHit(EventRecorder&, MessageData&) {}

// Named arrays, because a string literal can't be a template argument while an array with static
// storage can.
constexpr char kEnter[] = "OnTriggerEnter";
constexpr char kStay[] = "OnTriggerStay";
constexpr char kExit[] = "OnTriggerExit";
constexpr char kCollisionEnter[] = "OnCollisionEnter";
constexpr char kCollisionStay[] = "OnCollisionStay";
constexpr char kCollisionExit[] = "OnCollisionExit";

// A component owning a kit joint, as the joint components the engine lacks do.
class TestJoint : public Norva::Component, public Joint
{
    NORVA_DECLARE_OBJECT(TestJoint, Norva::Component)
public:
    TestJoint(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}
    ~TestJoint() override
    {
        // The component owns the kit joint and releases it when destroyed. The pointer stays null
        // until a test sets it, so a component that never got a joint is destroyed without a
        // release.
        if (kit != nullptr)
            kit->release();
    }
    int32_t GetJointInstanceID() const override { return GetInstanceID(); }
    physx::PxJoint* GetKitJoint() const override { return kit; }
    physx::PxJoint* kit = nullptr;
};
} // namespace

NORVA_IMPLEMENT_OBJECT(TestJoint)
NORVA_IMPLEMENT_OBJECT_FACTORY(TestJoint)

// An upright capsule collider: its height goes to its kit shape as the
// capsule kinds do; it counts its recreations.
class TestCapsule : public Collider
{
    NORVA_DECLARE_OBJECT(TestCapsule, Collider)
public:
    TestCapsule(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}
    void SetCapsuleHeight(float value) override
    {
        height = value;
        // Direction 1 is the y axis. The stored height is the full height with both end caps; the
        // shape is given the cylinder part, so height 3 with radius 0.5 gives 3 - 2 * 0.5 = 2, a
        // half height of 1.
        ApplyCapsuleShapeHeight(radius, height, 1);
    }
    // Builds no shape: it counts the calls, so a test can tell whether a recreate message got
    // through to the collider.
    void Create(Rigidbody*) override { ++created; }
    float radius = 0.5f;
    float height = 1.0f;
    int created = 0;
};

NORVA_IMPLEMENT_OBJECT(TestCapsule)
NORVA_IMPLEMENT_OBJECT_FACTORY(TestCapsule)

void EventRecorder::InitializeClass()
{
    // Each handler is registered with the parameter type taken from the message itself, so the two
    // can't disagree. The three trigger handlers share one template and differ in the name they
    // write; the collision handlers do likewise.
    RegisterMessageHandler<EventRecorder, &OnTrigger<kEnter>>(Messages::kOnTriggerEnter, Messages::kOnTriggerEnter.parameterType);
    RegisterMessageHandler<EventRecorder, &OnTrigger<kStay>>(Messages::kOnTriggerStay, Messages::kOnTriggerStay.parameterType);
    RegisterMessageHandler<EventRecorder, &OnTrigger<kExit>>(Messages::kOnTriggerExit, Messages::kOnTriggerExit.parameterType);
    RegisterMessageHandler<EventRecorder, &OnCollision<kCollisionEnter>>(Messages::kOnCollisionEnter, Messages::kOnCollisionEnter.parameterType);
    RegisterMessageHandler<EventRecorder, &OnCollision<kCollisionStay>>(Messages::kOnCollisionStay, Messages::kOnCollisionStay.parameterType);
    RegisterMessageHandler<EventRecorder, &OnCollision<kCollisionExit>>(Messages::kOnCollisionExit, Messages::kOnCollisionExit.parameterType);
    RegisterMessageHandler<EventRecorder, &OnJointBreak>(Messages::kOnJointBreak, Messages::kOnJointBreak.parameterType);
    RegisterMessageHandler<EventRecorder, &OnVelocityChange>(Messages::kOnDidVelocityChange, Messages::kOnDidVelocityChange.parameterType);
    RegisterMessageHandler<EventRecorder, &OnControllerHit>(Messages::kOnControllerColliderHit, Messages::kOnControllerColliderHit.parameterType);
}

namespace
{
NativeClassRegistrar s_EventRecorderRegistrar([] {
    // The strings are the names the tests pass to AddComponent, so a change here must be made
    // there too. Only EventRecorder has handlers to register, so only it passes an
    // InitializeClass.
    TypeRegistry::RegisterType(MakeTypeDescriptor<EventRecorder>(2701, "EventRecorder", "", &EventRecorder::InitializeClass));
    TypeRegistry::RegisterType(MakeTypeDescriptor<TestJoint>(2702, "TestJoint", ""));
    TypeRegistry::RegisterType(MakeTypeDescriptor<TestCapsule>(2703, "TestCapsule", ""));
});

// Fixture for tests that read the message log. Gravity is off by default, so bodies stay where
// they are put and an overlap changes only when a test moves something.
class PhysicsEventsTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        // The base goes first, as it sets up the physics that Manager() is then used on. Gravity
        // is zeroed on each SetUp, so a test that calls SetUp in a loop must set its own gravity
        // inside the loop.
        PhysicsTest::SetUp();
        Received().clear();
        Manager().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    }
    void TearDown() override
    {
        // Puts back the usual gravity while the base's physics is still up, so tests of other
        // fixtures don't inherit the zero.
        Manager().SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
        PhysicsTest::TearDown();
    }

    EventRecorder* Record(GameObject& gameObject, bool wantsStay = false)
    {
        auto* recorder = static_cast<EventRecorder*>(AddComponent(gameObject, "EventRecorder", nullptr));
        recorder->wantsStay = wantsStay;
        // The flag is set after the component was added, so the object's message mask has to be
        // gathered again; otherwise stay messages would not be asked for.
        gameObject.UpdateSupportedMessages();
        return recorder;
    }
    Lines StepAndTake()
    {
        // Lines from setup or from earlier steps are dropped first, so the result holds what this
        // one step delivered. It is returned as a copy and outlives the next clear.
        Received().clear();
        Step(1);
        return Received();
    }
    static void MoveTo(DoubleBody& body, const Vector3f& position)
    {
        // Moves the kit's actor and the transform together, so that neither keeps the old place.
        // The velocity is left alone: a moving body goes on moving unless the test zeroes it as
        // well.
        body.m_Actor->setGlobalPose(physx::PxTransform(ToKit(position)));
        body.m_GameObject->GetTransform()->SetPosition(position);
    }
};

TEST_F(PhysicsEventsTest, ATriggerGetsEnterAndExitAndStayOnlyWhenSomeoneWantsIt)
{
    for (bool wantsStay : {false, true})
    {
        // A trigger reaching from -1 to 1 on each axis. The body starts at x = 5 with half size
        // 0.25, so its near side at 4.75 is well clear and the first step must be silent.
        TestCollider* trigger = MakeStatic("Trigger", physx::PxBoxGeometry(physx::PxVec3(1, 1, 1)), Vector3f(0, 0, 0), physx::PxQuat(), true);
        trigger->UpdateLayer();
        Record(trigger->GetGameObject(), wantsStay);
        DoubleBody* body = MakeBody("Body", Vector3f(5, 0, 0), Vector3f(0.25f, 0.25f, 0.25f));
        Record(*body->m_GameObject);
        EXPECT_EQ(StepAndTake(), Lines{}) << wantsStay;
        MoveTo(*body, Vector3f(0, 0, 0));
        // Stay pairs hear their first stay in the step they entered.
        const Lines stayToo{"Trigger OnTriggerEnter Body", "Body OnTriggerEnter Trigger", "Trigger OnTriggerStay Body", "Body OnTriggerStay Trigger"};
        EXPECT_EQ(StepAndTake(), wantsStay ? stayToo : (Lines{"Trigger OnTriggerEnter Body", "Body OnTriggerEnter Trigger"})) << wantsStay;
        // An overlapping pair is kept in one of two lists: the stay list if someone wants stay
        // messages, otherwise the exit list, which is there so that leaving can still be reported.
        EXPECT_EQ(1u, (wantsStay ? Manager().GetTriggerStayPairs() : Manager().GetTriggerExitPairs()).size());
        // The body hasn't moved, so no second enter may come: the step gives stay lines, or
        // nothing at all when nobody asked for them.
        const Lines stay = StepAndTake();
        EXPECT_EQ(stay, wantsStay ? (Lines{"Trigger OnTriggerStay Body", "Body OnTriggerStay Trigger"}) : Lines{});
        MoveTo(*body, Vector3f(5, 0, 0));
        EXPECT_EQ(StepAndTake(), (Lines{"Trigger OnTriggerExit Body", "Body OnTriggerExit Trigger"})) << wantsStay;
        EXPECT_TRUE(Manager().GetTriggerStayPairs().empty());
        EXPECT_TRUE(Manager().GetTriggerExitPairs().empty());
        // Each case gets a scene of its own. The SetUp after the last case is matched by the
        // TearDown the test framework runs itself, so the two must stay in this order.
        TearDown();
        SetUp();
    }
}

TEST_F(PhysicsEventsTest, AColliderLeavingATriggerGetsExitOnlyWhileBothShapesExist)
{
    struct Case
    {
        bool shapeKept;
        Lines expected;
    };
    // With the shape kept, both sides hear the exit; with the shape gone, the pair is dropped
    // without a message. The stay list must end empty in both cases.
    const Case cases[] = {{true, {"Trigger OnTriggerExit Body", "Body OnTriggerExit Trigger"}}, {false, {}}};
    for (const Case& c : cases)
    {
        TestCollider* trigger = MakeStatic("Trigger", physx::PxBoxGeometry(physx::PxVec3(1, 1, 1)), Vector3f(0, 0, 0), physx::PxQuat(), true);
        Record(trigger->GetGameObject(), true);
        DoubleBody* body = MakeBody("Body", Vector3f(0, 0, 0), Vector3f(0.25f, 0.25f, 0.25f));
        Record(*body->m_GameObject);
        // A second body keeps the scene stepping once the first has left it.
        MakeBody("Other", Vector3f(50, 0, 0), Vector3f(0.25f, 0.25f, 0.25f));
        // This step takes the pair into the stay list. Its lines are of no interest here; the
        // assertion below makes sure there is a pair to leave.
        StepAndTake();
        ASSERT_EQ(1u, Manager().GetTriggerStayPairs().size());
        // Takes the actor out of the scene without moving it, so the overlap ends though both
        // poses are unchanged. The collider still refers to its shape, and that is what the two
        // cases vary.
        Scene().removeActor(*body->m_Actor);
        TestCollider* bodyCollider = static_cast<TestCollider*>(body->m_GameObject->QueryComponentByType(TypeOf<TestCollider>()));
        if (!c.shapeKept)
            bodyCollider->SetShape(nullptr);
        EXPECT_EQ(StepAndTake(), c.expected) << c.shapeKept;
        EXPECT_TRUE(Manager().GetTriggerStayPairs().empty()) << c.shapeKept;
        TearDown();
        SetUp();
    }
}

TEST_F(PhysicsEventsTest, ATriggerShapeOnAnActorWithASolidShapeLetsBodiesThroughAndIsHeard)
{
    struct Case
    {
        bool trigger;
        bool passesThrough;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}})
    {
        // A solid box far off and, at the origin, a second box of the same actor.
        TestCollider* mixed = MakeStatic("Mixed", physx::PxBoxGeometry(physx::PxVec3(1, 1, 1)), Vector3f(0, 0, 0));
        // The actor MakeStatic has just made is the last in the list, so this must be read before
        // another actor is made.
        physx::PxRigidActor* actor = m_Actors.back();
        actor->getShape(0)->setLocalPose(physx::PxTransform(physx::PxVec3(20, 0, 0)));
        physx::PxShape* second = actor->createShape(physx::PxBoxGeometry(physx::PxVec3(1, 1, 1)), *GetFallbackPhysicsMaterial());
        // Events get from a kit shape to its collider through userData. Both shapes name the same
        // collider here, so a trigger message from the second one arrives at "Mixed".
        second->userData = mixed;
        if (c.trigger)
            second->setFlag(physx::PxShapeFlag::eTRIGGER_SHAPE, true);
        Record(mixed->GetGameObject());
        DoubleBody* body = MakeBody("Body", Vector3f(0, 1.5f, 0), Vector3f(0.25f, 0.25f, 0.25f));
        // There is no gravity, so the speed stays at 5: 25 steps of 0.02 s cover 2.5 units and
        // take a body that is let through from 1.5 to about -1. A solid box stops it with its
        // centre near 1 + 0.25 = 1.25, above the limit of 1.1.
        body->m_Actor->setLinearVelocity(physx::PxVec3(0, -5, 0));
        Received().clear();
        Step(25);
        const float y = body->m_Actor->getGlobalPose().p.y;
        if (c.passesThrough)
            EXPECT_LT(y, 0.0f) << "the trigger pushed back";
        else
            EXPECT_GT(y, 1.1f) << "the solid box let the body in";
        const bool heard = std::find(Received().begin(), Received().end(), "Mixed OnTriggerEnter Body") != Received().end();
        EXPECT_EQ(c.trigger, heard);
        TearDown();
        SetUp();
    }
}

TEST_F(PhysicsEventsTest, AMeshShapeBesideAnotherShapeOfItsActorHoldsTheBodiesAndNamesItself)
{
    // One static actor: shape 0 a box far off (solid or a trigger), shape 1
    // an 8 x 8 triangle-mesh floor of its own collider; four boxes land.
    for (bool trigger : {false, true})
    {
        // Set inside the loop because the SetUp at the end of each round turns gravity off again.
        Manager().SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
        TestCollider* far = MakeStatic("FarBox", physx::PxBoxGeometry(physx::PxVec3(1, 1, 1)), Vector3f(0, 0, 0), physx::PxQuat(), trigger);
        physx::PxRigidActor* actor = m_Actors.back();
        actor->getShape(0)->setLocalPose(physx::PxTransform(physx::PxVec3(50, 0, 0)));
        // Two triangles make the square. Their corners are ordered so that the normals point up,
        // towards the falling boxes.
        Mesh* mesh = MakeMesh("FloorMesh", {{-4, 0, -4}, {4, 0, -4}, {4, 0, 4}, {-4, 0, 4}}, {0, 2, 1, 0, 3, 2});
        auto* kitMesh = static_cast<physx::PxTriangleMesh*>(GetIPhysics()->CreateMeshFromMesh(mesh, false, false, Matrix4x4f::identity, 0, 0.025f));
        ASSERT_NE(nullptr, kitMesh);
        TestCollider* floor = AddCollider(*MakeObject("MeshFloor", Vector3f(0, 0, 0)), ColliderShapeDescription::kMesh);
        physx::PxShape* floorShape = actor->createShape(physx::PxTriangleMeshGeometry(kitMesh), *GetFallbackPhysicsMaterial());
        // The second shape belongs to another collider than the actor's first. Contacts have to be
        // traced through the shape that was hit; going by the actor or by shape 0 would name
        // FarBox.
        floorShape->userData = floor;
        floor->SetShape(floorShape);
        // Reports are asked for on the far box too, so its silence further down means that it was
        // not named, and not merely that nobody listened to it.
        RequestContactReports(*far);
        RequestContactReports(*floor);
        Record(far->GetGameObject());
        Record(floor->GetGameObject());
        // The boxes start at x = -2.25, -0.75, 0.75 and 2.25. With a half size of 0.25 they don't
        // touch one another, and all of them land within the floor's -4 to 4.
        std::vector<DoubleBody*> landers;
        for (int i = 0; i < 4; ++i)
            landers.push_back(MakeBody(Format("Lander%d", i).c_str(), Vector3f(float(i) * 1.5f - 2.25f, 1.0f, 0), Vector3f(0.25f, 0.25f, 0.25f)));
        Received().clear();
        Step(100);
        for (DoubleBody* lander : landers)
            EXPECT_NEAR(0.25f, lander->m_Actor->getGlobalPose().p.y, 0.05f) << "the floor holds the box, trigger " << trigger;
        // One enter for each of the four boxes. The floor hears side 1 because it is the second
        // actor of the pair; the boxes have no recorder and add no lines.
        EXPECT_EQ(4, std::count(Received().begin(), Received().end(), "MeshFloor OnCollisionEnter side 1")) << trigger;
        for (const std::string& line : Received())
            EXPECT_EQ(std::string::npos, line.find("FarBox")) << line;
        // The test owns the mesh, and the shape on the actor uses it until the scene is torn down.
        // The release therefore comes after TearDown.
        physx::PxTriangleMesh* release = kitMesh;
        TearDown();
        release->release();
        SetUp();
    }
}

TEST_F(PhysicsEventsTest, ContactRecordsGoToBothSidesInTheirOrder)
{
    TestCollider* wall = MakeStatic("Wall", physx::PxBoxGeometry(physx::PxVec3(1, 1, 1)), Vector3f(0, 0, 0));
    Record(wall->GetGameObject());
    DoubleBody* body = MakeBody("Body", Vector3f(3, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    EventRecorder* bodyRecorder = Record(*body->m_GameObject);
    auto* bodyCollider = static_cast<Collider*>(body->m_GameObject->QueryComponentByType(TypeOf<TestCollider>()));

    struct Case
    {
        const char* name;
        physx::PxPairFlags events;
        bool withPoint;
        Lines expected;
    };
    // Found and persists in one pair make two records: the enter goes to both sides before the
    // stay goes to either. The lost case has no points, as there is no contact left to describe.
    const Case cases[] = {
        {"found and persists", physx::PxPairFlag::eNOTIFY_TOUCH_FOUND | physx::PxPairFlag::eNOTIFY_TOUCH_PERSISTS, true,
         {"Body OnCollisionEnter side 0", "Wall OnCollisionEnter side 1", "Body OnCollisionStay side 0", "Wall OnCollisionStay side 1"}},
        {"lost without points", physx::PxPairFlag::eNOTIFY_TOUCH_LOST, false, {"Body OnCollisionExit side 0", "Wall OnCollisionExit side 1"}},
    };
    for (const Case& c : cases)
    {
        // The pair is filled by hand and handed to the manager directly, so the records can be
        // checked without depending on what the solver would report.
        physx::PxContactStreamPoint point;
        point.position = physx::PxVec3(1, 0, 0);
        point.normal = physx::PxVec3(1, 0, 0);
        point.separation = -0.01f;
        point.impulse = 2.0f;
        physx::PxContactPairHeader header;
        header.actors[0] = body->m_Actor;
        header.actors[1] = wall->GetShape()->getActor();
        physx::PxContactPair pair;
        pair.shapes[0] = bodyCollider->GetShape();
        pair.shapes[1] = wall->GetShape();
        pair.events = c.events;
        // Marks the point's impulse as valid. The record sums impulse times normal: 2 * (1, 0, 0)
        // gives the 2 expected in impulse.x below.
        pair.flags = physx::PxContactPairFlag::eINTERNAL_HAS_IMPULSES;
        pair.points = c.withPoint ? &point : nullptr;
        pair.contactCount = c.withPoint ? 1 : 0;
        Received().clear();
        // Two stages: onContact turns the pair into records and sends nothing, then DeliverEvents
        // sends the messages and empties the list. The pair and the point are locals, so they have
        // to live until both calls are done.
        Manager().onContact(header, &pair, 1);
        Manager().DeliverEvents();
        EXPECT_EQ(Received(), c.expected) << c.name;
        // The static side has no body: its collider's game object heard it.
        EXPECT_EQ(nullptr, bodyRecorder->lastCollision.body1) << c.name;
        EXPECT_EQ(c.withPoint ? 2.0f : 0.0f, bodyRecorder->lastCollision.impulse.x) << c.name;
        EXPECT_EQ(c.withPoint ? 1u : 0u, bodyRecorder->lastPoints.size()) << c.name;
        EXPECT_TRUE(Manager().GetCollisions().empty());
    }
    // A removed actor, or a removed shape, gives no record.
    physx::PxContactPairHeader removed;
    removed.actors[0] = body->m_Actor;
    // The header flag says that the second actor is gone, so the whole header must be skipped;
    // actors[1] is not filled in here.
    removed.flags = physx::PxContactPairHeaderFlag::eREMOVED_ACTOR_1;
    physx::PxContactPair pair;
    pair.shapes[0] = bodyCollider->GetShape();
    pair.shapes[1] = wall->GetShape();
    pair.events = physx::PxPairFlag::eNOTIFY_TOUCH_LOST;
    Manager().onContact(removed, &pair, 1);
    physx::PxContactPairHeader alive;
    alive.actors[0] = body->m_Actor;
    // The header now carries no flag. The mark on the pair alone must be enough to drop it.
    pair.flags = physx::PxContactPairFlag::eREMOVED_SHAPE_1;
    Manager().onContact(alive, &pair, 1);
    // Checked without DeliverEvents, so it shows that onContact made no record, not that one was
    // made and then delivered.
    EXPECT_TRUE(Manager().GetCollisions().empty());
}

TEST_F(PhysicsEventsTest, TheKitReportsAStackedBoxFoundThenPersistingThenLost)
{
    Manager().SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    TestCollider* floor = MakeStatic("Floor", physx::PxBoxGeometry(physx::PxVec3(5, 0.5f, 5)), Vector3f(0, -0.5f, 0));
    RequestContactReports(*floor);
    Record(floor->GetGameObject());
    // The box's underside starts at 0.49 - 0.5 = -0.01, a hundredth inside the floor, so the first
    // step already finds the contact.
    DoubleBody* box = MakeBody("Box", Vector3f(0, 0.49f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    EventRecorder* boxRecorder = Record(*box->m_GameObject);
    EXPECT_EQ(StepAndTake(), (Lines{"Box OnCollisionEnter side 0", "Floor OnCollisionEnter side 1"}));
    EXPECT_GT(boxRecorder->lastCollision.impulse.y, 0.0f) << "the floor pushes the box up";
    ASSERT_FALSE(boxRecorder->lastPoints.empty());
    EXPECT_GT(boxRecorder->lastPoints[0].normal.y, 0.9f) << "from the floor to the box";
    // The second step finds the same pair still touching, so it is reported as a stay and not as a
    // new enter.
    EXPECT_EQ(StepAndTake(), (Lines{"Box OnCollisionStay side 0", "Floor OnCollisionStay side 1"}));
    MoveTo(*box, Vector3f(0, 5, 0));
    // MoveTo leaves the velocity as it was, so it is cleared here. At height 5 the box can't get
    // back to the floor within the step, and the pair is reported as lost.
    box->m_Actor->setLinearVelocity(physx::PxVec3(0, 0, 0));
    EXPECT_EQ(StepAndTake(), (Lines{"Box OnCollisionExit side 0", "Floor OnCollisionExit side 1"}));
}

TEST_F(PhysicsEventsTest, AStackThatFallsAsleepStopsStayingUntilItWakes)
{
    Manager().SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    TestCollider* floor = MakeStatic("Floor", physx::PxBoxGeometry(physx::PxVec3(5, 0.5f, 5)), Vector3f(0, -0.5f, 0));
    RequestContactReports(*floor);
    Record(floor->GetGameObject());
    // Centres at 0.5, 1.5 and 2.5 with half size 0.5: the boxes start face to face, with no drop
    // to settle from.
    std::vector<DoubleBody*> stack;
    for (int i = 0; i < 3; ++i)
        stack.push_back(MakeBody(Format("Box%d", i).c_str(), Vector3f(0, 0.5f + float(i), 0), Vector3f(0.5f, 0.5f, 0.5f)));
    for (DoubleBody* box : stack)
        Record(*box->m_GameObject);
    int steps = 0;
    // All three must be asleep at once. The limit of 300 steps turns a stack that never rests into
    // a failure instead of an endless loop.
    while (steps < 300 && !std::all_of(stack.begin(), stack.end(), [](DoubleBody* box) { return box->m_Actor->isSleeping(); }))
    {
        Step(1);
        ++steps;
    }
    ASSERT_LT(steps, 300) << "the stack never slept";
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(StepAndTake(), Lines{}) << "a sleeping stack stays in silence";
    // Woken, the touching pairs persist again; none is found anew.
    stack[0]->m_Actor->wakeUp();
    const Lines woken = StepAndTake();
    // The lowest box was woken, and its contact with the floor must be reported as a stay again.
    // No enter may appear, as the pairs were kept while the stack slept.
    EXPECT_NE(std::find(woken.begin(), woken.end(), "Box0 OnCollisionStay side 0"), woken.end());
    for (const std::string& line : woken)
        EXPECT_EQ(std::string::npos, line.find("Enter")) << line;
}

TEST_F(PhysicsEventsTest, ABrokenJointIsDestroyedAndHeardOnlyOnAnActiveObject)
{
    for (bool active : {true, false})
    {
        // Set for each round, since SetUp leaves gravity at zero and the joint would then carry no
        // load.
        Manager().SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
        DoubleBody* body = MakeBody("Hanging", Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f), 10.0f);
        Record(*body->m_GameObject);
        auto* joint = static_cast<TestJoint*>(AddComponent(*body->m_GameObject, "TestJoint", nullptr));
        // A null second actor ties the body to the world, so the joint alone holds it up.
        joint->kit = physx::PxFixedJointCreate(Physics(), body->m_Actor, physx::PxTransform(), nullptr, physx::PxTransform());
        ASSERT_NE(nullptr, joint->kit);
        // The cast matters. userData is a void pointer and Joint is the second base of TestJoint,
        // so its address differs from the component's; storing the component pointer would give
        // garbage when it is read back as a Joint.
        joint->kit->userData = static_cast<Joint*>(joint);
        // The body weighs 10 * 9.81 = 98.1, far above the limit of 1, so the joint breaks within
        // the three steps.
        joint->kit->setBreakForce(1.0f, 1.0f);
        // The id is read before the steps because the component is destroyed when the joint
        // breaks; after that only the id may be used to look for it.
        const InstanceID id = joint->GetInstanceID();
        // An inactive object hears nothing, but its broken joint must be destroyed all the same.
        if (!active)
            body->m_GameObject->SetActive(false);
        Received().clear();
        Step(3);
        EXPECT_EQ(Received(), active ? Lines{"Hanging OnJointBreak "} : Lines{}) << active;
        EXPECT_EQ(nullptr, FindObjectByInstanceID(id)) << "destroyed after its message";
        TearDown();
        SetUp();
    }
}

TEST_F(PhysicsEventsTest, FrozenAxesKeepTheTransformsCoordinateAndLoseTheirVelocity)
{
    DoubleBody* body = MakeBody("Frozen", Vector3f(0, 2, 0), Vector3f(0.5f, 0.5f, 0.5f));
    // Bit 4 freezes position y and 0x10 freezes rotation about x. The velocities set below have a
    // part along a frozen axis, which must vanish, and the x motion, which must remain.
    body->m_Constraints = 4 | 0x10;
    body->m_Actor->setLinearVelocity(physx::PxVec3(1, 5, 0));
    body->m_Actor->setAngularVelocity(physx::PxVec3(3, 0, 0));
    Step(1);
    const physx::PxTransform pose = body->m_Actor->getGlobalPose();
    EXPECT_FLOAT_EQ(2.0f, pose.p.y);
    EXPECT_GT(pose.p.x, 0.0f);
    EXPECT_EQ(0.0f, body->m_Actor->getLinearVelocity().y);
    // The kit reads a zero inertia as infinite, so torques can no longer turn the body about this
    // axis.
    EXPECT_EQ(0.0f, body->m_Actor->getMassSpaceInertiaTensor().x);
    EXPECT_NEAR(0.0f, body->m_Actor->getAngularVelocity().x, 1e-6f);
    // Once the axis is stiff, later steps leave the angular velocity alone.
    body->m_Actor->setAngularVelocity(physx::PxVec3(0, 0, 2));
    Step(1);
    EXPECT_NEAR(2.0f, body->m_Actor->getAngularVelocity().z, 1e-3f);
    EXPECT_EQ(0.0f, body->m_Actor->getMassSpaceInertiaTensor().x);
}

TEST_F(PhysicsEventsTest, ABodyWithFrozenRotationsRestsAndSleepsAsSoonAsAFreeOne)
{
    Manager().SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    MakeStatic("Floor", physx::PxBoxGeometry(physx::PxVec3(10, 0.5f, 10)), Vector3f(0, -0.5f, 0));
    // Both boxes start with their undersides 0.1 above the floor and six units apart, so they fall
    // alike and differ only in the constraints.
    DoubleBody* free = MakeBody("Free", Vector3f(-3, 0.6f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    DoubleBody* frozen = MakeBody("Upright", Vector3f(3, 0.6f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    // Rotation X and Z frozen, as a walking character's body is.
    frozen->m_Constraints = 0x10 | 0x40;
    // -1 stands for not asleep yet. The loop notes the first sleeping step of each body and ends
    // once both are known, or after 300 steps.
    int freeAsleep = -1, frozenAsleep = -1;
    for (int i = 0; i < 300 && (freeAsleep < 0 || frozenAsleep < 0); ++i)
    {
        Step(1);
        if (freeAsleep < 0 && free->m_Actor->isSleeping())
            freeAsleep = i;
        if (frozenAsleep < 0 && frozen->m_Actor->isSleeping())
            frozenAsleep = i;
    }
    ASSERT_GE(freeAsleep, 0);
    ASSERT_GE(frozenAsleep, 0) << "the constrained body never slept";
    // The constraints are applied around every step; if that kept waking the body, it would sleep
    // much later or not at all. Five steps of leeway allow for small differences in how the two
    // settle.
    EXPECT_LE(frozenAsleep, freeAsleep + 5);
    // Asleep it stays: the constraints leave a sleeping body alone.
    Step(50);
    EXPECT_TRUE(frozen->m_Actor->isSleeping());
    EXPECT_NEAR(0.5f, frozen->m_GameObject->GetTransform()->GetPosition().y, 0.02f);
}

TEST_F(PhysicsEventsTest, ABodyThatAsksHearsItsVelocityAfterEachStepItMoves)
{
    Manager().SetGravity(Vector3f(0.0f, -10.0f, 0.0f));
    DoubleBody* body = MakeBody("Falling", Vector3f(0, 10, 0), Vector3f(0.5f, 0.5f, 0.5f));
    EventRecorder* recorder = Record(*body->m_GameObject);
    Step(1);
    EXPECT_TRUE(recorder->velocities.empty()) << "it did not ask";
    recorder->wantsVelocity = true;
    // Without this the object would keep the mask from before the flag was set, and the next steps
    // would stay silent.
    body->m_GameObject->UpdateSupportedMessages();
    Step(2);
    ASSERT_EQ(2u, recorder->velocities.size());
    // Gravity adds -10 * 0.02 = -0.2 a step. The first step was not heard, so the two entries are
    // about -0.4 and -0.6.
    EXPECT_NEAR(-0.6f, recorder->velocities[1].y, 0.01f);
    EXPECT_FLOAT_EQ(body->m_Actor->getLinearVelocity().y, recorder->velocities[1].y);
}

TEST_F(PhysicsEventsTest, MassDistributionFollowsTheShapesAndTriggerOnlyBodiesGetUnitInertia)
{
    DoubleBody* body = MakeBody("Mass", Vector3f(0, 0, 0), Vector3f(1, 0.5f, 0.5f), 6.0f);
    body->m_Mass = 6.0f;
    // Works the inertia out from the shapes and m_Mass. By the formula below, x is 6 * (1 + 1) /
    // 12 = 1 and y is 6 * (4 + 1) / 12 = 2.5.
    UpdateBodyMassDistribution(*body);
    const physx::PxVec3 inertia = body->m_Actor->getMassSpaceInertiaTensor();
    // A 2 x 1 x 1 box of mass 6: m (b^2 + c^2) / 12 about each axis.
    EXPECT_NEAR(1.0f, inertia.x, 1e-4f);
    EXPECT_NEAR(2.5f, inertia.y, 1e-4f);
    EXPECT_FLOAT_EQ(6.0f, body->m_Actor->getMass());
    // Trigger shapes don't count towards the mass. With the only shape turned into a trigger
    // nothing is left to measure, so each axis gets an inertia of 1 instead of 0.
    body->m_Actor->getShape(0)->setFlag(physx::PxShapeFlag::eTRIGGER_SHAPE, true);
    UpdateBodyMassDistribution(*body);
    const physx::PxVec3 unit = body->m_Actor->getMassSpaceInertiaTensor();
    EXPECT_EQ(1.0f, unit.x);
    EXPECT_EQ(1.0f, unit.y);
    EXPECT_EQ(1.0f, unit.z);
}

TEST_F(PhysicsEventsTest, SettersRefuseRotationsOffUnitLengthAndValuesThatAreNotNumbers)
{
    DoubleBody* body = MakeBody("Set", Vector3f(1, 2, 3), Vector3f(0.5f, 0.5f, 0.5f));
    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* error;
    };
    // Comparisons with a NaN are false, so a check written as "too far from 1" would let it
    // through. That is why the cases cover it next to a plain wrong length.
    const float nan = std::nanf("");
    const Case cases[] = {
        {"length 2", [&] { SetBodyRotation(*body, Quaternionf(0, 0, 0, 2)); }, "Rotation quaternions must be unit length."},
        {"not a number", [&] { SetBodyRotation(*body, Quaternionf(nan, 0, 0, 1)); }, "Rotation quaternions must be unit length."},
        {"position", [&] { SetBodyPosition(*body, Vector3f(nan, 0, 0)); }, "Rigidbody position must be finite; the body is left as it was."},
        {"velocity", [&] { SetBodyVelocity(*body, Vector3f(0, INFINITY, 0)); }, "Rigidbody velocity must be finite; the body is left as it was."},
        {"spin", [&] { SetBodyAngularVelocity(*body, Vector3f(0, 0, nan)); }, "Rigidbody angular velocity must be finite; the body is left as it was."},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        c.call();
        // Exactly one message for each refused call, and it carries the body's instance id. The
        // same body serves all the cases, so a value that slipped through would also upset the
        // checks of the later ones.
        ASSERT_EQ(1u, log.Messages().size()) << c.name;
        EXPECT_EQ(c.error, log.Messages()[0].message) << c.name;
        EXPECT_EQ(body->m_InstanceID, log.Messages()[0].instanceID) << c.name;
        const physx::PxTransform pose = body->m_Actor->getGlobalPose();
        EXPECT_EQ(2.0f, pose.p.y) << c.name;
        EXPECT_EQ(1.0f, pose.q.w) << c.name;
        EXPECT_EQ(0.0f, body->m_Actor->getLinearVelocity().y) << c.name;
    }
    LogCapture quiet;
    // A length of 1.005 is near enough to 1 to be taken without a message, but it is normalised
    // before it reaches the actor.
    SetBodyRotation(*body, Quaternionf(0, 0, 0, 1.005f));
    EXPECT_TRUE(quiet.Messages().empty());
    EXPECT_NEAR(1.0f, body->m_Actor->getGlobalPose().q.w, 1e-6f) << "stored as a unit quaternion";
}

TEST_F(PhysicsEventsTest, ATeleportSuppressesInterpolationUntilTheNextStep)
{
    DoubleBody* body = MakeBody("Jumper", Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    body->m_Interpolation = Rigidbody::kInterpolate;
    // The test puts the body into the interpolation list by hand, so it must also take it out
    // again at the end, before the body goes away.
    Manager().GetInterpolatedBodies().push_back(body->m_InterpolationNode.node);
    SetBodyPosition(*body, Vector3f(10, 0, 0));
    // The actor moves at once, and the mark keeps interpolation from drawing the body somewhere
    // between the old place and the new one. The next step clears the mark.
    EXPECT_EQ(1, body->m_InterpolationNode.teleported);
    EXPECT_FLOAT_EQ(10.0f, body->m_Actor->getGlobalPose().p.x);
    Step(1);
    EXPECT_EQ(0, body->m_InterpolationNode.teleported);
    body->m_InterpolationNode.node.RemoveFromList();
}

TEST_F(PhysicsEventsTest, BoxExtentsArePositiveWithAFloorAndNegativeScaleQueuesTheWarning)
{
    struct Case
    {
        Vector3f scale;
        Vector3f extents;
        bool warns;
    };
    // The extent is half of size times scale without its sign: -2 gives 1 and a warning. A scale
    // of 0 is raised to the smallest extent, so the shape never gets a zero side, and it does not
    // warn.
    const Case cases[] = {
        {Vector3f(-2, 1, 1), Vector3f(1, 0.5f, 0.5f), true},
        {Vector3f(0, 1, 1), Vector3f(1.1920929e-7f, 0.5f, 0.5f), false},
        {Vector3f(1, 1, 1), Vector3f(0.5f, 0.5f, 0.5f), false},
    };
    for (const Case& c : cases)
    {
        TestCollider* box = MakeStatic("Box", physx::PxBoxGeometry(physx::PxVec3(0.5f, 0.5f, 0.5f)), Vector3f(0, 0, 0));
        box->GetGameObject().GetTransform()->SetLocalScale(c.scale);
        const Vector3f extents = box->GetBoxGlobalExtents(Vector3f(1, 1, 1), Vector3f(1, 1, 1));
        EXPECT_FLOAT_EQ(c.extents.x, extents.x);
        EXPECT_FLOAT_EQ(c.extents.y, extents.y);
        // The warning is put in a list and not logged at once. The step below writes it, which is
        // why the log capture starts only after this check.
        EXPECT_EQ(c.warns, box->GetDeferredWarning().node.IsInList());
        LogCapture log;
        Step(1);
        EXPECT_EQ(c.warns ? 1u : 0u, log.Count("BoxColliders does not support negative scale or size.")) << c.scale.x;
        TearDown();
        SetUp();
    }
}

TEST_F(PhysicsEventsTest, ACentreUnderAScaledTurnedParentLiesWhereTheTransformPutsIt)
{
    // A parent at (1, 2, 3), turned 90 degrees about y, scaled 2: the
    // child's centre (1, 0, 0) lies 2 along the parent's x, which is the
    // world's -z.
    GameObject* parent = MakeObject("Parent", Vector3f(1, 2, 3));
    parent->GetTransform()->SetRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    parent->GetTransform()->SetLocalScale(Vector3f(2, 2, 2));
    GameObject* child = MakeObject("Child", Vector3f(0, 0, 0), parent);
    // Parenting kept the child's world pose: it now takes the parent's.
    child->GetTransform()->SetLocalPosition(Vector3f(0, 0, 0));
    child->GetTransform()->SetLocalRotation(Quaternionf::Identity());
    child->GetTransform()->SetLocalScale(Vector3f(1, 1, 1));
    TestCollider* collider = AddCollider(*child, ColliderShapeDescription::kBox);
    const Vector3f centre = collider->GetGlobalCenter(Vector3f(1, 0, 0));
    // The centre (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2) and moved by (1, 2, 3),
    // which gives (1, 2, 1).
    EXPECT_NEAR(1.0f, centre.x, 1e-5f);
    EXPECT_NEAR(2.0f, centre.y, 1e-5f);
    EXPECT_NEAR(1.0f, centre.z, 1e-5f);
}

TEST(SphereSizeTest, TheLargestScaleComponentSizesTheSphere)
{
    // The result is a diameter: 2 * 0.5 * 6 = 6, with the sign of the scale ignored. A negative
    // radius counts as positive as well, and a zero scale gives 0, with no smallest size as boxes
    // and capsules have.
    EXPECT_FLOAT_EQ(6.0f, GetSphereGlobalSize(0.5f, Vector3f(1.0f, -6.0f, 2.0f)));
    EXPECT_FLOAT_EQ(2.0f, GetSphereGlobalSize(-1.0f, Vector3f(1.0f, 1.0f, 1.0f)));
    EXPECT_FLOAT_EQ(0.0f, GetSphereGlobalSize(1.0f, Vector3f(0.0f, 0.0f, 0.0f)));
}

TEST(CapsuleExtentsTest, TheSpheresFillShortCapsulesAndTheWidestCrossAxisScalesTheRadius)
{
    struct Case
    {
        float radius, height;
        int32_t direction;
        Vector3f scale;
        float expectedRadius, expectedLength;
    };
    // The radius takes the larger scale of the two cross axes, and the length is the scaled height
    // less two radii. Third case: 0.5 * 3 = 1.5 and 10 - 3 = 7. Fourth, lying along x: 0.5 * 2 = 1
    // and 4 * 1 - 2 = 2. The first leaves 1 - 1 = 0, which is raised to 0.00001.
    const Case cases[] = {
        {0.5f, 1.0f, 1, Vector3f(1, 1, 1), 0.5f, 0.00001f},
        {0.5f, 3.0f, 1, Vector3f(1, 1, 1), 0.5f, 2.0f},
        {0.5f, 10.0f, 1, Vector3f(2, 1, 3), 1.5f, 7.0f},
        {0.5f, 4.0f, 0, Vector3f(-1, 2, 1), 1.0f, 2.0f},
        {0.0f, 0.0f, 2, Vector3f(0, 0, 0), 0.00001f, 0.00001f},
    };
    for (const Case& c : cases)
    {
        const CapsuleExtents extents = GetCapsuleGlobalExtents(c.radius, c.height, c.direction, c.scale, Vector3f(1, 1, 1));
        EXPECT_FLOAT_EQ(c.expectedRadius, extents.radius) << c.radius << " " << c.height;
        EXPECT_FLOAT_EQ(c.expectedLength, extents.length) << c.radius << " " << c.height;
    }
}

TEST_F(PhysicsEventsTest, ACapsuleHeightResizesItsShapeAndItsBodysMassAndRecreationNeedsAnActiveEnabledCollider)
{
    DoubleBody* body = MakeBody("Capsule", Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f), 2.0f);
    body->m_Mass = 2.0f;
    auto* capsule = static_cast<TestCapsule*>(AddComponent(*body->m_GameObject, "TestCapsule", nullptr));
    // The box collider gives up its shape before the shape is detached, so it isn't left holding
    // one that is gone. The capsule then takes its place as the body's only shape.
    static_cast<Collider*>(body->m_GameObject->QueryComponentByType(TypeOf<TestCollider>()))->SetShape(nullptr);
    body->m_Actor->detachShape(*body->m_Actor->getShape(0));
    physx::PxShape* shape = body->m_Actor->createShape(physx::PxCapsuleGeometry(0.5f, 0.00001f), *GetFallbackPhysicsMaterial());
    shape->userData = capsule;
    capsule->SetShape(shape);
    // Gives the body the inertia of the short capsule, so that the value read next is a proper
    // starting point and not the one of the box.
    UpdateBodyMassDistribution(*body);
    const float before = body->m_Actor->getMassSpaceInertiaTensor().y;
    // Goes through the interface to the collider's own SetCapsuleHeight. The test doesn't update
    // the mass itself after this, so the changed inertia below shows that resizing does it.
    GetIPhysics()->SetCapsuleHeight(capsule, 3.0f);
    EXPECT_FLOAT_EQ(1.0f, shape->getGeometry().halfHeight) << "half of the cylinder length 2";
    EXPECT_FLOAT_EQ(0.5f, shape->getGeometry().radius);
    EXPECT_NE(before, body->m_Actor->getMassSpaceInertiaTensor().y) << "the longer capsule turns differently";

    MessageData data;
    body->m_GameObject->DispatchMessage(Messages::kForceRecreateCollider, data);
    // A count of exactly 1 also shows that neither adding the component nor changing its height
    // called Create.
    EXPECT_EQ(1, capsule->created);
    // A disabled collider ignores the message, so the count must stay where it was.
    capsule->SetEnabled(false);
    body->m_GameObject->DispatchMessage(Messages::kForceRecreateCollider, data);
    EXPECT_EQ(1, capsule->created);
}

TEST_F(PhysicsEventsTest, ALayerChangeRewritesTheLayerByteOfBothFilterDatas)
{
    TestCollider* collider = MakeStatic("Layered", physx::PxBoxGeometry(physx::PxVec3(0.5f, 0.5f, 0.5f)), Vector3f(0, 0, 0));
    // The low byte of word0 is the layer, 3 in both. The other words get different values, so that
    // a copy of too much from one filter data to the other would show.
    collider->GetShape()->setSimulationFilterData(physx::PxFilterData(0x1C03, 0, 7, 0));
    collider->GetShape()->setQueryFilterData(physx::PxFilterData(0x0003, 0, 9, 0));
    collider->GetGameObject().SetLayer(5);
    const physx::PxFilterData simulation = collider->GetShape()->getSimulationFilterData();
    const physx::PxFilterData query = collider->GetShape()->getQueryFilterData();
    EXPECT_EQ(0x1C05u, simulation.word0);
    // The query data had 0x0003 and now has the bits above the layer too: its word0 is taken over
    // whole from the simulation data. word2 stays separate, 7 and 9.
    EXPECT_EQ(0x1C05u, query.word0);
    EXPECT_EQ(7u, simulation.word2);
    EXPECT_EQ(9u, query.word2);
    // The collider's address is stored in two halves, the low 32 bits in word1 and the high 32
    // bits in word3. Here one half is checked on each filter data.
    const uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(collider));
    EXPECT_EQ(uint32_t(address), query.word1);
    EXPECT_EQ(uint32_t(address >> 32), simulation.word3);
}

TEST_F(PhysicsEventsTest, ControllersFilterByTheLayerMatrixAndHitsNeedAHandler)
{
    physx::PxControllerManager* controllers = GetControllerManager();
    ASSERT_NE(nullptr, controllers);
    GameObject* first = MakeObject("First", Vector3f(0, 0, 0));
    GameObject* second = MakeObject("Second", Vector3f(3, 0, 0));
    first->SetLayer(8);
    second->SetLayer(9);
    physx::PxCapsuleControllerDesc desc;
    desc.material = GetFallbackPhysicsMaterial();
    desc.reportCallback = &GetControllerHitReport();
    // userData holds the transform: the filter and the hit report get from a controller to its
    // game object, and so to its layer and handlers, through it.
    desc.userData = first->GetTransform();
    physx::PxController* a = controllers->createController(desc);
    desc.position = physx::PxExtendedVec3(3, 0, 0);
    desc.userData = second->GetTransform();
    physx::PxController* b = controllers->createController(desc);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_TRUE(GetControllerFilterCallback().filter(*a, *b));
    // Row 8 is the first controller's layer and bit 9 the second's. With this bit cleared the same
    // pair that passed above must be refused.
    Manager().GetLayerCollisionMatrix()[8] &= ~(1u << 9);
    EXPECT_FALSE(GetControllerFilterCallback().filter(*a, *b));

    // A reference to the report's own list, so hits added by later calls show up here. The list
    // outlasts the test and is cleared before use.
    std::vector<ControllerHitRecord>& hits = GetControllerHitReport().GetHits();
    hits.clear();
    physx::PxControllersHit hit;
    hit.controller = a;
    hit.other = b;
    hit.worldPos = physx::PxExtendedVec3(1.5, 0, 0);
    GetControllerHitReport().onControllerHit(hit);
    EXPECT_TRUE(hits.empty()) << "First has no OnControllerColliderHit handler";
    // The recorder brings the empty OnControllerHit handler with it, so the same hit that was
    // dropped above is now kept.
    Record(*first);
    GetControllerHitReport().onControllerHit(hit);
    ASSERT_EQ(1u, hits.size());
    EXPECT_EQ(second->GetTransform(), hits[0].hit);
    EXPECT_FLOAT_EQ(1.5f, hits[0].point.x);
    // The records point at transforms of this test's objects, so they are removed before those
    // objects go.
    hits.clear();
    a->release();
    b->release();
}

TEST_F(PhysicsEventsTest, ANewSceneGetsANewControllerManager)
{
    physx::PxControllerManager* before = GetControllerManager();
    ASSERT_NE(nullptr, before);
    EXPECT_EQ(&Scene(), &before->getScene());
    // Scene() must be asked again after this call, since the scene it gave before has been
    // replaced. The checks compare scenes and not manager addresses, because a new manager could
    // be given the old one's address.
    PhysicsManager::RecreateSceneIfEmpty();
    ASSERT_NE(nullptr, GetControllerManager());
    EXPECT_EQ(&Scene(), &GetControllerManager()->getScene()) << "made for the scene that replaced the empty one";
    EXPECT_EQ(0u, GetControllerManager()->getNbControllers());
}
} // namespace
