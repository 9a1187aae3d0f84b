/*
 * Turns a scene's parsed "gi" description into a GI scene mapping and the binary data files that
 * go with it. BuildContentGI clears the mapping, then runs BuildSystems and BuildProbeSets, which
 * append to it and write files named by hashes of the scene file and the described names. Each
 * system gathers its input points in a SystemOutput that Rasterise fills renderer by renderer; the
 * visibility bits and texel identifiers are then derived from it. The helpers refuse bad input by
 * throwing a GIError, which BuildContentGI turns into its error string and an emptied mapping.
 */
#include "Tools/content/ContentGI.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/LightingKit/GeoPayloads.h"
#include "Platform/LightingKit/GeoRuntime.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/NorvaGeoStream.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/SpookyHash.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/VertexChannelAccess.h"
#include "Runtime/meshes/renderers/MeshFilter.h"
#include "Runtime/meshes/renderers/Renderer.h"

namespace content_gi
{
// Output sizes and point counts stay small: the step's work and the
// visibility file grow with their squares. Atlases are bounded as the
// player and the kit bound them.
constexpr int32_t kMaxOutputSize = 256;
constexpr int32_t kMaxAtlasSize = Enlighten::kMaxAtlasSize;
// Visibility holds one bit per ordered pair of points, so this limit caps it at 8192 * 8192 / 8
// bytes, which is 8 MiB per system.
constexpr size_t kMaxVisibilityPoints = 8192;

struct GIError
{
    std::string text;
};

// Being noreturn, it lets callers go on after a failed check as if the check had passed, with no
// return value to make up.
[[noreturn]] void FailGI(const std::string& text)
{
    throw GIError{text};
}

// SpookyHash takes its two seed words in place and leaves the result in them. Equal text and seed
// give an equal hash, so a rebuild finds the same file names again; passing an earlier hash as the
// seed derives a second identifier from it.
Hash128 HashOf(const std::string& text, const Hash128& seed = Hash128())
{
    uint64_t a = seed.u64[0], b = seed.u64[1];
    SpookyHash::Hash128(text.data(), text.size(), &a, &b);
    return Hash128(a, b);
}

// Both halves are carried over unchanged, so an identifier stored inside a file can be matched to
// the hash it came from.
Geo::GeoGuid GuidOf(const Hash128& hash)
{
    return Geo::GeoGuid{hash.u64[0], hash.u64[1]};
}

// A missing member gives the fallback, but one of the wrong type is an error and does not fall
// back. RapidJSON's IsInt also refuses 8.0, since that is parsed as a double. Range checks are
// left to the caller.
int32_t IntMember(const rapidjson::Value& object, const char* name, int32_t fallback, const std::string& where)
{
    if (!object.HasMember(name))
        return fallback;
    if (!object[name].IsInt())
        FailGI(where + ", field \"" + name + "\": must be an integer");
    return object[name].GetInt();
}

// Leaves x and y untouched when the member is missing, so the caller must set its defaults
// beforehand.
void IntPair(const rapidjson::Value& object, const char* name, int32_t& x, int32_t& y, const std::string& where)
{
    if (!object.HasMember(name))
        return;
    const rapidjson::Value& pair = object[name];
    if (!pair.IsArray() || pair.Size() != 2 || !pair[0].IsInt() || !pair[1].IsInt())
        FailGI(where + ", field \"" + name + "\": must be two integers");
    x = pair[0].GetInt();
    y = pair[1].GetInt();
}

// Scales first, then rotates, then moves; another order would stretch or shift the point along the
// wrong axes. Only the transform's own local values enter, so the result is in its parent's space,
// which is world space for a transform without a parent.
Vector3f ToWorld(const Transform& transform, const Vector3f& local)
{
    const Vector3f scale = transform.GetLocalScale();
    const Vector3f scaled(local.x * scale.x, local.y * scale.y, local.z * scale.z);
    return RotateVectorByQuat(transform.GetLocalRotation(), scaled) + transform.GetLocalPosition();
}

// Shared by all renderers of one system. A texel holds an index into points, so points may only be
// appended, never reordered or removed.
struct SystemOutput
{
    std::vector<Geo::InputPoint> points;
    // The point at each texel, -1 where none lies.
    std::vector<int32_t> texels;
};

// Every texel whose centre lies in a triangle of the mesh's second texture
// coordinates gets one input point (the first triangle that covers it).
void Rasterise(const Renderer& renderer, uint32_t cluster, int32_t width, int32_t height, SystemOutput& out, const std::string& where)
{
    // A missing owner, filter, mesh or transform carries through as null, so the one check below
    // covers every case.
    GameObject* owner = renderer.GetGameObjectPtr();
    MeshFilter* filter = owner != nullptr ? owner->QueryComponent<MeshFilter>() : nullptr;
    Transform* transform = owner != nullptr ? owner->QueryComponent<Transform>() : nullptr;
    Mesh* mesh = filter != nullptr ? static_cast<Mesh*>(filter->GetSharedMesh()) : nullptr;
    if (mesh == nullptr || transform == nullptr)
        FailGI(where + ": the renderer has no mesh and transform to take input points from");
    // Must come before the extraction below, which relies on the channel being there to fill uvs.
    if ((mesh->GetChannelMask() & (1u << kVertexChannelTexCoord1)) == 0)
        FailGI(where + ": the renderer's mesh has no second texture coordinates");
    const uint32_t vertices = mesh->GetVertexCount();
    std::vector<Vector3f> positions(vertices);
    std::vector<float> uvs(size_t(vertices) * 2);
    mesh->ExtractVertices(positions.data());
    mesh->ExtractChannel(kVertexChannelTexCoord1, 2, uvs.data());
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    mesh->GetTriangles(triangles);
    // Stepping while t + 2 is in range leaves out an incomplete triangle at the end of the list.
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const uint32_t i[3] = {triangles[t], triangles[t + 1], triangles[t + 2]};
        // A triangle with an index past the vertex count is dropped, as it would read beyond
        // positions and uvs.
        if (i[0] >= vertices || i[1] >= vertices || i[2] >= vertices)
            continue;
        float u[3], v[3];
        for (int k = 0; k < 3; ++k)
        {
            u[k] = uvs[size_t(i[k]) * 2] * float(width);
            v[k] = uvs[size_t(i[k]) * 2 + 1] * float(height);
        }
        // Twice the signed area in texels. With an 8 by 8 output, coordinates (0,0), (1,0), (0,1)
        // become (0,0), (8,0), (0,8) and give 64. Mirrored charts give a negative value, which is
        // fine because the weights below are divided by the same sign.
        const float area = (u[1] - u[0]) * (v[2] - v[0]) - (u[2] - u[0]) * (v[1] - v[0]);
        // Skips triangles without extent in the texture, which would divide by zero below, and
        // those whose coordinates are NaN or infinite.
        if (!std::isfinite(area) || std::fabs(area) < 1e-12f)
            continue;
        const Vector3f p[3] = {ToWorld(*transform, positions[i[0]]), ToWorld(*transform, positions[i[1]]), ToWorld(*transform, positions[i[2]])};
        Vector3f normal = Cross(p[1] - p[0], p[2] - p[0]);
        const float length = Magnitude(normal);
        // A triangle can cover texels and still have no extent in space; it gets a fixed normal in
        // place of a division by zero.
        normal = length > 0 ? normal / length : Vector3f(0, 0, 1);
        // The bounds are clamped to the output, so a chart that reaches past 0..1 cannot index
        // outside texels. A triangle wholly outside still visits border texels, where the weight
        // test turns it away.
        const int32_t x0 = std::clamp(int32_t(std::floor(std::min({u[0], u[1], u[2]}))), 0, width - 1);
        const int32_t x1 = std::clamp(int32_t(std::ceil(std::max({u[0], u[1], u[2]}))), 0, width - 1);
        const int32_t y0 = std::clamp(int32_t(std::floor(std::min({v[0], v[1], v[2]}))), 0, height - 1);
        const int32_t y1 = std::clamp(int32_t(std::ceil(std::max({v[0], v[1], v[2]}))), 0, height - 1);
        for (int32_t y = y0; y <= y1; ++y)
        {
            for (int32_t x = x0; x <= x1; ++x)
            {
                const float cu = float(x) + 0.5f, cv = float(y) + 0.5f;
                // Barycentric weights of the texel centre. In the 8 by 8 example, texel (0,0) has
                // its centre at (0.5, 0.5): w1 and w2 are 0.5 * 8 / 64 = 0.0625 and w0 is 0.875,
                // so it is covered. Texel (4,4) gives w0 = 1 - 0.5625 - 0.5625 = -0.125 and is
                // skipped.
                const float w1 = ((cu - u[0]) * (v[2] - v[0]) - (u[2] - u[0]) * (cv - v[0])) / area;
                const float w2 = ((u[1] - u[0]) * (cv - v[0]) - (cu - u[0]) * (v[1] - v[0])) / area;
                const float w0 = 1.0f - w1 - w2;
                // The small tolerance keeps a centre that lies exactly on an edge shared by two
                // triangles from being lost to rounding in both.
                if (w0 < -1e-5f || w1 < -1e-5f || w2 < -1e-5f)
                    continue;
                int32_t& texel = out.texels[size_t(y) * size_t(width) + size_t(x)];
                // The first point stays, also against later renderers of the same system, so the
                // order of "renderers" decides who owns an overlapping texel.
                if (texel >= 0)
                    continue;
                Geo::InputPoint point;
                const Vector3f at = p[0] * w0 + p[1] * w1 + p[2] * w2;
                point.position[0] = at.x;
                point.position[1] = at.y;
                point.position[2] = at.z;
                point.normal[0] = normal.x;
                point.normal[1] = normal.y;
                point.normal[2] = normal.z;
                point.texelX = uint16_t(x);
                point.texelY = uint16_t(y);
                point.cluster = cluster;
                // Taken before the push, when the size is still the index the new point will get.
                texel = int32_t(out.points.size());
                out.points.push_back(point);
            }
        }
    }
}

