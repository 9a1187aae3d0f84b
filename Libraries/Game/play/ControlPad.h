#pragma once
// The play scene's touch controls: four on-screen switches (two pairs, each
// of its own type so the pad finds them) that the pad turns into the
// craft's pushes and turns every frame, and the pause button.
#include <cstdint>
#include <vector>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/menu/PanelSlider.h"
#include "Libraries/Game/menu/PanelVariants.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/UI/Graphic.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace NorvaUI
{
class Graphic;
}

namespace Game
{
class PlayerBody;
class PausePanel;

class SwitchButton : public PanelSlider
{
public:
    bool pressed = false;
    bool selected = false;

    bool get_pressed() { return pressed; }
    void set_pressed(bool value) { pressed = value; }
    void Release() { pressed = false; }
    void SetSelected(bool value);
    void Select() { SetSelected(true); }
    void Deselect() { SetSelected(false); }
    void ApplySelectedLook(bool value);
    void SetGraphicEnabled(bool value);
    void SetShade(bool light);
    void SetIndicator(bool on);
    bool get_selected() { return selected; }
    virtual void OnSelectionChanged() {}
    // The enabled switches, kept as they are enabled and disabled: the
    // indicators ask for them every frame, where a search walks every
    // object there is.
    void OnEnable();
    void OnDisable();
    static trx::List<SwitchButton*>* Enabled();

    TRX_DECLARE_CLASS(SwitchButton, PanelSlider)
    TRX_FIELDS(pressed, selected)
    TRX_METHODS(Release, Select, Deselect, SetSelected, OnEnable, OnDisable)
};

// The left pair (A, B) and the right pair (C, D).
class SwitchA : public SwitchButton
{
    TRX_DECLARE_CLASS(SwitchA, SwitchButton)
};
class SwitchB : public SwitchButton
{
    TRX_DECLARE_CLASS(SwitchB, SwitchButton)
};
class SwitchC : public SwitchButton
{
    TRX_DECLARE_CLASS(SwitchC, SwitchButton)
};
class SwitchD : public SwitchButton
{
    TRX_DECLARE_CLASS(SwitchD, SwitchButton)
};

// A switch's indicator: its value 0..1 blends its graphic from the off
// colour to the on colour.
class SwitchIndicator : public NorvaEngine::ManagedBehaviour
{
public:
    float value = 0.0f;
    NorvaEngine::Color onColor{1.0f, 1.0f, 1.0f, 1.0f};
    NorvaEngine::Color offColor{0.0f, 0.0f, 0.0f, 0.0f};

    float get_value() { return value; }
    void set_value(float next);

    TRX_DECLARE_CLASS(SwitchIndicator, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(value, onColor, offColor)
    TRX_METHODS(get_value, set_value)
};

// Lights the indicators of every enabled switch of type T while any of
// them is selected; it looks once a frame, after the touches of the frame.
template<class T>
struct SwitchIndicators
{
    static void UpdateAll();
};

class SwitchIndicatorUpdater : public PanelSlider
{
public:
    static void UpdateAll() { SwitchIndicators<SwitchButton>::UpdateAll(); }
    void LateUpdate() { UpdateAll(); }

    TRX_DECLARE_CLASS(SwitchIndicatorUpdater, PanelSlider)
    TRX_METHODS(LateUpdate)
};

class SwitchAIndicatorUpdater : public PanelSlider
{
public:
    static void UpdateAll() { SwitchIndicators<SwitchA>::UpdateAll(); }
    void LateUpdate() { UpdateAll(); }

    TRX_DECLARE_CLASS(SwitchAIndicatorUpdater, PanelSlider)
    TRX_METHODS(LateUpdate)
};

class ControlPad : public NorvaEngine::ManagedBehaviour
{
public:
    SwitchButton* switchA = nullptr;
    SwitchButton* switchB = nullptr;
    SwitchButton* switchC = nullptr;
    SwitchButton* switchD = nullptr;
    PlayerBody* body = nullptr;

