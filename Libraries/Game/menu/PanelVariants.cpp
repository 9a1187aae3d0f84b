/*
 * Panels here decide when and from where to move, and leave the motion to the inherited slide
 * methods. The delayed slides wait in a coroutine of their own and then start a second one for the
 * movement, so stopping the wait and stopping the slide are separate matters. HUD panels work with
 * the SlideInAfterDelay on the same object: hiding stops its intro, showing clears its cancel flag
 * and runs a fresh slide. The pause panel jumps between its two places without a slide and also
 * hands over the input selection.
 */
#include "Libraries/Game/menu/PanelVariants.h"

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/menu/MenuScreens.h"
#include "Libraries/Game/panels/Popups.h"
#include "Libraries/Game/play/SmallBehaviours.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Libraries/UI/EventSystem.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using NorvaEngine::RectTransform;
using NorvaEngine::Vector2;

namespace
{
constexpr const char* kIntroRoutine = "Intro";

NorvaEngine::WaitForSeconds* PanelSeconds(float seconds)
{
    auto* wait = trx::New<NorvaEngine::WaitForSeconds>();
    wait->m_Seconds = seconds;
    return wait;
}

// Where a delayed slide's panel sits off the screen, by the way it moves.
Vector2 DelayedSlideOffset(int32_t direction, bool entering)
{
    // On a 1920 by 1080 screen, direction 2 (right) gives (-1920, 0) for an entering panel, which
    // starts at the left, and (1920, 0) for a leaving one, which ends at the right. The sign is
    // already applied, so callers use the result as it is, unlike ScreenOffset, which SlideOutTo
    // negates.
    const float width = float(NorvaEngine::Screen::get_width());
    const float height = float(NorvaEngine::Screen::get_height());
    const float sign = entering ? 1.0f : -1.0f;
    switch (direction)
    {
    case 0: return Vector2{0, sign * height};
    case 1: return Vector2{0, -sign * height};
    case 2: return Vector2{-sign * width, 0};
    case 3: return Vector2{sign * width, 0};
    default: trx::Raise(trx::CreateEngineException("A delayed slide moves down (0), up (1), right (2) or left (3)"));
    }
}

// The engine calls Start some time after AddComponent returns, so the three fields set here are
// the ones the slide's coroutine reads. Slide must be a component type with direction, delay and
// duration. The target itself is returned, not the new component.
template<class Slide>
NorvaEngine::GameObject* AttachDelayedSlide(NorvaEngine::GameObject* target, int32_t direction, float delay, float duration)
{
    if (!NorvaEngine::Object::op_Implicit(target))
        trx::RaiseNullReferenceException();
    auto* slide = NorvaEngine::AddComponent<Slide>(target);
    if (slide == nullptr)
        trx::RaiseNullReferenceException();
    slide->direction = direction;
    slide->delay = delay;
    slide->duration = duration;
    return target;
}

RectTransform* OwnRect(NorvaEngine::Component* self)
{
    return NorvaEngine::GetComponent<RectTransform>(self);
}
} // namespace

// ---- PanelSlider's intro helpers (they need SlideInAfterDelay) ---------------

void PanelSlider::HideAndStopIntro(RectTransform* target)
{
    // The jump off the screen comes before the component check, so a panel without a
    // SlideInAfterDelay is already hidden when the null-reference error is raised.
    HideOffscreen(target);
    SlideInAfterDelay* intro = NorvaEngine::GetComponent<SlideInAfterDelay>(this);
    if (!NorvaEngine::Object::op_Implicit(intro))
        trx::RaiseNullReferenceException();
    intro->StopIntro();
}

// Only the flag changes: an intro that StopIntro has stopped does not resume, and StartIntro is
// what runs it again.
void PanelSlider::ClearIntroCancel()
{
    SlideInAfterDelay* intro = NorvaEngine::GetComponent<SlideInAfterDelay>(this);
    if (!NorvaEngine::Object::op_Implicit(intro))
        trx::RaiseNullReferenceException();
    intro->ClearCancel();
}

// ---- delayed slides ----------------------------------------------------------------

NorvaEngine::GameObject* SlideInAfterDelay::Attach(NorvaEngine::GameObject* target, int32_t direction, float delay, float duration)
{
    return AttachDelayedSlide<SlideInAfterDelay>(target, direction, delay, duration);
}

Vector2 SlideInAfterDelay::StartOffset(int32_t direction)
{
    return DelayedSlideOffset(direction, true);
}

