/*
 * Draws into cubemap render textures with quads: a blend of two cubemaps, a level-by-level copy,
 * and a convolution that blurs each level from the one before it. Each operation fetches its
 * material, opens a CubePassScope for the matrices, selects the pass through a CubemapDrawContext
 * and calls DrawCubeFace per face and level, then unsets the active target. The level to sample
 * travels in the context's property sheet, which has to be filled before each face. Materials and
 * property names are cached at file level and shared between the operations.
 */
#include "Runtime/camera/probes/CubemapOperations.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/camera/renderloop/DeviceMatrices.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/textures/RenderTexture.h"

namespace
{
// Indexed by face, then corner: the rows hold +x, -x, +y, -y, +z and -z, with that axis fixed. The
// vectors are corners of the cube and are not normalised.
const Vector3f kFaceCorners[6][4] = {
    {Vector3f(1, 1, 1), Vector3f(1, 1, -1), Vector3f(1, -1, -1), Vector3f(1, -1, 1)},
    {Vector3f(-1, 1, -1), Vector3f(-1, 1, 1), Vector3f(-1, -1, 1), Vector3f(-1, -1, -1)},
    {Vector3f(-1, 1, -1), Vector3f(1, 1, -1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)},
    {Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, -1, -1), Vector3f(-1, -1, -1)},
    {Vector3f(-1, 1, 1), Vector3f(1, 1, 1), Vector3f(1, -1, 1), Vector3f(-1, -1, 1)},
    {Vector3f(1, 1, -1), Vector3f(-1, 1, -1), Vector3f(-1, -1, -1), Vector3f(1, -1, -1)},
};
const uint32_t kCubeMaterialHideFlags = 61;
// Each convolution draw sits this much nearer than the last.
const float kConvolveDepthStep = 1.5258789e-05f;

InstanceID g_Materials[3] = {kInstanceIDNone, kInstanceIDNone, kInstanceIDNone};
const char* const kShaderNames[3] = {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"};
enum
{
    kBlend,
    kCopy,
    kBlur
};

// Made on first use and kept for the run.
Material* CubeMaterial(int which)
{
    // Keeping an ID and not a pointer means a material destroyed elsewhere is noticed and made
    // anew.
    Object* existing = g_Materials[which] != kInstanceIDNone ? FindObjectByInstanceID(g_Materials[which]) : nullptr;
    if (existing != nullptr && existing->IsDerivedFrom(TypeOf<Material>()))
    {
        Material* material = static_cast<Material*>(existing);
        if (material->GetShader() != nullptr)
            return material;
        // Its shader was unloaded: look the name up again.
        DestroyObject(material);
    }
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(kShaderNames[which]) : nullptr;
    Material* material = shader != nullptr ? Material::CreateMaterial(shader, kCubeMaterialHideFlags) : nullptr;
    g_Materials[which] = material != nullptr ? material->GetInstanceID() : kInstanceIDNone;
    return material;
}

const FastPropertyName& Name(const char* text, FastPropertyName& cache)
{
    if (!cache.IsValid())
        cache.Init(text);
    return cache;
}
FastPropertyName g_TexA, g_TexB, g_Value, g_MainTex, g_Level, g_Texel, g_Scale, g_Radius;

// What one operation draws with: the pass's channels, and the per-face
// values set on the device before each quad.
struct CubemapDrawContext
{
    GfxDevice& device;
    const uint32_t* channels = nullptr;
    ShaderPropertySheet* values = nullptr;

    explicit CubemapDrawContext(GfxDevice& d) : device(d), values(NORVA_NEW(ShaderPropertySheet, kMemTempAlloc)(kMemTempAlloc)) {}
    ~CubemapDrawContext() { values->Release(kMemTempAlloc); }
    CubemapDrawContext(const CubemapDrawContext&) = delete;
    CubemapDrawContext& operator=(const CubemapDrawContext&) = delete;

    // Set the material's textures and floats first, as the callers do. On failure channels is
    // null, and DrawCubeFace then draws no quad.
    bool SetPass(Material& material)
    {
        GlobalShaderState* state = GetGlobalShaderState();
        Shader* shader = material.GetShader();
        const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        channels = state != nullptr && runtime != nullptr ? material.SetPass(0, *state, runtime->m_ActiveSubShader) : nullptr;
        return channels != nullptr;
    }
};

void DrawCubeFace(CubemapDrawContext& context, RenderTexture* target, int mip, int face, float depth)
{
    RenderTexture::SetActive(target, mip, face, 0, 0);
    // The OpenGL ES devices would otherwise load the face's old contents first.
    const GfxRendererType renderer = context.device.GetRenderer();
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x)
        context.device.Clear(1, ColorRGBAf(1, 0, 0, 0), 1.0f, 0);
    context.device.ApplySharedShaderProperties(*context.values);
    // Emptied after each use, even when no quad follows, so _Level must be set again before the
    // next face.
    context.values->Clear(true);
    if (context.channels == nullptr)
        return;
    static const float kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Walks the face's corners backwards to match the quad's: (0,1) gets corner 3 and (1,0) corner
    // 1. On face 4, x then runs from -1 to 1 across the quad and y from 1 to -1 along it, and the
    // interpolated vector is the direction to sample.
    static const int kCornerIndex[4] = {0, 3, 2, 1};
    context.device.ImmediateBegin(kPrimitiveQuads, context.channels);
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& direction = kFaceCorners[face][kCornerIndex[i]];
        context.device.ImmediateTexCoord(0, direction.x, direction.y, direction.z);
        context.device.ImmediateVertex(kCorners[i][0], kCorners[i][1], depth);
    }
    context.device.ImmediateEnd();
}

