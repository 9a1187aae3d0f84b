// Checks what the audio kit's WAV writer wrote: a file of 32-bit float
// stereo frames. It finds the one stretch that is louder than a threshold
// and prints where it starts, how long it lasts, its peak and its frequency
// (zero crossings of the left channel), then compares them with the wanted
// values: exit 0 when every one is within its tolerance.
// With START and TOTAL also where the sound starts and how long the whole
// file plays, each to a mixer block (1024 frames).
//   player_wav_probe FILE LENGTH PEAK FREQUENCY [START TOTAL]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
uint32_t Read32(const std::vector<char>& bytes, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
uint16_t Read16(const std::vector<char>& bytes, size_t at)
{
    uint16_t v = 0;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
}
}

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 7)
    {
        std::fprintf(stderr, "usage: player_wav_probe FILE LENGTH PEAK FREQUENCY [START TOTAL]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVEfmt ", 8) != 0)
    {
        std::printf("%s is not a WAV file\n", argv[1]);
        return 1;
    }
    const uint16_t format = Read16(bytes, 20), channels = Read16(bytes, 22), bits = Read16(bytes, 34);
    const uint32_t rate = Read32(bytes, 24);
    if (format != 3 || channels != 2 || bits != 32 || rate == 0)
    {
        std::printf("%s holds format %u, %u channels, %u bits: not float stereo\n", argv[1], unsigned(format), unsigned(channels), unsigned(bits));
        return 1;
    }
    // The samples follow the "data" chunk's header, past whatever chunks
    // (fact, for a float format) come first.
    size_t data = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = Read32(bytes, at + 4);
        if (std::memcmp(bytes.data() + at, "data", 4) == 0)
        {
            data = at + 8;
            break;
        }
        at += 8 + size_t(size) + (size & 1);
    }
    if (data == 0)
    {
        std::printf("%s has no data chunk\n", argv[1]);
        return 1;
    }
    const size_t frames = (bytes.size() - data) / 8;
    std::vector<float> left(frames);
    for (size_t i = 0; i < frames; ++i)
        std::memcpy(&left[i], bytes.data() + data + i * 8, 4);
    constexpr float kThreshold = 0.02f;
    size_t first = frames, last = 0;
    float peak = 0.0f;
    for (size_t i = 0; i < frames; ++i)
    {
        peak = std::max(peak, std::fabs(left[i]));
        if (std::fabs(left[i]) > kThreshold)
        {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first == frames)
    {
        std::printf("%s is silent (%zu frames, peak %.4f)\n", argv[1], frames, double(peak));
        return 1;
    }
    // Periods between the first and the last upward zero crossing, each
    // placed between its two frames.
    size_t crossings = 0;
    double firstCrossing = 0.0, lastCrossing = 0.0;
    for (size_t i = first + 1; i <= last; ++i)
    {
        if (!(left[i - 1] <= 0.0f && left[i] > 0.0f))
            continue;
        const double at = double(i - 1) + double(-left[i - 1]) / double(left[i] - left[i - 1]);
        if (crossings++ == 0)
            firstCrossing = at;
        lastCrossing = at;
    }
    const double length = double(last - first) / double(rate);
    const double frequency = crossings > 1 ? double(crossings - 1) * double(rate) / (lastCrossing - firstCrossing) : 0.0;
    const double start = double(first) / double(rate);
    const double total = double(frames) / double(rate);
    std::printf("sound from %.3f s for %.3f s, peak %.4f, %.1f Hz, in %.3f s of audio\n", start, length, double(peak), frequency, total);
    const double wantLength = std::atof(argv[2]), wantPeak = std::atof(argv[3]), wantFrequency = std::atof(argv[4]);
    // A whole clip: a block's worth either way; its gain to 2%; its pitch to 1%.
    const bool ok = std::fabs(length - wantLength) <= 0.025 && std::fabs(double(peak) - wantPeak) <= wantPeak * 0.02 &&
                    std::fabs(frequency - wantFrequency) <= wantFrequency * 0.01 && std::fabs(left[last]) < 1.0f;
    const double block = 1024.0 / double(rate);
    const bool placed = argc != 7 || (std::fabs(start - std::atof(argv[5])) <= block && std::fabs(total - std::atof(argv[6])) <= block);
    return ok && placed ? 0 : 1;
}
