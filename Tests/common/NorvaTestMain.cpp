// Test entry: brings the runtime base up the way the program entry does, runs
// the tests, then tears it down.
#include <gtest/gtest.h>

#include "Runtime/Managed/ManagedRuntimeLog.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/player/application/NativeClasses.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    Thread::RecordMainThreadID();
    ParseCommandLine(argc, argv);
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    InstallManagedRuntimeLogSink();
    InitializeEngineTypesForTests();
    int result = RUN_ALL_TESTS();
    CleanupEngineTypesForTests();
    RunCleanupEntries();
    return result;
}
