/*
 * Runs clears, render target changes, procedural draws and pending shader property commits against
 * a recording test device or replaced service callbacks, then compares the record with worked
 * values. The capabilities, clear pass, device services and shared empty shader form are
 * process-wide, so a test that changes one has to put it back. Scope objects do this for the
 * capabilities and services, and a closing call with nullptr does it for the other two.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GfxDeviceEvents.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/GfxDevice/DrawingTestDevice.h"
#include "Tests/common/FailingLabel.h"
#include "Tests/common/LogCapture.h"

namespace
{
int gClearPasses = 0;
// Replaces the pass that sets up the clear quad. It gives channel 0 three components and returns
// true, after which the clear test expects one recorded draw per call.
bool CountClearPass(int, const ShaderPropertySheet*, VertexChannelsInfo& channels)
{
    ++gClearPasses;
    channels.channels[0].dimension = 3;
    return true;
}

// Saves the capabilities on entry and writes the whole copy back on exit, even when a fatal
// assertion returns early. Declare it before the first change, or the changed value is what gets
// saved.
struct HelperCapsScope
{
    GraphicsCaps saved = GetGraphicsCaps();
    ~HelperCapsScope() { GetGraphicsCaps() = saved; }
};
} // namespace

TEST(GraphicsHelper, ClearUsesQuadOnlyForPartialViewportsWithoutDeviceSupport)
{
    HelperCapsScope caps;
    GetGraphicsCaps().clearRespectsViewport = false;
    GetGraphicsCaps().mustClearWithQuad = false;
    SetClearQuadPass(CountClearPass);
    DrawingTestDevice device;
    RenderSurfaceBase target{};
    target.colorSurface = 1;
    target.width = 256;
    target.height = 128;
    RenderSurfaceSetup setup;
    setup.colorCount = 1;
    setup.color[0] = &target;
    // Mip 1 halves the 256 by 128 target to 128 by 64, so the first viewport covers the whole
    // level and the second covers half of it. Measured against mip 0, both would be partial.
    setup.mipLevel = 1;
    device.SetRenderTargets(setup);

    struct Case { RectInt viewport; int deviceClears; int quadClears; };
    const Case cases[] = {
        {RectInt(0, 0, 128, 64), 1, 0}, // the whole of mip 1
        {RectInt(0, 0, 64, 64), 0, 1},
    };
    for (const Case& c : cases)
    {
        device.clears = 0;
        gClearPasses = 0;
        device.Vbo().draws.clear();
        device.SetViewport(c.viewport);
        GraphicsHelper::Clear(device, kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0, nullptr);
        EXPECT_EQ(device.clears, c.deviceClears);
        EXPECT_EQ(gClearPasses, c.quadClears);
        EXPECT_EQ(device.Vbo().draws.size(), size_t(c.quadClears));
    }
    SetClearQuadPass(nullptr);
}

// The rows follow the order of the checks: empty array, depth surface, colour surfaces, screen and
// texture colours mixed, then colour and depth from different sources. A null result means the
// targets are accepted, and it becomes "ok" because std::string can't be built from null.
TEST(GraphicsHelper, ValidateSetRenderTargetChecksInOrder)
{
    RenderSurfaceBase screen{};
    screen.backBuffer = 1;
    RenderSurfaceBase rt{};
    const RenderBuffer screenBuffer{0, &screen};
    const RenderBuffer rtBuffer{5, &rt};
    const RenderBuffer noSurface{5, nullptr};
    struct Case { std::vector<RenderBuffer> colors; RenderBuffer depth; const char* expected; };
    const Case cases[] = {
        {{}, rtBuffer, "Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array."},
        {{rtBuffer}, noSurface, "Graphics.SetRenderTarget called with bad depth RenderBuffer."},
        {{rtBuffer, noSurface}, rtBuffer, "Graphics.SetRenderTarget called with bad color RenderBuffer."},
        {{rtBuffer, screenBuffer}, rtBuffer, "Graphics.SetRenderTarget called with the color RenderBuffer array having both from-RT and from-Screen RenderBuffers."},
        {{screenBuffer}, rtBuffer, "Graphics.SetRenderTarget called with color RenderBuffer from screen and depth RenderBuffer from RenderTexture"},
        {{rtBuffer}, screenBuffer, "Graphics.SetRenderTarget called with depth RenderBuffer from screen and color RenderBuffer from RenderTexture"},
        {{rtBuffer, rtBuffer}, rtBuffer, nullptr},
    };
    for (const Case& c : cases)
    {
        const char* result = ValidateSetRenderTarget(static_cast<int>(c.colors.size()), c.colors.empty() ? nullptr : c.colors.data(), &c.depth);
        EXPECT_EQ(std::string(result ? result : "ok"), std::string(c.expected ? c.expected : "ok"));
    }
    // Only the first eight colour buffers are looked at.
    std::vector<RenderBuffer> nine(8, rtBuffer);
    // A buffer without a surface was refused in the table when it came second, so acceptance here
    // shows that the ninth is not checked.
    nine.push_back(noSurface);
    EXPECT_EQ(ValidateSetRenderTarget(9, nine.data(), &rtBuffer), nullptr);
}

// Actions set on a surface serve one target change. The helper resets both to 0, so binding the
// surface again doesn't repeat load action 2 and store action 1.
TEST(GraphicsHelper, SetRenderTargetsMovesLoadStoreActionsIntoTheSetup)
{
    DrawingTestDevice device;
    RenderSurfaceBase color{};
    color.colorSurface = 1;
    color.loadAction = 2;
    color.storeAction = 1;
    RenderSurfaceBase* colors[] = {&color};
    GraphicsHelper::SetRenderTargets(device, 1, colors, nullptr, 0, 0, 0, 0);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), &color);
    EXPECT_EQ(color.loadAction, 0);
    EXPECT_EQ(color.storeAction, 0);
}

// One instance needs no instancing support, so the first call draws and counts 6 vertices. The
// next three are refused with a logged reason, and the draw count stays at 1.
TEST(GraphicsHelper, ProceduralDrawsNeedInstancingForSeveralInstances)
{
    HelperCapsScope caps;
    GetGraphicsCaps().supportsInstancing = false;
    GetGraphicsCaps().supportsComputeShaders = false;
    DrawingTestDevice device;
    DrawProcedural(device, kPrimitiveTriangles, 6, 1);
    EXPECT_EQ(device.GetFrameStats().m_Draw.drawCalls, 1u);
    EXPECT_EQ(device.GetFrameStats().m_Draw.vertices, 6u);
    LogCapture log;
    DrawProcedural(device, kPrimitiveTriangles, 6, 2);
    EXPECT_TRUE(log.Contains("Can't do instanced Graphics.DrawProcedural"));
    DrawProceduralIndirect(device, kPrimitiveTriangles, ComputeBufferID(3), 0);
    EXPECT_TRUE(log.Contains("Can't do indirect Graphics.DrawProcedural"));
    GetGraphicsCaps().supportsInstancing = true;
    GetGraphicsCaps().supportsComputeShaders = true;
    DrawProceduralIndirect(device, kPrimitiveTriangles, ComputeBufferID(), 0);
    EXPECT_TRUE(log.Contains("Graphics.DrawProcedural with invalid buffer"));
    EXPECT_EQ(device.GetFrameStats().m_Draw.drawCalls, 1u);
}

// An index past the end becomes the last sub-mesh. With no sub-meshes the result is 0, not -1, so
// it doesn't prove that a sub-mesh exists.
TEST(GraphicsHelper, SubMeshIndexIsClamped)
{
    EXPECT_EQ(ClampSubMeshIndex(7, 3), 2);
    EXPECT_EQ(ClampSubMeshIndex(1, 3), 1);
    EXPECT_EQ(ClampSubMeshIndex(4, 0), 0);
}

// A sheet groups its properties by kind: floats, vectors, matrices, then textures. Committing
// inserts into these groups behind the entries already there, so an index found before a commit
// can't be used after it.
TEST(GraphicsHelper, CommitPendingPropertiesPlacesEachInItsKindRun)
{
    ShaderPropertySheet* sheet = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    sheet->SetFloat(1, 1.0f);
    sheet->SetVector(2, Vector4f(2, 2, 2, 2));
    sheet->SetTextureId(3, TextureID(11), kTexDim2D);
    const float f = 4.0f;
    const Vector4f v(5, 5, 5, 5);
    float m[16] = {};
    m[0] = 6.0f;
    sheet->AddPending(kShaderPropMatrix, 16, m);
    sheet->AddPending(kShaderPropFloat, 14, &f);
    sheet->AddPending(kShaderPropVector, 15, &v);
    sheet->AddPending(kShaderPropFloat, 17, &f);
    CommitPendingProperties(*sheet);

    EXPECT_TRUE(sheet->GetPending().empty());
    const std::vector<int32_t> names(sheet->GetNames().begin(), sheet->GetNames().end());
    EXPECT_EQ(names, (std::vector<int32_t>{1, 14, 17, 2, 15, 16, 3}));
    EXPECT_EQ(sheet->GetKindCount(kShaderPropFloat), 3);
    EXPECT_EQ(sheet->GetKindCount(kShaderPropVector), 2);
    EXPECT_EQ(sheet->GetKindCount(kShaderPropMatrix), 1);
    EXPECT_EQ(sheet->GetKindCount(kShaderPropTexture), 1);
    // Looking the values up by name and kind shows that they moved together with the names.
    // Texture 3 went from index 2 to index 6 and still yields ID 11.
    EXPECT_EQ(static_cast<const float*>(sheet->GetValue(sheet->FindPropertyIndex(16, kShaderPropMatrix)))[0], 6.0f);
    EXPECT_EQ(static_cast<const float*>(sheet->GetValue(sheet->FindPropertyIndex(15, kShaderPropVector)))[3], 5.0f);
    EXPECT_EQ(static_cast<const ShaderTextureValue*>(sheet->GetValue(sheet->FindPropertyIndex(3, kShaderPropTexture)))->textureID, TextureID(11));
    sheet->Release(kMemShader);
}

// The name and descriptor tables grow together or not at all: whichever
// growth is refused, the sheet keeps the properties it had, equal tables,
// and no pending ones.
TEST(GraphicsHelper, CommitPendingPropertiesThatCannotGrowLeaveTheSheetAsItWas)
{
    // The first pass refuses the first growth and the second pass the next one, so each table gets
    // its turn to fail.
    for (size_t refused = 1; refused <= 2; ++refused)
    {
        ShaderPropertySheet* sheet = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
        sheet->SetFloat(1, 1.0f);
        sheet->SetVector(2, Vector4f(2, 2, 2, 2));
        sheet->SetTextureId(3, TextureID(11), kTexDim2D);
        const float f = 4.0f;
        // Forty names on top of three make both tables grow; a few might fit in spare room and
        // leave nothing to refuse.
        for (int32_t name = 100; name < 140; ++name)
            sheet->AddPending(kShaderPropFloat, name, &f);
        {
            // The count of 1 proves that an allocation really failed, so the checks below can't
            // pass merely because the commit found enough room.
            FailingLabel refuse(kMemShader, refused);
            CommitPendingProperties(*sheet);
            EXPECT_EQ(1u, refuse.Refused()) << refused;
        }
        // The queue is emptied on failure too, so a caller that still wants the forty values has
        // to add them again.
        EXPECT_TRUE(sheet->GetPending().empty()) << refused;
        EXPECT_EQ(3u, sheet->GetNames().size()) << refused;
        EXPECT_EQ(3u, sheet->GetDescriptors().size()) << refused;
        EXPECT_EQ(1, sheet->GetKindCount(kShaderPropFloat)) << refused;
        EXPECT_EQ(1.0f, *static_cast<const float*>(sheet->GetValue(sheet->FindPropertyIndex(1, kShaderPropFloat)))) << refused;
        EXPECT_EQ(TextureID(11), static_cast<const ShaderTextureValue*>(sheet->GetValue(sheet->FindPropertyIndex(3, kShaderPropTexture)))->textureID)
            << refused;
        sheet->Release(kMemShader);
    }
}

namespace
{
struct TargetRecord
{
    int screens = 0;
    std::vector<RenderSurfaceSetup> setups;
} gTargets;

// Swaps three callbacks and keeps the other services. The member initializer fills saved before
// the constructor body installs the replacements, so the destructor restores the real ones.
struct TargetServicesScope
{
    GfxDeviceServices saved = GetGfxDeviceServices();
    TargetServicesScope()
    {
        gTargets = TargetRecord();
        GfxDeviceServices s = saved;
        // A nonzero ID counts as a live render texture and 0 as one that is gone. The address is
        // just a non-null marker.
        s.findRenderTexture = [](InstanceID id) { return id != 0 ? static_cast<void*>(&gTargets) : nullptr; };
        s.activateRenderTargetSetup = [](const RenderSurfaceSetup& setup, uint32_t) { gTargets.setups.push_back(setup); };
        s.activateBackBuffer = []() { ++gTargets.screens; };
        SetGfxDeviceServices(s);
    }
    ~TargetServicesScope() { SetGfxDeviceServices(saved); }
};
} // namespace

TEST(GraphicsHelper, SetRenderTargetFromBuffersUsesAtMostEightAndFallsBackToScreen)
{
    TargetServicesScope scope;
    RenderSurfaceBase surfaces[10] = {};
    RenderBuffer colors[9];
    for (int i = 0; i < 9; ++i)
    {
        surfaces[i].loadAction = 2;
        colors[i] = {5, &surfaces[i]};
    }
    RenderBuffer depth{5, &surfaces[9]};
    surfaces[9].storeAction = 1;
    SetRenderTargetFromBuffers(9, colors, &depth, 1, 2, 3);
    ASSERT_EQ(gTargets.setups.size(), 1u);
    const RenderSurfaceSetup& setup = gTargets.setups[0];
    EXPECT_EQ(setup.colorCount, 8);
    EXPECT_EQ(setup.color[7], &surfaces[7]);
    EXPECT_EQ(setup.colorLoadAction[0], 2);
    EXPECT_EQ(setup.depthStoreAction, 1);
    EXPECT_EQ(setup.mipLevel, 1);
    EXPECT_EQ(setup.depthSlice, 3);
    EXPECT_EQ(surfaces[0].loadAction, 0); // taken off the surface
    EXPECT_EQ(surfaces[9].storeAction, 0);
    EXPECT_EQ(surfaces[8].loadAction, 0); // the ninth buffer is not drawn to, but its action is taken too

    // A screen buffer, or a render texture that is gone, makes the screen current.
    surfaces[0].backBuffer = 1;
    SetRenderTargetFromBuffers(1, colors, &depth, 0, 0, 0);
    // ID 0 makes the replaced lookup return nullptr, so this buffer falls back to the screen
    // although its surface is no back buffer. The two calls raise the screen count to 2 and add no
    // setup.
    colors[1].renderTexture = 0;
    SetRenderTargetFromBuffers(1, colors + 1, &depth, 0, 0, 0);
    EXPECT_EQ(gTargets.screens, 2);
    EXPECT_EQ(gTargets.setups.size(), 1u);
}

namespace
{
std::vector<InstanceID> gMarked;
}

TEST(GraphicsHelper, SmallEngineHelpers)
{
    // Object sets are marked first-named first, then in set order.
    const std::set<InstanceID> ids = {9, 3, 6};
    gMarked.clear();
    ForEachInObjectSet({12, &ids}, [](void*, InstanceID id) { gMarked.push_back(id); }, nullptr);
    EXPECT_EQ(gMarked, (std::vector<InstanceID>{12, 3, 6, 9}));

    // Shaders that failed to parse share one empty form.
    const ParsedShaderForm* empty = reinterpret_cast<const ParsedShaderForm*>(&gMarked);
    const ParsedShaderForm* real = reinterpret_cast<const ParsedShaderForm*>(&ids);
    SetSharedEmptyParsedShaderForm(empty);
    EXPECT_FALSE(ShaderHasParsedForm(empty));
    EXPECT_FALSE(ShaderHasParsedForm(nullptr));
    EXPECT_TRUE(ShaderHasParsedForm(real));
    SetSharedEmptyParsedShaderForm(nullptr);

    // Three device event lists of 64 entries, usable before any device exists.
    ASSERT_NE(GetGfxDeviceEventCallbacks(2), nullptr);
    EXPECT_EQ(GetGfxDeviceEventCallbacks(3), nullptr);
    EXPECT_EQ(GetGfxDeviceEventCallbacks(-1), nullptr);
    EXPECT_EQ(CallbackArray::kMaxCallback, 64u);
    EXPECT_NE(GetGfxDeviceEventCallbacks(0), GetGfxDeviceEventCallbacks(1));
}
