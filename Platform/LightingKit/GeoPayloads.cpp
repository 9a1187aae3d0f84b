/*
 * Packs typed values into the payloads of the kit's records and unpacks them again. Lists go
 * through EncodeCounted and DecodeCounted, which store a 32-bit count before the raw items;
 * fixed-size values are copied whole. Encoders replace the payload the record held, and decoders
 * demand an exact length before copying. Block types are written but not checked on decoding.
 */
#include "Platform/LightingKit/GeoPayloads.h"

#include <cstring>

namespace Geo
{
namespace
{
// A payload of a count followed by count items of T.
template<class T>
bool EncodeCounted(const std::vector<T>& items, uint16_t type, DataBlock& block)
{
    // The sum is done in 64 bits so it cannot wrap before the limit of m_Length is tested. Three
    // 8-byte items give 4 + 24 = 28.
    const uint64_t size = 4 + uint64_t(items.size()) * sizeof(T);
    if (size > uint64_t(INT32_MAX))
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    const uint32_t count = uint32_t(items.size());
    std::memcpy(bytes.data(), &count, 4);
    if (!items.empty())
        std::memcpy(bytes.data() + 4, items.data(), items.size() * sizeof(T));
    return SetDataBlock(block, type, bytes.data(), bytes.size());
}

template<class T>
bool DecodeCounted(const DataBlock& block, std::vector<T>& items)
{
    uint32_t count = 0;
    if (block.data == nullptr || block.m_Length < 4)
        return false;
    std::memcpy(&count, block.data, 4);
    // The count is believed only if it explains the whole length, so a bad count never reaches
    // resize. Items are copied as bytes, so T must be trivially copyable.
    if (uint64_t(block.m_Length) != 4 + uint64_t(count) * sizeof(T))
        return false;
    items.resize(count);
    if (count > 0)
        std::memcpy(items.data(), static_cast<const uint8_t*>(block.data) + 4, size_t(count) * sizeof(T));
    return true;
}
} // namespace

bool EncodeRadSystemSizes(const RadSystemSizes& sizes, RadSystemCore& core)
{
    return SetDataBlock(core.m_RadiosityPrecomp, 1, &sizes, sizeof(sizes));
}

bool DecodeRadSystemSizes(const RadSystemCore& core, RadSystemSizes& sizes)
{
    if (core.m_RadiosityPrecomp.data == nullptr || core.m_RadiosityPrecomp.m_Length != int32_t(sizeof(sizes)))
        return false;
    std::memcpy(&sizes, core.m_RadiosityPrecomp.data, sizeof(sizes));
    // The copy comes before the sign test, so sizes is already overwritten when a negative
    // dimension makes this return false.
    return sizes.outputWidth >= 0 && sizes.outputHeight >= 0 && sizes.textureWidth >= 0 && sizes.textureHeight >= 0;
}

bool EncodeInputPoints(const std::vector<InputPoint>& points, InputWorkspace& workspace)
{
    return EncodeCounted(points, 1, workspace.m_InputWorkspacePrecomp);
}

bool DecodeInputPoints(const InputWorkspace& workspace, std::vector<InputPoint>& points)
{
    return DecodeCounted(workspace.m_InputWorkspacePrecomp, points);
}

bool EncodeClusterMaterials(const ClusterMaterials& materials, ClusterAlbedoWorkspaceMaterialData& data)
{
    // The lists are encoded one after the other, so if the second fails the first has already been
    // replaced.
    return EncodeCounted(materials.clusterMaterials, 1, data.m_ClusterMaterials) && EncodeCounted(materials.materialGuids, 2, data.m_MaterialGuids);
}

bool DecodeClusterMaterials(const ClusterAlbedoWorkspaceMaterialData& data, ClusterMaterials& materials)
{
    return DecodeCounted(data.m_ClusterMaterials, materials.clusterMaterials) && DecodeCounted(data.m_MaterialGuids, materials.materialGuids);
}

bool EncodeVisibility(const PointVisibility& visibility, VisibilityData& data)
{
    // One bit per pair of points, rounded up to bytes: 3 points need 9 bits, so 2 bytes, and
    // data.length becomes 6.
    const uint64_t bytes = (uint64_t(visibility.pointCount) * visibility.pointCount + 7) / 8;
    if (bytes != visibility.bits.size() || 4 + bytes > UINT32_MAX)
        return false;
    // The size check has passed by now, so a mismatched input leaves the old data alone; a failed
    // allocation leaves the record empty.
    FreeAligned(data.data);
    data.length = uint32_t(4 + bytes);
    data.data = AllocateAligned(data.length);
    if (data.data == nullptr)
    {
        data.length = 0;
        return false;
    }
    std::memcpy(data.data, &visibility.pointCount, 4);
    if (bytes > 0)
        std::memcpy(static_cast<uint8_t*>(data.data) + 4, visibility.bits.data(), size_t(bytes));
    return true;
}

bool DecodeVisibility(const VisibilityData& data, PointVisibility& visibility)
{
    if (data.data == nullptr || data.length < 4)
        return false;
    uint32_t count = 0;
    std::memcpy(&count, data.data, 4);
    const uint64_t bytes = (uint64_t(count) * count + 7) / 8;
    // The same rounding as in EncodeVisibility, so the length must match to the byte before the
    // bits are copied.
    if (data.length != 4 + bytes)
        return false;
    visibility.pointCount = count;
    visibility.bits.assign(static_cast<const uint8_t*>(data.data) + 4, static_cast<const uint8_t*>(data.data) + 4 + bytes);
    return true;
}

bool EncodeProbeCount(uint32_t count, RadProbeSetCore& core)
{
    return SetDataBlock(core.m_ProbeSetPrecomp, 1, &count, sizeof(count));
}

bool DecodeProbeCount(const RadProbeSetCore& core, uint32_t& count)
{
    if (core.m_ProbeSetPrecomp.data == nullptr || core.m_ProbeSetPrecomp.m_Length != 4)
        return false;
    std::memcpy(&count, core.m_ProbeSetPrecomp.data, 4);
    return true;
}

void SetCoreGuid(uint8_t* header, const GeoGuid& guid)
{
    // The identity fills the first 16 bytes of a core's m_Header, so the buffer must hold at least
    // that many. memcpy is used because a byte array need not be aligned for 64-bit values.
    std::memcpy(header, &guid, sizeof(guid));
}

GeoGuid GetCoreGuid(const uint8_t* header)
{
    GeoGuid guid;
    std::memcpy(&guid, header, sizeof(guid));
    return guid;
}
} // namespace Geo
