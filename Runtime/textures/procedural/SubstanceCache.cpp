/*
 * Keeps generated Substance textures on disk as LZ4 files, with a folder named from the material's
 * hash and a file per output, inside a byte budget. WriteOutputsToCache compresses new outputs,
 * lists them in the folder's info file and registers their lengths, which ReserveSpace counts when
 * it evicts old folders. LoadOutputsFromCache needs that list to go ahead, decodes the files and
 * hands the buffers to the system's current outputs. A file that fails to load or write is deleted
 * and taken off the list, so that the list names usable files. m_Mutex guards the table of
 * folders.
 */
#include "Runtime/textures/procedural/SubstanceCache.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/files/Compression.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/FileUtilities.h"
#include "Runtime/textures/procedural/ProceduralMaterial.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"

namespace
{
constexpr const char* kInfoFileName = "__info";
// An info list longer than this is not one this layer wrote.
constexpr size_t kMaxInfoPaths = 4096;
// LZ4 cannot expand a block by more than this factor; larger claims are lies.
constexpr uint64_t kLz4MaxRatio = 255;
// The largest file read whole: far above a 16384-square RGBA chain compressed.
constexpr uint64_t kMaxCacheFileSize = uint64_t(1) << 31;

// Serialises the check for a folder and its creation. It is separate from m_Mutex and released
// before that one is taken, so creating folders does not block the entry table.
std::mutex g_FolderCreationMutex;

// Reads the lowest byte first whatever the host's byte order: 01 02 00 00 gives 1 + 2 * 256 = 513.
// WriteU32 is its inverse.
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// "/c/12/5.cache" gives "/c/12"; a path without a slash gives an empty string, which RegisterFile
// then rejects.
std::string ParentFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A name that stays where it is put: not empty, no separator, no "." or "..".
bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

// The path names a plain entry directly inside folder.
bool IsDirectlyInside(const std::string& path, const std::string& folder)
{
    // The length test comes first so that the separator can be indexed. Testing the separator is
    // what tells folders with a common prefix apart: "/c/123/x" starts with "/c/12", but the next
    // character is '3', so it is not inside.
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/' &&
           IsPlainName(path.substr(folder.size() + 1));
}

void RemovePath(std::vector<std::string>& list, const std::string& path)
{
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
}
} // namespace

// ---- the cache store ----

uint64_t SubstanceCacheStore::Entry::Bytes() const
{
    // This sums the registered lengths; the disk is not consulted.
    uint64_t total = 0;
    for (const auto& [path, length] : files)
        total += length;
    return total;
}

SubstanceCacheStore::SubstanceCacheStore(std::string root, uint64_t maximumBytes) : m_Root(std::move(root)), m_MaximumBytes(maximumBytes)
{
}

