#pragma once
// A cloud service bundles, for one service type, its folders, its worker,
// the producer with its event blocks, the dispatcher with the client it
// sends through, the queue of file downloads and the listener of its
// notifications. CloudWebServicesManager owns one per type and drives them
// once a frame.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/core/object/GameManager.h"
#include "Runtime/serialize/transfer/TransferMacros.h"
#include "Runtime/services/CloudJobScheduler.h"
#include "Runtime/services/DataDispatcher.h"
#include "Runtime/services/EventBlock.h"
#include "Runtime/web/RestClient.h"

namespace NorvaEngine
{
namespace CloudWebService
{
enum CloudServiceType
{
    kCloudServiceUnknownType = 0,
    kCloudServiceAnalytics = 1,
    kCloudServiceEditor = 2,
    kCloudServiceTypeCount = 3,
};
const char* GetCloudServiceTypeName(int type);

// A download into a file of the service folder, with the ETag it answered.
class WebFileDownloader : public RestFileDownloader
{
public:
    ~WebFileDownloader() override { client.SetDownloader(nullptr); }
    bool SetFilePath(const std::string& path) override;

    WWWRestClient client;
    std::string etag;
    bool changed = false;
    std::string name;
};

class CloudService;

struct CloudReadRequest
{
    std::string name;
    CloudService* service = nullptr;
    std::atomic<int32_t> refs{1};
};

class ICloudServiceHandlerListener
{
public:
    // Main thread.
    virtual void OnDownloadFinished(const std::string& name, const std::string& etag, bool changed, uint32_t status) = 0;
    // On the service's worker.
    virtual void OnFileRead(const CloudReadRequest& request, const std::string& text, bool result) = 0;
    virtual ~ICloudServiceHandlerListener() = default;
};

// What a service needs of its owner: the list of services updated each frame.
class ICloudServiceHost
{
public:
    virtual void AddStarted(CloudService* service) = 0;
    virtual void RemoveStarted(CloudService* service) = 0;
    virtual void Forget(CloudService* service) = 0;
    virtual ~ICloudServiceHost() = default;
};

// An ETag worth keeping: 1 to 256 printable bytes.
bool IsUsableETag(const std::string& etag);
// The folder the services live under: the persistent data folder, or the
// temporary cache folder when there is none.
std::string ChooseCloudBaseFolder(const std::string& persistent, const std::string& cache);

class CloudService
{
public:
    enum InitFlags : uint32_t
    {
        kClearArchive = 1,
        kClearServiceFolder = 2,
    };
    static constexpr size_t kReadBufferSize = 2048;
    // The answer budgets: a downloaded file's by default, and an event
    // post's, whose body is never read.
    static constexpr uint64_t kMaxDownloadBytes = 1024 * 1024;
    static constexpr uint64_t kEventAnswerBytes = 64 * 1024;

    CloudService(CloudServiceType type, ICloudServiceHost* host);
    ~CloudService();
    CloudService(const CloudService&) = delete;
    CloudService& operator=(const CloudService&) = delete;

    bool Initialize(const std::string& identifier, uint32_t flags);
    // Waits for a listener call in progress on a worker, so a listener that
    // clears itself here may be destroyed right after.
    void SetListener(ICloudServiceHandlerListener* listener);
    // The owner goes away: the service may live on under other references.
    void DetachHost() { m_Host = nullptr; }
    void AddRef() { m_Refs.fetch_add(1); }
    void Release();

    bool StartSession(const std::string& header, int32_t blockLimit, int32_t flushInterval);
    bool PauseSession(bool close);
    bool StopSession();
    bool Configure(const DataDispatcherConfig& config, const WWWRestHeaderMap& headers);
    bool StopDispatch();
    void ResetRetryDelay();
    bool QueueEvent(EventEntry* entry);
    bool Flush();

