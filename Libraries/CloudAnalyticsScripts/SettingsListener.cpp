// "CloudAnalyticsScripts.dll": a behaviour that listens for new remote
// settings from its awakening to its destruction and says how many updates
// it heard. The settings' values stay out of the log: they are the
// project's own data.
#include <cstdint>
#include <cstdio>

#include "Libraries/CloudAnalyticsScripts/CloudAnalyticsImage.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/RemoteSettings.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/String.h"

namespace CloudAnalytics
{
class SettingsListener : public NorvaEngine::ManagedBehaviour
{
public:
    void Awake()
    {
        SettingsListener* self = this;
        m_Handler = trx::MakeClosureDelegate<NorvaEngine::RemoteSettingsUpdatedHandler>([self] { self->Updated(); });
        NorvaEngine::RemoteSettings::add_settingsUpdated(m_Handler);
    }
    void OnDestroy()
    {
        if (m_Handler != nullptr)
            NorvaEngine::RemoteSettings::remove_settingsUpdated(m_Handler);
        m_Handler = nullptr;
    }

private:
    void Updated()
    {
        ++m_Updates;
        char text[64];
        std::snprintf(text, sizeof(text), "Remote settings updated (%d)", static_cast<int>(m_Updates));
        NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
    }

    NorvaEngine::RemoteSettingsUpdatedHandler* m_Handler = nullptr;
    int32_t m_Updates = 0;

    TRX_DECLARE_CLASS(SettingsListener, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Awake, OnDestroy)
    TRX_PRIVATE_FIELDS(m_Handler, m_Updates)
};
} // namespace CloudAnalytics

TRX_DEFINE_CLASS(CloudAnalytics::SettingsListener)
