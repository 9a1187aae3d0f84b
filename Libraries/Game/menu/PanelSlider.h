#pragma once
// PanelSlider moves UI panels on and off the screen by writing one vector
// into both offsets of a panel's rectangle, so the panel keeps its size and
// is displaced from its anchored place; distances are whole screen sizes.
// It is the base of the menu's panel behaviours. A slide runs as a
// coroutine of the slider that asked for it and clears that slider's busy
// flag when it ends.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Platform/Trevix/Coroutine.h"

namespace Game
{
// Directions of a slide: the way the panel moves.
enum SlideDirection : int32_t
{
    kSlideDown = 0,
    kSlideUp = 1,
    kSlideLeft = 2,
    kSlideRight = 3,
};

class PanelSlider : public NorvaEngine::ManagedBehaviour
{
public:
    // Set by callers before a slide they must not start twice; every slide
    // that runs to its end clears it.
    bool isSliding = false;

    static constexpr float kDefaultDuration = 0.4f;

    void SlideIn(NorvaEngine::RectTransform* target, bool moveRight);
    void SlideInTimed(NorvaEngine::RectTransform* target, bool moveRight, float duration);
    void SlideInFrom(NorvaEngine::RectTransform* target, int32_t direction, float duration, float factor);
    void SlideOut(NorvaEngine::RectTransform* target, bool moveRight, bool destroyAtEnd);
    void SlideOutTimed(NorvaEngine::RectTransform* target, bool moveRight, bool destroyAtEnd, float duration);
    // Nothing for a null or destroyed target.
    void SlideOutTo(NorvaEngine::RectTransform* target, int32_t direction, bool destroyAtEnd, float duration, float factor);
    void StartSlide(NorvaEngine::RectTransform* target, bool destroyAtEnd, NorvaEngine::Vector2 start, NorvaEngine::Vector2 end, float duration);

    // One screen to the right and one up.
    static void HideOffscreen(NorvaEngine::RectTransform* target);
    static void ShowInPlace(NorvaEngine::RectTransform* target);
    void ResetOwnPlace();

    // The displacement of a panel one screen (times factor) away in the
    // direction's opposite sense: where a slide in starts, and the negated
    // vector where a slide out ends. (0, 0) for a direction outside 0..3.
    static NorvaEngine::Vector2 ScreenOffset(int32_t direction, float factor);
    static void SetOffsets(NorvaEngine::RectTransform* target, NorvaEngine::Vector2 offset);

private:
    trx::Ref<trx::IEnumerator> Slide(NorvaEngine::RectTransform* target, bool destroyAtEnd, NorvaEngine::Vector2 start, NorvaEngine::Vector2 end,
                                     float duration);

    TRX_DECLARE_CLASS(PanelSlider, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(isSliding)
    TRX_METHODS(SlideIn, SlideInTimed, SlideInFrom, SlideOut, SlideOutTimed, SlideOutTo, StartSlide, HideOffscreen, ShowInPlace, ResetOwnPlace)
};
} // namespace Game
