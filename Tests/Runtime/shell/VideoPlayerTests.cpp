// The video player over generated movies, its texture caches over a
// recording GL, and full-screen playback with the engine's pause.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/Metal/MetalKit.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/player/application/EngineEntryPoints.h"
#include "Runtime/player/loop/TimeSinceStartup.h"
#include "Runtime/shell/MediaPlayback.h"
#include "Runtime/shell/TouchTable.h"
#include "Runtime/shell/VideoPlayer.h"
#include "Runtime/shell/VideoTextureCache.h"
#include "Tests/Runtime/shell/VideoFixture.h"

namespace
{
// ---- A GL that records what the caches do --------------------------------------------
struct RecordedGL
{
    // Starts at 1 because GL reserves 0 for no texture, and the tests read 0 as no frame.
    GLuint nextName = 1;
    GLint bound = 0;
    std::vector<GLuint> deleted;
    // Holds "gen", "delete" and "upload" in call order. Binding and parameter calls are left out,
    // so order checks see only a texture's life.
    std::vector<std::string> calls;
    std::map<GLuint, std::vector<uint8_t>> firstPixel;  // RGBA of each texture's first pixel
    std::map<GLuint, std::vector<uint8_t>> lastPixel;   // and of its last
    std::map<std::pair<GLuint, GLenum>, GLint> parameters;
};
// GL functions carry no user data, so the recorder has to be reachable as a global.
RecordedGL s_GL;

void GL_APIENTRY RecordGenTextures(GLsizei count, GLuint* names)
{
    for (GLsizei i = 0; i < count; ++i)
        names[i] = s_GL.nextName++;
    s_GL.calls.push_back("gen");
}
void GL_APIENTRY RecordDeleteTextures(GLsizei count, const GLuint* names)
{
    // Only noted: the pixel maps keep a deleted texture's entries, and names are not handed out
    // again, so a test can still look at an earlier frame.
    s_GL.deleted.insert(s_GL.deleted.end(), names, names + count);
    s_GL.calls.push_back("delete");
}
void GL_APIENTRY RecordBindTexture(GLenum, GLuint name)
{
    s_GL.bound = GLint(name);
}
void GL_APIENTRY RecordTexParameteri(GLenum, GLenum name, GLint value)
{
    // Filed under the texture bound at this moment, as GL would apply it; a parameter set before
    // the bind would land on the wrong name.
    s_GL.parameters[{GLuint(s_GL.bound), name}] = value;
}
void GL_APIENTRY RecordTexImage2D(GLenum, GLint, GLint internalFormat, GLsizei width, GLsizei height, GLint, GLenum format, GLenum,
                                  const void* pixels)
{
    // Frames are stored as BGRA, so an upload in this format means the cache has swapped the
    // channels already.
    EXPECT_EQ(internalFormat, GL_RGBA);
    EXPECT_EQ(format, GLenum(GL_RGBA));
    const uint8_t* bytes = static_cast<const uint8_t*>(pixels);
    s_GL.firstPixel[GLuint(s_GL.bound)] = std::vector<uint8_t>(bytes, bytes + 4);
    // Assumes rows without padding: for 32 x 24 the last pixel starts at byte 767 * 4 = 3068.
    const uint8_t* last = bytes + (size_t(width) * size_t(height) - 1) * 4;
    s_GL.lastPixel[GLuint(s_GL.bound)] = std::vector<uint8_t>(last, last + 4);
    s_GL.calls.push_back("upload");
}
void GL_APIENTRY RecordGetIntegerv(GLenum, GLint* value)
{
    *value = s_GL.bound;
}

void InstallRecordingGL()
{
    // Starts from an empty record, so names count from 1 again in each test.
    s_GL = RecordedGL();
    VideoTextureGL gl;
    gl.genTextures = &RecordGenTextures;
    gl.deleteTextures = &RecordDeleteTextures;
    gl.bindTexture = &RecordBindTexture;
    gl.texParameteri = &RecordTexParameteri;
    gl.texImage2D = &RecordTexImage2D;
    gl.getIntegerv = &RecordGetIntegerv;
    SetVideoTextureGL(&gl);
}

// ---- The clock and the console --------------------------------------------------------------
double s_Now = 0.0;
// The engine's time moves only when a test sets s_Now, so playback positions are exact and no test
// waits for a movie to run.
double FakeNow()
{
    return s_Now;
}

// Sends the console to a temporary file for as long as the object lives and then puts the earlier
// stream back. Only output written after its construction is caught, so where a test declares it
// matters.
class ConsoleText
{
public:
    ConsoleText() : m_File(std::tmpfile()) { m_Previous = SetConsoleStream(m_File); }
    ~ConsoleText()
    {
        // The old stream returns before the file closes, so the console never points at a closed
        // file.
        SetConsoleStream(m_Previous);
        std::fclose(m_File);
    }
    std::string Text()
    {
        // Buffered text must be flushed before it can be read back. Reading to the end leaves the
        // position there, so later output is appended.
        std::fflush(m_File);
        std::rewind(m_File);
        std::string text;
        char buffer[512];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof(buffer), m_File)) > 0)
            text.append(buffer, read);
        return text;
    }

private:
    FILE* m_File;
    FILE* m_Previous = nullptr;
};

// Counts the callbacks only; tests compare the counts with earlier values when one delegate serves
// several movies.
struct RecordingDelegate : VideoPlayerDelegate
{
    int ready = 0, finished = 0, errors = 0;
    void onPlayerReady() override { ++ready; }
    void onPlayerDidFinishPlayingVideo() override { ++finished; }
    void onPlayerError(const VideoPlayerError*) override { ++errors; }
};

