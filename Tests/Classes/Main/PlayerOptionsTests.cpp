// The player's command line: the shell's options, their refusals, and the
// frames screenshots are taken of.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Main/PlayerOptions.h"

namespace
{
bool Parse(std::vector<const char*> arguments, PlayerOptions& options, std::string& error)
{
    arguments.insert(arguments.begin(), "norva-player");
    return ParsePlayerOptions(int(arguments.size()), arguments.data(), options, error);
}

TEST(PlayerOptions, ShellOptionsAreReadAndEngineSwitchesPassedOn)
{
    PlayerOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--size", "320x200", "--events", "tape.txt", "--screenshot-dir", "shots", "--screenshot-frames", "60,1,30",
                       "--log-touches", "--no-touch-screen", "--play-movie", "intro.avi", "--movie-player", "mediaplayer", "-force-gfx-null"},
                      options, error))
        << error;
    EXPECT_EQ(320, options.width);
    EXPECT_EQ(200, options.height);
    EXPECT_EQ("tape.txt", options.eventsPath);
    EXPECT_EQ("shots", options.screenshotDir);
    EXPECT_EQ((std::vector<uint32_t>{1, 30, 60}), options.screenshotFrames);
    EXPECT_TRUE(options.logTouches);
    EXPECT_TRUE(options.noTouchScreen);
    EXPECT_EQ("intro.avi", options.moviePath);
    EXPECT_TRUE(options.movieMediaPlayer);
    EXPECT_EQ((std::vector<std::string>{"norva-player", "-force-gfx-null"}), options.engineArguments);
    EXPECT_TRUE(IsScreenshotFrame(options, 30));
    EXPECT_FALSE(IsScreenshotFrame(options, 31));
}

TEST(PlayerOptions, ScreenshotsDefaultToTheFirstFrameOrEveryNth)
{
    PlayerOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--screenshot-dir", "shots"}, options, error));
    EXPECT_TRUE(IsScreenshotFrame(options, 1));
    EXPECT_FALSE(IsScreenshotFrame(options, 2));
    ASSERT_TRUE(Parse({"--screenshot-dir", "shots", "--screenshot-frames", "every:30"}, options, error));
    EXPECT_FALSE(IsScreenshotFrame(options, 29));
    EXPECT_TRUE(IsScreenshotFrame(options, 60));
    EXPECT_FALSE(IsScreenshotFrame(options, 0)) << "the launch screen only when listed";
    ASSERT_TRUE(Parse({"--screenshot-dir", "shots", "--screenshot-frames", "2,0"}, options, error));
    EXPECT_TRUE(IsScreenshotFrame(options, 0));
    EXPECT_TRUE(IsScreenshotFrame(options, 2));
    EXPECT_FALSE(IsScreenshotFrame(options, 1));
    ASSERT_TRUE(Parse({"--screenshot-frames", "1"}, options, error));
    EXPECT_FALSE(IsScreenshotFrame(options, 1)) << "no folder, no screenshots";
}

TEST(PlayerOptions, MalformedValuesAreRefusedWithTheirOption)
{
    const std::vector<std::vector<const char*>> refused = {
        {"--size", "320"}, {"--size", "0x200"}, {"--size", "320x200x1"}, {"--size", "99999x2"}, {"--size"},
        {"--screenshot-frames", ""}, {"--screenshot-frames", "1,,2"}, {"--screenshot-frames", "1,"}, {"--screenshot-frames", "every:0"},
        {"--screenshot-frames", "-3"}, {"--events"}, {"--events", ""}, {"--screenshot-dir"},
        {"--play-movie"}, {"--play-movie", ""}, {"--movie-player"}, {"--movie-player", "quicktime"},
    };
    for (const std::vector<const char*>& arguments : refused)
    {
        PlayerOptions options;
        std::string error;
        EXPECT_FALSE(Parse(arguments, options, error)) << arguments[0] << " " << (arguments.size() > 1 ? arguments[1] : "");
        EXPECT_EQ(0u, error.find(arguments[0])) << error;
    }
}
} // namespace
