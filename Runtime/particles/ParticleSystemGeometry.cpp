/*
 * Turns live particles into vertex data, as quads in the billboard, stretched and flat modes, with
 * mesh particles handed on to a mesh writer. For one job, GenerateParticleGeometry checks the
 * space, allocates per-particle arrays, lets PrepareParticleRenderValues fill them and complete
 * the job's derived fields, then writes. WriteParticles takes particles four at a time, builds
 * their corners in world space and stores them through VertexStore. Preparation has to come first,
 * because the writers read the flags, axes and bend values it leaves in the job. Counts are
 * rounded up to a multiple of four throughout, so buffers must have room for the padding.
 */
#include "Runtime/particles/ParticleSystemGeometry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"

namespace ParticleGeometrySteps
{
// While set, ParticleRenderValues::Allocate reports failure for a non-zero count. It is atomic, so
// it can be switched while jobs are reading it on other threads.
std::atomic<bool> gRenderValuesAllocationFails{false};

// The keys are added to a particle's random seed, so one seed gives separate draws for flipping u,
// flipping v and the random stream, and repeats the same draws on every call.
constexpr uint32_t kFlipUKey = 0x294FB5C7u;
constexpr uint32_t kFlipVKey = 0x00D4CB82u;
constexpr uint32_t kRandomStreamKey = 0x3FB09A55u;

// Copying the bytes reinterprets the pattern without breaking the aliasing rules. Constants given
// as bits are exact, with no decimal rounding.
float BitsToFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// SortParticles uses the pattern as its key: among floats of one sign, the order of the patterns
// is the order of the magnitudes.
uint32_t FloatToBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// x / |x| with a full-precision reciprocal square root (as exact as the
// estimate refined twice); a zero vector stays zero, so a quad without
// extent gets no direction instead of NaNs.
inline Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float s = SqrMagnitude(v);
    // Written as a negated comparison so that a NaN length also takes the zero result.
    if (!(s > 0.0f))
        return Vector3f(0, 0, 0);
    return v * (1.0f / std::sqrt(s));
}

// The limit applies to the squared length, so vectors shorter than about 0.003 take the fallback
// instead of a direction made mostly of rounding error.
inline Vector3f NormalizeOr(const Vector3f& v, const Vector3f& fallback)
{
    return SqrMagnitude(v) > 0.00001f ? NormalizeOrZero(v) : fallback;
}

// diag(S.x, S.z, S.y) times v: the system scale on a world-space axis.
inline Vector3f ScaleBySystem(const Vector3f& v, const Vector3f& s)
{
    return Vector3f(v.x * s.x, v.y * s.z, v.z * s.y);
}

inline Vector3f Column(const Matrix4x4f& m, int c)
{
    return Vector3f(m.Get(0, c), m.Get(1, c), m.Get(2, c));
}

// One particle's four vertices before they are stored: what differs by
// corner once per corner, what the particle has once.
struct ParticleCorners
{
    // Position (x, y, z), then normal (x, y, z), then two unused floats, so
    // the four-lane step stores each corner with two whole-vector stores.
    alignas(16) float corner[4][8];
    // Both coordinate sets are filled with defaults once per WriteParticles call and rewritten per
    // particle only when a texture sheet is in use.
    float uv[4][2];
    // Per corner: u and v of the following frame, the blend fraction, and the unrounded frame
    // number.
    float uv2[4][4];
    Vector3f center;
    Vector3f size;
    Vector3f rotation;
    Vector3f velocity;
    float lifetime[2];
    float custom1[4];
    float custom2[4];
    float random[4];
    ColorRGBA32 color;
};

// Leaves the last two floats of the corner untouched; VertexStore copies at most the first 24
// bytes.
inline void SetCorner(ParticleCorners& c, int v, const Vector3f& position, const Vector3f& normal)
{
    float* out = c.corner[v];
    out[0] = position.x;
    out[1] = position.y;
    out[2] = position.z;
    out[3] = normal.x;
    out[4] = normal.y;
    out[5] = normal.z;
}

inline Vector3f CornerPosition(const ParticleCorners& c, int v)
{
    return Vector3f(c.corner[v][0], c.corner[v][1], c.corner[v][2]);
}

// Writes a particle's four vertices stream by stream in the layout's order:
// a stream that differs by corner takes each corner's value, one the
// particle has once is stored at the same place of all four vertices. One
// particle at a time keeps the stores within its own vertices (four
// particles stream by stream spread them over too many cache lines with
// every stream on).
class VertexStore
{
public:
    VertexStore(uint8_t* out, uint32_t streams) : m_Out(out), m_Streams(streams), m_Stride(GetParticleVertexStride(streams)) {}

    // The cursor o moves past each stream as it is written, so the order of these tests is the
    // vertex layout. A stream added or resized here needs the same size in
    // GetParticleVertexStride, or the vertices overlap.
    void Write(const ParticleCorners& c)
    {
        uint8_t* o = m_Out;
        // The normal follows the position in the corner as in the layout.
        if (m_Streams & kParticleStreamNormal)
            PerCorner<24>(o, c.corner[0], c.corner[1], c.corner[2], c.corner[3]);
        else
            PerCorner<12>(o, c.corner[0], c.corner[1], c.corner[2], c.corner[3]);
        if (m_Streams & kParticleStreamColor)
            Shared<4>(o, &c.color);
        if (m_Streams & kParticleStreamUV)
            PerCorner<8>(o, c.uv[0], c.uv[1], c.uv[2], c.uv[3]);
        if (m_Streams & kParticleStreamUV2Blend)
            PerCorner<16>(o, c.uv2[0], c.uv2[1], c.uv2[2], c.uv2[3]);
        if (m_Streams & kParticleStreamCenter)
        {
            // Built in a register: four floats stored apart and read back as
            // one vector would stall the load.
            for (int v = 0; v < 4; ++v)
                particles::float4(c.center.x, c.center.y, c.center.z, float(v)).Store(reinterpret_cast<float*>(o + v * m_Stride));
            // The fourth float is the corner number, 0 to 3, which makes this stream 16 bytes
            // although the centre itself takes 12.
            o += 16;
        }
        if (m_Streams & kParticleStreamSize)
            Shared<12>(o, &c.size);
        if (m_Streams & kParticleStreamRotation)
            Shared<12>(o, &c.rotation);
        if (m_Streams & kParticleStreamVelocity)
            Shared<12>(o, &c.velocity);
        if (m_Streams & kParticleStreamLifetime)
            Shared<8>(o, c.lifetime);
        if (m_Streams & kParticleStreamCustom1)
            Shared<16>(o, c.custom1);
        if (m_Streams & kParticleStreamCustom2)
            Shared<16>(o, c.custom2);
        if (m_Streams & kParticleStreamRandom)
            Shared<16>(o, c.random);
        if (m_Streams & kParticleStreamTangent)
        {
            // The tangent runs along the edge from corner 0 to corner 1, so the corners must be
            // final by now. A collapsed edge gives a zero direction, with w still -1. As the last
            // stream it need not advance the cursor.
            const Vector3f t = NormalizeOrZero(CornerPosition(c, 1) - CornerPosition(c, 0));
            const particles::float4 tangent(t.x, t.y, t.z, -1.0f);
            for (int v = 0; v < 4; ++v)
                tangent.Store(reinterpret_cast<float*>(o + v * m_Stride));
        }
        // Moves on by one quad, so successive calls fill the buffer in drawing order.
        m_Out += 4 * m_Stride;
    }

private:
    // Bytes is a template argument so that each copy has a size known at compile time. The cursor
    // is taken by reference and advanced once, since the other corners are reached by whole
    // strides from it.
    template <size_t Bytes>
    void PerCorner(uint8_t*& o, const void* a, const void* b, const void* c, const void* d) const
    {
        std::memcpy(o, a, Bytes);
        std::memcpy(o + m_Stride, b, Bytes);
        std::memcpy(o + 2 * m_Stride, c, Bytes);
        std::memcpy(o + 3 * m_Stride, d, Bytes);
        o += Bytes;
    }

