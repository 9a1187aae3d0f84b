#include "Libraries/Game/play/ControlPad.h"

#include "Libraries/Game/menu/PanelVariants.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/UI/Graphic.h"
#include "Platform/Trevix/Exception.h"

namespace Game
{
namespace
{
bool Exists(NorvaEngine::Object* object)
{
    return NorvaEngine::Object::op_Implicit(object);
}

template<class T>
T* Required(T* object)
{
    if (!Exists(object))
        trx::RaiseNullReferenceException();
    return object;
}

bool Held(SwitchButton* button)
{
    return Required(button)->pressed;
}

// The craft shows and hides the switches while it is stunned; the switches
// live in this library, so it links them to the craft here.
const bool g_SwitchesLinked = [] {
    PlayerBody::switchVisibility = [](bool on) {
        trx::Array<SwitchButton*>* all = NorvaEngine::FindObjectsOfType<SwitchButton>();
        for (int32_t i = 0; all != nullptr && i < all->Length(); ++i)
            (*all)[i]->SetGraphicEnabled(on);
    };
    return true;
}();
} // namespace

// ---- switches -------------------------------------------------------------------------

void SwitchButton::SetSelected(bool value)
{
    selected = value;
    ApplySelectedLook(value);
    pressed = value;
    OnSelectionChanged();
}

void SwitchButton::ApplySelectedLook(bool value)
{
    NorvaUI::Graphic* graphic = Required(NorvaEngine::GetComponentInChildren<NorvaUI::Graphic>(this));
    NorvaEngine::Color colour = graphic->get_color();
    colour.a = value ? 1.0f : 0.5f;
    graphic->set_color(colour);
}

void SwitchButton::SetGraphicEnabled(bool value)
{
    Required(NorvaEngine::GetComponentInChildren<NorvaUI::Graphic>(this))->set_enabled(value);
}

void SwitchButton::SetShade(bool light)
{
    NorvaUI::Graphic* graphic = Required(NorvaEngine::GetComponent<NorvaUI::Graphic>(this));
    graphic->set_color(NorvaEngine::Color{0.0f, 0.0f, 0.0f, light ? 1.0f : 0.4f});
}

// ---- pad ------------------------------------------------------------------------------

void ControlPad::Start()
{
    switchA = NorvaEngine::FindObjectOfType<SwitchA>();
    switchB = NorvaEngine::FindObjectOfType<SwitchB>();
    switchC = NorvaEngine::FindObjectOfType<SwitchC>();
    switchD = NorvaEngine::FindObjectOfType<SwitchD>();
    body = NorvaEngine::FindObjectOfType<PlayerBody>();
}

void ControlPad::Update()
{
    const bool a = Held(switchA), b = Held(switchB), c = Held(switchC), d = Held(switchD);
    if (a && b)
        Press(kThrustDown);
    else if (a)
    {
        Press(kSpinClockwise);
        if (d)
            Press(kSpinClockwise), Press(kSpinClockwise);
    }
    else if (b)
    {
        Press(kSpinCounterClockwise);
        if (c)
            Press(kSpinCounterClockwise), Press(kSpinCounterClockwise);
    }
    if (c && d)
        Press(kThrustUp);
    else if (c)
        Press(kSpinClockwise);
    else if (d)
        Press(kSpinCounterClockwise);
    if (!a && !b && !c && !d)
        ReleaseIfIdle();
}

void ControlPad::Press(int32_t action)
{
    Required(body)->Press(action);
}

void ControlPad::ReleaseIfIdle()
{
    if (!Held(switchA) && !Held(switchB) && !Held(switchC) && !Held(switchD))
        Required(body)->Release();
}

void ControlPad::ReleaseLeftIfIdle()
{
    if (!Held(switchA) && !Held(switchB))
        ReleaseIfIdle();
}

void ControlPad::ReleaseRightIfIdle()
{
    if (!Held(switchC) && !Held(switchD))
        ReleaseIfIdle();
}

void ControlPad::Stun()
{
    Required(body)->Stun();
}

void ControlPad::SetShown(SwitchButton* button, bool shown)
{
    Required(button);
    if (!shown)
        button->pressed = false;
    button->get_gameObject()->SetActive(shown);
}

// ---- pause -----------------------------------------------------------------------------

void PauseButton::Start()
{
    m_Panel = Required(NorvaEngine::FindObjectOfType<PausePanel>());
    m_Panel->Hide();
}

void PauseButton::Toggle()
{
    if (GameClock::IsPaused())
    {
        GameClock::Resume();
        Required(m_Panel)->Hide();
    }
    else
    {
        GameClock::Pause();
        Required(m_Panel)->Show();
    }
}
} // namespace Game
