/*
 * Checks the graphics capability record and the compute buffer functions. Caps tests start from
 * InitGraphicsCapsDefaults, change a few fields, and then look at the error text or at the
 * switches that FinishGraphicsCaps derives from them. Compute buffer tests run against a mock main
 * device and count the calls that reach it, so an operation that must be ignored shows up as zero
 * calls. The memory override and the live buffer count are process-wide, so tests reset the first
 * and compare the second relatively.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"

TEST(GraphicsCaps, Defaults)
{
    GraphicsCaps caps;
    InitGraphicsCapsDefaults(caps);
    EXPECT_EQ(20, caps.shaderLevel);
    EXPECT_EQ(2, caps.activeTier);
    EXPECT_EQ(4u, caps.defaultChannels);
    EXPECT_EQ(128, caps.maxRenderTargetSize);
    EXPECT_TRUE(caps.clearRespectsViewport);
    EXPECT_EQ(0xFF, caps.supportsRenderTextureFormat[195]);
}

TEST(GraphicsCaps, RequirementChecks)
{
    struct Case { GfxRendererType renderer; int level; int major; int minor; int colorSpace; bool linear; const char* expected; };
    // The context level picks the required version: 1 asks for ES 2.0, 2 for ES 3.0, 3 for ES 3.1
    // and 5 for desktop 3.2. Major is compared before minor, so 2.9 fails against 3.0. A major
    // version of 0 gives the "doesn't support" message in place of a version comparison. The
    // linear rendering rows reuse a context that is new enough, so only the colour space can cause
    // their error.
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 2, 3, 0, 0, false, ""},
        {kGfxRendererOpenGLES3x, 2, 2, 9, 0, false, "OpenGL ES 3.0 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 2.9"},
        {kGfxRendererOpenGLES3x, 2, 0, 0, 0, false, "Your GPU (TestGPU) or driver doesn't support OpenGL ES 3"},
        {kGfxRendererOpenGLES3x, 3, 3, 0, 0, false, "OpenGL ES 3.1 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLES3x, 3, 3, 1, 0, false, ""},
        {kGfxRendererOpenGLES20, 1, 1, 9, 0, false, "OpenGL ES 2.0 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 1.9"},
        {kGfxRendererOpenGLES20, 1, 2, 0, 0, false, ""},
        {kGfxRendererOpenGLCore, 5, 3, 1, 0, false, "OpenGL 3.2 is required. Your GPU (TestGPU) or OpenGL drivers only supports OpenGL 3.1"},
        {kGfxRendererOpenGLCore, 5, 3, 2, 0, false, ""},
        {kGfxRendererOpenGLES3x, 2, 3, 0, 1, false, "Your GPU (TestGPU) or driver doesn't support linear rendering"},
        {kGfxRendererOpenGLES3x, 2, 3, 0, 1, true, ""},
        {kGfxRendererNull, 0, 0, 0, 1, false, ""},
        {kGfxRendererMetal, 0, 0, 0, 0, false, ""},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        InitGraphicsCapsDefaults(caps);
        caps.rendererString = "TestGPU";
        caps.contextLevel = c.level;
        caps.glMajorVersion = c.major;
        caps.glMinorVersion = c.minor;
        caps.supportsLinearRendering = c.linear;
        EXPECT_EQ(c.expected, GetGraphicsRequirementsError(caps, c.renderer, c.colorSpace))
            << c.renderer << " " << c.level << " " << c.major << "." << c.minor;
    }
}

TEST(GraphicsCaps, FinishSetsRenderingPathSwitches)
{
    GraphicsCaps caps;
    InitGraphicsCapsDefaults(caps);
    caps.shaderLevel = 30;
    caps.supportsDepthTextures = true;
    // Set to true up front, so the false expected below proves that FinishGraphicsCaps clears the
    // switch.
    caps.allowsRenderingPathLegacy = true;
    // 449 MB is too little for either path, although shader level and depth textures would allow
    // them.
    SetGraphicsCapsPhysicalMemoryMBOverride(449);
    FinishGraphicsCaps(caps);
    EXPECT_FALSE(caps.allowsRenderingPathDeferred);
    EXPECT_FALSE(caps.allowsRenderingPathLegacy);
    SetGraphicsCapsPhysicalMemoryMBOverride(0); // unknown counts as enough
    FinishGraphicsCaps(caps);
    // Both switches were false after the first call and come back here, so each call computes them
    // afresh instead of only turning them off.
    EXPECT_TRUE(caps.allowsRenderingPathDeferred);
    EXPECT_TRUE(caps.allowsRenderingPathLegacy);
    // Memory still counts as enough, so the missing depth textures alone turn both paths off.
    caps.supportsDepthTextures = false;
    FinishGraphicsCaps(caps);
    EXPECT_FALSE(caps.allowsRenderingPathDeferred);
    EXPECT_FALSE(caps.allowsRenderingPathLegacy);
    // The override outlives this test's caps, so it must not stay at 0 for later tests. The checks
    // above do not stop on failure, so this line is still reached.
    SetGraphicsCapsPhysicalMemoryMBOverride(-1);
}

TEST(ComputeBuffer, SetDataUploadsWholeElementsOnly)
{
    ScopedMockMainDevice device;
    ComputeBuffer buffer;
    // Ten elements of 16 bytes, 160 bytes in all.
    ComputeBufferCreate(buffer, 10, 16, 0);
    ASSERT_TRUE(buffer.id.IsValid());
    EXPECT_EQ(1u, device->CountCalls("CreateComputeBuffer"));
    uint8_t data[1000] = {};
    struct Case { size_t size; std::string bytes; };
    // 100 bytes hold six whole elements, so 96 are uploaded. 1000 is cut to the buffer's 160. 15
    // is less than one element, and the call still reaches the device with a size of 0.
    const Case cases[] = {{100, "96"}, {1000, "160"}, {15, "0"}};
    for (const Case& c : cases)
    {
        device->ClearCalls();
        ComputeBufferSetData(buffer, data, c.size);
        const std::vector<MockGfxCall> calls = device->Calls();
        // Stops the test here on a wrong count, because calls[0] is read next.
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ("SetComputeBufferData", calls[0].name);
        EXPECT_NE(std::string::npos, calls[0].arguments.find(", ptr, " + c.bytes)) << calls[0].arguments;
    }
    device->ClearCalls();
    // Null data is dropped before the device, unlike the undersized upload above, which still made
    // a call.
    ComputeBufferSetData(buffer, nullptr, 100);
    ComputeBufferSetCounterValue(buffer, 3); // plain buffer: no counter
    EXPECT_EQ(0u, device->Calls().size());
    ComputeBufferRelease(buffer);
    EXPECT_FALSE(buffer.id.IsValid());
    EXPECT_EQ(1u, device->CountCalls("DestroyComputeBuffer"));
    device->ClearCalls();
    ComputeBufferSetData(buffer, data, 100); // released: nothing
    EXPECT_EQ(0u, device->Calls().size());
}

TEST(ComputeBuffer, CounterOperationsNeedACounterKind)
{
    ScopedMockMainDevice device;
    ComputeBuffer append, plain;
    ComputeBufferCreate(append, 4, 4, kComputeBufferAppend);
    ComputeBufferCreate(plain, 4, 4, 0);
    // Read after both buffers exist, so the final check holds whatever other buffers are alive:
    // releasing these two must lower the count by exactly 2.
    const size_t live = GetLiveComputeBufferCount();
    device->ClearCalls();
    ComputeBufferSetCounterValue(append, 7);
    // Only this copy reaches the device. The next one has a source without a counter, and the last
    // has no destination.
    ComputeBufferCopyCount(&append, &plain, 0);
    ComputeBufferCopyCount(&plain, &append, 0);
    ComputeBufferCopyCount(&append, nullptr, 0);
    EXPECT_EQ(1u, device->CountCalls("SetComputeBufferCounterValue"));
    EXPECT_EQ(1u, device->CountCalls("CopyComputeBufferCount"));
    ComputeBufferRelease(append);
    ComputeBufferRelease(plain);
    EXPECT_EQ(live - 2, GetLiveComputeBufferCount());
}
