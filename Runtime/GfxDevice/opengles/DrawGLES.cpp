// The OpenGL ES device's buffers, vertex declarations, vertex inputs and
// draw path: programs and their values made current, built-in matrices,
// constant buffers and barriers before each draw, then the draws with their
// statistics.
#include <algorithm>
#include <cstring>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/ConstantBufferCacheGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/FramebufferManagerGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"

namespace
{
// Index buffers have no usage for GPU writes, so mode 3 ends up as dynamic here, while
// VertexUsageFor gives it a usage of its own.
int IndexUsageFor(int mode)
{
    switch (mode)
    {
        case 0: return kDataBufferStaticIndex;
        case 2: return kDataBufferStreamIndex;
        default: return kDataBufferDynamicIndex;
    }
}

int VertexUsageFor(int mode)
{
    switch (mode)
    {
        case 0: return kDataBufferStaticVertex;
        case 2: return kDataBufferStreamVertex;
        case 3: return kDataBufferGPUWrittenVertex;
        default: return kDataBufferDynamicVertex;
    }
}

// Both buffer kinds share these fields; the kind picks the class.
struct BufferView
{
    // The members are references into the buffer object, so assigning view.pooled or view.mapped
    // changes the buffer itself. A view must not outlive the buffer it was made from.
    DataBufferGLES*& pooled;
    int& usageIndex;
    int& usageMode;
    uint32_t& updateValue;
    std::vector<uint8_t>& staging;
    bool& mapped;
    size_t& writeOffset;
};

// Anything that is not kind 1 is cast to a vertex buffer, so the argument must be a non-null
// buffer of one of these two classes.
BufferView ViewOf(GfxBuffer* buffer)
{
    if (buffer->GetKind() == 1)
    {
        IndexBufferGLES* b = static_cast<IndexBufferGLES*>(buffer);
        return {b->pooled, b->usageIndex, b->usageMode, b->updateValue, b->staging, b->mapped, b->writeOffset};
    }
    VertexBufferGLES* b = static_cast<VertexBufferGLES*>(buffer);
    return {b->pooled, b->usageIndex, b->usageMode, b->updateValue, b->staging, b->mapped, b->writeOffset};
}

// Accepts null, and also gives null for a buffer that holds no pooled storage; callers have to
// handle both alike.
DataBufferGLES* PooledOf(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    return buffer->GetKind() == 1 ? static_cast<IndexBufferGLES*>(buffer)->pooled : static_cast<VertexBufferGLES*>(buffer)->pooled;
}

// Buffer sizes reach GL as signed 32-bit values.
constexpr size_t kMaxBufferSize = 0x7FFFFFFF;

// Whether every stream channel the program reads holds vertices up to (not
// including) vertexEnd: stored meshes can claim more vertices than their
// buffers hold, and GL would read past them.
bool VertexStreamsHold(uint32_t channelMask, const VertexChannelsInfo& layout, const VertexStreamSource* streams, int streamCount,
                       uint64_t vertexEnd)
{
    // With no vertices nothing is read, and returning here also keeps vertexEnd - 1 below from
    // wrapping.
    if (vertexEnd == 0 || streams == nullptr)
        return true;
    // Only the channels the program reads are walked.
    for (uint32_t bits = channelMask & ((1u << kShaderChannelCount) - 1u); bits != 0; bits &= bits - 1)
    {
        const ChannelInfo& info = layout.channels[__builtin_ctz(bits)];
        // A stream index equal to streamCount marks a channel the mesh lacks. SetVertexInputs
        // feeds it from a default buffer, so there is no stream to check.
        if (info.dimension == 0 || info.stream >= streamCount)
            continue;
        const DataBufferGLES* pooled = PooledOf(streams[info.stream].buffer);
        if (pooled == nullptr)
            continue;
        // Format 2 packs the whole element into 4 bytes whatever its dimension; other formats take
        // their component size times the dimension.
        const uint64_t element = info.format == 2 ? 4 : uint64_t(info.dimension) * GetBatchVertexFormatSize(info.format);
        // The last vertex needs just its element, not a full stride. With offset 12, stride 24, a
        // 12-byte element and 10 vertices the end is 12 + 9 * 24 + 12 = 240, so a 240-byte buffer
        // is enough. The arithmetic is 64-bit, so large counts do not wrap.
        const uint64_t end = info.offset + (vertexEnd - 1) * streams[info.stream].stride + element;
        if (end > static_cast<uint64_t>(pooled->GetSize()))
            return false;
    }
    return true;
}

Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r(a);
    r *= b;
    return r;
}
} // namespace

template<class Base>
DrawBufferGLES<Base>::~DrawBufferGLES()
{
    // The GL buffer goes back to the pool instead of being deleted, because a recent frame may
    // still read it.
    if (pooled != nullptr)
        pooled->Release();
    pooled = nullptr;
}

// The destructor's body is in this file, so the two kinds in use are instantiated here for the
// rest of the program to link against.
template class DrawBufferGLES<VertexBuffer>;
template class DrawBufferGLES<IndexBuffer>;

