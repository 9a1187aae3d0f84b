// Particle trails: the trail module records a short history of points per
// particle, and the trail geometry job turns every history into one
// camera-facing ribbon of a single triangle strip per system.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/meshes/renderers/TrailGeometry.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemGeometry.h"
#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/modules/ParticleModuleEntryPoints.h"

namespace ParticleTrailSteps
{
// Added to a particle's seed, these keys give point life, ratio, life colour, width and trail
// colour separate draws. The same sum is passed on each update, so a particle does not change its
// choice midway.
constexpr uint32_t kPointLifeKey = 0x34BBAB1Bu;
constexpr uint32_t kRatioKey = 0x8ABFF360u;
constexpr uint32_t kLifeColorKey = 1494990940u;
constexpr uint32_t kWidthKey = uint32_t(0u - 19123109u);
constexpr uint32_t kTrailColorKey = 1827843104u;

// Per channel (a x (b + 1)) >> 8.
inline ColorRGBA32 Tint(ColorRGBA32 a, ColorRGBA32 b)
{
    // The + 1 makes 255 neutral without a division: 200 x 256 >> 8 is 200, while 200 x 129 >> 8 is
    // 100.
    return ColorRGBA32(uint8_t((uint32_t(a.r) * (b.r + 1u)) >> 8), uint8_t((uint32_t(a.g) * (b.g + 1u)) >> 8), uint8_t((uint32_t(a.b) * (b.b + 1u)) >> 8),
                       uint8_t((uint32_t(a.a) * (b.a + 1u)) >> 8));
}

inline uint32_t PackColor(ColorRGBA32 c)
{
    uint32_t word;
    std::memcpy(&word, &c, 4);
    return word;
}

// The scratch of one job run, sized for the longest history.
struct TrailScratch
{
    Vector3f* points = nullptr;
    TrailGeometryBuffers buffers;
    // The one allocation behind points and the buffers; those pointers are slices of it and must
    // not be freed themselves.
    void* block = nullptr;

