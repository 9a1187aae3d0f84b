// The contact listener folds solver contacts into one record per collider
// pair and delivers the messages of a step after it, in one pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/physics2d/BoxCollider2D.h"
#include "Runtime/physics2d/CircleCollider2D.h"
#include "Runtime/physics2d/CollisionListener2D.h"
#include "Runtime/physics2d/PolygonCollider2D.h"
#include "Runtime/physics2d/solver/b2Body.h"
#include "Tests/Runtime/physics2d/Physics2DTestSupport.h"
#include "Tests/common/LogCapture.h"

// Records "<game object>:<message>:<other collider's game object>" for every
// 2D contact message its game object receives.
class ContactMessageRecorder : public Norva::Component
{
    NORVA_DECLARE_OBJECT(ContactMessageRecorder, Norva::Component)
public:
    ContactMessageRecorder(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}

    // All recorders append to this one list, so it also keeps the delivery order between different
    // game objects.
    static std::vector<std::string> s_Log;
    // Runs parallel to s_ViewReceivers: the same index gives a view and the name of the object
    // that received it. Only messages that carry a contact pair add to the two, so they can be
    // shorter than s_Log.
    static std::vector<Collision2DView> s_Views;
    static std::vector<std::string> s_ViewReceivers;
    // Run after each recorded message.
    static std::function<void(ContactMessageRecorder&)> s_Action;
};

NORVA_IMPLEMENT_OBJECT(ContactMessageRecorder)
NORVA_IMPLEMENT_OBJECT_FACTORY(ContactMessageRecorder)

std::vector<std::string> ContactMessageRecorder::s_Log;
std::vector<Collision2DView> ContactMessageRecorder::s_Views;
std::vector<std::string> ContactMessageRecorder::s_ViewReceivers;
std::function<void(ContactMessageRecorder&)> ContactMessageRecorder::s_Action;

namespace
{
// The message is a template argument, so every message gets a handler function of its own that
// knows its name without looking at the data.
template<const MessageRecord& Message>
void Record(ContactMessageRecorder& recorder, MessageData& data)
{
    std::string entry = recorder.GetGameObject().GetName() + std::string(":") + Message.name;
    // Messages reach the other collider in two ways: through a contact pair, from which a view for
    // the receiver is built, or through a plain object reference to the collider. A message with
    // neither is logged without a third part.
    if (const ContactPair2D* pair = GetMessageContactPair(data))
    {
        const Collision2DView view = GetCollision2DView(*pair);
        entry += std::string(":") + view.collider->GetGameObject().GetName();
        ContactMessageRecorder::s_Views.push_back(view);
        ContactMessageRecorder::s_ViewReceivers.push_back(recorder.GetGameObject().GetName());
    }
    else if (Object* other = data.GetObject())
        entry += std::string(":") + static_cast<Collider2D*>(other)->GetGameObject().GetName();
    ContactMessageRecorder::s_Log.push_back(entry);
    // The action comes last, so it can read the entry and view just stored, and a message whose
    // action changes the scene is still counted.
    if (ContactMessageRecorder::s_Action)
        ContactMessageRecorder::s_Action(recorder);
}

void InitializeRecorder()
{
    using namespace Messages;
    // The message is named twice, once to pick the handler and once to register it. The two must
    // agree, or the log would show one message under another's name.
    RegisterMessageHandler<ContactMessageRecorder, &Record<kOnCollisionEnter2D>>(kOnCollisionEnter2D, kOnCollisionEnter2D.parameterType);
    RegisterMessageHandler<ContactMessageRecorder, &Record<kOnCollisionStay2D>>(kOnCollisionStay2D, kOnCollisionStay2D.parameterType);
    RegisterMessageHandler<ContactMessageRecorder, &Record<kOnCollisionExit2D>>(kOnCollisionExit2D, kOnCollisionExit2D.parameterType);
    RegisterMessageHandler<ContactMessageRecorder, &Record<kOnTriggerEnter2D>>(kOnTriggerEnter2D, kOnTriggerEnter2D.parameterType);
    RegisterMessageHandler<ContactMessageRecorder, &Record<kOnTriggerStay2D>>(kOnTriggerStay2D, kOnTriggerStay2D.parameterType);
    RegisterMessageHandler<ContactMessageRecorder, &Record<kOnTriggerExit2D>>(kOnTriggerExit2D, kOnTriggerExit2D.parameterType);
}

void RegisterRecorderClass()
{
    // InitializeRecorder is handed over with the type, so the handlers belong to the class and not
    // to single instances.
    TypeRegistry::RegisterType(MakeTypeDescriptor<ContactMessageRecorder>(2400, "ContactMessageRecorder", "", &InitializeRecorder));
}

NativeClassRegistrar s_ContactRegistrar(&RegisterRecorderClass);

class ContactMessages2DTest : public Physics2DEngineTest
{
protected:
    void SetUp() override
    {
        Physics2DEngineTest::SetUp();
        // The lists are static and outlive a test, so what an earlier test left behind has to go
        // before the first step.
        ContactMessageRecorder::s_Log.clear();
        ContactMessageRecorder::s_Views.clear();
        ContactMessageRecorder::s_ViewReceivers.clear();
        ContactMessageRecorder::s_Action = nullptr;
    }
    void TearDown() override
    {
        // Actions capture locals of the test body by reference, and those are gone by now. The
        // action is dropped before the base class tears the scene down, so that no message sent on
        // the way can run it.
        ContactMessageRecorder::s_Action = nullptr;
        Physics2DEngineTest::TearDown();
    }

