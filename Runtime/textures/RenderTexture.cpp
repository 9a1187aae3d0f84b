/*
 * Manages the life of render textures' GPU surfaces, from description to creation to destruction.
 * Setters and loading fill in the description, CreateSurfaces turns it into surfaces and registers
 * them, and DestroySurfaces undoes that registration, so the two must stay mirror images. Three
 * pieces of shared state tie the textures together: a map from colour and depth surfaces to their
 * owner, which answers what is currently active, a list of textures that ReleaseAll walks, and a
 * running byte count. Camera hooks are told before a surface goes away. Most refusals are logged
 * against the object and leave it without surfaces.
 */
#include "Runtime/textures/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <google/dense_hash_map>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/TextureKindHelpers.h"

NORVA_IMPLEMENT_OBJECT(RenderTexture)
NORVA_IMPLEMENT_OBJECT_FACTORY(RenderTexture)

using namespace TextureKinds;

namespace
{
struct SurfaceHash
{
    size_t operator()(const RenderSurfaceBase* surface) const { return std::hash<const void*>()(surface); }
};
typedef google::dense_hash_map<RenderSurfaceBase*, RenderTexture*, SurfaceHash> SurfaceMap;

SurfaceMap& Surfaces()
{
    // The map is allocated once and never freed, so textures destroyed while the process exits can
    // still use it. dense_hash_map needs its empty key before the first insertion and its deleted
    // key before the first erase. The values 0 and 1 are reserved for them, so a null surface must
    // never be inserted, looked up or erased; the callers check for that.
    static SurfaceMap* map = [] {
        SurfaceMap* created = new SurfaceMap();
        created->set_empty_key(nullptr);
        created->set_deleted_key(reinterpret_cast<RenderSurfaceBase*>(uintptr_t(1)));
        return created;
    }();
    return *map;
}

// Membership is mirrored in each texture's m_Listed, which keeps a texture from being added twice
// or searched for after it was removed.
std::vector<RenderTexture*>& AllRenderTextures()
{
    static std::vector<RenderTexture*> list;
    return list;
}

// Sum of m_MemorySize over the textures that have surfaces; only CreateSurfaces and
// DestroySurfaces change it.
int64_t gMemoryBytes = 0;
CameraTargetHooks gCameraHooks;

// Bytes per pixel: format 1 is the 16 bit buffer, format 2 takes four bytes, and 0 means no depth
// buffer and costs nothing.
int DepthFormatBytes(int depthFormat)
{
    return depthFormat == 1 ? 2 : depthFormat == 2 ? 4 : 0;
}

// Formats 7 and 9 are placeholders for the device's default and default HDR formats. With no
// device they become 0 and 2; any other value passes through unchanged, valid or not, so callers
// check the range themselves.
int ReplaceDefaultFormats(int format)
{
    GfxDevice* device = DeviceOrNull();
    if (format == 7)
        return device != nullptr ? device->GetDefaultRTFormat() : 0;
    if (format == 9)
        return device != nullptr ? device->GetDefaultHDRRTFormat() : 2;
    return format;
}

// True when the depth surface itself serves as the texture, so the colour surface holds no data
// worth sampling or counting. It depends on the device: formats 1 and 3 still use a colour texture
// where the matching capability is missing.
bool IsDepthOnly(int colorFormat)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return (colorFormat == 1 && caps.depthTargetsAreDepthTextures) || (colorFormat == 3 && caps.shadowMapTargetsAreDepthTextures);
}

void ForgetSurface(RenderTexture* owner, RenderSurfaceHandle surface)
{
    if (surface != nullptr && gCameraHooks.forgetSurface != nullptr)
        gCameraHooks.forgetSurface(owner, surface);
}
} // namespace

void SetCameraTargetHooks(const CameraTargetHooks& hooks)
{
    gCameraHooks = hooks;
}

const CameraTargetHooks& GetCameraTargetHooks()
{
    return gCameraHooks;
}

// The identifier for the depth texture is reserved for the object's whole life, although it is
// bound to a surface only when creation sets m_HasDepthTexture.
RenderTexture::RenderTexture(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode), m_DepthTextureID(CreateTextureIDForTexture())
{
    m_TextureSettings.m_WrapMode = 1;
    AllRenderTextures().push_back(this);
    m_Listed = true;
}

