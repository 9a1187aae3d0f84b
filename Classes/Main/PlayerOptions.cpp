/*
 * Turns the command line into a PlayerOptions and later answers, frame by frame, whether a
 * screenshot is due. ParsePlayerOptions walks the arguments once and hands numbers, sizes and
 * frame lists to small parsers that reject trailing text and values out of range. The first bad
 * option stops the walk with a message, leaving the options partly filled, so they are only usable
 * after a true result. ParseFrameList leaves its list sorted, which the binary searches in
 * IsScreenshotFrame depend on.
 */
#include "Classes/Main/PlayerOptions.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Reads a whole decimal number from 1 to 100000000 and leaves out untouched on failure, so a
// caller's default survives.
bool ParseCount(const char* text, int& out)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // strtol reports overflow only through errno, hence the reset before the call. An end still at
    // text means no digits were read, and a character left at end rejects input such as "12a".
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 100000000)
        return false;
    // The upper bound checked above fits an int, so the cast loses nothing.
    out = static_cast<int>(value);
    return true;
}

// Splits at the x: for "800x600" the first strtol stops on the x with 800, and the second starts
// one character later and must reach the end of the text. Both sides are checked before either
// output is written.
bool ParseSize(const char* text, int32_t& width, int32_t& height)
{
    char* end = nullptr;
    errno = 0;
    const long w = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || (*end != 'x' && *end != 'X') || w < 1 || w > 16384)
        return false;
    const char* second = end + 1;
    const long h = std::strtol(second, &end, 10);
    if (errno != 0 || end == second || *end != '\0' || h < 1 || h > 16384)
        return false;
    width = int32_t(w);
    height = int32_t(h);
    return true;
}

// "1,30,60" or "every:N".
bool ParseFrameList(const char* text, PlayerOptions& options)
{
    constexpr size_t kMaximumListedFrames = 10000;
    // Both forms are reset first, so a repeated option replaces the earlier choice and a list and
    // an interval are never in force together.
    options.screenshotFrames.clear();
    options.screenshotEvery = 0;
    if (std::strncmp(text, "every:", 6) == 0)
    {
        int every = 0;
        if (!ParseCount(text + 6, every))
            return false;
        options.screenshotEvery = uint32_t(every);
        return true;
    }
    const std::string list(text);
    size_t start = 0;
    // The bound includes the size itself, so the empty entry after a trailing comma is still
    // visited and refused: "1," fails rather than passing as "1".
    while (start <= list.size())
    {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        // Frame 0 is the launch screen the shell presents before the first.
        const std::string entry = list.substr(start, comma - start);
        int frame = 0;
        // ParseCount refuses 0, so a plain "0" is let through by its text and frame keeps its
        // initial 0.
        if ((entry != "0" && !ParseCount(entry.c_str(), frame)) || options.screenshotFrames.size() >= kMaximumListedFrames)
            return false;
        options.screenshotFrames.push_back(uint32_t(frame));
        start = comma + 1;
    }
    std::sort(options.screenshotFrames.begin(), options.screenshotFrames.end());
    return !options.screenshotFrames.empty();
}

// Accepts a finite number above 0 and up to 10, written to out only on success.
bool ParseSeconds(const char* text, double& out)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    // strtod also reads "nan" and "inf". A NaN would slip past both range comparisons, since each
    // is false for it, so the finite test is needed.
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(value) || value <= 0.0 || value > 10.0)
        return false;
    out = value;
    return true;
}
}

// The text ends with a newline, so callers print it as it is. The defaults it quotes are written
// by hand and must follow those in PlayerOptions.
const char* GetPlayerUsage()
{
    return "usage: norva-player [--bundle DIR] [--headless] [--size WxH] [--frames N] [--fixed-dt SECONDS] [--events FILE]\n"
           "                    [--screenshot-dir DIR] [--screenshot-frames LIST] [--log-touches] [--no-touch-screen]\n"
           "                    [--play-movie FILE] [--movie-player avkit|mediaplayer] [engine switches such as -batchmode]\n"
           "  --bundle DIR              the application bundle: DIR/Data holds the game's data (default: the folder of the executable)\n"
           "  --headless                no window (also without a display): OpenGL ES on a virtual screen through EGL\n"
           "  --size WxH                the window's or the virtual screen's size in points (default 800x600)\n"
           "  --frames N                run N frames, then quit through the engine's quit path\n"
           "  --fixed-dt SECONDS        advance the clock by SECONDS per frame, without waiting, instead of the real clock\n"
           "  --events FILE             replay the scripted events of FILE at their frames (headless)\n"
           "  --screenshot-dir DIR      write PNG screenshots of chosen frames into DIR\n"
           "  --screenshot-frames LIST  the frames: numbers separated by commas (0: the launch screen), or every:N (default 1)\n"
           "  --log-touches             print the touches every frame publishes\n"
           "  --no-touch-screen         headless as a desktop without a touch screen: scripts see a mouse (tapes still touch)\n"
           "  --play-movie FILE         after the first frame, play the movie FILE full screen over the game (the engine pauses)\n"
           "  --movie-player KIND       the playback that shows it: avkit (the default) or mediaplayer\n"
           "  -force-gfx-null           no OpenGL ES context: the null graphics device only\n";
}

bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, std::string& error)
{
    // Starting from fresh defaults keeps values of an earlier parse from leaking in.
    options = PlayerOptions();
    // The engine's list starts with a program name even when argc is 0.
    options.engineArguments.push_back(argc > 0 && argv[0] != nullptr ? argv[0] : "norva-player");
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i];
        // Guards each read of argv[i + 1]; an option that takes a value must also move i past it,
        // or the value would be parsed as an argument itself.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argument, "--bundle") == 0)
        {
            if (!hasValue || argv[i + 1][0] == '\0')
            {
                error = "--bundle needs a folder";
                return false;
            }
            options.bundlePath = argv[++i];
        }
        else if (std::strcmp(argument, "--headless") == 0)
        {
            options.headless = true;
        }
        else if (std::strcmp(argument, "--frames") == 0)
        {
            if (!hasValue || !ParseCount(argv[i + 1], options.frames))
            {
                error = "--frames needs a positive count";
                return false;
            }
            ++i;
        }
        else if (std::strcmp(argument, "--fixed-dt") == 0)
        {
            if (!hasValue || !ParseSeconds(argv[i + 1], options.fixedDeltaTime))
            {
                error = "--fixed-dt needs a number of seconds above 0 and at most 10";
                return false;
            }
            ++i;
        }
        else if (std::strcmp(argument, "--size") == 0)
        {
            if (!hasValue || !ParseSize(argv[i + 1], options.width, options.height))
            {
                error = "--size needs WIDTHxHEIGHT, each from 1 to 16384";
                return false;
            }
            ++i;
        }
        else if (std::strcmp(argument, "--play-movie") == 0)
        {
            if (!hasValue || argv[i + 1][0] == '\0')
            {
                error = "--play-movie needs a file";
                return false;
            }
            options.moviePath = argv[++i];
        }
        else if (std::strcmp(argument, "--movie-player") == 0)
        {
            if (!hasValue || (std::strcmp(argv[i + 1], "avkit") != 0 && std::strcmp(argv[i + 1], "mediaplayer") != 0))
            {
                error = "--movie-player needs avkit or mediaplayer";
                return false;
            }
            // The check above admits just two names, so anything but "mediaplayer" is "avkit"
            // here.
            options.movieMediaPlayer = std::strcmp(argv[++i], "mediaplayer") == 0;
        }
        else if (std::strcmp(argument, "--events") == 0 || std::strcmp(argument, "--screenshot-dir") == 0)
        {
            if (!hasValue || argv[i + 1][0] == '\0')
            {
                // The third character tells the two options of this branch apart: 'e' for
                // --events, 's' for --screenshot-dir.
                error = std::string(argument) + (argument[2] == 'e' ? " needs a file" : " needs a folder");
                return false;
            }
            (argument[2] == 'e' ? options.eventsPath : options.screenshotDir) = argv[++i];
        }
        else if (std::strcmp(argument, "--screenshot-frames") == 0)
        {
            if (!hasValue || !ParseFrameList(argv[i + 1], options))
            {
                error = "--screenshot-frames needs frame numbers separated by commas, or every:N";
                return false;
            }
            ++i;
        }
        else if (std::strcmp(argument, "--log-touches") == 0)
        {
            options.logTouches = true;
        }
        else if (std::strcmp(argument, "--no-touch-screen") == 0)
        {
            options.noTouchScreen = true;
        }
        else if (std::strncmp(argument, "--", 2) == 0)
        {
            // Engine switches take one dash: a misspelt host option would
            // otherwise pass on unnoticed (and "--frame 5" run forever).
            error = std::string("unknown option ") + argument;
            return false;
        }
        else
        {
            // Single-dash switches and bare words both land here in their original order, so a
            // switch's separate value stays right behind it.
            options.engineArguments.push_back(argument);
        }
    }
    return true;
}

// Without a screenshot folder no frame qualifies, whatever the frame options say.
bool IsScreenshotFrame(const PlayerOptions& options, uint32_t frame)
{
    if (options.screenshotDir.empty())
        return false;
    // Frame 0 must be listed by name. It is handled before the interval, because 0 % N is 0 and
    // "every:30" would otherwise include the launch screen.
    if (frame == 0)
        return std::binary_search(options.screenshotFrames.begin(), options.screenshotFrames.end(), 0u);
    // With "every:30" this picks frames 30, 60, 90 and so on.
    if (options.screenshotEvery != 0)
        return frame % options.screenshotEvery == 0;
    // A folder given without a frame choice means one picture, of frame 1.
    if (options.screenshotFrames.empty())
        return frame == 1;
    return std::binary_search(options.screenshotFrames.begin(), options.screenshotFrames.end(), frame);
}
