/*
 * A finished run's score becomes experience, shown as a bar that fills, levels up and then opens
 * the results. AwardScore adds the score to the store and passes the same amount to the bar, whose
 * Fill coroutine moves it from pending to the slider a little each frame. A full bar grants the
 * level's reward and rolls the ticker's text; when nothing is pending, Finish starts the results
 * screen. The bar's own level counts up from the value read at Start, while the ticker prints the
 * store's level.
 */
#include "Libraries/Game/panels/Experience.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Libraries/Game/panels/ResultsScreen.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/round/RoundBehaviours.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/Game/util/InvariantNumber.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/UI/Slider.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Exists;
using Play::Required;
using Play::Seconds;

namespace
{
constexpr const char* kRewardPrefix = " - ";
constexpr float kRollTime = 0.2f;
constexpr float kRollDistance = 60.0f;
} // namespace

// ---- the bar -----------------------------------------------------------------------------

void ExperienceBar::Start()
{
    const int32_t need = RunModel([] { return ExperienceStore::ExperienceNeeded(); });
    experience = RunModel([] { return ExperienceStore::GetExperience(); });
    level = RunModel([] { return ExperienceStore::GetLevel(); });
    pending = 0;
    speed = 1;
    slider = Required(NorvaEngine::GetComponent<NorvaUI::Slider>(this));
    // The maximum goes first because the slider clamps its value: with a maximum still at 1, an
    // experience of 120 would be cut to 1. SetBar keeps the same order.
    slider->set_maxValue(float(need));
    slider->set_value(float(experience));
    companion = NorvaEngine::FindObjectOfType<ExperienceCompanion>();
    LevelTicker::SetBar(companion, float(need), float(experience));
}

// The amount replaces whatever is pending, and each call starts its own Fill, so an award should
// have finished before the next one begins.
void ExperienceBar::Award(int32_t amount)
{
    pending = amount;
    StartCoroutine(Fill().Get());
}

// With 100 needed, 250 pending, speed 1 and a 0.02 s frame, the step is 250 and 5 units are added;
// at speed 10 it is 50. Rounding up gives at least 1 unit in any frame with time passing, so a
// small award cannot stall. The cap at maxValue limits a long frame to one bar length, and the
// pending amount limits the last step.
int32_t ExperienceBar::StepAmount(int32_t need, int32_t pendingAmount, int32_t speedFactor, float dt, float maxValue)
{
    // In doubles, so a large award or speed neither wraps nor loses the
    // frame's share; the result is bounded by the pending amount.
    const double step = double(std::max(need, pendingAmount)) * double(speedFactor);
    double delta = std::ceil(step * double(dt));
    delta = std::min(delta, std::floor(double(maxValue)));
    const double added = std::min(double(pendingAmount), delta);
    // A negative award drains in one step; the slider keeps the bar in range.
    return std::isfinite(added) ? int32_t(added) : 0;
}

trx::Ref<trx::IEnumerator> ExperienceBar::Fill()
{
    for (;;)
    {
        const int32_t need = RunModel([] { return ExperienceStore::ExperienceNeeded(); });
        const int32_t added = StepAmount(need, pending, speed, NorvaEngine::Time::get_deltaTime(), Required(slider)->get_maxValue());
        slider->set_value(slider->get_value() + float(added));
        pending -= added;
        // The exact comparison works because the slider clamps to its maximum, so a step that
        // reaches or passes the end leaves the two values equal.
        if (slider->get_value() == slider->get_maxValue())
        {
            // The store's level stops at the int32 limit; the bar's follows it.
            level = SaturatingAdd(level, 1);
            LevelUp();
            // Emptied only after LevelUp has set the new maximum, so the next level fills from 0
            // against its own length.
            slider->set_value(0.0f);
            // Filling pauses while the old level text rolls away, which takes the same time.
            co_yield Seconds(kRollTime);
            co_yield nullptr;
        }
        else
            co_yield nullptr;
        // Tested after the yield, so an award of 0 still waits a frame and then opens the results.
        if (pending == 0)
        {
            Finish();
            co_return;
        }
    }
}

