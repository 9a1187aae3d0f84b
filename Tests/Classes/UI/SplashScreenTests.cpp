// Launch screen: the launch image names for device, size, system, scale and
// orientation, the flags from the property list, and the activity indicator.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "Classes/UI/SplashScreen.h"
#include "Runtime/player/application/ScreenManager.h"

namespace
{
// Sizes are in points, with scale held apart. The system flag defaults to true, so a row has to
// pass false to get the older, unnumbered image name.
LaunchScreenDevice Device(int32_t idiom, double width, double height, double scale, bool atLeast7 = true)
{
    LaunchScreenDevice device;
    device.idiom = idiom;
    device.width = width;
    device.height = height;
    device.scale = scale;
    device.atLeast7 = atLeast7;
    return device;
}

TEST(SplashScreen, LaunchImageNamesFollowDeviceSizeSystemAndScale)
{
    const std::vector<std::string> portraitOnly = {"UIInterfaceOrientationPortrait"};
    const std::vector<std::string> landscapes = {"UIInterfaceOrientationLandscapeLeft", "UIInterfaceOrientationLandscapeRight"};
    // The orientation lists are held by pointer, so the two vectors above must outlive the table.
    struct Case
    {
        LaunchScreenDevice device;
        const std::vector<std::string>* orientations;
        int32_t orientation;
        const char* expected;
    };
    // The suffix need not match the device scale: the 375 by 667 phone has scale 3 yet gets "@2x",
    // as that size fixes its own suffix. In the last row the device is at orientation 1, but the
    // list supports landscape alone, so the landscape name wins.
    const Case cases[] = {
        {Device(kDeviceIdiomPhone, 375, 667, 3), &portraitOnly, 1, "LaunchImage-800-667h@2x"},
        {Device(kDeviceIdiomPhone, 320, 568, 2), &portraitOnly, 1, "LaunchImage-700-568h@2x"},
        {Device(kDeviceIdiomPad, 1024, 768, 2), &landscapes, 3, "LaunchImage-700-Landscape@2x~ipad"},
        {Device(kDeviceIdiomPhone, 414, 736, 3), &landscapes, 4, "LaunchImage-800-Landscape-736h@3x"},
        {Device(kDeviceIdiomPhone, 320, 480, 1, false), &portraitOnly, 1, "LaunchImage"},
        {Device(kDeviceIdiomPhone, 320, 480, 2), &portraitOnly, 1, "LaunchImage-700@2x"},
        {Device(2, 800, 600, 1), &landscapes, 1, "LaunchImage-700-Landscape"},
    };
    for (const Case& c : cases)
    {
        const LaunchScreenFlags flags = ComputeLaunchScreenFlags(*c.orientations, nullptr, c.device);
        EXPECT_EQ(c.expected, LaunchImageFileName(c.device, flags, c.orientation)) << c.expected;
    }
    // Catalog names are a separate scheme: they take neither orientation nor scale, and spell the
    // pad suffix "~iPad" where the file names use "~ipad".
    EXPECT_EQ("LaunchImage~667h", LaunchImageCatalogName(Device(kDeviceIdiomPhone, 375, 667, 2)));
    EXPECT_EQ("LaunchImage~iPad", LaunchImageCatalogName(Device(kDeviceIdiomPad, 1024, 768, 2)));
    EXPECT_EQ("LaunchImage", LaunchImageCatalogName(Device(2, 800, 600, 1)));
}

TEST(SplashScreen, PropertyListFlagsAndTheirAdjustmentOnAPhone)
{
    const std::vector<std::string> all = {"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeRight",
                                          "UIInterfaceOrientationLandscapeLeft"};
    const LaunchScreenFlags phone = ComputeLaunchScreenFlags(all, "LaunchScreen-iPhone", Device(kDeviceIdiomPhone, 320, 568, 2));
    EXPECT_FALSE(phone.rotating);
    EXPECT_TRUE(phone.useLaunchScreenFile);
    EXPECT_TRUE(phone.portrait);
    EXPECT_FALSE(phone.landscapeRight) << "a phone that does not turn its artwork drops landscape when portrait is there";
    const std::vector<std::string> landscapeOnly = {"UIInterfaceOrientationLandscapeRight", "UIInterfaceOrientationLandscapeLeft"};
    // With no portrait to fall back on, landscape stays, but of the two sides listed just the
    // right one is kept, whatever their order in the list.
    const LaunchScreenFlags file = ComputeLaunchScreenFlags(landscapeOnly, "LaunchScreen-iPhone", Device(kDeviceIdiomPhone, 320, 568, 2));
    EXPECT_TRUE(file.landscapeOnly);
    EXPECT_TRUE(file.landscapeRight);
    EXPECT_FALSE(file.landscapeLeft);
    EXPECT_EQ("LaunchScreen-iPad", LaunchScreenFileName(kDeviceIdiomPad));
    EXPECT_EQ("", LaunchScreenFileName(2));
}

TEST(SplashScreen, TheImageComesFromTheBundleWhenItIsThere)
{
    InitScreenManager();
    const std::filesystem::path bundle = std::filesystem::temp_directory_path() / "norva-splash-test";
    std::filesystem::create_directories(bundle);
    // An empty file is enough, since the test checks the name and path that were found, not any
    // pixels.
    FILE* image = std::fopen((bundle / "LaunchImage-700-Portrait.png").c_str(), "wb");
    ASSERT_NE(nullptr, image);
    std::fclose(image);
    // Idiom 2 at scale 1 adds no size, scale or pad suffix, so the name looked up is exactly that
    // of the file made above.
    SplashScreen::Show(bundle.string(), {"UIInterfaceOrientationPortrait"}, nullptr, Device(2, 320, 480, 1), 1);
    ASSERT_NE(nullptr, SplashScreen::Instance());
    EXPECT_EQ("LaunchImage-700-Portrait", SplashScreen::Instance()->imageName());
    EXPECT_EQ((bundle / "LaunchImage-700-Portrait.png").string(), SplashScreen::Instance()->imagePath());
    // Asking for landscape changes nothing here, because the supported list passed to Show holds
    // portrait alone.
    SplashScreen::Instance()->UpdateOrientation(3);
    EXPECT_EQ("LaunchImage-700-Portrait", SplashScreen::Instance()->imageName()) << "no landscape supported";
    SplashScreen::Hide();
    EXPECT_EQ(nullptr, SplashScreen::Instance());
    std::filesystem::remove_all(bundle);
    ReleaseScreenManager();
}

TEST(SplashScreen, TheScreenHearsTheControllersOrientationWhileTheViewMayStayFixed)
{
    // A landscape controller: a phone's artwork stays portrait, a pad's
    // turns with it; the screen is told the controller's orientation in both.
    struct Case { int32_t idiom; int32_t view; };
    // The pad's view goes to 4 although the list passed below names just portrait: the view
    // follows the controller, not the supported orientations.
    const Case cases[] = {{kDeviceIdiomPhone, 1}, {kDeviceIdiomPad, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.idiom);
        // A new screen manager for each row, so the orientation left by the phone row cannot
        // satisfy the check for the pad.
        InitScreenManager();
        SplashScreen::Show("/nonexistent", {"UIInterfaceOrientationPortrait"}, nullptr, Device(c.idiom, 480, 320, 1), 4);
        ASSERT_NE(nullptr, SplashScreen::Instance());
        EXPECT_EQ(4, GetScreenManager().GetScreenOrientation());
        EXPECT_EQ(c.view, SplashScreen::Instance()->viewOrientation());
        SplashScreen::Hide();
        ReleaseScreenManager();
    }
}

TEST(SplashScreen, AMissingIndicatorStyleShowsNoIndicator)
{
    // A negative style stands for no indicator, while 0 is a real style. The indicator is kept
    // apart from the splash screen, so no screen has to be shown first, and it must be hidden
    // again or it would carry over into later tests.
    ShowActivityIndicator(-1);
    EXPECT_FALSE(IsActivityIndicatorShown());
    ShowActivityIndicator(0);
    EXPECT_TRUE(IsActivityIndicatorShown());
    HideActivityIndicator();
    EXPECT_FALSE(IsActivityIndicatorShown());
}

// Without a launch image the screen is black under the indicator, whose
// lead spoke moves one step clockwise with every picture; with neither
// there is nothing to show.
TEST(SplashScreen, TheIndicatorTurnsOverTheScreenAPictureAtATime)
{
    InitScreenManager();
    // The path does not exist, so no image is found and whatever gets drawn comes from the
    // indicator. At scale 1 points and pixels are the same.
    SplashScreen::Show("/nonexistent", {"UIInterfaceOrientationPortrait"}, nullptr, Device(2, 64, 64, 1), 1);
    ASSERT_NE(nullptr, SplashScreen::Instance());
    SplashScreen& splash = *SplashScreen::Instance();
    dynamic_array<uint8_t> picture;
    // Neither image nor indicator yet: the call reports false, and the caller has nothing to draw.
    EXPECT_FALSE(splash.ComposePicture(64, 64, 1.0, picture));
    ShowActivityIndicator(2);
    // Reads the first of a pixel's four bytes; (32, 39) lies at (39 * 64 + 32) * 4 = 10112. The
    // picture is captured by reference, so the same helper sees the result of each later compose.
    const auto at = [&](int x, int y) { return picture[(size_t(y) * 64 + size_t(x)) * 4]; };
    // 20 points across: the spokes reach from 4.4 to 9.6 pixels out; rows
    // go up, so the top spoke lies above the centre row.
    ASSERT_TRUE(splash.ComposePicture(64, 64, 1.0, picture));
    // The corner lies far outside the spokes and shows the black ground; the next check reads the
    // fourth byte of the first pixel, which must be opaque.
    EXPECT_EQ(0, at(2, 2));
    EXPECT_EQ(255, picture[3]);
    // Seven rows above the centre at 32, well inside the 4.4 to 9.6 band of the spokes.
    EXPECT_EQ(128, at(32, 39)) << "the lead spoke, grey, at the top";
    // The same distance to the right of the centre. This spoke must be dimmer than the lead but
    // not black, which shows that the spokes fade around the ring.
    const uint8_t behind = at(39, 32);
    EXPECT_LT(0, behind) << "the spoke a quarter turn on";
    EXPECT_GT(128, behind);
    // Composing is itself what advances the indicator, with no clock involved: the same arguments
    // give a different picture, and the top spoke is now below 128.
    ASSERT_TRUE(splash.ComposePicture(64, 64, 1.0, picture));
    EXPECT_GT(128, at(32, 39)) << "the lead spoke moved on";
    HideActivityIndicator();
    EXPECT_FALSE(splash.ComposePicture(64, 64, 1.0, picture));
    SplashScreen::Hide();
    ReleaseScreenManager();
}
} // namespace

