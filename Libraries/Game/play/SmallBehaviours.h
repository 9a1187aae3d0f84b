#pragma once
// Small behaviours of play and the menus: numbered debug screenshots, a
// pause once the children's entrance slides are over, the camera's new
// target after a respawn, a back button, the name entry's key relay, a
// table of named events and a few one-line listeners.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/Animation.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/NorvaEngine/ScriptEvent.h"
#include "Libraries/UI/InputModules.h"
#include "Platform/Trevix/Coroutine.h"

namespace Game
{
// Writes a numbered screenshot when its key goes down; one survives scene
// loads, later ones remove themselves.
class ScreenshotTaker : public NorvaEngine::ManagedBehaviour
{
public:
    void Awake();
    void Update();
    void TakeShot();
    // The next screenshot's number: 5 on a fresh install.
    static int32_t GetShotNumber();
    static void SetShotNumber(int32_t n);

    TRX_DECLARE_CLASS(ScreenshotTaker, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Awake, Update, TakeShot)
};

// Debug keys of the play scene: one grants 500 points, the other ends the
// round. No shipped scene carries it.
class DebugKeys : public NorvaEngine::ManagedBehaviour
{
public:
    void Update();
    // One line: the current level's world, number and best score.
    static void LogLevelState();

    TRX_DECLARE_CLASS(DebugKeys, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Update, LogLevelState)
};

// Its object is gone from the first frame while the music is switched off.
class MusicOnlyObject : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(MusicOnlyObject, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};

// Its object is gone from the first frame on a touch screen: what it shows
// (the keys that hold the switches) is for a desktop, where a mouse is.
class DesktopOnlyObject : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(DesktopOnlyObject, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};

// A switch's key cap on a desktop: it names the key that holds the switch,
// or the controller's button that does once a game controller is used (one
// of its buttons goes down), and the key again once a key is pressed.
class InputHint : public NorvaEngine::ManagedBehaviour
{
public:
    trx::String* keyText = nullptr;
    trx::String* padText = nullptr;

    void Update();
    // Whether the controller was used last, of the keys and buttons that
    // hold switches (looked at once a frame, for every cap).
    static bool ControllerInUse();

    TRX_DECLARE_CLASS(InputHint, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(keyText, padText)
    TRX_METHODS(Update)

private:
    // -1 before the first frame, then whether the button's name shows.
    int32_t m_Shown = -1;
};

// Pauses the game once the longest entrance slide among its children has
// ended.
class PauseAfterAnimations : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();
    // The seconds until the last slide below it ends.
    float LongestSlide();
    trx::Ref<trx::IEnumerator> PauseLater();

    TRX_DECLARE_CLASS(PauseAfterAnimations, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, PauseLater)
};

// Plays the legacy animation of its object when told to (a UI listener or a
// message), saying so in the log first.
class AnimationPlayer : public NorvaEngine::ManagedBehaviour
{
public:
    void Play();

    TRX_DECLARE_CLASS(AnimationPlayer, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Play)
};

// A state of the craft's animation: entering it gives the camera a new
// target half a second later.
class FollowTargetRespawnState : public NorvaEngine::StateMachineBehaviour
{
public:
    void OnStateEnter(NorvaEngine::Animator* animator, NorvaEngine::AnimatorStateInfo info, int32_t layerIndex);

    TRX_DECLARE_CLASS(FollowTargetRespawnState, NorvaEngine::StateMachineBehaviour)
    TRX_METHODS(OnStateEnter)
};

// A state of the craft's thrust: its animation runs at the craft's boost,
// the speed factor of the scene's craft animator bridge.
class AnimatorSpeedState : public NorvaEngine::StateMachineBehaviour
{
public:
    // The speed its animator takes on entering the state.
    static float EntrySpeed();
    void OnStateEnter(NorvaEngine::Animator* animator, NorvaEngine::AnimatorStateInfo info, int32_t layerIndex);

    TRX_DECLARE_CLASS(AnimatorSpeedState, NorvaEngine::StateMachineBehaviour)
    TRX_METHODS(OnStateEnter)
};

// A state that plays at the rate of the player's speed upgrade.
class AnimatorSpeedFromOptions : public NorvaEngine::StateMachineBehaviour
{
public:
    // The speed its animator takes on entering the state.
    static float EntrySpeed();
    void OnStateEnter(NorvaEngine::Animator* animator, NorvaEngine::AnimatorStateInfo info, int32_t layerIndex);

    TRX_DECLARE_CLASS(AnimatorSpeedFromOptions, NorvaEngine::StateMachineBehaviour)
    TRX_METHODS(OnStateEnter)
};

// Puts its panel back at its start height, whatever offset it is given;
// each step is logged.
class AnchoredOffset : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::RectTransform* rect = nullptr;
    float startY = 0.0f;
    float factor = 0.0f;

    void Start();
    void SetOffset(float x);

    TRX_DECLARE_CLASS(AnchoredOffset, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(rect, startY, factor)
    TRX_METHODS(Start, SetOffset)
};

// A trigger that scores the craft passing through it, then hits it.
class ScoreZone : public NorvaEngine::ManagedBehaviour
{
public:
    void OnTriggerEnter2D(NorvaEngine::Collider2D* other);

    TRX_DECLARE_CLASS(ScoreZone, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(OnTriggerEnter2D)
};

class BackButton : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t destination = 2;

