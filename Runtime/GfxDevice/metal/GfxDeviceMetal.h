/*
 * Turns engine render calls into Metal command encoding, with the records, keys and caches this
 * needs. Setters leave the wanted state in members such as m_Setup, m_Blend and m_Depth; a draw
 * then needs an open pass, a pipeline found by MetalPipelineKey and a depth-stencil state found by
 * DepthStencilKey. State descriptions are interned by content first, so those keys can compare
 * addresses. Frame numbers tie the CPU to the GPU and tell the constant ring which buffers may be
 * written again. Surface and texture records hold plain texture pointers, so their references must
 * be taken and given back by hand.
 */
#pragma once
// The Metal device: the engine's device interface over the Metal kit. Render
// passes open lazily and clear through their load actions; every draw takes
// its constants from a ring of shared buffers, its pipeline, depth-stencil
// and sampler states from caches keyed by the current state, and its
// textures from small records in the texture ID map. Depth is reversed.
// The device runs behind the recording client, on the render thread when
// the client is threaded.
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "Platform/Metal/MetalKit.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/metal/MetalConstantBufferRing.h"

class GfxDeviceMetal;

// What the device needs of the shell's Metal layer; the shell installs it.
struct MetalShellHooks
{
    // Plain function pointers without a context argument: the shell's functions have to find their
    // own state, and must stay callable for as long as the device may use them.
    mtl::Device* (*metalDevice)();
    // The shell may have no queue to give; m_OwnQueue covers that case.
    mtl::CommandQueue* (*mainDisplayCommandQueue)();
    // Acquires the next drawable and points the main display's surfaces at it.
    void (*startDisplayFrame)();
    void (*endDisplayFrame)();
};
void SetMetalShellHooks(const MetalShellHooks* hooks);
const MetalShellHooks& GetMetalShellHooks();

// The device-side record of a render surface.
struct RenderSurfaceMetal : RenderSurfaceBase
{
    // A plain pointer, because a record is zeroed memory handed out by size, so no constructor or
    // destructor can be counted on to run for it. References are taken with Retain and given back
    // with Release; a bare assignment does neither.
    mtl::Texture* texture;
    uint32_t deviceFlags; // bit 2: renders resolved
    // One field with two meanings: code has to know whether the record is a colour or a depth
    // surface before it reads this.
    mtl::Texture* resolveOrStencil; // colour: the resolve texture; depth: the stencil texture
    // Depth surfaces only.
    int32_t depthFormat;
    mtl::Texture* resolvedDepth;
    mtl::Texture* resolvedStencil;
};
// Bit 2 has the value 4, so flags of 5 contain it and flags of 3 do not. Test it with a mask,
// since other bits may be set beside it.
enum { kMetalSurfaceRendersResolved = 1u << 2 };

// The texture ID map's record: the texture and the sampler key (the zero
// word, filter, wrap, anisotropy and bit 0 of the flags has-mips).
struct MetalTextureRecord
{
    // A plain pointer as in the surface records: copying a record takes no further reference.
    mtl::Texture* texture;
    // Together with the four bytes below this makes eight bytes, the width of the uint64_t keys of
    // m_Samplers, so textures with equal settings can share one sampler state.
    uint32_t zero;
    uint8_t filter, wrap, aniso, flags;
};
// Eight bytes of pointer, four of zero and four single bytes make 16 without padding. This holds
// for 64-bit pointers only.
static_assert(sizeof(MetalTextureRecord) == 16, "texture records are 16 bytes");

// Joins a compiled function to the table that maps vertex channels to attributes. The function is
// shared, so it lives on while anything else still holds it.
class GpuProgramMetal : public GpuProgram
{
public:
    ~GpuProgramMetal() override = default;
    // entryName and source are both character pointers here, so swapping them still compiles. The
    // variant for a stage takes the name last instead.
    bool CreateFromSource(int programType, const char* entryName, const char* source, size_t length);
    bool CreateFromSourceForStage(int stage, const char* source, size_t length, const char* entryName);
    // The vertex attribute of a channel, -1 for none.
    int32_t AttributeOf(int channel) const
    {
        // Each channel has four bytes in the program data, so channel 3 is read from bytes 12 to
        // 15. memcpy puts no alignment demand on that data. The channel is not range-checked; the
        // caller must pass a valid one.
        int32_t slot;
        std::memcpy(&slot, m_SubProgramData + channel * 4, 4);
        return slot;
    }
    // Writes the same four bytes that AttributeOf reads, so the two must keep the same layout. An
    // attribute of -1 marks a channel the program does not take.
    void SetAttribute(int channel, int32_t attribute) { std::memcpy(m_SubProgramData + channel * 4, &attribute, 4); }

