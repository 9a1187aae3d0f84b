// Script RPCs arriving at a network view: which script's method runs, the
// errors of methods that are missing, unmarked or declared otherwise, and
// the parameters as the method receives them.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Libraries/NorvaEngine/AttributeHelperEngine.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/Network.h"
#include "Platform/NetworkKit/StringCompressor.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/String.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/network/NetworkManager.h"
#include "Runtime/network/NetworkView.h"
#include "Runtime/network/StateSyncPacker.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Platform/NetworkKit/FakePeer.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/common/LogCapture.h"

namespace NetScripts
{
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

void Note(const char* who, trx::String* text, NorvaEngine::Vector3 where, NorvaEngine::NetworkMessageInfo info)
{
    char line[256];
    std::snprintf(line, sizeof(line), "%s %s (%.1f, %.1f, %.1f) from %d at %.3f", who, text != nullptr ? text->ToUtf8().c_str() : "(null)",
                  double(where.x), double(where.y), double(where.z), int(info.get_sender().index), info.get_timestamp());
    Calls().push_back(line);
}

class Greeter : public NorvaEngine::ManagedBehaviour
{
public:
    void Hello(trx::String* text, NorvaEngine::Vector3 where, NorvaEngine::NetworkMessageInfo info) { Note("Greeter", text, where, info); }
};

class Second : public NorvaEngine::ManagedBehaviour
{
public:
    void Hello(trx::String* text, NorvaEngine::Vector3 where, NorvaEngine::NetworkMessageInfo info) { Note("Second", text, where, info); }
};

// Declares the call with texts in an array, which a call cannot carry.
class Mismatch : public NorvaEngine::ManagedBehaviour
{
public:
    void Hello(trx::Array<trx::String*>*) { Calls().push_back("Mismatch"); }
};

class Unmarked : public NorvaEngine::ManagedBehaviour
{
public:
    void Hello(trx::String*, NorvaEngine::Vector3, NorvaEngine::NetworkMessageInfo) { Calls().push_back("Unmarked"); }
};

class Bystander : public NorvaEngine::ManagedBehaviour
{
};

class Adder : public NorvaEngine::ManagedBehaviour
{
public:
    void Sum(trx::Array<int32_t>* values, trx::Array<NorvaEngine::Vector3>* points)
    {
        int32_t total = 0;
        for (int32_t i = 0; i < values->Length(); ++i)
            total += values->Data()[i];
        char line[96];
        std::snprintf(line, sizeof(line), "Sum %d of %d, %d points, last x %.1f", int(total), int(values->Length()), int(points->Length()),
                      points->Length() > 0 ? double(points->Data()[points->Length() - 1].x) : 0.0);
        Calls().push_back(line);
    }
};

// Writes a state of each kind and says what it reads back.
class Synced : public NorvaEngine::ManagedBehaviour
{
public:
    void OnSerializeNetworkView(NorvaEngine::BitStream* stream, NorvaEngine::NetworkMessageInfo info)
    {
        bool flag = true;
        int32_t count = 7;
        float speed = 2.5f;
        NorvaEngine::Vector3 where{1, 2, 3};
        trx::String* text = trx::String::FromUtf8("state");
        NorvaEngine::NetworkViewID id{2, 5, 1};
        const bool reading = stream->get_isReading();
        if (reading)
        {
            flag = false;
            count = 0;
            speed = 0;
            where = {};
            text = nullptr;
            id = {};
        }
        stream->SerializeBool(flag);
        stream->SerializeInt(count);
        stream->SerializeFloat(speed);
        stream->SerializeVector3(where);
        stream->SerializeString(text);
        stream->SerializeViewID(id);
        if (!reading)
            return;
        char line[200];
        std::snprintf(line, sizeof(line), "read %s %d %.1f (%.1f, %.1f, %.1f) %s %s at %.1f", flag ? "true" : "false", int(count), double(speed),
                      double(where.x), double(where.y), double(where.z), text != nullptr ? text->ToUtf8().c_str() : "(null)",
                      id.ToString()->ToUtf8().c_str(), info.get_timestamp());
        Calls().push_back(line);
    }
};

void Register()
{
    const char* image = TestScripts::kTestScriptsImage;
    trx::RegisterClass<Synced>(image, "Net", "Synced")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Method("OnSerializeNetworkView", &Synced::OnSerializeNetworkView);
    const trx::AttributeUse rpc(trx::ClassOf<NorvaEngine::RPC>());
    trx::RegisterClass<Greeter>(image, "Net", "Greeter").Parent<NorvaEngine::ManagedBehaviour>().Method("Hello", &Greeter::Hello, trx::kMethodPublic, {rpc});
    trx::RegisterClass<Second>(image, "Net", "Second").Parent<NorvaEngine::ManagedBehaviour>().Method("Hello", &Second::Hello, trx::kMethodPublic, {rpc});
    trx::RegisterClass<Mismatch>(image, "Net", "Mismatch").Parent<NorvaEngine::ManagedBehaviour>().Method("Hello", &Mismatch::Hello, trx::kMethodPublic, {rpc});
    trx::RegisterClass<Unmarked>(image, "Net", "Unmarked").Parent<NorvaEngine::ManagedBehaviour>().Method("Hello", &Unmarked::Hello);
    trx::RegisterClass<Bystander>(image, "Net", "Bystander").Parent<NorvaEngine::ManagedBehaviour>();
    trx::RegisterClass<Adder>(image, "Net", "Adder").Parent<NorvaEngine::ManagedBehaviour>().Method("Sum", &Adder::Sum, trx::kMethodPublic, {rpc});
}
const bool kRegistered = trx::AddImageRegistration(&Register);
} // namespace NetScripts