// Repeats the cleanup for objects destroyed without CleanupBeforeDestroy. After that call the
// surfaces are already null and m_Listed is false, so neither the surfaces nor the list are
// touched again.
RenderTexture::~RenderTexture()
{
    DestroySurfaces();
    // The device keeps the identifier (its release does nothing), so it is
    // never handed out again.
    if (IsGfxDeviceCreated())
        GetGfxDevice().FreeTextureID(m_DepthTextureID);
    if (m_Listed)
    {
        std::vector<RenderTexture*>& list = AllRenderTextures();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void RenderTexture::Reset()
{
    Super::Reset();
}

void RenderTexture::CleanupBeforeDestroy()
{
    // Release comes first because it may have to switch to the back buffer, which needs this
    // texture's surfaces still registered. Only then are the cameras told to drop the texture
    // itself.
    Release();
    if (gCameraHooks.forgetTexture != nullptr)
        gCameraHooks.forgetTexture(this);
    if (m_Listed)
    {
        std::vector<RenderTexture*>& list = AllRenderTextures();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        m_Listed = false;
    }
    if (m_DepthTextureID.IsValid() && IsGfxDeviceCreated())
        GetRealGfxDeviceForResources().FreeTextureID(m_DepthTextureID);
    Super::CleanupBeforeDestroy();
}

void RenderTexture::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    // Values between the supported counts survive here: 3 stays 3, and CreateSurfaces later picks
    // the largest usable count not above it, at best 2.
    m_AntiAliasing = std::clamp(m_AntiAliasing, 1, 8);
    if (IsDepthRenderTextureFormat(m_ColorFormat))
        m_MipMap = false;
    // Cube faces are square, and the width wins: a loaded 256 x 128 cube becomes 256 x 256.
    if (m_Dimension == kTexDimCube)
        m_Height = m_Width;
    // Wrap mode 0 is not kept for sizes that are not powers of two; depth formats are forced to
    // mode 1 whatever was stored.
    if ((!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)) && m_TextureSettings.m_WrapMode == 0)
        m_TextureSettings.m_WrapMode = 1;
    if (IsDepthRenderTextureFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = 1;
    if (!m_Listed)
    {
        AllRenderTextures().push_back(this);
        m_Listed = true;
    }
    // Comes last, since it needs the corrected width, height and mip map setting from above.
    UpdateMipCountAndTexelSize(m_MipMap);
}

bool RenderTexture::IsDepthTexture() const
{
    return IsDepthRenderTextureFormat(m_ColorFormat);
}

int RenderTexture::GetSliceCount() const
{
    if (m_Dimension == kTexDim3D || m_Dimension == kTexDim2DArray || m_Dimension == kTexDimCubeArray)
        return m_VolumeDepth;
    return m_Dimension == kTexDimCube ? 6 : 1;
}

// A 256 x 128 texture gets texel sizes 1/256 and 1/128. If either side is 0 the division is
// skipped, so the old texel size stays and the mip count is 1.
void RenderTexture::UpdateMipCountAndTexelSize(bool mipMaps)
{
    m_MipCount = 1;
    if (m_Width != 0 && m_Height != 0)
    {
        SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
        if (mipMaps)
            m_MipCount = CalculateMipMapCount(m_Width, m_Height, 1);
    }
}

// Returns true when the setter must stop, after logging the property. Several setters compare the
// value first, so setting an unchanged value on a created texture is silent there; width, height,
// colour format and mip map mode do not compare and report an error even for the same value.
bool RenderTexture::RefuseWhenCreated(const char* property)
{
    if (!IsCreated())
        return false;
    ErrorStringObject(Format("Setting %s of already created render texture is not supported!", property), GetInstanceID());
    return true;
}

void RenderTexture::SetWidth(int width)
{
    if (RefuseWhenCreated("width"))
        return;
    m_Width = width;
    UpdateMipCountAndTexelSize(m_MipMap);
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhenCreated("height"))
        return;
    m_Height = height;
    UpdateMipCountAndTexelSize(m_MipMap);
}

