#include "Runtime/services/NorvaConnect.h"

#include <chrono>
#include <ctime>

#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/core/utility/GUID.h"
#include "Runtime/core/utility/Version.h"
#include "Runtime/files/ApplicationDataPaths.h"
#include "Runtime/player/application/DeviceQueries.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/services/CloudClock.h"
#include "Runtime/services/HardwareStats.h"
#include "Runtime/services/NorvaConnectSettings.h"
#include "Runtime/shell/DeviceInfo.h"
#include "Runtime/shell/PlayerPrefs.h"

namespace NorvaEngine
{
namespace Connect
{
using namespace CloudWebService;

namespace
{
// One block's worth at the default block size.
const size_t kMaxHeldEvents = GroupingConfig().maxNumInQueue;

uint64_t ReadU64Preference(const char* key)
{
    const std::string text = PlayerPrefs::GetString(key);
    if (text.empty())
        return 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    return end != nullptr && *end == '\0' ? static_cast<uint64_t>(value) : 0;
}

void WriteU64Preference(const char* key, uint64_t value)
{
    PlayerPrefs::SetString(key, std::to_string(value));
}

bool IsDebugBuild()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr && build->isDebugBuild;
}

std::string ProjectGuidText(const PlayerSettings& settings)
{
    NorvaGUID id;
    for (int i = 0; i < 4; ++i)
        id.data[i] = settings.productGUID.data[i];
    return GUIDToString(id);
}

std::function<int64_t()>& StatsClock()
{
    static std::function<int64_t()> clock;
    return clock;
}

int64_t StatsNowSeconds()
{
    return StatsClock() ? StatsClock()() : static_cast<int64_t>(std::time(nullptr));
}

std::function<CloudService*()>& ServiceProvider()
{
    static std::function<CloudService*()> provider;
    return provider;
}

NorvaConnectService* s_ConnectService = nullptr;
NorvaConnectClient* s_ConnectClient = nullptr;

// The session record's subscriptions.
void OnSceneLoadedForSession(void* userData, int32_t, AwakeAfterLoadQueue&, int32_t loadMode)
{
    if (loadMode == 2 || loadMode == 4)
        static_cast<NorvaConnectService*>(userData)->SetSessionState(kSessionStarted);
}

void OnPauseForSession(void* userData, bool paused)
{
    static_cast<NorvaConnectService*>(userData)->SetSessionState(paused ? kSessionPaused : kSessionResumed);
}

void OnQuitForSession(void* userData)
{
    static_cast<NorvaConnectService*>(userData)->SetSessionState(kSessionStopped);
}

void OnSessionStateForClient(void* userData, int32_t state, uint64_t id, uint64_t time)
{
    static_cast<BaseNorvaConnectClient*>(userData)->OnSessionState(state, id, time);
}
} // namespace

// --- advertising id and application information ---

bool AdsIdProvider::Request(IAdsIdListener* listener)
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Listeners.push_back(listener);
    }
    AdvertisingIdentifierInfo info;
    GetAdvertisingIdentifierInfo(info);
    std::vector<IAdsIdListener*> listeners;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        listeners.swap(m_Listeners);
    }
    for (IAdsIdListener* each : listeners)
        each->OnAdsId(info.identifier, info.trackingEnabled, m_Error);
    return true;
}

AdsIdProvider& GetAdsIdProvider()
{
    static AdsIdProvider provider;
    return provider;
}

void ApplicationInfoCache::Reset()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Filled = false;
}

void ApplicationInfoCache::Fill()
{
    if (m_Filled)
        return;
    if (const PlayerSettings* settings = GetPlayerSettingsPtr())
    {
        m_BundleIdentifier = settings->bundleIdentifier;
        m_Version = settings->bundleVersion;
    }
    const char* store = InstallStoreForMode(QueryInstallMode());
    m_InstallStore = store != nullptr ? store : "";
    m_Filled = true;
}

const std::string& ApplicationInfoCache::GetBundleIdentifier()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    Fill();
    return m_BundleIdentifier;
}

const std::string& ApplicationInfoCache::GetVersion()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    Fill();
    return m_Version;
}