    template <size_t Bytes>
    void Shared(uint8_t*& o, const void* value) const
    {
        PerCorner<Bytes>(o, value, value, value, value);
    }

    uint8_t* m_Out;
    uint32_t m_Streams;
    size_t m_Stride;
};

// What every particle of a call shares.
struct WriterConstants
{
    // These are references, so the job, particles and values must outlive the writer and stay
    // unchanged while it runs.
    const ParticleSystemGeometryJob& job;
    const ParticleRendererSettings& settings;
    const ParticleSystemParticles& particles;
    const ParticleRenderValues& values;
    Matrix4x4f cameraToWorld;
    Vector3f cameraPosition;
    Vector3f camX, camY, camZ;
    uint32_t streams;
    size_t count;
    // When false, StretchCorners uses a zero pivot and FlatCorners skips its pivot offset.
    bool withPivot;
    // At least 1, so the reciprocal beside it is finite.
    uint32_t tilesX;
    float invTilesXEstimate;
    // Billboard mode: the basis of the alignment (per particle when facing),
    // and, when every particle has the same rotation, the rotated basis.
    bool facing = false;
    // Cleared whenever facing is set, because a facing basis differs from particle to particle
    // even if their rotations agree.
    bool sharedRotation = false;
    bool textureSheet = false;
    Vector3f basis[3];
    Vector3f rotatedBasis[3];
};

// Corners run top left, top right, bottom right, bottom left, with v = 1 at the top.
// BillboardCorners4 produces its corners in the same order.
const float kDefaultUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

// Texture-sheet rectangle of frame i into the four (u, v) entries.
void SheetRectangle(const WriterConstants& k, float frame, float out[4][2])
{
    const float tiles = float(k.tilesX);
    // Frames run along a row first, and rows count down from the top. In a sheet of 4 by 2, frame
    // 5 has row floor(1.25) = 1 and column 5 - 4 = 1, giving u from 0.25 to 0.5 and v from 0 to
    // 0.5. Frame 8 gives v from -0.5 to 0, which on a repeating texture is the same place as frame
    // 0.
    const float row = std::floor(frame * k.invTilesXEstimate);
    const float col = frame - tiles * row;
    const float left = col * k.job.invTilesX;
    const float bottom = 1.0f - k.job.invTilesY - row * k.job.invTilesY;
    out[0][0] = left;
    out[0][1] = bottom + k.job.invTilesY;
    out[1][0] = left + k.job.invTilesX;
    out[1][1] = bottom + k.job.invTilesY;
    out[2][0] = left + k.job.invTilesX;
    out[2][1] = bottom;
    out[3][0] = left;
    out[3][1] = bottom;
}

// Works out one rectangle for each coordinate set, then hands its entries to the corners through a
// permutation, so a flip reorders corners and never touches the coordinates themselves.
inline void FillTextureCoordinates(const WriterConstants& k, size_t i, ParticleCorners& c)
{
    // The defaults already in c stay valid here, since nothing else writes these arrays.
    if (!k.textureSheet)
        return;
    float table[4][2];
    std::memcpy(table, kDefaultUV, sizeof(table));
    float table2[4][4] = {{0, 1, 0, 0}, {1, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}};
    int corner[4] = {0, 1, 2, 3};
    const uint32_t flags = k.job.packedFlags;
    if ((k.streams & (kParticleStreamUV | kParticleStreamUV2Blend)) != 0)
    {
        const uint32_t seed = k.particles.randomSeed[i];
        if (flags & kParticleGeometryHasFlip)
        {
            // The flip flag is set only where the module pointer was found non-null, so no test is
            // needed before reading it.
            const UVModule* uv = k.job.modules.uv;
            const bool fu = uv->flipU > RandomFromSeed(seed + kFlipUKey);
            const bool fv = uv->flipV > RandomFromSeed(seed + kFlipVKey);
            // The index is 1 for a u flip plus 2 for a v flip. Entry 1 swaps left with right,
            // entry 2 top with bottom, and entry 3 does both, so corner 0 takes the coordinates of
            // corner 2.
            static const int kFlips[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1}};
            std::memcpy(corner, kFlips[(fu ? 1 : 0) + (fv ? 2 : 0)], sizeof(corner));
        }
        if ((flags & kParticleGeometryHasFrames) && k.values.frame != nullptr)
        {
            // The stored frame is a fraction of the whole sheet: 0.4 of 8 tiles is 3.2, so frame 3
            // is shown, frame 4 is next and the blend is 0.2.
            const float f = k.values.frame[i] * k.job.frameCount;
            // Truncation goes towards zero, so the correction below is needed for negative values:
            // -0.25 truncates to 0 and must become -1 for the blend to stay between 0 and 1.
            float whole = std::trunc(f);
            if (whole > f)
                whole -= 1.0f;
            // Bit 0 of the channel mask animates the first coordinate set and bit 1 the second; a
            // set whose bit is clear keeps the default full rectangle.
            const uint32_t mask = (flags >> kParticleGeometryUVMaskShift) & 0xF;
            if (mask & 1)
                SheetRectangle(k, whole, table);
            if (mask & 2)
            {
                float next[4][2];
                SheetRectangle(k, whole + 1.0f, next);
                for (int e = 0; e < 4; ++e)
                {
                    table2[e][0] = next[e][0];
                    table2[e][1] = next[e][1];
                    table2[e][2] = f - whole;
                    table2[e][3] = f;
                }
            }
        }
    }
    // Both sets go through the same permutation, so the two blended frames are always flipped
    // alike.
    for (int v = 0; v < 4; ++v)
    {
        c.uv[v][0] = table[corner[v]][0];
        c.uv[v][1] = table[corner[v]][1];
        std::memcpy(c.uv2[v], table2[corner[v]], sizeof(c.uv2[v]));
    }
}

// Fills the values a particle has once. Colour and centre are cheap and set every time; the rest
// is worked out together as soon as one of its streams is on, and VertexStore picks what it needs.
inline void FillOptionalStreams(const WriterConstants& k, size_t i, const Vector3f& p, ParticleCorners& c)
{
    const ParticleSystemParticles& P = k.particles;
    c.color = k.values.color[i];
    c.center = p;
    const uint32_t kPerParticle = kParticleStreamRotation | kParticleStreamVelocity | kParticleStreamLifetime | kParticleStreamCustom1 |
                                  kParticleStreamCustom2 | kParticleStreamRandom;
    if ((k.streams & kPerParticle) == 0)
        return;
    const Vector3f v(P.velocity[0][i] + P.animatedVelocity[0][i], P.velocity[1][i] + P.animatedVelocity[1][i],
                     P.velocity[2][i] + P.animatedVelocity[2][i]);
    // Particle velocities are in the system's local space; the stream holds their sum in world
    // space.
    c.velocity = k.job.localToWorld.MultiplyVector3(v);
    const float age = P.agePercent[i];
    // The age is kept as a percentage, so 50 becomes 0.5.
    c.lifetime[0] = age * 0.01f;
    c.lifetime[1] = P.invStartLifetime[i];
    const float theta = P.rotation[2][i];
    // With a single rotation the same angle is given for all three axes.
    c.rotation = P.uses3DRotation ? Vector3f(P.rotation[0][i], P.rotation[1][i], theta) : Vector3f(theta, theta, theta);
    for (int n = 0; n < 4; ++n)
    {
        c.custom1[n] = 0.0f;
        c.custom2[n] = 0.0f;
    }
    // The custom arrays may be shorter than the particle count, even empty; particles beyond their
    // end keep the zeros set above.
    if (i < P.customData[0].size())
        std::memcpy(c.custom1, &P.customData[0][i], 16);
    if (i < P.customData[1].size())
        std::memcpy(c.custom2, &P.customData[1][i], 16);
    const uint32_t seed = P.randomSeed[i];
    // These three depend on the seed alone and so stay the same for the particle's whole life,
    // while the fourth changes with its age.
    c.random[0] = RandomFromSeed(seed + kRandomStreamKey);
    c.random[1] = RandomFromSeed(seed + kRandomStreamKey + 1);
    c.random[2] = RandomFromSeed(seed + kRandomStreamKey + 2);
    // The age in steps of 1e-5 of the life (ages stay within 0..100.00001).
    const float steps = age * 100000.0f;
    // The range is tested before the cast, because converting a float outside the range of
    // uint32_t is undefined. A negative, huge or NaN age falls back to step 0.
    c.random[3] = RandomFromSeed(seed + kRandomStreamKey + (steps > 0.0f && steps < 4.0e9f ? uint32_t(steps) : 0u));
}

