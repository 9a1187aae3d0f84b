/*
 * Picks the launch image file that fits a device, screen and orientation, and composes it with an
 * optional spinner into RGBA pixels. Show creates the single SplashScreen and computes the flags
 * that decide whether its artwork follows rotation; UpdateOrientation then settles the file path.
 * Decoding waits until HasArtwork or ComposePicture calls LoadImage, which decodes again only
 * after the path has changed. The indicator style is kept apart from the splash, so it outlives
 * Hide and can be set before Show.
 */
#include "Classes/UI/SplashScreen.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

#include "Classes/UI/OrientationSupport.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/textures/image/ImageFiles.h"

namespace
{
// Owns the one splash; null while none is shown.
std::unique_ptr<SplashScreen> s_Splash;
int32_t s_IndicatorStyle = -1;
// A launch image is a screen's picture: its file has no reason to be larger.
constexpr std::streamoff kLargestLaunchImageFile = 64 * 1024 * 1024;

bool Contains(const std::vector<std::string>& list, const char* value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Either side may match, so the test holds whether the device reports its size upright or
// sideways.
bool IsSize(const LaunchScreenDevice& device, double points)
{
    return device.height == points || device.width == points;
}

const char* ScaleSuffix(double scale)
{
    if (scale <= 1.0)
        return "";
    return scale <= 2.0 ? "@2x" : "@3x";
}

// An orientation the application does not support falls back to a supported kind: orientation 3
// with only portrait listed gives "-Portrait".
const char* OrientationSuffix(const LaunchScreenFlags& flags, int32_t orientation)
{
    if (!flags.rotating)
        return "";
    const bool portraitSupported = flags.portrait || flags.upsideDown;
    const bool landscapeSupported = flags.landscapeLeft || flags.landscapeRight;
    if ((orientation == 1 || orientation == 2) && portraitSupported)
        return "-Portrait";
    if ((orientation == 3 || orientation == 4) && landscapeSupported)
        return "-Landscape";
    return portraitSupported ? "-Portrait" : "-Landscape";
}

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace

LaunchScreenFlags ComputeLaunchScreenFlags(const std::vector<std::string>& supportedOrientations, const char* launchStoryboardName,
                                           const LaunchScreenDevice& device)
{
    LaunchScreenFlags flags;
    flags.portrait = Contains(supportedOrientations, "UIInterfaceOrientationPortrait");
    flags.upsideDown = Contains(supportedOrientations, "UIInterfaceOrientationPortraitUpsideDown");
    flags.landscapeRight = Contains(supportedOrientations, "UIInterfaceOrientationLandscapeRight");
    flags.landscapeLeft = Contains(supportedOrientations, "UIInterfaceOrientationLandscapeLeft");
    // Phones keep fixed artwork unless one side measures 736 points; every other idiom rotates it.
    flags.rotating = device.idiom != kDeviceIdiomPhone || IsSize(device, 736.0);
    const std::string fileName = device.idiom == kDeviceIdiomPhone ? "LaunchScreen-iPhone" : "LaunchScreen-iPad";
    // The null test must come first, because comparing a std::string with a null pointer is
    // undefined.
    flags.useLaunchScreenFile = device.atLeast8 && launchStoryboardName != nullptr && fileName == launchStoryboardName;
    // Stays false without a matching launch-screen file, and DidRotate then turns fixed artwork to
    // portrait.
    flags.landscapeOnly = flags.useLaunchScreenFile && !flags.portrait && !flags.upsideDown;
    if (!flags.rotating)
    {
        // Fixed artwork keeps one direction: portrait wins over landscape, and with a
        // launch-screen file landscape right wins over left.
        if (flags.portrait || flags.upsideDown)
            flags.landscapeRight = flags.landscapeLeft = false;
        if (flags.landscapeRight && flags.useLaunchScreenFile)
            flags.landscapeLeft = false;
    }
    return flags;
}

std::string LaunchScreenFileName(int32_t idiom)
{
    if (idiom == kDeviceIdiomPad)
        return "LaunchScreen-iPad";
    return idiom == kDeviceIdiomPhone ? "LaunchScreen-iPhone" : std::string();
}

std::string LaunchImageCatalogName(const LaunchScreenDevice& device)
{
    if (device.idiom == kDeviceIdiomPad)
        return "LaunchImage~iPad";
    if (device.idiom == kDeviceIdiomPhone)
    {
        if (IsSize(device, 568.0))
            return "LaunchImage~568h";
        if (IsSize(device, 667.0))
            return "LaunchImage~667h";
        if (IsSize(device, 736.0))
            return "LaunchImage~736h";
    }
    return "LaunchImage";
}

// A rotating pad at scale 2 in supported portrait gives "LaunchImage-700-Portrait@2x~ipad"; a
// 667-point phone at scale 2 gives "LaunchImage-800-667h@2x". The pieces must keep this order,
// since the result is used as a file name.
std::string LaunchImageFileName(const LaunchScreenDevice& device, const LaunchScreenFlags& flags, int32_t orientation)
{
    std::string system = device.atLeast7 ? "-700" : "";
    const char* orientationSuffix = OrientationSuffix(flags, orientation);
    if (device.idiom == kDeviceIdiomPad)
        return "LaunchImage" + system + orientationSuffix + ScaleSuffix(std::min(device.scale, 2.0)) + "~ipad";
    std::string size;
    std::string scale = ScaleSuffix(std::min(device.scale, 3.0));
    if (IsSize(device, 568.0))
        size = "-568h";
    else if (IsSize(device, 667.0))
    {
        size = "-667h";
        system = "-800";
        // This size has no "@3x" name, so a larger scale uses the "@2x" file.
        if (device.scale > 2.0)
            scale = "@2x";
    }
    else if (IsSize(device, 736.0))
    {
        size = "-736h";
        system = "-800";
    }
    return "LaunchImage" + system + orientationSuffix + size + scale;
}

void SplashScreen::Show(const std::string& bundlePath, const std::vector<std::string>& supportedOrientations,
                        const char* launchStoryboardName, const LaunchScreenDevice& device, int32_t orientation)
{
    // A second call while a splash is up changes nothing; Hide must come first.
    if (s_Splash != nullptr)
        return;
    s_Splash = std::make_unique<SplashScreen>();
    // Path, device and flags must be set before UpdateOrientation, which builds the image's name
    // and path from them.
    s_Splash->m_BundlePath = bundlePath;
    s_Splash->m_Device = device;
    s_Splash->m_Flags = ComputeLaunchScreenFlags(supportedOrientations, launchStoryboardName, device);
    // The screen hears the controller's orientation; only the view turns to
    // a fixed one when the artwork does not rotate.
    s_Splash->UpdateOrientation(orientation);
    s_Splash->m_ViewOrientation = orientation;
    s_Splash->DidRotate();
}

// Fixed artwork ignores the turn here, so the engine is not told a new screen orientation from
// this call either.
void SplashScreen::WillRotate(int32_t orientation)
{
    if (!m_Flags.rotating)
        return;
    UpdateOrientation(orientation);
    m_ViewOrientation = orientation;
}

void SplashScreen::DidRotate()
{
    if (!m_Flags.rotating)
        m_ViewOrientation = m_Flags.landscapeOnly ? kOrientationLandscapeRight : kOrientationPortrait;
}

// Destroys the splash, so a pointer obtained from Instance must not be used afterwards.
void SplashScreen::Hide()
{
    s_Splash.reset();
}

SplashScreen* SplashScreen::Instance()
{
    return s_Splash.get();
}

void SplashScreen::UpdateOrientation(int32_t orientation)
{
    // The size goes out in pixels and is not swapped for landscape: 375 x 667 points at scale 2
    // gives 750 x 1334 in any orientation.
    NorvaSetScreenSize(int32_t(m_Device.width * m_Device.scale), int32_t(m_Device.height * m_Device.scale), orientation);
    // A launch-screen file is an interface file of the other platform; this
    // one shows launch images only.
    m_ImageName = LaunchImageFileName(m_Device, m_Flags, orientation);
    const std::string path = AppendPathName(m_BundlePath, m_ImageName + ".png");
    // An empty path stands for a missing file, and LoadImage then answers false without reporting
    // an error.
    m_ImagePath = IsRegularFile(path) ? path : std::string();
}

bool SplashScreen::LoadImage()
{
    if (m_ImagePath == m_LoadedPath)
        return !m_Pixels.empty();
    // Recorded before the attempt, so a file that fails is reported once and not read again until
    // the path changes.
    m_LoadedPath = m_ImagePath;
    m_Pixels.clear();
    m_ImageWidth = m_ImageHeight = 0;
    if (m_ImagePath.empty())
        return false;
    std::ifstream in(m_ImagePath, std::ios::binary | std::ios::ate);
    // The stream opens at its end, so tellg gives the file size; a failed open gives -1 and is
    // rejected with empty files.
    const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
    if (size <= 0 || size > kLargestLaunchImageFile)
    {
        ErrorString(Format("The launch image '%s' could not be read or is larger than %lld bytes.", m_ImagePath.c_str(),
                           static_cast<long long>(kLargestLaunchImageFile)));
        return false;
    }
    dynamic_array<uint8_t> data(kMemTempAlloc);
    in.seekg(0);
    if (!data.resize_uninitialized(size_t(size)) || !in.read(reinterpret_cast<char*>(data.data()), size))
        return false;
    if (!DecodePNGImage(data.data(), data.size(), m_Pixels, m_ImageWidth, m_ImageHeight))
    {
        ErrorString(Format("The launch image '%s' is not a PNG image that can be shown.", m_ImagePath.c_str()));
        // Later calls judge success by whether m_Pixels is empty, so nothing may remain after a
        // failed decode.
        m_Pixels.clear();
        return false;
    }
    return true;
}

// The first call for a new path can read and decode the file, so it may be slow.
bool SplashScreen::HasArtwork()
{
    return LoadImage() || GetActivityIndicatorStyle() >= 0;
}

bool SplashScreen::ComposePicture(int width, int height, double scale, dynamic_array<uint8_t>& rgba)
{
    if (!HasArtwork() || width <= 0 || height <= 0)
        return false;
    const bool image = LoadImage();
    const int32_t style = GetActivityIndicatorStyle();
    // Widening to size_t before multiplying keeps large pictures from overflowing int.
    if (!rgba.resize_uninitialized(size_t(width) * size_t(height) * 4))
        return false;
    // Stretched over the screen as the image view shows it; the file chosen
    // for the screen's size and orientation makes that its own shape.
    for (int y = 0; y < height; ++y)
    {
        uint8_t* row = rgba.data() + size_t(y) * size_t(width) * 4;
        if (!image)
        {
            std::memset(row, 0, size_t(width) * 4);
            for (int x = 0; x < width; ++x)
                row[x * 4 + 3] = 255;
            continue;
        }
        // Takes the source row under the centre of the output row: with 4 source rows and 8 output
        // rows, y = 3 gives 7 * 4 / 16 = 1. The 64-bit product avoids overflow.
        const int sy = std::min(int((int64_t(y) * 2 + 1) * m_ImageHeight / (int64_t(height) * 2)), m_ImageHeight - 1);
        const uint8_t* source = m_Pixels.data() + size_t(sy) * size_t(m_ImageWidth) * 4;
        for (int x = 0; x < width; ++x)
        {
            const int sx = std::min(int((int64_t(x) * 2 + 1) * m_ImageWidth / (int64_t(width) * 2)), m_ImageWidth - 1);
            std::memcpy(row + size_t(x) * 4, source + size_t(sx) * 4, 4);
            // The screen picture is opaque, so any transparency in the image is dropped.
            row[x * 4 + 3] = 255;
        }
    }
    // The lead spoke moves on per composed picture, not by time, so the spinning speed follows how
    // often this is called.
    if (style >= 0)
        DrawActivityIndicator(rgba.data(), width, height, style, scale, m_Pictures % 12);
    ++m_Pictures;
    return true;
}

// Measures each pixel's distance to twelve round-ended spokes and blends the shade over what is
// already there. At scale 2 the large style is 74 pixels across, with spokes running from about 16
// to 36 pixels from the centre.
void DrawActivityIndicator(uint8_t* rgba, int width, int height, int32_t style, double scale, uint32_t lead)
{
    // The large indicator is 37 points across, the others 20.
    const double size = (style == 0 ? 37.0 : 20.0) * std::max(scale, 1.0);
    const double inner = size * 0.22, outer = size * 0.48, halfWidth = std::max(size * 0.055, 0.75);
    const uint8_t shade = style == 2 ? 128 : 255;
    const double cx = width * 0.5, cy = height * 0.5;
    const int reach = int(std::ceil(outer + halfWidth + 1.0));
    const double kStep = 6.283185307179586 / 12.0;
    // The loops cover just the square around the indicator, clipped to the picture so that a small
    // one is not written outside its bounds.
    for (int y = std::max(0, int(cy) - reach); y < std::min(height, int(cy) + reach); ++y)
        for (int x = std::max(0, int(cx) - reach); x < std::min(width, int(cx) + reach); ++x)
        {
            const double px = x + 0.5 - cx, py = y + 0.5 - cy;
            double alpha = 0.0;
            for (uint32_t k = 0; k < 12; ++k)
            {
                // Spoke k points k steps clockwise from the top (rows go up).
                const double dx = std::sin(k * kStep), dy = std::cos(k * kStep);
                // Clamping the projection finds the nearest point on the spoke's centre line; what
                // remains in ex and ey is the distance from it.
                const double along = std::clamp(px * dx + py * dy, inner, outer);
                const double ex = px - along * dx, ey = py - along * dy;
                // Coverage falls from 1 to 0 over one pixel around the edge, which smooths it.
                const double coverage = std::clamp(halfWidth + 0.5 - std::sqrt(ex * ex + ey * ey), 0.0, 1.0);
                // Adding 12 keeps the unsigned subtraction from wrapping: lead 2 and k 5 give 9
                // steps behind, a strength of 0.37.
                const double faint = 1.0 - 0.07 * double((lead + 12 - k) % 12);
                // The strongest spoke wins instead of a sum, so neighbours that meet near the
                // centre do not add up.
                alpha = std::max(alpha, coverage * faint);
            }
            if (alpha <= 0.0)
                continue;
            uint8_t* pixel = rgba + (size_t(y) * size_t(width) + size_t(x)) * 4;
            // Only the colour channels are blended; the alpha byte stays as the caller set it.
            for (int c = 0; c < 3; ++c)
                pixel[c] = uint8_t(std::lround(pixel[c] + (shade - pixel[c]) * alpha));
        }
}

void ShowActivityIndicator(int32_t style)
{
    // The first style stays until HideActivityIndicator; showing another one meanwhile has no
    // effect.
    if (s_IndicatorStyle >= 0 || style < 0)
        return;
    s_IndicatorStyle = style;
}

void HideActivityIndicator()
{
    s_IndicatorStyle = -1;
}

bool IsActivityIndicatorShown()
{
    return s_IndicatorStyle >= 0;
}

int32_t GetActivityIndicatorStyle()
{
    return s_IndicatorStyle;
}
