#pragma once
// The labels of best times: the weekly level's remote board entry (which
// asks for fresh boards and refreshes itself when they arrive), the
// current level's local best holder and time, the best time that belongs
// to the board display mode with its caption, an emptied label, two
// panels that slide a results panel in and out vertically, a gate that
// keeps an object for one outcome of the last finish, and marker classes.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/menu/PanelSlider.h"
#include "Libraries/Game/ui/Widgets.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/UI/Text.h"

namespace Game
{
class WeeklyBoardNameLabel : public TextLabel
{
public:
    void Start();
    void Refresh();
    // Every such label of the scene refreshes (the one that asked may be gone).
    static void OnBoardsLoaded();

    TRX_DECLARE_CLASS(WeeklyBoardNameLabel, TextLabel)
    TRX_METHODS(Start, Refresh)
};

class WeeklyBoardTimeLabel : public TextLabel
{
public:
    void Start();
    void Refresh();
    static void OnBoardsLoaded();

    TRX_DECLARE_CLASS(WeeklyBoardTimeLabel, TextLabel)
    TRX_METHODS(Start, Refresh)
};

class LocalBestNameLabel : public TextLabel
{
public:
    void StoreEnteredName();
    void Refresh();

    TRX_DECLARE_CLASS(LocalBestNameLabel, TextLabel)
    TRX_METHODS(StoreEnteredName, Refresh)
};

class LocalBestTimeLabel : public TextLabel
{
public:
    void Start();

    TRX_DECLARE_CLASS(LocalBestTimeLabel, TextLabel)
    TRX_METHODS(Start)
};

class EmptiedLabel : public TextLabel
{
public:
    void Start();

    TRX_DECLARE_CLASS(EmptiedLabel, TextLabel)
    TRX_METHODS(Start)
};

class SlideUpPanel : public PanelSlider
{
public:
    void Start();
    void SetShown(bool show);

    TRX_DECLARE_CLASS(SlideUpPanel, PanelSlider)
    TRX_METHODS(Start, SetShown)
};

class SlideDownPanel : public PanelSlider
{
public:
    void SetShown(bool show);

    TRX_DECLARE_CLASS(SlideDownPanel, PanelSlider)
    TRX_METHODS(SetShown)
};

// Which best time the display mode shows: 0 the ghost's, 1 board 1's,
// 2 board 2's; the weekly level (mode 0) always shows board 2.
int32_t ShownBestTimeKind();

class ModeBestTimeLabel : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaUI::Text* label = nullptr;
    trx::String* prefix = nullptr;

    void Start();

    TRX_DECLARE_CLASS(ModeBestTimeLabel, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(label, prefix)
    TRX_METHODS(Start)
};

class ModeBestTimeCaption : public TextLabel
{
public:
    trx::String* text = nullptr;

    void Start();

    TRX_DECLARE_CLASS(ModeBestTimeCaption, TextLabel)
    TRX_FIELDS(text)
    TRX_METHODS(Start)
};
// Keeps its object only for the wanted outcome of the last finish: with
// hideOnNewBest it survives a finish without a new local best, without it
// one with.
class NewBestGate : public NorvaEngine::ManagedBehaviour
{
public:
    bool hideOnNewBest = false;

    void Start();

    TRX_DECLARE_CLASS(NewBestGate, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(hideOnNewBest)
    TRX_METHODS(Start)
};

// Classes the scenes use as markers.
class EmptyLabelA : public TextLabel
{
public:
    void Nothing() {}

    TRX_DECLARE_CLASS(EmptyLabelA, TextLabel)
    TRX_METHODS(Nothing)
};

class EmptyLabelB : public TextLabel
{
public:
    void Nothing() {}

    TRX_DECLARE_CLASS(EmptyLabelB, TextLabel)
    TRX_METHODS(Nothing)
};

class EmptyMarker : public NorvaEngine::ManagedBehaviour
{
public:
    void Nothing() {}

    TRX_DECLARE_CLASS(EmptyMarker, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Nothing)
};
} // namespace Game