std::string SubstanceCacheStore::GetCacheFolderPath(const std::string& name, bool create)
{
    // Returns an empty string if the folder cannot be created, which callers must check. The table
    // entry is made even when create is false, and its last use only moves forward, which marks
    // the folder as recently used for ReserveSpace.
    const std::string path = m_Root + "/" + name;
    if (create)
    {
        std::lock_guard<std::mutex> lock(g_FolderCreationMutex);
        if (!DirectoryExists(path) && !CreateDirectoryRecursive(path))
            return std::string();
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    Entry& entry = m_Entries[path];
    entry.lastUse = std::max(entry.lastUse, time(nullptr));
    return path;
}

// The file holds "-1", a time, a count and then one full path per line. Any deviation rejects the
// whole list, and the output arguments are written only at the end, so a failed read leaves them
// as they were.
bool SubstanceCacheStore::ReadInfoFile(const std::string& folder, time_t* time, std::vector<std::string>& paths)
{
    EngineString text;
    if (!ReadTextFile(text, folder + "/" + kInfoFileName))
        return false;
    std::istringstream in(std::string(text.c_str()));
    std::string header;
    long long when = 0;
    size_t count = 0;
    if (!std::getline(in, header) || header != "-1" || !(in >> when >> count) || count > kMaxInfoPaths)
        return false;
    std::string line;
    // Extraction stops right after the count. The rest of that line must be consumed, or the first
    // path would read as empty and the list would be rejected.
    std::getline(in, line);
    std::vector<std::string> read;
    for (size_t i = 0; i < count; ++i)
    {
        if (!std::getline(in, line) || line.empty())
            return false;
        // The list is only ever written with this folder's own files; any
        // other path would let eviction delete whatever it names.
        if (!IsDirectlyInside(line, folder))
        {
            WarningString(Format("The cache list '%s/%s' names a file outside its folder ('%s'); the list is ignored.", folder.c_str(), kInfoFileName,
                                 line.c_str()));
            return false;
        }
        read.push_back(line);
    }
    if (time != nullptr)
        *time = time_t(when);
    paths = std::move(read);
    return true;
}

// The paths must be full paths directly inside the folder, since ReadInfoFile rejects the list
// otherwise.
bool SubstanceCacheStore::WriteInfoFile(const std::string& folder, const std::vector<std::string>& paths, time_t time)
{
    std::string text = Format("-1\n%lld\n%d\n", static_cast<long long>(time), int(paths.size())).c_str();
    for (const std::string& path : paths)
        text += path + "\n";
    return WriteBytesToFile(text.data(), text.size(), folder + "/" + kInfoFileName);
}

void SubstanceCacheStore::RegisterFile(const std::string& path, uint64_t length)
{
    // Eviction deletes a registered file's folder: only the cache's own
    // folders may be registered.
    if (!IsDirectlyInside(ParentFolder(path), m_Root) || !IsDirectlyInside(path, ParentFolder(path)))
        return;
    // Registering a path again replaces its length, so a rewritten file is not counted twice.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries[ParentFolder(path)].files[path] = length;
}

// Evicts whole folders, least recently used first, until the bytes fit. With a limit of 100 and
// folders of 40 (oldest), 30 and 20 (newest), asking for 25 gives 90 + 25 = 115, so the oldest
// goes and 50 + 25 = 75 fits. Nothing is set aside by this call: new bytes count only after
// RegisterFile.
bool SubstanceCacheStore::ReserveSpace(uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A request above the whole budget fails before anything is evicted, since no eviction could
    // make it fit.
    if (bytes > m_MaximumBytes)
        return false;
    for (;;)
    {
        uint64_t used = 0;
        for (const auto& [folder, entry] : m_Entries)
            used += entry.Bytes();
        if (used + bytes <= m_MaximumBytes)
            return true;
        // The most recently used folder is the one being written: it is kept.
        auto newest = m_Entries.end();
        // Folders without registered bytes are passed over, because removing them frees nothing.
        // If only the newest folder has any, the request fails. Every other round erases one
        // entry, so the loop ends.
        auto oldest = m_Entries.end();
        for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
        {
            if (newest == m_Entries.end() || it->second.lastUse >= newest->second.lastUse)
                newest = it;
        }
        for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
            if (it != newest && it->second.Bytes() != 0 && (oldest == m_Entries.end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        if (oldest == m_Entries.end())
            return false;
        // The path is the entry's key, so the folder must be deleted before the entry is erased.
        DeletePath(oldest->first);
        m_Entries.erase(oldest);
    }
}

// Unlike GetCacheFolderPath this sets the given time as it is, and it creates the entry if there
// is none.
void SubstanceCacheStore::TouchEntry(const std::string& folder, time_t time)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries[folder].lastUse = time;
}

uint64_t SubstanceCacheStore::GetUsedBytes()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    uint64_t used = 0;
    for (const auto& [folder, entry] : m_Entries)
        used += entry.Bytes();
    return used;
}

// ---- names ----

std::string GetCacheFolderName(const Hash128& hash)
{
    // Each of the 16 bytes is written in decimal, so 7 adds "7" and 255 adds "255", and the name
    // has 16 to 48 digits. Changing this scheme would leave existing folders unfound.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(hash.u64);
    std::string name;
    for (int i = 0; i < 16; ++i)
        name += std::to_string(int(bytes[i]));
    return name;
}

std::string GetCacheFileName(const ProceduralTextureOutput& output)
{
    // The name uses the same id that the cached set holds, so an id in that set stands for one
    // file of the folder.
    return std::to_string(output.PackageUID()) + ".cache";
}

// ---- files ----

bool DecodeCacheFileBytes(const uint8_t* bytes, size_t size, SubstanceTextureData& out)
{
    // On success the caller owns out.buffer and frees it with OnFree; on failure out is empty. The
    // header holds the magic at 0, width at 4, height at 6, pixel format, channel order and mip
    // count at 8 to 10, compressed size at 12 and uncompressed size at 16. WriteCacheFile must
    // keep to the same offsets.
    out = SubstanceTextureData();
    if (size < kSubstanceCacheHeaderSize || ReadU32(bytes) != kSubstanceCacheMagic)
        return false;
    const uint32_t compressed = ReadU32(bytes + 12);
    const uint32_t uncompressed = ReadU32(bytes + 16);
    // The sum is made in 64 bits, because a compressed size near the 32-bit limit would wrap and
    // could match a small file.
    if (compressed == 0 || uint64_t(compressed) + kSubstanceCacheHeaderSize != size)
        return false;
    SubstanceTextureData data;
    std::memcpy(&data.width, bytes + 4, 2);
    std::memcpy(&data.height, bytes + 6, 2);
    data.pixelFormat = bytes[8];
    data.channelOrder = bytes[9];
    data.mipCount = bytes[10];
    // The upload reads the whole chain the descriptor names: the block must decode to exactly that.
    const uint64_t expected = GetSubstanceTextureDataSize(data);
    // The claimed size is checked before memory is allocated for it. A block of 10 bytes may claim
    // at most 10 * 255 + 16 = 2566 bytes.
    if (uncompressed == 0 || uncompressed != expected || uncompressed > 0x7FFFFFFE || uint64_t(uncompressed) > uint64_t(compressed) * kLz4MaxRatio + 16)
        return false;
    void* buffer = OnMalloc(uncompressed, 16);
    if (buffer == nullptr)
        return false;
    uint32_t sourceSize = compressed;
    uint32_t produced = uncompressed;
    Lz4Decompressor decompressor;
    // The last argument carries the capacity in and the decoded size out; a block that decodes to
    // fewer bytes would leave the end of the buffer unset, so it is refused.
    if (!decompressor.Decompress(bytes + kSubstanceCacheHeaderSize, &sourceSize, buffer, &produced) || produced != uncompressed)
    {
        OnFree(buffer);
        return false;
    }
    data.buffer = buffer;
    out = data;
    return true;
}

bool ReadCacheFile(std::string& path, std::map<InstanceID, SubstanceTextureData>& map, const std::string& folder,
                   const ProceduralTextureOutput& output, bool validateOnly)
{
    // The path is set before anything can fail, because LoadOutputsFromCache uses it to delete and
    // unlist a bad file. With validateOnly just the header and the file length are checked, and
    // the map is left alone.
    path = folder + "/" + GetCacheFileName(output);
    File file;
    if (!file.Open(path, kFileOpenRead))
        return false;
    uint8_t header[kSubstanceCacheHeaderSize];
    const uint64_t length = file.Size();
    bool valid = file.Read(header, sizeof(header)) == sizeof(header) && ReadU32(header) == kSubstanceCacheMagic &&
                 length == uint64_t(ReadU32(header + 12)) + kSubstanceCacheHeaderSize && length <= kMaxCacheFileSize;
    bool decoded = false;
    if (valid && !validateOnly)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        // The header was already consumed from the file, so it is copied back in front:
        // DecodeCacheFileBytes expects the whole file in one block.
        std::memcpy(bytes.data(), header, sizeof(header));
        SubstanceTextureData data;
        if (file.Read(bytes.data() + sizeof(header), length - sizeof(header)) == length - sizeof(header) &&
            DecodeCacheFileBytes(bytes.data(), bytes.size(), data))
        {
            SubstanceTextureData& slot = map[output.textureInstanceID];
            // The map owns its buffers. If two outputs share a texture id, the earlier buffer
            // would leak without this.
            OnFree(slot.buffer);
            slot = data;
            decoded = true;
        }
    }
    file.Close();
    return valid && (validateOnly || decoded);
}