namespace
{
RakNet::SystemAddress CallerAddress()
{
    RakNet::SystemAddress address;
    address.SetIPv4(127, 0, 0, 1);
    address.port = 5001;
    return address;
}

std::vector<uint8_t> RPCCallBytes(const RakNet::BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// "Hello" for the view, mode 0 (the server only), stamped 1500 ms; a text
// whose stored length is too long for any buffer when broken.
std::vector<uint8_t> HelloCall(const NetworkViewID& view, bool brokenText)
{
    RakNet::BitStream parameters;
    view.Write(parameters);
    const uint8_t mode = 0;
    parameters.WriteBits(&mode, 3, true);
    if (brokenText)
        parameters.Write(uint16_t(60000));
    else
        RakNet::StringCompressor::Instance()->EncodeString("hi", RakNet::kStringCompressorLimit, &parameters);
    StateSyncPacker packer(&parameters, false);
    Vector3f where(1, 2, 3);
    packer.Serialize(where);
    RakNet::BitStream packet;
    const RakNet::RakNetTime stamp = 1500;
    RakNet::WriteRPCPacket(packet, "Hello", &parameters, &stamp);
    return RPCCallBytes(packet);
}

// "Sum" with an int array of the stated count and the given values, then
// one Vector3 array of two points.
std::vector<uint8_t> SumCall(const NetworkViewID& view, int32_t count, const std::vector<int32_t>& values)
{
    RakNet::BitStream parameters;
    view.Write(parameters);
    const uint8_t mode = 0;
    parameters.WriteBits(&mode, 3, true);
    StateSyncPacker packer(&parameters, false);
    packer.Serialize(count);
    for (int32_t value : values)
        parameters.WriteBytes(&value, 4);
    int32_t points = 2;
    packer.Serialize(points);
    const float coordinates[6] = {1, 2, 3, 4, 5, 6};
    parameters.WriteBytes(coordinates, sizeof(coordinates));
    RakNet::BitStream packet;
    RakNet::WriteRPCPacket(packet, "Sum", &parameters, nullptr);
    return RPCCallBytes(packet);
}

class NetworkRPCApiTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        NetScripts::Calls().clear();
        NetworkManager::RegisterScriptRPCName("Hello");
        NetworkManager::RegisterScriptRPCName("Sum");
        RakNet::RakNetworkFactory::SetCreator([] { return static_cast<RakNet::RakPeerInterface*>(new FakePeer()); });
        m_Manager = static_cast<NetworkManager*>(Object::Produce(TypeOf<NetworkManager>(), 0, kMemManager, kCreateOnMainThread));
        RakNet::RakNetworkFactory::SetCreator(nullptr);
        m_Manager->Reset();
        m_Manager->AwakeAfterLoad(0);
        SetGameManager(kNetworkManagerIndex, m_Manager);
        LogCapture quiet;
        ASSERT_TRUE(m_Manager->StartServer(0, 8, ""));
        RakNet::BitStream join;
        join.Write(uint8_t(kClientInitializationRequestMessage));
        join.Write(int32_t(1));
        Peer().Inject(RPCCallBytes(join), CallerAddress());
        m_Manager->FrameUpdate();
    }
    void TearDown() override
    {
        for (GameObject* object : m_Objects)
            DestroyObjectChecked(object);
        m_Objects.clear();
        SetGameManager(kNetworkManagerIndex, nullptr);
        DestroyObjectChecked(m_Manager);
        EngineApiTest::TearDown();
    }
    FakePeer& Peer() { return *static_cast<FakePeer*>(m_Manager->GetPeer()); }
    NetworkView* MakeCaller(const std::vector<const char*>& scripts)
    {
        GameObject* object = CreateGameObject("Caller", "Transform", "NetworkView", nullptr);
        m_Objects.push_back(object);
        auto* managed = reinterpret_cast<NorvaEngine::GameObject*>(GetManagedWrapper(object));
        for (const char* script : scripts)
            managed->AddComponent(trx::GetTypeObject(TestClass("Net", script)));
        auto* view = object->QueryComponent<NetworkView>();
        view->SetViewID(NetworkViewID::Scene(uint32_t(m_Objects.size()), 0));
        return view;
    }
    NetworkManager* m_Manager = nullptr;
    std::vector<GameObject*> m_Objects;
};
} // namespace

