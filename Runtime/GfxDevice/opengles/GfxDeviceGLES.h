#pragma once
// The OpenGL ES (and desktop OpenGL core) device: the engine's device
// interface over the GL layer. It is created directly on the thread that
// owns the main display's context and keeps, per native context it draws
// with, a framebuffer cache; everything else (state objects, buffers,
// textures, programs) is shared by the contexts of the device.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/opengles/GLEnumTablesGLES.h"
#include "Runtime/GfxDevice/opengles/GLLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

class ConstantBufferCacheGLES;
class DataBufferGLES;
class FramebufferManagerGLES;
class GlslGpuProgramGLES;
class TransformFeedbackSkinningGLES;

// The GL-side state records the state caches hand out; equal descriptions
// share one record, so records compare by pointer.
struct DeviceBlendState
{
    BlendStateGLES gl;
};
struct DeviceDepthState
{
    GfxDepthState source;
    uint16_t glFunction;
};
struct DeviceStencilState
{
    GfxStencilState source;
};
struct DeviceRasterState
{
    GfxRasterState source;
};

// The device's record of one render surface: the shared part, then the GL
// objects behind it.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    uint32_t renderbuffer;        // colour multisample or depth renderbuffer
    uint32_t formatRow;           // row of the GL format table
    uint32_t stencilRenderbuffer; // separate stencil, 0 when packed or none
    uint8_t sRGB;
    uint8_t spare[3];
    int32_t* referenceCount;      // shared by aliases; null before the objects exist
};
static_assert(sizeof(RenderSurfaceGLES) == 56, "GL render-surface records are 56 bytes");

enum : uint32_t
{
    kSurfaceFlagMipmapped = 0x02,
    kSurfaceFlagSRGB = 0x04,
    kSurfaceFlagShadowCompare = 0x08,
    kSurfaceFlagPlaceholder = 0x40,
    kSurfaceFlagAutoMips = 0x80
};

// The device's record of one texture ID; the GL name comes first, as users
// of the texture-ID map read it.
struct GLESTexture
{
    uint32_t name = 0;
    uint64_t writeStamp = 0;
    int32_t dimension = kTexDim2D;
    uint32_t formatRow = 3;
    int32_t width = 1;
    int32_t height = 1;
    int32_t depth = 1;
    int32_t mipCount = 1;
    uint32_t imageFormat = 0;
    // An upload gave the GL texture storage of the fields above.
    bool hasStorage = false;
};

// One vertex layout as the device binds it.
class VertexDeclarationGLES : public VertexDeclaration
{
public:
    explicit VertexDeclarationGLES(const VertexChannelsInfo& layout) : m_Layout(layout) {}
    const VertexChannelsInfo& GetLayout() const { return m_Layout; }

private:
    VertexChannelsInfo m_Layout;
};

class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGLES() override;

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& key) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

// An index or vertex buffer over a pooled GL buffer.
template<class Base>
class DrawBufferGLES : public Base
{
public:
    DataBufferGLES* pooled = nullptr;
    int usageIndex;
    int usageMode = 0;
    uint32_t updateValue = 0;
    std::vector<uint8_t> staging;
    bool mapped = false;
    size_t writeOffset = 0;

    explicit DrawBufferGLES(int usage) : usageIndex(usage) {}
    ~DrawBufferGLES() override;
};
typedef DrawBufferGLES<VertexBuffer> VertexBufferGLES;
typedef DrawBufferGLES<IndexBuffer> IndexBufferGLES;

// One native rendering context the device has drawn with.
struct ContextStateGLES
{
    GLNativeContext key = kGLNoNativeContext;
    FramebufferManagerGLES* framebuffers = nullptr;
    VertexArrayHandleGLES vertexArray;
};

// Memory-barrier kinds (their GL bits come from the enum tables).
enum BarrierKindGLES
{
    kBarrierVertexAttrib = 0,
    kBarrierElementArray,
    kBarrierUniform,
    kBarrierTextureFetch,
    kBarrierImageAccess,
    kBarrierCommand,
    kBarrierPixelBuffer,
    kBarrierTextureUpdate,
    kBarrierBufferUpdate,
    kBarrierFramebuffer,
    kBarrierTransformFeedback,
    kBarrierAtomicCounter,
    kBarrierShaderStorage,
    kBarrierKindCount
};

