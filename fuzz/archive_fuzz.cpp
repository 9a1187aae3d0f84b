// Bundle archives arrive from downloads and disk: any byte string must give
// a clean result, never a crash, an overflow or an allocation sized by a
// forged field.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/files/ArchiveStorageReader.h"
#include "Runtime/files/MemoryFileSystem.h"
#include "fuzz/FuzzEngine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{

    std::vector<uint8_t> bytes(data, data + size);
    FileEntry entry = MakeMemoryFileEntry(kMemTempAlloc, kFileOpenRead, bytes.data(), bytes.size(), false);
    ArchiveStorageReader* reader = NORVA_NEW(ArchiveStorageReader, kMemFile)();
    if (reader->Initialize(entry, 0) == kArchiveReadOk)
    {
        std::vector<uint8_t> buffer(4096);
        uint64_t got = 0;
        // The head of the data stream (completes a streamed directory), then every node.
        reader->Read(0, buffer.size(), buffer.data(), &got);
        for (const ArchiveNode& node : reader->GetNodes())
            reader->Read(node.offset, node.size < buffer.size() ? node.size : buffer.size(), buffer.data(), &got);
        reader->CloseFile();
    }
    reader->Release();
    return 0;
}
