/*
 * Turns a screenshot request into a PNG written on a background thread. A request waits in one
 * pending slot until CaptureScreenshotNow takes it, reads the screen back as RGBA and hands the
 * pixels to the encoder. For a factor n of 2 or more, the scene is drawn n * n times with
 * sub-pixel projection shifts, and the tiles are interleaved into one larger image. Scene access
 * goes through a replaceable table of services, whose defaults save camera and texture state
 * before the tiles and put it back afterwards.
 */
#include "Runtime/GfxDevice/Screenshot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Rect.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/files/FileUtilities.h"
#include "Runtime/player/application/FramePresentation.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/textures/Texture.h"
#include "Runtime/textures/image/Image.h"
#include "Runtime/textures/image/ImageFiles.h"

namespace
{
struct PendingScreenshot
{
    std::string path;
    // 0 and 1 both capture at screen size; tiled rendering starts at 2.
    int superSize = 0;
};

struct EncoderJob
{
    std::string path;
    std::unique_ptr<Image> image;
};

// Main thread only: requests come from scripts and captures from the end of
// the frame.
std::optional<PendingScreenshot> s_Pending;
Thread s_Encoder;
constexpr uint64_t kMaxScreenshotBytes = uint64_t(1) << 30;
// Owned by the encoder while it runs; the main thread frees it after the join.
std::unique_ptr<EncoderJob> s_Job;

// ---- the player's scene entries ----

bool ScreenManagerSize(int& width, int& height)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return false;
    const RectInt rect = RoundRectToInt(Rectf(0.0f, 0.0f, float(screen->GetWidth()), float(screen->GetHeight())));
    width = rect.width;
    height = rect.height;
    return width > 0 && height > 0;
}

// Holds an ID rather than a pointer, because the camera is looked up again for each tile and may
// be gone by then.
struct SavedCamera
{
    InstanceID id;
    bool implicit;
    Matrix4x4f projection;
};

struct SavedTexture
{
    InstanceID id;
    float bias;
};

struct SuperSizeState
{
    std::vector<SavedCamera> cameras;
    std::vector<SavedTexture> textures;
    int anisoMinimum = 0;
    int anisoMaximum = 0;
    bool sRGBWrite = false;
};
// Filled before the first tile, read again by each shifted render and emptied once the scene is
// restored.
SuperSizeState s_Saved;

Camera* FindCamera(InstanceID id)
{
    Object* object = FindObjectByInstanceID(id);
    return object != nullptr && object->Is<Camera>() ? static_cast<Camera*>(object) : nullptr;
}

// The camera's projection state as it was saved; null once the camera is gone.
Camera* RestoreCamera(const SavedCamera& saved)
{
    Camera* camera = FindCamera(saved.id);
    if (camera == nullptr)
        return nullptr;
    // An implicit projection is reset instead of written back, so the camera goes on deriving it
    // rather than keeping a fixed matrix.
    if (saved.implicit)
        camera->ResetProjectionMatrix();
    else
        camera->SetProjectionMatrix(saved.projection);
    return camera;
}

void SaveSceneForSuperSize(int superSize)
{
    s_Saved = SuperSizeState{};
    dynamic_array<Camera*> cameras;
    GetCameraRegistry().GetScreenCameras(cameras);
    for (Camera* camera : cameras)
        s_Saved.cameras.push_back({camera->GetInstanceID(), camera->IsImplicitProjection(), camera->GetProjectionMatrix()});

    // The user's limits must be read before the next call overwrites them.
    GetUserAnisoLimits(s_Saved.anisoMinimum, s_Saved.anisoMaximum);
    SetUserAnisoLimits(16, 16);

    // Each render samples a finer share of the screen, so textures take
    // sharper mips to match.
    const float lowering = 1.0f + std::log2(float(superSize));
    dynamic_array<Object*> textures;
    FindObjectsOfType(TypeOf<Texture>(), textures);
    for (Object* object : textures)
    {
        Texture* texture = static_cast<Texture*>(object);
        const float bias = texture->GetSettings().m_MipBias;
        s_Saved.textures.push_back({texture->GetInstanceID(), bias});
        // A factor of 4 gives a lowering of 1 + log2(4) = 3, so a bias of 0 becomes -3. Textures
        // with a single mip or another dimension keep their bias, and restoring them later writes
        // back the same value.
        if (texture->GetMipmapCount() > 1 && texture->GetDimension() == kTexDim2D)
            texture->GetSettingsForWrite().m_MipBias = bias - lowering;
        texture->ApplySettings();
    }
}

