/*
 * Turns one touch change into a PlatformTouch and passes it to the sink with the handles of all
 * live touches, kept in a map with their last locations.
 */
#include "Platform/Shell/LiveTouches.h"

#include <vector>

void LiveTouches::Deliver(PlatformTouchHandle handle, int32_t phase, float x, float y, int32_t taps, double timestamp, ShellEventSink& sink)
{
    PlatformTouch touch = {};
    touch.touch = handle;
    touch.phase = phase;
    touch.type = kTouchDirect;
    touch.tapCount = taps;
    touch.timestamp = timestamp;
    touch.location = Vector2f(x, y);
    auto live = m_Touches.find(handle);
    // A touch that begins, or whose handle isn't in the map, has no earlier location and reports
    // its current one, so its movement is zero.
    touch.previousLocation = live != m_Touches.end() && phase != kTouchBegan ? Vector2f(live->second.x, live->second.y) : touch.location;
    touch.force = 1.0f;
    touch.maximumPossibleForce = 1.0f;
    const bool ending = phase == kTouchEnded || phase == kTouchCancelled;
    if (ending)
        m_Touches.erase(handle);
    else
        m_Touches[handle] = Location{x, y};
    std::vector<PlatformTouchHandle> all;
    all.reserve(m_Touches.size() + 1);
    for (const auto& entry : m_Touches)
        all.push_back(entry.first);
    // An ending touch is still part of the event that ends it.
    if (ending)
        all.push_back(handle);
    sink.OnTouches(&touch, 1, all.data(), all.size());
}