    // Gives the object a recorder but no collider or body, so a test chooses which objects hold
    // which and thereby how many recipients a pair has.
    GameObject* MakeRecorded(const char* name, const Vector3f& position, GameObject* parent = nullptr)
    {
        GameObject* gameObject = MakeObject(name, position, parent);
        AddComponent(*gameObject, "ContactMessageRecorder", nullptr);
        return gameObject;
    }
    BoxCollider2D* AddBox(GameObject& gameObject, const Vector2f& size = Vector2f(1.0f, 1.0f))
    {
        BoxCollider2D* box = static_cast<BoxCollider2D*>(AddComponent(gameObject, "BoxCollider2D", nullptr));
        box->SetSize(size);
        return box;
    }
    // A ground box 10 wide whose top is at y = 0.
    BoxCollider2D* MakeGround()
    {
        // The centre is at -0.5 and half the height is 0.5, which puts the top at 0. There is no
        // rigid body, so the ground stays put.
        return AddBox(*MakeRecorded("Ground", Vector3f(0.0f, -0.5f, 0.0f)), Vector2f(10.0f, 1.0f));
    }
    // The pass's messages in delivery order, which follows the solver's
    // fixture order of the pair.
    static std::vector<std::string> TakeOrderedLog()
    {
        std::vector<std::string> log;
        // The swap leaves the shared log empty, so each call returns just the messages since the
        // previous one.
        log.swap(ContactMessageRecorder::s_Log);
        return log;
    }
    // The same, sorted: for checks that do not depend on which side is A.
    static std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log = TakeOrderedLog();
        std::sort(log.begin(), log.end());
        return log;
    }
    // Returns the first view the named object received. The reference points into s_Views, so a
    // later message that makes the vector grow invalidates it.
    static const Collision2DView& ViewOf(const char* receiver)
    {
        for (size_t i = 0; i < ContactMessageRecorder::s_Views.size(); ++i)
        {
            if (ContactMessageRecorder::s_ViewReceivers[i] == receiver)
                return ContactMessageRecorder::s_Views[i];
        }
        // ADD_FAILURE does not leave the function, so something must still be returned. With no
        // views at all, at(0) throws instead of reading past the end.
        ADD_FAILURE() << "no view for " << receiver;
        return ContactMessageRecorder::s_Views.at(0);
    }
    static void StepUntilLogged(int limit)
    {
        // Stops after the first step that logs something, so that the enter messages are not mixed
        // with the stays of the following step. If nothing is logged within the limit, the
        // caller's comparison fails on the empty log.
        for (int i = 0; i < limit && ContactMessageRecorder::s_Log.empty(); ++i)
            Step(1);
    }
};

using Log = std::vector<std::string>;

TEST(ColliderPairKey, HashesInstanceIDsAsTheTableExpects)
{
    // Pins the hash to an exact value. The second check shows that the order of the two IDs
    // counts, so a pair must be looked up in the order it was stored under, or be put in one order
    // first.
    EXPECT_EQ(0xE40F8370u, HashColliderPair(1, 2));
    EXPECT_NE(HashColliderPair(1, 2), HashColliderPair(2, 1));
}

