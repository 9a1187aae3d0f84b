#pragma once
// Panels built on PanelSlider that move their own rectangle: delayed slides
// in and out when they start, the record banner, the pause panel, the HUD
// panels that drop in from above, a panel parked one screen to the right
// and empty marker panels.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/menu/PanelSlider.h"
#include "Platform/Trevix/Coroutine.h"

namespace Game
{
// The directions of the delayed slides: 0 down, 1 up, 2 right, 3 left
// (the last two the other way round from PanelSlider's).
class SlideInAfterDelay : public PanelSlider
{
public:
    float delay = 0.5f;
    float duration = 0.5f;
    int32_t direction = 2;
    bool cancelled = false;

    static NorvaEngine::GameObject* Attach(NorvaEngine::GameObject* target, int32_t direction, float delay, float duration);
    // Raises the engine's exception for a direction outside 0..3.
    static NorvaEngine::Vector2 StartOffset(int32_t direction);
    void StartIntro();
    void Start() { StartIntro(); }
    // A slide the intro already started goes on.
    void StopIntro();
    void ClearCancel() { cancelled = false; }
    bool get_cancelled() { return cancelled; }
    void set_cancelled(bool value) { cancelled = value; }

    trx::Ref<trx::IEnumerator> Intro();

    TRX_DECLARE_CLASS(SlideInAfterDelay, PanelSlider)
    TRX_FIELDS(delay, duration, direction, cancelled)
    TRX_METHODS(Start, StartIntro, StopIntro, ClearCancel, get_cancelled, set_cancelled, Intro)
};

class SlideOutAfterDelay : public PanelSlider
{
public:
    float delay = 0.5f;
    float duration = 0.5f;
    int32_t direction = 2;

    static NorvaEngine::GameObject* Attach(NorvaEngine::GameObject* target, int32_t direction, float delay, float duration);
    static NorvaEngine::Vector2 EndOffset(int32_t direction);
    void Start();

    trx::Ref<trx::IEnumerator> Leave();

    TRX_DECLARE_CLASS(SlideOutAfterDelay, PanelSlider)
    TRX_FIELDS(delay, duration, direction)
    TRX_METHODS(Start)
};

// On an object that leaves by its SlideOutAfterDelay (the level's title
// band over a round's start): a message popup that shows while it waits
// would lie under or over it, so it leaves at once, the same way. Once it
// is on its way (or gone) nothing more happens.
class GiveWayToPopups : public NorvaEngine::ManagedBehaviour
{
public:
    void Update();

    TRX_DECLARE_CLASS(GiveWayToPopups, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Update)
};

// A banner that stays only when the finished run set its record: 0 a new
// local best, 1 beating remote board 1, any other kind always.
// Makes the record banner from its prefab.
class BannerPrefabSource : public NorvaEngine::ManagedBehaviour
{
public:
    // A copy of the banner prefab; the invalid-cast error when the resource
    // is no game object.
    static NorvaEngine::GameObject* Create();

    TRX_DECLARE_CLASS(BannerPrefabSource, NorvaEngine::ManagedBehaviour)
};

class RecordBanner : public PanelSlider
{
public:
    int32_t recordKind = 0;

    void Start();
    void Show(bool show);
    void RemoveNow();
    static RecordBanner* Create();

    TRX_DECLARE_CLASS(RecordBanner, PanelSlider)
    TRX_FIELDS(recordKind)
    TRX_METHODS(Start, Show, RemoveNow)
};

class PausePanel : public PanelSlider
{
public:
    void Start() { Hide(); }
    void Hide();
    void Show();
    // Time running again, then the menu.
    static void QuitToMenu();
    // The panel's Menu button: a button's listeners call instance methods only.
    void Quit() { QuitToMenu(); }

    TRX_DECLARE_CLASS(PausePanel, PanelSlider)
    TRX_METHODS(Start, Hide, Show, QuitToMenu, Quit)
};

// The HUD panels of the play scene: hidden at once (their intro stopped),
// shown by dropping in from above. Each also carries a SlideInAfterDelay.
class HudPanel : public PanelSlider
{
public:
    void Hide();
    void Show();

    TRX_DECLARE_CLASS(HudPanel, PanelSlider)
    TRX_METHODS(Hide, Show)
};

class HudPanelA : public HudPanel
{
public:
    TRX_DECLARE_CLASS(HudPanelA, HudPanel)
};

class HudPanelB : public HudPanel
{
public:
    TRX_DECLARE_CLASS(HudPanelB, HudPanel)
};

class HudPanelC : public HudPanel
{
public:
    TRX_DECLARE_CLASS(HudPanelC, HudPanel)
};

// Starts one screen to the right of its place.
class OffscreenRightPanel : public PanelSlider
{
public:
    void Start();

    TRX_DECLARE_CLASS(OffscreenRightPanel, PanelSlider)
    TRX_METHODS(Start)
};

class PanelMarkerA : public PanelSlider
{
public:
    TRX_DECLARE_CLASS(PanelMarkerA, PanelSlider)
};

class PanelMarkerB : public PanelSlider
{
public:
    TRX_DECLARE_CLASS(PanelMarkerB, PanelSlider)
};

class PanelMarkerC : public PanelSlider
{
public:
    TRX_DECLARE_CLASS(PanelMarkerC, PanelSlider)
};

class PanelMarkerD : public PanelSlider
{
public:
    TRX_DECLARE_CLASS(PanelMarkerD, PanelSlider)
};

class PanelMarkerE : public PanelSlider
{
public:
    TRX_DECLARE_CLASS(PanelMarkerE, PanelSlider)
};
} // namespace Game
