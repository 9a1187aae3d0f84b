/*
 * Plays movies with FFmpeg decoding picture and sound, while a clock computed from the engine's
 * time says which frame is due. loadVideo probes the movie on a detached thread and posts the
 * outcome to the main queue, where prepareAsset builds the item and the clock and tells the
 * delegate. playToView and playToTexture then open a Reader, curFrameTexture decodes up to the
 * clock's time, and SoundTrack decodes separately for the mixer thread. RunVideoMainQueue has to
 * be called regularly, because load results and the end of a movie are delivered there.
 */
#include "Runtime/shell/VideoPlayer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <iterator>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/audio/AudioManager.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/player/loop/TimeSinceStartup.h"

namespace
{
// Times of frames in microseconds.
constexpr int32_t kVideoFrameTimescale = 1000000;
// Packets read without one frame coming out before the reader gives up.
constexpr int kMaximumPacketsPerFrame = 4096;
// How long opening a stream may take.
constexpr double kOpenTimeoutSeconds = 20.0;
// What the demuxers may read to learn the streams.
constexpr int64_t kProbeBytes = 8 * 1024 * 1024;
// The scaler's vector code stores whole blocks of pixels, past the end of a
// row: into a frame of packed rows it wrote beyond the last one (JPEG-range
// 4:2:0 frames of widths that are no multiple of 16 pixels). It fills rows
// padded to this many bytes, with spare bytes after them, and the frame's
// packed rows are copied out of them.
constexpr size_t kScalerRowAlignment = 64;
constexpr size_t kScalerSlack = 256;

// Never destroyed: work left in the queue at exit owns players, whose clocks
// leave the list as they go.
std::mutex& s_VideoQueueLock = *new std::mutex();
// s_VideoQueueLock guards this queue, which loading threads fill. s_VideoClocks has no lock, so
// clocks must be created, destroyed and checked on the one thread that runs RunVideoMainQueue.
std::deque<std::function<void()>>& s_VideoQueue = *new std::deque<std::function<void()>>();
std::vector<VideoPlayerClock*>& s_VideoClocks = *new std::vector<VideoPlayerClock*>();
bool s_AudioRouteChanged = false;
audiokit::System* s_VideoAudioSystem = nullptr;
bool s_VideoAudioSystemSet = false;

audiokit::System* VideoAudioSystem()
{
    if (s_VideoAudioSystemSet)
        return s_VideoAudioSystem;
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}

void QuietFFmpegOnce()
{
    // Errors are reported by the player in its own format; the libraries'
    // own lines would only repeat them.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string FFmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// FFmpeg keeps a pointer to this as long as a context is open, so it must live longer than the
// context. Reader and SoundTrack hold it as a member; ProbeMovie closes its context before its
// local one goes.
struct InterruptState
{
    std::shared_ptr<std::atomic<bool>> aborted;
    std::chrono::steady_clock::time_point deadline;
};

// FFmpeg polls this while it blocks, and a 1 makes the call in progress fail. Without an abort
// flag only the deadline counts, and time_point::max() never passes.
int InterruptOpen(void* opaque)
{
    const InterruptState* state = static_cast<const InterruptState*>(opaque);
    return (state->aborted && state->aborted->load()) || std::chrono::steady_clock::now() > state->deadline ? 1 : 0;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "file:///a/b%20c.avi" -> "/a/b c.avi"; false for a malformed one.
bool FilePathOfURL(const std::string& url, std::string& path)
{
    if (url.compare(0, 7, "file://") != 0)
        return false;
    size_t start = 7;
    // "file://localhost/..." names this machine as well.
    if (url.compare(start, 9, "localhost") == 0)
        start += 9;
    // Anything but a slash here would be another host's name or a relative path.
    if (start >= url.size() || url[start] != '/')
        return false;
    path.clear();
    for (size_t i = start; i < url.size(); ++i)
    {
        if (url[i] == '%')
        {
            // Both digits must lie inside the text, so a "%2" at the end fails. "%00" is refused
            // too, as a zero byte would cut the path short once it is passed on as a C string.
            const int high = i + 2 < url.size() ? HexValue(url[i + 1]) : -1;
            const int low = i + 2 < url.size() ? HexValue(url[i + 2]) : -1;
            if (high < 0 || low < 0 || (high == 0 && low == 0))
                return false;
            path.push_back(char(high * 16 + low));
            i += 2;
        }
        else if (url[i] == '?' || url[i] == '#')
            break;
        else
            path.push_back(url[i]);
    }
    return true;
}

// The scheme is compared as written, so it must be in lower case, and something must follow it. A
// blank or control character anywhere makes loadVideo return false.
bool IsStreamURL(const std::string& url)
{
    const bool http = url.compare(0, 7, "http://") == 0 && url.size() > 7;
    const bool https = url.compare(0, 8, "https://") == 0 && url.size() > 8;
    if (!http && !https)
        return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return false;
    return true;
}

// Opens the movie with only the protocols its URL needs: a file reads no
// network, a stream no local files (nested playlists included).
AVFormatContext* OpenMovieInput(const std::string& location, bool isFile, InterruptState* interrupt, std::string& error)
{
    QuietFFmpegOnce();
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr)
    {
        error = "Out of memory";
        return nullptr;
    }
    // Set before the open, so that connecting and probing can already be interrupted.
    context->interrupt_callback.callback = &InterruptOpen;
    context->interrupt_callback.opaque = interrupt;
    context->probesize = kProbeBytes;
    context->max_analyze_duration = 5 * int64_t(AV_TIME_BASE);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", isFile ? "file" : "http,https,tcp,tls", 0);
    // The prefix names the protocol outright, so a path with a colon in it is not taken for some
    // other one.
    const std::string name = isFile ? "file:" + location : location;
    int result = avformat_open_input(&context, name.c_str(), nullptr, &options);
    av_dict_free(&options);
    // avformat_open_input has already freed the context when it fails, so there is nothing to
    // close. After a failed avformat_find_stream_info the context is still open and is closed
    // here.
    if (result < 0)
    {
        error = "The movie could not be opened (" + FFmpegErrorText(result) + ")";
        return nullptr;
    }
    result = avformat_find_stream_info(context, nullptr);
    if (result < 0)
    {
        error = "The movie's tracks could not be read (" + FFmpegErrorText(result) + ")";
        avformat_close_input(&context);
        return nullptr;
    }
    return context;
}

bool IsBoundedVideoSize(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaximumVideoDimension && height <= kMaximumVideoDimension;
}
} // namespace

// ---- Main queue -------------------------------------------------------------------

void PostVideoMainQueueWork(std::function<void()> work)
{
    // Loading threads call this too. Work runs in the order it was posted, at the next
    // RunVideoMainQueue.
    std::lock_guard<std::mutex> lock(s_VideoQueueLock);
    s_VideoQueue.push_back(std::move(work));
}

// Runs the queued work first and the clocks' end checks after it, so a movie prepared in this turn
// is checked in it as well. Work queued by an item waits for the next turn, which keeps a chain of
// items from holding this one up. The count returned covers queued items, not clocks.
size_t RunVideoMainQueue()
{
    // Taken out of the queue first, as items may queue more; a turn with
    // nothing queued (most) allocates nothing.
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(s_VideoQueueLock);
        work.assign(std::make_move_iterator(s_VideoQueue.begin()), std::make_move_iterator(s_VideoQueue.end()));
        s_VideoQueue.clear();
    }
    const size_t count = work.size();
    for (std::function<void()>& item : work)
    {
        // Moved into a local so that whatever the item holds is released right after it ran, not
        // when the whole batch is done.
        std::function<void()> run = std::move(item);
        run();
    }
    // A clock's end can unload players (and their clocks) as it is told.
    const std::vector<VideoPlayerClock*> clocks = s_VideoClocks;
    for (VideoPlayerClock* clock : clocks)
        if (std::find(s_VideoClocks.begin(), s_VideoClocks.end(), clock) != s_VideoClocks.end())
            clock->CheckEnd();
    return count;
}