TEST_F(ContactMessages2DTest, ABoxLandingEntersOnceStaysAndNormalsFaceEachReceiver)
{
    MakeGround();
    // The box is 1 high, so its bottom starts at 0.6 - 0.5 = 0.1 above the ground. It has to fall
    // first and therefore lands with a downward velocity, which the checks below rely on.
    Rigidbody2D* body = AddBody(*MakeRecorded("Box", Vector3f(0.0f, 0.6f, 0.0f)));
    AddBox(body->GetGameObject());
    StepUntilLogged(60);
    // The body's game object holds both the body and the collider: one message each.
    EXPECT_EQ((Log{"Box:OnCollisionEnter2D:Ground", "Ground:OnCollisionEnter2D:Box"}), TakeLog()) ;
    ASSERT_EQ(2u, ContactMessageRecorder::s_Views.size());
    // Both references are used up before the next step, which records further views and may move
    // the vector's storage.
    const Collision2DView& box = ViewOf("Box");
    const Collision2DView& ground = ViewOf("Ground");
    // The view names the other side's rigid body: null for the box, because the ground has none,
    // and the box's body for the ground.
    EXPECT_EQ(nullptr, box.rigidbody);
    EXPECT_EQ(body, ground.rigidbody);
    // Each sees the normal pointing from the other towards itself and its own
    // velocity minus the other's.
    EXPECT_GT(box.normal.y, 0.9f);
    // Both receivers look at the same contact, so the values are mirrored: the ground sees the
    // box's normal and relative velocity with the sign turned.
    EXPECT_LT(ground.normal.y, -0.9f);
    EXPECT_FLOAT_EQ(-box.normal.y, ground.normal.y);
    EXPECT_LT(box.relativeVelocity.y, 0.0f);
    EXPECT_FLOAT_EQ(-box.relativeVelocity.y, ground.relativeVelocity.y);

    Step(1);
    EXPECT_EQ((Log{"Box:OnCollisionStay2D:Ground", "Ground:OnCollisionStay2D:Box"}), TakeLog());
}

TEST_F(ContactMessages2DTest, TouchingAndSeparatingBeforeTheMessagesGivesEnterThenExit)
{
    MakeGround();
    // The bottom is at 0.45 - 0.5 = -0.05, so the box overlaps the ground from the start and the
    // first solver step finds the contact.
    Rigidbody2D* body = AddBody(*MakeRecorded("Box", Vector3f(0.0f, 0.45f, 0.0f)));
    AddBox(body->GetGameObject());
    b2World& world = *GetPhysics2DSolverWorld();
    // The solver is stepped directly, since the messages must not go out between the touch and the
    // separation. The fixture's Step would deliver them after each step.
    world.Step(0.02f, 8, 3);
    // Lifts the box far above the ground, so that the second solver step ends the contact.
    body->GetBody()->SetTransform(b2Vec2(0.0f, 20.0f), 0.0f);
    world.Step(0.02f, 8, 3);
    GetCollisionListener2D()->SendMessages();
    Log log = TakeOrderedLog();
    ASSERT_EQ(4u, log.size());
    // Which receiver comes first depends on the solver's fixture order, but enters must precede
    // exits. Sorting each half on its own keeps that order under test; sorting the whole log would
    // hide it.
    std::sort(log.begin(), log.begin() + 2);
    std::sort(log.begin() + 2, log.end());
    EXPECT_EQ((Log{"Box:OnCollisionEnter2D:Ground", "Ground:OnCollisionEnter2D:Box", "Box:OnCollisionExit2D:Ground",
                   "Ground:OnCollisionExit2D:Box"}),
              log);
    // The pair is given up once its exit has been delivered.
    EXPECT_EQ(0u, GetCollisionListener2D()->GetPairCount());
}