// Half extents after the screen-size limits; 0 for a hidden particle.
inline void ClampedExtents(const WriterConstants& k, size_t i, float sx, float sy, float& hx, float& hy, float& factor)
{
    const ParticleSystemGeometryJob& job = k.job;
    const ParticleSystemParticles& P = k.particles;
    // Depth is an affine function of the local position, so one row of four numbers replaces a
    // full matrix product.
    const float depth = job.viewDepthRow[0] * P.position[0][i] + job.viewDepthRow[1] * P.position[1][i] + job.viewDepthRow[2] * P.position[2][i] + job.viewDepthRow[3];
    const float m = std::max(sx, sy);
    const float lo = job.minSizeConstant + job.minSizePerDepth * depth;
    const float hi = job.maxSizeConstant + job.maxSizePerDepth * depth;
    // The larger side is limited and both sides are scaled by the same factor, which keeps the
    // aspect ratio. Sizes 2 and 1 with a lower limit of 0 and an upper limit of 1 give h = 0.5 and
    // factor 0.25, so the half extents are 0.5 and 0.25. A negative lower limit hides the
    // particle.
    float h = lo >= 0.0f ? std::max(m, lo) * 0.5f : 0.0f;
    // A negative upper limit means no limit at this depth.
    if (hi >= 0.0f)
        h = std::min(h, hi * 0.5f);
    factor = m > 0.0f ? h / m : 0.0f;
    hx = sx * factor;
    hy = sy * factor;
    // A particle at the end of its life, or with a NaN age, gets no area. The factor is left as it
    // was, so a caller using it directly has to test the age itself.
    if (!(P.agePercent[i] < 100.0f))
        hx = hy = 0.0f;
}

// The basis of a billboard alignment other than facing, system scale applied.
void AlignmentBasis(const WriterConstants& k, Vector3f out[3])
{
    const ParticleSystemGeometryJob& job = k.job;
    const Vector3f& S = job.systemScale;
    // Facing alignment lands in the default case too, but LaneBases then builds its own basis and
    // ignores this one.
    switch (k.settings.renderAlignment)
    {
        case 1:
            out[0] = Vector3f(S.x, 0, 0);
            out[1] = Vector3f(0, S.z, 0);
            out[2] = Vector3f(0, 0, S.y);
            break;
        case 2:
            for (int a = 0; a < 3; ++a)
                out[a] = ScaleBySystem(Column(job.systemRotation, a), S);
            break;
        default:
            out[0] = ScaleBySystem(k.camX, S);
            out[1] = ScaleBySystem(k.camY, S);
            out[2] = ScaleBySystem(k.camZ, S);
            break;
    }
}

// The basis turned by a particle's rotation: about the facing axis, or
// about all three axes when the particles keep three rotations.
void RotateBasis(const ParticleSystemParticles& P, size_t i, const Vector3f in[3], Vector3f out[3])
{
    // These refer straight into the input, so in and out must be different arrays; otherwise
    // writing out[0] would change R before out[1] is computed.
    const Vector3f &R = in[0], &U = in[1], &F = in[2];
    if (P.uses3DRotation)
    {
        float sxr, cxr, syr, cyr, szr, czr;
        FastSinCos(P.rotation[0][i], sxr, cxr);
        FastSinCos(P.rotation[1][i], syr, cyr);
        FastSinCos(P.rotation[2][i], szr, czr);
        // With zero x and y angles these rows reduce to the single-angle form below, so both
        // branches turn the same way about the third axis.
        out[0] = (cyr * czr - sxr * syr * szr) * R - cxr * szr * U + (cyr * sxr * szr + syr * czr) * F;
        out[1] = (sxr * syr * czr + cyr * szr) * R + cxr * czr * U + (syr * szr - sxr * cyr * czr) * F;
        out[2] = -cxr * syr * R + sxr * U + cxr * cyr * F;
        return;
    }
    float s, co;
    FastSinCos(P.rotation[2][i], s, co);
    // A positive angle turns right towards minus up: at a quarter turn the right axis becomes -U
    // and the up axis becomes R.
    out[0] = R * co - U * s;
    out[1] = R * s + U * co;
    out[2] = F;
}

// Each lane's turned basis: towards the camera when facing, and the
// particle's own rotation.
void LaneBases(const WriterConstants& k, const size_t idx[4], const Vector3f p[4], particles::float4 axes[3][3])
{
    // Indexed by axis, component and lane, so that the four values of one component lie side by
    // side and load as one vector.
    alignas(16) float lanes[3][3][4];
    for (int l = 0; l < 4; ++l)
    {
        Vector3f turned[3];
        if (k.facing)
        {
            Vector3f basis[3];
            // The third axis points from the camera to the particle. Right comes from the camera's
            // up crossed with it, and up from those two, so the quad turns to the camera position
            // rather than to its view plane.
            basis[2] = NormalizeOr(p[l] - k.cameraPosition, Vector3f(0, 0, 1));
            // The cross product vanishes when the particle lies straight along the camera's up
            // axis; the fixed fallback keeps the quad from collapsing there.
            basis[0] = NormalizeOr(Cross(k.camY, basis[2]), Vector3f(1, 0, 0));
            basis[1] = Cross(basis[2], basis[0]);
            RotateBasis(k.particles, idx[l], basis, turned);
        }
        else
        {
            RotateBasis(k.particles, idx[l], k.basis, turned);
        }
        for (int a = 0; a < 3; ++a)
            for (int e = 0; e < 3; ++e)
                lanes[a][e][l] = (&turned[a].x)[e];
    }
    for (int a = 0; a < 3; ++a)
        for (int e = 0; e < 3; ++e)
            axes[a][e] = particles::float4::Load(lanes[a][e]);
}

