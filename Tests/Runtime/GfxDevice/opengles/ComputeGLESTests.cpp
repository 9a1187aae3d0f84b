// OpenGL ES compute on Mesa: a kernel writes a compute buffer and an image
// of a render texture, both read back; uniforms, random-write targets and
// link failures as the device reports them; constant buffers, indirect
// dispatches, counters sharing the slots of one counter buffer, and what
// reflection reads back of a program.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/ComputeBindings.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorderGLES.h"
#include "Runtime/GfxDevice/opengles/GLHeadersGLES.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/image/Image.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// One 4x4 group covers both outputs: each invocation writes one uint of the buffer and one texel
// of the image. Scaled by 3, invocation (1, 1) stores 5 * 3 = 15 at index 5, and its texel gets a
// third of red and a third of green.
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
    // The level is set in the constructor because the base SetUp runs later and must already find
    // it.
    GLESComputeTest() { m_Level = kGfxLevelES31; }
    void SetUp() override
    {
        // The capabilities are read only after the base SetUp. A skip raised here keeps the test
        // body from running, so the tests below need no check of their own for compute support.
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
    // Sixteen elements of 4 bytes, one for each invocation of the single 4x4 group dispatched
    // below.
    Device().CreateComputeBuffer(buffer, 16, 4, 0);
    RenderSurfaceBase* rt = Device().CreateRenderColorSurface(AllocateTextureID(), 4, 4, 1, 1, kTexDim2D, 0, 0);
    ASSERT_NE(rt, nullptr);

    ComputeShaderParam scale;
    scale.type = 2;
    // The handle's object points at the GL program name, so the location can be asked from GL
    // directly instead of going through reflection. Type 2 is what reflection reports for a uint,
    // as the reflection test below checks.
    scale.location = GL().glGetUniformLocation(*static_cast<const GLuint*>(program.object), "scale");
    const uint32_t three = 3;
    Device().SetComputeUniform(program, scale, 4, &three);
    // Both written: the buffer at its binding point, the image at its unit.
    ComputeTextureBinding targets[2];
    // Written targets share one list, so a buffer's ID travels in the texture field. The top bit
    // of the bind point tells the two kinds apart: plain 1 is a storage buffer at binding 1,
    // 0x80000000 | 2 is an image at unit 2.
    targets[0].texture = TextureID(buffer.m_ID);
    targets[0].bindPoint = 1;
    targets[1].texture = rt->textureID;
    targets[1].bindPoint = int32_t(0x80000000u | 2u);
    // The arguments are pairs of a count and a list, the last pair being what the kernel writes.
    // The resources have to be in place before the dispatch that uses them.
    Device().UpdateComputeResources(0, nullptr, 0, nullptr, 0, nullptr, 2, targets);
    Device().DispatchComputeProgram(program, 1, 1, 1);

    uint32_t values[16] = {};
    Device().GetComputeBufferData(buffer, values, sizeof values);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(values[i], i * 3) << i;

    RenderSurfaceSetup setup;
    // The readback below takes its pixels from the current render target, so the texture the
    // kernel wrote is bound as one first.
    setup.color[0] = rt;
    setup.colorCount = 1;
    Device().SetRenderTargets(setup);
    std::vector<uint8_t> pixels(4 * 4 * 4);
    // The row pitch is 16 bytes: 4 pixels of 4 bytes each.
    ImageRef read(4, 4, 16, kTexFormatRGBA32, pixels.data());
    ASSERT_TRUE(Device().ReadbackImage(read, 0, 0, 4, 4, 0, 0));
    // Pixel (3, 1) starts at byte (1 * 4 + 3) * 4 = 28. Its red is 3 / 3, stored as 255, and its
    // green is 1 / 3, stored as 255 / 3 = 85.
    EXPECT_EQ(pixels[(1 * 4 + 3) * 4 + 0], 255); // x 3 of row 1: red full
    EXPECT_EQ(pixels[(1 * 4 + 3) * 4 + 1], 85);  // y 1: a third of green
    EXPECT_EQ(pixels[0], 0);

    // The back buffer becomes the target again before the surface goes, so the device is not left
    // rendering to a destroyed one.
    Device().SetRenderTargets(BackBufferSetup());
    Device().DestroyRenderSurface(rt);
    Device().DestroyComputeBuffer(buffer);
    Device().DestroyComputeProgram(program);
    // Destroying a program also resets the caller's handle, which is why it no longer counts as
    // valid.
    EXPECT_FALSE(program.IsValid());
}