// Runs the main queue until the condition holds (the opening thread is real).
template <typename Condition>
bool RunQueueUntil(Condition condition)
{
    // Uses real time, not the fake clock, since it waits for a real thread. After 20 seconds it
    // gives up and returns false.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Callbacks arrive from this call, on the test's own thread, so conditions may read the
        // delegate's counts without a lock.
        RunVideoMainQueue();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Serves one file over HTTP on the loopback (byte ranges answered), so a
// streamed movie needs no network.
class LoopbackMovieServer
{
public:
    // Reads the whole file into memory and starts serving. If any socket step fails, no thread is
    // started and port() stays 0, which the caller must check.
    explicit LoopbackMovieServer(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        m_Body.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        m_Socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        // The port stays zero, so the system picks a free one and getsockname below reads it back;
        // test runs side by side do not collide.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_Socket < 0 || bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_Socket, 8) != 0 ||
            getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_Port = ntohs(address.sin_port);
        // Started last, when the body and the socket are already in place for it to read.
        m_Thread = std::thread([this] { Serve(); });
    }
    ~LoopbackMovieServer()
    {
        // The thread is told to stop and joined before the socket closes, as it might otherwise
        // poll a descriptor that is gone.
        m_Stop = true;
        if (m_Thread.joinable())
            m_Thread.join();
        if (m_Socket >= 0)
            close(m_Socket);
    }
    int port() const { return m_Port; }

private:
    void Serve()
    {
        while (!m_Stop)
        {
            pollfd waiting = {m_Socket, POLLIN, 0};
            // The wait ends after 20 milliseconds even with no client, so the stop flag is looked
            // at again soon.
            if (poll(&waiting, 1, 20) <= 0)
                continue;
            const int connection = accept(m_Socket, nullptr, nullptr);
            if (connection < 0)
                continue;
            std::string request;
            char buffer[1024];
            // A request may arrive in pieces; the blank line marks the end of its headers.
            while (request.find("\r\n\r\n") == std::string::npos)
            {
                const ssize_t got = recv(connection, buffer, sizeof(buffer), 0);
                if (got <= 0)
                    break;
                request.append(buffer, size_t(got));
            }
            size_t start = 0;
            const size_t range = request.find("Range: bytes=");
            // The prefix is 13 characters long and the number ends at the dash, so "Range:
            // bytes=100-" starts at 100. A start past the end is cut back to the body's size.
            if (range != std::string::npos)
                start = std::min(m_Body.size(), size_t(std::strtoull(request.c_str() + range + 13, nullptr, 10)));
            std::string head = range != std::string::npos ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
            head += "Content-Type: video/x-msvideo\r\nAccept-Ranges: bytes\r\nConnection: close\r\n";
            // Only what is left counts: a body of 1000 bytes asked from 100 has length 900 and
            // range 100-999/1000.
            head += "Content-Length: " + std::to_string(m_Body.size() - start) + "\r\n";
            if (range != std::string::npos)
                head += "Content-Range: bytes " + std::to_string(start) + "-" + std::to_string(m_Body.size() - 1) + "/" + std::to_string(m_Body.size()) + "\r\n";
            head += "\r\n";
            const std::string reply = head + m_Body.substr(start);
            for (size_t sent = 0; sent < reply.size();)
            {
                // A send may take only part of the reply. MSG_NOSIGNAL makes a client that hung up
                // an error here and not a signal that ends the process.
                const ssize_t put = send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (put <= 0)
                    break;
                sent += size_t(put);
            }
            // The reply announced that the connection closes, so a player that seeks connects
            // again.
            close(connection);
        }
    }

    std::string m_Body;
    int m_Socket = -1;
    int m_Port = 0;
    // Atomic because the destructor sets it while the serving thread reads it.
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

std::string FileURL(const std::string& path)
{
    return "file://" + path;
}

class VideoPlayerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The process number keeps test programs that run at the same time out of each other's
        // folder.
        s_Folder = std::filesystem::temp_directory_path() / ("norva-video-" + std::to_string(getpid()));
        std::filesystem::create_directories(s_Folder);
        std::string error;
        // Four seconds: red, green, blue, white, one second each at 10 fps.
        ASSERT_TRUE(WriteVideoFixture((s_Folder / "colours.avi").string(), "avi", 32, 24, 10,
                                      {{255, 0, 0, 10}, {0, 255, 0, 10}, {0, 0, 255, 10}, {255, 255, 255, 10}}, error))
            << error;
        ASSERT_TRUE(WriteVideoFixture((s_Folder / "small.avi").string(), "avi", 16, 16, 10, {{255, 255, 0, 5}}, error)) << error;
        // Raw pictures with no container, for the case of a movie whose duration is unknown.
        ASSERT_TRUE(WriteVideoFixture((s_Folder / "raw.mjpeg").string(), "mjpeg", 16, 16, 10, {{0, 0, 0, 3}}, error)) << error;
        // A width that is no multiple of the scaler's blocks of pixels.
        ASSERT_TRUE(WriteVideoFixture((s_Folder / "narrow.avi").string(), "avi", 14, 8, 10, {{0, 0, 255, 20}, {255, 255, 0, 20}}, error))
            << error;
        ASSERT_TRUE(WriteVideoFixture((s_Folder / "tone.avi").string(), "avi", 16, 16, 10, {{128, 128, 128, 20}}, error, 440)) << error;
        // 4096 equal bytes: the file exists and can be read, but it is no movie, so the failure
        // comes from opening it.
        std::ofstream((s_Folder / "garbage.avi").string(), std::ios::binary) << std::string(4096, '\x5a');
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed cleanup does not disturb the
        // results.
        std::filesystem::remove_all(s_Folder, ignored);
    }
    void SetUp() override
    {
        s_Now = 0.0;
        SetTimeSinceStartupSource(&FakeNow);
        InstallRecordingGL();
    }
    void TearDown() override
    {
        // Playback ends and the queue runs once while the recording GL and the fake clock are
        // still installed, so that work left by the movie finds them.
        ShutdownMoviePlayback();
        RunVideoMainQueue();
        SetVideoTextureGL(nullptr);
        SetTimeSinceStartupSource(nullptr);
        // A test that stopped early may leave the engine paused, which would upset the pause
        // checks of the next one.
        if (NorvaIsPaused())
            NorvaPause(0);
    }
    static std::string Movie(const char* name) { return FileURL((s_Folder / name).string()); }

    // Opens a movie and runs the queue until the player reports. It may be called again on the
    // same player, so it waits for the count to rise and not for a fixed value.
    void LoadReady(VideoPlayer& player, RecordingDelegate& delegate, const std::string& url)
    {
        player.setDelegate(&delegate);
        const int before = delegate.ready;
        ASSERT_TRUE(player.loadVideo(url));
        // An error ends the wait too, so a movie that fails is reported at once and not after the
        // time limit.
        ASSERT_TRUE(RunQueueUntil([&] { return delegate.ready > before || delegate.errors > 0; }));
        ASSERT_EQ(delegate.errors, 0);
        ASSERT_TRUE(player.readyToPlay());
    }

    static std::filesystem::path s_Folder;
};
std::filesystem::path VideoPlayerTest::s_Folder;

