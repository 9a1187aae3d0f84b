// Network views observing a rigid body: its pose and velocities go through
// the physics module, read on the sender and set on the receiver.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Platform/NetworkKit/BitStream.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/IPhysics.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/network/NetworkView.h"
#include "Runtime/physics/PhysicsBody.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Runtime/network/NetworkTestSupport.h"
#include "Tests/common/LogCapture.h"

using RakNet::BitStream;

// The rigid-body component lives outside this runtime; this stand-in takes
// its class ID (which nothing else registers) and keeps a body record.
class NetworkTestRigidbody : public Norva::Component
{
    NORVA_DECLARE_OBJECT(NetworkTestRigidbody, Norva::Component)
public:
    NetworkTestRigidbody(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}
    // The tests use only the address of this record, to tell the sender's body from the
    // receiver's. The fake physics module stores the pointer and never looks behind it.
    Rigidbody body;
};
NORVA_IMPLEMENT_OBJECT(NetworkTestRigidbody)
NORVA_IMPLEMENT_OBJECT_FACTORY(NetworkTestRigidbody)

namespace
{
// The name given here is the string that MakeBodyView passes to CreateGameObject, so the two must
// change together.
NativeClassRegistrar s_NetworkTestRigidbodyRegistrar(
    [] { TypeRegistry::RegisterType(MakeTypeDescriptor<NetworkTestRigidbody>(54, "NetworkTestRigidbody", "")); });

// SetUp installs this as the view's rigid-body lookup. The dynamic_cast makes a component of
// another type yield null rather than a pointer into the wrong object.
Rigidbody* BodyOfTestComponent(Object& component)
{
    auto* rigidbody = dynamic_cast<NetworkTestRigidbody*>(&component);
    return rigidbody != nullptr ? &rigidbody->body : nullptr;
}

// Keeps one state per body and records the body-state calls in order.
class FakeBodyPhysics final : public IPhysics
{
public:
    // The state is held by value, so a later change to current does not alter what an earlier call
    // recorded.
    struct Call
    {
        std::string name;
        Rigidbody* body;
        BodyState state;
    };
    // Every get is answered from this one state, whichever body is asked for, and a set does not
    // write to it. What the receiver sets therefore can't leak into the sender's next read.
    BodyState current;
    std::vector<Call> calls;

    void SetBodyState(Rigidbody* body, const BodyState& state) override { calls.push_back({"set", body, state}); }
    void GetBodyState(Rigidbody* body, BodyState& out) override
    {
        out = current;
        calls.push_back({"get", body, current});
    }

    // The overrides from here on give inert answers and record nothing, so calls counts body-state
    // gets and sets alone.
    bool OverlapBox(const Vector3f&, const Vector3f&, const Quaternionf&, int32_t, int32_t, OverlapCollector&) override { return false; }
    bool GetColliderShape(Collider*, ColliderShapeDescription&) override { return false; }
    void GetCollidersInChildren(GameObject*, bool, bool, dynamic_array<Collider*>&) override {}
    Vector3f GetBodyVelocity(Rigidbody*) override { return Vector3f(0, 0, 0); }
    Vector3f GetGravity() override { return Vector3f(0, -9.81f, 0); }
    bool IsKinematic(Rigidbody*) override { return false; }
    void SetCapsuleHeight(Collider*, float) override {}
    void* ConvertCollision(const Collision&) override { return nullptr; }
    int32_t GetColliderReference(Collider*) override { return 0; }
    int32_t GetMeshColliderMesh(Collider*) override { return 0; }
    void* CreateMeshFromMesh(Mesh*, bool, bool, const Matrix4x4f&, int32_t, float) override { return nullptr; }
    void CookMeshToBytes(Mesh*, bool, bool, bool, dynamic_array<uint8_t>&) override {}
    void ReleaseHeightField(void*) override {}
    void* CreateHeightField(const physx::PxHeightFieldDesc&) override { return nullptr; }
    void ReleaseTriangleMesh(void*) override {}
    void ReleaseConvexMesh(void*) override {}
    void* CreateMeshFromCookedData(bool, const void*, uint32_t) override { return nullptr; }
    void FreeCookedData(void*) override {}
};

BodyState MovingBody()
{
    BodyState state;
    state.position = Vector3f(1.5f, -2.25f, 3.0f);
    // A turn of 45 degrees about y: sin(22.5°) = 0.38268343 and cos(22.5°) = 0.92387953, which
    // keeps the quaternion at unit length.
    state.rotation = Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f);
    state.velocity = Vector3f(0.5f, 0.0f, -4.0f);
    state.angularVelocity = Vector3f(0.0f, 1.25f, 0.0f);
    return state;
}