// A size mismatch is handled differently by direction: too much data is cut to fit with a warning,
// too little sets nothing. A random-write index out of range must leave the set of targets as it
// was.
TEST_F(GLESComputeTest, UniformSizesAndTargetIndicesAreChecked)
{
    ComputeProgramHandle program = Device().CreateComputeProgram(reinterpret_cast<const uint8_t*>(kKernel), std::strlen(kKernel));
    ASSERT_TRUE(program.IsValid());
    ComputeShaderParam matrix;
    // GL silently ignores a uniform write to location -1, so no program state changes here.
    matrix.location = -1; // the kernel has no matrix: only the checks run
    matrix.rows = matrix.columns = 4;
    // A 4x4 matrix takes 16 floats, or 64 bytes. The array holds 17, so that even the 68-byte call
    // reads within it; 68 bytes are 17 elements and 60 bytes are 15.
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
    // No draw or dispatch happens between setting and clearing, so only the record of targets is
    // tested and the made-up IDs are never used for rendering.
    Device().SetRandomWriteTargetBuffer(2, ComputeBufferID(7));
    EXPECT_TRUE(Device().HasRandomWriteTargets());
    Device().ClearRandomWriteTargets();
    EXPECT_FALSE(Device().HasRandomWriteTargets());

    // The call to an undeclared function makes the compile fail. The result is an invalid handle,
    // and there is nothing to destroy for it.
    const char* broken = "#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() { undefinedCall(); }\n";
    ComputeProgramHandle none = Device().CreateComputeProgram(reinterpret_cast<const uint8_t*>(broken), std::strlen(broken));
    EXPECT_FALSE(none.IsValid());
    Device().DestroyComputeProgram(program);
}
// Each group handles four elements. With scale 10 and bias 5, element 2 becomes 2 * 10 + 5 + 1 =
// 26, so a wrong or missing constant shows up in the values.
const char* const kConstantsKernel =
    "#version 310 es\n"
    "layout(local_size_x = 4) in;\n"
    "layout(std430, binding = 1) buffer Output { uint values[]; };\n"
    "layout(std140, binding = 3) uniform Params { uint scale; uint bias; };\n"
    "void main() { uint i = gl_GlobalInvocationID.x; values[i] = i * scale + bias + 1u; }\n";

// Four invocations add one each, so a dispatch raises the counter by 4. Offset 8 places it in the
// third uint of the counter buffer at binding 0, and the bindings in the test must name the same
// place.
const char* const kCountingKernel =
    "#version 310 es\n"
    "layout(local_size_x = 4) in;\n"
    "layout(binding = 0, offset = 8) uniform atomic_uint hits;\n"
    "void main() { atomicCounterIncrement(hits); }\n";

ComputeProgramHandle Compile(GfxDeviceGLES& device, const char* source)
{
    return device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(source), std::strlen(source));
}

// The count is in uints, so count * 4 bytes are read from the start of the buffer.
std::vector<uint32_t> Read(GfxDeviceGLES& device, ComputeBufferID buffer, size_t count)
{
    std::vector<uint32_t> values(count);
    device.GetComputeBufferData(buffer, values.data(), count * 4);
    return values;
}

TEST_F(GLESComputeTest, ConstantBuffersUploadOnlyWhenDirtyAndDispatchesReadIndirectArguments)
{
    ComputeProgramHandle program = Compile(Device(), kConstantsKernel);
    ASSERT_TRUE(program.IsValid());
    const ComputeBufferID output = AllocateComputeBufferID(), args = AllocateComputeBufferID();
    Device().CreateComputeBuffer(output, 16, 4, 0);
    Device().CreateComputeBuffer(args, 3, 4, 0x100);
    const uint32_t size = 16;
    ConstantBufferHandle constants;
    Device().CreateComputeConstantBuffers(1, &size, &constants);
    ASSERT_NE(constants.object, nullptr);

    ComputeTextureBinding out;
    out.texture = TextureID(output.m_ID);
    out.bindPoint = 1;
    const uint32_t params[4] = {10, 5, 0, 0};
    const uint32_t offset = 0;
    const int binding = 3;
    // The third argument marks which constant buffers are dirty: 1 uploads the data of the first
    // one, while the 0 passed further down leaves its contents alone.
    Device().UpdateComputeConstantBuffers(1, &constants, 1, reinterpret_cast<const uint8_t*>(params), &size, &offset, &binding);
    Device().UpdateComputeResources(0, nullptr, 0, nullptr, 0, nullptr, 1, &out);
    Device().DispatchComputeProgram(program, 1, 1, 1);
    // One group writes elements 0 to 3 as i * 10 + 6. The fifth is read as well, to show that
    // nothing was written past the group.
    EXPECT_EQ(Read(Device(), output, 5), (std::vector<uint32_t>{6, 16, 26, 36, 0}));

    // Clean data is not uploaded again; the indirect dispatch runs two groups.
    const uint32_t ignored[4] = {99, 99, 0, 0};
    // Two groups of four invocations reach elements 0 to 7, the last being 7 * 10 + 6 = 76, and
    // the ninth must stay 0.
    const uint32_t groups[3] = {2, 1, 1};
    Device().SetComputeBufferData(args, groups, sizeof groups);
    // Had the 99s been uploaded, element 0 would read 0 * 99 + 99 + 1 = 100 instead of 6.
    Device().UpdateComputeConstantBuffers(1, &constants, 0, reinterpret_cast<const uint8_t*>(ignored), &size, &offset, &binding);
    Device().UpdateComputeResources(0, nullptr, 0, nullptr, 0, nullptr, 1, &out);
    Device().DispatchComputeProgramIndirect(program, args, 0);
    EXPECT_EQ(Read(Device(), output, 9), (std::vector<uint32_t>{6, 16, 26, 36, 46, 56, 66, 76, 0}));

    LogCapture log;
    // The arguments are three uints, 12 bytes in all. Read from byte 4 they would end at 16, from
    // byte 2 at 14; both run past the buffer, so each dispatch is refused with a logged line.
    Device().DispatchComputeProgramIndirect(program, args, 4);
    Device().DispatchComputeProgramIndirect(program, args, 2);
    EXPECT_EQ(log.Count("indirect dispatch arguments at byte"), 2u);
    EXPECT_EQ(Read(Device(), output, 9)[8], 0u);

    // The destroy call clears the handle in the caller's array as well.
    Device().DestroyComputeConstantBuffers(1, &constants);
    EXPECT_EQ(constants.object, nullptr);
    Device().DestroyComputeBuffer(output);
    Device().DestroyComputeBuffer(args);
    Device().DestroyComputeProgram(program);
}

