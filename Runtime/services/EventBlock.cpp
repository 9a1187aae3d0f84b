#include "Runtime/services/EventBlock.h"

#include <cstdio>
#include <limits>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/math/SpookyHash.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/FileEntry.h"
#include "Runtime/files/FileTypes.h"
#include "Runtime/files/FileUtilities.h"
#include "Runtime/services/CloudClock.h"
#include "Runtime/services/CloudJobScheduler.h"

namespace NorvaEngine
{
namespace CloudWebService
{
namespace
{
// Ids of every block of the process; wraps at 65536.
std::atomic<uint16_t> s_BlockSequence{0};

std::atomic<CloudFolderDeleteFilter> s_DeleteFilter{nullptr};

constexpr uint64_t kMaxHeaderFileSize = 1024u * 1024u;
constexpr uint64_t kMaxDescriptorFileSize = 4096u;

// A folder name the archive can hold: no separators, not "." or "..".
bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// A file that may replace an old one is written under a temporary name and
// moved over it only when every byte arrived, so a failed write never costs
// the old content. In a folder this save has just made there is nothing to
// replace: the file is written in place (a half one is removed again).
bool WriteWholeFile(const std::string& path, const std::string& content, bool replacing = true)
{
    const std::string target = replacing ? path + ".tmp" : path;
    bool ok = false;
    {
        FileAccessor file;
        ok = file.Open(target.c_str(), kFileOpenWrite);
        uint64_t written = 0;
        if (ok && !content.empty())
            ok = file.Write(content.size(), content.data(), &written) && written == content.size();
        if (file.isOpen && !file.Close())
            ok = false;
    }
    if (ok)
    {
        SetFileFlags(target, kFileFlagAlwaysSetWithOthers | kFileFlagDontBackup, kFileFlagAlwaysSetWithOthers | kFileFlagDontBackup);
        if (replacing)
            ok = std::rename(GetAbsolutePath(target).c_str(), GetAbsolutePath(path).c_str()) == 0;
    }
    if (!ok)
        DeleteIfExists(target, false);
    return ok;
}

// The whole file when it holds 1 to maxSize bytes.
bool ReadWholeFile(const std::string& path, std::string& out, uint64_t maxSize)
{
    out.clear();
    FileAccessor file;
    if (!file.Open(path.c_str(), kFileOpenRead))
        return false;
    const uint64_t size = file.Size();
    if (size == 0 || size > maxSize)
        return false;
    out.resize(static_cast<size_t>(size));
    uint64_t got = 0;
    if (!file.Read(size, out.data(), &got) || got != size)
    {
        out.clear();
        return false;
    }
    return true;
}

// "(%u)" at the start of a line: the flags and where the text begins.
bool ParseFlagPrefix(const std::string& line, uint32_t& flags, size_t& textStart)
{
    if (line.size() < 2 || line[0] != '(' || line.find(')', 1) == std::string::npos)
        return false;
    uint64_t value = 0;
    size_t i = 1;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
    {
        value = value * 10 + static_cast<uint64_t>(line[i] - '0');
        if (value > std::numeric_limits<uint32_t>::max())
            return false;
    }
    if (i == 1)
        return false;
    flags = static_cast<uint32_t>(value);
    textStart = line.find(')', 1) + 1;
    return true;
}

void AddLoadedLine(EventEntryList& entries, const std::string& line, size_t& flagged)
{
    if (line.empty())
        return;
    uint32_t flags = 0;
    size_t textStart = 0;
    EventEntry* entry = ParseFlagPrefix(line, flags, textStart) ? EventEntry::Create(line.substr(textStart), flags) : EventEntry::Create(line);
    if ((entry->flags & kEventEntryCloseBlock) != 0)
        ++flagged;
    entries.push_back(entry);
}
} // namespace

std::string MakeBlockFolderName(uint64_t blockId, const std::string& header)
{
    uint64_t first = 0x12345678;
    uint64_t second = 0x12345678;
    SpookyHash::Hash128(header.data(), header.size(), &first, &second);
    char name[48];
    std::snprintf(name, sizeof(name), "%llu.%08x", static_cast<unsigned long long>(blockId), static_cast<unsigned>(first & 0xFFFFFFFFu));
    return name;
}

void SetCloudFolderDeleteFilterForTests(CloudFolderDeleteFilter filter)
{
    s_DeleteFilter.store(filter);
}

uint64_t ParseBlockId(const std::string& folderName)
{
    uint64_t value = 0;
    for (const char c : folderName)
    {
        if (c < '0' || c > '9')
            break;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return std::numeric_limits<uint64_t>::max();
        value = value * 10 + digit;
    }
    return value;
}

void EventBlock::AssignId()
{
    const int64_t now = CloudNowSeconds();
    created = now < 0 ? 0u : (now > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(now));
    sequence = s_BlockSequence.fetch_add(1);
    blockId = static_cast<uint64_t>(created) * 100000u + sequence;
}

bool EventBlock::AddEvent(EventEntry* entry)
{
    entry->AddRef();
    entries.push_back(entry);
    if ((entry->flags & kEventEntryCloseBlock) != 0)
        ++flagged;
    if (blockId == 0)
        AssignId();
    dirty = true;
    return true;
}

void EventBlock::RemoveFirst(size_t count)
{
    if (entries.empty())
        return;
    for (size_t i = 0; i < count && !entries.empty(); ++i)
    {
        EventEntry* entry = entries.front();
        entries.pop_front();
        if ((entry->flags & kEventEntryCloseBlock) != 0 && flagged > 0)
            --flagged;
        entry->Release();
    }
    dirty = true;
}

void EventBlock::Clear()
{
    for (EventEntry* entry : entries)
        entry->Release();
    entries.clear();
    flagged = 0;
    folderName.clear();
    header.clear();
    descriptor.clear();
    held = false;
    dirty = false;
    inUse = false;
    timerArmed = false;
    flushRequested = false;
    blockId = 0;
    created = 0;
    sequence = 0;
}

std::string EventBlock::FolderPath(const std::string& name) const
{
    return AppendPathName(baseFolder, name);
}

bool EventBlock::Save()
{
    if (folderName.empty())
    {
        if (blockId == 0)
            AssignId();
        folderName = MakeBlockFolderName(blockId, header);
    }
    const std::string path = FolderPath(folderName);
    // A block's folder is new at its first save: it is made at once, and the
    // path is asked whether it holds the folder already only when that fails.
    bool replacing = false;
    FileEntry folder(GetAbsolutePath(path).c_str());
    if (!folder.CreateDirectory())
    {
        if (folder.IsExistingDirectory())
            replacing = true;
        else if (!CreateDirectory(path))
            return false;
    }
    std::string lines;
    for (const EventEntry* entry : entries)
    {
        if (entry->flags != 0)
        {
            char prefix[16];
            std::snprintf(prefix, sizeof(prefix), "(%u)", entry->flags);
            lines += prefix;
        }
        lines += entry->text;
        lines += '\n';
    }
    const bool eWritten = WriteWholeFile(AppendPathName(path, "e"), lines, replacing) && !entries.empty();
    const bool sWritten = WriteWholeFile(AppendPathName(path, "s"), header, replacing);
    if (!descriptor.empty())
        WriteWholeFile(AppendPathName(path, "g"), descriptor, replacing);
    if (!eWritten && !sWritten)
    {
        WarningString("An event block could not be written to the archive; it is kept in memory and saved again later");
        return false;
    }
    dirty = false;
    return true;
}

bool EventBlock::Load(const std::string& name, char* buffer, size_t bufferSize)
{
    for (EventEntry* entry : entries)
        entry->Release();
    entries.clear();
    flagged = 0;
    if (!IsPlainName(name) || buffer == nullptr || bufferSize == 0)
        return false;
    blockId = ParseBlockId(name);
    const uint64_t seconds = blockId / 100000u;
    created = seconds > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(seconds);
    sequence = static_cast<uint16_t>(blockId % 100000u);
    folderName = name;
    const std::string path = FolderPath(name);

    bool eLoaded = false;
    FileAccessor file;
    if (file.Open(AppendPathName(path, "e").c_str(), kFileOpenRead))
    {
        const uint64_t size = file.Size();
        if (size > kMaxEventFileSize)
            WarningString("An archived event block is too large to load; it is dropped");
        else if (size > 0)
        {
            std::string line;
            uint64_t total = 0;
            while (total < size)
            {
                uint64_t got = 0;
                const uint64_t wanted = size - total < bufferSize ? size - total : bufferSize;
                if (!file.Read(wanted, buffer, &got) || got == 0)
                    break;
                total += got;
                uint64_t start = 0;
                for (uint64_t i = 0; i < got; ++i)
                    if (buffer[i] == '\n')
                    {
                        line.append(buffer + start, static_cast<size_t>(i - start));
                        AddLoadedLine(entries, line, flagged);
                        line.clear();
                        start = i + 1;
                    }
                line.append(buffer + start, static_cast<size_t>(got - start));
            }
            // A last line without its line feed was cut off: it is not taken.
            eLoaded = total == size;
        }
        file.Close();
    }
    const bool sLoaded = ReadWholeFile(AppendPathName(path, "s"), header, kMaxHeaderFileSize);
    if (!sLoaded)
        header.clear();
    ReadWholeFile(AppendPathName(path, "g"), descriptor, kMaxDescriptorFileSize);
    // The archive names no addresses: only the plain and the line format
    // are taken from disk.
    if (!descriptor.empty() && descriptor != "2")
    {
        WarningString("An archived event block names an unknown request format; it is sent in the configured one");
        descriptor.clear();
    }
    if (!eLoaded && !sLoaded)
        return false;
    dirty = false;
    return true;
}

bool EventBlock::DeleteFolder(const std::string& name)
{
    folderLocked = eDeleted = eLocked = sDeleted = sLocked = false;
    if (!IsPlainName(name))
        return false;
    const std::string path = FolderPath(name);
    auto attempt = [&path]() {
        const CloudFolderDeleteFilter filter = s_DeleteFilter.load();
        if (filter == nullptr || filter(path))
            DeleteIfExists(path, true);
        return !DirectoryExists(path);
    };
    if (attempt() || attempt())
        return true;
    if (DirectoryExists(path))
    {
        folderLocked = IsFileLocked(GetAbsolutePath(path).c_str());
        auto diagnose = [&path](const char* file, bool& deleted, bool& locked) {
            const std::string filePath = AppendPathName(path, file);
            const CloudFolderDeleteFilter filter = s_DeleteFilter.load();
            if (!FileExists(filePath) || ((filter == nullptr || filter(path)) && DeletePath(filePath)))
            {
                deleted = true;
                return;
            }
            locked = IsFileLocked(GetAbsolutePath(filePath).c_str());
            FileAccessor accessor;
            if (accessor.Open(filePath.c_str(), kFileOpenReadWrite))
            {
                uint64_t written = 0;
                accessor.WriteAt(0, 1, "\n", &written);
                accessor.Close();
            }
            deleted = (filter == nullptr || filter(path)) && DeletePath(filePath);
        };
        diagnose("e", eDeleted, eLocked);
        diagnose("s", sDeleted, sLocked);
    }
    return attempt();
}

bool EventBlock::HasDeleteMarker(const std::string& name) const
{
    return IsPlainName(name) && FileExists(AppendPathName(FolderPath(name), "d"));
}

void EventBlock::WriteDeleteMarker(const std::string& name)
{
    if (IsPlainName(name))
        WriteWholeFile(AppendPathName(FolderPath(name), "d"), std::string());
}

size_t EventBlock::WriteJsonBody(std::string& out, size_t count, const std::string& headerKey, const std::string& eventsKey) const
{
    return CloudWebService::WriteJsonBody(out, header, entries, count, headerKey, eventsKey);
}

size_t EventBlock::WriteLineBody(std::string& out, size_t count, const std::string& commonKey) const
{
    return CloudWebService::WriteLineBody(out, header, entries, count, commonKey);
}

void EventBlock::WriteDeleteFailedBody(std::string& out, const std::string& path, const std::string& headerKey, const std::string& eventsKey) const
{
    DeleteFailedReport report;
    report.path = path;
    report.folder = folderName;
    report.eDeleted = eDeleted;
    report.eLocked = eLocked;
    report.sDeleted = sDeleted;
    report.sLocked = sLocked;
    CloudWebService::WriteDeleteFailedBody(out, header, headerKey, eventsKey, report);
}

// --- the producer ---

bool DataProducer::Init(const std::string& archiveFolder, ICloudJobScheduler* scheduler)
{
    if (m_State.load() != kNotInitialized)
        return false;
    m_Scheduler = scheduler;
    m_Current.store(kNoBlock);
    for (int i = 0; i < kBlockCount; ++i)
    {
        m_Blocks[i].Clear();
        m_Blocks[i].slot = static_cast<uint16_t>(i);
        m_Blocks[i].producer = this;
        m_Blocks[i].baseFolder = archiveFolder;
    }
    m_State.store(kStopped);
    return true;
}

bool DataProducer::Start(const std::string& header, int32_t blockLimit, int32_t flushInterval)
{
    const int state = m_State.load();
    if (state == kNotInitialized)
        return false;
    if (state == kRunning)
        return true;
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Header = header;
    }
    m_BlockLimit.store(blockLimit);
    m_FlushInterval.store(flushInterval);
    m_TimerArmed.store(0);
    m_TimerMarker.store(0);
    m_SeenMarker = 0;
    m_State.store(kRunning);
    return true;
}

bool DataProducer::Pause(bool close)
{
    int expected = kRunning;
    if (!m_State.compare_exchange_strong(expected, kPaused))
        return false;
    if (close)
        ScheduleCloseCurrent();
    return true;
}

bool DataProducer::FlushCurrentBlock()
{
    if (m_State.load() == kNotInitialized)
        return false;
    ScheduleCloseCurrent();
    return true;
}

bool DataProducer::Stop()
{
    const int state = m_State.load();
    if (state != kRunning && state != kPaused)
        return false;
    m_State.store(kStopped);
    m_TimerArmed.store(0);
    // The block is closed on the worker, behind the events still queued,
    // never under their feet on this thread.
    ScheduleCloseCurrent();
    return true;
}

bool DataProducer::Shutdown()
{
    return m_State.exchange(kNotInitialized) != kNotInitialized;
}

void DataProducer::ScheduleCloseCurrent()
{
    if (m_Scheduler == nullptr)
        return;
    m_Scheduler->ScheduleTask([this]() {
        const int current = m_Current.load();
        if (current == kNoBlock)
            return;
        m_TimerArmed.store(0);
        CloseBlock(m_Blocks[current]);
    });
}

bool DataProducer::QueueEvent(EventEntry* entry)
{
    const int state = m_State.load();
    if (entry == nullptr || (state != kRunning && state != kPaused) || m_Scheduler == nullptr)
        return false;
    m_Pending.fetch_add(1);
    entry->producer = this;
    entry->AddRef();
    Mutex::AutoLock lock(m_QueueLock);
    // A burst of events costs one hand-over to the worker, not one each; an
    // event never passes a job scheduled before it.
    if (m_OpenEvents != nullptr && m_Scheduler->GetScheduledJobCount() == m_OpenEventsTicket)
    {
        m_OpenEvents->push_back(entry);
        return true;
    }
    QueuedEvents* events = NORVA_NEW(QueuedEvents, kMemCloudService)();
    events->push_back(entry);
    // Read before: a job another thread schedules meanwhile moves the count
    // past the ticket, and the next event starts a job of its own.
    const uint64_t before = m_Scheduler->GetScheduledJobCount();
    if (!m_Scheduler->ScheduleTask([this, events]() { AddQueuedEvents(events); }))
    {
        NORVA_DELETE(events, kMemCloudService);
        entry->Release();
        m_Pending.fetch_sub(1);
        return false;
    }
    m_OpenEvents = events;
    m_OpenEventsTicket = before + 1;
    return true;
}

void DataProducer::AddQueuedEvents(QueuedEvents* events)
{
    {
        Mutex::AutoLock lock(m_QueueLock);
        if (m_OpenEvents == events)
            m_OpenEvents = nullptr;
    }
    for (EventEntry* entry : *events)
    {
        AddEvent(entry);
        entry->Release();
        m_Pending.fetch_sub(1);
    }
    NORVA_DELETE(events, kMemCloudService);
}

bool DataProducer::ReserveBlock()
{
    Mutex::AutoLock lock(m_Mutex);
    for (int i = 0; i < kBlockCount; ++i)
    {
        EventBlock& block = m_Blocks[i];
        if (block.inUse)
            continue;
        block.inUse = true;
        block.header = m_Header;
        m_Current.store(i);
        return true;
    }
    m_Current.store(kNoBlock);
    return false;
}

bool DataProducer::AddEvent(EventEntry* entry)
{
    if (m_Current.load() == kNoBlock && !ReserveBlock())
        return false;
    std::string descriptor;
    if (entry->kind == 2)
        descriptor = "2";
    else if (entry->kind == 3)
    {
        char prefix[16];
        std::snprintf(prefix, sizeof(prefix), "%u|", 3u);
        descriptor = prefix + entry->url;
    }
    EventBlock* block = &m_Blocks[m_Current.load()];
    if (!descriptor.empty() || !block->descriptor.empty())
    {
        if (block->entries.empty())
            block->descriptor = descriptor;
        else if (descriptor != block->descriptor || entry->kind == 3)
        {
            m_TimerArmed.store(0);
            CloseBlock(*block);
            if (!ReserveBlock())
                return false;
            block = &m_Blocks[m_Current.load()];
            block->descriptor = descriptor;
        }
    }
    block->AddEvent(entry);
    // Compared unsigned: a negative limit never fills a block, 0 fills each.
    bool full = static_cast<uint32_t>(block->entries.size()) >= static_cast<uint32_t>(m_BlockLimit.load());
    const int state = m_State.load();
    if (state == kRunning || state == kPaused)
    {
        if ((entry->flags & kEventEntryCloseBlock) != 0)
            full = true;
        else if ((entry->flags & kEventEntrySaveBlock) != 0)
        {
            block->Save();
            if (block->entries.size() == 1 && m_Listener != nullptr)
                m_Listener->OnBlockWriting(*block);
        }
        if (!block->timerArmed && !full)
        {
            m_TimerMarker.store((static_cast<uint64_t>(block->created) << 32) | block->slot);
            block->timerArmed = true;
            block->flushRequested = false;
            m_TimerArmed.store(1);
        }
        if (full)
        {
            m_TimerArmed.store(0);
            CloseBlock(*block);
        }
    }
    else if (full || m_Pending.load() == 1)
    {
        m_TimerArmed.store(0);
        CloseBlock(*block);
    }
    return true;
}

void DataProducer::CloseBlock(EventBlock& block)
{
    int expected = block.slot;
    m_Current.compare_exchange_strong(expected, kNoBlock);
    block.timerArmed = false;
    block.flushRequested = false;
    if (block.dirty)
        block.Save();
    const int state = m_State.load();
    if (m_Listener != nullptr && (state == kRunning || state == kPaused))
        m_Listener->OnBlockReady(block);
    if (!block.held)
        block.Clear();
}

void DataProducer::UpdateFlushTimer()
{
    if (m_State.load() != kRunning || m_TimerArmed.load() == 0)
        return;
    const int64_t now = CloudNowSeconds();
    const uint64_t marker = m_TimerMarker.load();
    if (marker != m_SeenMarker)
    {
        m_SeenMarker = marker;
        m_TimerStart = now;
    }
    if (now - m_TimerStart < m_FlushInterval.load())
        return;
    m_TimerArmed.store(0);
    const int slot = static_cast<int>(m_SeenMarker & 0xFFFFu);
    if (slot >= kBlockCount || m_Scheduler == nullptr)
        return;
    const uint32_t created = static_cast<uint32_t>(m_SeenMarker >> 32);
    m_Blocks[slot].flushRequested = true;
    m_Scheduler->ScheduleTask([this, slot, created]() {
        EventBlock& block = m_Blocks[slot];
        const int state = m_State.load();
        // Only the block that was armed: the slot may hold a newer one by now.
        if (block.timerArmed && block.flushRequested && block.created == created && (state == kRunning || state == kPaused))
            CloseBlock(block);
    });
}
} // namespace CloudWebService
} // namespace NorvaEngine
