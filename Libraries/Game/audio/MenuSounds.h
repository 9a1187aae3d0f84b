#pragma once
// The sounds of the menus: a click on each button, a tick on each toggle
// and a chime as a panel slides in, each the audio source of its own
// object, heard while the sound option is on.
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
