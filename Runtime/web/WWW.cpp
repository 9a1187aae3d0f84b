/*
 * A reference-counted web request whose body may turn out to be an asset bundle. The constructor
 * of iPhoneWWW starts the connection, whose callbacks fill the download buffer and report each
 * chunk to OnDataReceived. The first chunk decides whether a stream feed is created; from then on
 * the feed receives the bytes and answers for completion, caching and errors in place of the
 * transfer. Progress values and the feed pointer are atomics, since callbacks and readers may be
 * on different threads. Owners finish with Release or Dispose.
 */
#include "Runtime/web/WWW.h"

#include <cstring>

#include "Runtime/bundles/AssetBundleStreamLoad.h"

#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/utility/Version.h"
#include "Runtime/player/loop/TimeSinceStartup.h"

WWW::WWW(bool useCache, uint64_t hashLow, uint64_t hashHigh, uint32_t crc)
    : m_UseCache(useCache), m_HashLow(hashLow), m_HashHigh(hashHigh), m_Crc(crc)
{
}

WWW::~WWW()
{
    // Gives back the reference that OnDataReceived took for the request.
    if (AssetBundleStreamFeed* feed = m_StreamFeed.exchange(nullptr))
        feed->Release();
}

bool WWW::IsDone()
{
    if (AssetBundleStreamFeed* feed = GetStreamFeed())
        return feed->IsDone();
    return IsTransferDone();
}

bool WWW::IsCached() const
{
    if (AssetBundleStreamFeed* feed = GetStreamFeed())
        return feed->IsCached();
    return m_UseCache;
}

void WWW::SetPriority(int32_t priority)
{
    // Kept as well as forwarded, because a feed created later takes its priority from this field.
    m_Priority = priority;
    if (AssetBundleStreamFeed* feed = GetStreamFeed())
        feed->SetPriority(priority);
}

bool WWW::Release()
{
    // acq_rel: the deleting thread sees every write the others made first.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return false;
    delete this;
    return true;
}

namespace
{
void CancelAndRelease(void* data)
{
    WWW* www = static_cast<WWW*>(data);
    // Abort first: Release may delete the object, and the caller's reference is the one given up
    // here.
    www->Cancel();
    www->Release();
}
} // namespace

void WWW::Dispose(WWW* www, bool cancel)
{
    if (www == nullptr)
        return;
    if (!cancel)
    {
        www->Release();
        return;
    }
    if (GetJobSystem() == nullptr)
    {
        // Aborting never blocks on the network, so without job threads it
        // runs here.
        CancelAndRelease(www);
        return;
    }
    JobFence fence;
    // The caller's reference passes to the job, so the pointer must not be used after Dispose
    // returns.
    ScheduleJob(fence, &CancelAndRelease, www, kScheduleImmediate);
}

std::string WWW::GetError()
{
    std::lock_guard<std::mutex> lock(m_ErrorLock);
    AssetBundleStreamFeed* feed = GetStreamFeed();
    // A feed's failure is turned into text on the first query that finds it. An error already
    // stored is kept.
    if (m_Error.empty() && feed != nullptr && feed->IsFailed())
        m_Error = feed->GetErrorText() + " URL: " + GetUrl();
    return m_Error;
}

void WWW::SetError(const std::string& error)
{
    std::lock_guard<std::mutex> lock(m_ErrorLock);
    m_Error = error;
}

std::string WWW::GetResponseHeaders()
{
    return m_ResponseHeaderText;
}

