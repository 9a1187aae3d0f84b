// Feeds arbitrary bytes to the check of the managed metadata file. Whatever
// the bytes, the check answers one of its results and never reads past them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/MetadataFile.h"
#include "fuzz/FuzzEngine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(false);
    trx::InitializeCollector();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const trx::MetadataCheck result = trx::CheckMetadataBytes(data, size, "fuzz input");
    if (result == trx::MetadataCheck::kMissing)
        std::abort(); // bytes in hand are never a missing file
    return 0;
}