bool WriteCacheFile(SubstanceCacheStore& cache, std::string& path, const std::string& folder, const ProceduralTextureOutput& output,
                    const SubstanceTextureData& data)
{
    path = folder + "/" + GetCacheFileName(output);
    // An existing file is kept as it is when the output's state is baked or generated; in other
    // states it is written again.
    if (FileExists(path) && (output.uploadState == kUploadBaked || output.uploadState == kUploadGenerated))
        return true;
    // The size of what the buffer holds, by its own format (the kit may give
    // another format than the one asked for).
    const uint64_t uncompressed = GetSubstanceTextureDataSize(data);
    File file;
    // The file is opened before the data is checked and compressed, so a failure further down can
    // leave an empty or partial file. The caller has to delete the path when this returns false,
    // as WriteOutputsToCache does.
    if (!file.Open(path, kFileOpenWrite))
        return false;
    bool ok = false;
    Lz4Compressor compressor;
    // Data above the size limit gets a bound of 0, hence no buffer, and ends in the allocation
    // error below.
    const uint32_t bound = uncompressed <= 0x7FFFFFFE ? compressor.GetMaxCompressedSize(uint32_t(uncompressed)) : 0;
    uint8_t* buffer = bound != 0 ? static_cast<uint8_t*>(NORVA_MALLOC_ALIGNED(kMemTempAlloc, bound, 16)) : nullptr;
    // Goes into Compress as the buffer's capacity and comes back as the size actually used, which
    // is why space is reserved only after compression.
    uint32_t compressed = bound;
    if (uncompressed == 0 || data.buffer == nullptr)
        ErrorString("Error while writing compressed cache data");
    else if (buffer == nullptr)
        ErrorString(Format("Could not allocate %d bytes for cache data compression", int(bound)));
    else if (!compressor.Compress(data.buffer, uint32_t(uncompressed), buffer, &compressed, 0))
        ErrorString("LZ4 compression failure during cache data compression");
    else if (cache.ReserveSpace(uint64_t(compressed) + kSubstanceCacheHeaderSize))
    {
        uint8_t header[kSubstanceCacheHeaderSize] = {};
        WriteU32(header, kSubstanceCacheMagic);
        std::memcpy(header + 4, &data.width, 2);
        std::memcpy(header + 6, &data.height, 2);
        header[8] = data.pixelFormat;
        header[9] = data.channelOrder;
        header[10] = data.mipCount;
        WriteU32(header + 12, compressed);
        WriteU32(header + 16, uint32_t(uncompressed));
        ok = compressed != 0 && file.Write(header, sizeof(header)) && file.Write(buffer, compressed);
        if (!ok)
            ErrorString("Error while writing compressed cache data");
    }
    NORVA_FREE(kMemTempAlloc, buffer);
    file.Close();
    SetExcludedFromBackup(path.c_str(), true);
    return ok;
}

