// norva-content --pack: the built data folder becomes one packed archive,
// "data.norva3d", which the player mounts over its data folder.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "Runtime/files/ArchiveFormat.h"
#include "Runtime/files/ArchiveStorageWriter.h"
#include "Runtime/files/Compression.h"
#include "Tools/content/ContentTools.h"

namespace
{
constexpr const char* kPackedDataName = "data.norva3d";
// Chunks small enough that reading one file decodes little else.
constexpr uint32_t kPackChunkSize = 128 * 1024;

bool ReadWholeFile(const std::filesystem::path& path, std::vector<char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Scene and asset files hold serialized objects; anything else (resource
// data beside them) is plain bytes.
uint32_t NodeFlagsFor(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || name.compare(dot, std::string::npos, ".assets") == 0)
        return kNodeSerializedFile;
    return 0;
}
}

bool PackBundleData(const std::string& bundleDir, std::string& error)
{
    const std::filesystem::path data = std::filesystem::path(bundleDir) / "Data";
    std::error_code failure;
    std::vector<std::string> names;
    // Files in folders (a scene's GI data) keep their relative path as their name.
    for (const std::filesystem::directory_entry& item : std::filesystem::recursive_directory_iterator(data, failure))
    {
        const std::string name = item.path().lexically_relative(data).generic_string();
        if (item.is_regular_file() && name != kPackedDataName && name.find(".tmp") == std::string::npos)
            names.push_back(name);
    }
    if (failure)
    {
        error = "cannot list " + data.string() + ": " + failure.message();
        return false;
    }
    std::sort(names.begin(), names.end());

    // Written beside the final name and moved into place once complete.
    const std::filesystem::path packed = data / kPackedDataName;
    const std::filesystem::path temporary = data / (std::string(kPackedDataName) + ".tmp");
    ArchiveStorageWriter writer;
    bool ok = writer.Open(temporary.string().c_str()) && writer.BeginBlock(false, kCompressionLz4, 1, kPackChunkSize);
    uint64_t offset = 0;
    std::vector<char> bytes;
    for (size_t i = 0; ok && i < names.size(); ++i)
    {
        if (!ReadWholeFile(data / names[i], bytes))
        {
            error = "cannot read " + (data / names[i]).string();
            ok = false;
            break;
        }
        ok = writer.AddData(bytes.data(), bytes.size()) && writer.AddNode(names[i].c_str(), NodeFlagsFor(names[i]), offset, bytes.size());
        offset += bytes.size();
    }
    uint32_t checksum = 0;
    ok = ok && writer.Finish(&checksum);
    if (ok)
    {
        std::filesystem::rename(temporary, packed, failure);
        ok = !failure;
    }
    if (!ok)
    {
        std::filesystem::remove(temporary, failure);
        if (error.empty())
            error = "cannot write " + packed.string();
        return false;
    }
    // The player reads them from the archive now.
    for (const std::string& name : names)
        std::filesystem::remove(data / name, failure);
    for (const std::filesystem::directory_entry& item : std::filesystem::directory_iterator(data, failure))
        if (item.is_directory())
            std::filesystem::remove_all(item.path(), failure);
    return true;
}
