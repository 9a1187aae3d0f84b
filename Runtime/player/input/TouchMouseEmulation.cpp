/*
 * Derives mouse state from the touch table and queues the matching GUI events.
 * EmulateMouseWithTouches first writes buttons, pointer and delta into the input manager;
 * QueueMouseMoveAndButtons and MakeMouseEvent then read them back, so that order matters. Presses,
 * releases and drags come from comparing with the previous call, kept in file-level variables that
 * all displays share.
 */
#include "Runtime/player/input/TouchMouseEmulation.h"

#include "Runtime/shell/TouchTable.h"
#include "Runtime/player/input/GUIEventManager.h"
#include "Runtime/player/input/InputManager.h"
#include "Runtime/player/application/ScreenManager.h"

namespace
{
uint32_t s_PreviousActiveTouches = 0;
Vector2f s_LastPointerPosition;
bool s_PreviousHeld[2] = {false, false};

// The largest finite single-precision value: a release event parked far off
// screen, so nothing under the last finger keeps hover state.
constexpr float kOffscreen = 3.4028235e38f;
}

GUIEvent MakeMouseEvent(int32_t displayIndex)
{
    GUIEvent event(displayIndex);
    if (const InputManager* input = GetInputManager())
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        const float height = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
        // The vertical axis is flipped for the GUI: with a screen height of 1080, a pointer y of
        // 100 becomes 980.
        event.position = Vector2f(input->GetMousePosition().x, height - input->GetMousePosition().y);
        event.delta = input->GetMouseDelta();
    }
    event.pressure = 1.0f;
    event.clickCount = 1;
    const uint32_t active = CountActiveTouches();
    for (uint32_t i = 0; i < active; ++i)
    {
        NorvaEngine::Touch touch;
        // The highest tap count among the active touches wins, and the count never drops below the
        // 1 set above.
        if (GetTouchRecord(i, touch) && touch.tapCount > event.clickCount)
            event.clickCount = touch.tapCount;
    }
    return event;
}

void PostMouseButtonEvent(int32_t displayIndex, int32_t button, bool down)
{
    GUIEventManager& queue = GetGUIEventManager();
    GUIEvent event = MakeMouseEvent(displayIndex);
    event.button = button;
    event.type = down ? GUIEvent::kMouseDown : GUIEvent::kMouseUp;
    queue.PushBack(event);
    // A release queues two events. The one at the pointer goes first, so whatever is under the
    // finger gets its mouse-up before the off-screen one follows.
    if (!down)
    {
        GUIEvent parked(displayIndex);
        parked.type = GUIEvent::kMouseUp;
        parked.position = Vector2f(kOffscreen, kOffscreen);
        queue.PushBack(parked);
    }
}

void QueueMouseMoveAndButtons(int32_t displayIndex, bool held0, bool held1)
{
    if (const InputManager* input = GetInputManager())
    {
        const Vector2f& delta = input->GetMouseDelta();
        const Vector2f& scroll = input->GetScrollDelta();
        // Squared length of movement and scroll together, so the limit below means a length of
        // about 0.001. A delta of (0.003, 0) gives 0.000009 and passes; (0.0005, 0) gives
        // 0.00000025 and queues nothing.
        const double moved = double(delta.x) * double(delta.x) + double(delta.y) * double(delta.y) + double(scroll.x) * double(scroll.x) + double(scroll.y) * double(scroll.y);
        if (moved > 1e-6)
        {
            GUIEvent event = MakeMouseEvent(displayIndex);
            event.type = GUIEvent::kMouseMove;
            event.button = 0;
            // A drag needs the button held in the previous call too. In the call where a button
            // goes down, the movement is still a plain move, queued ahead of the mouse-down. With
            // both buttons held, button 1 replaces button 0 in the event.
            if (held0 && s_PreviousHeld[0])
                event.type = GUIEvent::kMouseDrag;
            if (held1 && s_PreviousHeld[1])
            {
                event.type = GUIEvent::kMouseDrag;
                event.button = 1;
            }
            GetGUIEventManager().PushBack(event);
        }
    }
    const bool held[2] = {held0, held1};
    for (int32_t button = 0; button < 2; ++button)
    {
        // Only a change queues an event, and storing the new state keeps a held button from being
        // reported again in the next call.
        if (held[button] != s_PreviousHeld[button])
        {
            PostMouseButtonEvent(displayIndex, button, held[button]);
            s_PreviousHeld[button] = held[button];
        }
    }
}

void EmulateMouseWithTouches(int32_t displayIndex)
{
    InputManager* input = GetInputManager();
    // The number of active touches decides the buttons, not which finger is down: two touches hold
    // buttons 0 and 1. The third button only reaches the input manager, as GUI events are made for
    // the first two.
    bool held[3] = {false, false, false};
    for (uint32_t i = 0; i < 3; ++i)
    {
        const uint32_t active = CountActiveTouches();
        held[i] = i < active;
        if (input == nullptr)
            continue;
        // A key is released only if the previous call had it down. Going from two touches to one
        // releases button 1 and leaves button 2 alone.
        if (held[i])
            input->SetKeyState(kMouseButtonKeyBase + int32_t(i), true);
        else if (i < s_PreviousActiveTouches)
            input->SetKeyState(kMouseButtonKeyBase + int32_t(i), false);
    }
    // Stored after the loop, which still needs the previous count to find the releases.
    s_PreviousActiveTouches = CountActiveTouches();

    const uint32_t published = GetTouchSlotCount();
    // With no published slots the pointer stays where it was, and the division below can't be by
    // zero.
    if (published > 0 && input != nullptr)
    {
        Vector2f sum;
        for (uint32_t i = 0; i < published; ++i)
        {
            NorvaEngine::Touch touch;
            if (GetTouchRecord(i, touch) && touch.type != kTouchIndirect)
                sum += touch.position;
        }
        const float scale = 1.0f / static_cast<float>(published);
        const Vector2f position(sum.x * scale, sum.y * scale);
        input->SetMousePosition(position);
        input->SetMouseDelta(position - s_LastPointerPosition);
        input->SetScrollDelta(Vector2f());
        s_LastPointerPosition = position;
    }

    QueueMouseMoveAndButtons(displayIndex, held[0], held[1]);
}
