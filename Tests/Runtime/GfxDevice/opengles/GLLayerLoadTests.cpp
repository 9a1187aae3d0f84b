// Loading the entry-point table, extension queries, the context record and
// GL error reporting, against Mesa's OpenGL ES driver.
#include <cstring>
#include <set>
#include <string>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorderGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsContextGLES.h"
#include "Tests/common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/GLTestSupport.h"

namespace
{
using GLLayerLoad = GLTest;

// Slots that the table counts as core although OpenGL ES has no such functions. A name listed here
// turns the next test's expectation for its slot from filled to null.
const std::set<std::string> kDesktopOnlyNames = {"glDrawBuffer", "glPolygonMode", "glClearDepth"};

TEST_F(GLLayerLoad, EveryCoreSlotIsFilledAndDesktopOnlyOnesStayEmpty)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    for (int slot = 0; slot < kGLSlotCount; ++slot)
    {
        // Extension slots are filled only under conditions, which the next test checks one by one.
        if (!IsCoreGLSlot(slot))
            continue;
        const std::string name = GetGLSlotName(slot);
        if (kDesktopOnlyNames.count(name) != 0)
            EXPECT_EQ(nullptr, GetGLSlot(gl.layer.Api(), slot)) << name;
        else
            EXPECT_NE(nullptr, GetGLSlot(gl.layer.Api(), slot)) << name;
    }
}

TEST_F(GLLayerLoad, ExtensionEntryPointsLoadOnlyWhenTheDriverAdvertisesThem)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    const std::string advertised = gl.layer.GetExtensionString();
    struct Case
    {
        // Name of the table slot and name the driver exports. They can differ: slot glBlendBarrier
        // is filled from glBlendBarrierKHR, so the extension is looked up by driverName and the
        // table is searched by slot.
        const char* slot;
        const char* driverName;
    };
    const Case cases[] = {
        {"glFramebufferTexture2DMultisampleEXT", "glFramebufferTexture2DMultisampleEXT"},
        {"glResolveMultisampleFramebufferAPPLE", "glResolveMultisampleFramebufferAPPLE"},
        {"glDebugMessageControl", "glDebugMessageControlKHR"},
        {"glObjectLabel", "glObjectLabelKHR"},
        {"glPushGroupMarkerEXT", "glPushGroupMarkerEXT"},
        {"glLabelObjectEXT", "glLabelObjectEXT"},
        {"glGetObjectLabelEXT", "glGetObjectLabelEXT"},
        {"glTexPageCommitment", "glTexPageCommitmentEXT"},
        {"glBlendBarrier", "glBlendBarrierKHR"},
    };
    for (const Case& c : cases)
    {
        const char* extension = GetGLEntryPointExtension(c.driverName);
        ASSERT_NE(nullptr, extension) << c.driverName;
        // Stays -1 when no slot carries the name, so the assertion after the search stops the test
        // before GetGLSlot gets a bad index.
        int slot = -1;
        for (int i = 0; i < kGLSlotCount; ++i)
            if (std::strcmp(GetGLSlotName(i), c.slot) == 0)
                slot = i;
        ASSERT_GE(slot, 0) << c.slot;
        const bool present = ExtensionListContains(advertised.c_str() + 1, extension);
        // Equality checks both directions: an advertised extension with an empty slot fails, and
        // so does a filled slot whose extension is not advertised.
        EXPECT_EQ(present, GetGLSlot(gl.layer.Api(), slot) != nullptr) << c.slot << " (" << extension << ")";
    }
    // The multisample renderbuffer entry stays the core one: the driver does
    // not advertise multisampled render-to-texture, whose EXT entry would
    // otherwise replace it.
    EXPECT_FALSE(ExtensionListContains(advertised.c_str() + 1, "GL_EXT_multisampled_render_to_texture"));
    // A null check could not tell which entry won the slot, so the address itself is compared with
    // the one core lookup returns.
    EXPECT_EQ(GetGLProcAddress("glRenderbufferStorageMultisample", kGfxLevelES3),
              reinterpret_cast<void*>(gl.layer.Api().glRenderbufferStorageMultisample));
    // Mesa advertises these, so their entries must be real.
    EXPECT_NE(nullptr, gl.layer.Api().glLabelObjectEXT);
    EXPECT_NE(nullptr, gl.layer.Api().glDebugMessageInsert);
}