// ---- a material's outputs ----

bool ProceduralMaterialData::LoadOutputsFromCache(SubstanceSystem& system, std::set<uint32_t>& cached)
{
    // Returns true only if every valid output was read. Even when it returns false, cached names
    // the outputs that were: with three valid outputs and one bad file it gets two ids, and
    // WriteOutputsToCache, given that set, writes only the third.
    SubstanceCacheStore* cache = system.GetCache();
    if (cache == nullptr || (loadingBehavior != 4 && loadingBehavior != 5) || (flags & kProceduralCacheOutdated) != 0)
        return false;
    const std::string folder = cache->GetCacheFolderPath(GetCacheFolderName(hash), true);
    std::vector<std::string> list;
    if (folder.empty() || !SubstanceCacheStore::ReadInfoFile(folder, nullptr, list) || list.empty())
        return false;
    bool all = true;
    std::map<InstanceID, SubstanceTextureData> local;
    for (const ProceduralTextureOutput& output : outputs)
    {
        if (!output.valid)
            continue;
        std::string path;
        if (ReadCacheFile(path, local, folder, output, false))
            cached.insert(output.PackageUID());
        else
        {
            DeletePath(path);
            RemovePath(list, path);
            all = false;
        }
    }
    std::map<InstanceID, SubstanceTextureData>& current = system.CurrentOutputs();
    // The buffers are raw allocations owned by the map, so the old ones must be freed before the
    // map is replaced. Moving local over passes ownership of the new ones to the system.
    for (auto& [texture, data] : current)
        OnFree(data.buffer);
    current = std::move(local);
    if (list.empty())
    {
        DeletePath(folder);
        return false;
    }
    // The list is written back without the files that failed, and its new time matches the one set
    // on the table entry.
    const time_t now = time(nullptr);
    SubstanceCacheStore::WriteInfoFile(folder, list, now);
    cache->TouchEntry(folder, now);
    return all;
}