// Four billboards at once, lane l being particle idx[l] at world position
// p[l]: the extents (as ClampedExtents), corners and normals, every product
// and sum rounded as one particle alone would round it, so the lanes give the
// bits a scalar pass would. Only the basis (per particle when facing or
// rotating) is found one lane at a time. The short loops over axes and
// corners are unrolled, so their vectors stay in registers (an optimised
// build without it keeps them in memory).
void BillboardCorners4(const WriterConstants& k, const size_t idx[4], const Vector3f p[4], ParticleCorners c[4])
{
    using particles::float4;
    const ParticleSystemGeometryJob& job = k.job;
    const ParticleSystemParticles& P = k.particles;
    float4 axes[3][3];
    if (k.facing || !k.sharedRotation)
        LaneBases(k, idx, p, axes);
    else
        #pragma GCC unroll 4
        for (int a = 0; a < 3; ++a)
            #pragma GCC unroll 4
            for (int e = 0; e < 3; ++e)
                axes[a][e] = float4((&k.rotatedBasis[a].x)[e]);
    // Gathers one value per lane through the index array, because sorted particles are not
    // neighbours in memory.
    const auto lanes = [&](auto get) { return float4(get(0), get(1), get(2), get(3)); };
    const auto local = [&](int e) { return lanes([&](int l) { return P.position[e][idx[l]]; }); };
    const float4 sx = lanes([&](int l) { return k.values.sizeX[idx[l]]; });
    const float4 sy = lanes([&](int l) { return k.values.sizeY[idx[l]]; });
    const float4 zero(0.0f), half(0.5f);

    // The screen-size limits, as ClampedExtents.
    const float4 depth = float4(job.viewDepthRow[0]) * local(0) + float4(job.viewDepthRow[1]) * local(1) + float4(job.viewDepthRow[2]) * local(2) +
                         float4(job.viewDepthRow[3]);
    const float4 m = particles::Max(sy, sx);
    const float4 lo = float4(job.minSizeConstant) + float4(job.minSizePerDepth) * depth;
    const float4 hi = float4(job.maxSizeConstant) + float4(job.maxSizePerDepth) * depth;
    // Each lane computes both outcomes and Select picks one, in place of the branches of the
    // scalar code. A change to the limits in ClampedExtents has to be repeated here, or modes will
    // size the same particle differently.
    float4 h = particles::Select(particles::LessEqual(zero, lo), particles::Max(lo, m) * half, zero);
    h = particles::Select(particles::LessEqual(zero, hi), particles::Min(hi * half, h), h);
    const float4 sized = particles::Less(zero, m);
    // The division runs in lanes without size as well; they divide by 1 and the result is then
    // replaced by zero, so no lane divides by zero.
    const float4 factor = particles::Select(sized, h / particles::Select(sized, m, float4(1.0f)), zero);
    const float4 shown = particles::Less(lanes([&](int l) { return P.agePercent[idx[l]]; }), float4(100.0f));
    const float4 hx = particles::Select(shown, sx * factor, zero);
    const float4 hy = particles::Select(shown, sy * factor, zero);

    const Vector3f& pivot = k.settings.pivot;
    // The pivot is measured in particle sizes, before the screen limits: x and z scale with the
    // width and y with the height.
    const float4 pz = float4(pivot.z) * sx, pxs = float4(pivot.x) * sx, pys = float4(pivot.y) * sy;
    // Signed distances from the particle to the quad's edges. With pivot x = 0.5 and an unclamped
    // width of 2, pxs and hx are both 1, so the quad reaches from 0 to 2 and its left edge sits on
    // the particle.
    const float4 aMinus = pxs - hx, aPlus = pxs + hx, bMinus = pys - hy, bPlus = pys + hy;
    float4 centre[3], corner[4][3];
    #pragma GCC unroll 4
    for (int e = 0; e < 3; ++e)
    {
        const float4 R = axes[0][e], U = axes[1][e], F = axes[2][e];
        centre[e] = lanes([&](int l) { return (&p[l].x)[e]; });
        const float4 po = centre[e] + F * pz;
        // The sums must keep this order of terms, since regrouping them changes the rounding and
        // with it the last bits of the positions.
        corner[0][e] = po + R * aMinus + U * bPlus;
        corner[1][e] = po + R * aPlus + U * bPlus;
        corner[2][e] = po + R * aPlus + U * bMinus;
        corner[3][e] = po + R * aMinus + U * bMinus;
    }
    // The corner directions of the first two corners, as NormalizeOrZero;
    // the other two corners' normals bend the opposite way.
    float4 edge[2][3];
    #pragma GCC unroll 4
    for (int v = 0; v < 2; ++v)
    {
        float4 d[3];
        #pragma GCC unroll 4
        for (int e = 0; e < 3; ++e)
            d[e] = corner[v][e] - centre[e];
        const float4 s = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        const float4 some = particles::Less(zero, s);
        // An empty lane takes the root of 1 instead of 0, so no infinity arises before Select
        // clears that lane.
        const float4 inv = float4(1.0f) / particles::Sqrt(particles::Select(some, s, float4(1.0f)));
        #pragma GCC unroll 4
        for (int e = 0; e < 3; ++e)
            edge[v][e] = particles::Select(some, d[e] * inv, zero) * float4(job.normalBendCos);
    }
    const Vector3f& N = job.normalBendVector;
    // Every corner normal is this shared vector plus or minus a corner direction, so the bend
    // cosine decides how far the normals fan out. The sum is not normalised again.
    const float4 bend[3] = {float4(N.x), float4(N.y), float4(N.z)};
    #pragma GCC unroll 4
    for (int v = 0; v < 4; ++v)
    {
        float4 normal[3];
        #pragma GCC unroll 4
        for (int e = 0; e < 3; ++e)
            normal[e] = v < 2 ? bend[e] + edge[v][e] : bend[e] - edge[v - 2][e];
        // Lane rows into each particle's corner: position and normal x, then
        // normal y and z.
        float4 r0 = corner[v][0], r1 = corner[v][1], r2 = corner[v][2], r3 = normal[0];
        // The zeros become the two unused floats of each corner.
        float4 r4 = normal[1], r5 = normal[2], r6 = zero, r7 = zero;
        // Before the transpose a row holds one component for four particles; afterwards it holds
        // four components of one particle, so r0 and r4 go to particle 0, r1 and r5 to particle 1,
        // and so on.
        particles::Transpose4(r0, r1, r2, r3);
        particles::Transpose4(r4, r5, r6, r7);
        r0.Store(c[0].corner[v]);
        r4.Store(c[0].corner[v] + 4);
        r1.Store(c[1].corner[v]);
        r5.Store(c[1].corner[v] + 4);
        r2.Store(c[2].corner[v]);
        r6.Store(c[2].corner[v] + 4);
        r3.Store(c[3].corner[v]);
        r7.Store(c[3].corner[v] + 4);
    }
    alignas(16) float width[4], height[4];
    hx.Store(width);
    hy.Store(height);
    #pragma GCC unroll 4
    // The size stream reports the full extents after the limits, and zero for a hidden particle.
    for (int l = 0; l < 4; ++l)
        c[l].size = Vector3f(2.0f * width[l], 2.0f * height[l], 0.0f);
}

// Builds a quad from a head at the particle to a tail behind it along its motion. Head and tail
// are found in camera space, where the eye is the origin, and are then taken back to world space.
inline void StretchCorners(const WriterConstants& k, size_t i, const Vector3f& p, float sx, float sy, ParticleCorners& c)
{
    const ParticleSystemGeometryJob& job = k.job;
    const ParticleSystemParticles& P = k.particles;
    const Vector3f& S = job.systemScale;
    const Vector3f v(P.velocity[0][i] + P.animatedVelocity[0][i], P.velocity[1][i] + P.animatedVelocity[1][i],
                     P.velocity[2][i] + P.animatedVelocity[2][i]);
    // PrepareParticleRenderValues has already turned the camera velocity into camera space, so
    // both terms are in the same space here.
    const Vector3f d = job.localToCamera.MultiplyVector3(v) - job.cameraVelocity * (S.x * k.settings.cameraVelocityScale);
    const float dd = SqrMagnitude(d);
    // For a particle that hardly moves this is zero, which drops the length term and the pivot
    // shift instead of dividing by almost nothing.
    const float inv = dd > 0.00001f ? (1.0f / std::sqrt(dd)) * BitsToFloat(0x3F804020u) : 0.0f;
    float hx, hy, factor;
    ClampedExtents(k, i, sx, sy, hx, hy, factor);
    Vector3f H = job.worldToCamera.MultiplyPoint3(p);
    const Vector3f& pivot = k.withPivot ? k.settings.pivot : Vector3f(0, 0, 0);
    H = H + d * (pivot.y * sy * inv);
    // Length is the sum of a part that grows with speed and one that grows with size. At speed 10
    // with scale 1, velocityScale 0.1, lengthScale 2 and size 0.5, it comes to about 1 + 1 = 2.
    const Vector3f L = d * (S.x * k.settings.velocityScale + k.settings.lengthScale * S.x * sy * inv);
    const Vector3f T = H - L;
    // The x and y parts, with sign reversed, of the cross product of head and tail. They are
    // perpendicular to the plane through the eye and the streak, so widening along them turns the
    // quad's side to the viewer.
    const float sigmaX = H.z * T.y - H.y * T.z;
    const float sigmaY = H.x * T.z - H.z * T.x;
    const float sigma = std::sqrt(sigmaX * sigmaX + sigmaY * sigmaY);
    // Seen along its own line there is no side to widen towards: the quad
    // collapses instead of taking NaNs.
    const Vector3f w = sigma > 0.0f ? Vector3f(hx * sigmaX / sigma, hx * sigmaY / sigma, 0.0f) : Vector3f(0, 0, 0);
    const Vector3f Ww = ScaleBySystem(k.cameraToWorld.MultiplyVector3(w), S);
    const Vector3f q = w * (pivot.x * sx);
    const Vector3f head = k.cameraToWorld.MultiplyPoint3(H + q);
    const Vector3f tail = k.cameraToWorld.MultiplyPoint3(T + q);
    const Vector3f n = NormalizeOrZero(Ww) * job.normalBendCos;
    const Vector3f& N = job.normalBendVector;
    // Corners 0 and 3 are at the head and 1 and 2 at the tail, so with the default coordinates u
    // runs from head to tail.
    SetCorner(c, 0, head + Ww, N + n);
    SetCorner(c, 1, tail + Ww, N + n);
    SetCorner(c, 2, tail - Ww, N - n);
    SetCorner(c, 3, head - Ww, N - n);
    // ClampedExtents zeroes the half extents of a dead particle but not the factor used for the
    // height below. The quad has no area then, even though head and tail remain apart.
    const bool hidden = !(P.agePercent[i] < 100.0f);
    c.size = Vector3f(2.0f * hx, hidden ? 0.0f : 2.0f * sy * factor, 0.0f);
}

