// Test entry for the managed runtime: the collector must start on the main
// thread before any other thread exists, so the runtime comes up first, then
// the runtime base as the shared test entry brings it up.
#include <gtest/gtest.h>

#include "Platform/Trevix/Runtime.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Tests/Platform/Trevix/TestState.h"

int main(int argc, char** argv)
{
    trx::Initialize("Trevix Test Domain");
    testing::InitGoogleTest(&argc, argv);
    trxtest::RegisterFieldOrderTests();
    Thread::RecordMainThreadID();
    ParseCommandLine(argc, argv);
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    int result = RUN_ALL_TESTS();
    RunCleanupEntries();
    trx::Shutdown();
    return result;
}
