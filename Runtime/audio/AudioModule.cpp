/*
 * Carries the core's audio requests to the audio manager and ties the module to the player loop.
 * The loop's slot functions fetch the IAudio global, the module's methods fetch the manager, and
 * the manager does the work. The module keeps no state, so the manager is looked up on every call;
 * it is null until the global managers load, and the request is then dropped or answered with
 * false or 0. Initialisation publishes the module before filling the slots, and cleanup empties
 * the slots before deleting it.
 */
#include "Runtime/audio/AudioModule.h"

#include <new>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/audio/AudioClip.h"
#include "Runtime/audio/AudioCustomFilter.h"
#include "Runtime/audio/AudioManager.h"
#include "Runtime/audio/sound/SoundManager.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"

namespace
{
// A null pointer gives the all-zero id, so callers test the raw pointer again to tell "no device
// given" from an id.
AudioDeviceGuid ToGuid(const uint32_t* words)
{
    AudioDeviceGuid guid;
    if (words != nullptr)
        for (int i = 0; i < 4; ++i)
            guid.words[i] = words[i];
    return guid;
}
}

void AudioModule::SetPause(bool paused)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetListenerPause(paused);
}

void AudioModule::SetApplicationPause(bool paused)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPlayerPause(paused);
}

void AudioModule::FixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdate();
}

void AudioModule::Update()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    manager->Update();
    // Fetched after the manager's update has returned, so a pointer from before that step is not
    // used; null skips the sound step.
    if (SoundManager* sounds = manager->GetSoundManager())
        sounds->Update();
}

void AudioModule::OnPlayerShutdown()
{
}

void AudioModule::OnFrameRendered()
{
}

void AudioModule::OnSceneLoading()
{
}

void AudioModule::ReservedMediaHookA()
{
}

void AudioModule::ReservedMediaHookB()
{
}

// Takes ownership of the stream from the moment of the call: both failure paths delete it, so a
// caller must not touch it after a null return.
AudioClip* AudioModule::CreateAudioClipFromStream(AudioStreamSource* stream, const char* url, bool realtime, bool compressed, int audioType)
{
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    if (clip == nullptr)
    {
        NORVA_DELETE(stream, kMemAudio);
        return nullptr;
    }
    clip->Reset();
    // Has to come before InitStream, because the failure path below reads the legacy data without
    // a null test.
    clip->EnsureLegacyData();
    if (!clip->InitStream(stream, url != nullptr ? url : "", nullptr, realtime, compressed, audioType))
    {
        // A failed InitStream may already have stored the stream in the clip. The clip has to let
        // go of it before the delete, or destroying the clip would meet a dangling pointer.
        if (clip->GetLegacyData()->streamSource == stream)
            clip->GetLegacyData()->streamSource = nullptr;
        NORVA_DELETE(stream, kMemAudio);
        DestroyObject(clip);
        return nullptr;
    }
    return clip;
}

bool AudioModule::IsFormatSupported(const char* path)
{
    return path != nullptr && IsAudioTypeSupported(path);
}

audiokit::DSP* AudioModule::GetOrCreateFilterDSP(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetOrCreateDSP() : nullptr;
}

// The filter is allocated under kMemAudio and has to come back through DestroyAudioCustomFilter,
// which deletes it under the same label.
AudioCustomFilter* AudioModule::CreateAudioCustomFilter(ManagedBehaviour& behaviour)
{
    return NORVA_NEW(AudioCustomFilter, kMemAudio)(behaviour);
}

void AudioModule::DestroyAudioCustomFilter(AudioCustomFilter* filter)
{
    if (filter != nullptr)
        NORVA_DELETE(filter, kMemAudio);
}

// Unlike GetOrCreateFilterDSP, this asks for the existing unit, so null is a normal answer.
audiokit::DSP* AudioModule::GetFilterDSP(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetDSP() : nullptr;
}

void AudioModule::SetDSPBypass(audiokit::DSP* dsp, bool bypass)
{
    if (dsp != nullptr)
        dsp->setBypass(bypass);
}

void AudioModule::AwakeAudioManager(int mode)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AwakeAfterLoad(mode);
}

bool AudioModule::SelectOutputDevice(const uint32_t* guid)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return false;
    const AudioDeviceGuid wanted = ToGuid(guid);
    // Null is passed on as null, not as the zero id ToGuid made of it.
    return manager->SelectOutputDevice(guid != nullptr ? &wanted : nullptr);
}

void AudioModule::SetPreferredOutputDevice(const uint32_t* guid)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    const AudioDeviceGuid wanted = ToGuid(guid);
    manager->SetRequestedOutputDevice(guid != nullptr ? &wanted : nullptr);
}

int AudioModule::GetOutputDeviceCount()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetDriverCount() : 0;
}

bool AudioModule::IsAudioDisabled()
{
    return ::IsAudioDisabled();
}

void AudioFixedUpdateSlot()
{
    // Fixed steps are dropped in frames that do not play, while AudioUpdateSlot has no such test.
    if (!IsPlayingThisFrame())
        return;
    if (IAudio* audio = GetIAudio())
        audio->FixedUpdate();
}

void AudioUpdateSlot()
{
    if (IAudio* audio = GetIAudio())
        audio->Update();
}

void AudioFrameRenderedSlot()
{
    // The order matters: the device may be fetched only once it is known to exist.
    if (!IsRenderingThisFrame() || !IsGfxDeviceCreated() || !GetGfxDevice().IsValidState())
        return;
    if (IAudio* audio = GetIAudio())
        audio->OnFrameRendered();
}

void AudioModuleInitialize()
{
    // A second call leaves the first module in place.
    if (GetIAudio() != nullptr)
        return;
    SetIAudio(NORVA_NEW(AudioModule, kMemAudio)());
    SetPlayerLoopSlot(kAudioFixedUpdateSlot, &AudioFixedUpdateSlot);
    SetPlayerLoopSlot(kAudioUpdateSlot, &AudioUpdateSlot);
    SetPlayerLoopSlot(kAudioFrameRenderedSlot, &AudioFrameRenderedSlot);
}

void AudioModuleCleanup()
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return;
    SetPlayerLoopSlot(kAudioFixedUpdateSlot, nullptr);
    SetPlayerLoopSlot(kAudioUpdateSlot, nullptr);
    SetPlayerLoopSlot(kAudioFrameRenderedSlot, nullptr);
    NORVA_DELETE(static_cast<AudioModule*>(audio), kMemAudio);
    SetIAudio(nullptr);
}
