/*
 * Holds the single process-wide record of what the GPU and driver can do, and decides from it
 * whether the GPU is acceptable. The record is created with low default limits on first access;
 * once the device's values are in it, the finishing step derives the rendering-path switches and
 * then notifies listeners. The requirements check only reads the record and answers with a
 * message, empty on success. Apart from the first creation nothing here is synchronised, so writes
 * must be over before other threads read.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/player/application/DeviceQueries.h"
#include "Runtime/player/settings/PlayerSettings.h"

namespace
{
// Negative means no override; 0 is a real override and stands for unknown memory.
int gPhysicalMemoryOverrideMB = -1;

GraphicsCaps& CreateCaps()
{
    // The lambda runs once and fills the defaults before a caller can see the record. Holding a
    // pointer means no destructor runs at exit, so code in static destruction can still read it.
    static GraphicsCaps* caps = []() {
        GraphicsCaps* c = new GraphicsCaps();
        InitGraphicsCapsDefaults(*c);
        return c;
    }();
    return *caps;
}

int GetPhysicalMemoryMBForCaps()
{
    if (gPhysicalMemoryOverrideMB >= 0)
        return gPhysicalMemoryOverrideMB;
    // 0 (unknown) counts as enough.
    return static_cast<int>(std::min<uint32_t>(GetSystemMemoryMB(), 0x7FFFFFFF));
}
} // namespace

GraphicsCaps& GetGraphicsCaps() { return CreateCaps(); }

bool GraphicsCaps::SupportsGlslProgramKind(int kind) const
{
    // The second bound keeps the scan inside the array even if the count were set higher than its
    // size.
    for (int i = 0; i < glslProgramKindCount && i < kMaxGlslProgramKinds; ++i)
        if (glslProgramKinds[i] == kind)
            return true;
    return false;
}

// Fields are assigned one by one, so a new field needs its own line here, or a reused record would
// keep its previous value.
void InitGraphicsCapsDefaults(GraphicsCaps& caps)
{
    caps.rendererString.clear();
    caps.vendorString.clear();
    caps.versionString.clear();
    caps.driverVersionString.clear();
    caps.fixedFunctionString.clear();
    caps.shaderLevel = 20;
    caps.activeTier = 2;
    caps.defaultChannels = 4;
    caps.hasHalfVertexInput = true;
    caps.hasByteVertexInput = true;
    caps.needsVertexColorReorder = false;
    caps.videoMemoryMB = 16.0f;
    caps.usesOpenGLClipSpace = false;
    caps.usesReversedZBuffer = false;
    caps.maxAnisoLevel = 1;
    caps.maxTexUnits = 4;
    caps.maxTexImageUnits = 8;
    caps.maxTextureSize = 256;
    caps.maxCubeMapSize = 64;
    caps.maxRenderTargetSize = 128;
    caps.maxTextureArraySlices = 1;
    caps.maxMRTs = 1;
    caps.maxRandomWriteTargets = 0;
    caps.maxComputeBufferInputs = 0;
    std::memset(caps.supportsTextureFormat, 0, sizeof(caps.supportsTextureFormat));
    // Unlike plain texture formats, render texture formats start non-zero, so one that a device
    // lacks must be cleared explicitly.
    std::memset(caps.supportsRenderTextureFormat, 0xFF, sizeof(caps.supportsRenderTextureFormat));
    caps.hasMipMappedRenderTargets = true;
    caps.noMipMapped3DRenderTargets = false;
    caps.hasMultisampledRenderTargets = false;
    caps.canSampleMultisampledSurfaces = false;
    caps.hasMultisampleResolveRestriction = false;
    caps.hasNPOTRenderTargets = true;
    caps.hasCubeRenderTargets = true;
    caps.has3DRenderTargets = false;
    caps.depthTargetsAreDepthTextures = false;
    caps.shadowMapTargetsAreDepthTextures = false;
    caps.canSampleDepthOfColorTargets = false;
    caps.renderTargetsNeedNoFlip = true;
    std::memset(caps.renderTargetSampleMask, 0, sizeof(caps.renderTargetSampleMask));
    std::memset(caps.renderTargetSampleMaskSRGB, 0, sizeof(caps.renderTargetSampleMaskSRGB));
    std::memset(caps.depthTargetSampleMask, 0, sizeof(caps.depthTargetSampleMask));
    caps.hasSeparateAlphaBlend = false;
    caps.hasSeparateMRTBlend = false;
    caps.hasBlendSubtract = false;
    caps.hasBlendMinMax = false;
    caps.hasBlendLogicOps = false;
    caps.hasAdvancedBlend = false;
    caps.hasCoherentAdvancedBlend = false;
    caps.supports3DTextures = false;
    caps.supportsGPUTimerQueries = false;
    caps.supports2DArrayTextures = false;
    caps.supportsCubeArrayTextures = false;
    caps.npotSupport = 0;
    caps.compressedTexturesNeedPowerOfTwo = false;
    caps.supportsLinearRendering = false;
    caps.supportsComputeShaders = false;
    caps.supportsInstancing = false;
    caps.clearRespectsViewport = true;
    caps.mustClearWithQuad = false;
    caps.supportsGPUSkinning = false;
    caps.supportsSparseTextures = false;
    caps.supportsDepthTextures = false;
    caps.supportsNativeQuads = false;
    caps.allowsRenderingPathDeferred = false;
    caps.allowsRenderingPathLegacy = false;
    caps.hasHDRMultipleRenderTargets = false;
    caps.glesSubAllocatedDynamicBuffers = false;
    caps.opaqueDistanceSortingUnnecessary = false;
    caps.contextLevel = 0;
    caps.glMajorVersion = 0;
    caps.glMinorVersion = 0;
    caps.glslProgramKindCount = 0;
    std::memset(caps.glslProgramKinds, 0, sizeof(caps.glslProgramKinds));
    caps.gles = GraphicsCapsGLES();
}

void ResetGraphicsCaps()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // Swapping with a temporary releases the heap storage, which clear() may keep. Numbers and
    // flags hold their last values until the defaults are applied again.
    std::string().swap(caps.rendererString);
    std::string().swap(caps.vendorString);
    std::string().swap(caps.versionString);
    std::string().swap(caps.driverVersionString);
    std::string().swap(caps.fixedFunctionString);
}

// Takes effect at the next FinishGraphicsCaps; switches already computed stay as they are. A
// negative value brings back the real reading.
void SetGraphicsCapsPhysicalMemoryMBOverride(int megabytes) { gPhysicalMemoryOverrideMB = megabytes; }

void FinishGraphicsCaps(GraphicsCaps& caps)
{
    const int memoryMB = GetPhysicalMemoryMBForCaps();
    // Shader level and depth texture support must be final by now. With level 30 and depth
    // textures, 449 MB gives false, 450 MB gives true, and 0 gives true.
    caps.allowsRenderingPathDeferred = caps.shaderLevel >= 30 && caps.supportsDepthTextures &&
                                       (memoryMB >= 450 || memoryMB == 0);
    // The legacy deferred lighting path asks no more of the device than
    // deferred shading: one colour target at a time and depth textures.
    caps.allowsRenderingPathLegacy = caps.allowsRenderingPathDeferred;
    // Comes last so that listeners find both switches set.
    GetGlobalCallbacks().graphicsCapsInitialized.Invoke();
}

std::string GetGraphicsRequirementsError(const GraphicsCaps& caps)
{
    // Without a device the null renderer is passed on, which skips the linear check and the
    // version checks, so the result is empty.
    const GfxRendererType renderer = IsGfxDeviceCreated() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
    return GetGraphicsRequirementsError(caps, renderer, GetActiveColorSpace());
}

std::string GetGraphicsRequirementsError(const GraphicsCaps& caps, GfxRendererType renderer, int activeColorSpace)
{
    const char* name = caps.rendererString.c_str();
    // Tested ahead of the renderer filter below, so it covers each renderer type except the null
    // one.
    if (activeColorSpace == 1 && renderer != kGfxRendererNull && !caps.supportsLinearRendering)
        return Format("Your GPU (%s) or driver doesn't support linear rendering", name);
    if (renderer != kGfxRendererOpenGLES20 && renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return std::string();
    const int major = caps.glMajorVersion;
    const int minor = caps.glMinorVersion;
    // One comparable number: 3.1 becomes 31 and 2.0 becomes 20, so "<= 30" rejects 3.0 while "<=
    // 19" lets 2.0 through.
    const int version = major * 10 + minor;
    if (renderer == kGfxRendererOpenGLCore)
    {
        if (version < 32)
            return Format("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", name, major, minor);
        return std::string();
    }
    // The context level picks the minimum version: 1 needs 2.0, 2 needs 3.0, 3 and 4 need 3.1.
    // Other values, such as the default 0, pass.
    switch (caps.contextLevel)
    {
        case 3:
        case 4:
            if (version <= 30)
                return Format("OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", name, major, minor);
            break;
        case 1:
            if (version <= 19)
                return Format("OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", name, major, minor);
            break;
        case 2:
            // Version 0 is the unset default, so this message leaves out a version that would read
            // 0.0.
            if (version == 0)
                return Format("Your GPU (%s) or driver doesn't support OpenGL ES 3", name);
            if (version <= 29)
                return Format("OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", name, major, minor);
            break;
        default:
            break;
    }
    return std::string();
}
