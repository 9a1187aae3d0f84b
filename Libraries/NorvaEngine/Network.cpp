/*
 * Implements the script-facing network values and classes as thin layers over the engine's
 * internal calls, then registers them with the runtime. Public members pick or prepare arguments
 * and pass them to static wrappers, or straight to NORVA_CHECKED_CALL, which reaches the engine
 * body. Identifier structs cross by reference, so const methods work on local copies.
 * RegisterNetworkApi binds script names to these C++ members and also starts the registration of
 * the master server, ping and connection test classes.
 */
#include "Libraries/NorvaEngine/Network.h"

#include <string>

#include "Libraries/NorvaEngine/ConnectionTest.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/MasterServer.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/NetworkCalls.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/Ping.h"
#include "Platform/Trevix/Exception.h"

namespace NorvaEngine
{
// ---- NetworkPlayer ----
trx::String* NetworkPlayer::get_ipAddress() const
{
    // The local player is answered from the local calls and any other from the per-player call. If
    // the local index is 2, player 2 takes Internal_GetLocalIP while player 0 takes
    // Internal_GetIPAddress(0). The local index is asked for on every read, so nothing here goes
    // stale when it changes. Port and GUID follow the same rule.
    return index == Internal_GetPlayerIndex() ? Internal_GetLocalIP() : Internal_GetIPAddress(index);
}
int32_t NetworkPlayer::get_port() const
{
    return index == Internal_GetPlayerIndex() ? Internal_GetLocalPort() : Internal_GetPort(index);
}
trx::String* NetworkPlayer::get_guid() const
{
    return index == Internal_GetPlayerIndex() ? Internal_GetLocalGUID() : Internal_GetGUID(index);
}
trx::String* NetworkPlayer::get_externalIP() { return Internal_GetExternalIP(); }
int32_t NetworkPlayer::get_externalPort() { return Internal_GetExternalPort(); }
// Gives the bare index in decimal, so an unassigned player prints as "-1".
trx::String* NetworkPlayer::ToString() const { return trx::String::FromUtf8(std::to_string(index).c_str()); }

bool NetworkPlayer::Equals(trx::Object* other) const
{
    // The null test has to come first because GetClass is called on the object. The class must
    // match exactly before unboxing, since the cast below reads the payload as a NetworkPlayer
    // without any check of its own.
    if (other == nullptr || other->GetClass() != trx::ClassOf<NetworkPlayer>())
        return false;
    return static_cast<const NetworkPlayer*>(trx::UnboxValue(other))->index == index;
}

void NetworkPlayer::Construct(trx::String*, int32_t)
{
    // Logs rather than raises, so the script carries on with the value that is set next.
    Debug::LogError(trx::String::FromUtf8("NetworkPlayer cannot be made from an IP address and a port: players are given by the network manager"));
    // Replaces the default of -1, so the result compares equal to player 0 and not to
    // get_unassigned().
    index = 0;
}

// These wrappers add no logic. The class and method given to NORVA_CHECKED_CALL must match a row
// of NORVA_NETWORK_CALLS, and the C++ arguments must fit that row's types. A new wrapper therefore
// needs a new row as well.
trx::String* NetworkPlayer::Internal_GetIPAddress(int32_t player) { return NORVA_CHECKED_CALL(NetworkPlayer, Internal_GetIPAddress)(player); }
int32_t NetworkPlayer::Internal_GetPort(int32_t player) { return NORVA_CHECKED_CALL(NetworkPlayer, Internal_GetPort)(player); }
trx::String* NetworkPlayer::Internal_GetExternalIP() { return NORVA_CHECKED_CALL(NetworkPlayer, Internal_GetExternalIP)(); }
int32_t NetworkPlayer::Internal_GetExternalPort() { return NORVA_CHECKED_CALL(NetworkPlayer, Internal_GetExternalPort)(); }
trx::String* NetworkPlayer::Internal_GetLocalIP() { return NORVA_CHECKED_CALL(NetworkPlayer, Internal_GetLocalIP)(); }
int32_t NetworkPlayer::Internal_GetLocalPort() { return NORVA_CHECKED_CALL(NetworkPlayer, Internal_GetLocalPort)(); }
int32_t NetworkPlayer::Internal_GetPlayerIndex() { return NORVA_CHECKED_CALL(NetworkPlayer, Internal_GetPlayerIndex)(); }
trx::String* NetworkPlayer::Internal_GetGUID(int32_t player) { return NORVA_CHECKED_CALL(NetworkPlayer, Internal_GetGUID)(player); }
trx::String* NetworkPlayer::Internal_GetLocalGUID() { return NORVA_CHECKED_CALL(NetworkPlayer, Internal_GetLocalGUID)(); }

// ---- NetworkViewID ----
NetworkViewID NetworkViewID::get_unassigned()
{
    // The engine supplies the unassigned value through the reference; the zeros set by the default
    // initialisers are just the starting contents.
    NetworkViewID value;
    INTERNAL_get_unassigned(value);
    return value;
}
bool NetworkViewID::get_isMine() const
{
    // The call takes a non-const reference, which a const method cannot give to its own object.
    // The copy satisfies the signature and keeps this identifier unchanged whatever the engine
    // does with the argument.
    NetworkViewID copy = *this;
    return INTERNAL_CALL_Internal_IsMine(copy);
}
NetworkPlayer NetworkViewID::get_owner() const
{
    NetworkViewID copy = *this;
    // Starts at index -1, so the caller gets the unassigned player if the call leaves it
    // untouched.
    NetworkPlayer player;
    INTERNAL_CALL_Internal_GetOwner(copy, player);
    return player;
}
trx::String* NetworkViewID::ToString() const
{
    NetworkViewID copy = *this;
    return INTERNAL_CALL_Internal_GetString(copy);
}
// Both parameters are by value, so they can bind to the non-const references of the call without
// exposing the caller's identifiers. The engine decides equality, while GetHashCode is a ^ b ^ c:
// two identifiers that compare equal must also give the same hash if they are to work as keys in a
// hashed collection.
bool NetworkViewID::op_Equality(NetworkViewID first, NetworkViewID second) { return INTERNAL_CALL_Internal_Compare(first, second); }

bool NetworkViewID::Equals(trx::Object* other) const
{
    // Same order as in NetworkPlayer::Equals: null, then exact class, then unboxing. A boxed value
    // of another type gives false and never reaches the engine's compare.
    if (other == nullptr || other->GetClass() != trx::ClassOf<NetworkViewID>())
        return false;
    return op_Equality(*this, *static_cast<const NetworkViewID*>(trx::UnboxValue(other)));
}

void NetworkViewID::INTERNAL_get_unassigned(NetworkViewID& value) { NORVA_CHECKED_CALL(NetworkViewID, INTERNAL_get_unassigned)(value); }
bool NetworkViewID::INTERNAL_CALL_Internal_IsMine(NetworkViewID& value) { return NORVA_CHECKED_CALL(NetworkViewID, INTERNAL_CALL_Internal_IsMine)(value); }
void NetworkViewID::INTERNAL_CALL_Internal_GetOwner(NetworkViewID& value, NetworkPlayer& player)
{
    NORVA_CHECKED_CALL(NetworkViewID, INTERNAL_CALL_Internal_GetOwner)(value, player);
}
trx::String* NetworkViewID::INTERNAL_CALL_Internal_GetString(NetworkViewID& value)
{
    return NORVA_CHECKED_CALL(NetworkViewID, INTERNAL_CALL_Internal_GetString)(value);
}
bool NetworkViewID::INTERNAL_CALL_Internal_Compare(NetworkViewID& first, NetworkViewID& second)
{
    return NORVA_CHECKED_CALL(NetworkViewID, INTERNAL_CALL_Internal_Compare)(first, second);
}

// ---- NetworkMessageInfo and NetworkView ----
NetworkView* NetworkMessageInfo::get_networkView() const
{
    // The unassigned identifier is fetched and compared through the engine on each call, so this
    // getter costs at least two internal calls before any lookup. Find is reached only with an
    // assigned identifier.
    if (NetworkViewID::op_Equality(m_ViewID, NetworkViewID::get_unassigned()))
    {
        Debug::LogError(trx::String::FromUtf8("No NetworkView is assigned to this NetworkMessageInfo object. Note that this is expected in OnNetworkInstantiate()."));
        // The result comes from the engine's NullNetworkView call rather than a literal nullptr,
        // and it is returned after the error has been logged.
        return static_cast<NetworkView*>(NullNetworkView());
    }
    return NetworkView::Find(m_ViewID);
}
trx::Object* NetworkMessageInfo::NullNetworkView() { return NORVA_CHECKED_CALL(NetworkMessageInfo, NullNetworkView)(); }

// Taking the identifier by value gives the internal call an lvalue to bind to, so callers may pass
// a temporary or a const member such as m_ViewID. The static_cast does no runtime check and relies
// on the engine returning a NetworkView or null.
NetworkView* NetworkView::Find(NetworkViewID viewID) { return static_cast<NetworkView*>(INTERNAL_CALL_Find(viewID)); }
trx::Object* NetworkView::INTERNAL_CALL_Find(NetworkViewID& viewID) { return NORVA_CHECKED_CALL(NetworkView, INTERNAL_CALL_Find)(viewID); }

// ---- BitStream ----
bool BitStream::get_isReading() { return NORVA_CHECKED_CALL(BitStream, get_isReading)(this); }
bool BitStream::get_isWriting() { return NORVA_CHECKED_CALL(BitStream, get_isWriting)(this); }
void BitStream::SerializeBool(bool& value)
{
    // The internal call works on an int32_t reference, and a bool cannot be bound to one, so the
    // value travels through a local word: true goes in as 1, false as 0.
    int32_t word = value ? 1 : 0;
    NORVA_CHECKED_CALL(BitStream, Serializeb)(this, word);
    // Copied back whichever way the stream runs. A word the engine leaves alone returns the same
    // bool, and one it fills in counts as true for any nonzero value, so 5 reads as true.
    value = word != 0;
}
// These types already match their rows, so the caller's variable is passed directly and the engine
// can read it or overwrite it in place. The stream object itself goes first as the receiver.
void BitStream::SerializeChar(char16_t& value) { NORVA_CHECKED_CALL(BitStream, Serializec)(this, value); }
void BitStream::SerializeShort(int16_t& value) { NORVA_CHECKED_CALL(BitStream, Serializes)(this, value); }
void BitStream::SerializeInt(int32_t& value) { NORVA_CHECKED_CALL(BitStream, Serializei)(this, value); }
// SerializeFloat comes through here with a maxDelta of 0.00001f; the quaternion and vector
// versions without a delta do the same with theirs.
void BitStream::SerializeFloatDelta(float& value, float maxDelta) { NORVA_CHECKED_CALL(BitStream, Serializef)(this, value, maxDelta); }
void BitStream::SerializeQuaternionDelta(Quaternion& value, float maxDelta)
{
    NORVA_CHECKED_CALL(BitStream, INTERNAL_CALL_Serializeq)(this, value, maxDelta);
}
void BitStream::SerializeVector3Delta(Vector3& value, float maxDelta) { NORVA_CHECKED_CALL(BitStream, INTERNAL_CALL_Serializev)(this, value, maxDelta); }
void BitStream::SerializeViewID(NetworkViewID& value) { NORVA_CHECKED_CALL(BitStream, INTERNAL_CALL_Serializen)(this, value); }
// Passes a reference to the pointer, not just the string, so the call can make the caller's
// variable point at another string.
void BitStream::SerializeString(trx::String*& value) { NORVA_CHECKED_CALL(BitStream, Serialize)(this, value); }

namespace
{
// Shared by both marshalling directions so that they raise the same exception with the same text.
// The noreturn mark tells the compiler that control does not come back to the caller.
[[noreturn]] void RaiseHostDataMarshalError()
{
    trx::RaiseException("System", "NotSupportedException", "Cannot marshal field 'm_IP' of type 'HostData'.");
}
} // namespace

void HostData::MarshalToNative(HostData*, void*)
{
    // Raises before either pointer is looked at, so null arguments end in the same exception and
    // nothing is partly copied.
    RaiseHostDataMarshalError();
}

void HostData::MarshalFromNative(const void*, HostData*)
{
    RaiseHostDataMarshalError();
}

// Binds each script name to a C++ member. The name strings are what scripts see, so renaming a C++
// member is harmless as long as its string stays, while changing a string changes the script API.
// The Internal_ and INTERNAL_ wrappers are not listed here; they belong to the internal call list.
void RegisterNetworkApi()
{
    using trx::RegisterClass;
    const char* image = kNorvaEngineImageName;
    // Equals, GetHashCode and ToString carry the virtual flag because they are meant to be reached
    // through a base object reference, as with a boxed player. Construct is bound as the
    // constructor taking a string and an integer.
    RegisterClass<NetworkPlayer>(image, "NorvaEngine", "NetworkPlayer")
        .Field("index", &NetworkPlayer::index, trx::kFieldPrivate)
        .Method("get_ipAddress", &NetworkPlayer::get_ipAddress)
        .Method("get_port", &NetworkPlayer::get_port)
        .Method("get_guid", &NetworkPlayer::get_guid)
        .Method("get_externalIP", &NetworkPlayer::get_externalIP)
        .Method("get_externalPort", &NetworkPlayer::get_externalPort)
        .Method("get_unassigned", &NetworkPlayer::get_unassigned)
        .Method("op_Equality", &NetworkPlayer::op_Equality)
        .Method("op_Inequality", &NetworkPlayer::op_Inequality)
        .Method("Equals", &NetworkPlayer::Equals, trx::kMethodPublic | trx::kMethodVirtual)
        .Constructor(&NetworkPlayer::Construct)
        .Method("GetHashCode", &NetworkPlayer::GetHashCode, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("ToString", &NetworkPlayer::ToString, trx::kMethodPublic | trx::kMethodVirtual);
    RegisterClass<NetworkViewID>(image, "NorvaEngine", "NetworkViewID")
        .Field("a", &NetworkViewID::a, trx::kFieldPrivate)
        .Field("b", &NetworkViewID::b, trx::kFieldPrivate)
        .Field("c", &NetworkViewID::c, trx::kFieldPrivate)
        .Method("get_unassigned", &NetworkViewID::get_unassigned)
        .Method("get_isMine", &NetworkViewID::get_isMine)
        .Method("get_owner", &NetworkViewID::get_owner)
        .Method("op_Equality", &NetworkViewID::op_Equality)
        .Method("op_Inequality", &NetworkViewID::op_Inequality)
        .Method("Equals", &NetworkViewID::Equals, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("GetHashCode", &NetworkViewID::GetHashCode, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("ToString", &NetworkViewID::ToString, trx::kMethodPublic | trx::kMethodVirtual);
    RegisterClass<NetworkMessageInfo>(image, "NorvaEngine", "NetworkMessageInfo")
        .Field("m_TimeStamp", &NetworkMessageInfo::m_TimeStamp, trx::kFieldPrivate)
        .Field("m_Sender", &NetworkMessageInfo::m_Sender, trx::kFieldPrivate)
        .Field("m_ViewID", &NetworkMessageInfo::m_ViewID, trx::kFieldPrivate)
        .Method("get_timestamp", &NetworkMessageInfo::get_timestamp)
        .Method("get_sender", &NetworkMessageInfo::get_sender)
        .Method("get_networkView", &NetworkMessageInfo::get_networkView);
    // NAT use and password protection are stored as int32_t but shown to scripts as bool:
    // set_useNat(true) stores 1, and any nonzero value reads back as true. The field and its
    // property therefore differ in type.
    RegisterClass<HostData>(image, "NorvaEngine", "HostData")
        .Field("m_Nat", &HostData::m_Nat, trx::kFieldPrivate)
        .Field("m_GameType", &HostData::m_GameType, trx::kFieldPrivate)
        .Field("m_GameName", &HostData::m_GameName, trx::kFieldPrivate)
        .Field("m_ConnectedPlayers", &HostData::m_ConnectedPlayers, trx::kFieldPrivate)
        .Field("m_PlayerLimit", &HostData::m_PlayerLimit, trx::kFieldPrivate)
        .Field("m_IP", &HostData::m_IP, trx::kFieldPrivate)
        .Field("m_Port", &HostData::m_Port, trx::kFieldPrivate)
        .Field("m_PasswordProtected", &HostData::m_PasswordProtected, trx::kFieldPrivate)
        .Field("m_Comment", &HostData::m_Comment, trx::kFieldPrivate)
        .Field("m_GUID", &HostData::m_GUID, trx::kFieldPrivate)
        .Method("get_useNat", &HostData::get_useNat)
        .Method("set_useNat", &HostData::set_useNat)
        .Method("get_gameType", &HostData::get_gameType)
        .Method("set_gameType", &HostData::set_gameType)
        .Method("get_gameName", &HostData::get_gameName)
        .Method("set_gameName", &HostData::set_gameName)
        .Method("get_connectedPlayers", &HostData::get_connectedPlayers)
        .Method("set_connectedPlayers", &HostData::set_connectedPlayers)
        .Method("get_playerLimit", &HostData::get_playerLimit)
        .Method("set_playerLimit", &HostData::set_playerLimit)
        .Method("get_ip", &HostData::get_ip)
        .Method("set_ip", &HostData::set_ip)
        .Method("get_port", &HostData::get_port)
        .Method("set_port", &HostData::set_port)
        .Method("get_passwordProtected", &HostData::get_passwordProtected)
        .Method("set_passwordProtected", &HostData::set_passwordProtected)
        .Method("get_comment", &HostData::get_comment)
        .Method("set_comment", &HostData::set_comment)
        .Method("get_guid", &HostData::get_guid)
        .Method("set_guid", &HostData::set_guid);
    // The parent given here has to agree with the C++ base class, Behaviour.
    RegisterClass<NetworkView>(image, "NorvaEngine", "NetworkView").Parent<Behaviour>().Method("Find", &NetworkView::Find);
    // Twelve C++ methods share the one script name "Serialize". They have distinct C++ names,
    // which lets each be named by a plain member pointer, and their parameter lists tell the
    // overloads apart: float& alone picks SerializeFloat, float& with a float picks
    // SerializeFloatDelta.
    RegisterClass<BitStream>(image, "NorvaEngine", "BitStream")
        .Field("m_Ptr", &BitStream::m_Ptr, trx::kFieldPrivate)
        .Method("get_isReading", &BitStream::get_isReading)
        .Method("get_isWriting", &BitStream::get_isWriting)
        .Method("Serialize", &BitStream::SerializeBool)
        .Method("Serialize", &BitStream::SerializeChar)
        .Method("Serialize", &BitStream::SerializeShort)
        .Method("Serialize", &BitStream::SerializeInt)
        .Method("Serialize", &BitStream::SerializeFloat)
        .Method("Serialize", &BitStream::SerializeFloatDelta)
        .Method("Serialize", &BitStream::SerializeQuaternion)
        .Method("Serialize", &BitStream::SerializeQuaternionDelta)
        .Method("Serialize", &BitStream::SerializeVector3)
        .Method("Serialize", &BitStream::SerializeVector3Delta)
        .Method("Serialize", &BitStream::SerializeViewID)
        .Method("Serialize", &BitStream::SerializeString);
    // One call to RegisterNetworkApi covers these three as well, so its caller need not register
    // them separately.
    RegisterMasterServerApi();
    RegisterPingApi();
    RegisterConnectionTestApi();
}
} // namespace NorvaEngine
