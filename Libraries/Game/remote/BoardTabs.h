#pragma once
// The best-time board of a level: three tabs choose the local best or one
// of the two remote boards, a panel slides out, changes its title and
// value and slides back in (one change after the other), a submit button
// uploads the round's time under the stored name, and the round-end panel
// that offers to submit a time that beat a remote board.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/menu/PanelSlider.h"
#include "Libraries/Game/ui/Widgets.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Coroutine.h"

namespace Game
{
class BoardPanel;

class BoardTab : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::Color normalColor{1, 1, 1, 1};
    NorvaEngine::Color highlightColor{0, 0, 1, 1};

    virtual int32_t Kind() { return 0; }
    virtual void Start();
    void SetHighlight(bool on);
    void Click();
    void Select(int32_t kind);
    static BoardPanel* FindPanel();
    static void ShowMessage(trx::String* title, trx::String* value);
    // A remote board's tab that shows reads its board again (its answer has
    // come), and answers true; the own best's is kept by the best labels on
    // the panel.
    static bool RereadShown();

    TRX_DECLARE_CLASS(BoardTab, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(normalColor, highlightColor)
    TRX_METHODS(Start, SetHighlight, Click, Select)

private:
    // The highlighted tab is the one whose board the panel shows.
    bool m_Shown = false;
};

class LocalBoardTab : public BoardTab
{
public:
    int32_t Kind() override { return 0; }
    // The tab shown first.
    void Start() override;

    TRX_DECLARE_CLASS(LocalBoardTab, BoardTab)
};

class Board1Tab : public BoardTab
{
public:
    int32_t Kind() override { return 1; }

    TRX_DECLARE_CLASS(Board1Tab, BoardTab)
};

class Board2Tab : public BoardTab
{
public:
    int32_t Kind() override { return 2; }

    TRX_DECLARE_CLASS(Board2Tab, BoardTab)
};

// The board panel's two labels.
class BoardTitleLabel : public TextLabel
{
public:
    TRX_DECLARE_CLASS(BoardTitleLabel, TextLabel)
};

class BoardValueLabel : public TextLabel
{
public:
    TRX_DECLARE_CLASS(BoardValueLabel, TextLabel)
};

class BoardPanel : public PanelSlider
{
public:
    NorvaEngine::RectTransform* target = nullptr;
    BoardTitleLabel* titleLabel = nullptr;
    BoardValueLabel* valueLabel = nullptr;

    void Awake();
    // A name and time, or the no-entry title with an empty value.
    void ShowEntry(trx::String* name, bool hasTime, float time);
    void ShowTexts(trx::String* title, trx::String* value);
    trx::Ref<trx::IEnumerator> PanelSwap(bool skipIfBusy, trx::String* title, trx::String* value);

    TRX_DECLARE_CLASS(BoardPanel, PanelSlider)
    TRX_FIELDS(target, titleLabel, valueLabel)
    TRX_PRIVATE_FIELDS(swapping)
    TRX_METHODS(Awake, ShowTexts)

private:
    bool swapping = false;
};

// Marks the panel the submit button closes.
class BoardSubmitPanelMark : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(BoardSubmitPanelMark, NorvaEngine::ManagedBehaviour)
};

class BoardSubmitButton : public NorvaEngine::ManagedBehaviour
{
public:
    void Click();
    static void RefreshNameViews();

    TRX_DECLARE_CLASS(BoardSubmitButton, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Click)
};

class RecordSubmitPanel : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();
    void Submit();
    static void OnSubmitted();
    static void OnSubmitFailed();
    trx::Ref<trx::IEnumerator> DestroyLater();

    TRX_DECLARE_CLASS(RecordSubmitPanel, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, Submit)
};
} // namespace Game
