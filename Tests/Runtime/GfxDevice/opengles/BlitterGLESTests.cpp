// The blit program: its GLSL texts per level, the region it samples, and a
// real blit read back from Mesa.
#include <algorithm>

#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/BlitterGLES.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorderGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsContextGLES.h"
#include "Tests/common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/GLTestSupport.h"

namespace
{
using Blitter = GLTest;

// Comparing find() with 0 pins the text to the very start of the source: GLSL accepts nothing but
// blanks and comments before #version, so a macro placed ahead of it would break the build. The
// ES2 text opens with a bare newline and has no version line.
TEST(BlitterSources, VersionLineAndMacrosFollowTheLevel)
{
    EXPECT_EQ(0u, BlitterGLES::VertexSource(kGfxLevelES2).find("\n#define ATTRIBUTE_IN attribute\n"));
    EXPECT_EQ(0u, BlitterGLES::VertexSource(kGfxLevelES3).find("#version 300 es\n#define ATTRIBUTE_IN in\n"));
    EXPECT_EQ(0u, BlitterGLES::VertexSource(kGfxLevelCore41).find("#version 150\n"));
    // The second argument chooses between the sampled alpha and a constant 1.0, the third turns on
    // LinearToSRGB. All four combinations are checked, and the last check makes sure the
    // conversion function is left out entirely when it isn't asked for.
    const std::string srgb = BlitterGLES::FragmentSource(kGfxLevelES3, false, true);
    EXPECT_NE(std::string::npos, srgb.find("FRAG_COLOR = vec4(LinearToSRGB(c.rgb), 1.0);"));
    EXPECT_NE(std::string::npos, srgb.find("step(vec3(0.003130), c)"));
    EXPECT_NE(std::string::npos, BlitterGLES::FragmentSource(kGfxLevelES3, true, true).find("vec4(LinearToSRGB(c.rgb), c.a)"));
    EXPECT_NE(std::string::npos, BlitterGLES::FragmentSource(kGfxLevelES3, true, false).find("FRAG_COLOR = c;"));
    EXPECT_NE(std::string::npos, BlitterGLES::FragmentSource(kGfxLevelES3, false, false).find("FRAG_COLOR = vec4(c.rgb, 1.0);"));
    EXPECT_EQ(std::string::npos, BlitterGLES::FragmentSource(kGfxLevelES3, false, false).find("LinearToSRGB"));
}

TEST_F(Blitter, BothGLSLESFormsBuildOnMesa)
{
    for (int level : {kGfxLevelES2, kGfxLevelES3})
    {
        TestGLLayer gl(level);
        ASSERT_TRUE(gl.initialized);
        BlitterGLES blitter;
        LogCapture log;
        EXPECT_TRUE(blitter.Create(false, true)) << "level " << level;
        // The streamed message is evaluated only when the expectation fails, so Messages()[0] is
        // not read on an empty list.
        EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
        // Released while the layer still exists, and before the GL errors are read, so errors from
        // deleting the program count too.
        blitter.Release();
        EXPECT_FALSE(blitter.IsCreated());
        EXPECT_TRUE(TakeGLErrors(gl.layer).empty());
    }
}

TEST_F(Blitter, ASecondCreateKeepsTheFirstProgram)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    BlitterGLES blitter;
    ASSERT_TRUE(blitter.Create(true, false));
    GLCallRecorder recorder;
    recorder.Attach(gl.layer);
    // The flags differ from the first call on purpose: once a program exists, Create returns true
    // without a single GL call and the new flags have no effect.
    EXPECT_TRUE(blitter.Create(false, true));
    EXPECT_EQ(0u, recorder.Count());
    recorder.Detach();
    blitter.Release();
}

// Stands in for glGetProgramiv and writes 0 for whatever is queried, so the link status reads as
// GL_FALSE even though the real link went through.
void GL_APIENTRY ReportLinkFailure(GLuint, GLenum, GLint* value) { *value = 0; }

TEST_F(Blitter, AProgramThatDoesNotLinkIsNotKept)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    gl.layer.MutableApi().glGetProgramiv = &ReportLinkFailure;
    BlitterGLES blitter;
    LogCapture log;
    EXPECT_FALSE(blitter.Create(false, false));
    EXPECT_FALSE(blitter.IsCreated());
    EXPECT_TRUE(log.Contains("GLSL link failed"));
}

TEST_F(Blitter, ThePlatformKeepsOneSharedBlitterUntilItsResourcesAreReleased)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    // Nothing here calls Create: getting the shared blitter builds it. The reference is used again
    // after the release, which empties the object but leaves it in place.
    BlitterGLES& shared = GetSharedBlitterGLES();
    EXPECT_TRUE(shared.IsCreated());
    EXPECT_EQ(&shared, &GetSharedBlitterGLES());
    ReleaseGraphicsContextResources();
    EXPECT_FALSE(shared.IsCreated());
    EXPECT_TRUE(TakeGLErrors(gl.layer).empty());
}

float s_UVOffsetAndScale[4];

// Keeps the four floats for the test and does not pass them on to GL, so a blit made while this is
// installed doesn't set its real uniform. A GL entry point carries no user data, hence the
// file-level array.
void GL_APIENTRY CaptureUniform4fv(GLint, GLsizei, const GLfloat* values)
{
    std::copy(values, values + 4, s_UVOffsetAndScale);
}

