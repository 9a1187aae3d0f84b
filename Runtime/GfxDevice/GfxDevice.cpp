/*
 * Implements the base graphics device: default behaviour for a large set of operations, plus the
 * state that concrete devices share. Matrix setters store their input and mark or rebuild the
 * derived matrices, and the getters hand out the results. Vertex buffers are created on demand
 * through the virtual buffer calls, kept by the device and given back in TeardownBase, which has
 * to run while the derived device still exists. Live buffers hang in two circular lists, one per
 * kind, that track them without owning them. Texture uploads, shared-data release and resource
 * reloads go through a table of service callbacks whose entries may be null.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/player/plugins/NativePluginTable.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

namespace
{
// One mutex serves every device's dynamic VBO creation and deletion. It is allocated once and
// never freed, so it stays usable even for a device destroyed during process exit.
std::mutex& DynamicVBOCreationMutex()
{
    static std::mutex* m = new std::mutex();
    return *m;
}

// Sentinel of a circular intrusive list; never handed out as a buffer.
class LiveListSentinel : public GfxBuffer
{
public:
    // An empty list is a sentinel linked to itself, so inserting and removing need no special case
    // for the first or last element.
    LiveListSentinel() : GfxBuffer(~0u) { m_Prev = m_Next = this; }
};

// Rounds up to a power of two by copying the highest set bit into every lower bit and adding one:
// 100 becomes 99, then 127, then 128. Zero and one give 1. Above 2^31 the final addition would
// wrap to 0, which the caller here cannot reach because its count comes from a positive int.
uint32_t DeviceNextPowerOfTwo(uint32_t v)
{
    if (v <= 1)
        return 1;
    // Without the decrement an exact power would double: 128 has to go through 127 to come back as
    // 128.
    --v;
    v |= v >> 1; v |= v >> 2; v |= v >> 4; v |= v >> 8; v |= v >> 16;
    return v + 1;
}

// Works on a copy of the left operand, so callers may store the result over either input.
Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r(a);
    r *= b;
    return r;
}
} // namespace

namespace
{
// Heap-allocated and never destroyed, so callbacks can still be sent during static destruction.
std::vector<GfxDeviceEventCallback>& DeviceEventCallbacks()
{
    static std::vector<GfxDeviceEventCallback>* list = new std::vector<GfxDeviceEventCallback>();
    return *list;
}
} // namespace

// Null is dropped here, which lets the sending loop call each entry unchecked. Duplicates are
// kept, so a callback registered twice runs twice per event.
void RegisterGfxDeviceEventCallback(GfxDeviceEventCallback callback)
{
    if (callback != nullptr)
        DeviceEventCallbacks().push_back(callback);
}

void ClearGfxDeviceEventCallbacks() { DeviceEventCallbacks().clear(); }

// Rendering plug-ins go into the process's one plug-in table.
void RegisterNativeRenderingPlugin(GfxPluginEventCallback callback)
{
    if (callback == nullptr)
        return;
    NativePluginRecord record;
    record.renderEvent = callback;
    AddNativePlugin(record);
}

void ClearNativeRenderingPlugins() { ResetNativePluginTableForTesting(); }

void SendGfxDeviceEventToPlugins(int eventType, GfxRendererType renderer, void* nativeDevice)
{
    // Iterates over a copy because a callback may register or clear callbacks, which would
    // invalidate iterators into the shared list. Such changes take effect from the next event.
    const std::vector<GfxDeviceEventCallback> callbacks = DeviceEventCallbacks();
    for (GfxDeviceEventCallback callback : callbacks)
        callback(eventType, renderer, nativeDevice);
}

// Brings matrices, built-in values and bindings to a known start and creates the two list
// sentinels, which LinkBuffer and CountLiveBuffers dereference without a null check.
GfxDevice::GfxDevice()
{
    for (Vector4f& v : m_BuiltinVectors)
        v = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    for (Matrix4x4f& m : m_BuiltinMatrices)
        m.SetZero();
    for (int i = 8; i < 16; ++i)
        m_BuiltinVectors[i].x = 1.0f;
    for (ShaderTextureValue& t : m_BuiltinTextures)
        t = ShaderTextureValue();
    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    // Every stage starts out pointing at a member of this same object. These pointers are
    // therefore per device, and CopyStateFrom leaves them alone.
    for (int i = 0; i < kShaderTypeCount; ++i)
        m_StageMatrixBindings[i] = &m_DefaultMatrixBindings;
    m_LiveBuffers[0] = new LiveListSentinel();
    m_LiveBuffers[1] = new LiveListSentinel();
}

// Returns everything the base holds while virtual calls still reach the derived device. Jobs end
// first because they write straight into device memory that the later steps give back. A second
// call does nothing.
void GfxDevice::TeardownBase()
{
    if (m_TornDown)
        return;
    // Set before any release, so GetStaticVertexBuffer refuses to create new buffers from here on.
    m_TornDown = true;
    EndAllGeometryJobs();
    DestroyDrawingHelperState();
    DeleteDynamicVBO();
    ReleaseBaseResources();
}

GfxDevice::~GfxDevice()
{
    // Here the derived device is gone, so buffers can no longer be
    // returned through it: every device must have torn down already.
    if (!m_TornDown)
    {
        ErrorString("A graphics device was destroyed without tearing down its buffers first");
        DestroyDrawingHelperState();
        delete m_DynamicVBO.exchange(nullptr);
    }
    // Buffers still linked belong to their owners; only detach them.
    for (GfxBuffer* sentinel : m_LiveBuffers)
    {
        GfxBuffer* b = sentinel->m_Next;
        while (b != sentinel)
        {
            // The successor is read before the links are cleared. With null links a buffer counts
            // as unlinked, so a later UnlinkBuffer on it returns at once instead of touching the
            // deleted sentinel.
            GfxBuffer* next = b->m_Next;
            b->m_Prev = b->m_Next = nullptr;
            b = next;
        }
        delete sentinel;
    }
}

// Double-checked creation: the usual path is a single atomic load, and threads racing on the first
// use all end up with the same object.
DynamicVBO& GfxDevice::GetDynamicVBO()
{
    // Every draw of dynamic geometry asks for it: only its creation locks.
    if (DynamicVBO* vbo = m_DynamicVBO.load(std::memory_order_acquire))
        return *vbo;
    std::lock_guard<std::mutex> guard(DynamicVBOCreationMutex());
    // Another thread may have created the object while this one waited for the lock, hence the
    // second look. A relaxed load is enough because the mutex already orders it after that
    // thread's store.
    DynamicVBO* vbo = m_DynamicVBO.load(std::memory_order_relaxed);
    if (vbo == nullptr)
    {
        // Runs with the mutex held, so an implementation of CreateDynamicVBO must not call
        // GetDynamicVBO or DeleteDynamicVBO: std::mutex is not recursive.
        vbo = CreateDynamicVBO();
        // The release store pairs with the acquire load above, so a thread that sees the pointer
        // also sees the finished object.
        m_DynamicVBO.store(vbo, std::memory_order_release);
    }
    return *vbo;
}

// The exchange leaves null behind, so a repeated call deletes nothing and a later GetDynamicVBO
// builds a new object. References obtained earlier are dangling after this.
void GfxDevice::DeleteDynamicVBO()
{
    std::lock_guard<std::mutex> guard(DynamicVBOCreationMutex());
    delete m_DynamicVBO.exchange(nullptr);
}

// Returns a shared buffer filled with one repeated 8-byte pattern, chosen by kind and long enough
// for vertexCount vertices. It grows but never shrinks, and the same buffer object is kept when it
// grows. The device owns it; the result is null for an unknown kind or when the device cannot
// create buffers.
VertexBuffer* GfxDevice::GetDefaultVertexBuffer(int kind, int vertexCount)
{
    if (kind < 0 || kind > 1)
    {
        ErrorString(Format("GetDefaultVertexBuffer: unknown kind %d", kind));
        return nullptr;
    }
    VertexBuffer*& buffer = m_DefaultVertexBuffers[kind];
    if (buffer == nullptr)
        buffer = CreateVertexBuffer();
    if (buffer == nullptr)
        return nullptr;
    // Zero and negative counts are treated as one vertex, so the cast cannot turn a negative
    // number into a huge one.
    const uint32_t wanted = static_cast<uint32_t>(std::max(vertexCount, 1));
    if (buffer->GetBufferSize() < size_t(wanted) * 8)
    {
        // Rounding up keeps slowly rising requests from refilling the buffer each time. A request
        // for 100 vertices writes 128, or 1024 bytes; a following request for 120 needs 960 bytes
        // and reuses them.
        const uint32_t count = DeviceNextPowerOfTwo(wanted);
        const uint32_t a = kind == 0 ? 0xFFFFFFFFu : 0x00FF0000u;
        const uint32_t b = kind == 0 ? 0u : 0x000000FFu;
        std::vector<uint32_t> words(size_t(count) * 2);
        for (uint32_t i = 0; i < count; ++i)
        {
            words[i * 2] = a;
            words[i * 2 + 1] = b;
        }
        UpdateBuffer(buffer, 0, 0, size_t(count) * 8, words.data(), 0);
        // The recorded size is what the check above compares against on the next call, so it has
        // to follow the upload.
        buffer->SetBufferSize(size_t(count) * 8);
    }
    return buffer;
}

// Caches one buffer per key, and keys are compared as pointers. The data and size count only on
// the first successful request; later calls with the same key get the existing buffer even if they
// pass other data. The device owns the result and deletes it in ReleaseBaseResources.
VertexBuffer* GfxDevice::GetStaticVertexBuffer(const void* key, const void* data, size_t bytes)
{
    for (const StaticVertexBuffer& entry : m_StaticVertexBuffers)
        if (entry.key == key)
            return entry.buffer;
    if (m_TornDown || data == nullptr || bytes == 0)
        return nullptr;
    VertexBuffer* buffer = CreateVertexBuffer();
    if (buffer == nullptr)
        return nullptr;
    UpdateBuffer(buffer, 0, 0, bytes, data, 0);
    buffer->SetBufferSize(bytes);
    // If the list cannot take the entry, nobody would remember the buffer for release, so it is
    // deleted and the call fails as a whole.
    if (!m_StaticVertexBuffers.push_back(StaticVertexBuffer{key, buffer}))
    {
        DeleteBuffer(buffer);
        return nullptr;
    }
    return buffer;
}

// Inserts right behind the sentinel of the buffer's kind, in constant time. Kinds other than 0 and
// 1 are not tracked.
void GfxDevice::LinkBuffer(GfxBuffer& buffer)
{
    const uint32_t kind = buffer.GetKind();
    if (kind > 1)
        return;
    // A buffer can be in one list position only. Relinking without removing it first would leave
    // its old neighbours pointing at it and break the ring.
    if (buffer.m_Next != nullptr)
        UnlinkBuffer(buffer);
    GfxBuffer* head = m_LiveBuffers[kind];
    buffer.m_Prev = head;
    buffer.m_Next = head->m_Next;
    head->m_Next->m_Prev = &buffer;
    head->m_Next = &buffer;
}

// Null links mean "not in a list", so calling this twice, or on a buffer that was never linked,
// has no effect. It needs no kind, since the neighbours are enough to close the gap.
void GfxDevice::UnlinkBuffer(GfxBuffer& buffer)
{
    if (buffer.m_Next == nullptr)
        return;
    buffer.m_Prev->m_Next = buffer.m_Next;
    buffer.m_Next->m_Prev = buffer.m_Prev;
    buffer.m_Prev = buffer.m_Next = nullptr;
}

// Walks the whole ring, so the cost grows with the number of buffers. The sentinel itself is not
// counted.
size_t GfxDevice::CountLiveBuffers(uint32_t kind) const
{
    if (kind > 1)
        return 0;
    size_t n = 0;
    for (const GfxBuffer* b = m_LiveBuffers[kind]->m_Next; b != m_LiveBuffers[kind]; b = b->m_Next)
        ++n;
    return n;
}

// The face, mip and slice are stored first, so SetRenderTargetsImpl already runs with the new
// values in place.
void GfxDevice::SetRenderTargets(const RenderSurfaceSetup& setup)
{
    m_ActiveCubeFace = setup.cubeFace;
    m_ActiveMipLevel = setup.mipLevel;
    m_ActiveDepthSlice = setup.depthSlice;
    SetRenderTargetsImpl(setup);
}

// Makes a second record describing the same surface under another texture ID. The record is
// allocated with the source's colour or depth kind, because the copy below writes a full record of
// that kind.
RenderSurfaceBase* GfxDevice::CreateRenderSurfaceAlias(TextureID id, const RenderSurfaceBase& other)
{
    RenderSurfaceBase* alias = AllocRenderSurface(other.colorSurface != 0);
    if (alias == nullptr)
        return nullptr;
    CopyRenderSurfaceDesc(alias, &other);
    // The copy has just overwritten the alias's ID with the source's. It is saved here so that
    // AliasRenderSurface receives the old ID as well as the new one in the record.
    const TextureID previous = alias->textureID;
    alias->textureID = id;
    AliasRenderSurface(alias, previous);
    return alias;
}

void GfxDevice::ReleaseBaseResources()
{
    ResetImmediateVertexAttributes();
    for (VertexBuffer*& b : m_DefaultVertexBuffers)
    {
        if (b != nullptr)
            DeleteBuffer(b);
        // Clearing the slot matters because GetDefaultVertexBuffer takes any non-null pointer for
        // a live buffer.
        b = nullptr;
    }
    for (const StaticVertexBuffer& entry : m_StaticVertexBuffers)
        DeleteBuffer(entry.buffer);
    m_StaticVertexBuffers.clear();
}

// The flags are independent bits, so 5 reloads textures and then handles the back buffer and
// render textures. A service that is not installed is skipped silently.
void GfxDevice::ReloadDeviceResources(uint32_t flags)
{
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (flags & 4)
    {
        if (services.reloadAllTextures != nullptr)
            services.reloadAllTextures();
    }
    if (flags & 2)
        ErrorString("Cannot reload shaders on this platform");
    if (flags & 1)
    {
        // The back buffer is activated before the render textures are released; keep this order so
        // that the release does not come first.
        if (services.activateBackBuffer != nullptr)
            services.activateBackBuffer();
        if (services.releaseAllRenderTextures != nullptr)
            services.releaseAllRenderTextures();
    }
}

// Mirrors the rectangle vertically inside a target of the given height. For height 100, y 10 and h
// 20 the edges are 70 and 90, giving y 70 and h 20. A negative rect height is normalised by taking
// min and max: y 30 with h -20 also gives 70 and 20. The part below zero is cut off: y 90 with h
// 20 becomes y 0 and h 10.
void GfxDevice::FlipRectY(RectInt& rect, int height)
{
    const int a = height - rect.y - rect.height;
    const int b = height - rect.y;
    const int y = std::max(std::min(a, b), 0);
    const int h = std::max(std::max(a, b) - y, 0);
    rect.y = y;
    rect.height = h;
}

// ---- Virtual operations with base behaviour ------------------------------

void GfxDevice::InvalidateState()
{
    m_UserBackfaceMode = false;
    m_ForceCullMode = -1;
    ResetImmediateVertexAttributes();
}

// State is dropped both before and after foreign code, since a plug-in can change the native state
// and the cached values would no longer match it.
void GfxDevice::BeforePluginEvent() { InvalidateState(); }
void GfxDevice::AfterPluginEvent() { InvalidateState(); }
int GfxDevice::GetContextLevel() const { return 0; }
// The tier is written into the graphics caps, which are not part of this object, so the change is
// not limited to this device.
void GfxDevice::SetActiveTier(int tier) { GetGraphicsCaps().activeTier = tier; }
void GfxDevice::SetMaxBufferedFrames(int frames) { m_MaxBufferedFrames = frames; }

void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    // The entries below are negated in place, so a repeated call with the same value would flip
    // them back while the flag stayed the same.
    if (m_InvertProjectionMatrix == enable)
        return;
    m_InvertProjectionMatrix = enable;
    m_BuiltinVectors[kBuiltinVectorProjectionParams].x = enable ? -1.0f : 1.0f;
    Matrix4x4f& proj = m_BuiltinMatrices[kBuiltinMatrixProjection];
    proj.m_Data[5] = -proj.m_Data[5];
    proj.m_Data[13] = -proj.m_Data[13];
    UpdateViewProjectionMatrix();
}

void GfxDevice::BlendBarrier() {}
void GfxDevice::SetGlobalStencilRefBits(int bits) { m_GlobalStencilRefBits = bits; }

// Bit 2 of the type decides front-face inversion and is applied on every call, so a transform
// without the bit also resets what the previous one set.
void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType)
{
    SetWorldMatrix(matrix);
    SetInvertFrontFace((transformType & 4) != 0);
}

// Only marks the world-view product as stale. GetWorldViewMatrix does the multiplication, so
// several changes between two reads cost one product.
void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    m_TransformDirtyFlags |= kWorldMatrixDirty;
}

// Also resets the world matrix to identity, so a caller has to set the view first and the world
// matrix afterwards. The inverse is computed with InvertAffine, which requires an affine view
// matrix.
void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_TransformDirtyFlags |= kWorldMatrixDirty | kViewMatrixDirty;
    m_BuiltinMatrices[kBuiltinMatrixView] = matrix;
    Matrix4x4f::InvertAffine(matrix, m_BuiltinMatrices[kBuiltinMatrixInvView]);
    m_WorldMatrix.SetIdentity();
    UpdateViewProjectionMatrix();
}

// Keeps two versions: the caller's matrix unchanged, returned by GetProjectionMatrix, and a copy
// converted to the device's clip space, returned by GetDeviceProjectionMatrix. The view-projection
// product is not rebuilt here; a SetViewMatrix that follows picks up the new projection.
void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    Matrix4x4f& deviceProj = m_BuiltinMatrices[kBuiltinMatrixProjection];
    deviceProj = matrix;
    // Conversion is virtual, so once a global device exists the real one does it, even when this
    // object is a different device. Before that, the object converts for itself.
    GfxDevice& converter = IsGfxDeviceCreated() ? GetRealGfxDevice() : *this;
    converter.CalculateDeviceProjectionMatrix(deviceProj, GetGraphicsCaps().usesOpenGLClipSpace, m_InvertProjectionMatrix);
    m_TransformDirtyFlags |= kProjMatrixDirty;
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    m_BuiltinMatrices[kBuiltinMatrixViewProj] =
        Multiply(m_BuiltinMatrices[kBuiltinMatrixProjection], m_BuiltinMatrices[kBuiltinMatrixView]);
}

// Const, yet it refreshes a cached matrix and clears dirty bits, so concurrent callers need their
// own synchronisation. The projection bit is left set because this product does not depend on it.
// The returned reference changes with later updates.
const Matrix4x4f& GfxDevice::GetWorldViewMatrix() const
{
    if (m_TransformDirtyFlags & (kWorldMatrixDirty | kViewMatrixDirty))
    {
        m_WorldViewMatrix = Multiply(m_BuiltinMatrices[kBuiltinMatrixView], m_WorldMatrix);
        m_TransformDirtyFlags &= ~(kWorldMatrixDirty | kViewMatrixDirty);
    }
    return m_WorldViewMatrix;
}

const Matrix4x4f& GfxDevice::GetWorldMatrix() const { return m_WorldMatrix; }
const Matrix4x4f& GfxDevice::GetViewMatrix() const { return m_BuiltinMatrices[kBuiltinMatrixView]; }
const Matrix4x4f& GfxDevice::GetProjectionMatrix() const { return m_ProjectionMatrix; }
const Matrix4x4f& GfxDevice::GetDeviceProjectionMatrix() const { return m_BuiltinMatrices[kBuiltinMatrixProjection]; }

// Converts a matrix in place from OpenGL clip space, where depth runs from -w to w, to a depth
// range of 0 to w. With OpenGL clip space in use nothing is changed, and invertY is ignored too.
void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesOpenGLClipSpace, bool invertY) const
{
    if (usesOpenGLClipSpace)
        return;
    if (invertY)
    {
        m.m_Data[1] = -m.m_Data[1];
        m.m_Data[5] = -m.m_Data[5];
        m.m_Data[9] = -m.m_Data[9];
        m.m_Data[13] = -m.m_Data[13];
    }
    // The new depth is z * s + w * 0.5. With s = 0.5, z = -w gives 0 and z = w gives w. With s =
    // -0.5 the ends swap, so the near plane lands on w and the far plane on 0.
    const float s = GetGraphicsCaps().usesReversedZBuffer ? -0.5f : 0.5f;
    for (int c = 0; c < 4; ++c)
        m.Get(2, c) = m.Get(2, c) * s + m.Get(3, c) * 0.5f;
}

void GfxDevice::ApplySharedShaderProperties(const ShaderPropertySheet& sheet) { ApplyShaderProperties(sheet); }

GpuProgram* GfxDevice::CreateGpuProgram(int programType, const GpuProgramSource& source, CreateGpuProgramOutput& output)
{
    return ::CreateGpuProgram(programType, source, output);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program) { delete program; }
// Like the other empty bodies below, this makes the operation optional: a device that does not
// override it accepts the call without effect.
void GfxDevice::UpdateConstantBuffer(int, size_t, const void*) {}
IndexBuffer* GfxDevice::CreateIndexBuffer() { return nullptr; }
// Null tells callers that the device has no such buffers. GetDefaultVertexBuffer and
// GetStaticVertexBuffer pass that null on instead of uploading.
VertexBuffer* GfxDevice::CreateVertexBuffer() { return nullptr; }
void GfxDevice::UpdateBuffer(GfxBuffer*, int, int, size_t, const void*, uint32_t) {}
void* GfxDevice::BeginBufferWrite(GfxBuffer*, size_t, size_t) { return nullptr; }
void GfxDevice::EndBufferWrite(GfxBuffer*, size_t) {}
void GfxDevice::DeleteBuffer(GfxBuffer*) {}
VertexDeclaration* GfxDevice::GetVertexDeclaration(const VertexChannelsInfo&) { return nullptr; }
void GfxDevice::DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange*, int, VertexDeclaration*, uint32_t) {}
void GfxDevice::AddSetPassCall() { m_Stats.AddSetPassCall(); }
namespace
{
// Gives up one reference, either at once or through the service hook, which takes over the
// reference together with the label.
void ReleaseShared(ThreadSharedObject* data, MemoryLabel label)
{
    if (data == nullptr)
        return;
    // A device without a render thread has nothing queued that could still
    // read the data: the reference goes now.
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (services.releaseSharedObject != nullptr)
        services.releaseSharedObject(data, label);
    else
        data->Release(label);
}
} // namespace

void GfxDevice::ReleaseVertexData(ThreadSharedObject* data) { ReleaseShared(data, kMemVertexData); }
void GfxDevice::ReleaseTextureData(ThreadSharedObject* data) { ReleaseShared(data, kMemTexture); }
// Uses the same memory label as GfxDeviceAsyncCommandArg::ReleaseArg. The two must stay in step,
// because the block may be released by either route.
void GfxDevice::ReleaseAsyncArg(ThreadSharedObject* data) { ReleaseShared(data, kMemTempJobAlloc); }
GPUSkinPoseBuffer* GfxDevice::CreateGPUSkinPoseBuffer() { return nullptr; }
void GfxDevice::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer*) {}
void GfxDevice::UpdateSkinPoseBuffer(GPUSkinPoseBuffer*, const Matrix4x4f*, int) {}
void GfxDevice::SkinOnGPU(const VertexStreamSource&, VertexBuffer*, GPUSkinPoseBuffer*, VertexBuffer*, int, int, int, bool) {}

// Null means only that the record could not be allocated. If the device fails to create the
// surface, the record is still returned with kSurfaceCreateNoTexture set, so callers have to look
// at the flags too.
RenderSurfaceBase* GfxDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth, TextureDimension dim, int colorFormat, uint32_t surfaceFlags)
{
    RenderSurfaceBase* rs = AllocRenderSurface(true);
    if (rs == nullptr)
        return nullptr;
    rs->textureID = texture;
    rs->width = width;
    rs->height = height;
    rs->samples = samples;
    rs->depth = depth;
    rs->flags = surfaceFlags;
    rs->dim = dim;
    rs->backBuffer = 0;
    if (!CreateColorSurface(rs, colorFormat))
        rs->flags |= kSurfaceCreateNoTexture;
    return rs;
}

RenderSurfaceBase* GfxDevice::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, TextureDimension dim, int depthFormat, uint32_t surfaceFlags)
{
    RenderSurfaceBase* rs = AllocRenderSurface(false);
    if (rs == nullptr)
        return nullptr;
    rs->textureID = texture;
    rs->width = width;
    rs->height = height;
    rs->samples = samples;
    // There is no depth parameter as there is for colour surfaces; the slice count follows from
    // the dimension, two for a 2D array and one otherwise.
    rs->depth = dim == kTexDim2DArray ? 2 : 1;
    rs->flags = surfaceFlags;
    rs->dim = dim;
    rs->backBuffer = 0;
    if (!CreateDepthSurface(rs, depthFormat))
        rs->flags |= kSurfaceCreateNoTexture;
    return rs;
}

// Frees the surface and clears the caller's handle; other copies of the handle are left dangling.
// Null handles and back buffers are ignored, and a back buffer's handle stays as it was.
void GfxDevice::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    if (surface == nullptr || surface->backBuffer)
        return;
    // Async tasks may still read the surface.
    if (IsGfxDeviceCreated())
        GetGfxDevice().SyncAsyncTasks();
    else
        SyncAsyncTasks();
    // The device's part has to go first, since DestroySurface works from the record that the next
    // call frees.
    DestroySurface(surface);
    DeallocRenderSurface(surface);
    surface = nullptr;
}

void GfxDevice::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle) {}
void GfxDevice::MarkRestoreExpectedOnActiveTargets() {}
void GfxDevice::MarkRestoreExpected(RenderSurfaceHandle) {}

// Reads colour target 0 and gives 0 when none is bound, so callers should be ready for a zero size
// before dividing by it.
int GfxDevice::GetCurrentTargetWidth() const
{
    RenderSurfaceHandle rs = GetActiveRenderColorSurface(0);
    return rs ? rs->width : 0;
}

int GfxDevice::GetCurrentTargetHeight() const
{
    RenderSurfaceHandle rs = GetActiveRenderColorSurface(0);
    return rs ? rs->height : 0;
}

RenderSurfaceHandle GfxDevice::GetBackBufferColorSurface() { return m_BackBufferColor; }
RenderSurfaceHandle GfxDevice::GetBackBufferDepthSurface() { return m_BackBufferDepth; }

// Each back buffer record is allocated once and then overwritten in place, so handles returned by
// GetBackBufferColorSurface and GetBackBufferDepthSurface stay valid while their contents change.
// A null argument leaves that surface untouched.
void GfxDevice::SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    if (color != nullptr)
    {
        if (m_BackBufferColor == nullptr)
            m_BackBufferColor = AllocRenderSurface(true);
        // The argument may be a bare shared record (a caller's stack copy),
        // so only that part of it is read.
        if (m_BackBufferColor != nullptr && m_BackBufferColor != color)
        {
            std::memcpy(static_cast<void*>(m_BackBufferColor), color, sizeof(RenderSurfaceBase));
            // Set after the copy, which would otherwise overwrite it with the source's value.
            // DestroyRenderSurface relies on this mark to leave the record alone.
            m_BackBufferColor->backBuffer = 1;
        }
    }
    if (depth != nullptr)
    {
        if (m_BackBufferDepth == nullptr)
            m_BackBufferDepth = AllocRenderSurface(false);
        // Passing the device's own record back in is allowed; it skips the memcpy, which must not
        // be given overlapping memory.
        if (m_BackBufferDepth != nullptr && m_BackBufferDepth != depth)
        {
            std::memcpy(static_cast<void*>(m_BackBufferDepth), depth, sizeof(RenderSurfaceBase));
            m_BackBufferDepth->backBuffer = 1;
        }
    }
}

// Devices may use a larger record than RenderSurfaceBase, with their own fields behind the shared
// ones, and the size follows the surface kind. No constructor runs: zeroed memory is the initial
// state, so every record type must be valid when all its bytes are zero.
RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool colorSurface)
{
    const size_t size = std::max(GetRenderSurfaceRecordSize(colorSurface), sizeof(RenderSurfaceBase));
    void* memory = NORVA_MALLOC_ALIGNED(kMemGfxDevice, size, 16);
    if (memory == nullptr)
        return nullptr;
    std::memset(memory, 0, size);
    RenderSurfaceBase* rs = static_cast<RenderSurfaceBase*>(memory);
    rs->samples = 1;
    rs->colorSurface = colorSurface ? 1 : 0;
    return rs;
}

// Frees raw memory without running a destructor, so whatever a device's record refers to must be
// released earlier. The label has to match the one used in AllocRenderSurface.
void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        NORVA_FREE(kMemGfxDevice, surface);
}

// Copies the whole device-specific record, sized by the source's kind. Both sides must therefore
// be full records of the same kind, unlike the arguments of SetBackBufferColorDepthSurface, which
// may be bare shared ones.
void GfxDevice::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    const size_t size = std::max(GetRenderSurfaceRecordSize(source->colorSurface != 0), sizeof(RenderSurfaceBase));
    std::memcpy(destination, source, size);
}

void GfxDevice::AliasRenderSurface(RenderSurfaceBase*, TextureID) {}

// Checks each side against the upper limit only. With a limit of 4096, 4096 x 4096 passes and 4097
// x 1 does not; the last two arguments play no part here.
bool GfxDevice::IsRenderTargetSizeSupported(int width, int height, int, int) const
{
    const int maxSize = GetGraphicsCaps().maxRenderTargetSize;
    return width <= maxSize && height <= maxSize;
}

TextureID GfxDevice::CreateTextureID() { return AllocateTextureID(); }
void GfxDevice::FreeTextureID(TextureID) {}
void GfxDevice::RegisterNativeTexture(TextureID texture, void* nativeTexture) { TextureIdMap::Register(texture, nativeTexture); }
void GfxDevice::UnregisterNativeTexture(TextureID texture) { TextureIdMap::Unregister(texture); }
void GfxDevice::UploadTexture2DArray(TextureID, const uint8_t*, size_t, int, int, int, int, int, uint32_t, int) {}
void GfxDevice::UploadTextureCubeArray(TextureID, const uint8_t*, size_t, int, int, int, int, uint32_t, int) {}
void GfxDevice::GenerateSurfaceMips(RenderSurfaceHandle) {}
void GfxDevice::CopyTexture(TextureID, TextureID) {}
void GfxDevice::CopyTextureElement(TextureID, int, int, int, TextureID, int, int, int) {}
void GfxDevice::CopyTextureRegion(TextureID, int, int, int, int, int, int, int, TextureID, int, int, int, int, int) {}
SparseTextureInfo GfxDevice::CreateSparseTexture(TextureID, int, int, int, int, bool)
{
    // No tiling: the whole texture is one tile.
    SparseTextureInfo info;
    info.tileWidth = info.tileHeight = 1;
    return info;
}
void GfxDevice::UploadSparseTextureTile(TextureID, int, int, int, const uint8_t*, int, int) {}
void GfxDevice::FinishAsyncWork() {}
void GfxDevice::PresentFrame(int) { PresentFrameImpl(); }

// Goes through GetDynamicVBO, so the first new frame creates the object if no draw has done so
// yet.
void GfxDevice::DynamicVBONewFrame(uint32_t frameNumber)
{
    GetDynamicVBO().NewFrame(frameNumber);
}

bool GfxDevice::AfterRenderFrame() { return AreGraphicsJobsInactive(); }

bool GfxDevice::HandleInvalidState() { return true; }
void GfxDevice::ReservedHookA() {}
void GfxDevice::FlushCommands() {}
// The base device hands out no real fences: every value is 0 and WaitOnCPUFence returns at once.
uint32_t GfxDevice::InsertCPUFence() { return 0; }
uint32_t GfxDevice::GetNextCPUFence() { return 0; }
void GfxDevice::WaitOnCPUFence(uint32_t) {}
void GfxDevice::AcquireThreadOwnership() {}
void GfxDevice::ReleaseThreadOwnership() {}
void GfxDevice::ReservedHookB() {}
void GfxDevice::ResetBackBufferSurfaces(int) {}
void GfxDevice::ResetFrameStats() { m_Stats.ResetFrame(); }
void GfxDevice::BeginFrameStats() { m_Stats.BeginTiming(); }
void GfxDevice::EndFrameStats() { m_Stats.EndTiming(); }
// There is a single saved set, so save and restore pairs cannot be nested: an inner save replaces
// the outer one.
void GfxDevice::SaveDrawStats() { m_SavedStats.CopyDrawStatsFrom(m_Stats); }
void GfxDevice::RestoreDrawStats() { m_Stats.CopyDrawStatsFrom(m_SavedStats); }
void GfxDevice::SynchronizeStats() {}

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_GlobalDepthBias = bias;
    m_GlobalSlopeDepthBias = slopeBias;
}

void GfxDevice::SetTextureName(TextureID, const char*) {}
void GfxDevice::SetStereoTarget(int) {}
void GfxDevice::SetRenderSurfaceName(RenderSurfaceHandle, const char*) {}
void GfxDevice::SetBufferName(GfxBuffer*, const char*) {}
void GfxDevice::SetGpuProgramName(GpuProgram*, const char*) {}
void GfxDevice::SetBatchDrawingMode(int) {}
void GfxDevice::KickRenderThread() {}
int GfxDevice::GetDefaultRTFormat() const { return 0; }
int GfxDevice::GetDefaultHDRRTFormat() const { return 2; }
void* GfxDevice::GetNativeGfxDevice() { return nullptr; }
void* GfxDevice::GetNativeTexturePointer(TextureID) { return nullptr; }
void* GfxDevice::GetNativeVertexBufferPointer(GfxBuffer*) { return nullptr; }
void* GfxDevice::GetNativeIndexBufferPointer(GfxBuffer*) { return nullptr; }
void* GfxDevice::GetNativeComputeBufferPointer(ComputeBufferID) { return nullptr; }
RenderSurfaceBase* GfxDevice::GetPlatformSurface(RenderSurfaceBase* surface) { return surface; }

void GfxDevice::SendEventToPlugins(int eventID)
{
    // The process's one plug-in table hears it, each record bracketed by the
    // real device's steps around foreign rendering code.
    SendRenderEventToPlugins(eventID);
}

// The null check comes before the bracketing calls, so a missing callback does not cost a state
// invalidation.
void GfxDevice::IssuePluginEvent(GfxPluginEventCallback callback, int eventID)
{
    if (callback == nullptr)
        return;
    BeforePluginEvent();
    callback(eventID);
    AfterPluginEvent();
}

ComputeBufferID GfxDevice::CreateComputeBufferID() { return AllocateComputeBufferID(); }
void GfxDevice::FreeComputeBufferID(ComputeBufferID) {}
void GfxDevice::SetComputeBufferData(ComputeBufferID, const void*, size_t) {}
void GfxDevice::GetComputeBufferData(ComputeBufferID, void*, size_t) {}
void GfxDevice::SetComputeBufferCounterValue(ComputeBufferID, uint32_t) {}
void GfxDevice::CopyComputeBufferCount(ComputeBufferID, ComputeBufferID, uint32_t) {}
void GfxDevice::SetRandomWriteTargetTexture(int, TextureID) {}
void GfxDevice::SetRandomWriteTargetBuffer(int, ComputeBufferID) {}
void GfxDevice::ClearRandomWriteTargets() {}
bool GfxDevice::HasRandomWriteTargets() const { return false; }
ComputeProgramHandle GfxDevice::CreateComputeProgram(const uint8_t*, size_t) { return ComputeProgramHandle(); }
void GfxDevice::DestroyComputeProgram(ComputeProgramHandle&) {}
void GfxDevice::ReflectComputeProgram(ComputeProgramHandle, ComputeShaderKernel&, ComputeShaderParameterList*, ComputeShaderParameterList*, uint32_t) {}
void GfxDevice::CreateComputeConstantBuffers(unsigned, const uint32_t*, ConstantBufferHandle*) {}
void GfxDevice::DestroyComputeConstantBuffers(unsigned, ConstantBufferHandle*) {}
void GfxDevice::CreateComputeBuffer(ComputeBufferID, size_t, size_t, uint32_t) {}
void GfxDevice::DestroyComputeBuffer(ComputeBufferID) {}
void GfxDevice::SetComputeUniform(ComputeProgramHandle, const ComputeShaderParam&, size_t, const void*) {}
void GfxDevice::UpdateComputeConstantBuffers(unsigned, ConstantBufferHandle*, uint32_t, const uint8_t*, const uint32_t*, const uint32_t*, const int*) {}
void GfxDevice::UpdateComputeResources(unsigned, const ComputeTextureBinding*, unsigned, const uint32_t*, unsigned, const ComputeBufferBinding*, unsigned, const ComputeTextureBinding*) {}
void GfxDevice::SetComputeProgram(ComputeProgramHandle) {}
void GfxDevice::DispatchComputeProgram(ComputeProgramHandle, unsigned, unsigned, unsigned) {}
void GfxDevice::DispatchComputeProgramIndirect(ComputeProgramHandle, ComputeBufferID, uint32_t) {}
void GfxDevice::DrawNullGeometry(GfxPrimitiveType, int, int) {}
void GfxDevice::DrawNullGeometryIndirect(GfxPrimitiveType, ComputeBufferID, uint32_t) {}
void GfxDevice::DrawIndexedNullGeometry(GfxPrimitiveType, GfxBuffer*, int, int, int) {}
void GfxDevice::DrawIndexedNullGeometryIndirect(GfxPrimitiveType, GfxBuffer*, ComputeBufferID, uint32_t) {}
void GfxDevice::DiscardBackBuffer(bool) {}
void GfxDevice::SetSinglePassStereo(int) {}
// No VR device module exists in this runtime.
void GfxDevice::NotifyVRDevice(int, int) {}
bool GfxDevice::IsThreadedRenderingSupported() const { return true; }
uint64_t GfxDevice::GetFrameTag() const { return 0; }
int GfxDevice::ReservedQueryA() { return 0; }
int GfxDevice::ReservedQueryB(int) { return 0; }

// Without an installed upload service the request is dropped silently.
void GfxDevice::QueueAsyncTextureUpload(const AsyncTextureUploadArgs& args)
{
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (services.queueAsyncUpload != nullptr)
        services.queueAsyncUpload(args);
}

void GfxDevice::WaitForAsyncTextureUpload(int valueA, AsyncUploadHandle handle, int valueB)
{
    const GfxDeviceServices& services = GetGfxDeviceServices();
    // Both services are needed: without the query there is no end condition, and without the
    // processing step the loop below might never finish. In that case the call returns without
    // waiting.
    if (services.isAsyncUploadDone == nullptr || services.processAsyncUploads == nullptr)
        return;
    // The waiting thread runs upload processing itself rather than sleeping, so the wait makes
    // progress even if nobody else serves the queue.
    while (!services.isAsyncUploadDone(handle))
        services.processAsyncUploads(valueA, valueB);
}

int GfxDevice::ReservedQueryC() { return 0; }
// The base device has no graphics jobs of its own, which also makes the base AfterRenderFrame
// return true.
bool GfxDevice::AreGraphicsJobsInactive() const { return true; }

// Copies transform, built-in and render state so that this device can continue where the other one
// stands. Buffers, live lists and the dynamic VBO stay with their own device; sharing those
// pointers would make both devices release them.
void GfxDevice::CopyStateFrom(const GfxDevice& other)
{
    if (&other == this)
        return;
    m_WorldMatrix = other.m_WorldMatrix;
    m_ProjectionMatrix = other.m_ProjectionMatrix;
    m_WorldViewMatrix = other.m_WorldViewMatrix;
    // The dirty flags travel with the cached world-view matrix, so a stale product is still
    // recognised as stale after the copy.
    m_TransformDirtyFlags = other.m_TransformDirtyFlags;
    std::copy(std::begin(other.m_BuiltinVectors), std::end(other.m_BuiltinVectors), m_BuiltinVectors);
    std::copy(std::begin(other.m_BuiltinMatrices), std::end(other.m_BuiltinMatrices), m_BuiltinMatrices);
    std::copy(std::begin(other.m_BuiltinTextures), std::end(other.m_BuiltinTextures), m_BuiltinTextures);
    m_InsideFrame = other.m_InsideFrame;
    m_Initialized = other.m_Initialized;
    m_ActiveCubeFace = other.m_ActiveCubeFace;
    m_ActiveDepthSlice = other.m_ActiveDepthSlice;
    m_SinglePassStereo = other.m_SinglePassStereo;
    m_InvertProjectionMatrix = other.m_InvertProjectionMatrix;
    m_UserBackfaceMode = other.m_UserBackfaceMode;
    m_ForceCullMode = other.m_ForceCullMode;
    m_GlobalDepthBias = other.m_GlobalDepthBias;
    m_GlobalSlopeDepthBias = other.m_GlobalSlopeDepthBias;
}

// ---- GfxThreadableDevice --------------------------------------------------

void GfxThreadableDevice::SetShadersMainThread(GpuProgram* const*, const GpuProgramParameters* const*, const uint8_t*)
{
    // Only reports the misuse; no shader is set.
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

void GfxThreadableDevice::OnDeviceCreated(bool) {}
void GfxThreadableDevice::SetLineAntialiasing(bool) {}