    bool Allocate(uint64_t pointsPerParticle)
    {
        // One more than the history, because the particle's present position is put in front of
        // the recorded points.
        const uint64_t n = pointsPerParticle + 1;
        const size_t bytes = size_t(n * (sizeof(Vector3f) + sizeof(Vector4f) + sizeof(float) + 2 * sizeof(Vector2f)) + 64);
        if (ParticleJobScratchFailsForTests())
            return false;
        block = AllocateMemory(bytes, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        if (block == nullptr)
            return false;
        uint8_t* cursor = static_cast<uint8_t*>(block);
        // The slices follow each other without padding. Vector4f comes first, on the 16-byte
        // aligned start, and the types with smaller alignment follow; a new array must keep that
        // order.
        buffers.positions = reinterpret_cast<Vector4f*>(cursor);
        cursor += n * sizeof(Vector4f);
        buffers.normals = reinterpret_cast<Vector2f*>(cursor);
        cursor += n * sizeof(Vector2f);
        buffers.cornerOffsets = reinterpret_cast<Vector2f*>(cursor);
        cursor += n * sizeof(Vector2f);
        buffers.segmentLengths = reinterpret_cast<float*>(cursor);
        cursor += n * sizeof(float);
        points = reinterpret_cast<Vector3f*>(cursor);
        return true;
    }
    // Covers each return of the job after Allocate; a failed Allocate leaves block null.
    ~TrailScratch()
    {
        if (block != nullptr)
            NORVA_FREE(kMemTempAlloc, block);
    }
};

// The ribbon width factor of one particle from its size.
float WidthFactor(const ParticleTrailGeometryJob& job, const ParticleSystemParticles& P, const ParticleSnapshot& snapshot)
{
    if (!job.sizeAffectsWidth)
        return 1.0f;
    // Both size modules work on this array in place, so size by speed starts from what the first
    // module left.
    float size[3] = {snapshot.size.x, snapshot.size.y, snapshot.size.z};
    const ParticleRenderModules& m = job.modules;
    if (m.size != nullptr && m.size->enabled)
        m.size->UpdateSingle(snapshot, P.uses3DSize, size);
    if (m.sizeBySpeed != nullptr && m.sizeBySpeed->enabled)
        m.sizeBySpeed->UpdateSingle(snapshot, P.uses3DSize, size);
    if (!P.uses3DSize)
        return size[0];
    // A mesh takes the cube root of its volume: 1 x 2 x 4 gives 2. The max keeps a negative
    // product from becoming NaN.
    if (job.meshMode)
        return std::pow(std::max(size[0] * size[1] * size[2], 0.0f), 0.33333334f);
    // Otherwise the depth is ignored and the root of the area counts: 4 x 9 gives 6.
    return std::sqrt(std::max(size[0] * size[1], 0.0f));
}
} // namespace ParticleTrailSteps

using namespace ParticleTrailSteps;

// --- the module step ---

void TrailModule::Update(ParticleSystemParticles& particles, const Matrix4x4f& localToWorld, bool worldSpacePoints, size_t first, float dt)
{
    // The module's own time, stamped into w of the points below. It advances by dt per call, even
    // if first leaves no particle to visit.
    clock += dt;
    ParticleTrailHistory& h = particles.trailHistory;
    // The history may have fewer columns than there are particles; those beyond it are skipped.
    const size_t count = std::min<size_t>(particles.GetParticleCount(), h.count.size());
    for (size_t i = first; i < count; ++i)
    {
        const uint32_t seed = particles.randomSeed[i];
        float life = lifetime.Evaluate(particles.agePercent[i] * 0.01f, RandomFromSeed(seed + kPointLifeKey));
        if (sizeAffectsLifetime)
        {
            float size = particles.size[0][i];
            if (particles.uses3DSize)
                size = std::max(size, std::max(particles.size[1][i], particles.size[2][i]));
            life *= size;
        }
        // The evaluated life is a fraction of the particle's lifetime: 0.5 with an inverse of 0.25
        // (4 seconds) gives 2 seconds. A zero inverse gives 0, so a point expires once the clock
        // passes its stamp.
        const float inverseStart = particles.invStartLifetime[i];
        const float pointLife = inverseStart > 0.0f ? life / inverseStart : 0.0f;
        // Stamps grow from oldest to newest, so expiry can stop at the first point that is still
        // alive. The count is tested first to keep an empty ring from being read.
        while (h.count[i] > 0 && clock > h.points[size_t(i * h.pointsPerParticle + h.oldest[i])].w + pointLife)
        {
            h.oldest[i] = (h.oldest[i] + 1) % h.pointsPerParticle;
            --h.count[i];
        }
        // Comes after the expiry, so a particle that records nothing more still loses its old
        // points. The separate test for ratio 0 is needed because a draw of exactly 0 is not
        // greater than it.
        if (ratio <= 0.0f || RandomFromSeed(seed + kRatioKey) > ratio || particles.agePercent[i] >= 100.0f)
            continue;
        Vector3f p(particles.position[0][i], particles.position[1][i], particles.position[2][i]);
        if (worldSpacePoints)
            p = localToWorld.MultiplyPoint3(p);
        if (h.count[i] > 0)
        {
            // This reference into the storage must not outlive the block, since the Resize below
            // may move the points.
            const Vector4f& newest = h.points[size_t(i * h.pointsPerParticle + h.newest[i])];
            const Vector3f d(p.x - newest.x, p.y - newest.y, p.z - newest.z);
            // Compares squares to save the root: with a minimum of 0.5, a step of 0.4 gives 0.16
            // against 0.25 and is skipped. A particle at rest adds nothing even with a minimum of
            // 0, and a NaN distance is skipped too.
            if (!(SqrMagnitude(d) > minVertexDistance * minVertexDistance))
                continue;
        }
        // pointsPerParticle is the stride of all columns, so one full ring doubles the room of
        // every particle, for example from 8 to 16, up to the cap.
        if (h.count[i] == h.pointsPerParticle && h.pointsPerParticle < kMaxPointsPerParticle)
            h.Resize(std::max<uint64_t>(particles.GetCapacity(), h.columns), int64_t(std::min(h.pointsPerParticle * 2, kMaxPointsPerParticle)));
        // Without any room the modulo below would divide by zero.
        if (h.pointsPerParticle == 0)
            continue;
        if (h.count[i] == h.pointsPerParticle)
        {
            // A full ring at the cap (or one that could not grow) drops its oldest point.
            h.oldest[i] = (h.oldest[i] + 1) % h.pointsPerParticle;
            --h.count[i];
        }
        // Advances first, then writes: in a ring of 4, newest 3 goes on to slot 0. Expiry,
        // dropping and adding all preserve newest = (oldest + count - 1) % pointsPerParticle,
        // which WriteTrailGeometry relies on when it finds points from oldest and count alone.
        h.newest[i] = (h.newest[i] + 1) % h.pointsPerParticle;
        h.points[size_t(i * h.pointsPerParticle + h.newest[i])] = Vector4f(p.x, p.y, p.z, clock);
        ++h.count[i];
    }
}

void TrailModule::CountGeometryVertices(const ParticleSystemParticles& particles)
{
    // Counts the rings as they stand, so it belongs after the Update whose points are to be drawn;
    // points recorded later are not in the total.
    const ParticleTrailHistory& h = particles.trailHistory;
    const size_t count = std::min<size_t>(particles.GetParticleCount(), h.count.size());
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i)
        total += TrailRibbonVertexCount(h.count[i]);
    vertexEstimate = total;
}