void SlideInAfterDelay::StartIntro()
{
    cancelled = false;
    // Started by name because StopCoroutineNamed can only stop a coroutine that was started by
    // name; both calls use the same constant, which must match the method's name.
    StartCoroutineNamed(trx::String::FromUtf8(kIntroRoutine));
}

void SlideInAfterDelay::StopIntro()
{
    StopCoroutineNamed(trx::String::FromUtf8(kIntroRoutine));
    cancelled = true;
}

trx::Ref<trx::IEnumerator> SlideInAfterDelay::Intro()
{
    const Vector2 offset = StartOffset(direction);
    // The panel is moved off the screen before the wait, otherwise it would stand in its place
    // during the delay and then jump away to slide in.
    SetOffsets(OwnRect(this), offset);
    co_yield PanelSeconds(delay);
    // The flag is read after the wait, so a cancel set through set_cancelled during the delay also
    // keeps the slide from starting, even though the coroutine itself was not stopped.
    if (!cancelled)
        StartSlide(OwnRect(this), false, offset, Vector2{0, 0}, duration);
    co_yield PanelSeconds(duration);
}

NorvaEngine::GameObject* SlideOutAfterDelay::Attach(NorvaEngine::GameObject* target, int32_t direction, float delay, float duration)
{
    return AttachDelayedSlide<SlideOutAfterDelay>(target, direction, delay, duration);
}

Vector2 SlideOutAfterDelay::EndOffset(int32_t direction)
{
    return DelayedSlideOffset(direction, false);
}

void SlideOutAfterDelay::Start()
{
    StartCoroutine(Leave().Get());
}

// The panel is not touched during the delay, so it stays where it is; the slide then begins at (0,
// 0), which assumes that the panel is in its own place.
trx::Ref<trx::IEnumerator> SlideOutAfterDelay::Leave()
{
    const Vector2 offset = EndOffset(direction);
    co_yield PanelSeconds(delay);
    StartSlide(OwnRect(this), false, Vector2{0, 0}, offset, duration);
}

void GiveWayToPopups::Update()
{
    if (!PopupQueue::IsPopupShowing())
        return;
    // Switching itself off before the checks makes this a single attempt: whichever return is
    // taken below, Update does not run again unless something enables the component.
    set_enabled(false);
    SlideOutAfterDelay* slide = NorvaEngine::GetComponent<SlideOutAfterDelay>(this);
    NorvaEngine::RectTransform* rect = OwnRect(this);
    if (!NorvaEngine::Object::op_Implicit(slide) || !NorvaEngine::Object::op_Implicit(rect))
        return;
    // Moved from its place: its own slide out is under way already.
    const Vector2 offset = rect->get_offsetMin();
    if (offset.x != 0.0f || offset.y != 0.0f)
        return;
    // Stops the pending Leave, which would otherwise wake after its delay and slide the panel out
    // a second time from (0, 0). It has to precede StartSlide, since the new slide is a coroutine
    // of the same component and would be stopped with the rest.
    slide->StopAllCoroutines();
    slide->StartSlide(rect, false, Vector2{0, 0}, SlideOutAfterDelay::EndOffset(slide->direction), slide->duration);
}

// ---- the record banner -------------------------------------------------------------

void RecordBanner::Start()
{
    // Kind 0 without a new best, or kind 1 without beating the board, removes the whole object at
    // once; for example, kind 2 matches neither test and stays.
    if ((recordKind == 0 && !GameSession::newBest) || (recordKind == 1 && !GameSession::beatBoard1))
        NorvaEngine::Object::DestroyImmediate(get_gameObject());
}

// The banner enters and leaves through the bottom edge: on a screen 1080 high it rises from (0,
// -1080) to (0, 0) and sinks back to (0, -1080). It is kept after sliding out, so it can be shown
// again.
void RecordBanner::Show(bool show)
{
    if (show)
        SlideInFrom(OwnRect(this), kSlideUp, 0.3f, 1.0f);
    else
        SlideOutTo(OwnRect(this), kSlideDown, false, 0.3f, 1.0f);
}

void RecordBanner::RemoveNow()
{
    NorvaEngine::Object::DestroyImmediate(get_gameObject());
}

