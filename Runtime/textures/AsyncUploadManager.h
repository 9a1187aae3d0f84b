#pragma once
// Streamed texture uploads: textures whose pixels lie in a separate resource
// file hand a request to the manager on the loading thread; the manager reads
// the bytes on the async read thread into a ring buffer, converts them on a
// job when the texture needs a scaled or padded copy, and uploads them in
// time-sliced steps on the device's thread.
#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/threads/JobFence.h"
#include "Runtime/files/AsyncReadManager.h"
#include "Runtime/textures/TextureFormat.h"

#include "Runtime/core/threads/AtomicNode.h"

class AtomicQueue;
class AtomicStack;

// A copy of the image at another size: scaled (bilinear) or padded (edges
// repeated).
struct AsyncUploadCopy
{
    uint8_t* data = nullptr;
    uint64_t imageSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t imageCount = 0;
    TextureFormat format = 0;
    int32_t mipCount = 0;
};

// The settings word.
namespace AsyncUploadSettings
{
inline uint32_t MipCount(uint32_t s) { return s & 0xFF; }
inline uint32_t Aniso(uint32_t s) { return (s >> 8) & 0x3F; }
inline uint32_t Dimension(uint32_t s) { return (s >> 14) & 0xF; }
inline uint32_t UsageMode(uint32_t s) { return (s >> 18) & 0xF; }
inline uint32_t FilterMode(uint32_t s) { return (s >> 22) & 0x7; }
inline uint32_t WrapMode(uint32_t s) { return (s >> 25) & 0x3; }
inline uint32_t ColorSpace(uint32_t s) { return (s >> 27) & 0x3; }
constexpr uint32_t kNeedsConversion = 1u << 29;
constexpr uint32_t kHasSecondTexture = 1u << 30;
constexpr uint32_t kHasMipMaps = 1u << 31;
uint32_t Make(uint32_t mipCount, uint32_t aniso, uint32_t dimension, uint32_t usageMode, uint32_t filterMode, uint32_t wrapMode, uint32_t colorSpace);
inline uint32_t WithWrapMode(uint32_t s, uint32_t wrap) { return (s & ~(0x3u << 25)) | ((wrap & 0x3) << 25); }
inline uint32_t WithMipCount(uint32_t s, uint32_t mips) { return (s & ~0xFFu) | (mips & 0xFF); }
} // namespace AsyncUploadSettings

struct AsyncUploadRequest
{
    TextureID textureID;
    TextureID secondTextureID;
    uint64_t imageSize = 0;
    uint32_t faceSize = 0;
    uint32_t imageCount = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t layerCount = 1;
    float mipBias = 0.0f;
    TextureFormat format = 0;
    uint32_t settings = 0;
    uint8_t* data = nullptr;
    // Uploaded instead of data when set; freed under TempJobAlloc afterwards.
    uint8_t* convertedData = nullptr;
    AsyncUploadCopy padded;
    AsyncUploadCopy scaled;
    InstanceID owner = kInstanceIDNone;
    uint32_t fileOffset = 0;
    std::atomic<uint32_t> generation{1};
    uint32_t allocatedSize = 0;
    JobFence conversionFence;
    std::string path;
    std::string textureName;
    bool conversionStarted = false;
    // The request's link in the manager's pool of free requests.
    AtomicNode poolNode = {};
};

// Fixed-capacity (power of two) byte ring whose ranges are released in the
// order they were taken.
class AsyncUploadRingBuffer
{
public:
    explicit AsyncUploadRingBuffer(uint64_t capacity);
    ~AsyncUploadRingBuffer();
    AsyncUploadRingBuffer(const AsyncUploadRingBuffer&) = delete;
    AsyncUploadRingBuffer& operator=(const AsyncUploadRingBuffer&) = delete;

    bool IsValid() const { return m_Data != nullptr; }
    uint64_t GetCapacity() const { return m_Capacity; }
    uint8_t* Allocate(uint64_t size);
    void Release(uint64_t size);

private:
    uint8_t* m_Data;
    uint64_t m_Capacity;
    std::atomic<uint64_t> m_Read{0};
    std::atomic<uint64_t> m_Write{0};
    std::atomic<uint32_t> m_WrapState{0};
    uint64_t m_WrapEnd = 0;
};

class AsyncUploadManager
{
public:
    static constexpr int kSlotCount = 32;

    AsyncUploadManager();
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    // Loading thread.
    AsyncUploadRequest* AcquireRequest();
    AsyncUploadHandle QueueRequest(AsyncUploadRequest* request);
    static bool IsRequestDone(const AsyncUploadHandle& handle);

    // Device thread: one time-sliced step. A slice of 0 uploads nothing but
    // still handles finished reads and issues new ones.
    // Without a device the requests finish without an upload.
    void ProcessUploads(GfxDevice* device, int timeSliceMs, int bufferSizeMB, TextureID stopAfter);
    // Blocks until the read at the read cursor is no longer in progress.
    void WaitForCurrentRead();

    // For tests and diagnostics.
    uint64_t GetBufferCapacity() const { return m_Ring != nullptr ? m_Ring->GetCapacity() : 0; }
    uint32_t GetQueuedCount() const { return m_QueuedCount.load(); }

private:
    void ProcessReadResults();
    void ManageBuffer(int bufferSizeMB);
    void IssueReads();
    bool StartRead(AtomicNode* node, int slot);
    bool UploadRequest(GfxDevice& device, AsyncUploadRequest& request);
    void FinishRequest(AsyncUploadRequest* request);
    AtomicNode* TakeNode(AtomicStack* pool);
    void ReturnNode(AtomicStack* pool, AtomicNode* node);

    uint32_t m_IssuedCount = 0;
    uint32_t m_FinishedCount = 0;
    std::atomic<uint32_t> m_QueuedCount{0};
    uint64_t m_BufferSize = 0;
    uint64_t m_RequiredSize = 0;
    uint64_t m_LargestBufferSize = 0;
    int m_ReadCursor = 0;
    int m_WriteCursor = 0;
    AtomicQueue* m_NewRequests;
    AtomicQueue* m_Ready;
    AtomicNode* m_Pending = nullptr;
    AsyncReadRequest m_Slots[kSlotCount];
    AsyncUploadRequest* m_SlotRequests[kSlotCount] = {};
    // Set when a buffer could not be allocated: the pending request fails.
    bool m_RefuseOversized = false;
    AsyncUploadRingBuffer* m_Ring = nullptr;
    AtomicStack* m_NewNodePool;
    AtomicStack* m_ReadyNodePool;
    AtomicStack* m_RequestPool;
};

// Made by the start-up table and destroyed by its cleanup; null outside.
AsyncUploadManager* GetAsyncUploadManager();
bool IsAsyncUploadManagerCreated();

// Player-loop slot 1: one step with the current quality level's slice and buffer size.
void UpdateAsyncUploads();
// The base device's waiting step: uploads until the texture's request is done.
void FinishAsyncUpload(TextureID texture, const AsyncUploadHandle& handle, int bufferSizeMB);

// The conversion behind a request that needs a scaled or padded copy.
void AsyncUploadConversionJob(void* request);
