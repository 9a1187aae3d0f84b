#pragma once
// RenderTexture: a texture the GPU renders into. It is described by a few
// properties (size, samples, colour and depth format, dimension, mip maps,
// sRGB, VR usage) that change only while it has no GPU surfaces; Create
// checks them against the device, adjusts what it may (size, sample count,
// depth buffer) and makes the colour, resolve and depth surfaces. This file
// also keeps the map from surfaces to their render texture and the list of
// all render textures, and the activation of render targets.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/textures/Texture.h"

class ShaderPropertySheet;
struct FastPropertyName;

class RenderTexture : public Texture
{
    NORVA_DECLARE_OBJECT(RenderTexture, Texture)
    NORVA_DECLARE_TRANSFER(RenderTexture)
public:
    RenderTexture(MemoryLabel label, ObjectCreationMode mode);
    ~RenderTexture() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void Reset() override;
    size_t GetExtraMemorySize() const override { return size_t(GetRuntimeMemorySize()); }

    void ApplySettings() override;
    int GetShadowSamplingMode() const override { return m_ShadowSamplingMode; }
    bool IsDepthTexture() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetSliceCount() const override;
    TextureDimension GetDimension() const override { return m_Dimension; }
    int32_t GetVRUsage() const override { return m_VRUsage; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageRef&, BlitMode, bool, int) override { return false; }

    // ---- description (refused while created) ----
    void SetWidth(int width);
    void SetHeight(int height);
    void SetColorFormat(int format);
    void SetDepthFormat(int format);
    void SetDimension(int dimension);
    void SetSRGBReadWrite(bool sRGB);
    void SetVRUsage(int usage);
    void SetAntiAliasing(int samples);
    void SetGenerateMips(bool generate);
    void SetMipMap(bool mipMap);
    void SetVolumeDepth(int depth) { m_VolumeDepth = depth; }
    void SetShadowSamplingMode(int mode);
    void SetScriptCreated(bool created) { m_ScriptCreated = created; }
    void SetDepthSurfaceOption(bool option) { m_DepthSurfaceOption = option; }

    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    int GetAntiAliasing() const { return m_AntiAliasing; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGB() const { return m_SRGB; }
    bool IsScriptCreated() const { return m_ScriptCreated; }
    bool GetDepthSurfaceOption() const { return m_DepthSurfaceOption; }

    // ---- surfaces ----
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    bool Create() { return CreateSurfaces(nullptr, nullptr); }
    bool CreateSurfaces(RenderSurfaceHandle givenColor, RenderSurfaceHandle givenDepth);
    // Destroys the surfaces; releasing the active target makes the back buffer active.
    void Release();
    void DiscardContents(bool color, bool depth);
    RenderSurfaceHandle GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceHandle GetResolveSurface() const { return m_ResolveSurface; }
    RenderSurfaceHandle GetDepthSurface() const { return m_DepthSurface; }
    TextureID GetDepthTextureID() const { return m_DepthTextureID; }
    bool HasDepthTexture() const { return m_HasDepthTexture; }
    // Bytes counted for the surfaces: samples x (colour + depth).
    int64_t GetRuntimeMemorySize() const;

    // The device need not restore the surfaces' old contents next time.
    void MarkRestoreExpected();
    // Copies a rectangle of the current target into the texture (made when
    // missing; its resolve surface when anti-aliased), clipped to it.
    static void CopyFramebufferToRenderTexture(RenderTexture* texture, int x, int y, int width, int height);
    // The clipping of that copy: negative x and y shrink the rectangle and
    // become 0; width and height are limited to the texture's.
    static void ClampRectToRenderTexture(const RenderTexture& texture, int& x, int& y, int& width, int& height);
    // Sets the texture on a property sheet with scale (1, 1) and offset (0, 0).
    static void SetAsTextureProperty(RenderTexture* texture, ShaderPropertySheet& sheet, const FastPropertyName& name);
    // Makes the vertical texel size negative when the texture is upside down,
    // unless the device's render targets need no flip.
    static void FixTexelSizeYSign(RenderTexture& texture, bool upsideDown);

    // ---- process-wide ----
    // Makes the back buffer current and releases every render texture; each
    // is made again on its next activation.
    static void ReleaseAll();
    static RenderTexture* FindBySurface(RenderSurfaceHandle surface);
    // The bytes of all created render textures.
    static int64_t GetTotalMemoryBytes();

    // ---- render target activation ----
    enum ActivationFlags : uint32_t
    {
        kFlagDontSetViewport = 1u << 0,
        kFlagResolveActive = 1u << 1,
        kFlagDontLoadColor = 1u << 2,
        kFlagDontLoadDepth = 1u << 3,
        kFlagDontResolve = 1u << 5,
    };
    // Makes texture (created on first use) or, with none, the back buffer current.
    static bool SetActive(RenderTexture* texture, int mipLevel = 0, int cubeFace = 0, int depthSlice = 0, uint32_t flags = 0);
    static bool SetActiveSurfaces(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, RenderTexture** textures, int mipLevel,
                                  int cubeFace, int depthSlice, uint32_t flags);
    // The render texture owning the active colour surface at index (else the active depth surface); none for the back buffer.
    static RenderTexture* GetActive(int index = 0);
    static void ResolveAntiAliasedSurface(RenderTexture& texture);
    static bool NeedsVerticalFlip();

private:
    void DestroySurfaces();
    void UpdateMipCountAndTexelSize(bool mipMaps);
    bool RefuseWhenCreated(const char* property);

    int32_t m_Width = 256;
    int32_t m_Height = 256;
    int32_t m_AntiAliasing = 1;
    int32_t m_VolumeDepth = 1;
    int32_t m_ColorFormat = 0;
    int32_t m_DepthFormat = 2;
    TextureDimension m_Dimension = kTexDim2D;
    int32_t m_ShadowSamplingMode = 2;
    int32_t m_VRUsage = 0;
    bool m_MipMap = false;
    bool m_GenerateMips = true;
    bool m_SRGB = false;
    bool m_ScriptCreated = false;
    bool m_DepthSurfaceOption = false;
    bool m_HasDepthTexture = false;
    bool m_Listed = false;
    TextureID m_DepthTextureID;
    RenderSurfaceHandle m_ColorSurface = nullptr;
    RenderSurfaceHandle m_ResolveSurface = nullptr;
    RenderSurfaceHandle m_DepthSurface = nullptr;
    int64_t m_MemorySize = 0;
};

// What render targets need of the cameras; the camera system installs it.
// Without it no camera is current and no camera holds a surface.
struct CameraTargetHooks
{
    // The current camera's pixel rectangle {x, y, width, height}; false when
    // there is none. renderingNow tells whether it is rendering.
    bool (*currentCameraPixelRect)(float rect[4], bool* renderingNow) = nullptr;
    // A surface (of owner) or render texture is going away: cameras drop it as a target.
    void (*forgetSurface)(RenderTexture* owner, RenderSurfaceHandle surface) = nullptr;
    void (*forgetTexture)(RenderTexture* texture) = nullptr;
};
void SetCameraTargetHooks(const CameraTargetHooks& hooks);
const CameraTargetHooks& GetCameraTargetHooks();