class BlitterDraw : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        gl = std::make_unique<TestGLLayer>();
        ASSERT_TRUE(gl->initialized);
        device = std::make_unique<GLTestDevice>(gl->layer);
        ASSERT_TRUE(blitter.Create(true, false));
        // A 2x2 texture: red, green (bottom row), blue, white (top row).
        const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        texture.name = gl->layer.CreateTexture(2, 3, 1, 2, 2, 1);
        gl->layer.UploadTexture(texture.name, 2, 0, 3, 0, 2, 2, 1, sizeof(texels), texels);
        gl->layer.BindTextureOnUnit(0, texture.name, 2);
        gl->layer.SetTextureParameters(2, 0, 1, 0, false, 1, 0.0f, 0);
        // Blits name a texture by ID only, so the record is registered under one. The map is given
        // the address of a fixture member, which is why TearDown unregisters it.
        textureID = TextureID(0x7FFF0001u);
        TextureIdMap::Register(textureID, &texture);
    }
    void TearDown() override
    {
        TextureIdMap::Unregister(textureID);
        // TearDown also runs when an assertion ended SetUp early, so GL objects are released only
        // if the layer came up.
        if (gl != nullptr && gl->initialized)
        {
            blitter.Release();
            gl->layer.DeleteTexture(texture.name);
        }
        // The device was built on gl->layer, so it goes first.
        device.reset();
        gl.reset();
    }

    std::unique_ptr<TestGLLayer> gl;
    std::unique_ptr<GLTestDevice> device;
    BlitterGLES blitter;
    TestTextureRecord texture = {0};
    TextureID textureID;
};

TEST_F(BlitterDraw, ATwoByTwoTextureFillsTheTargetQuadrants)
{
    TestTarget target(gl->layer, 64, 64);
    device->SetViewport(RectInt(0, 0, 64, 64));
    blitter.Blit(*device, textureID);
    const std::array<uint8_t, 4> red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, blue = {0, 0, 255, 255},
                                 white = {255, 255, 255, 255};
    // Pixel 16 samples at 16.5 / 64, about 0.258, inside the first texel (0 to 0.5); pixel 48
    // samples at about 0.758, inside the second. Exact equality leaves no room for filtering
    // between texels, and the corner pixels show that the draw reaches the edges.
    EXPECT_EQ(red, target.Pixel(16, 16));
    EXPECT_EQ(green, target.Pixel(48, 16));
    EXPECT_EQ(blue, target.Pixel(16, 48));
    EXPECT_EQ(white, target.Pixel(48, 48));
    EXPECT_EQ(red, target.Pixel(0, 0));
    EXPECT_EQ(white, target.Pixel(63, 63));
    EXPECT_TRUE(TakeGLErrors(gl->layer).empty());
}

TEST_F(BlitterDraw, ARegionBlitSamplesItsPartAndRestoresViewportAndScissor)
{
    TestTarget target(gl->layer, 64, 64);
    const RectInt viewport(0, 0, 64, 64), scissor(4, 4, 8, 8);
    device->SetViewport(viewport);
    device->SetScissorRect(scissor);
    PFNGLUNIFORM4FVPROC real = gl->layer.Api().glUniform4fv;
    gl->layer.MutableApi().glUniform4fv = &CaptureUniform4fv;
    // The source region is divided by the 256x256 source size: offset 64/256 = 0.25 and 0/256 = 0,
    // scale 128/256 = 0.5 and 256/256 = 1. The offset comes first in the uniform, then the scale.
    blitter.BlitRect(*device, 256, 256, textureID, 64, 0, 128, 256, RectInt(16, 16, 32, 32));
    gl->layer.MutableApi().glUniform4fv = real;
    EXPECT_FLOAT_EQ(0.25f, s_UVOffsetAndScale[0]);
    EXPECT_FLOAT_EQ(0.0f, s_UVOffsetAndScale[1]);
    EXPECT_FLOAT_EQ(0.5f, s_UVOffsetAndScale[2]);
    EXPECT_FLOAT_EQ(1.0f, s_UVOffsetAndScale[3]);
    EXPECT_TRUE(device->GetViewport() == viewport);
    EXPECT_TRUE(device->IsScissorEnabled());
    EXPECT_TRUE(device->GetScissorRect() == scissor);
    // GL is asked as well as the device, since the device's own record could be right while GL
    // still held the blit's state. Element 2 is the width: 64 again, not the 32 of the
    // destination.
    GLint glViewport[4] = {};
    gl->layer.Api().glGetIntegerv(GL_VIEWPORT, glViewport);
    EXPECT_EQ(64, glViewport[2]);
    EXPECT_EQ(GL_TRUE, gl->layer.Api().glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(BlitterDraw, AnUnknownTextureIsNotDrawn)
{
    TestTarget target(gl->layer, 8, 8);
    GLCallRecorder recorder;
    recorder.Attach(gl->layer);
    LogCapture log;
    // SetUp registers a different ID, so the lookup finds nothing; the blit must log that and stop
    // before its draw call.
    blitter.Blit(*device, TextureID(0x7FFF0099u));
    EXPECT_EQ(0u, recorder.Count("glDrawElements"));
    EXPECT_TRUE(log.Contains("unknown texture"));
}
} // namespace
