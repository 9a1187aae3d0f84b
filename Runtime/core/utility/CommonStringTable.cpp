/*
 * Maps a text to the equal name inside TypeTreeCommonStrings through 20 hash buckets held in
 * file-level state. Build walks the packed names and stores a hash and an address for each; Find
 * hashes its argument, searches one bucket and returns the stored address. Until Build has run,
 * and again after Destroy, Find recognises only pointers that already lie inside the packed block.
 * The registration hands both steps to the init/cleanup table.
 */
#include "Runtime/core/utility/CommonStringTable.h"

#include <cstring>

#include "Runtime/core/utility/CommonStrings.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/InitCleanup.h"

namespace
{
struct CommonStringEntry
{
    uint32_t hash;
    // Points into TypeTreeCommonStrings, so an entry owns no text and freeing a bucket leaves the
    // names intact.
    const char* text;
};

// Constant-initialised, so the buckets exist before the registration below runs its constructor.
// Each needs its own initialiser: an omitted one would take the default label instead of
// kMemString.
constinit dynamic_array<CommonStringEntry> g_Buckets[CommonStringTable::kBucketCount] = {
    dynamic_array<CommonStringEntry>(kMemString), dynamic_array<CommonStringEntry>(kMemString),
    dynamic_array<CommonStringEntry>(kMemString), dynamic_array<CommonStringEntry>(kMemString),
    dynamic_array<CommonStringEntry>(kMemString), dynamic_array<CommonStringEntry>(kMemString),
    dynamic_array<CommonStringEntry>(kMemString), dynamic_array<CommonStringEntry>(kMemString),
    dynamic_array<CommonStringEntry>(kMemString), dynamic_array<CommonStringEntry>(kMemString),
    dynamic_array<CommonStringEntry>(kMemString), dynamic_array<CommonStringEntry>(kMemString),
    dynamic_array<CommonStringEntry>(kMemString), dynamic_array<CommonStringEntry>(kMemString),
    dynamic_array<CommonStringEntry>(kMemString), dynamic_array<CommonStringEntry>(kMemString),
    dynamic_array<CommonStringEntry>(kMemString), dynamic_array<CommonStringEntry>(kMemString),
    dynamic_array<CommonStringEntry>(kMemString), dynamic_array<CommonStringEntry>(kMemString),
};

void BuildTable(void*) { CommonStringTable::Build(); }
void DestroyTable(void*) { CommonStringTable::Destroy(); }

InitCleanupRegistration g_CommonStringTableRegistration(BuildTable, DestroyTable, 0, nullptr);
}

uint32_t CommonStringTable::Hash(const char* text)
{
    uint32_t hash = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c)
    {
        hash = (hash << 4) + *c;
        const uint32_t high = hash & 0xF0000000u;
        // Folds the top four bits into bits 4 to 7 and then clears them, so the next shift by four
        // loses nothing. "AABB" never reaches them: 0x41, 0x451, 0x4552, 0x45562, which is 284002
        // and lands in bucket 2.
        hash ^= high >> 24;
        hash &= ~high;
    }
    return hash;
}

const char* CommonStringTable::Find(const char* text)
{
    if (text == nullptr)
        return nullptr;
    if (IsInTypeTreeCommonStrings(text))
        return text;
    const uint32_t hash = Hash(text);
    for (const CommonStringEntry& entry : g_Buckets[hash % kBucketCount])
    {
        // Different texts can share a hash, so strcmp decides; comparing hashes first skips most
        // of the string compares.
        if (entry.hash == hash && strcmp(entry.text, text) == 0)
            return entry.text;
    }
    return nullptr;
}

void CommonStringTable::Build()
{
    // Emptying the buckets first keeps a repeated Build from adding every name twice.
    Destroy();
    const char* text = TypeTreeCommonStrings;
    const char* const end = TypeTreeCommonStrings + kTypeTreeCommonStringsSize;
    while (text < end)
    {
        const uint32_t hash = Hash(text);
        g_Buckets[hash % kBucketCount].push_back(CommonStringEntry{hash, text});
        // Steps over the name and its terminator. The empty string in the last byte gets an entry
        // too, and the step after it lands exactly on end.
        text += strlen(text) + 1;
    }
    for (dynamic_array<CommonStringEntry>& bucket : g_Buckets)
        bucket.shrink_to_fit();
}

void CommonStringTable::Destroy()
{
    for (dynamic_array<CommonStringEntry>& bucket : g_Buckets)
        bucket.clear_and_free();
}
