// The GL-state mirror: which wrapper calls reach the driver, checked with
// the call recorder on the real driver.
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorderGLES.h"
#include "Tests/common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/GLTestSupport.h"

namespace
{
// Gives each test a fresh layer, reset to its default state, and a recorder that stays detached
// until Record() is called. Set-up calls made before that are not counted.
class GLStateCache : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        gl = std::make_unique<TestGLLayer>();
        ASSERT_TRUE(gl->initialized);
    }
    void TearDown() override
    {
        // The recorder outlives the layer destroyed on the next line, so it has to let go first.
        // Many tests have already detached it, so this is often a second call.
        recorder.Detach();
        gl.reset();
    }
    GLLayerGLES& Layer() { return gl->layer; }
    // Starts a count from zero. A test may call it again after detaching, and calls recorded
    // earlier are then dropped.
    void Record()
    {
        recorder.Attach(Layer());
        recorder.Clear();
    }

    std::unique_ptr<TestGLLayer> gl;
    GLCallRecorder recorder;
};

// Empty functions with the signatures of the GL draw calls. They let the draw test run without a
// program, vertex data or index buffer.
void GL_APIENTRY IgnoreDrawElements(GLenum, GLsizei, GLenum, const void*) {}
void GL_APIENTRY IgnoreDrawElementsBaseVertex(GLenum, GLsizei, GLenum, const void*, GLint) {}
void GL_APIENTRY IgnoreDrawArrays(GLenum, GLint, GLsizei) {}

TEST_F(GLStateCache, ProgramChangesAreIssuedOnce)
{
    // Created through the raw table, so the layer's mirror knows nothing of it until UseProgram.
    const GLuint program = Layer().Api().glCreateProgram();
    Record();
    // After the reset the mirror already holds program 0, so this asks for no change.
    Layer().UseProgram(0, false);
    EXPECT_EQ(0u, recorder.Count()) << recorder.Describe();
    Layer().UseProgram(program, false);
    Layer().UseProgram(program, false);
    EXPECT_EQ(1u, recorder.Count("glUseProgram"));
    recorder.Detach();
    TakeGLErrors(Layer()); // the program was never linked
    GLuint name = program;
    // Deleting the current program also returns the mirror to 0; otherwise a later program that
    // reused the name could be skipped as already bound.
    Layer().DeleteProgram(name);
    EXPECT_EQ(kGLDeadName, name);
    EXPECT_EQ(0u, Layer().GetCurrentProgram());
}

TEST_F(GLStateCache, TextureBindsCompareTheNameOnly)
{
    const GLuint texture = Layer().GenTexture();
    Record();
    // Two calls: one makes unit 3 active, the other binds the texture there.
    Layer().BindTextureOnUnit(3, texture, 2);
    EXPECT_EQ(2u, recorder.Count()) << recorder.Describe();
    recorder.Clear();
    // Unit 3 is still active and holds this name, so nothing is sent even though the last argument
    // is now 4 instead of 2.
    Layer().BindTexture(texture, 4);
    Layer().ActiveTexture(3);
    EXPECT_EQ(0u, recorder.Count()) << recorder.Describe();
    recorder.Detach();
    GLuint name = texture;
    Layer().DeleteTexture(name);
}

TEST_F(GLStateCache, FramebufferBindsSkipEqualPairsEvenWithTheCacheInvalid)
{
    // The old layer is destroyed before the new one is built. With the assignment alone its
    // destructor would run last and bind framebuffer 0 after the new layer's Init.
    gl.reset();
    // Passing false skips ResetState, which leaves the cache invalid, as the assertion below
    // requires.
    gl = std::make_unique<TestGLLayer>(DefaultTestLevel(), false);
    ASSERT_TRUE(gl->initialized);
    ASSERT_FALSE(Layer().IsCacheValid());
    FramebufferHandleGLES framebuffer = Layer().CreateFramebuffer();
    Layer().BindFramebuffer(0, framebuffer);
    Record();
    Layer().BindFramebuffer(0, framebuffer);
    EXPECT_EQ(0u, recorder.Count()) << recorder.Describe();
    Layer().BindFramebuffer(0, 0, kGLAnyNativeContext);
    recorder.Clear();
    Layer().BindFramebuffer(0, 0, 0x5678);
    EXPECT_EQ(0u, recorder.Count()) << "name 0 over name 0 is skipped whatever the owner";
    recorder.Detach();
    Layer().DeleteFramebuffer(framebuffer, FramebufferHandleGLES{0, kGLAnyNativeContext});
}