// Hands out the flag itself for others to set and clear. While it is true, curFrameTexture starts
// a clock that stands still.
bool& VideoAudioRouteChangedFlag()
{
    return s_AudioRouteChanged;
}

bool IsVideoFileURL(const std::string& url)
{
    std::string path;
    return FilePathOfURL(url, path);
}

// ---- What opening found -------------------------------------------------------------

struct VideoPlayer::Loaded
{
    std::string url;
    std::string location;
    bool isFile = false;
    bool failed = false;  // a key's status is failed
    VideoPlayerError error;
    bool playable = false;
    bool hasVideo = false;
    int32_t width = 0;
    int32_t height = 0;
    // Stays invalid when the movie tells no length; the clock then has no end.
    VideoTime duration = VideoTimeInvalid();
    size_t audioTracks = 0;
};

struct VideoPlayer::Item
{
    std::shared_ptr<const Loaded> asset;
    // 0 unknown, 1 ready to play, 2 failed.
    int32_t status = 1;
    // One entry per audio track, reported by audioTrackVolumes; what is heard follows m_Volume.
    std::vector<float> volumes;
};

namespace
{
void ProbeMovie(VideoPlayer::Loaded& loaded, const std::shared_ptr<std::atomic<bool>>& aborted);
}

// ---- The frame reader ---------------------------------------------------------------

// Decodes the first video track of a file in order, each frame as BGRA.
class VideoPlayer::Reader
{
public:
    // Calls go in the order Open, SetTimeRange, CanAddOutput, AddOutput, StartReading, then
    // CopyNextSampleBuffer until it gives null. Frames come out in kReading alone, and no state
    // leads back to it: reading goes forwards, and starting over takes a new reader.
    enum Status
    {
        kUnknown = 0,
        kReading = 1,
        kCompleted = 2,
        kFailed = 3,
        kCancelled = 4,
    };

    ~Reader() { Close(); }

    // False with the error when the file cannot be read.
    bool Open(const std::string& path, std::string& error)
    {
        m_Interrupt.deadline = std::chrono::steady_clock::time_point::max();
        m_Format = OpenMovieInput(path, true, &m_Interrupt, error);
        if (m_Format == nullptr)
            return false;
        // Negative when there is no video track. Open still succeeds then, and CanAddOutput says
        // no.
        m_Stream = av_find_best_stream(m_Format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        return true;
    }
    void SetTimeRange(const VideoTime& duration) { m_End = duration; }
    // The first video track has a decoder.
    bool CanAddOutput() const
    {
        return m_Format != nullptr && m_Stream >= 0 && avcodec_find_decoder(m_Format->streams[m_Stream]->codecpar->codec_id) != nullptr;
    }
    void AddOutput() { m_HasOutput = true; }
    bool StartReading()
    {
        if (!m_HasOutput || m_Format == nullptr)
            return Fail("The reader has no output");
        // The stream index is used unchecked from here on, so CanAddOutput must have said yes
        // before AddOutput is called.
        const AVStream* stream = m_Format->streams[m_Stream];
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!IsBoundedVideoSize(stream->codecpar->width, stream->codecpar->height))
            return Fail("The video track's size is out of range");
        m_Codec = avcodec_alloc_context3(codec);
        m_Packet = av_packet_alloc();
        m_Frame = av_frame_alloc();
        if (m_Codec == nullptr || m_Packet == nullptr || m_Frame == nullptr)
            return Fail("Out of memory");
        int result = avcodec_parameters_to_context(m_Codec, stream->codecpar);
        if (result >= 0)
        {
            m_Codec->thread_count = 1;
            result = avcodec_open2(m_Codec, codec, nullptr);
        }
        if (result < 0)
            return Fail("The video could not be decoded (" + FFmpegErrorText(result) + ")");
        m_Status = kReading;
        return true;
    }
    int32_t status() const { return m_Status; }
    const std::string& error() const { return m_Error; }
    void CancelReading()
    {
        if (m_Status == kReading || m_Status == kUnknown)
            m_Status = kCancelled;
    }

