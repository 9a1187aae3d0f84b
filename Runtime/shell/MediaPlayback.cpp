/*
 * Plays full-screen movies over the paused engine, by one of two routes that share a presented
 * view controller, a screen size and the video main queue. Starting a movie ends the running one,
 * pauses the engine and queues the real start for a later turn. Player events then lead to finish,
 * which dismisses the view, resumes the engine and leaves the objects for the queue to destroy,
 * because finish is often called from inside them. The renderer reads the presented controller's
 * frame, and touches go to it instead of the game. The rest picks camera presets and frame rates
 * and answers for camera and web view features that are unsupported here.
 */
#include "Runtime/shell/MediaPlayback.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/player/application/EngineEntryPoints.h"
#include "Runtime/player/application/PauseFocus.h"
#include "Runtime/shell/TouchTable.h"

namespace
{
// Ordered by rising width, which decides ties in PickCapturePreset; entry 0 is also the fallback
// of GetCapturePreset.
const CapturePreset kPresets[kCapturePresetCount] = {
    {"AVCaptureSessionPreset352x288", 352},
    {"AVCaptureSessionPreset640x480", 640},
    {"AVCaptureSessionPreset1280x720", 1280},
    {"AVCaptureSessionPreset1920x1080", 1920},
};

// What a warning may show of an address from a script.
std::string Shown(const std::string& url)
{
    // Caps the length at 200 bytes and replaces control characters, so that a line break in the
    // address cannot split the log line. The cast matters where char is signed: UTF-8 bytes from
    // 0x80 up would be negative and count as control characters.
    std::string shown = url.substr(0, 200);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    return shown;
}

// Owned; never left to the static destructors (it resumes the engine).
AVKitVideoPlayback* s_CurrentPlayback = nullptr;
MPVideoPlayback* s_CurrentMPPlayback = nullptr;
// Borrowed from the playback that presents it, which has to dismiss it before the controller is
// destroyed.
MoviePlayerViewController* s_PresentedMovie = nullptr;
// Width and height of the screen, kept here because a size can be set before there is a movie to
// receive it.
double s_MovieScreenSize[2] = {0.0, 0.0};
} // namespace

const char* const kVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
const char* const kVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";

const char* const kCapturePresetHigh = "AVCaptureSessionPresetHigh";

bool CheckScalingModeAspectFill(double videoWidth, double videoHeight, double screenWidth, double screenHeight)
{
    return VideoPlayer::CheckScalingModeAspectFill(videoWidth, videoHeight, screenWidth, screenHeight);
}

bool CanPlayToTexture(const std::string& url)
{
    return VideoPlayer::CanPlayToTexture(url);
}

bool IsVideoPlaybackSupported()
{
    return AVKitVideoPlayback::IsSupported();
}

namespace
{
bool IsMovieStreamURL(const std::string& url)
{
    // compare cuts the range to the string's length, so an address shorter than the prefix is
    // simply unequal. The match is case-sensitive.
    return url.compare(0, 7, "http://") == 0 || url.compare(0, 8, "https://") == 0;
}

// A movie starts only from a file or stream address; the one playing ends first.
bool MayStartMovie(const std::string& url)
{
    // The address is tested first, so a refused request leaves the running movie alone.
    if (!IsVideoFileURL(url) && !IsMovieStreamURL(url))
    {
        WarningString(Format("The movie '%s' is not played: its address is no file, http or https URL.", Shown(url).c_str()));
        return false;
    }
    // finish clears these pointers itself, so at most one movie of either kind is current when the
    // new one is made.
    if (s_CurrentPlayback != nullptr)
        s_CurrentPlayback->finish();
    if (s_CurrentMPPlayback != nullptr)
        s_CurrentMPPlayback->finish();
    return true;
}
} // namespace

bool PlayFullScreenMovie(const std::string& url)
{
    if (!MayStartMovie(url))
        return false;
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The constructor only queues the start, so this pointer is set before the movie opens. True
    // means the request was accepted; a movie that fails to open ends later through finish.
    s_CurrentPlayback = new AVKitVideoPlayback(url, black, false, kVideoGravityResizeAspect, true);
    return true;
}

