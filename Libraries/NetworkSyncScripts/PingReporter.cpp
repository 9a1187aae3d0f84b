// "NetworkSyncScripts.dll": a behaviour that pings 127.0.0.1 once and logs
// the time the echo took when it is done. A test script for Ping.
#include <cstdio>

#include "Libraries/NetworkSyncScripts/NetworkSyncImage.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Ping.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/String.h"

namespace NetworkSync
{
class PingReporter : public NorvaEngine::ManagedBehaviour
{
public:
    void Start() { m_Ping = NorvaEngine::Ping::New(trx::String::FromUtf8("127.0.0.1")); }
    void Update()
    {
        if (m_Ping == nullptr || !m_Ping->get_isDone())
            return;
        char text[128];
        std::snprintf(text, sizeof(text), "Ping to %s done in %d ms", trx::ToUtf8(m_Ping->get_ip()).c_str(), m_Ping->get_time());
        NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
        m_Ping->DestroyPing();
        m_Ping = nullptr;
    }

private:
    NorvaEngine::Ping* m_Ping = nullptr;

    TRX_DECLARE_CLASS(PingReporter, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, Update)
};
} // namespace NetworkSync

TRX_DEFINE_CLASS(NetworkSync::PingReporter)
