// Framebuffers, renderbuffers, blits and multisample resolves on Mesa.
#include "Runtime/GfxDevice/opengles/GLCallRecorderGLES.h"
#include "Tests/Runtime/GfxDevice/opengles/GLTestSupport.h"

namespace
{
using GLFramebuffers = GLTest;

// Runs the layer's framebuffer operations on a real Mesa context and judges them by the pixels
// read back, the handles left behind and the GL calls a recorder saw. Multisampled targets are
// cleared, then resolved or blitted into a single-sample target whose pixels can be read. A
// framebuffer handle pairs a GL name with a native context; kDefault is name 0 in any context, and
// deleting turns a handle into kDeadFramebufferGLES.
const FramebufferHandleGLES kDefault = {0, kGLAnyNativeContext};

TEST_F(GLFramebuffers, AResolvedFourSampleRenderbufferReadsBackItsClearColour)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    TestTarget multisampled(gl.layer, 16, 16, 4);
    TestTarget resolved(gl.layer, 16, 16);
    gl.layer.BindFramebuffer(0, multisampled.framebuffer);
    EXPECT_EQ(4, gl.layer.GetInteger(GL_SAMPLES));
    EXPECT_TRUE(gl.layer.CheckFramebufferStatus(multisampled.framebuffer));
    const float red[4] = {1, 0, 0, 1};
    gl.layer.Clear(GL_COLOR_BUFFER_BIT, red, 1.0f, 0, false);
    gl.layer.ResolveFramebuffer(multisampled.framebuffer, 3, resolved.framebuffer, 16, 16, 0);
    EXPECT_TRUE(gl.layer.GetFramebufferBinding(0) == multisampled.framebuffer) << "bindings come back";
    const std::array<uint8_t, 4> expected = {255, 0, 0, 255};
    EXPECT_EQ(expected, resolved.Pixel(0, 0));
    // Opposite corners show that the resolve reached across the 16 x 16 area.
    EXPECT_EQ(expected, resolved.Pixel(15, 15));
    EXPECT_TRUE(TakeGLErrors(gl.layer).empty());
}

TEST_F(GLFramebuffers, ScaledMultisampleBlitsTakeTwoPassesWithoutTheScaledExtension)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    ASSERT_FALSE(gl.caps.gles.hasScaledMultisampleBlit);
    TestTarget multisampled(gl.layer, 16, 16, 4);
    TestTarget temporary(gl.layer, 16, 16);
    TestTarget destination(gl.layer, 32, 32);
    const float green[4] = {0, 1, 0, 1};
    gl.layer.BindFramebuffer(0, multisampled.framebuffer);
    gl.layer.Clear(GL_COLOR_BUFFER_BIT, green, 1.0f, 0, false);

    GLCallRecorder recorder;
    recorder.Attach(gl.layer);
    const GLRectGLES source = {0, 0, 16, 16};
    // Source and destination rectangles are equal, so GL can resolve straight into the destination
    // and the temporary target is not needed.
    gl.layer.BlitFramebuffer(multisampled.framebuffer, 3, destination.framebuffer, temporary.framebuffer, source, source, 0);
    std::vector<GLRecordedCall> blits = recorder.CallsTo("glBlitFramebuffer");
    ASSERT_EQ(1u, blits.size()) << recorder.Describe();
    EXPECT_EQ(GL_NEAREST, blits[0].Int(9));

    recorder.Clear();
    const GLRectGLES scaled = {0, 0, 32, 32};
    // OpenGL ES refuses a multisample blit whose rectangles differ. The samples are therefore
    // resolved into the temporary target at 16 x 16, and that image is stretched to 32 x 32 with
    // linear filtering.
    gl.layer.BlitFramebuffer(multisampled.framebuffer, 3, destination.framebuffer, temporary.framebuffer, source, scaled, 0);
    blits = recorder.CallsTo("glBlitFramebuffer");
    ASSERT_EQ(2u, blits.size()) << recorder.Describe();
    EXPECT_EQ(GL_NEAREST, blits[0].Int(9));
    EXPECT_EQ(16, blits[0].Int(6)) << "the first pass resolves at source size";
    EXPECT_EQ(GL_LINEAR, blits[1].Int(9));
    EXPECT_EQ(32, blits[1].Int(6));
    recorder.Detach();
    const std::array<uint8_t, 4> expected = {0, 255, 0, 255};
    // Pixel (31, 31) lies outside the 16 x 16 area of the first blit, so the stretched one must
    // have written it.
    EXPECT_EQ(expected, destination.Pixel(31, 31));
    EXPECT_TRUE(TakeGLErrors(gl.layer).empty());
}

