#pragma once
// The level list: a button per level of the shown world with its holder
// name, time, lock and star badge; the results panel of the choices after
// a round; panel backgrounds.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/menu/PanelSlider.h"
#include "Libraries/Game/ui/Widgets.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace Game
{
class LevelRecord;

class LevelButton : public NorvaEngine::ManagedBehaviour
{
public:
    // 1 to 9, set in the scene data.
    int32_t levelNumber = 0;

    // Takes the current world's level of that number and shows its labels
    // and lock; a missing child is the null-reference error.
    void Refresh();
    void Start() { ShowStars(); }
    // The badge of the level's grade behind the button's children; locked
    // levels show none.
    void ShowStars();

private:
    // The world of the record last taken by Refresh (0 before): the record
    // itself is rebuilt from it and the level number.
    int32_t m_World = 0;

    TRX_DECLARE_CLASS(LevelButton, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(levelNumber)
    TRX_PRIVATE_FIELDS(m_World)
    TRX_METHODS(Refresh, Start, ShowStars)
};

// A level's holder name for the board display mode.
class LevelNameLabel : public TextLabel
{
public:
    void ShowFor(const LevelRecord& level);

    TRX_DECLARE_CLASS(LevelNameLabel, TextLabel)
};

// A level's time for the board display mode, as time text.
class LevelTimeLabel : public TextLabel
{
public:
    void ShowFor(const LevelRecord& level);

    TRX_DECLARE_CLASS(LevelTimeLabel, TextLabel)
};

// Board 2 of this week's level: its holder's name, its time.
class WeeklyNameLabel : public TextLabel
{
public:
    void Start();

    TRX_DECLARE_CLASS(WeeklyNameLabel, TextLabel)
    TRX_METHODS(Start)
};

class WeeklyTimeLabel : public TextLabel
{
public:
    void Start();

    TRX_DECLARE_CLASS(WeeklyTimeLabel, TextLabel)
    TRX_METHODS(Start)
};

// One value of the current level: 0 its three-star score, 1 its two-star
// score, 2 its one-star score with a suffix.
class ResultValueLabel : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t valueKind = 2;

    void Start();
    trx::String* FormatValue(int32_t kind);
    static trx::String* FormatInt(int32_t value);

    TRX_DECLARE_CLASS(ResultValueLabel, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(valueKind)
    TRX_METHODS(Start, FormatValue, FormatInt)
};

// A fixed text on the first UI text below it.
class FixedTextLabel : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(FixedTextLabel, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};

class PanelBackground : public NorvaEngine::ManagedBehaviour
{
public:
    // Drawn behind its siblings.
    void Start();
    void SetImageEnabled(bool enabled);

    TRX_DECLARE_CLASS(PanelBackground, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, SetImageEnabled)
};

// The side panel that slides in from the left and back out.
class ResultsSlidePanel : public PanelSlider
{
public:
    void Show(bool visible);

    TRX_DECLARE_CLASS(ResultsSlidePanel, PanelSlider)
    TRX_METHODS(Show)
};

class ResultsPanel : public PanelSlider
{
public:
    // A new results panel under the canvas, stretched over it.
    static ResultsPanel* Create();
    void Resume();
    // Slides the side panel in and shows the navigator's world; a missing
    // side panel, navigator or menu stops it quietly.
    void ShowLevelList();
    void Back();
    void Retry();

    TRX_DECLARE_CLASS(ResultsPanel, PanelSlider)
    TRX_METHODS(Resume, ShowLevelList, Back, Retry)
};
} // namespace Game
