// Mesh particles: every particle drawn as a transformed copy of one of up
// to four meshes. Render preparation counts the vertices into chunks that
// 16-bit indices reach; the geometry job writes one mesh copy per particle
// through writers specialised on the normal, colour and tangent streams.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/RotationOrder.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/VertexChannelAccess.h"
#include "Runtime/meshes/VertexData.h"
#include "Runtime/particles/ParticleSystemGeometry.h"
#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"

namespace ParticleMeshSteps
{
// Atomic because the setter and the reader may sit on different threads.
std::atomic<bool> gScratchFails{false};

// The mesh choice's random stream.
constexpr uint32_t kMeshChoiceKey = 0xBC524E5Fu;

// A channel's first element and stride, or the default value with stride 0.
struct ChannelReader
{
    const uint8_t* pointer;
    uint64_t stride;
};

// A missing channel, or one in another format, yields the fallback with stride 0, so the vertex
// loops can read and advance without a test and get the same default for each vertex. The reader
// keeps the fallback's address, which must stay valid as long as the reader is used.
ChannelReader ReadChannel(const VertexData& data, int channel, uint32_t format, uint32_t dimension, const void* fallback)
{
    const StridedChannelPointer p = data.GetChannelPointerIfFormat(channel, format, dimension);
    if (p.pointer == nullptr)
        return {static_cast<const uint8_t*>(fallback), 0};
    return {static_cast<const uint8_t*>(p.pointer), p.stride};
}

inline void Put(uint8_t*& out, const void* value, size_t bytes)
{
    std::memcpy(out, value, bytes);
    out += bytes;
}

// Float by float: a vector built in registers and copied as one block goes
// through the stack, and reading it back before its stores retire stalls.
inline void PutFloats(uint8_t*& out, float x, float y)
{
    std::memcpy(out, &x, 4);
    std::memcpy(out + 4, &y, 4);
    out += 8;
}

// Copied with memcpy because a vertex channel's bytes carry no promise of float alignment.
inline Vector3f ReadVector(const uint8_t* p)
{
    float x, y, z;
    std::memcpy(&x, p, 4);
    std::memcpy(&y, p + 4, 4);
    std::memcpy(&z, p + 8, 4);
    return Vector3f(x, y, z);
}

inline void PutVector(uint8_t*& out, const Vector3f& v)
{
    PutFloats(out, v.x, v.y);
    std::memcpy(out, &v.z, 4);
    out += 4;
}

// The per-particle streams, the same for every vertex of one particle.
struct ParticleStreams
{
    Vector3f size;
    Vector3f rotation;
    Vector3f velocity;
    float lifetime[2];
    Vector4f custom1;
    Vector4f custom2;
    float random[4];
};

// Reads the simulated size and rotation from the particle arrays, not the render values that place
// the mesh copy. Without 3D size or 3D rotation only one component array is read, and its value is
// repeated in all three components.
void GatherParticleStreams(const ParticleSystemParticles& P, size_t i, const Matrix3x3f& N, ParticleStreams& s)
{
    const float sx = P.size[0][i];
    s.size = P.uses3DSize ? Vector3f(sx, P.size[1][i], P.size[2][i]) : Vector3f(sx, sx, sx);
    const float rz = P.rotation[2][i];
    s.rotation = P.uses3DRotation ? Vector3f(P.rotation[0][i], P.rotation[1][i], rz) : Vector3f(rz, rz, rz);
    const Vector3f v(P.velocity[0][i] + P.animatedVelocity[0][i], P.velocity[1][i] + P.animatedVelocity[1][i],
                     P.velocity[2][i] + P.animatedVelocity[2][i]);
    s.velocity = N.MultiplyVector3(v);
    // Percent to fraction: an agePercent of 50 is written as 0.5.
    s.lifetime[0] = P.agePercent[i] * 0.01f;
    s.lifetime[1] = P.invStartLifetime[i];
    // The custom data arrays may be shorter than the particle count, even empty; a particle beyond
    // their end gets zeros.
    s.custom1 = i < P.customData[0].size() ? P.customData[0][i] : Vector4f(0, 0, 0, 0);
    s.custom2 = i < P.customData[1].size() ? P.customData[1][i] : Vector4f(0, 0, 0, 0);
    const uint32_t seed = P.randomSeed[i];
    // The age in steps of 1e-5 of the life; ages stay within 0..100.00001.
    const float steps = P.agePercent[i] * 100000.0f;
    // An agePercent of 50 gives 5,000,000 steps. The range test keeps the conversion to an integer
    // defined; negative and NaN ages fail it and give 0.
    const uint32_t a = steps > 0.0f && steps < 2.0e9f ? uint32_t(int32_t(steps)) : 0u;
    // The first three values depend on the seed alone and hold for the particle's life. The fourth
    // adds the age steps to the seed, so it changes as the particle ages and equals the first
    // while the steps are 0.
    s.random[0] = RandomFromSeed(seed);
    s.random[1] = RandomFromSeed(seed + 1u);
    s.random[2] = RandomFromSeed(seed + 2u);
    s.random[3] = RandomFromSeed(seed + a);
}

// One instance per presence of the normal, colour and tangent streams, and
// per sheet remapping, so that the vertex loop tests none of them.
template<bool kNormal, bool kColor, bool kTangent, bool kAnimated>
void WriteMeshVertices(const ParticleMeshEntry& mesh, size_t i, const ParticleSystemGeometryJob& job, const ParticleRenderValues* values, ColorRGBA32 c,
                       const Matrix4x4f& placement, const Matrix3x3f& rotation, const Vector3f& pivot, uint8_t*& cursor)
{
    // Local copies: the byte stores below could alias anything the
    // arguments point at, which would reload them for every vertex.
    const Matrix4x4f M = placement;
    const Matrix3x3f N = rotation;
    const Vector3f o = pivot;
    uint8_t* out = cursor;
    const float invTilesX = job.invTilesX, invTilesY = job.invTilesY;
    // Four floats, because the widest default read from here is the tangent's 16 bytes.
    static const float kZeros[4] = {0, 0, 0, 0};
    static const uint8_t kWhite[4] = {255, 255, 255, 255};
    const VertexData& data = mesh.data->m_VertexData;
    const uint32_t vertexCount = data.GetVertexCount();
    ChannelReader position = ReadChannel(data, kVertexChannelPosition, kChannelFormatFloat, 3, kZeros);
    ChannelReader normal = ReadChannel(data, kVertexChannelNormal, kChannelFormatFloat, 3, kZeros);
    ChannelReader color = ReadChannel(data, kVertexChannelColor, kChannelFormatColor, 4, kWhite);
    ChannelReader tangent = ReadChannel(data, kVertexChannelTangent, kChannelFormatFloat, 4, kZeros);
    const ParticleRendererSettings& settings = job.settings;
    // The cap is the size of uv[] below. GetMeshParticleVertexStride applies the same cap, and the
    // offsets computed here rely on both agreeing.
    const int uvCount = std::min<int>(settings.uvChannelCount, 4);
    ChannelReader uv[4];
    for (int k = 0; k < uvCount; ++k)
        uv[k] = ReadChannel(data, kVertexChannelTexCoord0 + k, kChannelFormatFloat, 2, kZeros);

    const uint32_t flags = settings.streamFlags;
    const ParticleSystemParticles& P = *job.modules.particles;
    ParticleStreams s;
    // Requested bits above the low six are the per-particle streams; without one, the gathering
    // and its pass are skipped.
    const bool custom = (flags & ~0x3Fu & kParticleStreamAll) != 0;
    if (custom)
        GatherParticleStreams(P, i, N, s);

    // Sheet tile of the particle, for the channels of the mask.
    uint32_t mask = 0;
    float tileU = 0, tileV = 0, blend = 0, frameValue = 0;
    if (kAnimated)
    {
        // Bit k of the mask says whether texture channel k is remapped to the sheet tile.
        mask = (job.packedFlags >> kParticleGeometryUVMaskShift) & 0xFu;
        // At least one column, so the modulo and the division below never divide by zero.
        const uint32_t tilesX = std::max<uint32_t>(job.packedFlags & kParticleGeometryTilesXMask, 1);
        // Rows count down from the top of the sheet. With 4 by 4 tiles, a frameCount of 16 and a
        // frame value of 0.34375, f is 5.5 and tile is 5: column 1, row 1, so tileU is 0.25, tileV
        // is 0.75 - 0.25 = 0.5 and blend is 0.5.
        const float f = job.frameCount * values->frame[i];
        // The bounds keep the float to integer conversion defined; zero, negative and NaN values
        // select tile 0.
        const uint32_t tile = f > 0.0f && f < 4.0e9f ? uint32_t(f) : 0u;
        tileU = job.invTilesX * float(tile % tilesX);
        tileV = (1.0f - job.invTilesY) - job.invTilesY * float(tile / tilesX);
        blend = f - float(tile);
        frameValue = f;
    }
    const Vector3f centre = M.GetPosition();
    // A mesh without colours tints every vertex alike.
    const auto tint = [&c](const uint8_t* m) {
        // Adding 1 to the mesh colour makes 255 an exact identity under the shift: 200 * 256 >> 8
        // is 200. A mesh value of 127 halves it, 200 * 128 >> 8 = 100, and 0 gives 0 for any
        // particle colour.
        return ColorRGBA32(uint8_t((uint32_t(c.r) * (m[0] + 1u)) >> 8), uint8_t((uint32_t(c.g) * (m[1] + 1u)) >> 8),
                           uint8_t((uint32_t(c.b) * (m[2] + 1u)) >> 8), uint8_t((uint32_t(c.a) * (m[3] + 1u)) >> 8));
    };
    // Used only when the colour stride is 0, where the white default leaves the particle colour
    // unchanged. The read needs no vertex count test, since FillMeshGeometry takes no mesh without
    // vertices.
    const ColorRGBA32 uniformTint = tint(color.pointer);
    // One pass per stream over this particle's vertices (a few kilobytes,
    // still in cache for the next pass), so no pass tests the layout per
    // vertex.
    uint32_t stride = 12 + (kNormal ? 12 : 0) + (kColor ? 4 : 0);
    // The vertex layout is position, normal, colour, texture channels, per-particle streams and
    // last the tangent. Each pass starts at its own offset and steps by the full stride.
    const uint32_t uvOffset = stride;
    for (int k = 0; k < uvCount; ++k)
        stride += k == 1 ? 16 : 8;
    const uint32_t customOffset = stride;
    // From here stride is the whole vertex, no longer the running offset. The cursor advances by
    // it, while WriteMeshParticleGeometry clears by settings.vertexStride, so the two have to be
    // equal.
    stride = GetMeshParticleVertexStride(settings);
    uint8_t* vertex = out;
    for (uint32_t j = 0; j < vertexCount; ++j, vertex += stride)
    {
        uint8_t* at = vertex;
        // The pivot shift is added in mesh space, before the matrix, so it turns with the
        // particle.
        PutVector(at, M.MultiplyPoint3(ReadVector(position.pointer) + o));
        position.pointer += position.stride;
        if (kNormal)
        {
            PutVector(at, N.MultiplyVector3(ReadVector(normal.pointer)));
            normal.pointer += normal.stride;
        }
        if (kColor)
        {
            const ColorRGBA32 tinted = color.stride == 0 ? uniformTint : tint(color.pointer);
            Put(at, &tinted, 4);
            color.pointer += color.stride;
        }
    }
    uint32_t offset = uvOffset;
    for (int k = 0; k < uvCount; ++k)
    {
        const uint8_t* source = uv[k].pointer;
        const uint64_t sourceStride = uv[k].stride;
        // In the instances without frames this is false at compile time, and the remapping drops
        // out of the loop.
        const bool remap = kAnimated && (mask >> k & 1u) != 0;
        vertex = out + offset;
        for (uint32_t j = 0; j < vertexCount; ++j, vertex += stride, source += sourceStride)
        {
            float t[2];
            std::memcpy(t, source, 8);
            uint8_t* at = vertex;
            // The mesh's 0 to 1 range shrinks to one tile: for tile 5 of a 4 by 4 sheet, u runs
            // from 0.25 to 0.5 and v from 0.5 to 0.75.
            if (remap)
                PutFloats(at, invTilesX * t[0] + tileU, tileV + invTilesY * t[1]);
            else
                PutFloats(at, t[0], t[1]);
            // Channel 1 takes 16 bytes: its two coordinates, then the blend to the next frame and
            // the frame value. Zeros fill the second half when it is not remapped, so the layout
            // stays the same.
            if (k == 1)
            {
                if (remap)
                    PutFloats(at, blend, frameValue);
                else
                    PutFloats(at, 0.0f, 0.0f);
            }
        }
        offset += k == 1 ? 16 : 8;
    }
    if (custom)
    {
        vertex = out + customOffset;
        for (uint32_t j = 0; j < vertexCount; ++j, vertex += stride)
        {
            uint8_t* at = vertex;
            // The order of these tests is the byte order of the streams in the vertex. A stream's
            // size here must match its entry in GetMeshParticleVertexStride, or the later streams
            // run into the tangent.
            if (flags & kParticleStreamCenter)
            {
                // The fourth component is the vertex's number within its mesh copy and starts
                // again at 0 for each particle.
                const float e[4] = {centre.x, centre.y, centre.z, float(j)};
                Put(at, e, 16);
            }
            if (flags & kParticleStreamSize)
                PutVector(at, s.size);
            if (flags & kParticleStreamRotation)
                PutVector(at, s.rotation);
            if (flags & kParticleStreamVelocity)
                PutVector(at, s.velocity);
            if (flags & kParticleStreamLifetime)
                Put(at, s.lifetime, 8);
            if (flags & kParticleStreamCustom1)
                Put(at, &s.custom1, 16);
            if (flags & kParticleStreamCustom2)
                Put(at, &s.custom2, 16);
            if (flags & kParticleStreamRandom)
                Put(at, s.random, 16);
        }
    }
    if (kTangent)
    {
        // The tangent fills the last 16 bytes of the vertex, whatever streams come before it.
        vertex = out + stride - 16;
        for (uint32_t j = 0; j < vertexCount; ++j, vertex += stride)
        {
            float t[4];
            std::memcpy(t, tangent.pointer, 16);
            const Vector3f r = N.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
            uint8_t* at = vertex;
            PutVector(at, r);
            // The fourth component is not part of the direction and is copied unrotated.
            std::memcpy(at, &t[3], 4);
            tangent.pointer += tangent.stride;
        }
    }
    // Widened before the multiplication so the byte count cannot wrap at 32 bits. The caller's
    // cursor then stands where the next particle's copy begins.
    out += uint64_t(stride) * vertexCount;
    cursor = out;
}

typedef void (*MeshWriter)(const ParticleMeshEntry&, size_t, const ParticleSystemGeometryJob&, const ParticleRenderValues*, ColorRGBA32, const Matrix4x4f&,
                           const Matrix3x3f&, const Vector3f&, uint8_t*&);

template<bool kAnimated>
MeshWriter PickWriter(uint32_t flags)
{
    // The table order is tied to the index below: normal counts 1, colour 2 and tangent 4. Normal
    // and tangent without colour give 5, the entry <true, false, true>.
    static const MeshWriter kWriters[8] = {
        &WriteMeshVertices<false, false, false, kAnimated>, &WriteMeshVertices<true, false, false, kAnimated>,
        &WriteMeshVertices<false, true, false, kAnimated>,  &WriteMeshVertices<true, true, false, kAnimated>,
        &WriteMeshVertices<false, false, true, kAnimated>,  &WriteMeshVertices<true, false, true, kAnimated>,
        &WriteMeshVertices<false, true, true, kAnimated>,   &WriteMeshVertices<true, true, true, kAnimated>,
    };
    const int index = ((flags & kParticleStreamNormal) ? 1 : 0) | ((flags & kParticleStreamColor) ? 2 : 0) | ((flags & kParticleStreamTangent) ? 4 : 0);
    return kWriters[index];
}

// Rotation of a particle: Euler angles with 3D rotation, else its angle
// about its own axis.
Quaternionf ParticleRotation(const ParticleSystemParticles& P, size_t i)
{
    if (P.uses3DRotation)
        return EulerToQuaternion(Vector3f(P.rotation[0][i], P.rotation[1][i], P.rotation[2][i]), kOrderZXY);
    // The y axis serves when no axis is stored for the particle, or when the stored one is too
    // short to normalise.
    Vector3f a(0, 1, 0);
    if (P.usesAxisOfRotation && i < P.axisOfRotation[0].size())
    {
        const Vector3f axis(P.axisOfRotation[0][i], P.axisOfRotation[1][i], P.axisOfRotation[2][i]);
        const float length = Magnitude(axis);
        if (length > 0.00001f)
            a = axis / length;
    }
    // A quaternion holds half the angle, in radians: a turn of pi about y gives a sine of 1 and a
    // cosine of 0, so (0, 1, 0, 0).
    const float half = P.rotation[2][i] * 0.5f;
    const float sn = std::sin(half);
    return Quaternionf(a.x * sn, a.y * sn, a.z * sn, std::cos(half));
}
} // namespace ParticleMeshSteps

