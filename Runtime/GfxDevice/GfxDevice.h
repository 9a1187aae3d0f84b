/*
 * Declares the rendering device, the buffers and handles that pass through it, and the callback
 * lists for native plug-ins. Callers create state objects, buffers, programs and surfaces through
 * virtual calls, get back pointers or small handles, and pass those to later set, draw and destroy
 * calls. Matrices and shader values collect in the base class, where dirty bits record which
 * transforms changed. A threadable device turns SetShadersMainThread into SetShadersThreadable
 * once the parameters are plain bytes. Teardown has a fixed order: a device runs TeardownBase in
 * its own destructor, because the helpers' buffers are deleted through virtual calls.
 */
#pragma once
// The one interface through which the engine renders. The API devices (and
// the recording client) implement it; the base owns the state every device
// shares -- matrices, built-in shader values, render-state switches, back
// buffer records, statistics, default vertex streams -- and gives default
// behaviour to most operations so that a device only implements what its API
// needs. The order of the virtual operations is binding: the threaded
// command stream names operations by it.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"

// Declarations are enough for these types because the interface below uses them only through
// pointers and references. A member or base class of one of them would need its full definition
// here.
class DynamicVBO;
class GpuProgram;
class GpuProgramParameters;
class CreateGpuProgramOutput;
class ThreadSharedObject;
class ImageRef;
struct JobFence;
struct GfxBlendState;
struct GfxDepthState;
struct GfxStencilState;
struct GfxRasterState;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceStencilState;
struct DeviceRasterState;
struct GeometryJobInstruction;
struct GeometryJobFence;
struct DynamicVBOChunkHandle;
struct DynamicBatchDrawRecord;
struct DynamicBatchMeshData;
struct ImmediateModeData;
struct ComputeShaderKernel;
struct ComputeShaderParameterList;
struct ComputeShaderParam;
struct ComputeTextureBinding;
struct ComputeBufferBinding;
struct GfxDeviceAsyncCommandArg;
struct GeometryJobState;
struct DynamicBatchState;
class GenerationalIndexPool;
namespace Lumicode
{
class SubProgram;
// Frees a variant with its GPU program; what a device's DestroySubProgram does
// once no draw can use the variant any more.
void DeleteSubProgram(SubProgram* subProgram);
} // namespace Lumicode

// A stored program blob.
struct GpuProgramSource
{
    // A borrowed pointer: the struct has no destructor, so copying it copies the address and the
    // bytes must stay alive for as long as a user of the struct reads them.
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Wraps a device's own program object, whose real type only that device knows. A default-made
// handle is invalid, which lets a failed or unsupported creation be told from a real program
// through IsValid.
struct ComputeProgramHandle
{
    void* object = nullptr;
    bool IsValid() const { return object != nullptr; }
};

// Like the program handle, but passed around in arrays whose length travels as a separate count,
// so a null object marks an entry that holds no buffer.
struct ConstantBufferHandle
{
    void* object = nullptr;
};

// Tile size of a sparse texture, as CreateSparseTexture returns it. Both sides start at zero, so
// check them before dividing a texture size by them.
struct SparseTextureInfo
{
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
};

// Names a point in the upload work that WaitForAsyncTextureUpload can be given. What the two
// fields hold is up to the device; callers pass the handle on by value.
struct AsyncUploadHandle
{
    void* pointer = nullptr;
    uint64_t value = 0;
};

// One step of the asynchronous texture upload: at most timeSliceMs of
// uploads, the ring buffer sized for bufferSizeMB, stopping after the upload
// of stopAfterTexture (0 never matches).
struct AsyncTextureUploadArgs
{
    int32_t timeSliceMs = 0;
    int32_t bufferSizeMB = 0;
    uint32_t stopAfterTexture = 0;
};

// The callback types are plain function pointers and can carry no state of their own. Except for
// the plugin event, which gets just its id, each takes its context through a void pointer that
// must outlive the call.
typedef void (*GfxPluginEventCallback)(int eventID);
typedef void (*GeometryJobFunc)(void* data);
// The jobs of one schedule call share a single data pointer and are told apart by jobIndex alone,
// so a job must use the index to pick its own part of the data and must not write into another's.
typedef void (*DynamicGeometryJobFunc)(void* data, unsigned jobIndex);
typedef void (*GfxAsyncFunc)(GfxDeviceAsyncCommandArg* arg, void* userData);

// Buffers the device creates; the kind selects the live-buffer list.
class GfxBuffer
{
public:
    // Virtual because a device holds its own buffer classes as GfxBuffer pointers; deleting
    // through the base pointer has to run the derived destructor.
    virtual ~GfxBuffer() = default;
    uint32_t GetKind() const { return m_Kind; }
    // The size is only a number kept beside the buffer. SetBufferSize allocates and resizes
    // nothing, so the code that changes the storage has to call it as well.
    size_t GetBufferSize() const { return m_BufferSize; }
    void SetBufferSize(size_t size) { m_BufferSize = size; }

