#pragma once
// Starting and stopping the managed runtime for the player: its domain,
// and the attachment of every engine thread to it for the thread's life.

// The start-up phase of the entry points: the managed folder serves as both
// the runtime's configuration and data folder. False when the runtime could
// not start.
bool StartManagedRuntime(const char* managedFolder, int argc, const char* const* argv);
// After the engine has shut down and its threads have ended.
void StopManagedRuntime();