class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    // Creates the master context for the level, loads GL and the
    // capabilities. False (with an error logged) when no context can be
    // made or the driver lacks what every level needs.
    bool Init(int level);

    // ---- Device operations -----------------------------------------------
    void InvalidateState() override;
    void BeforePluginEvent() override;
    void AfterPluginEvent() override;
    int GetContextLevel() const override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void BlendBarrier() override;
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
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void SetInvertFrontFace(bool invert) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override;
    RectInt GetScissorRect() const override;
    void SetTextures(ShaderType stage, int count, const GfxTextureParam* textures) override;
    void SetTextureParams(TextureID texture, TextureDimension dim, int filter, int wrapU, int wrapV, int wrapW, int anisoLevel,
                          float mipBias, bool hasMipMaps, int colorSpace, int shadowSamplingMode) override;
    void ApplyShaderProperties(const ShaderPropertySheet& sheet) override;
    bool IsShaderActive(ShaderType stage) const override;
    void DestroySubProgram(Lumicode::SubProgram* subProgram) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void UpdateConstantBuffer(int id, size_t size, const void* data) override;
    IndexBuffer* CreateIndexBuffer() override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int mode, int usage, size_t size, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration* declaration, uint32_t channelMask) override;
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, int boneCount) override;
    void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* secondBuffer, GPUSkinPoseBuffer* poseBuffer, VertexBuffer* destination,
                   int vertexCount, int boneCount, int layout, bool lastThisFrame) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override;
    void SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth) override;
    size_t GetRenderSurfaceRecordSize(bool colorSurface) const override;
    bool CreateColorSurface(RenderSurfaceBase* surface, int colorFormat) override;
    bool CreateDepthSurface(RenderSurfaceBase* surface, int depthFormat) override;
    void DestroySurface(RenderSurfaceBase* surface) override;
    void AliasRenderSurface(RenderSurfaceBase* surface, TextureID previousID) override;
    void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepMask) override;
    void RegisterNativeTexture(TextureID texture, void* nativeTexture) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data, size_t dataSize, int width, int height, int format,
                         int mipCount, uint32_t uploadFlags, int unusedValue, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y, int width, int height,
                                int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize, int format,
                           int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth, int format,
                         int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    // Tiled textures whose pages are committed tile by tile; a texture the
    // driver cannot make sparse answers 1 x 1 tiles and keeps no entry.
    SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, bool alternateFormat) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data, int dataSize, int rowPitch) override;
    bool IsSparseTexture(TextureID texture) const { return texture.IsValid() && m_SparseTextures.count(texture.m_ID) != 0; }
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int elementCount,
                              int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize, int faceSize, int cubeCount, int format, int mipCount,
                                uint32_t uploadFlags, int colorSpace) override;
    void GenerateSurfaceMips(RenderSurfaceHandle surface) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceValue, TextureID destination,
                            int destinationElement, int destinationMip, int destinationValue) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceValue, int x, int y, int width, int height,
                           TextureID destination, int destinationElement, int destinationMip, int destinationValue, int destinationX,
                           int destinationY) override;
    int GetPresentDecision() override;
    void BeginFrame() override;
    void EndFrame() override;
    bool AfterRenderFrame() override;
    void PresentFrameImpl() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void FlushCommands() override;
    void FinishCommands() override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageRef& image, int left, int bottom, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface, int x, int y, int width,
                               int height) override;
    void BeforeDrawCall() override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name) override;
    void SetStereoTarget(int eye) override;
    void SetLineAntialiasing(bool on) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void ReloadResources() override;
    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void* GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeIndexBufferPointer(GfxBuffer* buffer) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID argsBuffer, uint32_t argsOffset) override;
    void DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID argsBuffer, uint32_t argsOffset) override;
    void DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                 int baseVertex) override;
    DynamicVBO* CreateDynamicVBO() override;
    void SetRenderTargetsImpl(const RenderSurfaceSetup& setup) override;
    void OnDeviceCreated(bool onRenderThread) override;

    // ---- Compute (OpenGL ES 3.1; nothing without compute shaders) -------------
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t length) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
    void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value) override;
    void* GetNativeComputeBufferPointer(ComputeBufferID buffer) override;
    // Binds a compute buffer that a graphics program reads or writes to its
    // storage binding and, when given, its counter binding and offset.
    void BindProgramBuffer(ComputeBufferID buffer, int binding, int counterBinding, int counterOffset);
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() const override;
    void SetComputeUniform(ComputeProgramHandle program, const ComputeShaderParam& param, size_t count, const void* data) override;
    void UpdateComputeResources(unsigned textureCount, const ComputeTextureBinding* textures, unsigned samplerCount, const uint32_t* samplers,
                                unsigned bufferCount, const ComputeBufferBinding* buffers, unsigned imageCount, const ComputeTextureBinding* images) override;
    void DispatchComputeProgram(ComputeProgramHandle program, unsigned threadGroupsX, unsigned threadGroupsY, unsigned threadGroupsZ) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID argsBuffer, uint32_t argsOffset) override;
    // Bit 0 of the flags updates the kernel's lists instead of refilling them.
    void ReflectComputeProgram(ComputeProgramHandle program, ComputeShaderKernel& kernel, ComputeShaderParameterList* layouts,
                               ComputeShaderParameterList* uniforms, uint32_t flags) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t byteOffset) override;
    void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ConstantBufferHandle* outBuffers) override;
    void DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers) override;
    void UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, uint32_t dirtyMask, const uint8_t* data, const uint32_t* sizes,
                                      const uint32_t* offsets, const int* bindPoints) override;
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                              const uint8_t* const* stageValues) override;

    // ---- Contexts -----------------------------------------------------------
    // Makes the record of a native context current (1: the master record),
    // creating it on first use.
    void SetActiveContext(GLNativeContext context);
    ContextStateGLES* GetCurrentContextState() const { return m_CurrentContext; }
    FramebufferManagerGLES& GetFramebuffers() const;
    size_t GetContextCount() const { return m_Contexts.size(); }
    // The two queries the layer's reset asks on a context switch.
    FramebufferHandleGLES GetDefaultFramebuffer() const;
    VertexArrayHandleGLES GetContextVertexArray();

    // ---- Render-state pieces used by the framebuffer code and blits ----------
    const DeviceBlendState* GetCurrentBlendState() const { return m_CurrentBlend; }
    const DeviceDepthState* GetCurrentDepthState() const { return m_CurrentDepth; }
    const DeviceStencilState* GetCurrentStencilState() const { return m_CurrentStencil; }
    const DeviceRasterState* GetCurrentRasterState() const { return m_CurrentRaster; }
    int GetCurrentStencilRef() const { return m_StencilRefGL; }
    // Applies a blend record for that many targets (the clears' path too).
    void ApplyBlendState(const DeviceBlendState* state, int targetCount);
    void ApplyDepthState(const DeviceDepthState* state);
    const DeviceBlendState* BlendWithWriteMask(const DeviceBlendState* state, uint8_t mask);
    const DeviceDepthState* DepthWithWrites(const DeviceDepthState* state);
    const DeviceStencilState* StencilWithWriteMask(const DeviceStencilState* state);

    // ---- Textures -----------------------------------------------------------
    GLESTexture* FindTexture(TextureID id) const;
    // Finds or creates the record; makes a GL name when it has none and generate is set.
    GLESTexture* FindOrCreateTexture(TextureID id, int dimension, bool generate);
    // Binds a GL texture on a unit with a sampler mode (0-3 shared samplers, 4 the texture's own).
    void BindTextureToUnit(GLuint name, int dimension, int unit, int samplerMode);
    // Drops a record without touching its GL texture.
    void ForgetTexture(TextureID id);

    // ---- Memory barriers ------------------------------------------------------
    void MarkBarrierNeeded(int kind, uint64_t writeStamp);
    void IssueBarrierNow(int kind, uint64_t writeStamp);
    void FlushBarriers();
    uint64_t GetBarrierCounter() const { return m_BarrierCounter; }

    // ---- Pending mip chains -----------------------------------------------------
    void AddPendingMips(RenderSurfaceBase* surface);
    void RemovePendingMips(RenderSurfaceBase* surface);
    void GeneratePendingMips();

    // ---- Access ---------------------------------------------------------------------
    GLLayerGLES& Api() { return m_Api; }
    const GLLayerGLES& Api() const { return m_Api; }
    ConstantBufferCacheGLES& GetConstantBuffers() { return *m_ConstantBuffers; }
    uint32_t* MatrixDirtyBits() { return &m_MatrixDirty; }
    GlslGpuProgramGLES* GetActiveProgram() const { return m_ActiveProgram; }
    // Binds vertex channels for a draw (also the skinning path).
    // The pooled buffer of a buffer the GPU is about to write, of at least that size.
    DataBufferGLES* GetWritableBuffer(GfxBuffer* buffer, size_t size);
    void SetVertexInputs(uint32_t channelMask, const VertexChannelsInfo& layout, const VertexStreamSource* streams, uint32_t baseVertex,
                         int streamCount, uint32_t vertexCount);
    void ForEachContext(void (*visit)(ContextStateGLES&, void*), void* user);
    // Maps an engine render-texture format to a GL format row (0 when unknown).
    uint32_t RenderTextureFormatRow(int format, bool sRGB) const;
    uint32_t DepthFormatRow(int depthFormat) const;
    bool CreateSurfaceObjects(RenderSurfaceGLES& surface, uint32_t formatRow, bool depth);
    void DestroySurfaceObjects(RenderSurfaceGLES& surface);

    // ---- Reading render targets back ------------------------------------------
    // The GL format row a colour surface holds; the back buffer's is the row of
    // the default render-texture format.
    uint32_t ColorSurfaceFormatRow(const RenderSurfaceBase* surface) const;
    // Whether reading the surface (into the destination of a grab, when given)
    // needs a single-sample copy first.
    bool NeedsResolve(const RenderSurfaceBase* source, const RenderSurfaceBase* destination);
    // A single-sample copy of the bound framebuffer's first colour in the
    // given format, bound as the read framebuffer; null when it cannot be made.
    RenderSurfaceBase* CreateResolvedCopy(const RenderSurfaceBase* source, uint32_t formatRow);
    void DestroyResolvedCopy(RenderSurfaceBase*& copy);
    // Reads a rectangle of the read framebuffer, whose first colour is of the
    // given row, into an image of any readable format.
    bool ReadIntoImage(ImageRef& image, uint32_t sourceRow, int left, int bottom, int width, int height, int destX, int destY);