    // Intrusive live-list link, owned by the device.
    GfxBuffer* m_Prev = nullptr;
    // The lists are circular with a sentinel, so a linked buffer has a neighbour on both sides,
    // even when it is the only one. Unlinking can therefore join the two neighbours without a
    // special case for the first or last entry. Change these fields only through LinkBuffer and
    // UnlinkBuffer.
    GfxBuffer* m_Next = nullptr;
protected:
    // Protected, so a buffer's kind is fixed by its derived class: 0 for vertex and 1 for index
    // buffers. The kind picks an entry of m_LiveBuffers, which has two, so a further kind needs a
    // larger array there.
    explicit GfxBuffer(uint32_t kind) : m_Kind(kind) {}
    uint32_t m_Kind;
    size_t m_BufferSize = 0;
};

// The bone matrices of one skinned mesh, kept by the device that skins it.
class GPUSkinPoseBuffer
{
public:
    // The matrix count the buffer was made for. UpdateSkinPoseBuffer and SkinOnGPU take their own
    // boneCount, so a caller can compare the two before it reuses a buffer for another mesh.
    virtual int GetBoneCount() const = 0;
    virtual ~GPUSkinPoseBuffer() = default;
};

class VertexBuffer : public GfxBuffer
{
public:
    VertexBuffer() : GfxBuffer(0) {}
};

class IndexBuffer : public GfxBuffer
{
public:
    IndexBuffer() : GfxBuffer(1) {}
};

// Each value is a separate bit, so several changes can be pending in one word: world and view
// together give 1 | 2 = 3. A further flag has to be the next free power of two, 8.
enum GfxDeviceDirtyBits : uint32_t
{
    kWorldMatrixDirty = 1,
    kViewMatrixDirty = 2,
    kProjMatrixDirty = 4
};

// Built-in matrices the device maintains itself.
enum
{
    // The enum has no name, so its values convert to int without a cast and can index the built-in
    // arrays directly. They have to agree with the layout those arrays are declared with, so
    // renumbering one here alone would make the device write to the wrong entry.
    kBuiltinMatrixProjection = 0,
    kBuiltinMatrixView = 1,
    kBuiltinMatrixInvView = 2,
    kBuiltinMatrixViewProj = 3,
    kBuiltinVectorProjectionParams = 38
};

// The class is abstract: operations marked = 0 have to be supplied by each concrete device, the
// others may be left at their default. The non-virtual members work on the shared state and reach
// the API only through the virtual ones.
class GfxDevice
{
public:
    GfxDevice();

    // ---- Non-virtual members --------------------------------------------
    // Every device calls it first in its destructor, while its own buffer
    // operations still run: ends geometry jobs, then frees the dynamic VBO,
    // the drawing helpers and the default streams through the device.
    void TeardownBase();
    // Hands out the device's one dynamic VBO and makes it through CreateDynamicVBO when there is
    // none yet. That call is pure virtual here, so this must not run from the base constructor or
    // destructor, where the derived device does not exist.
    DynamicVBO& GetDynamicVBO();
    // API devices call it from their own destructor: the vertex buffer
    // returns its buffers through the device, which the base destructor can
    // no longer reach.
    void DeleteDynamicVBO();
    // A stand-in stream for vertex channels a mesh lacks; stride 8.
    VertexBuffer* GetDefaultVertexBuffer(int kind, int vertexCount);
    // Vertices that never change, uploaded once per device under the
    // caller's key (the address of something it owns) and deleted when the
    // device tears down; null when no buffer can be had.
    VertexBuffer* GetStaticVertexBuffer(const void* key, const void* data, size_t bytes);
    // Puts the buffer at the front of the list its kind selects. A buffer may be linked only once,
    // because it has just one pair of link fields; a second call would overwrite them and leave
    // its old neighbours pointing at it.
    void LinkBuffer(GfxBuffer& buffer);
    // Has to come before the buffer is freed, otherwise its neighbours keep the address of dead
    // memory and the next walk or unlink in that list follows it.
    void UnlinkBuffer(GfxBuffer& buffer);
    // Live buffers of a kind, newest first; for tests and diagnostics.
    size_t CountLiveBuffers(uint32_t kind) const;
    // The entry point for changing targets. It is not virtual, so the shared work is the same for
    // every device, and a device supplies its own part in SetRenderTargetsImpl.
    void SetRenderTargets(const RenderSurfaceSetup& setup);
    RenderSurfaceBase* CreateRenderSurfaceAlias(TextureID id, const RenderSurfaceBase& other);
    void ReleaseBaseResources();
    void ReloadDeviceResources(uint32_t flags);
    // Changes the rectangle in place and needs no device, for moving between a bottom-left and a
    // top-left origin. The height to pass is that of the whole target, not of the rectangle.
    static void FlipRectY(RectInt& rect, int height);
    // Geometry-job handles: callers allocate one here, schedule its jobs and end it before drawing.
    GenerationalIndexPool& GetGeometryJobHandlePool();
    // Ends every geometry-job record without touching the handle pool.
    void EndAllGeometryJobRecords();
    // Returns a reference although m_ImmediateData starts null, so reach the record through this
    // call and do not rely on the pointer being set.
    ImmediateModeData& GetImmediateModeData();

