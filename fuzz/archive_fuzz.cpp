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

namespace
{
// The data stream is read as a mounted archive reads it, in small steps from
// the start, up to this much: enough to complete a streamed directory and to
// show a read whose cost grows with what came before it.
constexpr uint64_t kStreamReadLimit = 1024 * 1024;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    FileEntry entry = MakeMemoryFileEntry(kMemTempAlloc, kFileOpenRead, bytes.data(), bytes.size(), false);
    ArchiveStorageReader* reader = NORVA_NEW(ArchiveStorageReader, kMemFile)();
    if (reader->Initialize(entry, 0) == kArchiveReadOk)
    {
        std::vector<uint8_t> buffer(4096);
        uint64_t got = buffer.size();
        for (uint64_t position = 0; position < kStreamReadLimit && got == buffer.size(); position += got)
        {
            if (!reader->Read(position, buffer.size(), buffer.data(), &got))
                break;
        }
        // Then the head of every node.
        for (const ArchiveNode& node : reader->GetNodes())
            reader->Read(node.offset, node.size < buffer.size() ? node.size : buffer.size(), buffer.data(), &got);
        reader->CloseFile();
    }
    reader->Release();
    return 0;
}