using namespace ParticleMeshSteps;

void SetParticleJobScratchFailsForTests(bool fails)
{
    gScratchFails.store(fails);
}

bool ParticleJobScratchFailsForTests()
{
    return gScratchFails.load();
}

// Gives back what FillMeshGeometry took: a reference to each mesh's data and any index copy. The
// entries are reset, so a second call finds nothing to release. The chunk table is left as it was.
void ParticleMeshGeometry::ReleaseMeshes()
{
    for (ParticleMeshEntry& mesh : meshes)
    {
        if (mesh.data != nullptr)
            mesh.data->Release(kMemVertexData);
        // Only copied indices are freed here; otherwise the entry's indices point into the mesh
        // data and live as long as its reference.
        if (mesh.ownedIndices != nullptr)
            NORVA_FREE(kMemParticles, mesh.ownedIndices);
        mesh = ParticleMeshEntry();
    }
    meshCount = 0;
}

// Depends on the seed and count alone. Preparation and the geometry job both call it and must get
// the same mesh for a particle, or the counted chunks would not fit what is written.
int ChooseParticleMesh(uint32_t randomSeed, int count)
{
    if (count <= 1)
        return 0;
    const float r = RandomFromSeed(randomSeed + kMeshChoiceKey);
    const float step = 1.0f / float(count);
    // Each mesh owns an equal slice of 0 to 1. With four meshes, 0.6 lies between 0.5 and 0.75 and
    // picks mesh 2. A value on a border goes to the lower mesh: 0.5 picks mesh 1.
    for (int j = 0; j < count; ++j)
        if (step * float(j) <= r && r <= step * float(j + 1))
            return j;
    return 0;
}

