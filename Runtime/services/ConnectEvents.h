#pragma once
// The connect client's event header and its application events (start,
// stop, install, update, running time, device information), with the device
// description they and the hardware reports share.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/services/CloudServiceEvent.h"

namespace NorvaEngine
{
namespace Connect
{
// The platform the services know this player as.
constexpr const char* kConnectPlatform = "iPhonePlayer";
constexpr uint32_t kConnectPlatformId = 8;

struct EventHeader
{
    std::string appid;
    std::string userid;
    uint64_t sessionid = 0;
    std::string platform;
    uint32_t platformid = 0;
    std::string sdk_ver;
    bool debug_device = false;
    std::string clouduserid;
    std::string cloudprojectid;
    std::string organizationid;
    std::string localprojectid;
    std::string machineid;
    std::string deviceid;

    // Compact JSON, the optional members only when set.
    std::string Write() const;
};

class AppStartEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppStartEvent() : CloudServiceEvent("appStart", 1) {}
};

class AppStopEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppStopEvent() : CloudServiceEvent("appStop", 1) {}
};

class AppInstallEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppInstallEvent() : CloudServiceEvent("appInstall", 1) {}
    void WriteFields(JsonWriteTransfer& transfer) override;

    std::string norva_ver;
    std::string app_ver;

protected:
    explicit AppInstallEvent(const char* name) : CloudServiceEvent(name, 1) {}
};

class AppUpdateEvent : public AppInstallEvent
{
public:
    AppUpdateEvent() : AppInstallEvent("appUpdate") {}
};

class AppRunningEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppRunningEvent(uint32_t duration, uint32_t focus, uint32_t play, uint32_t user)
        : CloudServiceEvent("appRunning", 0), duration(duration), focus_duration(focus), play_duration(play), user_duration(user)
    {
    }
    void WriteFields(JsonWriteTransfer& transfer) override;

    uint32_t duration;
    uint32_t focus_duration;
    uint32_t play_duration;
    uint32_t user_duration;
    int32_t local_time_offset = 0;
};

// The device facts both the deviceInfo event and the hardware reports carry.
struct DeviceFacts
{
    std::string os;
    std::string model;
    std::string cpu;
    uint32_t cpuCount = 0;
    uint32_t ramMB = 0;
    uint32_t vramMB = 0;
    std::string screen;
    uint32_t dpi = 0;
    std::string lang;
    uint32_t sensors = 0;
    uint32_t flags = 0;
    std::string deviceId;
    std::string gfxName;
    std::string gfxVendor;
    std::string gfxVersion;
    std::string gfxDriver;
    int32_t gfxShader = 0;
    bool hasGfxDevice = false;
    int32_t gfxApi = 0;
    uint32_t gfxTex = 0;
    uint32_t gfxRt = 0;
    uint32_t gfxFlags = 0;
};
DeviceFacts CollectDeviceFacts();

class DeviceInfoEvent : public CloudWebService::CloudServiceEvent
{
public:
    // The full form: the hashed values filled, the hash computed.
    DeviceInfoEvent(std::string osVer, std::string appVer, std::string engineVer, bool debugBuild);
    // The advertising form.
    DeviceInfoEvent(std::string adsId, bool adsTracking);
    void WriteFields(JsonWriteTransfer& transfer) override;
    // The rest of the full form, from the device.
    void FillDetails();

    bool advertising = false;
    std::string adsid;
    bool ads_tracking = false;

    std::string os_ver;
    std::string app_ver;
    std::string engine_ver;
    bool rooted_jailbroken = false;
    bool debug_build = false;
    std::string vr_device_name;
    std::string vr_device_model;
    std::vector<std::string> vr_devices;
    uint32_t device_info_hash = 0;
    bool detailed = false;
    DeviceFacts facts;
    std::string app_name;
    std::string app_install_mode;
    std::string app_install_store;
    std::string app_build_ver;
};

// SpookyHash-128 of "%s%s%s%d%d%s%s" over the hashed values, low 32 bits.
uint32_t AppInfoHash(const std::string& osVer, const std::string& appVer, const std::string& engineVer, bool rooted, bool debugBuild,
                     const std::string& vrName, const std::string& vrModel);

// Milliseconds between UTC and local time (negative east of UTC).
int32_t LocalTimeOffsetMs();
// The version text without the driver text (and the character before it)
// when the driver text sits at position 2 or later.
std::string GetGfxVersionText(const std::string& version, const std::string& driver);
uint32_t GetTextureFormatBits();
uint32_t GetRenderTextureFormatBits();
uint32_t GetGfxFeatureBits();
uint32_t GetSensorBits();
uint32_t GetPlatformFlagBits();
const char* GetInstallModeText(int32_t mode);

// Form escaping: a blank as "+", controls, bytes above 0x7E and the form's
// reserved characters as "%xx" in lowercase hex, others as they are.
std::string UrlEscape(const std::string& text);
// 32 lowercase hex digits of the MD5 digest of text.
std::string Md5Hex(const std::string& text);
} // namespace Connect
} // namespace NorvaEngine
