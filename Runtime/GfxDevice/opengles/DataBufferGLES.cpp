/*
 * Wraps GL buffer objects and recycles them by frame instead of creating and deleting one for each
 * use. A buffer from Acquire comes back through Release, which parks it in m_Pending while it is
 * in use and otherwise files it in m_Free by usage and size. EndFrame is the clock: it polls
 * fences, advances the frame counters, moves idle pending buffers to m_Free and, on every tenth
 * frame, evicts old ones. GL storage is created only when a buffer is first cleared, uploaded,
 * mapped, copied into or explicitly given storage.
 */
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"

#include <algorithm>
#include <iterator>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLLayerGLES.h"

namespace
{
DataBufferPoolGLES* s_Pool = nullptr;

// Fence sync objects of the GL, polled without waiting.
class GLFenceSource : public GpuFenceSourceGLES
{
public:
    explicit GLFenceSource(GLLayerGLES& api) : m_Api(api) {}
    bool IsSupported() const override
    {
        return m_Api.CapsGL().hasFenceSync && m_Api.Api().glFenceSync != nullptr;
    }
    uint64_t Insert() override
    {
        return reinterpret_cast<uint64_t>(m_Api.Api().glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
    }
    bool IsSignalled(uint64_t fence) override
    {
        // A zero timeout makes this a poll. A fence that is not yet reached, or a failed wait,
        // counts as not signalled.
        return m_Api.Api().glClientWaitSync(reinterpret_cast<GLsync>(fence), 0, 0) == GL_ALREADY_SIGNALED;
    }
    void Delete(uint64_t fence) override { m_Api.Api().glDeleteSync(reinterpret_cast<GLsync>(fence)); }

private:
    GLLayerGLES& m_Api;
};

bool IsValidUsage(int usage) { return usage >= 0 && usage < kDataBufferUsageCount; }
} // namespace

// ---- DataBufferGLES -------------------------------------------------------------------

DataBufferGLES::DataBufferGLES(DataBufferPoolGLES& pool, int size, int usage, bool clear)
    : m_Pool(&pool)
    , m_Size(size)
    , m_Usage(usage)
{
    // The fallback hint only keeps the object well formed: GetTargetCode gives -1 for such a
    // usage, so CheckUsable refuses its GL work.
    if (IsValidUsage(usage))
        m_UsageHint = GLBufferUsageHint(usage);
    else
    {
        PrintConsole("ERROR: Invalid DataBufferGLES usage: %d\n", usage);
        m_UsageHint = GL_DYNAMIC_DRAW;
    }
    if (clear)
        ClearContents();
}

void DataBufferGLES::ClearContents()
{
    if (!CheckUsable())
        return;
    // A pooled buffer that never got storage has no GL object to map yet.
    if (!m_StorageSpecified)
        SpecifyStorage(m_Size, nullptr);
    m_Pool->GetApi().ClearBuffer(m_Buffer, GetTargetCode(), m_Size);
}

DataBufferGLES::~DataBufferGLES()
{
    // Zero means there is no GL object to delete, either because storage was never specified or
    // because the pool's Clear dropped the name.
    if (m_Buffer != 0)
        m_Pool->GetApi().DeleteBuffer(m_Buffer);
}

int DataBufferGLES::GetTargetCode() const
{
    const GraphicsCapsGLES& caps = m_Pool->GetApi().CapsGL();
    const bool natural = !caps.useSingleBufferTarget;
    // Target used when buffers are not bound to their natural one. The copy-write target is
    // preferred because binding to it leaves vertex array state alone.
    const int shared = caps.hasCopyBuffer ? kGLBufferCopyWrite : kGLBufferArray;
    switch (m_Usage)
    {
        case kDataBufferStaticVertex:
        case kDataBufferDynamicVertex:
        case kDataBufferStreamVertex:
            return natural ? kGLBufferArray : shared;
        case kDataBufferStaticIndex:
        case kDataBufferDynamicIndex:
        case kDataBufferStreamIndex:
            // Unlike vertex data, index data falls back to the element array target when there is
            // no copy target.
            return natural ? kGLBufferElementArray : (caps.hasCopyBuffer ? kGLBufferCopyWrite : kGLBufferElementArray);
        case kDataBufferGPUWrittenVertex:
        case kDataBufferUnused7:
        case kDataBufferConstant:
        case kDataBufferCompute:
        case kDataBufferComputeCounter:
            return shared;
        default:
            return -1;
    }
}

bool DataBufferGLES::CheckUsable() const
{
    // A buffer of an invalid usage has no GL target; its operations are
    // refused rather than reaching GL with a made-up target.
    if (GetTargetCode() >= 0)
        return true;
    ErrorString(Format("OpenGL: buffer of invalid usage %d cannot be used", m_Usage));
    return false;
}

void DataBufferGLES::Release() { m_Pool->Release(this); }

// Creates the GL object on first use and afterwards respecifies its storage under the same name,
// which discards the old contents. m_Size follows the new storage, so a later release files the
// buffer under that size.
void DataBufferGLES::SpecifyStorage(int size, const void* data)
{
    if (size < 0 || !CheckUsable())
        return;
    GLLayerGLES& api = m_Pool->GetApi();
    if (m_Buffer != 0)
        api.BufferData(m_Buffer, GetTargetCode(), size, data, m_UsageHint);
    else
        m_Buffer = api.CreateBuffer(GetTargetCode(), size, data, m_UsageHint);
    m_Size = size;
    m_StorageSpecified = true;
    m_StorageFrame = m_Pool->GetCurrentFrame();
}

void DataBufferGLES::EnsureStorage(int size)
{
    // Storage only grows here. A 256-byte buffer asked for 100 bytes is left alone; asked for 300
    // it is respecified and its contents are lost.
    if (!m_StorageSpecified || size > m_Size)
        SpecifyStorage(size, nullptr);
}

void DataBufferGLES::Upload(int offset, int size, const void* data)
{
    // The sum is taken in 64 bits, so a large offset plus size cannot wrap and pass the check.
    if (offset < 0 || size < 0 || static_cast<int64_t>(offset) + size > m_Size)
    {
        ErrorString(Format("OpenGL: buffer upload of %d bytes at %d does not fit a buffer of %d bytes", size, offset, m_Size));
        return;
    }
    if (!m_StorageSpecified)
    {
        // A first upload that covers the whole buffer hands its data over while allocating, saving
        // a separate sub-data call.
        if (offset == 0 && size == m_Size)
        {
            SpecifyStorage(size, data);
            return;
        }
        // A partial first upload needs the full range allocated before its part can be written.
        SpecifyStorage(m_Size, nullptr);
    }
    if (data != nullptr && CheckUsable())
        m_Pool->GetApi().BufferSubData(m_Buffer, GetTargetCode(), offset, size, data);
    m_WriteFrame = m_Pool->GetCurrentFrame();
}

void* DataBufferGLES::Map(int offset, int length, GLbitfield access)
{
    if (!CheckUsable())
        return nullptr;
    if (!m_StorageSpecified)
        SpecifyStorage(m_Size, nullptr);
    // Remembered for Unmap, which must not record a write for a mapping that could only read.
    m_ReadOnlyMapping = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return m_Pool->GetApi().MapBufferRange(m_Buffer, GetTargetCode(), offset, length, access);
}

void DataBufferGLES::FlushMapped(int offset, int length)
{
    if (m_Pool->GetApi().CapsGL().hasMapBufferRange && CheckUsable())
        m_Pool->GetApi().FlushMappedBufferRange(m_Buffer, GetTargetCode(), offset, length);
}

void DataBufferGLES::Unmap()
{
    if (!CheckUsable())
        return;
    m_Pool->GetApi().UnmapBuffer(m_Buffer, GetTargetCode());
    if (!m_ReadOnlyMapping)
        m_WriteFrame = m_Pool->GetCurrentFrame();
}

void DataBufferGLES::CopyFrom(const DataBufferGLES& source, int sourceOffset, int destinationOffset, int size)
{
    if (!CheckUsable())
        return;
    if (!m_StorageSpecified)
        SpecifyStorage(m_Size, nullptr);
    m_Pool->GetApi().CopyBufferSubData(source.m_Buffer, m_Buffer, sourceOffset, destinationOffset, size);
    m_WriteFrame = m_Pool->GetCurrentFrame();
}

void DataBufferGLES::MarkWritten() { m_WriteFrame = m_Pool->GetCurrentFrame(); }
void DataBufferGLES::MarkUsed() { m_LastUseFrame = m_Pool->GetCurrentFrame(); }
bool DataBufferGLES::IsInUse() const { return m_Pool->IsInUse(m_LastUseFrame); }

// ---- DataBufferPoolGLES ---------------------------------------------------------------

DataBufferPoolGLES::DataBufferPoolGLES(GLLayerGLES& api, GpuFenceSourceGLES* fences)
    : m_Api(api)
    , m_Fences(fences)
{
    // Without a supplied fence source the pool makes its own and deletes it in the destructor; a
    // supplied one remains the caller's.
    if (m_Fences == nullptr)
    {
        m_OwnedFences = NORVA_NEW(GLFenceSource, kMemGfxDevice)(api);
        m_Fences = m_OwnedFences;
    }
}

DataBufferPoolGLES::~DataBufferPoolGLES()
{
    // Only pending and free buffers are deleted here; those still held by callers are not tracked.
    // Fences go before the owned source, since deleting them calls through it.
    for (DataBufferGLES* buffer : m_Pending)
        NORVA_DELETE(buffer, kMemGfxDevice);
    for (auto& sizes : m_Free)
        for (auto& entry : sizes)
            NORVA_DELETE(entry.second, kMemGfxDevice);
    for (const Fence& fence : m_FenceList)
        m_Fences->Delete(fence.fence);
    if (m_OwnedFences != nullptr)
        NORVA_DELETE(m_OwnedFences, kMemGfxDevice);
}

DataBufferGLES* DataBufferPoolGLES::Acquire(int size, int usage, bool clear)
{
    if (IsValidUsage(usage))
    {
        std::multimap<int, DataBufferGLES*>& sizes = m_Free[usage];
        auto fit = sizes.lower_bound(size);
        // Accepts the smallest free buffer that fits, provided it is under one and a half times
        // the request. For 100 bytes a 149-byte buffer is reused, while a 150-byte one is passed
        // over. The 64-bit product keeps large sizes from overflowing.
        if (fit != sizes.end() && static_cast<int64_t>(fit->first) < static_cast<int64_t>(size) * 3 / 2)
        {
            // Of the buffers of that size, the one freed last: the others
            // then stay idle and age out once fewer are needed, instead of
            // all taking turns and none ever getting old.
            fit = std::prev(sizes.upper_bound(fit->first));
            DataBufferGLES* buffer = fit->second;
            // The extracted map node is kept so that InsertFree can reuse it without a new
            // allocation.
            m_SpareNodes.push_back(sizes.extract(fit));
            if (clear)
                buffer->ClearContents();
            return buffer;
        }
    }
    // With nothing suitable in the free lists, the new wrapper has no GL storage yet unless
    // clearing was requested.
    return NORVA_NEW(DataBufferGLES, kMemGfxDevice)(*this, size, usage, clear);
}

void DataBufferPoolGLES::Release(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    if (buffer->IsInUse())
        m_Pending.push_back(buffer);
    else
        InsertFree(buffer);
}

void DataBufferPoolGLES::InsertFree(DataBufferGLES* buffer)
{
    // An invalid usage cannot index m_Free, so the buffer is deleted instead of being kept.
    if (!IsValidUsage(buffer->m_Usage))
    {
        NORVA_DELETE(buffer, kMemGfxDevice);
        return;
    }
    if (m_SpareNodes.empty())
    {
        m_Free[buffer->m_Usage].emplace(buffer->m_Size, buffer);
        return;
    }
    FreeBuffers::node_type node = std::move(m_SpareNodes.back());
    m_SpareNodes.pop_back();
    // The key may be changed because the node is outside any map. Inserting places it after
    // entries of equal size, which is the order Acquire relies on to find the one freed last.
    node.key() = buffer->m_Size;
    node.mapped() = buffer;
    m_Free[buffer->m_Usage].insert(std::move(node));
}

void DataBufferPoolGLES::EndFrame()
{
    if (m_Fences->IsSupported())
    {
        // Fences are queued in frame order, so polling stops at the first unsignalled one; those
        // behind it cannot have finished earlier. The reference is read before erase invalidates
        // it.
        while (!m_FenceList.empty())
        {
            const Fence& oldest = m_FenceList.front();
            if (!m_Fences->IsSignalled(oldest.fence))
                break;
            m_CompletedFrame = oldest.frame;
            m_Fences->Delete(oldest.fence);
            m_FenceList.erase(m_FenceList.begin());
        }
        // Inserted before m_CurrentFrame advances, so the fence follows the commands of the frame
        // it is labelled with. Without fence support, m_CompletedFrame simply advances in step
        // with m_CurrentFrame.
        m_FenceList.push_back({m_Fences->Insert(), m_CurrentFrame});
    }
    else
        ++m_CompletedFrame;

    ++m_CurrentFrame;

    for (size_t i = 0; i < m_Pending.size();)
    {
        DataBufferGLES* buffer = m_Pending[i];
        if (buffer->IsInUse())
        {
            ++i;
            continue;
        }
        // Removal moves the last buffer into this slot, so i stays put and that buffer is tested
        // next. Order in m_Pending does not matter.
        m_Pending[i] = m_Pending.back();
        m_Pending.pop_back();
        InsertFree(buffer);
    }

    if (m_CurrentFrame % 10 == 0)
        Evict();
}

void DataBufferPoolGLES::Evict()
{
    for (auto& sizes : m_Free)
        for (auto it = sizes.begin(); it != sizes.end();)
        {
            DataBufferGLES* buffer = it->second;
            const float age = static_cast<float>(m_CurrentFrame - buffer->m_LastUseFrame);
            // Size counts as extra age, so large idle buffers go sooner. At 60000 bytes the bonus
            // is about 10 and eviction starts at age 49; at 600000 it is capped at 50 and starts
            // at age 9.
            const float bonus = std::min(static_cast<float>(buffer->m_Size) * 0.00016666666f, 50.0f);
            if (age + bonus >= 59.0f && !buffer->IsInUse())
            {
                NORVA_DELETE(buffer, kMemGfxDevice);
                it = sizes.erase(it);
            }
            else
                ++it;
        }
}

void DataBufferPoolGLES::Clear()
{
    const auto drop = [](DataBufferGLES* buffer) {
        // Zeroing the name keeps the destructor from calling GL. This suits a context whose
        // objects are already gone; with a live one the names would be lost while the storage
        // remained.
        buffer->m_Buffer = 0;
        NORVA_DELETE(buffer, kMemGfxDevice);
    };
    for (DataBufferGLES* buffer : m_Pending)
        drop(buffer);
    m_Pending.clear();
    for (auto& sizes : m_Free)
    {
        for (auto& entry : sizes)
            drop(entry.second);
        sizes.clear();
    }
}

size_t DataBufferPoolGLES::GetFreeCount() const
{
    // Buffers still waiting in m_Pending are not included.
    size_t count = 0;
    for (const auto& sizes : m_Free)
        count += sizes.size();
    return count;
}

DataBufferPoolGLES* GetBufferPool()
{
    // Created on first request. A failure is not remembered, so a later call succeeds once a GL
    // layer is current.
    if (s_Pool == nullptr)
    {
        GLLayerGLES* api = GLLayerGLES::GetCurrent();
        if (api == nullptr)
        {
            ErrorString("OpenGL: the buffer pool needs an initialised GL layer");
            return nullptr;
        }
        s_Pool = NORVA_NEW(DataBufferPoolGLES, kMemGfxDevice)(*api);
    }
    return s_Pool;
}

void DestroyBufferPool()
{
    NORVA_DELETE(s_Pool, kMemGfxDevice);
    // Resetting the pointer lets the next GetBufferPool build a new pool instead of returning the
    // deleted one.
    s_Pool = nullptr;
}
