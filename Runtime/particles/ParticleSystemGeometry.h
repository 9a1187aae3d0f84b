#pragma once
// The geometry of one particle system for one camera, made on a job worker:
// the per-frame render values (colour, size, sheet frame, depth order), the
// billboard vertex writers, the shared quad index list and the release of
// the references the record holds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Matrix3x3.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/particles/ParticleSystem.h"

// Vertex streams a particle vertex may carry, in bit order.
enum ParticleVertexStream : uint32_t
{
    kParticleStreamPosition = 0x1,
    kParticleStreamNormal = 0x2,
    kParticleStreamTangent = 0x4,
    kParticleStreamColor = 0x8,
    kParticleStreamUV = 0x10,
    kParticleStreamUV2Blend = 0x20,
    kParticleStreamCenter = 0x40,
    kParticleStreamSize = 0x80,
    kParticleStreamRotation = 0x100,
    kParticleStreamVelocity = 0x200,
    kParticleStreamLifetime = 0x400,
    kParticleStreamCustom1 = 0x800,
    kParticleStreamCustom2 = 0x1000,
    kParticleStreamRandom = 0x2000,
    kParticleStreamAll = 0x3FFF,
};

// Billboard quads of one range: 16-bit indices reach 65536 vertices.
constexpr uint32_t kMaxParticleQuadsPerRange = 16384;

// One preparation's particle geometry of one kind (billboard vertices, mesh
// vertices, mesh indices or trail vertices) stays within 1 GiB: the largest
// device buffer that growing by doubling reaches without passing what a GL
// buffer may hold, and many times what a drawn system needs.
constexpr uint64_t kMaxParticleGeometryBytes = uint64_t(1) << 30;

// Places bytes more of a list whose records start on stride multiples:
// offset gets where they start and used grows past them. False, with both
// unchanged, when the list would pass kMaxParticleGeometryBytes.
bool PlaceParticleGeometry(uint32_t& used, uint64_t stride, uint64_t bytes, uint32_t& offset);

// Bytes a vertex with these streams takes.
uint32_t GetParticleVertexStride(uint32_t streams);

// {particle index, key compared as an unsigned word}.
struct ParticleSortEntry
{
    int32_t index;
    uint32_t key;
};

// The per-frame values of the drawn particles, padded to whole groups of four.
struct ParticleRenderValues
{
    ColorRGBA32* color = nullptr;
    float* sizeX = nullptr;
    float* sizeY = nullptr;
    float* sizeZ = nullptr;
    float* frame = nullptr;
    ParticleSortEntry* sort = nullptr;
    void* block = nullptr;

    // False (nothing allocated, every pointer null) when the block cannot be
    // had; 0 particles allocate nothing and succeed.
    bool Allocate(size_t particleCount, bool wantFrames, bool has3DSize, bool sorted);
    void Free();
};
// Tests: the next allocations of render values fail.
void SetParticleRenderValuesAllocationFailsForTests(bool fails);

// The renderer's settings as a job reads them.
struct ParticleRendererSettings
{
    uint16_t renderMode = 0;
    uint16_t sortMode = 0;
    float minParticleSize = 0.0f;
    float maxParticleSize = 0.5f;
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    float sortingFudge = 0.0f;
    float normalDirection = 1.0f;
    int32_t renderAlignment = 0;
    Vector3f pivot{0, 0, 0};
    bool useCustomVertexStreams = false;
    int32_t vertexStreamMask = 27;
    uint32_t streamFlags = 27;
    uint16_t vertexStride = 36;
    uint16_t uvChannelCount = 1;
};

enum ParticleGeometryFlags : uint32_t
{
    kParticleGeometryTilesXMask = 0xFFFu,
    kParticleGeometryTilesYShift = 12,
    kParticleGeometryUVMaskShift = 24,
    kParticleGeometryHasFrames = 1u << 28,
    kParticleGeometryHasFlip = 1u << 29,
    kParticleGeometrySharedRotation = 1u << 30,
    kParticleGeometryNonWorldSimulation = 1u << 31,
};

class SharedMeshData;

// Mesh particles: chunks of at most 65534 vertices keep every index within
// 16 bits, and at most eight chunks are drawn per system.
constexpr int kMaxParticleMeshChunks = 8;
constexpr uint32_t kParticleMeshChunkVertices = 65535;
constexpr uint64_t kParticleMeshVertexLimit = uint64_t(kMaxParticleMeshChunks) * kParticleMeshChunkVertices;

