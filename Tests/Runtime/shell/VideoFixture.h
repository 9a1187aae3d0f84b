#pragma once
// Small movies made by libavcodec's own MJPEG encoder, so no binary fixture
// is committed: solid colours, one run of frames each.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct VideoFixtureColour
{
    uint8_t r, g, b;
    int frames;
};

// format: "avi", or "mjpeg" for a raw stream without a container (whose
// duration nothing records). toneHertz above 0 adds a sound track (AVI
// only): a sine of that frequency at half scale, 16-bit stereo at 44100 Hz,
// as long as the pictures. False with the reason in error.
bool WriteVideoFixture(const std::string& path, const char* format, int width, int height, int framesPerSecond,
                       const std::vector<VideoFixtureColour>& colours, std::string& error, int toneHertz = 0);
