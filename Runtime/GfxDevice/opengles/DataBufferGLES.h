#pragma once
// Every GL buffer object of the device lives in a DataBufferGLES taken from
// one pool. Updating a buffer never waits for the GPU: a buffer a recent
// frame may still read is released to the pool and another one taken. The
// pool learns which frames the GPU finished from fences placed at each frame
// end, hands released buffers of a fitting size out again once their last use
// is finished, and deletes buffers left unused for a while (large ones sooner).
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/opengles/GLHeadersGLES.h"

class GLLayerGLES;
class DataBufferPoolGLES;

// Pool usages.
enum DataBufferUsageGLES : int
{
    kDataBufferStaticVertex = 0,
    kDataBufferDynamicVertex = 1,
    kDataBufferStreamVertex = 2,
    kDataBufferGPUWrittenVertex = 3,
    kDataBufferStaticIndex = 4,
    kDataBufferDynamicIndex = 5,
    kDataBufferStreamIndex = 6,
    kDataBufferUnused7 = 7,
    kDataBufferConstant = 8,
    kDataBufferCompute = 9,
    kDataBufferComputeCounter = 10,
    kDataBufferUsageCount = 11
};

class DataBufferGLES
{
public:
    DataBufferGLES(DataBufferPoolGLES& pool, int size, int usage, bool clear);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    // Hands the buffer back to its pool; the caller must not use it afterwards.
    void Release();

    void SpecifyStorage(int size, const void* data);
    void EnsureStorage(int size);
    void Upload(int offset, int size, const void* data);
    void* Map(int offset, int length, GLbitfield access);
    void FlushMapped(int offset, int length);
    void Unmap();
    void CopyFrom(const DataBufferGLES& source, int sourceOffset, int destinationOffset, int size);
    void MarkWritten();
    void MarkUsed();
    bool IsInUse() const;

    GLuint GetBuffer() const { return m_Buffer; }
    int GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    GLenum GetUsageHint() const { return m_UsageHint; }
    bool HasStorage() const { return m_StorageSpecified; }
    uint32_t GetLastUseFrame() const { return m_LastUseFrame; }
    uint32_t GetWriteFrame() const { return m_WriteFrame; }
    // The buffer target code the usage binds through; -1 for an invalid usage.
    int GetTargetCode() const;

private:
    friend class DataBufferPoolGLES;
    bool CheckUsable() const;
    void ClearContents();

    DataBufferPoolGLES* m_Pool;
    GLuint m_Buffer = 0;
    int m_Size;
    int m_Usage;
    GLenum m_UsageHint;
    bool m_StorageSpecified = false;
    bool m_ReadOnlyMapping = false;
    uint32_t m_StorageFrame = 0;
    uint32_t m_WriteFrame = 0;
    uint32_t m_LastUseFrame = 0;
};

// How the pool learns that the GPU finished a frame. The GL form uses fence
// sync objects polled with a zero timeout; tests stand in their own.
class GpuFenceSourceGLES
{
public:
    virtual ~GpuFenceSourceGLES() = default;
    virtual bool IsSupported() const = 0;
    virtual uint64_t Insert() = 0;
    virtual bool IsSignalled(uint64_t fence) = 0;
    virtual void Delete(uint64_t fence) = 0;
};

class DataBufferPoolGLES
{
public:
    // fences null: GL fence sync objects through the layer.
    explicit DataBufferPoolGLES(GLLayerGLES& api, GpuFenceSourceGLES* fences = nullptr);
    ~DataBufferPoolGLES();
    DataBufferPoolGLES(const DataBufferPoolGLES&) = delete;
    DataBufferPoolGLES& operator=(const DataBufferPoolGLES&) = delete;

    DataBufferGLES* Acquire(int size, int usage, bool clear);
    void Release(DataBufferGLES* buffer);
    // Called by the device at the end of each frame.
    void EndFrame();
    // After the context was recreated: forgets every pooled buffer without a GL call.
    void Clear();

    uint32_t GetCurrentFrame() const { return m_CurrentFrame; }
    uint32_t GetCompletedFrame() const { return m_CompletedFrame; }
    bool IsInUse(uint32_t lastUseFrame) const { return lastUseFrame <= m_CurrentFrame && lastUseFrame > m_CompletedFrame; }
    size_t GetPendingCount() const { return m_Pending.size(); }
    size_t GetFreeCount() const;
    GLLayerGLES& GetApi() const { return m_Api; }

private:
    void InsertFree(DataBufferGLES* buffer);
    void Evict();

    struct Fence
    {
        uint64_t fence;
        uint32_t frame;
    };

    GLLayerGLES& m_Api;
    GpuFenceSourceGLES* m_Fences;
    GpuFenceSourceGLES* m_OwnedFences = nullptr;
    uint32_t m_CurrentFrame = 4;
    uint32_t m_CompletedFrame = 0;
    using FreeBuffers = std::multimap<int, DataBufferGLES*>;
    std::vector<DataBufferGLES*> m_Pending;
    FreeBuffers m_Free[kDataBufferUsageCount];
    // The nodes of buffers taken from m_Free, kept for the next one freed:
    // buffers go round the pool every frame, and a new node each time
    // would be an allocation a frame.
    std::vector<FreeBuffers::node_type> m_SpareNodes;
    // Oldest first; a handful at most, the frames the GPU is behind.
    std::vector<Fence> m_FenceList;
};

// The process-wide pool over the current GL layer, made on first use; null
// (with an error) while no GL layer exists.
DataBufferPoolGLES* GetBufferPool();
void DestroyBufferPool();
