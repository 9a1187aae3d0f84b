#include "Runtime/shell/MediaPlayback.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/player/application/PauseFocus.h"

namespace
{
const CapturePreset kPresets[kCapturePresetCount] = {
    {"AVCaptureSessionPreset352x288", 352},
    {"AVCaptureSessionPreset640x480", 640},
    {"AVCaptureSessionPreset1280x720", 1280},
    {"AVCaptureSessionPreset1920x1080", 1920},
};

// What a warning may show of an address from a script.
std::string Shown(const std::string& url)
{
    std::string shown = url.substr(0, 200);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    return shown;
}
} // namespace

const char* const kCapturePresetHigh = "AVCaptureSessionPresetHigh";

bool CheckScalingModeAspectFill(double videoWidth, double videoHeight, double screenWidth, double screenHeight)
{
    const double screenAspect = screenWidth / screenHeight;
    const double videoAspect = videoWidth / videoHeight;
    const float width = std::ceil(static_cast<float>(videoWidth * videoAspect / screenAspect));
    const float height = std::ceil(static_cast<float>(videoHeight * videoAspect / screenAspect));
    return width == static_cast<float>(videoWidth) && height == static_cast<float>(videoHeight);
}

bool CanPlayToTexture(const std::string& url)
{
    return url.compare(0, 7, "file://") == 0;
}

bool IsVideoPlaybackSupported()
{
    return false;
}

bool PlayFullScreenMovie(const std::string& url)
{
    WarningString(Format("Movie playback is not supported on this platform; '%s' is not played.", Shown(url).c_str()));
    return false;
}

const CapturePreset& GetCapturePreset(int32_t index)
{
    return kPresets[index >= 0 && index < kCapturePresetCount ? index : 0];
}

int32_t PickCapturePreset(int32_t width, bool (*canSet)(int32_t index, void* context), void* context)
{
    int32_t best = -1;
    int64_t bestWidth = -10000;
    for (int32_t i = 0; i < kCapturePresetCount; ++i)
    {
        if (!(std::llabs(int64_t(width) - kPresets[i].width) < std::llabs(int64_t(width) - bestWidth)))
            continue;
        if (canSet(i, context))
        {
            best = i;
            bestWidth = kPresets[i].width;
        }
    }
    if (best < 0)
        AssertString("Cannot pick capture preset");
    return best;
}

int32_t PickFrameRateRange(float framesPerSecond, const std::vector<FrameRateRange>& ranges)
{
    int32_t best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        const FrameRateRange& range = ranges[i];
        const float clamped = framesPerSecond > range.maximum ? range.maximum : framesPerSecond <= range.minimum ? range.minimum : framesPerSecond;
        const float distance = std::fabs(framesPerSecond - clamped);
        if (distance < bestDistance)
        {
            best = static_cast<int32_t>(i);
            bestDistance = distance;
        }
    }
    if (best < 0)
        AssertString("Cannot pick frame rate range");
    return best;
}

bool InitCameraCapture(int32_t, int32_t, float)
{
    WarningString("Camera capture is not supported on this platform: there is no capture device.");
    return false;
}

void UpdateWebCamTextureFrame(void* nativeTexture, WebCamTextureRecord& record)
{
    record.nativeTexture = nativeTexture;
    record.updatedThisFrame = true;
    if (IsGfxDeviceCreated())
    {
        TextureID id;
        id.m_ID = record.texture;
        GetGfxDevice().RegisterNativeTexture(id, nativeTexture);
    }
}

bool WebViewController::Load(const std::string& url)
{
    WarningString(Format("A web view is not supported on this platform; '%s' is not shown.", Shown(url).c_str()));
    return false;
}

void WebViewController::Close()
{
    SetPlayerPause(0, true);
}
