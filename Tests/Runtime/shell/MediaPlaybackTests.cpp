// The aspect test, the capture preset and frame-rate choices, and the
// answers of the media services: a movie address that names nothing
// playable, and the capture and web-view services this machine lacks.
#include <gtest/gtest.h>

#include "Runtime/shell/MediaPlayback.h"
#include "Tests/common/LogCapture.h"

namespace
{
// The three callbacks stand for a device that accepts every preset, all but one, or none. They get
// the preset's index; the pointer is the caller's own data, unused here.
bool CanSetAll(int32_t, void*)
{
    return true;
}

bool CanSetAllBut640(int32_t index, void*)
{
    // Index 1 is the preset 640 wide, which the test below sees drop out.
    return index != 1;
}

bool CanSetNone(int32_t, void*)
{
    return false;
}

TEST(MediaPlaybackTest, OnlyAVideoOfTheScreensShapeIsFilled)
{
    // 1920 x 1080 and 1280 x 720 have the same ratio, 16:9. Size does not matter, as the smaller
    // video on the next line shows.
    EXPECT_TRUE(CheckScalingModeAspectFill(1920, 1080, 1280, 720));
    EXPECT_TRUE(CheckScalingModeAspectFill(640, 360, 960, 540));
    EXPECT_FALSE(CheckScalingModeAspectFill(1280, 720, 1136, 640));  // 1.775 is not quite 16:9
    EXPECT_FALSE(CheckScalingModeAspectFill(1920, 1080, 1024, 768));
    EXPECT_FALSE(CheckScalingModeAspectFill(640, 480, 1280, 720));
    // A local file can be played into a texture; an address on the web cannot.
    EXPECT_TRUE(CanPlayToTexture("file:///tmp/movie.mp4"));
    EXPECT_FALSE(CanPlayToTexture("https://example.com/movie.mp4"));
}

TEST(MediaPlaybackTest, ThePresetNearestTheWidthThatCanBeSetIsPicked)
{
    // 640 is 60 away from 700. Once it is refused, the pick moves on to 352, which is 348 away.
    EXPECT_EQ(GetCapturePreset(PickCapturePreset(700, &CanSetAll, nullptr)).width, 640);
    EXPECT_EQ(GetCapturePreset(PickCapturePreset(700, &CanSetAllBut640, nullptr)).width, 352);
    EXPECT_EQ(GetCapturePreset(PickCapturePreset(2000, &CanSetAll, nullptr)).width, 1920);
    // A width of 0 is no error: it gets the nearest preset like any other wish.
    EXPECT_EQ(GetCapturePreset(PickCapturePreset(0, &CanSetAll, nullptr)).width, 352);
    LogCapture log;
    // With nothing to choose from the answer is -1, so a caller must test it before using it as an
    // index.
    EXPECT_EQ(PickCapturePreset(640, &CanSetNone, nullptr), -1);
    EXPECT_TRUE(log.Contains("Cannot pick capture preset"));
}

TEST(MediaPlaybackTest, TheFrameRateRangeNearestTheRateIsPicked)
{
    // 24 lies inside the first range and 60 ends the second. 30 belongs to both, which makes the
    // tie, and 120 lies above both, nearer to the second.
    const std::vector<FrameRateRange> ranges = {{2, 30}, {30, 60}};
    EXPECT_EQ(PickFrameRateRange(60, ranges), 1);
    EXPECT_EQ(PickFrameRateRange(24, ranges), 0);
    EXPECT_EQ(PickFrameRateRange(30, ranges), 0);  // a tie keeps the earlier range
    EXPECT_EQ(PickFrameRateRange(120, ranges), 1);
    LogCapture log;
    EXPECT_EQ(PickFrameRateRange(30, {}), -1);
    EXPECT_TRUE(log.Contains("Cannot pick frame rate range"));
}

TEST(MediaPlaybackTest, ACameraFrameBecomesTheTexturesOwn)
{
    WebCamTextureRecord record;
    record.texture = 12;
    // Just its address matters: the record must hold the very pointer it was given.
    int native = 0;
    UpdateWebCamTextureFrame(&native, record);
    EXPECT_EQ(record.nativeTexture, &native);
    EXPECT_TRUE(record.updatedThisFrame);
}

TEST(MediaPlaybackTest, TheMissingServicesSaySo)
{
    LogCapture log;
    // Support is answered in general; a single movie can still be refused, as the next call shows.
    EXPECT_TRUE(IsVideoPlaybackSupported());
    EXPECT_FALSE(PlayFullScreenMovie("ftp://example.com/movie.mp4"));
    EXPECT_FALSE(InitCameraCapture(640, 480, 30));
    WebViewController web;
    EXPECT_FALSE(web.Load("https://example.com"));
    EXPECT_TRUE(log.Contains("The movie 'ftp://example.com/movie.mp4' is not played"));
    EXPECT_TRUE(log.Contains("Camera capture is not supported on this platform"));
    EXPECT_TRUE(log.Contains("A web view is not supported on this platform"));
}
} // namespace