// ---- Vertex declarations ----------------------------------------------------------

VertexDeclarationCacheGLES::~VertexDeclarationCacheGLES() { ClearVertexDeclarations(); }

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelsInfo& key)
{
    return new VertexDeclarationGLES(key);
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration) { delete declaration; }

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_VertexDeclarations.GetVertexDeclaration(channels);
}

// ---- Buffers -------------------------------------------------------------------------

IndexBuffer* GfxDeviceGLES::CreateIndexBuffer()
{
    // No GL buffer is taken yet; the first update or write acquires one from the pool. LinkBuffer
    // is undone in DeleteBuffer, so the buffer should be destroyed through there.
    IndexBufferGLES* buffer = new IndexBufferGLES(kDataBufferStaticIndex);
    LinkBuffer(*buffer);
    return buffer;
}

VertexBuffer* GfxDeviceGLES::CreateVertexBuffer()
{
    VertexBufferGLES* buffer = new VertexBufferGLES(kDataBufferStaticVertex);
    LinkBuffer(*buffer);
    return buffer;
}

// Leaves the buffer with pooled storage of at least size bytes that no unfinished frame uses. When
// the storage is swapped, the old contents are not copied over. Callers pass a size of at least 1
// that fits an int, and must check pooled afterwards, since it stays null when there is no pool or
// the acquire fails.
void GfxDeviceGLES::EnsurePooledBuffer(GfxBuffer* buffer, size_t size)
{
    BufferView view = ViewOf(buffer);
    DataBufferPoolGLES* pool = GetBufferPool();
    if (pool == nullptr)
        return;
    // Storage last used in frame 10 counts as in use while the GPU has completed frame 9, so it is
    // swapped; once frame 10 is completed it can be written in place. Writing it earlier could
    // change data the GPU is still reading.
    if (view.pooled != nullptr && (static_cast<size_t>(view.pooled->GetSize()) < size || view.pooled->IsInUse()))
    {
        view.pooled->Release();
        view.pooled = nullptr;
    }
    if (view.pooled == nullptr)
    {
        view.pooled = pool->Acquire(static_cast<int>(size), view.usageIndex, false);
        // A buffer the GPU writes may get no upload from the CPU, so its storage has to be
        // specified here instead of by the first Upload.
        if (view.pooled != nullptr && view.usageIndex == kDataBufferGPUWrittenVertex)
            view.pooled->EnsureStorage(static_cast<int>(size));
    }
    else if (view.usageIndex == kDataBufferGPUWrittenVertex)
        view.pooled->EnsureStorage(static_cast<int>(size));
}

// Prepares a buffer as a destination and returns its pooled storage, or null when the size is too
// large or no storage could be had. The recorded size grows if needed but does not shrink.
DataBufferGLES* GfxDeviceGLES::GetWritableBuffer(GfxBuffer* buffer, size_t size)
{
    if (buffer == nullptr || size > kMaxBufferSize)
        return nullptr;
    if (buffer->GetBufferSize() < size)
        buffer->SetBufferSize(size);
    // A size of 0 becomes 1, so that there is a real GL buffer to return.
    EnsurePooledBuffer(buffer, std::max<size_t>(size, 1));
    DataBufferGLES* pooled = PooledOf(buffer);
    if (pooled != nullptr)
        pooled->EnsureStorage(static_cast<int>(std::max<size_t>(size, 1)));
    return pooled;
}

// Replaces the whole contents. Null data or size 0 reserves storage without filling it. The size
// test comes before any change, so a refused update leaves the buffer as it was.
void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, int mode, int usage, size_t size, const void* data, uint32_t)
{
    if (buffer == nullptr)
        return;
    if (size > kMaxBufferSize)
    {
        ErrorString(Format("OpenGL: a buffer of %zu bytes is larger than the GL can hold; the update is refused", size));
        return;
    }
    BufferView view = ViewOf(buffer);
    view.updateValue = static_cast<uint32_t>(usage);
    // Pooled storage belongs to the usage it was acquired for, so a new mode gives it back and
    // lets EnsurePooledBuffer take one of the new usage.
    if (mode != view.usageMode)
    {
        view.usageMode = mode;
        view.usageIndex = buffer->GetKind() == 1 ? IndexUsageFor(mode) : VertexUsageFor(mode);
        if (view.pooled != nullptr)
            view.pooled->Release();
        view.pooled = nullptr;
    }
    // Set without comparing, so unlike in GetWritableBuffer the recorded size can also shrink.
    buffer->SetBufferSize(size);
    EnsurePooledBuffer(buffer, std::max<size_t>(size, 1));
    if (data != nullptr && size != 0 && view.pooled != nullptr)
        view.pooled->Upload(0, static_cast<int>(size), data);
}

