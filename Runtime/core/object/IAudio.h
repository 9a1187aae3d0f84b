#pragma once
// Interface of the audio module, reached through GetIAudio() (null when the
// module is absent). The module declares its operations here.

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
};
