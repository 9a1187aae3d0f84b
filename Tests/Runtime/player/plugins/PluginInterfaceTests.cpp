// The plug-in interface registry, the graphics interface's device-event
// callbacks and the native plug-in table's walks.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/player/plugins/NativePluginTable.h"
#include "Runtime/player/plugins/PluginInterfaceRegistry.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Device event callbacks are plain functions with no user data, so what they receive is gathered
// here.
std::vector<int> s_Events;
void RecordEvent(int32_t event)
{
    s_Events.push_back(event);
}
void OtherEvent(int32_t)
{
}

class PluginInterfaceTest : public testing::Test
{
protected:
    // The registry, the plug-in table and the callback list are shared by the whole process. They
    // are emptied before each test as well as after, so that registrations from elsewhere can't
    // change the counts.
    void SetUp() override
    {
        DestroyPluginInterfaceRegistry();
        CreatePluginInterfaceRegistry();
        ResetNativePluginTableForTesting();
        GetGlobalCallbacks().graphicsDeviceEvent.Clear();
        s_Events.clear();
    }
    void TearDown() override
    {
        GetGlobalCallbacks().graphicsDeviceEvent.Clear();
        ResetNativePluginTableForTesting();
        DestroyPluginInterfaceRegistry();
    }
};

TEST_F(PluginInterfaceTest, TheFirstRegistrationUnderAnIdentifierIsKept)
{
    // Only the addresses of these locals matter; they stand in for interface pointers and are
    // compared, never read.
    int first = 0, second = 0, third = 0;
    PluginInterfaceRegistry* registry = GetPluginInterfaceRegistry();
    const PluginInterfaceGUID id{1, 2};
    registry->RegisterInterface(id, &first);
    registry->RegisterInterface(id, &second);
    registry->RegisterInterface(PluginInterfaceGUID{1, 3}, &third);
    EXPECT_EQ(registry->GetInterface(id), &first);
    EXPECT_EQ(registry->GetInterface(PluginInterfaceGUID{1, 3}), &third);
    // This identifier shares its second half with the first one, and {1, 3} shares its first half,
    // so both halves must take part in the match.
    EXPECT_EQ(registry->GetInterface(PluginInterfaceGUID{2, 2}), nullptr);
}

TEST_F(PluginInterfaceTest, TheSixtyFifthCallbackIsRefusedUntilOneLeaves)
{
    // Duplicates aren't merged: one function registered 64 times fills all 64 slots.
    for (int i = 0; i < 64; ++i)
        RegisterDeviceEventCallback(&OtherEvent);
    {
        LogCapture log;
        RegisterDeviceEventCallback(&RecordEvent);
        EXPECT_EQ(log.Count("Callback registration failed. Increase kMaxCallback."), 1u);
    }
    // Unregistering removes a single entry for the function, not every duplicate, so the count
    // drops from 64 to 63.
    UnregisterDeviceEventCallback(&OtherEvent);
    EXPECT_EQ(GetGlobalCallbacks().graphicsDeviceEvent.GetCount(), 63u);
    RegisterDeviceEventCallback(&RecordEvent);
    NotifyPluginsOfDeviceEvent(nullptr, 11, 0);
    // One recorded event shows that the refused registration left nothing behind and the later one
    // took the free slot.
    EXPECT_EQ(s_Events, (std::vector<int>{0}));
}

TEST_F(PluginInterfaceTest, DeviceEventsRecordTheTypeAndReachEveryListener)
{
    static std::vector<int> seen;
    seen.clear();
    NativePluginRecord record;
    // Packs both arguments into one number: type 11 with event 0 gives 110, and type 16 with event
    // 1 gives 161. The list is static because a lambda without captures is needed for a function
    // pointer.
    record.deviceEvent = [](void*, int32_t type, int32_t event) { seen.push_back(type * 10 + event); };
    // A record with no callbacks comes first, so the walk has to pass over it to reach the next.
    AddNativePlugin(NativePluginRecord{});
    AddNativePlugin(record);
    RegisterDeviceEventCallback(&RecordEvent);

    EXPECT_EQ(GetPluginDeviceType(), 4);
    NotifyPluginsOfDeviceEvent(nullptr, 11, 0);
    NotifyPluginsOfDeviceEvent(nullptr, 16, 1);
    // The type was recorded with event 0. Event 1 carried 16 and reached the listeners, but left
    // the recorded type at 11.
    EXPECT_EQ(GetPluginDeviceType(), 11);
    EXPECT_EQ(s_Events, (std::vector<int>{0, 1}));
    EXPECT_EQ(seen, (std::vector<int>{110, 161}));

    RegisterPluginGraphicsInterface();
    auto* graphics = static_cast<PluginGraphicsInterface*>(GetPluginInterface(kPluginGraphicsInterfaceGUID));
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics->GetRenderer(), 11);
    graphics->UnregisterDeviceEventCallback(&RecordEvent);
    // The removed callback hears nothing more, while the renderer, read afresh from the recorded
    // type, moves to 8.
    NotifyPluginsOfDeviceEvent(nullptr, 8, 0);
    EXPECT_EQ(s_Events.size(), 2u);
    EXPECT_EQ(graphics->GetRenderer(), 8);
}

TEST_F(PluginInterfaceTest, AudioDefinitionsAndRenderEventsWalkOnlyWhatIsThere)
{
    // Starting from its own address makes the pointer non-null, so the test can tell an untouched
    // output from one set to null.
    void* definitions = &definitions;
    EXPECT_EQ(GetPluginAudioEffectDefinitions(0, &definitions), 0);
    NativePluginRecord record;
    record.audioEffectDefinitions = [](void** out) {
        *out = nullptr;
        return 3;
    };
    AddNativePlugin(record);
    EXPECT_EQ(GetPluginCount(), 1);
    // With one plug-in, index 1 is out of range: the count is 0 and the output isn't written.
    EXPECT_EQ(GetPluginAudioEffectDefinitions(1, &definitions), 0);
    EXPECT_NE(definitions, nullptr);
    EXPECT_EQ(GetPluginAudioEffectDefinitions(0, &definitions), 3);
    EXPECT_EQ(definitions, nullptr);
    // Without a graphics device nothing is called.
    static int renders = 0;
    NativePluginRecord render;
    render.renderEvent = [](int32_t) { ++renders; };
    AddNativePlugin(render);
    SendRenderEventToPlugins(7);
    EXPECT_EQ(renders, 0);
}
} // namespace
