// Native bodies of Ping (the script object keeps one reference to the
// engine's record, the ping thread another while it measures) and of the
// connection test.
#include "Libraries/NorvaEngine/ConnectionTestCalls.h"
#include "Libraries/NorvaEngine/PingCalls.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/network/NetworkManager.h"
#include "Runtime/network/PingTime.h"

namespace
{
// Both the constructor and the connection tests come through here, so a project without a network
// manager gets a script exception instead of a call through null.
NetworkManager& PingNetworkManagerOrThrow()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        RaiseNullReferenceException("The network manager is missing from this project");
    return *manager;
}

PingTime& PingOrThrow(ScriptingObjectPtr self)
{
    // The record is read from the wrapper's first field on each call, so a getter called after
    // Ping_CUSTOM_DestroyPing finds null and raises.
    PingTime* ping = FirstFieldRecordOf<PingTime>(self);
    if (ping == nullptr)
        RaiseNullReferenceException("This Ping has been destroyed");
    return *ping;
}
} // namespace

void Ping_CUSTOM_Internal_Ping(ScriptingObjectPtr self, ScriptingStringPtr address)
{
    // The network manager runs the ping thread: without it nothing measures.
    NetworkManager* manager = &PingNetworkManagerOrThrow();
    // A wrapper that already holds a record keeps it: a second one would overwrite the pointer,
    // and Ping_CUSTOM_DestroyPing could no longer release the first.
    if (FirstFieldRecordOf<PingTime>(self) != nullptr)
        return;
    auto* ping = new PingTime(ManagedStringArg(address).ToUtf8());
    // The record goes into the wrapper before it is queued, so the script object can already reach
    // it when the ping thread starts on it.
    SetFirstFieldRecord(self, ping);
    manager->QueuePing(ping);
}

void Ping_CUSTOM_DestroyPing(ScriptingObjectPtr self)
{
    PingTime* ping = FirstFieldRecordOf<PingTime>(self);
    if (ping == nullptr)
        return;
    // The field is cleared before the reference is dropped, so a second destroy returns early.
    // Release gives up this object's reference without deleting the record outright, because the
    // ping thread may still hold its own.
    SetFirstFieldRecord(self, nullptr);
    ping->Release();
}

bool Ping_CUSTOM_get_isDone(ScriptingObjectPtr self)
{
    return PingOrThrow(self).IsDone();
}

int32_t Ping_CUSTOM_get_time(ScriptingObjectPtr self)
{
    return PingOrThrow(self).GetTime();
}

ScriptingStringPtr Ping_CUSTOM_get_ip(ScriptingObjectPtr self)
{
    return NewManagedString(PingOrThrow(self).GetAddress().c_str());
}

int32_t Network_CUSTOM_Internal_TestConnection(bool forceTest)
{
    // The second argument separates the two tests: false here, true in the NAT one.
    return PingNetworkManagerOrThrow().TestConnection(forceTest, false);
}

int32_t Network_CUSTOM_Internal_TestConnectionNAT(bool forceTest)
{
    return PingNetworkManagerOrThrow().TestConnection(forceTest, true);
}

InternalCallBindingTable GetPingBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_PING_CALLS) NORVA_BIND_INTERNAL_CALLS(NORVA_CONNECTION_TEST_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