bool PlayFullScreenMovieWithMediaPlayer(const std::string& url)
{
    if (!MayStartMovie(url))
        return false;
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    s_CurrentMPPlayback = new MPVideoPlayback(url, black, 0, MoviePlayerController::kScalingModeAspectFit, true);
    return true;
}

AVKitVideoPlayback* CurrentMoviePlayback()
{
    return s_CurrentPlayback;
}

MPVideoPlayback* CurrentMPMoviePlayback()
{
    return s_CurrentMPPlayback;
}

bool IsMoviePlaybackRunning()
{
    // True from the request on, also during the turns before the movie has opened or shows a
    // frame.
    return s_CurrentPlayback != nullptr || s_CurrentMPPlayback != nullptr;
}

void ShutdownMoviePlayback()
{
    if (s_CurrentPlayback != nullptr)
        s_CurrentPlayback->finish();
    if (s_CurrentMPPlayback != nullptr)
        s_CurrentMPPlayback->finish();
    // What finishing left for the next turn goes now.
    for (int i = 0; i < 4 && RunVideoMainQueue() != 0; ++i)
    {
    }
}

bool CancelOnTouchView::HandleTouch(int32_t phase)
{
    // Only the end of a touch cancels the movie; the other phases are swallowed without effect.
    if (phase == kTouchEnded && m_OnTouch)
    {
        // The block may end the playback that owns this view.
        std::function<void()> block = m_OnTouch;
        block();
    }
    return true;
}

void MoviePlayerViewController::setBackgroundColor(const float rgba[4])
{
    for (int i = 0; i < 4; ++i)
        m_Background[i] = rgba[i];
}

void PresentMovieViewController(MoviePlayerViewController* controller)
{
    // Replaces the previous controller without calling its onDismissed.
    s_PresentedMovie = controller;
}

void DismissMovieViewController(MoviePlayerViewController* controller)
{
    // A controller that is not the presented one is ignored, so a late dismissal cannot take down
    // the movie that followed it.
    if (controller == nullptr || s_PresentedMovie != controller)
        return;
    // Cleared before the callback, so that a finish run from it finds nothing left to dismiss.
    s_PresentedMovie = nullptr;
    if (controller->onDismissed)
    {
        // Called through a copy, so the callback may clear or replace onDismissed while it runs.
        std::function<void(MoviePlayerViewController*)> dismissed = controller->onDismissed;
        dismissed(controller);
    }
}

MoviePlayerViewController* PresentedMovieViewController()
{
    return s_PresentedMovie;
}

void SetMovieScreenSize(double width, double height)
{
    const bool changed = s_MovieScreenSize[0] != width || s_MovieScreenSize[1] != height;
    // Stored even when no movie runs. The AVKit route reads the size once its player is ready,
    // while a running MediaPlayer-style movie is told of each change.
    s_MovieScreenSize[0] = width;
    s_MovieScreenSize[1] = height;
    // The game view's new layout reaches the player's view over it.
    if (changed && s_CurrentMPPlayback != nullptr)
        s_CurrentMPPlayback->viewDidLayoutSubviews(width, height);
}

// Returns false only when no movie is presented. True with texture 0 means that there is just the
// background to draw, as before the first frame.
bool GetPresentedMovieFrame(MovieFrame& frame)
{
    MoviePlayerViewController* controller = s_PresentedMovie;
    if (controller == nullptr)
        return false;
    frame = MovieFrame();
    for (int i = 0; i < 4; ++i)
        frame.background[i] = controller->backgroundColor()[i];
    frame.aspectFill = controller->videoGravity() == kVideoGravityResizeAspectFill;
    VideoPlayer* player = controller->view()->player();
    // No player is attached yet, but the background still has to cover the game.
    if (player == nullptr)
        return true;
    frame.texture = uint32_t(player->curFrameTexture());
    double width = 0.0, height = 0.0;
    player->videoSize(width, height);
    frame.width = int32_t(width);
    frame.height = int32_t(height);
    // The sizes are cut to whole pixels, so one below 1 counts as no picture, and the texture is
    // dropped with it.
    if (frame.width <= 0 || frame.height <= 0)
        frame.texture = 0;
    return true;
}