// Rotations are compared component by component, so q and -q count as different although they
// describe the same turn, and a NaN in a rotation makes the result false even against itself.
bool SameState(const BodyState& a, const BodyState& b)
{
    return a.position == b.position && a.rotation.x == b.rotation.x && a.rotation.y == b.rotation.y && a.rotation.z == b.rotation.z &&
           a.rotation.w == b.rotation.w && a.velocity == b.velocity && a.angularVelocity == b.angularVelocity;
}

class NetworkRigidbodyStateTest : public NetworkTest
{
protected:
    using Call = FakeBodyPhysics::Call;

    void SetUp() override
    {
        NetworkTest::SetUp();
        // The module pointer refers to a member of this fixture, so TearDown has to reset it
        // before the fixture goes away.
        SetIPhysics(&m_Physics);
        NetworkView::SetRigidbodyLookup(&BodyOfTestComponent);
    }
    void TearDown() override
    {
        // The objects go first, while whatever module and lookup the test left installed are still
        // in place. A test may have replaced either with null, so both are reset below regardless.
        for (GameObject* object : m_Objects)
            DestroyObjectChecked(object);
        m_Objects.clear();
        NetworkView::SetRigidbodyLookup(nullptr);
        SetIPhysics(nullptr);
        NetworkTest::TearDown();
    }
    // An object with a rigid body and a reliable view observing it.
    NetworkView* MakeBodyView(const char* name)
    {
        // The trailing null ends the list of component names.
        GameObject* object = CreateGameObject(name, "Transform", "NetworkView", "NetworkTestRigidbody", nullptr);
        m_Objects.push_back(object);
        auto* view = object->QueryComponent<NetworkView>();
        view->SetObserved(PPtr<Norva::Component>(object->QueryComponent<NetworkTestRigidbody>()));
        // Sender and receiver carry the same ID. Transfer hands the stream directly to the
        // receiver, so the ID does not choose the target.
        view->SetViewID(NetworkViewID::Scene(1, 0));
        return view;
    }
    static Rigidbody* BodyOf(NetworkView& view) { return &view.GetGameObject().QueryComponent<NetworkTestRigidbody>()->body; }

    // Packs the sender's state against its last one; false when nothing is
    // to be sent. The receiver reads what was packed.
    bool Transfer(NetworkView& sender, NetworkView& receiver, uint8_t messageID)
    {
        BitStream stream;
        std::vector<uint8_t> packed;
        // When this returns false, m_LastSent is left alone. The next state is then compared with
        // the last one that was really sent, not with the one just held back.
        if (!sender.PackState(stream, &m_LastSent, &packed, messageID))
            return false;
        // What was just packed becomes the baseline for the next call.
        m_LastSent.swap(packed);
        uint8_t byte = 0;
        uint64_t time = 0;
        NetworkViewID id;
        // The header has to be consumed in this order, a byte, a 64-bit time, another byte and the
        // view ID, so that UnpackState starts at the state itself. EXPECT is used because ASSERT
        // can't be used in a function that returns a value.
        EXPECT_TRUE(stream.Read(byte) && stream.Read(time) && stream.Read(byte) && id.Read(stream));
        NetworkMessageInfo info;
        info.viewID = id;
        receiver.UnpackState(stream, info, messageID);
        return true;
    }
    std::vector<Call> Calls(const char* name) const
    {
        std::vector<Call> out;
        for (const FakeBodyPhysics::Call& call : m_Physics.calls)
            if (call.name == name)
                out.push_back(call);
        return out;
    }
    FakeBodyPhysics m_Physics;
    // Baseline shared by all transfers of a test. Tests that need a transfer to start without an
    // earlier state clear it first.
    std::vector<uint8_t> m_LastSent;
    std::vector<GameObject*> m_Objects;
};
} // namespace