    GfxRendererType GetRenderer() const { return m_Renderer; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    // Only sets the flag. It does not begin or end a frame, so a device has to keep it in step
    // with its own BeginFrame and EndFrame.
    void SetInsideFrame(bool inside) { m_InsideFrame = inside; }
    bool IsRecording() const { return m_IsRecording; }
    bool IsInitialized() const { return m_Initialized; }
    uint32_t GetDirtyFlags() const { return m_TransformDirtyFlags; }
    // Clears just the given bits and keeps the rest: with flags 7, clearing kProjMatrixDirty (4)
    // gives 7 & ~4 = 3, so world and view stay pending. Clear a bit only after the value that
    // depends on it has been brought up to date.
    void ClearDirtyFlags(uint32_t bits) { m_TransformDirtyFlags &= ~bits; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix; }
    bool GetUserBackfaceMode() const { return m_UserBackfaceMode; }
    int GetForceCullMode() const { return m_ForceCullMode; }
    int GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    int GetGlobalStencilRefBits() const { return m_GlobalStencilRefBits; }
    // The stencil reference alone, for callers that leave the stencil state
    // as it is; SetStencilState stores its reference here too.
    void SetStencilRef(int stencilRef) { m_StencilRef = stencilRef; }
    int GetStencilRef() const { return m_StencilRef; }
    float GetGlobalDepthBias() const { return m_GlobalDepthBias; }
    float GetGlobalSlopeDepthBias() const { return m_GlobalSlopeDepthBias; }
    int GetActiveCubeFace() const { return m_ActiveCubeFace; }
    int GetActiveMipLevel() const { return m_ActiveMipLevel; }
    int GetActiveDepthSlice() const { return m_ActiveDepthSlice; }
    int GetSinglePassStereo() const { return m_SinglePassStereo; }

    // Points straight into the device's array, which holds kBuiltinVectorCount entries, and no
    // index is checked. The pointer stays good for the life of the device.
    Vector4f* GetBuiltinVectors() { return m_BuiltinVectors; }
    const Vector4f* GetBuiltinVectors() const { return m_BuiltinVectors; }
    // Writing through this pointer sets no dirty bit. A view matrix stored this way leaves the
    // inverse view and view-projection entries as they were, so use SetViewMatrix for an ordinary
    // change.
    Matrix4x4f* GetBuiltinMatrices() { return m_BuiltinMatrices; }
    const Matrix4x4f* GetBuiltinMatrices() const { return m_BuiltinMatrices; }
    ShaderTextureValue* GetBuiltinTextures() { return m_BuiltinTextures; }
    const ShaderTextureValue* GetBuiltinTextures() const { return m_BuiltinTextures; }
    const BuiltinMatrixBindings* GetStageMatrixBindings(ShaderType stage) const { return m_StageMatrixBindings[stage]; }
    void SetStageMatrixBindings(ShaderType stage, const BuiltinMatrixBindings* bindings)
    {
        // Null selects the device's default bindings, so the getter does not return null for a
        // stage set through here. The pointer is kept, not copied, so the caller's bindings must
        // live until the stage is given others. The stage indexes the array unchecked.
        m_StageMatrixBindings[stage] = bindings ? bindings : &m_DefaultMatrixBindings;
    }

    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
    // A second record beside the frame's own, so counts can be put aside with SaveDrawStats and
    // brought back with RestoreDrawStats. There is just one, so such pairs cannot be nested.
    GfxDeviceStats& GetSavedStats() { return m_SavedStats; }
    // One buffer per device, handed out by reference so its memory can be reused from call to
    // call. Growing it may move the storage, so do not keep a pointer into it across a resize.
    dynamic_array<uint8_t>& GetParamValueBuffer() { return m_ParamValueBuffer; }

    // ---- Virtual operations, in slot order -----------------------------
    virtual ~GfxDevice();
    virtual void InvalidateState();
    virtual void BeforePluginEvent();
    virtual void AfterPluginEvent();
    virtual int GetContextLevel() const;
    virtual void SetActiveTier(int tier);
    virtual void SetMaxBufferedFrames(int frames);
    virtual void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool enable);
    virtual void BlendBarrier();
    // State objects are made once from a description and then set by pointer as often as needed,
    // which keeps the API's creation cost out of the draw path. A pointer belongs to the device
    // that made it and must not be set on another.
    virtual DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    virtual void SetBlendState(const DeviceBlendState* state) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    // The reference is passed beside the state object and is not part of it, so one stencil state
    // can serve draws that use different reference values.
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    virtual void SetGlobalStencilRefBits(int bits);
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    // Pure virtual although the value lives in the base: the override has to store it in
    // m_UserBackfaceMode, or GetUserBackfaceMode keeps answering false. SetForceCullMode stands in
    // the same relation to m_ForceCullMode, whose starting value is -1.
    virtual void SetUserBackfaceMode(bool enable) = 0;
    virtual void SetForceCullMode(int mode) = 0;
    virtual void SetWireframe(bool wire) = 0;
    virtual bool GetWireframe() const = 0;
    // Set while realtime GI renders the sky into its environment: the
    // skybox then takes the main light's direction from the device.
    void SetRenderingEnvironment(bool rendering) { m_RenderingEnvironment = rendering; }
    // These four accessors are not virtual, so they take no slot and can stand among the
    // operations without shifting the binding order.
    bool IsRenderingEnvironment() const { return m_RenderingEnvironment; }
    void SetMainLightDirection(const Vector3f& direction) { m_MainLightDirection = direction; }
    const Vector3f& GetMainLightDirection() const { return m_MainLightDirection; }
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix);
    virtual void SetViewMatrix(const Matrix4x4f& matrix);
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix);
    virtual void UpdateViewProjectionMatrix();
    // The matrix getters return references, so what they refer to can change with the next matrix
    // call. Copy the matrix if it has to be put back later, as when a pass saves and restores the
    // view.
    virtual const Matrix4x4f& GetWorldViewMatrix() const;
    virtual const Matrix4x4f& GetWorldMatrix() const;
    virtual const Matrix4x4f& GetViewMatrix() const;
    virtual const Matrix4x4f& GetProjectionMatrix() const;
    // The projection in the form the API consumes, as opposed to GetProjectionMatrix, which
    // belongs with what callers set. Depth range and vertical direction differ between APIs, so
    // passing this result back to SetProjectionMatrix would convert it twice.
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const;
    // Converts the given matrix in place and is const on the device, so it can prepare a matrix
    // for shaders without touching the current transform. Pass a copy if the original is still
    // needed.
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool usesOpenGLClipSpace, bool invertY) const;
    virtual void SetInvertFrontFace(bool invert) = 0;
    virtual void SetViewport(const RectInt& rect) = 0;
    virtual RectInt GetViewport() const = 0;
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual RectInt GetScissorRect() const = 0;
    // The array must hold at least count entries, and they apply to one shader stage. A texture
    // used by two stages needs a call for each.
    virtual void SetTextures(ShaderType stage, int count, const GfxTextureParam* textures) = 0;
    // shadowSamplingMode: 0 compares depths, 1 samples raw depth, 2 is not a shadow map.
    virtual void SetTextureParams(TextureID texture, TextureDimension dim, int filter, int wrapU, int wrapV, int wrapW, int anisoLevel, float mipBias, bool hasMipMaps, int colorSpace, int shadowSamplingMode) = 0;
    virtual void ApplyShaderProperties(const ShaderPropertySheet& sheet) = 0;
    virtual void ApplySharedShaderProperties(const ShaderPropertySheet& sheet);
    virtual GpuProgram* CreateGpuProgram(int programType, const GpuProgramSource& source, CreateGpuProgramOutput& output);
    // Takes one array of programs and one of parameters in matching order, with paramsBuffer as
    // the source of the values. Parameters are still unresolved here; a threadable device
    // overrides this and passes on finished values.
    virtual void SetShadersMainThread(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* paramsBuffer) = 0;
    virtual bool IsShaderActive(ShaderType stage) const = 0;
    // Pure virtual because only the device knows when its last draw with the variant is finished.
    // It must not call DeleteSubProgram before that point.
    virtual void DestroySubProgram(Lumicode::SubProgram* subProgram) = 0;
    virtual void DestroyGpuProgram(GpuProgram* program);
    virtual void UpdateConstantBuffer(int id, size_t size, const void* data);
    virtual IndexBuffer* CreateIndexBuffer();
    virtual VertexBuffer* CreateVertexBuffer();
    virtual void UpdateBuffer(GfxBuffer* buffer, int mode, int usage, size_t size, const void* data, uint32_t flags);
    // Returns the address to write to, for the given range of the buffer. It stays usable only
    // until the matching EndBufferWrite, which has to follow before the buffer is drawn from.
    virtual void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size);
    // Takes the bytes really written, which can be fewer than were asked for: a caller may reserve
    // 4096, fill 1500 and pass 1500.
    virtual void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten);
    virtual void DeleteBuffer(GfxBuffer* buffer);
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels);
    virtual void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration, uint32_t channelMask);
    virtual void ScheduleGeometryJobs(GeometryJobFunc jobFunc, const GeometryJobInstruction* jobs, uint32_t jobCount);
    // Each job fills its part of a dynamic VBO chunk, and chunkOut receives the chunk so that the
    // caller can draw it later. The completion function gets only the shared data pointer, with no
    // index.
    virtual void ScheduleDynamicGeometryJobs(DynamicGeometryJobFunc jobFunc, GeometryJobFunc completionFunc, void* jobData, uint32_t jobCount, GfxPrimitiveType topology, DynamicVBOChunkHandle* chunkOut);
    virtual void EndGeometryJob(GeometryJobFence& fence);
    virtual void EndAllGeometryJobs();
    virtual void SyncAsyncTasks();
    // Opens a batch with room for the given totals; AddMeshToDynamicBatch then appends meshes and
    // EndDynamicBatch draws them. The limits cover the whole batch, so two meshes of 100 vertices
    // need maxVertices of at least 200.
    virtual void BeginDynamicBatch(const VertexChannelsInfo& layout, uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType topology, VertexDeclaration* declaration);
    // The source indices are 16 bits wide, so they reach vertices 0 to 65535 at most. firstVertex
    // and vertexCount name the part of the mesh that is used.
    virtual void AddMeshToDynamicBatch(const DynamicBatchDrawRecord& record, const DynamicBatchMeshData& mesh, uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, int transformType);
    virtual void EndDynamicBatch(int transformType);
    virtual void AddSetPassCall();
    virtual void ReleaseVertexData(ThreadSharedObject* data);
    virtual void ReleaseTextureData(ThreadSharedObject* data);
    virtual void ReleaseAsyncArg(ThreadSharedObject* data);
    // The pose buffer's life runs in order: create it, fill it with UpdateSkinPoseBuffer, use it
    // in SkinOnGPU, then return it through DeleteGPUSkinPoseBuffer to the device that made it.
    virtual GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer();
    virtual void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer);
    virtual void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, int boneCount);
    virtual void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* secondBuffer, GPUSkinPoseBuffer* poseBuffer, VertexBuffer* destination, int vertexCount, int boneCount, int layout, bool lastThisFrame);
    virtual RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth, TextureDimension dim, int colorFormat, uint32_t surfaceFlags);
    virtual RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, TextureDimension dim, int depthFormat, uint32_t surfaceFlags);
    // Takes the handle by reference, unlike the calls that only use a surface, so the device can
    // reset the caller's copy. Other copies of the handle are not reached and must not be used
    // afterwards.
    virtual void DestroyRenderSurface(RenderSurfaceHandle& surface);
    virtual void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) = 0;
    virtual void ResolveDepthIntoTexture(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface);
    virtual void DiscardContents(RenderSurfaceHandle& surface) = 0;
    virtual void MarkRestoreExpectedOnActiveTargets();
    virtual void MarkRestoreExpected(RenderSurfaceHandle surface);
    virtual RenderSurfaceHandle GetActiveRenderColorSurface(int index) const = 0;
    virtual RenderSurfaceHandle GetActiveRenderDepthSurface() const = 0;
    virtual int GetActiveRenderTargetCount() const = 0;
    virtual int GetCurrentTargetWidth() const;
    virtual int GetCurrentTargetHeight() const;
    virtual RenderSurfaceHandle GetBackBufferColorSurface();
    virtual RenderSurfaceHandle GetBackBufferDepthSurface();
    virtual void SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth);
    // A device may extend the base surface record with fields of its own, so code that allocates
    // or copies whole records has to ask for the size and cannot use sizeof on the base type.
    virtual size_t GetRenderSurfaceRecordSize(bool colorSurface) const = 0;
    virtual RenderSurfaceBase* AllocRenderSurface(bool colorSurface);
    virtual void DeallocRenderSurface(RenderSurfaceBase* surface);
    // Works on a record that already exists and reports failure through the result, so allocating
    // the record and creating the API object are separate steps that have to be undone separately.
    virtual bool CreateColorSurface(RenderSurfaceBase* surface, int colorFormat) = 0;
    virtual bool CreateDepthSurface(RenderSurfaceBase* surface, int depthFormat) = 0;
    virtual void DestroySurface(RenderSurfaceBase* surface) = 0;
    virtual void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source);
    virtual void AliasRenderSurface(RenderSurfaceBase* surface, TextureID previousID);
    virtual bool IsRenderTargetSizeSupported(int width, int height, int colorFormat, int depthFormat) const;
    virtual void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepMask) = 0;
    // Hands out only a name for a texture; the upload calls give it contents. DeleteTexture and
    // FreeTextureID are likewise separate, and the ID should be freed last, since it could
    // otherwise be given out again while the old texture still exists.
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID texture);
    virtual void RegisterNativeTexture(TextureID texture, void* nativeTexture);
    virtual void UnregisterNativeTexture(TextureID texture);
    virtual void UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data, size_t dataSize, int width, int height, int format, int mipCount, uint32_t uploadFlags, int unusedValue, int colorSpace) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y, int width, int height, int format, int colorSpace) = 0;
    // Takes the size of one face as well as of the whole data, because the device needs the
    // distance between faces. With six faces of 1000 bytes, face 2 starts at byte 2000.
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize, int format, int mipCount, uint32_t uploadFlags, int colorSpace) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth, int format, int mipCount, uint32_t uploadFlags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    // elementSize is the size of a single array element, unlike the plain uploads, which take the
    // size of the whole data. Four elements of 4096 bytes mean 16384 readable bytes behind the
    // pointer.
    virtual void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int elementCount, int format, int mipCount, uint32_t uploadFlags, int colorSpace);
    virtual void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize, int faceSize, int cubeCount, int format, int mipCount, uint32_t uploadFlags, int colorSpace);
    virtual void GenerateSurfaceMips(RenderSurfaceHandle surface);
    virtual void CopyTexture(TextureID source, TextureID destination);
    virtual void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceValue, TextureID destination, int destinationElement, int destinationMip, int destinationValue);
    virtual void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceValue, int x, int y, int width, int height, TextureID destination, int destinationElement, int destinationMip, int destinationValue, int destinationX, int destinationY);
    virtual SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, bool alternateFormat);
    virtual void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data, int dataSize, int rowPitch);
    virtual int GetPresentDecision() = 0;
    virtual void FinishAsyncWork();
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrameImpl() = 0;
    // The call the engine makes to present; PresentFrameImpl holds the API's own part, which a
    // concrete device has to supply.
    virtual void PresentFrame(int presentArgs);
    virtual void DynamicVBONewFrame(uint32_t frameNumber);
    // After every display of a frame has rendered. Answers whether the
    // dynamic geometry starts its next frame now: a device without graphics
    // jobs has no per-frame sync that would do it.
    virtual bool AfterRenderFrame();
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState();
    virtual void ReservedHookA();
    virtual void FlushCommands();
    virtual void FinishCommands() = 0;
    // Returns a number that can be handed to WaitOnCPUFence later, so a thread can wait until the
    // commands issued before the fence have been worked through. A fence value has meaning only
    // for the device that returned it.
    virtual uint32_t InsertCPUFence();
    virtual uint32_t GetNextCPUFence();
    virtual void WaitOnCPUFence(uint32_t fence);
    virtual void AcquireThreadOwnership();
    virtual void ReleaseThreadOwnership();
    virtual void ImmediateShape(int shape, float x, float y, float z, float size);
    // A vertex takes the normal, colour and texture coordinates that are current when it is added,
    // so set those first. Vertices belong between ImmediateBegin and ImmediateEnd.
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z);
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float x, float y, float z);
    virtual void ImmediateTexCoord(int unit, float x, float y, float z);
    virtual void ImmediateBegin(GfxPrimitiveType type, const uint32_t* channelMask);
    virtual void ImmediateEnd();
    // The caller supplies the memory: four bytes for each pixel, so 640 by 480 needs 1,228,800
    // bytes. A false result means the contents must not be used.
    virtual bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) = 0;
    virtual bool ReadbackImage(ImageRef& image, int left, int bottom, int width, int height, int destX, int destY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface, int x, int y, int width, int height) = 0;
    virtual void BeforeDrawCall() = 0;
    virtual void ReservedHookB();
    virtual void ResetBackBufferSurfaces(int value);
    virtual void ResetFrameStats();
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveDrawStats();
    virtual void RestoreDrawStats();
    virtual void SynchronizeStats();
    virtual void SetGlobalDepthBias(float bias, float slopeBias);
    virtual void SetTextureName(TextureID texture, const char* name);
    // Draws into the left (eye 0) or right back buffer of a stereo display.
    virtual void SetStereoTarget(int eye);
    virtual void SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name);
    virtual void SetBufferName(GfxBuffer* buffer, const char* name);
    virtual void SetGpuProgramName(GpuProgram* program, const char* name);
    virtual void SetBatchDrawingMode(int mode);
    virtual void ReloadResources() = 0;
    virtual void KickRenderThread();
    virtual int GetDefaultRTFormat() const;
    virtual int GetDefaultHDRRTFormat() const;
    // The native pointers have no type because each API has its own. Check GetRenderer before
    // casting one, and be ready for null from a device that has nothing to hand out.
    virtual void* GetNativeGfxDevice();
    virtual void* GetNativeTexturePointer(TextureID texture);
    virtual void* GetNativeVertexBufferPointer(GfxBuffer* buffer);
    virtual void* GetNativeIndexBufferPointer(GfxBuffer* buffer);
    virtual void* GetNativeComputeBufferPointer(ComputeBufferID buffer);
    virtual RenderSurfaceBase* GetPlatformSurface(RenderSurfaceBase* surface);
    virtual void SendEventToPlugins(int eventID);
    virtual void IssuePluginEvent(GfxPluginEventCallback callback, int eventID);
    // As with textures, this makes only the name. CreateComputeBuffer attaches storage of count
    // times stride bytes to it, so 1000 elements of 16 bytes take 16000.
    virtual ComputeBufferID CreateComputeBufferID();
    virtual void FreeComputeBufferID(ComputeBufferID buffer);
    virtual void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size);
    virtual void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size);
    virtual void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value);
    virtual void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t byteOffset);
    virtual void SetRandomWriteTargetTexture(int index, TextureID texture);
    virtual void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer);
    virtual void ClearRandomWriteTargets();
    virtual bool HasRandomWriteTargets() const;
    // A compute program is created, then reflected so that the kernel learns its parameters. After
    // that its constant buffers and resources are updated, and it is set and dispatched.
    // DestroyComputeProgram takes the handle by reference so the caller's copy can be cleared.
    virtual ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t length);
    virtual void DestroyComputeProgram(ComputeProgramHandle& program);
    virtual void ReflectComputeProgram(ComputeProgramHandle program, ComputeShaderKernel& kernel, ComputeShaderParameterList* firstList, ComputeShaderParameterList* secondList, uint32_t flags);
    virtual void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ConstantBufferHandle* outBuffers);
    virtual void DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers);
    virtual void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags);
    virtual void DestroyComputeBuffer(ComputeBufferID buffer);
    virtual void SetComputeUniform(ComputeProgramHandle program, const ComputeShaderParam& param, size_t count, const void* data);
    // The arrays run in parallel, one entry per buffer: buffer i takes sizes[i] bytes starting at
    // data + offsets[i]. dirtyMask has 32 bits and so can tell apart at most 32 buffers.
    virtual void UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, uint32_t dirtyMask, const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets, const int* bindPoints);
    // Four pairs of a count and an array, passed in one call. An array is read only as far as its
    // count, and the order of the pairs matters because textures and images share one type, so
    // swapping them would still compile.
    virtual void UpdateComputeResources(unsigned textureCount, const ComputeTextureBinding* textures, unsigned samplerCount, const uint32_t* samplers, unsigned bufferCount, const ComputeBufferBinding* buffers, unsigned imageCount, const ComputeTextureBinding* images);
    virtual void SetComputeProgram(ComputeProgramHandle program);
    virtual void DispatchComputeProgram(ComputeProgramHandle program, unsigned threadGroupsX, unsigned threadGroupsY, unsigned threadGroupsZ);
    // The group counts come from a buffer on the GPU, starting argsOffset bytes into it, so the
    // CPU need not know them. The indirect draws below work the same way with their own arguments.
    virtual void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID argsBuffer, uint32_t argsOffset);
    virtual void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount);
    virtual void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID argsBuffer, uint32_t argsOffset);
    virtual void DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int baseVertex);
    virtual void DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID argsBuffer, uint32_t argsOffset);
    virtual void DiscardBackBuffer(bool colorOnly);
    virtual void SetSinglePassStereo(int mode);
    virtual void NotifyVRDevice(int eventA, int eventB);
    virtual bool IsThreadedRenderingSupported() const;
    virtual uint64_t GetFrameTag() const;
    virtual int ReservedQueryA();
    virtual int ReservedQueryB(int value);
    virtual void QueueAsyncTextureUpload(const AsyncTextureUploadArgs& args);
    virtual void WaitForAsyncTextureUpload(int valueA, AsyncUploadHandle handle, int valueB);
    virtual int ReservedQueryC();
    virtual bool AreGraphicsJobsInactive() const;
    virtual void CopyStateFrom(const GfxDevice& other);
    // Runs func for count arguments, with userData shared by all of them and depends as the work
    // to wait for. Since the calls may run on several threads, func should treat userData as
    // read-only or guard it.
    virtual void ExecuteAsync(int count, GfxAsyncFunc func, GfxDeviceAsyncCommandArg** args, void* userData, const JobFence* depends);
    // Makes the object that GetDynamicVBO then keeps. It is called under the creation lock, so an
    // override must not call GetDynamicVBO itself.
    virtual DynamicVBO* CreateDynamicVBO() = 0;
    // Makes a surface setup current; call it through SetRenderTargets.
    virtual void SetRenderTargetsImpl(const RenderSurfaceSetup& setup) = 0;