bool DeliverMovieTouch(int32_t phase)
{
    MoviePlayerViewController* controller = s_PresentedMovie;
    if (controller == nullptr)
        return false;
    // The controller covers the game view: its touches never reach the game.
    if (CancelOnTouchView* view = controller->cancelView())
        view->HandleTouch(phase);
    return true;
}

// ---- Full-screen playback -----------------------------------------------------------

AVKitVideoPlayback::AVKitVideoPlayback(const std::string& url, const float backgroundColor[4], bool showControls, const std::string& videoGravity,
                                       bool cancelOnTouch)
    : m_URL(url), m_ShowControls(showControls), m_VideoGravity(videoGravity), m_CancelOnTouch(cancelOnTouch),
      m_Self(std::make_shared<AVKitVideoPlayback*>(this))
{
    for (int i = 0; i < 4; ++i)
        m_Background[i] = backgroundColor[i];
    // Paused at the request rather than at the start, so the game does not run on during the turns
    // between them. finish resumes it.
    NorvaPause(1);
    // The queued work holds this shared cell instead of the object. The destructor nulls the cell,
    // so a start still waiting then does nothing.
    std::shared_ptr<AVKitVideoPlayback*> self = m_Self;
    PostVideoMainQueueWork([self]() {
        if (*self != nullptr)
            (*self)->actuallyStartTheMovie();
    });
}

AVKitVideoPlayback::~AVKitVideoPlayback()
{
    *m_Self = nullptr;
    // Released after it finished: the engine's pause is no longer its own.
    if (!m_Finished)
        finish();
}

void AVKitVideoPlayback::actuallyStartTheMovie()
{
    // Finished before it started: nothing to start.
    if (m_Finished)
        return;
    m_Controller = std::make_unique<MoviePlayerViewController>();
    m_Controller->setShowsPlaybackControls(m_ShowControls);
    m_Controller->setBackgroundColor(m_Background);
    m_Controller->setVideoGravity(m_VideoGravity);
    // Dismissal from outside, such as by the movie's own controls, ends the playback. After finish
    // m_Controller is null, so a late call no longer matches.
    m_Controller->onDismissed = [this](MoviePlayerViewController* dismissed) {
        if (dismissed == m_Controller.get())
            finish();
    };
    if (m_CancelOnTouch)
    {
        // Looks up the current playback when touched instead of capturing this one, and does
        // nothing if it has already gone.
        m_CancelView = std::make_unique<CancelOnTouchView>([]() {
            if (AVKitVideoPlayback* current = CurrentMoviePlayback())
                current->finish();
        });
        m_Controller->setCancelView(m_CancelView.get());
    }
    m_VideoPlayer = std::make_unique<VideoPlayer>();
    // Set before loading, so that events raised while the movie opens already reach this object.
    m_VideoPlayer->setDelegate(this);
    // A movie that cannot even be opened would leave the engine paused.
    if (!m_VideoPlayer->loadVideo(m_URL))
    {
        WarningString(Format("The movie '%s' cannot be opened.", Shown(m_URL).c_str()));
        finish();
    }
}

void AVKitVideoPlayback::onPlayerReady()
{
    // Both are null once finish has run.
    if (m_Controller == nullptr || m_VideoPlayer == nullptr)
        return;
    m_Controller->setPlayer(m_VideoPlayer.get());
    double width = 0.0, height = 0.0;
    m_VideoPlayer->videoSize(width, height);
    // The decision waits until now because the video's size is not known earlier. A gravity other
    // than the fitting one is left as the caller chose it.
    if (VideoPlayer::CheckScalingModeAspectFill(width, height, s_MovieScreenSize[0], s_MovieScreenSize[1]) &&
        m_Controller->videoGravity() == kVideoGravityResizeAspect)
        m_Controller->setVideoGravity(kVideoGravityResizeAspectFill);
    // The controller's view draws the frames, so the player plays into it.
    if (!m_VideoPlayer->playToView(m_Controller->view()))
        return;
    // A repeated ready report finds the controller already presented and leaves it.
    if (PresentedMovieViewController() != m_Controller.get())
        PresentMovieViewController(m_Controller.get());
}