// Builds a quad in the plane of the job's two fixed axes. The axes are in camera space, so the
// corner vectors are taken to world space before the system scale is applied.
inline void FlatCorners(const WriterConstants& k, size_t i, const Vector3f& p, float sx, float sy, bool vertical, ParticleCorners& c)
{
    const ParticleSystemGeometryJob& job = k.job;
    const Vector3f& S = job.systemScale;
    const float theta = k.particles.rotation[2][i];
    float s, co;
    FastSinCos(theta + BitsToFloat(0x3F490FDAu), s, co);
    float hx, hy, factor;
    ClampedExtents(k, i, sx, sy, hx, hy, factor);
    // These two vectors run from the centre to neighbouring corners; the opposite corners are
    // their negatives, which is why two vectors describe the whole quad.
    const Vector3f e1 = job.axisA * (co * hx) + job.axisB * (s * hy);
    const Vector3f e2 = job.axisB * (co * hy) - job.axisA * (s * hx);
    const Vector3f We1 = ScaleBySystem(k.cameraToWorld.MultiplyVector3(e1), S);
    const Vector3f We2 = ScaleBySystem(k.cameraToWorld.MultiplyVector3(e2), S);
    Vector3f pivotOffset(0, 0, 0);
    if (k.withPivot)
    {
        const Vector3f& pv = k.settings.pivot;
        float st, ct;
        // The negated angle makes the pivot of a vertical quad turn as in the single-angle branch
        // of RotateBasis: x becomes px cos + py sin and y becomes py cos - px sin.
        FastSinCos(-theta, st, ct);
        const Vector3f local = vertical ? Vector3f(pv.x * sx * ct - pv.y * sy * st, pv.y * sy * ct + pv.x * sx * st, pv.z * sx)
                                        : Vector3f(pv.x * sx, pv.z * sx * ct + pv.y * sy * st, pv.y * sy * ct - pv.z * sx * st);
        pivotOffset = ScaleBySystem(k.cameraToWorld.MultiplyVector3(local), S);
    }
    const Vector3f n1 = NormalizeOrZero(We1) * job.normalBendCos;
    const Vector3f n2 = NormalizeOrZero(We2) * job.normalBendCos;
    const Vector3f& N = job.normalBendVector;
    SetCorner(c, 0, p + We1 + pivotOffset, N + n1);
    SetCorner(c, 1, p + We2 + pivotOffset, N + n2);
    SetCorner(c, 2, p - We1 + pivotOffset, N - n1);
    SetCorner(c, 3, p - We2 + pivotOffset, N - n2);
    c.size = Vector3f(2.0f * hx, 2.0f * hy, 0.0f);
}

// Writes four vertices for each particle, with the particle count rounded up to a multiple of
// four. It has no size to check against, so the caller must make sure the buffer holds them all.
void WriteParticles(uint8_t* out, const ParticleSystemGeometryJob& job, const ParticleRenderValues& values, bool withPivot)
{
    const ParticleSystemParticles* particles = job.modules.particles;
    if (particles == nullptr || out == nullptr)
        return;
    const ParticleRendererSettings& settings = job.settings;
    // Every vertex holds a position, whatever the mask says (the layout
    // adds it too), so no store runs past the record's area.
    const uint32_t streams = settings.streamFlags | kParticleStreamPosition;
    const size_t count = particles->GetParticleCount();
    if (count == 0 || settings.renderMode > 3)
        return;
    // The values are matched to members by position, so the order of fields in WriterConstants is
    // part of this line.
    WriterConstants k{job, settings, *particles, values, job.cameraToWorld, Vector3f(), Vector3f(), Vector3f(), Vector3f(), streams, count, withPivot, 1, 1.0f, false, false, false, {}, {}};
    k.cameraPosition = job.cameraToWorld.GetPosition();
    k.camX = Column(job.cameraToWorld, 0);
    k.camY = Column(job.cameraToWorld, 1);
    k.camZ = Column(job.cameraToWorld, 2);
    // A tile count of zero is taken as 1, as PrepareParticleRenderValues does, so the reciprocal
    // never divides by zero.
    k.tilesX = std::max<uint32_t>(job.packedFlags & kParticleGeometryTilesXMask, 1);
    k.invTilesXEstimate = 1.0f / float(k.tilesX);
    k.facing = settings.renderAlignment == 3;
    k.textureSheet = (streams & (kParticleStreamUV | kParticleStreamUV2Blend)) != 0 &&
                     (job.packedFlags & (kParticleGeometryHasFlip | kParticleGeometryHasFrames)) != 0;
    // A rotation every particle shares turns the basis once, before the loop.
    k.sharedRotation = !k.facing && (job.packedFlags & kParticleGeometrySharedRotation) != 0;
    AlignmentBasis(k, k.basis);
    // Any particle would do as the source when the rotations are equal; the flag is set only for a
    // non-zero count, so particle 0 exists. The basis must be ready before it is turned.
    if (k.sharedRotation)
        RotateBasis(*particles, 0, k.basis, k.rotatedBasis);
    VertexStore store(out, streams);
    // Five particles give 8 slots, so the loop runs twice and stores 32 vertices.
    const size_t padded = (count + 3) / 4 * 4;
    ParticleCorners corners[4];
    const float kDefaultUV2[4][4] = {{0, 1, 0, 0}, {1, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}};
    // Done once for the four reused records, because FillTextureCoordinates returns without
    // writing when there is no texture sheet.
    for (ParticleCorners& c : corners)
    {
        std::memcpy(c.uv, kDefaultUV, sizeof(c.uv));
        std::memcpy(c.uv2, kDefaultUV2, sizeof(c.uv2));
    }
    const bool billboard = settings.renderMode == 0;
    for (size_t b = 0; b < padded; b += 4)
    {
        size_t idx[4];
        Vector3f p[4];
        for (int l = 0; l < 4; ++l)
        {
            // Lanes past the count repeat the last particle (the padding rule
            // of the arrays), read here without touching memory past the count.
            const size_t slot = values.sort != nullptr ? size_t(values.sort[b + l].index) : b + l;
            // With five particles and no sorting, slots 5, 6 and 7 all read particle 4. The later
            // lookups use this bounded index too, so they stay within the real count.
            const size_t i = std::min(slot, count - 1);
            idx[l] = i;
            const Vector3f local(particles->position[0][i], particles->position[1][i], particles->position[2][i]);
            p[l] = job.localToWorld.MultiplyPoint3(local);
        }
        // Plain billboards get all four sets of corners in one step; the other modes fill theirs
        // lane by lane in the switch below.
        if (billboard)
            BillboardCorners4(k, idx, p, corners);
        for (int l = 0; l < 4; ++l)
        {
            const size_t i = idx[l];
            ParticleCorners& c = corners[l];
            const float sx = values.sizeX[i];
            const float sy = values.sizeY[i];
            switch (settings.renderMode)
            {
                case 0:
                    break;
                case 1:
                    StretchCorners(k, i, p[l], sx, sy, c);
                    break;
                case 2:
                    FlatCorners(k, i, p[l], sx, sy, false, c);
                    break;
                default:
                    FlatCorners(k, i, p[l], sx, sy, true, c);
                    break;
            }
            FillTextureCoordinates(k, i, c);
            FillOptionalStreams(k, i, p[l], c);
            // Storing comes last, as it reads the corners, coordinates and optional values filled
            // above.
            store.Write(c);
        }
    }
}

