#include "Runtime/services/DataDispatcher.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/SpookyHash.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/files/FileUtilities.h"
#include "Runtime/services/CloudClock.h"
#include "Runtime/services/CloudJobScheduler.h"

namespace NorvaEngine
{
namespace CloudWebService
{
namespace
{
// Waits with no configured delays.
constexpr int32_t kDefaultRetryDelay = 60;
// A scan that keeps finding blocks it cannot send stops after this many.
constexpr int kMaxBlocksPerPass = 1 << 20;

std::string DecimalText(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value));
    return text;
}

// The archive's direct subfolders, hidden ones included, files left out.
void ListArchiveFolders(const std::string& archive, std::vector<std::string>& out)
{
    DIR* folder = opendir(GetAbsolutePath(archive).c_str());
    if (folder == nullptr)
        return;
    while (const dirent* entry = readdir(folder))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN)
            isFolder = DirectoryExists(AppendPathName(archive, name));
        if (isFolder)
            out.push_back(name);
    }
    closedir(folder);
}

// The client takes the status from an error text when there is one, and
// "not found" carries no number: the response's own status line then tells.
uint32_t ResponseStatus(RestClient& client)
{
    const uint32_t code = client.GetResponseCode();
    if (code != 0)
        return code;
    const std::string* line = client.GetResponseHeader("STATUS");
    if (line == nullptr)
        return 0;
    const size_t space = line->find(' ');
    return space == std::string::npos ? 0 : static_cast<uint32_t>(std::strtoul(line->c_str() + space + 1, nullptr, 10));
}

template<class F>
void ScheduleOn(ICloudJobScheduler* scheduler, F&& job)
{
    if (scheduler != nullptr)
        scheduler->ScheduleTask(std::forward<F>(job));
}
} // namespace

std::string DataBlockId(const std::string& body)
{
    uint64_t words[2] = {0, 0};
    SpookyHash::Hash128(body.data(), body.size(), &words[0], &words[1]);
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (const uint64_t word : words)
        for (int byte = 0; byte < 8; ++byte)
        {
            const unsigned value = static_cast<unsigned>((word >> (8 * byte)) & 0xFF);
            text += kHex[value >> 4];
            text += kHex[value & 15];
        }
    return text;
}

DataDispatcher::DataDispatcher()
{
    m_Downloader.SetListener(this);
}

DataDispatcher::~DataDispatcher()
{
    if (m_Client != nullptr)
        m_Client->SetDownloader(nullptr);
}

bool DataDispatcher::Init(const std::string& archiveFolder, char* buffer, size_t bufferSize, ICloudJobScheduler* scheduler, RestClient* client,
                          const std::string& reportRoot)
{
    if (m_State.load() != kNotInitialized)
        return false;
    m_ArchiveFolder = archiveFolder;
    m_Buffer = buffer;
    m_BufferSize = bufferSize;
    m_Scheduler = scheduler;
    m_Client = client;
    m_Current.store(nullptr);
    m_Idle.store(true);
    m_OwnBlock.Clear();
    m_OwnBlock.baseFolder = archiveFolder;
    m_FolderBeingWritten.clear();
    // The report names the archive below the data root, never the user's home.
    m_ReportPath = archiveFolder;
    if (!reportRoot.empty() && archiveFolder.compare(0, reportRoot.size(), reportRoot) == 0)
    {
        m_ReportPath = archiveFolder.substr(reportRoot.size());
        while (!m_ReportPath.empty() && m_ReportPath[0] == '/')
            m_ReportPath.erase(0, 1);
    }
    else if (!reportRoot.empty())
        m_ReportPath = GetLastPathNameComponent(archiveFolder);
    if (m_Client != nullptr)
        m_Client->SetDownloader(&m_Downloader);
    m_State.store(kStopped);
    return true;
}

bool DataDispatcher::Start(const DataDispatcherConfig& config)
{
    const int state = m_State.load();
    if (state == kNotInitialized)
        return false;
    {
        Mutex::AutoLock lock(m_ConfigLock);
        m_Config = config;
        m_Configured = true;
    }
    if (state == kRunning)
        return true;
    m_State.store(kRunning);
    if (m_Current.load() == nullptr)
        ScheduleSendNextBlock();
    return true;
}