void AVKitVideoPlayback::onPlayerDidFinishPlayingVideo()
{
    finish();
}

void AVKitVideoPlayback::onPlayerError(const VideoPlayerError*)
{
    finish();
}

void AVKitVideoPlayback::finish()
{
    // Recursive, because finish can be entered again on the same thread from the calls it makes.
    // The inner run finds emptied members and takes nothing twice.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Finished = true;
    if (m_Controller != nullptr && PresentedMovieViewController() == m_Controller.get())
    {
        // Dismissed here, not by its own controls: no second finish.
        m_Controller->onDismissed = nullptr;
        DismissMovieViewController(m_Controller.get());
    }
    if (m_Controller != nullptr)
        m_Controller->setCancelView(nullptr);
    if (m_VideoPlayer != nullptr)
    {
        // Detached before unloading, so that the unload cannot report back into a playback that is
        // ending.
        m_VideoPlayer->setDelegate(nullptr);
        m_VideoPlayer->unloadPlayer();
    }
    // finish runs inside the player's and the view's own calls: what they
    // are goes at the next turn, not under them.
    std::shared_ptr<VideoPlayer> player(std::move(m_VideoPlayer));
    // Shared rather than unique pointers, because the queue's work has to be copyable and a
    // closure holding a unique pointer is not.
    std::shared_ptr<CancelOnTouchView> cancelView(std::move(m_CancelView));
    std::shared_ptr<MoviePlayerViewController> controller(std::move(m_Controller));
    // Takes over the object that the static pointer owned. The empty work below holds the last
    // reference, so the destructor runs at a later turn with m_Finished already set. Deleting here
    // would destroy m_Lock while the guard still holds it.
    std::shared_ptr<AVKitVideoPlayback> self;
    if (s_CurrentPlayback == this)
    {
        self.reset(s_CurrentPlayback);
        s_CurrentPlayback = nullptr;
    }
    if (player != nullptr || cancelView != nullptr || controller != nullptr || self != nullptr)
        PostVideoMainQueueWork([player, cancelView, controller, self]() {});
    if (NorvaIsPaused())
        NorvaPause(0);
}

// ---- MediaPlayer-style playback ------------------------------------------------------

std::unique_ptr<MoviePlayerController> MoviePlayerController::initWithContentURL(const std::string& url)
{
    // Null tells the caller that the address is neither a file nor a stream; whether the movie
    // opens shows only in prepareToPlay.
    if (!IsVideoFileURL(url) && !IsMovieStreamURL(url))
        return nullptr;
    return std::unique_ptr<MoviePlayerController>(new MoviePlayerController(url));
}

MoviePlayerController::MoviePlayerController(const std::string& url) : m_URL(url), m_Self(std::make_shared<MoviePlayerController*>(this))
{
}

MoviePlayerController::~MoviePlayerController()
{
    *m_Self = nullptr;
    // The shared cell is nulled first, so notifications still queued find no controller.
    stop();
}

void MoviePlayerController::Notify(Notification notification)
{
    // As the platform posts them: at a later turn, never inside the call
    // that found them out.
    std::shared_ptr<MoviePlayerController*> self = m_Self;
    PostVideoMainQueueWork([self, notification]() {
        MoviePlayerController* controller = *self;
        if (controller != nullptr && controller->observer)
        {
            // The observer is read at delivery, so one set after the notification was queued still
            // gets it. It runs from a copy, because it may end the playback, which clears the
            // member.
            std::function<void(Notification)> observe = controller->observer;
            observe(notification);
        }
    });
}

