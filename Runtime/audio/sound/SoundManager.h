#pragma once
// The single owner of every kit sound instance and of the list of all
// channel objects: it creates sounds (blocking or in the background), shares
// identical ones, advances background loads once a frame, starts channels
// that waited for a load, and destroys disposed sounds once the kit is done
// loading them.
#include <cstdint>

#include "Runtime/audio/AudioList.h"
#include "Runtime/audio/sound/SoundChannel.h"
#include "Runtime/audio/sound/SoundHandle.h"

class SampleClip;

class SoundManager
{
public:
    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    SoundHandle GetHandle(const StreamedResource& resource, int subSoundIndex, audiokit::Mode mode, uint32_t flags, SampleClip* clip,
                          bool forceNew = false);
    int CreateSoundInternal(const char* name, audiokit::Mode mode, audiokit::CreateSoundExInfo* exinfo, SoundHandle& out, uint32_t flags,
                            SampleClip* clip);
    SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip);
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags, int subSoundIndex,
                                   SoundHandle::LoadState state);
    // Creates the kit sound into a new instance (into *out); the kit result.
    // Callable from the loading thread: it touches no list.
    static int CreateSoundInstance(const char* path, audiokit::Mode mode, SampleClip* clip, uint64_t length, uint64_t offset,
                                   audiokit::CreateSoundExInfo* exinfo, SoundHandle::Instance** out);

    void DisposeSound(SoundHandle::Instance* instance);
    void FlushDisposedSounds();
    void Update();
    void UpdateChannels();

    void RegisterModifiedClip(SampleClip& clip);
    void UnloadClip(SampleClip& clip);
    static void OnExitPlayModeStatic();
    void OnExitPlayMode();

    void LinkChannel(SoundChannelInstance& channel);

    int GetLoadingCount() const { return m_LoadingSounds.Size(); }
    int GetLoadedCount() const { return m_LoadedSounds.Size(); }
    int GetDisposedCount() const { return m_DisposedSounds.Size(); }
    int GetChannelCount() const { return m_Channels.Size(); }

private:
    void StartPendingChannels(SoundHandle::Instance& instance);

    AudioList<SoundChannelInstance> m_Channels;
    AudioList<SoundHandle::Instance> m_LoadingSounds;
    AudioList<SoundHandle::Instance> m_LoadedSounds;
    AudioList<SoundHandle::Instance> m_DisposedSounds;
    AudioList<SampleClip> m_ModifiedClips;
};

// The sub-sound of a bank, or null when it has none or not that one.
audiokit::Sound* GetSubSound(audiokit::Sound* sound, int index);

// Logs a play the sound system refused, against the object the sound plays
// for: out of channels is a warning, anything else an error.
void ReportSoundNotPlayed(int result, int32_t contextInstanceID);
