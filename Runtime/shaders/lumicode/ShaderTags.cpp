/*
 * Interns shader tag texts as small integers and translates pass types and render queue names
 * through fixed tables. The registry is one global map guarded by a spin lock, and
 * CreateShaderTagRegistry has to run before lookups give real ids. Lookups take the shared lock
 * first and turn to the exclusive one only for a new text. Ids are handed out in order of arrival,
 * which is why start-up registers the fixed texts first.
 */
#include "Runtime/shaders/lumicode/ShaderTags.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/StringUtility.h"
#include "Runtime/shaders/SpinReadWriteLock.h"

namespace Lumicode
{
namespace
{
// The order must match ShaderTagID, because each text gets the number of entries already present
// as its id: "LIGHTMODE" becomes 0 and "PASSFLAGS" 12.
const char* const kFixedTags[kFixedShaderTagCount] = {
    "LIGHTMODE", "SHADOWCASTER", "SHADOWCOLLECTOR", "Vertex", "VertexLM", "VertexLMRGBM", "true",
    "QUEUE", "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT", "PASSFLAGS"};

const char* const kPassTypeNames[kPassTypeCount] = {
    "ALWAYS", "VERTEX", "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD", "PREPASSBASE",
    "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED", "META", "MOTIONVECTORS"};

// Indexed by PassType, with -1 for types outside any render path. FORWARDBASE and FORWARDADD both
// give 2, so they count as one path when SubShader::CheckSupport removes passes.
const int32_t kPassTypeRenderPaths[kPassTypeCount] = {-1, 0, 1, 1, 2, 2, 3, 3, -1, -1, 4, -1, 5};

// Orders the keys by their characters rather than their addresses, so any pointer to an equal text
// finds the entry, whatever its case.
struct TagTextLess
{
    bool operator()(const char* a, const char* b) const { return StrICmp(a, b) < 0; }
};

typedef std::map<const char*, int32_t, TagTextLess, SparseHashAllocator<std::pair<const char* const, int32_t>, kMemShader>> TagRegistry;

std::atomic<TagRegistry*> gTags{nullptr};
std::atomic<uint64_t> gTagLock{0};

struct QueueName
{
    const char* name;
    int32_t value;
};
const QueueName kQueueNames[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};
} // namespace

const char* GetPassTypeName(int32_t passType)
{
    return passType >= 0 && passType < kPassTypeCount ? kPassTypeNames[passType] : nullptr;
}

int32_t GetRenderPathOfPassType(int32_t passType)
{
    return passType >= 0 && passType < kPassTypeCount ? kPassTypeRenderPaths[passType] : -1;
}

int32_t GetShaderTagID(const char* text)
{
    TagRegistry* tags = gTags.load(std::memory_order_acquire);
    if (text == nullptr || tags == nullptr)
        return kTagNone;
    {
        ReadSpinLockScope read(gTagLock);
        TagRegistry::const_iterator found = tags->find(text);
        if (found != tags->end())
            return found->second;
    }
    // The copy is made between the two locks, which keeps the allocation out of the exclusive
    // section.
    const size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(NORVA_MALLOC(kMemShader, length));
    std::memcpy(copy, text, length);
    WriteSpinLockScope write(gTagLock);
    // Another thread may have added the same text after the read lock was released. Without this
    // second search the unused copy would leak and the id returned would belong to no entry.
    TagRegistry::const_iterator found = tags->find(copy);
    if (found != tags->end())
    {
        NORVA_FREE(kMemShader, copy);
        return found->second;
    }
    // Entries are never removed singly, so the size is always the next free id. The map keeps the
    // copied text as its key until shutdown.
    const int32_t id = static_cast<int32_t>(tags->size());
    tags->insert(TagRegistry::value_type(copy, id));
    return id;
}

std::string GetShaderTagName(int32_t id)
{
    TagRegistry* tags = gTags.load(std::memory_order_acquire);
    if (tags != nullptr)
    {
        ReadSpinLockScope read(gTagLock);
        // The map is sorted by text, so finding an id means a walk over the entries. The text
        // comes back in the spelling that was registered first.
        for (const TagRegistry::value_type& entry : *tags)
            if (entry.second == id)
                return entry.first;
    }
    return "<unknown tag>";
}

void CreateShaderTagRegistry()
{
    // The registry must be published before the loop, since GetShaderTagID adds nothing while the
    // pointer is null. A repeated call finds the texts already present and changes no id.
    if (gTags.load(std::memory_order_acquire) == nullptr)
        gTags.store(NORVA_NEW(TagRegistry, kMemShader)(), std::memory_order_release);
    for (const char* text : kFixedTags)
        GetShaderTagID(text);
}

void DestroyShaderTagRegistry()
{
    TagRegistry* tags = gTags.exchange(nullptr, std::memory_order_acq_rel);
    if (tags == nullptr)
        return;
    // The map holds bare pointers and does not free them, so the texts allocated in GetShaderTagID
    // are released here first.
    for (TagRegistry::value_type& entry : *tags)
        NORVA_FREE(kMemShader, const_cast<char*>(entry.first));
    NORVA_DELETE(tags, kMemShader);
}

bool ParseRenderQueue(const char* text, int32_t& value)
{
    if (text == nullptr)
        return false;
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    for (const QueueName& queue : kQueueNames)
    {
        const size_t nameLength = std::strlen(queue.name);
        if (upper.size() < nameLength || upper.compare(0, nameLength, queue.name) != 0)
            continue;
        if (upper.size() == nameLength)
        {
            value = queue.value;
            return true;
        }
        const char* rest = upper.c_str() + nameLength;
        char* end = nullptr;
        // The sign is part of the number, so "Transparent-5" gives 2995. With no digits, as in
        // "Geometry+", end stays at rest, no queue matches and value is left untouched.
        const long offset = std::strtol(rest, &end, 10);
        if (end != rest)
        {
            // An offset past any queue is kept within range rather than wrapping.
            const long clamped = offset < -1000000000L ? -1000000000L : (offset > 1000000000L ? 1000000000L : offset);
            value = queue.value + static_cast<int32_t>(clamped);
            return true;
        }
    }
    return false;
}

} // namespace Lumicode
