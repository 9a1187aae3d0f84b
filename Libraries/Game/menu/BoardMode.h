#pragma once
// The board display mode of the level list: the player's own best or one
// of the two remote boards, stored by its enumerator name. Changing it
// downloads the shown world's boards and refreshes the level buttons; a
// small panel offers the three modes and a loading indicator animates
// while downloads run.
#include <cstdint>
#include <functional>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/menu/PanelSlider.h"
#include "Libraries/Game/ui/Widgets.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/Coroutine.h"

namespace Game
{
enum BoardMode : int32_t
{
    kBoardModeOwnBest = 0,
    kBoardModeBoard1 = 1,
    kBoardModeBoard2 = 2,
};

// The board downloads of one world (every level, both boards): the remote
// best-time client's unless another request is installed, and the client's
// count of downloads in flight.
struct BoardDownloads
{
    using Request = std::function<void(int32_t world, std::function<void()> onSuccess, std::function<void()> onFailure)>;
    static Request& Requester();
    static int32_t& runningRequests;
};

class BoardModeStore : public NorvaEngine::ManagedBehaviour
{
public:
    // A missing key stores board 1 first (which downloads and refreshes).
    static int32_t GetMode();
    static void SetMode(int32_t mode);
    // World 0 is the current level's world.
    static void RefreshBoards(int32_t world);
    static void RefreshLevelButtons();
    static void OnBoardsLoaded();
    static void OnBoardsFailed();

    TRX_DECLARE_CLASS(BoardModeStore, NorvaEngine::ManagedBehaviour)
};

class BoardModeButton : public NorvaEngine::ManagedBehaviour
{
public:
    virtual int32_t GetMode();
    void Click();

    TRX_DECLARE_CLASS(BoardModeButton, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Click)
};

class OwnBestModeButton : public BoardModeButton
{
public:
    int32_t GetMode() override { return kBoardModeOwnBest; }

    TRX_DECLARE_CLASS(OwnBestModeButton, BoardModeButton)
};

class Board1ModeButton : public BoardModeButton
{
public:
    int32_t GetMode() override { return kBoardModeBoard1; }

    TRX_DECLARE_CLASS(Board1ModeButton, BoardModeButton)
};

class Board2ModeButton : public BoardModeButton
{
public:
    int32_t GetMode() override { return kBoardModeBoard2; }

    TRX_DECLARE_CLASS(Board2ModeButton, BoardModeButton)
};

class BoardModePanel : public PanelSlider
{
public:
    void Start();
    // The mode the boards show is marked: its button takes the cyan of a
    // chosen board tab.
    void MarkCurrent();
    static void Open();
    static void Close(BoardModePanel* panel);

    trx::Ref<trx::IEnumerator> CloseSlide();

    // Its close slide has started.
    bool closing = false;

    TRX_DECLARE_CLASS(BoardModePanel, PanelSlider)
    TRX_METHODS(Start)
};

class BoardModePanelToggle : public NorvaEngine::ManagedBehaviour
{
public:
    void Click();

    TRX_DECLARE_CLASS(BoardModePanelToggle, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Click)
};

class LoadingIndicator : public NorvaEngine::ManagedBehaviour
{
public:
    SpriteCycler* cycler = nullptr;
    bool running = false;
    bool hidePending = false;
    int32_t frame = 0;

    void Awake();
    void Show();
    // Only once fewer than two downloads run.
    void Hide();
    void HideWithError();

    trx::Ref<trx::IEnumerator> Animate();
    trx::Ref<trx::IEnumerator> HideLater();

private:
    SpriteCycler* Cycler();

    TRX_DECLARE_CLASS(LoadingIndicator, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(cycler, running, hidePending, frame)
    TRX_METHODS(Awake, Show, Hide, HideWithError, Animate, HideLater)
};
} // namespace Game