// The size has to match what WriteMeshVertices puts out. Position, normal, colour, one texture
// channel and tangent make 12 + 12 + 4 + 8 + 16 = 52 bytes; a second texture channel adds 16.
uint32_t GetMeshParticleVertexStride(const ParticleRendererSettings& settings)
{
    const uint32_t flags = settings.streamFlags;
    uint32_t bytes = 12;
    if (flags & kParticleStreamNormal)
        bytes += 12;
    if (flags & kParticleStreamColor)
        bytes += 4;
    for (int k = 0; k < std::min<int>(settings.uvChannelCount, 4); ++k)
        bytes += k == 1 ? 16 : 8;
    if (flags & ~0x3Fu & kParticleStreamAll)
    {
        static const struct
        {
            uint32_t bit;
            uint32_t bytes;
        } kCustom[] = {{kParticleStreamCenter, 16},   {kParticleStreamSize, 12},    {kParticleStreamRotation, 12}, {kParticleStreamVelocity, 12},
                       {kParticleStreamLifetime, 8},  {kParticleStreamCustom1, 16}, {kParticleStreamCustom2, 16},  {kParticleStreamRandom, 16}};
        for (const auto& c : kCustom)
            if (flags & c.bit)
                bytes += c.bytes;
    }
    if (flags & kParticleStreamTangent)
        bytes += 16;
    return bytes;
}

