/*
 * Encodes runs of solid-colour pictures as MJPEG, and on request a sine as PCM, into a file
 * written by libavformat. Tracks are set up first, then come the header, the pictures, the sound
 * and the trailer. One ok flag carries the first failure past all later steps to the cleanup at
 * the end. Both encoders share one frame and one packet, and the number of pictures sent decides
 * how long the sound lasts.
 */
#include "Tests/Runtime/shell/VideoFixture.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

namespace
{
// Rounding can leave the byte range: pure blue has a Cb of 128 + 127.5 = 255.5, which rounds to
// 256 and would wrap to 0 without the clamp.
uint8_t ClampByte(double value)
{
    return uint8_t(std::clamp(std::lround(value), 0L, 255L));
}

// Moves every packet the encoder has ready into the file. It is called after each send, as one
// frame need not yield exactly one packet.
bool Drain(AVCodecContext* codec, AVFormatContext* output, AVStream* stream, AVPacket* packet)
{
    for (;;)
    {
        const int received = avcodec_receive_packet(codec, packet);
        // Neither is a failure: the encoder wants another frame, or it has been flushed to its
        // end.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return false;
        // The muxer may replace the stream's time base when the header is written, so timestamps
        // are converted from the encoder's ticks.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // This call takes over the packet's data and leaves the packet blank, so the loop can use
        // it again without an unref.
        if (av_interleaved_write_frame(output, packet) < 0)
            return false;
    }
}
} // namespace