protected:
    void ResetImmediateVertexAttributes();
    // Frees the immediate, geometry-job and dynamic-batch records.
    void DestroyDrawingHelperState();

    Vector4f m_BuiltinVectors[kBuiltinVectorCount];
    Matrix4x4f m_BuiltinMatrices[kBuiltinMatrixCount];
    ShaderTextureValue m_BuiltinTextures[kBuiltinTextureCount];
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ProjectionMatrix;
    // Mutable together with the dirty flags below, so that a const getter can refresh the product
    // only when it is asked for. Two threads reading the same device are therefore not just
    // reading, and need the same care as writers.
    mutable Matrix4x4f m_WorldViewMatrix;
    mutable uint32_t m_TransformDirtyFlags = 0;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    bool m_InsideFrame = false;
    bool m_IsRecording = false;
    bool m_Initialized = false;
    int m_ActiveCubeFace = 0;
    int m_ActiveMipLevel = 0;
    int m_ActiveDepthSlice = 0;
    int m_SinglePassStereo = 0;
    // One entry for each kind of default stream, so kind has to be 0 or 1. With a stride of 8, a
    // stream for 1000 vertices takes 8000 bytes.
    VertexBuffer* m_DefaultVertexBuffers[2] = {};
    // Pairs the caller's key with its uploaded buffer. Keys are compared as addresses, not by
    // contents, so different data under a known key is not uploaded and the first buffer comes
    // back.
    struct StaticVertexBuffer
    {
        const void* key;
        VertexBuffer* buffer;
    };
    dynamic_array<StaticVertexBuffer> m_StaticVertexBuffers{kMemGfxDevice};
    // These pointers are not owned, and some may point at m_DefaultMatrixBindings inside this same
    // object. There is no initial value here, so the constructor has to fill every stage before a
    // getter reads one.
    const BuiltinMatrixBindings* m_StageMatrixBindings[kShaderTypeCount];
    BuiltinMatrixBindings m_DefaultMatrixBindings;
    float m_GlobalDepthBias = 0.0f;
    float m_GlobalSlopeDepthBias = 0.0f;
    int m_GlobalStencilRefBits = 0;
    int m_StencilRef = 0;
    bool m_InvertProjectionMatrix = false;
    bool m_UserBackfaceMode = false;
    bool m_RenderingEnvironment = false;
    Vector3f m_MainLightDirection{0, 0, -1};
    int m_ForceCullMode = -1;
    GfxRendererType m_Renderer = 0;
    int m_MaxBufferedFrames = 0;
    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;
    // The three helper records are only declared in this header, so they are held by pointer and
    // freed in DestroyDrawingHelperState, where their full types are known.
    ImmediateModeData* m_ImmediateData = nullptr;
    GeometryJobState* m_GeometryJobs = nullptr;
    DynamicBatchState* m_DynamicBatch = nullptr;
    dynamic_array<uint8_t> m_ParamValueBuffer{kMemDynamicArray};
    // Read without a lock once made; made under the creation lock.
    std::atomic<DynamicVBO*> m_DynamicVBO{nullptr};
    GfxBuffer* m_LiveBuffers[2] = {}; // sentinels of circular lists
    bool m_TornDown = false;

