// Provisional until the command line and init table land.
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/core/utility/InitCleanup.h"

// Arguments are dropped, so the switch queries below find nothing.
void ParseCommandLine(int, const char* const*) {}
bool HasCommandLineArgument(const char*) { return false; }
std::vector<std::string> GetCommandLineValues(const char*) { return {}; }
std::string GetFirstCommandLineValue(const char*) { return {}; }
bool IsBatchMode() { return false; }
void SetBatchMode(bool) {}
// True is consistent with the fixed false from IsBatchMode, since a batch-mode session is not
// interactive.
bool IsInteractiveSession() { return true; }
// The callbacks are not kept, so RunInitEntries and RunCleanupEntries call none.
void AddInitCleanupEntry(InitCleanupCallback, InitCleanupCallback, int, void*) {}
void RunInitEntries() {}
void RunCleanupEntries() {}
