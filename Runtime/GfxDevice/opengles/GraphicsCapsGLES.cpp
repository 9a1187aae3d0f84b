/*
 * Works out what the current OpenGL or OpenGL ES context can do and records it in GraphicsCaps,
 * partly in its general fields and partly in the nested gles record. InitGLESCaps comes first: it
 * settles the context level, reads the driver strings, and derives flags, limits and texture
 * formats from level, extensions and GPU name. InitGLESRenderTextureCaps must follow, because it
 * starts from the stored level and flags and then tries colour formats on a real framebuffer
 * through ProbeRenderTextureFormat. Many flags are inputs to later ones, so the order of the
 * assignments matters. The functions that query GL need a current context.
 */
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsContextGLES.h"
#include "Runtime/player/application/DeviceQueries.h"

namespace
{
bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The version numbers a version string starts its numeric word with
// ("OpenGL ES 3.2 Mesa" or "4.5 (Core Profile)"): a fallback for drivers
// that answer no GL_MAJOR_VERSION.
void VersionFromString(const char* version, int& major, int& minor)
{
    // With no string, or with no word that starts with a digit, both outputs keep the values the
    // caller passed in.
    if (version == nullptr)
        return;
    std::istringstream words(version);
    std::string word;
    while (words >> word)
    {
        if (word.empty() || word[0] < '0' || word[0] > '9')
            continue;
        // atoi stops at the first character that is not a digit, so "3.2" gives 3 here and the
        // text after the dot gives 2. A word without a dot has minor version 0.
        major = std::atoi(word.c_str());
        const size_t dot = word.find('.');
        minor = dot != std::string::npos ? std::atoi(word.c_str() + dot + 1) : 0;
        return;
    }
}

// Bundles the layer with the "force-clamped" switch so that each capability test chooses whether
// the switch applies to it. It keeps a reference to the layer and a copy of the switch, so it is
// built after the switch is read and used only while the layer lives.
struct CapsQuery
{
    GLLayerGLES& api;
    bool clamped;
    bool Has(const char* name) const { return api.QueryExtension(name); }
    // An extension test that "force-clamped" switches off.
    bool Unclamped(const char* name) const { return !clamped && api.QueryExtension(name); }
};
} // namespace

// Lowers the requested level to what the reported GL version supports and never raises it. Levels
// are ordered numbers, so the smaller of request and support is the answer. For a version the
// branches do not single out, the support value is kGfxLevelCore45, which leaves the request as it
// is.
int SettleGLESContextLevel(int requestedLevel, int glMajor, int glMinor)
{
    // An ES 2 request is kept even when the driver reports a newer version; the rest of the setup
    // then treats the context as ES 2.
    if (requestedLevel == kGfxLevelES2)
        return kGfxLevelES2;
    int supported;
    if (IsGfxLevelCore(requestedLevel))
    {
        // Desktop 4.x levels are consecutive from 7, so version 4.3 supports level 10 and a
        // request for level 12 comes back as 10. A minor version beyond the known levels does no
        // harm, since the final minimum cannot exceed the request.
        if (glMajor == 4)
            supported = 7 + glMinor;
        else if (glMajor == 3)
            supported = glMinor < 3 ? kGfxLevelCore32 : kGfxLevelCore33;
        else
            supported = kGfxLevelCore45;
    }
    else if (glMajor == 2)
        supported = kGfxLevelES2;
    else if (glMajor == 3 && glMinor == 0)
        supported = kGfxLevelES3;
    else
        supported = kGfxLevelCore45;
    return std::min(requestedLevel, supported);
}

// Several context levels share one shader level: desktop 3.2 to 4.0 get the same 40 as ES 3.0, and
// 4.1 and 4.2 share 41. Levels not named in the switch, such as the desktop ones after 4.2, get
// 50.
int GLESShaderLevelForContextLevel(int level)
{
    switch (level)
    {
        case kGfxLevelES2: return 30;
        case kGfxLevelES3: return 40;
        case kGfxLevelES31:
        case kGfxLevelES31AEP: return 50;
        case kGfxLevelCore32:
        case kGfxLevelCore33:
        case kGfxLevelCore40: return 40;
        case kGfxLevelCore41:
        case kGfxLevelCore42: return 41;
        default: return 50;
    }
}

// Splits the version string at white space and reads fields by position. "OpenGL ES 3.2 Mesa"
// gives major version 3 and driver library "Mesa". "4.5 (Core Profile)" has only three words and
// no "OpenGL" in front, so the library keeps its initial value and the display text becomes
// "OpenGL 4.5 (Core Profile)". A null string is handled as an empty one.
GLVersionStringInfo ParseGLVersionString(const char* version)
{
    GLVersionStringInfo info;
    const std::string text = version != nullptr ? version : "";
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;)
        words.push_back(word);
    if (words.size() >= 3 && words[0] == "OpenGL" && words[1] == "ES")
        info.glesMajorVersion = std::atoi(words[2].c_str());
    if (words.size() >= 4)
        info.driverLibrary = words[3];
    info.displayVersion = (!words.empty() && words[0] == "OpenGL") ? text : "OpenGL " + text;
    return info;
}