TEST_F(GLStateCache, ObjectsOfAnotherContextReachGLAsDeadNames)
{
    FramebufferHandleGLES framebuffer = Layer().CreateFramebuffer();
    // The same name paired with another context. Names mean something only within their own
    // context, so passing this one through could bind an unrelated object.
    FramebufferHandleGLES foreign = {framebuffer.name, 0x1234};
    Record();
    Layer().BindFramebuffer(0, foreign);
    const std::vector<GLRecordedCall> binds = recorder.CallsTo("glBindFramebuffer");
    ASSERT_EQ(1u, binds.size()) << recorder.Describe();
    // Index 0 of the layer's framebuffer bindings is the draw target; index 1 is the read target.
    EXPECT_EQ(GL_DRAW_FRAMEBUFFER, binds[0].Int(0));
    EXPECT_EQ(static_cast<int64_t>(kGLDeadName), binds[0].Int(1));
    EXPECT_TRUE(Layer().GetFramebufferBinding(0) == foreign) << "the mirror keeps the requested pair";
    recorder.Detach();
    // Drains whatever error the dead name raised before the clean-up calls.
    TakeGLErrors(Layer());
    Layer().BindFramebuffer(0, 0, kGLAnyNativeContext);
    Layer().DeleteFramebuffer(framebuffer, FramebufferHandleGLES{0, kGLAnyNativeContext});
}

TEST_F(GLStateCache, DeletingABufferUnbindsItEverywhereFirst)
{
    GLuint buffer = Layer().CreateBuffer(kGLBufferArray, 64, nullptr, GL_STATIC_DRAW);
    // One buffer is held by two kinds of binding, an indexed uniform slot and the array target,
    // and deletion has to find both.
    Layer().BindUniformBuffer(3, buffer);
    Layer().BindBuffer(buffer, kGLBufferArray);
    Record();
    Layer().DeleteBuffer(buffer);
    // Refers to the recorder's own list, so it has to be read before the Clear further down.
    const std::vector<GLRecordedCall>& calls = recorder.Calls();
    // glBindBufferBase with 0 also resets the general uniform binding, so no separate glBindBuffer
    // for that target is needed.
    ASSERT_EQ(3u, calls.size()) << recorder.Describe();
    EXPECT_STREQ("glBindBuffer", calls[0].Name());
    EXPECT_EQ(GL_ARRAY_BUFFER, calls[0].Int(0));
    EXPECT_EQ(0, calls[0].Int(1));
    EXPECT_STREQ("glBindBufferBase", calls[1].Name());
    EXPECT_EQ(GL_UNIFORM_BUFFER, calls[1].Int(0));
    EXPECT_EQ(3, calls[1].Int(1));
    EXPECT_EQ(0, calls[1].Int(2));
    EXPECT_STREQ("glDeleteBuffers", calls[2].Name());
    EXPECT_EQ(kGLDeadName, buffer);
    recorder.Clear();
    Layer().DeleteBuffer(buffer);
    EXPECT_EQ(0u, recorder.Count()) << "a dead name is not deleted twice";
}