NorvaEngine::GameObject* BannerPrefabSource::Create()
{
    NorvaEngine::Object* source = NorvaEngine::Resources::Load(trx::String::FromUtf8(GameLiterals::kRecordBannerResource));
    return NorvaEngine::CastTo<NorvaEngine::GameObject>(NorvaEngine::Object::Instantiate(source));
}

// The kind is left as the prefab has it, so a caller that wants another one must set recordKind
// before the banner's Start tests it. The result is null when the prefab's root carries no
// RecordBanner.
RecordBanner* RecordBanner::Create()
{
    NorvaEngine::GameObject* banner = BannerPrefabSource::Create();
    if (!NorvaEngine::Object::op_Implicit(banner))
        trx::RaiseNullReferenceException();
    return NorvaEngine::GetComponent<RecordBanner>(banner);
}

// ---- pause, HUD and parked panels ----------------------------------------------------

namespace
{
// The panel's buttons take the keyboard's and the controller's selection
// only while it shows (their selectors are off in the scene): hidden, its
// buttons let the selection go, and the keys hold the switches again.
void SetPauseSelection(PausePanel* panel, bool shown)
{
    // The true argument includes selectors on inactive children, so a button that is switched off
    // at the moment is still in the right state when it is activated later.
    trx::Array<SelectOnShow*>* selectors = NorvaEngine::GetComponentsInChildren<SelectOnShow>(panel, true);
    for (int32_t i = 0; selectors != nullptr && i < selectors->Length(); ++i)
        (*selectors)[i]->set_enabled(shown);
    if (shown)
        return;
    // The event system refuses a new selection while it is in the middle of changing one, so the
    // selection is left alone in that case.
    NorvaUI::EventSystem* system = NorvaUI::EventSystem::get_current();
    if (!NorvaEngine::Object::op_Implicit(system) || system->get_alreadySelecting())
        return;
    // Only a selection inside this panel is dropped; one that belongs to another part of the
    // screen is kept.
    NorvaEngine::GameObject* selected = system->get_currentSelectedGameObject();
    if (NorvaEngine::Object::op_Implicit(selected) && selected->get_transform()->IsChildOf(panel->get_transform()))
        system->SetSelectedGameObject(nullptr, nullptr);
}
} // namespace

// The panel is parked off the screen rather than deactivated, so its object stays active and Show
// only has to write the offsets back.
void PausePanel::Hide()
{
    HideOffscreen(OwnRect(this));
    SetPauseSelection(this, false);
}

void PausePanel::Show()
{
    ShowInPlace(OwnRect(this));
    SetPauseSelection(this, true);
}

void PausePanel::QuitToMenu()
{
    GameClock::Resume();
    MainMenuController::LoadMenuScene();
}

void HudPanel::Hide()
{
    HideAndStopIntro(OwnRect(this));
}

// Needs a SlideInAfterDelay on the same object, or ClearIntroCancel raises the null-reference
// error before anything moves. The slide starts one screen height above the panel's place.
void HudPanel::Show()
{
    ClearIntroCancel();
    SlideInFrom(OwnRect(this), kSlideDown, 0.5f, 1.0f);
}

void OffscreenRightPanel::Start()
{
    // The same offset from which a slide in to the left starts at factor 1, so such a slide picks
    // the panel up without a jump.
    SetOffsets(OwnRect(this), Vector2{float(NorvaEngine::Screen::get_width()), 0});
}
} // namespace Game

TRX_DEFINE_CLASS(Game::SlideInAfterDelay)
TRX_DEFINE_CLASS(Game::SlideOutAfterDelay)
TRX_DEFINE_CLASS(Game::GiveWayToPopups)
TRX_DEFINE_CLASS(Game::BannerPrefabSource)
TRX_DEFINE_CLASS(Game::RecordBanner)
TRX_DEFINE_CLASS(Game::PausePanel)
TRX_DEFINE_CLASS(Game::HudPanel)
TRX_DEFINE_CLASS(Game::HudPanelA)
TRX_DEFINE_CLASS(Game::HudPanelB)
TRX_DEFINE_CLASS(Game::HudPanelC)
TRX_DEFINE_CLASS(Game::OffscreenRightPanel)
TRX_DEFINE_CLASS(Game::PanelMarkerA)
TRX_DEFINE_CLASS(Game::PanelMarkerB)
TRX_DEFINE_CLASS(Game::PanelMarkerC)
TRX_DEFINE_CLASS(Game::PanelMarkerD)
TRX_DEFINE_CLASS(Game::PanelMarkerE)
