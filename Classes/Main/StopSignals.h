#pragma once
// Ctrl-C (SIGINT) and SIGTERM. While frames run, the first one asks the
// player to quit after the frame, so the game shuts down cleanly; at any
// other time (start-up, loading the first scene, shutdown after the frames)
// and on a second signal the process ends at once with 128 + the signal's
// number, so a stop is never held up by work that does not look at it.
void InstallStopSignalHandlers();
// True while the frame loop runs and can act on the request.
void SetStopSignalsDeferred(bool deferred);
bool StopSignalled();