bool DataDispatcher::Stop()
{
    int expected = kRunning;
    return m_State.compare_exchange_strong(expected, kStopped);
}

bool DataDispatcher::Shutdown()
{
    return m_State.exchange(kNotInitialized) != kNotInitialized;
}

void DataDispatcher::SetRequestHeaders(const WWWRestHeaderMap& headers)
{
    Mutex::AutoLock lock(m_ConfigLock);
    m_ServiceHeaders = headers;
}

DataDispatcherConfig DataDispatcher::Config() const
{
    Mutex::AutoLock lock(m_ConfigLock);
    return m_Config;
}

void DataDispatcher::ScheduleSendNextBlock()
{
    ScheduleOn(m_Scheduler, [this]() { SendNextBlock(); });
}

void DataDispatcher::OnBlockWriting(EventBlock& block)
{
    m_FolderBeingWritten = block.folderName;
}

void DataDispatcher::OnBlockReady(EventBlock& block)
{
    m_FolderBeingWritten.clear();
    if (m_Idle.load())
        SendBlock(block);
}

int32_t DataDispatcher::RetryDelayAt(const DataDispatcherConfig& config, uint64_t index)
{
    if (config.retryDelays.empty())
        return kDefaultRetryDelay;
    const int32_t delay = config.retryDelays[index < config.retryDelays.size() ? index : config.retryDelays.size() - 1];
    // A wait of 0 would never fire: the timer runs only while it is not 0.
    return delay > 0 ? delay : 1;
}

void DataDispatcher::ArmRetry(const DataDispatcherConfig& config)
{
    uint64_t index = m_RetryIndex.load();
    if (index + 1 < config.retryDelays.size())
        m_RetryIndex.store(++index);
    m_RetryStart.store(CloudNowSeconds());
    m_Delay.store(RetryDelayAt(config, index));
}

void DataDispatcher::ResetRetryDelay()
{
    m_RetryIndex.store(0);
    if (m_Delay.load() != 0)
        m_Delay.store(RetryDelayAt(Config(), 0));
}

void DataDispatcher::Update()
{
    if (!Running() || m_Client == nullptr)
        return;
    bool failedAtOnce = false;
    {
        Mutex::AutoLock lock(m_SendLock);
        if (m_SendPrepared)
        {
            m_SendPrepared = false;
            failedAtOnce = m_SendFailedAtOnce;
            m_SendFailedAtOnce = false;
            if (!failedAtOnce)
            {
                WWWRestHeaderMap& headers = m_Client->GetRequestHeaders();
                {
                    Mutex::AutoLock configLock(m_ConfigLock);
                    headers = m_ServiceHeaders;
                }
                // Set on every request, so a second Configure cannot lose them.
                headers["Accept"] = "*/*";
                headers["Content-Type"] = "application/json";
                for (const auto& header : m_Prepared.batchHeaders)
                    headers[header.first] = header.second;
                m_InFlightBody.swap(m_Prepared.body);
                m_Client->SetUrl(m_Prepared.url);
                m_Client->SetPostData(m_InFlightBody.data(), static_cast<uint32_t>(m_InFlightBody.size()));
                failedAtOnce = !m_Client->Post();
            }
        }
    }
    if (failedAtOnce)
        ArmRetry(Config());
    else if (m_Client->IsReady())
        m_Client->Poll();
    const int32_t delay = m_Delay.load();
    if (delay != 0 && CloudNowSeconds() - m_RetryStart.load() >= delay)
    {
        m_Delay.store(0);
        ScheduleOn(m_Scheduler, [this]() { OnRetryTimer(); });
    }
}

void DataDispatcher::OnRequestDone()
{
    if (!Running())
        return;
    const uint32_t code = ResponseStatus(*m_Client);
    if (m_Downloader.IsFailed() && !(code >= 400 && code <= 499))
    {
        ArmRetry(Config());
        return;
    }
    m_Delay.store(0);
    m_RetryIndex.store(0);
    ScheduleOn(m_Scheduler, [this]() { OnBatchSent(); });
}