private:
    friend class FramebufferManagerGLES;
    void ResetDeviceState();
    void ApplyFrontFace();
    void UploadBuiltinMatrix(int index, const Matrix4x4f& matrix);
    void EnsurePooledBuffer(GfxBuffer* buffer, size_t size);
    GLuint SharedSampler(int mode);
    void DeleteAllTextures();
    void LimitFramesInFlight();
    void DropFrameFences(bool deleteSyncs);
    // Waits, once a frame, for the shell to finish showing the last frame
    // from the back buffer: called before the frame first draws into it.
    void WaitForShellBeforeBackBuffer();

    bool HasCompute() const;

    struct ComputeBufferGLES
    {
        GLuint name = 0;
        size_t size = 0;
        uint32_t flags = 0;
        GLuint counter = 0; // the hidden counter of append and counter buffers
        // Where a kernel last found the counter: its atomic-counter binding,
        // the byte offset there, and the shared slot holding its value.
        int counterBinding = -1;
        int counterOffset = -1;
        int slot = -1;
        // Barrier stamps: written by a shader after every barrier issued
        // before these values of the barrier counter.
        uint64_t writeStamp = 0;
        uint64_t counterStamp = 0;
    };
    std::map<uint32_t, ComputeBufferGLES> m_ComputeBuffers;
    // The arguments buffer of an indirect draw, its barrier issued; null (with
    // an error for arguments outside the buffer) when the draw cannot run.
    const ComputeBufferGLES* IndirectDrawArguments(ComputeBufferID argsBuffer, uint32_t argsOffset, size_t words);
    // Counters live in one shared buffer of 256 four-byte slots while they
    // are bound; a buffer that loses its slot gets its value back first.
    enum { kCounterSlots = 256 };
    GLuint m_SharedCounters = 0;
    ComputeBufferGLES* m_CounterOwners[kCounterSlots] = {};
    void BindComputeBuffer(ComputeBufferGLES& buffer, const ComputeBufferBinding& binding, bool written);
    void BindImageTarget(TextureID texture, int unit);
    // Before each draw: the random-write targets, written by the draw.
    void BindRandomWriteTargets();
    void BindComputeCounter(ComputeBufferGLES& buffer, int binding, int offset);
    void CopyBufferBytes(GLuint from, size_t fromOffset, GLuint to, size_t toOffset, size_t size);
    struct ComputeConstantBufferGLES
    {
        GLuint name = 0;
        uint32_t size = 0;
    };
    std::map<uint32_t, ComputeConstantBufferGLES> m_ComputeConstantBuffers;
    bool PrepareDispatch(ComputeProgramHandle program);
    TextureID m_RandomWriteTextures[8];
    ComputeBufferID m_RandomWriteBuffers[8];
    int m_RandomWriteHighest = -1;

    GLLayerGLES m_Api;
    // The fence of the frame presented last: the next present waits on it, so
    // at most one frame is still rasterising while the following one is built,
    // whether or not a swap throttles the loop.
    void* m_PreviousFrameFence = nullptr;
    bool m_ShellPresentPending = false;
    // Contexts: the master record sits under key 1.
    std::map<GLNativeContext, ContextStateGLES*> m_Contexts;
    GLNativeContext m_CurrentKey = kGLNoNativeContext;
    ContextStateGLES* m_CurrentContext = nullptr;
    ContextStateGLES* m_MasterContext = nullptr;

    // Render states.
    struct BytesLess
    {
        template<class T>
        bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) < 0; }
    };
    std::map<GfxBlendState, std::unique_ptr<DeviceBlendState>, BytesLess> m_BlendStates;
    std::map<GfxDepthState, std::unique_ptr<DeviceDepthState>, BytesLess> m_DepthStates;
    std::map<GfxStencilState, std::unique_ptr<DeviceStencilState>, BytesLess> m_StencilStates;
    std::map<GfxRasterState, std::unique_ptr<DeviceRasterState>, BytesLess> m_RasterStates;
    const DeviceBlendState* m_CurrentBlend = nullptr;
    const DeviceDepthState* m_CurrentDepth = nullptr;
    const DeviceStencilState* m_CurrentStencil = nullptr;
    const DeviceRasterState* m_CurrentRaster = nullptr;
    const DeviceRasterState* m_RequestedRaster = nullptr; // before bias and forced culling
    const DeviceBlendState* m_DefaultBlend = nullptr;     // no colour writes
    const DeviceBlendState* m_WriteAllBlend = nullptr;    // the reset's blend
    const DeviceDepthState* m_DefaultDepth = nullptr;
    const DeviceStencilState* m_DefaultStencil = nullptr;
    const DeviceRasterState* m_DefaultRaster = nullptr;
    int m_StencilRefGL = -1;
    RectInt m_Viewport;
    RectInt m_Scissor;
    bool m_ScissorEnabled = false;
    bool m_InvertWinding = false;
    bool m_Wireframe = false;
    uint32_t m_MatrixDirty = 0;

    // Texture units.
    struct TextureUnit
    {
        GLuint name;
        int samplerMode;
        int dimension;
    };
    TextureUnit m_Units[GLLayerGLES::kMaxTextureUnits];
    int m_UnitsUsed = 0;
    GLuint m_Samplers[4] = {};
    std::unordered_map<uint32_t, GLESTexture*> m_Textures;
    struct SparseTextureEntry
    {
        int32_t width;
        int32_t height;
        int32_t tileWidth;
        int32_t tileHeight;
        // Levels from here on are not tiled (committed at creation).
        int32_t firstUntiledLevel;
        int32_t format;
    };
    std::map<uint32_t, SparseTextureEntry> m_SparseTextures;

    // Programs.
    GlslGpuProgramGLES* m_ActiveProgram = nullptr;
    const GpuProgramParameters* m_ActiveParams = nullptr;
    ConstantBufferCacheGLES* m_ConstantBuffers = nullptr;

    // Memory barriers.
    uint64_t m_BarrierStamps[kBarrierKindCount] = {};
    uint64_t m_BarrierCounter = 1;
    uint32_t m_PendingBarriers = 0;
    uint32_t m_BarrierMask = 0x3C2F;

    VertexDeclarationCacheGLES m_VertexDeclarations;
    std::vector<RenderSurfaceBase*> m_PendingMips;
    TransformFeedbackSkinningGLES* m_Skinning = nullptr;
    uint32_t m_DefaultChannelsUsed = 0;
};

// Creates and initialises the device for a renderer type (8 OpenGL ES 2,
// 11 OpenGL ES 3, 17 desktop core); null when it cannot start.
GfxDevice* CreateGLESGfxDevice(GfxRendererType renderer);
// The device factories of the three renderer types, for the device table.
GfxDevice* CreateGLES2GfxDevice();
GfxDevice* CreateGLES3GfxDevice();
GfxDevice* CreateGLCoreGfxDevice();
// The requested context level for a renderer type and the shell's API choice.
int GLESContextLevelForRenderer(GfxRendererType renderer, int selectedAPI);
// The level's display name of the start-up line.
const char* GLESContextLevelName(int level, bool forceClamped);
// The renderer type a context level runs as (0 outside 1 to 12).
GfxRendererType GLESRendererForLevel(int level);
// The device the GL code of this process draws with, or null.
GfxDeviceGLES* GetGLESDevice();