TEST_F(ContactMessages2DTest, APolygonTouchingThroughTwoPiecesEntersAndExitsOnce)
{
    GameObject* ledge = MakeRecorded("Ledges", Vector3f(0.0f, 0.0f, 0.0f));
    PolygonCollider2D* polygon = static_cast<PolygonCollider2D*>(AddComponent(*ledge, "PolygonCollider2D", nullptr));
    polygon->GetPolygonForEdit().SetPathCount(2);
    // Two separate ledges, from x = -3 to -1 and from 1 to 3, both with their top at y = 0 and a
    // gap of 2 between them.
    const Vector2f left[] = {Vector2f(-3, -1), Vector2f(-1, -1), Vector2f(-1, 0), Vector2f(-3, 0)};
    const Vector2f right[] = {Vector2f(1, -1), Vector2f(3, -1), Vector2f(3, 0), Vector2f(1, 0)};
    Polygon2D::Path path(kMemTempAlloc);
    path.assign(left, left + 4);
    polygon->GetPolygonForEdit().SetPath(0, path);
    path.assign(right, right + 4);
    polygon->GetPolygonForEdit().SetPath(1, path);
    // The paths were changed directly in the polygon, so the collider is told to take them over.
    // The check that follows needs at least one fixture per ledge, as the test is about several
    // contacts in a single pair.
    polygon->RefreshPaths();
    ASSERT_GE(polygon->GetFixtures().size(), 2u);

    Rigidbody2D* body = AddBody(*MakeRecorded("Plank", Vector3f(0.0f, 0.3f, 0.0f)));
    // The plank reaches from x = -2.5 to 2.5 and so lies on both ledges, 1.5 on each. Its bottom
    // starts at 0.3 - 0.25 = 0.05 above them.
    AddBox(body->GetGameObject(), Vector2f(5.0f, 0.5f));
    Step(10);
    Log log = TakeOrderedLog();
    ASSERT_GE(log.size(), 2u);
    // Only the first two entries are in an order that depends on the solver. What follows may be
    // stays, whose number depends on the step in which the plank lands.
    std::sort(log.begin(), log.begin() + 2);
    EXPECT_EQ("Ledges:OnCollisionEnter2D:Plank", log[0]);
    EXPECT_EQ("Plank:OnCollisionEnter2D:Ledges", log[1]);
    // A second enter here would mean that the second ledge's contact was taken for a new pair.
    for (size_t i = 2; i < log.size(); ++i)
        EXPECT_EQ(std::string::npos, log[i].find("Enter")) << log[i];

    body->GetBody()->SetTransform(b2Vec2(0.0f, 20.0f), 0.0f);
    // Both ledges lose the plank in this step, yet each receiver gets one exit, because the pair
    // ends with its last contact.
    Step(1);
    EXPECT_EQ((Log{"Ledges:OnCollisionExit2D:Plank", "Plank:OnCollisionExit2D:Ledges"}), TakeLog());
}

TEST_F(ContactMessages2DTest, ATriggerOnABodysObjectIsMessagedOnceAndDisablingEndsSilently)
{
    // The zone has no rigid body and is no trigger itself. The flag on the ball alone is enough to
    // give both sides the trigger messages.
    AddBox(*MakeRecorded("Zone", Vector3f(0.0f, 0.0f, 0.0f)), Vector2f(4.0f, 4.0f));
    Rigidbody2D* body = AddBody(*MakeRecorded("Ball", Vector3f(0.0f, 0.0f, 0.0f)));
    // Without gravity the ball stays inside the zone, which as a trigger contact would not hold it
    // up.
    body->SetGravityScale(0.0f);
    CircleCollider2D* ball = static_cast<CircleCollider2D*>(AddComponent(body->GetGameObject(), "CircleCollider2D", nullptr));
    ball->SetIsTrigger(true);
    Step(1);
    EXPECT_EQ((Log{"Ball:OnTriggerEnter2D:Zone", "Zone:OnTriggerEnter2D:Ball"}), TakeLog());
    Step(1);
    EXPECT_EQ((Log{"Ball:OnTriggerStay2D:Zone", "Zone:OnTriggerStay2D:Ball"}), TakeLog());

    ball->SetEnabled(false);
    // Neither of the two steps may bring an exit: disabling the collider removes the pair without
    // a message, so code that counts enters against exits gets no exit here.
    Step(2);
    EXPECT_EQ(Log{}, TakeLog());
    EXPECT_EQ(0u, GetCollisionListener2D()->GetPairCount());
}

