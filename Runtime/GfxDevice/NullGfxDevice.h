/*
 * Declares the overrides of the headless device and the few fields behind them. State calls work
 * in pairs over those fields, so what a setter stores its getter returns without any graphics API
 * in between. Render target calls share the active colour slots, the active depth and the count,
 * which have to change together. Buffers must be created, updated and deleted through the same
 * device, as it casts them to its own types.
 */
#pragma once
// A device that draws nothing: renderer type 4. It keeps every piece of
// state the engine reads back (targets, viewport, buffers in plain memory,
// statistics), so the player runs headless with it and tests build on it.
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"

// Ready for use once constructed: the constructor installs a small back buffer, makes it the
// current target and marks the device initialised.
class NullGfxDevice : public GfxThreadableDevice
{
public:
    NullGfxDevice();
    ~NullGfxDevice() override;

    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int mode) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override;
    void SetInvertFrontFace(bool invert) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override;
    RectInt GetScissorRect() const override;
    void SetTextures(ShaderType stage, int count, const GfxTextureParam* textures) override;
    // The sampling settings are dropped, and the call does not enter the texture in m_Textures;
    // only the whole-texture uploads do that.
    void SetTextureParams(TextureID texture, TextureDimension dim, int filter, int wrapU, int wrapV, int wrapW, int anisoLevel, float mipBias, bool hasMipMaps, int colorSpace,
                          int shadowSamplingMode) override;
    void ApplyShaderProperties(const ShaderPropertySheet& sheet) override;
    bool IsShaderActive(ShaderType stage) const override;
    void DestroySubProgram(Lumicode::SubProgram* subProgram) override;
    IndexBuffer* CreateIndexBuffer() override;
    VertexBuffer* CreateVertexBuffer() override;
    // Must come before BeginBufferWrite, since it alone gives a buffer its size. Mode, usage and
    // flags have no effect.
    void UpdateBuffer(GfxBuffer* buffer, int mode, int usage, size_t size, const void* data, uint32_t flags) override;
    // Returns null when the range does not fit the current size. The pointer must not be used
    // after the next UpdateBuffer or DeleteBuffer on the same buffer, as either can free the
    // memory behind it.
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration, uint32_t channelMask) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    // Changes only the surface's load action; the handle, though passed by reference, stays as it
    // was.
    void DiscardContents(RenderSurfaceHandle& surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override;
    size_t GetRenderSurfaceRecordSize(bool colorSurface) const override;
    bool CreateColorSurface(RenderSurfaceBase* surface, int colorFormat) override;
    bool CreateDepthSurface(RenderSurfaceBase* surface, int depthFormat) override;
    // Only takes the surface out of the current targets; the record itself is not freed here.
    void DestroySurface(RenderSurfaceBase* surface) override;
    void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepMask) override;
    // Of all the arguments only the texture id is used, so neither the data nor its size is looked
    // at.
    void UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data, size_t dataSize, int width, int height, int format, int mipCount, uint32_t uploadFlags, int unusedValue, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y, int width, int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize, int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth, int format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    int GetPresentDecision() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrameImpl() override;
    bool IsValidState() override;
    void FinishCommands() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageRef& image, int left, int bottom, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface, int x, int y, int width, int height) override;
    void BeforeDrawCall() override;
    void ReloadResources() override;
    DynamicVBO* CreateDynamicVBO() override;
    void SetRenderTargetsImpl(const RenderSurfaceSetup& setup) override;
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* const* stageValues) override;

    // The back buffer's size; the surfaces follow it.
    void SetBackBufferSize(int width, int height);

private:
    RectInt m_Viewport;
    // Meaningful as a clip rectangle only while m_ScissorEnabled is set; it keeps its value when
    // scissoring is turned off.
    RectInt m_Scissor;
    bool m_ScissorEnabled = false;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    bool m_InvertFrontFace = false;
    // Indexed by shader stage, null for a stage without a program. Nothing in this class deletes
    // these programs, and SetShadersThreadable overwrites all entries at once.
    GpuProgram* m_ActivePrograms[kShaderTypeCount] = {};
    // Unused slots are null. Slot 0 is refilled with the back buffer colour when a setup leaves it
    // empty or its surface is destroyed.
    RenderSurfaceHandle m_ActiveColor[kMaxSupportedRenderTargets] = {};
    // May be null while a colour target is set, when the setup named no depth surface or that
    // surface was destroyed.
    RenderSurfaceHandle m_ActiveDepth = nullptr;
    // Stays at 1 or more, because falling back to the back buffer counts as one target.
    int m_ActiveColorCount = 1;
    // Ids seen by the 2D, cube and 3D uploads, each held once. DeleteTexture removes an id, and
    // the destructor unregisters those left over.
    std::vector<TextureID> m_Textures;
};

// Factory for the device table (renderer type 4).
GfxDevice* CreateNullGfxDevice();