void RestoreSceneAfterSuperSize()
{
    SetUserAnisoLimits(s_Saved.anisoMinimum, s_Saved.anisoMaximum);
    for (const SavedTexture& saved : s_Saved.textures)
    {
        Object* object = FindObjectByInstanceID(saved.id);
        if (object == nullptr || !object->Is<Texture>())
            continue;
        Texture* texture = static_cast<Texture*>(object);
        texture->GetSettingsForWrite().m_MipBias = saved.bias;
        texture->ApplySettings();
    }
    for (const SavedCamera& saved : s_Saved.cameras)
        RestoreCamera(saved);
    s_Saved = SuperSizeState{};
}

void RenderDisplayShifted(float dx, float dy, const RectInt& screen)
{
    for (const SavedCamera& saved : s_Saved.cameras)
    {
        // Starts from the saved projection for each tile; otherwise the shifts of earlier tiles
        // would add up.
        Camera* camera = RestoreCamera(saved);
        if (camera == nullptr)
            continue;
        Matrix4x4f projection = camera->GetProjectionMatrix();
        const Rectf pixels = camera->GetPixelRect();
        // Clip space spans 2 units across the camera's pixels, so a shift of -0.5 pixels at a
        // width of 1920 is -0.5 / 960, about -0.0005. An empty pixel rect gives no shift instead
        // of a division by zero.
        const float shiftX = pixels.width > 0.0f ? dx / (pixels.width * 0.5f) : 0.0f;
        const float shiftY = pixels.height > 0.0f ? dy / (pixels.height * 0.5f) : 0.0f;
        // An orthographic w is 1, so the offset goes into the translation column. In perspective
        // it goes into the z column, and dividing by w = -z flips its sign; hence the opposite
        // signs here, which move the picture the same way.
        if (camera->GetOrthographic())
        {
            projection.Get(0, 3) -= shiftX;
            projection.Get(1, 3) -= shiftY;
        }
        else
        {
            projection.Get(0, 2) += shiftX;
            projection.Get(1, 2) += shiftY;
        }
        camera->SetProjectionMatrix(projection);
    }

    const FramePresentationServices& presentation = GetFramePresentationServices();
    if (presentation.renderCamerasOfDisplay != nullptr)
        presentation.renderCamerasOfDisplay(0);
    GfxDevice& device = GetGfxDevice();
    const bool sRGBWrite = device.GetSRGBWrite();
    const Rectf rect(float(screen.x), float(screen.y), float(screen.width), float(screen.height));
    // sRGB writes are off for the canvas hook alone; the previous state is back before the GUI
    // hook runs.
    device.SetSRGBWrite(false);
    InvokeDisplayCanvasHook(0, rect);
    device.SetSRGBWrite(sRGBWrite);
    InvokeGUIHook(0, rect);
}

const ScreenshotServices kPlayerServices = {&ScreenManagerSize, &SaveSceneForSuperSize, &RestoreSceneAfterSuperSize,
                                            &RenderDisplayShifted};
ScreenshotServices s_Services = kPlayerServices;

// ---- the encoder thread ----

void* EncodeScreenshot(void* userData)
{
    EncoderJob& job = *static_cast<EncoderJob*>(userData);
    const Image& source = *job.image;
    // The file carries no alpha.
    Image rgb(source.GetWidth(), source.GetHeight(), kTexFormatRGB24);
    for (int y = 0; y < source.GetHeight(); ++y)
    {
        const uint8_t* from = source.GetRowPtr(y);
        uint8_t* to = rgb.GetRowPtr(y);
        // Drops every fourth byte: pixel 2 is read from bytes 8 to 10 and written to bytes 6 to 8.
        for (int x = 0; x < source.GetWidth(); ++x)
            std::memcpy(to + x * 3, from + x * 4, 3);
    }
    dynamic_array<uint8_t> png;
    if (!ConvertImageToPNGBuffer(rgb, png) || !WriteBytesToFile(png.data(), png.size(), job.path))
        ErrorString("Failed to store screen shot");
    // Frees the large pixel buffer as soon as encoding ends; the job itself stays until the join.
    job.image.reset();
    return nullptr;
}

void StartEncoder(std::unique_ptr<EncoderJob> job)
{
    // Replacing s_Job destroys the previous job, which a running encoder still reads, so a second
    // capture blocks here until the first file is done.
    WaitForScreenshotEncoder();
    s_Job = std::move(job);
    s_Encoder.Run(&EncodeScreenshot, s_Job.get());
}

// Reads the screen back into image; false when the device cannot.
bool ReadScreen(GfxDevice& device, const RectInt& screen, Image& image)
{
    return image.HasPixels() && device.CaptureScreenshot(screen.x, screen.y, screen.width, screen.height, image.GetImageData());
}
} // namespace