TEST_F(VideoPlayerTest, AMovieOpensWithItsSizeAndDuration)
{
    VideoPlayer player;
    RecordingDelegate delegate;
    LoadReady(player, delegate, Movie("colours.avi"));
    EXPECT_EQ(delegate.ready, 1);
    double width = 0, height = 0;
    player.videoSize(width, height);
    EXPECT_EQ(width, 32.0);
    EXPECT_EQ(height, 24.0);
    // Forty pictures at 10 a second last 4 seconds; the margin allows for one picture more or
    // less.
    EXPECT_NEAR(player.durationSeconds(), 4.0, 0.11);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_TRUE(player.playVideoPlayer());
    EXPECT_TRUE(player.isPlaying());
    player.pause();
    EXPECT_FALSE(player.isPlaying());
    player.resume();
    EXPECT_TRUE(player.isPlaying());
    // The movie has no sound: its volume applies to no track.
    EXPECT_TRUE(player.setAudioVolume(0.5f));
    EXPECT_TRUE(player.audioTrackVolumes().empty());
    player.unloadPlayer();
    EXPECT_FALSE(player.readyToPlay());
    // Refused with no movie loaded, unlike above, where a loaded movie without sound accepts the
    // volume.
    EXPECT_FALSE(player.setAudioVolume(0.5f));
    EXPECT_EQ(player.durationSeconds(), 0.0);
}

TEST_F(VideoPlayerTest, FramesBecomeTexturesInOrderOfThePlayersTime)
{
    VideoPlayer player;
    RecordingDelegate delegate;
    LoadReady(player, delegate, Movie("colours.avi"));
    EXPECT_EQ(player.curFrameTexture(), 0u);  // no reader before playing
    ASSERT_TRUE(player.playToTexture());
    s_Now = 0.25;
    // A name the recorder did not give out, standing for a texture the engine has bound itself.
    s_GL.bound = 77;
    const uintptr_t red = player.curFrameTexture();
    ASSERT_NE(red, 0u);
    EXPECT_EQ(s_GL.bound, 77) << "the binding in force before is in force after";
    EXPECT_EQ(s_GL.parameters[std::make_pair(GLuint(red), GLenum(GL_TEXTURE_MIN_FILTER))], GL_LINEAR);
    EXPECT_EQ(s_GL.parameters[std::make_pair(GLuint(red), GLenum(GL_TEXTURE_WRAP_T))], GL_CLAMP_TO_EDGE);
    const std::vector<uint8_t>& pixel = s_GL.firstPixel[GLuint(red)];
    // The way through YUV and JPEG is not exact, hence the margin on each channel.
    EXPECT_NEAR(pixel[0], 255, 8);
    EXPECT_NEAR(pixel[1], 0, 8);
    EXPECT_NEAR(pixel[2], 0, 8);
    EXPECT_EQ(pixel[3], 255);

    // The same time again: the same texture, and no sample read.
    const uint64_t read = player.samplesRead();
    // The clock has not moved since the last call, so the frame in hand is still the right one.
    EXPECT_EQ(player.curFrameTexture(), red);
    EXPECT_EQ(player.samplesRead(), read);

    // Well inside the second that shows green, which runs from 1.0 to 2.0.
    s_Now = 1.55;
    const uintptr_t green = player.curFrameTexture();
    ASSERT_NE(green, 0u);
    EXPECT_NE(green, red);
    EXPECT_NEAR(s_GL.firstPixel[GLuint(green)][1], 255, 8);
    EXPECT_NEAR(s_GL.firstPixel[GLuint(green)][0], 0, 8);
    // The previous frame's texture went when the next one was made.
    EXPECT_EQ(std::count(s_GL.deleted.begin(), s_GL.deleted.end(), GLuint(red)), 1);

    // Past the last frame the reader runs out: no texture, none kept.
    s_Now = 10.0;
    // Asked twice, so that a texture kept after the end would show in the second answer.
    EXPECT_EQ(player.curFrameTexture(), 0u);
    EXPECT_EQ(player.curFrameTexture(), 0u);
}

