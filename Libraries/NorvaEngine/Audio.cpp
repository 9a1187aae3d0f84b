/*
 * Carries audio traffic in both directions between scripts and the engine. Playback settings and
 * commands go down, each through the checked internal call of its row in AudioCalls.h. Sample
 * requests, position changes and configuration changes come up through the Invoke methods, which
 * pass them to a delegate if one is set. The only state on this side is those delegates: two on
 * each clip and one static slot for the settings.
 */
#include "Libraries/NorvaEngine/Audio.h"

#include "Libraries/NorvaEngine/AudioCalls.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"

namespace NorvaEngine
{
// One slot serves the whole program; it stays null until a handler is added.
AudioSettings::AudioConfigurationChangeHandler* AudioSettings::OnAudioConfigurationChanged = nullptr;

float AudioClip::get_length()
{
    return NORVA_CHECKED_CALL(AudioClip, get_length)(this);
}

// The array is handed on by pointer, so samples the delegate writes land in the caller's own
// buffer. Without a delegate the buffer is left as it came.
void AudioClip::InvokePCMReaderCallback_Internal(trx::Array<float>* data)
{
    if (m_PCMReaderCallback != nullptr)
        m_PCMReaderCallback->Invoke(data);
}

// Tells the delegate the new position unchanged; a clip without one ignores the request.
void AudioClip::InvokePCMSetPositionCallback_Internal(int32_t position)
{
    if (m_PCMSetPositionCallback != nullptr)
        m_PCMSetPositionCallback->Invoke(position);
}

// The slot holds a multicast delegate, so one Invoke reaches every handler added to it. The null
// test covers the case where there is none.
void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    if (OnAudioConfigurationChanged != nullptr)
        OnAudioConfigurationChanged->Invoke(deviceWasChanged);
}

float AudioSource::get_volume()
{
    return NORVA_CHECKED_CALL(AudioSource, get_volume)(this);
}

// The value is passed on as given; no range is enforced on this side.
void AudioSource::set_volume(float value)
{
    NORVA_CHECKED_CALL(AudioSource, set_volume)(this, value);
}

void AudioSource::set_pitch(float value)
{
    NORVA_CHECKED_CALL(AudioSource, set_pitch)(this, value);
}

// A null clip is not filtered out here but handed to the engine like any other.
void AudioSource::set_clip(AudioClip* value)
{
    NORVA_CHECKED_CALL(AudioSource, set_clip)(this, value);
}

// Both forms of playing end in the internal call named Play, since Play() comes here with a delay
// of 0. A delay of 22050 samples is half a second at the 44100 Hz the header gives.
void AudioSource::PlayDelayed(uint64_t delay)
{
    NORVA_CHECKED_CALL(AudioSource, Play)(this, delay);
}

void AudioSource::Stop()
{
    NORVA_CHECKED_CALL(AudioSource, Stop)(this);
}

// The row for this call lists the source in its managed signature, as a static method taking it
// would, while Stop has an empty list. The C++ side passes the source first in both cases.
void AudioSource::Pause()
{
    NORVA_CHECKED_CALL(AudioSource, INTERNAL_CALL_Pause)(this);
}

void AudioSource::UnPause()
{
    NORVA_CHECKED_CALL(AudioSource, INTERNAL_CALL_UnPause)(this);
}

void AudioSource::set_priority(int32_t value)
{
    NORVA_CHECKED_CALL(AudioSource, set_priority)(this, value);
}

// Nothing is returned, so the spectrum can only come back through the samples array the caller
// supplies. The window crosses as its int32_t value, BlackmanHarris as 5, because the call's row
// declares a plain integer.
void AudioSource::GetSpectrumData(trx::Array<float>* samples, int32_t channel, FFTWindow window)
{
    NORVA_CHECKED_CALL(AudioSource, GetSpectrumDataHelper)(this, samples, channel, static_cast<int32_t>(window));
}

void RegisterAudioApi()
{
    using trx::RegisterClass;
    const char* image = kNorvaEngineImageName;
    RegisterClass<FFTWindow>(image, "NorvaEngine", "FFTWindow")
        .EnumValue("Rectangular", FFTWindow::Rectangular)
        .EnumValue("Triangle", FFTWindow::Triangle)
        .EnumValue("Hamming", FFTWindow::Hamming)
        .EnumValue("Hanning", FFTWindow::Hanning)
        .EnumValue("Blackman", FFTWindow::Blackman)
        .EnumValue("BlackmanHarris", FFTWindow::BlackmanHarris);
    RegisterClass<AudioClip>(image, "NorvaEngine", "AudioClip")
        .Parent<Object>()
        .Field("m_PCMReaderCallback", &AudioClip::m_PCMReaderCallback, trx::kFieldPrivate)
        .Field("m_PCMSetPositionCallback", &AudioClip::m_PCMSetPositionCallback, trx::kFieldPrivate)
        .Method("get_length", &AudioClip::get_length)
        .Method("InvokePCMReaderCallback_Internal", &AudioClip::InvokePCMReaderCallback_Internal, trx::kMethodPrivate)
        .Method("InvokePCMSetPositionCallback_Internal", &AudioClip::InvokePCMSetPositionCallback_Internal, trx::kMethodPrivate);
    // A nested class is found through the class that declares it, so its own namespace is left
    // empty; the other two delegates follow the same pattern.
    RegisterClass<AudioClip::PCMReaderCallback>(image, "", "PCMReaderCallback")
        .NestedIn<AudioClip>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &AudioClip::PCMReaderCallback::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    RegisterClass<AudioClip::PCMSetPositionCallback>(image, "", "PCMSetPositionCallback")
        .NestedIn<AudioClip>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &AudioClip::PCMSetPositionCallback::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    // Only the static slot and its private raiser are registered for this class.
    RegisterClass<AudioSettings>(image, "NorvaEngine", "AudioSettings")
        .StaticField("OnAudioConfigurationChanged", &AudioSettings::OnAudioConfigurationChanged)
        .Method("InvokeOnAudioConfigurationChanged", &AudioSettings::InvokeOnAudioConfigurationChanged, trx::kMethodPrivate);
    RegisterClass<AudioSettings::AudioConfigurationChangeHandler>(image, "", "AudioConfigurationChangeHandler")
        .NestedIn<AudioSettings>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &AudioSettings::AudioConfigurationChangeHandler::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    // Play is registered twice under one name: the form without parameters and the one taking the
    // delay. Their parameter lists tell them apart, and the C++ name PlayDelayed stays out of
    // sight of scripts.
    RegisterClass<AudioSource>(image, "NorvaEngine", "AudioSource")
        .Parent<Behaviour>()
        .Method("get_volume", &AudioSource::get_volume)
        .Method("set_volume", &AudioSource::set_volume)
        .Method("set_pitch", &AudioSource::set_pitch)
        .Method("set_clip", &AudioSource::set_clip)
        .Method("Play", &AudioSource::Play)
        .Method("Play", &AudioSource::PlayDelayed)
        .Method("Stop", &AudioSource::Stop)
        .Method("Pause", &AudioSource::Pause)
        .Method("UnPause", &AudioSource::UnPause)
        .Method("set_priority", &AudioSource::set_priority)
        .Method("GetSpectrumData", &AudioSource::GetSpectrumData);
}
} // namespace NorvaEngine