void ExperienceBar::LevelUp()
{
    Required(slider)->set_maxValue(float(RunModel([] { return ExperienceStore::ExperienceNeeded(); })));
    LevelTicker::SetBar(companion, 1.0f, 0.0f);
    const int32_t reached = level;
    // The reward is for the level the bar has just reached, so an award that spans several levels
    // grants one for each time the bar fills.
    const std::string reward = RunModel([&] { return RewardTable::Grant(reached); });
    LevelTicker* ticker = Required(NorvaEngine::FindObjectOfType<LevelTicker>());
    // Set before Roll because Refresh reads the suffix halfway through the roll. It stays in place
    // afterwards, so later refreshes show it until it is replaced.
    ticker->suffix = trx::String::FromUtf8(kRewardPrefix + reward);
    ticker->Roll();
}

void ExperienceBar::Finish()
{
    // The result is not used: the call only insists that the scene has the marker, and without it
    // the results are not opened.
    Required(NorvaEngine::FindObjectOfType<ExperienceFinishMarker>());
    ExperienceAward::ShowResults();
}

// ---- the ticker ---------------------------------------------------------------------------

void LevelTicker::Refresh()
{
    const int32_t playerLevel = RunModel([] { return ExperienceStore::GetLevel(); });
    SetText(trx::String::FromUtf8("Level " + std::to_string(playerLevel) + (suffix != nullptr ? trx::ToUtf8(suffix) : "")));
}

void LevelTicker::SetText(trx::String* text)
{
    Required(NorvaEngine::GetComponent<NorvaUI::Text>(this))->set_text(text);
}

void LevelTicker::SetBar(NorvaEngine::Component* owner, float maximum, float value)
{
    NorvaUI::Slider* bar = NorvaEngine::GetComponent<NorvaUI::Slider>(Required(owner));
    Required(bar)->set_maxValue(maximum);
    bar->set_value(value);
}

void LevelTicker::Roll()
{
    StartCoroutine(RollText().Get());
}

void LevelTicker::RollWith(trx::String* text)
{
    suffix = text;
    Roll();
}

trx::Ref<trx::IEnumerator> LevelTicker::RollText()
{
    NorvaEngine::RectTransform* target = NorvaEngine::GetComponent<NorvaEngine::RectTransform>(this);
    // The text moves up by 60 and out, is replaced once the wait of equal length is over, and the
    // new text comes up from 60 below. The wait keeps the two slides from writing the same offsets
    // at once.
    StartSlide(target, false, NorvaEngine::Vector2{0.0f, 0.0f}, NorvaEngine::Vector2{0.0f, kRollDistance}, kRollTime);
    co_yield Seconds(kRollTime);
    Refresh();
    StartSlide(target, false, NorvaEngine::Vector2{0.0f, -kRollDistance}, NorvaEngine::Vector2{0.0f, 0.0f}, kRollTime);
}

// ---- the award -----------------------------------------------------------------------------

void ExperienceAward::Start()
{
    StartCoroutine(AwardScore().Get());
}

trx::Ref<trx::IEnumerator> ExperienceAward::AwardScore()
{
    // The delay lets the bar's Start read the experience and level from before the award, which is
    // where the filling has to begin.
    co_yield Seconds(1.0f);
    const int32_t score = ScoreKeeper::Instance()->score;
    RunModel([&] { ExperienceStore::AddExperience(score); });
    Required(NorvaEngine::FindObjectOfType<ExperienceBar>())->Award(score);
}

void ExperienceAward::ShowResults()
{
    Required(NorvaEngine::FindObjectOfType<ResultsScreen>())->PlayIntro();
}

void ExperienceBarSkip::SpeedUp()
{
    // Fill advances by scaled frame time, so with time stopped a higher speed would still add
    // nothing. The speed of 10 stays until the bar's Start sets it to 1.
    NorvaEngine::Time::set_timeScale(1.0f);
    Required(NorvaEngine::FindObjectOfType<ExperienceBar>())->speed = 10;
}
} // namespace Game

TRX_DEFINE_CLASS(Game::ExperienceCompanion)
TRX_DEFINE_CLASS(Game::ExperienceFinishMarker)
TRX_DEFINE_CLASS(Game::ExperienceBar)
TRX_DEFINE_CLASS(Game::LevelTicker)
TRX_DEFINE_CLASS(Game::ExperienceAward)
TRX_DEFINE_CLASS(Game::ExperienceBarSkip)
