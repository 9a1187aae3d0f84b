/*
 * Splits triangle meshes along a 2D line and rebuilds their vertex data. A cut sorts the vertices
 * into left and right, fills one builder per side, adds an interpolated vertex to both builders
 * where an edge crosses, then joins the builders' arrays into one mesh. The engine-mesh and record
 * entry points copy their data into plain arrays, run that same cut and write back only when it
 * succeeds. The record path also welds equal positions, since a cut gives each side its own
 * vertices along the line.
 */
#include "Libraries/VectorGraphics/SVGMeshSlicer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Libraries/VectorGraphics/SVGBounds.h"
#include "Libraries/VectorGraphics/SVGMeshAssembler.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"

namespace VectorGraphics
{
using NorvaEngine::Color32;
using NorvaEngine::Mesh;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

namespace
{
// Both halves hold the same index, which no cut edge produces because its two ends differ.
// Vertices and edges can therefore share one map: vertex 5 is (5, 5), edge 3-5 is (5, 3).
uint64_t VertexKey(int32_t v)
{
    return (uint64_t(uint32_t(v)) << 32) | uint32_t(v);
}

// Ordering the ends gives v-w and w-v one key, so two triangles sharing an edge find the same cut
// vertex.
uint64_t EdgeKey(int32_t v, int32_t w)
{
    return (uint64_t(uint32_t(std::max(v, w))) << 32) | uint32_t(std::min(v, w));
}

// Sign of the cross product of d and v - p. The comparison is strict, so a point on the line
// counts as right: with p (0, 0) and d (0, 1), x = -1 is left and x = 0 is not.
bool IsLeft(Vector3 v, Vector2 p, Vector2 d)
{
    return d.x * (v.y - p.y) > d.y * (v.x - p.x);
}

Color32 LerpColor(Color32 a, Color32 b, float t)
{
    auto channel = [t](uint8_t x, uint8_t y) { return uint8_t(float(x) + (float(y) - float(x)) * t); };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a)};
}

// The result has exactly count entries. A null or short array leaves the rest value-initialised,
// which lets a mesh without texture coordinates pass IsWhole.
template<class T>
std::vector<T> Copy(trx::Array<T>* array, size_t count)
{
    std::vector<T> values(count);
    if (array != nullptr)
        std::copy(array->Data(), array->Data() + std::min(size_t(array->Length()), count), values.begin());
    return values;
}

template<class T>
trx::Array<T>* SlicerToArray(const std::vector<T>& values)
{
    auto* array = trx::Array<T>::New(int32_t(values.size()));
    std::copy(values.begin(), values.end(), array->Data());
    return array;
}

// Every attribute of the mesh has one entry per vertex, and every index
// names a vertex: a cut reads attributes by index.
bool IsWhole(const SVGSliceMesh& mesh)
{
    const size_t n = mesh.vertices.size();
    if (mesh.colors.size() != n || mesh.uv.size() != n || mesh.uv2.size() != n || mesh.triangles.size() % 3 != 0)
        return false;
    return std::all_of(mesh.triangles.begin(), mesh.triangles.end(), [n](int32_t i) { return i >= 0 && size_t(i) < n; });
}
} // namespace

// The map stores a place in this builder's arrays, taken before the pushes: a vertex first met
// when pos holds 3 entries becomes 3, and later requests return 3 again.
int32_t MeshBuilder::GetOrAddVertex(int32_t sourceIndex)
{
    const auto [found, added] = indexMap.try_emplace(VertexKey(sourceIndex), int32_t(pos.size()));
    if (added)
    {
        const size_t s = size_t(sourceIndex);
        pos.push_back(source->vertices[s]);
        colors.push_back(source->colors[s]);
        uv.push_back(source->uv[s]);
        uv2.push_back(source->uv2[s]);
    }
    return found->second;
}

void MeshBuilder::AddTriangle(int32_t a, int32_t b, int32_t c)
{
    const int32_t ia = GetOrAddVertex(a), ib = GetOrAddVertex(b), ic = GetOrAddVertex(c);
    triangles.insert(triangles.end(), {ia, ib, ic});
}