// One mesh of a mesh-mode system: its triangle indices and its shared data,
// one reference of which the record holds.
struct ParticleMeshEntry
{
    int32_t indexCount = 0;
    const uint16_t* indices = nullptr;
    SharedMeshData* data = nullptr;
    // The record's own copy of a strip mesh's triangle list (label
    // Particles), which outlives the renderer that converted it.
    uint16_t* ownedIndices = nullptr;
};

// The meshes of a mesh-mode record and where its chunks end: the particle
// index, vertex total and index total at the end of each chunk.
struct ParticleMeshGeometry
{
    uint16_t meshCount = 0;
    uint16_t chunkCount = 0;
    int32_t largestVertexCount = 0;
    int32_t chunkParticleEnd[kMaxParticleMeshChunks] = {};
    int32_t chunkVertexEnd[kMaxParticleMeshChunks] = {};
    int32_t chunkIndexEnd[kMaxParticleMeshChunks] = {};
    ParticleMeshEntry meshes[4];

    // Gives back the mesh references (label VertexData) and forgets the meshes.
    void ReleaseMeshes();
};

// The mesh a particle of this seed draws as, of count meshes; the same in
// every frame.
int ChooseParticleMesh(uint32_t randomSeed, int count);

// One system's geometry for one camera.
struct ParticleSystemGeometryJob
{
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    Matrix4x4f localToWorld = Matrix4x4f::identity;
    Matrix4x4f localToCamera = Matrix4x4f::identity;
    Matrix4x4f systemRotation = Matrix4x4f::identity;
    Vector3f cameraVelocity{0, 0, 0};
    uint32_t packedFlags = 1u | (1u << kParticleGeometryTilesYShift);
    float viewDepthRow[4] = {0, 0, 0, 0};
    float minSizePerDepth = 0.0f;
    float maxSizePerDepth = 0.0f;
    float minSizeConstant = 0.0f;
    float maxSizeConstant = -1.0f;
    float frameCount = 1.0f;
    float invTilesX = 1.0f;
    float invTilesY = 1.0f;
    Vector3f axisA{-1, 0, 0};
    Vector3f axisB{0, 0, 1};
    float normalBendCos = 0.0f;
    Vector3f normalBendVector{0, 0, 0};
    Vector3f systemScale{1, 1, 1};
    ParticleRendererSettings settings;
    // Mesh mode only: the meshes and chunk ends.
    ParticleMeshGeometry meshGeometry;
    // The particle data (one reference of this record) and its modules.
    ParticleRenderModules modules;
};

