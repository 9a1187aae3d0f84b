#include "Runtime/services/CloudService.h"

#include <algorithm>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/files/ApplicationDataPaths.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/FileTypes.h"
#include "Runtime/files/FileUtilities.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/services/NorvaConnect.h"

namespace NorvaEngine
{
namespace CloudWebService
{
namespace
{
constexpr size_t kMaxETagLength = 256;
const char kIfNoneMatch[] = "If-None-Match";
} // namespace

const char* GetCloudServiceTypeName(int type)
{
    switch (type)
    {
        case kCloudServiceAnalytics:
            return "Analytics";
        case kCloudServiceEditor:
            return "Editor";
        default:
            return "UnknownType";
    }
}

bool IsUsableETag(const std::string& etag)
{
    if (etag.empty() || etag.size() > kMaxETagLength)
        return false;
    for (const char c : etag)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

std::string ChooseCloudBaseFolder(const std::string& persistent, const std::string& cache)
{
    return persistent.empty() ? cache : persistent;
}

bool WebFileDownloader::SetFilePath(const std::string& path)
{
    name = GetLastPathNameComponent(path);
    return RestFileDownloader::SetFilePath(path);
}

CloudService::CloudService(CloudServiceType type, ICloudServiceHost* host) : m_Type(type), m_TypeName(GetCloudServiceTypeName(type)), m_Host(host)
{
}

CloudService::~CloudService()
{
    Stop();
    if (m_Host != nullptr)
        m_Host->Forget(this);
}

void CloudService::SetListener(ICloudServiceHandlerListener* listener)
{
    std::lock_guard<std::recursive_mutex> guard(m_ListenerLock);
    m_Listener = listener;
}

void CloudService::Release()
{
    if (m_Refs.fetch_sub(1) != 1)
        return;
    CloudService* self = this;
    NORVA_DELETE(self, kMemCloudService);
}

bool CloudService::SetupFolders(uint32_t flags)
{
    m_BaseFolder = ChooseCloudBaseFolder(GetPersistentDataPath().c_str(), GetTemporaryCachePath().c_str());
    if (m_BaseFolder.empty())
    {
        ErrorString("The cloud service has neither a persistent data folder nor a cache folder to keep its events in");
        return false;
    }
    m_ServiceFolder = m_BaseFolder + '/' + "Norva" + '/' + m_Identifier + '/' + m_TypeName;
    if ((flags & kClearServiceFolder) != 0 && DirectoryExists(m_ServiceFolder))
        DeleteIfExists(m_ServiceFolder, true);
    m_ArchiveFolder = AppendPathName(m_ServiceFolder, "ArchivedEvents");
    if ((flags & kClearArchive) != 0 && DirectoryExists(m_ArchiveFolder))
        DeleteIfExists(m_ArchiveFolder, true);
    if (!DirectoryExists(m_ArchiveFolder) && !CreateDirectoryRecursive(m_ArchiveFolder))
    {
        ErrorString("The cloud service's event archive folder could not be created");
        return false;
    }
    return true;
}

bool CloudService::Initialize(const std::string& identifier, uint32_t flags)
{
    if (m_Initialized.load())
        return false;
    if (!IsValidServiceIdentifier(identifier))
    {
        ErrorString("The cloud service was given an application identifier that cannot name a folder; the service stays off");
        return false;
    }
    m_Identifier = identifier;
    if (!SetupFolders(flags))
        return false;
    if (!m_Scheduler.Initialize())
        return false;
    m_ReadBuffer = static_cast<char*>(NORVA_MALLOC(kMemCloudService, kReadBufferSize));
    // The dispatcher reads only an event post's status: its answer's body
    // gets a small budget, past which the post failed and is sent again.
    m_Client.SetMaxBodyBytes(kEventAnswerBytes);
    m_Producer.Init(m_ArchiveFolder, &m_Scheduler);
    m_Dispatcher.Init(m_ArchiveFolder, m_ReadBuffer, kReadBufferSize, &m_Scheduler, &m_Client, m_BaseFolder);
    m_Producer.SetListener(&m_Dispatcher);
    if (m_Host != nullptr)
        m_Host->AddStarted(this);
    m_Initialized.store(true);
    return true;
}

void CloudService::Stop()
{
    if (!m_Initialized.exchange(false))
        return;
    if (m_Host != nullptr)
        m_Host->RemoveStarted(this);
    // The block being filled is closed (and so saved) behind the queued
    // events before the producer goes down, so a quit loses none of them.
    m_Producer.Stop();
    m_Producer.Shutdown();
    m_Dispatcher.Shutdown();
    m_Scheduler.Shutdown();
    NORVA_FREE(kMemCloudService, m_ReadBuffer);
    m_ReadBuffer = nullptr;
    for (WebFileDownloader* downloader : m_Downloads)
    {
        downloader->client.Close();
        NORVA_DELETE(downloader, kMemCloudService);
    }
    m_Downloads.clear();
}

bool CloudService::StartSession(const std::string& header, int32_t blockLimit, int32_t flushInterval)
{
    return m_Producer.Start(header, blockLimit, flushInterval);
}

bool CloudService::PauseSession(bool close)
{
    return m_Producer.Pause(close);
}

bool CloudService::StopSession()
{
    return m_Producer.Stop();
}

bool CloudService::Configure(const DataDispatcherConfig& config, const WWWRestHeaderMap& headers)
{
    m_Config.format = config.format;
    m_Config.maxPerRequest = config.maxPerRequest;
    m_Config.expiry = config.expiry;
    m_Config.continuousLimit = config.continuousLimit;
    m_Config.pause = config.pause;
    m_Config.headerKey = config.headerKey;
    m_Config.commonKey = config.commonKey;
    m_Config.eventsKey = config.eventsKey;
    m_Config.format1Url = config.format1Url;
    m_Config.format2Url = config.format2Url;
    m_Config.retryDelays = config.retryDelays;
    m_Dispatcher.SetRequestHeaders(headers);
    return m_Dispatcher.Start(m_Config);
}

bool CloudService::StopDispatch()
{
    return m_Dispatcher.Stop();
}

void CloudService::ResetRetryDelay()
{
    m_Dispatcher.ResetRetryDelay();
}

bool CloudService::QueueEvent(EventEntry* entry)
{
    return m_Initialized.load() && m_Producer.QueueEvent(entry);
}

bool CloudService::Flush()
{
    if (!m_Initialized.load())
        return false;
    m_Dispatcher.ScheduleSendNextBlock();
    if (m_Producer.GetState() != DataProducer::kNotInitialized)
        m_Producer.FlushCurrentBlock();
    return true;
}

bool CloudService::Update()
{
    if (!m_Initialized.load() || m_Type == kCloudServiceEditor)
        return true;
    UpdateDownloads();
    m_Producer.UpdateFlushTimer();
    m_Dispatcher.Update();
    return false;
}

// --- files ---

bool CloudService::DownloadFile(const std::string& name, const std::string& url, const WWWRestHeaderMap* headers, uint64_t maxBodyBytes)
{
    if (!m_Initialized.load())
        return false;
    WebFileDownloader* downloader = NORVA_NEW(WebFileDownloader, kMemCloudService)();
    downloader->client.SetUrl(url);
    downloader->client.SetMaxBodyBytes(maxBodyBytes);
    downloader->client.SetDownloader(downloader);
    if (!downloader->SetFilePath(AppendPathName(m_ServiceFolder, name)))
    {
        NORVA_DELETE(downloader, kMemCloudService);
        return false;
    }
    downloader->name = name;
    if (headers != nullptr)
    {
        downloader->client.GetRequestHeaders() = *headers;
        // A tag that could not have come from a sound answer is not sent back.
        const auto tag = downloader->client.GetRequestHeaders().find(kIfNoneMatch);
        if (tag != downloader->client.GetRequestHeaders().end() && !IsUsableETag(tag->second))
            downloader->client.GetRequestHeaders().erase(tag);
    }
    m_Downloads.push_back(downloader);
    if (m_Downloads.size() == 1)
        StartFrontDownload();
    return true;
}

void CloudService::StartFrontDownload()
{
    WebFileDownloader* front = m_Downloads.front();
    // A request that cannot even start is reported as failed, so the queue moves on.
    if (!front->client.Get())
        front->OnFailure();
}

void CloudService::CheckETag(WebFileDownloader& downloader)
{
    downloader.changed = true;
    const std::string* received = downloader.client.GetResponseHeader("ETag");
    if (received == nullptr)
        return;
    // The header text keeps the line's end; the tag is what comes before it.
    std::string value = *received;
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
        value.pop_back();
    if (!IsUsableETag(value))
    {
        WarningString("A service file download answered an unusable ETag; it is not kept");
        return;
    }
    downloader.etag = value;
    const std::string* sent = downloader.client.GetRequestHeader(kIfNoneMatch);
    if (sent != nullptr)
        downloader.changed = *sent != downloader.etag;
}

void CloudService::UpdateDownloads()
{
    if (m_Downloads.empty())
        return;
    WebFileDownloader* front = m_Downloads.front();
    front->client.Poll();
    if (!front->IsDone())
        return;
    CheckETag(*front);
    if (m_Listener != nullptr)
        m_Listener->OnDownloadFinished(front->name, front->etag, front->changed, front->client.GetResponseCode());
    m_Downloads.pop_front();
    NORVA_DELETE(front, kMemCloudService);
    if (!m_Downloads.empty())
        StartFrontDownload();
}

bool CloudService::SaveFile(const std::string& name, const void* data, size_t size)
{
    if (!m_Initialized.load())
        return false;
    RestFileDownloader file;
    if (!file.SetFilePath(AppendPathName(m_ServiceFolder, name)))
        return false;
    const uint64_t written = file.OnReceiveData(data, size);
    file.OnSuccess();
    return written == size;
}

bool CloudService::ReadFile(const std::string& name, std::string& out)
{
    if (!m_Initialized.load())
        return false;
    FileAccessor file;
    if (!file.Open(AppendPathName(m_ServiceFolder, name).c_str(), kFileOpenRead))
        return false;
    const uint64_t size = file.Size();
    if (size == 0)
        return false;
    if (size > kMaxServiceFileSize)
    {
        WarningString("A cloud service file is too large to read");
        return false;
    }
    out.resize(static_cast<size_t>(size));
    uint64_t got = 0;
    const bool ok = file.Read(size, out.data(), &got) && got == size;
    if (!ok)
        out.resize(static_cast<size_t>(got));
    return ok;
}

bool CloudService::ReadFileAsync(const std::string& name)
{
    if (!m_Initialized.load())
        return false;
    CloudReadRequest* request = NORVA_NEW(CloudReadRequest, kMemCloudService)();
    request->name = name;
    request->service = this;
    // The service outlives the job: stopping it runs every queued job first.
    const bool scheduled = m_Scheduler.ScheduleTask([this, request]() {
        if (m_Initialized.load())
        {
            std::string text;
            const bool result = ReadFile(request->name, text);
            std::lock_guard<std::recursive_mutex> guard(m_ListenerLock);
            if (m_Listener != nullptr)
                m_Listener->OnFileRead(*request, text, result);
        }
        if (request->refs.fetch_sub(1) == 1)
        {
            CloudReadRequest* done = request;
            NORVA_DELETE(done, kMemCloudService);
        }
    });
    if (!scheduled)
        NORVA_DELETE(request, kMemCloudService);
    return scheduled;
}

// --- the set of services ---

CloudServiceSet::~CloudServiceSet()
{
    ReleaseAll();
}

CloudService* CloudServiceSet::GetCloudService(int type)
{
    const auto found = m_Services.find(type);
    if (found != m_Services.end())
        return found->second;
    if (type <= kCloudServiceUnknownType || type >= kCloudServiceTypeCount)
        return nullptr;
    CloudService* service = NORVA_NEW(CloudService, kMemCloudService)(static_cast<CloudServiceType>(type), this);
    m_Services[type] = service;
    return service;
}

void CloudServiceSet::Update()
{
    // A copy: an update may drop the service from the list.
    const std::vector<CloudService*> started = m_Started;
    for (CloudService* service : started)
        if (std::find(m_Started.begin(), m_Started.end(), service) != m_Started.end() && service->Update())
            RemoveStarted(service);
}

void CloudServiceSet::ReleaseAll()
{
    std::vector<CloudService*> services;
    for (const auto& entry : m_Services)
        services.push_back(entry.second);
    m_Services.clear();
    m_Started.clear();
    for (CloudService* service : services)
    {
        service->DetachHost();
        service->Release();
    }
    m_Services.clear();
    m_Started.clear();
}

void CloudServiceSet::AddStarted(CloudService* service)
{
    if (std::find(m_Started.begin(), m_Started.end(), service) == m_Started.end())
        m_Started.push_back(service);
}

void CloudServiceSet::RemoveStarted(CloudService* service)
{
    m_Started.erase(std::remove(m_Started.begin(), m_Started.end(), service), m_Started.end());
}

void CloudServiceSet::Forget(CloudService* service)
{
    RemoveStarted(service);
    for (auto it = m_Services.begin(); it != m_Services.end(); ++it)
        if (it->second == service)
        {
            m_Services.erase(it);
            break;
        }
}
} // namespace CloudWebService
} // namespace NorvaEngine

NORVA_IMPLEMENT_OBJECT(CloudWebServicesManager)
NORVA_IMPLEMENT_OBJECT_FACTORY(CloudWebServicesManager)

namespace
{
void CloudWebServicesSlot()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->Update();
    // What the connect client's worker handed to the main thread.
    if (NorvaEngine::Connect::NorvaConnectClient* client = NorvaEngine::Connect::GetNorvaConnectClientPtr())
        client->Update();
}
} // namespace

CloudWebServicesManager* GetCloudWebServicesManagerPtr()
{
    return static_cast<CloudWebServicesManager*>(GetGameManagerPtr(kCloudWebServicesManagerIndex));
}

CloudWebServicesManager::CloudWebServicesManager(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    // Frame begin: finished requests, flush timers and retry waits.
    SetPlayerLoopSlot(8, &CloudWebServicesSlot);
}

CloudWebServicesManager::~CloudWebServicesManager()
{
    ReleaseAll();
}

template<class TransferFunction>
void CloudWebServicesManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

NORVA_IMPLEMENT_TRANSFER(CloudWebServicesManager)