TEST_F(NetworkRPCApiTest, TheFirstScriptWhoseMethodMatchesTakesTheCall)
{
    const std::string greeted = "Greeter hi (1.0, 2.0, 3.0) from 1 at 1.500";
    const std::string second = "Second hi (1.0, 2.0, 3.0) from 1 at 1.500";
    const struct
    {
        std::vector<const char*> scripts;
        bool brokenText;
        std::vector<std::string> calls;
        std::string error;  // empty: none
    } cases[] = {
        {{"Greeter"}, false, {greeted}, ""},
        {{"Greeter", "Second"}, false, {greeted}, ""},
        {{"Bystander", "Second"}, false, {second}, ""},
        {{"Mismatch", "Second"}, false, {second},
         "Failed to invoke arriving RPC method because the parameters didn't match the function declaration. 'Hello' of 'Mismatch'."},
        {{"Unmarked", "Greeter"}, false, {},
         "RPC call failed because the function 'Hello' in 'Unmarked' does not have the RPC attribute. You need to add the RPC attribute in front of "
         "the function declaration"},
        {{"Bystander"}, false, {}, "RPC call failed because the function 'Hello' does not exist in any script attached to'Caller'"},
        // The text arrives as null; what follows is read from where it stood.
        {{"Greeter"}, true, {"Greeter (null)"}, ""},
    };
    for (const auto& c : cases)
    {
        NetScripts::Calls().clear();
        NetworkView* view = MakeCaller(c.scripts);
        LogCapture log;
        Peer().Inject(HelloCall(view->GetViewID(), c.brokenText), CallerAddress());
        m_Manager->FrameUpdate();
        std::vector<std::string> calls = NetScripts::Calls();
        if (c.brokenText)
            for (std::string& call : calls)
                call = call.substr(0, call.find(" (", call.find(" (") + 1));
        EXPECT_EQ(calls, c.calls) << c.scripts.size() << " " << c.scripts[0];
        if (c.error.empty())
            EXPECT_TRUE(log.Messages().empty()) << c.scripts[0];
        else
            EXPECT_EQ(log.Count(c.error), 1u) << c.error;
    }
}

