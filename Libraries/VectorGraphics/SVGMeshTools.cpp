/*
 * Builds, copies, recolours, moves, combines and welds engine meshes, mostly by reading a vertex
 * channel into a managed array, changing it and storing it back. The shape builders fill fresh
 * arrays and store positions before the triangles that index them. Welding has two stages: MapWeld
 * works out from positions alone which vertices stay and where each old index goes, then
 * WeldVertices applies that map to the triangles and channels. The first stage needs no mesh
 * object, so the slicer can run it on plain arrays.
 */
#include "Libraries/VectorGraphics/SVGMeshTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/VectorGraphics/VectorGraphicsImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Rooted.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace VectorGraphics
{
using NorvaEngine::Color32;
using NorvaEngine::Mesh;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;
using NorvaEngine::Vector4;

namespace
{
// Returns its argument so that a call can be chained straight onto the check.
Mesh* CheckMesh(Mesh* mesh)
{
    if (mesh == nullptr)
        trx::RaiseNullReferenceException();
    return mesh;
}

// An absent or empty channel is skipped, so nothing is stored in the target for it.
template<class T>
void CopyChannel(Mesh* source, Mesh* target, int32_t channel, int32_t format, int32_t dimension)
{
    trx::Array<T>* values = source->GetAllocArrayFromChannel<T>(channel, format, dimension);
    if (values != nullptr && values->Length() > 0)
        target->SetArrayForChannel(channel, format, dimension, values);
}
} // namespace

// Scale 1 and offset 0 leave a coordinate unchanged. ResetUVTransform repeats these starting
// values, so the two places must stay in step.
NorvaEngine::Vector2 SVGMeshTools::s_UVScale{1.0f, 1.0f};
NorvaEngine::Vector2 SVGMeshTools::s_UVOffset{0.0f, 0.0f};

void SVGMeshTools::ResetUVTransform()
{
    s_UVScale = {1.0f, 1.0f};
    s_UVOffset = {0.0f, 0.0f};
}

namespace
{
// Shifts a shape centred on the origin into texture space: with an identity matrix the corner
// (-0.5, 0.5) becomes (0, 1) and the centre (0.5, 0.5).
Vector2 UVOf(const NorvaEngine::Matrix4x4& uvMatrix, Vector3 p)
{
    const Vector3 uv = uvMatrix.TransformPoint(p);
    return {uv.x + 0.5f, uv.y + 0.5f};
}

trx::Array<int32_t>* IndicesOf(std::initializer_list<int32_t> list)
{
    auto* indices = trx::Array<int32_t>::New(int32_t(list.size()));
    std::copy(list.begin(), list.end(), indices->Data());
    return indices;
}

// Rewrites positions alone. Normals, tangents and bounds are not recomputed here, so a caller that
// needs current bounds recalculates them, as CombineChildren does.
template<class Change>
void ChangePositions(Mesh* mesh, Change change)
{
    trx::Array<Vector3>* positions = mesh->GetAllocArrayFromChannel<Vector3>(Mesh::kVertex);
    for (int32_t i = 0; i < positions->Length(); ++i)
        positions->Data()[i] = change(positions->Data()[i]);
    mesh->SetArrayForChannel(Mesh::kVertex, positions);
}
} // namespace

Mesh* SVGMeshTools::CreateUnitQuad(const NorvaEngine::Matrix4x4& vertexMatrix, const NorvaEngine::Matrix4x4& uvMatrix)
{
    const Vector3 corners[] = {{-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}};
    auto* positions = trx::Array<Vector3>::New(4);
    auto* uv = trx::Array<Vector2>::New(4);
    for (int32_t i = 0; i < 4; ++i)
    {
        // The texture coordinate comes from the untransformed corner, so vertexMatrix can move or
        // stretch the quad without shifting its texture. z is zeroed after the transform, which
        // keeps the quad flat even when the matrix tilts it.
        Vector3 p = vertexMatrix.TransformPoint(corners[i]);
        p.z = 0.0f;
        positions->Data()[i] = p;
        uv->Data()[i] = UVOf(uvMatrix, corners[i]);
    }
    auto* mesh = trx::New<Mesh>();
    mesh->Construct();
    mesh->SetArrayForChannel(Mesh::kVertex, positions);
    mesh->SetArrayForChannel(Mesh::kTexCoord0, uv);
    // Both triangles run clockwise with x to the right and y up, and share the diagonal from
    // corner 1 to corner 2.
    mesh->set_triangles(IndicesOf({0, 1, 2, 1, 3, 2}));
    mesh->RecalculateBounds();
    return mesh;
}

Mesh* SVGMeshTools::CreateDisc(int32_t segments, const NorvaEngine::Matrix4x4& vertexMatrix, const NorvaEngine::Matrix4x4& uvMatrix)
{
    // The ring repeats its first vertex and the mesh holds 65535 vertices.
    const int32_t n = NorvaEngine::Mathf::Clamp(segments, 4, 65533);
    // Ring vertices take indices 0 to n and the centre takes n + 1. With n = 4 that is 6 vertices
    // with the centre at 5; at the upper limit of 65533 it is exactly 65535.
    auto* positions = trx::Array<Vector3>::New(n + 2);
    auto* uv = trx::Array<Vector2>::New(n + 2);
    for (int32_t k = 0; k <= n; ++k)
    {
        const float angle = float(k) / float(n) * 6.2831855f;
        const Vector3 ring{0.5f * std::cos(angle), 0.5f * std::sin(angle), 0.0f};
        Vector3 p = vertexMatrix.TransformPoint(ring);
        p.z = 0.0f;
        positions->Data()[k] = p;
        uv->Data()[k] = UVOf(uvMatrix, ring);
    }
    positions->Data()[n + 1] = vertexMatrix.TransformPoint({0.0f, 0.0f, 0.0f});
    uv->Data()[n + 1] = UVOf(uvMatrix, {0.0f, 0.0f, 0.0f});
    auto* triangles = trx::Array<int32_t>::New((n + 1) * 3);
    // Each triangle goes from a ring vertex to the centre to the next ring vertex, clockwise like
    // the quads. At k = n the next index is the centre itself, so that triangle has no area: with
    // n = 4 it is 4, 5, 5.
    for (int32_t k = 0; k <= n; ++k)
    {
        triangles->Data()[k * 3] = k;
        triangles->Data()[k * 3 + 1] = n + 1;
        triangles->Data()[k * 3 + 2] = std::min(k + 1, n + 1);
    }
    auto* mesh = trx::New<Mesh>();
    mesh->Construct();
    mesh->SetArrayForChannel(Mesh::kVertex, positions);
    mesh->SetArrayForChannel(Mesh::kTexCoord0, uv);
    mesh->set_triangles(triangles);
    mesh->RecalculateBounds();
    return mesh;
}

void SVGMeshTools::SetUV(Mesh* mesh, Vector2 value)
{
    // The object expression is evaluated before the arguments under C++17 rules, so the null check
    // runs before get_vertexCount is called.
    CheckMesh(mesh)->SetArrayForChannel(Mesh::kTexCoord0, Filled(mesh->get_vertexCount(), value));
}

// Texture sets are numbered from kTexCoord0, so the third set is at offset 2.
void SVGMeshTools::SetUV3(Mesh* mesh, Vector2 value)
{
    CheckMesh(mesh)->SetArrayForChannel(Mesh::kTexCoord0 + 2, Filled(mesh->get_vertexCount(), value));
}

void SVGMeshTools::TranslateVertices(Mesh* mesh, Vector3 offset)
{
    ChangePositions(CheckMesh(mesh), [offset](Vector3 p) { return Vector3{p.x + offset.x, p.y + offset.y, p.z + offset.z}; });
}

// Turns the vertices about the mesh's own origin, not about the centre of its bounds.
void SVGMeshTools::RotateVertices(Mesh* mesh, NorvaEngine::Quaternion rotation)
{
    ChangePositions(CheckMesh(mesh), [rotation](Vector3 p) { return rotation * p; });
}

// A null mesh is ignored here, whereas moving and rotating raise for it. A factor of exactly 1 on
// all axes skips the round trip through the position array.
void SVGMeshTools::ScaleVertices(Mesh* mesh, Vector3 factor)
{
    if (NorvaEngine::Object::op_Equality(mesh, nullptr) || factor == Vector3{1.0f, 1.0f, 1.0f})
        return;
    ChangePositions(mesh, [factor](Vector3 p) { return Vector3{p.x * factor.x, p.y * factor.y, p.z * factor.z}; });
}

void SVGMeshTools::ScaleVertices(Mesh* mesh, float factor)
{
    if (factor == 1.0f)
        return;
    ScaleVertices(mesh, Vector3{factor, factor, factor});
}

// The new material gets its shader at construction and the property values afterwards. Null in
// gives null out.
NorvaEngine::Material* SVGMeshTools::CopyMaterial(NorvaEngine::Material* source)
{
    if (NorvaEngine::Object::op_Equality(source, nullptr))
        return nullptr;
    auto* copy = trx::New<NorvaEngine::Material>();
    copy->Construct(source->get_shader());
    copy->CopyPropertiesFromMaterial(source);
    return copy;
}

// Merges the meshes of root and everything below it into one mesh on a new object. The work is
// done on a copy; root itself is only detached from its parent for the moment of copying and then
// put back.
NorvaEngine::GameObject* SVGMeshTools::CombineChildren(NorvaEngine::GameObject* root)
{
    using NorvaEngine::GameObject;
    using NorvaEngine::MeshFilter;
    using NorvaEngine::MeshRenderer;
    using NorvaEngine::Transform;
    if (NorvaEngine::Object::op_Equality(root, nullptr))
        trx::RaiseNullReferenceException();
    trx::String* name = root->get_name();
    Transform* rootTransform = root->get_transform();
    Transform* parent = rootTransform->get_parent();
    // Copied unparented so the combined mesh is in the root's own world frame.
    rootTransform->set_parent(nullptr);
    auto* copy = NorvaEngine::Instantiate(root, rootTransform->get_position(), rootTransform->get_rotation());
    rootTransform->set_parent(parent);

    // Collected before a filter may be added further down, so the list holds only filters that
    // came with the copy and never the new, still empty one.
    trx::Array<MeshFilter*>* filters = NorvaEngine::GetComponentsInChildren<MeshFilter>(copy);
    trx::Array<MeshRenderer*>* renderers = NorvaEngine::GetComponentsInChildren<MeshRenderer>(copy);
    NorvaEngine::Material* material = nullptr;
    // The merged mesh is drawn with a single material, so the first one found in renderer order
    // serves for all parts. It stays null when no renderer has one.
    for (int32_t i = 0; i < renderers->Length() && material == nullptr; ++i)
    {
        MeshRenderer* renderer = renderers->Data()[i];
        if (!NorvaEngine::Object::op_Equality(renderer, nullptr))
        {
            NorvaEngine::Material* shared = renderer->get_sharedMaterial();
            if (!NorvaEngine::Object::op_Equality(shared, nullptr))
                material = shared;
        }
    }
    auto* records = trx::Array<NorvaEngine::CombineInstance>::New(filters->Length());
    for (int32_t i = 0; i < filters->Length(); ++i)
    {
        // Has to be a reference into the array: the setters on a local copy would leave the stored
        // records unchanged.
        NorvaEngine::CombineInstance& record = records->Data()[i];
        record.set_mesh(filters->Data()[i]->get_sharedMesh());
        record.set_transform(filters->Data()[i]->get_transform()->get_localToWorldMatrix());
    }

    MeshFilter* filter = NorvaEngine::GetComponent<MeshFilter>(copy);
    if (NorvaEngine::Object::op_Equality(filter, nullptr))
        filter = NorvaEngine::AddComponent<MeshFilter>(copy);
    MeshRenderer* renderer = NorvaEngine::GetComponent<MeshRenderer>(copy);
    if (NorvaEngine::Object::op_Equality(renderer, nullptr))
        renderer = NorvaEngine::AddComponent<MeshRenderer>(copy);
    renderer->set_sharedMaterial(material);
    auto* combined = trx::New<Mesh>();
    combined->Construct();
    // If the copy had a filter of its own, its old mesh is already held in the records, so
    // replacing it here does not lose that part.
    filter->set_sharedMesh(combined);
    combined->CombineMeshes(records, true, true);
    combined->RecalculateBounds();

    // Moves the pivot to the middle of the bounds: with the centre at x = 10, a vertex at 12
    // becomes 2, and the object is placed at 10 below. The bounds are recalculated a second time
    // because moving the vertices does not update them.
    const Vector3 centre = combined->get_bounds().center;
    TranslateVertices(combined, Vector3{-centre.x, -centre.y, -centre.z});
    combined->RecalculateBounds();

    Transform* copyTransform = copy->get_transform();
    trx::Array<Transform*>* below = NorvaEngine::GetComponentsInChildren<Transform>(copy);
    // The list includes the copy's own transform, which has to survive; the objects below it are
    // no longer needed once their meshes are merged.
    for (int32_t i = 0; i < below->Length(); ++i)
        if (below->Data()[i] != copyTransform)
            NorvaEngine::Object::Destroy(below->Data()[i]->get_gameObject());
    copyTransform->set_position(centre);
    // The records' matrices have already put the parts' scale into the vertices, so a scale left
    // on the object would be applied twice.
    copyTransform->set_localScale({1.0f, 1.0f, 1.0f});
    copyTransform->set_parent(parent);
    copy->set_name(name);
    return copy;
}

// Reads colours as four-component Color32 values. SetColors32 has to name the same format and
// dimension, or a read and write back would not match.
trx::Array<Color32>* SVGMeshTools::GetColors32(Mesh* mesh)
{
    return CheckMesh(mesh)->GetAllocArrayFromChannel<Color32>(Mesh::kColor, Mesh::kFormatColor32, 4);
}

void SVGMeshTools::SetColors32(Mesh* mesh, trx::Array<Color32>* colors)
{
    CheckMesh(mesh)->SetArrayForChannel(Mesh::kColor, Mesh::kFormatColor32, 4, colors);
}

Mesh* SVGMeshTools::CopyMesh(Mesh* source)
{
    if (NorvaEngine::Object::op_Equality(source, nullptr))
        return nullptr;
    auto* copy = trx::New<Mesh>();
    copy->Construct();
    copy->set_name(source->get_name());
    // Positions go first, so that the indices and channels stored after them have vertices to
    // refer to.
    copy->SetArrayForChannel(Mesh::kVertex, source->GetAllocArrayFromChannel<Vector3>(Mesh::kVertex));
    copy->set_triangles(source->get_triangles());
    CopyChannel<Color32>(source, copy, Mesh::kColor, Mesh::kFormatColor32, 4);
    for (int32_t set = 0; set < 4; ++set)
        CopyChannel<Vector2>(source, copy, Mesh::kTexCoord0 + set, Mesh::kFormatFloat, 2);
    CopyChannel<Vector3>(source, copy, Mesh::kNormal, Mesh::kFormatFloat, 3);
    CopyChannel<Vector4>(source, copy, Mesh::kTangent, Mesh::kFormatFloat, 4);
    const int32_t subMeshes = source->get_subMeshCount();
    // The count is set before the loop because each list is stored under a sub-mesh index that
    // must already exist.
    copy->set_subMeshCount(subMeshes);
    for (int32_t i = 0; i < subMeshes; ++i)
        copy->SetTriangles(source->GetTriangles(i), i);
    // Done last, so the copy ends up with the source's bounds whatever the earlier calls made of
    // them.
    copy->set_bounds(source->get_bounds());
    return copy;
}

// halfSize is measured from the centre: (2, 1) makes a quad 4 wide and 2 high. Corner order and
// triangles match CreateUnitQuad, and the vertices start as opaque black.
Mesh* SVGMeshTools::CreateQuad(Vector2 halfSize)
{
    auto* mesh = trx::New<Mesh>();
    mesh->Construct();
    auto* positions = trx::Array<Vector3>::New(4);
    positions->Data()[0] = {-halfSize.x, halfSize.y, 0.0f};
    positions->Data()[1] = {halfSize.x, halfSize.y, 0.0f};
    positions->Data()[2] = {-halfSize.x, -halfSize.y, 0.0f};
    positions->Data()[3] = {halfSize.x, -halfSize.y, 0.0f};
    mesh->SetArrayForChannel(Mesh::kVertex, positions);
    auto* triangles = trx::Array<int32_t>::New(6);
    const int32_t indices[] = {0, 1, 2, 1, 3, 2};
    std::copy(indices, indices + 6, triangles->Data());
    mesh->set_triangles(triangles);
    auto* uv = trx::Array<Vector2>::New(4);
    uv->Data()[0] = {0, 1};
    uv->Data()[1] = {1, 1};
    uv->Data()[2] = {0, 0};
    uv->Data()[3] = {1, 0};
    mesh->SetArrayForChannel(Mesh::kTexCoord0, uv);
    SetColors32(mesh, Filled<Color32>(4, {0, 0, 0, 255}));
    mesh->RecalculateBounds();
    return mesh;
}

Mesh* SVGMeshTools::CreateGrid(int32_t columns, int32_t rows, Color32 color, float width, float height, Vector3 offset)
{
    // Counts below 1 act as 1. A row of c cells needs c + 1 vertices: 254 by 256 cells give 255 *
    // 257 = 65535 vertices and pass, 255 by 255 give 65536 and raise. The product is taken in 64
    // bits because 65535 by 65535 cells would wrap to 0 in 32.
    const int32_t c = columns > 0 ? columns : 1, r = rows > 0 ? rows : 1;
    // The engine's mesh holds at most 65535 vertices.
    if (int64_t(c + 1) * (r + 1) > 65535)
        trx::RaiseArgumentException("A grid of that many cells has more vertices than a mesh holds.");
    const int32_t count = (c + 1) * (r + 1);
    auto* positions = trx::Array<Vector3>::New(count);
    auto* uv = trx::Array<Vector2>::New(count);
    for (int32_t j = 0; j <= r; ++j)
        for (int32_t i = 0; i <= c; ++i)
        {
            // Vertices run row by row, c + 1 to a row, and the grid is centred on offset: a width
            // of 10 spans offset.x - 5 to offset.x + 5.
            const int32_t v = j * (c + 1) + i;
            positions->Data()[v] = {offset.x + width / float(c) * float(i) - width * 0.5f, offset.y + height / float(r) * float(j) - height * 0.5f,
                                    offset.z};
            uv->Data()[v] = {1.0f / float(c) * float(i), 1.0f / float(r) * float(j)};
        }
    auto* triangles = trx::Array<int32_t>::New(c * r * 6);
    int32_t n = 0;
    for (int32_t j = 0; j < r; ++j)
        for (int32_t i = 0; i < c; ++i)
        {
            // t is the cell's first vertex in row j and u the matching one in row j + 1. With c =
            // 2, the cell at i = 1, j = 0 has t = 1 and u = 4, which gives the triangles 1, 4, 2
            // and 4, 5, 2.
            const int32_t t = j * (c + 1) + i, u = (j + 1) * (c + 1) + i;
            const int32_t cell[] = {t, u, t + 1, u, u + 1, t + 1};
            for (int32_t index : cell)
                triangles->Data()[n++] = index;
        }
    auto* mesh = trx::New<Mesh>();
    mesh->Construct();
    mesh->SetArrayForChannel(Mesh::kVertex, positions);
    mesh->SetArrayForChannel(Mesh::kTexCoord0, uv);
    SetColors32(mesh, Filled(count, color));
    mesh->set_triangles(triangles);
    mesh->RecalculateBounds();
    return mesh;
}

// Fills the second texture set, one past kTexCoord0, with the same value for every vertex.
void SVGMeshTools::SetUV2(Mesh* mesh, Vector2 value)
{
    CheckMesh(mesh)->SetArrayForChannel(Mesh::kTexCoord0 + 1, Filled(mesh->get_vertexCount(), value));
}

void SVGMeshTools::SetColor(Mesh* mesh, Color32 color)
{
    SetColors32(CheckMesh(mesh), Filled(mesh->get_vertexCount(), color));
}

void SVGMeshTools::SetColorChannel(Mesh* mesh, int32_t channel, uint8_t value)
{
    const int32_t count = CheckMesh(mesh)->get_vertexCount();
    trx::Array<Color32>* colors = GetColors32(mesh);
    // Without one colour per vertex the mesh starts from a new, zeroed array, so the channels not
    // being set become 0: writing 128 to channel 3 gives (0, 0, 0, 128).
    if (colors->Length() != count)
        colors = trx::Array<Color32>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        Color32& color = colors->Data()[i];
        // A channel outside 0..3 changes no colour, though the array is still stored below.
        switch (channel)
        {
        case 0: color.r = value; break;
        case 1: color.g = value; break;
        case 2: color.b = value; break;
        case 3: color.a = value; break;
        default: break;
        }
    }
    SetColors32(mesh, colors);
}