    // The next frame, or null at the end (completed) or on an error (failed).
    std::shared_ptr<VideoSampleBuffer> CopyNextSampleBuffer()
    {
        // A finished frame is taken first, and a packet is fed only when the decoder asks for more
        // (EAGAIN), so its input is not full when the packet is sent. One packet may give no frame
        // or several, hence the loop.
        int packets = 0;
        while (m_Status == kReading)
        {
            const int received = avcodec_receive_frame(m_Codec, m_Frame);
            if (received >= 0)
            {
                std::shared_ptr<VideoSampleBuffer> sample = Convert();
                av_frame_unref(m_Frame);
                if (sample == nullptr || m_Status != kReading)
                    return nullptr;
                // A frame exactly at the end still comes out; the first one past it completes the
                // reading. An invalid end sets no bound.
                if ((m_End.flags & kVideoTimeValid) != 0 && VideoTimeCompare(sample->presentationTime, m_End) > 0)
                {
                    m_Status = kCompleted;
                    return nullptr;
                }
                return sample;
            }
            if (received == AVERROR_EOF)
            {
                m_Status = kCompleted;
                return nullptr;
            }
            if (received != AVERROR(EAGAIN))
            {
                Fail("A frame could not be decoded (" + FFmpegErrorText(received) + ")");
                return nullptr;
            }
            // After the drain there is no input left to give, so a decoder that still asks for
            // some is taken to be at its end.
            if (m_Draining)
            {
                m_Status = kCompleted;
                return nullptr;
            }
            // Packets of other tracks count as well. The count starts anew with each call, so what
            // is bounded is the gap between two frames, not the length of the movie.
            if (++packets > kMaximumPacketsPerFrame)
            {
                Fail("The video track gives no frames");
                return nullptr;
            }
            // Any negative answer is treated as the end of the file, a read error included.
            const int read = av_read_frame(m_Format, m_Packet);
            if (read < 0)
            {
                // The end of the file: the decoder gives what it still holds.
                m_Draining = true;
                avcodec_send_packet(m_Codec, nullptr);
                continue;
            }
            if (m_Packet->stream_index == m_Stream)
            {
                const int sent = avcodec_send_packet(m_Codec, m_Packet);
                // A damaged packet is skipped, as players do; the bound
                // above ends a file made of nothing else.
                (void)sent;
            }
            av_packet_unref(m_Packet);
        }
        return nullptr;
    }

private:
    bool Fail(const std::string& error)
    {
        m_Error = error;
        m_Status = kFailed;
        return false;
    }

    // Turns m_Frame into a sample with pixels of its own, so the caller can keep it while the
    // decoder reuses the frame.
    std::shared_ptr<VideoSampleBuffer> Convert()
    {
        const int width = m_Frame->width, height = m_Frame->height;
        if (!IsBoundedVideoSize(width, height))
        {
            Fail("A frame's size is out of range");
            return nullptr;
        }
        // The scaler is reused while size and pixel format stay the same and rebuilt when a frame
        // changes them in mid-movie.
        m_Scaler = sws_getCachedContext(m_Scaler, width, height, AVPixelFormat(m_Frame->format), width, height, AV_PIX_FMT_BGRA,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr);
        std::shared_ptr<VideoPixelBuffer> image = CreateVideoPixelBuffer(width, height);
        if (m_Scaler == nullptr || image == nullptr)
        {
            Fail("A frame could not be converted");
            return nullptr;
        }
        const size_t rowBytes = size_t(width) * 4;
        // Rounds a row up to a multiple of 64: a width of 100 gives 400 bytes and a stride of 448.
        // With a height of 50 the buffer is 448 * 50 + 256 = 22656 bytes.
        const size_t stride = (rowBytes + kScalerRowAlignment - 1) / kScalerRowAlignment * kScalerRowAlignment;
        m_Scaled.resize(stride * size_t(height) + kScalerSlack);
        uint8_t* planes[4] = {m_Scaled.data(), nullptr, nullptr, nullptr};
        int strides[4] = {int(stride), 0, 0, 0};
        sws_scale(m_Scaler, m_Frame->data, m_Frame->linesize, 0, height, planes, strides);
        for (int y = 0; y < height; ++y)
            std::memcpy(image->bgra.data() + rowBytes * size_t(y), m_Scaled.data() + stride * size_t(y), rowBytes);
        auto sample = std::make_shared<VideoSampleBuffer>();
        sample->image = std::move(image);
        const AVStream* stream = m_Format->streams[m_Stream];
        // A frame without a timestamp is placed one tick after the last one, or at 0 if it is the
        // first. m_LastPts keeps the value from before the start time is taken off, so both stay
        // in the stream's own count.
        int64_t pts = m_Frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = m_LastPts == AV_NOPTS_VALUE ? 0 : m_LastPts + 1;
        m_LastPts = pts;
        // Makes a track with a late start begin at 0, as the clock does. With a time base of
        // 1/90000, a start of 9000 and a timestamp of 12003, 3003 ticks remain, which become 33367
        // microseconds.
        if (stream->start_time != AV_NOPTS_VALUE && pts >= stream->start_time)
            pts -= stream->start_time;
        sample->presentationTime.value = av_rescale_q(pts, stream->time_base, AVRational{1, kVideoFrameTimescale});
        sample->presentationTime.timescale = kVideoFrameTimescale;
        return sample;
    }

    // These free functions accept null, so a reader that failed half way is closed by the same
    // path as a complete one.
    void Close()
    {
        sws_freeContext(m_Scaler);
        m_Scaler = nullptr;
        av_frame_free(&m_Frame);
        av_packet_free(&m_Packet);
        avcodec_free_context(&m_Codec);
        if (m_Format != nullptr)
            avformat_close_input(&m_Format);
    }

    InterruptState m_Interrupt;
    AVFormatContext* m_Format = nullptr;
    AVCodecContext* m_Codec = nullptr;
    AVPacket* m_Packet = nullptr;
    AVFrame* m_Frame = nullptr;
    SwsContext* m_Scaler = nullptr;
    std::vector<uint8_t> m_Scaled;
    int m_Stream = -1;
    int32_t m_Status = kUnknown;
    bool m_HasOutput = false;
    bool m_Draining = false;
    int64_t m_LastPts = AV_NOPTS_VALUE;
    VideoTime m_End = VideoTimeInvalid();
    std::string m_Error;
};