// Standing outside the unnamed namespace does not matter: its Device helper is still visible
// within this file.
TEST(SplashScreen, OnlyArtworkThatRotatesFollowsATurn)
{
    // Both support portrait and landscape; the phone's artwork stays put,
    // the pad's takes the landscape image and view.
    const std::vector<std::string> both = {"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeRight"};
    struct Case
    {
        int32_t idiom;
        const char* before;
        const char* after;
        int32_t view;
        bool screenTurns;
    };
    // Both devices have the same size and scale, so the idiom alone decides. The phone's name has
    // no orientation part and its view stays at 1; the pad goes from Portrait to Landscape and its
    // view to 3.
    const Case cases[] = {
        {kDeviceIdiomPhone, "LaunchImage-700@2x", "LaunchImage-700@2x", 1, false},
        {kDeviceIdiomPad, "LaunchImage-700-Portrait@2x~ipad", "LaunchImage-700-Landscape@2x~ipad", 3, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.idiom);
        InitScreenManager();
        SplashScreen::Show("/nonexistent", both, nullptr, Device(c.idiom, 320, 480, 2), 1);
        SplashScreen* splash = SplashScreen::Instance();
        ASSERT_NE(nullptr, splash);
        EXPECT_EQ(c.before, splash->imageName());
        // The two calls form one turn, begun and then finished; the name and view are checked
        // after both.
        splash->WillRotate(3);
        splash->DidRotate();
        EXPECT_EQ(c.after, splash->imageName());
        EXPECT_EQ(c.view, splash->viewOrientation());
        // The screen was shown at 1, so any other value means it turned. Unlike Show, which passes
        // the controller's orientation on even for a phone, a later turn leaves the phone's screen
        // at 1.
        EXPECT_EQ(c.screenTurns, GetScreenManager().GetScreenOrientation() != 1);
        SplashScreen::Hide();
        ReleaseScreenManager();
    }
}