    std::string m_Name;
    std::shared_ptr<mtl::Function> m_Function;
    int32_t m_Stage = 0;
};

// Compiles source into a library; logs the compiler's message and the source.
std::shared_ptr<mtl::Library> CompileMetalLibrary(mtl::Device& device, const char* source, size_t length);
GpuProgram* CreateGpuProgramMetal(int programType, const GpuProgramSource& source);

// Holds its own copy of the channel layout, so it does not depend on the lifetime of the argument.
// Pipeline keys refer to it by address.
class VertexDeclarationMetal : public VertexDeclaration
{
public:
    explicit VertexDeclarationMetal(const VertexChannelsInfo& info) : channels(info) {}
    VertexChannelsInfo channels;
};

class VertexDeclarationCacheMetal : public VertexDeclarationCache
{
public:
    // Clearing has to happen in this destructor: once the base destructor runs, virtual calls no
    // longer reach the overrides of this class.
    ~VertexDeclarationCacheMetal() override { ClearVertexDeclarations(); }

protected:
    // Allocates with new, and DestroyVertexDeclaration uses delete; a change to one needs the same
    // change to the other.
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& key) override { return new VertexDeclarationMetal(key); }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }
};

// Interned state descriptions: one stored copy per distinct description.
template<class Desc>
class MetalStateCache
{
public:
    // Equal bytes give the same pointer, so callers can compare descriptions by address from then
    // on. Padding bytes count too: two descriptions with equal fields but different padding are
    // stored twice, which costs an entry but stays correct.
    const Desc* Intern(const Desc& desc)
    {
        // The explicit length matters: a description usually contains zero bytes, and a key built
        // as a C string would stop at the first one.
        std::string key(reinterpret_cast<const char*>(&desc), sizeof(Desc));
        auto it = m_Map.find(key);
        if (it == m_Map.end())
            it = m_Map.emplace(key, std::make_unique<Desc>(desc)).first;
        return it->second.get();
    }
    size_t Size() const { return m_Map.size(); }

private:
    // Each description is allocated on its own and no method erases one, so an interned pointer
    // stays valid until the cache itself is destroyed.
    std::map<std::string, std::unique_ptr<Desc>> m_Map;
};

// Everything a render pipeline is looked up by. Keys are compared as raw bytes, and the struct has
// padding, for example after needsDefaultAttribute, so a key must be zeroed as a whole before its
// fields are set; stray padding would make equal keys miss each other.
struct MetalPipelineKey
{
    // Compared by address, not by content. A cached entry must not outlive its program, because a
    // new program at the same address would find the old pipeline.
    const GpuProgramMetal* vertex;
    const GpuProgramMetal* fragment;
    const VertexDeclarationMetal* declaration;
    // An interned description, so equal blend states have one address and lead to the same
    // pipeline.
    const GfxBlendState* blend;
    uint32_t channelMask;
    // One byte per entry, so a stride above 255 does not fit, and there is room for four streams.
    uint8_t strides[4];
    uint64_t pixelFormats[10];
    uint32_t sampleCount;
    uint8_t depthWrite;
    uint8_t hasStencil;
    uint8_t needsDefaultAttribute;
    // PrepareDrawState answers a vertex base and a default-attribute flag; this field and
    // needsDefaultAttribute carry such values, so draws that differ in them get separate
    // pipelines.
    uint32_t vertexBufferBase;
};

// Gives a consistent order for map lookup, not a numeric one. On a little-endian machine the
// 32-bit value 256 sorts before 1, since its first byte is 0. Use it only for plain data whose
// padding is set.
template<class Key>
struct BytewiseLess
{
    bool operator()(const Key& a, const Key& b) const { return std::memcmp(&a, &b, sizeof(Key)) < 0; }
};

class GfxDeviceMetal : public GfxThreadableDevice
{
public:
    // The Metal device is held by reference, so it has to outlive this object.
    GfxDeviceMetal(mtl::Device& device);
    ~GfxDeviceMetal() override;