uint32_t iPhoneWWWDownloadBuffer::ReceiveData(const void* data, uint32_t length)
{
    // Set before the bytes are stored. The release order pairs with the acquire loads in
    // GetUploadProgress and GetResponseHeaders, so a reader that sees the flag also sees the
    // headers written earlier.
    m_Owner->m_DataReceived.store(true, std::memory_order_release);
    const uint32_t taken = DownloadHandlerBuffer::ReceiveData(data, length);
    const uint64_t size = GetSize();
    const int32_t expected = static_cast<int32_t>(GetCapacity());
    const int32_t received = static_cast<int32_t>(size);
    int32_t remaining = expected - received;
    if (remaining < 0)
        remaining = 0;
    double elapsed = GetTimeSinceStartup() - m_Owner->m_StartTime;
    // The floor keeps the rate finite when data arrives right after the start.
    if (elapsed < 0.1)
        elapsed = 0.1;
    // Remaining bytes over the average rate since the request was created: 250 of 1000 bytes after
    // 2 seconds is 125 per second, so 750 more take 6 seconds.
    if (received > 0)
        m_Owner->m_ETA.store(remaining / (received / elapsed), std::memory_order_relaxed);
    // Called after the base class has taken the chunk, because OnDataReceived reads it back out of
    // the buffer.
    m_Owner->OnDataReceived(false);
    return taken;
}

void iPhoneWWWDownloadBuffer::OnContentLength(uint64_t length)
{
    // Without an announced length a bundle stream would report its total
    // here; no stream feed exists for this request.
    m_ExpectedLength.store(length, std::memory_order_relaxed);
    DownloadHandlerBuffer::OnContentLength(length);
}

void iPhoneWWWDownloadBuffer::CompleteContent()
{
    // The feed gets its last bytes and the end mark before the base class completes the buffer.
    m_Owner->OnDataReceived(true);
    DownloadHandlerBuffer::CompleteContent();
}

void iPhoneWWWUploadHandler::OnBytesSent(uint64_t total)
{
    if (m_Length == 0)
        return;
    m_Owner->m_UploadProgress.store(static_cast<float>(total) / static_cast<float>(m_Length), std::memory_order_relaxed);
}

std::map<std::string, std::string> MakeRequestHeaders(const char* url, const std::map<std::string, std::string>& headers)
{
    std::map<std::string, std::string> copy = headers;
    // The prefix also matches "https"; other schemes go without the version header. A caller's
    // entry of the same name is replaced.
    if (url != nullptr && std::strlen(url) >= 4 && std::strncmp(url, "http", 4) == 0)
        copy["X-Norva-Version"] = GetNorvaVersionText();
    return copy;
}

WWW* CreateWWW(const char* url, const void* body, int32_t bodyLength, const std::map<std::string, std::string>& headers,
               bool useCache, uint64_t hashLow, uint64_t hashHigh, uint32_t crc, const WebRequestBounds& bounds)
{
    const std::map<std::string, std::string> copy = MakeRequestHeaders(url, headers);
    // The caller receives a reference and has to end it with Release or Dispose.
    return new iPhoneWWW(url != nullptr ? url : "", body, bodyLength, copy, useCache, hashLow, hashHigh, crc, bounds);
}

iPhoneWWW::iPhoneWWW(const char* url, const void* body, int32_t bodyLength, const std::map<std::string, std::string>& headers,
                     bool useCache, uint64_t hashLow, uint64_t hashHigh, uint32_t crc, const WebRequestBounds& bounds)
    : WWW(useCache, hashLow, hashHigh, crc)
{
    // Taken before the connection starts, since ReceiveData measures its elapsed time from it.
    m_StartTime = GetTimeSinceStartup();
    if (body != nullptr && bodyLength >= 1)
    {
        m_Upload = new iPhoneWWWUploadHandler(this, body, static_cast<uint64_t>(bodyLength));
        m_BodyLength = static_cast<uint64_t>(bodyLength);
    }
    m_Url = url;
    m_ShownUrl = WWWConnection::WithoutCredentials(m_Url);
    // The caller's map is in byte order, so of names differing in letter
    // case the first in that order wins.
    WWWHeaders requestHeaders;
    for (const auto& [name, value] : headers)
        requestHeaders.emplace(name, value);
    // Both handlers must exist before Start, which hands them to the connection.
    m_Download = new iPhoneWWWDownloadBuffer(this);
    m_Method = m_Upload != nullptr ? WWWConnection::kMethodPost : WWWConnection::kMethodGet;
    m_Connection.SetBounds(bounds);
    const int result = m_Connection.Start(m_Url.c_str(), -1, m_Method, "", 0, 1, &requestHeaders, m_Upload, m_Download, &m_Status, false);
    // A request that could not start ends at once with its error.
    if (result != WWWConnection::kStarted)
        m_Download->CompleteContent();
}

