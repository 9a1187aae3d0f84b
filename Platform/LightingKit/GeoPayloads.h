#pragma once
// The payloads this kit keeps inside its data blocks. Decoders check every
// count against the block's length and answer false on any mismatch.
#include <cstdint>
#include <vector>

#include "Platform/LightingKit/GeoData.h"

namespace Geo
{
// Block 1 of a system core: its output lightmap and the atlas texture sizes.
struct RadSystemSizes
{
    int32_t outputWidth = 0;
    int32_t outputHeight = 0;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
};

// One input point of a system's input workspace (block 1): where it lies,
// which way it faces, the output texel it lights and its cluster.
struct InputPoint
{
    float position[3] = {};
    float normal[3] = {};
    uint16_t texelX = 0;
    uint16_t texelY = 0;
    uint32_t cluster = 0;
};
static_assert(sizeof(InputPoint) == 32, "input points are stored as 32 bytes");

// A system's materials: each cluster's material index (block 1) and the
// identities of the materials, one per renderer instance (block 2).
struct ClusterMaterials
{
    std::vector<uint32_t> clusterMaterials;
    std::vector<GeoGuid> materialGuids;
};

// Point-to-point visibility: bit (i * count + j) set when point j is visible
// from point i.
struct PointVisibility
{
    uint32_t pointCount = 0;
    std::vector<uint8_t> bits;

    bool Visible(uint32_t from, uint32_t to) const
    {
        const uint64_t bit = uint64_t(from) * pointCount + to;
        return from < pointCount && to < pointCount && (bits[size_t(bit / 8)] >> (bit % 8) & 1u) != 0;
    }
};

bool EncodeRadSystemSizes(const RadSystemSizes& sizes, RadSystemCore& core);
bool DecodeRadSystemSizes(const RadSystemCore& core, RadSystemSizes& sizes);
bool EncodeInputPoints(const std::vector<InputPoint>& points, InputWorkspace& workspace);
bool DecodeInputPoints(const InputWorkspace& workspace, std::vector<InputPoint>& points);
bool EncodeClusterMaterials(const ClusterMaterials& materials, ClusterAlbedoWorkspaceMaterialData& data);
bool DecodeClusterMaterials(const ClusterAlbedoWorkspaceMaterialData& data, ClusterMaterials& materials);
bool EncodeVisibility(const PointVisibility& visibility, VisibilityData& data);
bool DecodeVisibility(const VisibilityData& data, PointVisibility& visibility);
bool EncodeProbeCount(uint32_t count, RadProbeSetCore& core);
bool DecodeProbeCount(const RadProbeSetCore& core, uint32_t& count);
// The identity at the start of a core's header.
void SetCoreGuid(uint8_t* header, const GeoGuid& guid);
GeoGuid GetCoreGuid(const uint8_t* header);
} // namespace Geo