TEST_F(ContactMessages2DTest, SwitchingTheTriggerFlagWhileTouchingStaysInTheOtherFamily)
{
    MakeGround();
    Rigidbody2D* body = AddBody(*MakeRecorded("Box", Vector3f(0.0f, 0.45f, 0.0f)));
    BoxCollider2D* box = AddBox(body->GetGameObject());
    Step(1);
    EXPECT_EQ((Log{"Box:OnCollisionEnter2D:Ground", "Ground:OnCollisionEnter2D:Box"}), TakeLog());
    // Once the box is a trigger the ground no longer carries it. Gravity and the remaining
    // velocity are taken away so that it keeps touching for the rest of the test.
    body->SetGravityScale(0.0f);
    body->GetBody()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    box->SetIsTrigger(true);
    Step(1);
    // The pair outlives the switch: there is no collision exit and no trigger enter, and the next
    // message is a stay of the trigger family.
    EXPECT_EQ((Log{"Box:OnTriggerStay2D:Ground", "Ground:OnTriggerStay2D:Box"}), TakeLog());

    // A new offset that keeps it touching: stays only.
    box->SetOffset(Vector2f(0.1f, 0.0f));
    Step(1);
    EXPECT_EQ((Log{"Box:OnTriggerStay2D:Ground", "Ground:OnTriggerStay2D:Box"}), TakeLog());
}

TEST_F(ContactMessages2DTest, ARestingPairThatSleepsGetsNoStays)
{
    MakeGround();
    // The bottom lies exactly at y = 0, so the box rests from the start and can soon fall asleep.
    Rigidbody2D* body = AddBody(*MakeRecorded("Box", Vector3f(0.0f, 0.5f, 0.0f)));
    AddBox(body->GetGameObject());
    // The number of steps until sleep is the solver's matter, so the loop waits for it, with 400
    // steps as the limit. The assertion after it tells a body that never slept from one that did.
    for (int i = 0; i < 400 && body->GetBody()->IsAwake(); ++i)
        Step(1);
    ASSERT_FALSE(body->GetBody()->IsAwake());
    // Throws away the enters and stays of the settling, so that the next check sees the sleeping
    // steps alone.
    TakeLog();
    Step(3);
    EXPECT_EQ(Log{}, TakeLog());
    body->GetBody()->SetAwake(true);
    Step(1);
    // A stay and not an enter: the pair was kept while the body slept, only its messages paused.
    EXPECT_EQ((Log{"Box:OnCollisionStay2D:Ground", "Ground:OnCollisionStay2D:Box"}), TakeLog());
}

// The parameter is the value given to the change-stops-callbacks setting, so the same scene runs
// once with it off and once with it on.
class ChangeStopsCallbacksTest : public ContactMessages2DTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ChangeStopsCallbacksTest, DeactivatingThePartnerInTheFirstCallbackStopsTheRestOnlyWhenSet)
{
    Physics2DSettings& settings = InstallSettings();
    settings.SetChangeStopsCallbacks(GetParam());
    // Bodies and colliders on separate game objects: four recipients.
    Rigidbody2D* bodyA = AddBody(*MakeRecorded("BodyA", Vector3f(0.0f, 0.0f, 0.0f)));
    // The collider sits on a child object but belongs to the parent's body. Body and collider
    // objects are then both messaged, two on each side.
    GameObject* shapeA = MakeRecorded("ShapeA", Vector3f(0.0f, 0.0f, 0.0f), &bodyA->GetGameObject());
    AddBox(*shapeA);
    Rigidbody2D* bodyB = AddBody(*MakeRecorded("BodyB", Vector3f(0.5f, 0.0f, 0.0f)));
    GameObject* shapeB = MakeRecorded("ShapeB", Vector3f(0.5f, 0.0f, 0.0f), &bodyB->GetGameObject());
    // The boxes are 1 wide and stand at x = 0 and 0.5, so they overlap by half and touch in the
    // first step.
    AddBox(*shapeB);
    bodyA->SetGravityScale(0.0f);
    bodyB->SetGravityScale(0.0f);

    GameObject* firstPartner = nullptr;
    // The lambda runs inside the delivery pass and acts just once, with firstPartner serving as
    // the mark that it has.
    ContactMessageRecorder::s_Action = [&](ContactMessageRecorder& recorder) {
        if (firstPartner != nullptr)
            return;
        // The view of the current message was stored just before the action ran, so the last one
        // belongs to it.
        const Collision2DView& view = ContactMessageRecorder::s_Views.back();
        firstPartner = &view.collider->GetGameObject();
        (void)recorder;
        firstPartner->SetActive(false);
    };
    Step(1);
    const Log log = TakeLog();
    ASSERT_NE(nullptr, firstPartner);
    // With the setting on, the deactivation ends the delivery after the first message. With it
    // off, all four recipients are served, the deactivated object's included.
    EXPECT_EQ(GetParam() ? 1u : 4u, log.size());
}

