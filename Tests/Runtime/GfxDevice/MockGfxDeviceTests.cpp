/*
 * Runs a few operations on a MockGfxDevice and compares its log with the exact text expected,
 * including calls the device makes to itself in the course of another operation.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Tests/common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/MockGfxDevice.h"

TEST(MockGfxDevice, LogsOperationsWithArgumentsAndThread)
{
    MockGfxDevice device;
    device.SetViewport(RectInt(1, 2, 3, 4));
    // The two flags combine to 3 and the depth of 1.0f prints as 1; the colour has no text form
    // and appears as {}.
    device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    device.SetInvertProjectionMatrix(true); // base behaviour calls back into the log
    std::thread other([&]() { device.SetWireframe(true); });
    // Joining first makes SetWireframe the last entry and leaves no other thread to append.
    other.join();
    const std::vector<std::string> log = device.CallLog();
    ASSERT_EQ(5u, log.size());
    EXPECT_EQ("SetViewport({1,2,3,4})", log[0]);
    EXPECT_EQ("Clear(3, {}, 1, 0)", log[1]);
    EXPECT_EQ("SetInvertProjectionMatrix(true)", log[2]);
    EXPECT_EQ("UpdateViewProjectionMatrix()", log[3]);
    EXPECT_EQ("SetWireframe(true)", log[4]);
    const std::vector<MockGfxCall> calls = device.Calls();
    EXPECT_EQ(std::this_thread::get_id(), calls[0].thread);
    EXPECT_NE(std::this_thread::get_id(), calls[4].thread);
    // Logging a call must not replace the state change it makes.
    EXPECT_TRUE(device.GetWireframe());
    EXPECT_EQ(RectInt(1, 2, 3, 4), device.GetViewport());
}

TEST(MockGfxDevice, ThreadableDeviceRefusesMainThreadShaders)
{
    MockGfxDevice device;
    LogCapture capture;
    device.SetShadersMainThread(nullptr, nullptr, nullptr);
    EXPECT_TRUE(capture.Contains("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"));
}

TEST(MockGfxDevice, PluginEventsInvalidateStateAroundTheCallback)
{
    MockGfxDevice device;
    // Static so that the lambda can use it without a capture; a lambda with captures would not
    // convert to a function pointer.
    static int received = 0;
    device.IssuePluginEvent([](int id) { received = id; }, 42);
    EXPECT_EQ(42, received);
    EXPECT_EQ((std::vector<std::string>{"IssuePluginEvent(ptr, 42)", "BeforePluginEvent()", "InvalidateState()",
                                        "AfterPluginEvent()", "InvalidateState()"}),
              device.CallLog());
}
