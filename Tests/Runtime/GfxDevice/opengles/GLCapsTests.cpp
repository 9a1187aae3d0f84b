// Capabilities of the OpenGL ES layer on Mesa llvmpipe, and the level,
// version and vendor rules they are derived with.
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Tests/common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/GLTestSupport.h"

namespace
{
using GLCaps = GLTest;

// Checks what capability detection derives from a GL context: first on real Mesa contexts, with
// command-line switches and a forced driver version varied, then through the bare rules for levels
// and version strings. A context test starts from default capabilities, lets the layer's Init
// settle a level and fill them in, and compares the result and the console text. The vendor test
// swaps the layer's glGetString for one that names another renderer and runs detection again.
// Switches and console captures have to be in place before Init, which reads the former and prints
// to the latter.
TEST_F(GLCaps, ES3ContextOnLlvmpipe)
{
    GraphicsCaps caps;
    InitGraphicsCapsDefaults(caps);
    GLLayerGLES layer;
    ConsoleCapture console;
    ASSERT_TRUE(layer.Init(kGfxLevelES3, caps));

    EXPECT_EQ(kGfxLevelES3, caps.contextLevel);
    EXPECT_EQ(40, caps.shaderLevel);
    EXPECT_EQ(3, caps.glMajorVersion);
    EXPECT_EQ(32, caps.maxTexUnits);
    EXPECT_EQ(32, caps.gles.maxTextureUnits);
    EXPECT_EQ(15, caps.gles.maxAttributes);
    EXPECT_EQ(64, caps.gles.maxUniformBufferBindings);
    EXPECT_EQ(4, caps.gles.maxSamples);
    EXPECT_EQ(1, caps.gles.maxTransformFeedbackBuffers);
    ASSERT_EQ(1, caps.glslProgramKindCount);
    // Program kind 4 goes with an ES 3 context and 5 with ES 2, as the level test below also
    // expects.
    EXPECT_EQ(4, caps.glslProgramKinds[0]);
    for (int format = 48; format <= 59; ++format)
        EXPECT_EQ(1, caps.supportsTextureFormat[format]) << "ASTC format " << format;
    for (int format = 41; format <= 47; ++format)
        EXPECT_EQ(1, caps.supportsTextureFormat[format]) << "ETC2/EAC format " << format;
    EXPECT_EQ(0, caps.supportsTextureFormat[30]) << "no PVRTC on Mesa";
    EXPECT_TRUE(caps.gles.hasAnisoFilter);
    EXPECT_GT(caps.maxAnisoLevel, 1);
    EXPECT_TRUE(caps.gles.hasSRGB);
    EXPECT_TRUE(caps.gles.hasCopyImage);
    EXPECT_TRUE(caps.gles.hasBlitFramebuffer);
    EXPECT_TRUE(caps.gles.hasReadDrawFramebuffer);
    EXPECT_FALSE(caps.gles.hasComputeShader) << "compute starts at level 3";
    // True on llvmpipe too: the flag is set whatever the renderer string says, so it does not
    // identify the GPU, and isPowerVROrMali is true along with it.
    EXPECT_TRUE(caps.gles.isPowerVR);
    EXPECT_TRUE(caps.gles.isPowerVROrMali);
    EXPECT_FALSE(caps.gles.isAdrenoFamily);
    EXPECT_TRUE(caps.hasSeparateAlphaBlend);
    EXPECT_TRUE(caps.hasBlendSubtract);
    EXPECT_TRUE(caps.hasBlendMinMax);
    EXPECT_FALSE(caps.hasSeparateMRTBlend) << "per-target blending starts at desktop 4.0";
    EXPECT_FALSE(caps.hasBlendLogicOps);
    EXPECT_EQ(2, caps.gles.swizzleLevel);
    EXPECT_EQ(1, caps.supportsRenderTextureFormat[0]);
    EXPECT_EQ(1, caps.supportsRenderTextureFormat[2]) << "half-float colour buffers render";
    EXPECT_EQ(1, caps.supportsRenderTextureFormat[11]) << "float colour buffers render";
    EXPECT_EQ(0, caps.supportsRenderTextureFormat[21]) << "format 21 has no row";
    EXPECT_EQ(0, caps.supportsRenderTextureFormat[30]);

    const std::string& text = console.Text();
    EXPECT_NE(std::string::npos, text.find("Renderer: llvmpipe (")) << text.substr(0, 200);
    EXPECT_NE(std::string::npos, text.find("Vendor:   "));
    EXPECT_NE(std::string::npos, text.find("Version:  OpenGL ES 3"));
    EXPECT_NE(std::string::npos, text.find("GLES:     3\n"));
    EXPECT_EQ(std::string::npos, text.find("GL_EXT_texture_filter_anisotropic")) << "the extension list waits for -verbose";
    EXPECT_EQ("Mesa", caps.driverVersionString);
}

TEST_F(GLCaps, TheVerboseSwitchPrintsTheExtensionList)
{
    ScopedCommandLine verbose({"-verbose"});
    GraphicsCaps caps;
    InitGraphicsCapsDefaults(caps);
    GLLayerGLES layer;
    ConsoleCapture console;
    ASSERT_TRUE(layer.Init(kGfxLevelES3, caps));
    // The name is absent from the same output in the test above, so its presence here is the
    // switch's doing.
    EXPECT_NE(std::string::npos, console.Text().find(" GL_EXT_texture_filter_anisotropic")) << console.Text().substr(0, 400);
}

TEST_F(GLCaps, ForceClampedDropsExtensionsButKeepsWhatES3Guarantees)
{
    // Constructed ahead of the layer because the layer's initialization reads the switch.
    ScopedCommandLine clamped({"-force-clamped"});
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    const GraphicsCaps& caps = gl.caps;
    EXPECT_TRUE(caps.gles.forceClamped);
    EXPECT_FALSE(caps.gles.hasAnisoFilter);
    EXPECT_EQ(1, caps.maxAnisoLevel);
    EXPECT_FALSE(caps.gles.hasSRGBDecode);
    EXPECT_FALSE(caps.gles.hasAdvancedBlend);
    // ASTC is reached through an extension here and is lost with it, whereas ETC2 is core in ES
    // 3.0 and remains, as format 45 shows.
    for (int format = 48; format <= 59; ++format)
        EXPECT_EQ(0, caps.supportsTextureFormat[format]) << "ASTC format " << format;
    EXPECT_TRUE(caps.gles.hasSRGB);
    EXPECT_TRUE(caps.gles.hasCopyBuffer);
    EXPECT_TRUE(caps.gles.hasUniformBuffer);
    EXPECT_TRUE(caps.gles.hasInstancing);
    EXPECT_TRUE(caps.gles.hasMultisample);
    EXPECT_EQ(1, caps.supportsTextureFormat[45]) << "ETC2 is part of ES 3.0";
}

// Runs in every configuration of the test: without a forced version (a
// 3.2 driver), and, registered separately, with MESA_GLES_VERSION_OVERRIDE
// at 3.0 and at 2.0.
TEST_F(GLCaps, LevelFollowsTheDriverVersion)
{
    const char* forced = std::getenv("MESA_GLES_VERSION_OVERRIDE");
    const std::string version = forced != nullptr ? forced : "";
    struct Case
    {
        int requested;
        int expected;
    };
    std::vector<Case> cases;
    // rfind with position 0 is a prefix test. Under 2.x just ES 2 is requested; under 3.0 a 3.1
    // request must come down to ES 3; otherwise each request is met as it stands.
    if (version.rfind("2", 0) == 0)
        cases = {{kGfxLevelES2, kGfxLevelES2}};
    else if (version.rfind("3.0", 0) == 0)
        cases = {{kGfxLevelES31, kGfxLevelES3}, {kGfxLevelES3, kGfxLevelES3}};
    else
        cases = {{kGfxLevelES3, kGfxLevelES3}, {kGfxLevelES31, kGfxLevelES31}, {kGfxLevelES31AEP, kGfxLevelES31AEP}};

    for (const Case& c : cases)
    {
        // Each case starts from default capabilities and a new layer, so nothing derived for one
        // level carries over to the next.
        GraphicsCaps caps;
        InitGraphicsCapsDefaults(caps);
        GLLayerGLES layer;
        ConsoleCapture console;
        ASSERT_TRUE(layer.Init(c.requested, caps));
        EXPECT_EQ(c.expected, caps.contextLevel) << "requested " << c.requested << " on " << version;
        EXPECT_EQ(GLESShaderLevelForContextLevel(c.expected), caps.shaderLevel);
        const bool es2 = c.expected == kGfxLevelES2;
        EXPECT_NE(std::string::npos, console.Text().find(es2 ? "GLES:     2\n" : "GLES:     3\n")) << version;
        ASSERT_GE(caps.glslProgramKindCount, 1);
        EXPECT_EQ(es2 ? 5 : 4, caps.glslProgramKinds[0]);
        EXPECT_TRUE(layer.QueryExtension("GL_EXT_texture_filter_anisotropic"));
    }
}

TEST(GLCapsRules, LevelSettling)
{
    struct Case
    {
        int requested, major, minor, expected;
    };
    // The request is a ceiling that the driver's version can lower: ES 3.1 on 3.0 settles at ES 3,
    // while ES 3 on 3.1 stays there. Desktop requests drop to the level matching the version, 4.5
    // on 4.1 giving 4.1, but a 3.1 driver still gives core 3.2, the lowest core result in the
    // table.
    const Case cases[] = {
        {kGfxLevelES3, 3, 0, kGfxLevelES3},     {kGfxLevelES3, 3, 1, kGfxLevelES3},
        {kGfxLevelES31, 3, 0, kGfxLevelES3},    {kGfxLevelES31, 3, 1, kGfxLevelES31},
        {kGfxLevelES3, 2, 0, kGfxLevelES2},     {kGfxLevelES2, 3, 2, kGfxLevelES2},
        {kGfxLevelCore45, 3, 1, kGfxLevelCore32}, {kGfxLevelCore45, 3, 3, kGfxLevelCore33},
        {kGfxLevelCore45, 4, 1, kGfxLevelCore41}, {kGfxLevelCore33, 4, 5, kGfxLevelCore33},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, SettleGLESContextLevel(c.requested, c.major, c.minor))
            << c.requested << " on " << c.major << "." << c.minor;
}

TEST(GLCapsRules, VersionString)
{
    struct Case
    {
        const char* text;
        int glesMajor;
        const char* driver;
        const char* display;
    };
    // A string that begins with OpenGL ES is displayed unchanged and yields its major version.
    // Others get "OpenGL " put in front and major 0. The driver is the library's name without its
    // version, or n/a if the string names none. A null pointer is accepted and leaves nothing
    // after the prefix.
    const Case cases[] = {
        {"OpenGL ES 2.0", 2, "n/a", "OpenGL ES 2.0"},
        {"OpenGL ES 3.2 Mesa 22.3.6", 3, "Mesa", "OpenGL ES 3.2 Mesa 22.3.6"},
        {"4.5 (Core Profile) Mesa 22.3.6", 0, "Mesa", "OpenGL 4.5 (Core Profile) Mesa 22.3.6"},
        {"", 0, "n/a", "OpenGL "},
        {nullptr, 0, "n/a", "OpenGL "},
    };
    for (const Case& c : cases)
    {
        const GLVersionStringInfo info = ParseGLVersionString(c.text);
        EXPECT_EQ(c.glesMajor, info.glesMajorVersion) << (c.text ? c.text : "(null)");
        EXPECT_EQ(c.driver, info.driverLibrary);
        EXPECT_EQ(c.display, info.displayVersion);
    }
}

// The replacement is installed as a plain function pointer and cannot carry state, so the driver's
// own entry point and the faked name live in variables the test sets.
PFNGLGETSTRINGPROC s_RealGetString = nullptr;
const char* s_Renderer = nullptr;

const GLubyte* GL_APIENTRY RendererGetString(GLenum name)
{
    if (name == GL_RENDERER)
        return reinterpret_cast<const GLubyte*>(s_Renderer);
    // Everything but the renderer name still comes from the driver, so version and vendor stay
    // real while the GPU model changes.
    return s_RealGetString(name);
}

TEST_F(GLCaps, VendorFlagsComeFromTheRendererString)
{
    struct Case
    {
        const char* renderer;
        bool mali, adreno, lowEnd;
    };
    // The model counts as well as the vendor: Adreno 205 is low-end and 330 is not, though both
    // set the Adreno flags.
    const Case cases[] = {
        {"Mali-400 MP", true, false, true},
        {"Adreno (TM) 330", false, true, false},
        {"Adreno (TM) 205", false, true, true},
    };
    TestGLLayer gl(kGfxLevelES2);
    ASSERT_TRUE(gl.initialized);
    // Saved ahead of the swap; afterwards the table holds the replacement, which would then call
    // itself.
    s_RealGetString = gl.layer.Api().glGetString;
    gl.layer.MutableApi().glGetString = &RendererGetString;
    for (const Case& c : cases)
    {
        s_Renderer = c.renderer;
        // Clears the flags of the previous case, so that a Mali flag cannot show up in an Adreno
        // case.
        gl.caps.gles = GraphicsCapsGLES();
        LogCapture quiet;
        EXPECT_EQ(kGfxLevelES2, InitGLESCaps(gl.layer, gl.caps, kGfxLevelES2));
        const GraphicsCapsGLES& flags = gl.caps.gles;
        EXPECT_EQ(c.mali, flags.isMali) << c.renderer;
        EXPECT_EQ(c.adreno, flags.isAdreno) << c.renderer;
        EXPECT_EQ(c.adreno, flags.isAdrenoFamily) << c.renderer;
        EXPECT_EQ(c.lowEnd, flags.isLowEndGPU) << c.renderer;
        EXPECT_TRUE(flags.isPowerVR) << "set whatever the renderer says";
        EXPECT_TRUE(flags.isPowerVROrMali) << c.renderer;
        EXPECT_EQ(c.mali, flags.useSingleBufferTarget) << c.renderer;
        // OpenGL ES 2.0 itself has separate alpha blending and the subtract
        // equations; min and max come with GL_EXT_blend_minmax.
        EXPECT_TRUE(gl.caps.hasSeparateAlphaBlend);
        EXPECT_TRUE(gl.caps.hasBlendSubtract);
        // Compared with the driver's own answer because the extension is optional in ES 2.0.
        EXPECT_EQ(gl.layer.QueryExtension("GL_EXT_blend_minmax"), gl.caps.hasBlendMinMax);
        EXPECT_FALSE(gl.caps.hasSeparateMRTBlend);
    }
    // The checks in the loop are non-fatal, so this line is reached even when one fails, and the
    // layer has its real entry point back before it is destroyed.
    gl.layer.MutableApi().glGetString = s_RealGetString;
}
} // namespace