// ---- The movie's sound ------------------------------------------------------------------

// The first audio track of a movie file, decoded on the audio kit's mixer
// thread as its stream plays: 16-bit stereo at the track's own rate.
class VideoPlayer::SoundTrack
{
public:
    // Null when the file has no track the kit can play (or there is no kit).
    static std::unique_ptr<SoundTrack> Open(const Loaded& asset, double startSeconds, float volume)
    {
        audiokit::System* system = VideoAudioSystem();
        if (system == nullptr || !asset.isFile || asset.audioTracks == 0)
            return nullptr;
        std::unique_ptr<SoundTrack> track(new SoundTrack());
        if (!track->OpenDecoder(asset.location, startSeconds))
            return nullptr;
        // The stream's length bounds what the kit asks for: the rest of the
        // movie, and a little more for a duration rounded down.
        const double endSeconds = (asset.duration.flags & kVideoTimeValid) != 0 ? VideoTimeSeconds(asset.duration) : 3600.0;
        // A 10 second movie started at 4 seconds gives 6.5 seconds; at 48000 Hz and 4 bytes per
        // stereo pair that is 1248000 bytes. The upper bound keeps the figure within 31 bits, and
        // the mask below cuts it to whole pairs. A movie of unknown length is treated as an hour
        // long.
        const double seconds = std::max(0.1, endSeconds - startSeconds + 0.5);
        const double bytes = std::min(seconds * double(track->m_Rate) * 4.0, double(0x7fffff00));
        audiokit::CreateSoundExInfo info{};
        info.cbsize = sizeof(info);
        info.length = unsigned(bytes) & ~3u;
        info.numchannels = 2;
        info.defaultfrequency = track->m_Rate;
        info.format = audiokit::SOUND_FORMAT_PCM16;
        info.decodebuffersize = 1024;
        info.pcmreadcallback = &SoundTrack::Read;
        // The callback finds its track through this pointer, which holds because the object behind
        // the unique_ptr never moves.
        info.userdata = track.get();
        const audiokit::Mode mode = audiokit::MODE_OPENUSER | audiokit::MODE_CREATESTREAM | audiokit::MODE_LOOP_OFF;
        if (system->createSound(nullptr, mode, &info, &track->m_Sound) != audiokit::OK || track->m_Sound == nullptr)
        {
            track->m_Sound = nullptr;
            return nullptr;
        }
        // Started paused so that the volume is in place before anything is heard. If no channel is
        // given, the track stays silent and its setters do nothing.
        if (system->playSound(audiokit::CHANNEL_FREE, track->m_Sound, true, &track->m_Channel) != audiokit::OK)
            track->m_Channel = nullptr;
        if (track->m_Channel != nullptr)
        {
            track->m_Channel->setVolume(volume);
            track->m_Channel->setPaused(false);
        }
        return track;
    }

    ~SoundTrack()
    {
        // Releasing the sound stops its channel first; the mixer reads no
        // more of it afterwards, so the decoder can go.
        if (m_Sound != nullptr)
            m_Sound->release();
        swr_free(&m_Resampler);
        av_frame_free(&m_Frame);
        av_packet_free(&m_Packet);
        avcodec_free_context(&m_Codec);
        if (m_Format != nullptr)
            avformat_close_input(&m_Format);
    }

    void SetPaused(bool paused)
    {
        if (m_Channel != nullptr)
            m_Channel->setPaused(paused);
    }
    void SetVolume(float volume)
    {
        if (m_Channel != nullptr)
            m_Channel->setVolume(volume);
    }

private:
    SoundTrack() = default;

