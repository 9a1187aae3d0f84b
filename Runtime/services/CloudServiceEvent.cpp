#include "Runtime/services/CloudServiceEvent.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/serialize/json/JsonWriteTransfer.h"

namespace NorvaEngine
{
namespace CloudWebService
{
namespace
{
// The "msg" member: an object the event fills with its fields.
struct CloudEventFields
{
    CloudServiceEvent* event;
    static const char* GetTypeString() { return "CloudServiceEventFields"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        event->WriteFields(transfer);
    }
};

void AppendEntries(std::string& out, const EventEntryList& entries, size_t count, char separator, bool trailing, size_t& flagged)
{
    bool first = true;
    for (size_t i = 0; i < count && i < entries.size(); ++i)
    {
        const EventEntry* entry = entries[i];
        if ((entry->flags & kEventEntryCloseBlock) != 0)
            ++flagged;
        if (entry->text.empty())
            continue;
        if (!trailing && !first)
            out += separator;
        out += entry->text;
        if (trailing)
            out += separator;
        first = false;
    }
}

// {"<header key>":H,"<events key>":[ with the header member only when H is not empty.
void StartFormat1Body(std::string& out, const std::string& header, const std::string& headerKey, const std::string& eventsKey)
{
    out.clear();
    out += '{';
    if (!header.empty())
    {
        out += '"';
        out += headerKey;
        out += "\":";
        out += header;
        out += ',';
    }
    out += '"';
    out += eventsKey;
    out += "\":[";
}

bool IsLoopbackHost(const std::string& host)
{
    if (host == "localhost" || host == "[::1]")
        return true;
    // 127.0.0.0/8 written as four decimal parts.
    if (host.compare(0, 4, "127.") != 0)
        return false;
    int parts = 2;
    int digits = 0;
    for (size_t i = 4; i < host.size(); ++i)
    {
        const char c = host[i];
        if (c == '.')
        {
            if (digits == 0)
                return false;
            ++parts;
            digits = 0;
        }
        else if (c >= '0' && c <= '9' && digits < 3)
            ++digits;
        else
            return false;
    }
    return parts == 4 && digits > 0;
}

// The host part of an address after its scheme, without user and port.
bool HostOf(const std::string& url, size_t start, std::string& host)
{
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = url.size();
    std::string authority = url.substr(start, end - start);
    // Credentials in the address are not taken.
    if (authority.find('@') != std::string::npos)
        return false;
    if (!authority.empty() && authority[0] == '[')
    {
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        host = authority.substr(0, close + 1);
    }
    else
        host = authority.substr(0, authority.find(':'));
    return !host.empty();
}
} // namespace

void CloudServiceEvent::WriteFields(JsonWriteTransfer& transfer)
{
    transfer.Transfer(m_Timestamp, "ts");
}

void CloudServiceEvent::Write(std::string& out, uint32_t version, const char* prefix)
{
    JsonWriteTransfer transfer;
    if (version != 0)
    {
        // "<prefix>.<name>.v<version>", built in one piece; an empty prefix
        // names no group: no leading dot.
        char versionText[16] = {'.', 'v'};
        const char* versionEnd = std::to_chars(versionText + 2, versionText + sizeof(versionText), version).ptr;
        const size_t prefixLength = prefix != nullptr ? std::strlen(prefix) : 0;
        std::string type;
        type.reserve(prefixLength + 1 + m_Name.size() + size_t(versionEnd - versionText));
        if (prefixLength != 0)
        {
            type.append(prefix, prefixLength);
            type += '.';
        }
        type += m_Name;
        type.append(versionText, size_t(versionEnd - versionText));
        transfer.Transfer(type, "type");
        CloudEventFields fields = {this};
        transfer.Transfer(fields, "msg");
    }
    else
    {
        std::string type = m_Name;
        transfer.Transfer(type, "type");
        WriteFields(transfer);
    }
    transfer.WriteToString(out, false);
}

EventEntry* EventEntry::Create(std::string text, uint32_t flags, int32_t kind, std::string url)
{
    EventEntry* entry = NORVA_NEW(EventEntry, kMemCloudService)();
    entry->text = std::move(text);
    entry->url = std::move(url);
    entry->flags = flags;
    entry->kind = kind;
    return entry;
}

void EventEntry::Release()
{
    if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        EventEntry* self = this;
        NORVA_DELETE(self, kMemCloudService);
    }
}

size_t WriteJsonBody(std::string& out, const std::string& header, const EventEntryList& entries, size_t count, const std::string& headerKey,
                     const std::string& eventsKey)
{
    size_t flagged = 0;
    StartFormat1Body(out, header, headerKey, eventsKey);
    AppendEntries(out, entries, count, ',', false, flagged);
    out += "]}";
    return flagged;
}

size_t WriteLineBody(std::string& out, const std::string& header, const EventEntryList& entries, size_t count, const std::string& commonKey)
{
    size_t flagged = 0;
    out.clear();
    if (!header.empty())
    {
        out += "{\"";
        out += commonKey;
        out += "\":";
        out += header;
        out += "}\n";
    }
    AppendEntries(out, entries, count, '\n', true, flagged);
    return flagged;
}

void WriteDeleteFailedBody(std::string& out, const std::string& header, const std::string& headerKey, const std::string& eventsKey,
                           const DeleteFailedReport& report)
{
    StartFormat1Body(out, header, headerKey, eventsKey);
    out += "{\"type\":\"error\",\"name\":\"delete_failed\",\"custom_params\":{\"path\":";
    AppendJsonEscaped(out, report.path);
    out += ",\"folder\":";
    AppendJsonEscaped(out, report.folder);
    out += ",\"files\":[{\"name\":\"e\",\"result\":";
    out += report.eDeleted ? '1' : '0';
    out += ",\"locked\":";
    out += report.eLocked ? '1' : '0';
    out += "},{\"name\":\"s\",\"result\":";
    out += report.sDeleted ? '1' : '0';
    out += ",\"locked\":";
    out += report.sLocked ? '1' : '0';
    out += "}]}}]}";
}

void AppendJsonEscaped(std::string& out, const std::string& text)
{
    out += '"';
    for (const char c : text)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (u < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", u);
            out += escaped;
        }
        else
            out += c;
    }
    out += '"';
}

bool IsAllowedServiceUrl(const std::string& url)
{
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            return false;
    std::string host;
    if (url.compare(0, 8, "https://") == 0)
        return HostOf(url, 8, host);
    if (url.compare(0, 7, "http://") == 0)
        return HostOf(url, 7, host) && IsLoopbackHost(host);
    return false;
}

bool IsValidServiceIdentifier(const std::string& identifier)
{
    if (identifier.empty() || identifier.size() > 128 || identifier.find("..") != std::string::npos)
        return false;
    for (const char c : identifier)
    {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}
} // namespace CloudWebService
} // namespace NorvaEngine