    // ---- Frame, passes, targets ------------------------------------------
    void InvalidateState() override;
    // Metal fixes load actions when an encoder is created. A clear can therefore go into the pass
    // through OpenPass only before it opens; inside an open pass it has to be drawn, which is the
    // part of ClearInsidePass.
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
    int GetPresentDecision() override { return 1; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrameImpl() override;
    bool IsValidState() override { return true; }
    // Does nothing, so it gives no guarantee that the GPU has finished. ReadSurfacePixels is a
    // path that waits.
    void FinishCommands() override {}
    void SetRenderTargetsImpl(const RenderSurfaceSetup& setup) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    // Read from m_Setup, so it answers the requested target even while no pass is open on it.
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return m_Setup.depth; }
    int GetActiveRenderTargetCount() const override { return m_Setup.colorCount; }
    void SetViewport(const RectInt& rect) override;
    // Answers the rectangle in the engine's terms. AppliedViewport answers a separately stored
    // one, and the two can differ for the back buffer.
    RectInt GetViewport() const override { return m_EngineViewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return false; }
    RectInt GetScissorRect() const override { return m_EngineScissor; }
    void SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth) override;

    // ---- States --------------------------------------------------------------
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    // Stores the flag only: no dirty flag is raised and nothing is sent to an encoder here.
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int mode) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetInvertFrontFace(bool invert) override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetTextures(ShaderType stage, int count, const GfxTextureParam* textures) override;
    void SetTextureParams(TextureID texture, TextureDimension dim, int filter, int wrapU, int wrapV, int wrapW, int anisoLevel, float mipBias,
                          bool hasMipMaps, int colorSpace, int shadowSamplingMode) override;

    // ---- Programs and constants ------------------------------------------------
    void ApplyShaderProperties(const ShaderPropertySheet& sheet) override;
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* const* stageValues) override;
    bool IsShaderActive(ShaderType stage) const override;
    void DestroySubProgram(Lumicode::SubProgram* subProgram) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void BeforeDrawCall() override;

    // ---- Buffers and drawing -------------------------------------------------------
    IndexBuffer* CreateIndexBuffer() override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int mode, int usage, size_t size, const void* data, uint32_t flags) override;
    // Pairs with EndBufferWrite, which is told how many bytes were really written; that can be
    // less than the size asked for here.
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void* GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeIndexBufferPointer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channelMask) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID argsBuffer, uint32_t argsOffset) override;
    void DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int firstIndex) override;
    void DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID argsBuffer, uint32_t argsOffset) override;
    DynamicVBO* CreateDynamicVBO() override;

    // ---- Compute buffers -----------------------------------------------------------
    void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
    void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t byteOffset) override;
    // Kernels need compute support in the capabilities, which this device
    // leaves off: without it no program is made.
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t length) override;
    // The handle comes by reference, so the caller's copy can be changed along with the program.
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void SetComputeProgram(ComputeProgramHandle program) override;
    void UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, uint32_t dirtyMask, const uint8_t* data, const uint32_t* sizes,
                                      const uint32_t* offsets, const int* bindPoints) override;
    void UpdateComputeResources(unsigned textureCount, const ComputeTextureBinding* textures, unsigned samplerCount, const uint32_t* samplers,
                                unsigned bufferCount, const ComputeBufferBinding* buffers, unsigned imageCount, const ComputeTextureBinding* images) override;
    void DispatchComputeProgram(ComputeProgramHandle program, unsigned threadGroupsX, unsigned threadGroupsY, unsigned threadGroupsZ) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID argsBuffer, uint32_t argsOffset) override;
    size_t ComputePipelineCacheSize() const { return m_ComputePipelines.size(); }
    bool SupportsDepthResolve() const { return m_SupportsDepthResolve; }
    mtl::ComputeCommandEncoder* CurrentComputeEncoder() { return m_ComputeEncoder; }
    void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ConstantBufferHandle* outBuffers) override;
    void DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers) override;

    // ---- Textures and surfaces ------------------------------------------------------
    void RegisterNativeTexture(TextureID texture, void* nativeTexture) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data, size_t dataSize, int width, int height, int format, int mipCount,
                         uint32_t uploadFlags, int unusedValue, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y, int width, int height, int format,
                                int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize, int format, int mipCount,
                           uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth, int format, int mipCount,
                         uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int elementCount, int format, int mipCount,
                              uint32_t uploadFlags, int colorSpace) override;
    void DeleteTexture(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    size_t GetRenderSurfaceRecordSize(bool colorSurface) const override;
    bool CreateColorSurface(RenderSurfaceBase* surface, int colorFormat) override;
    bool CreateDepthSurface(RenderSurfaceBase* surface, int depthFormat) override;
    void DestroySurface(RenderSurfaceBase* surface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepMask) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void GenerateSurfaceMips(RenderSurfaceHandle surface) override;
    void SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name) override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageRef& image, int left, int bottom, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface, int x, int y, int width, int height) override;
    void ReloadResources() override {}
    // Hands out the address of the device reference as an untyped pointer: cast it back to
    // mtl::Device*, and do not release it, since no reference is added.
    void* GetNativeGfxDevice() override { return &m_Device; }

    // ---- Threadable ------------------------------------------------------------------
    void OnDeviceCreated(bool) override {}
    void SetLineAntialiasing(bool) override {}

    // ---- For the shell, the plug-in table and tests ----------------------------------
    mtl::Device& Device() { return m_Device; }
    // Null while no command buffer is current. The pointer carries no reference, so it must not be
    // kept past the buffer's commit.
    mtl::CommandBuffer* CurrentCommandBuffer() { return m_CommandBuffer.get(); }
    mtl::RenderCommandEncoder* CurrentRenderEncoder() { return m_RenderEncoder; }
    bool IsPassOpen() const { return m_PassOpen; }
    const RectInt& AppliedViewport() const { return m_Viewport; }
    uint32_t FrameCounter() const { return m_FrameCounter.load(); }
    uint32_t LastCompletedFrame() const { return m_LastCompletedFrame.load(); }
    size_t PipelineCacheSize() const { return m_Pipelines.size(); }
    size_t SamplerCacheSize() const { return m_Samplers.size(); }
    size_t DepthStencilCacheSize() const { return m_DepthStencils.size(); }
    MetalConstantBufferRing& ConstantRing() { return m_Ring; }
    // The rectangle of a colour surface, row 0 at the top of the picture
    // (Metal's order): commits and waits for the GPU first.
    bool ReadSurfacePixels(RenderSurfaceBase* surface, int x, int y, int width, int height, std::vector<uint8_t>& rgba);
    void EndRenderPass(bool retargetBackBuffer);
    // Ends the render encoder only (the next draw opens a new pass on the
    // same targets) and answers a blit encoder on the current command buffer.
    mtl::BlitCommandEncoder* BlitEncoderOutsidePass();
    // Textures the surfaces and records hold, kept alive by the device.
    static mtl::Texture* Retain(const std::shared_ptr<mtl::Texture>& texture);
    // Takes the pointer by reference, so the record's own field can be changed. Each Retain needs
    // exactly one Release.
    static void Release(mtl::Texture*& texture);
    // Goes from a record's plain pointer back to shared ownership, for callers that must keep the
    // texture alive beyond the record.
    static std::shared_ptr<mtl::Texture> SharedOf(mtl::Texture* texture);
    // A surface record of the display's drawable or depth textures.
    static void InitDrawableSurface(RenderSurfaceMetal& surface, bool color, const std::shared_ptr<mtl::Texture>& texture,
                                    const std::shared_ptr<mtl::Texture>& second);
    static void ReleaseSurfaceTextures(RenderSurfaceMetal& surface);

