#pragma once
// Start-up shared by the fuzz targets: the engine base comes up once, as the
// program entry brings it up, and the console is silenced, since every
// malformed input logs an error and the fuzzer's own output must stay
// readable.
#include <string>

namespace fuzz
{
// withTypes also registers the engine's native classes (object reads need them).
void InitializeEngine(bool withTypes);
// A new folder of the run's own under $TMPDIR (or /tmp), removed when the
// process exits; aborts when none can be made.
std::string MakeScratchFolder(const char* name);
} // namespace fuzz
