#pragma once
// Movie playback, camera capture and the web view. A movie plays full
// screen over the game view through the video player (VideoPlayer.h) while
// the engine is paused; the shell draws the presented movie's frames and
// hands it the touches. This machine has no capture or web-view service:
// for those, what is built are the rules the shell applies around them (the
// capture preset and frame-rate choices) and "not supported" answers, so a
// caller hears at once that nothing will capture or show a page.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/shell/VideoPlayer.h"

// ---- Video ---------------------------------------------------------------------------
// True when the video's shape matches the screen's, so aspect-fit would
// leave bars that aspect-fill avoids.
bool CheckScalingModeAspectFill(double videoWidth, double videoHeight, double screenWidth, double screenHeight);
// Only local files play into a texture.
bool CanPlayToTexture(const std::string& url);
// Full-screen playback over the video player: always here.
bool IsVideoPlaybackSupported();
// Starts a movie over the game view (the one playing ends first), letting a
// touch end it; false, with a warning, for an address that names no movie
// file or stream.
bool PlayFullScreenMovie(const std::string& url);

// A clear view over the game view: a touch that ends runs the block; the
// other touch phases are swallowed.
class CancelOnTouchView
{
public:
    explicit CancelOnTouchView(std::function<void()> onTouch) : m_OnTouch(std::move(onTouch)) {}
    // The touch phase (TouchTable.h); answers true (the view takes every touch).
    bool HandleTouch(int32_t phase);

private:
    std::function<void()> m_OnTouch;
};

extern const char* const kVideoGravityResizeAspect;
extern const char* const kVideoGravityResizeAspectFill;

// The player view controller: the player's frames over the game view in a
// background colour, scaled by the video gravity.
class MoviePlayerViewController
{
public:
    void setShowsPlaybackControls(bool shows) { m_ShowsControls = shows; }
    bool showsPlaybackControls() const { return m_ShowsControls; }
    void setVideoGravity(const std::string& gravity) { m_Gravity = gravity; }
    const std::string& videoGravity() const { return m_Gravity; }
    void setBackgroundColor(const float rgba[4]);
    const float* backgroundColor() const { return m_Background; }
    void setPlayer(VideoPlayer* player) { m_View.setPlayer(player); }
    VideoPlayerView* view() { return &m_View; }
    void setCancelView(CancelOnTouchView* view) { m_CancelView = view; }
    CancelOnTouchView* cancelView() const { return m_CancelView; }
    // The transitioning delegate's question at a dismissal.
    std::function<void(MoviePlayerViewController*)> onDismissed;

private:
    bool m_ShowsControls = false;
    std::string m_Gravity = "AVLayerVideoGravityResizeAspect";
    float m_Background[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    VideoPlayerView m_View;
    CancelOnTouchView* m_CancelView = nullptr;
};

// Presentation over the game view, one controller at a time.
void PresentMovieViewController(MoviePlayerViewController* controller);
// Dismisses it when it is the presented one; its dismissal callback runs.
void DismissMovieViewController(MoviePlayerViewController* controller);
MoviePlayerViewController* PresentedMovieViewController();
// The screen size the aspect test compares a movie with, set by the shell
// (the game view's size); 0 x 0 until then.
void SetMovieScreenSize(double width, double height);

// What the shell draws for the presented movie this frame.
struct MovieFrame
{
    uint32_t texture = 0;  // 0: only the background this frame
    int32_t width = 0;
    int32_t height = 0;
    float background[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bool aspectFill = false;
};
// False when no movie is presented.
bool GetPresentedMovieFrame(MovieFrame& frame);
// A touch of the game view while a movie is presented goes to the movie:
// true when it took it.
bool DeliverMovieTouch(int32_t phase);

// Full-screen playback over the video player: pauses the engine while it
// plays, presents the player view controller once the movie is ready and
// ends at the movie's end, at an error or (asked for) at a touch.
class AVKitVideoPlayback : public VideoPlayerDelegate
{
public:
    static bool IsSupported() { return true; }
    // Pauses the engine, keeps the settings and starts the movie at the next
    // turn of the main queue.
    AVKitVideoPlayback(const std::string& url, const float backgroundColor[4], bool showControls, const std::string& videoGravity,
                       bool cancelOnTouch);
    ~AVKitVideoPlayback() override;
    AVKitVideoPlayback(const AVKitVideoPlayback&) = delete;
    AVKitVideoPlayback& operator=(const AVKitVideoPlayback&) = delete;

