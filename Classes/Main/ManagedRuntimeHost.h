#pragma once
// Starting and stopping the managed runtime for the player: its domain,
// and the attachment of every engine thread to it for the thread's life.

// The start-up phase of the entry points: adds the managed images the
// player links and starts scripting with the managed folder as both the
// runtime's configuration and data folder. False when the runtime could not
// start or the bundle's managed metadata file is missing or damaged.
bool StartManagedRuntime(const char* managedFolder, int argc, const char* const* argv);
// After the engine has shut down and its threads have ended: releases the
// managed attribute manager, then stops scripting.
void StopManagedRuntime();