// Returns memory for writing size bytes from offset, either mapped GL storage or a CPU copy;
// EndBufferWrite must follow to make the data count. Null means that this buffer cannot be written
// this way.
void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    const size_t total = buffer->GetBufferSize();
    // Size 0 stands for the rest of the buffer: with 1000 bytes in total and offset 200 it becomes
    // 800, and an offset past the end gives 0.
    if (size == 0)
        size = total > offset ? total - offset : 0;
    // Tested by subtraction so that offset + size cannot overflow; the first test keeps the
    // subtraction itself from wrapping.
    if (offset > kMaxBufferSize || size > kMaxBufferSize - offset)
        return nullptr;
    BufferView view = ViewOf(buffer);
    view.writeOffset = offset;
    view.mapped = false;
    if (m_Api.CapsGL().hasMapBufferRange)
    {
        // Where mapping is available, modes 1 and 2 can be written through it. Other modes get
        // null, and their contents go through UpdateBuffer.
        if (view.usageMode == 1)
        {
            EnsurePooledBuffer(buffer, std::max<size_t>(offset + size, 1));
            if (view.pooled == nullptr)
                return nullptr;
            view.pooled->EnsureStorage(static_cast<int>(std::max<size_t>(offset + size, 1)));
            view.mapped = true;
            return view.pooled->Map(static_cast<int>(offset), static_cast<int>(size), 0x3A);
        }
        if (view.usageMode == 2)
        {
            // Streamed data is appended in several writes. Just the write at offset 0 may swap the
            // storage; swapping at a later offset would lose what earlier writes put in. For the
            // same reason the request covers the whole buffer, not just this write.
            if (offset == 0 || view.pooled == nullptr)
                EnsurePooledBuffer(buffer, std::max<size_t>(total, offset + size));
            if (view.pooled == nullptr)
                return nullptr;
            view.pooled->EnsureStorage(static_cast<int>(std::max<size_t>(total, offset + size)));
            view.mapped = true;
            return view.pooled->Map(static_cast<int>(offset), static_cast<int>(size), 0x32);
        }
        return nullptr;
    }
    // The copy spans the whole buffer, so the returned pointer is indexed by the same offset that
    // EndBufferWrite later uploads from.
    if (view.staging.size() < std::max(total, offset + size))
        view.staging.resize(std::max(total, offset + size));
    return view.staging.data() + offset;
}

// Finishes what BeginBufferWrite started, by the route recorded in mapped: flush and unmap, or
// upload from the staging copy.
void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    if (buffer == nullptr)
        return;
    BufferView view = ViewOf(buffer);
    if (view.mapped)
    {
        if (view.pooled != nullptr)
        {
            // The flush offset counts from the start of the mapped range, not of the buffer, so it
            // is 0 even when the write began further in. With nothing written the flush is left
            // out, but the unmap below is still needed.
            if (bytesWritten != 0)
                view.pooled->FlushMapped(0, static_cast<int>(std::min(bytesWritten, kMaxBufferSize)));
            view.pooled->Unmap();
        }
        view.mapped = false;
        return;
    }
    if (view.staging.empty())
        return;
    // Cuts the count to what the staging copy holds: 100 bytes of staging and a write offset of 80
    // leave 20, even if 50 are reported.
    const size_t available = view.staging.size() > view.writeOffset ? view.staging.size() - view.writeOffset : 0;
    bytesWritten = std::min(bytesWritten, available);
    EnsurePooledBuffer(buffer, std::max<size_t>(view.writeOffset + bytesWritten, 1));
    if (view.pooled != nullptr && bytesWritten != 0)
        view.pooled->Upload(static_cast<int>(view.writeOffset), static_cast<int>(bytesWritten), view.staging.data() + view.writeOffset);
    // A static buffer is rarely written again, so its copy is given up; swapping with an empty
    // vector frees the memory, which clear() would not. Other modes keep theirs for the next
    // write.
    if (view.usageMode == 0)
        std::vector<uint8_t>().swap(view.staging);
}

// Unlinked first, while the object still exists; its destructor then returns the pooled storage.
void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    UnlinkBuffer(*buffer);
    delete buffer;
}

// The pointer carries the GL buffer name, 0 if there is no storage. An update may swap the pooled
// buffer and so change the name, so it has to be asked for again after one. PooledOf goes by the
// buffer's kind, which is why the vertex variant can share this.
void* GfxDeviceGLES::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    DataBufferGLES* pooled = PooledOf(buffer);
    return reinterpret_cast<void*>(static_cast<uintptr_t>(pooled != nullptr ? pooled->GetBuffer() : 0));
}

void* GfxDeviceGLES::GetNativeVertexBufferPointer(GfxBuffer* buffer) { return GetNativeIndexBufferPointer(buffer); }

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO() { return new GenericDynamicVBO(*this, 1, 0, 0); }

// ---- Programs ------------------------------------------------------------------------

