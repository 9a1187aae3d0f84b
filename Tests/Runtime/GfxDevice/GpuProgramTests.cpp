/*
 * Checks which shader program types the current device builds, which it passes over silently and
 * which it reports as unrecognised. FactoryScope installs stub builders and a list of GLSL types
 * in the global caps, and a mock device then selects the renderer. Create sends a type through
 * that device and counts the warnings logged on the way. The same types go to
 * IsGpuProgramTypeForeign, so the two answers are checked side by side.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"

namespace
{
class TestGlslProgram : public GpuProgram
{
public:
    // The kind value 6 marks programs from the GLSL builder, so a test can tell which builder ran.
    explicit TestGlslProgram(bool ok) { m_Kind = 6; m_NotSupported = !ok; }
};
class TestMetalProgram : public GpuProgram
{
public:
    TestMetalProgram() { m_ProgramValue = 2; }
};

struct FactoryScope
{
    // Copied by the member initialiser, before the constructor body changes the global caps. The
    // destructor puts this copy back, so later tests do not see the shortened GLSL list.
    GraphicsCaps saved = GetGraphicsCaps();
    FactoryScope()
    {
        SetGpuProgramFactories(
            [](int type, const GpuProgramSource&, CreateGpuProgramOutput&) -> GpuProgram* { return new TestGlslProgram(type != 4); },
            [](int, const GpuProgramSource&) -> GpuProgram* { return new TestMetalProgram(); });
        GetGraphicsCaps().glslProgramKindCount = 2;
        GetGraphicsCaps().glslProgramKinds[0] = 4;
        GetGraphicsCaps().glslProgramKinds[1] = 5;
    }
    ~FactoryScope()
    {
        SetGpuProgramFactories(nullptr, nullptr);
        GetGraphicsCaps() = saved;
    }
};

// Has to match the logged text exactly, or the warning counts stay at 0.
const char* kUnrecognised = "GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader asset from an old Norva version.";

struct Made
{
    GpuProgram* program;
    size_t warnings;
};

// The output object dies on return while the program lives on, so the caller has to destroy the
// program.
Made Create(int type)
{
    LogCapture capture;
    CreateGpuProgramOutput output;
    GpuProgram* p = GetGfxDevice().CreateGpuProgram(type, GpuProgramSource(), output);
    return Made{p, capture.Count(kUnrecognised)};
}
} // namespace

TEST(GpuProgramFactory, GlslKindsOnGlslRenderersWhenTheCapsListThem)
{
    FactoryScope factories;
    ScopedMockMainDevice device(kGfxRendererOpenGLES3x);
    Made made = Create(5);
    ASSERT_NE(nullptr, made.program);
    EXPECT_EQ(6, made.program->m_Kind);
    EXPECT_TRUE(made.program->IsSupported());
    EXPECT_EQ(0xFF, made.program->m_SubProgramData[31]);
    device->DestroyGpuProgram(made.program);

    made = Create(4); // the builder failed: kept but never used
    ASSERT_NE(nullptr, made.program);
    EXPECT_FALSE(made.program->IsSupported());
    delete made.program;

    // The builder would accept type 3, but the caps list only 4 and 5, so it is never asked.
    EXPECT_EQ(nullptr, Create(3).program); // not in the caps list
    EXPECT_EQ(nullptr, Create(23).program);
    EXPECT_EQ(1, IsGpuProgramTypeForeign(23));
    EXPECT_EQ(0, IsGpuProgramTypeForeign(5));
    EXPECT_EQ(1, IsGpuProgramTypeForeign(3));
    SetPlayerLoopSlot(60, nullptr);
}

TEST(GpuProgramFactory, TypesByGroupOnMetal)
{
    FactoryScope factories;
    ScopedMockMainDevice device(kGfxRendererMetal);
    Made made = Create(23);
    ASSERT_NE(nullptr, made.program);
    EXPECT_EQ(2, made.program->m_ProgramValue);
    delete made.program;
    // Types that belong to other renderers are skipped without a warning.
    for (int type : {5, 1, 9, 22, 25})
    {
        made = Create(type);
        EXPECT_EQ(nullptr, made.program) << type;
        EXPECT_EQ(0u, made.warnings) << type;
        EXPECT_EQ(1, IsGpuProgramTypeForeign(type)) << type;
    }
    // These belong to no renderer, so they are not foreign and each attempt logs exactly one
    // warning.
    for (int type : {0, 30})
    {
        made = Create(type);
        EXPECT_EQ(nullptr, made.program);
        EXPECT_EQ(1u, made.warnings) << type;
        EXPECT_EQ(0, IsGpuProgramTypeForeign(type)) << type;
    }
    SetPlayerLoopSlot(60, nullptr);
}

TEST(GpuProgramFactory, NullRendererTreatsNothingAsForeignAndMakesNothing)
{
    FactoryScope factories;
    ScopedMockMainDevice device(kGfxRendererNull);
    // Type 23, built on Metal, gives nothing here although its factory is installed. Types 0 and
    // 30 still warn.
    for (int type : {0, 1, 5, 23, 25, 30})
    {
        EXPECT_EQ(0, IsGpuProgramTypeForeign(type)) << type;
        Made made = Create(type);
        EXPECT_EQ(nullptr, made.program) << type;
        EXPECT_EQ(type == 0 || type == 30 ? 1u : 0u, made.warnings) << type;
    }
    SetPlayerLoopSlot(60, nullptr);
}

TEST(GpuProgramFactory, OutputOwnsWhatItCreates)
{
    CreateGpuProgramOutput output;
    EXPECT_EQ(nullptr, output.GetParams());
    EXPECT_STREQ("<unknown>", output.GetShaderName());
    GpuProgramParameters& params = output.CreateParams();
    // A second call returns the same object, so a reference obtained earlier stays usable.
    EXPECT_EQ(&params, &output.CreateParams());
    EXPECT_EQ(0, output.CreateIntOutput());
}
