#pragma once
// The touches a backend has seen begin and not yet end: each event goes to
// the shell with its previous location and the full set of live touches,
// which the touch table checks for touches it missed the end of.
#include <map>

#include "Classes/ShellPlatform.h"

class LiveTouches
{
public:
    // One event of one touch; locations in the main view's points.
    void Deliver(PlatformTouchHandle handle, int32_t phase, float x, float y, int32_t taps, double timestamp, ShellEventSink& sink);

private:
    struct Location
    {
        float x, y;
    };
    std::map<PlatformTouchHandle, Location> m_Touches;
};