// The last sorted entry repeated up to a multiple of four.
void PadEntries(ParticleSortEntry* entries, size_t count)
{
    // Five entries are extended to eight with copies of entry 4, so the array must have room for
    // the rounded-up count.
    for (size_t i = count; count != 0 && i % 4 != 0; ++i)
        entries[i] = entries[count - 1];
}

// Two triangles per quad, 0 1 2 and 0 2 3, matching the corner order of the vertex writers.
// Sixteen-bit indices reach vertex 65535, so at most 16384 quads have vertices of their own.
// Indices past the last whole group of six are left alone.
void WriteQuadIndices(uint16_t* out, uint32_t indexCount)
{
    for (uint32_t q = 0; q < indexCount / 6; ++q)
    {
        const uint16_t base = uint16_t(4 * q);
        out[6 * q + 0] = base;
        out[6 * q + 1] = uint16_t(base + 1);
        out[6 * q + 2] = uint16_t(base + 2);
        out[6 * q + 3] = base;
        out[6 * q + 4] = uint16_t(base + 2);
        out[6 * q + 5] = uint16_t(base + 3);
    }
}

// A cheap test on the module that spares a scan of the rotations when they are likely to differ. A
// disabled module counts as constant, and the x and y curves matter only with 3D rotation.
bool StartRotationIsConstant(const InitialModule& initial)
{
    if (!initial.enabled)
        return true;
    if (initial.startRotation.minMaxState != kMinMaxCurveConstant)
        return false;
    return !initial.rotation3D || (initial.startRotationX.minMaxState == kMinMaxCurveConstant && initial.startRotationY.minMaxState == kMinMaxCurveConstant);
}

// Compares exactly, without tolerance, since one basis will stand for every particle. Empty and
// single-element input counts as equal.
bool AllEqual(const float* values, size_t count)
{
    for (size_t i = 1; i < count; ++i)
        if (values[i] != values[0])
            return false;
    return true;
}
} // namespace ParticleGeometrySteps

using namespace ParticleGeometrySteps;

uint32_t GetParticleVertexStride(uint32_t streams)
{
    // Indexed by the bit number of the stream. The entries must agree with the bytes
    // VertexStore::Write stores for that stream; bits from 14 up add nothing.
    static const uint8_t kBytes[14] = {12, 12, 16, 4, 8, 16, 16, 12, 12, 12, 8, 16, 16, 16};
    uint32_t stride = 0;
    for (int bit = 0; bit < 14; ++bit)
        if (streams & (1u << bit))
            stride += kBytes[bit];
    return stride;
}

// Rounds the start up to a whole number of strides, so the offset can be expressed as a vertex
// index, and the division works for strides that are no power of two. With used = 100, stride 36
// and 144 bytes, the start is 108 and used becomes 252. On failure neither output changes; a
// stride of zero means no rounding.
bool PlaceParticleGeometry(uint32_t& used, uint64_t stride, uint64_t bytes, uint32_t& offset)
{
    // 64 bits: a stride and a count from one system can pass 4 GiB together.
    const uint64_t start = stride != 0 ? (uint64_t(used) + stride - 1) / stride * stride : used;
    // The size is compared with the space that remains, as adding it to the start could wrap
    // around for a very large request.
    if (start > kMaxParticleGeometryBytes || bytes > kMaxParticleGeometryBytes - start)
        return false;
    offset = uint32_t(start);
    used = uint32_t(start + bytes);
    return true;
}

void SetParticleRenderValuesAllocationFailsForTests(bool fails)
{
    gRenderValuesAllocationFails.store(fails);
}