    void Start();
    void Update();
    void Press(int32_t action);
    void ReleaseIfIdle();
    void ReleaseLeftIfIdle();
    void ReleaseRightIfIdle();
    void Stun();
    void HideLeft() { SetShown(switchA, false), SetShown(switchB, false); }
    void ShowLeft() { SetShown(switchA, true), SetShown(switchB, true); }
    void HideRight() { SetShown(switchC, false), SetShown(switchD, false); }
    void ShowRight() { SetShown(switchC, true), SetShown(switchD, true); }
    void HideAll() { HideLeft(), HideRight(); }
    void HideA() { SetShown(switchA, false); }
    void ShowA() { SetShown(switchA, true); }
    void HideB() { SetShown(switchB, false); }
    void ShowB() { SetShown(switchB, true); }
    void HideC() { SetShown(switchC, false); }
    void ShowC() { SetShown(switchC, true); }
    void HideD() { SetShown(switchD, false); }
    void ShowD() { SetShown(switchD, true); }
    static void SetShown(SwitchButton* button, bool shown);
    // A blinking white tint on a switch, which a lesson points the player at.
    static void AddBlink(NorvaEngine::GameObject* target);
    static void RemoveBlink(NorvaEngine::GameObject* target);
    void BlinkLeft() { AddBlink(Play::Required(switchA)->get_gameObject()), AddBlink(Play::Required(switchB)->get_gameObject()); }
    void BlinkRight() { AddBlink(Play::Required(switchC)->get_gameObject()), AddBlink(Play::Required(switchD)->get_gameObject()); }
    void StopBlinkLeft() { RemoveBlink(Play::Required(switchA)->get_gameObject()), RemoveBlink(Play::Required(switchB)->get_gameObject()); }
    void StopBlinkRight() { RemoveBlink(Play::Required(switchC)->get_gameObject()), RemoveBlink(Play::Required(switchD)->get_gameObject()); }
    // The body's actions for the held switches, in order; none at all
    // means the release. Four at most, held in place: the pad asks every
    // frame a switch is held.
    struct Actions
    {
        int32_t items[4];
        int32_t count = 0;
        void Add(int32_t action, int32_t times = 1)
        {
            for (int32_t i = 0; i < times; ++i)
                items[count++] = action;
        }
        const int32_t* begin() const { return items; }
        const int32_t* end() const { return items + count; }
    };
    static Actions ActionsFor(bool a, bool b, bool c, bool d);
    // Tells the camera's lens where the shown switches' tops stand.
    void PublishSwitchTop();
    trx::Array<NorvaEngine::Vector3>* m_Corners = nullptr;

    TRX_DECLARE_CLASS(ControlPad, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(switchA, switchB, switchC, switchD, body)
    TRX_PRIVATE_FIELDS(m_Corners)
    TRX_METHODS(Start, Update, Press, ReleaseIfIdle, ReleaseLeftIfIdle, ReleaseRightIfIdle, Stun, HideLeft, ShowLeft, HideRight, ShowRight, HideAll,
                HideA, ShowA, HideB, ShowB, HideC, ShowC, HideD, ShowD, BlinkLeft, BlinkRight, StopBlinkLeft, StopBlinkRight)
};

// The HUD's pause button: its click toggles the pause and the pause panel.
class PauseButton : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::Color pauseColour{0.0f, 0.0f, 1.0f, 1.0f};
    NorvaEngine::Color normalColour;
    NorvaUI::Graphic* graphic = nullptr;
    PausePanel* panel = nullptr;

    void Start();
    void Toggle();
    // The back key pauses the round and, paused, resumes it.
    void Update();
    // A round the window or the device left (focus lost, the application
    // sent to the background) is paused, so it comes back on the pause
    // panel rather than running on at once.
    void OnApplicationPause(bool paused);
    void OnApplicationFocus(bool focused);
    // A round left at rest (the craft free and still, no switch held) for
    // kRestLimit seconds of the round's time is paused as a lost focus is:
    // the player who walked away comes back to the pause panel, the round
    // as it was, instead of a score that grew a point a second.
    static constexpr float kRestLimit = 60.0f;
    static constexpr float kRestSpeed = 0.05f;
    float restTime = 0.0f;
    void WatchRest();

    TRX_DECLARE_CLASS(PauseButton, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(pauseColour, normalColour, graphic, panel)
    TRX_PRIVATE_FIELDS(restTime)
    TRX_METHODS(Start, Toggle, Update, OnApplicationPause, OnApplicationFocus)
};
} // namespace Game