TEST_F(GLStateCache, DeletingATextureClearsEveryUnitHoldingIt)
{
    GLuint texture = Layer().GenTexture();
    Layer().BindTextureOnUnit(0, texture, 2);
    Layer().BindTextureOnUnit(3, texture, 2);
    // Unit 1 does not hold the texture, so the deletion has to switch to units 0 and 3 and then
    // come back to 1.
    Layer().ActiveTexture(1);
    Record();
    Layer().DeleteTexture(texture);
    EXPECT_EQ(2u, recorder.Count("glBindTexture")) << recorder.Describe();
    EXPECT_EQ(1u, recorder.Count("glDeleteTextures"));
    recorder.Detach();
    GLint active = 0;
    // Asks the driver rather than the mirror, since a mirror that had drifted would still agree
    // with itself.
    Layer().Api().glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(GL_TEXTURE1, active);
    GLint bound = -1;
    Layer().Api().glActiveTexture(GL_TEXTURE3);
    Layer().Api().glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // The raw calls above moved the active unit without the mirror knowing. This puts unit 1 back
    // so that the two agree again.
    Layer().Api().glActiveTexture(GL_TEXTURE1);
    EXPECT_EQ(0, bound);
}

TEST_F(GLStateCache, VertexAttributeRecordsSkipBindAndPointerCalls)
{
    GLuint buffer = Layer().CreateBuffer(kGLBufferArray, 256, nullptr, GL_STATIC_DRAW);
    Layer().SetVertexAttrib(2, buffer, 0, 3, 0, 12, 0);
    Record();
    Layer().SetVertexAttrib(2, buffer, 0, 3, 0, 12, 0);
    EXPECT_EQ(0u, recorder.Count()) << recorder.Describe();
    // The buffer is unchanged and the attribute already enabled, so only the new layout has to be
    // sent, in one pointer call.
    Layer().SetVertexAttrib(2, buffer, 1, 4, 2, 16, 4);
    ASSERT_EQ(1u, recorder.Count()) << recorder.Describe();
    const GLRecordedCall& pointer = recorder.Calls()[0];
    EXPECT_STREQ("glVertexAttribPointer", pointer.Name());
    // Argument 2 of glVertexAttribPointer is the component type and argument 3 the normalise flag.
    EXPECT_EQ(GL_UNSIGNED_BYTE, pointer.Int(2));
    EXPECT_EQ(GL_TRUE, pointer.Int(3));
    recorder.Detach();
    Layer().DeleteBuffer(buffer);
}

TEST_F(GLStateCache, UnusedAttributesAreDisabledOnceAndAttributeZeroIsKept)
{
    GLuint buffer = Layer().CreateBuffer(kGLBufferArray, 256, nullptr, GL_STATIC_DRAW);
    for (int index : {0, 2, 3, 5})
        Layer().SetVertexAttrib(index, buffer, 0, 3, 0, 12, 0);
    Record();
    // The mask 1 << 3 keeps attribute 3. Of the enabled set 0, 2, 3 and 5, that leaves 2 and 5 to
    // disable, because 0 is kept even though its bit is not set.
    Layer().DisableVertexAttribsExcept(1u << 3, 16);
    const std::vector<GLRecordedCall> disables = recorder.CallsTo("glDisableVertexAttribArray");
    ASSERT_EQ(2u, disables.size()) << recorder.Describe();
    EXPECT_EQ(2, disables[0].Int(0));
    EXPECT_EQ(5, disables[1].Int(0));
    recorder.Clear();
    Layer().DisableVertexAttribsExcept(1u << 3, 16);
    // The empty mask no longer protects attribute 3, but the second argument of 1 limits the pass
    // to attribute 0, which is kept anyway. No call is made, and the driver still reports 3 as
    // enabled below.
    Layer().DisableVertexAttribsExcept(0, 1);
    EXPECT_EQ(0u, recorder.Count()) << recorder.Describe();
    recorder.Detach();
    const auto enabled = [&](int index) {
        GLint value = -1;
        Layer().Api().glGetVertexAttribiv(GLuint(index), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &value);
        return value;
    };
    EXPECT_EQ(1, enabled(0));
    EXPECT_EQ(0, enabled(2));
    EXPECT_EQ(1, enabled(3));
    EXPECT_EQ(0, enabled(5));
    // Re-enabling goes to the driver again.
    Record();
    Layer().SetVertexAttrib(2, buffer, 0, 3, 0, 12, 0);
    EXPECT_EQ(1u, recorder.Count("glEnableVertexAttribArray")) << recorder.Describe();
    recorder.Detach();
    Layer().DeleteBuffer(buffer);
}

