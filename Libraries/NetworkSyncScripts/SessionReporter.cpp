// "NetworkSyncScripts.dll": a behaviour that logs the networking messages
// its game object receives, with their argument (a player, a disconnection
// or a connection error). A test script for networked sessions.
#include <cstdio>

#include "Libraries/NetworkSyncScripts/NetworkSyncImage.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/String.h"

namespace NetworkSync
{
class SessionReporter : public NorvaEngine::ManagedBehaviour
{
public:
    void OnServerInitialized(int32_t player) { Report("OnServerInitialized", player); }
    void OnPlayerConnected(int32_t player) { Report("OnPlayerConnected", player); }
    void OnConnectedToServer() { NorvaEngine::Debug::Log(trx::String::FromUtf8("OnConnectedToServer")); }
    void OnPlayerDisconnected(int32_t player) { Report("OnPlayerDisconnected", player); }
    void OnDisconnectedFromServer(int32_t mode) { Report("OnDisconnectedFromServer", mode); }
    void OnFailedToConnect(int32_t error) { Report("OnFailedToConnect", error); }

private:
    static void Report(const char* message, int32_t argument)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "%s %d", message, argument);
        NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
    }

    TRX_DECLARE_CLASS(SessionReporter, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(OnServerInitialized, OnPlayerConnected, OnConnectedToServer, OnPlayerDisconnected, OnDisconnectedFromServer, OnFailedToConnect)
};
} // namespace NetworkSync

TRX_DEFINE_CLASS(NetworkSync::SessionReporter)