bool DataDispatcher::SendBlock(EventBlock& block)
{
    if (!Running())
        return false;
    m_Idle.store(false);
    block.inUse = true;
    block.held = true;
    m_Current.store(&block);
    if (SendBatch(block) != 0)
        return true;
    if (!block.folderName.empty() && !block.DeleteFolder(block.folderName))
        m_FailedDeletions[block.folderName] = 1;
    block.Clear();
    m_Current.store(nullptr);
    m_Idle.store(true);
    return false;
}

size_t DataDispatcher::SendBatch(EventBlock& block)
{
    const DataDispatcherConfig config = Config();
    size_t count = block.entries.size();
    if (config.maxPerRequest > 0 && static_cast<size_t>(config.maxPerRequest) < count)
        count = static_cast<size_t>(config.maxPerRequest);
    if (count == 0)
        return 0;
    m_BatchFormat = block.descriptor.empty() ? config.format : std::atoi(block.descriptor.c_str());
    if (m_BatchFormat == 3)
    {
        const size_t bar = block.descriptor.find('|');
        m_BatchUrl = (bar != std::string::npos && bar + 1 < block.descriptor.size()) ? block.descriptor.substr(bar + 1) : block.descriptor;
        m_Body = block.entries.front()->text;
        m_BatchFlagged = (block.entries.front()->flags & kEventEntryCloseBlock) != 0 ? 1 : 0;
        count = 1;
    }
    else if (m_BatchFormat == 1)
        m_BatchFlagged = block.WriteJsonBody(m_Body, count, config.headerKey, config.eventsKey);
    else
        m_BatchFlagged = block.WriteLineBody(m_Body, count, config.commonKey);
    m_BatchCount = count;
    SetBatchHeaders();
    ++m_Continuous;
    if (config.continuousLimit != 0 && m_Continuous > config.continuousLimit && config.pause != 0)
    {
        m_RetryStart.store(CloudNowSeconds());
        m_Continuous = 1;
        m_Delay.store(config.pause);
        return count;
    }
    SendRequest();
    return count;
}

void DataDispatcher::SetBatchHeaders()
{
    m_Attempts = 0;
    m_BatchHeaders.clear();
    m_BatchHeaders["event_count"] = DecimalText(m_BatchCount);
    m_BatchHeaders["data_block_id"] = DataBlockId(m_Body);
    m_BatchHeaders["expired_session_dropped"] = DecimalText(static_cast<uint64_t>(m_Expired < 0 ? 0 : m_Expired));
    m_Expired = 0;
}

void DataDispatcher::SendRequest()
{
    ++m_Attempts;
    m_BatchHeaders["data_retry_count"] = DecimalText(m_Attempts);
    m_BatchHeaders["continuous_request"] = DecimalText(static_cast<uint64_t>(m_Continuous < 0 ? 0 : m_Continuous));
    const DataDispatcherConfig config = Config();
    // Formats 1 and 2 go to the address configured now, so a new
    // configuration reaches a batch that is waiting to be retried.
    const std::string url = m_BatchFormat == 3 ? m_BatchUrl : (m_BatchFormat == 1 ? config.format1Url : config.format2Url);
    const bool allowed = IsAllowedServiceUrl(url);
    if (!allowed && !url.empty() && !m_WarnedAboutAddress)
    {
        m_WarnedAboutAddress = true;
        WarningString("The event endpoint is neither https nor on this machine: events are kept until a usable one is configured");
    }
    Mutex::AutoLock lock(m_SendLock);
    m_Prepared.url = url;
    m_Prepared.body = m_Body;
    m_Prepared.batchHeaders = m_BatchHeaders;
    // Without a usable address nothing is sent: the batch waits as after a
    // failed attempt.
    m_SendFailedAtOnce = !allowed;
    m_SendPrepared = true;
}

void DataDispatcher::OnRetryTimer()
{
    EventBlock* block = m_Current.load();
    if (!Running() || block == nullptr)
        return;
    const DataDispatcherConfig config = Config();
    const int64_t now = CloudNowSeconds();
    const int64_t created = block->created;
    if (config.expiry != 0 && created >= 1 && created <= now && now - created >= config.expiry)
    {
        ++m_Expired;
        if (FinishBlock(true))
            SendNextBlock();
        return;
    }
    SendRequest();
}

