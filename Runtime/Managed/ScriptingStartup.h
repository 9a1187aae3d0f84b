#pragma once
// Starting and stopping the managed runtime. The player's launch calls
// InitializeScripting before the engine initialises, with the bundle's
// managed folder ("Data/Managed") for both folders, one empty argument and
// the engine's managed images already added; its shutdown calls
// ShutdownScripting once the engine's objects are gone.

// Registers every internal call, hands the runtime its command line and
// folders and starts it in the domain "Trevix Root Domain". False (with the
// reason in the log) when the runtime did not start, or when the managed
// metadata file in the data folder is missing or damaged: managed data
// written by another build would be read wrongly.
bool InitializeScripting(const char* configFolder, const char* dataFolder, int argc, const char* const* argv);
// Removes the stack-trace hook, then stops the runtime (pending finalisers
// run first). The managed attribute manager is released before this.
void ShutdownScripting();
bool IsScriptingInitialized();
