/*
 * Groups the connect switches and four service records inside one global game manager. The records
 * share a small polymorphic base, so the manager can set their owner, reset them and release them
 * through a single list of base pointers. Storing them does not use that base: Transfer is a
 * template and cannot be virtual, so the manager calls it on each concrete member.
 */
#pragma once
// The project's settings for the maker's services: the connect switch with
// its test mode and test addresses, and one sub-settings record per service
// (crash reporting, purchasing, analytics, ads). The connect client reads
// the switches, the test mode and the ads switch; the rest is kept as data.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/core/object/GameManager.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class NorvaConnectSettings;

// The empty Reset and Release let a record override just the steps it needs.
class BaseConnectSettings
{
public:
    virtual ~BaseConnectSettings() = default;
    virtual void SetOwner(NorvaConnectSettings* owner) { m_Owner = owner; }
    virtual void Reset() {}
    virtual void Release() {}

protected:
    // Not owned. The manager sets it to itself, and the record is a member of that manager, so the
    // two end together.
    NorvaConnectSettings* m_Owner = nullptr;
};

class CrashReportingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "CrashReportingSettings"; }
    void Reset() override { m_Enabled = false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::string m_EventUrl;
    bool m_Enabled = false;
};

class NorvaPurchasingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "NorvaPurchasingSettings"; }
    void Reset() override { m_Enabled = m_TestMode = false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_Enabled = false;
    bool m_TestMode = false;
};

class NorvaAnalyticsSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "NorvaAnalyticsSettings"; }
    void Reset() override
    {
        m_Enabled = false;
        // On by default, matching the member initializer below; the other two flags start off.
        m_InitializeOnStartup = true;
        m_TestMode = false;
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_Enabled = false;
    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    std::string m_TestEventUrl;
    std::string m_TestConfigUrl;
};

class NorvaAdsSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "NorvaAdsSettings"; }
    // Assigning a fresh record restores every member initializer, game ids included. The owner is
    // passed along because the assignment also overwrites m_Owner, which would otherwise become
    // null.
    void Reset() override { *this = NorvaAdsSettings(m_Owner); }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Needed because the private constructor below suppresses the implicit default one, which the
    // manager uses for its member.
    NorvaAdsSettings() = default;
    bool m_Enabled = false;
    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    // All 32 bits start set, so no bit is off until stored data clears it.
    uint32_t m_EnabledPlatforms = 0xFFFFFFFF;
    std::string m_IosGameId;
    std::string m_AndroidGameId;

private:
    explicit NorvaAdsSettings(NorvaConnectSettings* owner) { m_Owner = owner; }
};

class NorvaConnectSettings : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(NorvaConnectSettings, GlobalGameManager)
    NORVA_DECLARE_TRANSFER(NorvaConnectSettings)
public:
    NorvaConnectSettings(MemoryLabel label, ObjectCreationMode mode);
    ~NorvaConnectSettings() override;
    void Reset() override;

    CrashReportingSettings m_CrashReportingSettings;
    NorvaPurchasingSettings m_NorvaPurchasingSettings;
    NorvaAnalyticsSettings m_NorvaAnalyticsSettings;
    NorvaAdsSettings m_NorvaAdsSettings;
    // Filled in the constructor. A new record has to be added there to get its owner and resets,
    // and to Transfer to be stored.
    std::vector<BaseConnectSettings*> m_SubSettings;
    bool m_Enabled = false;
    bool m_TestMode = false;
    std::string m_TestEventUrl;
    std::string m_TestConfigUrl;
};

// The loaded manager, or null.
NorvaConnectSettings* GetNorvaConnectSettingsPtr();
