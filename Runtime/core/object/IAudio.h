#pragma once
// Interface of the audio module, reached through GetIAudio() (null when the
// module is absent). The module declares its operations here.

#include <cstdint>

class ManagedBehaviour;
// The module's filter of a script's OnAudioFilterRead, and the processing
// unit through which it runs; both opaque outside the module.
class AudioScriptFilter;
class AudioProcessingUnit;

class IAudio
{
public:
    virtual ~IAudio() = default;

    // The player's pause switch (application pause and resume).
    virtual void SetPaused(bool /*paused*/) {}
    // At quit, before the objects are destroyed.
    virtual void StopAllAudio() {}
    // A single-mode scene load is about to destroy the previous world.
    virtual void PrepareLevelChange() {}

    // Script filters: the unit of a filter (made when missing), a new filter
    // for a behaviour whose script has OnAudioFilterRead, its release, the
    // unit without making one, and switching a unit's bypass.
    virtual AudioProcessingUnit* GetFilterUnit(AudioScriptFilter* /*filter*/) { return nullptr; }
    virtual AudioScriptFilter* CreateScriptFilter(ManagedBehaviour& /*behaviour*/) { return nullptr; }
    virtual void ReleaseScriptFilter(AudioScriptFilter* /*filter*/) {}
    virtual AudioProcessingUnit* GetExistingFilterUnit(AudioScriptFilter* /*filter*/) { return nullptr; }
    virtual void SetBypass(AudioProcessingUnit* /*unit*/, bool /*bypass*/) {}

    // The player loop's audio slots and the audio manager's own switches.
    virtual void SetPause(bool /*paused*/) {}
    virtual void SetApplicationPause(bool /*paused*/) {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void OnPlayerShutdown() {}
    virtual void OnFrameRendered() {}
    virtual void OnSceneLoading() {}
    virtual bool IsFormatSupported(const char* /*path*/) { return false; }
    virtual void AwakeAudioManager(int /*mode*/) {}
    // Output devices by their 16-byte identifier (null: the default device).
    virtual bool SelectOutputDevice(const uint32_t* /*guid*/) { return false; }
    virtual void SetPreferredOutputDevice(const uint32_t* /*guid*/) {}
    virtual int GetOutputDeviceCount() { return 0; }
    virtual bool IsAudioDisabled() { return true; }
};