void GfxDeviceGLES::SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                                         const uint8_t* const* stageValues)
{
    // Only the vertex slot is looked at, because one linked GLSL program serves all stages;
    // IsShaderActive asks that program about the others.
    GpuProgram* vertex = programs != nullptr ? programs[kShaderVertex] : nullptr;
    const GpuProgramParameters* vertexParams = params != nullptr ? params[kShaderVertex] : nullptr;
    if (vertex != nullptr && vertex->m_Kind == kGlslProgramKind && vertexParams != nullptr)
    {
        m_ActiveProgram = static_cast<GlslGpuProgramGLES*>(vertex);
        m_ActiveParams = vertexParams;
        m_ActiveProgram->ApplyParameters(*this, *vertexParams, stageValues != nullptr ? stageValues[kShaderVertex] : nullptr);
        SetStageMatrixBindings(kShaderVertex, &vertexParams->GetBuiltinMatrixBindings());
        // A different program reads every built-in again.
        m_MatrixDirty |= kWorldMatrixDirty | kViewMatrixDirty | kProjMatrixDirty;
        return;
    }
    // Without a usable program and its parameters both pointers are cleared together. Draws then
    // take the caller's channel mask and upload no built-in matrices.
    m_ActiveProgram = nullptr;
    m_ActiveParams = nullptr;
    SetStageMatrixBindings(kShaderVertex, nullptr);
}

// Applies a property sheet's values on top of those set by SetShadersThreadable, so it has to come
// after that call; with no active program it does nothing.
void GfxDeviceGLES::ApplyShaderProperties(const ShaderPropertySheet& sheet)
{
    if (m_ActiveProgram == nullptr || m_ActiveParams == nullptr)
        return;
    dynamic_array<uint8_t>& buffer = GetParamValueBuffer();
    // The value buffer is shared between calls, so leftovers have to go first; the empty test
    // below depends on it too.
    buffer.clear();
    m_ActiveParams->PrepareValuesFromSheet(&sheet, buffer);
    if (buffer.empty())
        return;
    m_ActiveProgram->ApplyParameters(*this, *m_ActiveParams, buffer.data());
}

bool GfxDeviceGLES::IsShaderActive(ShaderType stage) const
{
    return m_ActiveProgram != nullptr && m_ActiveProgram->HasStage(stage);
}

void GfxDeviceGLES::DestroySubProgram(Lumicode::SubProgram* subProgram)
{
    if (subProgram != nullptr)
        Lumicode::DeleteSubProgram(subProgram);
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // Clearing the active pair keeps later draws from following a pointer to the deleted program.
    if (program == m_ActiveProgram)
    {
        m_ActiveProgram = nullptr;
        m_ActiveParams = nullptr;
    }
    delete program;
}

void GfxDeviceGLES::UpdateConstantBuffer(int id, size_t size, const void* data)
{
    // Sizes must fit 16 bits, also because constant buffer keys hold the size in their upper half,
    // as in UploadBuiltinMatrix.
    if (size > 0xFFFF)
    {
        ErrorString(Format("OpenGL: constant buffer of %zu bytes is larger than a uniform block may be; it is left out", size));
        return;
    }
    // The data goes into the cache here; the upload for drawing happens in BeforeDrawCall.
    m_ConstantBuffers->Set(id, static_cast<int>(size), data);
}

// ---- Draws ---------------------------------------------------------------------------

void GfxDeviceGLES::UploadBuiltinMatrix(int index, const Matrix4x4f& matrix)
{
    if (m_ActiveParams == nullptr)
        return;
    const BuiltinMatrixParam& p = m_ActiveParams->GetBuiltinMatrixBindings().params[index];
    // A negative index means the program does not read this matrix.
    if (p.paramIndex < 0)
        return;
    const float* values = matrix.m_Data;
    // A non-zero key places the matrix inside a constant buffer, where paramIndex is a byte
    // offset. With key 0 the same field is a uniform location.
    if (p.cbKey != 0)
    {
        for (const GpuProgramParameters::ConstantBuffer& cb : m_ActiveParams->GetConstantBuffers())
        {
            // The name fills the low 16 bits and the size the high 16: name 5 with size 128 gives
            // 0x00800005.
            const int key = static_cast<int>(static_cast<uint32_t>(cb.m_Name) | (static_cast<uint32_t>(cb.m_Size) << 16));
            if (key != p.cbKey)
                continue;
            uint32_t slot = m_ConstantBuffers->Find(cb.m_Name, -1, cb.m_Size);
            if (slot == ConstantBufferCacheGLES::kNotFound)
            {
                // No one has filled this constant buffer yet, so an entry without data is made
                // first and looked up again to give the matrix a place.
                m_ConstantBuffers->Set(cb.m_Name, cb.m_Size, nullptr);
                slot = m_ConstantBuffers->Find(cb.m_Name, -1, cb.m_Size);
            }
            // 64 bytes are the 16 floats of the matrix; the rest of the constant buffer keeps its
            // values.
            m_ConstantBuffers->Write(slot, p.paramIndex, values, 64);
            return;
        }
        return;
    }
    // This flag marks a matrix declared as an array of four vectors, which GL does not accept
    // through glUniformMatrix4fv. The same 16 floats are sent either way.
    if ((p.flags & 2) != 0)
        m_Api.Api().glUniform4fv(p.paramIndex, 4, values);
    else
        m_Api.Api().glUniformMatrix4fv(p.paramIndex, 1, GL_FALSE, values);
}