// The identifiers the player's albedo dilation reads: one per texel of the
// albedo as it is rendered, at twice the output size, naming the renderer
// whose chart the output texel shows. An empty texel next to a chart is
// the chart's, as the kit fills it; the dilation spreads colour only within
// one identifier, so a renderer's colour stays out of its neighbour's
// texels.
std::vector<float> TexelIdentifiers(const SystemOutput& output, int32_t width, int32_t height)
{
    // Outside the output reads as empty, so the neighbour search below needs no border cases.
    const auto at = [&](int32_t x, int32_t y) -> float {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return -1.0f;
        const int32_t point = output.texels[size_t(y) * size_t(width) + size_t(x)];
        return point >= 0 ? float(output.points[size_t(point)].cluster) : -1.0f;
    };
    std::vector<float> grid(size_t(width) * size_t(height) * 4, -1.0f);
    const int offsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            // An empty texel takes the first covered neighbour in the order left, right, y - 1, y
            // + 1. Reading goes to output.texels and not to the grid, so a chart grows by one
            // texel and no further; texels beyond that keep -1.
            float identifier = at(x, y);
            for (int i = 0; i < 4 && identifier < 0.0f; ++i)
                identifier = at(x + offsets[i][0], y + offsets[i][1]);
            // Each output texel becomes a 2 by 2 block. With width 8 the grid's rows are 16 long,
            // and texel (3,1) fills columns 6 and 7 of rows 2 and 3: entries 38, 39, 54 and 55.
            for (int32_t dy = 0; dy < 2; ++dy)
                for (int32_t dx = 0; dx < 2; ++dx)
                    grid[size_t(2 * y + dy) * size_t(2 * width) + size_t(2 * x + dx)] = identifier;
        }
    return grid;
}