void RenderTexture::SetColorFormat(int format)
{
    // The default format is resolved at once, so the stored value is the device's real format.
    // Format 9 is kept as it is and resolved at each creation instead. The range check comes after
    // the replacement and so covers the device's answer as well.
    if (format == 7)
        format = ReplaceDefaultFormats(format);
    if (format < 0 || format > 22)
    {
        ErrorString("Invalid RenderTextureFormat!");
        return;
    }
    if (RefuseWhenCreated("color format"))
        return;
    m_ColorFormat = format;
    if (IsDepthRenderTextureFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (format < 0 || format > 2)
    {
        ErrorString("Invalid DepthBufferFormat!");
        return;
    }
    if (format == m_DepthFormat || RefuseWhenCreated("depth format"))
        return;
    m_DepthFormat = format;
}

void RenderTexture::SetDimension(int dimension)
{
    if (dimension < kTexDim2D || dimension > kTexDimCubeArray)
    {
        ErrorStringObject(Format("Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are supported)", dimension),
                          GetInstanceID());
        return;
    }
    if (dimension == m_Dimension || RefuseWhenCreated("dimension"))
        return;
    m_Dimension = TextureDimension(dimension);
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    GfxDevice* device = DeviceOrNull();
    const int hdr = device != nullptr ? device->GetDefaultHDRRTFormat() : 2;
    // sRGB is granted only in active colour space 1 and not for the default HDR format; otherwise
    // the request quietly becomes false. The test uses the colour format held now and is not
    // repeated when that changes, so set the format first.
    const bool value = sRGB && GetActiveColorSpace() == 1 && m_ColorFormat != hdr;
    if (value == m_SRGB || RefuseWhenCreated("sRGB mode"))
        return;
    m_SRGB = value;
}

void RenderTexture::SetVRUsage(int usage)
{
    if (usage == m_VRUsage || RefuseWhenCreated("VR usage"))
        return;
    m_VRUsage = usage;
}

void RenderTexture::SetAntiAliasing(int samples)
{
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        ErrorStringObject("Invalid antiAliasing value (must be 1, 2, 4 or 8)", GetInstanceID());
        return;
    }
    if (samples == m_AntiAliasing || RefuseWhenCreated("anti-aliasing"))
        return;
    m_AntiAliasing = samples;
}

void RenderTexture::SetGenerateMips(bool generate)
{
    if (generate == m_GenerateMips || RefuseWhenCreated("mipmap generation"))
        return;
    m_GenerateMips = generate;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (RefuseWhenCreated("mipmap mode"))
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The answer depends on the current dimension, which may still change afterwards;
    // CreateSurfaces therefore tests the same capabilities again.
    if (caps.hasMipMappedRenderTargets && !(m_Dimension == kTexDim3D && caps.noMipMapped3DRenderTargets))
        m_MipMap = mipMap;
    UpdateMipCountAndTexelSize(m_MipMap);
}

// Allowed while surfaces exist, because it changes only how the texture is sampled; ApplySettings
// passes it to the device at once. Colour formats other than 3 ignore it.
void RenderTexture::SetShadowSamplingMode(int mode)
{
    if (m_ColorFormat != 3 || mode == m_ShadowSamplingMode)
        return;
    m_ShadowSamplingMode = mode;
    ApplySettings();
}

// For 256 x 256 with a 4 byte colour format, depth format 2 and one sample: 65536 x (4 + 4) =
// 524288 bytes. Slices or cube faces multiply the colour part only; depth is counted once. The 64
// bit casts come before the multiplication so that large sizes do not overflow.
int64_t RenderTexture::GetRuntimeMemorySize() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int64_t pixels = int64_t(m_Width) * int64_t(m_Height);
    int64_t color = IsDepthOnly(m_ColorFormat) ? 0 : pixels * GetRenderTextureFormatBytesPerPixel(m_ColorFormat);
    if (m_Dimension == kTexDim3D || m_Dimension == kTexDim2DArray || m_Dimension == kTexDimCubeArray)
        color *= m_VolumeDepth;
    else if (m_Dimension == kTexDimCube)
        color *= 6;
    // Each further level has a quarter of the pixels, and 1/4 + 1/16 + ... approaches 1/3. A
    // colour level of 262144 bytes thus grows by 87381.
    if (m_MipMap && caps.hasMipMappedRenderTargets)
        color += color / 3;
    return int64_t(m_AntiAliasing) * (color + pixels * DepthFormatBytes(m_DepthFormat));
}

