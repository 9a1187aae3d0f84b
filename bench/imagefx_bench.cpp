// The camera image effects at 1280x720 with their defaults on the headless
// OpenGL ES device (llvmpipe here): each effect's image call frame after
// frame, against the same passes drawn as bare OpenGL ES full-screen draws
// of the same programs (the effect's GLSL texts, compiled here) between the
// same sizes of textures, in the same run. Figures: milliseconds a frame
// (the call and a glFinish), p50 and p95 of each side, their ratio (goal at
// most 1.15), and the textures the pool made after frame 2 (goal 0).
//
//   imagefx_bench [benchmark flags]
//
// The effects' shaders come from Content/imagefx, built by norva-content into
// a scratch bundle when the benchmark starts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Libraries/ImageEffects/AmbientOcclusion.h"
#include "Libraries/ImageEffects/Antialiasing.h"
#include "Libraries/ImageEffects/BloomEffects.h"
#include "Libraries/ImageEffects/BlurEffects.h"
#include "Libraries/ImageEffects/CameraMotionBlur.h"
#include "Libraries/ImageEffects/ColorCorrection.h"
#include "Libraries/ImageEffects/ColorEffects.h"
#include "Libraries/ImageEffects/ContrastEffects.h"
#include "Libraries/ImageEffects/CreaseShading.h"
#include "Libraries/ImageEffects/DepthFogEdges.h"
#include "Libraries/ImageEffects/DepthOfField.h"
#include "Libraries/ImageEffects/DepthOfFieldDeprecated.h"
#include "Libraries/ImageEffects/DisplacementEffects.h"
#include "Libraries/ImageEffects/EffectBases.h"
#include "Libraries/ImageEffects/NoiseEffects.h"
#include "Libraries/ImageEffects/ScreenEffects.h"
#include "Libraries/ImageEffects/SunShafts.h"
#include "Libraries/ImageEffects/TiltShift.h"
#include "Libraries/ImageEffects/Tonemapping.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Platform/Trevix/Gc.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/opengles/GLLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedImages.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/ScriptingStartup.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/camera/CameraShaderParameters.h"
#include "Runtime/camera/settings/RenderingPropertyNames.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Runtime/textures/Texture.h"
#include "Runtime/textures/TextureBuiltins.h"
#include "bench/HeadlessGLES.h"

