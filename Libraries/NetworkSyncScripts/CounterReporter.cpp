// A behaviour a network view observes: its "OnSerializeNetworkView" sends
// a count the server raises by one a fifth of a second, five times, once a
// player has joined; a client says each count it reads.
#include <cstdio>

#include "Libraries/NetworkSyncScripts/NetworkSyncImage.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Network.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/String.h"

namespace NetworkSync
{
class CounterReporter : public NorvaEngine::ManagedBehaviour
{
public:
    void OnPlayerConnected(int32_t) { m_Serving = true; }
    void Update()
    {
        const float now = NorvaEngine::Time::get_realtimeSinceStartup();
        if (m_Serving && m_Count < 5 && now - m_LastRaise >= 0.2f)
        {
            m_LastRaise = now;
            ++m_Count;
        }
    }
    void OnSerializeNetworkView(NorvaEngine::BitStream* stream, NorvaEngine::NetworkMessageInfo)
    {
        int32_t count = m_Count;
        stream->SerializeInt(count);
        if (stream->get_isReading() && count != m_Count)
        {
            m_Count = count;
            char text[48];
            std::snprintf(text, sizeof(text), "Counter read %d", int(count));
            NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
        }
    }

private:
    bool m_Serving = false;
    int32_t m_Count = 0;
    float m_LastRaise = 0.0f;

    TRX_DECLARE_CLASS(CounterReporter, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(OnPlayerConnected, Update, OnSerializeNetworkView)
};
} // namespace NetworkSync

TRX_DEFINE_CLASS(NetworkSync::CounterReporter)