TEST_F(GLStateCache, DrawsUse16BitIndicesAndNeverPassQuads)
{
    // The empty draw functions go into the table before Record() attaches the recorder, and the
    // counts below show that calls to them are still recorded.
    GLFunctionsGLES& api = Layer().MutableApi();
    api.glDrawElements = &IgnoreDrawElements;
    api.glDrawElementsBaseVertex = &IgnoreDrawElementsBaseVertex;
    api.glDrawArrays = &IgnoreDrawArrays;
    Record();
    // The 6 is a byte offset into the index buffer and reaches glDrawElements as its pointer
    // argument. With 16-bit indices it skips three of them; the 3 is the index count.
    Layer().DrawElements(kPrimitiveTriangles, 6, 3, 0, 1);
    ASSERT_EQ(1u, recorder.Count("glDrawElements")) << recorder.Describe();
    const GLRecordedCall draw = recorder.CallsTo("glDrawElements")[0];
    EXPECT_EQ(GL_TRIANGLES, draw.Int(0));
    EXPECT_EQ(3, draw.Int(1));
    EXPECT_EQ(GL_UNSIGNED_SHORT, draw.Int(2));
    EXPECT_EQ(6, draw.Int(3));

    recorder.Clear();
    // A base vertex of 5 needs the other entry point, while the 0 above let the plain one serve.
    Layer().DrawElements(kPrimitiveLines, 0, 2, 5, 1);
    EXPECT_EQ(1u, recorder.Count("glDrawElementsBaseVertex")) << "the driver draws with a base vertex";

    LogCapture log;
    recorder.Clear();
    // Quads do not exist in OpenGL ES, and 99 is not a primitive at all. Each of the three draws
    // is dropped with one log entry.
    Layer().DrawArrays(kPrimitiveQuads, 0, 4, 1);
    Layer().DrawElements(kPrimitiveQuads, 0, 6, 0, 1);
    Layer().DrawArrays(99, 0, 4, 1);
    EXPECT_EQ(0u, recorder.Count()) << recorder.Describe();
    EXPECT_EQ(3u, log.Count("cannot be drawn"));
}

TEST_F(GLStateCache, ClearOfNothingMakesNoCall)
{
    TestTarget target(Layer(), 4, 4);
    const float black[4] = {0, 0, 0, 0};
    const float red[4] = {1, 0, 0, 1};
    // Brings the target to transparent black first, so that the pixel read at the end shows
    // exactly which channels the last clear wrote.
    Layer().Clear(GL_COLOR_BUFFER_BIT, black, 1.0f, 0, false);
    Record();
    Layer().Clear(0, red, 1.0f, 0, false);
    EXPECT_EQ(0u, recorder.Count());
    // The final true restricts the clear to alpha: the colour mask is narrowed, the clear runs,
    // and the mask is widened again. From the colour (1, 0, 0, 1) red therefore stays 0 and alpha
    // becomes 255.
    Layer().Clear(GL_COLOR_BUFFER_BIT, red, 1.0f, 0, true);
    const std::vector<GLRecordedCall>& calls = recorder.Calls();
    ASSERT_EQ(4u, calls.size()) << recorder.Describe();
    EXPECT_STREQ("glColorMask", calls[0].Name());
    EXPECT_STREQ("glClearColor", calls[1].Name());
    EXPECT_STREQ("glClear", calls[2].Name());
    EXPECT_STREQ("glColorMask", calls[3].Name());
    recorder.Detach();
    const std::array<uint8_t, 4> pixel = target.Pixel(1, 1);
    EXPECT_EQ(0, pixel[0]) << "only alpha was cleared";
    EXPECT_EQ(255, pixel[3]);
}

