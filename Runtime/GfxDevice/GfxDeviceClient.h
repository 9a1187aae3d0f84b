#pragma once
// The device the main thread talks to when the real device is driven from a
// render thread. Each operation answers from the client's own state, records
// a command for the render thread's worker, or calls the real device
// directly (no render thread, or the main thread owns the API context).
// Operations without a command of their own take the API context for the
// call, so they run on the real device after everything recorded before;
// inside a display list they run at once and the list is not kept.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ThreadedResources.h"

class GfxDeviceWorker;
class ThreadedDisplayList;
class ThreadedCommandStream;
class ThreadedVertexDeclarationCache;

class GfxDeviceClient : public GfxDevice
{
public:
    static constexpr uint32_t kRingSize = 0x800000;

    GfxDeviceClient(bool threaded, uint32_t flags);
    ~GfxDeviceClient() override;

    // Takes the real device (made by CreateRealGfxDevice) and, threaded,
    // starts the render thread on it.
    void AdoptRealDevice(GfxDevice* real);

    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    bool IsThreaded() const { return m_Threaded; }
    bool IsRecordingCommands() const { return m_Recording; }
    // Where commands go now: the main ring, or the stream of the display
    // list being recorded; null without either.
    ThreadedCommandStream* GetCommandStream() const { return m_CurrentStream; }
    ThreadedCommandStream* GetMainStream() const { return m_Stream; }

    // Display lists: operations between the two calls are recorded into a
    // list, which EndRecording runs once. The list is kept (true, stored
    // through list) unless it holds a command that cannot run again.
    bool BeginRecording();
    bool EndRecording(ThreadedDisplayList** list);
    int GetRecordingDepth() const { return m_RecordingDepth; }
    // Records a call of list into the current stream, followed by the list's
    // shared shader values resolved from sheet; the render thread drops the
    // reference this adds when it reaches the list's end.
    void WriteDisplayListCall(ThreadedDisplayList& list, const ShaderPropertySheet* sheet);
    // The stages a replayed list left programs on.
    void SetStageActive(const bool* stageActive) { std::copy(stageActive, stageActive + kShaderTypeCount, m_StageActive); }
    // A program switch with its values prepared from the sheets here, so a
    // display list being recorded notes which values came from shared
    // sources and can refresh them on each replay.
    void SetShadersWithSheets(GpuProgram* const* programs, const GpuProgramParameters* const* params, const ShaderPropertySheet* local,
                              const ShaderPropertySheet* global);

