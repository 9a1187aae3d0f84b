#pragma once
// The legacy networking values and classes scripts see: a player, a network
// view's identifier, what a call or state says about its sending, the view
// itself and the stream a script's state method reads or writes.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
struct Vector3;
struct Quaternion;
class NetworkView;

// A player by its player ID (the server is 0; -1 is nobody).
struct NetworkPlayer
{
    int32_t index = -1;

    trx::String* get_ipAddress() const;
    int32_t get_port() const;
    trx::String* get_guid() const;
    static trx::String* get_externalIP();
    static int32_t get_externalPort();
    static NetworkPlayer get_unassigned() { return NetworkPlayer{}; }
    static bool op_Equality(NetworkPlayer a, NetworkPlayer b) { return a.index == b.index; }
    static bool op_Inequality(NetworkPlayer a, NetworkPlayer b) { return a.index != b.index; }
    // True only for a boxed player of the same index.
    bool Equals(trx::Object* other) const;
    int32_t GetHashCode() const { return index; }
    trx::String* ToString() const;
    // A player cannot be made from an address: says so, and names the server.
    void Construct(trx::String* ip, int32_t port);

    static trx::String* Internal_GetIPAddress(int32_t index);
    static int32_t Internal_GetPort(int32_t index);
    static trx::String* Internal_GetExternalIP();
    static int32_t Internal_GetExternalPort();
    static trx::String* Internal_GetLocalIP();
    static int32_t Internal_GetLocalPort();
    static int32_t Internal_GetPlayerIndex();
    static trx::String* Internal_GetGUID(int32_t index);
    static trx::String* Internal_GetLocalGUID();
};

// The engine's view identifier as it is laid out natively.
struct NetworkViewID
{
    int32_t a = 0;  // level prefix
    int32_t b = 0;  // ID
    int32_t c = 0;  // type: 1 scene, 0 allocated

    static NetworkViewID get_unassigned();
    bool get_isMine() const;
    NetworkPlayer get_owner() const;
    trx::String* ToString() const;
    static bool op_Equality(NetworkViewID a, NetworkViewID b);
    static bool op_Inequality(NetworkViewID a, NetworkViewID b) { return !op_Equality(a, b); }
    // True only for a boxed view ID that compares equal.
    bool Equals(trx::Object* other) const;
    int32_t GetHashCode() const { return a ^ b ^ c; }

    static void INTERNAL_get_unassigned(NetworkViewID& value);
    static bool INTERNAL_CALL_Internal_IsMine(NetworkViewID& value);
    static void INTERNAL_CALL_Internal_GetOwner(NetworkViewID& value, NetworkPlayer& player);
    static trx::String* INTERNAL_CALL_Internal_GetString(NetworkViewID& value);
    static bool INTERNAL_CALL_Internal_Compare(NetworkViewID& first, NetworkViewID& second);
};

struct NetworkMessageInfo
{
    double m_TimeStamp = -1.0;
    NetworkPlayer m_Sender;
    NetworkViewID m_ViewID;

    double get_timestamp() const { return m_TimeStamp; }
    NetworkPlayer get_sender() const { return m_Sender; }
    NetworkView* get_networkView() const;
    static trx::Object* NullNetworkView();
};

class NetworkView : public Behaviour
{
public:
    static NetworkView* Find(NetworkViewID viewID);
    static trx::Object* INTERNAL_CALL_Find(NetworkViewID& viewID);
};

// A script's view of the engine's state stream; m_Ptr is zero when it has none.
class BitStream : public trx::Object
{
public:
    trx::IntPtr m_Ptr;

    bool get_isReading();
    bool get_isWriting();
    void SerializeBool(bool& value);
    void SerializeChar(char16_t& value);
    void SerializeShort(int16_t& value);
    void SerializeInt(int32_t& value);
    void SerializeFloat(float& value) { SerializeFloatDelta(value, 0.00001f); }
    void SerializeFloatDelta(float& value, float maxDelta);
    void SerializeQuaternion(Quaternion& value) { SerializeQuaternionDelta(value, 0.00001f); }
    void SerializeQuaternionDelta(Quaternion& value, float maxDelta);
    void SerializeVector3(Vector3& value) { SerializeVector3Delta(value, 0.00001f); }
    void SerializeVector3Delta(Vector3& value, float maxDelta);
    void SerializeViewID(NetworkViewID& value);
    void SerializeString(trx::String*& value);
};

// One host of a master server's list, as a script reads or fills it.
class HostData : public trx::Object
{
public:
    int32_t m_Nat = 0;
    trx::String* m_GameType = nullptr;
    trx::String* m_GameName = nullptr;
    int32_t m_ConnectedPlayers = 0;
    int32_t m_PlayerLimit = 0;
    trx::Array<trx::String*>* m_IP = nullptr;
    int32_t m_Port = 0;
    int32_t m_PasswordProtected = 0;
    trx::String* m_Comment = nullptr;
    trx::String* m_GUID = nullptr;

    bool get_useNat() { return m_Nat != 0; }
    void set_useNat(bool value) { m_Nat = value ? 1 : 0; }
    trx::String* get_gameType() { return m_GameType; }
    void set_gameType(trx::String* value) { m_GameType = value; }
    trx::String* get_gameName() { return m_GameName; }
    void set_gameName(trx::String* value) { m_GameName = value; }
    int32_t get_connectedPlayers() { return m_ConnectedPlayers; }
    void set_connectedPlayers(int32_t value) { m_ConnectedPlayers = value; }
    int32_t get_playerLimit() { return m_PlayerLimit; }
    void set_playerLimit(int32_t value) { m_PlayerLimit = value; }
    trx::Array<trx::String*>* get_ip() { return m_IP; }
    void set_ip(trx::Array<trx::String*>* value) { m_IP = value; }
    int32_t get_port() { return m_Port; }
    void set_port(int32_t value) { m_Port = value; }
    bool get_passwordProtected() { return m_PasswordProtected != 0; }
    void set_passwordProtected(bool value) { m_PasswordProtected = value ? 1 : 0; }
    trx::String* get_comment() { return m_Comment; }
    void set_comment(trx::String* value) { m_Comment = value; }
    trx::String* get_guid() { return m_GUID; }
    void set_guid(trx::String* value) { m_GUID = value; }

    // The entry points that would hand a host record to native code and
    // back: its array of addresses cannot cross, so both raise the runtime's
    // marshalling error (a NotSupportedException); a record never marshalled
    // leaves nothing to free.
    static void MarshalToNative(HostData* managed, void* native);
    static void MarshalFromNative(const void* native, HostData* managed);
    static void MarshalCleanup(void*) {}
};

void RegisterNetworkApi();
} // namespace NorvaEngine