// The scaler writes whole blocks of pixels, past the end of a row and of the
// frame: what it writes beyond the frame must land in the reader's own
// memory, not past the frame's image. The scaler is not instrumented, so
// such a write shows only when AddressSanitizer recycles the next block: the
// case also runs without the quarantine (shell_video_frames_unquarantined),
// where a frame converted straight into its packed image fails at once.
TEST_F(VideoPlayerTest, FramesOfAnOddWidthComeOutWholeWithoutWritingPastTheirImage)
{
    VideoPlayer player;
    RecordingDelegate delegate;
    LoadReady(player, delegate, Movie("narrow.avi"));
    ASSERT_TRUE(player.playToTexture());
    // Every frame of the first 3.6 seconds is converted; those well inside
    // each colour's two seconds are looked at.
    int looked = 0;
    for (int step = 0; step < 36; ++step)
    {
        // The extra 0.05 puts each look in the middle of a picture, away from the border where
        // rounding could choose its neighbour.
        s_Now = step * 0.1 + 0.05;
        const uintptr_t texture = player.curFrameTexture();
        ASSERT_NE(texture, 0u) << "at " << s_Now;
        // Leaves out the six steps from 1.75 to 2.25 around the change of colour; 36 - 6 gives the
        // 30 counted below.
        if (s_Now > 1.7 && s_Now < 2.3)
            continue;
        const bool blue = s_Now < 2.0;
        // The last pixel is checked as well as the first, since rows packed with the wrong stride
        // would go wrong towards the end.
        for (const std::vector<uint8_t>* pixel : {&s_GL.firstPixel[GLuint(texture)], &s_GL.lastPixel[GLuint(texture)]})
        {
            EXPECT_NEAR((*pixel)[0], blue ? 0 : 255, 10) << "at " << s_Now;
            EXPECT_NEAR((*pixel)[1], blue ? 0 : 255, 10) << "at " << s_Now;
            EXPECT_NEAR((*pixel)[2], blue ? 255 : 0, 10) << "at " << s_Now;
            EXPECT_EQ((*pixel)[3], 255);
        }
        ++looked;
    }
    EXPECT_EQ(looked, 30);
    player.unloadPlayer();
}

TEST_F(VideoPlayerTest, SeeksGoToWholeSecondsOrTheTimestamp)
{
    VideoPlayer player;
    RecordingDelegate delegate;
    LoadReady(player, delegate, Movie("colours.avi"));
    ASSERT_TRUE(player.playVideoPlayer());
    player.seekTo(2.6f);
    // The fake clock stands still, so the time read back is exactly where the seek landed.
    const double seconds = player.player()->currentTimeSeconds();
    EXPECT_EQ(seconds, std::round(seconds));
    // 2.6 goes to the nearest whole second, 3, and is not cut down to 2.
    EXPECT_EQ(seconds, 3.0);
    VideoTime quarter;
    quarter.value = 1;
    quarter.timescale = 4;
    player.seekToTimestamp(quarter);
    // A timestamp is taken as it is: 1 / 4 stays a quarter of a second.
    EXPECT_DOUBLE_EQ(player.player()->currentTimeSeconds(), 0.25);
    player.rewind();
    EXPECT_EQ(player.player()->currentTimeSeconds(), 0.0);
}

TEST_F(VideoPlayerTest, TheEndOfTheMovieIsToldOnce)
{
    VideoPlayer player;
    RecordingDelegate delegate;
    LoadReady(player, delegate, Movie("small.avi"));
    ASSERT_TRUE(player.playVideoPlayer());
    // The movie has five pictures at 10 a second and lasts half a second, so this is still before
    // its end.
    s_Now = 0.2;
    RunVideoMainQueue();
    EXPECT_EQ(delegate.finished, 0);
    s_Now = 5.0;
    RunVideoMainQueue();
    // A second turn of the queue past the end must not tell the delegate again.
    RunVideoMainQueue();
    EXPECT_EQ(delegate.finished, 1);
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(VideoPlayerTest, ASecondMovieBecomesTheCurrentItem)
{
    VideoPlayer player;
    RecordingDelegate delegate;
    LoadReady(player, delegate, Movie("colours.avi"));
    ASSERT_TRUE(player.playVideoPlayer());
    LoadReady(player, delegate, Movie("small.avi"));
    EXPECT_EQ(player.currentItemURL(), Movie("small.avi"));
    double width = 0, height = 0;
    player.videoSize(width, height);
    EXPECT_EQ(width, 16.0);
    // The new item starts at its beginning although the first movie was already playing.
    EXPECT_EQ(player.player()->currentTimeSeconds(), 0.0);
}

TEST_F(VideoPlayerTest, AMovieWithoutADurationLastsZeroSeconds)
{
    VideoPlayer player;
    RecordingDelegate delegate;
    EXPECT_EQ(player.durationSeconds(), 0.0);
    LoadReady(player, delegate, Movie("raw.mjpeg"));
    // The missing duration shows in the flags, and its conversion to seconds gives 0, the same as
    // with no movie loaded.
    EXPECT_EQ(player.duration().flags & kVideoTimeValid, 0u);
    EXPECT_EQ(player.durationSeconds(), 0.0);
    EXPECT_EQ(VideoTimeSeconds(VideoTimeInvalid()), 0.0);
}

TEST_F(VideoPlayerTest, BadAddressesAndFilesAreRefusedWithTheirCategory)
{
    VideoPlayer player;
    RecordingDelegate delegate;
    player.setDelegate(&delegate);
    // These are refused by the call itself: no scheme, a scheme not accepted, a relative path, a
    // broken escape, one of the decoder's own protocols, and no host.
    for (const char* url : {"", "movie.avi", "ftp://host/movie.avi", "file://relative/movie.avi", "file:///bad%zzescape.avi",
                            "concat:/etc/passwd|/etc/hosts", "http://"})
        EXPECT_FALSE(player.loadVideo(url)) << url;

    ConsoleText console;
    for (const char* name : {"garbage.avi", "missing.avi"})
    {
        const int before = delegate.errors;
        // The address is well formed, so loadVideo accepts it; the failure comes later through the
        // delegate when the file is opened.
        ASSERT_TRUE(player.loadVideo(Movie(name)));
        ASSERT_TRUE(RunQueueUntil([&] { return delegate.errors > before; })) << name;
    }
    EXPECT_FALSE(player.readyToPlay());
    EXPECT_EQ(delegate.ready, 0);
    const std::string text = console.Text();
    EXPECT_NE(text.find("[prepareAsset]Error: The movie could not be opened ("), std::string::npos) << text;
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture("https://example.com/movie.mp4"));
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture(Movie("colours.avi")));
}

