#pragma once
// The OpenGL ES part of the capabilities: what the driver and context level
// allow, decided once when the GL layer initialises. Device code reads these
// instead of asking the driver. Context level, GL version and the program
// kinds live in GraphicsCaps itself.
#include <cstdint>
#include <string>

struct GraphicsCaps;
class GLLayerGLES;

// Context levels: 1 OpenGL ES 2.0, 2 ES 3.0, 3 ES 3.1, 4 ES 3.1 AEP, 5 to 12
// desktop core 3.2, 3.3, 4.0, 4.1, 4.2, 4.3, 4.4, 4.5.
enum GfxDeviceLevelGL : int32_t
{
    kGfxLevelUninitialized = 0,
    kGfxLevelES2 = 1,
    kGfxLevelES3 = 2,
    kGfxLevelES31 = 3,
    kGfxLevelES31AEP = 4,
    kGfxLevelCore32 = 5,
    kGfxLevelCore33 = 6,
    kGfxLevelCore40 = 7,
    kGfxLevelCore41 = 8,
    kGfxLevelCore42 = 9,
    kGfxLevelCore43 = 10,
    kGfxLevelCore44 = 11,
    kGfxLevelCore45 = 12
};

inline bool IsGfxLevelES(int level) { return level >= kGfxLevelES2 && level <= kGfxLevelES31AEP; }
inline bool IsGfxLevelES3(int level) { return level >= kGfxLevelES3 && level <= kGfxLevelES31AEP; }
inline bool IsGfxLevelCore(int level) { return level >= kGfxLevelCore32 && level <= kGfxLevelCore45; }

struct GraphicsCapsGLES
{
    // Identification.
    int32_t glesMajorVersion = 0; // from the version string; 0 when it names no ES version
    bool isPowerVR = false;
    bool isMali = false;
    bool isAdreno = false;
    bool isTegra = false;
    bool isIntel = false;
    bool isNvidia = false;
    bool isAMD = false;
    bool isVivante = false;
    bool isLowEndGPU = false;
    // GPU families that workarounds are keyed on: the Adreno family follows
    // the Adreno flag; the tile-based family (PowerVR or Mali) is therefore
    // always set, since the PowerVR flag is.
    bool isAdrenoFamily = false;
    bool isPowerVROrMali = false;
    bool forceClamped = false;
    // Selects between the two per-device data sets: 1 on device generations above 17.
    int32_t deviceDataSet = 0;

    // Features.
    bool hasDebugOutput = false;
    bool hasDebugKHR = false;
    bool hasDebugLabel = false;
    bool hasNVNonLinearDepth = false;
    bool hasNVCoverageSample = false;
    bool hasComputeShader = false;
    bool hasIndirectDraw = false;
    bool hasDrawBaseVertex = false;
    bool hasCopyBuffer = false;
    uint32_t fixedBufferTarget = 1; // buffer target code: 2 copy write, 1 array
    bool hasMultisampledRenderToTexture = false;
    bool hasMultisample = false;
    bool hasSRGBDecode = false;
    bool hasSRGB = false;
    bool hasTextureMaxLevel = false;
    bool hasTextureStorage = false;
    bool hasTextureStorageLevel1 = false;
    bool hasSparseTexture = false;
    int32_t swizzleLevel = 0; // 0 none, 1 BGRA formats, 2 texture swizzle
    bool has3DTexture = false;
    bool has2DArrayTexture = false;
    bool hasCubeArrayTexture = false;
    bool hasCopyImage = false;
    bool hasHalfFloatFiltering = false;
    bool hasFloatFiltering = false;
    bool isDesktopContext = false;
    bool hasSamplerObjects = false;
    bool hasInternalFormatQuery = false;
    bool hasAnisoFilter = false;
    bool isDepthCubeMapUnusable = false;
    bool hasDepthTexture = false;
    bool hasPackedDepthStencil = false;
    bool hasDepthStencilTexture = false;
    bool hasInvalidateFramebuffer = false;
    bool hasBlitFramebuffer = false;
    bool hasReadDrawFramebuffer = false;
    bool hasScaledMultisampleBlit = false;
    bool isDesktopES2 = false;
    bool hasMRT = false;
    bool has24BitDepth = false;
    bool hasReadFormatQuery = false;
    uint32_t framebufferTarget = 0x8D40; // GL_FRAMEBUFFER
    bool hasClearDepthFloat = false;
    bool hasShadowSamplers = false;
    bool hasMapBuffer = false;
    bool hasMapBufferRange = false;
    bool hasHalfFloatVertices = false;
    bool hasES3Compatibility = false;
    bool hasES31Compatibility = false;
    bool hasHighpFragment = false;
    bool hasShaderTextureLOD = false;
    bool hasGeometryShader = false;
    bool hasTessellationShader = false;
    bool hasUniformBuffer = false;
    bool hasInstancing = false;
    bool useSingleBufferTarget = false;
    bool hasPerTargetBlend = false;
    bool hasBlendMinMax = false;
    bool hasAdvancedBlend = false;
    bool hasAdvancedBlendCoherent = false;
    bool hasPolygonMode = false;
    bool hasStereo = false; // a desktop context with left and right back buffers
    bool hasTimerQuery = false;
    bool hasDisjointTimerQuery = false;
    bool hasProgramBinary = false;
    bool hasSwitchableSRGBWrite = false;
    bool needsClearAlphaBeforePresent = false;
    bool hasHalfFloatTexture = false;
    bool hasFloatTexture = false;
    bool hasVertexArrayObject = false;
    bool hasFenceSync = false;

