#pragma once
// The launch screen shown between launching and the first engine frame, and
// the activity indicator over it. The artwork is the launch-screen file the
// property list names, or a launch image chosen by device kind, screen size,
// system version, orientation and scale; on this platform the images are
// PNG files in the bundle's root folder.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/core/utility/DynamicArray.h"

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

    // The splash as a screen of width x height pixels (scale pixels a point)
    // shows it, RGBA with the bottom row first: the launch image stretched
    // over the whole screen (black where there is none) and, while shown,
    // the activity indicator in the centre, turned one spoke further at each
    // picture. False when there is nothing to show: no image and no
    // indicator.
    bool ComposePicture(int width, int height, double scale, dynamic_array<uint8_t>& rgba);
    // A launch image or an activity indicator: what a picture would show.
    bool HasArtwork();

private:
    // The launch image's pixels, decoded once per file.
    bool LoadImage();

    std::string m_LoadedPath;
    dynamic_array<uint8_t> m_Pixels;
    int m_ImageWidth = 0;
    int m_ImageHeight = 0;
    uint32_t m_Pictures = 0;

    std::string m_BundlePath;
    LaunchScreenDevice m_Device;
    LaunchScreenFlags m_Flags;
    std::string m_ImageName;
    std::string m_ImagePath;
    int32_t m_ViewOrientation = 1;
};

// At most one; a style below 0 shows none. Styles: 0 large and white, 1
// white, 2 grey.
void ShowActivityIndicator(int32_t style);
void HideActivityIndicator();
bool IsActivityIndicatorShown();
// The shown indicator's style, -1 without one.
int32_t GetActivityIndicatorStyle();
// Draws the indicator's twelve spokes, the lead one (index lead, clockwise
// from the top) opaque and each one behind it fainter, centred in an RGBA
// picture (bottom row first).
void DrawActivityIndicator(uint8_t* rgba, int width, int height, int32_t style, double scale, uint32_t lead);
