/*
 * Finds, opens and reads the precomputed GI files, which are named by hash and kind. Each Load
 * function picks an extension and a reader and hands both to LoadGIDataFile, which installs the
 * kit's hooks, builds the name, opens the file and turns a null from the reader into a logged
 * failure. OpenGIDataFile resolves the path and tries a second folder for packed data. On success
 * the caller receives the object through out and has to release it.
 */
#include "Runtime/GI/GIDataFiles.h"

#include <new>

#include "Runtime/GI/NorvaGeoStream.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/core/utility/StringUtility.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/FileEntry.h"
#include "Runtime/files/FileUtilities.h"

namespace
{
// Running out of memory comes back to the kit as null, as the allocation option asks. KitRelease
// must free with the same kMemGI label.
void* KitAllocate(size_t size, void*)
{
    return AllocateMemory(size, 16, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void KitRelease(void* memory, void*)
{
    FreeMemory(memory, kMemGI);
}

// Maps the kit's severities to the log: 2 and above is an error, 1 a warning and anything lower a
// plain message.
void KitMessage(int severity, const char* text, void*)
{
    if (severity >= 2)
        ErrorString(text);
    else if (severity == 1)
        WarningString(text);
    else
        LogStringMsg(text);
}

// Opens the file, runs read over its stream and closes it again.
template<class Record, class ReadFunction>
bool LoadGIDataFile(Record*& out, const std::string& folder, const Hash128& hash, const std::string& extension, ReadFunction read)
{
    // Comes before any reading, so that whatever the kit allocates for the object goes through
    // KitAllocate and can later be freed through KitRelease.
    InstallLightingKitHooks();
    const std::string name = GIDataFileName(hash, extension);
    FileAccessor accessor;
    // OpenGIDataFile has already logged the failure, and out keeps its old value here. A failed
    // read, by contrast, sets out to null.
    if (!OpenGIDataFile(accessor, folder, name))
        return false;
    {
        // The inner scope ends the stream's life before the accessor it reads from is closed.
        NorvaGeoStream stream(accessor);
        out = read(stream);
    }
    accessor.Close();
    if (out == nullptr)
    {
        ErrorString(Format("Failed reading from: '%s'.\n", name.c_str()));
        return false;
    }
    return true;
}
} // namespace

void InstallLightingKitHooks()
{
    // Initialising a function-local static runs the lambda exactly once, even when several threads
    // arrive together; later calls cost only the guard check. The allocator table is static too,
    // because the kit is given its address.
    static const bool s_Installed = [] {
        static const Geo::GeoAllocator s_Allocator = {&KitAllocate, &KitRelease, nullptr};
        Geo::SetAllocator(&s_Allocator);
        Geo::SetMessageHandler(&KitMessage, nullptr);
        return true;
    }();
    (void)s_Installed;
}

const char* GetDataPlatformName(int32_t index)
{
    switch (index)
    {
        // Both -1 and 5 select the same data. An index without a case gets "nil" and not a null
        // pointer, so the result can always be appended to a string.
        case -1:
        case 5: return "neo";
        case 0: return "ref";
        case 1: return "sse";
        default: return "nil";
    }
}

// Only these three kinds have a file per platform: "iws" with platform 1 gives "iws.sse", while
// "vis" stays "vis". For the other kinds the platform argument of the Load functions has no
// effect.
std::string GIDataExtension(const char* kind, int32_t platform)
{
    const std::string text(kind);
    if (text == "iws" || text == "rsc" || text == "rpc")
        return text + "." + GetDataPlatformName(platform);
    return text;
}

std::string GIDataFileName(const Hash128& hash, const std::string& extension)
{
    const std::string text = Hash128ToString(hash);
    // Files are spread over subfolders named by the first two characters of the hash text, so a
    // hash starting "ab12" lies in folder "ab" under its full text.
    return AppendPathNameExtension(AppendPathName(text.substr(0, 2), text), extension);
}

std::string GIDataPath(const std::string& folder, const std::string& relativeName)
{
    const std::string joined = AppendPathName(folder, relativeName);
    // An absolute folder is used as it is; only a relative one is resolved to an absolute path.
    if (IsAbsoluteFilePath(folder))
        return joined;
    const EngineString absolute = GetAbsolutePath(joined);
    return std::string(absolute.data(), absolute.size());
}

bool OpenGIDataFile(FileAccessor& accessor, const std::string& folder, const std::string& relativeName)
{
    if (accessor.Open(FileEntry(GIDataPath(folder, relativeName).c_str()), kFileOpenRead))
        return true;
    // The rfind with position 0 is a prefix test: only folders inside an archive get the second
    // attempt.
    if (folder.rfind("archive:/", 0) == 0)
    {
        // Packed data keeps every scene's files in one "Lightmaps" folder in
        // place of "GI/<scene>".
        std::string fallback = folder;
        // Drops the last two path parts: "archive:/x/GI/Level1" becomes "archive:/x", and the
        // search goes on in "archive:/x/Lightmaps". If no slash is left the path becomes empty.
        for (int i = 0; i < 2; ++i)
        {
            const size_t slash = fallback.find_last_of('/');
            fallback = slash == std::string::npos ? std::string() : fallback.substr(0, slash);
        }
        // The accessor is reused for the second path, so it is closed first.
        accessor.Close();
        if (accessor.Open(FileEntry(GIDataPath(AppendPathName(fallback, "Lightmaps"), relativeName).c_str()), kFileOpenRead))
            return true;
    }
    ErrorString(Format("Failed opening GI file: '%s'.\n", relativeName.c_str()));
    return false;
}

// The caller owns the returned grid. A grid that was only partly read is destroyed here, so null
// is the only sign of failure.
GIValueGrid* ReadValueGrid(GIStream& stream)
{
    GIValueGrid* grid = CreateGIFloatBuffer(0, 0);
    if (grid == nullptr)
        return nullptr;
    if (!ReadGIFloatBuffer(*grid, stream))
    {
        DestroyGIFloatBuffer(grid);
        return nullptr;
    }
    return grid;
}

// The data is a 4-byte count followed by that many ProbeSetPosition elements. A count of zero
// gives a valid empty set, not null.
ProbeSetPositions* ReadProbeSetPositions(Geo::IGeoStream& stream)
{
    uint32_t count = 0;
    // The count comes from the file, so it is checked against the remaining bytes before memory is
    // sized from it. The product is formed in 64 bits so that a large count cannot wrap to a small
    // size.
    if (stream.Read(&count, 4, 1) != 1 || uint64_t(count) * sizeof(ProbeSetPosition) > stream.BytesLeft())
        return nullptr;
    ProbeSetPositions* positions = NORVA_NEW(ProbeSetPositions, kMemGI)();
    // Elements are left uninitialised because the read fills them all; a short read discards the
    // whole set.
    if (!positions->positions.resize_uninitialized(count) ||
        (count > 0 && stream.Read(positions->positions.data(), sizeof(ProbeSetPosition), count) != count))
    {
        ReleaseProbeSetPositions(positions);
        return nullptr;
    }
    return positions;
}

// Accepts null. The label must match the one used by NORVA_NEW in ReadProbeSetPositions.
void ReleaseProbeSetPositions(ProbeSetPositions* positions)
{
    if (positions != nullptr)
        NORVA_DELETE(positions, kMemGI);
}

bool LoadInputWorkspace(Geo::InputWorkspace*& out, const std::string& folder, const Hash128& hash, int32_t platform)
{
    return LoadGIDataFile(out, folder, hash, GIDataExtension("iws", platform),
                          [](NorvaGeoStream& stream) { return Geo::ReadInputWorkspace(stream, Geo::kAllSections); });
}

bool LoadVisibilityData(Geo::VisibilityData*& out, const std::string& folder, const Hash128& hash, int32_t platform)
{
    return LoadGIDataFile(out, folder, hash, GIDataExtension("vis", platform), [](NorvaGeoStream& stream) { return Geo::ReadVisibilityData(stream); });
}

bool LoadClusterAlbedoWorkspaceMaterialData(Geo::ClusterAlbedoWorkspaceMaterialData*& out, const std::string& folder, const Hash128& hash,
                                            int32_t platform)
{
    return LoadGIDataFile(out, folder, hash, GIDataExtension("caw", platform),
                          [](NorvaGeoStream& stream) { return Geo::ReadClusterAlbedoWorkspaceMaterialData(stream); });
}

bool LoadRadSystemCore(Geo::RadSystemCore*& out, const std::string& folder, const Hash128& hash, int32_t platform)
{
    // The third block is not needed at run time.
    return LoadGIDataFile(out, folder, hash, GIDataExtension("rsc", platform), [](NorvaGeoStream& stream) { return Geo::ReadRadSystemCore(stream, 4); });
}

bool LoadRGBXTexture(Geo::GeoRGBXTexture*& out, const std::string& folder, const Hash128& hash, int32_t platform)
{
    return LoadGIDataFile(out, folder, hash, GIDataExtension("rgb", platform), [](NorvaGeoStream& stream) {
        Geo::GeoRGBXTexture* texture = Geo::CreateRGBXTexture();
        // The texture is created empty and then filled. If filling fails it is released and null
        // is returned, so LoadGIDataFile logs the failure and nothing leaks.
        if (texture != nullptr && !Geo::LoadRGBXTexture(*texture, stream))
        {
            Geo::Release(texture);
            texture = nullptr;
        }
        return texture;
    });
}

bool LoadValueGrid(GIValueGrid*& out, const std::string& folder, const Hash128& hash, int32_t platform)
{
    return LoadGIDataFile(out, folder, hash, GIDataExtension("ecm", platform), [](NorvaGeoStream& stream) { return ReadValueGrid(stream); });
}

bool LoadRadProbeSetCore(Geo::RadProbeSetCore*& out, const std::string& folder, const Hash128& hash, int32_t platform)
{
    return LoadGIDataFile(out, folder, hash, GIDataExtension("rpc", platform),
                          [](NorvaGeoStream& stream) { return Geo::ReadRadProbeSetCore(stream, Geo::kAllSections); });
}

bool LoadProbeSetPositions(ProbeSetPositions*& out, const std::string& folder, const Hash128& hash, int32_t platform)
{
    // An empty probe set loads successfully, so callers should expect zero positions behind a
    // non-null out.
    return LoadGIDataFile(out, folder, hash, GIDataExtension("pos", platform), [](NorvaGeoStream& stream) { return ReadProbeSetPositions(stream); });
}