private:
    // Copying is ruled out because a copy would own the same buffers and helper records a second
    // time, and its stage bindings could still point into the first device. CopyStateFrom is the
    // way to carry state across.
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;
};

// A device a render thread may drive. Programs reach it only with their
// parameter values already resolved on the main thread.
class GfxThreadableDevice : public GfxDevice
{
public:
    // Resolves the parameters to bytes on the calling thread and passes them to
    // SetShadersThreadable. A device derived from here implements that one and normally leaves
    // this override alone.
    void SetShadersMainThread(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* paramsBuffer) override;
    virtual void OnDeviceCreated(bool onRenderThread);
    virtual void SetLineAntialiasing(bool on);
    // Per stage: the program, its parameters and the value block prepared
    // for it (null for a stage without a program).
    virtual void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* const* stageValues) = 0;
};

// Registered native rendering plugins; each callback gets the event id.
void RegisterNativeRenderingPlugin(GfxPluginEventCallback callback);
// Empties the list for the whole process, not for one device, so it also drops callbacks that
// other code registered.
void ClearNativeRenderingPlugins();

// Device lifetime events of native plug-ins: 0 when a device is created,
// 1 when it shuts down, with the device's renderer type and the platform
// device object a device hands plug-ins (null where it hands none).
typedef void (*GfxDeviceEventCallback)(int eventType, GfxRendererType renderer, void* nativeDevice);
// A callback registered after a device was created has missed its event 0, so plug-ins should
// register before the device is made.
void RegisterGfxDeviceEventCallback(GfxDeviceEventCallback callback);
void ClearGfxDeviceEventCallbacks();
void SendGfxDeviceEventToPlugins(int eventType, GfxRendererType renderer, void* nativeDevice = nullptr);
