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

class PanelBackground : public NorvaEngine::ManagedBehaviour
{
public:
    // Drawn behind its siblings.
    void Start();
    void SetImageEnabled(bool enabled);

    TRX_DECLARE_CLASS(PanelBackground, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, SetImageEnabled)
};

class ResultsPanel : public PanelSlider
{
public:
    // A new results panel under the canvas, stretched over it.
    static ResultsPanel* Create();
    void Resume();
    void Back();
    void Retry();

    TRX_DECLARE_CLASS(ResultsPanel, PanelSlider)
    TRX_METHODS(Resume, Back, Retry)
};
} // namespace Game
