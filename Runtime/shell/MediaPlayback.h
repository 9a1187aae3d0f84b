#pragma once
// Movie playback, the video player, camera capture and the web view. This
// machine has none of the platform's media, capture or web-view services:
// what is built are the rules the shell applies around them (the aspect
// test that switches a movie to aspect-fill, the capture preset and
// frame-rate choices) and "not supported" answers for the services
// themselves, so a caller hears at once that nothing will play or capture.
#include <cstdint>
#include <string>
#include <vector>

// ---- Video ---------------------------------------------------------------------------
// True when the video's shape matches the screen's, so aspect-fit would
// leave bars that aspect-fill avoids.
bool CheckScalingModeAspectFill(double videoWidth, double videoHeight, double screenWidth, double screenHeight);
// Only local files play into a texture.
bool CanPlayToTexture(const std::string& url);
// Full-screen playback through the platform's player view: never here.
bool IsVideoPlaybackSupported();
// Starting a movie: refused with a warning naming the address.
bool PlayFullScreenMovie(const std::string& url);

// ---- Camera capture -------------------------------------------------------------------
struct CapturePreset
{
    const char* name;
    int32_t width;
};
constexpr int32_t kCapturePresetCount = 4;
const CapturePreset& GetCapturePreset(int32_t index);
extern const char* const kCapturePresetHigh;
// The index of the preset nearest the width among those the session can set
// (canSet tells by index); -1, after the failure "Cannot pick capture
// preset", when it can set none (the session then uses the high preset).
int32_t PickCapturePreset(int32_t width, bool (*canSet)(int32_t index, void* context), void* context);

struct FrameRateRange
{
    float minimum;
    float maximum;
};
// The index of the range nearest the rate (ties keep the earlier one); -1,
// after the failure "Cannot pick frame rate range", for an empty list.
int32_t PickFrameRateRange(float framesPerSecond, const std::vector<FrameRateRange>& ranges);

// Setting up capture of a device: false, with no device to capture from here.
bool InitCameraCapture(int32_t width, int32_t height, float framesPerSecond);

// The engine's side of a camera texture: each captured frame's native
// texture becomes the texture's own through the graphics device.
struct WebCamTextureRecord
{
    uint32_t texture = 0;  // the engine texture's device ID
    void* nativeTexture = nullptr;
    bool updatedThisFrame = false;
};
void UpdateWebCamTextureFrame(void* nativeTexture, WebCamTextureRecord& record);

// ---- Web view ---------------------------------------------------------------------------
// A page over the game with a Close button. No web view exists here: a page
// is refused with a warning; closing resumes the player all the same.
class WebViewController
{
public:
    bool Load(const std::string& url);
    void Close();
};