void MoviePlayerController::prepareToPlay()
{
    // Preparing happens once per controller; stop does not clear the flag.
    if (m_Prepared)
        return;
    m_Prepared = true;
    // The controller plays as soon as it can unless told otherwise.
    m_PlayAsked = true;
    m_Player = std::make_unique<VideoPlayer>();
    m_Player->setDelegate(this);
    if (!m_Player->loadVideo(m_URL))
    {
        WarningString(Format("The movie '%s' cannot be opened.", Shown(m_URL).c_str()));
        m_Player.reset();
        m_SourceType = kSourceTypeUnknown;
        // An unknown source type is how a failed opening is told: the playback's observer ends the
        // movie on it.
        Notify(kSourceTypeAvailable);
    }
}

void MoviePlayerController::setScalingMode(int32_t mode)
{
    m_ScalingMode = mode;
    // Modes other than aspect fill are shown as aspect fit.
    m_View.setVideoGravity(mode == kScalingModeAspectFill ? kVideoGravityResizeAspectFill : kVideoGravityResizeAspect);
}

void MoviePlayerController::naturalSize(double& width, double& height) const
{
    // Both stay 0 until the player is ready, so callers need no separate test.
    width = height = 0.0;
    if (m_Player != nullptr && m_Player->readyToPlay())
        m_Player->videoSize(width, height);
}

void MoviePlayerController::play()
{
    m_PlayAsked = true;
    // Too early to play: the wish is recorded, and onPlayerReady calls play again.
    if (m_Player == nullptr || !m_Player->readyToPlay())
        return;
    // An attached player was started before and only needs resuming; otherwise it is attached and
    // started.
    if (m_View.view()->player() == m_Player.get())
    {
        m_Player->resume();
        return;
    }
    m_View.setPlayer(m_Player.get());
    m_Player->playToView(m_View.view());
}

void MoviePlayerController::pause()
{
    // Withdraws the wish as well, so a movie that becomes ready later does not start by itself.
    m_PlayAsked = false;
    if (m_Player != nullptr)
        m_Player->pause();
}

void MoviePlayerController::stop()
{
    m_PlayAsked = false;
    // The view lets go of the player first, so that the frame lookup cannot reach one being
    // unloaded.
    m_View.setPlayer(nullptr);
    if (m_Player != nullptr)
    {
        m_Player->setDelegate(nullptr);
        m_Player->unloadPlayer();
        // stop may run inside the player's own call: it goes at the next turn.
        std::shared_ptr<VideoPlayer> player(std::move(m_Player));
        PostVideoMainQueueWork([player]() {});
    }
}

void MoviePlayerController::onPlayerReady()
{
    double width = 0.0, height = 0.0;
    m_Player->videoSize(width, height);
    // Source and media types are stored before the notifications go out, since the observer reads
    // them back from here.
    m_SourceType = IsMovieStreamURL(m_URL) ? kSourceTypeStreaming : kSourceTypeFile;
    // A 640 by 360 movie with an audio track gets both bits. With neither picture nor sound the
    // value is 0, on which the playback ends.
    m_MediaTypes = (width > 0.0 && height > 0.0 ? kMediaTypeVideo : 0) | (!m_Player->audioTrackVolumes().empty() ? kMediaTypeAudio : 0);
    Notify(kSourceTypeAvailable);
    Notify(kMediaTypesAvailable);
    if (m_MediaTypes & kMediaTypeVideo)
        Notify(kNaturalSizeAvailable);
    if (m_PlayAsked)
        play();
}

void MoviePlayerController::onPlayerDidFinishPlayingVideo()
{
    Notify(kPlaybackDidFinish);
}

void MoviePlayerController::onPlayerError(const VideoPlayerError*)
{
    // The platform ends the playback with the error as its reason.
    Notify(kPlaybackDidFinish);
}

