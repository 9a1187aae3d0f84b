// Feeds arbitrary bytes to the audio kit's decoders as an in-memory sound
// file: WAV, Ogg Vorbis or, when the first byte asks for it, raw PCM of a
// layout the next bytes choose, a stream decoded as it plays or a compressed
// sample. Whatever decodes is played for a few blocks; the mix must stay
// finite and nothing may read outside the input.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"

namespace
{
audiokit::System* g_System = nullptr;

audiokit::System* KitSystem()
{
    if (g_System == nullptr)
    {
        if (audiokit::System_Create(&g_System) != audiokit::OK ||
            g_System->setOutput(audiokit::OUTPUTTYPE_NOSOUND_NRT) != audiokit::OK ||
            g_System->init(32, 0, nullptr) != audiokit::OK)
            std::abort();
        // Joins the kit's threads before the process tears down.
        std::atexit([] { g_System->release(); });
    }
    return g_System;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    audiokit::System* system = KitSystem();
    audiokit::CreateSoundExInfo exinfo{};
    exinfo.cbsize = sizeof exinfo;
    audiokit::Mode mode = audiokit::MODE_OPENMEMORY | audiokit::MODE_CREATESAMPLE | audiokit::MODE_LOOP_NORMAL;
    const uint8_t selector = data[0];
    if (selector == 'R')
    {
        mode |= audiokit::MODE_OPENRAW;
        exinfo.format = data[1] % 7;
        exinfo.numchannels = data[2] % 10;
        exinfo.defaultfrequency = 8000 * (1 + data[3] % 6);
        data += 4;
        size -= 4;
    }
    else if (selector == 'S')
    {
        // A stream: decoded as it plays, from a copy of the bytes.
        mode = (mode & ~audiokit::MODE_CREATESAMPLE) | audiokit::MODE_CREATESTREAM;
        data += 1;
        size -= 1;
    }
    else if (selector == 'C')
    {
        // A compressed sample: the bytes kept, each channel decoding them.
        mode = (mode & ~audiokit::MODE_CREATESAMPLE) | audiokit::MODE_CREATECOMPRESSEDSAMPLE;
        data += 1;
        size -= 1;
    }
    else if (selector == 'H')
    {
        exinfo.suggestedsoundtype = data[1];  // any hint, right or wrong
        data += 2;
        size -= 2;
    }
    if (size == 0)
        return 0;
    exinfo.length = static_cast<unsigned>(size);
    audiokit::Sound* sound = nullptr;
    const audiokit::Result r = system->createSound(reinterpret_cast<const char*>(data), mode, &exinfo, &sound);
    if (r != audiokit::OK)
    {
        if (sound != nullptr)
            std::abort();
        return 0;
    }
    audiokit::Channel* channel = nullptr;
    if (system->playSound(audiokit::CHANNEL_FREE, sound, false, &channel) == audiokit::OK)
    {
        channel->setFrequency(-30000.0f);  // backwards through the loop as well
        system->mixBlocks(1);
        channel->setFrequency(96000.0f);
        system->mixBlocks(1);
        unsigned frames = 0;
        if (sound->getLength(&frames, audiokit::TIMEUNIT_PCM) == audiokit::OK && frames > 2)
            channel->setPosition(frames / 2, audiokit::TIMEUNIT_PCM);  // a jump that seeks a stream
        system->mixBlocks(1);
        channel->stop();
    }
    std::vector<float> mix;
    system->takeOutput(&mix);
    for (float v : mix)
        if (!std::isfinite(v))
            std::abort();
    sound->release();
    system->update();
    return 0;
}
