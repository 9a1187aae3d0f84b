#include "Runtime/services/ConnectEvents.h"

#include <cstdio>
#include <ctime>

#include <openssl/evp.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/core/math/SpookyHash.h"
#include "Runtime/player/application/DeviceQueries.h"
#include "Runtime/player/application/PlatformIdentity.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/serialize/json/JsonWriteTransfer.h"
#include "Runtime/shell/DeviceInfo.h"
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/shell/TouchTable.h"

namespace NorvaEngine
{
namespace Connect
{
using CloudWebService::AppendJsonEscaped;

namespace
{
void AppendKey(std::string& out, const char* key)
{
    if (out.size() > 1)
        out += ',';
    out += '"';
    out += key;
    out += "\":";
}

void AppendText(std::string& out, const char* key, const std::string& value)
{
    AppendKey(out, key);
    AppendJsonEscaped(out, value);
}

void AppendOptionalText(std::string& out, const char* key, const std::string& value)
{
    if (!value.empty())
        AppendText(out, key, value);
}

bool Supports(const uint8_t* table, size_t count, size_t format)
{
    return format < count && table[format] != 0;
}

std::string Text(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}
} // namespace

std::string EventHeader::Write() const
{
    std::string out = "{";
    AppendText(out, "appid", appid);
    AppendText(out, "userid", userid);
    AppendKey(out, "sessionid");
    out += std::to_string(sessionid);
    AppendText(out, "platform", platform);
    AppendKey(out, "platformid");
    out += std::to_string(platformid);
    AppendText(out, "sdk_ver", sdk_ver);
    if (debug_device)
    {
        AppendKey(out, "debug_device");
        out += "true";
    }
    AppendOptionalText(out, "clouduserid", clouduserid);
    AppendOptionalText(out, "cloudprojectid", cloudprojectid);
    AppendOptionalText(out, "organizationid", organizationid);
    AppendOptionalText(out, "localprojectid", localprojectid);
    AppendOptionalText(out, "machineid", machineid);
    AppendOptionalText(out, "deviceid", deviceid);
    out += '}';
    return out;
}

void AppInstallEvent::WriteFields(JsonWriteTransfer& transfer)
{
    CloudServiceEvent::WriteFields(transfer);
    if (!norva_ver.empty())
        transfer.Transfer(norva_ver, "norva_ver");
    if (!app_ver.empty())
        transfer.Transfer(app_ver, "app_ver");
}

void AppRunningEvent::WriteFields(JsonWriteTransfer& transfer)
{
    CloudServiceEvent::WriteFields(transfer);
    transfer.Transfer(duration, "duration");
    if (focus_duration != 0)
        transfer.Transfer(focus_duration, "focus_duration");
    if (play_duration != 0)
        transfer.Transfer(play_duration, "play_duration");
    if (user_duration != 0)
        transfer.Transfer(user_duration, "user_duration");
    transfer.Transfer(local_time_offset, "local_time_offset");
}

uint32_t AppInfoHash(const std::string& osVer, const std::string& appVer, const std::string& engineVer, bool rooted, bool debugBuild,
                     const std::string& vrName, const std::string& vrModel)
{
    const std::string text = osVer + appVer + engineVer + (rooted ? "1" : "0") + (debugBuild ? "1" : "0") + vrName + vrModel;
    uint64_t seed1 = 0x12345678;
    uint64_t seed2 = 0x12345678;
    SpookyHash::Hash128(text.data(), text.size(), &seed1, &seed2);
    return static_cast<uint32_t>(seed1);
}

DeviceInfoEvent::DeviceInfoEvent(std::string osVer, std::string appVer, std::string engineVer, bool debugBuild)
    : CloudServiceEvent("deviceInfo", 2), os_ver(std::move(osVer)), app_ver(std::move(appVer)), engine_ver(std::move(engineVer)), debug_build(debugBuild)
{
    device_info_hash = AppInfoHash(os_ver, app_ver, engine_ver, rooted_jailbroken, debug_build, vr_device_name, vr_device_model);
}

DeviceInfoEvent::DeviceInfoEvent(std::string adsId, bool adsTracking)
    : CloudServiceEvent("deviceInfo", 2), advertising(true), adsid(std::move(adsId)), ads_tracking(adsTracking)
{
}

void DeviceInfoEvent::FillDetails()
{
    facts = CollectDeviceFacts();
    detailed = true;
}

void DeviceInfoEvent::WriteFields(JsonWriteTransfer& transfer)
{
    CloudServiceEvent::WriteFields(transfer);
    if (advertising)
    {
        transfer.Transfer(adsid, "adsid");
        transfer.Transfer(ads_tracking, "ads_tracking");
        return;
    }
    transfer.Transfer(os_ver, "os_ver");
    transfer.Transfer(app_ver, "app_ver");
    transfer.Transfer(engine_ver, "engine_ver");
    transfer.Transfer(rooted_jailbroken, "rooted_jailbroken");
    transfer.Transfer(debug_build, "debug_build");
    if (!vr_device_name.empty())
        transfer.Transfer(vr_device_name, "vr_device_name");
    if (!vr_device_model.empty())
        transfer.Transfer(vr_device_model, "vr_device_model");
    if (!vr_devices.empty())
        transfer.Transfer(vr_devices, "vr_devices");
    transfer.Transfer(device_info_hash, "device_info_hash");
    if (!detailed)
        return;
    std::string make = kConnectPlatform;
    uint32_t cpuFreq = 0;
    uint32_t platformId = kConnectPlatformId;
    uint32_t gfxShader = static_cast<uint32_t>(facts.gfxShader);
    uint32_t gfxApi = facts.hasGfxDevice ? static_cast<uint32_t>(facts.gfxApi) : 0;
    transfer.Transfer(make, "make");
    transfer.Transfer(facts.model, "model");
    transfer.Transfer(facts.cpu, "cpu");
    transfer.Transfer(facts.cpuCount, "cpu_count");
    transfer.Transfer(cpuFreq, "cpu_freq");
    transfer.Transfer(facts.ramMB, "ram");
    transfer.Transfer(facts.vramMB, "vram");
    transfer.Transfer(facts.screen, "screen");
    transfer.Transfer(facts.dpi, "dpi");
    transfer.Transfer(platformId, "platformid");
    transfer.Transfer(facts.lang, "lang");
    transfer.Transfer(facts.sensors, "sensors");
    transfer.Transfer(facts.flags, "flags");
    transfer.Transfer(facts.deviceId, "deviceid");
    transfer.Transfer(app_name, "app_name");
    transfer.Transfer(app_install_mode, "app_install_mode");
    transfer.Transfer(app_install_store, "app_install_store");
    transfer.Transfer(app_build_ver, "app_build_ver");
    transfer.Transfer(facts.gfxName, "gfx_name");
    transfer.Transfer(facts.gfxVendor, "gfx_vendor");
    transfer.Transfer(facts.gfxVersion, "gfx_ver");
    transfer.Transfer(facts.gfxDriver, "gfx_driver");
    transfer.Transfer(gfxShader, "gfx_shader");
    transfer.Transfer(gfxApi, "gfx_api");
    transfer.Transfer(facts.gfxTex, "gfx_tex");
    transfer.Transfer(facts.gfxRt, "gfx_rt");
    transfer.Transfer(facts.gfxFlags, "gfx_flags");
}

DeviceFacts CollectDeviceFacts()
{
    DeviceFacts facts;
    facts.os = GetOperatingSystemName();
    facts.model = Text(QueryDeviceModel());
    facts.cpu = Text(GetProcessorTypeName());
    facts.cpuCount = static_cast<uint32_t>(QueryProcessorCount());
    facts.ramMB = GetSystemMemoryMB();
    const GraphicsCaps& caps = GetGraphicsCaps();
    facts.vramMB = static_cast<uint32_t>(caps.videoMemoryMB);
    if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        char size[48];
        std::snprintf(size, sizeof(size), "%u x %u", static_cast<unsigned>(screen->GetWidth()), static_cast<unsigned>(screen->GetHeight()));
        facts.screen = size;
        facts.dpi = static_cast<uint32_t>(screen->GetDPI());
    }
    facts.lang = Text(SystemLanguageCode(GetSystemLanguage()));
    facts.sensors = GetSensorBits();
    facts.flags = GetPlatformFlagBits();
    facts.deviceId = Text(QueryDeviceUniqueID());
    facts.gfxName = caps.rendererString;
    facts.gfxVendor = caps.vendorString;
    facts.gfxVersion = GetGfxVersionText(caps.versionString, caps.driverVersionString);
    facts.gfxDriver = caps.driverVersionString;
    facts.gfxShader = caps.shaderLevel;
    facts.hasGfxDevice = IsGfxDeviceCreated();
    facts.gfxApi = facts.hasGfxDevice ? static_cast<int32_t>(GetGfxDeviceNoThreadCheck().GetRenderer()) : 0;
    facts.gfxTex = GetTextureFormatBits();
    facts.gfxRt = GetRenderTextureFormatBits();
    facts.gfxFlags = GetGfxFeatureBits();
    return facts;
}

int32_t LocalTimeOffsetMs()
{
    const time_t now = std::time(nullptr);
    struct tm utc = {};
    struct tm local = {};
    gmtime_r(&now, &utc);
    localtime_r(&now, &local);
    utc.tm_isdst = -1;
    const time_t asIfLocal = std::mktime(&utc);
    const time_t back = std::mktime(&local);
    return static_cast<int32_t>((asIfLocal - back) * 1000);
}

std::string GetGfxVersionText(const std::string& version, const std::string& driver)
{
    if (driver.empty() || driver.size() > version.size())
        return version;
    const size_t position = version.find(driver);
    if (position == std::string::npos || position < 2)
        return version;
    std::string out = version;
    out.erase(position - 1, driver.size() + 1);
    return out;
}

namespace
{
// Bit 0 always, then bit i + 1 for each listed format the table supports.
template<size_t kListed>
uint32_t FormatBits(const uint8_t* table, size_t count, const size_t (&formats)[kListed])
{
    uint32_t bits = 1;
    for (size_t i = 0; i < kListed; ++i)
        if (Supports(table, count, formats[i]))
            bits |= 1u << (i + 1);
    return bits;
}
} // namespace

uint32_t GetTextureFormatBits()
{
    static const size_t kFormats[] = {12, 33, 34, 36, 47, 57, 20, 17, 18};
    return FormatBits(GetGraphicsCaps().supportsTextureFormat, kTextureFormatCount, kFormats);
}

uint32_t GetRenderTextureFormatBits()
{
    static const size_t kFormats[] = {1, 3, 2, 11, 8, 14, 13};
    return FormatBits(GetGraphicsCaps().supportsRenderTextureFormat, kRenderTextureFormatCount, kFormats);
}

uint32_t GetGfxFeatureBits()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    uint32_t bits = 1u | (1u << 4) | (1u << 10) | (1u << 11) | (1u << 14);
    if (caps.npotSupport == 2)
        bits |= 1u << 1;
    if (caps.supportsComputeShaders)
        bits |= 1u << 2;
    if (caps.supportsInstancing)
        bits |= 1u << 3;
    if (caps.shadowMapTargetsAreDepthTextures)
        bits |= 1u << 5;
    if (caps.supportsSparseTextures)
        bits |= 1u << 6;
    if (caps.hasHalfVertexInput)
        bits |= 1u << 7;
    if (caps.supportsLinearRendering)
        bits |= 1u << 9;
    if (caps.supportsGPUTimerQueries)
        bits |= 1u << 12;
    if (caps.supports3DTextures)
        bits |= 1u << 13;
    if (GetGfxThreadingMode() == kGfxThreadingModeThreaded)
        bits |= 1u << 15;
    return bits;
}

