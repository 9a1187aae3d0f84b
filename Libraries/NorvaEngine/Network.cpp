#include "Libraries/NorvaEngine/Network.h"

#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"

namespace NorvaEngine
{
void RegisterNetworkApi()
{
    using trx::RegisterClass;
    const char* image = kNorvaEngineImageName;
    RegisterClass<NetworkPlayer>(image, "NorvaEngine", "NetworkPlayer").Field("index", &NetworkPlayer::index, trx::kFieldPrivate);
    RegisterClass<NetworkViewID>(image, "NorvaEngine", "NetworkViewID")
        .Field("a", &NetworkViewID::a, trx::kFieldPrivate)
        .Field("b", &NetworkViewID::b, trx::kFieldPrivate)
        .Field("c", &NetworkViewID::c, trx::kFieldPrivate);
    RegisterClass<NetworkMessageInfo>(image, "NorvaEngine", "NetworkMessageInfo")
        .Field("m_TimeStamp", &NetworkMessageInfo::m_TimeStamp, trx::kFieldPrivate)
        .Field("m_Sender", &NetworkMessageInfo::m_Sender, trx::kFieldPrivate)
        .Field("m_ViewID", &NetworkMessageInfo::m_ViewID, trx::kFieldPrivate)
        .Method("get_timestamp", &NetworkMessageInfo::get_timestamp)
        .Method("get_sender", &NetworkMessageInfo::get_sender);
}
} // namespace NorvaEngine
