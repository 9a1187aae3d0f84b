// NorvaEngine.RemoteSettings' update event, raised by the services by name,
// and the constructors of NorvaEngine.Keyframe.
#include <gtest/gtest.h>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/RemoteSettings.h"
#include "Platform/Trevix/Metadata.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/common/LogCapture.h"

using NorvaEngine::RemoteSettings;
using NorvaEngine::RemoteSettingsUpdatedHandler;

// Raises the settings event the way the engine does, by assembly, namespace, class and method
// name, and checks keyframe construction. Subscribers append to a local string, so their order and
// the point where a call stops can be read from it. The event is static and must be emptied before
// that string goes.
TEST_F(EngineApiTest, RemoteSettingsCallOnUpdateRaisesItsSubscribersInOrderByName)
{
    std::string calls;
    auto* first = trx::MakeClosureDelegate<RemoteSettingsUpdatedHandler>([&calls]() { calls += "first;"; });
    auto* second = trx::MakeClosureDelegate<RemoteSettingsUpdatedHandler>([&calls]() { calls += "second;"; });
    RemoteSettings::add_settingsUpdated(first);
    RemoteSettings::add_settingsUpdated(second);
    ManagedInvocation update = ManagedInvocation::ManagedInvocationInAssembly("NorvaEngine.dll", "NorvaEngine", "RemoteSettings", "CallOnUpdate");
    update.Invoke();
    EXPECT_EQ(calls, "first;second;");

    // A subscriber's exception ends the call and reaches the engine's log.
    RemoteSettings::remove_settingsUpdated(second);
    // Sits between the other two: first still runs, the exception follows, and second, re-added
    // behind it, is not reached.
    RemoteSettings::add_settingsUpdated(trx::MakeClosureDelegate<RemoteSettingsUpdatedHandler>([]() { trx::RaiseArgumentException("bad"); }));
    RemoteSettings::add_settingsUpdated(second);
    LogCapture log;
    ManagedInvocation again = ManagedInvocation::ManagedInvocationInAssembly("NorvaEngine.dll", "NorvaEngine", "RemoteSettings", "CallOnUpdate");
    again.Invoke();
    EXPECT_EQ(calls, "first;second;first;");
    EXPECT_TRUE(log.Contains("bad"));
    // Drops all three delegates at once; two of them refer to the local string.
    RemoteSettings::settingsUpdated = nullptr;
}

// The in tangent starts at 5, so reading 0 shows that Construct resets it and does not merely
// leave a default.
TEST_F(EngineApiTest, AKeyframeMadeFromTimeAndValueHasFlatTangents)
{
    NorvaEngine::Keyframe key;
    key.m_InTangent = 5;
    key.Construct(1, 2);
    EXPECT_EQ(key.m_Time, 1.0f);
    EXPECT_EQ(key.m_Value, 2.0f);
    EXPECT_EQ(key.m_InTangent, 0.0f);
    EXPECT_EQ(key.m_OutTangent, 0.0f);
    key.ConstructWithTangents(1, 2, 3, 4);
    EXPECT_EQ(key.m_OutTangent, 4.0f);
    EXPECT_NE(trx::FindMethod(trx::ClassOf<NorvaEngine::Keyframe>(), ".ctor", 2), nullptr);
    EXPECT_NE(trx::FindMethod(trx::ClassOf<NorvaEngine::Keyframe>(), ".ctor", 4), nullptr);
}