// Both buffers use the same binding and offset for their counters, so only one value can sit in
// the slot at a time. Whenever the other buffer takes it, the value there must be saved for its
// owner and the newcomer's own loaded.
TEST_F(GLESComputeTest, CountersSharingASlotKeepTheirOwnValues)
{
    ComputeProgramHandle program = Compile(Device(), kCountingKernel);
    ASSERT_TRUE(program.IsValid());
    const ComputeBufferID first = AllocateComputeBufferID(), second = AllocateComputeBufferID(), counts = AllocateComputeBufferID();
    Device().CreateComputeBuffer(first, 4, 4, 2);
    Device().CreateComputeBuffer(second, 4, 4, 2);
    Device().CreateComputeBuffer(counts, 3, 4, 0);
    // Only the first counter gets a starting value. The second is expected to count from zero,
    // which the 4 read back below confirms.
    Device().SetComputeBufferCounterValue(first, 10);
    // Binds a buffer with its counter at binding 0, byte 8, as the kernel declares it, and runs
    // one group, adding 4.
    auto run = [&](ComputeBufferID buffer) {
        ComputeBufferBinding binding;
        binding.buffer = buffer;
        binding.counterBindPoint = 0;
        binding.counterOffset = 8;
        Device().UpdateComputeResources(0, nullptr, 0, nullptr, 1, &binding, 0, nullptr);
        Device().DispatchComputeProgram(program, 1, 1, 1);
    };
    run(first);  // 10 + 4 in the shared slot
    run(second); // takes the slot: the first's 14 goes back to its own counter
    // The last argument is a byte offset in the destination, so the two counts land in elements 0
    // and 1. The first is no longer in the slot, so its copy has to come from the saved value.
    Device().CopyComputeBufferCount(first, counts, 0);
    Device().CopyComputeBufferCount(second, counts, 4);
    EXPECT_EQ(Read(Device(), counts, 2), (std::vector<uint32_t>{14, 4}));
    run(first); // back into the slot with its value
    Device().CopyComputeBufferCount(first, counts, 8);
    EXPECT_EQ(Read(Device(), counts, 3)[2], 18u);
    // The buffer still occupies the slot, so the new value must reach the slot itself. Four
    // increments on 1 give 5; a value that missed it would leave 18 + 4 = 22.
    Device().SetComputeBufferCounterValue(first, 1); // the bound value is its slot
    run(first);
    Device().CopyComputeBufferCount(first, counts, 0);
    EXPECT_EQ(Read(Device(), counts, 1)[0], 5u);

    LogCapture log;
    // The destination holds 12 bytes, and a 4-byte count at byte 12 would end at 16.
    Device().CopyComputeBufferCount(first, counts, 12);
    EXPECT_EQ(log.Count("lies outside its destination"), 1u);
    // Destroyed while it still holds the slot. The second buffer must then come back with its
    // saved 4 and count on to 8, with no trace of the first's 5.
    Device().DestroyComputeBuffer(first);
    run(second); // its slot, freed with the first, is taken again cleanly
    Device().CopyComputeBufferCount(second, counts, 0);
    EXPECT_EQ(Read(Device(), counts, 1)[0], 8u);
    Device().DestroyComputeBuffer(second);
    Device().DestroyComputeBuffer(counts);
    Device().DestroyComputeProgram(program);
}
// Every declared resource is used in main, because a compiler may drop unused ones and reflection
// would then not list them.
const char* const kReflectedKernel =
    "#version 310 es\n"
    "layout(local_size_x = 4, local_size_y = 2) in;\n"
    "layout(std430, binding = 1) buffer Results { uint values[]; };\n"
    "layout(std140, binding = 3) uniform Params { uint scale; mat4 space; };\n"
    "layout(binding = 4) uniform highp sampler2D source;\n"
    "layout(rgba8, binding = 2) writeonly uniform highp image2D target;\n"
    "uniform vec4 tint;\n"
    "void main()\n"
    "{\n"
    "    uvec2 p = gl_GlobalInvocationID.xy;\n"
    "    values[p.x] = scale + uint(texelFetch(source, ivec2(p), 0).r + tint.x + space[0][0]);\n"
    "    imageStore(target, ivec2(p), tint);\n"
    "}\n";