// Sums the signed distances of one side's vertices, scaled by the length of d. They share a sign
// or lie close to the line, so they do not cancel out: two at 0.004 sum to 0.008 and count as on
// the line. A side without vertices sums to 0 and counts too.
bool MeshBuilder::IsOnLine(Vector2 p, Vector2 d) const
{
    double s = double(pos.size()) * (double(p.x) * d.y - double(p.y) * d.x);
    for (const Vector3& v : pos)
        s += double(d.x) * v.y - double(d.y) * v.x;
    return std::fabs(s) < 0.01 * std::sqrt(double(d.x) * d.x + double(d.y) * d.y);
}

SVGSliceMesh MeshBuilder::ToMesh() const
{
    return {pos, colors, uv, uv2, triangles};
}

// Both builders receive the key together, so finding it in one means at() succeeds in the other.
// Two indices are returned because the vertex may sit at a different place in each.
void MeshBuilder::AddCutVertex(MeshBuilder& a, MeshBuilder& b, int32_t v, int32_t w, int32_t& indexInA, int32_t& indexInB, Vector2 p, Vector2 d)
{
    const uint64_t key = EdgeKey(v, w);
    if (const auto found = a.indexMap.find(key); found != a.indexMap.end())
    {
        indexInA = found->second;
        indexInB = b.indexMap.at(key);
        return;
    }
    indexInA = int32_t(a.pos.size());
    indexInB = int32_t(b.pos.size());
    a.indexMap[key] = indexInA;
    b.indexMap[key] = indexInB;
    const SVGSliceMesh& s = *a.source;
    const Vector3 pv = s.vertices[size_t(v)], pw = s.vertices[size_t(w)];
    // t is how far from v to w the line crosses. For p (1, 0), d (0, 1), v (0, 0) and w (4, 0) the
    // denominator is -4 and the numerator -1, so t is 0.25. A quotient that is not finite falls
    // back to v, as clamping alone would let NaN through.
    const float denominator = d.x * (pw.y - pv.y) - d.y * (pw.x - pv.x);
    const float raw = denominator != 0.0f ? (d.x * (p.y - pv.y) - d.y * (p.x - pv.x)) / denominator : 0.0f;
    const float t = std::isfinite(raw) ? std::clamp(raw, 0.0f, 1.0f) : 0.0f;
    const Vector3 position{pv.x + (pw.x - pv.x) * t, pv.y + (pw.y - pv.y) * t, pv.z + (pw.z - pv.z) * t};
    const Color32 color = LerpColor(s.colors[size_t(v)], s.colors[size_t(w)], t);
    const Vector2 uv = s.uv[size_t(v)] + (s.uv[size_t(w)] - s.uv[size_t(v)]) * t;
    const Vector2 uv2 = s.uv2[size_t(v)] + (s.uv2[size_t(w)] - s.uv2[size_t(v)]) * t;
    for (MeshBuilder* side : {&a, &b})
    {
        side->pos.push_back(position);
        side->colors.push_back(color);
        side->uv.push_back(uv);
        side->uv2.push_back(uv2);
    }
}

// Expects a alone on its side and a, b, c in winding order. The cut leaves the triangle a-ab-ac on
// one side and the quad ab-b-c-ac on the other, which becomes two triangles.
void MeshBuilder::SplitTriangle(MeshBuilder& lone, MeshBuilder& pair, int32_t a, int32_t b, int32_t c, Vector2 p, Vector2 d)
{
    const int32_t a1 = lone.GetOrAddVertex(a), b1 = pair.GetOrAddVertex(b), c1 = pair.GetOrAddVertex(c);
    int32_t abLone = 0, abPair = 0, acLone = 0, acPair = 0;
    AddCutVertex(lone, pair, a, b, abLone, abPair, p, d);
    AddCutVertex(lone, pair, a, c, acLone, acPair, p, d);
    lone.triangles.insert(lone.triangles.end(), {a1, abLone, acLone});
    pair.triangles.insert(pair.triangles.end(), {abPair, b1, c1, abPair, c1, acPair});
}

