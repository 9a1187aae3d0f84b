#pragma once
// The managed runtime logs through a sink it does not own; the engine's is
// this one, installed at start-up by every program that starts the runtime
// or reads its metadata (the player, the content builder).

// Routes the runtime's messages into the engine's log (errors as errors,
// warnings as warnings, the rest as log messages).
void InstallManagedRuntimeLogSink();