    bool OpenDecoder(const std::string& path, double startSeconds)
    {
        m_Interrupt.deadline = std::chrono::steady_clock::time_point::max();
        std::string error;
        m_Format = OpenMovieInput(path, true, &m_Interrupt, error);
        if (m_Format == nullptr)
            return false;
        m_Stream = av_find_best_stream(m_Format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (m_Stream < 0)
            return false;
        const AVCodecParameters* parameters = m_Format->streams[m_Stream]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        m_Rate = parameters->sample_rate;
        // Rates from 8000 to 192000 Hz with one to eight channels are accepted; with anything else
        // the movie plays without sound.
        if (codec == nullptr || m_Rate < 8000 || m_Rate > 192000 || parameters->ch_layout.nb_channels < 1 ||
            parameters->ch_layout.nb_channels > 8)
            return false;
        m_Codec = avcodec_alloc_context3(codec);
        m_Packet = av_packet_alloc();
        m_Frame = av_frame_alloc();
        if (m_Codec == nullptr || m_Packet == nullptr || m_Frame == nullptr || avcodec_parameters_to_context(m_Codec, parameters) < 0)
            return false;
        m_Codec->thread_count = 1;
        // The kit's sound and the resampler are both set up for the rate the file states. A
        // decoder that settled on another would be heard at the wrong speed.
        if (avcodec_open2(m_Codec, codec, nullptr) < 0 || m_Codec->sample_rate != m_Rate)
            return false;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // The rate is the same on both sides, so only sample format and channel layout are
        // converted. That is why Convert can count what it skips in input samples.
        if (swr_alloc_set_opts2(&m_Resampler, &stereo, AV_SAMPLE_FMT_S16, m_Rate, &m_Codec->ch_layout, m_Codec->sample_fmt, m_Rate, 0,
                                nullptr) < 0 ||
            swr_init(m_Resampler) < 0)
            return false;
        if (startSeconds > 0.0)
        {
            // With stream -1 the time is given in AV_TIME_BASE units. The seek aims at or before
            // the wanted place, and m_SkipUntil then makes Convert drop what lies in between.
            av_seek_frame(m_Format, -1, int64_t(startSeconds * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD);
            m_SkipUntil = startSeconds;
        }
        return true;
    }

    static audiokit::Result Read(audiokit::Sound* sound, void* data, unsigned length)
    {
        void* user = nullptr;
        sound->getUserData(&user);
        // The kit counts bytes, Fill counts 16-bit values: 4096 bytes are 2048 values, or 1024
        // stereo pairs.
        if (user != nullptr)
            static_cast<SoundTrack*>(user)->Fill(static_cast<int16_t*>(data), length / sizeof(int16_t));
        return audiokit::OK;
    }

    // Mixer thread: what the kit asks for, silence past the end.
    void Fill(int16_t* out, size_t samples)
    {
        // Copies out of m_Pending and decodes again once that is used up. A remainder serves the
        // next call, so the decoder's frames and the kit's requests need not match in size.
        size_t written = 0;
        while (written < samples)
        {
            if (m_PendingAt == m_Pending.size() && !DecodeMore())
                break;
            const size_t take = std::min(samples - written, m_Pending.size() - m_PendingAt);
            std::copy_n(m_Pending.data() + m_PendingAt, take, out + written);
            m_PendingAt += take;
            written += take;
        }
        std::fill(out + written, out + samples, int16_t(0));
    }

    // Refills m_Pending from the next frame that has something to play. False is final: m_Ended is
    // set whenever nothing was found, so later calls return at once and Fill writes silence.
    bool DecodeMore()
    {
        m_Pending.clear();
        m_PendingAt = 0;
        // Each turn counts, whether it took a frame or a packet, so the mixer thread is not kept
        // here without limit.
        for (int packets = 0; !m_Ended && packets < kMaximumPacketsPerFrame; ++packets)
        {
            const int received = avcodec_receive_frame(m_Codec, m_Frame);
            if (received >= 0)
            {
                const bool kept = Convert();
                av_frame_unref(m_Frame);
                if (kept)
                    return true;
                continue;
            }
            if (received != AVERROR(EAGAIN) || m_Draining)
            {
                m_Ended = true;
                break;
            }
            if (av_read_frame(m_Format, m_Packet) < 0)
            {
                m_Draining = true;
                avcodec_send_packet(m_Codec, nullptr);
                continue;
            }
            if (m_Packet->stream_index == m_Stream)
                avcodec_send_packet(m_Codec, m_Packet);
            av_packet_unref(m_Packet);
        }
        m_Ended = m_Ended || m_Pending.empty();
        return false;
    }

    // False when the frame lies before the start and is dropped whole.
    bool Convert()
    {
        const AVStream* stream = m_Format->streams[m_Stream];
        const int64_t pts = m_Frame->best_effort_timestamp;
        // A frame without a timestamp is taken to lie exactly at the start, so nothing of it is
        // skipped.
        const double time = pts == AV_NOPTS_VALUE ? m_SkipUntil : double(pts) * av_q2d(stream->time_base);
        const int count = m_Frame->nb_samples;
        if (count <= 0 || count > 1 << 20)
            return false;
        int skip = 0;
        if (time < m_SkipUntil)
        {
            // With a start of 2 seconds, a frame at 1.984375 seconds and a rate of 48000 Hz, 750
            // samples are skipped; of a frame of 1024 the last 274 are heard.
            skip = int(std::min<double>(count, std::ceil((m_SkipUntil - time) * m_Rate)));
            if (skip >= count)
                return false;
        }
        // An upper bound that includes what the resampler still holds; the buffer is cut to the
        // real count after the conversion.
        const int capacity = swr_get_out_samples(m_Resampler, count);
        if (capacity <= 0)
            return false;
        m_Pending.resize(size_t(capacity) * 2);
        uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(m_Pending.data())};
        const int converted = swr_convert(m_Resampler, planes, capacity, const_cast<const uint8_t**>(m_Frame->extended_data), count);
        if (converted <= skip)
        {
            m_Pending.clear();
            return false;
        }
        m_Pending.resize(size_t(converted) * 2);
        m_PendingAt = size_t(skip) * 2;
        // The start has been reached, so later frames are no longer trimmed against it.
        m_SkipUntil = 0.0;
        return true;
    }

    InterruptState m_Interrupt;
    AVFormatContext* m_Format = nullptr;
    AVCodecContext* m_Codec = nullptr;
    AVPacket* m_Packet = nullptr;
    AVFrame* m_Frame = nullptr;
    SwrContext* m_Resampler = nullptr;
    int m_Stream = -1;
    int m_Rate = 0;
    double m_SkipUntil = 0.0;
    bool m_Draining = false;
    bool m_Ended = false;
    std::vector<int16_t> m_Pending;
    size_t m_PendingAt = 0;
    audiokit::Sound* m_Sound = nullptr;
    audiokit::Channel* m_Channel = nullptr;
};

// Null hands the choice back to the audio manager. Tracks already open stay with the system they
// were created on.
void SetVideoAudioSystem(audiokit::System* system)
{
    s_VideoAudioSystem = system;
    s_VideoAudioSystemSet = system != nullptr;
}

namespace
{
// Runs on the loading thread and writes to nothing but loaded. One deadline, 20 seconds from the
// start, covers opening and probing together.
void ProbeMovie(VideoPlayer::Loaded& loaded, const std::shared_ptr<std::atomic<bool>>& aborted)
{
    InterruptState interrupt;
    interrupt.aborted = aborted;
    interrupt.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(kOpenTimeoutSeconds * 1000.0));
    std::string error;
    AVFormatContext* context = OpenMovieInput(loaded.location, loaded.isFile, &interrupt, error);
    if (context == nullptr)
    {
        loaded.failed = true;
        loaded.error.localizedDescription = error;
        return;
    }
    bool decodable = false;
    for (unsigned i = 0; i < context->nb_streams; ++i)
    {
        const AVCodecParameters* parameters = context->streams[i]->codecpar;
        const bool known = avcodec_find_decoder(parameters->codec_id) != nullptr;
        // Only the first video track counts: later ones neither change the size nor make the movie
        // playable. A decodable audio track is enough by itself to make it playable.
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && !loaded.hasVideo)
        {
            if (!IsBoundedVideoSize(parameters->width, parameters->height))
            {
                loaded.failed = true;
                loaded.error.localizedDescription = "The movie's video has no usable size (" + std::to_string(parameters->width) + "x" +
                                                    std::to_string(parameters->height) + " pixels; at most " +
                                                    std::to_string(kMaximumVideoDimension) + " in each direction)";
                avformat_close_input(&context);
                return;
            }
            loaded.hasVideo = true;
            loaded.width = parameters->width;
            loaded.height = parameters->height;
            decodable = decodable || known;
        }
        else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO)
        {
            ++loaded.audioTracks;
            decodable = decodable || known;
        }
    }
    loaded.playable = decodable;
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
    {
        loaded.duration.value = av_rescale_q(context->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, kVideoFrameTimescale});
        loaded.duration.timescale = kVideoFrameTimescale;
        loaded.duration.flags = kVideoTimeValid;
    }
    avformat_close_input(&context);
}
} // namespace