bool SVGMeshSlicer::Slice(SVGSliceMesh& mesh, Vector2 p, Vector2 d)
{
    if (!IsWhole(mesh) || mesh.vertices.empty())
        return false;
    std::vector<bool> left(mesh.vertices.size());
    size_t leftCount = 0;
    for (size_t v = 0; v < mesh.vertices.size(); ++v)
    {
        left[v] = IsLeft(mesh.vertices[v], p, d);
        leftCount += left[v] ? 1 : 0;
    }
    if (leftCount == 0 || leftCount == mesh.vertices.size())
        return false;
    MeshBuilder l(mesh), r(mesh);
    for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3)
    {
        const int32_t a = mesh.triangles[i], b = mesh.triangles[i + 1], c = mesh.triangles[i + 2];
        // Bit 0 stands for a, bit 1 for b, bit 2 for c. The calls rotate the corners to put the
        // lone one first, which keeps the winding: 5 means a and c are left, so b leads as b, c,
        // a.
        const int bits = (left[size_t(a)] ? 1 : 0) | (left[size_t(b)] ? 2 : 0) | (left[size_t(c)] ? 4 : 0);
        switch (bits)
        {
        case 0: r.AddTriangle(a, b, c); break;
        case 7: l.AddTriangle(a, b, c); break;
        // One vertex on the left: it is the lone one.
        case 1: MeshBuilder::SplitTriangle(l, r, a, b, c, p, d); break;
        case 2: MeshBuilder::SplitTriangle(l, r, b, c, a, p, d); break;
        case 4: MeshBuilder::SplitTriangle(l, r, c, a, b, p, d); break;
        // Two on the left: the one on the right is.
        case 6: MeshBuilder::SplitTriangle(r, l, a, b, c, p, d); break;
        case 5: MeshBuilder::SplitTriangle(r, l, b, c, a, p, d); break;
        case 3: MeshBuilder::SplitTriangle(r, l, c, a, b, p, d); break;
        default: break;
        }
    }
    if (l.IsOnLine(p, d) || r.IsOnLine(p, d))
        return false;
    SVGSliceMesh cut = r.ToMesh();
    // Left indices count from 0 in their own builder: with 10 right vertices, left vertex 0
    // becomes 10. Vertices that no triangle names are in neither builder and drop out here.
    const int32_t offset = int32_t(r.pos.size());
    cut.vertices.insert(cut.vertices.end(), l.pos.begin(), l.pos.end());
    cut.colors.insert(cut.colors.end(), l.colors.begin(), l.colors.end());
    cut.uv.insert(cut.uv.end(), l.uv.begin(), l.uv.end());
    cut.uv2.insert(cut.uv2.end(), l.uv2.begin(), l.uv2.end());
    for (const int32_t index : l.triangles)
        cut.triangles.push_back(index + offset);
    mesh = std::move(cut);
    return true;
}

void SVGMeshSlicer::Slice(Mesh* mesh, Vector2 p, Vector2 d)
{
    if (NorvaEngine::Object::op_Equality(mesh, nullptr))
        return;
    trx::Array<Vector3>* positions = mesh->get_vertices();
    const size_t n = size_t(positions->Length());
    SVGSliceMesh data;
    data.vertices = Copy(positions, n);
    trx::Array<Color32>* colors = SVGMeshTools::GetColors32(mesh);
    // Colours that do not match the vertex count are replaced by opaque white, so the cut can
    // interpolate them like the rest.
    data.colors = colors != nullptr && size_t(colors->Length()) == n ? Copy(colors, n) : std::vector<Color32>(n, Color32{255, 255, 255, 255});
    data.uv = Copy(mesh->get_uv(), n);
    data.uv2 = Copy(mesh->get_uv2(), n);
    data.triangles = Copy(mesh->get_triangles(), size_t(mesh->get_triangles()->Length()));
    if (!Slice(data, p, d))
        return;
    mesh->Clear(false);
    mesh->set_vertices(SlicerToArray(data.vertices));
    SVGMeshTools::SetColors32(mesh, SlicerToArray(data.colors));
    mesh->set_uv(SlicerToArray(data.uv));
    mesh->set_uv2(SlicerToArray(data.uv2));
    mesh->set_triangles(SlicerToArray(data.triangles));
    mesh->RecalculateBounds();
}