    // Closes an open menu panel, or else goes to the destination.
    void Back();
    void Quit();

    TRX_DECLARE_CLASS(BackButton, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(destination)
    TRX_METHODS(Back, Quit)
};

// The platform's back key (Escape on a desktop) went down this frame.
bool BackKeyPressed();

// Relays the keys of an on-screen keyboard: the special key to one
// callback, any other key's first character to the other.
class KeyRouter : public NorvaEngine::ManagedBehaviour
{
public:
    trx::String* keyText = nullptr;
    NorvaEngine::ScriptActionOf<int32_t>* onChar = nullptr;
    NorvaEngine::ScriptAction* onSpecial = nullptr;

    void Init(NorvaEngine::ScriptActionOf<int32_t>* character, NorvaEngine::ScriptAction* special);
    void Press(trx::String* key);
    // A relay someone listens to takes the letters typed on a keyboard as
    // its keys, and Backspace as the special key; while it listens the game
    // takes typed text, so the keys hold no switch touches.
    void Update();
    void OnDisable();

    TRX_DECLARE_CLASS(KeyRouter, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(keyText)
    TRX_METHODS(Init, Press, Update, OnDisable)
    TRX_PRIVATE_FIELDS(onChar, onSpecial)
};

// A button that takes the keyboard's and the controller's selection when
// it appears, and again whenever nothing is selected, so arrows and Return
// (or a controller's stick and A) reach the screen without a pointer. While
// it is up, keys are the screen's: they hold no switch touches. As it
// appears the event system's input (HeldKeysInput) learns which keys were
// held then.
class SelectOnShow : public NorvaEngine::ManagedBehaviour
{
public:
    void OnEnable();
    void Update();
    void OnDisable();

    TRX_DECLARE_CLASS(SelectOnShow, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(OnEnable, Update, OnDisable)
};

// The event system's input once a panel has taken the keys' selection. A
// direction held when the panel opened (an arrow, a stick or a d-pad held
// over the finish line, Up held at Escape) reads as let go until it is, so
// it walks the selection nowhere; every other key acts at once, another
// arrow and Return on the kept selection among them. And the prompt key
// mashed into a panel's opening (a stun's Space presses running on into a
// time-up's results) presses nothing: a press counts once the panel has
// shown a moment and the press before it is as long past.
class HeldKeysInput : public NorvaUI::BaseInput
{
public:
    // How long the panel shows, and the prompt key rests, before it counts.
    static constexpr float kSettleSeconds = 0.3f;

    float GetAxisRaw(trx::String* axisName) override;
    bool GetButtonDown(trx::String* buttonName) override;
    void Update();
    // A panel showing with its first selection: the current event system
    // reads through this input from now on.
    static void PanelOpened(NorvaEngine::GameObject* selection);

    TRX_DECLARE_CLASS(HeldKeysInput, NorvaUI::BaseInput)
    TRX_METHODS(Update)

private:
    // Per axis (horizontal, vertical), the way it was held when a panel
    // opened (-1, 1) while it stays held so; 0 once let go.
    int32_t m_Held[2] = {0, 0};
    bool m_Waiting = false;
    float m_OpenedAt = 0.0f;
    float m_LastSubmitAt = -1.0e9f;
    int32_t m_SubmitFrame = -1;
    bool m_SubmitCounts = false;

    static HeldKeysInput* For(NorvaUI::EventSystem* system);
    bool Masked(int32_t axis, float value) const;
    bool SubmitCounts();
};

// The argument-less event a named entry fires.
class NamedEventAction : public NorvaEngine::ScriptEvent
{
public:
    static NamedEventAction* New();

    TRX_DECLARE_CLASS(NamedEventAction, NorvaEngine::ScriptEvent)
    static void TrxMore(trx::ClassBuilder<NamedEventAction> builder) { builder.Flags(trx::kTypeSerializable); }
};

class NamedEvent : public trx::Object
{
public:
    trx::String* name = nullptr;
    NamedEventAction* onFire = nullptr;

    static NamedEvent* New(trx::String* name);
    void Fire();

    TRX_DECLARE_CLASS(NamedEvent, trx::Object)
    TRX_FIELDS(name, onFire)
    TRX_METHODS(Fire)
    static void TrxMore(trx::ClassBuilder<NamedEvent> builder) { builder.Flags(trx::kTypeSerializable); }
};

// Fires every entry of a name, for listeners and animation events that
// can pass only a text.
class NamedEventTable : public NorvaEngine::ManagedBehaviour
{
public:
    trx::Array<NamedEvent*>* entries = nullptr;

    void Fire(trx::String* eventName);

    TRX_DECLARE_CLASS(NamedEventTable, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(entries)
    TRX_METHODS(Fire)
};

class PlayWorldNineButton : public NorvaEngine::ManagedBehaviour
{
public:
    void Play();

    TRX_DECLARE_CLASS(PlayWorldNineButton, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Play)
};

class WorldEightCheck : public NorvaEngine::ManagedBehaviour
{
public:
    static bool WorldEightPassed();
    void ResetTimeScale();

    TRX_DECLARE_CLASS(WorldEightCheck, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(WorldEightPassed, ResetTimeScale)
};

struct FloatMath
{
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
};
} // namespace Game
