#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

#include "Classes/Main/StopSignals.h"

namespace
{
// Runs in the death test's child: waits for a stop that must end the process.
[[noreturn]] void RaiseAndWait(int signal, bool deferred, int count)
{
    InstallStopSignalHandlers();
    SetStopSignalsDeferred(deferred);
    for (int i = 0; i < count; ++i)
        raise(signal);
    // Still running: the signals were taken as a request only.
    _exit(StopSignalled() ? 3 : 4);
}
}

TEST(StopSignals, OutsideFramesTheProcessEndsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RaiseAndWait(SIGTERM, false, 1), testing::ExitedWithCode(128 + SIGTERM), "stopped by a signal");
    EXPECT_EXIT(RaiseAndWait(SIGINT, false, 1), testing::ExitedWithCode(128 + SIGINT), "stopped by a signal");
}

TEST(StopSignals, WhileFramesRunTheFirstAsksAndTheSecondEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RaiseAndWait(SIGTERM, true, 1), testing::ExitedWithCode(3), "");
    EXPECT_EXIT(RaiseAndWait(SIGINT, true, 2), testing::ExitedWithCode(128 + SIGINT), "stopped by a signal");
}