// The orthographic 0..1 load of every cube pass, drawn the way the target
// stores its rows; the device's flip comes back with the matrices.
struct CubePassScope
{
    explicit CubePassScope(GfxDevice& device) : device(device), matrices(device), savedInvert(device.GetInvertProjectionMatrix())
    {
        LoadOrthoProjection(device, -1.0f, 100.0f);
        device.SetInvertProjectionMatrix(RenderTexture::NeedsVerticalFlip());
    }
    // The body runs before the members are destroyed, so the flip is restored while the matrices
    // scope is still open.
    ~CubePassScope() { device.SetInvertProjectionMatrix(savedInvert); }
    GfxDevice& device;
    DeviceMatricesScope matrices;
    bool savedInvert;
};

int SizeAt(const RenderTexture& texture, int level)
{
    // A width of 128 gives 1 at level 7 and 0 at level 8; the level loops below stop at that 0.
    return texture.GetDataWidth() >> level;
}
} // namespace

const Vector3f& CubemapFaceCornerDirection(int face, int corner)
{
    return kFaceCorners[face][corner];
}

bool BlendCubemaps(Texture* a, Texture* b, RenderTexture* destination, float t)
{
    Material* material = CubeMaterial(kBlend);
    if (material == nullptr || destination == nullptr || !IsGfxDeviceCreated())
        return false;
    material->SetTexture(Name("_TexA", g_TexA), a);
    material->SetTexture(Name("_TexB", g_TexB), b);
    material->SetFloat(Name("_value", g_Value), std::clamp(t, 0.0f, 1.0f));
    GfxDevice& device = GetGfxDevice();
    {
        CubePassScope pass(device);
        CubemapDrawContext context(device);
        context.SetPass(*material);
        for (int mip = 0; SizeAt(*destination, mip) > 0; ++mip)
        {
            for (int face = 0; face < 6; ++face)
            {
                context.values->SetFloat(Name("_Level", g_Level), float(mip));
                DrawCubeFace(context, destination, mip, face, kCubeFaceQuadDepth);
            }
            // The device makes the other levels itself, or there are none.
            if (!destination->GetMipMap() || destination->GetGenerateMips())
                break;
        }
    }
    RenderTexture::SetActive(nullptr);
    return true;
}

bool CopyCubemap(RenderTexture* source, RenderTexture* destination)
{
    Material* material = CubeMaterial(kCopy);
    if (material == nullptr || source == nullptr || destination == nullptr || !IsGfxDeviceCreated())
        return false;
    material->SetTexture(Name("_MainTex", g_MainTex), source);
    GfxDevice& device = GetGfxDevice();
    {
        CubePassScope pass(device);
        CubemapDrawContext context(device);
        context.SetPass(*material);
        // Levels are matched by number, not by size: destination level 2 samples source level 2
        // even if their widths differ. The shorter chain sets the end.
        const int levels = std::min(source->GetMipmapCount(), destination->GetMipmapCount());
        for (int mip = 0; mip < levels && SizeAt(*destination, mip) > 0; ++mip)
            for (int face = 0; face < 6; ++face)
            {
                context.values->SetFloat(Name("_Level", g_Level), float(mip));
                DrawCubeFace(context, destination, mip, face, kCubeFaceQuadDepth);
            }
    }
    RenderTexture::SetActive(nullptr);
    return true;
}