    // Ends the playback; runs again find nothing left and only resume a
    // paused engine.
    void finish();

    void onPlayerReady() override;
    void onPlayerDidFinishPlayingVideo() override;
    void onPlayerError(const VideoPlayerError* error) override;

    MoviePlayerViewController* videoViewController() const { return m_Controller.get(); }
    VideoPlayer* videoPlayer() const { return m_VideoPlayer.get(); }

private:
    void actuallyStartTheMovie();

    std::recursive_mutex m_Lock;
    std::string m_URL;
    bool m_ShowControls;
    std::string m_VideoGravity;
    float m_Background[4];
    bool m_CancelOnTouch;
    bool m_Finished = false;
    std::unique_ptr<MoviePlayerViewController> m_Controller;
    std::unique_ptr<CancelOnTouchView> m_CancelView;
    std::unique_ptr<VideoPlayer> m_VideoPlayer;
    std::shared_ptr<AVKitVideoPlayback*> m_Self;
};

// The playback running now, or null; finish clears it (the object goes at
// the next turn of the main queue).
AVKitVideoPlayback* CurrentMoviePlayback();
// Either class's playback is running.
bool IsMoviePlaybackRunning();
// At the shell's end: the current playback finishes and what it left goes.
void ShutdownMoviePlayback();

// The MediaPlayer-style movie player controller, over the video player: a
// view over the game in a background colour, a control style and a scaling
// mode, and notifications for its observer.
class MoviePlayerController : private VideoPlayerDelegate
{
public:
    enum Notification
    {
        kPlaybackDidFinish,
        kDidExitFullscreen,
        kSourceTypeAvailable,
        kMediaTypesAvailable,
        kNaturalSizeAvailable,
    };
    static constexpr int32_t kScalingModeAspectFit = 1, kScalingModeAspectFill = 2;
    static constexpr int32_t kSourceTypeUnknown = 0, kSourceTypeFile = 1, kSourceTypeStreaming = 2;
    static constexpr int32_t kMediaTypeVideo = 1 << 0, kMediaTypeAudio = 1 << 1;

    // Null for an address that names no movie file or stream.
    static std::unique_ptr<MoviePlayerController> initWithContentURL(const std::string& url);
    ~MoviePlayerController() override;
    MoviePlayerController(const MoviePlayerController&) = delete;
    MoviePlayerController& operator=(const MoviePlayerController&) = delete;

    // The background view's colour.
    void setBackgroundColor(const float rgba[4]) { m_View.setBackgroundColor(rgba); }
    // Opens the movie; its notifications follow once it is read.
    void prepareToPlay();
    void setControlStyle(int32_t style) { m_ControlStyle = style; }
    int32_t controlStyle() const { return m_ControlStyle; }
    void setScalingMode(int32_t mode);
    int32_t scalingMode() const { return m_ScalingMode; }
    // Unknown until the movie is read.
    int32_t movieSourceType() const { return m_SourceType; }
    int32_t movieMediaTypes() const { return m_MediaTypes; }
    void naturalSize(double& width, double& height) const;
    MoviePlayerViewController* view() { return &m_View; }
    void play();
    void pause();
    void stop();

    // One observer: the playback that made the controller.
    std::function<void(Notification)> observer;

private:
    explicit MoviePlayerController(const std::string& url);
    void Notify(Notification notification);
    void onPlayerReady() override;
    void onPlayerDidFinishPlayingVideo() override;
    void onPlayerError(const VideoPlayerError* error) override;