TEST_F(NetworkRPCApiTest, ArrayParametersTakeOnlyTheElementsTheCallHolds)
{
    const struct
    {
        int32_t count;
        std::vector<int32_t> values;
        std::string call;   // empty: dropped
        std::string drop;
    } cases[] = {
        {3, {1, 2, 3}, "Sum 6 of 3, 2 points, last x 4.0", ""},
        {0, {}, "Sum 0 of 0, 2 points, last x 4.0", ""},
        {-1, {}, "", "Dropped RPC 'Sum': its array parameter 0 names -1 elements but holds at most 7"},
        {int32_t(0x80000000u), {}, "", "Dropped RPC 'Sum': its array parameter 0 names -2147483648 elements but holds at most 7"},
        {1000, {1, 2}, "", "Dropped RPC 'Sum': its array parameter 0 names 1000 elements but holds at most 9"},
    };
    NetworkView* view = MakeCaller({"Adder"});
    for (const auto& c : cases)
    {
        NetScripts::Calls().clear();
        LogCapture log;
        Peer().Inject(SumCall(view->GetViewID(), c.count, c.values), CallerAddress());
        m_Manager->FrameUpdate();
        EXPECT_EQ(NetScripts::Calls(), c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call}) << c.count;
        if (c.drop.empty())
            EXPECT_TRUE(log.Messages().empty()) << c.count;
        else
        {
            EXPECT_EQ(log.Count(c.drop), 1u) << c.drop;
            EXPECT_EQ(log.Messages().size(), 1u) << c.drop;
        }
    }
}