// Carves all arrays from a single block. The first statement forgets any earlier block, so Free
// has to be called before these values are allocated again. False leaves the pointers at their
// defaults.
bool ParticleRenderValues::Allocate(size_t particleCount, bool wantFrames, bool has3DSize, bool sorted)
{
    *this = ParticleRenderValues();
    // Zero particles succeed without a block, and the functions that fill and read the arrays
    // return early for that count.
    if (particleCount == 0)
        return true;
    const size_t n = (particleCount + 3) / 4 * 4;
    // Must add up exactly the pieces handed out below. As n is a multiple of four, every piece is
    // a multiple of 16 bytes and each array keeps the block's alignment: for five particles n is
    // 8, colours start at 0 and x sizes at 32.
    const size_t bytes = 4 * n + 4 * n + (has3DSize ? 8 * n : 0) + (wantFrames ? 4 * n : 0) + (sorted ? 8 * n : 0);
    if (gRenderValuesAllocationFails.load())
        return false;
    uint8_t* p = static_cast<uint8_t*>(AllocateMemory(bytes, 16, kMemTempJobAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (p == nullptr)
        return false;
    block = p;
    color = reinterpret_cast<ColorRGBA32*>(p);
    p += 4 * n;
    sizeX = reinterpret_cast<float*>(p);
    p += 4 * n;
    // Without 3D sizes the three pointers share one array. FillRenderValues recognises this by
    // comparing them, so that it does not treat the array as three.
    sizeY = sizeZ = sizeX;
    if (has3DSize)
    {
        sizeY = reinterpret_cast<float*>(p);
        sizeZ = sizeY + n;
        p += 8 * n;
    }
    if (wantFrames)
    {
        frame = reinterpret_cast<float*>(p);
        p += 4 * n;
    }
    if (sorted)
        sort = reinterpret_cast<ParticleSortEntry*>(p);
    return true;
}

// Clearing the pointers afterwards makes a second call harmless and keeps the old arrays from
// being reached.
void ParticleRenderValues::Free()
{
    if (block != nullptr)
        NORVA_FREE(kMemTempJobAlloc, block);
    *this = ParticleRenderValues();
}

ParticleGeometryJobList* ParticleGeometryJobList::Create(uint32_t capacity, uint32_t fenceHandle)
{
    return CreateParticleJobList<ParticleGeometryJobList, ParticleSystemGeometryJob>(capacity, fenceHandle);
}

void ParticleGeometryJobList::Destroy(ParticleGeometryJobList* list)
{
    DestroyParticleJobList(list);
}

// Works in turns instead of radians: the nearest whole turn is removed and one odd polynomial
// serves both results. For a quarter turn t is 0.25, so the cosine gets x = 0 and returns 0, while
// the sine is evaluated at t = 0, gets x = 0.25 and returns about 1.
void FastSinCos(float a, float& s, float& c)
{
    const float kInvTwoPi = BitsToFloat(0x3E22F983u);
    const float c1 = BitsToFloat(0x40C90FDAu), c3 = BitsToFloat(0xC2255DDCu), c5 = BitsToFloat(0x42A33422u), c7 = BitsToFloat(0xC2992322u),
                c9 = BitsToFloat(0x421EA0CDu);
    const auto polynomial = [&](float t) {
        // At 2^23 and above a float has no fraction bits, so the addition rounds. K takes the sign
        // of t, because a negative t would otherwise pull the sum below that limit, where halves
        // still exist. The expression relies on the compiler not cancelling K.
        const float K = std::copysign(8388608.0f, t);
        // Two roundings: (t + K) - K is the nearest whole number.
        const float nearest = (t + K) - K;
        const float r = t - nearest;
        // Folds the half turn on either side into -0.25 to 0.25, using that the cosine is even and
        // equals the sine of a quarter turn minus the angle.
        const float x = 0.25f - std::fabs(r);
        const float x2 = x * x;
        return x * (c1 + x2 * (c3 + x2 * (c5 + x2 * (c7 + x2 * c9))));
    };
    const float t = a * kInvTwoPi;
    c = polynomial(t);
    // The sine is the cosine a quarter turn earlier.
    s = polynomial(t - 0.25f);
}

// Fills entries with particle indices in drawing order, highest key first, and pads them to a
// multiple of four. An unknown mode keeps the particles' own order, padded just the same.
void SortParticles(const Matrix4x4f& localToCamera, const Matrix4x4f& cameraToLocal, const ParticleSystemParticles& particles, int sortMode,
                   ParticleSortEntry* entries)
{
    const size_t count = particles.GetParticleCount();
    if (count == 0 || entries == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
        entries[i] = ParticleSortEntry{int32_t(i), 0};
    if (sortMode == 1)
    {
        // The third row of the matrix measures view depth in local space. Normalising it removes
        // the system's scale, and a degenerate matrix gives equal keys rather than NaNs.
        Vector3f n(localToCamera.Get(2, 0), localToCamera.Get(2, 1), localToCamera.Get(2, 2));
        const float length = Magnitude(n);
        n = length > 0.0f ? n / length : Vector3f(0, 0, 0);
        const float d = -Dot(n, cameraToLocal.GetPosition());
        // Depths at or beyond this value are clamped to it, so every key is negative and patterns
        // compare by magnitude. Those particles get the smallest key and come last.
        const float kFront = -1.1920929e-7f;
        for (size_t i = 0; i < count; ++i)
        {
            const Vector3f p(particles.position[0][i], particles.position[1][i], particles.position[2][i]);
            // Depths -2 and -1 have the patterns 0xC0000000 and 0xBF800000, so sorting by
            // descending key puts the particle at -2, the farther one, first.
            entries[i].key = FloatToBits(std::min(Dot(n, p) + d, kFront));
        }
    }
    else if (sortMode == 2 || sortMode == 3)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const float a = particles.agePercent[i];
            // Mode 2 puts the particle with the most life left first and mode 3 the oldest: ages
            // 10 and 80 give keys from 90 and 20 in mode 2, and from 10 and 80 in mode 3. Clamping
            // at zero keeps the signs alike.
            entries[i].key = FloatToBits(sortMode == 2 ? std::max(100.0f - a, 0.0f) : std::max(a, 0.0f));
        }
    }
    else
    {
        PadEntries(entries, count);
        return;
    }
    std::sort(entries, entries + count, [](const ParticleSortEntry& a, const ParticleSortEntry& b) { return a.key > b.key; });
    PadEntries(entries, count);
}

void SortParticlesForCamera(const Matrix4x4f& localToCamera, const ParticleSystemParticles& particles, int sortMode, ParticleSortEntry* entries)
{
    Matrix4x4f inverse;
    Matrix4x4f::InvertAffine(localToCamera, inverse);
    SortParticles(localToCamera, inverse, particles, sortMode, entries);
}

// Copies the particles' stored colours and sizes, then lets the enabled modules work on the
// copies, so the simulation's own data is not written. The by-speed modules come second and
// receive arrays the plain ones have already processed.
void ParticleSystem::FillRenderValues(const ParticleRenderModules& modules, const ParticleSystemParticles& particles, ParticleRenderValues& values)
{
    const size_t count = particles.GetParticleCount();
    if (count == 0 || values.color == nullptr)
        return;
    std::copy(particles.color.begin(), particles.color.begin() + count, values.color);
    std::copy(particles.size[0].begin(), particles.size[0].begin() + count, values.sizeX);
    // Three axes need both particles that keep them and arrays allocated for them; in any other
    // case the x size stands for all axes.
    const bool threeAxes = particles.uses3DSize && values.sizeY != values.sizeX;
    if (threeAxes)
    {
        std::copy(particles.size[1].begin(), particles.size[1].begin() + count, values.sizeY);
        std::copy(particles.size[2].begin(), particles.size[2].begin() + count, values.sizeZ);
    }
    if (modules.color != nullptr && modules.color->enabled)
        modules.color->Update(particles, values.color, count);
    if (modules.colorBySpeed != nullptr && modules.colorBySpeed->enabled)
        modules.colorBySpeed->Update(particles, values.color, count);
    // Null tells the size modules that there are no separate y and z arrays, rather than passing
    // them the x array again.
    float* ySizes = threeAxes ? values.sizeY : nullptr;
    float* zSizes = threeAxes ? values.sizeZ : nullptr;
    if (modules.size != nullptr && modules.size->enabled)
        modules.size->Update(particles, values.sizeX, ySizes, zSizes, count);
    if (modules.sizeBySpeed != nullptr && modules.sizeBySpeed->enabled)
        modules.sizeBySpeed->Update(particles, values.sizeX, ySizes, zSizes, count);
    if (values.frame != nullptr && modules.uv != nullptr && modules.uv->enabled)
        modules.uv->Evaluate(particles, values.frame, count);
    // The lanes past the count repeat the last particle's values.
    for (size_t i = count; i % 4 != 0; ++i)
    {
        values.color[i] = values.color[count - 1];
        values.sizeX[i] = values.sizeX[count - 1];
        if (threeAxes)
        {
            values.sizeY[i] = values.sizeY[count - 1];
            values.sizeZ[i] = values.sizeZ[count - 1];
        }
        if (values.frame != nullptr)
            values.frame[i] = values.frame[count - 1];
    }
}

// Fills the per-particle arrays and completes the job for the writers. Call it once per job, after
// Allocate has succeeded: the camera velocity is converted in place, so a second call would
// transform it again.
void PrepareParticleRenderValues(ParticleSystemGeometryJob& job, ParticleRenderValues& values)
{
    const ParticleSystemParticles& particles = *job.modules.particles;
    const Matrix4x4f& M = job.worldToCamera;
    job.cameraVelocity = M.MultiplyVector3(job.cameraVelocity);
    if (job.settings.sortMode != 0 && values.sort != nullptr)
        SortParticlesForCamera(job.localToCamera, particles, job.settings.sortMode, values.sort);
    // Frames start at zero, padding included, because FillRenderValues evaluates them only for an
    // enabled texture-sheet module.
    if (values.frame != nullptr)
        std::fill(values.frame, values.frame + (particles.GetParticleCount() + 3) / 4 * 4, 0.0f);
    ParticleSystem::FillRenderValues(job.modules, particles, values);

    // Both tile counts are packed into the flags, and a zero is raised to 1 so that the
    // reciprocals stay finite.
    const uint32_t tilesX = std::max<uint32_t>(job.packedFlags & kParticleGeometryTilesXMask, 1);
    const uint32_t tilesY = std::max<uint32_t>((job.packedFlags >> kParticleGeometryTilesYShift) & 0xFFF, 1);
    job.frameCount = float(tilesX) * float(tilesY);
    job.invTilesX = 1.0f / float(tilesX);
    job.invTilesY = 1.0f / float(tilesY);

    const uint16_t mode = job.settings.renderMode;
    Vector3f A(-1, 0, 0), B(0, 0, 1);
    if (mode == 3)
    {
        // The vertical mode keeps world up as its second axis and picks a first axis without a y
        // part, so the quad stands upright. If that axis has almost no length it becomes zero and
        // the quad collapses.
        B = Vector3f(0, 1, 0);
        const Vector3f f = M.MultiplyVector3(Vector3f(0, 0, 1));
        A = NormalizeOr(Vector3f(f.z, 0, -f.x), Vector3f(0, 0, 0));
    }
    job.axisA = M.MultiplyVector3(A);
    job.axisB = M.MultiplyVector3(B);

    const UVModule* uv = job.modules.uv;
    const uint32_t mask = uv != nullptr ? uint32_t(uv->uvChannelMask) & 0xFu : 0u;
    // Clears the derived bits before setting them again, so nothing left from earlier contents
    // survives, while the tile counts in the same word are kept.
    job.packedFlags &= ~(0xFu << kParticleGeometryUVMaskShift | kParticleGeometryHasFrames | kParticleGeometryHasFlip | kParticleGeometrySharedRotation);
    job.packedFlags |= mask << kParticleGeometryUVMaskShift;
    // A non-zero mask also proves that the module exists, which the flip test below and
    // FillTextureCoordinates depend on.
    if (mask != 0)
    {
        if (values.frame != nullptr)
            job.packedFlags |= kParticleGeometryHasFrames;
        if (uv->enabled && (uv->flipU > 0.0f || uv->flipV > 0.0f))
            job.packedFlags |= kParticleGeometryHasFlip;
    }

    // Turns normalDirection into an angle from 0 to 90 degrees. At 0 the sine is 0 and normals
    // point out towards the corners; at 1 the cosine is nearly 0 and they all follow the quad's
    // facing direction; at 0.5 both parts weigh about 0.707.
    const float phi = job.settings.normalDirection * 90.0f * 0.017453292f;
    Vector3f d(0, 0, 1);
    if (mode == 2 || mode == 3)
        d = M.MultiplyVector3(NormalizeOr(Cross(job.axisA, job.axisB), Vector3f(0, 0, 0)));
    // The flat modes face along the normal of their own two axes, so this has to follow the
    // computation of axisA and axisB. Other modes use the camera's z axis.
    job.normalBendVector = job.cameraToWorld.MultiplyVector3(d * std::sin(phi));
    job.normalBendCos = (mode == 0 ? 0.70710677f : 1.0f) * std::cos(phi);

    const InitialModule* initial = job.modules.initial;
    const bool constantStart = initial == nullptr || StartRotationIsConstant(*initial);
    const bool rotating = (job.modules.rotation != nullptr && job.modules.rotation->enabled) ||
                          (job.modules.rotationBySpeed != nullptr && job.modules.rotationBySpeed->enabled);
    const size_t count = particles.GetParticleCount();
    // The modules are checked first because that is cheap; the actual angles are then compared,
    // since a constant start setting alone does not prove that the living particles agree.
    if (constantStart && !rotating && count > 0)
    {
        bool shared = AllEqual(particles.rotation[2].data(), count);
        if (shared && particles.uses3DRotation)
            shared = AllEqual(particles.rotation[0].data(), count) && AllEqual(particles.rotation[1].data(), count);
        if (shared)
            job.packedFlags |= kParticleGeometrySharedRotation;
    }
}

void WriteBillboardParticleVertices(uint8_t* out, const ParticleSystemGeometryJob& job, const ParticleRenderValues& values)
{
    WriteParticles(out, job, values, true);
}

void WriteCentredBillboardParticleVertices(uint8_t* out, const ParticleSystemGeometryJob& job, const ParticleRenderValues& values)
{
    WriteParticles(out, job, values, false);
}

// Runs one entry of the list, touching just the entry and job at that index. An entry with indices
// but no vertices gets the quad pattern; one with vertices is generated in full. The job's
// references are given back at the end on every path.
void GenerateParticleGeometry(void* jobList, unsigned index)
{
    ParticleGeometryJobList* list = static_cast<ParticleGeometryJobList*>(static_cast<DynamicGeometryJobData*>(jobList)->payload);
    const DynamicGeometryJobEntry& entry = list->entries[index];
    ParticleSystemGeometryJob& job = list->jobs[index];
    if (entry.vertexData == nullptr && entry.indexData != nullptr)
        WriteQuadIndices(entry.indexData, entry.indexCount);
    else if (entry.vertexData != nullptr && job.modules.particles != nullptr)
    {
        const ParticleSystemParticles& particles = *job.modules.particles;
        const size_t count = particles.GetParticleCount();
        const UVModule* uv = job.modules.uv;
        // A sheet with a single tile has one frame, so no frame array is needed for it.
        const bool wantFrames = uv != nullptr && uv->enabled && (uv->tilesX > 1 || uv->tilesY > 1);
        ParticleRenderValues values;
        const size_t areaBytes = size_t(entry.vertexCount) * entry.stride;
        const bool mesh = job.meshGeometry.meshCount > 0;
        // The same rounding to four as in WriteParticles, times four vertices: five particles with
        // a stride of 36 need 8 * 4 * 36 = 1152 bytes. Mesh output is checked by its stride
        // instead.
        const size_t neededBytes = mesh ? 0 : (count + 3) / 4 * 4 * 4 * GetParticleVertexStride(job.settings.streamFlags | kParticleStreamPosition);
        const bool meshFits = !mesh || GetMeshParticleVertexStride(job.settings) == entry.stride;
        // Allocation stands last so that it is not attempted when the space or stride check fails;
        // the fallback branch therefore has no block to free.
        if (neededBytes > areaBytes || !meshFits || !values.Allocate(count, wantFrames, particles.uses3DSize, job.settings.sortMode != 0))
        {
            // Nothing to write from: degenerate quads or triangles draw nothing.
            std::memset(entry.vertexData, 0, areaBytes);
            if (entry.indexData != nullptr)
                std::memset(entry.indexData, 0, size_t(entry.indexCount) * 2);
        }
        else if (mesh)
        {
            PrepareParticleRenderValues(job, values);
            WriteMeshParticleGeometry(static_cast<uint8_t*>(entry.vertexData), entry.indexData, job, values);
            values.Free();
        }
        else
        {
            PrepareParticleRenderValues(job, values);
            const Vector3f& pivot = job.settings.pivot;
            // Both calls end in WriteParticles and differ in whether the stretched and flat modes
            // apply the pivot.
            if (SqrMagnitude(pivot) > 0.00001f || particles.uses3DSize)
                WriteBillboardParticleVertices(static_cast<uint8_t*>(entry.vertexData), job, values);
            else
                WriteCentredBillboardParticleVertices(static_cast<uint8_t*>(entry.vertexData), job, values);
            values.Free();
        }
    }
    // The references are dropped only after writing, since the writers read the particles and
    // meshes through the job.
    job.meshGeometry.ReleaseMeshes();
    if (job.modules.particles != nullptr)
    {
        ReleaseParticleRenderModules(job.modules);
        // Clearing the pointers tells ReleaseGeometryJobList that this job's modules were already
        // released, so they are not released twice.
        job.modules = ParticleRenderModules();
    }
}

// Frees the list once no job will run any more. Jobs that did run have a null particles pointer
// and are skipped for the module release.
void ReleaseGeometryJobList(void* jobList)
{
    ParticleGeometryJobList* list = static_cast<ParticleGeometryJobList*>(static_cast<DynamicGeometryJobData*>(jobList)->payload);
    // A job that never ran (a failed chunk) still gives its references back.
    for (uint32_t i = 0; i < list->count; ++i)
    {
        list->jobs[i].meshGeometry.ReleaseMeshes();
        if (list->jobs[i].modules.particles != nullptr)
        {
            ReleaseParticleRenderModules(list->jobs[i].modules);
            list->jobs[i].modules = ParticleRenderModules();
        }
    }
    ParticleGeometryJobList::Destroy(list);
}