    std::string m_URL;
    int32_t m_ControlStyle = 0;
    int32_t m_ScalingMode = kScalingModeAspectFit;
    int32_t m_SourceType = kSourceTypeUnknown;
    int32_t m_MediaTypes = 0;
    bool m_Prepared = false;
    bool m_PlayAsked = false;
    MoviePlayerViewController m_View;
    std::unique_ptr<VideoPlayer> m_Player;
    // Shared with posted notifications: a controller that is gone hears none.
    std::shared_ptr<MoviePlayerController*> m_Self;
};

// Full-screen playback over the MediaPlayer-style controller: pauses the
// engine while it plays, shows the controller's view over the game view and
// ends at the movie's end or error, when its source or media turn out to be
// none, or (asked for) at a touch.
class MPVideoPlayback
{
public:
    // Pauses the engine, keeps the settings and starts the movie at the next
    // turn of the main queue. scaling: the controller's scaling mode.
    MPVideoPlayback(const std::string& url, const float backgroundColor[4], int32_t controls, int32_t scaling, bool cancelOnTouch);
    ~MPVideoPlayback();
    MPVideoPlayback(const MPVideoPlayback&) = delete;
    MPVideoPlayback& operator=(const MPVideoPlayback&) = delete;

    // Ends the playback; runs again find nothing left and only resume a
    // paused engine.
    void finish();
    // The game view laid out again: the player's view takes its bounds.
    void viewDidLayoutSubviews(double width, double height);

    MoviePlayerController* moviePlayer() const { return m_MoviePlayer.get(); }
    // The player view's bounds, the game view's at its last layout.
    const double* viewBounds() const { return m_ViewBounds; }

private:
    void actuallyStartTheMovie();
    void OnNotification(MoviePlayerController::Notification notification);

    std::recursive_mutex m_Lock;
    std::string m_URL;
    float m_Background[4];
    int32_t m_ControlMode;
    int32_t m_ScalingMode;
    bool m_CancelOnTouch;
    bool m_Finished = false;
    double m_ViewBounds[2] = {0.0, 0.0};
    std::unique_ptr<MoviePlayerController> m_MoviePlayer;
    std::unique_ptr<CancelOnTouchView> m_CancelView;
    std::shared_ptr<MPVideoPlayback*> m_Self;
};

// The MediaPlayer-style playback running now, or null; finish clears it.
MPVideoPlayback* CurrentMPMoviePlayback();
// Starts a movie with the MediaPlayer-style playback (the one playing ends
// first), aspect fit, letting a touch end it; false, with a warning, for an
// address that names no movie file or stream.
bool PlayFullScreenMovieWithMediaPlayer(const std::string& url);

// ---- Camera capture -------------------------------------------------------------------
struct CapturePreset
{
    const char* name;
    int32_t width;
};
constexpr int32_t kCapturePresetCount = 4;
const CapturePreset& GetCapturePreset(int32_t index);
extern const char* const kCapturePresetHigh;
// The index of the preset nearest the width among those the session can set
// (canSet tells by index); -1, after the failure "Cannot pick capture
// preset", when it can set none (the session then uses the high preset).
int32_t PickCapturePreset(int32_t width, bool (*canSet)(int32_t index, void* context), void* context);

struct FrameRateRange
{
    float minimum;
    float maximum;
};
// The index of the range nearest the rate (ties keep the earlier one); -1,
// after the failure "Cannot pick frame rate range", for an empty list.
int32_t PickFrameRateRange(float framesPerSecond, const std::vector<FrameRateRange>& ranges);

// Setting up capture of a device: false, with no device to capture from here.
bool InitCameraCapture(int32_t width, int32_t height, float framesPerSecond);

// The engine's side of a camera texture: each captured frame's native
// texture becomes the texture's own through the graphics device.
struct WebCamTextureRecord
{
    uint32_t texture = 0;  // the engine texture's device ID
    void* nativeTexture = nullptr;
    bool updatedThisFrame = false;
};
void UpdateWebCamTextureFrame(void* nativeTexture, WebCamTextureRecord& record);

// ---- Web view ---------------------------------------------------------------------------
// A page over the game with a Close button. No web view exists here: a page
// is refused with a warning; closing resumes the player all the same.
class WebViewController
{
public:
    bool Load(const std::string& url);
    void Close();
};
