#pragma once
// An event for the maker's services, the queued record of its JSON text,
// and the request bodies that batches of those texts travel in.
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

class JsonWriteTransfer;

namespace NorvaEngine
{
namespace CloudWebService
{
class DataProducer;

class CloudServiceEvent
{
public:
    CloudServiceEvent(std::string name, uint32_t flags) : m_Name(std::move(name)), m_Flags(flags) {}
    virtual ~CloudServiceEvent() = default;
    CloudServiceEvent(const CloudServiceEvent&) = delete;
    CloudServiceEvent& operator=(const CloudServiceEvent&) = delete;

    // The compact JSON text: {"type":"<prefix>.<name>.v<version>","msg":{"ts":...}}
    // with a version, {"type":"<name>","ts":...} with version 0.
    void Write(std::string& out, uint32_t version, const char* prefix = nullptr);
    // "ts" first; subclasses write theirs after calling this.
    virtual void WriteFields(JsonWriteTransfer& transfer);

    const std::string& GetName() const { return m_Name; }
    uint32_t GetFlags() const { return m_Flags; }
    int64_t GetTimestamp() const { return m_Timestamp; }
    void SetTimestamp(int64_t milliseconds) { m_Timestamp = milliseconds; }

private:
    std::string m_Name;
    uint32_t m_Flags;
    int64_t m_Timestamp = 0;
};

// Flag bits of an entry.
enum EventEntryFlags : uint32_t
{
    // Its block closes right after it, so it goes out with the next request.
    kEventEntryCloseBlock = 1,
    // Its block is written to disk right after it was added.
    kEventEntrySaveBlock = 2,
};

// One queued event: its JSON text, shared by the producer's job, the block
// and the dispatcher through an atomic count. Made with one reference.
struct EventEntry
{
    static EventEntry* Create(std::string text, uint32_t flags = 0, int32_t kind = 0, std::string url = std::string());
    void AddRef() { refs.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    std::string text;
    // The address of an entry of kind 3.
    std::string url;
    uint32_t flags = 0;
    DataProducer* producer = nullptr;
    // 0 and 1 the configured format, 2 lines, 3 alone to url.
    int32_t kind = 0;
    std::atomic<int32_t> refs{1};
};

using EventEntryList = std::deque<EventEntry*>;

// Bodies of the first count entries (entries with an empty text are left
// out); each answers how many of those entries carry kEventEntryCloseBlock.
size_t WriteJsonBody(std::string& out, const std::string& header, const EventEntryList& entries, size_t count, const std::string& headerKey,
                     const std::string& eventsKey);
size_t WriteLineBody(std::string& out, const std::string& header, const EventEntryList& entries, size_t count, const std::string& commonKey);

// The "delete_failed" error event in the form-1 body, for a block folder
// that stayed behind after it was sent. path and folder are escaped.
struct DeleteFailedReport
{
    std::string path;
    std::string folder;
    bool eDeleted = false;
    bool eLocked = false;
    bool sDeleted = false;
    bool sLocked = false;
};
void WriteDeleteFailedBody(std::string& out, const std::string& header, const std::string& headerKey, const std::string& eventsKey,
                           const DeleteFailedReport& report);

// A JSON string literal of text: quotes, reverse solidi and control bytes escaped.
void AppendJsonEscaped(std::string& out, const std::string& text);

// Service addresses: https anywhere, plain http only to this machine.
bool IsAllowedServiceUrl(const std::string& url);
// Application identifiers name folders: letters, digits, '.', '_' and '-',
// no "..", 1 to 128 of them.
bool IsValidServiceIdentifier(const std::string& identifier);
} // namespace CloudWebService
} // namespace NorvaEngine