TEST_F(NetworkRigidbodyStateTest, TheSenderReadsTheBodyAndTheReceiverSetsItsBodyToTheSameState)
{
    NetworkView* sender = MakeBodyView("Sender");
    NetworkView* receiver = MakeBodyView("Receiver");
    m_Physics.current = MovingBody();
    ASSERT_TRUE(Transfer(*sender, *receiver, kInitialStateMessage));
    // The sender only reads its body; the receiver only sets its own, once
    // the whole state is read.
    ASSERT_EQ(m_Physics.calls.size(), 2u);
    EXPECT_EQ(m_Physics.calls[0].name, "get");
    EXPECT_EQ(m_Physics.calls[0].body, BodyOf(*sender));
    EXPECT_EQ(m_Physics.calls[1].name, "set");
    EXPECT_EQ(m_Physics.calls[1].body, BodyOf(*receiver));
    EXPECT_TRUE(SameState(m_Physics.calls[1].state, MovingBody())) << "a full state carries the values as they are";
    EXPECT_TRUE(receiver->HasReceivedInitialState());
}

TEST_F(NetworkRigidbodyStateTest, ChangesBelowEachValuesPrecisionAreNotSentAndLargerOnesAre)
{
    NetworkView* sender = MakeBodyView("Sender");
    NetworkView* receiver = MakeBodyView("Receiver");
    m_Physics.current = MovingBody();
    ASSERT_TRUE(Transfer(*sender, *receiver, kInitialStateMessage));
    // The table is ordered: each row marked as sent stays applied for the rows after it. The small
    // steps are real changes in float, for example 0.000005 near -4 spans about 21 representable
    // values, so it is the packing that drops them and not rounding.
    const struct
    {
        const char* what;
        void (*change)(BodyState&);
        bool sent;
    } cases[] = {
        {"nothing", [](BodyState&) {}, false},
        {"position by 0.000005", [](BodyState& s) { s.position.x += 0.000005f; }, false},
        {"position by 0.001", [](BodyState& s) { s.position.y += 0.001f; }, true},
        {"rotation by 0.00005", [](BodyState& s) { s.rotation.w += 0.00005f; }, false},
        {"rotation by 0.001", [](BodyState& s) { s.rotation.y += 0.001f; }, true},
        {"velocity by 0.000005", [](BodyState& s) { s.velocity.z += 0.000005f; }, false},
        {"velocity by 0.5", [](BodyState& s) { s.velocity.z += 0.5f; }, true},
        {"angular velocity by 0.000005", [](BodyState& s) { s.angularVelocity.y += 0.000005f; }, false},
        {"angular velocity by 2", [](BodyState& s) { s.angularVelocity.x += 2.0f; }, true},
    };
    for (const auto& c : cases)
    {
        // Each case starts from the state last sent.
        m_Physics.current = MovingBody();
        // Rebuilds the baseline by replaying the earlier rows that were sent, stopping at the
        // current one. For "velocity by 0.5" that means position.y is -2.249 and rotation.y is
        // already raised by 0.001. The stop compares addresses, so both loops must iterate by
        // reference.
        for (const auto& earlier : cases)
            if (&earlier == &c)
                break;
            else if (earlier.sent)
                earlier.change(m_Physics.current);
        c.change(m_Physics.current);
        const BodyState expected = m_Physics.current;
        // Drops the previous row's calls so that the sets counted below belong to this row.
        m_Physics.calls.clear();
        EXPECT_EQ(Transfer(*sender, *receiver, kStateUpdateMessage), c.sent) << c.what;
        const std::vector<Call> sets = Calls("set");
        // A held-back change must cause no set at all. The assert also guards sets[0] below.
        ASSERT_EQ(sets.size(), c.sent ? 1u : 0u) << c.what;
        if (c.sent)
            EXPECT_TRUE(SameState(sets[0].state, expected)) << c.what << ": the unchanged values keep the last received ones";
    }
}

