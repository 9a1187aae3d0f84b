/*
 * Serves read-only files from one flat folder by turning a prefixed path into a single file name
 * and opening it with POSIX calls. AssetName strips the prefix, then OpenAsset checks the name and
 * returns a descriptor; Open, Size and Exists go through that pair. Open hangs a heap record on
 * entry.file with the descriptor, length and read position, which reads and seeks work from until
 * Close frees it. The record has no lock, so threads must not share an open entry without their
 * own.
 */
#include "Runtime/files/AssetCatalogFileSystemHandler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/core/utility/PathNameUtility.h"

namespace
{
struct CatalogOpenFile
{
    int descriptor;
    // Measured once at open; reads, seeks and Size of an open entry go by this value even if the
    // file changes later.
    uint64_t length;
    uint64_t position;
};

const char* CatalogOrEmpty(const char* text) { return text != nullptr ? text : ""; }

CatalogOpenFile* Record(FileEntry& entry) { return static_cast<CatalogOpenFile*>(entry.file); }

bool IsPlainName(const char* name)
{
    // The name must not be null; AssetName guarantees that by turning a null path into an empty
    // string, which is refused here.
    if (name[0] == 0 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return std::strchr(name, '/') == nullptr && std::strchr(name, '\\') == nullptr;
}
}

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* prefix, const char* catalogFolder)
    : m_Prefix(CatalogOrEmpty(prefix))
{
    if (catalogFolder != nullptr && catalogFolder[0] != 0)
        m_Folder = catalogFolder;
    else
        m_Folder = MakeEngineString(AppendPathName(BundlePath(), "DataAssets"));
}

// With prefix "res:", "res:/name" matches four characters, skips the slash and yields "name". The
// result points into path, so it lives no longer than path does.
const char* AssetCatalogFileSystemHandler::AssetName(const char* path) const
{
    path = CatalogOrEmpty(path);
    size_t i = 0;
    while (i < m_Prefix.size() && path[i] != 0 && path[i] == m_Prefix[i])
        ++i;
    while (path[i] == '/')
        ++i;
    return path + i;
}

int AssetCatalogFileSystemHandler::OpenAsset(const char* name, uint64_t* length) const
{
    // Asset names come from content; a name that could climb out of the
    // catalog folder is refused here.
    if (!IsPlainName(name))
    {
        ErrorString(Format("Asset catalog name '%s' is not a plain name", name));
        return -1;
    }
    const std::string path = AppendPathName(m_Folder.c_str(), name);
    int descriptor;
    do
    {
        // O_CLOEXEC keeps the descriptor from leaking into programs started with exec.
        descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return -1;
    struct stat info;
    // Opening a directory for reading succeeds, so the type has to be checked afterwards. Asking
    // the descriptor rather than the path describes the very file that was opened.
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(descriptor);
        return -1;
    }
    if (length != nullptr)
        *length = uint64_t(info.st_size);
    return descriptor;
}

