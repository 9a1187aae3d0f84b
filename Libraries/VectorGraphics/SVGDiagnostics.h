#pragma once
// Helpers for looking at what a conversion made, which the package itself
// does not call: byte counts written with a unit in powers of 1024, meshes
// combined for inspection, and marker game objects at the points of
// contours and segments (document y grows downwards, so markers flip it).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/VectorGraphics/SVGContours.h"
#include "Libraries/VectorGraphics/SVGMeshUtility.h"

namespace trx
{
struct Class;
}

namespace VectorGraphics
{
class ByteSizeFormatProvider
{
public:
    static constexpr double kOneKiB = 1024.0;
    static constexpr double kOneMiB = 1048576.0;
    static constexpr double kOneGiB = 1073741824.0;
    // Format texts "fs" and "fsN" (N decimals, 2 when absent) ask for a size.
    static constexpr std::string_view kPrefix = "fs";

    // "1.50 KiB" for ("fs", 1536); any other format text gives the number
    // as it is.
    static std::string Format(std::string_view format, double bytes);
    // Texts are never sizes: the text itself.
    static std::string Format(std::string_view format, std::string_view text);
};

// The component marker objects carry; it does nothing.
class SVGDebugMarker : public NorvaEngine::ManagedBehaviour
{
};

class SVGDebugObjects
{
public:
    SVGDebugObjects() = delete;

    // One new mesh, each source its own sub-mesh, placed as it is.
    static NorvaEngine::Mesh* CombineMeshList(const std::vector<NorvaEngine::Mesh*>& meshes);
    // A root, one marked child per contour and a grandchild per point.
    static NorvaEngine::GameObject* CreatePathMarkers(const SVGContourList& contours);
    // A root, one marked child per segment with its two ends.
    static NorvaEngine::GameObject* CreateSegmentMarkers(const SVGSegments& segments);
    static bool ImplementsInterface(const trx::Class* type, const trx::Class* interfaceType);
};

void RegisterDiagnosticsClasses();
} // namespace VectorGraphics