// Brings the render target, built-in matrices, constant buffers and barriers up to date; each draw
// method calls it before issuing GL draws. Matrices come before the constant buffer upload because
// they may be written into those buffers.
void GfxDeviceGLES::BeforeDrawCall()
{
    GetFramebuffers().ApplyPendingRenderTarget();
    const uint32_t baseDirty = GetDirtyFlags() & (kWorldMatrixDirty | kViewMatrixDirty);
    const Matrix4x4f& modelView = GetWorldViewMatrix();
    if (baseDirty != 0)
        ClearDirtyFlags(kWorldMatrixDirty | kViewMatrixDirty);
    // Separate from the base class's flags cleared above. It is reset only after an active program
    // has received its matrices, so changes made while no program is active are not lost.
    const uint32_t dirty = m_MatrixDirty;
    if (dirty != 0 && m_ActiveParams != nullptr)
    {
        // Only what the program reads is computed.
        const BuiltinMatrixBindings& used = m_ActiveParams->GetBuiltinMatrixBindings();
        auto reads = [&used](int index) { return used.params[index].paramIndex >= 0; };
        // Matrix 0 is the projection times the model-view, so a change to any of the three inputs
        // affects it and no single flag is tested.
        if (reads(0))
            UploadBuiltinMatrix(0, Product(GetDeviceProjectionMatrix(), modelView));
        if ((dirty & (kWorldMatrixDirty | kViewMatrixDirty)) != 0)
        {
            if (reads(1))
                UploadBuiltinMatrix(1, modelView);
            if (reads(4))
            {
                Matrix4x4f transposed(modelView);
                transposed.Transpose();
                UploadBuiltinMatrix(4, transposed);
            }
            // Matrix 5 is the inverse transpose of the model-view, the form that keeps normals
            // perpendicular to surfaces under uneven scaling.
            if (reads(5))
            {
                Matrix4x4f inverse;
                Matrix4x4f::InvertAffine(modelView, inverse);
                inverse.Transpose();
                UploadBuiltinMatrix(5, inverse);
            }
        }
        // Matrices 2 and 3 are the world matrix and its inverse. They do not depend on the
        // projection, so a change to that alone skips them.
        if ((dirty & kWorldMatrixDirty) != 0)
        {
            if (reads(2))
                UploadBuiltinMatrix(2, GetWorldMatrix());
            if (reads(3))
            {
                Matrix4x4f inverse;
                Matrix4x4f::InvertAffine(GetWorldMatrix(), inverse);
                UploadBuiltinMatrix(3, inverse);
            }
        }
        m_MatrixDirty = 0;
    }
    // Has to follow the matrix uploads; otherwise the draw would read constant buffers without the
    // new matrices.
    m_ConstantBuffers->Upload();
    if (m_Api.CapsGL().hasComputeShader)
    {
        BindRandomWriteTargets();
        // Last, so that barriers marked during the steps above are issued before the draw.
        FlushBarriers();
    }
}

void GfxDeviceGLES::SetVertexInputs(uint32_t channelMask, const VertexChannelsInfo& layout, const VertexStreamSource* streams,
                                    uint32_t baseVertex, int streamCount, uint32_t vertexCount)
{
    const int maxAttributes = std::min<int>(m_Api.CapsGL().maxAttributes, GLLayerGLES::kMaxVertexAttributes);
    uint32_t used = 0;
    int attribute = 0;
    // Attributes are numbered by the channels the program reads, in order.
    for (uint32_t bits = channelMask & ((1u << kShaderChannelCount) - 1u); bits != 0; bits &= bits - 1)
    {
        const int channel = __builtin_ctz(bits);
        // The number advances even when the channel is skipped below, so the later ones keep their
        // places. A mask with channels 0, 1 and 3 gives attributes 0, 1 and 2, and channel 3 stays
        // at 2 if channel 1 has no buffer.
        const int index = attribute++;
        const ChannelInfo& info = layout.channels[channel];
        // Greater, not greater or equal: a stream equal to streamCount is valid here and selects
        // the default values.
        if (info.dimension == 0 || info.stream > streamCount)
            continue;
        GLuint buffer = 0;
        uint32_t stride = 0;
        uint64_t offset = info.offset;
        int kind = info.format == 4 ? 2 : info.format == 2 ? 1 : 0;
        int size = info.format == 2 ? 4 : info.dimension;
        int format = info.format;
        if (info.stream == streamCount)
        {
            // The mesh has no data for this channel: constant default values.
            if (vertexCount == 0)
                continue;
            // The values are the same for each vertex, so the offset stays 0 and the base vertex
            // just adds to the length asked for: 100 vertices from base 50 ask for 150.
            VertexBuffer* defaults = GetDefaultVertexBuffer(channel == 1 || channel == 7 ? 1 : 0, static_cast<int>(vertexCount + baseVertex));
            DataBufferGLES* pooled = PooledOf(defaults);
            if (pooled == nullptr)
                continue;
            buffer = pooled->GetBuffer();
            stride = 8;
            offset = 0;
            kind = 1;
            size = 4;
            format = 2;
        }
        else
        {
            if (streams == nullptr)
                continue;
            DataBufferGLES* pooled = PooledOf(streams[info.stream].buffer);
            if (pooled == nullptr)
                continue;
            buffer = pooled->GetBuffer();
            stride = streams[info.stream].stride;
            // The base vertex is folded into the byte offset: base 100 with stride 32 adds 3200.
            // The caller must then draw with base 0, or it would count twice.
            offset += uint64_t(baseVertex) * stride;
        }
        // The attribute is left out of used, so the draw goes on without it.
        if (index >= maxAttributes)
        {
            PrintConsole("OpenGL warning: Trying to bind too many vertex attributes (got %i max is %i).\n", index, maxAttributes);
            continue;
        }
        m_Api.SetVertexAttrib(index, buffer, kind, size, format, static_cast<GLsizei>(stride), offset);
        used |= 1u << index;
    }
    // Attributes left enabled by an earlier draw would still point at that draw's buffers, so
    // everything not set above is turned off.
    m_Api.DisableVertexAttribsExcept(used, maxAttributes);
}

