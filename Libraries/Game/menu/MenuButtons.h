#pragma once
// Behaviours wired to the menus' buttons and toggles: the option toggles,
// scene buttons, the world-8 gates, a link button and the rating prompt
// with its three answers.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace Game
{
// Every level of world 8 passed.
bool WorldEightPassed();

// A toggle showing one option: its start sets the toggle on its object from
// the option, its change listener stores the toggle into the option.
class OptionToggle : public NorvaEngine::ManagedBehaviour
{
public:
    virtual GameOption Option() { return GameOption::Ghost; }
    void Start() { Refresh(); }
    void Refresh();
    void OnToggleChanged();
    // The state of the first toggle on this object or below it.
    bool ToggleValue();
    // Sets this object's toggle.
    void SetToggle(bool value);

    TRX_DECLARE_CLASS(OptionToggle, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, Refresh, OnToggleChanged, ToggleValue, SetToggle)
};

// The ghost option's toggle goes (with a log line) from a course that has
// no stored ghost to race.
class GhostToggle : public OptionToggle
{
public:
    GameOption Option() override { return GameOption::Ghost; }
    void Start();
    TRX_DECLARE_CLASS(GhostToggle, OptionToggle)
    TRX_METHODS(Start)
};

class SoundToggle : public OptionToggle
{
public:
    GameOption Option() override { return GameOption::Sound; }
    TRX_DECLARE_CLASS(SoundToggle, OptionToggle)
};

class ClassicCameraToggle : public OptionToggle
{
public:
    GameOption Option() override { return GameOption::ClassicCamera; }
    TRX_DECLARE_CLASS(ClassicCameraToggle, OptionToggle)
};

class MusicToggle : public OptionToggle
{
public:
    GameOption Option() override { return GameOption::Music; }
    TRX_DECLARE_CLASS(MusicToggle, OptionToggle)
};

class VibrationToggle : public OptionToggle
{
public:
    GameOption Option() override { return GameOption::Vibration; }
    TRX_DECLARE_CLASS(VibrationToggle, OptionToggle)
};

class Scene5Button : public NorvaEngine::ManagedBehaviour
{
public:
    void Click();

    TRX_DECLARE_CLASS(Scene5Button, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Click)
};

// Removes its object until world 8 is passed.
class WorldEightGate : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(WorldEightGate, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};

// Stays (removing the scene's WorldEightGate objects) only after the last
// level of world 8 was passed with every other level of the world.
class WorldEightEnding : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(WorldEightEnding, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};

class LinkButton : public NorvaEngine::ManagedBehaviour
{
public:
    // The address is the button's stored argument.
    void OpenLink(trx::String* address);

    TRX_DECLARE_CLASS(LinkButton, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(OpenLink)
};

// The rating prompt: shown until the player answers "never".
class RatePrompt : public NorvaEngine::ManagedBehaviour
{
public:
    static bool IsDone();
    static void SetDone(int32_t value);
    // True when answered "never"; else shows the prompt and answers
    // whether it was made.
    static bool ShowIfNeeded();
    // Time running again, the prompt gone.
    static void Dismiss();

    TRX_DECLARE_CLASS(RatePrompt, NorvaEngine::ManagedBehaviour)
};

class RateButton : public NorvaEngine::ManagedBehaviour
{
public:
    void Rate();

    TRX_DECLARE_CLASS(RateButton, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Rate)
};

class LaterButton : public NorvaEngine::ManagedBehaviour
{
public:
    void Later();

    TRX_DECLARE_CLASS(LaterButton, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Later)
};

class NeverButton : public NorvaEngine::ManagedBehaviour
{
public:
    void Never();

    TRX_DECLARE_CLASS(NeverButton, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Never)
};
} // namespace Game
