#pragma once
// The engine's monotonic clock: seconds since its first reading. Any thread
// may read it; the first reading happens on the main thread during start-up.

double GetTimeSinceStartup();

// Replaces the platform clock (tests and headless hosts drive time through
// it): the source answers absolute seconds and the clock keeps measuring from
// the first reading taken through it. Null puts the platform clock back.
// Both changes restart the origin.
typedef double (*TimeSourceFunction)();
void SetTimeSinceStartupSource(TimeSourceFunction source);
