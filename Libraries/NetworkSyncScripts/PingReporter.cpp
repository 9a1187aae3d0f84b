// "NetworkSyncScripts.dll": a behaviour that pings 127.0.0.1 once and logs
// the time the echo took when it is done, and logs each new status of the
// connection test; once that test has its answer it starts a NAT type test
// and logs each new status of that one. A test script for Ping,
// Network.TestConnection and Network.TestConnectionNAT.
#include <cstdio>

#include "Libraries/NetworkSyncScripts/NetworkSyncImage.h"
#include "Libraries/NorvaEngine/ConnectionTest.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Network.h"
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
        // The tester connects back to the port this system serves on.
        if (!m_NATTest)
        {
            const int32_t status = NorvaEngine::NetworkPlayer::Internal_GetLocalPort() != 0 ? NorvaEngine::Network::TestConnection() : -1;
            ReportStatus("Connection test status %d", status);
            // A test run anew forgets the last one's answer: the NAT test starts once.
            if (status != -1)
            {
                m_NATTest = true;
                ReportStatus("NAT test status %d", NorvaEngine::Network::TestConnectionNATForced(true));
            }
        }
        else
            ReportStatus("NAT test status %d", NorvaEngine::Network::TestConnectionNAT());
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
    int32_t m_TestStatus = -1;
    bool m_NATTest = false;

    void ReportStatus(const char* format, int32_t status)
    {
        if (status == m_TestStatus)
            return;
        m_TestStatus = status;
        char line[64];
        std::snprintf(line, sizeof(line), format, status);
        NorvaEngine::Debug::Log(trx::String::FromUtf8(line));
    }

    TRX_DECLARE_CLASS(PingReporter, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, Update)
};
} // namespace NetworkSync

TRX_DEFINE_CLASS(NetworkSync::PingReporter)
