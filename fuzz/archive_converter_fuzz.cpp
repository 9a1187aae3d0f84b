// Feeds arbitrary bytes, in pieces as a download delivers them, to the
// converter that stores downloaded bundle archives (copied as they are or
// re-blocked), then opens what it wrote. The first input byte chooses the
// piece size and the wanted compression; the rest is the download. Whatever
// the bytes, the conversion ends in success or failure, and a conversion
// that reports success has written an archive that opens.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/files/ArchiveStorageConverter.h"
#include "Runtime/files/ArchiveStorageReader.h"
#include "Runtime/files/Compression.h"
#include "Runtime/files/FileSystem.h"
#include "fuzz/FuzzEngine.h"

namespace
{
const char kOutputPath[] = "mem:/converted";

struct OutputListener : IArchiveStorageConverterListener
{
    uint32_t kind = kCompressionLz4;
    bool OnHeader(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        return converter.OpenOutput(kOutputPath, kind, 64 * 1024);
    }
    bool OnDirectory(ArchiveStorageConverter&, ArchiveStorageReader&) override { return true; }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(false);
    CreateFileSystem();
    GetFileSystem()->AcquireMemoryFileSystem();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Pieces of 1 to 64 bytes, or the whole download at once; kept as LZ4
    // chunks (a copy when the archive already is) or one stored stream.
    const uint8_t choice = data[0];
    const size_t piece = (choice & 0x3F) == 0 ? size : size_t(choice & 0x3F);
    OutputListener listener;
    listener.kind = (choice & 0x40) != 0 ? kCompressionNone : kCompressionLz4;
    const uint8_t* download = data + 1;
    const size_t length = size - 1;

    bool converted = false;
    {
        ArchiveStorageConverter converter(&listener, false);
        int result = 1;
        for (size_t at = 0; at < length && result >= 0; at += piece)
            result = converter.Feed(download + at, piece < length - at ? piece : length - at);
        uint32_t checksum = 0;
        converted = result >= 0 && converter.Finish(&checksum);
    }
    if (converted)
    {
        ArchiveStorageReader* reader = NORVA_NEW(ArchiveStorageReader, kMemFile)();
        if (reader->OpenArchive(kOutputPath, 0) != kArchiveReadOk)
        {
            std::fputs("archive_converter_fuzz: the converter reported success but its output does not open\n", stderr);
            std::abort();
        }
        std::vector<uint8_t> buffer(4096);
        for (const ArchiveNode& node : reader->GetNodes())
        {
            uint64_t got = 0;
            reader->Read(node.offset, node.size < buffer.size() ? node.size : buffer.size(), buffer.data(), &got);
        }
        reader->CloseFile();
        reader->Release();
    }
    GetFileSystem()->Delete(kOutputPath, false);
    return 0;
}