namespace
{
// Registers one benchmark per image effect, which alternates engine frames with bare GL frames and
// reports percentiles of both. main starts memory, types and scripting, SetUpScene builds the
// content bundle and the device, and Cases pairs a factory for each effect with a hand-written
// list of passes. RunCase makes the effect, warms it up, then times OnRenderImage and DrawPasses
// in turn, invalidating the device's state after each bare frame. The device, camera, asset
// manager and the two images are shared globals, so effects can be made only after SetUpScene
// succeeds.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// These frames run before the pool's count is sampled, so textures made in them do not show in
// pool_new_after_frame2.
constexpr int kWarmFrames = 2;
// Samples per side. With 40 of them Percentile picks sorted index 20 for p50 and index 38 for p95.
constexpr int kTimedFrames = 40;

// This and the globals below are filled by SetUpScene and kept until the process ends.
GfxDeviceGLES* g_Device = nullptr;
GameObject* g_Camera = nullptr;
PathNamePersistentManager* g_Files = nullptr;
// Managed objects held by plain C++ pointers; SetUpScene takes strong handles on them so that the
// collector keeps them.
NorvaEngine::RenderTexture* g_Source = nullptr;
NorvaEngine::RenderTexture* g_Destination = nullptr;

// Fetches the table through the device at each call, so g_Device must be set first.
const GLFunctionsGLES& GL()
{
    return g_Device->Api().Api();
}

// Turns a shader's name into a path ID by its place in one of two lists, the first starting at 10
// and the second at 200. "Fisheye" is index 13 of the first, so 23; "Curves" is index 9 of the
// second, so 209. Putting a name in the middle of a list shifts the IDs behind it, so the order
// must follow the asset file.
NorvaEngine::Shader* EffectShader(const char* name)
{
    // The path IDs imagefx.assets.json gives its shaders, in its order.
    static const char* const kOrder[] = {"AAMode0", "AAMode1", "AAMode2", "AAMode3", "AAMode4", "AAMode5", "AAMode6", "BlurTap", "BlurSeparable", "Overlay",
                                         "VignetteCorner", "VignetteBlur", "Aberration", "Fisheye", "Twirl", "Vortex", "Grayscale", "Sepia", "Accumulation"};
    // The bloom family, colour correction, contrast, tonemapping and noise
    // from path ID 200 on.
    static const char* const kColourOrder[] = {"BloomComposite", "BloomBlur", "BloomThreshold", "BloomFlare", "BloomOptimized", "BloomFlaresBlur",
                                               "BloomFlaresThreshold", "BloomFlaresEdgeMask", "BloomFlaresAdd", "Curves", "CurvesDepth",
                                               "CurvesSelective", "Lookup", "Ramp", "ContrastBlur", "ContrastComposite", "StretchLuminance",
                                               "StretchReduce", "StretchAdapt", "StretchApply", "Tonemapping", "Grain", "ScratchesGrey",
                                               "ScratchesColour",
                                               // The depth effects from path ID 224 on.
                                               "GlobalFog", "EdgeDetection", "Obscurance", "Occlusion", "SunShafts", "SunShaftsClear",
                                               "CreaseDepthCopy", "CreaseBlur", "Crease", "CameraMotionBlur", "CameraMotionBlurClear", "Solid",
                                               "DepthOfField", "TiltShift", "LayeredDepthOfField", "LayeredDepthOfFieldBlur",
                                               "LayeredDepthOfFieldSprite"};
    // Goes from path ID to instance ID, then to the native shader, then to its managed wrapper,
    // which is the type the effects' fields take.
    auto wrapper = [](int64_t pathID) {
        PPtr<::Shader> shader(g_Files->GetInstanceIDFromPathAndLocalID("imagefx.assets", pathID));
        return static_cast<NorvaEngine::Shader*>(GetManagedWrapper(&*shader));
    };
    // Compared as std::string, since == between two C strings would compare addresses.
    for (int i = 0; i < int(std::size(kOrder)); ++i)
        if (std::string(kOrder[i]) == name)
            return wrapper(10 + i);
    for (int i = 0; i < int(std::size(kColourOrder)); ++i)
        if (std::string(kColourOrder[i]) == name)
            return wrapper(200 + i);
    // An unknown name ends the whole run, so a misspelt shader cannot turn into a timing of an
    // effect without it.
    std::fprintf(stderr, "imagefx_bench: no shader %s\n", name);
    std::exit(1);
}

// Takes the values by copy because it sorts them. The index is the fraction times the count, cut
// down to a whole number and held to the last element: 0.5 of 40 values gives the 21st smallest
// and 0.95 the 39th. There must be at least one value.
double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

// ---- the bare OpenGL ES side --------------------------------------------------

std::string ReadText(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pass text with its includes in place and the stage's define after the
// version line, as the device compiles it.
std::string StageText(const std::string& pass, const char* stage)
{
    // The texts come from the source tree, not from the built bundle, so that folder must be there
    // when the benchmark runs.
    const std::filesystem::path folder = std::filesystem::path(NORVA_SOURCE_DIR) / "Content" / "imagefx";
    std::stringstream in(ReadText(folder / "shaders" / (pass + ".glsl")));
    std::string out, line;
    bool first = true;
    while (std::getline(in, line))
    {
        const std::string include = "#include \"";
        // Matches only when the directive starts the line. The name is what lies between the 10
        // characters of the prefix and the closing quote: a 19-character line including "lib.glsl"
        // leaves 19 - 10 - 1 = 8 characters. The path is taken from the imagefx folder, not from
        // shaders, and included text is not searched for further includes.
        if (line.rfind(include, 0) == 0)
            out += ReadText(folder / line.substr(include.size(), line.size() - include.size() - 1));
        else
            out += line + "\n";
        // GLSL ES wants the version directive before anything else, so the define can go in only
        // after the first line. The pass text must therefore have its version on that line.
        if (first)
            out += std::string("#define ") + stage + " 1\n";
        first = false;
    }
    return out;
}

// Links a pass's program once and keeps it by name for the rest of the run. The compile falls in
// the first bare frame that needs it; p95 is the second largest of 40 samples, so one slow frame
// does not set it.
GLuint Program(const std::string& pass)
{
    static std::map<std::string, GLuint> programs;
    if (auto found = programs.find(pass); found != programs.end())
        return found->second;
    const GLFunctionsGLES& gl = GL();
    GLuint program = gl.glCreateProgram();
    // Both stages come from the same file and differ in the define alone.
    for (auto [kind, stage] : {std::pair{GLenum(GL_VERTEX_SHADER), "VERTEX"}, std::pair{GLenum(GL_FRAGMENT_SHADER), "FRAGMENT"}})
    {
        const std::string text = StageText(pass, stage);
        const char* source = text.c_str();
        GLuint shader = gl.glCreateShader(kind);
        gl.glShaderSource(shader, 1, &source, nullptr);
        gl.glCompileShader(shader);
        GLint compiled = 0;
        gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        // Stops the run on a failed compile, as a bare side that draws nothing would make the
        // ratio meaningless.
        if (!compiled)
        {
            std::fprintf(stderr, "imagefx_bench: %s (%s) does not compile\n", pass.c_str(), stage);
            std::exit(1);
        }
        gl.glAttachShader(program, shader);
    }
    // Attribute locations count only if bound before the link. Fixing position at 0 and the four
    // texture coordinates at 1 to 4 lets one vertex array serve all the programs; names a program
    // does not have are ignored.
    gl.glBindAttribLocation(program, 0, "_glesVertex");
    for (int unit = 0; unit < 4; ++unit)
        gl.glBindAttribLocation(program, GLuint(1 + unit), ("_glesMultiTexCoord" + std::to_string(unit)).c_str());
    gl.glLinkProgram(program);
    programs[pass] = program;
    return program;
}

// A texture with the framebuffer that draws into it. The size is kept because DrawPasses derives
// the viewport and the texel size from it.
struct Target
{
    GLuint texture = 0, framebuffer = 0;
    int width = 0, height = 0;
};

// A colour target (RGBA8 unless told), or with a depth format a depth
// texture attached as the framebuffer's depth.
Target MakeTarget(int width, int height, GLenum internalFormat = GL_RGBA8, GLenum format = GL_RGBA, GLenum type = GL_UNSIGNED_BYTE)
{
    const GLFunctionsGLES& gl = GL();
    // The pixel format alone decides where the texture is attached and, for depth, how it is
    // filtered.
    const bool depth = format == GL_DEPTH_COMPONENT;
    Target target{0, 0, width, height};
    gl.glGenTextures(1, &target.texture);
    gl.glBindTexture(GL_TEXTURE_2D, target.texture);
    // Null data reserves storage without filling it, so the contents are undefined until something
    // clears or draws them.
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), width, height, 0, format, type, nullptr);
    // Depth textures are not filterable in OpenGL ES 3.0; the two-channel
    // velocities are read unfiltered, as the motion blur reads them.
    const GLint filter = depth || format == GL_RG ? GL_NEAREST : GL_LINEAR;
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Clamping keeps blur taps near a border from fetching the opposite edge.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glGenFramebuffers(1, &target.framebuffer);
    // The framebuffer stays bound on return, and BindCameraTextures relies on that for its clears.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, depth ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
    return target;
}

// The camera textures the depth effects read, as the bare side binds them:
// a depth texture and a depth-normals colour texture of the image's size,
// cleared to the values the engine side's are cleared to.
constexpr float kBenchDepth = 0.5f;
// Unit 0 carries the pass's source and unit 1 the volume sampler, so the camera textures start at
// 2. Extra reads take the units after these.
constexpr GLint kDepthUnit = 2, kDepthNormalsUnit = 3;