    // Render-target formats.
    bool hasRGTexture = false;
    bool hasFloatColorBuffer = false;
    bool hasHalfFloatColorBuffer = false;
    bool hasPackedFloatColorBuffer = false;
    bool has1010102ColorBuffer = false;

    // Limits.
    int32_t maxTextureUnits = 0; // at most 32
    bool hasVertexTextures = false;
    int32_t maxRenderbufferSize = 0;
    int32_t maxColorAttachments = 1;
    int32_t maxSamples = 1;
    int32_t maxShaderStorageBufferBindings = 0; // at most 24
    int32_t maxAtomicCounterBufferBindings = 0; // at most 8
    int32_t maxTransformFeedbackBuffers = 0;    // at most 4
    int32_t maxVertexUniformComponents = 0;
    int32_t maxUniformBlockSize = 0;
    int32_t maxUniformBufferBindings = 0; // at most 64
    int32_t maxAttributes = 0;            // at most 15
    uint32_t copyTextureKinds = 0;
    int32_t defaultRenderTextureFormat = 0;

    // Driver workarounds; no rule of this platform turns them on.
    bool requiresArrayBufferWorkaround = false;
    bool requiresProgramRebind = false;
    bool unbindBuffersAfterUse = false;
};

// Fills caps for the requested context level: settles the level actually
// available (the return value, also stored in caps.contextLevel), reads the
// driver strings, decides the features and limits and the usable texture
// formats and program kinds, and prints the driver summary.
int InitGLESCaps(GLLayerGLES& api, GraphicsCaps& caps, int level);
// The render-texture formats that can really be rendered to; needs the
// translation tables, so it runs after they are built.
void InitGLESRenderTextureCaps(GLLayerGLES& api, GraphicsCaps& caps);
// Whether a 16x16 texture of the engine render-texture format is a complete
// colour attachment.
bool ProbeRenderTextureFormat(GLLayerGLES& api, const GraphicsCaps& caps, int renderTextureFormat);

// The pieces of InitGLESCaps that only read text and numbers.
// Level in use for a requested level and the driver's GL version.
int SettleGLESContextLevel(int requestedLevel, int glMajor, int glMinor);
int GLESShaderLevelForContextLevel(int level);
struct GLVersionStringInfo
{
    int glesMajorVersion = 0;
    std::string driverLibrary = "n/a";
    std::string displayVersion;
};
GLVersionStringInfo ParseGLVersionString(const char* version);