TEST_F(GLESComputeTest, ReflectionFillsTheKernelAndUpdatesItInPlace)
{
    ComputeProgramHandle program = Compile(Device(), kReflectedKernel);
    ASSERT_TRUE(program.IsValid());
    ComputeShaderKernel kernel;
    // A stale entry placed beforehand: a full reflection has to replace the lists, not append to
    // them.
    kernel.buffers.push_back(ComputeShaderResource{}); // refilled, not kept
    ComputeShaderParameterList layouts, uniforms;
    // The final 0 asks for a full fill. The call further down passes 1 and updates the kernel in
    // place.
    Device().ReflectComputeProgram(program, kernel, &layouts, &uniforms, 0);

    // The shader gives no z size, and GLSL takes 1 for a dimension left out.
    EXPECT_EQ(std::vector<int32_t>(kernel.threadGroupSize, kernel.threadGroupSize + 3), (std::vector<int32_t>{4, 2, 1}));
    // Reduces a resource list to pairs of name and bind point, so that one comparison covers its
    // length, order and contents.
    auto bindings = [](const std::vector<ComputeShaderResource>& list) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const ComputeShaderResource& r : list)
            out.emplace_back(r.nameID, r.bindPoint);
        return out;
    };
    using Pairs = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(bindings(kernel.constantBuffers), (Pairs{{GetShaderPropertyID("Params"), 3}}));
    EXPECT_EQ(bindings(kernel.buffers), (Pairs{{GetShaderPropertyID("Results"), 1}}));
    EXPECT_EQ(bindings(kernel.textures), (Pairs{{GetShaderPropertyID("source"), 4}}));
    ASSERT_EQ(kernel.samplers.size(), 1u);
    // The GLSL sampler is reported twice, as a texture and as a sampler entry, and both carry the
    // binding 4.
    EXPECT_EQ(kernel.samplers[0].unit, 4);
    EXPECT_EQ(kernel.samplers[0].mode, 4);
    EXPECT_EQ(bindings(kernel.images), (Pairs{{GetShaderPropertyID("target"), 2}}));
    // No atomic counter goes with this block, which is reported as -1.
    EXPECT_EQ(kernel.buffers[0].counterBindPoint, -1);

    ASSERT_EQ(layouts.constantBuffers.size(), 1u);
    const ComputeShaderConstantBufferLayout& params = layouts.constantBuffers[0];
    // In std140 the uint sits at byte 0 and the mat4 is aligned to 16, so the block is 16 + 64 =
    // 80 bytes.
    EXPECT_EQ(params.size, 80);
    ASSERT_EQ(params.members.size(), 2u);
    // Members are matched by name, so the test does not depend on the order in which they are
    // reported.
    for (const ComputeShaderParam& member : params.members)
    {
        if (member.nameID == GetShaderPropertyID("scale"))
            EXPECT_EQ((std::vector<int32_t>{member.type, member.location, member.rows, member.columns}), (std::vector<int32_t>{2, 0, 1, 1}));
        else
            EXPECT_EQ((std::vector<int32_t>{member.nameID, member.type, member.location, member.rows, member.columns}),
                      (std::vector<int32_t>{GetShaderPropertyID("space"), 0, 16, 4, 4}));
    }
    // Only the plain vec4 belongs here. The sampler and the image are uniforms in GLSL too, but
    // are listed with the kernel's textures and images.
    ASSERT_EQ(uniforms.uniforms.size(), 1u);
    const ComputeShaderParam& tint = uniforms.uniforms[0];
    EXPECT_EQ(tint.nameID, GetShaderPropertyID("tint"));
    // A vec4 is described as a float type of 4 rows and 1 column, with an array size of 1.
    EXPECT_EQ((std::vector<int32_t>{tint.type, tint.rows, tint.columns, tint.arraySize}), (std::vector<int32_t>{0, 4, 1, 1}));
    // The linker picks the location, so the test can only require that there is one.
    EXPECT_GE(tint.location, 0);
    // What reflection answers is what setting the uniform takes.
    const float value[4] = {1, 2, 3, 4};
    LogCapture quiet;
    Device().SetComputeUniform(program, tint, sizeof value, value);
    EXPECT_FALSE(quiet.Contains("Trying to set uniform"));

    // An update moves what the program still has and drops what it lost;
    // the layout found by name and size is not added twice.
    kernel.textures[0].bindPoint = kernel.samplers[0].unit = 9;
    // The program has no such texture, so the update must remove this entry together with the
    // sampler added for it below.
    kernel.textures.push_back(ComputeShaderResource{GetShaderPropertyID("gone"), -1, 5, -1, -1});
    kernel.samplers.push_back(ComputeShaderSampler{5, 4});
    kernel.images[0].bindPoint = 7;
    // The same layout list goes in again to show that it does not grow. The uniform list is
    // optional and is left out here.
    Device().ReflectComputeProgram(program, kernel, &layouts, nullptr, 1);
    EXPECT_EQ(bindings(kernel.textures), (Pairs{{GetShaderPropertyID("source"), 4}}));
    ASSERT_EQ(kernel.samplers.size(), 1u);
    EXPECT_EQ(kernel.samplers[0].unit, 4);
    EXPECT_EQ(bindings(kernel.images), (Pairs{{GetShaderPropertyID("target"), 2}}));
    EXPECT_EQ(bindings(kernel.buffers), (Pairs{{GetShaderPropertyID("Results"), 1}}));
    EXPECT_EQ(kernel.constantBuffers.size(), 1u);
    EXPECT_EQ(layouts.constantBuffers.size(), 1u);
    Device().DestroyComputeProgram(program);
}

