#include "Classes/Main/PlayerOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
bool ParseCount(const char* text, int& out)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 100000000)
        return false;
    out = static_cast<int>(value);
    return true;
}

bool ParseSeconds(const char* text, double& out)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(value) || value <= 0.0 || value > 10.0)
        return false;
    out = value;
    return true;
}
}

const char* GetPlayerUsage()
{
    return "usage: norva-player [--bundle DIR] [--headless] [--frames N] [--fixed-dt SECONDS] [engine switches such as -batchmode]\n"
           "  --bundle DIR        the application bundle: DIR/Data holds the game's data (default: the folder of the executable)\n"
           "  --headless          no window; frames go to the null graphics device\n"
           "  --frames N          run N frames, then quit through the engine's quit path\n"
           "  --fixed-dt SECONDS  advance the engine clock by SECONDS per frame instead of the real clock\n";
}

bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, std::string& error)
{
    options = PlayerOptions();
    options.engineArguments.push_back(argc > 0 && argv[0] != nullptr ? argv[0] : "norva-player");
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i];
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
        else if (std::strncmp(argument, "--", 2) == 0)
        {
            // Engine switches take one dash: a misspelt host option would
            // otherwise pass on unnoticed (and "--frame 5" run forever).
            error = std::string("unknown option ") + argument;
            return false;
        }
        else
        {
            options.engineArguments.push_back(argument);
        }
    }
    return true;
}
