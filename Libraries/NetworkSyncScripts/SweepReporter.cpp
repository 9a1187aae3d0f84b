// A behaviour on a networked object whose view observes its Transform: while
// a player is connected the server sets its height to the server's clock
// every frame, so each state sent carries a new value; a client says each
// height it is given and when, by its own clock, it arrived.
#include <cmath>
#include <cstdio>

#include "Libraries/NetworkSyncScripts/NetworkSyncImage.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/String.h"

namespace NetworkSync
{
class SweepReporter : public NorvaEngine::ManagedBehaviour
{
public:
    void OnPlayerConnected(int32_t) { m_Serving = true; }
    void OnConnectedToServer() { m_Watching = true; }
    void Update()
    {
        NorvaEngine::Transform* transform = get_transform();
        NorvaEngine::Vector3 position = transform->get_localPosition();
        const float now = NorvaEngine::Time::get_realtimeSinceStartup();
        if (m_Serving)
        {
            // Rounded to milliseconds: a float keeps such steps apart for hours.
            position.y = std::floor(now * 1000.0f) / 1000.0f;
            transform->set_localPosition(position);
        }
        else if (m_Watching && position.y != m_LastSeen)
        {
            m_LastSeen = position.y;
            char text[80];
            std::snprintf(text, sizeof(text), "Sweep seen %.3f at %.3f", double(position.y), double(now));
            NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
        }
    }

private:
    bool m_Serving = false;
    bool m_Watching = false;
    float m_LastSeen = 0.0f;

    TRX_DECLARE_CLASS(SweepReporter, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(OnPlayerConnected, OnConnectedToServer, Update)
};
} // namespace NetworkSync

TRX_DEFINE_CLASS(NetworkSync::SweepReporter)