TEST_F(GLLayerLoad, CoreLookupFindsNothingForUnknownNames)
{
    EXPECT_NE(nullptr, GetGLProcAddress("glClear", kGfxLevelES3));
    EXPECT_EQ(nullptr, GetGLProcAddress("glTotallyBogusFunctionXYZ", kGfxLevelES3));
    // A real entry point, but one that belongs to an extension: core lookup must not return it,
    // and the next line names the extension that owns it.
    EXPECT_EQ(nullptr, GetGLProcAddress("glLabelObjectEXT", kGfxLevelES3));
    EXPECT_STREQ("GL_EXT_debug_label", GetGLEntryPointExtension("glLabelObjectEXT"));
    EXPECT_EQ(nullptr, GetGLEntryPointExtension("glTotallyBogusFunctionEXT"));
}

TEST_F(GLLayerLoad, QueryExtensionMatchesWholeNamesAndObeysNoExtensions)
{
    for (int level : {kGfxLevelES2, kGfxLevelES3})
    {
        TestGLLayer gl(level);
        ASSERT_TRUE(gl.initialized);
        EXPECT_TRUE(gl.layer.QueryExtension("GL_EXT_texture_filter_anisotropic")) << level;
        // This is a prefix of the extension found just above, so a plain substring search would
        // wrongly accept it.
        EXPECT_FALSE(gl.layer.QueryExtension("GL_EXT_texture_filter")) << level;
        // The layer is already initialised when the switch arrives, so the false result below
        // shows that the switch is consulted on each query, not just during Init. It goes out of
        // scope with the loop pass, and the next level starts without it.
        ScopedCommandLine noExtensions({"-no-extensions"});
        EXPECT_FALSE(gl.layer.QueryExtension("GL_EXT_texture_filter_anisotropic")) << level;
    }
}

TEST_F(GLLayerLoad, NoExtensionsSkipsConditionalFallbacksButNotUnconditionalOnes)
{
    // Must come before the layer is built, because Init fills the table and the caps in
    // TestGLLayer's constructor.
    ScopedCommandLine noExtensions({"-no-extensions"});
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    EXPECT_EQ(nullptr, gl.layer.Api().glBlendBarrier);     // conditional on an extension
    EXPECT_NE(nullptr, gl.layer.Api().glLabelObjectEXT);   // unconditional row
    EXPECT_NE(nullptr, gl.layer.Api().glDebugMessageControl); // conditional on the level only
    // With the extension ignored, the anisotropy limit stays at 1.
    EXPECT_EQ(1, gl.caps.maxAnisoLevel);
}

TEST(GLExtensionList, WholeNameMatch)
{
    struct Case
    {
        const char* list;
        const char* name;
        bool expected;
    };
    // In the first row the search hits GL_A inside GL_A_long at offset 0, rejects it because no
    // separator follows, and must go on to the whole name at offset 10. The row with xGL_A and
    // GL_A_ spoils the match once on each side. A null list and an empty name both give false.
    const Case cases[] = {
        {"GL_A_long GL_A", "GL_A", true},
        {"GL_A_long GL_B", "GL_A", false},
        {"GL_A", "GL_A", true},
        {"GL_B GL_A GL_C", "GL_A", true},
        {"xGL_A GL_A_", "GL_A", false},
        {"", "GL_A", false},
        {nullptr, "GL_A", false},
        {"GL_A", "", false},
    };
    // A null list is printed as text because a null char pointer must not be streamed.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ExtensionListContains(c.list, c.name)) << (c.list ? c.list : "(null)") << " / " << c.name;
}

// File-level because glGetError takes no argument through which the fake could be handed its
// queue.
std::vector<GLenum> s_PendingErrors;

// Hands out one queued error per call, oldest first, and GL_NO_ERROR once the queue is empty, so a
// caller can drain it as it would the real function.
GLenum GL_APIENTRY FakeGetError()
{
    if (s_PendingErrors.empty())
        return GL_NO_ERROR;
    const GLenum error = s_PendingErrors.front();
    s_PendingErrors.erase(s_PendingErrors.begin());
    return error;
}

