#pragma once
// How a game reaches a master server: register itself as a host, ask for
// the hosts of a game type and read the list the last reply carried. Its
// events arrive as "OnMasterServerEvent" and the connection errors as
// "OnFailedToConnectToMasterServer" on every active game object.
#include <cstdint>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
class MasterServer : public trx::Object
{
public:
    // The master server's IPv4 address as text and its port.
    static trx::String* get_ipAddress();
    static void set_ipAddress(trx::String* value);
    static int32_t get_port();
    static void set_port(int32_t value);

    static void RegisterHost(trx::String* gameTypeName, trx::String* gameName) { RegisterHostWithComment(gameTypeName, gameName, nullptr); }
    static void RegisterHostWithComment(trx::String* gameTypeName, trx::String* gameName, trx::String* comment);
    static void UnregisterHost();
    static void RequestHostList(trx::String* gameTypeName);
    // A HostData for each host of the last reply (empty before one came).
    static trx::ArrayBase* PollHostList();
    static void ClearHostList();
};

void RegisterMasterServerApi();
} // namespace NorvaEngine
