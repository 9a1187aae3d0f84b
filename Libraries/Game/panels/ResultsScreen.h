#pragma once
// The screen a round ends on: the results prefab's root with its five
// sliding elements and the buttons that leave the round, the notice that
// the next level is locked, the star covers of the round's grade, and the
// labels of the round's time, score, bonus, best and board holders.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/ui/Widgets.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/UI/Text.h"

namespace Game
{
class LevelRecord;

// The five elements of the results prefab that slide in, each the first
// of its class below the screen: 1 the title bar (required), 2 the times,
// 3 the buttons, 4 the score, 5 the stars.
class ResultsElement1 : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(ResultsElement1, NorvaEngine::ManagedBehaviour)
};

class ResultsElement2 : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(ResultsElement2, NorvaEngine::ManagedBehaviour)
};

class ResultsElement3 : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(ResultsElement3, NorvaEngine::ManagedBehaviour)
};

class ResultsElement4 : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(ResultsElement4, NorvaEngine::ManagedBehaviour)
};

class ResultsElement5 : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(ResultsElement5, NorvaEngine::ManagedBehaviour)
};

// The behaviour message popups are placed under; the results screen's
// close button removes it with whatever it holds.
class PopupHost : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(PopupHost, NorvaEngine::ManagedBehaviour)
};

class ResultsScreen : public NorvaEngine::ManagedBehaviour
{
public:
    // Instantiates the results prefab unless a results screen exists; a
    // missing prefab is logged as an error and nothing opens.
    static void Show();
    // Writes what the screen shows to the log once it has started.
    void Start();
    // Slides the elements in; a screen without element 1 is the
    // null-reference error.
    void PlayIntro();

    void CloseOverlay();
    void GoToMenu();
    // The daily course starts anew first; the new-best flag is cleared.
    void Retry();
    // A locked next level only toggles the scene's notice.
    void NextLevel();
    void AfterLastWorld();
    void OpenScene2();

    static std::shared_ptr<LevelRecord> NextLevelRecord();
    // False for a course of no level.
    static bool NextLevelLocked();
    static bool NextLevelIntroPlayed();

    TRX_DECLARE_CLASS(ResultsScreen, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, PlayIntro, CloseOverlay, GoToMenu, Retry, NextLevel, AfterLastWorld, OpenScene2)
};

class LockedLevelNotice : public NorvaEngine::ManagedBehaviour
{
public:
    bool on = false;
    trx::String* message = nullptr;
    NorvaUI::Text* text = nullptr;

    void Start();
    bool IsOn() { return on; }
    void SetOn(bool value);
    void Toggle() { SetOn(!on); }

    TRX_DECLARE_CLASS(LockedLevelNotice, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(on, message, text)
    TRX_METHODS(Start, IsOn, SetOn, Toggle)
};

// A cover over one of the three stars: the covers left standing are the
// stars the round did not earn (grade 0 earns all three).
class StarSlotMarker : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t starIndex = 1;

    void Start();
    // Whether the cover of that star stays for that grade.
    static bool Kept(int32_t grade, int32_t starIndex);

    TRX_DECLARE_CLASS(StarSlotMarker, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(starIndex)
    TRX_METHODS(Start)
};

// The total each star of the level asks, under the stars (a course of no
// level has no stars to tell of: the label stays empty). It stands in on the
// results for ResultValueLabel (menu/LevelButtons.h), which writes one
// threshold a label: one line for the three, and the lessons' own sentence
// where no threshold applies. Both read LevelRecord's thresholds.
class StarScoresLabel : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(StarScoresLabel, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};

// The round's time; a fixed text when its time ran out.
class TimeLabel : public TextLabel
{
public:
    void Start() { Refresh(); }
    void Refresh();

    TRX_DECLARE_CLASS(TimeLabel, TextLabel)
    TRX_METHODS(Start, Refresh)
};

// The round's score before its time bonus; a fixed text when its time ran out.
class ResultScoreLabel : public TextLabel
{
public:
    void Start() { Refresh(); }
    void Refresh();

    TRX_DECLARE_CLASS(ResultScoreLabel, TextLabel)
    TRX_METHODS(Start, Refresh)
};

class TimeBonusLabel : public TextLabel
{
public:
    void Start() { Refresh(); }
    void Refresh();
    static int32_t TimeBonus();

    TRX_DECLARE_CLASS(TimeBonusLabel, TextLabel)
    TRX_METHODS(Start, Refresh)
};

// The board and best labels of the current level; each refreshes at its
// start and whenever RoundLabels::RefreshAll runs.
class BoardLabel : public TextLabel
{
public:
    void Start() { Refresh(); }
    virtual void Refresh() {}

    TRX_DECLARE_CLASS(BoardLabel, TextLabel)
    TRX_METHODS(Start, Refresh)
};

class Board2NameLabel : public BoardLabel
{
public:
    void Refresh() override;
    TRX_DECLARE_CLASS(Board2NameLabel, BoardLabel)
};

class Board2TimeLabel : public BoardLabel
{
public:
    void Refresh() override;
    TRX_DECLARE_CLASS(Board2TimeLabel, BoardLabel)
};

class Board1NameLabel : public BoardLabel
{
public:
    void Refresh() override;
    TRX_DECLARE_CLASS(Board1NameLabel, BoardLabel)
};

class Board1TimeLabel : public BoardLabel
{
public:
    void Refresh() override;
    TRX_DECLARE_CLASS(Board1TimeLabel, BoardLabel)
};

class BestNameLabel : public BoardLabel
{
public:
    void Refresh() override;
    TRX_DECLARE_CLASS(BestNameLabel, BoardLabel)
};

class BestTimeLabel : public BoardLabel
{
public:
    void Refresh() override;
    TRX_DECLARE_CLASS(BestTimeLabel, BoardLabel)
};

class LevelTitleLabel : public TextLabel
{
public:
    void Start();
    TRX_DECLARE_CLASS(LevelTitleLabel, TextLabel)
    TRX_METHODS(Start)
};

class RoundFinishedNotice : public TextLabel
{
public:
    void Start();
    TRX_DECLARE_CLASS(RoundFinishedNotice, TextLabel)
    TRX_METHODS(Start)
};

struct RoundLabels
{
    // The first of each of the six board and best labels in the scene, in
    // a fixed order, refreshed.
    static void RefreshAll();
    // A stored board time as time text; the no-time text when none.
    static std::string TimeText(const std::optional<float>& time);
    static constexpr const char* kNoTime = "--";
    static constexpr const char* kNoHolder = "-";
};
} // namespace Game
