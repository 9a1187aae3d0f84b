#include "Runtime/shell/PropertyListShape.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
uint64_t ReadBigEndian(const unsigned char* bytes, size_t size)
{
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

bool IsContainerMarker(unsigned char marker)
{
    const unsigned kind = marker >> 4;
    return kind == 0xA || kind == 0xC || kind == 0xD;
}

bool IsBinaryWithinDepth(const unsigned char* bytes, uint64_t size, int maxDepth)
{
    constexpr uint64_t kHeaderSize = 8;
    constexpr uint64_t kTrailerSize = 32;
    if (size < kHeaderSize + kTrailerSize + 1)
        return false;
    const unsigned char* trailer = bytes + size - kTrailerSize;
    const uint64_t offsetSize = trailer[6];
    const uint64_t referenceSize = trailer[7];
    const uint64_t objectCount = ReadBigEndian(trailer + 8, 8);
    const uint64_t topObject = ReadBigEndian(trailer + 16, 8);
    const uint64_t tableOffset = ReadBigEndian(trailer + 24, 8);
    const uint64_t objectsEnd = size - kTrailerSize;
    // Every object takes at least one byte, so no count may exceed the file.
    if (offsetSize < 1 || offsetSize > 8 || referenceSize < 1 || referenceSize > 8 || objectCount == 0 || objectCount > size ||
        topObject >= objectCount || tableOffset < kHeaderSize || tableOffset > objectsEnd || objectCount > (objectsEnd - tableOffset) / offsetSize)
        return false;

    auto objectOffset = [&](uint64_t index, uint64_t& offset) {
        offset = ReadBigEndian(bytes + tableOffset + index * offsetSize, size_t(offsetSize));
        return offset >= kHeaderSize && offset < tableOffset;
    };
    // The references of the container at offset: where they start and how many.
    auto containerReferences = [&](uint64_t offset, uint64_t& first, uint64_t& count) {
        const unsigned char marker = bytes[offset];
        count = marker & 0xF;
        first = offset + 1;
        if (count == 0xF)
        {
            // The count is an integer object of 1, 2, 4 or 8 bytes.
            if (first >= tableOffset || (bytes[first] >> 4) != 0x1 || (bytes[first] & 0xF) > 3)
                return false;
            const uint64_t width = uint64_t(1) << (bytes[first] & 0xF);
            if (width > tableOffset - first - 1)
                return false;
            count = ReadBigEndian(bytes + first + 1, size_t(width));
            first += 1 + width;
        }
        // A dictionary lists its keys, then its values.
        const uint64_t perEntry = (marker >> 4) == 0xD ? 2 : 1;
        if (count > objectCount || first > tableOffset || count * perEntry > (tableOffset - first) / referenceSize)
            return false;
        count *= perEntry;
        return true;
    };

    uint64_t top = 0;
    if (!objectOffset(topObject, top))
        return false;
    if (!IsContainerMarker(bytes[top]))
        return true;
    // Depth-first over the containers with an explicit stack; every reference
    // followed is charged, and a file may not charge more than its size.
    uint64_t budget = size;
    std::vector<std::pair<uint64_t, int>> pending;
    pending.emplace_back(top, 1);
    while (!pending.empty())
    {
        const auto [offset, depth] = pending.back();
        pending.pop_back();
        if (depth > maxDepth)
            return false;
        uint64_t first = 0;
        uint64_t count = 0;
        if (!containerReferences(offset, first, count))
            return false;
        for (uint64_t i = 0; i < count; ++i)
        {
            if (budget-- == 0)
                return false;
            const uint64_t child = ReadBigEndian(bytes + first + i * referenceSize, size_t(referenceSize));
            uint64_t childOffset = 0;
            if (child >= objectCount || !objectOffset(child, childOffset))
                return false;
            if (IsContainerMarker(bytes[childOffset]))
                pending.emplace_back(childOffset, depth + 1);
        }
    }
    return true;
}

// Whether a tag or processing instruction ends at its first terminator
// under every reading of quotes: none, double, single or both kinds. The
// parser honours double quotes there, so a terminator inside quotes would
// hide what follows from one reading and not from the other.
bool QuotesClosed(std::string_view body)
{
    bool inDouble = false;
    bool inSingle = false;
    char open = 0;
    for (const char c : body)
    {
        if (c == '"')
            inDouble = !inDouble;
        else if (c == '\'')
            inSingle = !inSingle;
        if (open == 0 && (c == '"' || c == '\''))
            open = c;
        else if (open != 0 && c == open)
            open = 0;
    }
    return !inDouble && !inSingle && open == 0;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads the markup as the parser does: comments, CDATA sections, processing
// instructions and the document type hide what they hold, so only real
// element tags count. Whatever could be read two ways (an unterminated
// section, a document type with an internal subset, other declarations,
// closing tags beyond the top) makes the file count as malformed.
bool IsXmlWithinDepth(std::string_view text, int maxDepth)
{
    int depth = 0;
    size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos)
    {
        const std::string_view rest = text.substr(at);
        size_t end = std::string_view::npos;
        if (rest.starts_with("<!--"))
        {
            end = text.find("-->", at + 4);
            if (end == std::string_view::npos)
                return false;
            at = end + 3;
            continue;
        }
        if (rest.starts_with("<![CDATA["))
        {
            end = text.find("]]>", at + 9);
            if (end == std::string_view::npos)
                return false;
            at = end + 3;
            continue;
        }
        if (rest.starts_with("<?"))
        {
            end = text.find("?>", at + 2);
            if (end == std::string_view::npos || !QuotesClosed(text.substr(at + 2, end - at - 2)))
                return false;
            at = end + 2;
            continue;
        }
        end = text.find('>', at + 1);
        if (end == std::string_view::npos)
            return false;
        const std::string_view body = text.substr(at + 1, end - at - 1);
        at = end + 1;
        if (!QuotesClosed(body))
            return false;
        if (body.starts_with("!"))
        {
            if (!body.starts_with("!DOCTYPE") || body.find('[') != std::string_view::npos)
                return false;
            continue;
        }
        const bool closing = body.starts_with("/");
        const std::string_view afterSlash = body.substr(closing ? 1 : 0);
        size_t nameEnd = 0;
        while (nameEnd < afterSlash.size() && !IsSpace(afterSlash[nameEnd]) && afterSlash[nameEnd] != '/')
            ++nameEnd;
        const std::string_view name = afterSlash.substr(0, nameEnd);
        if (closing)
        {
            if (name == "dict" || name == "array")
            {
                if (depth == 0)
                    return false;
                --depth;
            }
            continue;
        }
        // Counted by prefix: a name the parser might still take for a
        // container is never let through uncounted.
        if (!name.starts_with("dict") && !name.starts_with("array"))
            continue;
        std::string_view tail = afterSlash.substr(nameEnd);
        while (!tail.empty() && IsSpace(tail.front()))
            tail.remove_prefix(1);
        const bool empty = (name == "dict" || name == "array") && tail == "/";
        if (!empty && ++depth > maxDepth)
            return false;
    }
    return true;
}
}

bool IsPropertyListWithinDepth(const char* data, size_t size, int maxDepth)
{
    if (data == nullptr)
        return false;
    if (size >= 6 && std::memcmp(data, "bplist", 6) == 0)
        return size >= 8 && std::memcmp(data, "bplist00", 8) == 0 &&
               IsBinaryWithinDepth(reinterpret_cast<const unsigned char*>(data), size, maxDepth);
    return IsXmlWithinDepth(std::string_view(data, size), maxDepth);
}