void ProceduralMaterialData::WriteOutputsToCache(SubstanceSystem& system, const std::map<InstanceID, SubstanceTextureData>& produced,
                                                 const std::set<uint32_t>& cached)
{
    SubstanceCacheStore* cache = system.GetCache();
    if (cache == nullptr || (loadingBehavior != 4 && loadingBehavior != 5) || (flags & (kProceduralCacheWritten | kProceduralCacheOutdated)) != 0)
        return;
    const std::string folder = cache->GetCacheFolderPath(GetCacheFolderName(hash), true);
    if (folder.empty())
        return;
    std::vector<std::string> list;
    // The result is ignored on purpose of starting over: with no usable list the vector stays
    // empty and a new one is built.
    SubstanceCacheStore::ReadInfoFile(folder, nullptr, list);
    for (const auto& [texture, data] : produced)
    {
        const ProceduralTextureOutput* output = nullptr;
        for (const ProceduralTextureOutput& candidate : outputs)
            if (candidate.textureInstanceID == texture)
            {
                output = &candidate;
                break;
            }
        // Skips textures that are not among this material's outputs, and outputs whose file was
        // just read from the cache.
        if (output == nullptr || cached.count(output->PackageUID()) != 0)
            continue;
        std::string path;
        if (WriteCacheFile(*cache, path, folder, *output, data))
        {
            // A rewritten file is already listed; adding it again would put the same path in the
            // info file twice.
            if (std::find(list.begin(), list.end(), path) == list.end())
                list.push_back(path);
        }
        else
        {
            DeletePath(path);
            RemovePath(list, path);
        }
    }
    // With nothing to list the folder is removed, and since the written flag is not set, a later
    // call tries again.
    if (list.empty())
    {
        DeletePath(folder);
        return;
    }
    // Registers the whole list, files from earlier calls included, with their length on disk, so
    // that ReserveSpace counts header and compressed bytes alike.
    for (const std::string& path : list)
        cache->RegisterFile(path, GetFileLength(path));
    const time_t now = time(nullptr);
    SubstanceCacheStore::WriteInfoFile(folder, list, now);
    cache->TouchEntry(folder, now);
    // From here on the test at the top makes further calls return at once while this flag stays
    // set.
    flags |= kProceduralCacheWritten;
}
