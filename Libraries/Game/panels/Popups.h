#pragma once
// Short messages to the player in a popup that slides in from the left:
// one popup at a time under the scene's popup host, built from one of two
// prefabs, and a queue of messages that wait for the one on screen. Also
// the results screen's milestone messages.
#include <cstdint>
#include <deque>
#include <string>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/course/PieceLayout.h"
#include "Libraries/Game/menu/PanelSlider.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/Coroutine.h"

namespace Game
{
class MessagePopup : public PanelSlider
{
public:
    // Removes every popup, then builds one under the popup host: style 0
    // the first prefab, any other the second. Null without a host (or,
    // logged as an error, without the prefab).
    static MessagePopup* Show(const std::string& text, int32_t style, bool closable);
    static MessagePopup* ShowText(trx::String* text, int32_t style, bool closable);
    void SetText(trx::String* text);
    // Empties the popup's hint label; without one the invalid-operation error.
    void ClearNamedLabel();
    // The named label's tap phrase names the prompt key on a desktop.
    void NameCloseKey();
    void Start();

    TRX_DECLARE_CLASS(MessagePopup, PanelSlider)
    TRX_METHODS(ShowText, SetText, ClearNamedLabel, Start)
};

// The popup's closing control: enabled on a closable popup, its Close
// removes the popup and lets the next queued message in.
class PopupCloseControl : public NorvaEngine::ManagedBehaviour
{
public:
    void Close();
    // A popup to read in a round keeps to the top of the screen, clear of
    // the craft: a tap anywhere that starts while it shows closes it.
    void CloseOnAnyTap();
    void OnEnable();
    // A closable popup also closes by the prompt key (PromptKeys.h), pressed
    // while it shows, whatever else is held.
    void Update();

    TRX_DECLARE_CLASS(PopupCloseControl, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Close, OnEnable, Update)

private:
    bool m_AnyTap = false;
    // The finger (or, without touches, the mouse) that pressed while the
    // popup showed.
    int32_t m_PressedTouch = -1;
    bool m_MousePressed = false;
    bool m_Closed = false;
    int32_t m_ShownFrame = 0;

    bool KeyPressed() const;
};

// Lives for the run: what waits in it shows on a later ShowNext, in
// whatever scene that is.
class PopupQueue
{
public:
    static PopupQueue& Instance();
    static bool IsPopupShowing();
    void Enqueue(const PopupRequest& request);
    void Enqueue(const std::string& text, int32_t style = 0) { Enqueue(PopupRequest(text, style)); }
    void ShowRequest(const PopupRequest& request);
    void ShowNext();
    size_t PendingCount() const { return pending.size(); }
    void Clear() { pending.clear(); }

private:
    std::deque<PopupRequest> pending;
};

class PopupHelpers : public NorvaEngine::ManagedBehaviour
{
public:
    static bool IsNamedLabel(NorvaEngine::Component* component);
    static void ShowNext();
    void NextPopup() { ShowNext(); }

    TRX_DECLARE_CLASS(PopupHelpers, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(ShowNext, NextPopup)
};

// Messages at certain play counts, or the rating prompt.
class MilestoneMessages : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();
    // The message for that play count, world and level (empty for none);
    // rate is set when the rating prompt is due instead.
    static std::string MessageFor(int32_t plays, int32_t world, int32_t levelNumber, int32_t levelPlays, bool& rate);

    trx::Ref<trx::IEnumerator> ShowLater(trx::String* text);

    TRX_DECLARE_CLASS(MilestoneMessages, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};
} // namespace Game
