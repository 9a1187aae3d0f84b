/*
 * Draws geometry handed over one vertex at a time and offers two ready-made shapes built on the
 * same calls. ImmediateBegin opens a dynamic vertex buffer chunk, the attribute calls change a
 * current record, ImmediateVertex copies that record into the chunk, and ImmediateEnd draws what
 * is there. The state lives in one ImmediateModeData per device, created on first use. A null
 * writePointer in it means that no primitive is open, and a vertex or an end arriving then is
 * ignored.
 */
#include "Runtime/GfxDevice/ImmediateGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"

// Offset plus 4 bytes per float gives the next offset: the colour at 24 with 4 floats puts the
// first UV at 40, and the last UV ends at 76 + 12 = 88, the stride. Keep these tables in step with
// ImmediateVertexRecord, since vertices are copied as raw bytes.
VertexChannelsInfo GetImmediateVertexLayout()
{
    VertexChannelsInfo layout{};
    const uint8_t offsets[7] = {0, 12, 24, 40, 52, 64, 76};
    const uint8_t dims[7] = {3, 3, 4, 3, 3, 3, 3};
    for (int i = 0; i < 7; ++i)
    {
        layout.channels[i].stream = 0;
        layout.channels[i].offset = offsets[i];
        layout.channels[i].format = 0;
        layout.channels[i].dimension = dims[i];
    }
    return layout;
}

void ResetImmediateAttributes(ImmediateVertexRecord& v)
{
    v.normal[0] = v.normal[1] = v.normal[2] = 0.0f;
    v.color[0] = v.color[1] = v.color[2] = v.color[3] = 1.0f;
    std::memset(v.texCoords, 0, sizeof(v.texCoords));
}

ImmediateModeData* CreateImmediateModeData(GfxDevice& device)
{
    ImmediateModeData* data = NORVA_NEW(ImmediateModeData, kMemGfxDevice)();
    data->device = &device;
    data->layout = GetImmediateVertexLayout();
    std::memset(&data->current, 0, sizeof(data->current));
    ResetImmediateAttributes(data->current);
    data->saved = data->current;
    return data;
}

void DestroyImmediateModeData(ImmediateModeData* data)
{
    if (data != nullptr)
        NORVA_DELETE(data, kMemGfxDevice);
}

namespace
{
// Takes a fresh chunk for the open primitive; a refused chunk leaves the
// primitive closed and later vertices are dropped.
void OpenImmediateChunk(GfxDevice& device, ImmediateModeData& data)
{
    // Clearing the pointer before asking means a refused request cannot leave a stale address for
    // ImmediateVertex to write through.
    data.chunk = DynamicVBOChunkHandle();
    data.vertexCount = 0;
    data.writePointer = nullptr;
    if (device.GetDynamicVBO().GetChunk(kImmediateVertexStride, kImmediateChunkVertices, 0, data.topology, data.chunk))
        data.writePointer = static_cast<uint8_t*>(data.chunk.vbPtr);
}

void WriteImmediateVertex(ImmediateModeData& data, const ImmediateVertexRecord& v)
{
    std::memcpy(data.writePointer, &v, sizeof(v));
    data.writePointer += kImmediateVertexStride;
    ++data.vertexCount;
}

// Channels absent from the mask become empty entries, but the others keep their offsets because
// the chunk still holds full 88-byte records.
VertexChannelsInfo MaskedLayout(const ImmediateModeData& data)
{
    VertexChannelsInfo layout = data.layout;
    for (int i = 0; i < kShaderChannelCount; ++i)
        if ((data.channelMask & (1u << i)) == 0)
            layout.channels[i] = ChannelInfo();
    return layout;
}

uint32_t ChannelMaskOf(const VertexChannelsInfo& channels)
{
    uint32_t mask = 0;
    for (int i = 0; i < kShaderChannelCount; ++i)
        if (channels.channels[i].dimension != 0)
            mask |= 1u << i;
    return mask;
}

// Draws what the open chunk holds and closes the primitive. Not virtual on
// purpose: a full chunk flushed inside ImmediateVertex is no primitive end
// that a recording device should see.
void FlushImmediateChunk(GfxDevice& device, ImmediateModeData& data)
{
    if (data.writePointer == nullptr)
        return;
    const uint32_t n = data.vertexCount;
    const int32_t primitives = GetPrimitiveCount(static_cast<int32_t>(n), data.topology);
    VertexDeclaration* declaration = device.GetVertexDeclaration(MaskedLayout(data));
    DynamicVBO& vbo = device.GetDynamicVBO();
    vbo.ReleaseChunk(data.chunk, n, 0);
    if (primitives > 0)
        vbo.DrawChunk(data.chunk, data.channelMask, ChannelMaskOf(data.layout), declaration, nullptr, 0);
    data.chunk = DynamicVBOChunkHandle();
    data.writePointer = nullptr;
    data.vertexCount = 0;
}
} // namespace