bool AssetCatalogFileSystemHandler::Open(FileEntry& entry, FileOpenMode mode, uint32_t)
{
    if (mode != kFileOpenRead)
        return false;
    uint64_t length = 0;
    const int descriptor = OpenAsset(AssetName(entry.path), &length);
    if (descriptor < 0)
        return false;
    CatalogOpenFile* record = NORVA_NEW(CatalogOpenFile, kMemFile)(CatalogOpenFile{descriptor, length, 0});
    if (record == nullptr)
    {
        // Nothing else holds the descriptor yet, so it would leak without this.
        close(descriptor);
        return false;
    }
    entry.handler = this;
    entry.accessorHandler = this;
    entry.file = record;
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    CatalogOpenFile* record = Record(entry);
    if (record == nullptr || record->descriptor < 0)
        return false;
    uint64_t count = 0;
    if (position <= record->length)
    {
        // Subtracting from length avoids the overflow that position + size could have. With length
        // 100, position 90 and size 50, wanted is 10; a position past the end reads nothing and
        // still returns true.
        const uint64_t wanted = size < record->length - position ? size : record->length - position;
        uint8_t* out = static_cast<uint8_t*>(buffer);
        while (count < wanted)
        {
            const ssize_t got = pread(record->descriptor, out + count, size_t(wanted - count), off_t(position + count));
            if (got < 0 && errno == EINTR)
                continue;
            // End of file or a read error ends the loop with a short count and a true result, so
            // callers must compare bytesRead with what they asked for.
            if (got <= 0)
                break;
            count += uint64_t(got);
        }
    }
    if (bytesRead != nullptr)
        *bytesRead = count;
    // Read passes the stored position to ReadAt and depends on this line to advance it; a direct
    // ReadAt moves the position as well.
    record->position = position + count;
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    CatalogOpenFile* record = Record(entry);
    if (record == nullptr)
        return false;
    return ReadAt(entry, record->position, size, buffer, bytesRead);
}

bool AssetCatalogFileSystemHandler::Close(FileEntry& entry)
{
    CatalogOpenFile* record = Record(entry);
    if (record == nullptr)
        return false;
    if (record->descriptor >= 0)
        close(record->descriptor);
    NORVA_DELETE(record, kMemFile);
    entry.lastError = kFileErrorNone;
    // Clearing the pointer makes a second Close return false instead of freeing the record twice.
    entry.file = nullptr;
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileEntry& entry, int64_t offset, FileSeekOrigin origin)
{
    CatalogOpenFile* record = Record(entry);
    if (record == nullptr || record->descriptor < 0)
        return false;
    uint64_t target;
    if (origin == kSeekBegin)
        target = uint64_t(offset);
    else if (origin == kSeekCurrent)
        target = record->position + uint64_t(offset);
    else if (origin == kSeekEnd)
        target = record->length - uint64_t(offset);
    else
    {
        record->position = 0;
        return true;
    }
    // Negative offsets work through unsigned wrap-around: position 50 with offset -10 gives 40,
    // while -60 wraps to a huge value and is refused here. From the end, the offset counts
    // backwards, so length 100 and offset 10 give 90.
    if (target > record->length)
        return false;
    record->position = target;
    return true;
}

uint64_t AssetCatalogFileSystemHandler::Position(FileEntry& entry)
{
    CatalogOpenFile* record = Record(entry);
    return record != nullptr ? record->position : 0;
}

uint64_t AssetCatalogFileSystemHandler::Size(FileEntry& entry)
{
    // An entry that is not open has its file opened briefly just to measure it; 0 means either an
    // empty or an unavailable asset.
    if (CatalogOpenFile* record = Record(entry))
        return record->length;
    uint64_t length = 0;
    const int descriptor = OpenAsset(AssetName(entry.path), &length);
    if (descriptor < 0)
        return 0;
    close(descriptor);
    return length;
}

bool AssetCatalogFileSystemHandler::OwnsPath(const char* path)
{
    // The comparison is case-sensitive, and a null path counts as empty.
    return std::strncmp(CatalogOrEmpty(path), m_Prefix.c_str(), m_Prefix.size()) == 0;
}

EngineString AssetCatalogFileSystemHandler::ToAbsolute(const char* path)
{
    return MakeEngineString(AppendPathName(m_Prefix.c_str(), CatalogOrEmpty(path)));
}

bool AssetCatalogFileSystemHandler::IsAbsolute(const char* path)
{
    return OwnsPath(path);
}

void AssetCatalogFileSystemHandler::InitEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.accessorHandler = this;
}

bool AssetCatalogFileSystemHandler::Exists(FileEntry& entry)
{
    // Existence means the file can be opened for reading, so one without read permission counts as
    // missing.
    const int descriptor = OpenAsset(AssetName(entry.path), nullptr);
    if (descriptor < 0)
        return false;
    close(descriptor);
    return true;
}