TEST_F(VideoPlayerTest, AStreamedMoviePlaysButNotIntoATexture)
{
    // Declared before the player and so destroyed after it: the player may go on reading until it
    // is gone.
    LoopbackMovieServer server((s_Folder / "small.avi").string());
    ASSERT_NE(server.port(), 0);
    VideoPlayer player;
    RecordingDelegate delegate;
    LoadReady(player, delegate, "http://127.0.0.1:" + std::to_string(server.port()) + "/small.avi");
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(player.currentItemURL()));
    ConsoleText console;
    EXPECT_FALSE(player.playToTexture());
    // Counted without a turn of the queue, so this refusal reaches the delegate within the call.
    EXPECT_EQ(delegate.errors, 1);
    EXPECT_NE(console.Text().find("[prepareReader]Error: non-file url. no video to texture.\n"), std::string::npos) << console.Text();
    EXPECT_EQ(player.curFrameTexture(), 0u);
    // Being refused as a texture leaves the movie loaded, and ordinary playback still works.
    EXPECT_TRUE(player.playVideoPlayer());
    EXPECT_TRUE(player.isPlaying());
}

TEST_F(VideoPlayerTest, APlayerGoneBeforeItsMovieOpenedHearsNothing)
{
    RecordingDelegate delegate;
    {
        // The player dies at the end of this block, just after the opening was requested; the
        // delegate outlives it, so a late callback would show in its counts.
        VideoPlayer player;
        player.setDelegate(&delegate);
        ASSERT_TRUE(player.loadVideo(Movie("colours.avi")));
    }
    // Gives the opening thread time to finish, so that anything it leaves for the queue is there
    // when the queue runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    RunVideoMainQueue();
    EXPECT_EQ(delegate.ready + delegate.errors, 0);
}

// The loudest sample and the frequency (zero crossings of the left channel).
void MeasureMix(const std::vector<float>& stereo, int rate, float& peak, double& hertz)
{
    peak = 0.0f;
    size_t crossings = 0;
    // The samples are interleaved, so a step of two stays on the left channel.
    for (size_t i = 0; i + 1 < stereo.size(); i += 2)
    {
        peak = std::max(peak, std::fabs(stereo[i]));
        // Looks one left sample back, which the first sample does not have.
        if (i >= 2 && (stereo[i - 2] < 0.0f) != (stereo[i] < 0.0f))
            ++crossings;
    }
    const double seconds = double(stereo.size() / 2) / double(rate);
    // A sine crosses zero twice in a cycle: 880 crossings in one second make 440 Hz. An empty mix
    // gives 0 and no division by zero.
    hertz = seconds > 0.0 ? double(crossings) / 2.0 / seconds : 0.0;
}

TEST_F(VideoPlayerTest, TheMoviesSoundPlaysThroughTheAudioKitWithTheClock)
{
    audiokit::System* system = nullptr;
    ASSERT_EQ(audiokit::System_Create(&system), audiokit::OK);
    // With this output the test itself calls for each block, so it decides how much sound passes
    // between two checks.
    ASSERT_EQ(system->setOutput(audiokit::OUTPUTTYPE_NOSOUND_NRT), audiokit::OK);
    ASSERT_EQ(system->init(32, 0, nullptr), audiokit::OK);
    int rate = 0;
    system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr);
    // Set before the movie loads. The block below ends the player's life before the system is
    // taken away and released.
    SetVideoAudioSystem(system);
    {
        VideoPlayer player;
        RecordingDelegate delegate;
        LoadReady(player, delegate, Movie("tone.avi"));
        EXPECT_EQ(player.audioTrackVolumes().size(), 1u);
        std::vector<float> mixed;
        float peak = 0.0f;
        double hertz = 0.0;
        system->mixBlocks(4);
        system->takeOutput(&mixed);
        MeasureMix(mixed, rate, peak, hertz);
        EXPECT_EQ(peak, 0.0f) << "nothing plays before the clock runs";

        ASSERT_TRUE(player.playVideoPlayer());
        system->mixBlocks(20);
        system->takeOutput(&mixed);
        MeasureMix(mixed, rate, peak, hertz);
        // The fixture's sine has half the full scale, so at full volume the mix peaks near 0.5.
        EXPECT_NEAR(peak, 0.5f, 0.05f);
        EXPECT_NEAR(hertz, 440.0, 10.0);

        player.pause();
        // Two blocks are mixed and thrown away, so sound from around the pause is not measured as
        // if it came after it.
        system->mixBlocks(2);
        system->takeOutput(&mixed);
        system->mixBlocks(4);
        system->takeOutput(&mixed);
        MeasureMix(mixed, rate, peak, hertz);
        EXPECT_EQ(peak, 0.0f) << "paused with the clock";

        player.resume();
        EXPECT_TRUE(player.setAudioVolume(0.25f));
        system->mixBlocks(2);
        system->takeOutput(&mixed);
        system->mixBlocks(8);
        system->takeOutput(&mixed);
        MeasureMix(mixed, rate, peak, hertz);
        // The volume multiplies the tone's half scale: 0.25 * 0.5 = 0.125.
        EXPECT_NEAR(peak, 0.125f, 0.02f);

        // Past the end of the sound: silence, and the player's unload stops it.
        system->mixBlocks(200);
        system->takeOutput(&mixed);
        player.unloadPlayer();
        system->mixBlocks(4);
        system->takeOutput(&mixed);
        MeasureMix(mixed, rate, peak, hertz);
        EXPECT_EQ(peak, 0.0f);
    }
    // The video code lets go of the system before it is released.
    SetVideoAudioSystem(nullptr);
    system->release();
}

