// A shader packed from authored GLSL by the content builder's shader step,
// written to a serialized file, loaded back through the persistent manager
// and built on the real OpenGL ES device: its pass applied and a quad drawn
// show the variant the global keywords choose.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/lumicode/LumicodeProgram.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Tests/Runtime/shaders/ShaderDrawTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
TEST_F(ShaderVariantDrawTest, APackedShaderDrawsVariantAThenVariantBOnceItsKeywordIsGlobal)
{
    LogCapture log;
    Shader* shader = PackWriteAndLoad("TwoVariants.json");
    ASSERT_NE(nullptr, shader);
    EXPECT_STREQ("Test/Two Variants", shader->GetName());
    ASSERT_NE(nullptr, shader->GetRuntimeShader());
    EXPECT_FALSE(shader->IsOnDefaultRuntimeShader());
    Lumicode::Pass* pass = shader->GetRuntimeShader()->GetSubShader(0)->GetPass(0);
    // Two sub-programs must exist, otherwise the keyword would have nothing to choose between.
    ASSERT_EQ(2u, pass->GetProgram(1)->GetSubProgramCount());

    GlobalShaderState& state = *GetGlobalShaderState();
    const std::array<uint8_t, 4> red = {255, 0, 0, 255}, green = {0, 255, 0, 255};
    // Blue is the colour of neither variant, so a draw that leaves the target untouched fails the
    // red check.
    s_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    pass->ApplyPass(0, nullptr, state, shader, 0, nullptr, nullptr);
    DrawQuad();
    EXPECT_EQ(red, ReadPixel(3, 3));
    // A second pixel near the opposite corner shows that the quad covers the target and not just
    // one part of it.
    EXPECT_EQ(red, ReadPixel(kWidth - 2, kHeight - 2));

    const int32_t keyword = ShaderKeywordRegistry::GetOrCreate("VARIANT_B");
    state.GetKeywords().Enable(keyword);
    // The keywords are looked at when the pass is applied, so enabling one needs another ApplyPass
    // before the draw. There is no clear in between: the target is still red, and green can come
    // only from this second quad.
    pass->ApplyPass(0, nullptr, state, shader, 0, nullptr, nullptr);
    DrawQuad();
    // The keyword sits in the shared global state, so it is turned off before the results are
    // checked and does not leak into other tests.
    state.GetKeywords().Disable(keyword);
    EXPECT_EQ(green, ReadPixel(3, 3));
    EXPECT_EQ(green, ReadPixel(kWidth - 2, kHeight - 2));
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
}

// Every variant of every built-in shader compiles and links on the device.
TEST_F(ShaderVariantDrawTest, EveryBuiltinShaderVariantIsSupportedOnTheDevice)
{
    const std::string builtin = std::string(NORVA_SOURCE_DIR) + "/Content/builtin";
    int variants = 0;
    for (const auto& entry : std::filesystem::directory_iterator(builtin + "/shaders"))
    {
        if (entry.path().extension() != ".json")
            continue;
        const std::string description = "shaders/" + entry.path().filename().string();
        SCOPED_TRACE(description);
        // One capture per shader, so that a message is reported under the trace of the shader that
        // caused it.
        LogCapture log;
        Shader* shader = PackWriteAndLoad(description.c_str(), builtin);
        ASSERT_NE(nullptr, shader);
        // Stops here on the default runtime shader, since the loops below would then test its
        // variants in place of this shader's own.
        ASSERT_FALSE(shader->IsOnDefaultRuntimeShader());
        Lumicode::Shader& runtime = *shader->GetRuntimeShader();
        for (int32_t s = 0; s < runtime.GetSubShaderCount(); ++s)
            for (int32_t p = 0; p < runtime.GetSubShader(s)->GetPassCount(); ++p)
                for (int stage = 1; stage <= 2; ++stage)
                {
                    Lumicode::Program* program = runtime.GetSubShader(s)->GetPass(p)->GetProgram(stage);
                    ASSERT_NE(nullptr, program);
                    for (size_t v = 0; v < program->GetSubProgramCount(); ++v, ++variants)
                    {
                        Lumicode::SubProgram* sub = program->GetSubProgramAt(v);
                        // Nothing is drawn in this test, so each GPU program has to be created
                        // explicitly before its support can be asked for.
                        sub->CreateGpuProgram();
                        ASSERT_NE(nullptr, sub->GetGpuProgram());
                        EXPECT_TRUE(sub->GetGpuProgram()->IsSupported()) << "pass " << p << " variant " << v;
                    }
                }
        for (const auto& message : log.Messages())
            ADD_FAILURE() << "unexpected message: " << message.message;
    }
    // Guards against an empty pass: with no descriptions found the loops would check nothing and
    // still succeed.
    EXPECT_GE(variants, 22);
}
} // namespace