INSTANTIATE_TEST_SUITE_P(Setting, ChangeStopsCallbacksTest, ::testing::Bool());
}

namespace
{
TEST_F(ContactMessages2DTest, ImmediateDestructionIsRefusedWhileMessagesAreDelivered)
{
    MakeGround();
    Rigidbody2D* body = AddBody(*MakeRecorded("Box", Vector3f(0.0f, 0.45f, 0.0f)));
    AddBox(body->GetGameObject());
    // The ID is kept instead of a pointer, so that asking whether the object still exists does not
    // touch an object that might be gone.
    const InstanceID boxID = body->GetGameObject().GetInstanceID();
    ContactMessageRecorder::s_Action = [&](ContactMessageRecorder& recorder) {
        // The destruction is tried from the ground's message and aimed at the box, the other side
        // of the pair being delivered.
        if (recorder.GetGameObject().GetName() == std::string("Ground"))
            DestroyObjectChecked(FindObjectByInstanceID(boxID, true));
    };
    // The capture has to exist before the step, as the refusal is logged during the delivery.
    LogCapture log;
    Step(1);
    EXPECT_TRUE(log.Contains("Destroying GameObjects immediately is not permitted during physics trigger/contact"));
    EXPECT_NE(nullptr, FindObjectByInstanceID(boxID, true));
    // The refused call does not cut the pass short: the box and the ground both get their message.
    EXPECT_EQ(2u, TakeLog().size());
}
}

namespace
{
// Four trigger boxes heaped at one point (triggers, so that they stay) make
// a pair for every two of them. Taking a collider away drops its own pairs
// and leaves the others; taking a body away drops the pairs made through it,
// although its collider now sits on the ground body.
TEST_F(ContactMessages2DTest, ACollidersOrBodysDepartureDropsItsOwnPairsOnly)
{
    std::vector<Rigidbody2D*> bodies;
    std::vector<BoxCollider2D*> boxes;
    for (int i = 0; i < 4; ++i)
    {
        bodies.push_back(AddBody(*MakeRecorded("Box", Vector3f(0.0f, 3.0f, 0.0f))));
        bodies.back()->SetGravityScale(0.0f);
        boxes.push_back(AddBox(bodies.back()->GetGameObject()));
        boxes.back()->SetIsTrigger(true);
    }
    Step(1);
    CollisionListener2D& listener = *GetCollisionListener2D();
    // Four boxes make 4 * 3 / 2 = 6 pairs.
    EXPECT_EQ(6u, listener.GetPairCount());

    boxes[0]->SetEnabled(false);
    Step(1);
    // Box 0 was part of three pairs, 0-1, 0-2 and 0-3. The pairs 1-2, 1-3 and 2-3 remain.
    EXPECT_EQ(3u, listener.GetPairCount());
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(nullptr, listener.FindPair(boxes[0], boxes[size_t(i)]));
    EXPECT_NE(nullptr, listener.FindPair(boxes[1], boxes[2]));

    // Only the body component goes, its game object and collider stay. The count is checked
    // without a step in between, so the pairs 1-2 and 1-3 must be dropped during the destruction
    // itself.
    DestroyObjectChecked(bodies[1]);
    EXPECT_EQ(1u, listener.GetPairCount());
    EXPECT_EQ(nullptr, listener.FindPair(boxes[1], boxes[2]));
    EXPECT_EQ(nullptr, listener.FindPair(boxes[1], boxes[3]));
    EXPECT_NE(nullptr, listener.FindPair(boxes[2], boxes[3]));

    // Here the collider itself is destroyed, which takes the last pair, 2-3, with it at once.
    DestroyObjectChecked(boxes[3]);
    EXPECT_EQ(0u, listener.GetPairCount());
    // Box 0 still has its body and its place, so enabling it makes a new pair with box 2 in the
    // next step. The earlier removal left nothing behind that prevents this.
    boxes[0]->SetEnabled(true);
    Step(1);
    EXPECT_NE(nullptr, listener.FindPair(boxes[0], boxes[2]));
}
}
