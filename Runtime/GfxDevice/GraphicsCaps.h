#pragma once
// What the current GPU and API can do. Reset to conservative defaults before
// a device exists, filled by the API device while it initialises, finished
// after creation, then read everywhere without locks.
#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

enum { kRenderTextureFormatCount = 196, kTextureFormatCount = 64, kMaxGlslProgramKinds = 10 };

struct GraphicsCaps
{
    std::string rendererString;
    std::string vendorString;
    std::string versionString;
    std::string driverVersionString;
    std::string fixedFunctionString;

    int32_t shaderLevel;
    int32_t activeTier;
    uint32_t defaultChannels;
    // Vertex input the shaders can read besides 32-bit floats, and whether
    // 4-byte vertex colours must be reordered for the device.
    bool hasHalfVertexInput;
    bool hasByteVertexInput;
    bool needsVertexColorReorder;
    float videoMemoryMB;
    bool usesOpenGLClipSpace;
    bool usesReversedZBuffer;

    int32_t maxAnisoLevel;
    int32_t maxTexUnits;
    int32_t maxTexImageUnits;
    int32_t maxTextureSize;
    int32_t maxCubeMapSize;
    int32_t maxRenderTargetSize;
    int32_t maxTextureArraySlices;
    int32_t maxMRTs;
    int32_t maxRandomWriteTargets;
    int32_t maxComputeBufferInputs;

    uint8_t supportsTextureFormat[kTextureFormatCount];
    uint8_t supportsRenderTextureFormat[kRenderTextureFormatCount];

    // Render targets. Sample masks: bit n set when n samples (2, 4, 8) can be made.
    bool hasMipMappedRenderTargets;
    bool noMipMapped3DRenderTargets;
    bool hasMultisampledRenderTargets;
    bool canSampleMultisampledSurfaces;
    // Cameras may not resolve multisampled targets of their own: they then
    // draw without multisampling.
    bool hasMultisampleResolveRestriction;
    bool hasNPOTRenderTargets;
    bool hasCubeRenderTargets;
    bool has3DRenderTargets;
    bool depthTargetsAreDepthTextures;     // RenderTextureFormat 1
    bool shadowMapTargetsAreDepthTextures; // RenderTextureFormat 3
    bool canSampleDepthOfColorTargets;
    bool renderTargetsNeedNoFlip;
    uint16_t renderTargetSampleMask[kRenderTextureFormatCount];
    uint16_t renderTargetSampleMaskSRGB[kRenderTextureFormatCount];
    uint16_t depthTargetSampleMask[3];

    bool hasSeparateAlphaBlend;
    bool hasSeparateMRTBlend;   // blending set per render target
    bool hasBlendSubtract;      // subtract and reverse subtract
    bool hasBlendMinMax;
    bool hasBlendLogicOps;
    bool hasAdvancedBlend;
    bool hasCoherentAdvancedBlend;
    bool supports3DTextures;
    bool supportsGPUTimerQueries;
    bool supports2DArrayTextures;
    bool supportsCubeArrayTextures;
    int32_t npotSupport; // 0 none, 1 restricted, 2 full
    bool compressedTexturesNeedPowerOfTwo; // with restricted support, compressed sizes round to powers of two
    bool supportsLinearRendering;
    bool supportsComputeShaders;
    bool supportsInstancing;
    bool clearRespectsViewport;
    bool mustClearWithQuad;
    bool supportsGPUSkinning;
    bool supportsSparseTextures;
    bool supportsDepthTextures;
    bool supportsNativeQuads;
    bool allowsRenderingPathDeferred;   // camera rendering path 3, deferred shading
    bool allowsRenderingPathLegacy;     // camera rendering path 2, legacy deferred lighting
    // Several colour targets of one draw may be half-float ones, as the
    // G-buffer of an HDR camera on the deferred shading path needs; no
    // device here reports it.
    bool hasHDRMultipleRenderTargets;
    bool glesSubAllocatedDynamicBuffers; // GenericDynamicVBO buffer mode 2
    // The device removes hidden surfaces itself: opaque objects need no
    // coarse front-to-back sort unless the camera asks for one.
    bool opaqueDistanceSortingUnnecessary;

    int32_t contextLevel;
    int32_t glMajorVersion;
    int32_t glMinorVersion;

    int32_t glslProgramKindCount;
    int32_t glslProgramKinds[kMaxGlslProgramKinds];

    // Filled by the OpenGL ES device.
    GraphicsCapsGLES gles;

    bool SupportsGlslProgramKind(int kind) const;
};

GraphicsCaps& GetGraphicsCaps();
void InitGraphicsCapsDefaults(GraphicsCaps& caps);
// Frees the text fields; the device's destruction calls it.
void ResetGraphicsCaps();
// Post-creation step: rendering-path switches, then the caps-ready event list.
void FinishGraphicsCaps(GraphicsCaps& caps);
// Empty when the GPU is acceptable, else the reason for the start-up message.
std::string GetGraphicsRequirementsError(const GraphicsCaps& caps);
// The same check with its inputs given; the one above reads the main device's
// renderer type and the player's colour space.
std::string GetGraphicsRequirementsError(const GraphicsCaps& caps, GfxRendererType renderer, int activeColorSpace);
// Physical memory seen by FinishGraphicsCaps (0 when unknown); tests override it.
void SetGraphicsCapsPhysicalMemoryMBOverride(int megabytes);