// ---- The clock --------------------------------------------------------------------------

VideoPlayerClock::VideoPlayerClock()
{
    s_VideoClocks.push_back(this);
}

VideoPlayerClock::~VideoPlayerClock()
{
    s_VideoClocks.erase(std::remove(s_VideoClocks.begin(), s_VideoClocks.end(), this), s_VideoClocks.end());
}

// Infinite when the length is unknown, so positions have no upper bound and CheckEnd never fires.
double VideoPlayerClock::ItemEndSeconds() const
{
    if (m_CurrentItem == nullptr || (m_CurrentItem->asset->duration.flags & kVideoTimeValid) == 0)
        return std::numeric_limits<double>::infinity();
    return VideoTimeSeconds(m_CurrentItem->asset->duration);
}

double VideoPlayerClock::currentTimeSeconds() const
{
    if (m_CurrentItem == nullptr)
        return 0.0;
    // Nothing ticks: the position is worked out on demand from the last change. With a base of 10
    // seconds and a rate of 2, it reads 16 three seconds later.
    const double now = m_BaseSeconds + (GetTimeSinceStartup() - m_BaseClock) * double(m_Rate);
    return std::clamp(now, 0.0, ItemEndSeconds());
}

VideoTime VideoPlayerClock::currentTime() const
{
    return VideoTimeFromSeconds(currentTimeSeconds(), kVideoFrameTimescale);
}

void VideoPlayerClock::setRate(float rate)
{
    // Rates run from 0, which stands still, to 4; NaN and infinities stop the clock.
    const float clamped = std::isfinite(rate) ? std::clamp(rate, 0.0f, 4.0f) : 0.0f;
    // The position is taken with the old base and rate before either is replaced. In any other
    // order the new rate would also apply to time already passed.
    m_BaseSeconds = currentTimeSeconds();
    m_BaseClock = GetTimeSinceStartup();
    m_Rate = clamped;
}

void VideoPlayerClock::seekToTime(const VideoTime& time)
{
    // The rate is kept, so a running clock goes on from the new place and a stopped one stays
    // stopped. Clearing m_EndReported lets the end be told again.
    m_BaseSeconds = std::clamp(VideoTimeSeconds(time), 0.0, ItemEndSeconds());
    m_BaseClock = GetTimeSinceStartup();
    m_EndReported = false;
}

void VideoPlayerClock::CheckEnd()
{
    if (m_EndReported || m_Rate == 0.0f || m_CurrentItem == nullptr || currentTimeSeconds() < ItemEndSeconds())
        return;
    // At the end the player stops there, as a player does by default.
    m_EndReported = true;
    setRate(0.0f);
    // Told last: the delegate may unload the player and this clock with it, so no member is used
    // afterwards.
    if (m_Owner != nullptr)
        m_Owner->playerItemDidReachEnd();
}

// ---- The player ---------------------------------------------------------------------------

VideoPlayer::VideoPlayer() : m_Self(std::make_shared<VideoPlayer*>(this))
{
    _duration = VideoTimeZero();
}

VideoPlayer::~VideoPlayer()
{
    *m_Self = nullptr;
    unloadPlayer();
}

bool VideoPlayer::CanPlayToTexture(const std::string& url)
{
    return IsVideoFileURL(url);
}

// True when the picture has the screen's shape, up to rounding. Video of 1920 by 1080 on a 1280 by
// 720 screen gives a factor of 1 and true; on 1024 by 768 the factor is 4/3, the width comes to
// 2560, and the answer is false.
bool VideoPlayer::CheckScalingModeAspectFill(double videoWidth, double videoHeight, double screenWidth, double screenHeight)
{
    const double screenAspect = screenWidth / screenHeight;
    const double videoAspect = videoWidth / videoHeight;
    const float width = std::ceil(static_cast<float>(videoWidth * videoAspect / screenAspect));
    const float height = std::ceil(static_cast<float>(videoHeight * videoAspect / screenAspect));
    return width == static_cast<float>(videoWidth) && height == static_cast<float>(videoHeight);
}

double VideoPlayer::durationSeconds() const
{
    return (_duration.flags & kVideoTimeValid) != 0 ? VideoTimeSeconds(_duration) : 0.0;
}

// True means only that opening has begun; success or failure reaches the delegate later. False is
// for an address that is neither a file nor a stream, and nothing is reported for it.
bool VideoPlayer::loadVideo(const std::string& url)
{
    auto loaded = std::make_shared<Loaded>();
    loaded->url = url;
    if (FilePathOfURL(url, loaded->location))
        loaded->isFile = true;
    else if (IsStreamURL(url))
        loaded->location = url;
    else
        return false;
    // Opening reads the file (or the network): off the main thread, with
    // the result handed back to it.
    std::shared_ptr<VideoPlayer*> self = m_Self;
    // The flag stops the probe early, while the shared m_Self cell decides whether its result
    // still has a taker. The thread only carries the cell along; it is read on the main queue.
    auto aborted = std::make_shared<std::atomic<bool>>(false);
    m_Aborts.push_back(aborted);
    std::thread([loaded, self, aborted]() {
        ProbeMovie(*loaded, aborted);
        PostVideoMainQueueWork([loaded, self]() {
            if (*self != nullptr)
                (*self)->prepareAsset(loaded);
        });
    }).detach();
    return true;
}