bool WriteVideoFixture(const std::string& path, const char* format, int width, int height, int framesPerSecond,
                       const std::vector<VideoFixtureColour>& colours, std::string& error, int toneHertz)
{
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (encoder == nullptr)
    {
        error = "no MJPEG encoder";
        return false;
    }
    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, format, path.c_str()) < 0 || output == nullptr)
    {
        error = "no output context";
        return false;
    }
    AVCodecContext* codec = avcodec_alloc_context3(encoder);
    AVStream* stream = avformat_new_stream(output, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = codec != nullptr && stream != nullptr && frame != nullptr && packet != nullptr;
    if (ok)
    {
        codec->width = width;
        codec->height = height;
        codec->pix_fmt = AV_PIX_FMT_YUVJ420P;
        // One tick is one picture, which lets the running picture index serve as the timestamp.
        codec->time_base = AVRational{1, framesPerSecond};
        codec->framerate = AVRational{framesPerSecond, 1};
        codec->flags |= AV_CODEC_FLAG_QSCALE;
        codec->global_quality = FF_QP2LAMBDA * 2;
        ok = avcodec_open2(codec, encoder, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
        stream->time_base = codec->time_base;
    }
    // The sound track: PCM, written in blocks beside the pictures.
    constexpr int kToneRate = 44100;
    constexpr int kToneBlock = 1024;
    AVStream* soundStream = nullptr;
    AVCodecContext* sound = nullptr;
    if (ok && toneHertz > 0)
    {
        const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        // Each step yields null after a null, so testing soundStream covers the whole chain; sound
        // is freed at the end either way.
        sound = pcm != nullptr ? avcodec_alloc_context3(pcm) : nullptr;
        soundStream = sound != nullptr ? avformat_new_stream(output, nullptr) : nullptr;
        ok = soundStream != nullptr;
        if (ok)
        {
            sound->sample_rate = kToneRate;
            sound->sample_fmt = AV_SAMPLE_FMT_S16;
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            av_channel_layout_copy(&sound->ch_layout, &stereo);
            sound->time_base = AVRational{1, kToneRate};
            ok = avcodec_open2(sound, pcm, nullptr) >= 0 && avcodec_parameters_from_context(soundStream->codecpar, sound) >= 0;
            soundStream->time_base = sound->time_base;
        }
    }
    // The file is opened and the header written only when both tracks exist, because the header
    // describes them.
    ok = ok && avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(output, nullptr) >= 0;
    // Runs on across the colours, so timestamps keep rising from one run to the next.
    int64_t index = 0;
    for (const VideoFixtureColour& colour : colours)
    {
        // Full-range BT.601, as JPEG stores it.
        const double r = colour.r, g = colour.g, b = colour.b;
        // Pure red, for example, gives Y 76, Cb 85 and Cr 255, the last clamped from 256.
        const uint8_t y = ClampByte(0.299 * r + 0.587 * g + 0.114 * b);
        const uint8_t cb = ClampByte(128.0 - 0.168736 * r - 0.331264 * g + 0.5 * b);
        const uint8_t cr = ClampByte(128.0 + 0.5 * r - 0.418688 * g - 0.081312 * b);
        for (int i = 0; ok && i < colour.frames; ++i)
        {
            // Lets go of the last picture's buffer, which the encoder may still hold, and clears
            // the fields, so format and size are set anew each time.
            av_frame_unref(frame);
            frame->format = codec->pix_fmt;
            frame->width = width;
            frame->height = height;
            ok = av_frame_get_buffer(frame, 0) >= 0;
            if (!ok)
                break;
            // Rows are filled singly because linesize may be larger than the width.
            for (int row = 0; row < height; ++row)
                std::fill_n(frame->data[0] + row * frame->linesize[0], width, y);
            // The colour planes have half the size, rounded up so that an odd last row or column
            // is covered.
            for (int row = 0; row < (height + 1) / 2; ++row)
            {
                std::fill_n(frame->data[1] + row * frame->linesize[1], (width + 1) / 2, cb);
                std::fill_n(frame->data[2] + row * frame->linesize[2], (width + 1) / 2, cr);
            }
            frame->pts = index++;
            frame->quality = codec->global_quality;
            ok = avcodec_send_frame(codec, frame) >= 0 && Drain(codec, output, stream, packet);
        }
    }
    // A null frame flushes the encoder, and Drain then runs to the end of its packets.
    ok = ok && avcodec_send_frame(codec, nullptr) >= 0 && Drain(codec, output, stream, packet);
    if (ok && sound != nullptr)
    {
        // Twenty pictures at 10 a second give 20 * 44100 / 10 = 88200 samples: 86 full blocks and
        // a last one of 136.
        const int64_t total = index * kToneRate / framesPerSecond;
        for (int64_t at = 0; ok && at < total; at += kToneBlock)
        {
            av_frame_unref(frame);
            frame->format = AV_SAMPLE_FMT_S16;
            frame->nb_samples = int(std::min<int64_t>(kToneBlock, total - at));
            frame->sample_rate = kToneRate;
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            av_channel_layout_copy(&frame->ch_layout, &stereo);
            ok = av_frame_get_buffer(frame, 0) >= 0;
            if (!ok)
                break;
            int16_t* samples = reinterpret_cast<int16_t*>(frame->data[0]);
            for (int i = 0; i < frame->nb_samples; ++i)
            {
                // Taken from the absolute sample position, so the wave goes on smoothly from block
                // to block.
                const double t = double(at + i) / kToneRate;
                const int16_t value = int16_t(std::lround(16383.0 * std::sin(2.0 * M_PI * toneHertz * t)));
                samples[2 * i] = value;
                samples[2 * i + 1] = value;
            }
            frame->pts = at;
            ok = avcodec_send_frame(sound, frame) >= 0 && Drain(sound, output, soundStream, packet);
        }
        ok = ok && avcodec_send_frame(sound, nullptr) >= 0 && Drain(sound, output, soundStream, packet);
    }
    ok = ok && av_write_trailer(output) >= 0;
    // Freeing the format context does not close its file, so that happens first. The free calls
    // below accept what was never allocated.
    if (output->pb != nullptr)
        avio_closep(&output->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avcodec_free_context(&sound);
    avformat_free_context(output);
    if (!ok)
        error = "encoding failed";
    return ok;
}