// A graphics program whose fragment stage writes storage buffers, one of
// them with an atomic counter named after it.
const char* const kStorageProgram = R"(#version 310 es
#ifdef VERTEX
in vec4 _glesVertex;
void main() { gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
layout(std430, binding = 0) buffer First { uint first[]; };
layout(std430, binding = 2) buffer Second { uint second[]; };
layout(binding = 1, offset = 4) uniform atomic_uint Second_counter;
layout(binding = 1, offset = 8) uniform atomic_uint Loose_counter;
out vec4 color;
void main()
{
    uint i = atomicCounterIncrement(Second_counter) + atomicCounterIncrement(Loose_counter);
    second[i] = first[i];
    color = vec4(1.0);
}
#endif
)";

TEST_F(GLESComputeTest, GraphicsProgramsReflectStorageBlocksAndCountersAndBindTheirBuffers)
{
    const GpuProgramParameters* params = nullptr;
    GlslGpuProgramGLES* program = MakeProgram(kStorageProgram, &params);
    ASSERT_TRUE(program->IsSupported());
    // Both counters live at binding 1, which is listed once.
    EXPECT_EQ(params->GetAtomicCounterBindings(), (std::vector<int32_t>{1}));
    auto entries = [](const GpuProgramParameters& p) {
        std::vector<std::vector<int32_t>> out;
        for (const GpuProgramParameters::BufferParameter& b : p.GetBufferParams())
            out.push_back({b.m_Name, b.m_Index, b.m_ValueA, b.m_ValueB});
        return out;
    };
    // Bindings 0 and 2 with an unnamed position between them; the counter
    // no block takes comes last, without a storage binding.
    const std::vector<std::vector<int32_t>> expected = {{GetShaderPropertyID("First"), 0, -1, 0},
                                                        {-1, 0, -1, -1},
                                                        {GetShaderPropertyID("Second"), 2, 1, 4},
                                                        {GetShaderPropertyID("Loose"), -1, 1, 8}};
    // The suffix _counter is what ties a counter to a block: Second_counter fills in the entry of
    // Second with binding 1 and offset 4. Loose_counter finds no such block, so it gets an entry
    // of its own under the name Loose, with -1 for the storage binding.
    EXPECT_EQ(entries(*params), expected);

    // A buffer record binds its buffer at the block's binding and its counter.
    const ComputeBufferID buffer = AllocateComputeBufferID();
    Device().CreateComputeBuffer(buffer, 4, 4, 2);
    // The record names index 2, the binding of Second. Its entry also holds the counter's place,
    // so this single record must lead to two GL bindings.
    UseProgram(program, params, ValueStream().EndSection().Textures({}).Buffer(2, buffer.m_ID).Finish());
    GLint storage = 0, counter = 0;
    // Indexed queries, made while the buffer still exists: storage binding 2 and atomic counter
    // binding 1 must both hold a GL buffer.
    GL().glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 2, &storage);
    GL().glGetIntegeri_v(GL_ATOMIC_COUNTER_BUFFER_BINDING, 1, &counter);
    EXPECT_NE(storage, 0);
    EXPECT_NE(counter, 0);
    Device().DestroyComputeBuffer(buffer);
}

