/*
 * Formats byte counts and builds objects for inspecting conversion results. The two marker
 * builders share NewObject and AddPoint and return the root of a fresh tree, which nothing here
 * keeps or destroys. The marker component goes on the middle level only, one per contour or
 * segment, not on the root or the points. RegisterDiagnosticsClasses describes that component's
 * class to the runtime.
 */
#include "Libraries/VectorGraphics/SVGDiagnostics.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "Libraries/VectorGraphics/VectorGraphicsImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/String.h"

namespace VectorGraphics
{
using NorvaEngine::GameObject;
using NorvaEngine::Vector2;

namespace
{
std::string PlainNumber(double value)
{
    char text[64];
    // Fifteen significant digits without trailing zeros, so 1536 is written as "1536".
    std::snprintf(text, sizeof(text), "%.15g", value);
    return text;
}

GameObject* NewObject(const std::string& name, GameObject* parent, bool marked)
{
    auto* object = trx::New<GameObject>();
    object->ConstructWithName(trx::String::FromUtf8(name));
    if (parent != nullptr)
        object->get_transform()->SetParentKeeping(parent->get_transform(), true);
    // The component is added by its runtime type object, which is looked up from the C++ class.
    if (marked)
        object->AddComponent(trx::GetTypeObject(trx::ClassOf<SVGDebugMarker>()));
    return object;
}

void AddPoint(GameObject* parent, const std::string& name, Vector2 point)
{
    GameObject* marker = NewObject(name, parent, false);
    // The position is local to the parent, so a document point (3, 4) sits at (3, -4, 0) under its
    // path or segment.
    marker->get_transform()->set_localPosition({point.x, -point.y, 0.0f});
}
} // namespace

// Picks the largest unit that bytes reaches, then writes the value with the decimals asked for, so
// ("fs1", 1536) gives "1.5 KiB". Negative counts reach no threshold and stay in B.
std::string ByteSizeFormatProvider::Format(std::string_view format, double bytes)
{
    if (format.substr(0, kPrefix.size()) != kPrefix)
        return PlainNumber(bytes);
    const char* suffix = "B";
    double value = bytes;
    // The unit is chosen before rounding: 1048575 is still below one MiB and is written as
    // "1024.00 KiB".
    if (bytes >= kOneGiB)
    {
        value = bytes / kOneGiB;
        suffix = "GiB";
    }
    else if (bytes >= kOneMiB)
    {
        value = bytes / kOneMiB;
        suffix = "MiB";
    }
    else if (bytes >= kOneKiB)
    {
        value = bytes / kOneKiB;
        suffix = "KiB";
    }
    const std::string_view precisionText = format.substr(kPrefix.size());
    int precision = 2;
    if (!precisionText.empty())
    {
        // A precision that is not a small number is no size format.
        if (precisionText.size() > 2 || !std::all_of(precisionText.begin(), precisionText.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return PlainNumber(bytes);
        // The check above leaves one or two digits, so stoi can neither fail nor overflow.
        precision = std::stoi(std::string(precisionText));
    }
    char text[96];
    std::snprintf(text, sizeof(text), "%.*f %s", precision, value, suffix);
    return text;
}

std::string ByteSizeFormatProvider::Format(std::string_view, std::string_view text)
{
    return std::string(text);
}

NorvaEngine::Mesh* SVGDebugObjects::CombineMeshList(const std::vector<NorvaEngine::Mesh*>& meshes)
{
    auto* entries = trx::Array<NorvaEngine::CombineInstance>::New(int32_t(meshes.size()));
    // Entries follow the order of the list and are given a mesh and nothing else, so no placement
    // is passed on.
    for (size_t i = 0; i < meshes.size(); ++i)
        entries->Data()[i].set_mesh(meshes[i]);
    auto* combined = trx::New<NorvaEngine::Mesh>();
    combined->Construct();
    combined->CombineMeshes(entries, false, false);
    return combined;
}

GameObject* SVGDebugObjects::CreatePathMarkers(const SVGContourList& contours)
{
    GameObject* root = NewObject("SVG Paths", nullptr, false);
    for (size_t c = 0; c < contours.size(); ++c)
    {
        // Names carry the index in the list, so a marker leads back to contours[c][p]. A contour
        // without points still gets its own object.
        GameObject* path = NewObject("Path " + std::to_string(c), root, true);
        for (size_t p = 0; p < contours[c].size(); ++p)
            AddPoint(path, "Point " + std::to_string(p), contours[c][p]);
    }
    return root;
}

GameObject* SVGDebugObjects::CreateSegmentMarkers(const SVGSegments& segments)
{
    GameObject* root = NewObject("SVG Segments", nullptr, false);
    for (size_t s = 0; s < segments.size(); ++s)
    {
        GameObject* segment = NewObject("Segment " + std::to_string(s), root, true);
        AddPoint(segment, "Start", segments[s].start);
        AddPoint(segment, "End", segments[s].end);
    }
    return root;
}

bool SVGDebugObjects::ImplementsInterface(const trx::Class* type, const trx::Class* interfaceType)
{
    if (type == nullptr || interfaceType == nullptr)
        return false;
    // Compares pointers in the type's own list; this method does not walk up to parent classes. A
    // null on either side counts as not implemented.
    return std::find(type->interfaces.begin(), type->interfaces.end(), interfaceType) != type->interfaces.end();
}

void RegisterDiagnosticsClasses()
{
    trx::RegisterClass<SVGDebugMarker>(kVectorGraphicsImageName, "VectorGraphics", "SVGDebugMarker").Parent<NorvaEngine::ManagedBehaviour>();
}
} // namespace VectorGraphics