    void InvalidateState() override;
    void SetMaxBufferedFrames(int frames) override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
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
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int mode) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;
    void SetInvertFrontFace(bool invert) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled == 1; }
    RectInt GetScissorRect() const override { return m_Scissor; }
    void SetTextures(ShaderType stage, int count, const GfxTextureParam* textures) override;
    void SetTextureParams(TextureID texture, TextureDimension dim, int filter, int wrapU, int wrapV, int wrapW, int anisoLevel, float mipBias, bool hasMipMaps, int colorSpace,
                          int shadowSamplingMode) override;
    void ApplyShaderProperties(const ShaderPropertySheet& sheet) override;
    void SetShadersMainThread(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* paramsBuffer) override;
    bool IsShaderActive(ShaderType stage) const override;
    void DestroySubProgram(Lumicode::SubProgram* subProgram) override;
    IndexBuffer* CreateIndexBuffer() override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int mode, int usage, size_t size, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     uint32_t channelMask) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void MarkRestoreExpectedOnActiveTargets() override;
    void MarkRestoreExpected(RenderSurfaceHandle surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return m_ActiveDepth; }
    int GetActiveRenderTargetCount() const override { return m_ActiveColorCount; }
    int GetCurrentTargetWidth() const override;
    int GetCurrentTargetHeight() const override;
    size_t GetRenderSurfaceRecordSize(bool) const override { return sizeof(ClientSurface); }
    RenderSurfaceBase* AllocRenderSurface(bool colorSurface) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    bool CreateColorSurface(RenderSurfaceBase* surface, int colorFormat) override;
    bool CreateDepthSurface(RenderSurfaceBase* surface, int depthFormat) override;
    void DestroySurface(RenderSurfaceBase* surface) override;
    void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepMask) override;
    void UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data, size_t dataSize, int width, int height, int format, int mipCount, uint32_t uploadFlags, int unusedValue,
                         int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y, int width, int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize, int format, int mipCount, uint32_t uploadFlags,
                           int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth, int format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    int GetPresentDecision() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrameImpl() override;
    void PresentFrame(int presentArgs) override;
    bool IsValidState() override;
    void FlushCommands() override;
    void FinishCommands() override;
    uint32_t InsertCPUFence() override;
    uint32_t GetNextCPUFence() override;
    void WaitOnCPUFence(uint32_t fence) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(GfxPrimitiveType type, const uint32_t* channelMask) override;
    void ImmediateEnd() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageRef& image, int left, int bottom, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface, int x, int y, int width, int height) override;
    void BeforeDrawCall() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void ReloadResources() override {}
    uint64_t GetFrameTag() const override { return m_FrameTag; }
    RenderSurfaceBase* GetPlatformSurface(RenderSurfaceBase* surface) override { return RealSurface(surface); }
    DynamicVBO* CreateDynamicVBO() override;
    void SetRenderTargetsImpl(const RenderSurfaceSetup& setup) override;
    void AddSetPassCall() override;
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveDrawStats() override;
    void RestoreDrawStats() override;
    void SynchronizeStats() override;
    void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* secondBuffer, GPUSkinPoseBuffer* poseBuffer, VertexBuffer* destination, int vertexCount, int boneCount, int layout,
                   bool lastThisFrame) override;
    void SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void AliasRenderSurface(RenderSurfaceBase* surface, TextureID previousID) override;

    // Operations without a command of their own (GfxDeviceClientDirect.cpp).
    int GetContextLevel() const override;
    void ApplySharedShaderProperties(const ShaderPropertySheet& sheet) override;
    GpuProgram* CreateGpuProgram(int programType, const GpuProgramSource& source, CreateGpuProgramOutput& output) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void UpdateConstantBuffer(int id, size_t size, const void* data) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    void ReleaseVertexData(ThreadSharedObject* data) override;
    void ReleaseTextureData(ThreadSharedObject* data) override;
    void ReleaseAsyncArg(ThreadSharedObject* data) override;
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, int boneCount) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface) override;
    bool IsRenderTargetSizeSupported(int width, int height, int colorFormat, int depthFormat) const override;
    void RegisterNativeTexture(TextureID texture, void* nativeTexture) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int elementCount, int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize, int faceSize, int cubeCount, int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void GenerateSurfaceMips(RenderSurfaceHandle surface) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceValue, TextureID destination, int destinationElement, int destinationMip, int destinationValue) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceValue, int x, int y, int width, int height, TextureID destination, int destinationElement, int destinationMip, int destinationValue, int destinationX, int destinationY) override;
    SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, bool alternateFormat) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data, int dataSize, int rowPitch) override;
    bool HandleInvalidState() override;
    void ReservedHookA() override;
    void ResetBackBufferSurfaces(int value) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;
    void* GetNativeGfxDevice() override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void* GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeIndexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeComputeBufferPointer(ComputeBufferID buffer) override;
    void SendEventToPlugins(int eventID) override;
    void IssuePluginEvent(GfxPluginEventCallback callback, int eventID) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
    void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t byteOffset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() const override;
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t length) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void ReflectComputeProgram(ComputeProgramHandle program, ComputeShaderKernel& kernel, ComputeShaderParameterList* firstList, ComputeShaderParameterList* secondList, uint32_t flags) override;
    void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ConstantBufferHandle* outBuffers) override;
    void DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers) override;
    void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    void UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, uint32_t dirtyMask, const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets, const int* bindPoints) override;
    void UpdateComputeResources(unsigned textureCount, const ComputeTextureBinding* textures, unsigned samplerCount, const uint32_t* samplers, unsigned bufferCount, const ComputeBufferBinding* buffers, unsigned imageCount, const ComputeTextureBinding* images) override;
    void SetComputeProgram(ComputeProgramHandle program) override;
    void DispatchComputeProgram(ComputeProgramHandle program, unsigned threadGroupsX, unsigned threadGroupsY, unsigned threadGroupsZ) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID argsBuffer, uint32_t argsOffset) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID argsBuffer, uint32_t argsOffset) override;
    void DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int baseVertex) override;
    void DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID argsBuffer, uint32_t argsOffset) override;
    void DiscardBackBuffer(bool colorOnly) override;
    void SetSinglePassStereo(int mode) override;
    void NotifyVRDevice(int eventA, int eventB) override;
    bool IsThreadedRenderingSupported() const override;
    int ReservedQueryB(int value) override;
    void QueueAsyncTextureUpload(const AsyncTextureUploadArgs& args) override;
    void WaitForAsyncTextureUpload(int valueA, AsyncUploadHandle handle, int valueB) override;