// Adding one at each copy makes the number of steps visible: a value that went through two copies
// is 2 higher than at the start.
const char* const kCopyKernel =
    "#version 310 es\n"
    "layout(local_size_x = 4) in;\n"
    "layout(std430, binding = 0) buffer Source { uint source[]; };\n"
    "layout(std430, binding = 1) buffer Target { uint target[]; };\n"
    "void main() { uint i = gl_GlobalInvocationID.x; target[i] = source[i] + 1u; }\n";

TEST_F(GLESComputeTest, BarriersAreIssuedOnlyForWhatAShaderWroteBefore)
{
    ComputeProgramHandle program = Compile(Device(), kCopyKernel);
    ASSERT_TRUE(program.IsValid());
    const ComputeBufferID a = AllocateComputeBufferID(), b = AllocateComputeBufferID(), c = AllocateComputeBufferID(), d = AllocateComputeBufferID();
    // Only c is created with 0x100, since its contents later serve as dispatch arguments.
    for (ComputeBufferID id : {a, b, c, d})
        Device().CreateComputeBuffer(id, 4, 4, id == c ? 0x100 : 0);
    // The first three wrap to 0 on the first copy and become 1 on the second, while the last goes
    // from 0 to 2. Two copies thus leave 1, 1, 1 at the front of c, which is a valid group count
    // of one each way.
    const uint32_t start[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0};
    Device().SetComputeBufferData(a, start, sizeof start);
    // source -> target: the source is read, the target written.
    auto run = [&](ComputeBufferID from, ComputeBufferID to) {
        // The source goes in the list of buffers read and the target in the list of those written.
        // The device needs that difference to know which later uses must wait.
        ComputeBufferBinding read;
        read.buffer = from;
        read.bindPoint = 0;
        ComputeTextureBinding write;
        write.texture = TextureID(to.m_ID);
        write.bindPoint = 1;
        Device().UpdateComputeResources(0, nullptr, 0, nullptr, 1, &read, 1, &write);
        Device().DispatchComputeProgram(program, 1, 1, 1);
    };
    GLCallRecorder recorder;
    // Returns the bits of the barriers recorded since the last call, then clears the whole
    // recording, so each check covers only the steps just before it.
    auto barriers = [&recorder]() {
        std::vector<int64_t> bits;
        for (const GLRecordedCall& call : recorder.CallsTo("glMemoryBarrier"))
            bits.push_back(call.Int(0));
        recorder.Clear();
        return bits;
    };
    // Run before the recorder is attached: it only makes b something a shader has written.
    run(a, b);
    recorder.Attach(Device().Api());
    // The data in a came from the CPU and d is new, so neither needs a barrier.
    run(a, d); // nothing a shader wrote is read or written again
    EXPECT_EQ(barriers(), std::vector<int64_t>{});
    run(b, c); // b was written by a dispatch
    EXPECT_EQ(barriers(), std::vector<int64_t>{GL_SHADER_STORAGE_BARRIER_BIT});
    // The barrier issued for b came after the earlier write to d as well, so it covers both
    // buffers.
    run(b, d); // both are behind that barrier now
    EXPECT_EQ(barriers(), std::vector<int64_t>{});
    // Reading back waits once.
    const std::vector<uint32_t> values = Read(Device(), d, 4);
    EXPECT_EQ(Read(Device(), d, 4), values);
    EXPECT_EQ(barriers(), std::vector<int64_t>{GL_BUFFER_UPDATE_BARRIER_BIT});
    EXPECT_EQ(values, (std::vector<uint32_t>{1, 1, 1, 2}));
    // Indirect arguments a kernel wrote (c: one group each way) are read as
    // commands, a kind the dispatch's own flush leaves out.
    Device().DispatchComputeProgramIndirect(program, c, 0);
    EXPECT_EQ(barriers(), std::vector<int64_t>{GL_COMMAND_BARRIER_BIT});

    // A draw writes its random-write image; a kernel then fetching it waits.
    RenderSurfaceBase* rt = Device().CreateRenderColorSurface(AllocateTextureID(), 4, 4, 1, 1, kTexDim2D, 0, 0);
    ASSERT_NE(rt, nullptr);
    Device().SetRandomWriteTargetTexture(0, rt->textureID);
    // Stands in for a draw: this step binds the image and notes it as written, which is enough for
    // the barrier check.
    Device().BeforeDrawCall();
    EXPECT_EQ(recorder.CallsTo("glBindImageTexture").size(), 1u);
    Device().ClearRandomWriteTargets();
    ComputeTextureBinding fetched;
    fetched.texture = rt->textureID;
    fetched.bindPoint = 0;
    // The first pair of arguments lists textures the kernel fetches from. The earlier barriers
    // were of other kinds, so this use needs its own.
    Device().UpdateComputeResources(1, &fetched, 0, nullptr, 0, nullptr, 0, nullptr);
    Device().DispatchComputeProgram(program, 1, 1, 1);
    EXPECT_EQ(barriers(), std::vector<int64_t>{GL_TEXTURE_FETCH_BARRIER_BIT});
    // Detached before the cleanup, so the recorder no longer sits between the device and GL.
    recorder.Detach();
    Device().DestroyRenderSurface(rt);
    for (ComputeBufferID id : {a, b, c, d})
        Device().DestroyComputeBuffer(id);
    Device().DestroyComputeProgram(program);
}
} // namespace