void VideoPlayer::prepareAsset(const std::shared_ptr<Loaded>& loaded)
{
    // Both refusals return before the item is touched, so a movie loaded earlier stays in place.
    if (loaded->failed)
    {
        reportError(loaded->error, "prepareAsset");
        return;
    }
    if (!loaded->playable)
    {
        reportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }
    _playerItem.reset();
    auto item = std::make_shared<Item>();
    item->asset = loaded;
    item->volumes.assign(loaded->audioTracks, 1.0f);
    _playerItem = item;
    observeStatus();
    // The delegate may have unloaded the player as it heard of it.
    if (_playerItem != item)
        return;
    if (_player == nullptr)
    {
        // The clock is made once and serves later movies too, until unloading; only its item
        // changes.
        _player = std::make_unique<VideoPlayerClock>();
        _player->m_Owner = this;
        _player->m_CurrentItem = item;
        observeCurrentItem();
        if (_playerItem != item || _player == nullptr)
            return;
    }
    // A different movie replaces the one the clock had. The clock keeps its rate, so a running
    // player goes straight on with the new movie from 0.
    if (_player->m_CurrentItem != item)
    {
        _player->m_CurrentItem = item;
        _player->seekToTime(VideoTimeZero());
        // The new movie's sound, where a movie was playing.
        RestartSound();
        observeCurrentItem();
    }
    else
        _player->seekToTime(VideoTimeZero());
}

void VideoPlayer::observeStatus()
{
    if (_playerItem == nullptr)
        return;
    if (_playerItem->status == 1)
    {
        const Loaded& asset = *_playerItem->asset;
        if (asset.hasVideo)
        {
            _videoSize[0] = asset.width;
            _videoSize[1] = asset.height;
        }
        _duration = asset.duration;
        _assetReady = true;
        becomeReadyIfBoth();
    }
    else if (_playerItem->status == 2)
        reportErrorWithString("The item failed", "prepareAsset");
}

void VideoPlayer::observeCurrentItem()
{
    if (_player == nullptr || _player->m_CurrentItem == nullptr)
        return;
    _itemReady = true;
    becomeReadyIfBoth();
}

// Asset and item become ready separately. Once both flags are set, each further call tells the
// delegate again, so a replaced movie is announced from observeStatus and once more from
// observeCurrentItem.
void VideoPlayer::becomeReadyIfBoth()
{
    if (!_itemReady || !_assetReady)
        return;
    _playerReady = true;
    if (m_Delegate != nullptr)
        m_Delegate->onPlayerReady();
}

bool VideoPlayer::playToView(VideoPlayerView* view)
{
    if (!_playerReady || view == nullptr)
        return false;
    view->setPlayer(this);
    m_View = view;
    // The view draws the player's frames, so it reads them as a texture does.
    if (!prepareReader())
        return false;
    _lastFrameTimestamp = VideoTimeZero();
    _curFrameTimestamp = VideoTimeZero();
    StartClock();
    return true;
}

bool VideoPlayer::playToTexture()
{
    if (!_playerReady || !prepareReader())
        return false;
    _lastFrameTimestamp = VideoTimeZero();
    _curFrameTimestamp = VideoTimeZero();
    StartClock();
    return true;
}

// Opens no reader: this starts the clock and the sound, and curFrameTexture gives 0 unless a
// reader was opened earlier.
bool VideoPlayer::playVideoPlayer()
{
    if (!_playerReady)
        return false;
    _lastFrameTimestamp = VideoTimeZero();
    _curFrameTimestamp = VideoTimeZero();
    StartClock();
    return true;
}