TEST_F(NetworkRPCApiTest, AScriptWritesItsStateAndReadsItBack)
{
    NetworkView* writer = MakeCaller({"Synced"});
    NetworkView* reader = MakeCaller({"Synced"});
    for (NetworkView* view : {writer, reader})
    {
        GameObject& object = view->GetGameObject();
        for (size_t i = 0; i < object.GetComponentCount(); ++i)
            if (object.GetComponentAtIndex(i).Is<ManagedBehaviour>())
                view->SetObserved(PPtr<Norva::Component>(&object.GetComponentAtIndex(i)));
        view->SetStateSynchronization(2);
    }
    LogCapture log;
    RakNet::BitStream message;
    ASSERT_TRUE(writer->PackState(message, nullptr, nullptr, kInitialStateMessage));
    // The timestamp prefix, the id and the view ID come before the values.
    message.IgnoreBits(8 + 64 + 8);
    NetworkViewID id;
    ASSERT_TRUE(id.Read(message));
    EXPECT_EQ(id, writer->GetViewID());
    NetworkMessageInfo info;
    info.timestamp = 1.5;
    reader->UnpackState(message, info, kInitialStateMessage);
    EXPECT_EQ(NetScripts::Calls(), std::vector<std::string>{"read true 7 2.5 (1.0, 2.0, 3.0) state SceneID: 5 Level Prefix: 2 at 1.5"});
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(NetworkRPCApiTest, ViewIDsPlayersAndStreamsAnswerScripts)
{
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    for (ScriptingClassPtr klass : {classes.bitStream, classes.networkMessageInfo, classes.networkPlayer, classes.networkViewID})
        EXPECT_NE(klass, nullptr);
    const NorvaEngine::NetworkViewID unassigned = NorvaEngine::NetworkViewID::get_unassigned();
    EXPECT_TRUE(NorvaEngine::NetworkViewID::op_Equality(unassigned, NorvaEngine::NetworkViewID{}));
    EXPECT_EQ((NorvaEngine::NetworkViewID{2, 5, 1}).ToString()->ToUtf8(), "SceneID: 5 Level Prefix: 2");
    EXPECT_EQ((NorvaEngine::NetworkViewID{0, 9, 0}).ToString()->ToUtf8(), "AllocatedID: 9");
    // The server owns scene IDs; player 1 the first batches.
    EXPECT_TRUE((NorvaEngine::NetworkViewID{0, 1, 1}).get_isMine());
    EXPECT_EQ((NorvaEngine::NetworkViewID{0, 10, 0}).get_owner().index, 1);
    EXPECT_EQ(NorvaEngine::NetworkPlayer{0}.ToString()->ToUtf8(), "0");
    EXPECT_EQ(NorvaEngine::NetworkPlayer{1}.get_ipAddress()->ToUtf8(), "127.0.0.1");
    EXPECT_EQ(NorvaEngine::NetworkPlayer{1}.get_port(), 5001);

    NetworkView* view = MakeCaller({});
    const ::NetworkViewID native = view->GetViewID();
    NorvaEngine::NetworkViewID managed{int32_t(native.m_LevelPrefix), int32_t(native.m_ID), int32_t(native.m_Type)};
    EXPECT_EQ(reinterpret_cast<trx::Object*>(NorvaEngine::NetworkView::Find(managed)), GetManagedWrapper(view));

    // Boxed players and view IDs are equal only to their own kind.
    const NorvaEngine::NetworkPlayer one{1}, alsoOne{1}, two{2};
    trx::Object* boxedOne = trx::BoxValue(trx::ClassOf<NorvaEngine::NetworkPlayer>(), &alsoOne);
    EXPECT_TRUE(one.Equals(boxedOne));
    EXPECT_FALSE(two.Equals(boxedOne));
    const int32_t plainOne = 1;
    EXPECT_FALSE(one.Equals(trx::BoxValue(trx::ClassOf<int32_t>(), &plainOne)));
    EXPECT_FALSE(one.Equals(nullptr));
    const NorvaEngine::NetworkViewID scene{2, 5, 1}, sameScene{2, 5, 1}, allocated{0, 5, 0};
    EXPECT_TRUE(scene.Equals(trx::BoxValue(trx::ClassOf<NorvaEngine::NetworkViewID>(), &sameScene)));
    EXPECT_FALSE(allocated.Equals(trx::BoxValue(trx::ClassOf<NorvaEngine::NetworkViewID>(), &sameScene)));
    EXPECT_FALSE(scene.Equals(boxedOne));
    for (const trx::Class* klass : {trx::ClassOf<NorvaEngine::NetworkPlayer>(), trx::ClassOf<NorvaEngine::NetworkViewID>()})
        EXPECT_NE(trx::FindMethod(klass, "Equals", 1), nullptr);
    // A player made from an address says it cannot be, and is the server.
    ASSERT_NE(trx::FindMethod(trx::ClassOf<NorvaEngine::NetworkPlayer>(), ".ctor", 2), nullptr);
    {
        LogCapture log;
        NorvaEngine::NetworkPlayer made;
        made.Construct(trx::String::FromUtf8("10.0.0.1"), 25000);
        EXPECT_EQ(made.index, 0);
        EXPECT_EQ(log.Count("NetworkPlayer cannot be made from an IP address and a port"), 1u);
    }

    // A master server's host record keeps what a script puts in it.
    auto* host = reinterpret_cast<NorvaEngine::HostData*>(NewManagedObject(FindManagedClass("NorvaEngine.dll", "NorvaEngine", "HostData")));
    ASSERT_NE(host, nullptr);
    host->set_passwordProtected(true);
    host->set_port(25000);
    EXPECT_TRUE(host->get_passwordProtected());
    EXPECT_EQ(host->get_port(), 25000);
    // Its addresses cannot cross to native code, either way.
    char record[64] = {};
    for (const Raised& marshalled : {RaisedBy([&] { NorvaEngine::HostData::MarshalToNative(host, record); }),
                                     RaisedBy([&] { NorvaEngine::HostData::MarshalFromNative(record, host); })})
    {
        EXPECT_EQ(marshalled.className, "System.NotSupportedException");
        EXPECT_EQ(marshalled.message, "Cannot marshal field 'm_IP' of type 'HostData'.");
    }
    NorvaEngine::HostData::MarshalCleanup(record);

    // A stream with no engine stream behind it.
    auto* stream = reinterpret_cast<NorvaEngine::BitStream*>(NewManagedObject(GetCoreScriptingClasses().bitStream));
    ASSERT_NE(stream, nullptr);
    const Raised raised = RaisedBy([&] { stream->get_isReading(); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(raised.message, "CHECK_PTR");
}
