// Test entry for the managed runtime: the collector must start on the main
// thread before any other thread exists, so the runtime comes up first. The
// runtime links nothing of the engine, and neither do its tests.
#include <gtest/gtest.h>

#include "Platform/Trevix/Runtime.h"
#include "Tests/Platform/Trevix/TestState.h"

int main(int argc, char** argv)
{
    trx::Initialize("Trevix Test Domain");
    testing::InitGoogleTest(&argc, argv);
    trxtest::RegisterFieldOrderTests();
    int result = RUN_ALL_TESTS();
    trx::Shutdown();
    return result;
}