void WriteMeshParticleVertices(const ParticleMeshEntry& mesh, size_t i, const ParticleSystemGeometryJob& job, const ParticleRenderValues* values,
                               ColorRGBA32 color, const Matrix4x4f& M, const Matrix3x3f& N, const Vector3f& o, uint8_t*& out)
{
    // The animated writers index the frame array without a test, so both it and the values must
    // exist before one is picked.
    const bool animated = (job.packedFlags & kParticleGeometryHasFrames) != 0 && values != nullptr && values->frame != nullptr;
    const MeshWriter writer = animated ? PickWriter<true>(job.settings.streamFlags) : PickWriter<false>(job.settings.streamFlags);
    writer(mesh, i, job, values, color, M, N, o, out);
}

// Repeats the walk by which FillMeshGeometry counted the chunks, with the same order, mesh choice
// and chunk test, and writes each copy behind the last. A change to one walk has to be made in the
// other.
void WriteMeshParticleGeometry(uint8_t* out, uint16_t* indices, const ParticleSystemGeometryJob& job, const ParticleRenderValues& values)
{
    const ParticleMeshGeometry& geometry = job.meshGeometry;
    const ParticleSystemParticles& P = *job.modules.particles;
    const size_t count = P.GetParticleCount();
    const int meshCount = std::min<int>(geometry.meshCount, 4);
    // Preparation without meshes counts no vertices or indices, so there is no room to clear
    // either.
    if (meshCount == 0)
        return;
    const uint32_t stride = job.settings.vertexStride;
    // Chunk ends are running totals, so the last one is the room of the whole buffer. Negative
    // ends count as 0 instead of turning into huge unsigned values.
    const uint64_t vertexRoom = geometry.chunkCount > 0 ? uint64_t(std::max(geometry.chunkVertexEnd[geometry.chunkCount - 1], 0)) : 0;
    const uint64_t indexRoom = geometry.chunkCount > 0 ? uint64_t(std::max(geometry.chunkIndexEnd[geometry.chunkCount - 1], 0)) : 0;
    const Vector3f& pivot = job.settings.pivot;
    const bool worldScale = (job.packedFlags & kParticleGeometryNonWorldSimulation) == 0;
    uint32_t vertexBase = 0;
    int chunks = 0;
    uint64_t verticesWritten = 0, indicesWritten = 0;
    uint8_t* cursor = out;
    for (size_t w = 0; w < count; ++w)
    {
        const size_t i = values.sort != nullptr ? size_t(values.sort[w].index) : w;
        if (i >= count)
            continue;
        const ParticleMeshEntry& mesh = geometry.meshes[ChooseParticleMesh(P.randomSeed[i], meshCount)];
        if (mesh.data == nullptr)
            continue;
        const uint32_t meshVertices = mesh.data->m_VertexData.GetVertexCount();
        // A chunk's vertices stay below the limit, never at it. Were the limit 100 and each mesh
        // 30 vertices, three copies would make 90 and the fourth would open a new chunk.
        if (vertexBase + uint64_t(meshVertices) >= kParticleMeshChunkVertices)
        {
            if (++chunks == kMaxParticleMeshChunks)
                break;
            // Preparation counted the same walk; where it did not, nothing
            // more is written rather than past a draw range.
            if (chunks >= geometry.chunkCount || verticesWritten != uint64_t(geometry.chunkVertexEnd[chunks - 1]))
                break;
            // Indices count from the start of their chunk, which keeps them within 16 bits.
            vertexBase = 0;
        }
        // Checked before anything of this particle is written, so a copy goes in whole or not at
        // all.
        if (chunks >= geometry.chunkCount || verticesWritten + meshVertices > uint64_t(std::max(geometry.chunkVertexEnd[chunks], 0)) ||
            indicesWritten + uint64_t(std::max(mesh.indexCount, 0)) > uint64_t(std::max(geometry.chunkIndexEnd[chunks], 0)))
            break;
        float sx = values.sizeX[i], sy = values.sizeY[i], sz = values.sizeZ[i];
        // An expired particle shrinks to a point but still takes up its vertices and indices,
        // because preparation counted it without looking at its age.
        if (P.agePercent[i] >= 100.0f)
            sx = sy = sz = 0.0f;
        // The pivot's axes are exchanged for the mesh: its y moves along mesh z and its z along
        // negative mesh y.
        const Vector3f o(pivot.x * sx, -(pivot.z * sy), pivot.y * sz);
        const Vector3f p(P.position[0][i], P.position[1][i], P.position[2][i]);
        Matrix4x4f M;
        M.SetTR(p, ParticleRotation(P, i));
        // Taken before the sizes go into M, so it holds the rotation alone, and normals and
        // tangents keep their length.
        const Matrix3x3f N(M);
        const float scale[3] = {sx, sy, sz};
        // Scaling column c by size c stretches the mesh along its own axes, before the rotation.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                M.Get(r, c) *= scale[c];
        if (worldScale)
            M.Scale(job.systemScale);
        WriteMeshParticleVertices(mesh, i, job, &values, values.color[i], M, N, o, cursor);
        const int32_t n = mesh.indexCount;
        if (indices != nullptr && n > 0)
        {
            // Of 7 indices, 6 are copied. The one left over is set to the copy's first vertex, so
            // the number written still equals the number counted.
            const int32_t whole = n / 3 * 3;
            for (int32_t k = 0; k < whole; ++k)
                indices[indicesWritten + uint64_t(k)] = uint16_t(mesh.indices[k] + vertexBase);
            for (int32_t k = whole; k < n; ++k)
                indices[indicesWritten + uint64_t(k)] = uint16_t(vertexBase);
        }
        // Advances even when no index buffer was given, so the check against the chunk's index end
        // stays in step.
        indicesWritten += uint64_t(std::max(n, 0));
        verticesWritten += meshVertices;
        vertexBase += meshVertices;
    }
    // What the walk left unwritten draws nothing.
    if (verticesWritten < vertexRoom)
        std::memset(out + verticesWritten * stride, 0, size_t((vertexRoom - verticesWritten) * stride));
    // Zeroed indices form triangles with three equal corners, which cover no area.
    if (indices != nullptr && indicesWritten < indexRoom)
        std::memset(indices + indicesWritten, 0, size_t(indexRoom - indicesWritten) * 2);
}

