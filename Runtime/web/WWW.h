#pragma once
// WWW: the engine's one-shot HTTP request. A caller gives a URL, an optional
// body and request headers, then polls for completion, progress, the body,
// the response headers and an error text. Reference-counted: the creator
// holds the first reference; the last release deletes it, waiting for a
// transfer still under way (Dispose with cancel aborts it on a job thread
// instead). iPhoneWWW carries the request through the shell's web connection.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "Runtime/web/WWWConnection.h"
#include "Runtime/web/WWWHeaders.h"
#include "Runtime/web/WebHandlers.h"

class AssetBundleStreamFeed;

class WWW
{
public:
    enum Kind
    {
        kKindPlain = 1,
        kKindCached = 2,
    };
    static constexpr int32_t kDefaultPriority = 2;

    WWW(bool useCache, uint64_t hashLow, uint64_t hashHigh, uint32_t crc);
    virtual ~WWW();
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
    // Deletes the request when the last reference goes; true then.
    bool Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    // For the owner letting go: with cancel, the abort and the release run on
    // a job thread and this returns at once.
    static void Dispose(WWW* www, bool cancel);

    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    virtual size_t GetSize() = 0;
    virtual size_t GetPartialSize() = 0;
    virtual double GetETA() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    // With a bundle stream feed, the feed's done state.
    virtual bool IsDone();
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // Empty when there is no error.
    virtual std::string GetError();
    virtual void SetError(const std::string& error);
    virtual const std::string& GetUrl() const = 0;
    virtual std::string GetResponseHeaders();
    virtual bool IsDownloadComplete() = 0;
    virtual void BlockUntilDone() = 0;
    virtual int GetKind() const = 0;
    virtual bool IsCached() const;
    virtual int32_t GetPriority() const { return m_Priority; }
    virtual void SetPriority(int32_t priority);
    // Set once the response turned out to be a bundle archive; null otherwise.
    AssetBundleStreamFeed* GetStreamFeed() const { return m_StreamFeed.load(std::memory_order_acquire); }
    void* GetUserPointer() const { return m_UserPointer; }
    void SetUserPointer(void* pointer) { m_UserPointer = pointer; }
    virtual bool IsTransferDone() = 0;

protected:
    void* m_UserPointer = nullptr;
    std::mutex m_ErrorLock;
    std::string m_Error;
    bool m_UseCache;
    uint64_t m_HashLow;
    uint64_t m_HashHigh;
    uint32_t m_Crc;
    int32_t m_Priority = kDefaultPriority;
    std::string m_ResponseHeaderText;
    // One counted reference, from the first chunk that shows an archive's
    // signature to the destructor.
    std::atomic<AssetBundleStreamFeed*> m_StreamFeed{nullptr};

private:
    std::atomic<int32_t> m_RefCount{1};
};

class iPhoneWWW;

class iPhoneWWWDownloadBuffer : public DownloadHandlerBuffer
{
public:
    explicit iPhoneWWWDownloadBuffer(iPhoneWWW* owner) : m_Owner(owner) {}
    uint32_t ReceiveData(const void* data, uint32_t length) override;
    void OnContentLength(uint64_t length) override;
    void CompleteContent() override;
    uint64_t GetCapacity() override { return m_ExpectedLength.load(std::memory_order_relaxed); }

private:
    iPhoneWWW* m_Owner;
    std::atomic<uint64_t> m_ExpectedLength{0};
};

class iPhoneWWWUploadHandler : public UploadHandlerRaw
{
public:
    iPhoneWWWUploadHandler(iPhoneWWW* owner, const void* data, uint64_t length) : UploadHandlerRaw(data, length), m_Owner(owner) {}
    void OnBytesSent(uint64_t total) override;

private:
    iPhoneWWW* m_Owner;
};

class iPhoneWWW : public WWW
{
public:
    iPhoneWWW(const char* url, const void* body, int32_t bodyLength, const std::map<std::string, std::string>& headers, bool useCache,
              uint64_t hashLow, uint64_t hashHigh, uint32_t crc, const WebRequestBounds& bounds = {});
    ~iPhoneWWW() override;

    const uint8_t* GetData() override { return m_Download->GetData(); }
    const uint8_t* GetPartialData() override { return m_Download->GetData(); }
    size_t GetSize() override { return static_cast<size_t>(m_Download->GetSize()); }
    size_t GetPartialSize() override { return static_cast<size_t>(m_Download->GetSize()); }
    double GetETA() override;
    // The download buffer moves while it grows: reads of the partial data
    // hold its lock.
    void LockPartialData() override { m_Download->Lock(); }
    void UnlockPartialData() override { m_Download->Unlock(); }
    void Cancel() override;
    float GetProgress() override { return m_Download->GetProgress(); }
    float GetUploadProgress() override;
    std::string GetError() override { return m_Connection.GetErrorText(); }
    // Without user name and password: it goes into error texts.
    const std::string& GetUrl() const override { return m_ShownUrl; }
    std::string GetResponseHeaders() override;
    bool IsDownloadComplete() override { return m_Download->IsDone(); }
    void BlockUntilDone() override;
    int GetKind() const override { return kKindPlain; }
    bool IsTransferDone() override;

    void OnDataReceived(bool last);
    uint64_t GetExpectedSize() { return m_Download->GetCapacity(); }

    // What the connection was started with (for tests and the REST client).
    int GetMethod() const { return m_Method; }
    bool HasUploadHandler() const { return m_Upload != nullptr; }

private:
    friend class iPhoneWWWDownloadBuffer;
    friend class iPhoneWWWUploadHandler;

    iPhoneWWWUploadHandler* m_Upload = nullptr;
    iPhoneWWWDownloadBuffer* m_Download = nullptr;
    StatusWithHeaders m_Status;
    std::string m_Url;
    std::string m_ShownUrl;
    WWWConnection m_Connection;
    double m_StartTime = 0.0;
    std::atomic<double> m_ETA{0.0};
    std::atomic<float> m_UploadProgress{0.0f};
    std::atomic<bool> m_DataReceived{false};
    int m_Method = WWWConnection::kMethodGet;
    uint64_t m_BodyLength = 0;
    // Written by the connection's thread only.
    bool m_Inspected = false;
    uint64_t m_FedBytes = 0;
};

// bodyLength -1 (or 0) for no body. For "http" and "https" URLs the request
// carries "X-Norva-Version" with the engine's version text.
// bounds: the caller's own bounds on the request (WebRequestBounds); the
// transport's where they leave 0.
WWW* CreateWWW(const char* url, const void* body, int32_t bodyLength, const std::map<std::string, std::string>& headers,
               bool useCache, uint64_t hashLow, uint64_t hashHigh, uint32_t crc, const WebRequestBounds& bounds = {});
// The header map a request to this URL sends.
std::map<std::string, std::string> MakeRequestHeaders(const char* url, const std::map<std::string, std::string>& headers);