const std::string& ApplicationInfoCache::GetInstallStore()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    Fill();
    return m_InstallStore;
}

ApplicationInfoCache& GetApplicationInfoCache()
{
    static ApplicationInfoCache cache;
    return cache;
}

ConnectEndpoints& GetConnectEndpoints()
{
    static ConnectEndpoints endpoints;
    return endpoints;
}

bool IsConnectConsentGiven()
{
    const NorvaConnectSettings* settings = GetNorvaConnectSettingsPtr();
    return settings != nullptr && settings->m_Enabled && settings->m_NorvaAnalyticsSettings.m_Enabled;
}

// --- the session record ---

uint64_t NewSessionId(uint32_t x)
{
    const uint32_t w = x * 1790253981u + 1900727103u;
    const uint32_t t = x ^ (x << 11);
    const uint32_t r = w ^ t ^ (t >> 8) ^ (w >> 19);
    return (static_cast<uint64_t>(r & 0x7FFFFFFFu) << 32) | r;
}

uint64_t NewSessionId()
{
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return NewSessionId(static_cast<uint32_t>(ticks));
}

NorvaConnectService::NorvaConnectService()
{
    m_Subscribed = true;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneLoaded.Register(&OnSceneLoadedForSession, this);
    callbacks.applicationPauseOrFocusChanged.Register(&OnPauseForSession, this);
    callbacks.applicationQuit.Register(&OnQuitForSession, this);
    // Two more lists stop the session too; nothing in this player raises
    // them, so a session ends here only through the quit.
    callbacks.registeredNeverInvoked1.Register(&OnQuitForSession, this);
    callbacks.registeredNeverInvoked31.Register(&OnQuitForSession, this);
}

NorvaConnectService::~NorvaConnectService()
{
    if (!m_Subscribed)
        return;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneLoaded.Unregister(&OnSceneLoadedForSession, this);
    callbacks.applicationPauseOrFocusChanged.Unregister(&OnPauseForSession, this);
    callbacks.applicationQuit.Unregister(&OnQuitForSession, this);
    callbacks.registeredNeverInvoked1.Unregister(&OnQuitForSession, this);
    callbacks.registeredNeverInvoked31.Unregister(&OnQuitForSession, this);
    m_Subscribed = false;
}

void NorvaConnectService::SetSessionState(int32_t state)
{
    // Before the first start only a start counts.
    if (state == m_State || (m_State == kSessionStopped && state != kSessionStarted))
        return;
    const uint64_t now = static_cast<uint64_t>(CloudNowMilliseconds());
    m_State = state;
    if (state == kSessionStarted || state == kSessionResumed)
    {
        if (state == kSessionStarted)
        {
            m_SessionId = ReadU64Preference(kSessionIdPreference);
            m_SessionTime = ReadU64Preference(kSessionTimePreference);
            m_BackgroundTime = ReadU64Preference(kSessionBackgroundPreference);
        }
        else
            CheckStatsUpdate();
        m_ResumeTime = now;
        const bool expired = now < m_BackgroundTime ? false : now - m_BackgroundTime > kSessionResumeTimeoutMs;
        if (m_SessionId == 0 || expired || m_SessionTime == 0)
        {
            m_SessionTime = 0;
            m_SessionId = NewSessionId();
            WriteU64Preference(kSessionIdPreference, m_SessionId);
            WriteU64Preference(kSessionTimePreference, m_SessionTime);
        }
    }
    else
    {
        m_SessionTime += now > m_ResumeTime ? now - m_ResumeTime : 0;
        m_BackgroundTime = now;
        WriteU64Preference(kSessionTimePreference, m_SessionTime);
        WriteU64Preference(kSessionBackgroundPreference, m_BackgroundTime);
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        if (settings != nullptr && settings->GetSubmitAnalytics() && IsInteractiveSession())
            m_LastPauseTime = StatsNowSeconds();
    }
    GetGlobalCallbacks().connectSessionState.Invoke(m_State, m_SessionId, m_SessionTime);
}

void NorvaConnectService::OnAdsId(const std::string& adsId, bool, const std::string&)
{
    m_AdsId = adsId;
}

