#pragma once
// Event blocks and the producer that fills them. A block collects the
// session's events and is the unit of storage and of sending: it can be
// written to its own folder under the service's "ArchivedEvents", so that its
// events survive a quit, and once closed it goes to the dispatcher. All of it
// runs in jobs on the service's worker, except Start, Pause, Stop and the
// per-frame flush check, which the main thread calls.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/core/threads/Mutex.h"
#include "Runtime/services/CloudServiceEvent.h"

namespace NorvaEngine
{
namespace CloudWebService
{
class ICloudJobScheduler;
class EventBlock;

class IDataProducerListener
{
public:
    // The block's folder is being filled: it must not be taken from the archive.
    virtual void OnBlockWriting(EventBlock& block) = 0;
    // A closed block; taking it means marking it in use and held.
    virtual void OnBlockReady(EventBlock& block) = 0;
    virtual ~IDataProducerListener() = default;
};

class EventBlock
{
public:
    EventBlock() = default;
    ~EventBlock() { Clear(); }
    EventBlock(const EventBlock&) = delete;
    EventBlock& operator=(const EventBlock&) = delete;

    bool AddEvent(EventEntry* entry);
    void RemoveFirst(size_t count);
    // Everything but the base folder, the slot and the producer.
    void Clear();
    // Writes "e", "s" and, when there is one, "g"; each file goes to a
    // temporary name first and replaces the old one only when written whole.
    // False (and still dirty) when neither "e" nor "s" could be written.
    bool Save();
    bool Load(const std::string& folderName, char* buffer, size_t bufferSize);
    bool DeleteFolder(const std::string& folderName);
    bool HasDeleteMarker(const std::string& folderName) const;
    void WriteDeleteMarker(const std::string& folderName);

    size_t WriteJsonBody(std::string& out, size_t count, const std::string& headerKey, const std::string& eventsKey) const;
    size_t WriteLineBody(std::string& out, size_t count, const std::string& commonKey) const;
    // path: the archive folder as the report names it.
    void WriteDeleteFailedBody(std::string& out, const std::string& path, const std::string& headerKey, const std::string& eventsKey) const;

    std::string baseFolder;
    std::string folderName;
    std::string descriptor;
    std::string header;
    EventEntryList entries;
    size_t flagged = 0;
    bool inUse = false;
    bool dirty = false;
    bool held = false;
    // Read and written by the main thread's flush check as well.
    std::atomic<bool> timerArmed{false};
    std::atomic<bool> flushRequested{false};
    uint64_t blockId = 0;
    uint16_t slot = 0;
    uint32_t created = 0;
    uint16_t sequence = 0;
    class DataProducer* producer = nullptr;

    // Why the last DeleteFolder failed.
    bool folderLocked = false;
    bool eDeleted = false;
    bool eLocked = false;
    bool sDeleted = false;
    bool sLocked = false;

private:
    void AssignId();
    std::string FolderPath(const std::string& name) const;
};

// Biggest "e" a load reads; blocks are a few hundred events.
constexpr uint64_t kMaxEventFileSize = 16u * 1024u * 1024u;

// The folder name of a block: "%llu.%08x" from its id and its header's hash.
std::string MakeBlockFolderName(uint64_t blockId, const std::string& header);
// The leading decimal digits of a folder name, saturated at 2^64 - 1.
uint64_t ParseBlockId(const std::string& folderName);
// Tests: a block folder whose path this answers false for cannot be deleted
// (null deletes as usual).
using CloudFolderDeleteFilter = bool (*)(const std::string& path);
void SetCloudFolderDeleteFilterForTests(CloudFolderDeleteFilter filter);

class DataProducer
{
public:
    enum State
    {
        kNotInitialized = 0,
        kRunning = 1,
        kPaused = 2,
        kStopped = 3,
    };
    static constexpr int kNoBlock = 4;
    static constexpr int kBlockCount = 4;

    bool Init(const std::string& archiveFolder, ICloudJobScheduler* scheduler);
    bool Start(const std::string& header, int32_t blockLimit, int32_t flushInterval);
    bool Pause(bool close);
    bool FlushCurrentBlock();
    bool Stop();
    bool Shutdown();
    bool QueueEvent(EventEntry* entry);
    void UpdateFlushTimer();
    void SetListener(IDataProducerListener* listener) { m_Listener = listener; }

    int GetState() const { return m_State.load(); }
    int GetCurrent() const { return m_Current.load(); }
    int GetPending() const { return m_Pending.load(); }
    EventBlock& GetBlock(int slot) { return m_Blocks[slot]; }

    // Job side, public for the tests that drive them on one thread.
    bool AddEvent(EventEntry* entry);
    void CloseBlock(EventBlock& block);

private:
    // Events queued one after another, with no other job of the worker
    // between them, share one job that adds them in queue order.
    typedef std::vector<EventEntry*> QueuedEvents;
    void AddQueuedEvents(QueuedEvents* events);
    bool ReserveBlock();
    void ScheduleCloseCurrent();

    std::atomic<int> m_State{kNotInitialized};
    std::atomic<int32_t> m_BlockLimit{0};
    std::atomic<int32_t> m_FlushInterval{0};
    std::string m_Header;
    Mutex m_Mutex;
    ICloudJobScheduler* m_Scheduler = nullptr;
    IDataProducerListener* m_Listener = nullptr;
    EventBlock m_Blocks[kBlockCount];
    std::atomic<int> m_Current{kNoBlock};
    std::atomic<int> m_Pending{0};
    Mutex m_QueueLock;
    // The events of the newest event job while it can take more: until it
    // starts, and while it is the last job scheduled (the scheduler's count
    // is still the ticket).
    QueuedEvents* m_OpenEvents = nullptr;
    uint64_t m_OpenEventsTicket = 0;
    std::atomic<int> m_TimerArmed{0};
    std::atomic<uint64_t> m_TimerMarker{0};
    uint64_t m_SeenMarker = 0;
    int64_t m_TimerStart = 0;
};
} // namespace CloudWebService
} // namespace NorvaEngine