uint32_t ConvolveCubemap(RenderTexture* source, RenderTexture* scratch, uint32_t flags, uint32_t faceMask, int32_t firstMip, int32_t lastMip,
                         bool finalStage)
{
    Material* copy = CubeMaterial(kCopy);
    Material* blur = CubeMaterial(kBlur);
    if (copy == nullptr || blur == nullptr || source == nullptr || scratch == nullptr || !IsGfxDeviceCreated())
        return kConvolveFailed;
    source->SetFilterMode(0);
    scratch->SetFilterMode(0);
    GfxDevice& device = GetGfxDevice();
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    // -1 becomes the largest unsigned value, so a negative lastMip sets no upper limit, while a
    // negative firstMip counts as 0.
    const uint32_t last = uint32_t(lastMip);
    const uint32_t first = uint32_t(std::max(firstMip, 0));
    float depth = kCubeFaceQuadDepth;
    uint32_t result = 0;
    {
        CubePassScope pass(device);
        CubemapDrawContext context(device);
        auto copyLevel = [&](RenderTexture* from, RenderTexture* into, int level, float sampleLevel) {
            copy->SetTexture(Name("_MainTex", g_MainTex), from);
            context.SetPass(*copy);
            for (int face = 0; face < 6; ++face)
                if ((faceMask & (1u << face)) != 0)
                {
                    context.values->SetFloat(Name("_Level", g_Level), sampleLevel);
                    DrawCubeFace(context, into, level, face, depth);
                    depth -= kConvolveDepthStep;
                }
        };
        bool reachedOnePixel = false;
        // Levels alternate between the textures, so that with two distinct ones none is read while
        // being written. An odd level is blurred from source into scratch, an even one from
        // scratch into source: level 1 reads source level 0, level 2 reads scratch level 1. Level
        // 0 itself is not blurred.
        for (uint32_t i = 1; SizeAt(*source, int(i)) > 0; ++i)
        {
            if (i > last)
                continue;
            if (i < first)
            {
                // A run that starts at an even level reads the level before it from scratch. With
                // first 4, level 3 is copied there from source, where an earlier non-final run
                // leaves it, unless bit 0 of flags is set.
                if (source != scratch && i == first - 1 && (i & 1) != 0 && (flags & 1) == 0)
                    copyLevel(source, scratch, int(i), float(i));
                continue;
            }
            RenderTexture* from = (i & 1) != 0 ? source : scratch;
            RenderTexture* into = (i & 1) != 0 ? scratch : source;
            blur->SetTexture(Name("_MainTex", g_MainTex), from);
            blur->SetFloat(Name("_Texel", g_Texel), 1.0f / float(SizeAt(*source, int(i))));
            blur->SetFloat(Name("_Scale", g_Scale), 1.0f);
            blur->SetFloat(Name("_Radius", g_Radius), 3.0f);
            context.SetPass(*blur);
            for (int face = 0; face < 6; ++face)
                if ((faceMask & (1u << face)) != 0)
                {
                    context.values->SetFloat(Name("_Level", g_Level), float(i - 1));
                    DrawCubeFace(context, into, int(i), face, depth);
                    depth -= kConvolveDepthStep;
                }
            // Ends up true only if the last level blurred by this call is one pixel wide: level 7
            // for a width of 128.
            reachedOnePixel = SizeAt(*source, int(i)) == 1;
        }
        // When faces are spread over several calls, only a call that draws face 5, the last in
        // loop order, can return 1.
        const bool faceFiveDrawn = (faceMask & (1u << 5)) != 0;
        // A final run that stopped before the one-pixel level enters neither branch: its odd
        // levels stay in scratch and the result is 0.
        if (finalStage && reachedOnePixel)
        {
            // Fills the gaps so that scratch holds the whole chain. With first 4, levels 0 to 3
            // and the even ones are copied; 5 and 7 were blurred into scratch above.
            for (uint32_t j = 0; SizeAt(*source, int(j)) > 0; ++j)
                if (j < first || (j & 1) == 0)
                    copyLevel(source, scratch, int(j), float(j));
            scratch->SetFilterMode(2);
            const int size = source->GetDataWidth();
            for (int u = 1; SizeAt(*source, u) >= 1; ++u)
            {
                float sampleLevel = 7.0f;
                if (SizeAt(*source, u) != 1)
                {
                    // The level is a piecewise-linear log2 of scaled, less 1. For a width of 128
                    // and u = 3, roughness is 0.5^1.9, about 0.268, and scaled about 68.6;
                    // exponent is 6, power 64, and the level read is 5 + 4.6 / 64, about 5.07. At
                    // u = 6 scaled is 256 and the level is 7, the same as the fixed value for the
                    // one-pixel level.
                    const float roughness = std::pow(float(u) / 6.0f, 1.9f);
                    const float scaled = float(double(roughness) * (2.0 * double(size)));
                    int exponent = 0;
                    while (exponent < 8 && std::ldexp(1.0f, exponent + 1) <= scaled)
                        ++exponent;
                    const float power = std::ldexp(1.0f, exponent);
                    sampleLevel = float(exponent - 1) + (scaled - power) / power;
                }
                copyLevel(scratch, source, u, sampleLevel);
            }
            result = faceFiveDrawn ? 1u : 0u;
        }
        else if (!finalStage && source != scratch)
        {
            bool lastWasOnePixel = false;
            // The odd levels were blurred into scratch, so they are copied back and source holds
            // the whole blurred range for a following run.
            for (uint32_t i = 1; SizeAt(*source, int(i)) >= 1; i += 2)
                if (i >= first && i <= last)
                {
                    copyLevel(scratch, source, int(i), float(i));
                    lastWasOnePixel = SizeAt(*source, int(i)) == 1;
                }
            result = faceFiveDrawn && lastWasOnePixel ? 1u : 0u;
        }
    }
    RenderTexture::SetActive(nullptr);
    // Both textures were set to filter mode 0 for the blur; source leaves that mode only when the
    // result is 1.
    if (result == 1)
        source->SetFilterMode(2);
    if (beganFrame)
        device.EndFrame();
    return result;
}
