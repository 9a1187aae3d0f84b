/*
 * Settles what the results screen offers around its next level and plays the lock's opening.
 * UnlockFanfare::Start works through its cases in order (daily round, locked next level, opening
 * already played, first time), and the first-time case starts the Celebrate coroutine. Start holds
 * the caption and Celebrate releases it when the lock's sprite changes, so the two must stay
 * paired. Both end the show through EndDisplay, which reaches the image by way of FanfareDisplay's
 * enabled state. RoundFinishedGate works apart from this, from OptionFlags::roundFinished alone.
 */
#include "Libraries/Game/panels/ResultsWidgets.h"

#include "Libraries/Game/lessons/SupportBehaviours.h"
#include "Libraries/Game/menu/MenuScreens.h"
#include "Libraries/Game/menu/PanelVariants.h"
#include "Libraries/Game/panels/ResultsScreen.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/Game/ui/Widgets.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/UI/Image.h"

namespace Game
{
using Play::Exists;
using Play::Required;
using Play::Seconds;

namespace
{
constexpr float kShakeStep = 0.06f;
constexpr float kBurstPause = 0.3f;
constexpr float kShakeReach = 3.0f;

// Waits scale with the time scale, so a paused screen runs the fanfare
// through within a few frames instead of holding it.
NorvaEngine::WaitForSeconds* Scaled(float seconds)
{
    // At a time scale of 0.5 the 0.3 pause is asked for as 0.15, and at 0 as no wait at all.
    return Seconds(seconds * NorvaEngine::Time::get_timeScale());
}

// Picks a point up to kShakeReach from the given one on each axis: around (10, 0) x falls between
// 7 and 13 and y between -3 and 3.
NorvaEngine::Vector2 Jitter(NorvaEngine::Vector2 around)
{
    return NorvaEngine::Vector2{NorvaEngine::Random::Range(around.x - kShakeReach, around.x + kShakeReach),
                                NorvaEngine::Random::Range(around.y - kShakeReach, around.y + kShakeReach)};
}
} // namespace

void FanfareDisplay::Show(bool shown)
{
    if (NorvaUI::UIImage* image = NorvaEngine::GetComponent<NorvaUI::UIImage>(this); Exists(image))
        image->set_enabled(shown);
}

void UnlockFanfare::Start()
{
    // A daily round loses the whole parent object, so the button goes together with the lock.
    if (GameSession::Instance().mode == kModeDaily)
    {
        NorvaEngine::Object::Destroy(Required(get_transform()->get_parent())->get_gameObject());
        return;
    }
    // Leaving here does not mark the opening as played, so it can still run on a later results
    // screen once the next level is unlocked.
    if (!Exists(NorvaEngine::GetComponentInParent<ResultsScreen>(this)) || ResultsScreen::NextLevelLocked())
        return;
    // The played flag is read from and written to the record of the current level, not that of the
    // next one. NextLevelLocked is false for a course of no level, so such a course gets as far as
    // the null check.
    const std::shared_ptr<LevelRecord> level = RunModel([] { return GameSession::CurrentLevel(); });
    if (!level)
        trx::RaiseNullReferenceException();
    if (RunModel([&] { return level->IsIntroPlayed(); }))
    {
        EndDisplay();
        return;
    }
    // "Next level open" waits for the lock to open: under a shut lock it
    // would say the opposite of what the lock shows.
    if (NextLevelLockText* caption = OpenCaption(); Exists(caption))
        caption->Hold();
    // The flag is set as the coroutine starts, not when it ends, so leaving the screen halfway
    // does not bring the fanfare back.
    StartCoroutine(Celebrate().Get());
    RunModel([&] { level->SetIntroPlayed(1); });
}

NextLevelLockText* UnlockFanfare::OpenCaption()
{
    NorvaEngine::Transform* button = get_transform()->get_parent();
    return Exists(button) ? NorvaEngine::GetComponentInChildren<NextLevelLockText>(button) : nullptr;
}

void UnlockFanfare::EndDisplay()
{
    // Disabling the component runs its OnDisable, which calls Show(false) and hides the image.
    if (FanfareDisplay* display = NorvaEngine::GetComponent<FanfareDisplay>(this); Exists(display))
        display->set_enabled(false);
}

trx::Ref<trx::IEnumerator> UnlockFanfare::Celebrate()
{
    co_yield nullptr;
    NorvaEngine::RectTransform* rect = Required(NorvaEngine::GetComponent<NorvaEngine::RectTransform>(this));
    const NorvaEngine::Vector2 savedMin = rect->get_offsetMin();
    const NorvaEngine::Vector2 savedMax = rect->get_offsetMax();
    // The lock shakes once the screen's part it sits on has slid in.
    SlideInAfterDelay* slide = NorvaEngine::GetComponentInParent<SlideInAfterDelay>(this);
    // Looks again each frame until a SlideInAfterDelay is found; nothing below runs before that,
    // and the caption stays held meanwhile.
    while (!Exists(slide))
    {
        co_yield nullptr;
        slide = NorvaEngine::GetComponentInParent<SlideInAfterDelay>(this);
    }
    const float slideTotal = slide->delay + slide->duration;
    // Ten equal waits add up to the slide's delay plus duration: 0.5 and 1.0 give ten waits of
    // 0.15.
    for (int32_t i = 0; i < 10; ++i)
        co_yield Seconds(slideTotal / 10.0f);
    co_yield Scaled(kBurstPause);
    // At time scale 1 a burst is five shakes of 0.06 and a pause of 0.3, so 0.6 seconds. With the
    // pauses around the bursts the sprite changes about 1.9 seconds after the slide wait, and the
    // display ends 0.6 later.
    for (int32_t burst = 0; burst < 2; ++burst)
    {
        for (int32_t shake = 0; shake < 5; ++shake)
        {
            // Each shake starts from the saved offsets, so the shifts do not add up. The two
            // corners are drawn separately, which lets the lock's size waver as well as its place.
            rect->set_offsetMin(Jitter(savedMin));
            rect->set_offsetMax(Jitter(savedMax));
            get_transform()->Rotate(NorvaEngine::Vector3{0.0f, 0.0f, float(NorvaEngine::Random::Range(-5, 5))}, 1);
            co_yield Scaled(kShakeStep);
        }
        co_yield Scaled(kBurstPause);
    }
    co_yield Scaled(0.4f);
    Required(NorvaEngine::GetComponent<SpriteCycler>(this))->SetIndex(1);
    if (NextLevelLockText* caption = OpenCaption(); Exists(caption))
        caption->Release();
    co_yield Scaled(0.6f);
    EndDisplay();
}

void RoundFinishedGate::Start()
{
    if (!OptionFlags::roundFinished)
    {
        NorvaEngine::Object::Destroy(get_gameObject());
        return;
    }
    // The level number is asked for only in world 8, as && stops at the first false test.
    const bool lastLevel = GameSession::Instance().world == 8 && RunModel([] { return GameSession::CurrentLevelNumber(); }) == 9;
    if (lastLevel && Exists(NorvaEngine::FindObjectOfType<LastLevelMarker>()))
    {
        NorvaEngine::Object::Destroy(get_gameObject());
        return;
    }
    // From here the gate itself stays in the scene, and with it its OpenScene2.
    NorvaEngine::Object::Destroy(Required(NorvaEngine::FindObjectOfType<NextLevelMarker>())->get_gameObject());
    NorvaEngine::Object::Destroy(Required(NorvaEngine::FindObjectOfType<StarRowMarker>())->get_gameObject());
}

void RoundFinishedGate::OpenScene2()
{
    SceneNavigator::Instance().LoadScene2();
}

// Searches anew at each call, so the answer follows the object if it is moved under another
// parent.
ResultsScreen* ParentPanelLookup::Panel()
{
    return NorvaEngine::GetComponentInParent<ResultsScreen>(this);
}
} // namespace Game

// The empty marker classes need their line here too, one for each TRX_DECLARE_CLASS in the header.
TRX_DEFINE_CLASS(Game::FanfareDisplay)
TRX_DEFINE_CLASS(Game::UnlockFanfare)
TRX_DEFINE_CLASS(Game::ParentPanelLookup)
TRX_DEFINE_CLASS(Game::RoundFinishedGate)
TRX_DEFINE_CLASS(Game::LastLevelMarker)
TRX_DEFINE_CLASS(Game::NextLevelMarker)
TRX_DEFINE_CLASS(Game::StarRowMarker)
TRX_DEFINE_CLASS(Game::RoundMarkerA)
TRX_DEFINE_CLASS(Game::RoundMarkerB)
