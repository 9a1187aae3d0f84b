/*
 * Describes how the project's service settings are stored, reset and torn down, and ties them to
 * the connect client. Each Transfer lists its fields in stored order; the manager's own one
 * handles its switches and addresses first and then nests the four service records. The
 * constructor gathers pointers to those records in one list, which Reset and the destructor walk.
 * Constructing the manager also brings up the connect client.
 */
#include "Runtime/services/NorvaConnectSettings.h"

#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/services/NorvaConnect.h"

template<class TransferFunction>
void CrashReportingSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_EventUrl, "m_EventUrl");
    transfer.Transfer(m_Enabled, "m_Enabled");
    // The call order in each Transfer is the stored layout, so moving or inserting a field changes
    // what existing data means. The padding here follows the one-byte flag.
    transfer.Align();
}

template<class TransferFunction>
void NorvaPurchasingSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
}

template<class TransferFunction>
void NorvaAnalyticsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    // Three flags leave the stream unaligned, so it is padded before the strings.
    transfer.Align();
    transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
    transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
    transfer.Align();
}

template<class TransferFunction>
void NorvaAdsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    // Padding comes before the platform mask, which is wider than the flags ahead of it.
    transfer.Align();
    transfer.Transfer(m_EnabledPlatforms, "m_EnabledPlatforms");
    transfer.Transfer(m_IosGameId, "m_IosGameId");
    transfer.Transfer(m_AndroidGameId, "m_AndroidGameId");
}

NORVA_IMPLEMENT_OBJECT(NorvaConnectSettings)
NORVA_IMPLEMENT_OBJECT_FACTORY(NorvaConnectSettings)

NorvaConnectSettings* GetNorvaConnectSettingsPtr()
{
    Object* manager = GetGameManagerPtr(kConnectSettingsIndex);
    // The table hands out a plain Object, so its type is tested before the downcast; an empty slot
    // and a manager of another type both give null.
    return manager != nullptr && manager->Is<NorvaConnectSettings>() ? static_cast<NorvaConnectSettings*>(manager) : nullptr;
}

NorvaConnectSettings::NorvaConnectSettings(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    // The list points at members of this object, so it owns nothing and stays valid exactly as
    // long as the manager.
    m_SubSettings = {&m_CrashReportingSettings, &m_NorvaPurchasingSettings, &m_NorvaAnalyticsSettings, &m_NorvaAdsSettings};
    for (BaseConnectSettings* settings : m_SubSettings)
        settings->SetOwner(this);
    // The client exists from the moment the project's settings do.
    NorvaEngine::Connect::GetNorvaConnectClient();
}

NorvaConnectSettings::~NorvaConnectSettings()
{
    // The records are still alive here, since members are destroyed after the destructor's body.
    for (BaseConnectSettings* settings : m_SubSettings)
        settings->Release();
    // The run-time copy of the user id lives with the settings.
    NorvaEngine::Connect::ResetCloudUserIdCopy();
}

void NorvaConnectSettings::Reset()
{
    Super::Reset();
    m_Enabled = false;
    m_TestMode = false;
    for (BaseConnectSettings* settings : m_SubSettings)
        settings->Reset();
}

template<class TransferFunction>
void NorvaConnectSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
    transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
    transfer.Align();
    // Each record is written by its own Transfer, under the same label its GetTypeString returns.
    transfer.Transfer(m_CrashReportingSettings, "CrashReportingSettings");
    transfer.Transfer(m_NorvaPurchasingSettings, "NorvaPurchasingSettings");
    transfer.Transfer(m_NorvaAnalyticsSettings, "NorvaAnalyticsSettings");
    transfer.Transfer(m_NorvaAdsSettings, "NorvaAdsSettings");
}

NORVA_IMPLEMENT_TRANSFER(NorvaConnectSettings)