// Surfaces passed in are used in place of new ones and then belong to this texture:
// DestroySurfaces destroys them like its own. Null means make one. A texture that already has
// surfaces returns true and ignores the arguments. The size and depth format may be changed for
// good, even when a later check fails.
bool RenderTexture::CreateSurfaces(RenderSurfaceHandle givenColor, RenderSurfaceHandle givenDepth)
{
    if (IsCreated())
        return true;
    DestroySurfaces();
    GfxDevice* device = DeviceOrNull();
    if (device == nullptr)
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const InstanceID id = GetInstanceID();
    if (m_Width < 1 || m_Height < 1)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", id);
        return false;
    }
    const bool powerOfTwo = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    if (m_Dimension == kTexDimCube && (!powerOfTwo || m_Width != m_Height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height", id);
        return false;
    }
    if (!device->IsRenderTargetSizeSupported(m_Width, m_Height, m_ColorFormat, m_DepthFormat))
    {
        // Only power of two sizes are shrunk to fit, as halving keeps them powers of two; other
        // sizes are refused.
        if (!powerOfTwo)
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", id);
            return false;
        }
        if (caps.maxRenderTargetSize < 4)
        {
            ErrorStringObject(Format("RenderTexture.Create failed: maxRenderTextureSize(%d) is too small", caps.maxRenderTargetSize), id);
            return false;
        }
        // Halves both sides until the device accepts them. If it takes at most 2048, 8192 x 1024
        // goes to 4096 x 512 and then 2048 x 256. The floor of 4 can raise a small side: 8192 x 2
        // becomes 4096 x 4. It also ends the loop at 4 x 4 when no size is accepted.
        while (!device->IsRenderTargetSizeSupported(m_Width, m_Height, m_ColorFormat, m_DepthFormat) && (m_Width > 4 || m_Height > 4))
        {
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        }
    }
    // The real format is kept in a local, so a placeholder in m_ColorFormat is resolved afresh at
    // the next creation. The bounds check below must stay ahead of the array access.
    const int surfaceFormat = ReplaceDefaultFormats(m_ColorFormat);
    if (surfaceFormat < 0 || surfaceFormat >= kRenderTextureFormatCount || caps.supportsRenderTextureFormat[surfaceFormat] == 0)
    {
        ErrorStringObject(Format("RenderTexture.Create failed: format unsupported - %d.", m_ColorFormat), id);
        return false;
    }
    if (!powerOfTwo && !caps.hasNPOTRenderTargets)
    {
        ErrorStringObject("RenderTexture.Create failed: non-power-of-two sizes not supported.", id);
        return false;
    }
    if (m_Dimension == kTexDimCube && (!caps.hasCubeRenderTargets || IsDepthRenderTextureFormat(m_ColorFormat)))
    {
        ErrorStringObject("RenderTexture.Create failed: cubemap not supported.", id);
        return false;
    }
    if (m_Dimension == kTexDim3D && (!caps.supports3DTextures || !caps.has3DRenderTargets))
    {
        ErrorStringObject("RenderTexture.Create failed: volume texture not supported.", id);
        return false;
    }
    if (m_Dimension == kTexDim2DArray && !caps.supports2DArrayTextures)
    {
        ErrorStringObject("RenderTexture.Create failed: 2DArray textures are not supported.", id);
        return false;
    }
    if (m_Dimension == kTexDimCubeArray && !caps.supportsCubeArrayTextures)
    {
        ErrorStringObject("RenderTexture.Create failed: CubeArray textures are not supported.", id);
        return false;
    }
    const bool depthOnly = IsDepthOnly(m_ColorFormat);
    // Here the depth surface is the texture's only storage, so a missing depth format is replaced
    // by the 16 bit one instead of failing.
    if (depthOnly && m_DepthFormat == 0)
    {
        WarningStringObject("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit depth buffer.",
                            id);
        m_DepthFormat = 1;
    }
    bool mipMaps = m_MipMap && caps.hasMipMappedRenderTargets && !(m_Dimension == kTexDim3D && caps.noMipMapped3DRenderTargets);

    int samples = 1;
    if (caps.hasMultisampledRenderTargets && m_Dimension == kTexDim2D)
    {
        const int wanted = std::clamp(m_AntiAliasing, 1, 8);
        const uint16_t colorMask = m_SRGB ? caps.renderTargetSampleMaskSRGB[surfaceFormat] : caps.renderTargetSampleMask[surfaceFormat];
        const uint16_t depthMask = caps.depthTargetSampleMask[std::clamp(m_DepthFormat, 0, 2)];
        // Bit n of a mask stands for n samples, and colour and depth must both support the count.
        // With 8 wanted, a colour mask of 0x114 (8, 4, 2) and a depth mask of 0x14 (4, 2), the
        // common bits are 0x14: 8 fails and 4 is chosen. With no match, samples stays 1 and the
        // texture is made without anti-aliasing.
        for (int count : {8, 4, 2})
            if (count <= wanted && (colorMask & depthMask & (1u << count)) != 0)
            {
                samples = count;
                break;
            }
    }
    // Multi-sampling wins over mip maps, and sizes that are not powers of two get none. Only the
    // local changes, so m_MipMap still holds the request for the next creation.
    mipMaps = mipMaps && powerOfTwo && samples < 2;

    // m_TexID, the identifier shaders sample, goes to whichever surface holds the readable result:
    // the depth surface for depth-only textures, the colour surface when it can be sampled
    // directly, otherwise the resolve surface. A multi-sampled depth-only texture gives it to none
    // of them.
    TextureID colorID, resolveID, depthID;
    m_HasDepthTexture = false;
    if (depthOnly)
    {
        if (samples < 2)
            depthID = m_TexID;
    }
    else
    {
        if (samples < 2 || caps.canSampleMultisampledSurfaces)
            colorID = m_TexID;
        else
            resolveID = m_TexID;
        // A single-sampled 2D colour texture can also offer its depth buffer for sampling, under
        // the separate identifier reserved by the constructor.
        if (m_Dimension == kTexDim2D && samples < 2 && m_DepthFormat != 0 && caps.canSampleDepthOfColorTargets)
        {
            depthID = m_DepthTextureID;
            m_HasDepthTexture = true;
        }
    }

    // Combines one bit per property: a mip-mapped sRGB texture that generates its mip maps gives
    // 0x2 + 0x80 + 0x4 = 0x86. Bit 0x40 is added below when the colour surface has no texture to
    // fill, and is removed again for the resolve surface, which does.
    uint32_t colorFlags = (mipMaps ? 2u : 0u) | (m_GenerateMips ? 0x80u : 0u) | (m_SRGB ? 4u : 0u) | (m_VRUsage != 0 ? 0x400u : 0u);
    if (depthOnly || (!colorID.IsValid() && samples < 2))
        colorFlags |= 0x40u;
    m_ColorSurface = givenColor != nullptr ? givenColor
                                           : device->CreateRenderColorSurface(colorID, m_Width, m_Height, samples, m_VolumeDepth, m_Dimension,
                                                                              surfaceFormat, colorFlags);
    if (samples > 1 && !caps.canSampleMultisampledSurfaces)
        m_ResolveSurface =
            device->CreateRenderColorSurface(resolveID, m_Width, m_Height, 1, m_VolumeDepth, m_Dimension, surfaceFormat, colorFlags & ~0x40u);

    uint32_t depthFlags = 0;
    // Creation puts the shadow sampling mode back to 0 before ApplySettings sends it, so another
    // mode has to be set after the surfaces exist.
    if (m_ColorFormat == 3)
    {
        depthFlags |= 8u;
        m_ShadowSamplingMode = 0;
    }
    if (m_DepthSurfaceOption)
        depthFlags |= 0x20u;
    // A depth surface is requested even for depth format 0, because creation counts as failed when
    // either surface is null. Format 0 never has a depth identifier, so it gets both bits, 0x1040.
    if (!depthID.IsValid() && m_DepthFormat == 0)
        depthFlags |= 0x40u;
    if (m_DepthFormat == 0)
        depthFlags |= 0x1000u;
    m_DepthSurface =
        givenDepth != nullptr ? givenDepth : device->CreateRenderDepthSurface(depthID, m_Width, m_Height, samples, m_Dimension, m_DepthFormat, depthFlags);

    // At this point nothing is registered and m_MemorySize is still 0, so DestroySurfaces frees
    // the surface that was made without disturbing the byte count.
    if (m_ColorSurface == nullptr || m_DepthSurface == nullptr)
    {
        ErrorStringObject("RenderTexture.Create failed", id);
        DestroySurfaces();
        return false;
    }

    // The counted amount is remembered because SetVolumeDepth may change the description while
    // surfaces exist; recomputing it on destruction could subtract a different number.
    m_MemorySize = GetRuntimeMemorySize();
    gMemoryBytes += m_MemorySize;
    if (m_ScriptCreated)
    {
        device->SetSurfaceFlags(m_ColorSurface, 2, ~3u);
        device->SetSurfaceFlags(m_DepthSurface, 2, ~3u);
    }
    device->SetRenderSurfaceName(m_ColorSurface, GetName());
    device->SetRenderSurfaceName(m_DepthSurface, GetName());
    // Registration follows the null check, since null is the map's empty key. The resolve surface
    // is left out, so FindBySurface does not lead from it to its owner.
    Surfaces()[m_ColorSurface] = this;
    Surfaces()[m_DepthSurface] = this;
    SetStoredColorSpaceNoApply(m_SRGB ? 1 : 0);
    // Uses what was really created, not what was asked for: a texture that ended up with 4 samples
    // reports one mip level even if m_MipMap is set.
    UpdateMipCountAndTexelSize(mipMaps);
    ApplySettings();
    return true;
}