void NorvaConnectService::CheckStatsUpdate()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr || !settings->GetSubmitAnalytics() || !IsInteractiveSession())
        return;
    const int64_t now = StatsNowSeconds();
    if (now - m_LastPauseTime <= 1800)
        return;
    m_LastPauseTime = 0;
    const NorvaConnectSettings* connect = GetNorvaConnectSettingsPtr();
    AdvertisingIdentifierInfo info;
    if (connect != nullptr && connect->m_NorvaAdsSettings.m_Enabled && GetAdvertisingIdentifierInfo(info) && !info.identifier.empty())
        GetAdsIdProvider().Request(this);
    PostHardwareStatsForm("HWStatsUpdate.cgi", BuildHardwareStatsUpdate());
}

std::string NorvaConnectService::BuildHardwareStatsUpdate() const
{
    const char* deviceId = QueryDeviceUniqueID();
    return HardwareStatsUpdateBody(m_AdsId, deviceId != nullptr ? deviceId : "");
}

std::string NorvaConnectService::HardwareStatsUpdateBody(const std::string& adsId, const std::string& deviceId)
{
    std::string body;
    if (GetNorvaConnectSettingsPtr() != nullptr)
        body += "&norvaId=" + UrlEscape(GetCloudUserId());
    body += "&norva=" + UrlEscape(GetNorvaVersionText());
    body += "&os=" + UrlEscape(GetOperatingSystemName());
    if (!adsId.empty())
        body += "&idfa=" + UrlEscape(adsId);
    else if (!deviceId.empty())
        body += "&uuid=" + UrlEscape(deviceId);
    if (const PlayerSettings* settings = GetPlayerSettingsPtr(); settings != nullptr && !settings->cloudProjectId.empty())
        body += "&projectId=" + UrlEscape(settings->cloudProjectId);
    return body;
}

void NorvaConnectService::SetStatsClockForTests(std::function<int64_t()> clock)
{
    StatsClock() = std::move(clock);
}

NorvaConnectService* GetNorvaConnectService()
{
    return s_ConnectService;
}

void CreateNorvaConnectService()
{
    if (s_ConnectService == nullptr)
        s_ConnectService = new NorvaConnectService();
}

void DestroyNorvaConnectService()
{
    delete s_ConnectService;
    s_ConnectService = nullptr;
}

// --- the client's states ---

int32_t ResolveConnectTransition(int32_t current, int32_t target, bool connectEnabled, bool configApplied, bool sessionChanged)
{
    if (target == current)
        return -1;
    switch (current)
    {
    case kClientNotStarted:
    case kClientStopped:
        return target == kClientInitializing ? kClientInitializing : -1;
    case kClientInitializing:
        if (target == kClientPaused)
            return -1;
        return target == kClientRunning ? kClientConfiguring : target;
    case kClientConfiguring:
        return target == kClientRunning && !connectEnabled ? kClientPaused : target;
    case kClientPaused:
        if (target == kClientRunning)
            return configApplied && !sessionChanged ? kClientRunning : kClientConfiguring;
        return target;
    default:
        return target;
    }
}

BaseNorvaConnectClient::BaseNorvaConnectClient(const char* prefix, PersistentValues* values)
    : m_Prefix(prefix), m_Registry(new ConfigSectionRegistry()), m_Values(values)
{
}

BaseNorvaConnectClient::~BaseNorvaConnectClient()
{
    ReleaseHeldEvents();
    m_Registry->Release();
}

void BaseNorvaConnectClient::SetAddressOverrides(const std::string& config, const std::string& events)
{
    m_ConfigAddressOverride = config;
    m_EventsAddressOverride = events;
}

void BaseNorvaConnectClient::OnSessionState(int32_t state, uint64_t sessionId, uint64_t sessionTime)
{
    m_SessionChanged = sessionId != m_SessionId;
    m_SessionId = sessionId;
    m_RunningDurations[0] = sessionTime;
    if (state == kSessionPaused)
    {
        ChangeState(kClientPaused);
        return;
    }
    if (state == kSessionStopped)
    {
        Shutdown();
        return;
    }
    const int32_t current = GetState();
    if ((current == kClientNotStarted || current == kClientStopped) && !StartFromSettings())
        return;
    if (state == kSessionResumed && !m_SessionChanged)
    {
        ChangeState(kClientRunning);
        return;
    }
    if (ChangeState(kClientRunning))
        RequestAdsId();
}