// A point sees another that lies in front of it, when it is seen from
// the front as well; and itself.
Geo::PointVisibility VisibilityOf(const std::vector<Geo::InputPoint>& points)
{
    Geo::PointVisibility visibility;
    visibility.pointCount = uint32_t(points.size());
    // One bit for each ordered pair, rounded up to whole bytes: 3 points need 9 bits and so 2
    // bytes. The product is formed in 64 bits so it cannot wrap.
    visibility.bits.assign(size_t((uint64_t(points.size()) * points.size() + 7) / 8), 0);
    const auto facing = [](const Geo::InputPoint& from, const Geo::InputPoint& to) {
        float d = 0;
        for (int k = 0; k < 3; ++k)
            d += from.normal[k] * (to.position[k] - from.position[k]);
        // d is the height of one point above the other's plane. Points on the same flat surface
        // give about 0 and so do not see each other; the threshold keeps rounding from changing
        // that.
        return d > 1e-6f;
    };
    for (size_t i = 0; i < points.size(); ++i)
        for (size_t j = 0; j < points.size(); ++j)
            if (i == j || (facing(points[i], points[j]) && facing(points[j], points[i])))
            {
                // Row i holds what point i sees. With 3 points, i = 1 and j = 2 give bit 5, which
                // is mask 0x20 in byte 0. The test is symmetric, so bit (j, i) is set as well.
                const uint64_t bit = uint64_t(i) * points.size() + j;
                visibility.bits[size_t(bit / 8)] |= uint8_t(1u << (bit % 8));
            }
    return visibility;
}