// Makes and clears the two textures on the first call, then only binds them. It changes the
// framebuffer, viewport and active unit, so DrawPasses calls it before its loop sets those for a
// pass.
void BindCameraTextures()
{
    static Target depth, depthNormals;
    const GLFunctionsGLES& gl = GL();
    if (depth.texture == 0)
    {
        depth = MakeTarget(kWidth, kHeight, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
        gl.glViewport(0, 0, kWidth, kHeight);
        // A depth clear obeys the depth mask, which earlier engine drawing may have left off.
        gl.glDepthMask(GL_TRUE);
        gl.glClearDepthf(kBenchDepth);
        gl.glClear(GL_DEPTH_BUFFER_BIT);
        depthNormals = MakeTarget(kWidth, kHeight);
        // The same half grey that SetUpScene clears the engine's depth-normals texture to.
        gl.glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
        gl.glClear(GL_COLOR_BUFFER_BIT);
    }
    gl.glActiveTexture(GL_TEXTURE0 + kDepthUnit);
    gl.glBindTexture(GL_TEXTURE_2D, depth.texture);
    gl.glActiveTexture(GL_TEXTURE0 + kDepthNormalsUnit);
    gl.glBindTexture(GL_TEXTURE_2D, depthNormals.texture);
}

// One full-screen pass: the program's text, which textures it reads and
// writes (0 source, 1 destination, 2 and 3 full-size, 4 and 5 quarter, 6 and
// 7 half, 8 full-size two-channel half float, 9 and 10 an eighth of that),
// and whether it blends over what is there.
struct Pass
{
    // Name of a text in the shaders folder, without its extension. These are single passes, so the
    // names differ from most of the shader names EffectShader takes.
    const char* program;
    // Indices into the targets made by DrawPasses, 0 to 10, used without a range check. A pass
    // should not read the target it writes, since GL leaves the result of such a loop undefined.
    int from, to;
    bool blend = false;
    // Samplers that read another of the textures (the rest read "from").
    std::vector<std::pair<const char*, int>> reads = {};
};

// Draws the passes in order, setting the program, uniforms, textures, target and blending for
// each. Uniform locations are looked up again every time, so that cost belongs to the bare figure.
// The first call also makes the targets and the vertex array.
void DrawPasses(const std::vector<Pass>& passes)
{
    // Shared by all the cases, so what one pass list leaves in a texture is still there for the
    // next frame and the next case.
    static std::vector<Target> targets;
    static GLuint vertexArray = 0, buffer = 0;
    const GLFunctionsGLES& gl = GL();
    if (targets.empty())
    {
        // The order here is what gives the pass indices their meaning. At 1280x720 a divisor of 4
        // gives 320x180 and a divisor of 2 gives 640x360.
        for (int divisor : {1, 1, 1, 1, 4, 4, 2, 2})
            targets.push_back(MakeTarget(kWidth / divisor, kHeight / divisor));
        // The motion blur's velocities and their tiles.
        for (int divisor : {1, 8, 8})
            targets.push_back(MakeTarget(kWidth / divisor, kHeight / divisor, GL_RG16F, GL_RG, GL_HALF_FLOAT));
        // Four corners of five floats each, a position and a texture coordinate, ordered for a
        // triangle strip: (0,0), (1,0), (0,1), (1,1).
        const float quad[] = {0, 0, 0.1f, 0, 0, 1, 0, 0.1f, 1, 0, 0, 1, 0.1f, 0, 1, 1, 1, 0.1f, 1, 1};
        gl.glGenVertexArrays(1, &vertexArray);
        gl.glBindVertexArray(vertexArray);
        gl.glGenBuffers(1, &buffer);
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        gl.glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
        gl.glEnableVertexAttribArray(0);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
        // The four texture-coordinate attributes read the same two floats, 12 bytes into each
        // 20-byte vertex, so a program gets the same coordinates from whichever set it uses.
        for (GLuint unit = 1; unit <= 4; ++unit)
        {
            gl.glEnableVertexAttribArray(unit);
            gl.glVertexAttribPointer(unit, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
        }
    }
    // The attribute layout lives in this object, so binding it brings back the whole vertex set-up
    // after the engine has drawn with its own.
    gl.glBindVertexArray(vertexArray);
    // Set in each frame because the engine frame in between may have turned these on.
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    // The blit's projection: the unit square onto clip space.
    const float mvp[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -0.0198f, 0, -1, -1, -0.98f, 1};
    // Uniform values offered to each program, which receives those it declares. An entry holds one
    // float or four: its size picks the upload call, and anything but four goes out as a single
    // float.
    const std::map<std::string, std::vector<float>> values = {
        {"_Parameter", {1.5f, -1.5f, 0, 0}},      {"_Offsets", {0.0015f, 0, 0, 0}},         {"_Intensity", {0.0373f}},
        {"_EdgeThresholdMin", {0.05f}},           {"_EdgeThreshold", {0.2f}},               {"_EdgeSharpness", {4.0f}},
        {"_UV_Transform", {1, 0, 0, 1}},          {"_ChromaticAberration", {0.2f}},         {"_AxialAberration", {0.5f}},
        {"_BlurDistance", {-2.5f, 2.5f, 0, 0}},   {"_Luminance", {4.0f}},                   {"_Strength", {0.0139f, 0.0078f, 0.0139f, 0.0078f}},
        {"_CenterRadius", {0.5f, 0.5f, 0.3f, 0.3f}}, {"_Angle", {0.87f}},                   {"_AccumOrig", {0.2f}},
        // The camera's depth values of a 0.3 to 1000 perspective camera.
        {"_ZBufferParams", {-3332.33f, 3333.33f, -3.33233f, 3.33333f}}, {"_ProjectionParams", {1.0f, 0.3f, 1000.0f, 0.001f}},
        // The motion blur's defaults and its tile velocity at this size.
        {"_MaxVelocity", {8.0f}}, {"_MinVelocity", {0.1f}}, {"_VelocityScale", {0.375f}}, {"_Jitter", {0.05f}}, {"_SoftZDistance", {0.005f}},
    };
    // Repeated for each frame, as engine drawing may have bound other textures to these units. The
    // passes below leave units 2 and 3 alone.
    BindCameraTextures();
    for (const Pass& pass : passes)
    {
        const Target& from = targets[size_t(pass.from)];
        const Target& to = targets[size_t(pass.to)];
        const GLuint program = Program(pass.program);
        gl.glUseProgram(program);
        // The program declares the matrix as four column vectors, hence a count of 4 and not a
        // matrix upload. It maps x = 0 to -1 and x = 1 to 2 - 1 = 1, likewise y, while z = 0.1
        // becomes about -0.982, inside the clip range.
        gl.glUniform4fv(gl.glGetUniformLocation(program, "hlslcc_mtx4x4glstate_matrix_mvp"), 4, mvp);
        // Describes the texture read, not the one written: for a 320x180 source it holds 0.003125,
        // about 0.00556, 320 and 180.
        const float texel[4] = {1.0f / float(from.width), 1.0f / float(from.height), float(from.width), float(from.height)};
        gl.glUniform4fv(gl.glGetUniformLocation(program, "_MainTex_TexelSize"), 1, texel);
        for (const auto& [name, value] : values)
        {
            // GL reports -1 for a name the program does not have or does not use.
            const GLint location = gl.glGetUniformLocation(program, name.c_str());
            if (location >= 0)
                value.size() == 4 ? gl.glUniform4fv(location, 1, value.data()) : gl.glUniform1fv(location, 1, value.data());
        }
        // Columns (0.64, 0.77) and (-0.77, 0.64) turn by about 50 degrees, which agrees with the
        // 0.87 radians given as _Angle.
        const float rotation[16] = {0.64f, 0.77f, 0, 0, -0.77f, 0.64f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        if (const GLint location = gl.glGetUniformLocation(program, "_RotationMatrix"); location >= 0)
            gl.glUniformMatrix4fv(location, 1, GL_FALSE, rotation);
        // A still camera: last frame's view-projection times this one's
        // inverse is the identity.
        const float previous[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        if (const GLint location = gl.glGetUniformLocation(program, "_ToPrevViewProjCombined"); location >= 0)
            gl.glUniformMatrix4fv(location, 1, GL_FALSE, previous);
        // The ramp, overlay and vignette samplers read the pass's source here, so the fetch is
        // paid for though the picture is not the effect's. A sampler set nowhere in this function
        // keeps GL's default, which is unit 0 as well.
        for (const char* sampler : {"_MainTex", "_RampTex", "_Overlay", "_VignetteTex"})
            if (const GLint location = gl.glGetUniformLocation(program, sampler); location >= 0)
                gl.glUniform1i(location, 0);
        // A volume sampler may not share the unit of a flat one.
        if (const GLint location = gl.glGetUniformLocation(program, "_ClutTex"); location >= 0)
            gl.glUniform1i(location, 1);
        if (const GLint location = gl.glGetUniformLocation(program, "_CameraDepthTexture"); location >= 0)
            gl.glUniform1i(location, kDepthUnit);
        if (const GLint location = gl.glGetUniformLocation(program, "_CameraDepthNormalsTexture"); location >= 0)
            gl.glUniform1i(location, kDepthNormalsUnit);
        // Raised before use, so the first extra read lands on unit 4. For the last motion blur
        // pass _VelTex takes unit 4 and _NeighbourMaxTex unit 5, if the program uses both; a name
        // it lacks takes no unit.
        GLint unit = kDepthNormalsUnit;
        for (const auto& [sampler, index] : pass.reads)
            if (const GLint location = gl.glGetUniformLocation(program, sampler); location >= 0)
            {
                gl.glUniform1i(location, ++unit);
                gl.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
                gl.glBindTexture(GL_TEXTURE_2D, targets[size_t(index)].texture);
            }
        // The extra reads and the camera textures leave another unit active, so unit 0 is selected
        // again before the source is bound.
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, from.texture);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, to.framebuffer);
        // Targets differ in size from pass to pass, and GL does not adjust the viewport when the
        // framebuffer changes.
        gl.glViewport(0, 0, to.width, to.height);
        if (pass.blend)
        {
            gl.glEnable(GL_BLEND);
            // Colour is mixed by the pass's alpha while the target's own alpha is kept. An alpha
            // of 0.25 gives a quarter of the new colour and three quarters of the old.
            gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        }
        else
            gl.glDisable(GL_BLEND);
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    // A blended last pass would otherwise leave blending on.
    gl.glDisable(GL_BLEND);
}

// ---- the effects ----------------------------------------------------------------

struct EffectCase
{
    // Serves as the benchmark's name and as the key that RunCase matches to choose the handler, so
    // the two spellings must agree exactly. A name without a branch there would time a frame that
    // draws nothing.
    const char* name;
    // Called by RunCase, not while the table is built, so an effect exists only while its own case
    // runs.
    std::function<NorvaEngine::ManagedBehaviour*()> make;
    // What the bare side draws for this effect, to be kept in step with the effect's default
    // settings.
    std::vector<Pass> passes;
};

// Adds a managed component of class T to the shared camera and returns its managed instance. A
// class that cannot be added ends the run with the error text.
template<class T>
T* AddEffect()
{
    std::string error;
    Norva::Component* component = AddComponentToGameObject(*g_Camera, ClassID::ManagedBehaviour, trx::ClassOf<T>(), &error);
    if (component == nullptr)
    {
        std::fprintf(stderr, "imagefx_bench: %s\n", error.c_str());
        std::exit(1);
    }
    // Neither cast is checked at run time; they hold because the component was requested as a
    // ManagedBehaviour of class T.
    return static_cast<T*>(static_cast<ManagedBehaviour*>(component)->GetInstance());
}

void ColourCases(std::vector<EffectCase>& cases);
void DepthCases(std::vector<EffectCase>& cases);

// Builds the table of factories and pass lists. Shader names inside the factories are resolved
// when a case runs, so a wrong one shows up then and not here.
std::vector<EffectCase> Cases()
{
    using namespace ImageEffects;
    std::vector<EffectCase> cases;
    cases.push_back({"Antialiasing", [] {
                         auto* effect = AddEffect<Antialiasing>();
                         // Pointers to the seven fields in mode order, so the loop can pair field
                         // n with the shader named AAMode n.
                         NorvaEngine::Shader** shaders[] = {&effect->mode0Shader, &effect->mode1Shader, &effect->mode2Shader, &effect->mode3Shader,
                                                            &effect->mode4Shader, &effect->mode5Shader, &effect->mode6Shader};
                         for (int mode = 0; mode < 7; ++mode)
                             *shaders[mode] = EffectShader(("AAMode" + std::to_string(mode)).c_str());
                         return effect;
                     },
                     {{"AAMode1", 0, 1}}});
    // The source drops to quarter size in 4, three more taps swing between 4 and 5, and the result
    // ends in 5, which the copy scales up to the destination.
    cases.push_back({"Blur", [] {
                         auto* effect = AddEffect<Blur>();
                         effect->tapShader = EffectShader("BlurTap");
                         return effect;
                     },
                     {{"BlurTap", 0, 4}, {"BlurTap", 4, 5}, {"BlurTap", 5, 4}, {"BlurTap", 4, 5}, {"AberrationCopy", 5, 1}}});
    // Works at half size. Two vertical and horizontal rounds go 6 to 7 and back, so the result is
    // in 6 for the final copy.
    cases.push_back({"BlurOptimized", [] {
                         auto* effect = AddEffect<BlurOptimized>();
                         effect->separableShader = EffectShader("BlurSeparable");
                         return effect;
                     },
                     {{"BlurDownsample", 0, 6}, {"BlurVertical", 6, 7}, {"BlurHorizontal", 7, 6}, {"BlurVertical", 6, 7}, {"BlurHorizontal", 7, 6},
                      {"AberrationCopy", 6, 1}}});
    cases.push_back({"ScreenOverlay", [] {
                         auto* effect = AddEffect<ScreenOverlay>();
                         effect->blendShader = EffectShader("Overlay");
                         return effect;
                     },
                     {{"OverlayOverlay", 0, 1}}});
    // The corner pass writes a full-size intermediate, 2, which the aberration pass then reads.
    cases.push_back({"VignetteAndChromaticAberration", [] {
                         auto* effect = AddEffect<VignetteAndChromaticAberration>();
                         effect->cornerShader = EffectShader("VignetteCorner");
                         effect->vignetteBlurShader = EffectShader("VignetteBlur");
                         effect->aberrationShader = EffectShader("Aberration");
                         return effect;
                     },
                     {{"VignetteCorner", 0, 2}, {"AberrationSimple", 2, 1}}});
    cases.push_back({"Fisheye", [] {
                         auto* effect = AddEffect<Fisheye>();
                         effect->bendShader = EffectShader("Fisheye");
                         return effect;
                     },
                     {{"Fisheye", 0, 1}}});
    // Covers effects that need one shader and one full-screen pass. The class travels as the type
    // of the tag argument. The shader name is also used as the pass's file name, so this suits
    // only effects where the two are equal and whose field is called effectShader.
    auto simple = [&](const char* name, const char* shader, auto tag) {
        using T = typename decltype(tag)::type;
        cases.push_back({name, [shader] {
                             auto* effect = AddEffect<T>();
                             effect->effectShader = EffectShader(shader);
                             return effect;
                         },
                         {{shader, 0, 1}}});
    };
    simple("Twirl", "Twirl", std::type_identity<Twirl>{});
    simple("Vortex", "Vortex", std::type_identity<Vortex>{});
    simple("SepiaTone", "Sepia", std::type_identity<SepiaTone>{});
    // Written out in full because it needs a ramp texture besides its shader.
    cases.push_back({"Grayscale", [] {
                         auto* effect = AddEffect<Grayscale>();
                         effect->effectShader = EffectShader("Grayscale");
                         PPtr<::Texture> ramp(g_Files->GetInstanceIDFromPathAndLocalID("imagefx.assets", 41));
                         effect->rampTexture = static_cast<NorvaEngine::Texture*>(GetManagedWrapper(&*ramp));
                         return effect;
                     },
                     {{"Grayscale", 0, 1}}});
    // The first pass blends into texture 3, which keeps its contents between frames, so the image
    // accumulates there before it is copied out.
    cases.push_back({"MotionBlur", [] {
                         auto* effect = AddEffect<MotionBlur>();
                         effect->effectShader = EffectShader("Accumulation");
                         return effect;
                     },
                     {{"Accumulation", 0, 3, true}, {"AberrationCopy", 3, 1}}});
    ColourCases(cases);
    DepthCases(cases);
    return cases;
}

// The bloom family, colour correction, contrast, tonemapping and noise with
// their defaults; the bare side draws the same programs between textures of
// the same sizes (ping-ponging where the effect has three of a size).
void ColourCases(std::vector<EffectCase>& cases)
{
    using namespace ImageEffects;
    // The source shrinks to half and then quarter size, is thresholded into 4 and blurred there
    // and back through 5. After a second blur round the blended pass adds to what 5 already holds.
    // The sum passes through 4 to the half-size 6, which the last pass reads.
    cases.push_back({"Bloom", [] {
                         auto* effect = AddEffect<Bloom>();
                         effect->compositeShader = EffectShader("BloomComposite");
                         effect->flareShader = EffectShader("BloomFlare");
                         effect->blurShader = EffectShader("BloomBlur");
                         effect->thresholdShader = EffectShader("BloomThreshold");
                         return effect;
                     },
                     {{"BlurDownsample", 0, 6}, {"BlurDownsample", 6, 4}, {"BlurDownsample", 4, 5}, {"BloomThreshold", 5, 4},
                      {"BloomBlurTaps", 4, 5}, {"BloomBlurTaps", 5, 4}, {"ImageCopy", 4, 5}, {"BloomBlurTaps", 4, 5}, {"BloomBlurTaps", 5, 4},
                      {"BloomAccumulate", 4, 5, true}, {"BlurDownsample", 5, 4}, {"ImageCopy", 4, 6}, {"BloomAdd", 6, 1}}});
    cases.push_back({"BloomOptimized", [] {
                         auto* effect = AddEffect<BloomOptimized>();
                         effect->bloomShader = EffectShader("BloomOptimized");
                         return effect;
                     },
                     {{"BloomOptimizedDown", 0, 4}, {"BlurVertical", 4, 5}, {"BlurHorizontal", 5, 4}, {"BloomOptimizedComposite", 0, 1}}});
    // From the thresholded 5 the four blur passes go to 4, 5, 4 and 5 again, so the final add
    // reads 5.
    cases.push_back({"BloomAndFlares", [] {
                         auto* effect = AddEffect<BloomAndFlares>();
                         effect->compositeShader = EffectShader("BloomComposite");
                         effect->flareShader = EffectShader("BloomFlare");
                         effect->edgeMaskShader = EffectShader("BloomFlaresEdgeMask");
                         effect->blurShader = EffectShader("BloomFlaresBlur");
                         effect->addShader = EffectShader("BloomFlaresAdd");
                         effect->streakShader = EffectShader("BloomBlur");
                         effect->thresholdShader = EffectShader("BloomFlaresThreshold");
                         return effect;
                     },
                     {{"BlurDownsample", 0, 6}, {"BlurDownsample", 6, 4}, {"BloomFlaresThreshold", 4, 5}, {"BloomBlurTaps", 5, 4},
                      {"BloomBlurTaps", 4, 5}, {"BloomBlurTaps", 5, 4}, {"BloomBlurTaps", 4, 5}, {"BloomAdd", 5, 1}}});
    // Three shaders are assigned, while the bare side draws the single pass that applies the
    // curves.
    cases.push_back({"ColorCorrectionCurves", [] {
                         auto* effect = AddEffect<ColorCorrectionCurves>();
                         effect->curvesShader = EffectShader("Curves");
                         effect->depthCurvesShader = EffectShader("CurvesDepth");
                         effect->selectiveShader = EffectShader("CurvesSelective");
                         return effect;
                     },
                     {{"CurvesApply", 0, 1}}});
    cases.push_back({"ColorCorrectionLookup", [] {
                         auto* effect = AddEffect<ColorCorrectionLookup>();
                         effect->lookupShader = EffectShader("Lookup");
                         return effect;
                     },
                     {{"LookupGamma", 0, 1}}});
    // Two copies bring the image to half and then quarter size, the blur goes there and back
    // between 4 and 5, and the composite starts from the full-size source again.
    cases.push_back({"ContrastEnhance", [] {
                         auto* effect = AddEffect<ContrastEnhance>();
                         effect->blurShader = EffectShader("ContrastBlur");
                         effect->compositeShader = EffectShader("ContrastComposite");
                         return effect;
                     },
                     {{"ImageCopy", 0, 6}, {"ImageCopy", 6, 4}, {"BloomBlurTaps", 4, 5}, {"BloomBlurTaps", 5, 4}, {"ContrastComposite", 0, 1}}});
    cases.push_back({"ContrastStretch", [] {
                         auto* effect = AddEffect<ContrastStretch>();
                         effect->luminanceShader = EffectShader("StretchLuminance");
                         effect->reduceShader = EffectShader("StretchReduce");
                         effect->adaptShader = EffectShader("StretchAdapt");
                         effect->applyShader = EffectShader("StretchApply");
                         // Called by hand, after the four shaders are in place.
                         effect->OnEnable();
                         return effect;
                     },
                     {{"StretchLuminance", 0, 2}, {"StretchReduce", 2, 6}, {"StretchReduce", 6, 4}, {"StretchApply", 0, 1}}});
    cases.push_back({"Tonemapping", [] {
                         auto* effect = AddEffect<Tonemapping>();
                         effect->toneShader = EffectShader("Tonemapping");
                         return effect;
                     },
                     {{"ToneHejlDawson", 0, 1}}});
    cases.push_back({"NoiseAndGrain", [] {
                         auto* effect = AddEffect<NoiseAndGrain>();
                         effect->grainShader = EffectShader("Grain");
                         // Loads the noise by path ID. The cast to a 2D texture is not checked, so
                         // the ID must name one.
                         PPtr<::Texture> noise(g_Files->GetInstanceIDFromPathAndLocalID("imagefx.assets", 40));
                         effect->grainNoise = static_cast<NorvaEngine::Texture2D*>(GetManagedWrapper(&*noise));
                         return effect;
                     },
                     {{"GrainTile", 0, 1}}});
    // Takes two textures, grain and scratches, and both shaders; the bare side draws the grey
    // pass.
    cases.push_back({"NoiseAndScratches", [] {
                         auto* effect = AddEffect<NoiseAndScratches>();
                         effect->primaryShader = EffectShader("ScratchesGrey");
                         effect->colourShader = EffectShader("ScratchesColour");
                         PPtr<::Texture> noise(g_Files->GetInstanceIDFromPathAndLocalID("imagefx.assets", 40));
                         PPtr<::Texture> scratches(g_Files->GetInstanceIDFromPathAndLocalID("imagefx.assets", 44));
                         effect->grainImage = static_cast<NorvaEngine::Texture*>(GetManagedWrapper(&*noise));
                         effect->scratchImage = static_cast<NorvaEngine::Texture*>(GetManagedWrapper(&*scratches));
                         return effect;
                     },
                     {{"ScratchesGrey", 0, 1}}});
}

// Loads a texture of the bundle by path ID and returns its managed wrapper. The cast is unchecked,
// so the ID must belong to a 2D texture.
NorvaEngine::Texture2D* BundleTexture2D(int64_t pathID)
{
    PPtr<::Texture> texture(g_Files->GetInstanceIDFromPathAndLocalID("imagefx.assets", pathID));
    return static_cast<NorvaEngine::Texture2D*>(GetManagedWrapper(&*texture));
}

// The depth effects with their defaults, reading the camera's depth and
// depth-normals textures. Self-blits draw through a pooled copy, so the bare
// side copies first too; the sun shafts' edge strips and the motion blur's
// exclusion camera (no cleared layers by default) are left out of it. The
// motion blur's camera stands still on both sides: its velocities are zero
// and the reconstruction keeps each pixel (a moving image's cost depends on
// the velocities, which the bare side cannot copy without the effect's
// matrices).
void DepthCases(std::vector<EffectCase>& cases)
{
    using namespace ImageEffects;
    cases.push_back({"GlobalFog", [] {
                         auto* effect = AddEffect<GlobalFog>();
                         effect->hazeShader = EffectShader("GlobalFog");
                         return effect;
                     },
                     {{"Fog0", 0, 1}}});
    cases.push_back({"EdgeDetection", [] {
                         auto* effect = AddEffect<EdgeDetection>();
                         effect->edgeShader = EffectShader("EdgeDetection");
                         // Called by hand once the shader is assigned; the other factories that
                         // call Start or OnEnable keep the same order.
                         effect->Start();
                         return effect;
                     },
                     {{"Edge3", 0, 1}}});
    // The raw term goes to 2, the two blur passes take it to 3 and back, and the last pass reads
    // it from 2 as _AOTex beside the source.
    cases.push_back({"ScreenSpaceAmbientObscurance", [] {
                         auto* effect = AddEffect<ScreenSpaceAmbientObscurance>();
                         effect->obscuranceShader = EffectShader("Obscurance");
                         effect->obscuranceNoise = BundleTexture2D(40);
                         return effect;
                     },
                     {{"Obscurance0", 0, 2}, {"Obscurance1", 2, 3}, {"Obscurance1", 3, 2}, {"Obscurance2", 0, 1, false, {{"_AOTex", 2}}}}});
    // Occlusion is found at half size in 6. The first blur reads 6 and writes the full-size 2, the
    // second reads 2 and writes 3, and the composite takes 3. The blurred image enters through
    // _SSAO, so that index has to follow the target of the pass before.
    cases.push_back({"ScreenSpaceAmbientOcclusion", [] {
                         auto* effect = AddEffect<ScreenSpaceAmbientOcclusion>();
                         effect->aoShader = EffectShader("Occlusion");
                         effect->aoNoiseTexture = BundleTexture2D(40);
                         effect->Start();
                         return effect;
                     },
                     {{"Occlusion1", 0, 6},
                      {"Occlusion3", 6, 2, false, {{"_SSAO", 6}}},
                      {"Occlusion3", 0, 3, false, {{"_SSAO", 2}}},
                      {"Occlusion4", 0, 1, false, {{"_SSAO", 3}}}}});
    // Four blur passes swing between the half-size 6 and 7 and end in 6, which the composite reads
    // as _ColorBuffer over the source.
    cases.push_back({"SunShafts", [] {
                         auto* effect = AddEffect<SunShafts>();
                         effect->shaftShader = EffectShader("SunShafts");
                         effect->clearShader = EffectShader("SunShaftsClear");
                         return effect;
                     },
                     {{"Shaft2", 0, 6}, {"Shaft1", 6, 7}, {"Shaft1", 7, 6}, {"Shaft1", 6, 7}, {"Shaft1", 7, 6}, {"Shaft0", 0, 1, false, {{"_ColorBuffer", 6}}}}});
    // Keeps a sharp full-size copy in 2 and a blurred half-size one in 6; the last pass reads
    // both.
    cases.push_back({"CreaseShading", [] {
                         auto* effect = AddEffect<CreaseShading>();
                         effect->separableShader = EffectShader("CreaseBlur");
                         effect->depthCopyShader = EffectShader("CreaseDepthCopy");
                         effect->creaseShader = EffectShader("Crease");
                         return effect;
                     },
                     {{"CreaseDepthCopy", 0, 2}, {"ImageCopy", 2, 6}, {"CreaseBlur", 6, 7}, {"CreaseBlur", 7, 6}, {"Crease", 0, 1, false, {{"_HrDepthTex", 2}, {"_LrDepthTex", 6}}}}});
    // Velocities at full size in 8 are reduced to tiles in 9, then to a neighbourhood result in
    // 10. At 1280x720 the tile textures are 160x90. The last pass reads 8 and 10 together with the
    // source.
    cases.push_back({"CameraMotionBlur", [] {
                         auto* effect = AddEffect<CameraMotionBlur>();
                         effect->motionShader = EffectShader("CameraMotionBlur");
                         effect->clearShader = EffectShader("CameraMotionBlurClear");
                         effect->jitterNoise = BundleTexture2D(40);
                         effect->Start();
                         return effect;
                     },
                     {{"Motion0", 0, 8}, {"Motion2", 8, 9}, {"Motion3", 9, 10}, {"Motion4", 0, 1, false, {{"_VelTex", 8}, {"_NeighbourMaxTex", 10}}}}});
    // Lens0 writes back into texture 0, so the passes after it, and the frames that follow, read
    // its output as their source.
    cases.push_back({"DepthOfField", [] {
                         auto* effect = AddEffect<DepthOfField>();
                         effect->mainShader = EffectShader("DepthOfField");
                         effect->OnEnable();
                         return effect;
                     },
                     {{"ImageCopy", 0, 2}, {"Lens0", 2, 0}, {"Lens6", 0, 6}, {"Lens17", 6, 7}, {"Lens18", 0, 1, false, {{"_LowRez", 7}}}}});
    cases.push_back({"TiltShift", [] {
                         auto* effect = AddEffect<TiltShift>();
                         effect->tiltShader = EffectShader("TiltShift");
                         return effect;
                     },
                     {{"Tilt2", 0, 1}}});
    // Texture 0 is rewritten from its copy, then blurred at half size in 6 and at quarter size in
    // 4. LayeredBlur3 combines these two into 7, and the last pass reads 7 as the background and 6
    // as the medium blur.
    cases.push_back({"DepthOfFieldDeprecated", [] {
                         auto* effect = AddEffect<DepthOfFieldDeprecated>();
                         effect->mainShader = EffectShader("LayeredDepthOfField");
                         effect->blurShader = EffectShader("LayeredDepthOfFieldBlur");
                         effect->spriteShader = EffectShader("LayeredDepthOfFieldSprite");
                         effect->spriteTexture = BundleTexture2D(45);
                         effect->OnEnable();
                         return effect;
                     },
                     {{"ImageCopy", 0, 2}, {"Layered3", 2, 0}, {"Layered6", 0, 6}, {"LayeredBlur4", 6, 7}, {"LayeredBlur4", 7, 6}, {"Layered6", 6, 4},
                      {"LayeredBlur0", 4, 5}, {"LayeredBlur0", 5, 4}, {"LayeredBlur0", 4, 5}, {"LayeredBlur0", 5, 4}, {"LayeredBlur3", 4, 7, false, {{"_TapLow", 4}, {"_TapMedium", 6}}},
                      {"Layered0", 0, 1, false, {{"_TapLowBackground", 7}, {"_TapMedium", 6}}}}});
}

// Returns the milliseconds from the first call to the end of glFinish. GL may only queue work when
// called, so without the finish the time would cover submission and leave the drawing to the next
// frame.
template<class Draw>
double TimeFrame(Draw draw)
{
    const auto start = std::chrono::steady_clock::now();
    draw();
    GL().glFinish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Goes to the concrete class so that its own OnRenderImage is the one called. T must be the class
// the factory made, as the cast does not check it.
template<class T>
void CallImage(NorvaEngine::ManagedBehaviour* effect)
{
    static_cast<T*>(effect)->OnRenderImage(g_Source, g_Destination);
}

// Runs one effect from creation to destruction: warm-up, 40 pairs of engine and bare frames, then
// the counters. main asks for a single iteration, so the loop body is the whole measurement.
void RunCase(benchmark::State& state, const EffectCase& effectCase)
{
    for (auto _ : state)
    {
        NorvaEngine::ManagedBehaviour* effect = effectCase.make();
        // The image call through the class's own handler.
        auto image = [&] {
            // The name is matched inside the timed call, so this small cost counts towards the
            // engine side.
            const std::string name = effectCase.name;
            using namespace ImageEffects;
            // A new effect needs a branch in this chain as well as an entry in the case lists.
            if (name == "Antialiasing") CallImage<Antialiasing>(effect);
            else if (name == "Blur") CallImage<Blur>(effect);
            else if (name == "BlurOptimized") CallImage<BlurOptimized>(effect);
            else if (name == "ScreenOverlay") CallImage<ScreenOverlay>(effect);
            else if (name == "VignetteAndChromaticAberration") CallImage<VignetteAndChromaticAberration>(effect);
            else if (name == "Fisheye") CallImage<Fisheye>(effect);
            else if (name == "Twirl") CallImage<Twirl>(effect);
            else if (name == "Vortex") CallImage<Vortex>(effect);
            else if (name == "SepiaTone") CallImage<SepiaTone>(effect);
            else if (name == "Grayscale") CallImage<Grayscale>(effect);
            else if (name == "MotionBlur") CallImage<MotionBlur>(effect);
            else if (name == "Bloom") CallImage<Bloom>(effect);
            else if (name == "BloomOptimized") CallImage<BloomOptimized>(effect);
            else if (name == "BloomAndFlares") CallImage<BloomAndFlares>(effect);
            else if (name == "ColorCorrectionCurves") CallImage<ColorCorrectionCurves>(effect);
            else if (name == "ColorCorrectionLookup") CallImage<ColorCorrectionLookup>(effect);
            else if (name == "ContrastEnhance") CallImage<ContrastEnhance>(effect);
            else if (name == "ContrastStretch") CallImage<ContrastStretch>(effect);
            else if (name == "Tonemapping") CallImage<Tonemapping>(effect);
            else if (name == "NoiseAndGrain") CallImage<NoiseAndGrain>(effect);
            else if (name == "NoiseAndScratches") CallImage<NoiseAndScratches>(effect);
            else if (name == "GlobalFog") CallImage<GlobalFog>(effect);
            else if (name == "EdgeDetection") CallImage<EdgeDetection>(effect);
            else if (name == "ScreenSpaceAmbientObscurance") CallImage<ScreenSpaceAmbientObscurance>(effect);
            else if (name == "ScreenSpaceAmbientOcclusion") CallImage<ScreenSpaceAmbientOcclusion>(effect);
            else if (name == "SunShafts") CallImage<SunShafts>(effect);
            else if (name == "CreaseShading") CallImage<CreaseShading>(effect);
            else if (name == "CameraMotionBlur") CallImage<CameraMotionBlur>(effect);
            else if (name == "DepthOfField") CallImage<DepthOfField>(effect);
            else if (name == "TiltShift") CallImage<TiltShift>(effect);
            else if (name == "DepthOfFieldDeprecated") CallImage<DepthOfFieldDeprecated>(effect);
        };
        TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
        for (int frame = 0; frame < kWarmFrames; ++frame)
            TimeFrame(image);
        // Sampled after the warm-up, so the difference taken at the end covers the timed frames
        // alone.
        const int created = pool.GetCreatedCount();
        std::vector<double> engine, bare;
        for (int frame = 0; frame < kTimedFrames; ++frame)
        {
            // Engine and bare frames alternate, so a change in the machine's speed during the run
            // falls on both sides alike.
            engine.push_back(TimeFrame(image));
            bare.push_back(TimeFrame([&] { DrawPasses(effectCase.passes); }));
            // The bare draws leave the device's view of the GL state behind.
            g_Device->InvalidateState();
        }
        const double p50 = Percentile(engine, 0.5), p95 = Percentile(engine, 0.95);
        const double bareP50 = Percentile(bare, 0.5), bareP95 = Percentile(bare, 0.95);
        // The library expects seconds, so a median of 12 ms is passed as 0.012.
        state.SetIterationTime(p50 / 1000.0);
        state.counters["ms_p50"] = p50;
        state.counters["ms_p95"] = p95;
        state.counters["bare_ms_p50"] = bareP50;
        state.counters["bare_ms_p95"] = bareP95;
        // Both medians come from the same loop, which makes this ratio steadier between machines
        // than the milliseconds are.
        state.counters["vs_bare_p50"] = p50 / bareP50;
        state.counters["pool_new_after_frame2"] = double(pool.GetCreatedCount() - created);
        // Looks the native object up by ID and destroys it after the last image call, so the next
        // case starts with a camera that no longer carries this effect.
        DestroyObjectChecked(FindObjectByInstanceID(effect->GetInstanceID()));
    }
}

// Builds the bundle, then the device, the shared rendering services, the asset and script
// managers, the camera with its depth textures and lastly the two images. Returns false if the
// content tool, the device or the camera textures fail.
bool SetUpScene(const std::filesystem::path& bundle)
{
    // Packs the built-in and the effects' content into the scratch bundle. The tool's output is
    // thrown away, so a failure shows only in the exit status.
    const std::string build = std::string("'") + NORVA_CONTENT_TOOL + "' --out '" + bundle.string() + "' '" + NORVA_SOURCE_DIR + "/Content/builtin' '" +
                              NORVA_SOURCE_DIR + "/Content/imagefx' > /dev/null 2>&1";
    if (std::system(build.c_str()) != 0)
        return false;
    g_Device = StartHeadlessGLESMainDevice();
    if (g_Device == nullptr)
        return false;
    GlobalShaderState::Create();
    CreateBuiltinTextures();
    CreateTemporaryRenderTexturePool();
    // Made only if start-up has not provided one already.
    if (GetFileSystem() == nullptr)
        CreateFileSystem();
    g_Files = new PathNamePersistentManager();
    g_Files->SetDataFolder((bundle / "Data").string());
    // Requests for the library name are sent to the bundle's own file, which the copy shader's
    // lookup below depends on.
    g_Files->SetPathRemap("library/norva default resources", (bundle / "Data" / "norva default resources").string());
    // The engine's copy shader, found by name as the player finds it.
    auto* mapper = static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), kInstanceIDNone, kMemManager, kCreateOnMainThread));
    mapper->Reset();
    const InstanceID copy = g_Files->GetInstanceIDFromPathAndLocalID("library/norva default resources", 10753);
    mapper->GetShaders().m_ObjectToName.emplace(PPtr<::Shader>(copy), "Hidden/BlitCopy");
    // The entry went straight into the map, so the index is rebuilt before the shader is looked up
    // by name.
    mapper->GetShaders().RebuildIndex();
    SetGameManager(kScriptMapperIndex, mapper);
    auto* manager = static_cast<ManagedManager*>(Object::Produce(TypeOf<ManagedManager>(), kInstanceIDNone, kMemManager, kCreateOnMainThread));
    // Set before AwakeAfterLoad, which runs with these names in place.
    manager->m_AssemblyNames = {"NorvaEngine.dll", "ImageEffects.dll"};
    manager->AwakeAfterLoad(3);
    SetGameManager(kManagedManagerIndex, manager);
    // The component names end with a null pointer. The Camera component requested here is the one
    // queried further down.
    g_Camera = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    // The depth effects' camera textures, made and cleared once as the
    // camera's depth passes would leave them: the engine side reads them
    // through the global properties, with the camera's depth parameters.
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    ::RenderTexture* depth = pool.GetTemporary(kWidth, kHeight, 2, 1, 0, 0, 0, 1);
    ::RenderTexture* depthNormals = pool.GetTemporary(kWidth, kHeight, 2, 0, 0, 0, 0, 1);
    if (depth == nullptr || depthNormals == nullptr || !::RenderTexture::SetActive(depth))
        return false;
    depth->SetFilterMode(0);
    // Uses the same depth constant as the bare side, so both sets of depth shaders read 0.5 at
    // each pixel.
    GraphicsHelper::Clear(*g_Device, kGfxClearAll, ColorRGBAf(1, 1, 1, 1), kBenchDepth, 0, nullptr);
    if (!::RenderTexture::SetActive(depthNormals))
        return false;
    GraphicsHelper::Clear(*g_Device, kGfxClearAll, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), 1.0f, 0, nullptr);
    ::RenderTexture::SetActive(nullptr);
    // Set as global properties because the effects are not given these textures directly. Neither
    // texture is handed back to the pool, so it stays set aside for the whole run.
    GetGlobalShaderState()->GetProperties().SetTexture(CameraPropertyNames::kCameraDepthTexture, depth);
    GetGlobalShaderState()->GetProperties().SetTexture(CameraPropertyNames::kCameraDepthNormalsTexture, depthNormals);
    SetupCameraShaderParameters(*g_Camera->QueryComponent<::Camera>());
    for (NorvaEngine::RenderTexture** texture : {&g_Source, &g_Destination})
    {
        *texture = trx::New<NorvaEngine::RenderTexture>();
        (*texture)->Construct(kWidth, kHeight, 0);
        // The collector does not see a plain C++ global as a reference, so the handle keeps the
        // image alive between cases.
        trx::NewStrongHandle(*texture);
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/norva-imagefx-bench-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    std::string error;
    static const char* const kArguments[] = {""};
    InitializeEngineTypesForTests();
    // The order matters and each step runs only if the one before succeeded: scripting starts from
    // the folder the metadata was written to, and the scene needs scripting.
    if (!WriteManagedMetadataFile(folder.string(), error) || !InitializeScripting(folder.c_str(), folder.c_str(), 1, kArguments) ||
        !SetUpScene(folder / "bundle"))
    {
        std::fprintf(stderr, "imagefx_bench: the scene could not be set up %s\n", error.c_str());
        return 1;
    }
    // Static and constant, because the registered lambdas refer to its elements and run later;
    // they must neither move nor go away before then.
    static const std::vector<EffectCase> cases = Cases();
    // Manual time makes the library report the median RunCase sets. One iteration is enough, since
    // RunCase repeats the frames itself.
    for (const EffectCase& effectCase : cases)
        benchmark::RegisterBenchmark(effectCase.name, [&effectCase](benchmark::State& state) { RunCase(state, effectCase); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    // Flags are read after the scene is set up, so even a run that only lists the benchmarks
    // builds the bundle first.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