namespace
{
// Each run adds to what is already there, so a dispatch that is lost, repeated or run out of order
// with its data changes the result.
const char* const kAccumulateKernel =
    "#version 310 es\n"
    "layout(local_size_x = 64) in;\n"
    "layout(std430, binding = 1) buffer Data { uint values[]; };\n"
    "layout(std140, binding = 3) uniform Params { uint scale; uint bias; };\n"
    "void main() { uint i = gl_GlobalInvocationID.x; values[i] = values[i] + i * scale + bias; }\n";

// 2048 uints are 8192 bytes, or 32 groups of 64 invocations.
const size_t kAccumulateCount = 2048;

// Data over one streaming chunk, a direct dispatch over its first half and
// an indirect one over all of it, read back.
std::vector<uint32_t> RunAccumulate(GfxDevice& device)
{
    ComputeProgramHandle program = device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(kAccumulateKernel), std::strlen(kAccumulateKernel));
    // EXPECT is used because the fatal ASSERT macros need a function that returns void.
    EXPECT_TRUE(program.IsValid());
    ComputeShaderKernel kernel;
    ComputeShaderParameterList layouts, uniforms;
    device.ReflectComputeProgram(program, kernel, &layouts, &uniforms, 0);
    EXPECT_EQ(kernel.threadGroupSize[0], 64);
    const ComputeBufferID data = AllocateComputeBufferID(), args = AllocateComputeBufferID();
    device.CreateComputeBuffer(data, kAccumulateCount, 4, 0);
    device.CreateComputeBuffer(args, 3, 4, 0x100);
    std::vector<uint32_t> values(kAccumulateCount);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<uint32_t>(i * 7 + 3);
    device.SetComputeBufferData(data, values.data(), values.size() * 4);
    const uint32_t groups[3] = {kAccumulateCount / 64, 1, 1};
    device.SetComputeBufferData(args, groups, sizeof(groups));

    const uint32_t size = 16, offset = 0;
    const int binding = 3;
    ConstantBufferHandle constants;
    device.CreateComputeConstantBuffers(1, &size, &constants);
    const uint32_t params[4] = {3, 1, 0, 0};
    device.UpdateComputeConstantBuffers(1, &constants, 1, reinterpret_cast<const uint8_t*>(params), &size, &offset, &binding);
    ComputeTextureBinding out;
    out.texture = TextureID(data.m_ID);
    out.bindPoint = 1;
    device.UpdateComputeResources(0, nullptr, 0, nullptr, 0, nullptr, 1, &out);
    // 2048 / 128 = 16 groups, which cover elements 0 to 1023.
    device.DispatchComputeProgram(program, kAccumulateCount / 128, 1, 1);
    // The dirty mask is 0, so the second dispatch relies on the constants uploaded for the first.
    device.UpdateComputeConstantBuffers(1, &constants, 0, reinterpret_cast<const uint8_t*>(params), &size, &offset, &binding);
    device.UpdateComputeResources(0, nullptr, 0, nullptr, 0, nullptr, 1, &out);
    // All 32 groups run, so the first half is accumulated twice and the second half once.
    device.DispatchComputeProgramIndirect(program, args, 0);

    std::vector<uint32_t> result(kAccumulateCount);
    device.GetComputeBufferData(data, result.data(), result.size() * 4);
    device.DestroyComputeConstantBuffers(1, &constants);
    device.DestroyComputeProgram(program);
    device.DestroyComputeBuffer(data);
    device.DestroyComputeBuffer(args);
    return result;
}
} // namespace