TEST_F(GLFramebuffers, DeletingTheBoundFramebufferWithItselfAsReplacementBindsTheDefault)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    FramebufferHandleGLES framebuffer = gl.layer.CreateFramebuffer();
    gl.layer.BindFramebuffer(0, framebuffer);
    GLCallRecorder recorder;
    recorder.Attach(gl.layer);
    // A separate copy, because DeleteFramebuffer overwrites the handle it is given.
    const FramebufferHandleGLES replacement = framebuffer;
    gl.layer.DeleteFramebuffer(framebuffer, replacement);
    const std::vector<GLRecordedCall>& calls = recorder.Calls();
    // Binding the replacement would mean binding the name about to be deleted, so name 0 is bound
    // first and the deletion follows.
    ASSERT_EQ(2u, calls.size()) << recorder.Describe();
    EXPECT_STREQ("glBindFramebuffer", calls[0].Name());
    EXPECT_EQ(0, calls[0].Int(1));
    EXPECT_STREQ("glDeleteFramebuffers", calls[1].Name());
    EXPECT_TRUE(framebuffer == kDeadFramebufferGLES);
    EXPECT_TRUE(gl.layer.GetFramebufferBinding(0) == kDefault);
}

std::vector<GLuint> s_DeletedFramebuffers;

void GL_APIENTRY RecordDeleteFramebuffers(GLsizei count, const GLuint* names)
{
    // Records the names and deletes nothing, so a test can see what would have reached the driver.
    for (GLsizei i = 0; i < count; ++i)
        s_DeletedFramebuffers.push_back(names[i]);
}

TEST_F(GLFramebuffers, AFramebufferOfAnotherContextIsNeverDeletedHere)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    gl.layer.MutableApi().glDeleteFramebuffers = &RecordDeleteFramebuffers;
    s_DeletedFramebuffers.clear();
    FramebufferHandleGLES foreign = {7, 0x1234};
    // Framebuffer names belong to one context, so name 7 could be a different object here. The
    // call goes out with kGLDeadName in its place, and the handle is marked dead.
    gl.layer.DeleteFramebuffer(foreign, kDefault);
    ASSERT_EQ(1u, s_DeletedFramebuffers.size());
    EXPECT_EQ(kGLDeadName, s_DeletedFramebuffers[0]);
    EXPECT_TRUE(foreign == kDeadFramebufferGLES);
    gl.layer.DeleteFramebuffer(foreign, kDefault);
    EXPECT_EQ(1u, s_DeletedFramebuffers.size()) << "a dead handle is left alone";
}

TEST_F(GLFramebuffers, SingleSampleRenderbuffersAndMissingBlitsMakeNoMultisampleCalls)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    GLCallRecorder recorder;
    recorder.Attach(gl.layer);
    GLuint renderbuffer = gl.layer.CreateRenderbuffer(1, 3, 8, 8);
    EXPECT_EQ(0u, recorder.Count("glRenderbufferStorageMultisample"));
    EXPECT_EQ(1u, recorder.Count("glRenderbufferStorage"));

    recorder.Clear();
    // The layer consults the capabilities at call time, so clearing the flag after initialization
    // is enough to make the resolve return without a GL call.
    gl.caps.gles.hasBlitFramebuffer = false;
    gl.layer.ResolveFramebuffer(kDefault, 3, kDefault, 8, 8, 0);
    EXPECT_EQ(0u, recorder.Count());
    recorder.Detach();
    gl.layer.DeleteRenderbuffer(renderbuffer);
    EXPECT_EQ(kGLDeadName, renderbuffer);
}
} // namespace
