// norva-player: the game. See GetPlayerUsage for the command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "Classes/Main/ShellPlayer.h"
#include "Classes/Main/PlayerOptions.h"

// Answers a help request anywhere on the command line before parsing, so it works even beside
// malformed options. Otherwise the exit code is the shell player's status, or 2 when the options
// cannot be parsed.
int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            std::fputs(GetPlayerUsage(), stdout);
            return 0;
        }
    }
    PlayerOptions options;
    std::string error;
    if (!ParsePlayerOptions(argc, argv, options, error))
    {
        std::fprintf(stderr, "norva-player: %s\n%s", error.c_str(), GetPlayerUsage());
        return 2;
    }
    return RunShellPlayer(options);
}
