#pragma once
// NorvaEngine.RemoteSettings: the event scripts hear when the services have
// new remote settings.
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace NorvaEngine
{
// RemoteSettings.UpdatedHandler: no argument, no result.
class RemoteSettingsUpdatedHandler : public trx::TypedDelegate<void()>
{
};

class RemoteSettings : public trx::Object
{
public:
    // Add and remove are safe against other writers.
    static trx::Delegate* settingsUpdated;
    static void add_settingsUpdated(RemoteSettingsUpdatedHandler* handler) { trx::EventAdd(&settingsUpdated, handler); }
    static void remove_settingsUpdated(RemoteSettingsUpdatedHandler* handler) { trx::EventRemove(&settingsUpdated, handler); }
    // Called by the services by name; earlier subscriptions first, and a
    // subscriber's exception ends the call.
    static void CallOnUpdate();

    TRX_DECLARE_CLASS(RemoteSettings, trx::Object)
    TRX_PRIVATE_METHODS(CallOnUpdate)
    static void TrxMore(trx::ClassBuilder<RemoteSettings> builder);
};
} // namespace NorvaEngine
