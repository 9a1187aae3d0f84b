// The engine's scripting seam and the runtime's scripting layer in one unit:
// one set of names, one handle type, one "no handle".
#include <gtest/gtest.h>

#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Log.h"
#include "Platform/Trevix/Runtime.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/String.h"
#include "Runtime/core/scripting/ScriptingSeam.h"
#include "Tests/common/LogCapture.h"

TEST(ScriptingSeam, NoHandleRoundTripsBetweenEngineAndRuntime)
{
    trx::Initialize("Managed Test Domain");
    LogCapture log;
    const ScriptingGCHandle none = NewManagedGCHandle(nullptr);
    EXPECT_EQ(none, kScriptingGCHandleNone);
    EXPECT_EQ(GetManagedGCHandleTarget(none), nullptr);
    FreeManagedGCHandle(none);

    ScriptingObjectPtr text = NewManagedString("held");
    const ScriptingGCHandle handle = NewManagedGCHandle(text);
    EXPECT_NE(handle, kScriptingGCHandleNone);
    EXPECT_EQ(GetManagedGCHandleTarget(handle), text);
    FreeManagedGCHandle(handle);
    EXPECT_TRUE(log.Messages().empty());
}

TEST(ScriptingSeam, RuntimeMessagesReachTheEngineLog)
{
    // The test entry installs the engine's sink as the player does.
    LogCapture log;
    TRX_LOG_WARNING("runtime warning for the engine log");
    TRX_LOG_ERROR("runtime error for the engine log");
    ASSERT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(log.Messages()[0].message, "runtime warning for the engine log");
    EXPECT_EQ(log.Messages()[0].mode, kLogModeWarning);
    EXPECT_EQ(log.Messages()[1].mode, kLogModeError);
}