// Does nothing when there are no surfaces, so it can be called repeatedly. Without a device the
// handles are still unregistered and cleared, only not destroyed.
void RenderTexture::DestroySurfaces()
{
    if (m_ColorSurface == nullptr && m_DepthSurface == nullptr)
        return;
    for (RenderSurfaceHandle surface : {m_ColorSurface, m_DepthSurface})
        if (surface != nullptr)
            Surfaces().erase(surface);
    gMemoryBytes -= m_MemorySize;
    m_MemorySize = 0;
    // Cameras must drop the surfaces while the handles are still valid, that is before the device
    // destroys them.
    ForgetSurface(this, m_ColorSurface);
    ForgetSurface(this, m_DepthSurface);
    GfxDevice* device = DeviceOrNull();
    if (device != nullptr)
    {
        device->DestroyRenderSurface(m_ColorSurface);
        device->DestroyRenderSurface(m_ResolveSurface);
        device->DestroyRenderSurface(m_DepthSurface);
    }
    m_ColorSurface = m_ResolveSurface = m_DepthSurface = nullptr;
}

void RenderTexture::Release()
{
    // Switching to the back buffer first keeps the device from rendering into destroyed surfaces.
    // It also has to precede DestroySurfaces because the switch may resolve this texture's
    // samples.
    if (IsCreated() && GetActive(0) == this)
    {
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        SetActive(nullptr);
    }
    DestroySurfaces();
}