TEST_F(NetworkRigidbodyStateTest, AReceivedValueThatIsNotANumberNeverReachesTheBody)
{
    NetworkView* sender = MakeBodyView("Sender");
    NetworkView* receiver = MakeBodyView("Receiver");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different types and could not share one braced list.
    for (BodyState (*bad)(float) : {+[](float v) {
                                        BodyState s = MovingBody();
                                        s.position.x = v;
                                        return s;
                                    },
                                    +[](float v) {
                                        BodyState s = MovingBody();
                                        s.rotation.z = v;
                                        return s;
                                    },
                                    +[](float v) {
                                        BodyState s = MovingBody();
                                        s.angularVelocity.z = v;
                                        return s;
                                    }})
        for (float v : {nan, inf})
        {
            m_Physics.current = bad(v);
            m_Physics.calls.clear();
            // With an empty baseline each bad state goes out as an initial state, independent of
            // the one before.
            m_LastSent.clear();
            LogCapture log;
            // The sender still packs and sends the bad value; the refusal happens in the
            // receiver's UnpackState.
            ASSERT_TRUE(Transfer(*sender, *receiver, kInitialStateMessage));
            EXPECT_TRUE(Calls("set").empty());
            // The same receiver serves all six combinations and is expected to log in each one, so
            // this message is not limited to once per view.
            EXPECT_EQ(log.Count("holding a value that is not a finite number"), 1u);
        }
}

TEST_F(NetworkRigidbodyStateTest, WithoutThePhysicsModuleOrTheBodyNothingIsPackedAndTheViewSaysSoOnce)
{
    const struct
    {
        bool physics;
        bool lookup;
        const char* reason;
    } cases[] = {
        {false, true, "no 3D physics module is installed"},
        {true, false, "the body cannot be found"},
    };
    for (const auto& c : cases)
    {
        // The error is expected once per view, so each case needs views that have not reported
        // yet.
        NetworkView* sender = MakeBodyView("Sender");
        NetworkView* receiver = MakeBodyView("Receiver");
        // Exactly one of the two is missing in each case, which ties the logged reason to a single
        // cause.
        SetIPhysics(c.physics ? &m_Physics : nullptr);
        NetworkView::SetRigidbodyLookup(c.lookup ? &BodyOfTestComponent : nullptr);
        m_Physics.current = MovingBody();
        m_Physics.calls.clear();
        m_LastSent.clear();
        LogCapture log;
        EXPECT_FALSE(Transfer(*sender, *receiver, kInitialStateMessage)) << c.reason;
        // The second attempt shows that the error is not repeated. Transfer returns before it
        // reaches the receiver when nothing is packed, so the single entry counted below comes
        // from the sender.
        EXPECT_FALSE(Transfer(*sender, *receiver, kInitialStateMessage)) << c.reason;
        EXPECT_TRUE(m_Physics.calls.empty()) << c.reason;
        EXPECT_EQ(log.Count(c.reason), 1u) << "one error per view, however often it is packed";
        EXPECT_FALSE(log.Contains("is not supported")) << "a rigid body is a kind that has a packed form";

        // A state that arrives meanwhile is read as empty and sets nothing.
        BitStream empty;
        NetworkMessageInfo info;
        // Called directly, because Transfer never gets this far without a packed state.
        receiver->UnpackState(empty, info, kInitialStateMessage);
        EXPECT_TRUE(m_Physics.calls.empty()) << c.reason;
        // One entry from the sender's two attempts plus one from the receiver makes two.
        EXPECT_EQ(log.Count(c.reason), 2u) << "the receiving view says it once too";
    }
}
