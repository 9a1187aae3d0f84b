#pragma once
// Interface of the audio module, reached through GetIAudio() (null when the
// module is absent). The module declares its operations here.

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
};