void RenderTexture::ReleaseAll()
{
    // With the back buffer active beforehand, Release does not find a texture active and logs no
    // error for it.
    SetActive(nullptr);
    // Works on a copy, so the loop stays valid if the shared list changes while surfaces are
    // released and hooks run.
    const std::vector<RenderTexture*> list = AllRenderTextures();
    for (RenderTexture* texture : list)
        texture->Release();
}

void RenderTexture::DiscardContents(bool color, bool depth)
{
    GfxDevice* device = DeviceOrNull();
    if (device == nullptr)
        return;
    if (color)
    {
        if (m_ColorSurface != nullptr)
            device->DiscardContents(m_ColorSurface);
        if (m_ResolveSurface != nullptr)
            device->DiscardContents(m_ResolveSurface);
    }
    if (depth && m_DepthSurface != nullptr)
        device->DiscardContents(m_DepthSurface);
}

void RenderTexture::MarkRestoreExpected()
{
    GfxDevice* device = DeviceOrNull();
    if (device == nullptr)
        return;
    for (RenderSurfaceHandle surface : {m_ColorSurface, m_DepthSurface, m_ResolveSurface})
        if (surface != nullptr)
            device->MarkRestoreExpected(surface);
}

// With x = -10 and width = 100, the width becomes 90 and x becomes 0. The upper limit is the
// texture's full size whatever x is, because x and y are positions in the current target.
void RenderTexture::ClampRectToRenderTexture(const RenderTexture& texture, int& x, int& y, int& width, int& height)
{
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, texture.m_Width);
    height = std::min(height, texture.m_Height);
}

