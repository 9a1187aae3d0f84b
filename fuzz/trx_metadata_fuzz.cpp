// Feeds arbitrary bytes to the check of the managed metadata file. Whatever
// the bytes, the check answers one of its results and never reads past them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdarg>

#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/MetadataFile.h"
#include "Runtime/core/logging/ConsoleOutput.h"

namespace
{
// Every malformed input logs a warning; keep the fuzzer's output readable.
bool DropConsoleText(int, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    trx::InitializeCollector();
    SetConsolePrintHook(&DropConsoleText);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const trx::MetadataCheck result = trx::CheckMetadataBytes(data, size, "fuzz input");
    if (result == trx::MetadataCheck::kMissing)
        std::abort(); // bytes in hand are never a missing file
    return 0;
}