// --- the geometry job ---

ParticleTrailJobList* ParticleTrailJobList::Create(uint32_t capacity, uint32_t fenceHandle)
{
    return CreateParticleJobList<ParticleTrailJobList, ParticleTrailGeometryJob>(capacity, fenceHandle);
}

void ParticleTrailJobList::Destroy(ParticleTrailJobList* list)
{
    DestroyParticleJobList(list);
}

uint64_t WriteTrailGeometry(uint8_t* out, uint64_t vertexCount, const ParticleTrailGeometryJob& job)
{
    // Returns the number of vertices written, not bytes. Each early exit gives 0, and
    // GenerateTrailGeometry then clears the whole area.
    if (job.modules.particles == nullptr || job.modules.trail == nullptr)
        return 0;
    const ParticleSystemParticles& P = *job.modules.particles;
    const TrailModule& trail = *job.modules.trail;
    const ParticleTrailHistory& h = P.trailHistory;
    const uint64_t capacity = h.pointsPerParticle;
    const size_t count = std::min<size_t>(P.GetParticleCount(), h.count.size());
    TrailScratch scratch;
    if (capacity == 0 || count == 0 || !scratch.Allocate(capacity))
        return 0;
    const Vector3f& s = job.systemScale;
    // Reduces a scale per axis to one width factor: (1, 1, -8) gives 2. The absolute value keeps a
    // mirrored system from producing NaN.
    const float scaleFactor = std::pow(std::fabs(s.x * s.y * s.z), 0.33333334f);
    const ParticleRenderModules& m = job.modules;
    // A local copy: the vertex stores could alias the job's matrix.
    const Matrix4x4f cameraToWorld = job.cameraToWorld;
    uint8_t* cursor = out;
    uint64_t written = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const uint64_t H = std::min(h.count[i], capacity);
        const uint64_t N = H + 1;
        if (H == 0)
            continue;
        // Two vertices per point plus one repeated at either end: 3 recorded points make N = 4 and
        // 10 vertices. The number is even, so the next ribbon starts with the same winding in the
        // shared strip.
        const uint64_t ribbon = 2 * N + 2;
        // The estimate of the last update bounds the area; a ribbon past it is left out.
        if (written + ribbon > vertexCount)
            break;
        Vector3f* points = scratch.points;
        for (uint64_t k = 0; k < H; ++k)
        {
            // Walks from newest to oldest. With capacity 4, oldest 3 and H = 3, k = 0 reads slot 1
            // and k = 2 reads slot 3.
            const Vector4f& q = h.points[size_t(i * capacity + (h.oldest[i] + H - 1 - k) % capacity)];
            points[k + 1] = Vector3f(q.x, q.y, q.z);
        }
        points[0] = Vector3f(P.position[0][i], P.position[1][i], P.position[2][i]);
        // Past the end of its life the particle's position is replaced by the newest recorded
        // point, so the head adds no length. points[1] is filled because H is at least 1 here.
        if (job.worldSpacePoints)
            points[0] = P.agePercent[i] > 100.0f ? points[1] : job.localToWorld.MultiplyPoint3(points[0]);

        ParticleSnapshot snapshot;
        P.CopyToSnapshots(&snapshot, 1, i);
        const float widthFactor = WidthFactor(job, P, snapshot);
        // White as first argument of Tint returns the second unchanged, so without inheritColor
        // the trail colour stands alone.
        ColorRGBA32 particleColor(255, 255, 255, 255);
        if (job.inheritColor)
        {
            particleColor = snapshot.color;
            if (m.color != nullptr && m.color->enabled)
                m.color->UpdateSingle(snapshot, particleColor);
            if (m.colorBySpeed != nullptr && m.colorBySpeed->enabled)
                m.colorBySpeed->UpdateSingle(snapshot, particleColor);
        }
        // From 0 at birth to 1 at death: a start lifetime of 4 with 1 remaining gives 0.75. The
        // test avoids a division by zero.
        const float age = snapshot.startLifetime != 0.0f ? (snapshot.startLifetime - snapshot.remainingLifetime) / snapshot.startLifetime : 0.0f;
        const uint32_t seed = snapshot.randomSeed;
        const ColorRGBA32 base = Tint(particleColor, trail.colorOverLifetime.Evaluate(age, RandomFromSeed(seed + kLifeColorKey)));

        scratch.buffers.pointCount = N;
        Vector4f total;
        // Fills the scratch buffers for this ribbon, overwriting those of the last one; T is the
        // length that distance is measured against.
        const float T = PrepareTrailPoints(scratch.buffers, total, job.pointsToCamera, points).x;
        // Half, because the vertices lie on both sides of the centre line: a width of 2 moves them
        // by 1 each way.
        const float hs = 0.5f * scaleFactor * widthFactor;
        // Drawn once per ribbon, so all its points share one choice of width and of colour and the
        // trail does not flicker along its length.
        const float widthRandom = RandomFromSeed(seed + kWidthKey);
        const float colorRandom = RandomFromSeed(seed + kTrailColorKey);
        // Tiling lets u run to the ribbon's length, otherwise to 1: halfway along a trail of
        // length 6, u is 3 or 0.5.
        const float us = trail.textureMode == kTrailTextureTile ? T : 1.0f;
        const float invT = 1.0f / T;
        // Constant colour and width along the trail are evaluated once.
        const bool constantColor = trail.colorOverTrail.minMaxState == kMinMaxGradientColor;
        const bool constantWidth = trail.widthOverTrail.minMaxState == kMinMaxCurveConstant;
        const uint32_t ribbonColor = constantColor ? PackColor(Tint(trail.colorOverTrail.Evaluate(0.0f, colorRandom), base)) : 0u;
        const float ribbonWidth = constantWidth ? hs * trail.widthOverTrail.Evaluate(0.0f, widthRandom) : 0.0f;
        float distance = 0.0f;
        for (uint64_t j = 0; j < N; ++j)
        {
            distance += scratch.buffers.segmentLengths[j];
            // Rounding in the running sum can push the last point slightly past 1, hence the
            // clamp.
            const float t = std::clamp(distance * invT, 0.0f, 1.0f);
            const uint32_t color = constantColor ? ribbonColor : PackColor(Tint(trail.colorOverTrail.Evaluate(t, colorRandom), base));
            const float halfWidth = constantWidth ? ribbonWidth : hs * trail.widthOverTrail.Evaluate(t, widthRandom);
            const float u = t * us;
            const Vector4f& q = scratch.buffers.positions[j];
            if (j > 0 && j + 1 < N)
            {
                // Corner offsets start at the second point, hence j - 1. The edge ending in 1.0
                // subtracts the offset here but adds the normal at the ends; changing the sign in
                // one branch alone would cross the ribbon's edges.
                const Vector2f& J = scratch.buffers.cornerOffsets[j - 1];
                WriteTrailVertex(cursor, cameraToWorld, Vector4f(q.x - halfWidth * J.x, q.y - halfWidth * J.y, q.z, q.w), color, u, 1.0f);
                WriteTrailVertex(cursor, cameraToWorld, Vector4f(q.x + halfWidth * J.x, q.y + halfWidth * J.y, q.z, q.w), color, u, 0.0f);
            }
            else
            {
                // The first point borrows entry 1 and the last takes entry N - 1. N is at least 2,
                // so both exist.
                const Vector2f& S = scratch.buffers.normals[std::min(j + 1, N - 1)];
                const Vector4f plus(q.x + halfWidth * S.x, q.y + halfWidth * S.y, q.z, q.w);
                const Vector4f minus(q.x - halfWidth * S.x, q.y - halfWidth * S.y, q.z, q.w);
                WriteTrailVertex(cursor, cameraToWorld, plus, color, u, 1.0f);
                // This vertex and the last one are doubled so that the jump to a neighbouring
                // ribbon consists of zero-area triangles.
                if (j == 0)
                    WriteTrailVertex(cursor, cameraToWorld, plus, color, u, 1.0f);
                WriteTrailVertex(cursor, cameraToWorld, minus, color, u, 0.0f);
                if (j + 1 == N)
                    WriteTrailVertex(cursor, cameraToWorld, minus, color, u, 0.0f);
            }
        }
        // Matches the loop: 2 vertices for each of the N - 2 inner points and 3 at either end.
        written += ribbon;
    }
    return written;
}

