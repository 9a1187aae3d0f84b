// Asset bundles written by norva-content: an archive whose one node is a
// serialized file holding the AssetBundle object and the assets it lists.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/files/ArchiveFormat.h"
#include "Runtime/files/ArchiveStorageWriter.h"
#include "Runtime/files/Compression.h"
#include "Tools/content/ContentTools.h"

namespace
{
// Chunks as the player's own cache writes them.
constexpr uint32_t kBundleChunkSize = 0x20000;
}

bool WriteAssetBundleArchive(const std::string& serializedFile, const std::string& nodeName, const std::string& archivePath, std::string& error)
{
    std::ifstream in(serializedFile, std::ios::binary);
    if (!in)
    {
        error = "cannot read " + serializedFile;
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ArchiveStorageWriter writer;
    uint32_t checksum = 0;
    if (!writer.Open(archivePath.c_str()) || !writer.BeginBlock(false, kCompressionLz4, 1, kBundleChunkSize) || !writer.AddData(bytes.data(), bytes.size()) ||
        !writer.AddNode(nodeName.c_str(), kNodeSerializedFile, 0, bytes.size()) || !writer.Finish(&checksum))
    {
        error = "the asset bundle " + archivePath + " could not be written";
        return false;
    }
    return true;
}