// Writes one data file through the engine's stream.
template<class WriteFunction>
void WriteDataFile(const std::filesystem::path& folder, const Hash128& hash, const char* kind, WriteFunction write, const std::string& where)
{
    const std::filesystem::path path = folder / GIDataFileName(hash, GIDataExtension(kind, -1));
    std::error_code code;
    // The result code is not looked at: if the folder could not be made, opening the file fails
    // and is reported below.
    std::filesystem::create_directories(path.parent_path(), code);
    FileAccessor accessor;
    bool ok = accessor.Open(path.string().c_str(), kFileOpenWrite);
    if (ok)
    {
        // The stream lives in this inner block so that it is flushed and gone before the accessor
        // it writes through is closed.
        NorvaGeoStream stream(accessor);
        ok = write(stream) && stream.Flush() && stream.IsOk();
    }
    // Close stands on the left of the && so that it runs even after a failed write; a failing
    // close also counts as a failed file.
    ok = accessor.Close() && ok;
    if (!ok)
        FailGI(where + ": " + path.string() + " cannot be written");
}

void FreeBlocks(std::initializer_list<Geo::DataBlock*> blocks)
{
    for (Geo::DataBlock* block : blocks)
        Geo::FreeDataBlock(*block);
}

// Atlases are entered first because systems refer to them by index. A system's id is its position
// in the mapping, and its renderers take up one unbroken range of the renderer list.
void BuildSystems(const ContentGIScene& scene, const rapidjson::Value& gi, const std::filesystem::path& folder, EnlightenSceneMapping& mapping)
{
    const std::string base = scene.file + ", field \"gi\"";
    std::vector<int32_t> atlasSizes;
    if (gi.HasMember("atlases"))
    {
        if (!gi["atlases"].IsArray())
            FailGI(base + ".atlases: must be an array");
        for (const auto& atlas : gi["atlases"].GetArray())
        {
            if (!atlas.IsObject())
                FailGI(base + ".atlases: each atlas is an object {\"size\"}");
            const int32_t size = IntMember(atlas, "size", 0, base + ".atlases");
            if (size <= 0 || size > kMaxAtlasSize)
                FailGI(base + ".atlases: \"size\" must lie in 1.." + std::to_string(kMaxAtlasSize));
            atlasSizes.push_back(size);
        }
    }
    for (size_t a = 0; a < atlasSizes.size(); ++a)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = atlasSizes[a];
        // Hashed by position, since atlases have no name; moving one in the list changes its hash.
        atlas.atlasHash = HashOf(scene.file + "/atlas/" + std::to_string(a));
        // -1 means that no system has been packed into this atlas yet; the check at the end relies
        // on it.
        atlas.firstSystemId = -1;
        mapping.GetSystemAtlases().push_back(atlas);
    }
    if (!gi.HasMember("systems"))
        return;
    if (!gi["systems"].IsArray())
        FailGI(base + ".systems: must be an array");
    for (const auto& description : gi["systems"].GetArray())
    {
        if (!description.IsObject() || !description.HasMember("name") || !description["name"].IsString())
            FailGI(base + ".systems: each system needs a \"name\"");
        const std::string name = description["name"].GetString();
        const std::string where = base + ".systems \"" + name + "\"";
        int32_t width = 8, height = 8, offsetX = 0, offsetY = 0;
        IntPair(description, "outputSize", width, height, where);
        IntPair(description, "atlasOffset", offsetX, offsetY, where);
        const int32_t atlasIndex = IntMember(description, "atlas", 0, where);
        if (width <= 0 || height <= 0 || width > kMaxOutputSize || height > kMaxOutputSize)
            FailGI(where + ", field \"outputSize\": each size must lie in 1.." + std::to_string(kMaxOutputSize));
        if (atlasIndex < 0 || size_t(atlasIndex) >= atlasSizes.size())
            FailGI(where + ", field \"atlas\": names no atlas of \"atlases\"");
        const int32_t atlasSize = atlasSizes[size_t(atlasIndex)];
        // Subtracting from the atlas size avoids the overflow that offset + width could have. An
        // atlas of 64 and a width of 16 allow offsets 0..48; a block wider than its atlas gives a
        // negative limit, which even offset 0 exceeds.
        if (offsetX < 0 || offsetY < 0 || offsetX > atlasSize - width || offsetY > atlasSize - height)
            FailGI(where + ", field \"atlasOffset\": the system's block does not fit its atlas");
        if (!description.HasMember("renderers") || !description["renderers"].IsArray() || description["renderers"].Empty())
            FailGI(where + ", field \"renderers\": must name the system's renderers");

        const int32_t systemId = int32_t(mapping.GetSystems().size());
        EnlightenSystemInformation system;
        system.rendererIndex = uint32_t(mapping.GetRenderers().size());
        system.atlasIndex = atlasIndex;
        system.atlasOffsetX = offsetX;
        system.atlasOffsetY = offsetY;
        // The "/system/" part keeps a system apart from a renderer or probe set of the same name,
        // whose hashes use their own prefix.
        system.inputSystemHash = HashOf(scene.file + "/system/" + name);
        system.radiositySystemHash = HashOf("radiosity", system.inputSystemHash);
        SystemOutput output;
        output.texels.assign(size_t(width) * size_t(height), -1);
        Geo::ClusterMaterials materials;
        for (const auto& rendererName : description["renderers"].GetArray())
        {
            if (!rendererName.IsString())
                FailGI(where + ", field \"renderers\": must be names of described renderers");
            Object* object = scene.findObject(rendererName.GetString());
            // The type test is what makes the static_cast to Renderer below valid.
            if (object == nullptr || !object->IsDerivedFrom(TypeOf<Renderer>()))
                FailGI(where + ", field \"renderers\": \"" + rendererName.GetString() + "\" is not a described renderer of the scene");
            // The renderer's place within its system, taken before it is added. If earlier systems
            // hold 3 renderers, rendererIndex is 3 and this system's renderers get clusters 0, 1
            // and so on.
            const uint32_t cluster = uint32_t(mapping.GetRenderers().size() - system.rendererIndex);
            Rasterise(*static_cast<Renderer*>(object), cluster, width, height, output, where + " renderer \"" + rendererName.GetString() + "\"");
            EnlightenRendererInformation renderer;
            renderer.renderer = PPtr<Object>(object->GetInstanceID());
            renderer.systemId = systemId;
            renderer.instanceHash = HashOf(scene.file + "/renderer/" + rendererName.GetString());
            mapping.GetRenderers().push_back(renderer);
            // Every cluster has a material of its own: entry k names material k, whose identifier
            // is the renderer's instance hash.
            materials.clusterMaterials.push_back(cluster);
            materials.materialGuids.push_back(GuidOf(renderer.instanceHash));
        }
        system.rendererSize = uint32_t(mapping.GetRenderers().size() - system.rendererIndex);
        // Has to come before VisibilityOf, whose time and memory grow with the square of the
        // count. A full 256 by 256 output could hold 65536 points.
        if (output.points.size() > kMaxVisibilityPoints)
            FailGI(where + ": more than " + std::to_string(kMaxVisibilityPoints) + " input points");
        mapping.GetSystems().push_back(system);
        if (mapping.GetSystemAtlases()[size_t(atlasIndex)].firstSystemId < 0)
            mapping.GetSystemAtlases()[size_t(atlasIndex)].firstSystemId = systemId;

        const Hash128 hash = system.inputSystemHash;
        Geo::InputWorkspace workspace;
        workspace.m_Guid = GuidOf(hash);
        Geo::RadSystemCore core;
        // The core carries the radiosity hash inside, although its file, like the system's others,
        // is named by the input hash.
        Geo::SetCoreGuid(core.m_Header, GuidOf(system.radiositySystemHash));
        Geo::ClusterAlbedoWorkspaceMaterialData albedo;
        albedo.m_Guid = GuidOf(hash);
        Geo::VisibilityData visibility;
        // The chain stops at the first encoder that fails, and the result is only looked at inside
        // the try, so that blocks already encoded are released.
        const bool encoded = Geo::EncodeInputPoints(output.points, workspace) && Geo::EncodeRadSystemSizes({width, height, atlasSize, atlasSize}, core) &&
                             Geo::EncodeClusterMaterials(materials, albedo) && Geo::EncodeVisibility(VisibilityOf(output.points), visibility);
        try
        {
            if (!encoded)
                FailGI(where + ": out of memory for its data");
            WriteDataFile(folder, hash, "iws", [&](Geo::IGeoStream& s) { return Geo::WriteInputWorkspace(s, workspace); }, where);
            WriteDataFile(folder, hash, "vis", [&](Geo::IGeoStream& s) { return Geo::WriteVisibilityData(s, visibility); }, where);
            WriteDataFile(folder, hash, "rsc", [&](Geo::IGeoStream& s) { return Geo::WriteRadSystemCore(s, core); }, where);
            WriteDataFile(folder, hash, "caw", [&](Geo::IGeoStream& s) { return Geo::WriteClusterAlbedoWorkspaceMaterialData(s, albedo); }, where);
            std::vector<uint32_t> directions(size_t(width) * size_t(height), 0x80808080u);
            Geo::GeoRGBXTexture rgb;
            rgb.width = width;
            rgb.height = height;
            // Only a pointer is stored, so directions must stay alive until the write is done.
            rgb.texels = directions.data();
            WriteDataFile(folder, hash, "rgb", [&](Geo::IGeoStream& s) { return Geo::WriteRGBXTexture(s, rgb); }, where);
            // Two 32-bit sizes, then one float per texel of the doubled grid, row by row. An 8 by
            // 8 output writes 16, 16 and 256 floats.
            WriteDataFile(folder, hash, "ecm", [&](Geo::IGeoStream& s) {
                const std::vector<float> values = TexelIdentifiers(output, width, height);
                const int32_t sizes[2] = {2 * width, 2 * height};
                return s.Write(sizes, 4, 2) == 2 && s.Write(values.data(), 4, values.size()) == values.size();
            }, where);
        }
        catch (...)
        {
            // The encoded blocks are released by hand, here and again after success. A new block
            // has to be added to both lists.
            FreeBlocks({&workspace.m_InputWorkspacePrecomp, &core.m_RadiosityPrecomp, &albedo.m_ClusterMaterials, &albedo.m_MaterialGuids});
            Geo::FreeAligned(visibility.data);
            throw;
        }
        FreeBlocks({&workspace.m_InputWorkspacePrecomp, &core.m_RadiosityPrecomp, &albedo.m_ClusterMaterials, &albedo.m_MaterialGuids});
        Geo::FreeAligned(visibility.data);
    }
    for (const EnlightenSystemAtlasInformation& atlas : mapping.GetSystemAtlases())
        if (atlas.firstSystemId < 0)
            FailGI(base + ".atlases: every atlas needs a system packed into it");
}

