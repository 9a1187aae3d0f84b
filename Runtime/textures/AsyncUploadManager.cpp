/*
 * Moves streamed texture requests from a loading thread to the GPU in steps driven by
 * ProcessUploads. A queued request waits in m_NewRequests, gets a ring range and a read slot, is
 * converted if its settings ask for it, passes through m_Ready to the upload, and goes back to the
 * request pool. Two cursors walk the slot array in a circle, so reads are issued and collected in
 * the same order. The issued, finished and queued counters decide when the ring may be replaced or
 * freed. Raising a request's generation is what tells waiters that it is over, whether it was
 * uploaded or failed.
 */
#include "Runtime/textures/AsyncUploadManager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/AtomicQueue.h"
#include "Runtime/core/threads/AtomicStack.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/meshes/VertexData.h"
#include "Runtime/meshes/VertexFormat.h"
#include "Runtime/textures/SplashLogoGlobals.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/textures/Texture.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/TextureDecompression.h"
#include "Runtime/textures/image/Image.h"
#include "Runtime/textures/image/ImageMipMap.h"

namespace
{
// Nodes and requests made up front. The pools are not capped at this: TakeNode and AcquireRequest
// allocate when a pool is empty, and the extras join the pool once returned.
constexpr int kPoolSize = 32;
// The ring always holds at least this much while requests wait, so a zero
// buffer-size setting cannot stall uploads forever.
constexpr uint64_t kMinimumRingSize = uint64_t(1) << 20;
// No single request may ask for more ring space than this.
constexpr uint64_t kMaximumRequestSize = uint64_t(1) << 32;

AsyncUploadManager* gManager = nullptr;
std::mutex gManagerLock;

// Smallest power of two not below v: 5 gives 8, 8 stays 8, and 0 gives 1. v must not exceed 2^63,
// the largest power the type can hold.
uint64_t NextPowerOfTwo(uint64_t v)
{
    uint64_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// Index of the highest set bit: 1000 gives 9. Values of 1 or less give 0, so callers need no check
// for empty sizes.
int FloorLog2(int v)
{
    int l = 0;
    while (v > 1)
    {
        v >>= 1;
        ++l;
    }
    return l;
}

void CreateManager(void*)
{
    std::lock_guard<std::mutex> guard(gManagerLock);
    if (gManager == nullptr)
        gManager = NORVA_NEW(AsyncUploadManager, kMemGfxDevice)();
}

void DestroyManager(void*)
{
    std::lock_guard<std::mutex> guard(gManagerLock);
    if (gManager != nullptr)
        NORVA_DELETE(gManager, kMemGfxDevice);
    gManager = nullptr;
}

InitCleanupRegistration s_ManagerRegistration(&CreateManager, &DestroyManager, 0);
} // namespace

// After the registration, in this order, as the module starts.
ColorRGBAf gSplashWhiteLogoTint(1.0f, 1.0f, 1.0f, 1.0f);
ColorRGBAf gSplashDarkLogoTint(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);
Vector4f gSplashLogoTextureRect(0.0f, 0.0f, 0.0f, 0.0f);
StaticVertexFormat gUploadVertexFormat(kShaderChannelMaskPosition | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0);

namespace
{

// Describes the pixels as read from the file. imageSize is the stride from one image to the next
// and covers that image's whole mip chain.
struct SourceImage
{
    const uint8_t* data;
    uint64_t imageSize;
    int width;
    int height;
    TextureFormat format;
    int mipCount;
};

// Picks the source level to start from, using the axis that shrinks more. A 1000x500 source for a
// 256x256 target gives max(0, 9-8, 8-8) = 1, the 500x250 level. The result is held within the
// levels the source has, so a source without mips always gives 0.
int SourceLevelFor(const SourceImage& source, int destinationWidth, int destinationHeight)
{
    const int level = std::max({0, FloorLog2(source.width) - FloorLog2(destinationWidth), FloorLog2(source.height) - FloorLog2(destinationHeight)});
    return std::min(std::max(source.mipCount - 1, 0), level);
}

// One level of one image of a copy filled from the source.
void ConvertAsyncUploadImage(const SourceImage& source, AsyncUploadCopy& copy, int image, int level, bool padded, BlitMode mode)
{
    if (source.width == 0 || source.height == 0 || copy.data == nullptr)
        return;
    const int w = std::max(copy.width >> level, 1), h = std::max(copy.height >> level, 1);
    // Images lie imageSize apart and each holds its levels back to back, so the address is the
    // image stride plus the offset of the level.
    uint8_t* destination = copy.data + copy.imageSize * uint64_t(image) + ComputeMipLevelOffset(copy.width, copy.height, copy.format, level);
    const int sourceLevel = SourceLevelFor(source, w, h);
    const int sw = std::max(source.width >> sourceLevel, 1), sh = std::max(source.height >> sourceLevel, 1);
    const uint64_t levelOffset = source.imageSize * uint64_t(image) + ComputeMipLevelOffset(source.width, source.height, source.format, sourceLevel);
    const uint8_t* levelData = source.data + levelOffset;
    // Bytes from the start of this level to the end of its image. It bounds what the decoder and
    // the size check below may read, and also covers any smaller levels that follow.
    const uint64_t levelBytes = source.imageSize * uint64_t(image + 1) - levelOffset;
    // A padded copy of a compressed source goes through the block padding helper without being
    // decoded; the other cases below need plain pixels for the blit.
    if (padded && IsCompressedTextureFormat(source.format))
    {
        PadCompressedImage(source.format, levelData, std::min(sw, w), std::min(sh, h), destination, w, h, true);
        return;
    }
    ImageRef target(w, h, GetRowBytesFromWidthAndFormat(w, copy.format), copy.format, destination);
    ImageRef from;
    Image decoded;
    if (IsCompressedTextureFormat(source.format))
    {
        // Decoding works on whole 4x4 blocks, so the image is rounded up: a 5x3 level decodes into
        // 8x4 and is then clipped back to 5x3. If memory or decoding fails, the level keeps the
        // zeros StartRead wrote.
        decoded.SetImage((sw + 3) / 4 * 4, (sh + 3) / 4 * 4, kTexFormatRGBA32, true);
        if (!decoded.HasPixels() ||
            !DecompressTextureData(source.format, kTexFormatRGBA32, sw, sh, levelData, size_t(levelBytes), decoded.GetWidth(), decoded.GetHeight(),
                                   decoded.GetImageData()))
            return;
        from = decoded.ClipImage(0, 0, sw, sh);
    }
    else
    {
        // A level whose rows would run past the end of its image is skipped and stays zeroed.
        if (uint64_t(GetRowBytesFromWidthAndFormat(sw, source.format)) * uint64_t(sh) > levelBytes)
            return;
        // The cast only satisfies ImageRef's constructor; this reference serves as the source of
        // the blit.
        from = ImageRef(sw, sh, GetRowBytesFromWidthAndFormat(sw, source.format), source.format, const_cast<uint8_t*>(levelData));
    }
    // A plain copy fills just the area the source covers, so the edge pixels are then repeated
    // over the rest. A scaling blit needs no such step.
    target.BlitImage(from, mode);
    if (mode == kBlitCopy)
        ExtendImageEdges(target, std::min(sw, w), std::min(sh, h));
}

// A steady clock keeps the time slice unaffected by changes to the system time.
double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

// Packs the fields from bit 0 upward: 8 bits of mip count, 6 aniso, 4 dimension, 4 usage, 3
// filter, 2 wrap and 2 colour space. Mip count 10 with aniso 1 and the rest zero gives 0x10A.
// Values too large for a field lose their high bits instead of spilling into the next. Bits 29 to
// 31 stay clear, so callers add those flags themselves.
uint32_t AsyncUploadSettings::Make(uint32_t mipCount, uint32_t aniso, uint32_t dimension, uint32_t usageMode, uint32_t filterMode, uint32_t wrapMode,
                                   uint32_t colorSpace)
{
    return (mipCount & 0xFF) | ((aniso & 0x3F) << 8) | ((dimension & 0xF) << 14) | ((usageMode & 0xF) << 18) | ((filterMode & 0x7) << 22) |
           ((wrapMode & 0x3) << 25) | ((colorSpace & 0x3) << 27);
}

// Runs on a worker or inline from ProcessReadResults. It reads the file bytes and writes the
// copies inside the same ring range, so neither the request nor the range may be recycled before
// conversionFence is done.
void AsyncUploadConversionJob(void* userData)
{
    AsyncUploadRequest& request = *static_cast<AsyncUploadRequest*>(userData);
    const int sourceMips = (request.settings & AsyncUploadSettings::kHasMipMaps) ? CalculateMipMapCount(request.width, request.height, 1) : 1;
    const SourceImage source{request.data, request.imageSize, request.width, request.height, request.format, sourceMips};
    // Usage mode 6 has no use for the scaled copy: UploadRequest sends only the padded one in that
    // case.
    const bool scaled = AsyncUploadSettings::UsageMode(request.settings) != 6;
    for (uint32_t image = 0; image < request.imageCount; ++image)
    {
        // The padded copy's level count drives both copies, so a request must describe the two
        // with the same number of levels.
        for (int level = 0; level < request.padded.mipCount; ++level)
        {
            if (scaled)
                ConvertAsyncUploadImage(source, request.scaled, int(image), level, false, kBlitBilinearScale);
            ConvertAsyncUploadImage(source, request.padded, int(image), level, true, kBlitCopy);
        }
    }
}

// ---- ring buffer -------------------------------------------------------------------

AsyncUploadRingBuffer::AsyncUploadRingBuffer(uint64_t capacity) : m_Data(nullptr), m_Capacity(capacity)
{
    // Running out of memory leaves a null pointer here, which ManageBuffer detects through
    // IsValid.
    m_Data = static_cast<uint8_t*>(AllocateMemory(size_t(capacity), 16, kMemGfxDevice, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}

AsyncUploadRingBuffer::~AsyncUploadRingBuffer()
{
    if (m_Data != nullptr)
        FreeMemory(m_Data, kMemGfxDevice);
}

// Takes one contiguous range or returns null with the ring unchanged. With capacity 16, read 6 and
// write 12, a request for 5 does not fit the 4 bytes at the tail but fits the 6 at the front, so
// it starts at offset 0, m_WrapEnd becomes 12 and write becomes 5.
uint8_t* AsyncUploadRingBuffer::Allocate(uint64_t size)
{
    if (m_Data == nullptr)
        return nullptr;
    const uint64_t r = m_Read.load(), w = m_Write.load();
    uint64_t space, offset;
    if (m_WrapState.load() == 1)
    {
        // After a wrap the free bytes lie between write and read. One is held back, so this branch
        // never brings write up to read.
        space = r > w ? r - w - 1 : 0;
        offset = w;
    }
    else if (r > w)
    {
        space = 0;
        offset = w;
    }
    else
    {
        const uint64_t tail = m_Capacity - w;
        // With read equal to write the ring is empty, so the whole capacity is on offer from the
        // start, even if the tail is short.
        const uint64_t front = r < w ? r : m_Capacity;
        // The tail is preferred. It is also chosen when neither side fits, which makes the check
        // below fail without wrapping.
        if (tail >= size || front < size)
        {
            space = tail;
            offset = w;
        }
        else
        {
            space = front;
            offset = 0;
        }
    }
    if (space < size)
        return nullptr;
    if (offset == 0 && w != 0)
    {
        // Remembers where the data at the tail ends, so Release knows at which point read must
        // jump back to 0 and skip the unused bytes.
        m_WrapEnd = w;
        m_Write.store(0);
        m_WrapState.fetch_add(1);
    }
    m_Write.fetch_add(size);
    return m_Data + offset;
}

// Takes only a size: the bytes freed are those at the read position, the oldest ones. Amounts are
// clamped to what is in use, so read cannot overtake write.
void AsyncUploadRingBuffer::Release(uint64_t size)
{
    const uint64_t r = m_Read.load(), w = m_Write.load();
    uint64_t taken;
    if (m_WrapState.load() == 1)
    {
        // The tail is used up, so reading resumes at the front. Continuing the example of
        // Allocate: releasing 6 moves read from 6 to 12, and releasing 5 then resets it to 0, ends
        // the wrapped state and leaves read at 5, level with write.
        if (w != 0 && r >= m_WrapEnd)
        {
            taken = std::min(size, w);
            m_Read.store(0);
            m_WrapState.fetch_sub(1);
        }
        else
        {
            taken = r < m_WrapEnd ? std::min(size, m_WrapEnd - r) : 0;
        }
    }
    else
    {
        taken = w > r ? std::min(size, w - r) : 0;
    }
    m_Read.fetch_add(taken);
}

// ---- manager -----------------------------------------------------------------------

AsyncUploadManager::AsyncUploadManager()
{
    m_NewRequests = AtomicQueue::Create();
    m_Ready = AtomicQueue::Create();
    m_NewNodePool = AtomicStack::Create();
    m_ReadyNodePool = AtomicStack::Create();
    m_RequestPool = AtomicStack::Create();
    for (int i = 0; i < kPoolSize; ++i)
    {
        m_NewNodePool->Push(NORVA_NEW(AtomicNode, kMemThread)());
        m_ReadyNodePool->Push(NORVA_NEW(AtomicNode, kMemThread)());
        AsyncUploadRequest* request = NORVA_NEW(AsyncUploadRequest, kMemGfxDevice)();
        // The embedded node points back at its own request, so popping a node yields the request
        // without a separate allocation.
        request->poolNode.SetData(0, request);
        m_RequestPool->Push(&request->poolNode);
    }
}

AsyncUploadManager::~AsyncUploadManager()
{
    // Reads still in flight write into the ring: wait for them first.
    if (AsyncReadManager* reads = GetAsyncReadManager())
        for (AsyncReadRequest& slot : m_Slots)
            if (slot.status == kAsyncReadInProgress)
                reads->WaitForRequest(&slot);
    // A conversion job may still be using the request and the ring, so its fence is synced before
    // the request is deleted.
    auto freeRequest = [](AsyncUploadRequest* request) {
        SyncJobFence(request->conversionFence);
        NORVA_DELETE(request, kMemGfxDevice);
    };
    // A request the manager holds is in one place at a time: a slot, one of the two queues,
    // m_Pending or the pool. Emptying each in turn therefore deletes every request once.
    for (int i = 0; i < kSlotCount; ++i)
        if (m_SlotRequests[i] != nullptr)
            freeRequest(m_SlotRequests[i]);
    for (AtomicQueue* queue : {m_NewRequests, m_Ready})
    {
        while (AtomicNode* node = queue->Dequeue())
        {
            freeRequest(static_cast<AsyncUploadRequest*>(node->Data(0)));
            NORVA_DELETE(node, kMemThread);
        }
        AtomicQueue::Destroy(queue);
    }
    if (m_Pending != nullptr)
    {
        freeRequest(static_cast<AsyncUploadRequest*>(m_Pending->Data(0)));
        NORVA_DELETE(m_Pending, kMemThread);
    }
    for (AtomicStack* pool : {m_NewNodePool, m_ReadyNodePool})
    {
        while (AtomicNode* node = pool->Pop())
            NORVA_DELETE(node, kMemThread);
        AtomicStack::Destroy(pool);
    }
    // These nodes are part of their requests, so only the request is deleted.
    while (AtomicNode* node = m_RequestPool->Pop())
        NORVA_DELETE(static_cast<AsyncUploadRequest*>(node->Data(0)), kMemGfxDevice);
    AtomicStack::Destroy(m_RequestPool);
    // The ring goes last, after the reads and jobs that write into it have ended.
    if (m_Ring != nullptr)
        NORVA_DELETE(m_Ring, kMemGfxDevice);
}

AtomicNode* AsyncUploadManager::TakeNode(AtomicStack* pool)
{
    AtomicNode* node = pool->Pop();
    return node != nullptr ? node : NORVA_NEW(AtomicNode, kMemThread)();
}

void AsyncUploadManager::ReturnNode(AtomicStack* pool, AtomicNode* node)
{
    node->SetData(0, nullptr);
    pool->Push(node);
}

// Gives the caller a blank request, which it owns until QueueRequest. Not queuing it would keep it
// out of the pool and out of the destructor's reach.
AsyncUploadRequest* AsyncUploadManager::AcquireRequest()
{
    AsyncUploadRequest* request;
    if (AtomicNode* node = m_RequestPool->Pop())
        request = static_cast<AsyncUploadRequest*>(node->Data(0));
    else
    {
        request = NORVA_NEW(AsyncUploadRequest, kMemGfxDevice)();
        request->poolNode.SetData(0, request);
    }
    // Everything but the generation starts afresh; waiters compare generations.
    const uint32_t generation = std::max(request->generation.load(), 1u);
    request->textureID = request->secondTextureID = TextureID();
    request->imageSize = 0;
    request->faceSize = 0;
    request->imageCount = 0;
    request->width = request->height = 0;
    request->layerCount = 1;
    request->mipBias = 0.0f;
    request->format = 0;
    request->settings = 0;
    request->data = request->convertedData = nullptr;
    request->padded = AsyncUploadCopy();
    request->scaled = AsyncUploadCopy();
    request->owner = kInstanceIDNone;
    request->fileOffset = 0;
    // A generation that has wrapped round to 0 restarts at 1, so a queued handle never carries 0.
    request->generation.store(generation);
    request->allocatedSize = 0;
    request->conversionFence.Clear();
    request->path.clear();
    request->textureName.clear();
    request->conversionStarted = false;
    return request;
}

AsyncUploadHandle AsyncUploadManager::QueueRequest(AsyncUploadRequest* request)
{
    AsyncUploadHandle handle;
    handle.pointer = request;
    // The generation must be read before the request is enqueued: from then on the device thread
    // may finish it and raise the number, and the handle would wait for the wrong one.
    handle.value = request->generation.load();
    AtomicNode* node = TakeNode(m_NewNodePool);
    node->SetData(0, request);
    m_NewRequests->Enqueue(node);
    m_QueuedCount.fetch_add(1);
    return handle;
}

// Done means the request has moved past the handle's generation. A handle made at 5 is done once
// the number becomes 6, and stays done when the object is reused. Requests are deleted only with
// the manager, so the pointer holds as long as the manager lives. An empty handle counts as done.
bool AsyncUploadManager::IsRequestDone(const AsyncUploadHandle& handle)
{
    if (handle.pointer == nullptr)
        return true;
    return static_cast<AsyncUploadRequest*>(handle.pointer)->generation.load() != uint32_t(handle.value);
}

// Ends a request on success and failure alike. The push into the pool comes last, because the
// loading thread may pop the request at once and must find the new generation and no leftover
// range size.
void AsyncUploadManager::FinishRequest(AsyncUploadRequest* request)
{
    ++m_FinishedCount;
    request->generation.fetch_add(1);
    if (m_Ring != nullptr)
        m_Ring->Release(request->allocatedSize);
    request->allocatedSize = 0;
    m_RequestPool->Push(&request->poolNode);
}

// Collects finished reads from the read cursor on and stops at the first slot that is not settled,
// even if later ones are. This keeps requests in issue order on their way to m_Ready.
void AsyncUploadManager::ProcessReadResults()
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        AsyncReadRequest& slot = m_Slots[m_ReadCursor];
        AsyncUploadRequest* request = m_SlotRequests[m_ReadCursor];
        const int32_t status = slot.status;
        if (status == kAsyncReadDone)
        {
            if (request->settings & AsyncUploadSettings::kNeedsConversion)
            {
                // While the job runs, the slot stays in the done state and is visited again on the
                // next step; the flag prevents a second conversion.
                if (!request->conversionStarted)
                {
                    request->conversionStarted = true;
                    // With no workers to run the job, the conversion is done here and delays this
                    // step.
                    if (GetJobSystem() == nullptr || GetJobWorkerCount() == 0)
                        AsyncUploadConversionJob(request);
                    else
                        ScheduleJob(request->conversionFence, &AsyncUploadConversionJob, request);
                }
                if (!IsJobFenceDone(request->conversionFence))
                    return;
            }
            AtomicNode* node = TakeNode(m_ReadyNodePool);
            node->SetData(0, request);
            m_Ready->Enqueue(node);
        }
        else if (status == kAsyncReadFailed)
        {
            SyncJobFence(request->conversionFence);
            PrintConsole("async texture load: failed to load %s from %s\n", request->textureName.c_str(), request->path.c_str());
            // The texture gets no upload, but the generation still rises, so a thread waiting on
            // the handle does not hang.
            FinishRequest(request);
        }
        else
        {
            return;
        }
        // IssueReads reuses a slot only when its status is reset and its request pointer is null,
        // so both are cleared before the cursor moves on.
        slot.status = kAsyncReadNotSubmitted;
        slot.buffer = nullptr;
        slot.path.clear();
        m_SlotRequests[m_ReadCursor] = nullptr;
        m_ReadCursor = (m_ReadCursor + 1) % kSlotCount;
    }
}

// Creates, grows or frees the ring. It runs after the uploads of a step, which may have just
// finished the last outstanding request, and before IssueReads, which needs the ring.
void AsyncUploadManager::ManageBuffer(int bufferSizeMB)
{
    // Issued requests that are not finished still hold ranges in the ring, so it must not be
    // replaced yet.
    if (m_IssuedCount != m_FinishedCount)
        return;
    uint32_t expected = m_IssuedCount;
    // With 5 queued, 5 issued and 5 finished nothing is left, and the ring is given back.
    // Comparing and clearing in one atomic step means a request counted meanwhile by the loading
    // thread makes the exchange fail instead of being lost from the count.
    if (m_QueuedCount.compare_exchange_strong(expected, 0))
    {
        if (m_Ring != nullptr)
            NORVA_DELETE(m_Ring, kMemGfxDevice);
        m_Ring = nullptr;
        m_BufferSize = m_RequiredSize = 0;
        m_IssuedCount = m_FinishedCount = 0;
        return;
    }
    // Takes the largest of the size a waiting request asked for, the setting in megabytes and the
    // minimum. A setting of 4 becomes 4194304 bytes; a negative one counts as 0.
    m_RequiredSize = std::max({m_RequiredSize, uint64_t(std::max(bufferSizeMB, 0)) << 20, kMinimumRingSize});
    if (m_RequiredSize > m_BufferSize || m_Ring == nullptr)
    {
        if (m_Ring != nullptr)
            NORVA_DELETE(m_Ring, kMemGfxDevice);
        m_BufferSize = m_RequiredSize;
        m_LargestBufferSize = std::max(m_LargestBufferSize, m_BufferSize);
        // m_BufferSize keeps the size asked for while the ring is rounded up: 5 MB yields a ring
        // of 8 MB.
        m_Ring = NORVA_NEW(AsyncUploadRingBuffer, kMemGfxDevice)(NextPowerOfTwo(m_BufferSize));
        if (!m_Ring->IsValid())
        {
            ErrorString(Format("async texture load: no memory for an upload buffer of %llu bytes", static_cast<unsigned long long>(m_BufferSize)));
            NORVA_DELETE(m_Ring, kMemGfxDevice);
            m_Ring = nullptr;
            m_BufferSize = 0;
            // The request that asked for it cannot be read: it fails below.
            m_RequiredSize = 0;
            m_RefuseOversized = true;
        }
    }
}

// Gives a request its ring range and slot and starts the read. False means there is no room yet,
// with request and node untouched so the same call can be repeated later. True means the slot was
// used, also when the request is refused.
bool AsyncUploadManager::StartRead(AtomicNode* node, int slotIndex)
{
    AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(node->Data(0));
    const uint64_t readSize = request->imageSize * uint64_t(request->imageCount);
    // The range holds the file bytes, then the scaled copy, then the padded copy, each followed by
    // the padding its format asks for. Only the first part is read from the file.
    uint64_t total = readSize + uint64_t(GetTextureDataPaddingBytes(request->format));
    const bool conversion = (request->settings & AsyncUploadSettings::kNeedsConversion) != 0;
    uint64_t scaledStart = 0, paddedStart = 0;
    if (conversion)
    {
        scaledStart = total;
        total += request->scaled.imageSize * uint64_t(request->scaled.imageCount) + uint64_t(GetTextureDataPaddingBytes(request->scaled.format));
        paddedStart = total;
        total += request->padded.imageSize * uint64_t(request->padded.imageCount) + uint64_t(GetTextureDataPaddingBytes(request->padded.format));
    }
    // Rounds up to a multiple of 4, so 13 becomes 16 and the next range starts aligned to 4 as
    // well.
    total = (total + 3) & ~uint64_t(3);
    AsyncReadRequest& slot = m_Slots[slotIndex];
    AsyncReadManager* reads = GetAsyncReadManager();
    if (total >= kMaximumRequestSize || m_RefuseOversized || reads == nullptr)
    {
        // Never readable: finished as a failed read, in slot order.
        m_RefuseOversized = false;
        // No range was taken, so FinishRequest must have nothing to release.
        request->allocatedSize = 0;
        slot.status = kAsyncReadFailed;
        m_SlotRequests[slotIndex] = request;
        ++m_IssuedCount;
        ReturnNode(m_NewNodePool, node);
        return true;
    }
    // Asks ManageBuffer for a bigger ring once the outstanding requests are finished. The
    // allocation is still tried, because rounding may have made the ring larger than m_BufferSize.
    if (total >= m_BufferSize)
        m_RequiredSize = total;
    // m_Ring is set here: IssueReads calls without a ring only when m_RefuseOversized is on, and
    // that case has returned above.
    uint8_t* range = m_Ring->Allocate(total);
    if (range == nullptr)
        return false;
    request->allocatedSize = uint32_t(std::min<uint64_t>(total, UINT32_MAX));
    request->data = range;
    if (conversion)
    {
        request->scaled.data = range + scaledStart;
        request->padded.data = range + paddedStart;
        // Ring memory still holds bytes of earlier requests. Clearing the copies makes levels the
        // conversion skips come out as zeros.
        std::memset(range + scaledStart, 0, size_t(total - scaledStart));
    }
    slot.path = request->path;
    slot.buffer = range;
    slot.size = readSize;
    slot.offset = request->fileOffset;
    slot.kind = kAsyncReadRange;
    m_SlotRequests[slotIndex] = request;
    ++m_IssuedCount;
    ReturnNode(m_NewNodePool, node);
    // Comes last, since the slot must be completely filled in before the read manager gets it.
    reads->Request(&slot);
    return true;
}

void AsyncUploadManager::IssueReads()
{
    if (m_Ring == nullptr && !m_RefuseOversized)
        return;
    // The request that could not start last time goes first, which keeps the order of the queue.
    AtomicNode* node = m_Pending != nullptr ? m_Pending : m_NewRequests->Dequeue();
    while (node != nullptr)
    {
        if (m_Slots[m_WriteCursor].status == kAsyncReadNotSubmitted && m_SlotRequests[m_WriteCursor] == nullptr &&
            (m_Ring != nullptr || m_RefuseOversized) && StartRead(node, m_WriteCursor))
        {
            m_WriteCursor = (m_WriteCursor + 1) % kSlotCount;
            m_Pending = nullptr;
            node = m_NewRequests->Dequeue();
        }
        else
        {
            // Parked instead of enqueued again, which would put it behind newer requests. A busy
            // slot, a missing ring and a full ring all end here.
            m_Pending = node;
            return;
        }
    }
    m_Pending = nullptr;
}

// Sends one request to the device and returns false for dimensions other than 2D and cube. The
// data must already be converted where the settings require it, which ProcessReadResults sees to.
bool AsyncUploadManager::UploadRequest(GfxDevice& device, AsyncUploadRequest& request)
{
    using namespace AsyncUploadSettings;
    GLTextureSettings settings;
    settings.m_FilterMode = int32_t(FilterMode(request.settings));
    settings.m_Aniso = int32_t(Aniso(request.settings));
    settings.m_MipBias = request.mipBias;
    settings.m_WrapMode = int32_t(WrapMode(request.settings));
    ClampSettingsForTextureFormat(settings, request.format);
    const int usage = int(UsageMode(request.settings));
    const int colorSpace = int(ColorSpace(request.settings));
    const bool hasMips = (request.settings & kHasMipMaps) != 0;
    const uint32_t dimension = Dimension(request.settings);
    const uint8_t* source = request.convertedData != nullptr ? request.convertedData : request.data;
    auto upload = [&](TextureID id, const uint8_t* data, uint64_t size, int width, int height, TextureFormat format, int mips, bool npot) {
        UploadTexture2DWithLimit(device, id, data, size, width, height, format, mips, 1u, usage, colorSpace, GetMasterTextureLimit());
        ApplyTextureSettings(settings, id, kTexDim2D, hasMips, colorSpace, 2, npot);
    };
    auto uploadCopy = [&](TextureID id, const AsyncUploadCopy& copy) {
        upload(id, copy.data, copy.imageSize * uint64_t(copy.imageCount), copy.width, copy.height, copy.format, copy.mipCount, false);
    };
    if (dimension == kTexDim2D)
    {
        if (request.settings & kNeedsConversion)
        {
            // Usage mode 6 puts the padded copy in the main texture. Otherwise the main texture
            // gets the scaled copy, and the padded one goes to the second texture if there is one.
            if (usage == 6)
                uploadCopy(request.textureID, request.padded);
            else
            {
                uploadCopy(request.textureID, request.scaled);
                if (request.settings & kHasSecondTexture)
                    uploadCopy(request.secondTextureID, request.padded);
            }
        }
        else
        {
            // A power of two shares no bits with the number below it: 8 & 7 is 0, while 6 & 5 is
            // 4. One such side is enough to mark the texture.
            const bool npot = (request.width & (request.width - 1)) != 0 || (request.height & (request.height - 1)) != 0;
            const uint64_t size = request.imageSize * uint64_t(request.imageCount);
            const int mips = int(MipCount(request.settings));
            upload(request.textureID, source, size, request.width, request.height, request.format, mips, npot);
            if (request.settings & kHasSecondTexture)
                upload(request.secondTextureID, source, size, request.width, request.height, request.format, mips, npot);
        }
        return true;
    }
    if (dimension == kTexDimCube)
    {
        device.UploadTextureCube(request.textureID, source, size_t(request.imageSize), request.faceSize, request.width, request.format,
                                 int(MipCount(request.settings)), request.layerCount, colorSpace);
        ApplyTextureSettings(settings, request.textureID, kTexDimCube, hasMips, colorSpace, 2, false);
        return true;
    }
    return false;
}

// One step: collect reads, upload within the slice, adjust the ring, issue new reads. The ring and
// slot state has no lock, so steps must not overlap.
void AsyncUploadManager::ProcessUploads(GfxDevice* device, int timeSliceMs, int bufferSizeMB, TextureID stopAfter)
{
    const double start = Seconds();
    const double budget = double(timeSliceMs) / 1000.0;
    ProcessReadResults();
    // The time is checked before each upload, not during it, so one large texture can overrun the
    // slice.
    while (Seconds() - start < budget)
    {
        AtomicNode* node = m_Ready->Dequeue();
        if (node == nullptr)
            break;
        AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(node->Data(0));
        ReturnNode(m_ReadyNodePool, node);
        SyncJobFence(request->conversionFence);
        const bool uploaded = device != nullptr && UploadRequest(*device, *request);
        if (request->convertedData != nullptr)
            FreeMemory(request->convertedData, kMemTempJobAlloc);
        request->convertedData = nullptr;
        if (!uploaded)
            ErrorString("AsyncResourceUpload failed.");
        else if (!request->textureName.empty())
            device->SetTextureName(request->textureID, request->textureName.c_str());
        // Copied first because after FinishRequest the loading thread may already be refilling the
        // request.
        const TextureID uploadedID = request->textureID;
        FinishRequest(request);
        if (stopAfter.IsValid() && uploadedID == stopAfter)
            break;
    }
    ManageBuffer(bufferSizeMB);
    IssueReads();
}

// Waits only for the slot at the read cursor, since that is the one ProcessReadResults cannot get
// past. A read that is finished or not started returns at once.
void AsyncUploadManager::WaitForCurrentRead()
{
    if (m_QueuedCount.load() == 0)
        return;
    AsyncReadRequest& slot = m_Slots[m_ReadCursor];
    if (slot.status == kAsyncReadInProgress)
        if (AsyncReadManager* reads = GetAsyncReadManager())
            reads->WaitForRequest(&slot);
}

AsyncUploadManager* GetAsyncUploadManager()
{
    return gManager;
}

bool IsAsyncUploadManagerCreated()
{
    return gManager != nullptr;
}

// Without quality settings the step uses 2 ms and 4 MB. With a device the step is queued to it;
// without one it runs here, so requests still complete and waiters are released.
void UpdateAsyncUploads()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    AsyncTextureUploadArgs args;
    args.timeSliceMs = quality != nullptr ? quality->GetCurrent().asyncUploadTimeSlice : 2;
    args.bufferSizeMB = quality != nullptr ? quality->GetCurrent().asyncUploadBufferSize : 4;
    args.stopAfterTexture = 0;
    if (IsGfxDeviceCreated())
        GetGfxDevice().QueueAsyncTextureUpload(args);
    else if (AsyncUploadManager* manager = GetAsyncUploadManager())
        manager->ProcessUploads(nullptr, args.timeSliceMs, args.bufferSizeMB, TextureID());
}

// Blocks until the handle is done, repeating steps of 2 ms. The first step may only issue the
// read, the wait lets it arrive, and a later step uploads it. Older requests ahead of it are
// processed on the way, and each step stops early once this texture has been handled.
void FinishAsyncUpload(TextureID texture, const AsyncUploadHandle& handle, int bufferSizeMB)
{
    AsyncUploadManager* uploads = GetAsyncUploadManager();
    if (uploads == nullptr)
        return;
    AsyncUploadManager& manager = *uploads;
    GfxDevice* device = IsGfxDeviceCreated() ? &GetRealGfxDevice() : nullptr;
    while (!AsyncUploadManager::IsRequestDone(handle))
    {
        manager.ProcessUploads(device, 2, bufferSizeMB, texture);
        manager.WaitForCurrentRead();
    }
}