MPVideoPlayback::MPVideoPlayback(const std::string& url, const float backgroundColor[4], int32_t controls, int32_t scaling, bool cancelOnTouch)
    : m_URL(url), m_ControlMode(controls), m_ScalingMode(scaling), m_CancelOnTouch(cancelOnTouch), m_Self(std::make_shared<MPVideoPlayback*>(this))
{
    for (int i = 0; i < 4; ++i)
        m_Background[i] = backgroundColor[i];
    NorvaPause(1);
    // Starting values; later changes arrive through viewDidLayoutSubviews.
    m_ViewBounds[0] = s_MovieScreenSize[0];
    m_ViewBounds[1] = s_MovieScreenSize[1];
    std::shared_ptr<MPVideoPlayback*> self = m_Self;
    PostVideoMainQueueWork([self]() {
        if (*self != nullptr)
            (*self)->actuallyStartTheMovie();
    });
}

MPVideoPlayback::~MPVideoPlayback()
{
    *m_Self = nullptr;
    if (!m_Finished)
        finish();
}

void MPVideoPlayback::actuallyStartTheMovie()
{
    if (m_Finished)
        return;
    m_MoviePlayer = MoviePlayerController::initWithContentURL(m_URL);
    // A movie player that cannot be made would leave the engine paused.
    if (m_MoviePlayer == nullptr)
    {
        WarningString(Format("The movie '%s' cannot be opened.", Shown(m_URL).c_str()));
        finish();
        return;
    }
    m_MoviePlayer->setBackgroundColor(m_Background);
    // May queue a notification before the observer below is set. That works because delivery waits
    // for a later turn.
    m_MoviePlayer->prepareToPlay();
    m_MoviePlayer->setControlStyle(m_ControlMode);
    m_MoviePlayer->setScalingMode(m_ScalingMode);
    m_MoviePlayer->observer = [this](MoviePlayerController::Notification notification) { OnNotification(notification); };
    m_ViewBounds[0] = s_MovieScreenSize[0];
    m_ViewBounds[1] = s_MovieScreenSize[1];
    if (m_CancelOnTouch)
    {
        m_CancelView = std::make_unique<CancelOnTouchView>([]() {
            if (MPVideoPlayback* current = CurrentMPMoviePlayback())
                current->finish();
        });
        m_MoviePlayer->view()->setCancelView(m_CancelView.get());
    }
    // Presented before the video is ready, so the background covers the game while the movie
    // opens. The AVKit route presents only when its player is ready.
    PresentMovieViewController(m_MoviePlayer->view());
}

void MPVideoPlayback::OnNotification(MoviePlayerController::Notification notification)
{
    // A notification can already be on its way when finish takes the player.
    if (m_MoviePlayer == nullptr)
        return;
    switch (notification)
    {
    case MoviePlayerController::kPlaybackDidFinish:
    case MoviePlayerController::kDidExitFullscreen: finish(); break;
    case MoviePlayerController::kSourceTypeAvailable:
        if (m_MoviePlayer->movieSourceType() == MoviePlayerController::kSourceTypeUnknown)
            finish();
        break;
    case MoviePlayerController::kMediaTypesAvailable:
        if (m_MoviePlayer->movieMediaTypes() == 0)
            finish();
        break;
    case MoviePlayerController::kNaturalSizeAvailable:
    {
        double width = 0.0, height = 0.0;
        m_MoviePlayer->naturalSize(width, height);
        // Only the default fit is widened to fill, judged against the latest view bounds.
        if (VideoPlayer::CheckScalingModeAspectFill(width, height, m_ViewBounds[0], m_ViewBounds[1]) &&
            m_MoviePlayer->scalingMode() == MoviePlayerController::kScalingModeAspectFit)
            m_MoviePlayer->setScalingMode(MoviePlayerController::kScalingModeAspectFill);
        break;
    }
    }
}

void MPVideoPlayback::viewDidLayoutSubviews(double width, double height)
{
    m_ViewBounds[0] = width;
    m_ViewBounds[1] = height;
}