// Also clears the position, which ImmediateBegin keeps. With no data yet there is nothing to do,
// as creation starts from this same state.
void GfxDevice::ResetImmediateVertexAttributes()
{
    if (m_ImmediateData == nullptr)
        return;
    ImmediateVertexRecord& v = m_ImmediateData->current;
    v.position[0] = v.position[1] = v.position[2] = 0.0f;
    ResetImmediateAttributes(v);
}

ImmediateModeData& GfxDevice::GetImmediateModeData()
{
    if (m_ImmediateData == nullptr)
        m_ImmediateData = CreateImmediateModeData(*this);
    return *m_ImmediateData;
}

void GfxDevice::ImmediateBegin(GfxPrimitiveType type, const uint32_t* channelMask)
{
    ImmediateModeData& data = GetImmediateModeData();
    // A begin inside an open primitive is ignored, so the mask, topology and attributes already in
    // force stay.
    if (data.writePointer != nullptr)
        return;
    data.channelMask = channelMask != nullptr ? *channelMask : data.defaultChannelMask;
    data.topology = type;
    OpenImmediateChunk(*this, data);
    // Normals, colours and UVs set before the begin are lost here; callers set them between the
    // begin and the vertices they belong to.
    ResetImmediateAttributes(data.current);
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    ImmediateModeData& data = GetImmediateModeData();
    if (data.writePointer == nullptr)
        return;
    data.current.position[0] = x;
    data.current.position[1] = y;
    data.current.position[2] = z;
    WriteImmediateVertex(data, data.current);
    // At a count of 767 the record just written is vertex 766, counting from 0. It is kept because
    // the next call overwrites current and the seam needs both. The full chunk ends with triangle
    // 765; the new one starts with vertices 766 and 767, so vertex 768 completes triangle 766. As
    // 766 is even, that triangle keeps its winding as number 0 of the new chunk.
    if (data.vertexCount == kImmediateChunkVertices - 1 && data.topology == kPrimitiveTriangleStrip)
        data.saved = data.current;
    if (data.vertexCount == kImmediateChunkVertices)
    {
        FlushImmediateChunk(*this, data);
        OpenImmediateChunk(*this, data);
        // A strip continues from its last two vertices so no triangle is lost
        // at the seam; lists restart on a primitive boundary anyway.
        if (data.writePointer != nullptr && data.topology == kPrimitiveTriangleStrip)
        {
            WriteImmediateVertex(data, data.saved);
            WriteImmediateVertex(data, data.current);
        }
    }
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    ImmediateVertexRecord& v = GetImmediateModeData().current;
    v.normal[0] = x;
    v.normal[1] = y;
    v.normal[2] = z;
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    ImmediateVertexRecord& v = GetImmediateModeData().current;
    v.color[0] = r;
    v.color[1] = g;
    v.color[2] = b;
    v.color[3] = a;
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    ImmediateVertexRecord& v = GetImmediateModeData().current;
    for (float* uv : v.texCoords)
    {
        uv[0] = x;
        uv[1] = y;
        uv[2] = z;
    }
}

void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    // The unsigned cast lets one test reject both ends: -1 becomes 4294967295 and fails just as 4
    // does.
    if (static_cast<unsigned>(unit) >= 4u)
        return;
    float* uv = GetImmediateModeData().current.texCoords[unit];
    uv[0] = x;
    uv[1] = y;
    uv[2] = z;
}

// An end with nothing open does nothing. After exactly 768 list vertices the newly opened chunk is
// empty, so it is released without a draw.
void GfxDevice::ImmediateEnd()
{
    FlushImmediateChunk(*this, GetImmediateModeData());
}

namespace
{
// Face list of a regular dodecahedron of circumradius 1, built once from its
// vertices: each face is the five vertices farthest along one of the twelve
// face normals, ordered counter-clockwise seen from outside.
struct Dodecahedron
{
    Vector3f vertices[20];
    int faces[12][5];