void SetScreenshotServices(const ScreenshotServices* services)
{
    s_Services = services != nullptr ? *services : kPlayerServices;
}

void RequestScreenshot(const std::string& path, int superSize)
{
    // A newer request replaces one not yet captured. Negative factors become 0.
    s_Pending = PendingScreenshot{path, std::clamp(superSize, 0, kMaxScreenshotSuperSize)};
}

bool IsScreenshotPending()
{
    return s_Pending.has_value();
}

// Leaves the request pending, and leaves both outputs untouched when it returns false.
bool GetPendingScreenshot(std::string& path, int& superSize)
{
    if (!s_Pending)
        return false;
    path = s_Pending->path;
    superSize = s_Pending->superSize;
    return true;
}

void DropPendingScreenshot()
{
    s_Pending.reset();
}

// Spreads one tile over every superSize-th pixel of the result. With superSize 2, column 1 and row
// 0, tile pixel (3, 5) lands at (7, 10). Column and row must lie in 0 to superSize - 1, and result
// must hold superSize times the tile's width and height; one call per column and row pair then
// fills each pixel once.
void InterleaveScreenshotTile(const uint8_t* tile, int width, int height, int column, int row, int superSize, uint8_t* result)
{
    const size_t resultRowBytes = size_t(width) * superSize * 4;
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* from = tile + size_t(y) * width * 4;
        uint8_t* to = result + (size_t(y) * superSize + row) * resultRowBytes + size_t(column) * 4;
        for (int x = 0; x < width; ++x)
            std::memcpy(to + size_t(x) * superSize * 4, from + size_t(x) * 4, 4);
    }
}

void CaptureScreenshotNow()
{
    if (!s_Pending)
        return;
    // A copy, because the slot is emptied before the path is used.
    const PendingScreenshot request = *s_Pending;
    int width = 0, height = 0;
    if (!IsGfxDeviceCreated() || s_Services.screenSize == nullptr || !s_Services.screenSize(width, height))
    {
        ErrorString("Failed to capture screen shot");
        s_Pending.reset();
        return;
    }
    GfxDevice& device = GetGfxDevice();
    const RectInt screen(0, 0, width, height);
    const int n = request.superSize;
    // The largest factor on a large screen would need gigabytes: such an
    // image counts as one that could not be captured.
    const int factor = n < 2 ? 1 : n;
    // The product is formed in 64 bits, as int could overflow before the comparison. A 3840 x 2160
    // screen at factor 2 needs 132,710,400 bytes and passes.
    if (uint64_t(width) * factor * uint64_t(height) * factor * 4 > kMaxScreenshotBytes)
    {
        ErrorString("Failed to capture screen shot");
        s_Pending.reset();
        return;
    }
    auto image = std::make_unique<Image>(n < 2 ? width : width * n, n < 2 ? height : height * n, kTexFormatRGBA32);
    bool read = true;
    if (n < 2)
    {
        read = ReadScreen(device, screen, *image);
    }
    else
    {
        Image tile(width, height, kTexFormatRGBA32);
        const bool sRGBWrite = device.GetSRGBWrite();
        if (s_Services.beginSuperSize != nullptr)
            s_Services.beginSuperSize(n);
        // A failed read ends both loops, but the code after them still runs, so the scene is
        // restored either way.
        for (int l = 0; l < n && read; ++l)
        {
            for (int i = 0; i < n && read; ++i)
            {
                // Offsets are fractions of a screen pixel starting at -0.5: for n = 4 they are
                // -0.5, -0.25, 0 and 0.25.
                if (s_Services.renderShifted != nullptr)
                    s_Services.renderShifted(float(i) / float(n) - 0.5f, float(l) / float(n) - 0.5f, screen);
                read = image->HasPixels() && ReadScreen(device, screen, tile);
                if (read)
                    InterleaveScreenshotTile(tile.GetImageData(), width, height, i, l, n, image->GetImageData());
            }
        }
        if (s_Services.endSuperSize != nullptr)
            s_Services.endSuperSize();
        device.SetSRGBWrite(sRGBWrite);
    }
    // Cleared before the result is checked, so a failed capture is reported once and not tried
    // again.
    s_Pending.reset();
    if (!read)
    {
        ErrorString("Failed to capture screen shot");
        return;
    }
    auto job = std::make_unique<EncoderJob>();
    job->path = request.path;
    job->image = std::move(image);
    StartEncoder(std::move(job));
}

// The join must come first, since the thread works on the job that the reset frees.
void WaitForScreenshotEncoder()
{
    s_Encoder.WaitForExit();
    s_Job.reset();
}
