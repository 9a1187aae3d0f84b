#pragma once
// Sends a service's event blocks to the event endpoints in batches, one
// request at a time: a batch leaves its block only once the server took it,
// failures are retried after the configured waits, old blocks expire, and a
// long run of requests pauses. Its work runs in jobs on the service's worker;
// the request itself is started, polled and answered on the main thread.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/core/threads/Mutex.h"
#include "Runtime/services/EventBlock.h"
#include "Runtime/web/RestClient.h"

namespace NorvaEngine
{
namespace CloudWebService
{
class ICloudJobScheduler;

struct DataDispatcherConfig
{
    // 1 one JSON object, 3 one entry per request to the block's address, others lines.
    int32_t format = 1;
    // Entries per request; 0 is no limit.
    int32_t maxPerRequest = 1;
    // Seconds after which an unsent block is dropped; 0 never.
    int32_t expiry = 2592000;
    // Requests in a row before a pause; 0 never pauses.
    int32_t continuousLimit = 20;
    // Seconds of that pause; 0 none.
    int32_t pause = 60;
    std::string headerKey = "header";
    std::string commonKey = "common";
    std::string eventsKey = "events";
    // Empty until configured: an empty address sends nothing.
    std::string format1Url;
    std::string format2Url;
    std::vector<int32_t> retryDelays;
};

class DataDispatcher : public IDataProducerListener, public IRestDownloaderListener
{
public:
    enum State
    {
        kNotInitialized = 0,
        kRunning = 1,
        kStopped = 3,
    };

    DataDispatcher();
    ~DataDispatcher() override;

    // reportRoot: the folder the delete-failed report names paths relative to.
    bool Init(const std::string& archiveFolder, char* buffer, size_t bufferSize, ICloudJobScheduler* scheduler, RestClient* client,
              const std::string& reportRoot = std::string());
    bool Start(const DataDispatcherConfig& config);
    bool Stop();
    bool Shutdown();
    // The headers every request carries besides the dispatcher's own.
    void SetRequestHeaders(const WWWRestHeaderMap& headers);

    void OnBlockWriting(EventBlock& block) override;
    void OnBlockReady(EventBlock& block) override;
    void OnDownloadEnded() override { OnRequestDone(); }

    // Main thread, once a frame: starts a prepared request, polls the one in
    // flight and fires the retry timer.
    void Update();
    void ResetRetryDelay();
    // Schedules a pass over the archive (the service's Flush).
    void ScheduleSendNextBlock();

    int GetState() const { return m_State.load(); }
    bool IsIdle() const { return m_Idle.load(); }
    int32_t GetPendingDelay() const { return m_Delay.load(); }

private:
    struct PreparedRequest
    {
        std::string url;
        std::string body;
        WWWRestHeaderMap batchHeaders;
    };

    DataDispatcherConfig Config() const;
    bool Running() const { return m_State.load() == kRunning; }
    void OnRequestDone();
    void ArmRetry(const DataDispatcherConfig& config);
    static int32_t RetryDelayAt(const DataDispatcherConfig& config, uint64_t index);

    // Jobs.
    bool SendBlock(EventBlock& block);
    size_t SendBatch(EventBlock& block);
    void SetBatchHeaders();
    void SendRequest();
    void OnRetryTimer();
    void OnBatchSent();
    bool FinishBlock(bool report);
    void ReportDeleteFailed(EventBlock& block);
    void SendNextBlock();
    EventBlock* FindArchivedBlock();

    std::atomic<int> m_State{kNotInitialized};
    mutable Mutex m_ConfigLock;
    DataDispatcherConfig m_Config;
    bool m_Configured = false;
    WWWRestHeaderMap m_ServiceHeaders;

    std::string m_ArchiveFolder;
    std::string m_ReportPath;
    ICloudJobScheduler* m_Scheduler = nullptr;
    char* m_Buffer = nullptr;
    size_t m_BufferSize = 0;
    RestClient* m_Client = nullptr;
    RestDownloader m_Downloader;

    // Worker side.
    std::string m_FolderBeingWritten;
    std::atomic<bool> m_Idle{true};
    size_t m_BatchCount = 0;
    size_t m_BatchFlagged = 0;
    int32_t m_BatchFormat = 1;
    std::string m_BatchUrl;
    uint64_t m_Attempts = 0;
    int32_t m_Continuous = 0;
    int32_t m_Expired = 0;
    std::string m_Body;
    WWWRestHeaderMap m_BatchHeaders;
    std::atomic<EventBlock*> m_Current{nullptr};
    EventBlock m_OwnBlock;
    std::map<std::string, int32_t> m_FailedDeletions;
    bool m_WarnedAboutAddress = false;

    // Shared with the main thread.
    std::atomic<uint64_t> m_RetryIndex{0};
    std::atomic<int64_t> m_RetryStart{0};
    std::atomic<int32_t> m_Delay{0};
    Mutex m_SendLock;
    bool m_SendPrepared = false;
    bool m_SendFailedAtOnce = false;
    PreparedRequest m_Prepared;
    // The body of the request in flight: the client does not copy it.
    std::string m_InFlightBody;
};

// The 128-bit SpookyHash of a body (seeds 0) as 32 lowercase hex digits.
std::string DataBlockId(const std::string& body);
} // namespace CloudWebService
} // namespace NorvaEngine
