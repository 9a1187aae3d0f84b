#pragma once
// Interface of the audio module, reached through GetIAudio() (null when the
// module is absent). The operations keep the order of the module's virtual
// slots; every one runs on the main thread.

#include <cstdint>

class ManagedBehaviour;
// Opaque outside the module: a script's OnAudioFilterRead filter, the kit
// unit through which it runs, a clip and the download stream feeding one.
class AudioCustomFilter;
class AudioClip;
class AudioStreamSource;
namespace audiokit
{
class DSP;
}

class IAudio
{
public:
    virtual ~IAudio() = default;

    // The audio manager's pause flag, and the player's pause switch
    // (application pause and resume).
    virtual void SetPause(bool /*paused*/) {}
    virtual void SetApplicationPause(bool /*paused*/) {}
    // The player loop's audio slots.
    virtual void FixedUpdate() {}
    virtual void Update() {}
    // At quit, before the objects are destroyed.
    virtual void OnPlayerShutdown() {}
    virtual void OnFrameRendered() {}
    // A single-mode scene load is about to destroy the previous world.
    virtual void OnSceneLoading() {}
    // Kept free for media playback; nothing calls them.
    virtual void ReservedMediaHookA() {}
    virtual void ReservedMediaHookB() {}
    // A clip fed by a download while it arrives; null (and the stream
    // destroyed) when the clip cannot be made. audioType 0 derives the type
    // from the url.
    virtual AudioClip* CreateAudioClipFromStream(AudioStreamSource* /*stream*/, const char* /*url*/, bool /*realtime*/, bool /*compressed*/, int /*audioType*/) { return nullptr; }
    virtual bool IsFormatSupported(const char* /*path*/) { return false; }

    // Script filters: the kit unit of a filter (made when missing), a new
    // filter for a behaviour whose script has OnAudioFilterRead, its
    // release, the unit without making one, and switching a unit's bypass.
    virtual audiokit::DSP* GetOrCreateFilterDSP(AudioCustomFilter* /*filter*/) { return nullptr; }
    virtual AudioCustomFilter* CreateAudioCustomFilter(ManagedBehaviour& /*behaviour*/) { return nullptr; }
    virtual void DestroyAudioCustomFilter(AudioCustomFilter* /*filter*/) {}
    virtual audiokit::DSP* GetFilterDSP(AudioCustomFilter* /*filter*/) { return nullptr; }
    virtual void SetDSPBypass(audiokit::DSP* /*dsp*/, bool /*bypass*/) {}

    virtual void AwakeAudioManager(int /*mode*/) {}
    // Output devices by their 16-byte identifier (null: the default device).
    virtual bool SelectOutputDevice(const uint32_t* /*guid*/) { return false; }
    virtual void SetPreferredOutputDevice(const uint32_t* /*guid*/) {}
    virtual int GetOutputDeviceCount() { return 0; }
    virtual bool IsAudioDisabled() { return true; }
};