    // The answer may hold at most maxBodyBytes; a longer one is a failed
    // download, never held whole.
    bool DownloadFile(const std::string& name, const std::string& url, const WWWRestHeaderMap* headers = nullptr,
                      uint64_t maxBodyBytes = kMaxDownloadBytes);
    bool SaveFile(const std::string& name, const void* data, size_t size);
    bool ReadFile(const std::string& name, std::string& out);
    bool ReadFileAsync(const std::string& name);

    // True when the service leaves the per-frame list.
    bool Update();
    void UpdateDownloads();

    CloudServiceType GetType() const { return m_Type; }
    const std::string& GetTypeName() const { return m_TypeName; }
    const std::string& GetServiceFolder() const { return m_ServiceFolder; }
    const std::string& GetArchiveFolder() const { return m_ArchiveFolder; }
    bool IsInitialized() const { return m_Initialized.load(); }
    DataProducer& GetProducer() { return m_Producer; }
    DataDispatcher& GetDispatcher() { return m_Dispatcher; }
    CloudJobScheduler& GetScheduler() { return m_Scheduler; }
    size_t GetQueuedDownloadCount() const { return m_Downloads.size(); }

    // Longest service file ReadFile takes.
    static constexpr uint64_t kMaxServiceFileSize = 16u * 1024u * 1024u;

private:
    bool SetupFolders(uint32_t flags);
    void Stop();
    void CheckETag(WebFileDownloader& downloader);
    void StartFrontDownload();

    CloudServiceType m_Type;
    std::string m_TypeName;
    ICloudServiceHost* m_Host;
    std::string m_Identifier;
    std::string m_BaseFolder;
    std::string m_ServiceFolder;
    std::string m_ArchiveFolder;
    DataDispatcherConfig m_Config;
    // Before the dispatcher, so it outlives the dispatcher that sends through it.
    WWWRestClient m_Client;
    CloudJobScheduler m_Scheduler;
    DataProducer m_Producer;
    DataDispatcher m_Dispatcher;
    char* m_ReadBuffer = nullptr;
    std::atomic<bool> m_Initialized{false};
    std::atomic<int32_t> m_Refs{1};
    std::deque<WebFileDownloader*> m_Downloads;
    ICloudServiceHandlerListener* m_Listener = nullptr;
    // Held by a worker while it calls the listener; recursive, as a listener
    // may change the listener from inside its own call.
    std::recursive_mutex m_ListenerLock;
};

// The services by type and the ones updated every frame.
class CloudServiceSet : public ICloudServiceHost
{
public:
    ~CloudServiceSet() override;
    // None for the unknown type and out of range.
    CloudService* GetCloudService(int type);
    void Update();
    void ReleaseAll();

    void AddStarted(CloudService* service) override;
    void RemoveStarted(CloudService* service) override;
    void Forget(CloudService* service) override;
    size_t GetStartedCount() const { return m_Started.size(); }
    size_t GetServiceCount() const { return m_Services.size(); }

private:
    std::map<int, CloudService*> m_Services;
    std::vector<CloudService*> m_Started;
};
} // namespace CloudWebService
} // namespace NorvaEngine

class CloudWebServicesManager : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(CloudWebServicesManager, GlobalGameManager)
    NORVA_DECLARE_TRANSFER(CloudWebServicesManager)
public:
    CloudWebServicesManager(MemoryLabel label, ObjectCreationMode mode);
    ~CloudWebServicesManager() override;

    NorvaEngine::CloudWebService::CloudService* GetCloudService(int type) { return m_Services.GetCloudService(type); }
    // Player-loop slot 8.
    void Update() { m_Services.Update(); }
    void ReleaseAll() { m_Services.ReleaseAll(); }
    size_t GetServiceCount() const { return m_Services.GetServiceCount(); }

private:
    NorvaEngine::CloudWebService::CloudServiceSet m_Services;
};

// The loaded manager, or null.
CloudWebServicesManager* GetCloudWebServicesManagerPtr();
