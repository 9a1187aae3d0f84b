#include "Libraries/Game/play/ControlPad.h"

#include <algorithm>
#include <string>

#include "Libraries/Game/GameLinks.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/fx/BlinkTint.h"
#include "Libraries/Game/menu/PanelVariants.h"
#include "Libraries/Game/play/CameraBehaviours.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/play/SmallBehaviours.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/UI/Graphic.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Exists;
using Play::Required;
namespace L = GameLiterals;

namespace
{
bool Held(SwitchButton* button)
{
    return Required(button)->pressed;
}
} // namespace

// The craft shows and hides the switches while it is stunned; the switches
// live in this library, so they are linked to the craft from here. Hidden,
// they let go: a key or a finger held through the stun pushes nothing when
// they come back, until it is pressed again (a craft stunned against a wall
// and pushed on into it at once would be stunned again and again while the
// recovery time runs out), as a panel ignores the keys held when it opened.
void GameLinks::LinkSwitchesToCraft()
{
    PlayerBody::switchVisibility() = [](bool on) {
        trx::Array<SwitchButton*>* all = NorvaEngine::FindObjectsOfType<SwitchButton>();
        for (int32_t i = 0; all != nullptr && i < all->Length(); ++i)
        {
            (*all)[i]->SetGraphicEnabled(on);
            if (!on)
                (*all)[i]->pressed = false;
        }
    };
}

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
    // The switch's own frame is only the first of its graphics: the whole
    // switch (frame, face and indicator) goes and comes back together.
    trx::Array<NorvaUI::Graphic*>* graphics = NorvaEngine::GetComponentsInChildren<NorvaUI::Graphic>(this);
    if (graphics == nullptr || graphics->Length() == 0)
        trx::RaiseNullReferenceException();
    for (int32_t i = 0; i < graphics->Length(); ++i)
        (*graphics)[i]->set_enabled(value);
}

void SwitchButton::SetShade(bool light)
{
    NorvaUI::Graphic* graphic = Required(NorvaEngine::GetComponent<NorvaUI::Graphic>(this));
    graphic->set_color(NorvaEngine::Color{0.0f, 0.0f, 0.0f, light ? 1.0f : 0.4f});
}

void SwitchButton::SetIndicator(bool on)
{
    Required(NorvaEngine::GetComponentInChildren<SwitchIndicator>(this))->set_value(on ? 1.0f : 0.0f);
}

void SwitchIndicator::set_value(float next)
{
    value = next;
    NorvaUI::Graphic* graphic = Required(NorvaEngine::GetComponent<NorvaUI::Graphic>(this));
    const float t = std::clamp(next, 0.0f, 1.0f);
    graphic->set_color(NorvaEngine::Color{offColor.r + (onColor.r - offColor.r) * t, offColor.g + (onColor.g - offColor.g) * t,
                                          offColor.b + (onColor.b - offColor.b) * t, offColor.a + (onColor.a - offColor.a) * t});
}

trx::List<SwitchButton*>* SwitchButton::Enabled()
{
    static trx::List<SwitchButton*>* enabled = nullptr;
    if (enabled == nullptr)
        enabled = trx::List<SwitchButton*>::New();
    return enabled;
}

void SwitchButton::OnEnable()
{
    if (!Enabled()->Contains(this))
        Enabled()->Add(this);
}

void SwitchButton::OnDisable()
{
    if (const int32_t at = Enabled()->IndexOf(this); at >= 0)
        Enabled()->RemoveAt(at);
}

template<class T>
void SwitchIndicators<T>::UpdateAll()
{
    // Two passes over the list, where a list of the switches found would be
    // an allocation a frame.
    trx::List<SwitchButton*>* enabled = SwitchButton::Enabled();
    const auto shown = [enabled](int32_t i) -> T* {
        T* one = dynamic_cast<T*>(enabled->get_Item(i));
        return one != nullptr && one->get_gameObject()->get_activeInHierarchy() ? one : nullptr;
    };
    bool any = false;
    for (int32_t i = enabled->Count() - 1; i >= 0; --i)
    {
        // One destroyed with its scene leaves no entry behind.
        if (!Exists(enabled->get_Item(i)))
            enabled->RemoveAt(i);
        else if (T* one = shown(i))
            any = any || one->selected;
    }
    for (int32_t i = enabled->Count() - 1; i >= 0; --i)
        if (T* one = shown(i))
            one->SetIndicator(any);
}

template struct SwitchIndicators<SwitchButton>;
template struct SwitchIndicators<SwitchA>;

// ---- pad ------------------------------------------------------------------------------

void ControlPad::Start()
{
    switchA = NorvaEngine::FindObjectOfType<SwitchA>();
    switchB = NorvaEngine::FindObjectOfType<SwitchB>();
    switchC = NorvaEngine::FindObjectOfType<SwitchC>();
    switchD = NorvaEngine::FindObjectOfType<SwitchD>();
    body = NorvaEngine::FindObjectOfType<PlayerBody>();
}

void ControlPad::PublishSwitchTop()
{
    // The camera keeps the craft above the switches that show.
    const float height = float(NorvaEngine::Screen::get_height());
    float top = 0.0f;
    if (m_Corners == nullptr)
        m_Corners = trx::Array<NorvaEngine::Vector3>::New(4);
    for (SwitchButton* button : {switchA, switchB, switchC, switchD})
    {
        if (!Exists(button) || !button->get_gameObject()->get_activeInHierarchy())
            continue;
        NorvaEngine::RectTransform* rect = NorvaEngine::GetComponent<NorvaEngine::RectTransform>(button);
        if (!Exists(rect))
            continue;
        rect->GetWorldCorners(m_Corners);
        for (int32_t i = 0; i < 4; ++i)
            top = std::max(top, (*m_Corners)[i].y / std::max(height, 1.0f));
    }
    CameraLens::switchTop = top;
}

