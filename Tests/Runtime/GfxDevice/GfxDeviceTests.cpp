/*
 * Checks the bookkeeping that the device base does around a graphics API: identifiers, statistics,
 * matrices, default buffers, surfaces, teardown, dynamic chunks and builtin property names. Many
 * tests drive a MockGfxDevice, whose recorded calls show whether an operation reached the API
 * layer; others derive from a device and override a single step. Devices live on the test's stack,
 * while the graphics caps, the identifier counters and the texture map are process-wide, so tests
 * save them or compare relative to their current value.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Tests/common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/MockGfxDevice.h"

namespace
{
// Taken before main: no test can have asked for an identifier yet.
const uint32_t gFirstTextureID = AllocateTextureID().m_ID;
// Compute buffers have a counter of their own, so this is 1 although a texture ID was taken just
// before.
const uint32_t gFirstComputeBufferID = AllocateComputeBufferID().m_ID;

// The arguments are fixed, so a second call yields the same bits and can serve as the expected
// value in bitwise comparisons.
Matrix4x4f Perspective()
{
    Matrix4x4f m;
    m.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    return m;
}

// Stricter than comparing floats: 0.0f and -0.0f are equal as numbers but differ here.
bool BitEqual(const Matrix4x4f& a, const Matrix4x4f& b) { return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0; }

// GetGraphicsCaps returns a reference to shared caps. The copy is taken on construction, so the
// scope must come before the first change.
struct CapsScope
{
    GraphicsCaps saved = GetGraphicsCaps();
    ~CapsScope() { GetGraphicsCaps() = saved; }
};
} // namespace

TEST(GfxDeviceIDs, FirstTextureIDIs11AndFirstComputeIDIs1AndNoneIsReused)
{
    EXPECT_EQ(11u, gFirstTextureID);
    EXPECT_EQ(1u, gFirstComputeBufferID);
    MockGfxDevice device;
    const TextureID a = device.CreateTextureID();
    device.FreeTextureID(a);
    // Asking for a greater number, not just a different one, shows that the counter moves forward
    // past freed IDs, so a stale ID does not come to mean a new texture.
    EXPECT_GT(device.CreateTextureID().m_ID, a.m_ID);
    const ComputeBufferID c = device.CreateComputeBufferID();
    device.FreeComputeBufferID(c);
    EXPECT_GT(device.CreateComputeBufferID().m_ID, c.m_ID);
}

TEST(GfxDeviceStats, ScreenParamsEstimateBytes)
{
    GfxDeviceStats stats;
    // A fresh record already starts with the estimate that the first call below produces.
    EXPECT_EQ(49152, stats.m_ScreenBytes);
    // 64 * 64 = 4096 pixels at 4 + 4 + 4 = 12 bytes each give 49152.
    stats.SetScreenParams(64, 64, 4, 4, 4, 0);
    EXPECT_EQ(49152, stats.m_ScreenBytes);
    // With 4 as the last argument a pixel takes 36 bytes, which fits two of the 4-byte parts
    // counted four times and one counted once: 16 + 16 + 4. 4096 * 36 = 147456.
    stats.SetScreenParams(64, 64, 4, 4, 4, 4);
    EXPECT_EQ(147456, stats.m_ScreenBytes);
    stats.SetScreenParams(64, 64, -1, -1, -1, -1); // negative keeps the stored values
    EXPECT_EQ(147456, stats.m_ScreenBytes);
}

TEST(GfxDeviceStats, SaveAndRestoreKeepScreenAndTimingFields)
{
    MockGfxDevice device;
    device.GetFrameStats().m_Draw.drawCalls = 5;
    device.AddSetPassCall();
    // Only the draw counters are saved. The 9 written afterwards is rolled back to 5, while the
    // screen size set in between stays, and ResetFrameStats likewise clears the counters but keeps
    // the width of 10.
    device.SaveDrawStats();
    device.GetFrameStats().m_Draw.drawCalls = 9;
    device.GetFrameStats().SetScreenParams(10, 10, 4, 4, 4, 1);
    device.RestoreDrawStats();
    EXPECT_EQ(5u, device.GetFrameStats().m_Draw.drawCalls);
    EXPECT_EQ(1u, device.GetFrameStats().m_Draw.setPassCalls);
    EXPECT_EQ(10, device.GetFrameStats().m_ScreenWidth);
    device.ResetFrameStats();
    EXPECT_EQ(0u, device.GetFrameStats().m_Draw.drawCalls);
    EXPECT_EQ(10, device.GetFrameStats().m_ScreenWidth);
}

TEST(TextureIdMap, RegisterReplacesAndUnregisterReportsPresence)
{
    int a = 0, b = 0;
    TextureIdMap::Initialize();
    const TextureID id = AllocateTextureID();
    // The map is shared by the whole process and may already hold entries, so the size is checked
    // against this starting value.
    const size_t before = TextureIdMap::Size();
    TextureIdMap::Register(id, &a);
    // A second registration under the same ID replaces the pointer, so the size grows by one and
    // not by two.
    TextureIdMap::Register(id, &b);
    EXPECT_EQ(before + 1, TextureIdMap::Size());
    EXPECT_EQ(&b, TextureIdMap::Find(id));
    EXPECT_TRUE(TextureIdMap::Unregister(id));
    EXPECT_FALSE(TextureIdMap::Unregister(id));
    EXPECT_EQ(nullptr, TextureIdMap::Find(id));
    // The map's reserved keys are refused rather than corrupting it.
    TextureIdMap::Register(TextureID(0xFFFFFFFFu), &a);
    EXPECT_EQ(nullptr, TextureIdMap::Find(TextureID(0xFFFFFFFFu)));
}

TEST(GfxDeviceMatrices, SettingTheViewResetsTheWorldMatrix)
{
    MockGfxDevice device;
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    device.SetWorldMatrix(world);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -5));
    device.SetViewMatrix(view);
    EXPECT_TRUE(BitEqual(Matrix4x4f::identity, device.GetWorldMatrix()));
    // The view moves by -5 along z, so its inverse moves by +5. Storage is by column, which puts
    // the z translation at 3 * 4 + 2 = 14.
    EXPECT_FLOAT_EQ(5.0f, device.GetBuiltinMatrices()[kBuiltinMatrixInvView].m_Data[14]);
    // With the world matrix back at identity, the combined matrix is the view itself.
    EXPECT_TRUE(BitEqual(view, device.GetWorldViewMatrix()));
    EXPECT_EQ(0u, device.GetDirtyFlags() & 3u);
}

// Setting the projection only raises a dirty flag. The combined matrix keeps its old value until
// UpdateViewProjectionMatrix runs, so code that reads it after a projection change has to call
// that first.
TEST(GfxDeviceMatrices, ProjectionAloneLeavesViewProjectionStale)
{
    CapsScope caps;
    // OpenGL clip space leaves the projection unconverted. Together with the identity view, this
    // makes the expected product equal to Perspective() bit for bit.
    GetGraphicsCaps().usesOpenGLClipSpace = true;
    MockGfxDevice device;
    device.SetViewMatrix(Matrix4x4f::identity);
    const Matrix4x4f before = device.GetBuiltinMatrices()[kBuiltinMatrixViewProj];
    device.SetProjectionMatrix(Perspective());
    EXPECT_TRUE(BitEqual(before, device.GetBuiltinMatrices()[kBuiltinMatrixViewProj]));
    EXPECT_TRUE(device.GetDirtyFlags() & kProjMatrixDirty);
    device.UpdateViewProjectionMatrix();
    EXPECT_TRUE(BitEqual(Perspective(), device.GetBuiltinMatrices()[kBuiltinMatrixViewProj]));
}

TEST(GfxDeviceMatrices, DeviceProjectionMapsDepthForEachClipConvention)
{
    CapsScope caps;
    MockGfxDevice device;
    const Matrix4x4f p = Perspective();
    for (bool reversed : {false, true})
    {
        GetGraphicsCaps().usesReversedZBuffer = reversed;
        // The new depth row is z * s + w * 0.5. With s = 0.5, depth -w becomes 0 and w stays w;
        // with s = -0.5 the ends swap, so -w becomes w and w becomes 0.
        const float s = reversed ? -0.5f : 0.5f;
        Matrix4x4f m = p;
        device.CalculateDeviceProjectionMatrix(m, false, false);
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_FLOAT_EQ(p.Get(2, c) * s + p.Get(3, c) * 0.5f, m.Get(2, c));
            EXPECT_EQ(p.Get(1, c), m.Get(1, c));
        }
        Matrix4x4f flipped = p;
        // The last argument asks for a vertical flip, which negates row 1 and so the resulting y.
        device.CalculateDeviceProjectionMatrix(flipped, false, true);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(-p.Get(1, c), flipped.Get(1, c));
        Matrix4x4f gl = p;
        // The OpenGL argument takes precedence: even with the flip requested, the matrix comes
        // back unchanged.
        device.CalculateDeviceProjectionMatrix(gl, true, true);
        EXPECT_TRUE(BitEqual(p, gl));
    }
}

TEST(GfxDeviceMatrices, InvertProjectionToggledTwiceRestoresTheProjectionBitForBit)
{
    MockGfxDevice device;
    device.SetProjectionMatrix(Perspective());
    const Matrix4x4f original = device.GetDeviceProjectionMatrix();
    device.SetInvertProjectionMatrix(false); // unchanged: nothing happens
    EXPECT_TRUE(BitEqual(original, device.GetDeviceProjectionMatrix()));
    device.SetInvertProjectionMatrix(true);
    EXPECT_EQ(-1.0f, device.GetBuiltinVectors()[kBuiltinVectorProjectionParams].x);
    // Element 5 is row 1 of column 1, the vertical scale, so the picture is mirrored top to
    // bottom.
    EXPECT_EQ(-original.m_Data[5], device.GetDeviceProjectionMatrix().m_Data[5]);
    EXPECT_EQ(original.m_Data[9], device.GetDeviceProjectionMatrix().m_Data[9]);
    device.SetInvertProjectionMatrix(false);
    EXPECT_EQ(1.0f, device.GetBuiltinVectors()[kBuiltinVectorProjectionParams].x);
    // Toggling back must leave no trace. A zero that returned as -0.0f would pass a float
    // comparison but fail this one.
    EXPECT_TRUE(BitEqual(original, device.GetDeviceProjectionMatrix()));
}

TEST(GfxDeviceBase, ConstructionDefaults)
{
    MockGfxDevice device;
    EXPECT_EQ(1.0f, device.GetBuiltinVectors()[8].x);
    // Vectors 15 and 16 lie on either side of a boundary: x starts at 1 in the first and at 0 in
    // the second.
    EXPECT_EQ(1.0f, device.GetBuiltinVectors()[15].x);
    EXPECT_EQ(0.0f, device.GetBuiltinVectors()[16].x);
    EXPECT_EQ(1, device.GetBuiltinTextures()[0].declaredDimension);
    EXPECT_EQ(-1, device.GetBuiltinTextures()[21].defaultName);
    // The same value that the invalidation test further down expects after a reset, so a reset
    // returns the cull mode to its constructed state.
    EXPECT_EQ(-1, device.GetForceCullMode());
    EXPECT_EQ(-1, device.GetStageMatrixBindings(kShaderVertex)->params[0].paramIndex);
}

TEST(GfxDeviceBase, DefaultVertexBuffersGrowToPowersOfTwo)
{
    MockGfxDevice device;
    VertexBuffer* normals = device.GetDefaultVertexBuffer(1, 5);
    ASSERT_NE(nullptr, normals);
    // Five vertices round up to eight, and at 8 bytes per vertex that is 64 bytes.
    EXPECT_EQ(64u, normals->GetBufferSize());
    // Used here to read the contents back: the pointer shows what the device filled in earlier.
    const uint32_t* words = static_cast<const uint32_t*>(device.BeginBufferWrite(normals, 0, 64));
    ASSERT_NE(nullptr, words);
    // Words 14 and 15 belong to the eighth vertex, so the fill covers the rounded-up size and not
    // just the five vertices asked for.
    EXPECT_EQ(0x00FF0000u, words[14]);
    EXPECT_EQ(0x000000FFu, words[15]);
    device.ClearCalls();
    // Eight vertices already fit, so the same buffer is returned without another upload.
    EXPECT_EQ(normals, device.GetDefaultVertexBuffer(1, 8));
    EXPECT_EQ(0u, device.CountCalls("UpdateBuffer"));

    // A count of zero still yields a buffer for one vertex, 8 bytes, instead of null.
    VertexBuffer* colors = device.GetDefaultVertexBuffer(0, 0);
    ASSERT_NE(nullptr, colors);
    EXPECT_EQ(8u, colors->GetBufferSize());
    words = static_cast<const uint32_t*>(device.BeginBufferWrite(colors, 0, 8));
    EXPECT_EQ(0xFFFFFFFFu, words[0]);
    EXPECT_EQ(0u, words[1]);
    LogCapture capture;
    EXPECT_EQ(nullptr, device.GetDefaultVertexBuffer(2, 1));
    EXPECT_TRUE(capture.Contains("GetDefaultVertexBuffer: unknown kind 2"));
}

// The flipped y is height - (y + h), and whatever falls below zero is cut from the height. The
// first case gives 100 - 20 = 80. The second gives 100 - 110 = -10, so y becomes 0 and the height
// 20 - 10 = 10. The third gives -40, more than the whole height, so nothing remains.
TEST(GfxDeviceBase, FlipRectY)
{
    struct Case { RectInt in; int height; int y; int h; };
    const Case cases[] = {
        {RectInt(0, 0, 10, 20), 100, 80, 20},
        {RectInt(0, 90, 10, 20), 100, 0, 10},
        {RectInt(0, 120, 10, 20), 100, 0, 0},
    };
    for (const Case& c : cases)
    {
        RectInt r = c.in;
        GfxDevice::FlipRectY(r, c.height);
        EXPECT_EQ(c.y, r.y);
        EXPECT_EQ(c.h, r.height);
        EXPECT_EQ(c.in.x, r.x);
    }
}

namespace
{
// Reports failure from the API-level step, so that the base class's handling of a failed surface
// runs.
class FailingSurfaceDevice : public MockGfxDevice
{
public:
    bool CreateColorSurface(RenderSurfaceBase*, int) override { return false; }
};
} // namespace

TEST(GfxDeviceSurfaces, FailedSurfaceIsFlaggedAndStillReturned)
{
    FailingSurfaceDevice device;
    RenderSurfaceBase* rs = device.CreateRenderColorSurface(TextureID(5), 32, 16, 1, 1, kTexDim2D, 0, 0);
    ASSERT_NE(nullptr, rs);
    // A failed creation is visible only in this flag. The returned pointer is not null, so callers
    // have to test the flag, and the record still has to be destroyed.
    EXPECT_EQ(kSurfaceCreateNoTexture, rs->flags & kSurfaceCreateNoTexture);
    EXPECT_EQ(32, rs->width);
    device.DestroyRenderSurface(rs);
    // DestroyRenderSurface clears the caller's pointer, so the freed record cannot be reached
    // through it.
    EXPECT_EQ(nullptr, rs);
}

TEST(GfxDeviceSurfaces, DepthSurfaceDepthAndDestroyIgnoresBackBuffer)
{
    MockGfxDevice device;
    RenderSurfaceBase* array = device.CreateRenderDepthSurface(TextureID(6), 8, 8, 1, kTexDim2DArray, 0, 0);
    EXPECT_EQ(2, array->depth);
    EXPECT_EQ(0u, array->flags);
    device.DestroyRenderSurface(array);

    RenderSurfaceHandle back = device.GetBackBufferColorSurface();
    ASSERT_NE(nullptr, back);
    // Destroying the array surface above may have been recorded, so the log is emptied before the
    // calls that must leave it empty.
    device.ClearCalls();
    device.DestroyRenderSurface(back);
    // The device keeps its back buffer: the request is ignored, the caller's handle is not cleared
    // and the API layer is not called.
    EXPECT_EQ(device.GetBackBufferColorSurface(), back);
    EXPECT_EQ(0u, device.CountCalls("DestroySurface"));
    RenderSurfaceHandle none = nullptr;
    device.DestroyRenderSurface(none);
    EXPECT_EQ(0u, device.CountCalls("DestroySurface"));
}

TEST(GfxDeviceSurfaces, AliasSharesTheDescriptionUnderANewID)
{
    MockGfxDevice device;
    RenderSurfaceBase* rs = device.CreateRenderColorSurface(TextureID(7), 32, 16, 2, 1, kTexDim2D, 0, 3);
    // An alias is a record of its own, so both need destroying; here the alias goes before the
    // surface it was made from.
    RenderSurfaceBase* alias = device.CreateRenderSurfaceAlias(TextureID(8), *rs);
    EXPECT_EQ(8u, alias->textureID.m_ID);
    EXPECT_EQ(2, alias->samples);
    EXPECT_EQ(3u, alias->flags);
    device.DestroyRenderSurface(alias);
    device.DestroyRenderSurface(rs);
}

TEST(GfxDeviceBase, LiveBufferListsFollowCreateAndDelete)
{
    MockGfxDevice device;
    VertexBuffer* vb = device.CreateVertexBuffer();
    IndexBuffer* ib = device.CreateIndexBuffer();
    // List 0 tracks vertex buffers and list 1 index buffers.
    EXPECT_EQ(1u, device.CountLiveBuffers(0));
    EXPECT_EQ(1u, device.CountLiveBuffers(1));
    device.DeleteBuffer(vb);
    EXPECT_EQ(0u, device.CountLiveBuffers(0));
    device.DeleteBuffer(ib);
    EXPECT_EQ(0u, device.CountLiveBuffers(1));
}

// Copying takes the matrices, the depth bias and the active cube face, but b keeps mip level 0
// although a was set to 3. Code that depends on the mip level cannot rely on the copy.
TEST(GfxDeviceBase, CopyStateFromCopiesMatricesAndFlagsButNotMipLevel)
{
    MockGfxDevice a, b;
    Matrix4x4f world;
    world.SetTranslate(Vector3f(4, 5, 6));
    a.SetWorldMatrix(world);
    a.SetInvertProjectionMatrix(true);
    a.SetGlobalDepthBias(1.0f, 2.0f);
    RenderSurfaceSetup setup;
    setup.colorCount = 1;
    setup.color[0] = a.GetBackBufferColorSurface();
    setup.mipLevel = 3;
    setup.cubeFace = 2;
    a.SetRenderTargets(setup);
    b.CopyStateFrom(a);
    EXPECT_TRUE(BitEqual(world, b.GetWorldMatrix()));
    EXPECT_TRUE(b.GetInvertProjectionMatrix());
    EXPECT_EQ(2.0f, b.GetGlobalSlopeDepthBias());
    EXPECT_EQ(2, b.GetActiveCubeFace());
    EXPECT_EQ(0, b.GetActiveMipLevel());
}

TEST(GfxDeviceBase, InvalidateStateResetsBackfaceAndCullMode)
{
    MockGfxDevice device;
    device.SetUserBackfaceMode(true);
    device.SetForceCullMode(2);
    // A plug-in may change API state without the device noticing, so the device drops what it had
    // remembered before handing over.
    device.BeforePluginEvent();
    EXPECT_FALSE(device.GetUserBackfaceMode());
    EXPECT_EQ(-1, device.GetForceCullMode());
}

TEST(GfxDeviceBase, ReloadDeviceResourcesRefusesShaderReload)
{
    MockGfxDevice device;
    LogCapture capture;
    // The refusal is reported only through the log; the call itself returns normally.
    device.ReloadDeviceResources(2);
    EXPECT_TRUE(capture.Contains("Cannot reload shaders on this platform"));
}

// ---- Device teardown, back-buffer records, program support, open chunks ----

namespace
{
// Counts the buffers it deletes; tears the base down from its own
// destructor, as every device does, so the count sees each one.
class TeardownCountingDevice : public NullGfxDevice
{
public:
    explicit TeardownCountingDevice(int& deleted) : m_Deleted(deleted) {}
    // While this destructor runs, virtual calls still reach the DeleteBuffer override below. Once
    // it has finished they would go to NullGfxDevice's version and the count would miss them.
    ~TeardownCountingDevice() override { TeardownBase(); }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        // A null pointer is passed on but not counted, so the total can be compared with the
        // number of live buffers.
        if (buffer != nullptr)
            ++m_Deleted;
        NullGfxDevice::DeleteBuffer(buffer);
    }

private:
    // Refers to a counter owned by the test, which can still be read after the device is gone.
    int& m_Deleted;
};

// Records larger than the shared part, as an API device keeps.
class LargeRecordDevice : public NullGfxDevice
{
public:
    size_t GetRenderSurfaceRecordSize(bool) const override { return 96; }
};

class UnsupportedProgram : public GpuProgram
{
public:
    bool IsSupported() const override { return false; }
};
} // namespace

TEST(GfxDeviceTeardown, EveryDynamicAndDefaultBufferIsDeletedThroughTheDevice)
{
    int deleted = 0;
    size_t created = 0;
    {
        TeardownCountingDevice device(deleted);
        DynamicVBO& vbo = device.GetDynamicVBO();
        DynamicVBOChunkHandle handle;
        ASSERT_TRUE(vbo.GetChunk(16, 4, 6, kPrimitiveTriangles, handle));
        vbo.ReleaseChunk(handle, 4, 6);
        ASSERT_NE(nullptr, device.GetDefaultVertexBuffer(0, 4));
        // Counted while the device is alive. The minimum of three is one vertex and one index
        // buffer for the chunk plus the default vertex buffer.
        created = device.CountLiveBuffers(0) + device.CountLiveBuffers(1);
        ASSERT_GE(created, 3u);
    }
    // Equality rules out both a buffer that was missed and one that was deleted twice.
    EXPECT_EQ(created, static_cast<size_t>(deleted));
}

TEST(GfxDeviceBackBuffer, OnlyTheSharedPartOfAnArgumentIsRead)
{
    LargeRecordDevice device;
    RenderSurfaceBase color = {};
    color.width = 123;
    color.colorSurface = 1;
    RenderSurfaceBase depth = {};
    depth.height = 45;
    // The stack records are 32 bytes; reading the device's 96 would overrun them.
    device.SetBackBufferColorDepthSurface(&color, &depth);
    EXPECT_EQ(123, device.GetBackBufferColorSurface()->width);
    EXPECT_EQ(45, device.GetBackBufferDepthSurface()->height);
    // The argument was zero-initialized, so this mark comes from the device and not from the
    // caller's record.
    EXPECT_EQ(1, device.GetBackBufferColorSurface()->backBuffer);
}

TEST(GpuProgramSupport, ADeviceProgramAnswersForItself)
{
    UnsupportedProgram derived;
    // The call goes through a base reference, so the override is reached only if IsSupported is
    // virtual.
    const GpuProgram& program = derived;
    EXPECT_FALSE(program.IsSupported());
}

TEST(DynamicVBOChunks, ASecondOpenChunkIsRefusedUntilTheFirstIsReleased)
{
    NullGfxDevice device;
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle first, second;
    ASSERT_TRUE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, first));
    {
        LogCapture log;
        // The refused request leaves the first chunk open and usable; it is released normally
        // below.
        EXPECT_FALSE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, second));
        EXPECT_TRUE(log.Contains("a chunk is still open"));
    }
    vbo.ReleaseChunk(first, 3, 3);
    ASSERT_TRUE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, second));
    // Both chunks belong to the same frame, so the second must not be given the memory that holds
    // the first one's vertices.
    EXPECT_NE(first.vbPtr, second.vbPtr);
    vbo.ReleaseChunk(second, 3, 3);
}

TEST(ShaderPropertyIDs, ABuiltinNameKeepsItsIdentifier)
{
    // The name is looked up before the explicit initialization, the order in which it could
    // otherwise be given an ordinary identifier.
    const int32_t before = GetShaderPropertyID("glstate_matrix_projection");
    InitBuiltinShaderParamNames();
    EXPECT_EQ(before, GetShaderPropertyID("glstate_matrix_projection"));
    // This name's identifier is the matrix bit with nothing added, and it has that value from the
    // first lookup.
    EXPECT_EQ(static_cast<int32_t>(kBuiltinMatrixBit), before);
}