// --- render preparation ---

namespace ParticleMeshSteps
{
// The mesh's triangle indices when they stay within its vertices: its
// triangle list, or for a strip mesh the list converted from the strip;
// null otherwise (the mesh is not drawn).
const uint16_t* CheckedTriangleIndices(const SharedMeshData& data, const dynamic_array<uint16_t>& stripTriangles, int32_t& indexCount)
{
    indexCount = 0;
    if (data.m_SubMeshes.empty())
        return nullptr;
    // Only the first submesh is drawn; others are ignored.
    const SubMesh& sub = data.m_SubMeshes[0];
    const uint16_t* indices = nullptr;
    size_t count = 0;
    if (sub.topology == kPrimitiveTriangleStrip)
    {
        indices = stripTriangles.data();
        count = stripTriangles.size();
    }
    else if (sub.topology == kPrimitiveTriangles && (sub.firstByte & 1u) == 0 && uint64_t(sub.firstByte) + 2ull * sub.indexCount <= data.m_IndexBuffer.size())
    {
        // The even offset keeps the 16-bit read aligned, and the 64-bit sum in the condition
        // cannot wrap before it is compared with the buffer size.
        indices = reinterpret_cast<const uint16_t*>(data.m_IndexBuffer.data() + sub.firstByte);
        count = sub.indexCount;
    }
    if (indices == nullptr || count == 0 || count > 0x7FFFFFFFu)
        return nullptr;
    const uint32_t vertexCount = data.m_VertexData.GetVertexCount();
    // One index out of range rejects the whole mesh. The job copies indices without a check of its
    // own and relies on this.
    for (size_t k = 0; k < count; ++k)
        if (indices[k] >= vertexCount)
            return nullptr;
    indexCount = int32_t(count);
    return indices;
}

bool HasFloatPositions(const SharedMeshData& data)
{
    return data.m_VertexData.GetVertexCount() > 0 && data.m_VertexData.GetChannelPointerIfFormat(kVertexChannelPosition, kChannelFormatFloat, 3).pointer != nullptr;
}
} // namespace ParticleMeshSteps

