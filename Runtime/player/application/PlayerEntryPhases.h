#pragma once
// Puts the engine's real start-up, frame, pause and shutdown work behind the
// engine entry points and the player loop's services, so that a host makes
// one call before it drives the entry points.
struct EngineEntryPhases;
struct PlayerLoopServices;
struct FramePresentationServices;

// Fills every phase this runtime has; the others keep what the caller set.
void InstallPlayerEntryPhases(EngineEntryPhases& phases);
// The presentation entries of the loop (and the input ones).
void InstallPlayerLoopPresentationServices(PlayerLoopServices& services);

// The cameras the rendering phase draws: render-texture cameras, then the
// cameras of each display.
void InstallCameraRenderingServices(FramePresentationServices& services);

// Installs both sets, the camera rendering, the preload manager's sleep step
// and the hook through which a finished scene load reaches the player.
// `hostPhases` (may be null) carries the phases the host owns, such as
// starting the managed runtime; the runtime's own phases are filled in over them.

void InstallPlayerEngine(const EngineEntryPhases* hostPhases = nullptr);
