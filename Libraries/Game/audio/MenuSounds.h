#pragma once
// A sound effect of its own object's audio source, heard while the sound
// option is on: the menus' click on each button, tick on each toggle and
// chime as a panel slides in, and the round's countdown beeps.
#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/Audio.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace Game
{
class UiSound : public NorvaEngine::ManagedBehaviour
{
public:
    // Set on a panel's sound: it plays as the panel appears.
    bool playOnStart = false;

    void Start();
    // A button's click or a toggle's change (a UI listener).
    void Play();

    TRX_DECLARE_CLASS(UiSound, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(playOnStart)
    TRX_METHODS(Start, Play)
};
} // namespace Game