bool BaseNorvaConnectClient::StartFromSettings()
{
    const NorvaConnectSettings* settings = GetNorvaConnectSettingsPtr();
    if (settings == nullptr)
        return false;
    // Nothing leaves the device unless the project switched the services on.
    if (!IsConnectConsentGiven())
        return false;
    if (settings->m_TestMode)
    {
        if (!settings->m_TestConfigUrl.empty())
            m_ConfigAddressOverride = settings->m_TestConfigUrl;
        if (!settings->m_TestEventUrl.empty())
            m_EventsAddressOverride = settings->m_TestEventUrl;
    }
    else if (!IsInteractiveSession())
        return false;
    if (m_ConfigAddressOverride.empty() && GetConnectEndpoints().configBase.empty())
        return false;
    const PlayerSettings* player = GetPlayerSettingsPtr();
    if (player == nullptr)
        return false;
    if (!player->cloudProjectId.empty() && !IsValidServiceIdentifier(player->cloudProjectId))
    {
        ErrorString("The project's cloud project id is not a valid identifier; the connect client does not start");
        return false;
    }
    return Setup(player->cloudProjectId, ProjectGuidText(*player), 0);
}

bool BaseNorvaConnectClient::Setup(const std::string& cloudProjectId, const std::string& localProjectId, int32_t flags)
{
    m_AppId = cloudProjectId.empty() ? "local." + localProjectId : cloudProjectId;
    m_CloudProjectId = cloudProjectId;
    m_LocalProjectId = localProjectId;
    m_ServiceFlags = flags;
    ChangeState(kClientInitializing);
    return true;
}

bool BaseNorvaConnectClient::ChangeState(int32_t target)
{
    if (m_InTransition)
        return false;
    m_InTransition = true;
    const int32_t resolved = ResolveConnectTransition(GetState(), target, m_ConnectEnabled, m_ConfigApplied.load(), m_SessionChanged);
    const bool entered = resolved >= 0 && EnterState(resolved);
    m_InTransition = false;
    return entered;
}

bool BaseNorvaConnectClient::EnterState(int32_t state)
{
    switch (state)
    {
    case kClientInitializing: Initialize(); return true;
    case kClientConfiguring: Configure(); return true;
    case kClientRunning: StartSession(); return true;
    case kClientPaused: PauseSession(); return true;
    case kClientStopped: StopSession(); return true;
    default: return false;
    }
}

void BaseNorvaConnectClient::Initialize()
{
    StoreState(kClientInitializing);
    m_ConfigApplied = false;
    m_Header.appid = m_AppId;
    m_Header.userid = GetCloudUserId();
    m_Header.sdk_ver = std::string("u") + GetNorvaVersionText();
    m_Header.platform = kConnectPlatform;
    m_Header.platformid = kConnectPlatformId;
    m_Header.localprojectid = m_LocalProjectId;
    const char* deviceId = QueryDeviceUniqueID();
    m_Header.deviceid = deviceId != nullptr ? deviceId : "";
    m_FilesAvailable = !GetPersistentDataPath().empty();
    if (m_CloudService == nullptr)
    {
        m_CloudService = GetCloudService();
        if (m_CloudService != nullptr)
            m_CloudService->AddRef();
    }
    if (!m_ConnectConfig.registered)
        m_ConnectConfig.registered = m_Registry->Register("connect", &ReadConnectCallback, &m_ConnectConfig);
    if (m_CloudService != nullptr)
    {
        m_CloudService->Initialize(m_AppId, static_cast<uint32_t>(m_ServiceFlags));
        m_CloudService->SetListener(this);
    }
}

void BaseNorvaConnectClient::Configure()
{
    const int32_t previous = GetState();
    StoreState(kClientConfiguring);
    // A configuration is already on its way; its arrival goes on from here.
    if (previous == kClientPaused && !m_ConfigApplied)
        return;
    m_ConfigApplied = false;
    if (m_ConfigRequested)
        RequestConfig();
    else
        ReadCachedConfig();
}