// Opens a fresh reader at the start of the movie. The old one is dropped first, so after a failure
// there is no reader, and the new one is stored only once it is reading.
bool VideoPlayer::prepareReader()
{
    if (!_playerReady || _playerItem == nullptr)
        return false;
    cleanupAssetReader();
    const Loaded& asset = *_playerItem->asset;
    if (!asset.isFile)
    {
        reportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    auto reader = std::make_unique<Reader>();
    std::string error;
    if (!reader->Open(asset.location, error))
    {
        VideoPlayerError failure;
        failure.localizedDescription = error;
        reportError(failure, "prepareReader");
    }
    reader->SetTimeRange(_duration);
    if (!reader->CanAddOutput())
    {
        reportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    reader->AddOutput();
    if (!reader->StartReading())
    {
        VideoPlayerError failure;
        failure.localizedDescription = reader->error();
        reportError(failure, "prepareReader");
        return false;
    }
    _reader = std::move(reader);
    cleanupCVTextureCache();
    InitVideoSampling(&_videoSampling);
    return true;
}

bool VideoPlayer::isPlaying() const
{
    return _playerReady && _player != nullptr && _player->rate() != 0.0f;
}

// Callers check _playerReady first, which implies a clock: _itemReady is set only when one exists,
// and unloading clears both.
void VideoPlayer::StartClock()
{
    _player->play();
    RestartSound();
}

// The old track goes first, so two are never heard together. While the clock stands still no new
// one is opened; resume does that, at the position the clock has by then.
void VideoPlayer::RestartSound()
{
    m_Sound.reset();
    if (_player != nullptr && _playerItem != nullptr && _player->rate() != 0.0f)
        m_Sound = SoundTrack::Open(*_playerItem->asset, _player->currentTimeSeconds(), m_Volume);
}

void VideoPlayer::pause()
{
    if (_playerReady && _player != nullptr && _player->rate() != 0.0f)
    {
        _player->pauseClock();
        if (m_Sound != nullptr)
            m_Sound->SetPaused(true);
    }
}

void VideoPlayer::resume()
{
    if (_playerReady && _player != nullptr && _player->rate() == 0.0f)
    {
        _player->play();
        // A seek made while paused leaves no track, so one is opened at the new position.
        // Otherwise the paused track goes on where it stopped.
        if (m_Sound != nullptr)
            m_Sound->SetPaused(false);
        else
            RestartSound();
    }
}

void VideoPlayer::rewind()
{
    if (_player != nullptr)
    {
        _player->seekToTime(VideoTimeZero());
        RestartSound();
    }
}

void VideoPlayer::seekTo(float seconds)
{
    if (_player != nullptr)
    {
        // A timescale of 1 holds whole seconds; seekToTimestamp takes finer positions.
        _player->seekToTime(VideoTimeFromSeconds(seconds, 1));
        RestartSound();
    }
}

void VideoPlayer::seekToTimestamp(const VideoTime& time)
{
    if (_player != nullptr)
    {
        _player->seekToTime(time);
        RestartSound();
    }
    _lastFrameTimestamp = time;
    _curFrameTimestamp = time;
}

// Gives the texture for the clock's present time: the previous one again while no newer frame is
// due, and 0 without a reader or when the reader runs out during the call.
uintptr_t VideoPlayer::curFrameTexture()
{
    if (_reader == nullptr)
        return 0;
    uintptr_t result = LastSampledVideoTexture(&_videoSampling);
    const VideoTime now = _player != nullptr ? _player->currentTime() : VideoTimeZero();
    if (s_AudioRouteChanged && _player != nullptr && _player->rate() == 0.0f)
        _player->setRate(1.0f);
    // Asking again at the same clock time, as with a paused player, costs no decoding.
    if (VideoTimeCompare(now, _curTime) == 0 || _reader->status() != Reader::kReading)
        return result;
    _curTime = now;
    // Decodes until a frame lies past the clock and shows that one, dropping those before it. With
    // frames every 40000 microseconds and the clock at 100000, it reads 0, 40000, 80000 and 120000
    // and shows the last. At 110000 nothing more is read and the texture stays.
    while (_reader->status() == Reader::kReading)
    {
        if (VideoTimeCompare(_curFrameTimestamp, _curTime) > 0)
            break;
        _cmSampleBuffer.reset();
        _cmSampleBuffer = _reader->CopyNextSampleBuffer();
        if (_cmSampleBuffer == nullptr)
        {
            cleanupCVTextureCache();
            return 0;
        }
        ++m_SamplesRead;
        _curFrameTimestamp = _cmSampleBuffer->presentationTime;
    }
    if (VideoTimeCompare(_lastFrameTimestamp, _curFrameTimestamp) >= 0)
        return result;
    _lastFrameTimestamp = _curFrameTimestamp;
    int32_t width = 0, height = 0;
    const uintptr_t texture = SampleVideoBuffer(&_videoSampling, _cmSampleBuffer.get(), &width, &height);
    _videoSize[0] = width;
    _videoSize[1] = height;
    return texture;
}

// The volume outlives the track it is set on: RestartSound passes m_Volume to each new one.
bool VideoPlayer::setAudioVolume(float volume)
{
    if (!_playerReady || _playerItem == nullptr)
        return false;
    for (float& track : _playerItem->volumes)
        track = volume;
    // The one track played is the first one.
    m_Volume = volume;
    if (m_Sound != nullptr)
        m_Sound->SetVolume(volume);
    return true;
}

std::vector<float> VideoPlayer::audioTrackVolumes() const
{
    return _playerItem != nullptr ? _playerItem->volumes : std::vector<float>();
}

std::string VideoPlayer::currentItemURL() const
{
    return _player != nullptr && _player->m_CurrentItem != nullptr ? _player->m_CurrentItem->asset->url : std::string();
}

void VideoPlayer::reportError(const VideoPlayerError& error, const char* category)
{
    PrintConsole("[%s]Error: %s\n", category, error.localizedDescription.c_str());
    if (!error.localizedFailureReason.empty())
        PrintConsole("%s\n", error.localizedFailureReason.c_str());
    if (m_Delegate != nullptr)
        m_Delegate->onPlayerError(&error);
}

// The delegate gets null here, unlike in reportError, so it must cope without an error object.
void VideoPlayer::reportErrorWithString(const char* text, const char* category)
{
    PrintConsole("[%s]Error: %s\n", category, text);
    if (m_Delegate != nullptr)
        m_Delegate->onPlayerError(nullptr);
}

void VideoPlayer::playerItemDidReachEnd()
{
    if (m_Delegate != nullptr)
        m_Delegate->onPlayerDidFinishPlayingVideo();
}

void VideoPlayer::cleanupCVTextureCache()
{
    _cmSampleBuffer.reset();
    ReleaseVideoSampling(&_videoSampling);
}

void VideoPlayer::cleanupAssetReader()
{
    if (_reader != nullptr)
        _reader->CancelReading();
    _reader.reset();
}

void VideoPlayer::cleanupPlayer()
{
    m_Sound.reset();
    if (_player != nullptr)
    {
        _player->pauseClock();
        _player.reset();
    }
    _playerItem.reset();
    // The view may have been given to another player in the meantime, and is then left alone.
    if (m_View != nullptr && m_View->player() == this)
        m_View->setPlayer(nullptr);
    m_View = nullptr;
}

// Brings the player back to where loadVideo can be called again; delegate and volume are kept. The
// destructor runs it as well.
void VideoPlayer::unloadPlayer()
{
    cleanupCVTextureCache();
    cleanupAssetReader();
    cleanupPlayer();
    // Openings still running are told to stop; what they find is dropped.
    for (const std::shared_ptr<std::atomic<bool>>& aborted : m_Aborts)
        aborted->store(true);
    m_Aborts.clear();
    *m_Self = nullptr;
    // Results still on their way hold the old cell, which is null by now, and are dropped. The new
    // cell serves later loads.
    m_Self = std::make_shared<VideoPlayer*>(this);
    _videoSize[0] = _videoSize[1] = 0.0;
    _duration = VideoTimeZero();
    _curTime = VideoTimeZero();
    _curFrameTimestamp = VideoTimeZero();
    _lastFrameTimestamp = VideoTimeZero();
    _itemReady = false;
    _assetReady = false;
    _playerReady = false;
}
