#include "Classes/UI/SplashScreen.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "Classes/UI/OrientationSupport.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/shell/EngineShellServices.h"

namespace
{
std::unique_ptr<SplashScreen> s_Splash;
bool s_IndicatorShown = false;

bool Contains(const std::vector<std::string>& list, const char* value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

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
    flags.rotating = device.idiom != kDeviceIdiomPhone || IsSize(device, 736.0);
    const std::string fileName = device.idiom == kDeviceIdiomPhone ? "LaunchScreen-iPhone" : "LaunchScreen-iPad";
    flags.useLaunchScreenFile = device.atLeast8 && launchStoryboardName != nullptr && fileName == launchStoryboardName;
    flags.landscapeOnly = flags.useLaunchScreenFile && !flags.portrait && !flags.upsideDown;
    if (!flags.rotating)
    {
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
    if (s_Splash != nullptr)
        return;
    s_Splash = std::make_unique<SplashScreen>();
    s_Splash->m_BundlePath = bundlePath;
    s_Splash->m_Device = device;
    s_Splash->m_Flags = ComputeLaunchScreenFlags(supportedOrientations, launchStoryboardName, device);
    // The screen hears the controller's orientation; only the view turns to
    // a fixed one when the artwork does not rotate.
    s_Splash->UpdateOrientation(orientation);
    s_Splash->m_ViewOrientation = orientation;
    s_Splash->DidRotate();
}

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
    NorvaSetScreenSize(int32_t(m_Device.width * m_Device.scale), int32_t(m_Device.height * m_Device.scale), orientation);
    // A launch-screen file is an interface file of the other platform; this
    // one shows launch images only.
    m_ImageName = LaunchImageFileName(m_Device, m_Flags, orientation);
    const std::string path = AppendPathName(m_BundlePath, m_ImageName + ".png");
    m_ImagePath = IsRegularFile(path) ? path : std::string();
}

void ShowActivityIndicator(int32_t style)
{
    if (s_IndicatorShown || style < 0)
        return;
    s_IndicatorShown = true;
}

void HideActivityIndicator()
{
    s_IndicatorShown = false;
}

bool IsActivityIndicatorShown()
{
    return s_IndicatorShown;
}