// ---- Texture caches ----------------------------------------------------------------------

TEST_F(VideoPlayerTest, SamplingReleasesThePreviousFrameAndFlushesBeforeTheNext)
{
    VideoSampling sampling;
    InitVideoSampling(&sampling);
    ASSERT_NE(sampling.cvTextureCache, nullptr);
    VideoSampleBuffer first, second;
    first.image = CreatePixelBufferForCVTextureCache(4, 2);
    second.image = CreatePixelBufferForCVTextureCache(4, 2);
    // Four by two pixels of four bytes each, in the order blue, green, red, alpha.
    first.image->bgra = std::vector<uint8_t>(32, 0);
    first.image->bgra[0] = 10;  // blue
    first.image->bgra[2] = 30;  // red
    int32_t width = 0, height = 0;
    const uintptr_t a = SampleVideoBuffer(&sampling, &first, &width, &height);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(LastSampledVideoTexture(&sampling), a);
    // The upload has red first: byte 2 of the image, 30, leads and byte 0, 10, comes third, with
    // alpha unchanged.
    EXPECT_EQ(s_GL.firstPixel[GLuint(a)], (std::vector<uint8_t>{30, 0, 10, 0}));
    // Cleared so that the log below starts with the second sample.
    s_GL.calls.clear();
    const uintptr_t b = SampleVideoBuffer(&sampling, &second, &width, &height);
    EXPECT_NE(a, b);
    ASSERT_GE(s_GL.calls.size(), 2u);
    // The old texture goes before the new one is made, so frames do not pile up.
    EXPECT_EQ(s_GL.calls[0], "delete");
    EXPECT_EQ(s_GL.calls[1], "gen");
    EXPECT_EQ(s_GL.deleted, std::vector<GLuint>{GLuint(a)});
    ReleaseVideoSampling(&sampling);
    EXPECT_EQ(sampling.cvTextureCache, nullptr);
    // The release also deletes the second texture, which no later sample would have replaced.
    EXPECT_EQ(s_GL.deleted.size(), 2u);
}

TEST_F(VideoPlayerTest, WithoutACacheTheImageIsKeptAndTheHandleIsZero)
{
    ConsoleText console;
    // Takes away the functions that SetUp installed, so no cache can be made.
    SetVideoTextureGL(nullptr);
    VideoSampling sampling;
    InitVideoSampling(&sampling);
    EXPECT_EQ(sampling.cvTextureCache, nullptr);
    VideoSampleBuffer sample;
    sample.image = CreatePixelBufferForCVTextureCache(3, 5);
    int32_t width = 0, height = 0;
    EXPECT_EQ(SampleVideoBuffer(&sampling, &sample, &width, &height), 0u);
    // The sampling still holds the image and reports its size, although there is no texture to
    // return.
    EXPECT_EQ(sampling.cvImageBuffer, sample.image);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 5);
    ReleaseVideoSampling(&sampling);
    EXPECT_EQ(CreatePixelBufferForCVTextureCache(0, 5), nullptr);
    // One past the largest allowed side is refused just like an empty side: no buffer is made.
    EXPECT_EQ(CreatePixelBufferForCVTextureCache(kMaximumVideoDimension + 1, 5), nullptr);
    const std::string text = console.Text();
    EXPECT_NE(text.find("Error at CVOpenGLESTextureCacheCreate: -6680"), std::string::npos) << text;
    EXPECT_NE(text.find("Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6661"), std::string::npos) << text;
}