void BuildProbeSets(const ContentGIScene& scene, const rapidjson::Value& gi, const std::filesystem::path& folder, EnlightenSceneMapping& mapping)
{
    if (!gi.HasMember("probeSets"))
        return;
    const std::string base = scene.file + ", field \"gi\".probeSets";
    if (!gi["probeSets"].IsArray())
        FailGI(base + ": must be an array");
    for (const auto& description : gi["probeSets"].GetArray())
    {
        if (!description.IsObject() || !description.HasMember("name") || !description["name"].IsString() || !description.HasMember("positions") ||
            !description["positions"].IsArray())
            FailGI(base + ": each probe set needs a \"name\" and \"positions\"");
        const std::string where = base + " \"" + description["name"].GetString() + "\"";
        std::vector<float> positions;
        for (const auto& position : description["positions"].GetArray())
        {
            // IsNumber takes integers as well as decimals, so [0, 1, 2.5] is a valid position.
            if (!position.IsArray() || position.Size() != 3 || !position[0].IsNumber() || !position[1].IsNumber() || !position[2].IsNumber())
                FailGI(where + ": each position is three numbers");
            for (int k = 0; k < 3; ++k)
                positions.push_back(position[k].GetFloat());
            // Pads each position to four floats, the 16 bytes per probe that the "pos" file is
            // written with.
            positions.push_back(1.0f);
        }
        const Hash128 hash = HashOf(scene.file + "/probes/" + description["name"].GetString());
        mapping.GetProbesetRecords().push_back(StoredProbesetHash{hash});
        const uint32_t count = uint32_t(positions.size() / 4);
        Geo::RadProbeSetCore core;
        Geo::SetCoreGuid(core.m_Header, GuidOf(hash));
        if (!Geo::EncodeProbeCount(count, core))
            FailGI(where + ": out of memory for its data");
        try
        {
            WriteDataFile(folder, hash, "rpc", [&](Geo::IGeoStream& s) { return Geo::WriteRadProbeSetCore(s, core); }, where);
            // The probe count, then the positions. An empty set writes the count alone and does
            // not pass on the data pointer of an empty vector.
            WriteDataFile(folder, hash, "pos", [&](Geo::IGeoStream& s) {
                return s.Write(&count, 4, 1) == 1 && (count == 0 || s.Write(positions.data(), 16, count) == count);
            }, where);
        }
        catch (...)
        {
            Geo::FreeDataBlock(core.m_ProbeSetPrecomp);
            throw;
        }
        Geo::FreeDataBlock(core.m_ProbeSetPrecomp);
    }
}
} // namespace content_gi

