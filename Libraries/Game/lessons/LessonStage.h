#pragma once
// The lessons' hold on the play scene: the control pad's switches, the
// popup queue, the HUD panels, the count of held seconds and the round,
// installed for every program that has the play scene's library; the
// object that moves a lesson on every frame, and the scene's host of the
// lessons' messages.
#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/panels/ResultsScreen.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace Game
{
class LessonPump : public NorvaEngine::ManagedBehaviour
{
public:
    void Update();

    TRX_DECLARE_CLASS(LessonPump, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Update)
};

// Outside the lesson world it goes at once, so messages over the results
// screen find that screen's own host.
class LessonPopupHost : public PopupHost
{
public:
    void Start();

    TRX_DECLARE_CLASS(LessonPopupHost, PopupHost)
    TRX_METHODS(Start)
};
// On a desktop (the shell reports a mouse, so no touch screen) the first
// round played, of whatever level, shows the keys once, on a strip of the
// HUD that leaves the craft, the switches and the messages free; on a touch
// screen, and ever after, the strip goes at once.
class KeyHint : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();
    static bool ShouldShow(bool desktop, bool shownBefore);

    TRX_DECLARE_CLASS(KeyHint, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};
} // namespace Game