// FillMeshGeometry stops at the first unusable mesh, so when this one fails there are no meshes at
// all.
bool ParticleSystemRenderer::HasUsableFirstMesh() const
{
    Mesh* mesh = m_UsedMeshes[0];
    return mesh != nullptr && HasFloatPositions(mesh->GetSharedData());
}

// Takes references to the meshes first, then walks the particles in draw order to fill the chunk
// table. The references stay with geometry until ReleaseMeshes. On each path at least one chunk is
// left in the table.
void ParticleSystemRenderer::FillMeshGeometry(ParticleMeshGeometry& geometry, const ParticleSystemParticles& particles, int sortMode,
                                              const Matrix4x4f& localToCamera) const
{
    geometry.ReleaseMeshes();
    geometry.largestVertexCount = 0;
    int n = 0;
    // The meshes in use are the unbroken run from slot 0; an empty slot or a mesh without float
    // positions ends it, even if usable ones follow.
    for (int k = 0; k < kMaxMeshes && m_UsedMeshes[k] != nullptr; ++k)
    {
        const SharedMeshData& shared = m_UsedMeshes[k]->GetSharedData();
        if (!HasFloatPositions(shared))
            break;
        int32_t indexCount = 0;
        const uint16_t* indices = CheckedTriangleIndices(shared, m_MeshTriangleLists[k], indexCount);
        ParticleMeshEntry& entry = geometry.meshes[n++];
        entry.data = m_UsedMeshes[k]->AcquireSharedMeshData();
        // Equal pointers mean the list converted from a strip, which belongs to this renderer and
        // not to the mesh data, so the reference above does not keep it alive.
        if (indices != nullptr && indices == m_MeshTriangleLists[k].data())
        {
            // The job may run after this renderer is gone.
            entry.ownedIndices = static_cast<uint16_t*>(
                AllocateMemory(size_t(indexCount) * 2, kDefaultMemoryAlignment, kMemParticles, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
            if (entry.ownedIndices != nullptr)
                std::memcpy(entry.ownedIndices, indices, size_t(indexCount) * 2);
            indices = entry.ownedIndices;
        }
        // Without usable indices, or memory for their copy, the mesh keeps its place in the choice
        // and its vertices are counted, but it draws no triangles.
        entry.indexCount = indices != nullptr ? indexCount : 0;
        entry.indices = indices;
        geometry.largestVertexCount = std::max<int32_t>(geometry.largestVertexCount, int32_t(shared.m_VertexData.GetVertexCount()));
    }
    geometry.meshCount = uint16_t(n);
    geometry.chunkCount = 0;
    const size_t P = particles.GetParticleCount();
    // Meshes of unequal sizes cut chunks by the order of the walk: the job's.
    dynamic_array<ParticleSortEntry> order(kMemTempAlloc);
    if (sortMode != 0 && n > 0 && P > 0)
    {
        // Rounded up to a multiple of four: 5 particles get 8 entries. Only the first P are read
        // below.
        if (!order.resize_uninitialized((P + 3) / 4 * 4))
        {
            // Without the order no chunk can be counted: nothing is drawn.
            geometry.chunkCount = 1;
            geometry.chunkParticleEnd[0] = geometry.chunkVertexEnd[0] = geometry.chunkIndexEnd[0] = 0;
            return;
        }
        SortParticlesForCamera(localToCamera, particles, sortMode, order.data());
    }
    uint64_t V = 0, I = 0, B = 0;
    bool full = false;
    for (size_t k = 0; k < P && n > 0; ++k)
    {
        const size_t i = order.empty() ? k : size_t(order[k].index);
        const ParticleMeshEntry& mesh = geometry.meshes[ChooseParticleMesh(particles.randomSeed[i], n)];
        const uint64_t meshVertices = mesh.data->m_VertexData.GetVertexCount();
        if (V + meshVertices >= B + kParticleMeshChunkVertices)
        {
            const int c = geometry.chunkCount++;
            // Particle k did not fit, so the closed chunk ends just before it and the next one
            // starts with it.
            geometry.chunkParticleEnd[c] = int32_t(k);
            geometry.chunkVertexEnd[c] = int32_t(V);
            geometry.chunkIndexEnd[c] = int32_t(I);
            B = V;
            if (geometry.chunkCount == kMaxParticleMeshChunks)
            {
                full = true;
                break;
            }
        }
        V += meshVertices;
        I += uint64_t(mesh.indexCount);
    }
    if (full)
    {
        // Estimated as if each particle used the first mesh, and raised to at least one above the
        // limit so the message never reports a number within it.
        const uint64_t estimate = std::max<uint64_t>(n > 0 ? uint64_t(P) * geometry.meshes[0].data->m_VertexData.GetVertexCount() : 0, kParticleMeshVertexLimit + 1);
        char message[160];
        std::snprintf(message, sizeof(message), "Mesh particle system has too many vertices - some particles will be ignored (%zu exceeds limit of %d)",
                      size_t(estimate), int(kParticleMeshVertexLimit));
        // Once per renderer: the same particles ask again every frame.
        if (!m_SaidTooManyVertices)
            WarningStringObject(message, GetInstanceID());
        m_SaidTooManyVertices = true;
        return;
    }
    // The last chunk ends with the particles; a full table keeps its eight.
    const int c = geometry.chunkCount++;
    geometry.chunkParticleEnd[c] = int32_t(P);
    geometry.chunkVertexEnd[c] = int32_t(V);
    geometry.chunkIndexEnd[c] = int32_t(I);
}
