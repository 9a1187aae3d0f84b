#pragma once
// The engine's client of the maker's services. NorvaConnectService keeps
// the player session (id, foreground time, background moment, mirrored in
// the preferences) and announces its changes on the session-state event;
// NorvaConnectClient follows that event through six states over the
// analytics cloud service: it fetches and applies the remote configuration,
// writes the event header and the dispatch configuration, queues the
// application events and holds everything that arrives before it runs.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/services/CloudService.h"
#include "Runtime/services/ConnectConfig.h"
#include "Runtime/services/ConnectEvents.h"
#include "Runtime/services/ConnectValues.h"

namespace NorvaEngine
{
namespace Connect
{
class IAdsIdListener
{
public:
    virtual void OnAdsId(const std::string& adsId, bool trackingEnabled, const std::string& error) = 0;
    virtual ~IAdsIdListener() = default;
};

// The advertising identifier as the platform gives it (none here): each
// listener that asked is answered once, outside the lock.
class AdsIdProvider
{
public:
    bool Request(IAdsIdListener* listener);

private:
    std::mutex m_Lock;
    std::vector<IAdsIdListener*> m_Listeners;
    std::string m_Error;
};
AdsIdProvider& GetAdsIdProvider();

// Bundle identifier, version and install store, read once.
class ApplicationInfoCache
{
public:
    const std::string& GetBundleIdentifier();
    const std::string& GetVersion();
    const std::string& GetInstallStore();
    // Read again on the next request (the project's settings changed).
    void Reset();

private:
    std::mutex m_Lock;
    bool m_Filled = false;
    std::string m_BundleIdentifier;
    std::string m_Version;
    std::string m_InstallStore;
    void Fill();
};
ApplicationInfoCache& GetApplicationInfoCache();

enum SessionState : int32_t
{
    kSessionStopped = 0,
    kSessionStarted = 1,
    kSessionPaused = 2,
    kSessionResumed = 3,
};

constexpr const char* kSessionIdPreference = "norva.player_sessionid";
constexpr const char* kSessionTimePreference = "norva.player_session_elapsed_time";
constexpr const char* kSessionBackgroundPreference = "norva.player_session_background_time";
constexpr uint64_t kSessionResumeTimeoutMs = 1800000;

// A fresh 63-bit session id from the low 32 bits of a monotonic reading.
uint64_t NewSessionId(uint32_t ticks);
uint64_t NewSessionId();

class NorvaConnectService : public IAdsIdListener
{
public:
    NorvaConnectService();
    ~NorvaConnectService() override;
    NorvaConnectService(const NorvaConnectService&) = delete;
    NorvaConnectService& operator=(const NorvaConnectService&) = delete;

    // Accepted changes are announced on the session-state event.
    void SetSessionState(int32_t state);
    void OnAdsId(const std::string& adsId, bool trackingEnabled, const std::string& error) override;
    // Resume: the hardware update report after more than 1800 s away.
    void CheckStatsUpdate();
    std::string BuildHardwareStatsUpdate() const;
    // The update report's body for these ids (either may be empty).
    static std::string HardwareStatsUpdateBody(const std::string& adsId, const std::string& deviceId);

    int32_t GetState() const { return m_State; }
    uint64_t GetSessionId() const { return m_SessionId; }
    uint64_t GetSessionTime() const { return m_SessionTime; }
    int64_t GetLastPauseTime() const { return m_LastPauseTime; }
    // Tests: the C clock seconds the update report compares with.
    static void SetStatsClockForTests(std::function<int64_t()> clock);

private:
    bool m_Subscribed = false;
    int32_t m_State = kSessionStopped;
    uint64_t m_SessionId = 0;
    uint64_t m_SessionTime = 0;
    uint64_t m_ResumeTime = 0;
    uint64_t m_BackgroundTime = 0;
    std::string m_AdsId;
    int64_t m_LastPauseTime = 0;
};
// Made by the engine's start-up (or on first use); null after shutdown.
NorvaConnectService* GetNorvaConnectService();

enum ConnectClientState : int32_t
{
    kClientNotStarted = 0,
    kClientInitializing = 1,
    kClientConfiguring = 2,
    kClientRunning = 3,
    kClientPaused = 4,
    kClientStopped = 5,
};

// The transition the client makes for a request, or -1 when refused.
int32_t ResolveConnectTransition(int32_t current, int32_t target, bool connectEnabled, bool configApplied, bool sessionChanged);

class BaseNorvaConnectClient : public CloudWebService::ICloudServiceHandlerListener
{
public:
    BaseNorvaConnectClient(const char* prefix, PersistentValues* values);
    ~BaseNorvaConnectClient() override;
    BaseNorvaConnectClient(const BaseNorvaConnectClient&) = delete;
    BaseNorvaConnectClient& operator=(const BaseNorvaConnectClient&) = delete;

    void OnDownloadFinished(const std::string& name, const std::string& etag, bool changed, uint32_t status) override;
    void OnFileRead(const CloudWebService::CloudReadRequest& request, const std::string& text, bool result) override;
    virtual CloudWebService::CloudService* GetCloudService() = 0;