void DataDispatcher::OnBatchSent()
{
    EventBlock* block = m_Current.load();
    if (block == nullptr)
    {
        if (Running())
            SendNextBlock();
        return;
    }
    block->RemoveFirst(m_BatchCount);
    if (!Running())
    {
        if (block->dirty)
        {
            if (block->entries.empty())
                block->DeleteFolder(block->folderName);
            else
                block->Save();
        }
        block->Clear();
        m_Current.store(nullptr);
        m_Idle.store(true);
        return;
    }
    if (SendBatch(*block) != 0)
        return;
    if (!FinishBlock(true))
        return;
    SendNextBlock();
}

bool DataDispatcher::FinishBlock(bool report)
{
    EventBlock* block = m_Current.load();
    if (block == nullptr)
        return true;
    const bool deleted = block->folderName.empty() || block->DeleteFolder(block->folderName);
    if (!deleted && report)
    {
        block->WriteDeleteMarker(block->folderName);
        ReportDeleteFailed(*block);
        return false;
    }
    block->Clear();
    m_Current.store(nullptr);
    m_Idle.store(true);
    return true;
}

void DataDispatcher::ReportDeleteFailed(EventBlock& block)
{
    const DataDispatcherConfig config = Config();
    m_FailedDeletions[block.folderName] = 1;
    block.WriteDeleteFailedBody(m_Body, m_ReportPath, config.headerKey, config.eventsKey);
    m_BatchCount = 1;
    block.Clear();
    m_Current.store(nullptr);
    m_Idle.store(true);
    SetBatchHeaders();
    SendRequest();
}

void DataDispatcher::SendNextBlock()
{
    for (int passes = 0; m_Current.load() == nullptr && Running() && passes < kMaxBlocksPerPass; ++passes)
    {
        EventBlock* block = FindArchivedBlock();
        if (block == nullptr)
            break;
        SendBlock(*block);
    }
    // A block whose batch is still on its way keeps the dispatcher busy even
    // when it was stopped meanwhile: calling it idle would let the next ready
    // block take its place, and the answer then counted against that block.
    if (m_Current.load() == nullptr)
    {
        m_Idle.store(true);
        m_Continuous = 0;
    }
}

EventBlock* DataDispatcher::FindArchivedBlock()
{
    const int64_t now = CloudNowSeconds();
    const int32_t expiry = Config().expiry;
    std::vector<std::string> names;
    ListArchiveFolders(m_ArchiveFolder, names);
    bool listedTwice = false;
    // The second listing repeats the first: a folder is looked at once per
    // scan, so an expired one is counted once.
    std::unordered_set<std::string> seen;
    for (size_t i = 0; Running(); ++i)
    {
        if (i == names.size())
        {
            if (listedTwice)
                break;
            listedTwice = true;
            ListArchiveFolders(m_ArchiveFolder, names);
            i = 0;
            if (names.empty())
                break;
        }
        const std::string& name = names[i];
        if (name == m_FolderBeingWritten)
            return nullptr;
        if (!seen.insert(name).second)
            continue;
        const auto failed = m_FailedDeletions.find(name);
        bool drop = failed != m_FailedDeletions.end();
        if (!drop)
        {
            const uint64_t seconds = ParseBlockId(name) / 100000u;
            if (expiry != 0 && seconds >= 1 && static_cast<int64_t>(seconds) <= now && now - static_cast<int64_t>(seconds) >= expiry)
            {
                ++m_Expired;
                drop = true;
            }
            else
            {
                m_OwnBlock.Clear();
                if (!m_OwnBlock.HasDeleteMarker(name) && m_OwnBlock.Load(name, m_Buffer, m_BufferSize))
                    return &m_OwnBlock;
                drop = true;
            }
        }
        if (drop)
        {
            if (m_OwnBlock.DeleteFolder(name))
            {
                if (failed != m_FailedDeletions.end())
                    m_FailedDeletions.erase(failed);
            }
            else if (failed == m_FailedDeletions.end())
                m_FailedDeletions[name] = 1;
            else
                ++failed->second;
        }
    }
    m_OwnBlock.Clear();
    return nullptr;
}
} // namespace CloudWebService
} // namespace NorvaEngine