private:
    template<class T>
    void Write(const T& value);
    void WriteCommand(uint32_t id);
    // Commands that belong to the main ring even while a list is recorded.
    void WriteMainCommand(uint32_t id);
    void MarkNotReusable();
    bool WaitsForRenderThread() const;
    void Submit();
    void WaitForReply();
    void WriteDataBlock(const void* data, size_t size, bool byReference);
    void WriteDebugName(const char* name, bool afterPointer);
    // Command 10036 with each present stage's values; stagePatches (one per
    // stage, or null) are the places noted in those values.
    void WriteSetShaders(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* const* stageValues, const size_t* lengths,
                         GpuProgramPatchRecorder* stagePatches);
    // Compute data always travels in chunks, whatever its size; false
    // (logged, nothing written) for a block the stream cannot describe.
    bool CanStream(size_t size) const;
    void WriteStreamedBlock(const void* data, size_t size);
    template<class Record, class Description>
    Record* FindOrCreateState(std::map<std::string, Record*>& map, const Description& description, uint32_t command);
    void FreeSurfaceRecord(ClientSurface* surface);
    // Usage marks for the frame statistics, only while they are collected.
    void MarkActiveTargets(uint32_t clearFlags, int mark);
    bool m_CollectingFrameStats = false;
    // Runs the base's own bookkeeping on the client's copies; virtual calls
    // it makes stay on the client and record nothing.
    template<class F>
    void ApplyBase(F&& apply)
    {
        const bool previous = m_ApplyingBase;
        m_ApplyingBase = true;
        apply();
        m_ApplyingBase = previous;
    }
    bool m_ApplyingBase = false;

    friend class GfxDeviceClientTestAccess;
    uint32_t m_Flags;
    bool m_Threaded;
    bool m_Recording;
    GfxDevice* m_RealDevice = nullptr;
    GfxDeviceWorker* m_Worker = nullptr;
    ThreadedCommandStream* m_Stream = nullptr;
    ThreadedVertexDeclarationCache* m_VertexDeclarations = nullptr;
    ThreadedCommandStream* m_CurrentStream = nullptr;
    ThreadedCommandStream* m_ListStream = nullptr;
    int m_RecordingDepth = 0;
    bool m_ListNotReusable = false;
    std::vector<ThreadedDisplayList*> m_ListCallees;
    // Where the list being recorded took shared shader values, and whether
    // it switched programs.
    GpuProgramPatchRecorder m_ListPatches;
    bool m_ListShadersSet = false;

    std::map<std::string, ClientBlendState*> m_BlendStates;
    std::map<std::string, ClientDepthState*> m_DepthStates;
    std::map<std::string, ClientStencilState*> m_StencilStates;
    std::map<std::string, ClientRasterState*> m_RasterStates;
    RectInt m_Viewport;
    RectInt m_Scissor;
    int m_ScissorEnabled = -1;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;

    RenderSurfaceHandle m_ActiveColor[kMaxSupportedRenderTargets] = {};
    RenderSurfaceHandle m_ActiveDepth = nullptr;
    int m_ActiveColorCount = 1;
    bool m_RandomWriteTargets = false;

    // Stages the last program switch set, answered without asking the device.
    bool m_StageActive[kShaderTypeCount] = {};

    int m_ThreadOwnershipCount = 0;
    uint32_t m_CPUFence = 0;
    bool m_PresentPending = false;
    uint32_t m_PresentCount = 0;
    uint64_t m_FrameTag = 0;
};

// Builds the device the main thread uses for renderer (creation flags as
// CreateClientGfxDevice takes them); null when the real device cannot be
// made. Installed as the client factory of device creation.
GfxDevice* CreateGfxDeviceClient(GfxRendererType renderer, uint32_t flags);

// Prepares every present stage's values from the sheets into one buffer and
// switches the device's programs. A client takes the switch itself (unless
// plain), so a display list it records can refresh its shared values.
void SetShadersFromSheets(GfxDevice& device, GpuProgram* const* programs, const GpuProgramParameters* const* params, const ShaderPropertySheet* local,
                          const ShaderPropertySheet* global, bool plain = false);
