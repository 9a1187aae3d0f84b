#pragma once
// The download and upload handlers of a web request: the connection thread
// appends the response body to the first and reads the request body from the
// second. Both live by reference counts shared between the request and the
// connection.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class DownloadHandler
{
public:
    DownloadHandler() = default;
    virtual ~DownloadHandler() = default;
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // Bytes taken; fewer than offered ends the transfer with an error.
    virtual uint32_t ReceiveData(const void* data, uint32_t length) = 0;
    virtual void OnContentLength(uint64_t length) = 0;
    virtual void CompleteContent() = 0;
    virtual const uint8_t* GetData() = 0;
    virtual uint64_t GetCapacity() = 0;
    virtual uint64_t GetSize() = 0;
    virtual float GetProgress() = 0;
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    virtual bool HasScriptReceiver() const { return false; }

protected:
    std::atomic<bool> m_Done{false};

private:
    std::atomic<int32_t> m_RefCount{1};
};

// Keeps the body in memory. Reads on other threads than the connection's go
// under Lock/Unlock; once done it no longer changes.
class DownloadHandlerBuffer : public DownloadHandler
{
public:
    DownloadHandlerBuffer() = default;
    ~DownloadHandlerBuffer() override;

    // No response body grows past this; the transfer then fails.
    static constexpr uint64_t kMaxBodySize = 256ull * 1024 * 1024;

    uint32_t ReceiveData(const void* data, uint32_t length) override;
    void OnContentLength(uint64_t length) override;
    void CompleteContent() override;
    const uint8_t* GetData() override { return m_Data; }
    uint64_t GetCapacity() override;
    uint64_t GetSize() override;
    float GetProgress() override;

    void Lock() { m_Lock.lock(); }
    void Unlock() { m_Lock.unlock(); }

protected:
    // Recursive: a reader holding Lock may still ask for the size.
    std::recursive_mutex m_Lock;
    uint64_t m_TotalReceived = 0;
    uint64_t m_Capacity = 0; // the announced or reserved capacity
    uint64_t m_Reserved = 0; // what a growing array would hold: the capacity without an announced length
    // The body, in one stretch of address space as long as the limit whose
    // pages the system provides only as bytes arrive: the body never moves or
    // copies, so a body at the limit costs the limit in memory and no more.
    uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
};

class UploadHandler
{
public:
    static constexpr uint64_t kReadFailed = 0xFFFFFFFFull;

    UploadHandler() = default;
    virtual ~UploadHandler() = default;
    UploadHandler(const UploadHandler&) = delete;
    UploadHandler& operator=(const UploadHandler&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    virtual void ResetPosition() = 0;
    virtual uint64_t Read(void* buffer, uint64_t elementSize, uint64_t elementCount) = 0;
    virtual uint64_t GetRemaining() const = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual float GetProgress() const = 0;
    virtual void OnBytesSent(uint64_t) {}

private:
    std::atomic<int32_t> m_RefCount{1};
};

class UploadHandlerRaw : public UploadHandler
{
public:
    UploadHandlerRaw(const void* data, uint64_t length);
    ~UploadHandlerRaw() override;

    void ResetPosition() override { m_Position = 0; }
    uint64_t Read(void* buffer, uint64_t elementSize, uint64_t elementCount) override;
    uint64_t GetRemaining() const override { return m_Position < m_Length ? m_Length - m_Position : 0; }
    const uint8_t* GetData() const override { return m_Data; }
    uint64_t GetPosition() const override { return m_Position; }
    float GetProgress() const override;

protected:
    uint8_t* m_Data = nullptr;
    uint64_t m_Length = 0;
    uint64_t m_Position = 0;
};
