// The 3D physics script API through its internal calls: ray queries, the
// Collision each receiver of a collision message is handed, and managed
// scripts hearing trigger and collision messages in the fixed step.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Libraries/NorvaEngine/Physics.h"
#include "Libraries/NorvaEngine/PhysicsCalls.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/String.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/physics/PhysicsConversions.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/Runtime/physics/PhysicsTestSupport.h"

namespace PhysicsScripts
{
// Runs the 3D physics script API against a live physics world and checks what scripts get back.
// Listener scripts append a text line for each message they take to one static list, and collision
// listeners add the details of the collision to a second one. Both lists outlive a single test, so
// the fixture empties them during set-up. A static initialiser registers the listener classes, and
// a test then attaches them by name through the managed GameObject. Some tests call the queries or
// the collision conversion directly, while the last one runs whole player loop frames and reads
// the lists afterwards.
std::vector<std::string>& Heard()
{
    // Built on first use, so it doesn't depend on the order in which statics are initialised.
    // Callers get a reference and clear or extend the one shared list.
    static std::vector<std::string> s_Heard;
    return s_Heard;
}

// What a collision message handed over, as the receiver saw it.
struct Seen
{
    std::string receiver;
    NorvaEngine::Vector3 impulse;
    NorvaEngine::Vector3 relativeVelocity;
    NorvaEngine::Vector3 normal;
    // Both ids stay 0 when a collision carries no contacts, because they are filled from the first
    // contact alone.
    int32_t thisCollider = 0;
    int32_t otherCollider = 0;
    // Kept as a plain object pointer, to be compared by identity with the wrapper of a native
    // collider.
    trx::Object* collider = nullptr;
};

// Holds enter and stay messages alike, in order of arrival, so entries 0 and 1 are the first two
// collision messages since the list was last cleared.
std::vector<Seen>& Collisions()
{
    static std::vector<Seen> s_Collisions;
    return s_Collisions;
}

// Has no stay method, which is why the expected messages further down hold "Box OnTriggerStay
// Trigger" but no matching line for the trigger object.
class TriggerListener : public NorvaEngine::ManagedBehaviour
{
public:
    // Writes receiver, message and other object as one line, such as "Box OnTriggerEnter Trigger".
    // A null collider is written as "(null)" instead of being followed.
    void Note(const char* message, NorvaEngine::Collider* other)
    {
        Heard().push_back(trx::ToUtf8(get_gameObject()->get_name()) + " " + message + " " +
                          (other != nullptr ? trx::ToUtf8(other->get_gameObject()->get_name()) : std::string("(null)")));
    }
    void OnTriggerEnter(NorvaEngine::Collider* other) { Note("OnTriggerEnter", other); }
    void OnTriggerExit(NorvaEngine::Collider* other) { Note("OnTriggerExit", other); }
};

// Adds only the stay message. Enter and exit come from the parent, so a box carrying this script
// also shows that inherited message methods are found.
class StayListener : public TriggerListener
{
public:
    void OnTriggerStay(NorvaEngine::Collider* other) { Note("OnTriggerStay", other); }
};

class CollisionListener : public NorvaEngine::ManagedBehaviour
{
public:
    // Writes a short line without the other object's name, such as "Box OnCollisionEnter". Who was
    // hit is checked through the Seen entry, where the collider is kept by identity.
    void Note(const char* message, NorvaEngine::Collision* collision)
    {
        const std::string name = trx::ToUtf8(get_gameObject()->get_name());
        Heard().push_back(name + " " + message);
        Seen seen;
        seen.receiver = name;
        seen.impulse = collision->get_impulse();
        seen.relativeVelocity = collision->get_relativeVelocity();
        seen.collider = reinterpret_cast<trx::Object*>(collision->get_collider());
        // The first contact is read only when there is one, as element 0 of an empty array must
        // not be touched.
        if (collision->get_contacts()->Length() > 0)
        {
            // The reference points into the collision's own array, so the values are copied into
            // the entry and the reference is not kept.
            const NorvaEngine::ContactPoint& first = collision->get_contacts()->Data()[0];
            seen.normal = first.m_Normal;
            seen.thisCollider = first.m_ThisColliderInstanceID;
            seen.otherCollider = first.m_OtherColliderInstanceID;
        }
        Collisions().push_back(seen);
    }
    void OnCollisionEnter(NorvaEngine::Collision* collision) { Note("OnCollisionEnter", collision); }
    void OnCollisionStay(NorvaEngine::Collision* collision) { Note("OnCollisionStay", collision); }
};

// The namespace "Physics" and the class names given here are the pair that AddScript passes to
// TestClass, so the two must stay in step. StayListener lists just its own method and names
// TriggerListener as its parent.
void Register()
{
    const char* image = TestScripts::kTestScriptsImage;
    trx::RegisterClass<TriggerListener>(image, "Physics", "TriggerListener")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Method("OnTriggerEnter", &TriggerListener::OnTriggerEnter)
        .Method("OnTriggerExit", &TriggerListener::OnTriggerExit);
    trx::RegisterClass<StayListener>(image, "Physics", "StayListener").Parent<TriggerListener>().Method("OnTriggerStay", &StayListener::OnTriggerStay);
    trx::RegisterClass<CollisionListener>(image, "Physics", "CollisionListener")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Method("OnCollisionEnter", &CollisionListener::OnCollisionEnter)
        .Method("OnCollisionStay", &CollisionListener::OnCollisionStay);
}
// The constant exists for its initialiser, which hands Register over while the program's statics
// are set up.
const bool kRegistered = trx::AddImageRegistration(&Register);
} // namespace PhysicsScripts