void GenerateTrailGeometry(void* jobList, unsigned index)
{
    ParticleTrailJobList* list = static_cast<ParticleTrailJobList*>(static_cast<DynamicGeometryJobData*>(jobList)->payload);
    const DynamicGeometryJobEntry& entry = list->entries[index];
    ParticleTrailGeometryJob& job = list->jobs[index];
    // An entry without memory or with another stride is left unwritten, but its module references
    // are still released below.
    if (entry.vertexData != nullptr && entry.stride == sizeof(TrailVertex))
    {
        uint8_t* out = static_cast<uint8_t*>(entry.vertexData);
        const uint64_t written = WriteTrailGeometry(out, entry.vertexCount, job);
        // Vertices the ribbons did not take (or a failed scratch block) repeat
        // nothing visible: zero-area triangles at the origin.
        if (written < entry.vertexCount)
            std::memset(out + written * sizeof(TrailVertex), 0, size_t((entry.vertexCount - written) * sizeof(TrailVertex)));
    }
    // The job gives up its references as soon as it is done; emptying modules tells
    // ReleaseTrailJobList not to release them again.
    if (job.modules.particles != nullptr)
    {
        ReleaseParticleRenderModules(job.modules);
        job.modules = ParticleRenderModules();
    }
}

void ReleaseTrailJobList(void* jobList)
{
    ParticleTrailJobList* list = static_cast<ParticleTrailJobList*>(static_cast<DynamicGeometryJobData*>(jobList)->payload);
    // Picks up the references of jobs that did not run. The list must outlive this loop, and no
    // geometry job may still be using it when it is destroyed.
    for (uint32_t i = 0; i < list->count; ++i)
        if (list->jobs[i].modules.particles != nullptr)
        {
            ReleaseParticleRenderModules(list->jobs[i].modules);
            list->jobs[i].modules = ParticleRenderModules();
        }
    ParticleTrailJobList::Destroy(list);
}