void BaseNorvaConnectClient::StartSession()
{
    StoreState(kClientRunning);
    const bool newSession = m_SessionChanged || m_SessionId != m_Header.sessionid;
    if (newSession)
    {
        if (m_CloudService != nullptr)
            m_CloudService->ResetRetryDelay();
        m_Header.sessionid = m_SessionId;
    }
    m_Header.debug_device = IsDebugBuild();
    const GroupingConfig& grouping = m_ConnectConfig.config.session.grouping;
    if (m_CloudService != nullptr)
        m_CloudService->StartSession(WriteHeader(), static_cast<int32_t>(grouping.maxNumInQueue), static_cast<int32_t>(grouping.maxTimeoutInSec));
    ConfigureDispatch();
    const bool installed = m_Values->app_installed;
    if (newSession)
    {
        AppStartEvent start;
        QueueEvent(start, 1);
        if (!installed)
        {
            AppInstallEvent install;
            install.norva_ver = GetNorvaVersionText();
            install.app_ver = GetApplicationInfoCache().GetVersion();
            QueueEvent(install, 1);
            m_Values->app_installed = true;
        }
    }
    SendDeviceInfo(installed);
    SaveValues();
    std::vector<EventEntry*> held;
    {
        std::lock_guard<std::mutex> guard(m_HeldLock);
        held.swap(m_Held);
    }
    for (EventEntry* entry : held)
    {
        if (m_CloudService != nullptr)
            m_CloudService->QueueEvent(entry);
        entry->Release();
    }
    m_SessionChanged = false;
}

void BaseNorvaConnectClient::ConfigureDispatch()
{
    const ConfigValue& config = m_ConnectConfig.config;
    const GroupingConfig& grouping = config.session.grouping;
    m_DispatchConfig.format = m_ProtocolVersion != 0 ? 2 : 1;
    m_DispatchConfig.maxPerRequest = static_cast<int32_t>(grouping.maxNumInGroup);
    m_DispatchConfig.expiry = static_cast<int32_t>(grouping.archivedSessionExpiryTimeInSec);
    m_DispatchConfig.continuousLimit = static_cast<int32_t>(grouping.maxContinuousRequest);
    m_DispatchConfig.pause = static_cast<int32_t>(grouping.maxContinuousRequestTimeoutInSec);
    m_DispatchConfig.format1Url = !m_EventsAddressOverride.empty() ? m_EventsAddressOverride : config.eventsEndPoint;
    m_DispatchConfig.format2Url = !m_SecondEventsAddressOverride.empty() ? m_SecondEventsAddressOverride : config.eventsNewEndPoint;
    for (std::string* url : {&m_DispatchConfig.format1Url, &m_DispatchConfig.format2Url})
        if (!url->empty() && !IsAllowedServiceUrl(*url))
        {
            WarningString("An events address that is not allowed was refused");
            url->clear();
        }
    m_DispatchConfig.retryDelays = config.session.dispatchRetryInSec;
    WWWRestHeaderMap headers;
    if (IsDebugBuild())
        headers["debug_device"] = "true";
    if (m_CloudService != nullptr)
        m_CloudService->Configure(m_DispatchConfig, headers);
}

void BaseNorvaConnectClient::SuspendSession()
{
    SendRunningEvent();
    SaveValues();
}

void BaseNorvaConnectClient::SendRunningEvent()
{
    const uint32_t duration = static_cast<uint32_t>(m_RunningDurations[0] / 1000);
    if (duration == 0)
        return;
    AppRunningEvent running(duration, static_cast<uint32_t>(m_RunningDurations[1] / 1000), static_cast<uint32_t>(m_RunningDurations[2] / 1000),
                            static_cast<uint32_t>(m_RunningDurations[3] / 1000));
    running.local_time_offset = LocalTimeOffsetMs();
    QueueEvent(running, 0);
}

void BaseNorvaConnectClient::PauseSession()
{
    SuspendSession();
    StoreState(kClientPaused);
    if (m_CloudService != nullptr)
    {
        m_CloudService->Flush();
        m_CloudService->PauseSession(true);
    }
}

