// Feeds arbitrary bytes to the video player as a movie file: FFmpeg's
// demuxers and decoders through our opening, size checks and frame reader,
// then frames made into textures (over a GL that only hands out names) as
// the player's clock runs through the movie. Whatever the bytes, the player
// answers ready or an error, frames stay within the size limit, and the
// walk through the frames ends.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "Runtime/player/loop/TimeSinceStartup.h"
#include "Runtime/shell/VideoPlayer.h"
#include "Runtime/shell/VideoTextureCache.h"
#include "fuzz/FuzzEngine.h"

namespace
{
std::string g_MoviePath;
double g_Now = 0.0;
GLuint g_NextName = 1;
GLint g_Bound = 0;

double MovieFuzzNow()
{
    return g_Now;
}

void GL_APIENTRY MovieFuzzGenTextures(GLsizei count, GLuint* names)
{
    for (GLsizei i = 0; i < count; ++i)
        names[i] = g_NextName++;
}
void GL_APIENTRY MovieFuzzDeleteTextures(GLsizei, const GLuint*) {}
void GL_APIENTRY MovieFuzzBindTexture(GLenum, GLuint name)
{
    g_Bound = GLint(name);
}
void GL_APIENTRY MovieFuzzTexParameteri(GLenum, GLenum, GLint) {}
void GL_APIENTRY MovieFuzzTexImage2D(GLenum, GLint, GLint, GLsizei width, GLsizei height, GLint, GLenum, GLenum, const void*)
{
    if (width <= 0 || height <= 0 || width > kMaximumVideoDimension || height > kMaximumVideoDimension)
        std::abort();
}
void GL_APIENTRY MovieFuzzGetIntegerv(GLenum, GLint* value)
{
    *value = g_Bound;
}

struct MovieFuzzDelegate : VideoPlayerDelegate
{
    bool answered = false;
    void onPlayerReady() override { answered = true; }
    void onPlayerDidFinishPlayingVideo() override {}
    void onPlayerError(const VideoPlayerError*) override { answered = true; }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(false);
    g_MoviePath = fuzz::MakeScratchFolder("movie_fuzz") + "/movie.bin";
    SetTimeSinceStartupSource(&MovieFuzzNow);
    static VideoTextureGL gl;
    gl.genTextures = &MovieFuzzGenTextures;
    gl.deleteTextures = &MovieFuzzDeleteTextures;
    gl.bindTexture = &MovieFuzzBindTexture;
    gl.texParameteri = &MovieFuzzTexParameteri;
    gl.texImage2D = &MovieFuzzTexImage2D;
    gl.getIntegerv = &MovieFuzzGetIntegerv;
    SetVideoTextureGL(&gl);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_MoviePath.empty())
        LLVMFuzzerInitialize(nullptr, nullptr);
    {
        std::ofstream out(g_MoviePath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    g_Now = 0.0;
    MovieFuzzDelegate delegate;
    VideoPlayer player;
    player.setDelegate(&delegate);
    if (!player.loadVideo("file://" + g_MoviePath))
        std::abort();
    // The opening runs on a thread of its own and answers on the main queue.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!delegate.answered)
    {
        if (std::chrono::steady_clock::now() > deadline)
            std::abort();
        if (RunVideoMainQueue() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (player.readyToPlay() && player.playToTexture())
    {
        // A bounded walk: the clock steps through the first seconds.
        for (int step = 0; step < 40; ++step)
        {
            g_Now = step * 0.25;
            player.curFrameTexture();
            double width = 0.0, height = 0.0;
            player.videoSize(width, height);
            if (width < 0.0 || height < 0.0 || width > kMaximumVideoDimension || height > kMaximumVideoDimension)
                std::abort();
        }
    }
    player.unloadPlayer();
    return 0;
}
