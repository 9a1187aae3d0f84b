#pragma once
// The script side of audio: AudioSource plays, pauses and stops its clip and
// reports the spectrum of what it plays; AudioClip reports its length and
// forwards the sample requests of script-generated clips to its delegates;
// AudioSettings forwards the audio configuration change to a handler.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace NorvaEngine
{
enum class FFTWindow : int32_t
{
    Rectangular = 0,
    Triangle = 1,
    Hamming = 2,
    Hanning = 3,
    Blackman = 4,
    BlackmanHarris = 5,
};

class AudioClip : public Object
{
public:
    class PCMReaderCallback : public trx::TypedDelegate<void(trx::Array<float>*)>
    {
    };
    class PCMSetPositionCallback : public trx::TypedDelegate<void(int32_t)>
    {
    };

    PCMReaderCallback* m_PCMReaderCallback = nullptr;
    PCMSetPositionCallback* m_PCMSetPositionCallback = nullptr;

    float get_length();
    void InvokePCMReaderCallback_Internal(trx::Array<float>* data);
    void InvokePCMSetPositionCallback_Internal(int32_t position);
};

class AudioSettings : public trx::Object
{
public:
    class AudioConfigurationChangeHandler : public trx::TypedDelegate<void(bool)>
    {
    };
    static AudioConfigurationChangeHandler* OnAudioConfigurationChanged;

    static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);
};

class AudioSource : public Behaviour
{
public:
    float get_volume();
    void set_volume(float value);
    void set_pitch(float value);
    void set_clip(AudioClip* value);
    // The delay counts samples at 44100 Hz.
    void PlayDelayed(uint64_t delay);
    void Play() { PlayDelayed(0); }
    void Stop();
    void Pause();
    void UnPause();
    void set_priority(int32_t value);
    void GetSpectrumData(trx::Array<float>* samples, int32_t channel, FFTWindow window);
};

void RegisterAudioApi();
} // namespace NorvaEngine