void BaseNorvaConnectClient::StopSession()
{
    if (GetState() == kClientRunning)
        SuspendSession();
    AppStopEvent stop;
    QueueEvent(stop, 1);
    if (m_CloudService != nullptr)
        m_CloudService->Flush();
    StoreState(kClientStopped);
    if (m_CloudService != nullptr)
    {
        m_CloudService->StopSession();
        m_CloudService->StopDispatch();
    }
}

bool BaseNorvaConnectClient::Shutdown()
{
    if (GetState() == kClientNotStarted || m_CloudService == nullptr || m_InTransition)
        return false;
    ChangeState(kClientStopped);
    if (m_ConnectConfig.registered)
    {
        m_Registry->Unregister("connect", &ReadConnectCallback, &m_ConnectConfig);
        m_ConnectConfig.registered = false;
    }
    m_CloudService->SetListener(nullptr);
    m_CloudService->Release();
    m_CloudService = nullptr;
    return true;
}

// --- configuration ---

void BaseNorvaConnectClient::ReadConnectCallback(void* userData, const char*, const rapidjson::Value& root)
{
    ReadConnectSection(root, static_cast<ConnectConfig*>(userData)->config);
}

void BaseNorvaConnectClient::RequestConfig()
{
    if (m_ConfigAddressOverride.empty())
        m_ConfigAddressOverride = !m_ConnectConfig.config.configBase.empty() ? m_ConnectConfig.config.configBase : GetConnectEndpoints().configBase;
    if (m_ConfigAddressOverride.empty() || m_CloudService == nullptr)
        return;
    if (!IsAllowedServiceUrl(m_ConfigAddressOverride))
    {
        WarningString("The configuration address is not allowed; no configuration was requested");
        return;
    }
    WWWRestHeaderMap headers;
    headers["platform"] = kConnectPlatform;
    headers["userid"] = GetCloudUserId();
    if (!m_Values->config_etag.empty())
        headers["If-None-Match"] = m_Values->config_etag;
    m_CloudService->DownloadFile("config", m_ConfigAddressOverride + "/" + m_AppId + ".json", &headers, kMaxConfigDocumentSize);
}

void BaseNorvaConnectClient::ReadCachedConfig()
{
    if (m_CloudService == nullptr || !m_CloudService->ReadFileAsync("config"))
        WarningString("The connect client could not read its cached configuration");
}

void BaseNorvaConnectClient::OnDownloadFinished(const std::string&, const std::string& etag, bool, uint32_t)
{
    if (GetState() == kClientStopped)
        return;
    if (!etag.empty())
        m_Values->config_etag = etag;
    ReadCachedConfig();
}

void BaseNorvaConnectClient::OnFileRead(const CloudReadRequest&, const std::string& text, bool result)
{
    if (GetState() == kClientStopped)
        return;
    if (result && !text.empty())
        m_Registry->Dispatch(text);
    if (m_ConfigRequested.load())
    {
        ScheduleOnMainThread([this]() { ApplyConfig(); });
        return;
    }
    m_ConfigRequested = true;
    // The values and the download belong to the main thread, where the
    // service's downloads and the preferences are handled.
    ScheduleOnMainThread([this]() {
        LoadValues();
        RequestConfig();
    });
}

void BaseNorvaConnectClient::ApplyConfig()
{
    const ConfigValue& config = m_ConnectConfig.config;
    m_ConnectEnabled = config.enabled;
    if (!m_ConnectEnabled)
        ReleaseHeldEvents();
    if (config.protocolVersion >= 0)
        m_ProtocolVersion = config.protocolVersion;
    m_ConfigApplied = true;
    if (GetState() == kClientConfiguring)
        ChangeState(kClientRunning);
}

void BaseNorvaConnectClient::ScheduleOnMainThread(std::function<void()> task)
{
    std::lock_guard<std::mutex> guard(m_TaskLock);
    m_MainThreadTasks.push_back(std::move(task));
}

