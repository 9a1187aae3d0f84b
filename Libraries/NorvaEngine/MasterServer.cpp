#include "Libraries/NorvaEngine/MasterServer.h"

#include "Libraries/NorvaEngine/MasterServerCalls.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"

namespace NorvaEngine
{
trx::String* MasterServer::get_ipAddress() { return NORVA_CHECKED_CALL(MasterServer, get_ipAddress)(); }
void MasterServer::set_ipAddress(trx::String* value) { NORVA_CHECKED_CALL(MasterServer, set_ipAddress)(value); }
int32_t MasterServer::get_port() { return NORVA_CHECKED_CALL(MasterServer, get_port)(); }
void MasterServer::set_port(int32_t value) { NORVA_CHECKED_CALL(MasterServer, set_port)(value); }
void MasterServer::RegisterHostWithComment(trx::String* gameTypeName, trx::String* gameName, trx::String* comment)
{
    NORVA_CHECKED_CALL(MasterServer, RegisterHost)(gameTypeName, gameName, comment);
}
void MasterServer::UnregisterHost() { NORVA_CHECKED_CALL(MasterServer, UnregisterHost)(); }
void MasterServer::RequestHostList(trx::String* gameTypeName) { NORVA_CHECKED_CALL(MasterServer, RequestHostList)(gameTypeName); }
trx::ArrayBase* MasterServer::PollHostList() { return NORVA_CHECKED_CALL(MasterServer, PollHostList)(); }
void MasterServer::ClearHostList() { NORVA_CHECKED_CALL(MasterServer, ClearHostList)(); }

void RegisterMasterServerApi()
{
    trx::RegisterClass<MasterServer>(kNorvaEngineImageName, "NorvaEngine", "MasterServer")
        .Method("get_ipAddress", &MasterServer::get_ipAddress)
        .Method("set_ipAddress", &MasterServer::set_ipAddress)
        .Method("get_port", &MasterServer::get_port)
        .Method("set_port", &MasterServer::set_port)
        .Method("RegisterHost", &MasterServer::RegisterHost)
        .Method("RegisterHost", &MasterServer::RegisterHostWithComment)
        .Method("UnregisterHost", &MasterServer::UnregisterHost)
        .Method("RequestHostList", &MasterServer::RequestHostList)
        .Method("PollHostList", &MasterServer::PollHostList)
        .Method("ClearHostList", &MasterServer::ClearHostList);
}
} // namespace NorvaEngine