// Under Metal the cache makes textures of the shell's Metal device, BGRA as
// the frames are, and makes no GL call; without a Metal device it is refused.
TEST_F(VideoPlayerTest, UnderMetalFramesBecomeTexturesOfTheShellsMetalDevice)
{
    // Static because the hook below is a lambda without captures and can reach it only that way.
    static std::shared_ptr<mtl::Device> s_Device;
    s_Device = mtl::CreateSystemDefaultDevice();
    ASSERT_NE(s_Device, nullptr);
    ShellEngineHooks hooks = {};
    hooks.selectedRenderingAPI = [] { return 4; };
    SetShellEngineHooks(&hooks);
    // The hooks are installed but name no device, which is the case refused first.
    MetalShellHooks metal = {};
    SetMetalShellHooks(&metal);
    {
        ConsoleText console;
        EXPECT_EQ(CreateCVTextureCache(), nullptr);
        EXPECT_NE(console.Text().find("Error at CVOpenGLESTextureCacheCreate: -6680"), std::string::npos);
    }
    metal.metalDevice = [] { return s_Device.get(); };
    SetMetalShellHooks(&metal);
    // From here the log must stay empty, which the check after the release relies on.
    s_GL.calls.clear();

    VideoSampling sampling;
    InitVideoSampling(&sampling);
    ASSERT_NE(sampling.cvTextureCache, nullptr);
    VideoSampleBuffer first, second;
    first.image = CreatePixelBufferForCVTextureCache(2, 1);
    first.image->bgra = {10, 20, 30, 255, 40, 50, 60, 255};
    second.image = CreatePixelBufferForCVTextureCache(2, 1);
    int32_t width = 0, height = 0;
    const uintptr_t a = SampleVideoBuffer(&sampling, &first, &width, &height);
    ASSERT_NE(a, 0u);
    // The handle returned for a sample is the texture's own address, not a GL name.
    EXPECT_EQ(GetMetalTextureFromCVTextureCache(sampling.cvTextureCacheTexture), reinterpret_cast<mtl::Texture*>(a));
    const mtl::Texture* texture = reinterpret_cast<const mtl::Texture*>(a);
    EXPECT_EQ(texture->pixelFormat(), uint32_t(mtl::PixelFormatBGRA8Unorm));
    EXPECT_EQ(texture->width(), 2u);
    std::vector<uint8_t> bytes(8, 0);
    // 8 is the length of a row, two pixels of four bytes.
    ASSERT_TRUE(texture->getBytes(bytes.data(), 8, mtl::MakeRegion(0, 0, 2, 1), 0));
    // The bytes come back in the order they went in; there is no channel swap as on the GL path.
    EXPECT_EQ(bytes, first.image->bgra);
    const uintptr_t b = SampleVideoBuffer(&sampling, &second, &width, &height);
    EXPECT_NE(b, 0u);
    EXPECT_EQ(LastSampledVideoTexture(&sampling), b);
    ReleaseVideoSampling(&sampling);
    EXPECT_TRUE(s_GL.calls.empty());

    // The hook reads s_Device, so the hooks go before the device does.
    SetMetalShellHooks(nullptr);
    SetShellEngineHooks(nullptr);
    s_Device.reset();
}

// ---- Full-screen playback ----------------------------------------------------------------

TEST_F(VideoPlayerTest, AFullScreenMoviePausesTheEngineAndATouchThatEndsFinishesIt)
{
    // Set before playback, as the shape of the screen decides whether the picture is filled or
    // fitted.
    SetMovieScreenSize(64, 48);
    ASSERT_TRUE(PlayFullScreenMovie(Movie("colours.avi")));
    // The engine pauses within the call, while the movie is still being opened and nothing is on
    // screen.
    EXPECT_TRUE(NorvaIsPaused());
    ASSERT_TRUE(RunQueueUntil([] { return PresentedMovieViewController() != nullptr; }));
    // 4:3 on 4:3: filled.
    EXPECT_EQ(PresentedMovieViewController()->videoGravity(), kVideoGravityResizeAspectFill);
    s_Now = 0.3;
    MovieFrame frame;
    ASSERT_TRUE(GetPresentedMovieFrame(frame));
    EXPECT_NE(frame.texture, 0u);
    EXPECT_EQ(frame.width, 32);
    EXPECT_TRUE(frame.aspectFill);

    // True says that the movie took the touch. A touch that begins or moves is taken but leaves
    // the movie running.
    EXPECT_TRUE(DeliverMovieTouch(kTouchBegan));
    EXPECT_TRUE(DeliverMovieTouch(kTouchMoved));
    EXPECT_NE(CurrentMoviePlayback(), nullptr);
    EXPECT_TRUE(NorvaIsPaused());
    EXPECT_TRUE(DeliverMovieTouch(kTouchEnded));
    // The finish takes effect during the touch itself, with no turn of the queue needed.
    EXPECT_EQ(CurrentMoviePlayback(), nullptr);
    EXPECT_EQ(PresentedMovieViewController(), nullptr);
    EXPECT_FALSE(NorvaIsPaused());
    // With no movie running the touch is not taken.
    EXPECT_FALSE(DeliverMovieTouch(kTouchBegan));
    RunVideoMainQueue();
}

TEST_F(VideoPlayerTest, AFullScreenMovieEndsAtItsEndAndFinishingTwiceResumesOnce)
{
    SetMovieScreenSize(100, 48);
    ASSERT_TRUE(PlayFullScreenMovie(Movie("small.avi")));
    ASSERT_TRUE(RunQueueUntil([] { return PresentedMovieViewController() != nullptr; }));
    // 1:1 on a wide screen: fitted.
    EXPECT_EQ(PresentedMovieViewController()->videoGravity(), kVideoGravityResizeAspect);
    AVKitVideoPlayback* playback = CurrentMoviePlayback();
    // The movie lasts half a second, so one second is past its end.
    s_Now = 1.0;
    RunVideoMainQueue();
    EXPECT_EQ(CurrentMoviePlayback(), nullptr);
    EXPECT_FALSE(NorvaIsPaused());
    (void)playback;  // released at the next turn of the queue

    // finish twice by hand: the second finds nothing and resumes nothing.
    const float black[4] = {0, 0, 0, 1};
    // Made directly and not through PlayFullScreenMovie; constructing it is enough to pause the
    // engine.
    AVKitVideoPlayback own(Movie("small.avi"), black, false, kVideoGravityResizeAspect, false);
    EXPECT_TRUE(NorvaIsPaused());
    own.finish();
    EXPECT_FALSE(NorvaIsPaused());
    own.finish();
    EXPECT_FALSE(NorvaIsPaused());
    RunVideoMainQueue();
    // Looked at only after the queue has run, as the player is let go there.
    EXPECT_EQ(own.videoPlayer(), nullptr);
}

