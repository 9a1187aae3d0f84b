#pragma once
#include <string>
#include <vector>

// The command-line store and its switch queries. A switch "name" matches an
// argument "-name", ignoring ASCII case.
void ParseCommandLine(int argc, const char* const* argv);
bool HasCommandLineArgument(const char* name);
std::vector<std::string> GetCommandLineValues(const char* name);
std::string GetFirstCommandLineValue(const char* name);
bool IsBatchMode();
void SetBatchMode(bool batchMode);
bool IsInteractiveSession();