// Draws a list of ranges from one set of buffers. Vertex inputs are set once when GL can add a
// base vertex itself, or else again whenever the base changes. Ranges that reach past their
// buffers are skipped one by one, and the buffers are marked as used at the end.
void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                                int rangeCount, VertexDeclaration* declaration, uint32_t channelMask)
{
    if (declaration == nullptr || ranges == nullptr || rangeCount <= 0 || streamCount < 0)
        return;
    const VertexChannelsInfo& layout = static_cast<VertexDeclarationGLES*>(declaration)->GetLayout();
    // The active program's own mask wins over the argument, because attributes are numbered by the
    // channels it reads.
    const uint32_t programChannels = m_ActiveProgram != nullptr ? m_ActiveProgram->GetChannelMask() : channelMask;
    const bool baseVertexCapable = m_Api.CapsGL().hasDrawBaseVertex && m_Api.Api().glDrawElementsBaseVertex != nullptr;
    // The vertex a range reads last: base vertices move array draws only
    // where the inputs carry them.
    auto vertexEnd = [&](const DrawBuffersRange& r) {
        // Indexed draws from base 100 with 50 vertices end at 150. An array draw on a base-vertex
        // capable GL passes just firstVertex and has inputs set with base 0, so its base is not
        // counted. The sum is 64-bit and cannot wrap.
        const uint64_t base = indexBuffer != nullptr || !baseVertexCapable ? r.baseVertex : 0;
        return base + r.firstVertex + r.vertexCount;
    };
    uint32_t maxVertices = 0;
    uint64_t maxEnd = 0;
    for (int i = 0; i < rangeCount; ++i)
    {
        maxVertices = std::max(maxVertices, ranges[i].vertexCount);
        maxEnd = std::max(maxEnd, vertexEnd(ranges[i]));
    }
    // Checked once for the whole call; only when that fails range by range.
    const bool allRangesFit = VertexStreamsHold(programChannels, layout, streams, streamCount, maxEnd);
    if (baseVertexCapable)
        SetVertexInputs(programChannels, layout, streams, 0, streamCount, maxVertices);
    BeforeDrawCall();
    DataBufferGLES* indices = PooledOf(indexBuffer);
    // An index buffer without storage ends the call here; otherwise the loop below would take null
    // indices to mean an array draw.
    if (indexBuffer != nullptr && indices == nullptr)
        return;
    uint32_t previousBase = 0;
    bool inputsSet = false;
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& r = ranges[i];
        if (!allRangesFit && !VertexStreamsHold(programChannels, layout, streams, streamCount, vertexEnd(r)))
        {
            ErrorString(Format("OpenGL: a draw reads vertices up to %llu, past the end of its vertex buffer; it is skipped",
                               static_cast<unsigned long long>(vertexEnd(r))));
            continue;
        }
        uint32_t baseVertex = r.baseVertex;
        if (!baseVertexCapable)
        {
            // Consecutive ranges with the same base share their inputs. inputsSet is needed
            // because the first range's base may equal the initial previousBase of 0 while nothing
            // has been set yet.
            if (!inputsSet || r.baseVertex != previousBase)
                SetVertexInputs(programChannels, layout, streams, r.baseVertex, streamCount, maxVertices);
            inputsSet = true;
            previousBase = r.baseVertex;
            // The base is already in the attribute offsets, so the draw call itself must not add
            // it.
            baseVertex = 0;
        }
        const GfxPrimitiveType topology = static_cast<GfxPrimitiveType>(r.topology);
        // A mismatch is reported once and the draw still goes ahead.
        if (m_ActiveProgram != nullptr && m_ActiveProgram->HasStage(kShaderGeometry) && m_ActiveProgram->GetGeometryInput() != r.topology)
            LogMessageOnce("The given primitive topology does not match with the topology expected by the geometry shader", kLogModeError, 0);
        // Desktop GL uses the point size written by the shader only with this switch on; ES has no
        // such switch and uses it anyway.
        const bool points = topology == kPrimitivePoints && !IsGfxLevelES(m_Api.GetLevel());
        if (points)
            m_Api.Enable(kGLCapProgramPointSize);
        // An instance count of 0 is drawn as one instance.
        const uint32_t instances = std::max<uint32_t>(r.instanceCount, 1);
        if (indices != nullptr)
        {
            // The index range must lie inside the buffer: stored meshes can
            // claim more indices than they hold.
            const uint64_t end = uint64_t(r.firstIndexByte) + uint64_t(r.indexCount) * 2;
            // Indices take 2 bytes: 300 of them from byte 600 end at byte 1200, which just fits a
            // 1200-byte buffer.
            if (end > static_cast<uint64_t>(indices->GetSize()))
            {
                ErrorString(Format("OpenGL: a draw reads indices up to byte %llu of a %d-byte index buffer; it is skipped",
                                   static_cast<unsigned long long>(end), indices->GetSize()));
                continue;
            }
            m_Api.BindElementArrayBuffer(indices->GetBuffer());
            m_Api.DrawElements(topology, r.firstIndexByte, static_cast<GLsizei>(r.indexCount), static_cast<GLint>(baseVertex),
                               static_cast<GLsizei>(instances));
        }
        else
            m_Api.DrawArrays(topology, static_cast<GLint>(r.firstVertex), static_cast<GLsizei>(r.vertexCount), static_cast<GLsizei>(instances));
        if (points)
            m_Api.Disable(kGLCapProgramPointSize);
        const uint32_t count = indices != nullptr ? r.indexCount : r.vertexCount;
        uint32_t primitives = 0;
        // Counts primitives for the statistics, with quads as two triangles each: 10 quad indices
        // make 2 whole quads, so 4. The guards on strips keep the unsigned subtraction from
        // wrapping at very small counts.
        switch (topology)
        {
            case kPrimitiveTriangles: primitives = count / 3; break;
            case kPrimitiveTriangleStrip: primitives = count >= 2 ? count - 2 : 0; break;
            case kPrimitiveQuads: primitives = (count / 4) * 2; break;
            case kPrimitiveLines: primitives = count / 2; break;
            case kPrimitiveLineStrip: primitives = count >= 1 ? count - 1 : 0; break;
            case kPrimitivePoints: primitives = count; break;
        }
        m_Stats.AddDrawCall(primitives * instances, r.vertexCount * instances);
        // A call adds at most one batch, however many ranges it draws.
        if (i == 0)
            ++m_Stats.m_Draw.batches;
    }
    // Marking the buffers ties them to the current frame, so that EnsurePooledBuffer swaps them
    // instead of overwriting data the GPU has yet to read.
    if (indices != nullptr)
        indices->MarkUsed();
    m_ConstantBuffers->MarkUsed();
    for (int s = 0; s < streamCount && streams != nullptr; ++s)
        if (DataBufferGLES* pooled = PooledOf(streams[s].buffer))
            pooled->MarkUsed();
}

