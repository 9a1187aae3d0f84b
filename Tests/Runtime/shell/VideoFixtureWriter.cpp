// Writes a movie of solid colours for the player's end-to-end movie case:
//   video_fixture_writer FILE WIDTHxHEIGHT FPS R,G,B,FRAMES [R,G,B,FRAMES ...]
// or, as the player cases call a fixture maker (FILE BUNDLE, the bundle
// made elsewhere), the cases' movie: 32x24, two seconds of green at 10 fps
// with a 440 Hz tone.
#include <cstdio>
#include <string>
#include <vector>

#include "Tests/Runtime/shell/VideoFixture.h"

int main(int argc, char** argv)
{
    std::string error;
    if (argc == 3)
    {
        if (WriteVideoFixture(argv[1], "avi", 32, 24, 10, {{0, 200, 0, 20}}, error, 440))
            return 0;
        std::fprintf(stderr, "video_fixture_writer: %s\n", error.c_str());
        return 1;
    }
    int width = 0, height = 0, fps = 0;
    if (argc < 5 || std::sscanf(argv[2], "%dx%d", &width, &height) != 2 || std::sscanf(argv[3], "%d", &fps) != 1)
    {
        std::fprintf(stderr, "usage: video_fixture_writer FILE WIDTHxHEIGHT FPS R,G,B,FRAMES...\n");
        return 2;
    }
    std::vector<VideoFixtureColour> colours;
    for (int i = 4; i < argc; ++i)
    {
        unsigned r = 0, g = 0, b = 0;
        int frames = 0;
        if (std::sscanf(argv[i], "%u,%u,%u,%d", &r, &g, &b, &frames) != 4)
            return 2;
        colours.push_back({uint8_t(r), uint8_t(g), uint8_t(b), frames});
    }
    if (!WriteVideoFixture(argv[1], "avi", width, height, fps, colours, error))
    {
        std::fprintf(stderr, "video_fixture_writer: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
