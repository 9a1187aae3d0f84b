// A behaviour on a networked object whose view observes its Transform: the
// server moves it one unit a fifth of a second, five times, once a player
// has joined; a client says each position it is given. Any peer may call
// its "Shout" RPC, which says what it was given and by whom.
#include <cmath>
#include <cstdio>

#include "Libraries/NetworkSyncScripts/NetworkSyncImage.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/AttributeHelperEngine.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/Network.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/String.h"

namespace NetworkSync
{
class MoverReporter : public NorvaEngine::ManagedBehaviour
{
public:
    void OnPlayerConnected(int32_t) { m_Serving = true; }
    void OnConnectedToServer() { m_Watching = true; }
    void Update()
    {
        NorvaEngine::Transform* transform = get_transform();
        NorvaEngine::Vector3 position = transform->get_localPosition();
        const float now = NorvaEngine::Time::get_realtimeSinceStartup();
        if (m_Serving && position.x < 5.0f && now - m_LastMove >= 0.2f)
        {
            m_LastMove = now;
            position.x = std::floor(position.x) + 1.0f;
            transform->set_localPosition(position);
            Say("Mover moved to", position.x);
        }
        else if (m_Watching && position.x != m_LastSeen)
        {
            m_LastSeen = position.x;
            Say("Mover seen at", position.x);
        }
    }

    void Shout(trx::String* text, NorvaEngine::Vector3 where, NorvaEngine::NetworkMessageInfo info)
    {
        char line[160];
        std::snprintf(line, sizeof(line), "Shout %s (%.1f, %.1f, %.1f) from player %d at %.3f", text != nullptr ? text->ToUtf8().c_str() : "(null)",
                      double(where.x), double(where.y), double(where.z), int(info.get_sender().index), info.get_timestamp());
        NorvaEngine::Debug::Log(trx::String::FromUtf8(line));
    }
    static void TrxMore(trx::ClassBuilder<MoverReporter> builder)
    {
        builder.Method("Shout", &MoverReporter::Shout, trx::kMethodPublic, {trx::AttributeUse(trx::ClassOf<NorvaEngine::RPC>())});
    }

private:
    static void Say(const char* what, float x)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%s %.1f", what, double(x));
        NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
    }

    bool m_Serving = false;
    bool m_Watching = false;
    float m_LastMove = 0.0f;
    float m_LastSeen = 0.0f;

    TRX_DECLARE_CLASS(MoverReporter, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(OnPlayerConnected, OnConnectedToServer, Update)
};
} // namespace NetworkSync

TRX_DEFINE_CLASS(NetworkSync::MoverReporter)
