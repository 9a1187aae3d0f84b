#include "Runtime/services/HardwareStats.h"

#include <map>
#include <memory>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/core/utility/GUID.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/core/utility/Version.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/services/CloudServiceEvent.h"
#include "Runtime/services/NorvaConnect.h"
#include "Runtime/services/NorvaConnectSettings.h"
#include "Runtime/shell/PlayerPrefs.h"
#include "Runtime/web/RestClient.h"

namespace NorvaEngine
{
namespace Connect
{
namespace
{
// Mixed into the digest ahead of the device's values; a tag, not a secret.
constexpr const char* kDigestTag = "norva-hardware-report-v1-tag";
static_assert(std::char_traits<char>::length(kDigestTag) == 28, "the digest tag is 28 characters");

struct FormPost
{
    std::string body;
    CloudWebService::RestDownloader downloader;
    CloudWebService::WWWRestClient client;
};

std::map<std::string, std::unique_ptr<FormPost>>& Posts()
{
    static std::map<std::string, std::unique_ptr<FormPost>> posts;
    return posts;
}

std::function<void(const std::string&, const std::string&)>& PostHook()
{
    static std::function<void(const std::string&, const std::string&)> hook;
    return hook;
}

void Append(std::string& out, const char* key, const std::string& value)
{
    out += key;
    out += UrlEscape(value);
}

void AppendNumber(std::string& out, const char* key, long long value)
{
    out += key;
    out += std::to_string(value);
}

void OnGraphicsInitialized()
{
    SendHardwareStats();
}

const InitCleanupRegistration s_HardwareStatsEntry(
    [](void*) { GetGlobalCallbacks().initializedEngineGraphics.Register(&OnGraphicsInitialized); },
    [](void*) {
        GetGlobalCallbacks().initializedEngineGraphics.Unregister(&OnGraphicsInitialized);
        ReleaseHardwareStatsPosts();
    });
} // namespace

std::string BuildHardwareStatsReport(const DeviceFacts& facts)
{
    const PlayerSettings* player = GetPlayerSettingsPtr();
    const BuildSettings* build = GetBuildSettingsPtr();
    const std::string hash = Md5Hex(std::string(kDigestTag) + facts.deviceId + facts.os + facts.cpu + facts.gfxName + facts.gfxVendor + facts.gfxVersion);
    std::string body;
    Append(body, "os=", facts.os);
    Append(body, "&cpu=", facts.cpu);
    Append(body, "&gfxname=", facts.gfxName);
    Append(body, "&gfxvendor=", facts.gfxVendor);
    Append(body, "&gfxversion=", facts.gfxVersion);
    Append(body, "&gfxdriver=", facts.gfxDriver);
    AppendNumber(body, "&gfxshader=", facts.gfxShader);
    if (facts.hasGfxDevice)
        AppendNumber(body, "&gfxapi=", facts.gfxApi);
    AppendNumber(body, "&gfxtex=", facts.gfxTex);
    AppendNumber(body, "&gfxrt=", facts.gfxRt);
    AppendNumber(body, "&gfxflags=", facts.gfxFlags);
    AppendNumber(body, "&cpucount=", static_cast<int32_t>(facts.cpuCount));
    AppendNumber(body, "&cpufreq=", 0);
    AppendNumber(body, "&ram=", static_cast<int32_t>(facts.ramMB));
    AppendNumber(body, "&vram=", static_cast<int32_t>(facts.vramMB));
    Append(body, "&screen=", facts.screen);
    AppendNumber(body, "&dpi=", static_cast<int32_t>(facts.dpi));
    AppendNumber(body, "&platform=", kConnectPlatformId);
    Append(body, "&lang=", facts.lang);
    AppendNumber(body, "&sensors=", facts.sensors);
    AppendNumber(body, "&flags=", facts.flags);
    body += "&hash=" + hash;
    Append(body, "&appId=", player != nullptr ? player->bundleIdentifier : std::string());
    AppendNumber(body, "&debug=", build != nullptr && build->isDebugBuild ? 1 : 0);
    Append(body, "&uuid=", facts.deviceId);
    Append(body, "&model=", facts.model);
    Append(body, "&norva=", GetNorvaVersionText());
    Append(body, "&build=", build != nullptr ? build->m_Version : std::string());
    if (player != nullptr && !player->cloudProjectId.empty())
        Append(body, "&projectId=", player->cloudProjectId);
    if (player != nullptr)
    {
        NorvaGUID id;
        for (int i = 0; i < 4; ++i)
            id.data[i] = player->productGUID.data[i];
        Append(body, "&localProjectId=", GUIDToString(id));
    }
    if (GetNorvaConnectSettingsPtr() != nullptr)
        Append(body, "&norvaId=", GetCloudUserId());
    body += "&vrDeviceName=&vrDeviceModel=";
    return body;
}

void SendHardwareStats()
{
    const PlayerSettings* player = GetPlayerSettingsPtr();
    if (!IsInteractiveSession() || player == nullptr || !player->GetSubmitAnalytics() || GetBoolPreference(kStatsDonePreference, false))
        return;
    // Without a statistics address there is nowhere to report to: the mark
    // waits for a run that has one.
    if (GetConnectEndpoints().statsBase.empty() && !PostHook())
        return;
    // Marked first: a failed post is not repeated.
    SetBoolPreference(kStatsDonePreference, true);
    PostHardwareStatsForm("HWStats.cgi", BuildHardwareStatsReport(CollectDeviceFacts()));
}

bool PostHardwareStatsForm(const char* page, const std::string& body)
{
    if (PostHook())
    {
        PostHook()(page, body);
        return true;
    }
    const std::string& base = GetConnectEndpoints().statsBase;
    if (base.empty())
        return false;
    if (!CloudWebService::IsAllowedServiceUrl(base))
    {
        WarningString("The statistics address is not allowed; no hardware report was sent");
        return false;
    }
    auto post = std::make_unique<FormPost>();
    post->body = body;
    post->client.SetUrl(base + "/" + page);
    post->client.SetRequestHeader("Content-Type", "application/x-www-form-urlencoded");
    post->client.SetPostData(post->body.data(), static_cast<uint32_t>(post->body.size()));
    post->client.SetDownloader(&post->downloader);
    if (!post->client.Post())
        return false;
    Posts()[page] = std::move(post);
    return true;
}

void ReleaseHardwareStatsPosts()
{
    Posts().clear();
}

void SetHardwareStatsPostHookForTests(std::function<void(const std::string& page, const std::string& body)> hook)
{
    PostHook() = std::move(hook);
}
} // namespace Connect
} // namespace NorvaEngine
