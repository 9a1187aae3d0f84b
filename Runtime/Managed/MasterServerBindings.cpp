// Native bodies of the master-server script API: the address, host
// registration and the host list of the last reply.
#include <string>

#include "Libraries/NorvaEngine/MasterServerCalls.h"
#include "Libraries/NorvaEngine/Network.h"
#include "Platform/NetworkKit/NetworkTypes.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/network/MasterServerInterface.h"

namespace
{
// Scripts reach the master server only where the project has its manager.
MasterServerInterface& MasterServerOrThrow()
{
    // The bindings below all reach the interface through this function, so none of them tests for
    // null itself.
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    // The raise does not return, so the reference handed back below is bound to a real object.
    if (master == nullptr)
        RaiseNullReferenceException("The master server interface is missing from this project");
    return *master;
}

// Only the characters go over, without a length, so the text ends at its first zero byte.
ScriptingStringPtr MasterServerText(const std::string& text)
{
    return NewManagedString(text.c_str());
}
} // namespace

ScriptingStringPtr MasterServer_CUSTOM_get_ipAddress()
{
    // The false leaves the port out of the text; scripts read it through get_port.
    return MasterServerText(MasterServerOrThrow().GetMasterServerAddress().ToString(false));
}

void MasterServer_CUSTOM_set_ipAddress(ScriptingStringPtr value)
{
    MasterServerInterface& master = MasterServerOrThrow();
    const std::string text = ManagedStringArg(value).ToUtf8();
    // Works on a copy of the current address: text that does not parse leaves the address in use
    // as it was.
    RakNet::SystemAddress address = master.GetMasterServerAddress();
    if (!address.FromString(text.c_str()))
    {
        ErrorString(Format("The master server address must be an IPv4 address, not '%s'", text.c_str()));
        return;
    }
    // Only the host part is taken from the text; the port set earlier is put back, whatever
    // FromString did to it.
    address.port = master.GetMasterServerAddress().port;
    master.SetMasterServerAddress(address);
}

int32_t MasterServer_CUSTOM_get_port()
{
    return MasterServerOrThrow().GetMasterServerAddress().port;
}

void MasterServer_CUSTOM_set_port(int32_t value)
{
    MasterServerInterface& master = MasterServerOrThrow();
    // Tested before the narrowing below, where 70000 would silently turn into port 4464 (70000 -
    // 65536).
    if (value < 1 || value > 65535)
    {
        ErrorString(Format("The master server port must be from 1 to 65535, not %d", value));
        return;
    }
    // Read, change one part, write back: the IP address stays as it was.
    RakNet::SystemAddress address = master.GetMasterServerAddress();
    address.port = uint16_t(value);
    master.SetMasterServerAddress(address);
}

void MasterServer_CUSTOM_RegisterHost(ScriptingStringPtr gameType, ScriptingStringPtr gameName, ScriptingStringPtr comment)
{
    // A null string from the script is passed on as "", since ToUtf8 turns null into the empty
    // text.
    MasterServerOrThrow().RegisterHost(ManagedStringArg(gameType).ToUtf8(), ManagedStringArg(gameName).ToUtf8(), ManagedStringArg(comment).ToUtf8());
}

void MasterServer_CUSTOM_UnregisterHost()
{
    MasterServerOrThrow().UnregisterHost();
}

void MasterServer_CUSTOM_RequestHostList(ScriptingStringPtr gameType)
{
    // Returns no hosts itself; scripts collect them with PollHostList.
    MasterServerOrThrow().QueryHostList(ManagedStringArg(gameType).ToUtf8());
}

ScriptingArrayPtr MasterServer_CUSTOM_PollHostList()
{
    // A reference to the interface's own list, not a copy, so the list must not change while the
    // loop below runs.
    const std::vector<HostData>& hosts = MasterServerOrThrow().GetHostList();
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    ManagedManager* manager = GetManagedManager();
    // Without a manager there is no string class, and each record then gets a null address array
    // while its other fields are still filled.
    const ScriptingClassPtr stringClass = manager != nullptr ? manager->GetCommonClasses().string : nullptr;
    ScriptingArrayPtr array = NewManagedArray(classes.hostData, int64_t(hosts.size()));
    for (size_t i = 0; i < hosts.size(); ++i)
    {
        const HostData& host = hosts[i];
        auto* record = static_cast<NorvaEngine::HostData*>(NewManagedObject(classes.hostData));
        // The array keeps its full length here: with 5 hosts and a failure at index 2, elements 0
        // and 1 are set and the rest hold no record.
        if (record == nullptr)
            return array;
        record->m_Nat = host.useNat;
        record->m_GameType = MasterServerText(host.gameType);
        record->m_GameName = MasterServerText(host.gameName);
        record->m_ConnectedPlayers = host.connectedPlayers;
        record->m_PlayerLimit = host.playerLimit;
        // One host may have several addresses, so each record gets an array with one string per
        // entry of host.IP.
        ScriptingArrayPtr addresses = stringClass != nullptr ? NewManagedArray(stringClass, int64_t(host.IP.size())) : nullptr;
        for (size_t a = 0; addresses != nullptr && a < host.IP.size(); ++a)
            SetManagedArrayObject(addresses, int64_t(a), MasterServerText(host.IP[a]));
        // The field's type only names the element type of the same array.
        record->m_IP = reinterpret_cast<trx::Array<trx::String*>*>(addresses);
        record->m_Port = host.port;
        record->m_PasswordProtected = host.passwordProtected ? 1 : 0;
        record->m_Comment = MasterServerText(host.comment);
        record->m_GUID = MasterServerText(host.guid);
        // Stored once its fields are filled, so the array holds no half-written record.
        SetManagedArrayObject(array, int64_t(i), record);
    }
    return array;
}

void MasterServer_CUSTOM_ClearHostList()
{
    MasterServerOrThrow().ClearHostList();
}

InternalCallBindingTable GetMasterServerBindings()
{
    // Static, because the returned table only points at it and is used after this function has
    // returned.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_MASTER_SERVER_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