TEST_F(GLStateCache, ResetPutsTheContextInItsDefaultState)
{
    // Moves two settings away from the defaults, so the reset has something to undo.
    Layer().Enable(kGLCapBlend);
    Layer().SetCullMode(0);
    Layer().ResetState(ContextDefaultsGLES());
    const GLFunctionsGLES& api = Layer().Api();
    // These are the layer's defaults, not those of a new GL context, which starts with depth test
    // and culling off, GL_LESS, GL_CCW and an unpack alignment of 4. Skipping the reset would
    // therefore show up here.
    EXPECT_EQ(GL_FALSE, api.glIsEnabled(GL_BLEND));
    EXPECT_EQ(GL_TRUE, api.glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(GL_TRUE, api.glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(GL_TRUE, api.glIsEnabled(GL_DITHER));
    EXPECT_EQ(GL_ALWAYS, Layer().GetInteger(GL_DEPTH_FUNC));
    EXPECT_EQ(GL_BACK, Layer().GetInteger(GL_CULL_FACE_MODE));
    EXPECT_EQ(GL_CW, Layer().GetInteger(GL_FRONT_FACE));
    EXPECT_EQ(1, Layer().GetInteger(GL_UNPACK_ALIGNMENT));
    EXPECT_TRUE(Layer().IsCacheValid());
    EXPECT_TRUE(TakeGLErrors(Layer()).empty());
}

TEST_F(GLStateCache, StencilStateIsSkippedForTheSameDescriptionAndReference)
{
    GfxStencilState stencil;
    stencil.enabled = 1;
    // Comparison 3 becomes GL_EQUAL and pass operation 2 becomes GL_REPLACE, as the checks below
    // show.
    stencil.front.comparison = 3;
    stencil.front.passOp = 2;
    Layer().SetStencilState(&stencil, 7);
    Record();
    Layer().SetStencilState(&stencil, 7);
    EXPECT_EQ(0u, recorder.Count());
    // Only the reference changes, yet both faces are sent again, because glStencilFuncSeparate
    // takes the reference together with the comparison. The back face was left at its default and
    // comes out as GL_ALWAYS.
    Layer().SetStencilState(&stencil, 8);
    const std::vector<GLRecordedCall> funcs = recorder.CallsTo("glStencilFuncSeparate");
    ASSERT_EQ(2u, funcs.size());
    EXPECT_EQ(GL_FRONT, funcs[0].Int(0));
    EXPECT_EQ(GL_EQUAL, funcs[0].Int(1));
    EXPECT_EQ(8, funcs[0].Int(2));
    EXPECT_EQ(GL_ALWAYS, funcs[1].Int(1));
    recorder.Detach();
    EXPECT_EQ(GL_TRUE, Layer().Api().glIsEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(GL_REPLACE, Layer().GetInteger(GL_STENCIL_PASS_DEPTH_PASS));
}

TEST_F(GLStateCache, IndicesOutsideTheMirrorAreRefused)
{
    LogCapture log;
    Record();
    // Every call here passes an index the layer does not track, including a negative one and
    // kGLCapCount. Each must be refused with one log entry, five in all, and leave GL untouched.
    Layer().BindUniformBuffer(64, 1);
    Layer().BindShaderStorageBuffer(-1, 1);
    Layer().BindTextureOnUnit(32, 1, 2);
    Layer().SetVertexAttrib(15, 1, 0, 4, 0, 0, 0);
    Layer().Enable(kGLCapCount);
    EXPECT_EQ(0u, recorder.Count()) << recorder.Describe();
    EXPECT_EQ(5u, log.Messages().size());
}
} // namespace
