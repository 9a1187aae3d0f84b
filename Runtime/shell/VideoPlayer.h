#pragma once
// The video player: plays a movie file (or stream) on a clock of its own and,
// for a local file, reads the decoded video frames in order and turns each
// new one into a native texture (VideoTextureCache.h). A delegate hears when
// the movie is ready, when it played to its end and when something failed.
// Containers and codecs are FFmpeg's (libavformat, libavcodec, libswscale).
// A movie file's first audio track plays through the engine's audio kit (a
// stream the kit's mixer decodes as it plays), started, paused and moved
// with the player's clock; a stream's sound is not played.
//
// Opening a movie runs on a thread of its own; its completion is handed to
// the main queue below, which the shell runs every turn of its run loop.
// Everything else runs on the main thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/shell/VideoTextureCache.h"

// ---- The main queue of the media services ---------------------------------------
// Any thread: work for the main thread's next turn.
void PostVideoMainQueueWork(std::function<void()> work);
// Main thread: runs the work posted so far, then lets every player see
// whether its movie has reached its end. Answers the number of items run.
size_t RunVideoMainQueue();

namespace audiokit
{
class System;
}
// The audio kit system movies play their sound through; null (the default)
// is the engine audio manager's. Without either, movies play silently.
void SetVideoAudioSystem(audiokit::System* system);

// An error as the delegate hears it.
struct VideoPlayerError
{
    std::string localizedDescription;
    std::string localizedFailureReason;  // empty: none
};

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void onPlayerReady() = 0;
    virtual void onPlayerDidFinishPlayingVideo() = 0;
    // Null for an error made of text only.
    virtual void onPlayerError(const VideoPlayerError* error) = 0;
};

class VideoPlayer;
class VideoPlayerClock;

// The view a player draws into: here the full-screen movie drawing reads the
// player's frames through it.
class VideoPlayerView
{
public:
    ~VideoPlayerView() { setPlayer(nullptr); }
    VideoPlayer* player() const { return m_Player; }
    void setPlayer(VideoPlayer* player) { m_Player = player; }

private:
    VideoPlayer* m_Player = nullptr;
};

// Whether the text is a well-formed "file://" URL of an absolute path.
bool IsVideoFileURL(const std::string& url);

class VideoPlayer
{
public:
    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // "file://" URLs (and nothing else) play into a texture.
    static bool CanPlayToTexture(const std::string& url);
    static bool CheckScalingModeAspectFill(double videoWidth, double videoHeight, double screenWidth, double screenHeight);

    // False when the text makes no URL of a scheme that can be read (file,
    // http, https); true once opening started.
    bool loadVideo(const std::string& url);
    bool readyToPlay() const { return _playerReady; }
    // Width and height in pixels.
    void videoSize(double& width, double& height) const
    {
        width = _videoSize[0];
        height = _videoSize[1];
    }
    VideoTime duration() const { return _duration; }
    double durationSeconds() const;

    bool playToView(VideoPlayerView* view);
    bool playToTexture();
    bool playVideoPlayer();
    bool isPlaying() const;
    void pause();
    void resume();
    void rewind();
    void seekTo(float seconds);
    void seekToTimestamp(const VideoTime& time);
    // The native texture of the frame at the player's time, or 0.
    uintptr_t curFrameTexture();
    bool setAudioVolume(float volume);
    void unloadPlayer();

    VideoPlayerClock* player() const { return _player.get(); }
    VideoPlayerDelegate* delegate() const { return m_Delegate; }
    void setDelegate(VideoPlayerDelegate* delegate) { m_Delegate = delegate; }

    // Tests read what the player did.
    uint64_t samplesRead() const { return m_SamplesRead; }
    // The volume set for each audio track of the current movie, in track order.
    std::vector<float> audioTrackVolumes() const;
    // The URL of the current item's movie; empty without one.
    std::string currentItemURL() const;

    // What opening a movie found, and the item made of it.
    struct Loaded;
    struct Item;

private:
    class Reader;
    class SoundTrack;
    void StartClock();
    // The sound follows the clock: made anew where the clock now is while it runs.
    void RestartSound();
    void prepareAsset(const std::shared_ptr<Loaded>& loaded);
    void observeStatus();
    void observeCurrentItem();
    void becomeReadyIfBoth();
    bool prepareReader();
    void reportError(const VideoPlayerError& error, const char* category);
    void reportErrorWithString(const char* text, const char* category);
    void cleanupCVTextureCache();
    void cleanupAssetReader();
    void cleanupPlayer();
    void playerItemDidReachEnd();

    bool _playerReady = false;
    double _videoSize[2] = {0.0, 0.0};
    VideoTime _duration;
    VideoPlayerDelegate* m_Delegate = nullptr;
    VideoTime _curTime;
    VideoTime _curFrameTimestamp;
    VideoTime _lastFrameTimestamp;
    std::shared_ptr<VideoSampleBuffer> _cmSampleBuffer;
    VideoSampling _videoSampling;
    std::unique_ptr<Reader> _reader;
    std::unique_ptr<VideoPlayerClock> _player;
    std::shared_ptr<Item> _playerItem;
    bool _itemReady = false;
    bool _assetReady = false;
    VideoPlayerView* m_View = nullptr;
    uint64_t m_SamplesRead = 0;
    std::unique_ptr<SoundTrack> m_Sound;
    float m_Volume = 1.0f;
    // Shared with the opening thread: a player that is gone (or unloaded)
    // hears nothing of what it opened.
    std::shared_ptr<VideoPlayer*> m_Self;
    std::vector<std::shared_ptr<std::atomic<bool>>> m_Aborts;

    friend class VideoPlayerClock;
};

// The player's clock and current item: time runs at the rate (0 or 1) on the
// engine's clock (GetTimeSinceStartup) and stops at the item's end.
class VideoPlayerClock
{
public:
    VideoPlayerClock();
    ~VideoPlayerClock();
    VideoPlayerClock(const VideoPlayerClock&) = delete;
    VideoPlayerClock& operator=(const VideoPlayerClock&) = delete;
    double currentTimeSeconds() const;
    VideoTime currentTime() const;
    float rate() const { return m_Rate; }
    void setRate(float rate);
    void play() { setRate(1.0f); }
    void pauseClock() { setRate(0.0f); }
    void seekToTime(const VideoTime& time);

private:
    friend class VideoPlayer;
    VideoPlayer* m_Owner = nullptr;
    std::shared_ptr<VideoPlayer::Item> m_CurrentItem;
    float m_Rate = 0.0f;
    double m_BaseSeconds = 0.0;  // the item's time when the rate last changed
    double m_BaseClock = 0.0;    // the engine's clock then
    bool m_EndReported = false;
    // Called each main-queue turn: the end of the item is told once.
    void CheckEnd();
    friend size_t RunVideoMainQueue();
    double ItemEndSeconds() const;
};

// Whether any player's audio route changed; nothing clears it.
bool& VideoAudioRouteChangedFlag();