void RenderTexture::CopyFramebufferToRenderTexture(RenderTexture* texture, int x, int y, int width, int height)
{
    GfxDevice* device = DeviceOrNull();
    if (texture == nullptr || device == nullptr)
        return;
    // The result is not checked here: a failed creation leaves the surfaces null, and the copy is
    // then dropped below.
    texture->CreateSurfaces(nullptr, nullptr);
    RenderSurfaceHandle surface = texture->m_AntiAliasing >= 2 ? texture->m_ResolveSurface : texture->m_ColorSurface;
    if (surface == nullptr)
        return;
    // Clipping has to follow creation, which may have halved the texture's width and height.
    ClampRectToRenderTexture(*texture, x, y, width, height);
    // The device counts the copy (GfxDeviceStats::GetFramebufferCopyCount).
    device->GrabIntoRenderTexture(surface, texture->m_DepthSurface, x, y, width, height);
}

void RenderTexture::SetAsTextureProperty(RenderTexture* texture, ShaderPropertySheet& sheet, const FastPropertyName& name)
{
    sheet.SetTextureWithScaleOffset(name, texture, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

void RenderTexture::FixTexelSizeYSign(RenderTexture& texture, bool upsideDown)
{
    if (GetGraphicsCaps().renderTargetsNeedNoFlip)
        return;
    // Taking the absolute value first makes repeated calls harmless: -1/256 stays -1/256 when
    // upside down and returns to 1/256 when not.
    const float y = std::fabs(texture.GetTexelSizeY());
    texture.SetTexelSize(texture.GetTexelSizeX(), upsideDown ? -y : y);
}

RenderTexture* RenderTexture::FindBySurface(RenderSurfaceHandle surface)
{
    // Null is the map's empty key and must not be looked up.
    if (surface == nullptr)
        return nullptr;
    SurfaceMap::const_iterator found = Surfaces().find(surface);
    return found != Surfaces().end() ? found->second : nullptr;
}

int64_t RenderTexture::GetTotalMemoryBytes()
{
    return gMemoryBytes;
}

// Needs m_HasDepthTexture to be current, so CreateSurfaces calls it after choosing the
// identifiers. Anisotropic filtering is switched off for both textures when depth can be sampled,
// as they share one set of settings.
void RenderTexture::ApplySettings()
{
    if (IsDepthRenderTextureFormat(m_ColorFormat) || m_HasDepthTexture)
        m_TextureSettings.m_Aniso = 0;
    ClampSettingsForRenderTextureFormat(m_TextureSettings, m_ColorFormat);
    const bool npot = !IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height);
    ApplyTextureSettings(m_TextureSettings, m_TexID, GetDimension(), HasMipMap(), m_SRGB ? 1 : 0, m_ShadowSamplingMode, npot);
    if (m_HasDepthTexture)
        ApplyTextureSettings(m_TextureSettings, m_DepthTextureID, GetDimension(), HasMipMap(), m_SRGB ? 1 : 0, m_ShadowSamplingMode, npot);
}

// The order and names of these fields form the stored layout, and the alignment after the four
// bools is part of it. Dimension, volume depth and VR usage are not stored here, so reading leaves
// them as they are.
template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    if constexpr (TransferFunction::kIsReading)
    {
        // Stored values outside what any device makes read as the defaults' bounds.
        if (m_DepthFormat < 0 || m_DepthFormat > 2)
            m_DepthFormat = 2;
        if (m_ColorFormat < 0 || m_ColorFormat > 22)
            m_ColorFormat = 0;
        // A stored width of 20000 reads as 16384 and -5 as 0; AwakeAfterLoad later raises 0 to 1.
        m_Width = std::clamp(m_Width, 0, 16384);
        m_Height = std::clamp(m_Height, 0, 16384);
    }
}

NORVA_IMPLEMENT_TRANSFER(RenderTexture)