// One block (TempJobAlloc): the list header, the entries, then the records.
template<class List, class Job>
List* CreateParticleJobList(uint32_t capacity, uint32_t fenceHandle)
{
    const size_t headerBytes = (sizeof(List) + 15) / 16 * 16;
    const size_t entryBytes = (sizeof(DynamicGeometryJobEntry) * capacity + 15) / 16 * 16;
    const size_t bytes = headerBytes + entryBytes + sizeof(Job) * capacity;
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(bytes, 16, kMemTempJobAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (block == nullptr)
        return nullptr;
    List* list = new (block) List();
    list->entries = reinterpret_cast<DynamicGeometryJobEntry*>(block + headerBytes);
    list->jobs = reinterpret_cast<Job*>(block + headerBytes + entryBytes);
    for (uint32_t i = 0; i < capacity; ++i)
    {
        new (&list->entries[i]) DynamicGeometryJobEntry();
        new (&list->jobs[i]) Job();
    }
    list->capacity = capacity;
    list->header.entries = list->entries;
    list->header.payload = list;
    list->header.handle = fenceHandle;
    return list;
}

template<class List>
void DestroyParticleJobList(List* list)
{
    if (list == nullptr)
        return;
    for (uint32_t i = 0; i < list->capacity; ++i)
        std::destroy_at(&list->jobs[i]);
    list->~List();
    NORVA_FREE(kMemTempJobAlloc, list);
}

// One block: the device's header, the entries, then the records.
struct ParticleGeometryJobList
{
    DynamicGeometryJobData header;
    DynamicGeometryJobEntry* entries = nullptr;
    ParticleSystemGeometryJob* jobs = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;

    static ParticleGeometryJobList* Create(uint32_t capacity, uint32_t fenceHandle);
    static void Destroy(ParticleGeometryJobList* list);
};

// sin a and cos a from one polynomial, within a few 1e-6 of the library's.
void FastSinCos(float a, float& s, float& c);

// Depth or age order of the particles, padded to a multiple of four; modes
// other than 1 to 3 leave the entries in array order.
void SortParticles(const Matrix4x4f& localToCamera, const Matrix4x4f& cameraToLocal, const ParticleSystemParticles& particles, int sortMode,
                   ParticleSortEntry* entries);
// The order the geometry job writes a record's particles in: its sort
// mode's order for the camera of localToCamera. Preparation counts mesh
// chunks in the same order, so the draw ranges match what the job wrote.
void SortParticlesForCamera(const Matrix4x4f& localToCamera, const ParticleSystemParticles& particles, int sortMode, ParticleSortEntry* entries);

// Per-system set-up the writers read: camera velocity in camera space, sort,
// render values, tiles, axes, flags, normal bend and the shared rotation.
void PrepareParticleRenderValues(ParticleSystemGeometryJob& job, ParticleRenderValues& values);

// Four vertices per particle (the count rounded up to four) into out.
void WriteBillboardParticleVertices(uint8_t* out, const ParticleSystemGeometryJob& job, const ParticleRenderValues& values);
void WriteCentredBillboardParticleVertices(uint8_t* out, const ParticleSystemGeometryJob& job, const ParticleRenderValues& values);

// Mesh mode: one copy of the chosen mesh per particle into out and the
// mesh indices, rebased per chunk, into indices.
void WriteMeshParticleGeometry(uint8_t* out, uint16_t* indices, const ParticleSystemGeometryJob& job, const ParticleRenderValues& values);
// Bytes the mesh writers store per vertex for these settings.
uint32_t GetMeshParticleVertexStride(const ParticleRendererSettings& settings);
// The mesh writers: the vertices of one mesh for particle i at out, which
// moves past them. M places the mesh, N is the rotation alone, o the pivot
// offset; animated remaps the UV channels of the sheet's mask.
void WriteMeshParticleVertices(const ParticleMeshEntry& mesh, size_t i, const ParticleSystemGeometryJob& job, const ParticleRenderValues* values,
                               ColorRGBA32 color, const Matrix4x4f& M, const Matrix3x3f& N, const Vector3f& o, uint8_t*& out);

// The ribbons of one system's trails for one camera.
struct ParticleTrailGeometryJob
{
    ParticleRenderModules modules;
    Matrix4x4f pointsToCamera = Matrix4x4f::identity;
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    Matrix4x4f localToWorld = Matrix4x4f::identity;
    Vector3f systemScale{1, 1, 1};
    bool sizeAffectsWidth = true;
    bool inheritColor = true;
    bool meshMode = false;
    bool worldSpacePoints = false;
};

struct ParticleTrailJobList
{
    DynamicGeometryJobData header;
    DynamicGeometryJobEntry* entries = nullptr;
    ParticleTrailGeometryJob* jobs = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;

    static ParticleTrailJobList* Create(uint32_t capacity, uint32_t fenceHandle);
    static void Destroy(ParticleTrailJobList* list);
};

// Vertices of a particle's ribbon with this many history points (none: 0).
inline uint64_t TrailRibbonVertexCount(uint64_t historyPoints)
{
    return historyPoints == 0 ? 0 : 2 * (historyPoints + 1) + 2;
}

// The ribbons of one record into out, which holds vertexCount 24-byte
// vertices; returns the vertices written.
uint64_t WriteTrailGeometry(uint8_t* out, uint64_t vertexCount, const ParticleTrailGeometryJob& job);
void GenerateTrailGeometry(void* jobList, unsigned index);
void ReleaseTrailJobList(void* jobList);
// Tests: the next temporary blocks of the mesh and trail jobs fail.
void SetParticleJobScratchFailsForTests(bool fails);
bool ParticleJobScratchFailsForTests();

// The job function and the release function of a particle job list.
void GenerateParticleGeometry(void* jobList, unsigned index);
void ReleaseGeometryJobList(void* jobList);