void MPVideoPlayback::finish()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Finished = true;
    // Moved out first, so that a nested finish or a notification arriving during the teardown sees
    // no player.
    std::shared_ptr<MoviePlayerController> player(std::move(m_MoviePlayer));
    if (player != nullptr)
    {
        // The observer captures this playback, so it goes before the calls below.
        player->observer = nullptr;
        if (PresentedMovieViewController() == player->view())
            DismissMovieViewController(player->view());
        player->view()->setCancelView(nullptr);
        player->pause();
        // Hands the inner video player to the queue by itself; the controller follows with the
        // work posted below.
        player->stop();
    }
    // finish runs inside the controller's and the view's own calls: what
    // they are goes at the next turn, not under them.
    std::shared_ptr<CancelOnTouchView> cancelView(std::move(m_CancelView));
    std::shared_ptr<MPVideoPlayback> self;
    // As in the AVKit route, ownership passes to the queue, so this object and its lock outlive
    // the call.
    if (s_CurrentMPPlayback == this)
    {
        self.reset(s_CurrentMPPlayback);
        s_CurrentMPPlayback = nullptr;
    }
    if (player != nullptr || cancelView != nullptr || self != nullptr)
        PostVideoMainQueueWork([player, cancelView, self]() {});
    if (NorvaIsPaused())
        NorvaPause(0);
}

const CapturePreset& GetCapturePreset(int32_t index)
{
    // An index out of range gets preset 0, so the returned reference is always valid.
    return kPresets[index >= 0 && index < kCapturePresetCount ? index : 0];
}

int32_t PickCapturePreset(int32_t width, bool (*canSet)(int32_t index, void* context), void* context)
{
    int32_t best = -1;
    int64_t bestWidth = -10000;
    for (int32_t i = 0; i < kCapturePresetCount; ++i)
    {
        // Takes the nearest width that canSet accepts. For 1000 the distances are 648, 360, 280
        // and 920, so 1280 wins, or 640 if 1280 is refused. A tie keeps the earlier, smaller
        // preset: 496 is 144 from both 352 and 640 and gets 352.
        if (!(std::llabs(int64_t(width) - kPresets[i].width) < std::llabs(int64_t(width) - bestWidth)))
            continue;
        // Asked only about presets nearer than the best so far, not about all of them.
        if (canSet(i, context))
        {
            best = i;
            bestWidth = kPresets[i].width;
        }
    }
    if (best < 0)
        AssertString("Cannot pick capture preset");
    // Still -1 when no preset was accepted, so the caller has to test it before using it as an
    // index.
    return best;
}

int32_t PickFrameRateRange(float framesPerSecond, const std::vector<FrameRateRange>& ranges)
{
    int32_t best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        const FrameRateRange& range = ranges[i];
        // The distance is 0 inside a range and otherwise runs to its nearer end. For 60 frames,
        // ranges ending at 30 and 50 are 30 and 10 away, so the second wins. Equal distances keep
        // the earlier range.
        const float clamped = framesPerSecond > range.maximum ? range.maximum : framesPerSecond <= range.minimum ? range.minimum : framesPerSecond;
        const float distance = std::fabs(framesPerSecond - clamped);
        if (distance < bestDistance)
        {
            best = static_cast<int32_t>(i);
            bestDistance = distance;
        }
    }
    if (best < 0)
        AssertString("Cannot pick frame rate range");
    // -1 for an empty list, and for a NaN rate, which never compares as nearer.
    return best;
}

bool InitCameraCapture(int32_t, int32_t, float)
{
    // The arguments are ignored; callers learn from the false result that no capture will run.
    WarningString("Camera capture is not supported on this platform: there is no capture device.");
    return false;
}

void UpdateWebCamTextureFrame(void* nativeTexture, WebCamTextureRecord& record)
{
    record.nativeTexture = nativeTexture;
    record.updatedThisFrame = true;
    // The record is updated in either case, but the native texture can be tied to the record's
    // texture id only once a graphics device exists.
    if (IsGfxDeviceCreated())
    {
        TextureID id;
        id.m_ID = record.texture;
        GetGfxDevice().RegisterNativeTexture(id, nativeTexture);
    }
}

bool WebViewController::Load(const std::string& url)
{
    // The address comes from outside, so it is shortened and stripped of control characters as for
    // movies.
    WarningString(Format("A web view is not supported on this platform; '%s' is not shown.", Shown(url).c_str()));
    return false;
}

void WebViewController::Close()
{
    SetPlayerPause(0, true);
}
