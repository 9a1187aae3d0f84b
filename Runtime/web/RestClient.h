#pragma once
// The cloud services' REST layer: a client that carries each request as a
// WWW and hands the body and the outcome to a downloader, and a downloader
// that writes the body into a file. Everything runs on the main thread; only
// the WWW underneath works elsewhere.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class WWW;
class FileAccessor;

namespace NorvaEngine
{
namespace CloudWebService
{
using WWWRestHeaderMap = std::map<std::string, std::string>;

class IRestDownloaderListener
{
public:
    virtual ~IRestDownloaderListener() = default;
    virtual void OnDownloadEnded() = 0;
};

class RestDownloader
{
public:
    virtual ~RestDownloader() = default;
    // Bytes taken.
    virtual uint64_t OnReceiveData(const void*, uint64_t size) { return size; }
    virtual void OnHeadersReceived(int32_t) {}
    virtual void OnSuccess();
    virtual void OnFailure();
    virtual bool IsDone() const { return m_Done; }
    virtual bool IsFailed() const { return m_Failed; }
    virtual void Reset() { m_Done = false; }
    void SetListener(IRestDownloaderListener* listener) { m_Listener = listener; }

protected:
    bool m_Done = false;
    bool m_Failed = false;
    IRestDownloaderListener* m_Listener = nullptr;
};

class RestFileDownloader : public RestDownloader
{
public:
    RestFileDownloader();
    ~RestFileDownloader() override;
    uint64_t OnReceiveData(const void* data, uint64_t size) override;
    void OnHeadersReceived(int32_t value) override { m_StoredValue = value; }
    void OnSuccess() override;
    void OnFailure() override;
    // Makes the missing parent folders and the file; true when both exist.
    virtual bool SetFilePath(const std::string& path);
    uint64_t GetBytesWritten() const { return m_BytesWritten; }

private:
    void CloseFile();

    bool m_PathReady = false;
    bool m_FileOpen = false;
    bool m_OpenFailed = false;
    std::string m_Path;
    std::unique_ptr<FileAccessor> m_Accessor;
    uint64_t m_BytesWritten = 0;
    int32_t m_StoredValue = 0;
};

class IRestClient
{
public:
    virtual ~IRestClient() = default;
    virtual void SetUrl(const std::string& url) = 0;
    virtual void SetPostData(const void* data, uint32_t length) = 0;
    virtual void Reset() = 0;
    virtual bool Get() = 0;
    virtual bool Post() = 0;
    virtual bool IsDone() = 0;
    virtual void Close() = 0;
    virtual bool IsReady() { return false; }
    virtual void Poll() {}
    virtual uint32_t GetResponseCode() = 0;
    virtual void SetDownloader(RestDownloader* downloader) = 0;
    virtual void SetRequestHeader(const std::string& name, const std::string& value) = 0;
    virtual const std::string* GetRequestHeader(const std::string& name) = 0;
    virtual const std::string* GetResponseHeader(const std::string& name) = 0;
};

class RestClient : public IRestClient
{
public:
    void SetUrl(const std::string& url) override { m_Url = url; }
    // The bytes are not copied: they must outlive the request.
    void SetPostData(const void* data, uint32_t length) override
    {
        m_PostData = data;
        m_PostLength = length;
    }
    void SetDownloader(RestDownloader* downloader) override { m_Downloader = downloader; }
    void SetRequestHeader(const std::string& name, const std::string& value) override { GetRequestHeaders()[name] = value; }
    const std::string* GetRequestHeader(const std::string& name) override;
    // The name as given, then in upper case.
    const std::string* GetResponseHeader(const std::string& name) override;
    virtual WWWRestHeaderMap& GetRequestHeaders() = 0;
    virtual WWWRestHeaderMap& GetResponseHeaders() = 0;

protected:
    std::string m_Url;
    const void* m_PostData = nullptr;
    uint32_t m_PostLength = 0;
    RestDownloader* m_Downloader = nullptr;
};

class WWWRestClient : public RestClient
{
public:
    enum State
    {
        kNotExamined = 0,
        kSucceeded = 1,
        kFailed = 2,
    };

    ~WWWRestClient() override;
    void Reset() override;
    bool Get() override { return Start(); }
    bool Post() override { return Start(); }
    bool IsDone() override;
    void Close() override {}
    bool IsReady() override { return true; }
    void Poll() override;
    uint32_t GetResponseCode() override;
    WWWRestHeaderMap& GetRequestHeaders() override { return m_RequestHeaders; }
    WWWRestHeaderMap& GetResponseHeaders() override;
    int32_t GetState() const { return m_State; }
    // Above 0: an answer whose body is longer ends the request as failed,
    // never held whole (0 leaves the transport's own cap).
    void SetMaxBodyBytes(uint64_t maxBodyBytes) { m_MaxBodyBytes = maxBodyBytes; }

private:
    bool Start();
    void ExamineResponse();

    WWW* m_Request = nullptr;
    uint64_t m_MaxBodyBytes = 0;
    uint32_t m_StatusCode = 0;
    int32_t m_State = kNotExamined;
    WWWRestHeaderMap m_RequestHeaders;
    WWWRestHeaderMap m_ResponseHeaders;
};

// Parses a response header text: names in upper case into the map, and the
// status from an "HTTP" status line, the error text or the platform's
// "STATUS" line, 200 when none gives one.
void ParseRestResponseHeaders(const std::string& text, WWWRestHeaderMap& headers, uint32_t& status, const std::string* errorText);
} // namespace CloudWebService
} // namespace NorvaEngine