// The clamp has to come before the cast to a byte, which would wrap: 1.2 would round to 306 and
// end up as 50. In range, 0.2 gives 51.
void SVGMeshTools::SetColorChannel(Mesh* mesh, int32_t channel, float value)
{
    SetColorChannel(mesh, channel, uint8_t(NorvaEngine::Mathf::RoundToInt(255.0f * NorvaEngine::Mathf::Clamp01(value))));
}

namespace
{
// Both weld maps use this to keep a vertex with a NaN or infinite coordinate on its own. Without
// it, two equal infinities would compare equal in MapExact and be joined.
bool IsFinite(Vector3 p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// A cell coordinate along one axis. Beyond 2^62 cells the float spacing of
// the coordinate is far wider than the distance, so vertices that close on
// that axis share the coordinate itself: it becomes the key, and only its
// own cell is looked at.
struct AxisKey
{
    int64_t value;
    bool exact;
};

AxisKey AxisKeyOf(float coordinate, double cell)
{
    // Floor keeps the cells equally wide across 0: with a cell of 1, 0.3 falls in 0 and -0.3 in
    // -1. The limit below also keeps the cast to int64_t in range and leaves room for neighbour
    // offsets of one.
    const double q = std::floor(double(coordinate) / cell);
    if (std::fabs(q) < 4611686018427387904.0)
        return {int64_t(q), false};
    uint32_t bits;
    const float normalised = coordinate + 0.0f;
    std::memcpy(&bits, &normalised, sizeof(bits));
    return {int64_t(bits), true};
}

// exact holds one bit per axis, so the raw bits of a float are never mistaken for a cell number
// that happens to have the same value.
struct CellKey
{
    int64_t x, y, z;
    uint8_t exact;
    bool operator==(const CellKey& other) const { return x == other.x && y == other.y && z == other.z && exact == other.exact; }
};

// Different keys may share a hash; that costs time but not correctness, since operator== compares
// every field.
struct CellHash
{
    size_t operator()(const CellKey& key) const
    {
        uint64_t h = uint64_t(key.x) * 0x9E3779B97F4A7C15ull;
        h ^= uint64_t(key.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= uint64_t(key.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return size_t(h ^ key.exact);
    }
};

struct PositionHash
{
    size_t operator()(const Vector3& v) const
    {
        // -0 and +0 are one position.
        const float c[3] = {v.x + 0.0f, v.y + 0.0f, v.z + 0.0f};
        uint32_t bits[3];
        std::memcpy(bits, c, sizeof(bits));
        return std::hash<uint64_t>()((uint64_t(bits[0]) << 32 | bits[1]) ^ (uint64_t(bits[2]) * 0x9E3779B97F4A7C15ull));
    }
};

// Compares values rather than bits, so -0 equals 0 here just as in PositionHash. The map needs the
// two to agree, or equal positions could land in different buckets.
struct PositionEqual
{
    bool operator()(const Vector3& a, const Vector3& b) const { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

// One pass over the vertices, where the first at each position is kept. Positions A, B, A give
// kept {0, 1} and remap {0, 1, 0}: kept holds old vertex numbers, while remap and the table hold
// places in kept.
void MapExact(const Vector3* positions, size_t count, SVGWeldMap& map)
{
    std::unordered_map<Vector3, int32_t, PositionHash, PositionEqual> first;
    first.reserve(count);
    for (size_t v = 0; v < count; ++v)
    {
        const int32_t next = int32_t(map.kept.size());
        if (!IsFinite(positions[v]))
        {
            map.kept.push_back(int32_t(v));
            map.remap[v] = next;
            continue;
        }
        const auto [found, added] = first.try_emplace(positions[v], next);
        if (added)
            map.kept.push_back(int32_t(v));
        map.remap[v] = found->second;
    }
}

// Goes through the vertices in order and compares each with kept ones only, so joins do not chain.
// With distance 1 and x at 0, 0.8 and 1.6, the second joins the first, while the third is 1.6 from
// the first and is kept: kept {0, 2}, remap {0, 0, 1}.
void MapWithin(const Vector3* positions, size_t count, float limit, double cell, SVGWeldMap& map)
{
    // Kept vertices are more than the distance apart, so a cell one
    // distance wide holds only a handful of them.
    std::unordered_map<CellKey, std::vector<int32_t>, CellHash> cells;
    for (size_t v = 0; v < count; ++v)
    {
        const Vector3 p = positions[v];
        const int32_t next = int32_t(map.kept.size());
        if (!IsFinite(p))
        {
            map.kept.push_back(int32_t(v));
            map.remap[v] = next;
            continue;
        }
        const AxisKey axes[3] = {AxisKeyOf(p.x, cell), AxisKeyOf(p.y, cell), AxisKeyOf(p.z, cell)};
        const uint8_t exact = uint8_t(axes[0].exact | axes[1].exact << 1 | axes[2].exact << 2);
        // next doubles as the mark for no match. Any match is a smaller place in kept, and the
        // smallest one wins even if another kept vertex is nearer.
        int32_t best = next;
        // Two values at most one cell width apart lie in the same or adjacent cells, so one step
        // either way on each axis, 27 cells at most, covers every candidate. An exact axis is
        // looked up at its own value alone.
        for (int64_t dx = axes[0].exact ? 0 : -1; dx <= (axes[0].exact ? 0 : 1); ++dx)
            for (int64_t dy = axes[1].exact ? 0 : -1; dy <= (axes[1].exact ? 0 : 1); ++dy)
                for (int64_t dz = axes[2].exact ? 0 : -1; dz <= (axes[2].exact ? 0 : 1); ++dz)
                {
                    const auto found = cells.find(CellKey{axes[0].value + dx, axes[1].value + dy, axes[2].value + dz, exact});
                    if (found == cells.end())
                        continue;
                    for (const int32_t k : found->second)
                    {
                        // Places are appended in rising order, so once k reaches best the rest of
                        // this list cannot improve on it.
                        if (k >= best)
                            break;
                        const Vector3 q = positions[map.kept[size_t(k)]];
                        const float ex = q.x - p.x, ey = q.y - p.y, ez = q.z - p.z;
                        if (ex * ex + ey * ey + ez * ez <= limit)
                            best = k;
                    }
                }
        // Only a kept vertex enters the table, and only under its own cell; the search above does
        // the looking into neighbours.
        if (best == next)
        {
            map.kept.push_back(int32_t(v));
            cells[CellKey{axes[0].value, axes[1].value, axes[2].value, exact}].push_back(next);
        }
        map.remap[v] = best;
    }
}

// A channel's values at the kept vertices; null when the mesh has no full
// channel of that kind. Read before any channel is stored, as storing the
// positions cuts the other channels to their new count.
template<class T>
trx::Array<T>* Gathered(Mesh* mesh, int32_t channel, int32_t format, int32_t dimension, int32_t count, const std::vector<int32_t>& kept)
{
    if (!mesh->HasChannel(channel))
        return nullptr;
    trx::Array<T>* values = mesh->GetAllocArrayFromChannel<T>(channel, format, dimension);
    // kept holds old vertex numbers, so the array needs an entry for each of the count vertices
    // before it can be read through them.
    if (values == nullptr || values->Length() != count)
        return nullptr;
    auto* gathered = trx::Array<T>::New(int32_t(kept.size()));
    for (size_t k = 0; k < kept.size(); ++k)
        gathered->Data()[k] = values->Data()[kept[k]];
    return gathered;
}
} // namespace

// In the result, kept lists the surviving old indices in rising order and remap gives every old
// index its new one. A distance of -0.5 gives the limit 0.25 and a cell of 0.5, while 1e-30
// squares to 0 in float and takes the exact path.
SVGWeldMap MapWeld(const Vector3* positions, size_t count, float distance)
{
    SVGWeldMap map;
    map.remap.resize(count);
    // Squared distances, as the weld has always compared them: a negative
    // distance acts as its size, and one whose square is 0 joins only
    // equal positions.
    const float limit = distance * distance;
    if (limit > 0.0f)
        MapWithin(positions, count, limit, std::fabs(double(distance)), map);
    else if (limit == 0.0f)
        MapExact(positions, count, map);
    else
    {
        // Not a number: nothing is within it.
        for (size_t v = 0; v < count; ++v)
        {
            map.remap[v] = int32_t(v);
            map.kept.push_back(int32_t(v));
        }
    }
    return map;
}

// Every list and channel is read, and every index checked, before the first store, so an index out
// of range raises before anything has been written to the mesh.
void SVGMeshTools::WeldVertices(Mesh* mesh, float distance)
{
    trx::Array<Vector3>* positions = CheckMesh(mesh)->GetAllocArrayFromChannel<Vector3>(Mesh::kVertex);
    const int32_t count = positions->Length();
    const SVGWeldMap map = MapWeld(positions->Data(), size_t(count), distance);
    // When every vertex is kept, remap sends each index to itself, so there is nothing to rewrite.
    if (map.kept.size() == size_t(count))
        return;
    // Every sub-mesh keeps its own triangles, rewritten into the kept vertices.
    const int32_t subMeshes = mesh->get_subMeshCount();
    // The collector does not scan this list: each array is rooted while
    // the gathered ones are made.
    std::vector<trx::Rooted<trx::Array<int32_t>>> triangles(size_t(std::max(subMeshes, 0)));
    for (int32_t s = 0; s < subMeshes; ++s)
    {
        trx::Array<int32_t>* list = mesh->GetTriangles(s);
        for (int32_t n = 0; n < list->Length(); ++n)
        {
            const int32_t t = list->Data()[n];
            if (t < 0 || t >= count)
                trx::RaiseIndexOutOfRangeException();
            // A triangle whose corners weld together stays in the list with a repeated index, so
            // the index count of each sub-mesh does not change.
            list->Data()[n] = map.remap[size_t(t)];
        }
        triangles[size_t(s)].Reset(list);
    }
    trx::Array<Vector3>* welded = Gathered<Vector3>(mesh, Mesh::kVertex, Mesh::kFormatFloat, 3, count, map.kept);
    trx::Array<Color32>* colors = Gathered<Color32>(mesh, Mesh::kColor, Mesh::kFormatColor32, 4, count, map.kept);
    trx::Array<Vector2>* uv[4];
    for (int32_t set = 0; set < 4; ++set)
        uv[set] = Gathered<Vector2>(mesh, Mesh::kTexCoord0 + set, Mesh::kFormatFloat, 2, count, map.kept);
    trx::Array<Vector3>* normals = Gathered<Vector3>(mesh, Mesh::kNormal, Mesh::kFormatFloat, 3, count, map.kept);
    trx::Array<Vector4>* tangents = Gathered<Vector4>(mesh, Mesh::kTangent, Mesh::kFormatFloat, 4, count, map.kept);
    // The mesh refuses positions its present indices point past.
    for (int32_t s = 0; s < subMeshes; ++s)
        mesh->SetTriangles(trx::Array<int32_t>::New(0), s, false);
    // Positions set the new vertex count, so they go in before the other channels, whose arrays
    // already have that length.
    mesh->SetArrayForChannel(Mesh::kVertex, Mesh::kFormatFloat, 3, welded);
    if (colors != nullptr)
        mesh->SetArrayForChannel(Mesh::kColor, Mesh::kFormatColor32, 4, colors);
    for (int32_t set = 0; set < 4; ++set)
        if (uv[set] != nullptr)
            mesh->SetArrayForChannel(Mesh::kTexCoord0 + set, Mesh::kFormatFloat, 2, uv[set]);
    if (normals != nullptr)
        mesh->SetArrayForChannel(Mesh::kNormal, Mesh::kFormatFloat, 3, normals);
    if (tangents != nullptr)
        mesh->SetArrayForChannel(Mesh::kTangent, Mesh::kFormatFloat, 4, tangents);
    // The triangles return only now that their indices fit the smaller vertex count. The last
    // argument is true for the final sub-mesh alone, when all lists are back in place.
    for (int32_t s = 0; s < subMeshes; ++s)
        mesh->SetTriangles(triangles[size_t(s)].Get(), s, s + 1 == subMeshes);
}

// The fields are registered by address, so both statics need to keep static storage for as long as
// the class is registered.
void RegisterMeshTools()
{
    trx::RegisterClass<SVGMeshTools>(kVectorGraphicsImageName, "VectorGraphics", "SVGMeshTools")
        .StaticField("uvScale", &SVGMeshTools::s_UVScale)
        .StaticField("uvOffset", &SVGMeshTools::s_UVOffset);
}
} // namespace VectorGraphics