private:
    friend class MetalBufferAccess;
    struct BoundBuffer
    {
        mtl::Buffer* buffer = nullptr;
        // No real binding has a negative offset, so an untouched entry can never equal one.
        int64_t offset = -1;
    };

    void BeginCommandBuffer();
    // A committed Metal command buffer accepts no more encoding, so BeginCommandBuffer has to
    // follow before further work is recorded.
    void CommitCommandBuffer(bool wait);
    // Lets target changes stay cheap: targets set and replaced without a draw or clear between
    // them need no encoder.
    void EnsurePass();
    void OpenPass(uint32_t flags, const ColorRGBAf& color, float depth, int stencil);
    void ApplyViewportAndScissor();
    // Metal puts the origin at the top left, so a rectangle measured from the bottom needs its y
    // turned over against the target height. With height 100, y 10 and height 20 this gives 100 -
    // 10 - 20 = 70.
    RectInt FlipForBackBuffer(const RectInt& rect) const;
    void FillCaps();
    void ClearInsidePass(uint32_t flags, const ColorRGBAf& color);
    // Reports through its last two arguments what the pipeline key needs, so it has to run before
    // the key is completed. The result must be tested before drawing.
    bool PrepareDrawState(const VertexDeclarationMetal* declaration, const VertexStreamSource* streams, int streamCount, uint32_t channelMask,
                          uint32_t& vertexBase, bool& needsDefault);
    std::shared_ptr<mtl::RenderPipelineState> GetRenderPipeline(const MetalPipelineKey& key);
    // The texture and sampler slots are separate arguments because Metal keeps textures and
    // samplers in separate tables.
    void BindTexture(ShaderType stage, int textureSlot, int samplerSlot, TextureID id);
    void WriteStageValues(int stage, const GpuProgramParameters& params, const uint8_t* values);
    void SetBuffer(int stage, const std::shared_ptr<mtl::Buffer>& buffer, size_t offset, int slot);
    void SubmitFrame();
    struct ComputeBufferMetal;
    ComputeBufferMetal* FindComputeBuffer(ComputeBufferID id);
    // The command buffer comes by reference, so the same code can serve a record's writer and its
    // counterUser.
    void WaitForComputeWriter(ComputeBufferMetal& buffer, std::shared_ptr<mtl::CommandBuffer>& writer);
    bool UploadTexture(TextureID id, int dimension, int format, const uint8_t* data, size_t dataSize, size_t sliceBytes, int width, int height, int count,
                       int mipCount, int colorSpace);
    std::shared_ptr<mtl::Texture> CreateSurfaceTexture(RenderSurfaceMetal& surface, uint32_t pixelFormat);
    void DrawRange(mtl::RenderCommandEncoder& encoder, const DrawBuffersRange& range, mtl::Buffer* indexBuffer);

    mtl::Device& m_Device;
    std::shared_ptr<mtl::CommandQueue> m_OwnQueue; // when the shell has none
    std::shared_ptr<mtl::CommandBuffer> m_CommandBuffer;
    // The encoders are plain pointers without a reference of their own; they must not be used
    // after encoding has ended.
    mtl::RenderCommandEncoder* m_RenderEncoder = nullptr;
    mtl::ComputeCommandEncoder* m_ComputeEncoder = nullptr;
    std::atomic<uint32_t> m_FrameCounter{1};
    // Starts one behind m_FrameCounter. A ring buffer stamped with frame 1 then compares as 1 > 0
    // and counts as in use until frame 1 is recorded as done.
    std::atomic<uint32_t> m_LastCompletedFrame{0};
    // Frames in flight: at most four command buffers committed and not done.
    std::mutex m_FramesMutex;
    std::condition_variable m_FramesFree;
    // Counts free places, not frames in flight: a value of 1 means three are in flight. Read and
    // change it under m_FramesMutex.
    int m_FramesAvailable = 4;

    RenderSurfaceSetup m_Setup;
    bool m_PassOpen = false;
    // Multisampled depth and stencil resolve (iOS GPU family 3).
    bool m_SupportsDepthResolve = false;
    RectInt m_Viewport, m_Scissor;
    RectInt m_EngineViewport, m_EngineScissor;
    // Plain pointers to the back buffer records; the device's members do not keep those records
    // alive.
    RenderSurfaceMetal* m_BackColor = nullptr;
    RenderSurfaceMetal* m_BackDepth = nullptr;

    MetalConstantBufferRing m_Ring;
    GpuProgramMetal* m_Programs[kShaderTypeCount] = {};
    // Plain pointers, so the parameter descriptions must stay alive while their programs are
    // current.
    const GpuProgramParameters* m_Params[kShaderTypeCount] = {};

    std::map<MetalPipelineKey, std::shared_ptr<mtl::RenderPipelineState>, BytewiseLess<MetalPipelineKey>> m_Pipelines;
    struct DepthStencilKey
    {
        const GfxDepthState* depth;
        const GfxStencilState* stencil;
        // The flags belong to the key so that one interned depth state can have a separate Metal
        // state for each projection direction and each kind of target. The padding after them is
        // compared too, so zero the whole key first.
        uint8_t invertProjection, hasDepth, hasStencil;
    };
    std::map<DepthStencilKey, std::shared_ptr<mtl::DepthStencilState>, BytewiseLess<DepthStencilKey>> m_DepthStencils;
    std::map<uint64_t, std::shared_ptr<mtl::SamplerState>> m_Samplers;

    const GfxBlendState* m_Blend = nullptr;
    const GfxRasterState* m_Raster = nullptr;
    const GfxDepthState* m_Depth = nullptr;
    const GfxStencilState* m_Stencil = nullptr;
    // Both start true so that the first draw applies these states instead of trusting an encoder's
    // defaults.
    bool m_RasterDirty = true, m_DepthStencilDirty = true;
    // Lies outside the 0 to 255 of an 8-bit stencil value, so the first real reference counts as a
    // change.
    int m_StencilRefValue = -1;
    // Remembers bindings by plain address, which keeps no buffer alive. Metal bindings belong to
    // one encoder, so what is remembered here is worthless once a new encoder opens.
    BoundBuffer m_BoundBuffers[3][mtl::kMaxBufferBindings];
    int32_t m_BoundTextures[kShaderTypeCount][32];
    bool m_TexturesNeedRebind = true;
    std::shared_ptr<mtl::RenderPipelineState> m_LastPipeline;
    // Separate from the pointer, since a null pointer alone could not tell a pipeline never set
    // from one recorded as null.
    bool m_LastPipelineSet = false;

    // These caches own the descriptions that the current-state pointers and the pipeline and
    // depth-stencil keys refer to.
    MetalStateCache<GfxBlendState> m_BlendStates;
    MetalStateCache<GfxDepthState> m_DepthStates;
    MetalStateCache<GfxStencilState> m_StencilStates;
    MetalStateCache<GfxRasterState> m_RasterStates;
    VertexDeclarationCacheMetal m_Declarations;

    struct ClearShader
    {
        GpuProgramMetal* vertex = nullptr;
        GpuProgramMetal* fragment = nullptr;
        GpuProgramParameters* vertexParams = nullptr;
        GpuProgramParameters* fragmentParams = nullptr;
        // Records the attempt, not its success: with this set and the programs still null, a
        // failed build need not be repeated at each clear.
        bool tried = false;
    } m_ClearShader;
    bool EnsureClearShader();

    std::shared_ptr<mtl::Buffer> m_DefaultAttributes;
    // Wider than the 32-bit frame counter, so -1 can stand for no frame without matching any real
    // frame number.
    int64_t m_BackBufferFrame = -1;
    bool m_InvertWinding = false, m_Wireframe = false, m_SRGBWrite = false;

    struct ComputeBufferMetal
    {
        std::shared_ptr<mtl::Buffer> buffer;
        uint32_t dataOffset = 0;
        // Holding the command buffer itself keeps it available to wait on after the device has
        // moved on to another one.
        std::shared_ptr<mtl::CommandBuffer> writer;
        std::shared_ptr<mtl::CommandBuffer> counterUser;
        bool pending = false;
    };
    // Map nodes do not move, so a record pointer stays valid while other buffers come and go,
    // until its own entry is erased.
    std::map<uint32_t, ComputeBufferMetal> m_ComputeBuffers;
    // A kernel's pipeline and its threadgroup size.
    struct ComputeProgramMetal
    {
        std::shared_ptr<mtl::ComputePipelineState> pipeline;
        uint32_t threads[3] = {1, 1, 1};
    };
    // Keyed by function address, so an entry must not outlive its function. The pipeline is shared
    // with the programs made from it.
    std::map<const mtl::Function*, std::shared_ptr<mtl::ComputePipelineState>> m_ComputePipelines;
    ComputeProgramMetal* m_ComputeProgram = nullptr;
    mtl::ComputePipelineState* m_LastComputePipeline = nullptr;
    void DispatchCurrent(ComputeProgramHandle program, unsigned x, unsigned y, unsigned z);

};

GfxDevice* CreateMetalGfxDevice();
// A zeroed surface record of the size the device's records have, freed as
// the device frees its own.
RenderSurfaceMetal* AllocMetalSurfaceRecord(bool color);
// The render-thread device's current command buffer, for the shell's present.
mtl::CommandBuffer* GetCurrentMetalCommandBuffer();
// Registers a texture under an ID (a new one for an invalid ID); answers the ID.
TextureID RegisterMetalTexture(TextureID id, const std::shared_ptr<mtl::Texture>& texture);
void UnregisterMetalTexture(TextureID id);
// The final blit: copies a texture onto a target through the built-in blit program.
bool DrawMetalFinalBlit(GfxDeviceMetal& device, RenderSurfaceMetal& target, TextureID source);