// Fills the caps in a fixed sequence: reset, version and level, strings, GPU family, extension
// flags, general caps, limits, formats, program kinds. Returns the settled level, which can be
// lower than the one passed in, and stores the same value in caps.contextLevel for
// InitGLESRenderTextureCaps.
int InitGLESCaps(GLLayerGLES& api, GraphicsCaps& caps, int level)
{
    // 1: this record is the one the GL code reads; start from nothing.
    caps.gles = GraphicsCapsGLES();
    GraphicsCapsGLES& gl = caps.gles;
    caps.glMajorVersion = 0;
    caps.glMinorVersion = 0;
    // Later code writes only some of the format entries, and a few only when a condition holds, so
    // the clear is what makes an unmentioned format read as unsupported, also when the caps are
    // filled a second time.
    std::memset(caps.supportsTextureFormat, 0, sizeof(caps.supportsTextureFormat));
    std::memset(caps.supportsRenderTextureFormat, 0, sizeof(caps.supportsRenderTextureFormat));
    caps.glslProgramKindCount = 0;

    // 2
    if (level == kGfxLevelES2)
    {
        // GL_MAJOR_VERSION and GL_MINOR_VERSION do not exist in OpenGL ES 2.0, and asking for them
        // would raise a GL error, so the version is set by hand.
        caps.glMajorVersion = 2;
        caps.glMinorVersion = 0;
    }
    else
    {
        caps.glMajorVersion = api.GetInteger(GL_MAJOR_VERSION);
        caps.glMinorVersion = api.GetInteger(GL_MINOR_VERSION);
        // A major version of 0 means the driver gave no usable answer, so the numbers are taken
        // from the version string. If that fails too, both stay 0 and the requested level is not
        // lowered.
        if (caps.glMajorVersion == 0)
            VersionFromString(api.GetString(2), caps.glMajorVersion, caps.glMinorVersion);
    }
    // From here on level is the settled one. The between lambda below captures it by value, so
    // level must not change after that lambda is made.
    level = SettleGLESContextLevel(level, caps.glMajorVersion, caps.glMinorVersion);
    caps.contextLevel = level;
    const bool es = IsGfxLevelES(level);
    const bool es3 = IsGfxLevelES3(level);
    const bool desktop = IsGfxLevelCore(level);
    const bool level1 = level == kGfxLevelES2;
    const auto between = [level](int low, int high) { return level >= low && level <= high; };

    // 3
    caps.shaderLevel = GLESShaderLevelForContextLevel(level);
    caps.defaultChannels = 134;

    // 4
    const char* renderer = api.GetString(1);
    const char* vendor = api.GetString(0);
    const char* version = api.GetString(2);
    // Any of the three strings may be null, and building a std::string from a null pointer is
    // undefined, hence the empty text in its place.
    caps.rendererString = renderer != nullptr ? renderer : "";
    caps.vendorString = vendor != nullptr ? vendor : "";
    const GLVersionStringInfo versionInfo = ParseGLVersionString(version);
    caps.versionString = versionInfo.displayVersion;
    caps.driverVersionString = versionInfo.driverLibrary;
    // This number comes from the version string and can differ from caps.glMajorVersion: on an ES
    // 3 driver run at the ES 2 level it is 3 while the other is 2. The texture storage test below
    // relies on that difference.
    gl.glesMajorVersion = versionInfo.glesMajorVersion;

    // 5
    const std::string& r = caps.rendererString;
    // The GPU family is found by case-sensitive search in the renderer string, except for Vivante,
    // which is looked up in the vendor string. Later flags use these results to leave out features
    // on certain families, so they must be set first.
    gl.isMali = Contains(r, "Mali");
    gl.isAdreno = Contains(r, "Adreno");
    gl.isTegra = Contains(r, "Tegra");
    gl.isIntel = Contains(r, "Intel");
    gl.isNvidia = Contains(r, "NVIDIA");
    gl.isAMD = Contains(r, "AMD") || Contains(r, "ATI");
    gl.isVivante = Contains(caps.vendorString, "Vivante");
    // The names are matched as substrings, so "Adreno (TM) 2" covers every renderer whose model
    // number starts with 2. Above the ES 2 level the list is not consulted and the flag keeps its
    // reset value.
    if (level1)
        for (const char* lowEnd : {"Mali-200", "Mali-300", "Mali-400", "Mali-450", "Mali-470", "PowerVR SGX", "Adreno (TM) 2",
                                   "Tegra 3", "Tegra 4", "Vivante GC1000", "VideoCore IV", "Bluestacks"})
            gl.isLowEndGPU = gl.isLowEndGPU || Contains(r, lowEnd);
    gl.isPowerVR = true;
    gl.isAdrenoFamily = gl.isAdreno;
    gl.isPowerVROrMali = gl.isPowerVR || gl.isMali;

    // 6
    caps.videoMemoryMB = static_cast<float>(GetGraphicsMemoryEstimateMB());
    gl.hasStereo = desktop && api.GetInteger(0x0C33) == 1; // GL_STEREO, unknown to OpenGL ES
    gl.deviceDataSet = QueryDeviceGeneration() > 17 ? 1 : 0;

    // 7
    gl.forceClamped = HasCommandLineArgument("force-clamped");
    const CapsQuery q = {api, gl.forceClamped};

    gl.hasDebugLabel = q.Has("GL_EXT_debug_label");
    gl.hasDebugOutput = false;
    gl.hasDebugKHR = false;
    gl.hasNVNonLinearDepth = q.Unclamped("GL_NV_depth_nonlinear");
    gl.hasNVCoverageSample = q.Unclamped("GL_NV_coverage_sample");
    // Levels 10 to 12 are desktop 4.3 to 4.5, and 3 and 4 are ES 3.1 without and with the
    // extension pack; compute is core there. Elsewhere all three extensions are needed, since
    // compute shaders alone would have no images or storage buffers to write to.
    gl.hasComputeShader = between(10, 12) || between(3, 4) ||
                          (q.Unclamped("GL_ARB_compute_shader") && q.Has("GL_ARB_shader_image_load_store") &&
                           q.Has("GL_ARB_shader_storage_buffer_object"));
    gl.hasIndirectDraw = between(7, 12) || between(3, 4) || q.Unclamped("GL_ARB_draw_indirect");
    gl.hasDrawBaseVertex = desktop || q.Unclamped("GL_EXT_draw_elements_base_vertex") ||
                           q.Unclamped("GL_OES_draw_elements_base_vertex") || q.Unclamped("GL_ARB_draw_elements_base_vertex");

    // 8
    PrintConsole("Renderer: %s\n", caps.rendererString.c_str());
    PrintConsole("Vendor:   %s\n", caps.vendorString.c_str());
    PrintConsole("Version:  %s\n", caps.versionString.c_str());
    PrintConsole("GLES:     %d\n", gl.glesMajorVersion);
    // The extension list runs to several kilobytes: it is printed for the
    // "-verbose" switch only, a failure to read it always.
    const std::string extensions = api.GetExtensionString();
    if (extensions.empty())
        PrintConsole("glGetString(GL_EXTENSIONS) - failure\n");
    else if (HasCommandLineArgument("verbose"))
    {
        // One line per run of whole names: the console cuts longer lines at
        // a fixed length, which would split a name in two.
        const size_t limit = static_cast<size_t>(kConsoleLongTextPiece);
        // Breaks at the last space that still fitted, once the next space shows that the line has
        // grown past the limit. With a limit of 10, "GL_A GL_BB GL_CCC" is cut at index 10 into
        // "GL_A GL_BB" and "GL_CCC". A single name longer than the limit stays whole, because
        // there is no earlier space in its line.
        std::string lines = extensions;
        size_t lineStart = 0;
        size_t lastSpace = std::string::npos;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            if (lines[i] != ' ')
                continue;
            if (i - lineStart > limit && lastSpace != std::string::npos && lastSpace > lineStart)
            {
                lines[lastSpace] = '\n';
                lineStart = lastSpace + 1;
            }
            lastSpace = i;
        }
        // The last name has no space after it, so the loop never measures the line that ends with
        // it; the same test is made once more for that tail.
        if (lines.size() - lineStart > limit && lastSpace != std::string::npos && lastSpace > lineStart)
            lines[lastSpace] = '\n';
        PrintConsoleLongText(lines.c_str());
    }

    gl.hasCopyBuffer = desktop || es3 || q.Unclamped("GL_ARB_copy_buffer");
    // The copy-write target exists only where buffer copies do, so without them the array buffer
    // target has to serve.
    gl.fixedBufferTarget = gl.hasCopyBuffer ? kGLBufferCopyWrite : kGLBufferArray;
    gl.hasMultisampledRenderToTexture = q.Unclamped("GL_EXT_multisampled_render_to_texture") ||
                                        q.Unclamped("GL_IMG_multisampled_render_to_texture");
    // Provisional: the flag is withdrawn further down if the driver then reports a maximum of 0
    // samples.
    gl.hasMultisample = between(2, 12) ||
                        (level1 && (gl.hasMultisampledRenderToTexture || q.Unclamped("GL_ARB_framebuffer_object") ||
                                    q.Unclamped("GL_APPLE_framebuffer_multisample") ||
                                    (q.Unclamped("GL_NV_framebuffer_multisample") && q.Has("GL_NV_framebuffer_blit"))));
    gl.hasSRGBDecode = q.Unclamped("GL_EXT_texture_sRGB_decode");
    gl.hasSRGB = desktop || es3 || (q.Unclamped("GL_EXT_sRGB") && q.Has("GL_EXT_pvrtc_sRGB"));
    gl.hasTextureMaxLevel = !level1 || q.Has("GL_APPLE_texture_max_level");
    // OpenGL ES 2.0 itself accepts textures whose sizes are not powers of two, but without mipmaps
    // or repeat wrapping; hence 1 and not 0 when the extension is absent.
    // InitGLESRenderTextureCaps takes either value as enough for render targets.
    if (!level1)
        caps.npotSupport = 2;
    else
        caps.npotSupport = (q.Unclamped("GL_OES_texture_npot") || q.Unclamped("GL_ARB_texture_non_power_of_two")) ? 2 : 1;
    // The EXT extension is turned down at the ES 2 level when the driver has no maximum-level
    // control and its version string names major version 2 or lower. An ES 3 driver running at the
    // ES 2 level passes, since its string still says 3.
    gl.hasTextureStorage = between(9, 12) || es3 || q.Unclamped("GL_ARB_texture_storage") ||
                           (q.Unclamped("GL_EXT_texture_storage") &&
                            !(level1 && !q.Has("GL_APPLE_texture_max_level") && gl.glesMajorVersion <= 2));
    gl.hasTextureStorageLevel1 = level1 && gl.hasTextureStorage;
    gl.hasSparseTexture = q.Unclamped("GL_ARB_sparse_texture") || q.Unclamped("GL_EXT_sparse_texture");
    // The first match wins. The named Radeon series get 0 whatever the context offers, and a
    // desktop 3.2 context stops at 1 before the swizzle extensions are tested. Swizzling is core
    // from ES 3.0 and desktop 3.3, which is why the range test skips level 5. Texture formats 9
    // and 14 depend on the result.
    if (Contains(r, "Radeon HD 2") || Contains(r, "Radeon HD 3") || Contains(r, "Radeon HD 4"))
        gl.swizzleLevel = 0;
    else if (between(2, 4) || between(6, 12))
        gl.swizzleLevel = 2;
    else if (level == kGfxLevelCore32)
        gl.swizzleLevel = 1;
    else if (q.Unclamped("GL_ARB_texture_swizzle") || q.Unclamped("GL_EXT_texture_swizzle"))
        gl.swizzleLevel = 2;
    else if (q.Unclamped("GL_APPLE_texture_format_BGRA8888") || q.Unclamped("GL_EXT_texture_format_BGRA8888") ||
             q.Unclamped("GL_IMG_texture_format_BGRA8888"))
        gl.swizzleLevel = 1;
    else
        gl.swizzleLevel = 0;
    gl.has3DTexture = !level1 || q.Has("GL_OES_texture_3D");
    gl.has2DArrayTexture = between(2, 12) && !gl.isVivante;
    // Core in desktop 4.0 and OpenGL ES 3.2 (and the ES 3.1 extension pack);
    // an extension elsewhere.
    const bool es32 = es && (caps.glMajorVersion > 3 || (caps.glMajorVersion == 3 && caps.glMinorVersion >= 2));
    gl.hasCubeArrayTexture = between(7, 12) || level == kGfxLevelES31AEP || es32 || q.Unclamped("GL_ARB_texture_cube_map_array") ||
                             q.Unclamped("GL_EXT_texture_cube_map_array") || q.Unclamped("GL_OES_texture_cube_map_array");
    gl.hasCopyImage = between(10, 12) || level == kGfxLevelES31AEP || q.Unclamped("GL_ARB_copy_image") ||
                      q.Unclamped("GL_OES_copy_image") || q.Unclamped("GL_EXT_copy_image");
    gl.hasHalfFloatFiltering = !level1 || q.Has("GL_OES_texture_half_float_linear") || q.Has("GL_ARB_texture_float");
    gl.hasFloatFiltering = desktop || q.Has("GL_OES_texture_float_linear") || q.Has("GL_ARB_texture_float");
    // The switch changes this flag alone; the local desktop value, and every test made with it,
    // still follows the level.
    gl.isDesktopContext = desktop || HasCommandLineArgument("force-desktop-glcontext");
    gl.hasSamplerObjects = between(6, 12) || es3 || q.Unclamped("GL_ARB_sampler_objects");
    gl.hasInternalFormatQuery = between(10, 12) || q.Unclamped("GL_ARB_internalformat_query2");
    const bool anisotropic = q.Unclamped("GL_EXT_texture_filter_anisotropic") || q.Unclamped("WEBKIT_EXT_texture_filter_anisotropic");
    // The limit may be asked for only when the extension defines it. A value of 1 means no
    // anisotropic filtering, and raising a 0 answer to 1 makes a failed query read the same way.
    caps.maxAnisoLevel = anisotropic ? std::max(1, api.GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT)) : 1;
    gl.hasAnisoFilter = caps.maxAnisoLevel > 1;
    // Must precede the depth-stencil texture flag, which is refused when this one is set.
    gl.isDepthCubeMapUnusable = level1 && gl.isAdreno && !q.Has("GL_OES_depth_texture_cube_map");
    gl.hasDepthTexture = !level1 || q.Has("GL_OES_depth_texture") || q.Has("GL_GOOGLE_depth_texture") ||
                         q.Has("WEBGL_depth_texture") || q.Has("GL_WEBGL_depth_texture") || q.Has("GL_ARB_depth_texture");
    gl.hasPackedDepthStencil = between(2, 12) || q.Has("GL_OES_packed_depth_stencil") || q.Has("GL_EXT_packed_depth_stencil");
    gl.hasDepthStencilTexture = gl.hasDepthTexture && !gl.isDepthCubeMapUnusable && gl.hasPackedDepthStencil;
    gl.hasInvalidateFramebuffer = between(10, 12) || es3 || q.Unclamped("GL_ARB_invalidate_subdata") ||
                                  q.Unclamped("GL_EXT_discard_framebuffer");
    gl.hasBlitFramebuffer = desktop || es3 ||
                            (level1 && ((q.Unclamped("GL_NV_framebuffer_blit") && q.Has("GL_NV_read_buffer")) ||
                                        q.Unclamped("GL_ARB_framebuffer_blit")));
    // Apple's multisample extension brings separate read and draw framebuffer bindings without a
    // general blit, so this flag can be true while hasBlitFramebuffer is false.
    gl.hasReadDrawFramebuffer = gl.hasBlitFramebuffer || q.Has("GL_APPLE_framebuffer_multisample");
    gl.hasScaledMultisampleBlit = q.Unclamped("GL_EXT_framebuffer_multisample_blit_scaled");
    gl.isDesktopES2 = desktop && (!q.Has("GL_ARB_ES2_compatibility") || gl.isIntel || gl.isAMD);
    gl.hasMRT = between(2, 12) || q.Has("WEBGL_draw_buffers") ||
                (q.Has("GL_NV_draw_buffers") && q.Has("GL_NV_fbo_color_attachments"));
    gl.has24BitDepth = !level1 || q.Has("GL_OES_depth24");
    gl.hasReadFormatQuery = es || ((between(8, 12) || q.Unclamped("GL_ARB_ES2_compatibility")) && !gl.isIntel);
    // ProbeRenderTextureFormat attaches and checks through this target, so it has to be chosen
    // before any format is probed. GL_DRAW_FRAMEBUFFER is a valid target only where read and draw
    // bindings are separate, hence the first condition.
    gl.framebufferTarget = (gl.hasReadDrawFramebuffer && gl.isVivante) ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    gl.hasClearDepthFloat = between(8, 12) || es || q.Unclamped("GL_ARB_ES2_compatibility");
    gl.hasShadowSamplers = q.Has("GL_EXT_shadow_samplers");
    gl.hasMapBuffer = desktop || q.Unclamped("GL_OES_mapbuffer") || q.Unclamped("GL_ARB_vertex_buffer_object");
    gl.hasMapBufferRange = desktop || es3 || q.Unclamped("GL_EXT_map_buffer_range") || q.Unclamped("GL_ARB_map_buffer_range");
    gl.hasHalfFloatVertices = desktop || es3 || q.Unclamped("GL_OES_vertex_half_float");
    gl.hasES3Compatibility = desktop && q.Has("GL_ARB_ES3_compatibility");
    gl.hasES31Compatibility = desktop && q.Has("GL_ARB_ES3_1_compatibility");
    if (!level1)
        gl.hasHighpFragment = true;
    else if (api.Api().glGetShaderPrecisionFormat != nullptr)
    {
        // High precision in fragment shaders is optional in OpenGL ES 2.0, and a driver without it
        // answers zero for both range ends and for the precision. One non-zero number is therefore
        // enough to prove support. The zeros set here also cover a call that fails and writes
        // nothing.
        GLint range[2] = {0, 0};
        GLint precision = 0;
        api.Api().glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        gl.hasHighpFragment = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    gl.hasShaderTextureLOD = !level1 || q.Has("GL_EXT_shader_texture_lod");
    gl.hasGeometryShader = desktop || level == kGfxLevelES31AEP || q.Unclamped("GL_ARB_geometry_shader4") ||
                           q.Unclamped("GL_OES_geometry_shader") || q.Unclamped("GL_EXT_geometry_shader");
    gl.hasTessellationShader = between(7, 12) || level == kGfxLevelES31AEP || q.Unclamped("GL_ARB_tessellation_shader") ||
                               q.Unclamped("GL_OES_tessellation_shader") || q.Unclamped("GL_EXT_tessellation_shader");
    gl.hasUniformBuffer = desktop || es3 || q.Unclamped("GL_ARB_uniform_buffer_object");
    // Uniform buffers are required in each branch. On desktop the level must also be 4.1 or later,
    // while at the ES 2 level one of the instancing extensions is needed as well.
    if (desktop)
        gl.hasInstancing = gl.hasUniformBuffer && between(8, 12);
    else if (es3)
        gl.hasInstancing = gl.hasUniformBuffer;
    else
        gl.hasInstancing = !gl.forceClamped && gl.hasUniformBuffer &&
                           (q.Has("GL_NV_draw_instanced") || q.Has("GL_EXT_draw_instanced") || q.Has("GL_ARB_draw_instanced") ||
                            q.Has("ANGLE_instanced_arrays"));
    gl.useSingleBufferTarget = gl.isMali;
    // Blend state per render target is core from desktop 4.0, level 7. Levels 5 and 6, desktop 3.2
    // and 3.3, need the extension.
    gl.hasPerTargetBlend = between(7, 12) || (between(5, 6) && q.Has("GL_ARB_draw_buffers_blend"));
    gl.hasBlendMinMax = !level1 || q.Has("GL_EXT_blend_minmax");
    gl.hasAdvancedBlend = level == kGfxLevelES31AEP || q.Unclamped("GL_KHR_blend_equation_advanced") ||
                          q.Unclamped("GL_NV_blend_equation_advanced");
    gl.hasAdvancedBlendCoherent = q.Unclamped("GL_KHR_blend_equation_advanced_coherent") ||
                                  q.Unclamped("GL_NV_blend_equation_advanced_coherent");
    gl.hasPolygonMode = desktop;
    // Ruled out by GPU family even if the extension is listed. It has to come before
    // hasTimerQuery, which accepts it as one of its sources.
    gl.hasDisjointTimerQuery = !(gl.isNvidia || gl.isTegra || gl.isAdreno) && q.Unclamped("GL_EXT_disjoint_timer_query");
    gl.hasTimerQuery = between(6, 12) || q.Unclamped("GL_ARB_timer_query") || q.Unclamped("GL_NV_timer_query") ||
                       gl.hasDisjointTimerQuery;
    gl.hasProgramBinary = false;
    gl.hasSwitchableSRGBWrite = false;
    gl.needsClearAlphaBeforePresent = false;
    gl.hasVertexArrayObject = !level1 || q.Has("GL_OES_vertex_array_object");
    gl.hasFenceSync = !level1;
    gl.hasHalfFloatTexture = desktop || es3 || q.Unclamped("GL_OES_texture_half_float") || q.Unclamped("GL_ARB_texture_float");
    gl.hasFloatTexture = desktop || es3 || q.Unclamped("GL_OES_texture_float") || q.Unclamped("GL_ARB_texture_float");
    gl.hasRGTexture = desktop || es3 || q.Unclamped("GL_EXT_texture_rg") || q.Unclamped("GL_ARB_texture_rg");

    // Separate alpha factors and equations and the subtract equations are
    // core from OpenGL ES 2.0 and in every desktop core level.
    caps.hasSeparateAlphaBlend = true;
    caps.hasBlendSubtract = true;
    // These general caps are plain copies of the GL flags, so a new rule belongs in the flag above
    // and not here. A flag changed after this block would leave its copy out of date.
    caps.hasBlendMinMax = gl.hasBlendMinMax;
    caps.hasSeparateMRTBlend = gl.hasPerTargetBlend;
    caps.hasAdvancedBlend = gl.hasAdvancedBlend;
    caps.hasCoherentAdvancedBlend = gl.hasAdvancedBlendCoherent;
    caps.supports3DTextures = gl.has3DTexture;
    caps.supportsGPUTimerQueries = gl.hasTimerQuery || gl.hasDisjointTimerQuery;
    caps.supports2DArrayTextures = gl.has2DArrayTexture;
    caps.supportsCubeArrayTextures = gl.hasCubeArrayTexture;
    caps.supportsComputeShaders = gl.hasComputeShader;
    caps.supportsInstancing = gl.hasInstancing;
    caps.opaqueDistanceSortingUnnecessary = true;
    caps.supportsSparseTextures = gl.hasSparseTexture;
    caps.supportsDepthTextures = gl.hasDepthTexture;
    caps.supportsLinearRendering = gl.hasSRGB;
    caps.usesOpenGLClipSpace = true;

    // Limits.
    gl.maxTextureUnits = std::min(api.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    caps.maxTexUnits = gl.maxTextureUnits;
    caps.maxTexImageUnits = gl.maxTextureUnits;
    // OpenGL ES 2.0 allows a driver to offer no texture units to vertex shaders, so the count
    // itself is the test.
    gl.hasVertexTextures = api.GetInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    caps.maxTextureSize = api.GetInteger(GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = api.GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    // The layer limit is an unknown name on contexts without array textures, so it is not queried
    // there and a texture counts as a single slice.
    caps.maxTextureArraySlices = gl.has2DArrayTexture ? api.GetInteger(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    gl.maxRenderbufferSize = api.GetInteger(GL_MAX_RENDERBUFFER_SIZE);
    caps.maxRenderTargetSize = gl.maxRenderbufferSize;
    gl.maxColorAttachments = gl.hasMRT ? std::clamp(api.GetInteger(GL_MAX_COLOR_ATTACHMENTS), 1, 8) : 1;
    caps.maxMRTs = gl.maxColorAttachments;
    if (gl.hasMultisample)
    {
        // The IMG extension has its own enum for the sample limit, so the query depends on which
        // extension is present.
        gl.maxSamples = api.GetInteger(q.Has("GL_IMG_multisampled_render_to_texture") ? GL_MAX_SAMPLES_IMG : GL_MAX_SAMPLES);
        // An answer of 0 contradicts the flags derived from level and extensions. Both are
        // withdrawn and one sample is recorded, so later tests against maxSamples find no
        // multisampling.
        if (gl.maxSamples == 0)
        {
            gl.hasMultisample = false;
            gl.hasMultisampledRenderToTexture = false;
            gl.maxSamples = 1;
        }
    }
    else
        gl.maxSamples = 1;
    if (gl.hasComputeShader)
    {
        gl.maxShaderStorageBufferBindings = std::min(api.GetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        gl.maxAtomicCounterBufferBindings = std::min(api.GetInteger(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
        // Random-write targets may be buffers or images, so the smaller limit counts: 24 storage
        // bindings and 8 image units give 8.
        caps.maxRandomWriteTargets = std::min(gl.maxShaderStorageBufferBindings, api.GetInteger(GL_MAX_IMAGE_UNITS));
    }
    else
        caps.maxRandomWriteTargets = 0;
    // The buffer-count limit is a desktop 4.0 query, so levels 2 to 6 get a fixed 1 and only the
    // levels above ask the driver, with at most 4 used.
    if (level1)
        gl.maxTransformFeedbackBuffers = 0;
    else if (between(2, 6))
        gl.maxTransformFeedbackBuffers = 1;
    else
        gl.maxTransformFeedbackBuffers = std::min(api.GetInteger(GL_MAX_TRANSFORM_FEEDBACK_BUFFERS), 4);
    // OpenGL ES 2.0 reports this limit in vectors of four components, so 128 vectors become 512
    // components and the stored unit is the same at all levels.
    gl.maxVertexUniformComponents = level1 ? api.GetInteger(GL_MAX_VERTEX_UNIFORM_VECTORS) * 4
                                           : api.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    if (gl.hasUniformBuffer)
    {
        gl.maxUniformBlockSize = api.GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE);
        gl.maxUniformBufferBindings = std::min(api.GetInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS), 64);
    }
    // At most 15 attributes are used even if the driver offers more; an answer of 16 is stored as
    // 15.
    gl.maxAttributes = std::min(api.GetInteger(GL_MAX_VERTEX_ATTRIBS), 15);
    gl.copyTextureKinds = gl.hasCopyImage ? 31u : 0u;
    gl.defaultRenderTextureFormat = 0;
    // Only a complete framebuffer has bits to read; a context without a
    // default framebuffer (surfaceless) would only leave a GL error behind.
    if (es && api.Api().glCheckFramebufferStatus != nullptr &&
        api.Api().glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        const std::array<GLint, 10> bits = api.GetFramebufferBits();
        if (bits[0] == 5 && bits[1] == 6 && bits[2] == 5)
            gl.defaultRenderTextureFormat = 4;
    }

    // 9: texture formats.
    uint8_t* formats = caps.supportsTextureFormat;
    // The indices are engine texture format numbers. These six are accepted at every level without
    // a test; formats not written in this section stay 0 from the clear at the start.
    for (int format : {1, 3, 4, 7, 13, 21})
        formats[format] = 1;
    formats[8] = desktop;
    formats[14] = gl.swizzleLevel > 0;
    // ES contexts need the 16-bit normalised extension in addition to full swizzle support;
    // desktop contexts need only the latter.
    formats[9] = gl.swizzleLevel == 2 && (desktop || q.Has("GL_EXT_texture_norm16"));
    const bool s3tc = desktop || q.Unclamped("GL_EXT_texture_compression_s3tc") || q.Unclamped("WEBGL_compressed_texture_s3tc") ||
                      q.Unclamped("WEBKIT_WEBGL_compressed_texture_s3tc");
    for (int format = 10; format <= 12; ++format)
        formats[format] = s3tc;
    const bool rgtc = desktop || q.Unclamped("GL_ARB_texture_compression_rgtc") || q.Unclamped("GL_EXT_texture_compression_rgtc");
    formats[26] = formats[27] = rgtc;
    const bool bptc = between(9, 12) || q.Unclamped("GL_ARB_texture_compression_bptc");
    formats[24] = formats[25] = bptc;
    const bool pvrtc = q.Unclamped("GL_IMG_texture_compression_pvrtc") || q.Unclamped("WEBGL_compressed_texture_pvrtc");
    for (int format = 30; format <= 33; ++format)
        formats[format] = pvrtc;
    const bool atc = q.Unclamped("GL_AMD_compressed_ATC_texture") || q.Unclamped("GL_ATI_texture_compression_atitc") ||
                     q.Unclamped("WEBGL_compressed_texture_atc");
    formats[35] = formats[36] = atc;
    // The AMD test overrides everything else, so on those GPUs the formats stay off even at levels
    // where they are core.
    const bool etc2 = !gl.isAMD && (between(10, 12) || es3 || q.Unclamped("GL_ARB_ES3_compatibility") ||
                                    q.Unclamped("WEBGL_compressed_texture_es3"));
    for (int format = 41; format <= 47; ++format)
        formats[format] = etc2;
    // ETC2 decoders also read ETC1 data, so ETC2 support is enough here. A GPU excluded above can
    // still get this format through the ETC1 extensions.
    formats[34] = etc2 || q.Unclamped("GL_OES_compressed_ETC1_RGB8_texture") || q.Unclamped("WEBGL_compressed_texture_etc1");
    const bool astc = level == kGfxLevelES31AEP || q.Unclamped("GL_KHR_texture_compression_astc_ldr") ||
                      q.Unclamped("WEBGL_compressed_texture_astc_ldr");
    for (int format = 48; format <= 59; ++format)
        formats[format] = astc;
    formats[15] = formats[16] = gl.hasRGTexture && gl.hasHalfFloatTexture;
    formats[17] = gl.hasHalfFloatTexture;
    formats[18] = formats[19] = gl.hasRGTexture && gl.hasFloatTexture;
    formats[20] = gl.hasFloatTexture;

    // Random-write render-texture formats.
    if (gl.hasComputeShader)
    {
        // These entries go into the table that InitGLESRenderTextureCaps completes later. It
        // writes indices up to 22 only, so the values set here survive.
        for (int format : {23, 25, 34, 37, 40, 42})
            caps.supportsRenderTextureFormat[format] = 1;
        if (desktop)
            for (int format : {31, 35, 36, 38, 39, 41})
                caps.supportsRenderTextureFormat[format] = 1;
    }

    // Usable GLSL program kinds.
    const auto addKind = [&caps](int kind) {
        // Kinds past the end of the fixed array are dropped without notice. The list is
        // cumulative: a desktop 4.2 context, level 9, gets 6 and 7 but not 8, and the highest ES
        // level gets 4, 3 and 2 in that order.
        if (caps.glslProgramKindCount < kMaxGlslProgramKinds)
            caps.glslProgramKinds[caps.glslProgramKindCount++] = kind;
    };
    if (desktop)
    {
        addKind(6);
        if (between(8, 12))
            addKind(7);
        if (between(10, 12))
            addKind(8);
    }
    else if (level1)
        addKind(5);
    else
    {
        addKind(4);
        if (between(3, 4))
            addKind(3);
        if (level == kGfxLevelES31AEP)
            addKind(2);
    }
    return level;
}

// Completes the render-texture part of the caps after InitGLESCaps, whose level, flags and sample
// limit it reads. Extensions first decide which colour formats are worth trying, the probe then
// confirms them, and the sample masks are built last from the finished table.
void InitGLESRenderTextureCaps(GLLayerGLES& api, GraphicsCaps& caps)
{
    GraphicsCapsGLES& gl = caps.gles;
    const int level = caps.contextLevel;
    const bool desktop = IsGfxLevelCore(level);
    const bool es3 = IsGfxLevelES3(level);
    const bool level1 = level == kGfxLevelES2;
    const CapsQuery q = {api, gl.forceClamped};

    const bool clampedAtLevel1 = level1 && gl.forceClamped;
    gl.hasFloatColorBuffer = desktop || es3 ||
                             (!clampedAtLevel1 && (q.Has("GL_EXT_color_buffer_float") || q.Has("GL_ARB_texture_float") ||
                                                   q.Has("WEBGL_color_buffer_float")));
    gl.hasHalfFloatColorBuffer = desktop || es3 ||
                                 (!clampedAtLevel1 && (q.Has("GL_EXT_color_buffer_half_float") || q.Has("GL_ARB_texture_float")));
    // Where Apple's colour-buffer extension is present, its texture counterpart decides alone;
    // EXT_packed_float is asked only in the other case. With "force-clamped" the Apple test fails,
    // so the EXT name decides.
    gl.hasPackedFloatColorBuffer = desktop || es3 ||
                                   (q.Unclamped("GL_APPLE_color_buffer_packed_float") ? q.Has("GL_APPLE_texture_packed_float")
                                                                                      : q.Has("GL_EXT_packed_float"));
    gl.has1010102ColorBuffer = !level1 || q.Has("GL_EXT_texture_type_2_10_10_10_REV");

    uint8_t* formats = caps.supportsRenderTextureFormat;
    // The condition is evaluated first, so a format already ruled out creates no GL objects.
    const auto probe = [&](int format, bool condition) {
        formats[format] = condition && ProbeRenderTextureFormat(api, caps, format);
    };
    formats[0] = 1;
    // Formats 1 and 3 follow the depth and shadow flags directly. The probe attaches its texture
    // as colour, so it could not judge a depth format.
    formats[1] = gl.hasDepthTexture;
    formats[3] = gl.hasShadowSamplers;
    probe(4, true);
    probe(5, true);
    probe(6, true);
    probe(14, gl.hasRGTexture && gl.hasFloatColorBuffer);
    probe(12, gl.hasRGTexture && gl.hasFloatColorBuffer);
    probe(11, gl.hasFloatColorBuffer);
    probe(15, gl.hasRGTexture && gl.hasHalfFloatColorBuffer);
    probe(13, gl.hasRGTexture && gl.hasHalfFloatColorBuffer);
    probe(2, gl.hasHalfFloatColorBuffer);
    probe(8, gl.has1010102ColorBuffer);
    probe(17, !level1);
    probe(18, !level1);
    probe(19, !level1);
    formats[16] = gl.hasRGTexture;
    formats[10] = 0;
    probe(22, gl.hasPackedFloatColorBuffer);

    // GL textures are addressed bottom-up like the framebuffer: no flip.
    caps.renderTargetsNeedNoFlip = true;
    caps.hasMipMappedRenderTargets = true;
    caps.hasNPOTRenderTargets = caps.npotSupport >= 1;
    caps.hasCubeRenderTargets = true;
    // The ES 2 level is excluded even when the 3D texture extension makes has3DTexture true.
    caps.has3DRenderTargets = gl.has3DTexture && !level1;
    caps.depthTargetsAreDepthTextures = gl.hasDepthTexture;
    caps.shadowMapTargetsAreDepthTextures = gl.hasDepthTexture && gl.hasShadowSamplers;
    caps.canSampleDepthOfColorTargets = gl.hasDepthTexture;
    // Samples resolve into a texture by a blit; a multi-sampled renderbuffer is never sampled.
    caps.hasMultisampledRenderTargets = gl.hasMultisample && gl.maxSamples >= 2;
    caps.canSampleMultisampledSurfaces = false;
    uint16_t samples = 0;
    for (int count : {2, 4, 8})
        if (caps.hasMultisampledRenderTargets && gl.maxSamples >= count)
            samples |= uint16_t(1u << count);
    // Runs after all formats are decided, because an unsupported format must get an empty mask.
    // The sRGB mask also needs sRGB support.
    for (int format = 0; format < kRenderTextureFormatCount; ++format)
    {
        caps.renderTargetSampleMask[format] = formats[format] != 0 ? samples : 0;
        caps.renderTargetSampleMaskSRGB[format] = formats[format] != 0 && gl.hasSRGB ? samples : 0;
    }
    for (uint16_t& mask : caps.depthTargetSampleMask)
        mask = samples;
}

// Finds out by trial whether a format can be rendered to: a small texture is attached to a
// temporary framebuffer and the driver is asked whether the result is complete. Leaves the
// caller's framebuffer bound and deletes both temporary objects whatever the answer.
bool ProbeRenderTextureFormat(GLLayerGLES& api, const GraphicsCaps& caps, int renderTextureFormat)
{
    const uint32_t row = api.Tables().RenderTextureFormatRow(renderTextureFormat, false);
    // A format without a usable row in the GL format table cannot be created, so the answer is no
    // before any GL object exists.
    if (row == kGLFormatNoRow || row == 0)
        return false;
    // Saved before the temporary framebuffer is bound, since the probe may run while another one
    // is in use.
    const FramebufferHandleGLES previous = api.GetFramebufferBinding(0);
    GLuint texture = api.CreateTexture(2, row, 1, 16, 16, 1);
    FramebufferHandleGLES framebuffer = api.CreateFramebuffer();
    api.BindFramebuffer(0, framebuffer);
    const GLenum target = caps.gles.framebufferTarget;
    api.Api().glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = api.Api().glCheckFramebufferStatus(target) == GL_FRAMEBUFFER_COMPLETE;
    // The old binding is restored before the deletions, because deleting a bound framebuffer makes
    // GL fall back to framebuffer 0. The framebuffer goes before the texture, so no attachment
    // still holds the texture when it is deleted.
    api.BindFramebuffer(0, previous);
    api.DeleteFramebuffer(framebuffer, previous);
    api.DeleteTexture(texture);
    return complete;
}