TEST_F(VideoPlayerTest, AMovieThatCannotBeOpenedResumesTheEngine)
{
    ConsoleText console;
    // Still true for a file that is no movie: the answer comes before the file has been opened.
    ASSERT_TRUE(PlayFullScreenMovie(Movie("garbage.avi")));
    EXPECT_TRUE(NorvaIsPaused());
    ASSERT_TRUE(RunQueueUntil([] { return CurrentMoviePlayback() == nullptr; }));
    EXPECT_FALSE(NorvaIsPaused());
    EXPECT_NE(console.Text().find("[prepareAsset]Error:"), std::string::npos);
}
// ---- MediaPlayer-style playback --------------------------------------------------------

TEST_F(VideoPlayerTest, AMediaPlayerMovieShowsItsViewFillsAMatchingScreenAndEndsAtATouch)
{
    SetMovieScreenSize(64, 48);
    ASSERT_TRUE(PlayFullScreenMovieWithMediaPlayer(Movie("colours.avi")));
    EXPECT_TRUE(NorvaIsPaused());
    EXPECT_TRUE(IsMoviePlaybackRunning());
    ASSERT_TRUE(RunQueueUntil([] { return PresentedMovieViewController() != nullptr; }));
    // The view is on screen at once, in its background, until the movie plays.
    ASSERT_TRUE(RunQueueUntil([] { return PresentedMovieViewController()->view()->player() != nullptr; }));
    MPVideoPlayback* playback = CurrentMPMoviePlayback();
    ASSERT_NE(playback, nullptr);
    EXPECT_EQ(playback->moviePlayer()->movieSourceType(), MoviePlayerController::kSourceTypeFile);
    // The media types are a set of bits, so the picture's bit is tested alone.
    EXPECT_NE(playback->moviePlayer()->movieMediaTypes() & MoviePlayerController::kMediaTypeVideo, 0);
    // 4:3 on 4:3, aspect fit asked: filled once the natural size is known.
    ASSERT_TRUE(RunQueueUntil([&] { return playback->moviePlayer()->scalingMode() == MoviePlayerController::kScalingModeAspectFill; }));
    // The view follows the scaling mode that the player has settled on.
    EXPECT_EQ(PresentedMovieViewController()->videoGravity(), kVideoGravityResizeAspectFill);
    s_Now = 0.3;
    MovieFrame frame;
    ASSERT_TRUE(GetPresentedMovieFrame(frame));
    EXPECT_NE(frame.texture, 0u);
    EXPECT_TRUE(frame.aspectFill);
    // A new layout of the game view reaches the player's view.
    SetMovieScreenSize(80, 48);
    EXPECT_EQ(playback->viewBounds()[0], 80.0);

    EXPECT_TRUE(DeliverMovieTouch(kTouchBegan));
    EXPECT_TRUE(DeliverMovieTouch(kTouchMoved));
    EXPECT_NE(CurrentMPMoviePlayback(), nullptr);
    EXPECT_TRUE(DeliverMovieTouch(kTouchEnded));
    EXPECT_EQ(CurrentMPMoviePlayback(), nullptr);
    EXPECT_FALSE(IsMoviePlaybackRunning());
    EXPECT_EQ(PresentedMovieViewController(), nullptr);
    EXPECT_FALSE(NorvaIsPaused());
    RunVideoMainQueue();
}

TEST_F(VideoPlayerTest, AMediaPlayerMovieEndsAtItsEndOrWhenItCannotBeReadAndFinishingTwiceResumesOnce)
{
    SetMovieScreenSize(100, 48);
    ASSERT_TRUE(PlayFullScreenMovieWithMediaPlayer(Movie("small.avi")));
    // Waits for the view and then for its player, as the view is presented before it has one.
    ASSERT_TRUE(RunQueueUntil([] { return PresentedMovieViewController() != nullptr && PresentedMovieViewController()->view()->player() != nullptr; }));
    // 1:1 on a wide screen: fitted.
    EXPECT_EQ(CurrentMPMoviePlayback()->moviePlayer()->scalingMode(), MoviePlayerController::kScalingModeAspectFit);
    s_Now = 1.0;
    // A loop and not a single turn: the end may take more than one turn of the queue to reach the
    // playback.
    ASSERT_TRUE(RunQueueUntil([] { return CurrentMPMoviePlayback() == nullptr; }));
    EXPECT_FALSE(NorvaIsPaused());

    ConsoleText console;
    ASSERT_TRUE(PlayFullScreenMovieWithMediaPlayer(Movie("garbage.avi")));
    EXPECT_TRUE(NorvaIsPaused());
    ASSERT_TRUE(RunQueueUntil([] { return CurrentMPMoviePlayback() == nullptr; }));
    EXPECT_FALSE(NorvaIsPaused());
    // After a failed opening the view must be gone too, since it was put up before the file was
    // read.
    EXPECT_EQ(PresentedMovieViewController(), nullptr);

    const float black[4] = {0, 0, 0, 1};
    MPVideoPlayback own(Movie("small.avi"), black, 0, MoviePlayerController::kScalingModeAspectFit, false);
    EXPECT_TRUE(NorvaIsPaused());
    own.finish();
    EXPECT_FALSE(NorvaIsPaused());
    // The first call has already resumed the engine, and a repeated one must change nothing.
    own.finish();
    EXPECT_FALSE(NorvaIsPaused());
    RunVideoMainQueue();
    EXPECT_EQ(own.moviePlayer(), nullptr);
    // An address that is refused gives no controller at all, so callers have to test the result.
    EXPECT_EQ(MoviePlayerController::initWithContentURL("ftp://example.com/movie.mp4"), nullptr);
}
} // namespace