// The threaded client over this device: its render thread takes the context
// and replays the same workload, which must read back the same values.
TEST_F(GLESComputeTest, ComputeThroughTheThreadedClientReadsBackWhatTheDirectRunDoes)
{
    // The direct run comes first, while this thread still holds the context.
    const std::vector<uint32_t> direct = RunAccumulate(Device());
    ASSERT_EQ(direct.size(), kAccumulateCount);
    // Checks the direct result against the formula, so that two equally wrong runs cannot pass as
    // equal. Element 1 is 10 + 4 * 2 = 18, and element 1024 is 7171 + 3073 = 10244.
    for (size_t i = 0; i < direct.size(); ++i)
        ASSERT_EQ(direct[i], i * 7 + 3 + (i * 3 + 1) * (i < kAccumulateCount / 2 ? 2 : 1)) << i;

    GfxDeviceClient* client = new GfxDeviceClient(true, kGfxCreateThreaded);
    client->AdoptRealDevice(&Device());
    // Without a render thread the comparison would prove nothing about threading, so the test
    // stops here.
    ASSERT_NE(client->GetWorker()->GetThread(), nullptr);
    const std::vector<uint32_t> threaded = RunAccumulate(*client);
    // The context comes back to this thread, and the device stays the
    // fixture's: the client must not destroy it.
    client->AcquireThreadOwnership();
    SetRealGfxDevice(nullptr);
    delete client;
    EXPECT_EQ(direct, threaded);
}

// Draws whose counts sit in a compute buffer read them from there, at the
// offset; arguments past the buffer's end are refused with a line, an ID
// without a buffer or a draw without its index buffer draws nothing.
TEST_F(GLESComputeTest, IndirectDrawsReadTheirArgumentsFromAComputeBuffer)
{
    const ComputeBufferID args = AllocateComputeBufferID();
    // Six uints are 24 bytes. An array draw reads four of them (16 bytes) and an indexed draw five
    // (20 bytes), which decides the offsets that fit.
    Device().CreateComputeBuffer(args, 6, 4, 0x100);
    const uint32_t words[6] = {3, 1, 0, 0, 0, 0};
    Device().SetComputeBufferData(args, words, sizeof words);
    IndexBuffer* indexBuffer = Device().CreateIndexBuffer();
    const uint16_t indices[3] = {0, 1, 2};
    Device().UpdateBuffer(indexBuffer, 0, 0, sizeof(indices), indices, 0);

    GLCallRecorder recorder;
    recorder.Attach(Device().Api());
    // Both offsets are the last that fit: 8 + 16 = 24 for the array draw and 4 + 20 = 24 for the
    // indexed one. The instance count read there is 0 in both cases, so only the calls matter.
    Device().DrawNullGeometryIndirect(kPrimitiveTriangles, args, 8);
    Device().DrawIndexedNullGeometryIndirect(kPrimitiveTriangles, indexBuffer, args, 4);
    const std::vector<GLRecordedCall> arrays = recorder.CallsTo("glDrawArraysIndirect");
    const std::vector<GLRecordedCall> elements = recorder.CallsTo("glDrawElementsIndirect");
    ASSERT_EQ(arrays.size(), 1u);
    EXPECT_EQ(arrays[0].Int(0), GL_TRIANGLES);
    // With an indirect buffer bound, GL takes the pointer argument as a byte offset, so it is
    // compared as a number.
    EXPECT_EQ(arrays[0].Int(1), 8);
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].Int(1), GL_UNSIGNED_SHORT);
    EXPECT_EQ(elements[0].Int(2), 4);

    recorder.Clear();
    LogCapture log;
    // 12 + 16 = 28 and 6 + 20 = 26 both pass the 24 bytes and are logged. The invalid ID and the
    // missing index buffer below are skipped without that line, hence a count of 2 for four calls.
    Device().DrawNullGeometryIndirect(kPrimitiveTriangles, args, 12);
    Device().DrawIndexedNullGeometryIndirect(kPrimitiveTriangles, indexBuffer, args, 6);
    Device().DrawNullGeometryIndirect(kPrimitiveTriangles, ComputeBufferID(), 0);
    Device().DrawIndexedNullGeometryIndirect(kPrimitiveTriangles, nullptr, args, 0);
    EXPECT_EQ(log.Count("indirect draw arguments at byte"), 2u);
    EXPECT_EQ(recorder.CallsTo("glDrawArraysIndirect").size() + recorder.CallsTo("glDrawElementsIndirect").size(), 0u);
    recorder.Detach();

    Device().DeleteBuffer(indexBuffer);
    Device().DestroyComputeBuffer(args);
}