void BaseNorvaConnectClient::Update()
{
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> guard(m_TaskLock);
        tasks.swap(m_MainThreadTasks);
    }
    for (const auto& task : tasks)
        task();
}

void BaseNorvaConnectClient::RequestAdsId()
{
    const NorvaConnectSettings* settings = GetNorvaConnectSettingsPtr();
    if (settings == nullptr || !settings->m_NorvaAdsSettings.m_Enabled || !IsInteractiveSession())
        return;
    if (auto* listener = dynamic_cast<IAdsIdListener*>(this))
        GetAdsIdProvider().Request(listener);
}

// --- queueing ---

bool BaseNorvaConnectClient::QueueEvent(CloudServiceEvent& event, const char* prefix, int32_t version, uint32_t submitFlags)
{
    EventEntry* entry = EventEntry::Create(std::string());
    event.SetTimestamp(CloudNowMilliseconds());
    event.Write(entry->text, static_cast<uint32_t>(version), prefix);
    entry->flags = event.GetFlags();
    if (version != m_ProtocolVersion)
        entry->kind = version != 0 ? 2 : 1;
    return SubmitEntry(entry, submitFlags);
}

bool BaseNorvaConnectClient::SubmitEntry(EventEntry* entry, uint32_t submitFlags)
{
    if (m_CloudService != nullptr && ((submitFlags & 1) != 0 || GetState() == kClientRunning))
    {
        const bool queued = m_CloudService->QueueEvent(entry);
        entry->Release();
        return queued;
    }
    std::lock_guard<std::mutex> guard(m_HeldLock);
    // Held events wait in memory only, at most one block's worth of them.
    if (m_Held.size() >= kMaxHeldEvents)
    {
        entry->Release();
        return false;
    }
    m_Held.push_back(entry);
    return true;
}

size_t BaseNorvaConnectClient::GetHeldEventCount()
{
    std::lock_guard<std::mutex> guard(m_HeldLock);
    return m_Held.size();
}

std::vector<std::string> BaseNorvaConnectClient::CopyHeldEventTexts()
{
    std::lock_guard<std::mutex> guard(m_HeldLock);
    std::vector<std::string> texts;
    for (const EventEntry* entry : m_Held)
        texts.push_back(entry->text);
    return texts;
}

void BaseNorvaConnectClient::ReleaseHeldEvents()
{
    std::vector<EventEntry*> held;
    {
        std::lock_guard<std::mutex> guard(m_HeldLock);
        held.swap(m_Held);
    }
    for (EventEntry* entry : held)
        entry->Release();
}

uint32_t BaseNorvaConnectClient::UpdateAppInfoHash(DeviceInfoEvent& event, uint32_t stored)
{
    const bool same = event.os_ver == m_AppInfo.osVer && event.app_ver == m_AppInfo.appVer && event.engine_ver == m_AppInfo.engineVer &&
                      event.rooted_jailbroken == m_AppInfo.rooted && event.debug_build == m_AppInfo.debugBuild;
    m_AppInfo = {event.os_ver, event.app_ver, event.engine_ver, event.rooted_jailbroken, event.debug_build};
    if (same || event.device_info_hash == stored)
        return stored;
    event.FillDetails();
    if (const BuildSettings* build = GetBuildSettingsPtr())
    {
        event.vr_devices = build->enabledVRDevices;
        event.app_build_ver = build->m_Version;
    }
    ApplicationInfoCache& info = GetApplicationInfoCache();
    event.app_name = info.GetBundleIdentifier();
    event.app_install_mode = GetInstallModeText(QueryInstallMode());
    event.app_install_store = info.GetInstallStore();
    return event.device_info_hash;
}