TEST_F(GLLayerLoad, CheckErrorReportsElevenErrorsThenStops)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    gl.layer.MutableApi().glGetError = &FakeGetError;
    // One error more than the eleven that get reported. Entries 1 and 2 are changed so that the
    // first three reports cover a known enum, out of memory (0x505) and a code with no text of its
    // own.
    s_PendingErrors.assign(12, GL_INVALID_ENUM);
    s_PendingErrors[1] = 0x505;
    s_PendingErrors[2] = 0x9999;

    LogCapture log;
    ConsoleCapture console;
    EXPECT_FALSE(gl.layer.CheckError("PLUGIN", "file.cpp", 7));
    EXPECT_EQ(11u, log.Messages().size());
    for (const CapturedLog& message : log.Messages())
        EXPECT_EQ(kLogModeAssert, message.mode);
    EXPECT_EQ("PLUGIN: GL_INVALID_ENUM: enum argument out of range", log.Messages()[0].message);
    EXPECT_EQ("PLUGIN: GL_OUT_OF_MEMORY: Not enough memory left to execute command", log.Messages()[1].message);
    EXPECT_EQ("PLUGIN: Unknown error", log.Messages()[2].message);
    const std::string exceeds = "GLES: error count exceeds 10, stop reporting errors\n";
    // Guards the subtraction below: with shorter text the unsigned difference would wrap and
    // substr would throw. Only the tail is compared, so earlier output does not matter.
    ASSERT_GE(console.Text().size(), exceeds.size());
    EXPECT_EQ(exceeds, console.Text().substr(console.Text().size() - exceeds.size())) << "printed after the last report";
    EXPECT_EQ(1u, s_PendingErrors.size()) << "the twelfth error stays pending";

    log.Clear();
    s_PendingErrors.clear();
    // With the queue empty the check returns true and logs nothing. The null prefix matters in the
    // next call, where the message starts directly with the error name instead of "PLUGIN: ".
    EXPECT_TRUE(gl.layer.CheckError(nullptr, "file.cpp", 8));
    EXPECT_TRUE(log.Messages().empty());
    s_PendingErrors.assign(1, GL_INVALID_VALUE);
    EXPECT_FALSE(gl.layer.CheckError(nullptr, "file.cpp", 9));
    ASSERT_EQ(1u, log.Messages().size());
    EXPECT_EQ("GL_INVALID_VALUE: Numeric argument out of range", log.Messages()[0].message);
    s_PendingErrors.clear();
}

TEST_F(GLLayerLoad, InitLeavesNoGLErrorBehind)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    EXPECT_TRUE(TakeGLErrors(gl.layer).empty());
}

TEST_F(GLLayerLoad, ContextRecordRefusesTheNoContextMarker)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    const GLNativeContext context = gl.layer.GetContext();
    EXPECT_EQ(GetCurrentGraphicsContext(), context);
    // A refused value must leave the record as it was, which the next line confirms.
    EXPECT_FALSE(gl.layer.SetContext(kGLNoNativeContext));
    EXPECT_EQ(context, gl.layer.GetContext());
    EXPECT_TRUE(gl.layer.SetContext(0x1234));
    EXPECT_EQ(0x1234u, gl.layer.GetContext());
}

TEST_F(GLLayerLoad, InitWithoutACurrentContextFailsWithAnError)
{
    // The context is shared by the whole test run, so it is released only for the inner block and
    // made current again after the layer is gone.
    ReleaseCurrentGraphicsContext();
    {
        LogCapture log;
        GraphicsCaps caps;
        InitGraphicsCapsDefaults(caps);
        // Built by hand because TestGLLayer captures the log around its own Init, while this test
        // needs to read the error.
        GLLayerGLES layer;
        EXPECT_FALSE(layer.Init(kGfxLevelES3, caps));
        EXPECT_TRUE(log.Contains("no GL context is current"));
        EXPECT_EQ(nullptr, GLLayerGLES::GetCurrent());
    }
    // Reached even when a check above fails, since EXPECT does not leave the function. Without it
    // the later tests would run with no context.
    ASSERT_TRUE(ActivateGraphicsContext());
}

TEST_F(GLLayerLoad, SubmitOfAnUnknownKindMakesNoCall)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    GLCallRecorder recorder;
    recorder.Attach(gl.layer);
    // Kind 2 is not a known one and must fall through without a GL call, while kind 0 below issues
    // a single glFlush.
    gl.layer.Submit(2);
    EXPECT_EQ(0u, recorder.Count());
    gl.layer.Submit(0);
    EXPECT_EQ(1u, recorder.Count("glFlush"));
}

TEST_F(GLLayerLoad, ObjectLabelsUseTheExtensionEntry)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    ASSERT_TRUE(gl.caps.gles.hasDebugLabel);
    GLuint buffer = gl.layer.CreateBuffer(kGLBufferArray, 16, nullptr, GL_STATIC_DRAW);
    gl.layer.SetObjectLabel(0, buffer, 0, "vertices"); // 0: NUL-terminated for the EXT entry
    char label[32] = {};
    GLsizei length = 0;
    gl.layer.GetObjectLabel(0, buffer, sizeof(label), &length, label);
    EXPECT_STREQ("vertices", label);
    // The reported length leaves out the terminator: "vertices" has 8 letters.
    EXPECT_EQ(8, length);
    gl.layer.DeleteBuffer(buffer);
    EXPECT_TRUE(TakeGLErrors(gl.layer).empty());
}
} // namespace