// No vertex inputs are set here; the vertex shader is expected to make its vertices from the
// vertex index.
void GfxDeviceGLES::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    if (vertexCount <= 0)
        return;
    BeforeDrawCall();
    m_Api.DrawArrays(topology, 0, vertexCount, std::max(instanceCount, 1));
}

// baseVertex acts as the first index to read, not as a value added to the indices: 30 starts at
// byte 60, and the draw itself gets base 0. Negative values are refused before the casts to
// unsigned.
void GfxDeviceGLES::DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int baseVertex)
{
    DataBufferGLES* indices = PooledOf(indexBuffer);
    if (indices == nullptr || indexCount <= 0 || baseVertex < 0)
        return;
    if (uint64_t(baseVertex) * 2 + uint64_t(indexCount) * 2 > static_cast<uint64_t>(indices->GetSize()))
    {
        ErrorString("OpenGL: an indexed draw reads past its index buffer; it is skipped");
        return;
    }
    BeforeDrawCall();
    m_Api.BindElementArrayBuffer(indices->GetBuffer());
    m_Api.DrawElements(topology, uint64_t(baseVertex) * 2, indexCount, 0, std::max(instanceCount, 1));
    indices->MarkUsed();
}

// Draws whose counts a compute program wrote: the arguments (4 words for
// arrays, 5 for indexed draws) must lie inside the buffer.
const GfxDeviceGLES::ComputeBufferGLES* GfxDeviceGLES::IndirectDrawArguments(ComputeBufferID argsBuffer, uint32_t argsOffset, size_t words)
{
    auto args = m_ComputeBuffers.find(argsBuffer.m_ID);
    if (argsBuffer.m_ID == 0 || args == m_ComputeBuffers.end())
        return nullptr;
    // GL requires the offset to be a multiple of 4. Five words at byte 20 end at byte 40, so a
    // 40-byte buffer still holds them.
    if (argsOffset % 4 != 0 || size_t(argsOffset) + words * 4 > args->second.size)
    {
        ErrorString(Format("OpenGL: indirect draw arguments at byte %u lie outside their buffer of %zu bytes", argsOffset, args->second.size));
        return nullptr;
    }
    // Arguments a shader wrote are read as commands.
    IssueBarrierNow(kBarrierCommand, args->second.writeStamp);
    // Points into m_ComputeBuffers, so it is for immediate use and must not be kept beyond that
    // entry's life.
    return &args->second;
}

