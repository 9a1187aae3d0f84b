#pragma once
// The launch screen shown between launching and the first engine frame, and
// the activity indicator over it. The artwork is the launch-screen file the
// property list names, or a launch image chosen by device kind, screen size,
// system version, orientation and scale; on this platform the images are
// PNG files in the bundle's root folder.
#include <cstdint>
#include <string>
#include <vector>

enum DeviceIdiom : int32_t
{
    kDeviceIdiomPhone = 0,
    kDeviceIdiomPad = 1,
};

struct LaunchScreenFlags
{
    bool portrait = false;
    bool upsideDown = false;
    bool landscapeRight = false;
    bool landscapeLeft = false;
    bool rotating = false;
    bool useLaunchScreenFile = false;
    bool landscapeOnly = false;
};

// The device and screen the artwork is chosen for; sizes in points.
struct LaunchScreenDevice
{
    int32_t idiom = kDeviceIdiomPhone;
    double width = 0.0;
    double height = 0.0;
    double scale = 1.0;
    bool atLeast7 = true;
    bool atLeast8 = true;
};

// The flags from "UISupportedInterfaceOrientations" and "UILaunchStoryboardName",
// with the adjustments a device that does not rotate its artwork makes.
LaunchScreenFlags ComputeLaunchScreenFlags(const std::vector<std::string>& supportedOrientations, const char* launchStoryboardName,
                                           const LaunchScreenDevice& device);
// "LaunchScreen-iPad", "LaunchScreen-iPhone" or empty for other devices.
std::string LaunchScreenFileName(int32_t idiom);
// The image catalogue's name for the device.
std::string LaunchImageCatalogName(const LaunchScreenDevice& device);
// The launch image file's name (without ".png") for the orientation.
std::string LaunchImageFileName(const LaunchScreenDevice& device, const LaunchScreenFlags& flags, int32_t orientation);

class SplashScreen
{
public:
    // Shown by the shell's createUI, one at a time.
    static void Show(const std::string& bundlePath, const std::vector<std::string>& supportedOrientations,
                     const char* launchStoryboardName, const LaunchScreenDevice& device, int32_t orientation);
    static void Hide();
    static SplashScreen* Instance();

    void UpdateOrientation(int32_t orientation);
    // The controller turns: artwork that rotates takes the new orientation
    // (screen, image and view); other artwork keeps its image and, once the
    // turn is done, its fixed view orientation.
    void WillRotate(int32_t orientation);
    void DidRotate();
    // The image chosen and the file it comes from (empty when none exists).
    const std::string& imageName() const { return m_ImageName; }
    const std::string& imagePath() const { return m_ImagePath; }
    const LaunchScreenFlags& flags() const { return m_Flags; }
    // The orientation the splash view is turned to.
    int32_t viewOrientation() const { return m_ViewOrientation; }

private:
    std::string m_BundlePath;
    LaunchScreenDevice m_Device;
    LaunchScreenFlags m_Flags;
    std::string m_ImageName;
    std::string m_ImagePath;
    int32_t m_ViewOrientation = 1;
};

// At most one; a style below 0 shows none.
void ShowActivityIndicator(int32_t style);
void HideActivityIndicator();
bool IsActivityIndicatorShown();