void BaseNorvaConnectClient::SendDeviceInfo(bool installed)
{
    const std::string engineVersion = GetNorvaVersionText();
    const std::string appVersion = GetApplicationInfoCache().GetVersion();
    DeviceInfoEvent device(GetOperatingSystemName(), appVersion, engineVersion, IsDebugBuild());
    const uint32_t hash = UpdateAppInfoHash(device, m_Values->app_info_hash);
    if (hash == m_Values->app_info_hash)
        return;
    m_Values->app_info_hash = hash;
    bool updated = false;
    if (installed)
    {
        AppUpdateEvent update;
        const bool engineChanged = m_Values->engine_ver != engineVersion;
        const bool appChanged = m_Values->app_ver != appVersion;
        if (engineChanged)
            update.norva_ver = engineVersion;
        if (appChanged)
            update.app_ver = appVersion;
        if (engineChanged || appChanged)
        {
            QueueEvent(update, 1);
            updated = true;
        }
    }
    QueueEvent(device, 1);
    if (updated || !installed)
    {
        m_Values->engine_ver = engineVersion;
        m_Values->app_ver = appVersion;
    }
}

void BaseNorvaConnectClient::SaveValues()
{
    const std::string text = m_Values->Write();
    if (m_FilesAvailable && m_CloudService != nullptr)
        m_CloudService->SaveFile(kValuesFileName, text.data(), text.size());
    else
        PlayerPrefs::SetString(kValuesPreference, text);
}

void BaseNorvaConnectClient::LoadValues()
{
    std::string text;
    if (m_FilesAvailable && m_CloudService != nullptr)
    {
        if (m_CloudService->ReadFile(kValuesFileName, text))
            m_Values->Read(text);
        return;
    }
    text = PlayerPrefs::GetString(kValuesPreference);
    if (!text.empty())
        m_Values->Read(text);
}

// --- the engine's client ---

NorvaConnectClient::NorvaConnectClient() : BaseNorvaConnectClient("analytics", &m_OwnValues)
{
    m_Subscribed = GetGlobalCallbacks().connectSessionState.Register(&OnSessionStateForClient, static_cast<BaseNorvaConnectClient*>(this));
    m_RemoteSettings.registered = m_Registry->Register("prefs", &ReadPrefsCallback, this);
}

NorvaConnectClient::~NorvaConnectClient()
{
    if (m_Subscribed)
        GetGlobalCallbacks().connectSessionState.Unregister(&OnSessionStateForClient, static_cast<BaseNorvaConnectClient*>(this));
    if (m_RemoteSettings.registered)
        m_Registry->Unregister("prefs", &ReadPrefsCallback, this);
    Shutdown();
    if (m_CloudService != nullptr)
    {
        m_CloudService->SetListener(nullptr);
        m_CloudService->Release();
        m_CloudService = nullptr;
    }
}

void NorvaConnectClient::ReadPrefsCallback(void* userData, const char* section, const rapidjson::Value& root)
{
    auto* client = static_cast<NorvaConnectClient*>(userData);
    if (std::string(section) != "prefs" || !client->m_RemoteSettings.ReadPrefs(root))
        return;
    client->m_RemoteUpdates.fetch_add(1);
    client->ScheduleOnMainThread([]() {
        ManagedInvocation update = ManagedInvocation::ManagedInvocationInAssembly(kEngineAssembly, "NorvaEngine", "RemoteSettings", "CallOnUpdate");
        if (update.method != nullptr)
            update.Invoke();
    });
}

CloudService* NorvaConnectClient::GetCloudService()
{
    if (ServiceProvider())
        return ServiceProvider()();
    CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr();
    return manager != nullptr ? manager->GetCloudService(kCloudServiceAnalytics) : nullptr;
}

void NorvaConnectClient::SetCloudServiceProvider(std::function<CloudService*()> provider)
{
    ServiceProvider() = std::move(provider);
}

void NorvaConnectClient::OnAdsId(const std::string& adsId, bool trackingEnabled, const std::string& error)
{
    if (!error.empty() || adsId.empty())
        return;
    DeviceInfoEvent advertising(adsId, trackingEnabled);
    QueueEvent(advertising, 0);
}

NorvaConnectClient& GetNorvaConnectClient()
{
    if (s_ConnectClient == nullptr)
        s_ConnectClient = new NorvaConnectClient();
    return *s_ConnectClient;
}

NorvaConnectClient* GetNorvaConnectClientPtr()
{
    return s_ConnectClient;
}

void DestroyNorvaConnectClient()
{
    delete s_ConnectClient;
    s_ConnectClient = nullptr;
}
} // namespace Connect
} // namespace NorvaEngine