void GfxDeviceGLES::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    // An array draw takes four words: vertex count, instance count, first vertex and a last word
    // for the base instance.
    const ComputeBufferGLES* args = IndirectDrawArguments(argsBuffer, argsOffset, 4);
    if (args == nullptr)
        return;
    BeforeDrawCall();
    m_Api.DrawArraysIndirect(topology, args->name, argsOffset);
}

void GfxDeviceGLES::DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    DataBufferGLES* indices = PooledOf(indexBuffer);
    // Tested before the arguments, so that no barrier is issued for a draw that will not happen.
    if (indices == nullptr)
        return;
    const ComputeBufferGLES* args = IndirectDrawArguments(argsBuffer, argsOffset, 5);
    if (args == nullptr)
        return;
    BeforeDrawCall();
    m_Api.BindElementArrayBuffer(indices->GetBuffer());
    m_Api.DrawElementsIndirect(topology, args->name, argsOffset);
    indices->MarkUsed();
}

// ---- Memory barriers -------------------------------------------------------------------

void GfxDeviceGLES::MarkBarrierNeeded(int kind, uint64_t writeStamp)
{
    if (kind < 0 || kind >= kBarrierKindCount)
        return;
    // The stamp tells when this kind was last covered by a barrier. With a stamp of 5, a write
    // stamped 7 needs a new barrier, while writes stamped 5 or lower are covered already. This
    // works only for write stamps taken from m_BarrierCounter.
    if (m_BarrierStamps[kind] < writeStamp)
        m_PendingBarriers |= GLMemoryBarrierBit(kind);
}

// Issues one kind of barrier at once instead of leaving it to FlushBarriers, and does nothing if
// the write is already covered.
void GfxDeviceGLES::IssueBarrierNow(int kind, uint64_t writeStamp)
{
    if (kind < 0 || kind >= kBarrierKindCount || m_BarrierStamps[kind] >= writeStamp || !m_Api.CapsGL().hasComputeShader)
        return;
    const uint32_t bit = GLMemoryBarrierBit(kind);
    if (m_Api.Api().glMemoryBarrier != nullptr)
        m_Api.Api().glMemoryBarrier(bit);
    // The counter moves on after the stamp is taken, so writes stamped from then on compare as
    // newer than this barrier.
    m_BarrierStamps[kind] = m_BarrierCounter++;
    // Dropping the pending bit saves FlushBarriers from issuing the same barrier again.
    m_PendingBarriers &= ~bit;
}

void GfxDeviceGLES::FlushBarriers()
{
    if (m_PendingBarriers != 0)
    {
        // Kinds outside the mask are not lost: their bits stay pending for a later flush.
        const uint32_t issue = m_PendingBarriers & m_BarrierMask;
        if (issue != 0 && m_Api.Api().glMemoryBarrier != nullptr)
            m_Api.Api().glMemoryBarrier(issue);
        // One GL call covers several kinds, so each kind included gets the same stamp.
        for (int kind = 0; kind < kBarrierKindCount; ++kind)
            if ((issue & GLMemoryBarrierBit(kind)) != 0)
                m_BarrierStamps[kind] = m_BarrierCounter;
        m_PendingBarriers &= ~issue;
        ++m_BarrierCounter;
    }
    // Restored on each call, even with nothing pending, so a changed mask holds for a single
    // flush.
    m_BarrierMask = 0x3C2F;
}

// ---- Skinning ---------------------------------------------------------------------------

GPUSkinPoseBuffer* GfxDeviceGLES::CreateGPUSkinPoseBuffer()
{
    // Null tells the caller that GPU skinning is not available; the other skinning methods here
    // accept such a null pose buffer or do nothing without m_Skinning.
    return m_Skinning != nullptr && m_Skinning->IsSupported() ? m_Skinning->CreatePoseBuffer() : nullptr;
}

void GfxDeviceGLES::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer)
{
    if (poseBuffer != nullptr && m_Skinning != nullptr)
        m_Skinning->DeletePoseBuffer(poseBuffer);
}

void GfxDeviceGLES::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, int boneCount)
{
    if (poseBuffer != nullptr && m_Skinning != nullptr)
        m_Skinning->UpdatePoseBuffer(poseBuffer, bones, boneCount);
}

void GfxDeviceGLES::SkinOnGPU(const VertexStreamSource& source, VertexBuffer* secondBuffer, GPUSkinPoseBuffer* poseBuffer,
                              VertexBuffer* destination, int vertexCount, int boneCount, int layout, bool lastThisFrame)
{
    // Without a skinning object the call does nothing and the destination keeps what it held.
    if (m_Skinning != nullptr)
        m_Skinning->Skin(source, secondBuffer, poseBuffer, destination, vertexCount, boneCount, static_cast<uint32_t>(layout), lastThisFrame);
}
