// OpenGL ES compute on Mesa: a kernel writes a compute buffer and an image
// of a render texture, both read back; uniforms, random-write targets and
// link failures as the device reports them.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/ComputeBindings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/image/Image.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
const char* const kKernel =
    "#version 310 es\n"
    "layout(local_size_x = 4, local_size_y = 4) in;\n"
    "layout(std430, binding = 1) buffer Output { uint values[]; };\n"
    "layout(rgba8, binding = 2) writeonly uniform highp image2D target;\n"
    "uniform uint scale;\n"
    "void main()\n"
    "{\n"
    "    uvec2 p = gl_GlobalInvocationID.xy;\n"
    "    values[p.y * 4u + p.x] = (p.y * 4u + p.x) * scale;\n"
    "    imageStore(target, ivec2(p), vec4(float(p.x) / 3.0, float(p.y) / 3.0, 0.0, 1.0));\n"
    "}\n";

class GLESComputeTest : public GLESDeviceTest
{
protected:
    GLESComputeTest() { m_Level = kGfxLevelES31; }
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        if (!GetGraphicsCaps().gles.hasComputeShader)
            GTEST_SKIP() << "the context has no compute shaders";
    }
};

TEST_F(GLESComputeTest, AKernelWritesABufferAndAnImage)
{
    ComputeProgramHandle program = Device().CreateComputeProgram(reinterpret_cast<const uint8_t*>(kKernel), std::strlen(kKernel));
    ASSERT_TRUE(program.IsValid());
    const ComputeBufferID buffer = AllocateComputeBufferID();
    Device().CreateComputeBuffer(buffer, 16, 4, 0);
    RenderSurfaceBase* rt = Device().CreateRenderColorSurface(AllocateTextureID(), 4, 4, 1, 1, kTexDim2D, 0, 0);
    ASSERT_NE(rt, nullptr);

    ComputeShaderParam scale;
    scale.type = 2;
    scale.location = GL().glGetUniformLocation(*static_cast<const GLuint*>(program.object), "scale");
    const uint32_t three = 3;
    Device().SetComputeUniform(program, scale, 4, &three);
    ComputeBufferBinding output;
    output.buffer = buffer;
    output.bindPoint = 1;
    ComputeTextureBinding image;
    image.texture = rt->textureID;
    image.bindPoint = int32_t(0x80000000u | 2u);
    Device().UpdateComputeResources(0, nullptr, 0, nullptr, 1, &output, 1, &image);
    Device().DispatchComputeProgram(program, 1, 1, 1);

    uint32_t values[16] = {};
    Device().GetComputeBufferData(buffer, values, sizeof values);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(values[i], i * 3) << i;

    RenderSurfaceSetup setup;
    setup.color[0] = rt;
    setup.colorCount = 1;
    Device().SetRenderTargets(setup);
    std::vector<uint8_t> pixels(4 * 4 * 4);
    ImageRef read(4, 4, 16, kTexFormatRGBA32, pixels.data());
    ASSERT_TRUE(Device().ReadbackImage(read, 0, 0, 4, 4, 0, 0));
    EXPECT_EQ(pixels[(1 * 4 + 3) * 4 + 0], 255); // x 3 of row 1: red full
    EXPECT_EQ(pixels[(1 * 4 + 3) * 4 + 1], 85);  // y 1: a third of green
    EXPECT_EQ(pixels[0], 0);

    Device().SetRenderTargets(BackBufferSetup());
    Device().DestroyRenderSurface(rt);
    Device().DestroyComputeBuffer(buffer);
    Device().DestroyComputeProgram(program);
    EXPECT_FALSE(program.IsValid());
}

TEST_F(GLESComputeTest, UniformSizesAndTargetIndicesAreChecked)
{
    ComputeProgramHandle program = Device().CreateComputeProgram(reinterpret_cast<const uint8_t*>(kKernel), std::strlen(kKernel));
    ASSERT_TRUE(program.IsValid());
    ComputeShaderParam matrix;
    matrix.location = -1; // the kernel has no matrix: only the checks run
    matrix.rows = matrix.columns = 4;
    float values[17] = {};
    LogCapture capture;
    Device().SetComputeUniform(program, matrix, 68, values);
    EXPECT_TRUE(capture.Contains("whereas only 16 were expected. The excess data is being discarded."));
    Device().SetComputeUniform(program, matrix, 60, values);
    EXPECT_TRUE(capture.Contains("ComputeShader: Trying to set uniform with 15 elements whereas 16 were expected. Could not set uniform."));

    EXPECT_FALSE(Device().HasRandomWriteTargets());
    Device().SetRandomWriteTargetTexture(8, TextureID(5));
    EXPECT_TRUE(capture.Contains("Random write target index out of bounds"));
    EXPECT_FALSE(Device().HasRandomWriteTargets());
    Device().SetRandomWriteTargetBuffer(2, ComputeBufferID(7));
    EXPECT_TRUE(Device().HasRandomWriteTargets());
    Device().ClearRandomWriteTargets();
    EXPECT_FALSE(Device().HasRandomWriteTargets());

    const char* broken = "#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() { undefinedCall(); }\n";
    ComputeProgramHandle none = Device().CreateComputeProgram(reinterpret_cast<const uint8_t*>(broken), std::strlen(broken));
    EXPECT_FALSE(none.IsValid());
    Device().DestroyComputeProgram(program);
}
} // namespace
