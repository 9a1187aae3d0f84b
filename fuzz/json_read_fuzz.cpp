// Feeds arbitrary text to JsonReadTransfer, parsed both by copy and in place,
// and reads a record of every supported field shape from it. Whatever the
// text, reading ends without touching memory outside the reader's own
// document.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/serialize/json/JsonReadTransfer.h"
#include "fuzz/FuzzEngine.h"
#include "fuzz/JsonFuzzRecord.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader takes NUL-terminated text; bytes after a NUL are never seen.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    {
        fuzz::JsonRecord record;
        JsonReadTransfer reader(text.data(), 0, kMemTempAlloc, false);
        record.Transfer(reader);
        reader.GetStoredVersion();
    }
    {
        fuzz::JsonRecord record;
        JsonReadTransfer reader(text.data(), kSkipHiddenJsonFields, kMemTempAlloc, true);
        record.Transfer(reader);
    }
    return 0;
}