ControlPad::Actions ControlPad::ActionsFor(bool a, bool b, bool c, bool d)
{
    Actions actions;
    // One switch of a pair turns the craft, both push it; a lone switch
    // held with one of the other pair turns three times as hard. Beside
    // the other pair pushing it turns once, as the right pair's lone switch
    // does beside the left pair: three turns and a push flip the craft
    // round before a player can react.
    const bool rightPushing = c && d;
    if (a && b)
        actions.Add(kThrustDown);
    else if (a)
        actions.Add(kSpinClockwise, d && !rightPushing ? 3 : 1);
    else if (b)
        actions.Add(kSpinCounterClockwise, c && !rightPushing ? 3 : 1);
    if (c && d)
        actions.Add(kThrustUp);
    else if (c)
        actions.Add(kSpinClockwise);
    else if (d)
        actions.Add(kSpinCounterClockwise);
    return actions;
}

void ControlPad::Update()
{
    PublishSwitchTop();
    const bool a = Held(switchA), b = Held(switchB), c = Held(switchC), d = Held(switchD);
    if (!a && !b && !c && !d)
    {
        ReleaseIfIdle();
        return;
    }
    for (int32_t action : ActionsFor(a, b, c, d))
        Press(action);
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

void ControlPad::AddBlink(NorvaEngine::GameObject* target)
{
    GraphicBlinkTint* tint = NorvaEngine::AddComponent<GraphicBlinkTint>(Required(target));
    if (!Exists(tint))
        return;
    tint->offColor = NorvaEngine::Color{1.0f, 1.0f, 1.0f, 1.0f};
    tint->onTime = 0.4f;
    tint->offTime = 0.4f;
}

void ControlPad::RemoveBlink(NorvaEngine::GameObject* target)
{
    if (GraphicBlinkTint* tint = NorvaEngine::GetComponent<GraphicBlinkTint>(Required(target)); Exists(tint))
        tint->StopBlink();
}

// ---- pause -----------------------------------------------------------------------------

void PauseButton::Start()
{
    graphic = NorvaEngine::GetComponentInChildren<NorvaUI::Graphic>(this);
    if (Exists(graphic))
        normalColour = graphic->get_color();
    panel = NorvaEngine::FindObjectOfType<PausePanel>();
    if (!Exists(panel))
        trx::Raise(trx::CreateEngineException("The pause button has no pause panel in its scene"));
    panel->Hide();
}

void PauseButton::Update()
{
    // A round that is over has nothing left to pause.
    if (BackKeyPressed() && Exists(panel) && (GameClock::IsClockRunning() || GameClock::IsPaused()))
        Toggle();
    WatchRest();
}

void PauseButton::WatchRest()
{
    if (!GameClock::IsClockRunning() || GameClock::IsPaused() || !Exists(panel))
    {
        restTime = 0.0f;
        return;
    }
    PlayerBody* body = Play::SceneOne<PlayerBody>();
    ControlPad* pad = Play::SceneOne<ControlPad>();
    const bool held = Exists(pad) && (Held(pad->switchA) || Held(pad->switchB) || Held(pad->switchC) || Held(pad->switchD));
    // A stunned craft is still too, but its recovery runs its own clock.
    const bool resting = Exists(body) && body->state == 0 && !held && body->GetSpeed() < kRestSpeed;
    restTime = resting ? restTime + NorvaEngine::Time::get_deltaTime() : 0.0f;
    if (restTime < kRestLimit)
        return;
    restTime = 0.0f;
    Log().Log("The round is paused: the craft was left at rest for a minute");
    Toggle();
}

void PauseButton::OnApplicationPause(bool paused)
{
    if (paused && GameClock::IsClockRunning() && !GameClock::IsPaused() && Exists(panel))
    {
        Log().Log("The round is paused: the application lost focus");
        Toggle();
    }
}

void PauseButton::OnApplicationFocus(bool focused)
{
    OnApplicationPause(!focused);
}

void PauseButton::Toggle()
{
    // A round that is over has nothing left to pause, however the button
    // was pressed (a key held over the finish line may reach it).
    if (!GameClock::IsClockRunning() && !GameClock::IsPaused())
        return;
    const bool resume = GameClock::IsPaused();
    if (resume)
        GameClock::Resume(), Required(panel)->Hide();
    else
        GameClock::Pause(), Required(panel)->Show();
    Required(graphic)->set_color(resume ? normalColour : pauseColour);
}
} // namespace Game

TRX_DEFINE_CLASS(Game::SwitchButton)
TRX_DEFINE_CLASS(Game::SwitchA)
TRX_DEFINE_CLASS(Game::SwitchB)
TRX_DEFINE_CLASS(Game::SwitchC)
TRX_DEFINE_CLASS(Game::SwitchD)
TRX_DEFINE_CLASS(Game::SwitchIndicator)
TRX_DEFINE_CLASS(Game::SwitchIndicatorUpdater)
TRX_DEFINE_CLASS(Game::SwitchAIndicatorUpdater)
TRX_DEFINE_CLASS(Game::ControlPad)
TRX_DEFINE_CLASS(Game::PauseButton)
