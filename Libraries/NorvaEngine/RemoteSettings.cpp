/*
 * Raises the settings event for its subscribers and describes the event and its delegate type to
 * the script runtime.
 */
#include "Libraries/NorvaEngine/RemoteSettings.h"

#include "Platform/Trevix/ClassBuilder.h"

namespace NorvaEngine
{
trx::Delegate* RemoteSettings::settingsUpdated = nullptr;

void RemoteSettings::CallOnUpdate()
{
    // The field is read once, so the null test and Invoke use the same delegate even if another
    // thread changes the field in between. Without subscribers it is null and nothing runs.
    if (trx::Delegate* handlers = __atomic_load_n(&settingsUpdated, __ATOMIC_ACQUIRE))
        static_cast<RemoteSettingsUpdatedHandler*>(handlers)->Invoke();
}

void RemoteSettings::TrxMore(trx::ClassBuilder<RemoteSettings> builder)
{
    // The field is private, so scripts subscribe through the two public accessors.
    builder.StaticField("settingsUpdated", &RemoteSettings::settingsUpdated, trx::kFieldPrivate)
        .Method("add_settingsUpdated", &RemoteSettings::add_settingsUpdated, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("remove_settingsUpdated", &RemoteSettings::remove_settingsUpdated, trx::kMethodPublic | trx::kMethodSpecialName);
    trx::RegisterClass<RemoteSettingsUpdatedHandler>(kNorvaEngineImageName, "", "UpdatedHandler")
        .NestedIn<RemoteSettings>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &RemoteSettingsUpdatedHandler::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
}
} // namespace NorvaEngine

TRX_DEFINE_CLASS(NorvaEngine::RemoteSettings)
