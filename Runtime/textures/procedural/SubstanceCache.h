#pragma once
// The output cache of procedural materials: one folder per material (named
// from its hash) holding an "__info" list and one LZ4-compressed file
// "%u.cache" per output, inside a cache root with a byte budget that evicts
// the least recently used folders when space is needed.
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/core/utility/Hash128.h"
#include "Runtime/textures/procedural/SubstanceTypes.h"

constexpr uint32_t kSubstanceCacheMagic = 0xF0000D01;
constexpr uint32_t kSubstanceCacheHeaderSize = 20;

class SubstanceCacheStore
{
public:
    SubstanceCacheStore(std::string root, uint64_t maximumBytes);

    // root/name; with create, made when missing ("" when that fails).
    std::string GetCacheFolderPath(const std::string& name, bool create);
    // The "__info" file: "-1", the time of last use, a count, then one path a line.
    static bool ReadInfoFile(const std::string& folder, time_t* time, std::vector<std::string>& paths);
    static bool WriteInfoFile(const std::string& folder, const std::vector<std::string>& paths, time_t time);
    void RegisterFile(const std::string& path, uint64_t length);
    // Evicts the least recently used other folders until bytes fit; false when they cannot.
    bool ReserveSpace(uint64_t bytes);
    void TouchEntry(const std::string& folder, time_t time);
    uint64_t GetUsedBytes();

private:
    struct Entry
    {
        time_t lastUse = 0;
        std::map<std::string, uint64_t> files;
        uint64_t Bytes() const;
    };
    std::mutex m_Mutex;
    std::string m_Root;
    uint64_t m_MaximumBytes;
    std::map<std::string, Entry> m_Entries;
};

std::string GetCacheFolderName(const Hash128& hash);
std::string GetCacheFileName(const ProceduralTextureOutput& output);
// One output file; validateOnly checks the header and length only.
bool ReadCacheFile(std::string& path, std::map<InstanceID, SubstanceTextureData>& map, const std::string& folder,
                   const ProceduralTextureOutput& output, bool validateOnly);
bool WriteCacheFile(SubstanceCacheStore& cache, std::string& path, const std::string& folder, const ProceduralTextureOutput& output,
                    const SubstanceTextureData& data);
// Checks and decodes one cache file's bytes; false (and no buffer) for anything that does not hold together.
bool DecodeCacheFileBytes(const uint8_t* bytes, size_t size, SubstanceTextureData& out);