    // Eight vertices are cube corners; twelve are rotations of (0, inv, phi) with varying signs.
    // Scaling by s puts them on the unit sphere: 3 * s * s = 1, and inv * inv + phi * phi = 0.382
    // + 2.618 is also 3.
    Dodecahedron()
    {
        const float phi = (1.0f + std::sqrt(5.0f)) * 0.5f;
        const float inv = 1.0f / phi;
        const float s = 1.0f / std::sqrt(3.0f);
        int n = 0;
        for (int i = 0; i < 8; ++i)
            vertices[n++] = Vector3f((i & 1) ? s : -s, (i & 2) ? s : -s, (i & 4) ? s : -s);
        for (int i = 0; i < 4; ++i)
        {
            const float a = ((i & 1) ? inv : -inv) * s;
            const float b = ((i & 2) ? phi : -phi) * s;
            vertices[n++] = Vector3f(0.0f, a, b);
            vertices[n++] = Vector3f(a, b, 0.0f);
            vertices[n++] = Vector3f(b, 0.0f, a);
        }
        int f = 0;
        for (int i = 0; i < 4; ++i)
        {
            const float a = (i & 1) ? 1.0f : -1.0f;
            const float b = (i & 2) ? phi : -phi;
            const Vector3f normals[3] = {Vector3f(0.0f, b, a), Vector3f(b, a, 0.0f), Vector3f(a, 0.0f, b)};
            for (const Vector3f& normal : normals)
                BuildFace(normal, faces[f++]);
        }
    }

    static float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

    // The normal need not be unit length: the distances are compared along the same normal, and
    // the longer w axis stretches the angles without changing their order.
    void BuildFace(const Vector3f& normal, int* face)
    {
        float best = -1e9f;
        for (const Vector3f& v : vertices)
            best = std::max(best, Dot(v, normal));
        int count = 0;
        Vector3f centre(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < 20 && count < 5; ++i)
        {
            // The tolerance absorbs rounding between the five equal distances of about 1.511. The
            // next vertices reach about 0.357, so no sixth one qualifies.
            if (Dot(vertices[i], normal) > best - 1e-3f)
            {
                face[count++] = i;
                centre = centre + vertices[i];
            }
        }
        centre = centre * 0.2f;
        // Order by angle around the normal in a basis (u, w) with u x w = normal.
        const Vector3f u = vertices[face[0]] - centre;
        const Vector3f w(normal.y * u.z - normal.z * u.y, normal.z * u.x - normal.x * u.z, normal.x * u.y - normal.y * u.x);
        float angles[5];
        for (int i = 0; i < 5; ++i)
        {
            const Vector3f d = vertices[face[i]] - centre;
            angles[i] = std::atan2(Dot(d, w), Dot(d, u));
        }
        for (int i = 1; i < 5; ++i)
            for (int j = i; j > 0 && angles[j] < angles[j - 1]; --j)
            {
                std::swap(angles[j], angles[j - 1]);
                std::swap(face[j], face[j - 1]);
            }
    }
};

const Dodecahedron& GetDodecahedron()
{
    static const Dodecahedron shape;
    return shape;
}
} // namespace

// Call it with no primitive open: otherwise the begin inside is ignored, the shape's vertices join
// the open primitive and the end closes it.
void GfxDevice::ImmediateShape(int shape, float x, float y, float z, float size)
{
    if (shape == kImmediateShapeCube)
    {
        // Each row is one face, wound counter-clockwise seen from outside. Corners lie at plus or
        // minus size, so size is half the edge: 0.5 gives a unit cube.
        static const int8_t kCube[24][3] = {
            {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
            {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
            {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1},
            {1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1},
            {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1},
            {1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}};
        ImmediateBegin(kPrimitiveQuads, nullptr);
        ImmediateNormal(0.0f, 0.0f, 0.0f);
        for (const int8_t* c : kCube)
            ImmediateVertex(x + c[0] * size, y + c[1] * size, z + c[2] * size);
        ImmediateEnd();
        return;
    }
    if (shape == kImmediateShapeSphere)
    {
        // A dodecahedron whose inscribed sphere is about the asked size.
        const float radius = 1.258408f * size;
        const Dodecahedron& d = GetDodecahedron();
        ImmediateBegin(kPrimitiveTriangles, nullptr);
        ImmediateNormal(0.0f, 0.0f, 0.0f);
        for (const int* face : d.faces)
        {
            // A fan from the first corner cuts the pentagon into (0, 1, 2), (0, 2, 3) and (0, 3,
            // 4), keeping its winding. Twelve faces give 108 vertices, well within one chunk.
            for (int t = 1; t <= 3; ++t)
            {
                const int corners[3] = {face[0], face[t], face[t + 1]};
                for (int c : corners)
                {
                    const Vector3f& v = d.vertices[c];
                    ImmediateVertex(x + v.x * radius, y + v.y * radius, z + v.z * radius);
                }
            }
        }
        ImmediateEnd();
        return;
    }
    ErrorString("Unknown ImmediateShape");
}