void SVGMeshSlicer::WeldExact(SVGSliceMesh& mesh)
{
    const size_t n = mesh.vertices.size();
    if (mesh.colors.size() != n || mesh.uv.size() != n || mesh.uv2.size() != n)
        return;
    for (const int32_t index : mesh.triangles)
        if (index < 0 || size_t(index) >= n)
            return;
    // Distance 0 joins equal positions only. The first vertex's colour and texture coordinates
    // stand for its whole group.
    const SVGWeldMap map = MapWeld(mesh.vertices.data(), n, 0.0f);
    SVGSliceMesh welded;
    welded.vertices.reserve(map.kept.size());
    for (const int32_t v : map.kept)
    {
        welded.vertices.push_back(mesh.vertices[size_t(v)]);
        welded.colors.push_back(mesh.colors[size_t(v)]);
        welded.uv.push_back(mesh.uv[size_t(v)]);
        welded.uv2.push_back(mesh.uv2[size_t(v)]);
    }
    welded.triangles.reserve(mesh.triangles.size());
    for (const int32_t index : mesh.triangles)
        welded.triangles.push_back(map.remap[size_t(index)]);
    mesh = std::move(welded);
}

// Works on a copy, so when nothing is cut the record stays as it is, unwelded.
void SVGMeshSlicer::SliceRecord(SVGMeshAssembler& record, Vector2 p, Vector2 d)
{
    SVGSliceMesh data{record.vertices, record.colors, record.uv, record.uv2, record.triangles};
    if (!Slice(data, p, d))
        return;
    WeldExact(data);
    record.vertices = std::move(data.vertices);
    record.colors = std::move(data.colors);
    record.uv = std::move(data.uv);
    record.uv2 = std::move(data.uv2);
    record.triangles = std::move(data.triangles);
}

void SVGMeshSlicer::ApplyBorderCuts()
{
    std::vector<SVGMeshAssembler>& records = SVGMeshAssembler::Records();
    SVGBounds all = SVGBounds::empty();
    // The extent is united before any cut, so that every record is cut by the same lines.
    for (const SVGMeshAssembler& record : records)
        if (!record.vertices.empty())
        {
            const NorvaEngine::Bounds& box = record.get_bounds();
            all.Encapsulate(SVGBounds(box.get_min().x, box.get_min().y, box.get_max().x, box.get_max().y));
        }
    const NorvaEngine::Vector4 border = SVGMeshAssembler::s_BuildBorder;
    // Written as a negated comparison so that a NaN sum is turned away too.
    if (!(border.x * border.x + border.y * border.y + border.z * border.z + border.w * border.w > 0.0f) || all.isEmpty())
        return;
    const Vector2 lo = all.min, hi = all.max;
    auto at = [](float from, float to, float t) { return from + (to - from) * std::clamp(t, 0.0f, 1.0f); };
    for (SVGMeshAssembler& record : records)
    {
        // Each cut works on the result of the one before. x is measured from the low x, z from the
        // high x, y from the high y and w from the low y: over 0 to 200, x = 0.25 cuts at 50 and z
        // = 0.25 at 150.
        if (border.x > 0.0f)
            SliceRecord(record, {at(lo.x, hi.x, border.x), 0.0f}, {0.0f, 1.0f});
        if (border.y > 0.0f)
            SliceRecord(record, {0.0f, at(lo.y, hi.y, 1.0f - border.y)}, {1.0f, 0.0f});
        if (border.z > 0.0f)
            SliceRecord(record, {at(lo.x, hi.x, 1.0f - border.z), 0.0f}, {0.0f, 1.0f});
        if (border.w > 0.0f)
            SliceRecord(record, {0.0f, at(lo.y, hi.y, border.w)}, {1.0f, 0.0f});
    }
}
} // namespace VectorGraphics