uint32_t GetSensorBits()
{
    uint32_t bits = (1u << 1) | (1u << 2);
    if (NorvaIsGyroAvailable())
        bits |= 1u;
    if (NorvaIsHeadingAvailable())
        bits |= 1u << 3;
    if (IsMultiTouchEnabled())
        bits |= 1u << 4;
    if (IsIPhoneModel())
        bits |= 1u << 5;
    if (SupportsDeviceInformationCapability2())
        bits |= 1u << 6;
    return bits;
}

uint32_t GetPlatformFlagBits()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    uint32_t bits = (1u << 6) | (1u << 11) | (1u << 30) | (1u << 31);
    if (caps.supportsDepthTextures)
        bits |= 1u << 24;
    if (caps.shadowMapTargetsAreDepthTextures)
        bits |= 1u << 25;
    return bits;
}

const char* GetInstallModeText(int32_t mode)
{
    switch (mode)
    {
    case 1: return "store";
    case 2: return "dev_release";
    case 3: return "adhoc";
    case 4: return "enterprise";
    case 5: return "editor";
    default: return "";
    }
}

std::string UrlEscape(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    static const std::string kReserved = "@&;:<>=?\"'/\\!#%+";
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == ' ')
            out += '+';
        else if (byte < 0x20 || byte > 0x7E || kReserved.find(c) != std::string::npos)
        {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
        else
            out += c;
    }
    return out;
}

std::string Md5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i)
    {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xF];
    }
    return out;
}
} // namespace Connect
} // namespace NorvaEngine
