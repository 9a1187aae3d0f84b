#pragma once
// The precomputed realtime-GI data that lies beside a scene: one small file
// per kind of data and per GI system or probe set, named after the system's
// or probe set's hash, found in a subfolder of the scene's GI data folder
// named by the hash's first two characters. Each loader opens its file,
// reads it through the lighting kit's stream and closes it again.
#include <cstdint>
#include <string>

#include "Platform/LightingKit/GeoData.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/Hash128.h"
#include "Runtime/files/LightingInputHashes.h"

class FileAccessor;

// The per-texel identifiers of a system's output.
typedef GIFloatBuffer GIValueGrid;

// A probe set's positions: 16-byte records passed on as they are stored.
struct alignas(16) ProbeSetPosition
{
    float values[4];
};
struct ProbeSetPositions
{
    dynamic_array<ProbeSetPosition> positions{kMemDynamicArray};
};

// The word a data platform index names: 0 "ref", 1 "sse", 2 to 4 "nil",
// 5 and -1 "neo", anything else "nil".
const char* GetDataPlatformName(int32_t index);
// "0a/0a...ext" for a hash whose text starts with 0a.
std::string GIDataFileName(const Hash128& hash, const std::string& extension);
// The folder joined with the name, made absolute when the file system does
// not call the folder so.
std::string GIDataPath(const std::string& folder, const std::string& relativeName);
// Opens the file for reading; a folder inside an archive ("archive:/...")
// falls back once to its "Lightmaps" folder in place of its last two
// components. Logs "Failed opening GI file: '%s'." when nothing opened.
bool OpenGIDataFile(FileAccessor& accessor, const std::string& folder, const std::string& relativeName);

// The loaders: false when the file did not open or did not read ("Failed
// reading from: '%s'."); once the file opened the record is always written,
// null on failure. The caller owns the record (Geo::Release, or the grid's
// and the positions' own release).
bool LoadInputWorkspace(Geo::InputWorkspace*& out, const std::string& folder, const Hash128& hash, int32_t platform);
bool LoadVisibilityData(Geo::VisibilityData*& out, const std::string& folder, const Hash128& hash, int32_t platform);
bool LoadClusterAlbedoWorkspaceMaterialData(Geo::ClusterAlbedoWorkspaceMaterialData*& out, const std::string& folder, const Hash128& hash,
                                            int32_t platform);
bool LoadRadSystemCore(Geo::RadSystemCore*& out, const std::string& folder, const Hash128& hash, int32_t platform);
bool LoadRGBXTexture(Geo::GeoRGBXTexture*& out, const std::string& folder, const Hash128& hash, int32_t platform);
bool LoadValueGrid(GIValueGrid*& out, const std::string& folder, const Hash128& hash, int32_t platform);
bool LoadRadProbeSetCore(Geo::RadProbeSetCore*& out, const std::string& folder, const Hash128& hash, int32_t platform);
bool LoadProbeSetPositions(ProbeSetPositions*& out, const std::string& folder, const Hash128& hash, int32_t platform);
void ReleaseProbeSetPositions(ProbeSetPositions* positions);

// The grid and positions readers the loaders use, over any stream.
GIValueGrid* ReadValueGrid(GIStream& stream);
ProbeSetPositions* ReadProbeSetPositions(Geo::IGeoStream& stream);

// Routes the kit's allocations to the engine (label GI) and its messages to
// the engine's log; the loaders install it themselves.
void InstallLightingKitHooks();

// The extensions as stored: "iws" and its kin carry the platform word.
std::string GIDataExtension(const char* kind, int32_t platform);