using namespace content_gi;

std::string ContentGIDataFolder(const std::string& scenePath)
{
    const size_t slash = scenePath.find_last_of('/');
    const std::string parent = slash == std::string::npos ? std::string() : scenePath.substr(0, slash);
    std::string name = slash == std::string::npos ? scenePath : scenePath.substr(slash + 1);
    // The dot is searched for in the last path part only, so one in a folder name does no harm.
    // Only the final extension goes ("Main.v2.scene" gives "Main.v2"), and a name that starts with
    // its only dot is kept whole.
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return AppendPathName(AppendPathName(parent, "GI"), name);
}

bool BuildContentGI(const ContentGIScene& scene, const std::filesystem::path& dataDir, std::string& error)
{
    // Runs before anything else, and so also for scenes without a GI description; those return
    // true with their mapping untouched.
    InstallLightingKitHooks();
    if (scene.description == nullptr || scene.settings == nullptr)
        return true;
    if (!scene.description->IsObject())
    {
        error = scene.file + ", field \"gi\": must be an object {\"atlases\", \"systems\", \"probeSets\"}";
        return false;
    }
    // The folder comes from the build's own scene paths; it stays inside the
    // bundle's Data folder whatever they hold.
    if (scene.dataFolder.empty() || scene.dataFolder.front() == '/' || scene.dataFolder.find("..") != std::string::npos)
    {
        error = scene.file + ": the scene path gives an unusable GI data folder \"" + scene.dataFolder + "\"";
        return false;
    }
    EnlightenSceneMapping& mapping = scene.settings->GetEnlightenSceneMapping();
    // System ids and renderer indices are taken from the list sizes, so the mapping has to start
    // empty.
    mapping.Clear();
    try
    {
        const std::filesystem::path folder = dataDir / scene.dataFolder;
        BuildSystems(scene, *scene.description, folder, mapping);
        BuildProbeSets(scene, *scene.description, folder, mapping);
    }
    catch (const GIError& failure)
    {
        // Drops what was entered before the failure, so no half-built mapping stays in the
        // settings. Data files already written are left on disk.
        mapping.Clear();
        error = failure.text;
        return false;
    }
    // Comes last, when the renderer list is complete; the failure path returns before it.
    mapping.BuildRendererLookup();
    return true;
}
