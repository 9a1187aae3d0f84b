// "NetworkSyncScripts.dll": a server that registers itself with a master
// server once it listens on a port, asks for the hosts of its game type once the master
// server named it, and logs each host of the list that comes back. A test
// script for the master server's use from scripts.
#include <cstdio>
#include <string>

#include "Libraries/NetworkSyncScripts/NetworkSyncImage.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MasterServer.h"
#include "Libraries/NorvaEngine/Network.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/String.h"

namespace NetworkSync
{
class HostListReporter : public NorvaEngine::ManagedBehaviour
{
public:
    void Update()
    {
        if (m_Registered || NorvaEngine::NetworkPlayer::Internal_GetLocalPort() == 0)
            return;
        m_Registered = true;
        NorvaEngine::MasterServer::RegisterHostWithComment(Text("NorvaSyncTest"), Text("Sync room"), Text("first room"));
    }
    void OnMasterServerEvent(int32_t event)
    {
        HostReport("Master server event %d", event);
        if (event == kRegistrationSucceeded)
            NorvaEngine::MasterServer::RequestHostList(Text("NorvaSyncTest"));
        else if (event == kHostListReceived)
            LogHosts();
    }
    void OnFailedToConnectToMasterServer(int32_t error) { HostReport("Failed to reach the master server: %d", error); }

private:
    static constexpr int32_t kRegistrationSucceeded = 3;
    static constexpr int32_t kHostListReceived = 4;
    bool m_Registered = false;

    static trx::String* Text(const char* text) { return trx::String::FromUtf8(text); }
    static void HostReport(const char* format, int32_t value)
    {
        char text[96];
        std::snprintf(text, sizeof(text), format, value);
        NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
    }
    // The element of an array of references (its class is the array's).
    template<class T>
    static T* ElementOf(trx::ArrayBase* array, int64_t index)
    {
        return *static_cast<T**>(array->ElementAddress(index, sizeof(T*)));
    }
    static void LogHosts()
    {
        trx::ArrayBase* hosts = NorvaEngine::MasterServer::PollHostList();
        HostReport("Host list of %d", hosts != nullptr ? int32_t(hosts->LongLength()) : -1);
        for (int64_t i = 0; hosts != nullptr && i < hosts->LongLength(); ++i)
        {
            NorvaEngine::HostData* host = ElementOf<NorvaEngine::HostData>(hosts, i);
            std::string addresses;
            trx::ArrayBase* ip = reinterpret_cast<trx::ArrayBase*>(host->get_ip());
            for (int64_t a = 0; ip != nullptr && a < ip->LongLength(); ++a)
                addresses += (a > 0 ? "," : "") + trx::ToUtf8(ElementOf<trx::String>(ip, a));
            char text[512];
            std::snprintf(text, sizeof(text), "Host '%s' of '%s' at %s port %d, %d of %d players, comment '%s'", trx::ToUtf8(host->get_gameName()).c_str(),
                          trx::ToUtf8(host->get_gameType()).c_str(), addresses.c_str(), host->get_port(), host->get_connectedPlayers(),
                          host->get_playerLimit(), trx::ToUtf8(host->get_comment()).c_str());
            NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
        }
    }

    TRX_DECLARE_CLASS(HostListReporter, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Update, OnMasterServerEvent, OnFailedToConnectToMasterServer)
};
} // namespace NetworkSync

TRX_DEFINE_CLASS(NetworkSync::HostListReporter)
