#pragma once
// The results screen's award of the round's score as experience: the bar
// fills frame by frame, each fill-up raises the player's level, grants a
// reward and rolls the level ticker; once all of it has flowed in, the
// results screen plays its intro.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/menu/PanelSlider.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/UI/Slider.h"
#include "Platform/Trevix/Coroutine.h"

namespace Game
{
// The second bar beside the experience bar: it shows the share of the
// level just reached (empty after a level-up).
class ExperienceCompanion : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(ExperienceCompanion, NorvaEngine::ManagedBehaviour)
};

// The marker the award's end needs in the scene: the results screen's
// finish line of the award.
class ExperienceFinishMarker : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(ExperienceFinishMarker, NorvaEngine::ManagedBehaviour)
};

class ExperienceBar : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaUI::Slider* slider = nullptr;
    ExperienceCompanion* companion = nullptr;
    int32_t experience = 0;
    int32_t level = 0;
    int32_t pending = 0;
    int32_t speed = 1;

    void Start();
    // Replaces what is still to flow in and starts a fill.
    void Award(int32_t amount);
    void LevelUp();
    static void Finish();
    // The amount one frame of dt adds for that need, pending amount,
    // speed and bar maximum.
    static int32_t StepAmount(int32_t need, int32_t pending, int32_t speed, float dt, float maxValue);

    trx::Ref<trx::IEnumerator> Fill();

    TRX_DECLARE_CLASS(ExperienceBar, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(slider, companion, experience, level, pending, speed)
    TRX_METHODS(Start, Award, LevelUp, Finish)
};

class LevelTicker : public PanelSlider
{
public:
    trx::String* suffix = nullptr;

    void Start() { Refresh(); }
    void Refresh();
    void SetText(trx::String* text);
    static void SetBar(NorvaEngine::Component* owner, float maximum, float value);
    void Roll();
    void RollWith(trx::String* text);

    trx::Ref<trx::IEnumerator> RollText();

    TRX_DECLARE_CLASS(LevelTicker, PanelSlider)
    TRX_FIELDS(suffix)
    TRX_METHODS(Start, Refresh, SetText, Roll, RollWith)
};

class ExperienceAward : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();
    static void ShowResults();

    trx::Ref<trx::IEnumerator> AwardScore();

    TRX_DECLARE_CLASS(ExperienceAward, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, ShowResults)
};

class ExperienceBarSkip : public NorvaEngine::ManagedBehaviour
{
public:
    static void SpeedUp();
    void Touch() {}

    TRX_DECLARE_CLASS(ExperienceBarSkip, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(SpeedUp, Touch)
};
} // namespace Game
