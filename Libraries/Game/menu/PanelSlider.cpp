/*
 * Every slide request is reduced to a start and an end offset, which a coroutine then interpolates
 * frame by frame. The short forms fill in the default duration, a horizontal direction and a
 * factor of 1, then pass through SlideInFrom or SlideOutTo to StartSlide, which runs Slide on this
 * behaviour. (0, 0) is the panel's own place: slides in end there and slides out begin there. Both
 * ends are fixed when the slide is requested, so a later change of screen size does not alter a
 * running slide.
 */
#include "Libraries/Game/menu/PanelSlider.h"

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Platform/Trevix/Exception.h"

namespace Game
{
using NorvaEngine::RectTransform;
using NorvaEngine::Vector2;

// On a 1920 by 1080 screen with factor 1, kSlideRight gives (-1920, 0): a panel entering
// rightwards starts at the left, and SlideOutTo negates this to (1920, 0), so a leaving one ends
// at the right.
Vector2 PanelSlider::ScreenOffset(int32_t direction, float factor)
{
    const float width = float(NorvaEngine::Screen::get_width()) * factor;
    const float height = float(NorvaEngine::Screen::get_height()) * factor;
    switch (direction)
    {
    case kSlideDown: return Vector2{0, height};
    case kSlideUp: return Vector2{0, -height};
    case kSlideLeft: return Vector2{width, 0};
    case kSlideRight: return Vector2{-width, 0};
    default: return Vector2{0, 0};
    }
}

void PanelSlider::SetOffsets(RectTransform* target, Vector2 offset)
{
    if (!NorvaEngine::Object::op_Implicit(target))
        trx::RaiseNullReferenceException();
    target->set_offsetMin(offset);
    target->set_offsetMax(offset);
}

void PanelSlider::SlideIn(RectTransform* target, bool moveRight)
{
    SlideInTimed(target, moveRight, kDefaultDuration);
}

void PanelSlider::SlideInTimed(RectTransform* target, bool moveRight, float duration)
{
    SlideInFrom(target, moveRight ? kSlideRight : kSlideLeft, duration, 1.0f);
}

void PanelSlider::SlideInFrom(RectTransform* target, int32_t direction, float duration, float factor)
{
    StartSlide(target, false, ScreenOffset(direction, factor), Vector2{0, 0}, duration);
}

void PanelSlider::SlideOut(RectTransform* target, bool moveRight, bool destroyAtEnd)
{
    SlideOutTimed(target, moveRight, destroyAtEnd, kDefaultDuration);
}

void PanelSlider::SlideOutTimed(RectTransform* target, bool moveRight, bool destroyAtEnd, float duration)
{
    SlideOutTo(target, moveRight ? kSlideRight : kSlideLeft, destroyAtEnd, duration, 1.0f);
}

void PanelSlider::SlideOutTo(RectTransform* target, int32_t direction, bool destroyAtEnd, float duration, float factor)
{
    if (!NorvaEngine::Object::op_Implicit(target))
        return;
    const Vector2 away = ScreenOffset(direction, factor);
    StartSlide(target, destroyAtEnd, Vector2{0, 0}, Vector2{-away.x, -away.y}, duration);
}

void PanelSlider::StartSlide(RectTransform* target, bool destroyAtEnd, Vector2 start, Vector2 end, float duration)
{
    StartCoroutine(Slide(target, destroyAtEnd, start, end, duration).Get());
}

trx::Ref<trx::IEnumerator> PanelSlider::Slide(RectTransform* target, bool destroyAtEnd, Vector2 start, Vector2 end, float duration)
{
    SetOffsets(target, start);
    // Scaled time runs slower in slow motion; the duration shrinks with it,
    // so a slide lasts the same real time at any time scale.
    duration *= NorvaEngine::Time::get_timeScale();
    // With time stopped the duration is 0: the panel goes to its end place
    // at once instead of waiting on a fraction of 0 / 0.
    float elapsed = 0;
    // At time scale 0.5 the default 0.4 becomes 0.2 and a 20 ms frame adds 0.01, so the slide
    // takes about 20 frames, or 0.4 s of real time.
    while (duration > 0 && elapsed <= duration)
    {
        SetOffsets(target, Vector2::Lerp(start, end, elapsed / duration));
        co_yield nullptr;
        elapsed += NorvaEngine::Time::get_deltaTime();
    }
    // The last fraction in the loop is usually short of 1, so this write is what puts the panel
    // exactly on its end offset.
    SetOffsets(target, end);
    // Destroy takes effect at the end of the frame, so the flag below is still cleared when the
    // slider sits on the destroyed object.
    if (destroyAtEnd)
        NorvaEngine::Object::Destroy(target->get_gameObject());
    isSliding = false;
}

void PanelSlider::HideOffscreen(RectTransform* target)
{
    SetOffsets(target, Vector2{float(NorvaEngine::Screen::get_width()), float(NorvaEngine::Screen::get_height())});
}

void PanelSlider::ShowInPlace(RectTransform* target)
{
    SetOffsets(target, Vector2{0, 0});
}

void PanelSlider::ResetOwnPlace()
{
    ShowInPlace(NorvaEngine::GetComponent<RectTransform>(this));
}
} // namespace Game

TRX_DEFINE_CLASS(Game::PanelSlider)
