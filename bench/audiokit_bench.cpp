// Mixing 32 real voices at 48 kHz through the audio kit (a group with a
// pass-through DSP, volume, pan and resampling per voice), against a bare
// loop doing the same resampling and accumulation with no graph around it.
// The counter "core_fraction" is the share of one core a second of audio
// costs (goal: under 0.02). A second case fills all 512 voices in 3D, of
// which 32 are real, with the kit's update once per block.

#include "Platform/AudioKit/AudioKit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr int kRate = 48000;
constexpr int kVoices = 32;
constexpr unsigned kBlock = 1024;
constexpr unsigned kBlocksPerSecond = (kRate + kBlock - 1) / kBlock;

std::vector<uint8_t> ToneWav(float hz, int frames)
{
    std::vector<uint8_t> b;
    auto put32 = [&b](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
    auto put16 = [&b](uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put32(36 + frames * 2);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1);
    put16(1);
    put32(kRate);
    put32(kRate * 2);
    put16(2);
    put16(16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(frames * 2);
    for (int i = 0; i < frames; ++i)
        put16(uint16_t(int16_t(8000 * std::sin(2.0 * 3.14159265358979 * hz * i / kRate))));
    return b;
}

// A non-real-time system at 48 kHz and one second of a looping 440 Hz tone.
audiokit::System* MakeSystem(audiokit::RolloffCallback rolloff)
{
    using namespace audiokit;
    System* system = nullptr;
    System_Create(&system);
    system->setOutput(OUTPUTTYPE_NOSOUND_NRT);
    system->setSoftwareFormat(kRate, SOUND_FORMAT_PCMFLOAT, 0, 8, 0);
    if (rolloff != nullptr)
        system->set3DRolloffCallback(rolloff);
    system->init(512, 0, nullptr);
    return system;
}

audiokit::Sound* MakeTone(audiokit::System* system, audiokit::Mode extra)
{
    using namespace audiokit;
    std::vector<uint8_t> wav = ToneWav(440.0f, kRate);
    CreateSoundExInfo ex{};
    ex.cbsize = sizeof ex;
    ex.length = unsigned(wav.size());
    Sound* sound = nullptr;
    system->createSound(reinterpret_cast<const char*>(wav.data()), MODE_OPENMEMORY | MODE_LOOP_NORMAL | extra, &ex,
                        &sound);
    return sound;
}

void ReportCoreFraction(benchmark::State& state)
{
    state.counters["core_fraction"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate |
                                                                                     benchmark::Counter::kInvert);
}

audiokit::Result PassThrough(audiokit::DSPState*, float* in, float* out, unsigned length, int inChannels, int)
{
    std::memcpy(out, in, sizeof(float) * length * inChannels);
    return audiokit::OK;
}

void BM_AudioKitMix32Voices(benchmark::State& state)
{
    using namespace audiokit;
    System* system = MakeSystem(nullptr);
    ChannelGroup* group = nullptr;
    system->createChannelGroup("voices", &group);
    DSPDescription desc{};
    desc.read = PassThrough;
    DSP* dsp = nullptr;
    system->createDSP(&desc, &dsp);
    group->addDSP(dsp, nullptr);
    Sound* sound = MakeTone(system, MODE_DEFAULT);
    for (int v = 0; v < kVoices; ++v)
    {
        Channel* ch = nullptr;
        system->playSound(CHANNEL_FREE, sound, true, &ch);
        ch->setChannelGroup(group);
        ch->setFrequency(kRate * (0.7f + 0.02f * v));
        ch->setPan(-1.0f + 2.0f * v / kVoices);
        ch->setVolume(0.03f);
        ch->setPaused(false);
    }
    std::vector<float> out;
    for (auto _ : state)
    {
        system->mixBlocks(kBlocksPerSecond);
        system->takeOutput(&out);
        benchmark::DoNotOptimize(out.data());
    }
    ReportCoreFraction(state);
    system->release();
}
BENCHMARK(BM_AudioKitMix32Voices)->Unit(benchmark::kMillisecond);

float HalfRolloff(audiokit::Channel*, float distance)
{
    return 1.0f / (1.0f + 0.1f * distance);
}

// A full house: 512 3D voices placed around the listener, of which the 32
// most audible are mixed and the rest keep time; the kit's update (rolloff
// answers, pan, voice choice) runs once per block as a game's frame would.
void BM_AudioKitMix512Voices32Real3D(benchmark::State& state)
{
    using namespace audiokit;
    System* system = MakeSystem(HalfRolloff);
    const Vector origin{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0};
    system->set3DListenerAttributes(0, &origin, &origin, &forward, &up);
    Sound* sound = MakeTone(system, MODE_3D);
    for (int v = 0; v < 512; ++v)
    {
        Channel* ch = nullptr;
        system->playSound(CHANNEL_FREE, sound, true, &ch);
        const float angle = 0.0123f * float(v * 97 % 512);
        const Vector at{std::cos(angle) * float(1 + v % 50), 0.0f, std::sin(angle) * float(1 + v % 50)};
        ch->set3DAttributes(&at, nullptr);
        ch->setFrequency(kRate * (0.7f + 0.001f * float(v)));
        ch->setVolume(0.03f);
        ch->setPaused(false);
    }
    std::vector<float> out;
    for (auto _ : state)
    {
        for (unsigned b = 0; b < kBlocksPerSecond; ++b)
        {
            system->update();
            system->mixBlocks(1);
        }
        system->takeOutput(&out);
        benchmark::DoNotOptimize(out.data());
    }
    ReportCoreFraction(state);
    system->release();
}
BENCHMARK(BM_AudioKitMix512Voices32Real3D)->Unit(benchmark::kMillisecond);

// The peer: the same per-voice resampling and accumulation in one bare loop.
void BM_BareLoopMix32Voices(benchmark::State& state)
{
    std::vector<float> tone(kRate);
    for (int i = 0; i < kRate; ++i)
        tone[i] = 0.25f * float(std::sin(2.0 * 3.14159265358979 * 440.0 * i / kRate));
    std::vector<double> position(kVoices, 0.0);
    std::vector<float> mix(size_t(kBlock) * 2);
    std::vector<float> out;
    for (auto _ : state)
    {
        out.clear();
        for (unsigned b = 0; b < kBlocksPerSecond; ++b)
        {
            std::fill(mix.begin(), mix.end(), 0.0f);
            for (int v = 0; v < kVoices; ++v)
            {
                const double step = 0.7 + 0.02 * v;
                const float pan = -1.0f + 2.0f * v / kVoices;
                const float gl = 0.03f * std::min(1.0f, 1.0f - pan), gr = 0.03f * std::min(1.0f, 1.0f + pan);
                double p = position[v];
                for (unsigned i = 0; i < kBlock; ++i)
                {
                    const size_t k = size_t(p);
                    const float f = float(p - double(k));
                    const float s = tone[k] + (tone[k + 1 < tone.size() ? k + 1 : 0] - tone[k]) * f;
                    mix[2 * i] += s * gl;
                    mix[2 * i + 1] += s * gr;
                    p += step;
                    if (p >= double(tone.size()))
                        p -= double(tone.size());
                }
                position[v] = p;
            }
            out.insert(out.end(), mix.begin(), mix.end());
        }
        benchmark::DoNotOptimize(out.data());
    }
    ReportCoreFraction(state);
}
BENCHMARK(BM_BareLoopMix32Voices)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