iPhoneWWW::~iPhoneWWW()
{
    // Has to come first: the connection's callbacks use this object, its status and both handlers,
    // so none may still run when the handlers are released.
    m_Connection.WaitAndAbort();
    if (m_Upload != nullptr)
        m_Upload->Release();
    m_Download->Release();
}

double iPhoneWWW::GetETA()
{
    if (IsDownloadComplete())
        return 0.0;
    return m_ETA.load(std::memory_order_relaxed);
}

void iPhoneWWW::Cancel()
{
    m_Connection.Abort();
}

float iPhoneWWW::GetUploadProgress()
{
    // A response that has begun counts as a finished upload, which also covers requests without a
    // body, where no upload handler ever reports.
    if (m_DataReceived.load(std::memory_order_acquire))
        return 1.0f;
    return m_UploadProgress.load(std::memory_order_relaxed);
}

std::string iPhoneWWW::GetResponseHeaders()
{
    // The response callback fills the map once, before the first byte of the
    // body arrives; until then it is not read.
    if (!m_DataReceived.load(std::memory_order_acquire) && !IsTransferDone())
        return "";
    return FormatHeaders(m_Status.headers);
}

bool iPhoneWWW::IsTransferDone()
{
    // An aborted request counts as done at once, whatever the buffer says. Otherwise a platform
    // request still running means not done, and after it the buffer decides; for a request that
    // never started, the buffer alone does.
    if (m_Connection.IsAborted())
        return true;
    if (m_Connection.HasPlatformRequest() && !m_Connection.IsRequestDone())
        return false;
    return m_Download->IsDone();
}

namespace
{
bool IsBundleArchiveSignature(const std::string& text)
{
    return text == "NorvaFS" || text == "NorvaWeb" || text == "NorvaRaw" || text == "NorvaArchive";
}
} // namespace

void iPhoneWWW::BlockUntilDone()
{
    // The transfer is waited for first, because the feed is created by arriving data and might not
    // exist yet.
    m_Connection.Wait();
    if (AssetBundleStreamFeed* feed = GetStreamFeed())
        feed->WaitUntilFed();
}

void iPhoneWWW::OnDataReceived(bool last)
{
    if (!m_Inspected)
    {
        // The first chunk decides: a body that begins with an archive's
        // signature is streamed into a bundle load while it downloads.
        LockPartialData();
        const uint8_t* data = GetPartialData();
        const size_t size = GetPartialSize();
        // Reads up to the first zero byte, so the signature must be followed by one, or end the
        // chunk, to match exactly.
        std::string text;
        // No signature is longer, so reading further cannot match one.
        for (size_t i = 0; i < size && i < 16 && data[i] != 0; ++i)
            text += char(data[i]);
        UnlockPartialData();
        if (IsBundleArchiveSignature(text))
        {
            AssetBundleStreamFeed* feed = AssetBundleStreamFeed::Create(m_Url, m_HashLow, m_HashHigh, m_Crc, m_UseCache);
            feed->SetPriority(m_Priority);
            // The list holds the first reference; this one is the request's.
            feed->AddRef();
            // Published only once its priority and the extra reference are in place, so a thread
            // that picks it up finds it ready.
            m_StreamFeed.store(feed, std::memory_order_release);
        }
        m_Inspected = true;
    }
    AssetBundleStreamFeed* feed = GetStreamFeed();
    if (feed == nullptr)
        return;
    LockPartialData();
    const size_t size = GetPartialSize();
    const uint8_t* data = GetPartialData();
    // The buffer holds the whole body so far, and m_FedBytes marks what the feed already has: with
    // 4096 fed and 10000 present, 5904 bytes go out. The last call is made even with nothing new,
    // so that the feed learns of the end. The lock stays held because the pointer is into the
    // buffer.
    if (size > m_FedBytes || last)
        feed->Feed(data != nullptr ? data + m_FedBytes : nullptr, size > m_FedBytes ? size - m_FedBytes : 0, last);
    m_FedBytes = size;
    UnlockPartialData();
}
