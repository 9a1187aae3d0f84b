#pragma once
// The kit's precomputed data records and their stored container: a magic and
// a version, a record header copied as it is, then data blocks of {type,
// platform, length, payload}. A reader reads or skips each block as its
// section mask says, refuses lengths the stream cannot hold, and frees
// everything it made when it fails. The payloads inside the blocks are the
// kit's own (see GeoPayloads.h).
#include <cstddef>
#include <cstdint>

#include "Platform/LightingKit/GeoStream.h"

namespace Geo
{
constexpr uint32_t kGeoDataMagic = 0xAD105174u;
constexpr uint32_t kInputWorkspaceVersion = 16;
constexpr uint32_t kClusterAlbedoVersion = 12;
constexpr uint32_t kRadSystemCoreVersion = 37;
constexpr uint32_t kRadProbeSetCoreVersion = 30;
constexpr uint32_t kAllSections = 0xFFFFFFFFu;

// ---- allocation and messages ----
struct GeoAllocator
{
    // 16-byte aligned; null when out of memory.
    void* (*allocate)(size_t size, void* user);
    void (*release)(void* memory, void* user);
    void* user;
};
// Null restores the kit's own (the C library's aligned allocation).
void SetAllocator(const GeoAllocator* allocator);
void* AllocateAligned(size_t size);
void FreeAligned(void* memory);

// Severity 0 information, 1 warning, 2 error.
typedef void (*MessageHandler)(int severity, const char* text, void* user);
void SetMessageHandler(MessageHandler handler, void* user);
void ReportMessage(int severity, const char* text);

// ---- records ----
struct GeoGuid
{
    uint64_t a = ~uint64_t(0);
    uint64_t b = ~uint64_t(0);
    bool operator==(const GeoGuid& o) const { return a == o.a && b == o.b; }
};

struct DataBlock
{
    void* data = nullptr;
    int32_t m_Length = 0;
    uint16_t type = 0;
    uint16_t platform = 0;
};

struct InputWorkspace
{
    GeoGuid m_Guid;
    DataBlock m_InputWorkspacePrecomp;
    DataBlock m_ProjectedPointData;
    DataBlock m_ThirdBlock;
    DataBlock m_FourthBlock;
};

struct ClusterAlbedoWorkspaceMaterialData
{
    GeoGuid m_Guid;
    DataBlock m_ClusterMaterials;
    DataBlock m_MaterialGuids;
};

struct RadSystemCore
{
    // Begins with the system's identity.
    uint8_t m_Header[48] = {};
    DataBlock m_RadiosityPrecomp;
    DataBlock m_SecondBlock;
    DataBlock m_ThirdBlock;
};

struct RadProbeSetCore
{
    // Begins with the probe set's identity.
    uint8_t m_Header[128] = {};
    DataBlock m_ProbeSetPrecomp;
    DataBlock m_EntireProbeSetPrecomp;
    DataBlock m_InterpolationData;
    DataBlock m_FourthBlock;
    DataBlock m_ProbeSetDebugData;
};

struct VisibilityData
{
    void* data = nullptr;
    uint32_t length = 0;
};

// An RGBX texture: width x height 4-byte texels.
struct GeoRGBXTexture
{
    int32_t width = 0;
    int32_t height = 0;
    uint32_t values[2] = {};
    uint32_t* texels = nullptr;
};

// ---- readers: a new record or null ----
InputWorkspace* ReadInputWorkspace(IGeoStream& stream, uint32_t sections);
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(IGeoStream& stream);
RadSystemCore* ReadRadSystemCore(IGeoStream& stream, uint32_t sections);
RadProbeSetCore* ReadRadProbeSetCore(IGeoStream& stream, uint32_t sections);
VisibilityData* ReadVisibilityData(IGeoStream& stream);
GeoRGBXTexture* CreateRGBXTexture();
// Reads the texture from its "FORM" "RTEX" container; false leaves it empty.
bool LoadRGBXTexture(GeoRGBXTexture& texture, IGeoStream& stream);

// ---- writers: false when the stream refused a write ----
bool WriteInputWorkspace(IGeoStream& stream, const InputWorkspace& record);
bool WriteClusterAlbedoWorkspaceMaterialData(IGeoStream& stream, const ClusterAlbedoWorkspaceMaterialData& record);
bool WriteRadSystemCore(IGeoStream& stream, const RadSystemCore& record);
bool WriteRadProbeSetCore(IGeoStream& stream, const RadProbeSetCore& record);
bool WriteVisibilityData(IGeoStream& stream, const VisibilityData& record);
bool WriteRGBXTexture(IGeoStream& stream, const GeoRGBXTexture& texture);

// ---- release, payloads included; null is fine ----
void FreeDataBlock(DataBlock& block);
void Release(InputWorkspace* record);
void Release(ClusterAlbedoWorkspaceMaterialData* record);
void Release(RadSystemCore* record);
void Release(RadProbeSetCore* record);
void Release(VisibilityData* record);
void Release(GeoRGBXTexture* texture);

// A block holding a copy of size bytes (none for 0); false when out of memory.
bool SetDataBlock(DataBlock& block, uint16_t type, const void* data, size_t size);
} // namespace Geo