namespace
{
using PhysicsScripts::Collisions;
using PhysicsScripts::Heard;
using NorvaEngine::Physics;

class Physics3DApiTest : public EngineApiTest, public PhysicsWorld
{
protected:
    // The engine comes up before the physics world and TearDown undoes them in reverse, so physics
    // always runs inside a started engine.
    void SetUp() override
    {
        EngineApiTest::SetUp();
        SetUpPhysics();
        Heard().clear();
        Collisions().clear();
    }
    void TearDown() override
    {
        TearDownPhysics();
        EngineApiTest::TearDown();
    }
    // Adds the script through the managed GameObject, the way a script would, and refreshes the
    // supported messages afterwards so that they take the new component into account.
    void AddScript(GameObject& gameObject, const char* name)
    {
        auto* managed = reinterpret_cast<NorvaEngine::GameObject*>(GetManagedWrapper(&gameObject));
        managed->AddComponent(trx::GetTypeObject(TestClass("Physics", name)));
        gameObject.UpdateSupportedMessages();
    }
    // Wrappers stand for their native objects in these tests: a result is right when it is the
    // very same pointer that this returns for the expected object.
    static trx::Object* Wrapper(Object* object) { return GetManagedWrapper(object); }
};

constexpr NorvaEngine::Vector3 kOrigin{0.0f, 0.0f, 0.0f};
constexpr NorvaEngine::Vector3 kRight{1.0f, 0.0f, 0.0f};

TEST_F(Physics3DApiTest, AZeroDirectionAnswersWithoutAQueryAndAMissClearsOnlyTheCollider)
{
    // PhysX boxes take half extents, so this one spans x from 2 to 4 and a ray from the origin
    // along x meets it at distance 2.
    MakeStatic("Box", physx::PxBoxGeometry(physx::PxVec3(1, 1, 1)), Vector3f(3, 0, 0));
    const NorvaEngine::Vector3 zero{0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(Physics::Raycast(kOrigin, zero));
    // A direction this short counts as zero too. The answer is an empty array and not null, so a
    // script can loop over it unchecked.
    trx::Array<NorvaEngine::RaycastHit>* none = Physics::RaycastAllOrigin(kOrigin, NorvaEngine::Vector3{0.0f, 0.000001f, 0.0f});
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0, none->Length());

    // The hit is filled with marker values first, so that the miss below shows which fields it
    // writes: the collider is cleared, while distance 7 and face 4 stay.
    NorvaEngine::RaycastHit hit;
    hit.m_Distance = 7.0f;
    hit.m_FaceID = 4;
    // Any wrapper will do here, since only a non-null pointer is needed and nothing is called on
    // it.
    hit.m_Collider = reinterpret_cast<NorvaEngine::Collider*>(Wrapper(PhysicsWorld::m_Manager));
    EXPECT_FALSE(Physics::RaycastHitInfo(kOrigin, NorvaEngine::Vector3{-1.0f, 0.0f, 0.0f}, hit));
    EXPECT_EQ(nullptr, hit.m_Collider);
    EXPECT_EQ(7.0f, hit.m_Distance);
    EXPECT_EQ(4, hit.m_FaceID);

    // The direction need not be a unit one.
    EXPECT_TRUE(Physics::RaycastHitInfo(kOrigin, NorvaEngine::Vector3{10.0f, 0.0f, 0.0f}, hit));
    // The distance is in world units and not in multiples of the direction: a direction of length
    // 10 still gives 2, not 0.2.
    EXPECT_NEAR(2.0f, hit.get_distance(), 1e-4f);
    EXPECT_TRUE(Physics::RaycastRay(NorvaEngine::Ray{kOrigin, kRight}));
    // The near face lies at 2, beyond the reach of 1.5.
    EXPECT_FALSE(Physics::RaycastDistance(kOrigin, kRight, 1.5f));
    EXPECT_FALSE(Physics::RaycastMasked(kOrigin, kRight, INFINITY, ~1)) << "the box is on layer 0";
}

TEST_F(Physics3DApiTest, RaysSkipTheBoxTheyStartInAndTriggersAsAsked)
{
    // Along x the three shapes span -1 to 1, 4.5 to 5.5 and 9.5 to 10.5, so the ray starts inside
    // the first and would meet the trigger before the ball.
    TestCollider* inside = MakeStatic("Inside", physx::PxBoxGeometry(physx::PxVec3(1, 1, 1)), Vector3f(0, 0, 0));
    TestCollider* trigger = MakeStatic("Trigger", physx::PxBoxGeometry(physx::PxVec3(0.5f, 0.5f, 0.5f)), Vector3f(5, 0, 0), physx::PxQuat(), true);
    TestCollider* ball = MakeStatic("Ball", physx::PxSphereGeometry(0.5f), Vector3f(10, 0, 0));
    NorvaEngine::RaycastHit hit;
    // The mask -5 has every bit set but bit 2, so layer 0 stays in the query.
    ASSERT_TRUE(Physics::RaycastNearest(kOrigin, kRight, hit, INFINITY, -5, NorvaEngine::kQueryTriggerInteractionCollide));
    EXPECT_EQ(Wrapper(trigger), reinterpret_cast<trx::Object*>(hit.get_collider()));
    ASSERT_TRUE(Physics::RaycastNearest(kOrigin, kRight, hit, INFINITY, -5, NorvaEngine::kQueryTriggerInteractionIgnore));
    EXPECT_EQ(Wrapper(ball), reinterpret_cast<trx::Object*>(hit.get_collider()));
    EXPECT_EQ(-1, hit.m_FaceID) << "a sphere has no faces";
    // The ball's centre at 10 less its radius of 0.5.
    EXPECT_NEAR(9.5f, hit.get_distance(), 1e-4f);

    // The query for all hits follows the same rules as the nearest one: with triggers ignored and
    // the enclosing box skipped, the ball alone is left.
    trx::Array<NorvaEngine::RaycastHit>* all = Physics::RaycastAllTest(kOrigin, kRight, INFINITY, -5, NorvaEngine::kQueryTriggerInteractionIgnore);
    ASSERT_NE(nullptr, all);
    ASSERT_EQ(1, all->Length());
    EXPECT_EQ(Wrapper(ball), reinterpret_cast<trx::Object*>(all->Data()[0].get_collider()));
    for (int i = 0; i < all->Length(); ++i)
        EXPECT_NE(Wrapper(inside), reinterpret_cast<trx::Object*>(all->Data()[i].get_collider()));
    EXPECT_FALSE(Physics::RaycastTest(kOrigin, NorvaEngine::Vector3{0.0f, 1.0f, 0.0f}, INFINITY, -5, 0)) << "only the box the ray starts in lies above";
}

TEST_F(Physics3DApiTest, AColliderWithoutABodyHasNoAttachedRigidbodyAndANullOneRaises)
{
    TestCollider* collider = MakeStatic("Alone", physx::PxBoxGeometry(physx::PxVec3(1, 1, 1)), Vector3f(0, 0, 0));
    auto* managed = reinterpret_cast<NorvaEngine::Collider*>(Wrapper(collider));
    EXPECT_EQ(nullptr, managed->get_attachedRigidbody());
    // The call goes through the checked macro because calling a member function on a null pointer
    // directly would be undefined in C++.
    EXPECT_EQ("System.NullReferenceException", RaisedBy([] { NORVA_CHECKED_CALL(Collider, get_attachedRigidbody)(nullptr); }).className);
}

TEST_F(Physics3DApiTest, EachSideOfACollisionSeesTheOtherWithItsOwnColliderFirst)
{
    TestCollider* first = MakeStatic("First", physx::PxBoxGeometry(physx::PxVec3(1, 1, 1)), Vector3f(0, 0, 0));
    TestCollider* second = MakeStatic("Second", physx::PxBoxGeometry(physx::PxVec3(1, 1, 1)), Vector3f(5, 0, 0));
    // The record below only points at this contact, so it has to stay alive for as long as the
    // record is converted.
    ContactPoint point{first, second, Vector3f(1, 2, 3), Vector3f(0, 1, 0), -0.02f, nullptr};
    Collision record;
    record.collider0 = first;
    record.collider1 = second;
    record.impulse = Vector3f(0, 4, 0);
    record.relativeVelocity = Vector3f(1, 0, 0);
    record.contacts = &point;
    record.contactCount = 1;
    // One native record is converted once for each receiver. With side 0 the receiver is the first
    // collider and with side 1 the second, and only the flipped flag changes between the two.
    for (uint8_t side : {uint8_t(0), uint8_t(1)})
    {
        record.flipped = side;
        auto* managed = static_cast<NorvaEngine::Collision*>(GetIPhysics()->ConvertCollision(record));
        ASSERT_NE(nullptr, managed);
        EXPECT_EQ(Wrapper(side == 0 ? second : first), reinterpret_cast<trx::Object*>(managed->get_collider())) << int(side);
        EXPECT_EQ(nullptr, managed->get_rigidbody());
        // The impulse is the same for both receivers, unlike the velocity and the normal, which
        // change sign.
        EXPECT_EQ(4.0f, managed->get_impulse().y);
        // The recorded velocity of 1 along x is negated for side 0 and kept for side 1.
        EXPECT_EQ(side == 0 ? -1.0f : 1.0f, managed->get_relativeVelocity().x) << int(side);
        ASSERT_EQ(1, managed->get_contacts()->Length());
        const NorvaEngine::ContactPoint& contact = managed->get_contacts()->Data()[0];
        // The normal goes the other way round from the velocity: kept for side 0 and negated for
        // side 1.
        EXPECT_EQ(side == 0 ? 1.0f : -1.0f, contact.m_Normal.y) << int(side);
        EXPECT_EQ((side == 0 ? first : second)->GetInstanceID(), contact.m_ThisColliderInstanceID) << int(side);
        EXPECT_EQ((side == 0 ? second : first)->GetInstanceID(), contact.m_OtherColliderInstanceID) << int(side);
        EXPECT_EQ(-0.02f, contact.m_Separation);
        EXPECT_EQ(Wrapper(side == 0 ? second->GetGameObjectPtr() : first->GetGameObjectPtr()),
                  reinterpret_cast<trx::Object*>(managed->get_gameObject()));
        // Enumerated, the points come boxed, in order.
        trx::IEnumerator* points = managed->GetEnumerator();
        ASSERT_NE(nullptr, points);
        ASSERT_TRUE(points->MoveNext());
        trx::Object* boxed = points->get_Current();
        ASSERT_NE(nullptr, boxed);
        EXPECT_EQ(contact.m_Separation, static_cast<const NorvaEngine::ContactPoint*>(trx::UnboxValue(boxed))->m_Separation);
        EXPECT_FALSE(points->MoveNext());
    }
    // The record still has its flag at 1 from the last pass, which makes no difference here, as
    // only the missing array matters.
    auto* bare = static_cast<NorvaEngine::Collision*>(GetIPhysics()->ConvertCollision(record));
    ASSERT_NE(nullptr, bare);
    bare->m_Contacts = nullptr;
    EXPECT_EQ("System.NullReferenceException", RaisedBy([bare] { bare->GetEnumerator(); }).className) << "a collision without its array";
}

TEST_F(Physics3DApiTest, ScriptsOnABoxFallingThroughATriggerOntoAFloorHearEachMessageInTurn)
{
    // The floor's top is at y 0 and the trigger spans 1.25 to 1.75, so a box falling from 2.5
    // enters and leaves the trigger before it lands.
    TestCollider* floor = MakeStatic("Floor", physx::PxBoxGeometry(physx::PxVec3(5, 0.5f, 5)), Vector3f(0, -0.5f, 0));
    RequestContactReports(*floor);
    AddScript(floor->GetGameObject(), "CollisionListener");
    TestCollider* trigger = MakeStatic("Trigger", physx::PxBoxGeometry(physx::PxVec3(2, 0.25f, 2)), Vector3f(0, 1.5f, 0), physx::PxQuat(), true);
    AddScript(trigger->GetGameObject(), "TriggerListener");
    DoubleBody* box = MakeBody("Box", Vector3f(0, 2.5f, 0), Vector3f(0.25f, 0.25f, 0.25f));
    // The box carries two scripts, one for the trigger messages and one for the collisions, and
    // both write to the same list.
    AddScript(*box->m_GameObject, "StayListener");
    AddScript(*box->m_GameObject, "CollisionListener");
    auto* boxCollider = static_cast<Collider*>(box->m_GameObject->QueryComponentByType(TypeOf<TestCollider>()));

    // The whole player loop, one fixed step a frame: the messages reach the
    // scripts from the physics slots, not from a direct call of the step.
    // The player's own slots join the physics ones for this test only.
    const PlayerLoopCallbacks saved = GetPlayerLoopCallbacks();
    // Puts the callbacks back on every way out of the test, including the early return of a failed
    // assertion in the loop. It refers to the saved copy, which is declared earlier and therefore
    // destroyed later.
    struct Restore
    {
        const PlayerLoopCallbacks& table;
        ~Restore() { GetPlayerLoopCallbacks() = table; }
    } restore{saved};
    // Has to come after the copy is taken, or the restored table would keep these slots.
    RegisterPlayerLoopSlots();
    // 50 frames a second make each frame 0.02 s long, equal to the fixed step set next, so the 60
    // frames cover 1.2 s of simulated time.
    m_Time->SetCaptureFrameRate(50);
    m_Time->SetFixedDeltaTime(0.02f);
    std::vector<std::string> lines;
    for (int frame = 0; frame < 60; ++frame)
    {
        // Cleared each frame so that no line is gathered twice. The collision list is left to
        // grow, which keeps the first pair at its front.
        Heard().clear();
        const Raised raised = RaisedBy([&] { PlayerLoop(); });
        ASSERT_EQ("(nothing)", raised.className) << raised.message;
        for (const std::string& line : Heard())
            if (lines.empty() || lines.back() != line)
                lines.push_back(line);
    }
    const std::vector<std::string> expected = {
        "Trigger OnTriggerEnter Box", "Box OnTriggerEnter Trigger", "Box OnTriggerStay Trigger", "Trigger OnTriggerExit Box",
        "Box OnTriggerExit Trigger",  "Box OnCollisionEnter",       "Floor OnCollisionEnter",    "Box OnCollisionStay",
        "Floor OnCollisionStay"};
    // Stays repeat step by step; each other message comes once.
    std::vector<std::string> once;
    // On the floor, box and floor stays alternate, so dropping neighbouring repeats is not enough
    // and any stay seen before is skipped. A repeated enter or exit is kept, and would upset the
    // comparison if it fell among the first nine lines.
    for (const std::string& line : lines)
        if (once.empty() || line.find("Stay") == std::string::npos || std::find(once.begin(), once.end(), line) == once.end())
            once.push_back(line);
    // Without this check, resizing a shorter list would pad it with empty strings.
    ASSERT_GE(once.size(), expected.size());
    once.resize(expected.size());
    EXPECT_EQ(expected, once);

    // The first collision: both sides, the box first, each its own collider first.
    ASSERT_GE(Collisions().size(), 2u);
    const PhysicsScripts::Seen& onBox = Collisions()[0];
    const PhysicsScripts::Seen& onFloor = Collisions()[1];
    EXPECT_EQ("Box", onBox.receiver);
    EXPECT_GT(onBox.impulse.y, 0.0f);
    EXPECT_EQ(onBox.impulse.y, onFloor.impulse.y);
    EXPECT_GT(onBox.normal.y, 0.5f) << "from the floor to the box";
    EXPECT_EQ(-onBox.normal.y, onFloor.normal.y);
    EXPECT_EQ(-onBox.relativeVelocity.y, onFloor.relativeVelocity.y);
    EXPECT_EQ(boxCollider->GetInstanceID(), onBox.thisCollider);
    EXPECT_EQ(floor->GetInstanceID(), onFloor.thisCollider);
    EXPECT_EQ(Wrapper(floor), onBox.collider);
    EXPECT_EQ(Wrapper(boxCollider), onFloor.collider);
}
} // namespace
