#pragma once
// What a draw reads of a light-probe proxy volume: the volume's 3D texture of
// probe coefficients and where it sits. The scene snapshot keeps a copy of
// every volume's record for the render; a node without a volume, or a scene
// with none, draws with the default record.
#include <limits>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/utility/DynamicArray.h"

struct ProbeVolumeRecord
{
    // No engine texture stands for the default one: texture ID 0, a 3D
    // binding.
    TextureID texture;
    float texelSize = 1.0f;
    Vector3f centre = Vector3f(0, 0, 0);
    Vector3f extents = Vector3f(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::infinity());
    Matrix4x4f worldToVolume = Matrix4x4f::identity;
    bool localSpace = true;
};

// The volume index a node carries when it has none.
constexpr uint32_t kNoProbeVolume = 0xFFFF;

// The record of the given volume; the default one for kNoProbeVolume and
// for an index past the records.
void GetLPPVRecord(const dynamic_array<ProbeVolumeRecord>& records, uint32_t index, ProbeVolumeRecord& out);