    void OnSessionState(int32_t state, uint64_t sessionId, uint64_t sessionTime);
    bool StartFromSettings();
    bool Setup(const std::string& cloudProjectId, const std::string& localProjectId, int32_t flags);
    bool ChangeState(int32_t target);
    bool Shutdown();
    bool QueueEvent(CloudWebService::CloudServiceEvent& event, const char* prefix, int32_t version, uint32_t submitFlags);
    bool QueueEvent(CloudWebService::CloudServiceEvent& event, uint32_t submitFlags = 0) { return QueueEvent(event, m_Prefix, m_ProtocolVersion, submitFlags); }
    bool SubmitEntry(CloudWebService::EventEntry* entry, uint32_t submitFlags);
    std::string WriteHeader() const { return m_Header.Write(); }
    uint32_t UpdateAppInfoHash(DeviceInfoEvent& event, uint32_t stored);
    void SendDeviceInfo(bool installed);
    void SaveValues();
    void LoadValues();
    // Main thread, once a frame: what the worker handed over.
    void Update();

    int32_t GetState() const { return m_State.load(); }
    const char* GetPrefix() const { return m_Prefix; }
    int32_t GetProtocolVersion() const { return m_ProtocolVersion; }
    const std::string& GetAppId() const { return m_AppId; }
    bool IsConnectEnabled() const { return m_ConnectEnabled; }
    bool IsConfigApplied() const { return m_ConfigApplied; }
    bool IsSessionChanged() const { return m_SessionChanged; }
    size_t GetHeldEventCount();
    std::vector<std::string> CopyHeldEventTexts();
    // Drops every held event (a configuration that disables the service).
    void ReleaseHeldEvents();
    const EventHeader& GetHeader() const { return m_Header; }
    ConfigSectionRegistry& GetSectionRegistry() { return *m_Registry; }
    const ConfigValue& GetConnectConfig() const { return m_ConnectConfig.config; }
    PersistentValues& GetValues() { return *m_Values; }
    const CloudWebService::DataDispatcherConfig& GetDispatchConfig() const { return m_DispatchConfig; }
    const std::string& GetConfigAddress() const { return m_ConfigAddressOverride; }
    void SetAddressOverrides(const std::string& config, const std::string& events);

protected:
    bool EnterState(int32_t state);
    void Initialize();
    void Configure();
    void StartSession();
    void SuspendSession();
    void PauseSession();
    void StopSession();
    void SendRunningEvent();
    void RequestConfig();
    void ReadCachedConfig();
    void ApplyConfig();
    void ConfigureDispatch();
    void RequestAdsId();
    void StoreState(int32_t state) { m_State.store(state); }
    void ScheduleOnMainThread(std::function<void()> task);
    static void ReadConnectCallback(void* userData, const char* section, const rapidjson::Value& root);

    std::atomic<int32_t> m_State{kClientNotStarted};
    int32_t m_ProtocolVersion = 0;
    const char* m_Prefix;
    std::string m_AppId;
    std::string m_CloudProjectId;
    std::string m_LocalProjectId;
    uint64_t m_SessionId = 0;
    uint64_t m_RunningDurations[4] = {0, 0, 0, 0};
    bool m_SessionChanged = false;
    bool m_FilesAvailable = false;
    std::atomic<bool> m_ConfigApplied{false};
    std::atomic<bool> m_ConfigRequested{false};
    bool m_ConnectEnabled = true;
    bool m_InTransition = false;
    std::string m_ConfigAddressOverride;
    std::string m_EventsAddressOverride;
    std::string m_SecondEventsAddressOverride;
    CloudWebService::DataDispatcherConfig m_DispatchConfig;
    CloudWebService::CloudService* m_CloudService = nullptr;
    int32_t m_ServiceFlags = 0;
    std::mutex m_HeldLock;
    struct AppInfo
    {
        std::string osVer;
        std::string appVer;
        std::string engineVer;
        bool rooted = false;
        bool debugBuild = false;
    } m_AppInfo;
    EventHeader m_Header;
    ConnectConfig m_ConnectConfig;
    ConfigSectionRegistry* m_Registry;
    PersistentValues* m_Values;
    std::vector<CloudWebService::EventEntry*> m_Held;
    std::mutex m_TaskLock;
    std::vector<std::function<void()>> m_MainThreadTasks;
};

class NorvaConnectClient : public BaseNorvaConnectClient, public IAdsIdListener
{
public:
    NorvaConnectClient();
    ~NorvaConnectClient() override;

    CloudWebService::CloudService* GetCloudService() override;
    void OnAdsId(const std::string& adsId, bool trackingEnabled, const std::string& error) override;
    RemoteSettingsStore& GetRemoteSettings() { return m_RemoteSettings; }
    // How often the managed update call was handed over (tests).
    uint32_t GetRemoteSettingsUpdateCount() const { return m_RemoteUpdates.load(); }

    // Where the client takes its cloud service from (tests install their
    // own set; null restores the cloud web services manager's).
    static void SetCloudServiceProvider(std::function<CloudWebService::CloudService*()> provider);

private:
    static void ReadPrefsCallback(void* userData, const char* section, const rapidjson::Value& root);

    PersistentValues m_OwnValues;
    RemoteSettingsStore m_RemoteSettings;
    bool m_Subscribed = false;
    std::atomic<uint32_t> m_RemoteUpdates{0};
};

NorvaConnectClient& GetNorvaConnectClient();
NorvaConnectClient* GetNorvaConnectClientPtr();
void DestroyNorvaConnectClient();
void CreateNorvaConnectService();
void DestroyNorvaConnectService();

// The settings that name where the services live; empty on this build, and
// empty means nothing is sent. The player fills them from -cloudConfigBase
// and -cloudStatsBase.
struct ConnectEndpoints
{
    std::string configBase;
    std::string statsBase;
};
ConnectEndpoints& GetConnectEndpoints();
// Whether the project allows the event stream (the connect and analytics
// switches of the connect settings, both on).
bool IsConnectConsentGiven();
} // namespace Connect
} // namespace NorvaEngine
