// Mesh particles and trails: the chunk table of render preparation, the
// mesh vertex writers, the mesh draw per chunk, the trail rings of the
// trail module and the ribbons of the trail geometry job.
#include "Tests/Runtime/particles/ParticleRenderingFixture.h"

#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/meshes/renderers/TrailGeometry.h"
#include "Runtime/particles/modules/ShapeModule.h"
#include "Runtime/particles/modules/TrailModule.h"
#include "Runtime/particles/modules/UVModule.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Tests/common/LogCapture.h"

#include <algorithm>

namespace
{
// Checks how particles become mesh copies and ribbons, and how emission starts particles on a
// mesh. The fixture builds mesh-mode or trail systems. MeshJob and TrailJobOver then fill the
// records that preparation would make, so a test can run a geometry job on plain vectors and read
// the bytes. Other tests go through BuildGeometryJobs and a recording device, or emit from a mesh
// shape and compare positions. References run through all of it: a record holds the particles and
// meshes until its job gives them back, and many tests end by counting them.
class ParticleMeshTrails : public ParticleRendering
{
protected:
    // A mesh-mode system of n particles drawing mesh (and mesh2 when given).
    ParticleSystem& MakeMeshSystem(size_t n, Mesh* mesh, Mesh* mesh2 = nullptr)
    {
        ParticleSystem& system = MakeSystem(n);
        ParticleSystemRenderer& renderer = RendererOf(system);
        renderer.m_RenderMode = kParticleRenderMesh;
        renderer.m_Mesh[0] = mesh;
        renderer.m_Mesh[1] = mesh2;
        // The fields were set directly, so the awake call is what makes the renderer pick up its
        // mode and meshes. Without it the used mesh list would not match them.
        renderer.AwakeAfterLoad(0);
        return system;
    }
    // Trails on, rings of the given capacity, nothing recorded yet.
    ParticleSystem& MakeTrailSystem(size_t n, int64_t capacity = 4)
    {
        ParticleSystem& system = MakeSystem(n);
        system.GetTrailModule().enabled = true;
        ParticleSystemParticles& p = system.GetParticles();
        p.usesTrails = true;
        // The history gets a ring for every slot the particles may grow into, not just for those
        // alive now. Ring i starts at i times the capacity per particle.
        p.trailHistory.Resize(std::max<size_t>(p.GetCapacity(), n), capacity);
        // An inverse of 0.25 means a start lifetime of 4 seconds, which the expiry test turns into
        // times.
        for (size_t i = 0; i < n; ++i)
            p.invStartLifetime[i] = 0.25f;
        return system;
    }
};

// A record for a mesh-mode system, with areas as preparation sizes them.
struct MeshJob
{
    // The order matters: the vertex format is updated before it is read, the chunks are laid out
    // before the areas are sized, and the vectors are sized before their addresses are stored. The
    // vectors must not grow afterwards, since the entry keeps raw pointers into them.
    MeshJob(ParticleSystem& system, ParticleSystemRenderer& renderer, uint16_t sortMode = 0)
    {
        list = ParticleGeometryJobList::Create(1, 0);
        ParticleSystemGeometryJob& job = list->jobs[0];
        job.modules = system.GetRenderModules();
        // The record reads the particles under its own reference, so the system may be destroyed
        // before Run.
        job.modules.particles->AddReference();
        job.maxSizeConstant = -1.0f;
        renderer.UpdateVertexFormat();
        job.settings.renderMode = kParticleRenderMesh;
        job.settings.streamFlags = renderer.GetStreamFlags();
        job.settings.vertexStride = renderer.GetVertexStride();
        job.settings.uvChannelCount = renderer.GetUVChannelCount();
        job.settings.sortMode = sortMode;
        job.localToCamera = LookAlongZ();
        // Sort mode and camera matrix are those the job itself will use. Chunk limits depend on
        // the drawing order, so a different order here would put particles into the wrong chunk.
        renderer.FillMeshGeometry(job.meshGeometry, system.GetParticles(), sortMode, job.localToCamera);
        const ParticleMeshGeometry& g = job.meshGeometry;
        DynamicGeometryJobEntry& entry = list->entries[0];
        // Chunk ends are running totals, so the end of the last chunk is the size of the whole
        // area.
        entry.vertexCount = uint32_t(g.chunkVertexEnd[g.chunkCount - 1]);
        entry.indexCount = uint32_t(g.chunkIndexEnd[g.chunkCount - 1]);
        entry.stride = job.settings.vertexStride;
        // The filler makes bytes the job failed to write stand out from real zeros.
        vertices.assign(size_t(entry.vertexCount) * entry.stride, 0xEE);
        indices.assign(entry.indexCount, 0xEEEE);
        entry.vertexData = vertices.data();
        entry.indexData = indices.data();
        list->count = 1;
    }
    ~MeshJob() { ReleaseGeometryJobList(&list->header); }
    void Run() { GenerateParticleGeometry(&list->header, 0); }
    Vector3f Position(size_t vertex) const
    {
        Vector3f v;
        // The position is the first 12 bytes of a vertex. It is copied out because the byte buffer
        // promises no alignment for the type.
        std::memcpy(&v, vertices.data() + vertex * list->entries[0].stride, 12);
        return v;
    }

    ParticleGeometryJobList* list;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
};

// The u and v of ribbon vertex k.
std::pair<float, float> TrailUV(const std::vector<uint8_t>& out, size_t k)
{
    TrailVertex v;
    std::memcpy(&v, out.data() + k * sizeof(TrailVertex), sizeof(TrailVertex));
    return {v.u, v.v};
}

// Fills in a record without taking a reference on the particles. A test that hands it to
// GenerateTrailGeometry must add one first, because that job gives one back. Direct calls of
// WriteTrailGeometry need none.
ParticleTrailGeometryJob TrailJobOver(ParticleSystem& system)
{
    ParticleTrailGeometryJob job;
    job.modules = system.GetRenderModules();
    job.pointsToCamera = LookAlongZ();
    // Both directions are needed and must agree, so the second is derived from the first rather
    // than written out.
    Matrix4x4f::InvertAffine(job.pointsToCamera, job.cameraToWorld);
    job.sizeAffectsWidth = false;
    return job;
}

// Records point p of particle i through the module at the given clock step.
void Record(TrailModule& trail, ParticleSystemParticles& p, size_t i, const Vector3f& at, float dt)
{
    p.position[0][i] = at.x;
    p.position[1][i] = at.y;
    p.position[2][i] = at.z;
    // The module records from the current particle position, so that is written first. The time
    // step moves the module's clock on, which is what ages the points already stored.
    trail.Update(p, Matrix4x4f::identity, false, i, dt);
}
} // namespace

// --- mesh particles ---

TEST_F(ParticleMeshTrails, ChunksHoldAtMost65534VerticesAndEightChunksPerSystem)
{
    // A chunk takes whole particles up to 65534 vertices. With 3000 per mesh, 21 particles use
    // 63000 and a 22nd would need 66000, so it opens a second chunk. Eight chunks of 21 hold 168
    // particles, which leaves 7 of 175 undrawn, and the warning then gives the full demand of
    // 525000.
    const struct
    {
        uint32_t meshVertices;
        size_t particles;
        int chunks;
        // The ends are cumulative. For a mesh of 65535 vertices even one particle is over the
        // chunk size, so chunk 0 closes with none and the other seven take one each. Nine meshes
        // of 40000 need only 360000 vertices, below the limit, but no two share a chunk. In both
        // rows the total does not exceed the limit, so the warning shows the limit plus one.
        int32_t firstChunkEnd;
        int32_t lastVertexEnd;
        const char* warning;
    } cases[] = {
        {3000, 21, 1, 21, 63000, nullptr},
        {3000, 22, 2, 21, 66000, nullptr},
        {3000, 175, 8, 21, 168 * 3000, "(525000 exceeds limit of 524280)"},
        // The first chunk stays empty and only seven particles fit.
        {65535, 8, 8, 0, 7 * 65535, "(524281 exceeds limit of 524280)"},
        // Every particle a chunk of its own: eight are drawn.
        {40000, 9, 8, 1, 8 * 40000, "(524281 exceeds limit of 524280)"},
    };
    for (const auto& c : cases)
    {
        ScopedMesh mesh;
        FillMesh(*mesh, c.meshVertices, {0, 1, 2});
        ParticleSystem& system = MakeMeshSystem(c.particles, mesh.get());
        LogCapture log;
        ParticleMeshGeometry geometry;
        RendererOf(system).FillMeshGeometry(geometry, system.GetParticles());
        // The next frame's preparation asks again: the line is said once.
        RendererOf(system).FillMeshGeometry(geometry, system.GetParticles());
        EXPECT_EQ(1, geometry.meshCount);
        EXPECT_EQ(c.chunks, geometry.chunkCount) << c.particles;
        EXPECT_EQ(c.firstChunkEnd, geometry.chunkParticleEnd[0]) << c.particles;
        EXPECT_EQ(c.lastVertexEnd, geometry.chunkVertexEnd[geometry.chunkCount - 1]) << c.particles;
        if (c.warning != nullptr)
        {
            ASSERT_EQ(1u, log.Messages().size());
            EXPECT_EQ(std::string("Mesh particle system has too many vertices - some particles will be ignored ") + c.warning, log.Messages()[0].message);
        }
        else
            EXPECT_TRUE(log.Messages().empty());
        // Filling the same record twice must not leave a second reference: the count is the mesh's
        // own plus the record's one.
        EXPECT_EQ(2, mesh->GetSharedData().GetRefCount()) << "one reference for the record";
        geometry.ReleaseMeshes();
        EXPECT_EQ(1, mesh->GetSharedData().GetRefCount());
    }
}

// Sorted particles of a large and a small mesh: preparation's chunks follow
// the job's order, so every index lies within its chunk's draw range.
TEST_F(ParticleMeshTrails, SortedMeshesOfUnequalSizesIndexWithinTheirChunks)
{
    ScopedMesh large, small;
    // The index lists reach the last vertex of each mesh, 8999 and 59, so an index counted from
    // the wrong chunk start would leave its draw range.
    FillMesh(*large, 9000, {0, 4500, 8999});
    FillMesh(*small, 60, {0, 30, 59});
    for (uint16_t sortMode : {uint16_t(0), uint16_t(1), uint16_t(2)})
    {
        ParticleSystem& system = MakeMeshSystem(60, large.get(), small.get());
        ParticleSystemParticles& p = system.GetParticles();
        // Distinct ages, all below 100, keep every particle alive and give an age-based sort an
        // order to work with.
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
            p.agePercent[i] = float(i);
        MeshJob job(system, RendererOf(system), sortMode);
        const ParticleMeshGeometry& g = job.list->jobs[0].meshGeometry;
        ASSERT_GT(g.chunkCount, 1) << "the case needs several chunks";
        int32_t vertexStart = 0, indexStart = 0, total = 0;
        for (int c = 0; c < g.chunkCount; ++c)
        {
            // The differences between neighbouring ends give the particles per chunk. Their sum of
            // 60 shows that none was dropped or counted twice.
            total += g.chunkParticleEnd[c] - (c > 0 ? g.chunkParticleEnd[c - 1] : 0);
            EXPECT_LT(g.chunkVertexEnd[c] - vertexStart, 65535) << "chunk " << c;
            vertexStart = g.chunkVertexEnd[c];
        }
        EXPECT_EQ(60, total);
        job.Run();
        // The first loop has moved the start to the end of the table, so it goes back to zero
        // before the chunks are walked again.
        vertexStart = 0;
        for (int c = 0; c < g.chunkCount; ++c)
        {
            const int32_t range = g.chunkVertexEnd[c] - vertexStart;
            // Indices count from the first vertex of their chunk, not of the buffer, so each must
            // be below that chunk's own vertex count. This also keeps them within 16 bits.
            for (int32_t k = indexStart; k < g.chunkIndexEnd[c]; ++k)
                ASSERT_LT(int32_t(job.indices[size_t(k)]), range) << "sort " << sortMode << ", chunk " << c << ", index " << k;
            vertexStart = g.chunkVertexEnd[c];
            indexStart = g.chunkIndexEnd[c];
        }
        // The last written vertex is a particle's, not the padding's.
        EXPECT_NE(Vector3f(0, 0, 0), job.Position(size_t(g.chunkVertexEnd[g.chunkCount - 1] - 1))) << "sort " << sortMode;
    }
}

// The used meshes follow their meshes' messages: a changed strip is converted
// again, and a deleted first mesh leaves its slot empty, so nothing draws
// rather than every particle as the second mesh.
TEST_F(ParticleMeshTrails, UsedMeshesFollowTheirMeshesChangesAndDeletion)
{
    ScopedMesh second;
    FillMesh(*second, 4, {0, 1, 2});
    // Destroyed by the test itself, not at the end of the scope.
    Mesh* first = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateOnMainThread));
    first->Reset();
    first->AwakeAfterLoad(4);
    FillMesh(*first, 3, {0, 1, 2});
    ParticleSystem& system = MakeMeshSystem(6, first, second.get());
    ParticleSystemRenderer& renderer = RendererOf(system);
    ASSERT_EQ(first, renderer.GetUsedMesh(0));
    ASSERT_EQ(second.get(), renderer.GetUsedMesh(1));

    const uint32_t strip[4] = {0, 1, 2, 3};
    // A strip of four indices makes two triangles, hence six list entries. The renderer is not
    // told directly: the mesh's own change message has to reach it.
    second->SetIndices(strip, 4, 0, kPrimitiveTriangleStrip, 0);
    EXPECT_EQ(6u, renderer.GetMeshTriangleList(1).size()) << "the changed strip converted to two triangles";

    // From here on the pointer is dangling, so the test asks only the renderer about slot 0.
    DestroyObjectChecked(first);
    EXPECT_EQ(nullptr, renderer.GetUsedMesh(0));
    EXPECT_EQ(second.get(), renderer.GetUsedMesh(1)) << "the other slots keep their places";
    EXPECT_FALSE(renderer.HasUsableFirstMesh());
    ParticleMeshGeometry geometry;
    renderer.FillMeshGeometry(geometry, system.GetParticles());
    EXPECT_EQ(0, geometry.meshCount) << "nothing draws without the first mesh";
    // A record that received no meshes may still be released.
    geometry.ReleaseMeshes();
}

TEST_F(ParticleMeshTrails, TwoMeshesSplitTheParticlesAndKeepThemFrameToFrame)
{
    ScopedMesh a, b;
    // The meshes differ in both vertex and index count, 3 and 3 against 4 and 6, so the totals
    // below reveal how many particles chose each.
    FillMesh(*a, 3, {0, 1, 2});
    FillMesh(*b, 4, {0, 1, 2, 0, 2, 3});
    ParticleSystem& system = MakeMeshSystem(1000, a.get(), b.get());
    const ParticleSystemParticles& p = system.GetParticles();
    size_t second = 0;
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
    {
        // The choice depends only on the particle's seed and the number of meshes. The same seed
        // gives the same mesh on every call, so a particle does not change shape between frames.
        const int mesh = ChooseParticleMesh(p.randomSeed[i], 2);
        EXPECT_EQ(mesh, ChooseParticleMesh(p.randomSeed[i], 2));
        second += size_t(mesh);
    }
    // An even split would be 500. The bounds are loose because the seeds decide the exact number.
    EXPECT_GT(second, 400u);
    EXPECT_LT(second, 600u);
    // Preparation counts with the same choice: 3 or 4 vertices each.
    ParticleMeshGeometry geometry;
    RendererOf(system).FillMeshGeometry(geometry, p);
    // With 500 particles on each mesh this would be 1500 + 2000 = 3500 vertices, and 1500 + 3000 =
    // 4500 indices. Both totals stay far below the chunk size, so everything is in chunk 0.
    EXPECT_EQ(int32_t(3 * (1000 - second) + 4 * second), geometry.chunkVertexEnd[0]);
    EXPECT_EQ(int32_t(3 * (1000 - second) + 6 * second), geometry.chunkIndexEnd[0]);
    geometry.ReleaseMeshes();
}

TEST_F(ParticleMeshTrails, EveryParticleGetsAMeshCopyWithRebasedIndices)
{
    ScopedMesh mesh;
    FillMesh(*mesh, 3, {0, 1, 2});
    ParticleSystem& system = MakeMeshSystem(3, mesh.get());
    ParticleSystemParticles& p = system.GetParticles();
    p.position[0][2] = 10.0f;
    // An age above 100 percent marks the particle as dead while it still has its slot.
    p.agePercent[1] = 100.5f;
    MeshJob job(system, RendererOf(system));
    job.Run();
    // Particle i adds 3 i to each mesh index, so the dead particle in the middle keeps its three
    // indices as well.
    const std::vector<uint16_t> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(expected, job.indices);
    // Mesh vertices (v, v % 2, 0) around each particle.
    ExpectNear(Vector3f(0, 0, 5), job.Position(0), 1e-5f, "particle 0, vertex 0");
    ExpectNear(Vector3f(2, 0, 5), job.Position(2), 1e-5f, "particle 0, vertex 2");
    // Vertex 7 is 2 x 3 + 1, so it belongs to particle 2. Mesh vertex (1, 1, 0) is added to the
    // particle's (10, 0, 7).
    ExpectNear(Vector3f(11, 1, 7), job.Position(7), 1e-5f, "particle 2, vertex 1");
    // The dead particle's vertices are still written, all at one point, so its triangle has no
    // area and the sizes worked out in preparation remain right.
    for (size_t v = 3; v < 6; ++v)
        ExpectNear(Vector3f(0, 0, 6), job.Position(v), 1e-6f, "a dead particle collapses onto its position");
}

TEST_F(ParticleMeshTrails, AStripMeshDrawsAsATriangleListThatOutlivesItsRenderer)
{
    // A strip of two triangles joined by a degenerate one: 0 1 2, (2 1 3
    // flipped), then 2 3 3 is dropped.
    ScopedMesh mesh;
    FillMesh(*mesh, 4, {});
    const uint16_t strip[] = {0, 1, 2, 3, 3};
    ASSERT_TRUE(mesh->SetIndices(strip, 5, 0, kPrimitiveTriangleStrip, Mesh::kIndices16Bit));
    ParticleSystem& system = MakeMeshSystem(2, mesh.get());
    ParticleSystemRenderer& renderer = RendererOf(system);
    // This is a reference to the renderer's own list, not a copy, so the later checks see what
    // each rebuild has done to it.
    const dynamic_array<uint16_t>& list = renderer.GetMeshTriangleList(0);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), std::vector<uint16_t>(list.begin(), list.end()));
    MeshJob job(system, renderer);
    // Six list indices for each of two particles.
    EXPECT_EQ(12, job.list->jobs[0].meshGeometry.chunkIndexEnd[0]);
    // The record keeps its own copy of the list: the renderer's may change
    // (or go) before the job runs.
    const uint16_t reversed[] = {3, 2, 1, 0};
    ASSERT_TRUE(mesh->SetIndices(reversed, 4, 0, kPrimitiveTriangleStrip, Mesh::kIndices16Bit));
    renderer.RebuildMeshList();
    // In the strip 3 2 1 0 the second triangle is 2 1 0 with its first two corners swapped, giving
    // 1 2 0. The swap keeps both triangles facing the same way.
    EXPECT_EQ((std::vector<uint16_t>{3, 2, 1, 1, 2, 0}), std::vector<uint16_t>(list.begin(), list.end()));
    job.Run();
    // The job still writes the old order, with the second particle's copy shifted by the mesh's 4
    // vertices.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}), job.indices);

    // The same mesh turned into a triangle list empties the converted list.
    const uint32_t triangle[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetTriangles(triangle, 3, 0, true));
    renderer.RebuildMeshList();
    // A mesh that is already a triangle list needs no converted copy.
    EXPECT_EQ(0u, list.size());
}

TEST_F(ParticleMeshTrails, SheetFramesRemapTheMeshUVs)
{
    ScopedMesh mesh;
    FillMesh(*mesh, 3, {0, 1, 2});
    const float uvs[6] = {0, 0, 1, 1, 0, 1};
    mesh->SetUVs(0, uvs, 2, 3);
    ParticleSystem& system = MakeMeshSystem(1, mesh.get());
    system.GetUVModule().enabled = true;
    system.GetUVModule().tilesX = 2;
    system.GetUVModule().tilesY = 2;
    MeshJob job(system, RendererOf(system));
    ParticleSystemGeometryJob& record = job.list->jobs[0];
    // The sheet settings are written into the record by hand, so the writer is tested without the
    // preparation that would normally fill them in.
    record.settings.streamFlags = kParticleStreamPosition | kParticleStreamColor | kParticleStreamUV | kParticleStreamUV2Blend;
    record.settings.uvChannelCount = 2;
    // Columns sit in the low bits, rows and the channel mask above them. The mask 3 has the bits
    // of channels 0 and 1, so both are remapped.
    record.packedFlags = 2u | (2u << kParticleGeometryTilesYShift) | (3u << kParticleGeometryUVMaskShift) | kParticleGeometryHasFrames;
    record.frameCount = 4.0f;
    record.invTilesX = record.invTilesY = 0.5f;
    // The frame is a fraction of the sheet: 0.75 of 4 frames is frame 3, the second column of the
    // second row in a 2 x 2 sheet.
    float frame[4] = {0.75f, 0, 0, 0};
    ParticleRenderValues values;
    values.frame = frame;
    std::vector<uint8_t> out(3 * GetMeshParticleVertexStride(record.settings));
    ASSERT_EQ(40u, GetMeshParticleVertexStride(record.settings));
    uint8_t* cursor = out.data();
    WriteMeshParticleVertices(record.meshGeometry.meshes[0], 0, record, &values, ColorRGBA32(255, 255, 255, 255), Matrix4x4f::identity,
                              Matrix3x3f(Matrix4x4f::identity), Vector3f(0, 0, 0), cursor);
    // The writer moves the cursor past what it wrote, so ending exactly at the buffer's end proves
    // three full vertices.
    EXPECT_EQ(out.data() + out.size(), cursor);
    // The second channel is not in the mesh: its (0, 0) maps like the first's.
    const float expected[2][6] = {{0.5f, 0.0f, 0.5f, 0.0f, 0.0f, 3.0f}, {1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 3.0f}};
    for (int v = 0; v < 2; ++v)
    {
        float uv[6];
        // The UV floats follow 12 bytes of position and 4 of colour, so they start at byte 16. Six
        // floats are 24 bytes, which fills the stride of 40.
        std::memcpy(uv, out.data() + v * 40 + 16, 24);
        for (int k = 0; k < 6; ++k)
            EXPECT_FLOAT_EQ(expected[v][k], uv[k]) << "vertex " << v << ", float " << k;
    }
}

TEST_F(ParticleMeshTrails, EveryStreamOfAMeshVertexLandsAtItsOffset)
{
    // Normals, tangents, two UV sets and every custom stream: each vertex
    // is written whole, each stream where the layout puts it.
    ScopedMesh mesh;
    FillMesh(*mesh, 3, {0, 1, 2});
    const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(0, 1, 0), Vector3f(1, 0, 0)};
    // The w values alternate in sign, so a tangent read from the wrong vertex or offset does not
    // pass by accident.
    const Vector4f tangents[3] = {Vector4f(1, 0, 0, -1), Vector4f(0, 1, 0, 1), Vector4f(0, 0, 1, -1)};
    const float uv0[6] = {0.5f, 0.25f, 1, 0, 0, 1}, uv1[6] = {2, 3, 4, 5, 6, 7};
    mesh->SetNormals(normals, 3);
    mesh->SetTangents(tangents, 3);
    mesh->SetUVs(0, uv0, 2, 3);
    mesh->SetUVs(1, uv1, 2, 3);
    ParticleSystem& system = MakeMeshSystem(1, mesh.get());
    MeshJob job(system, RendererOf(system));
    ParticleSystemGeometryJob& record = job.list->jobs[0];
    // The record asks for every stream whatever the renderer chose, so its own vertex and index
    // areas no longer fit. The test writes into a separate buffer instead.
    record.settings.streamFlags = kParticleStreamAll;
    record.settings.uvChannelCount = 2;
    const uint32_t stride = GetMeshParticleVertexStride(record.settings);
    // The terms follow the order of the streams and add up to 176 bytes. Each offset used below is
    // a partial sum of this line.
    ASSERT_EQ(12u + 12u + 4u + 8u + 16u + 16u + 12u + 12u + 12u + 8u + 16u + 16u + 16u + 16u, stride);
    // Eight extra filler bytes behind the last vertex show whether the writer runs over.
    std::vector<uint8_t> out(3 * stride + 8, 0xEE);
    uint8_t* cursor = out.data();
    Matrix4x4f placement;
    placement.SetTranslate(Vector3f(10, 0, 0));
    WriteMeshParticleVertices(record.meshGeometry.meshes[0], 0, record, nullptr, ColorRGBA32(10, 20, 30, 40), placement, Matrix3x3f(Matrix4x4f::identity),
                              Vector3f(0, 0, 0), cursor);
    ASSERT_EQ(out.data() + 3 * stride, cursor);
    EXPECT_EQ(0xEE, out[3 * stride]) << "nothing past the last vertex";
    for (uint32_t v = 0; v < 3; ++v)
    {
        const uint8_t* vertex = out.data() + v * stride;
        float f[4];
        std::memcpy(f, vertex, 12);
        // Mesh vertex v has x = v, and the placement moves it by 10.
        EXPECT_EQ(10.0f + float(v), f[0]) << v;
        std::memcpy(f, vertex + 12, 12);
        EXPECT_EQ(normals[v].z, f[2]) << v;
        EXPECT_EQ(10, vertex[24]);
        std::memcpy(f, vertex + 28, 8);
        EXPECT_EQ(uv0[2 * v], f[0]) << v;
        // The second UV set takes 16 bytes although the mesh supplies two floats per vertex. The
        // other two must be written as zero rather than left as filler.
        std::memcpy(f, vertex + 36, 16);
        EXPECT_EQ(uv1[2 * v + 1], f[1]) << v;
        EXPECT_EQ(0.0f, f[2] + f[3]);
        std::memcpy(f, vertex + 52, 16);
        EXPECT_EQ(10.0f, f[0]) << "the centre";
        EXPECT_EQ(float(v), f[3]) << "the vertex number";
        // The tangent is the last stream, so its place is found from the end of the vertex: 176 -
        // 16 = byte 160.
        std::memcpy(f, vertex + stride - 16, 16);
        EXPECT_EQ(tangents[v].w, f[3]) << v;
        EXPECT_EQ(tangents[v].y, f[1]) << v;
    }
}

TEST_F(ParticleMeshTrails, TheFirstThreeRandomLanesStayOverTheParticlesLife)
{
    ScopedMesh mesh;
    FillMesh(*mesh, 3, {0, 1, 2});
    ParticleSystem& system = MakeMeshSystem(1, mesh.get());
    MeshJob job(system, RendererOf(system));
    ParticleSystemGeometryJob& record = job.list->jobs[0];
    record.settings.streamFlags = kParticleStreamPosition | kParticleStreamRandom;
    record.settings.uvChannelCount = 0;
    ASSERT_EQ(28u, GetMeshParticleVertexStride(record.settings));
    float lanes[2][4];
    for (int pass = 0; pass < 2; ++pass)
    {
        // Only the age changes between the two passes. The seed stays the same, so any lane that
        // differs must depend on the age.
        system.GetParticles().agePercent[0] = pass == 0 ? 10.0f : 60.0f;
        std::vector<uint8_t> out(3 * 28);
        uint8_t* cursor = out.data();
        WriteMeshParticleVertices(record.meshGeometry.meshes[0], 0, record, nullptr, ColorRGBA32(255, 255, 255, 255), Matrix4x4f::identity,
                                  Matrix3x3f(Matrix4x4f::identity), Vector3f(0, 0, 0), cursor);
        // The lanes are read from vertex 2, behind its 12 bytes of position.
        std::memcpy(lanes[pass], out.data() + 2 * 28 + 12, 16);
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(lanes[0][k], lanes[1][k]) << k;
    EXPECT_NE(lanes[0][3], lanes[1][3]) << "the fourth follows the age";
}

TEST_F(ParticleMeshTrails, AMeshWithoutNormalsColoursOrTangentsWritesDefaults)
{
    ScopedMesh mesh;
    FillMesh(*mesh, 3, {0, 1, 2});
    ParticleSystem& system = MakeMeshSystem(1, mesh.get());
    MeshJob job(system, RendererOf(system));
    ParticleSystemGeometryJob& record = job.list->jobs[0];
    // The mesh has neither normals nor UVs, so the renderer's own choice is position and colour
    // alone. The next lines then ask for streams the mesh cannot supply.
    EXPECT_EQ(uint32_t(kParticleStreamPosition | kParticleStreamColor), record.settings.streamFlags) << "the mesh default follows the mesh";
    record.settings.streamFlags = kParticleStreamPosition | kParticleStreamNormal | kParticleStreamColor | kParticleStreamTangent;
    record.settings.uvChannelCount = 1;
    const uint32_t stride = GetMeshParticleVertexStride(record.settings);
    ASSERT_EQ(12u + 12u + 4u + 8u + 16u, stride);
    // The buffer starts as filler, so zeros found later were written and not left over.
    std::vector<uint8_t> out(3 * stride, 0xEE);
    uint8_t* cursor = out.data();
    const ColorRGBA32 colour(10, 20, 30, 40);
    WriteMeshParticleVertices(record.meshGeometry.meshes[0], 0, record, nullptr, colour, Matrix4x4f::identity, Matrix3x3f(Matrix4x4f::identity),
                              Vector3f(0, 0, 0), cursor);
    for (int v = 0; v < 3; ++v)
    {
        const uint8_t* vertex = out.data() + v * stride;
        float normal[3], tangent[4];
        ColorRGBA32 c;
        std::memcpy(normal, vertex + 12, 12);
        std::memcpy(&c, vertex + 24, 4);
        // The tangent begins after position, normal, colour and one UV set: 12 + 12 + 4 + 8 = 36.
        std::memcpy(tangent, vertex + 36, 16);
        EXPECT_EQ(0.0f, normal[0] + normal[1] + normal[2]);
        EXPECT_EQ(0.0f, tangent[0] + tangent[1] + tangent[2] + tangent[3]);
        // Without mesh colours the particle's own colour comes through unchanged.
        EXPECT_EQ(10, c.r);
        EXPECT_EQ(40, c.a);
    }
}

TEST_F(ParticleMeshTrails, MirroredMeshSystemsFlipFrontFacesAndDrawPerChunk)
{
    ScopedMesh mesh;
    FillMesh(*mesh, 3000, {0, 1, 2});
    // Front faces flip when an odd number of axes is negative. One negative axis mirrors the mesh,
    // while two amount to a rotation and leave the winding as it was.
    const struct
    {
        Vector3f scale;
        bool flips;
    } cases[] = {{Vector3f(-1, 1, 1), true}, {Vector3f(-1, -1, 1), false}, {Vector3f(1, 1, 1), false}};
    for (const auto& c : cases)
    {
        ParticleDeviceScope scope;
        // Each case begins a new dynamic geometry frame, so it does not share one with the case
        // before.
        AdvanceDynamicVBOFrame();
        ParticleSystem& system = MakeMeshSystem(30, mesh.get());
        system.GetState().systemScale = c.scale;
        ParticleSystemRenderer& renderer = RendererOf(system);
        BaseRenderer* base = &renderer;
        // The geometry is built before the render node is filled, because the node draws what this
        // call has prepared. The function takes an array of renderers, so a single one is passed
        // by the address of its pointer.
        ParticleSystemRenderer::BuildGeometryJobs(&base, 1, nullptr, LookAlongZ());
        ASSERT_EQ(1u, scope.Device().requests.size()) << "only the mesh list has records";
        // One entry covers all 30 particles, 90000 vertices. The split into chunks shows up only
        // in the draws.
        EXPECT_EQ(30u * 3000u, scope.Device().requests[0].entries[0].vertexCount);
        EXPECT_EQ(30u * 3u, scope.Device().requests[0].entries[0].indexCount);
        RenderNodeQueue queue(kMemTempAlloc);
        RenderNodeRequest request;
        request.renderer = &renderer;
        const int32_t index = renderer.FillRenderNode(queue, request);
        // A negative index would mean that no node was added, and it must not be used to fetch
        // one.
        ASSERT_GE(index, 0);
        const RenderNode& node = queue.GetNode(size_t(index));
        EXPECT_EQ(&DrawMeshParticlesBatch, node.batchDrawCallback);
        // Earlier records are dropped so that the counts below belong to this callback alone.
        scope.Device().draws.clear();
        scope.Device().worldTypes.clear();
        const RenderNodeDrawItem item = {uint32_t(index), 0};
        node.batchDrawCallback(queue.GetNodes(), &item, 1, 0x1F);
        // One chunk holds 21 copies of 3000 vertices, as 65534 / 3000 rounds down to 21. The
        // remaining 9 go into the second draw.
        ASSERT_EQ(2u, scope.Device().draws.size()) << "one draw per chunk: 21 and 9 particles";
        EXPECT_EQ(21u * 3000u, scope.Device().draws[0][0].vertexCount);
        EXPECT_EQ(9u * 3u, scope.Device().draws[1][0].indexCount);
        ASSERT_FALSE(scope.Device().worldTypes.empty());
        EXPECT_EQ(c.flips, (scope.Device().worldTypes[0] & kMirrorScaleBit) != 0) << c.scale.x << " " << c.scale.y;
        // The count is back at the system's own reference, so the job returned the one taken for
        // its record.
        EXPECT_EQ(1, system.GetParticles().referenceCount.load());
        EXPECT_EQ(1, mesh->GetSharedData().GetRefCount()) << "the job gave the mesh back";
    }
}

TEST_F(ParticleMeshTrails, AFailedValuesBlockStillReleasesEveryReference)
{
    ParticleDeviceScope scope;
    ScopedMesh mesh;
    FillMesh(*mesh, 3, {0, 1, 2});
    ParticleSystem& system = MakeMeshSystem(5, mesh.get());
    // The switch affects every later allocation of this block, so it is on for the one build only
    // and is cleared before the first check.
    SetParticleRenderValuesAllocationFailsForTests(true);
    BaseRenderer* base = &RendererOf(system);
    ParticleSystemRenderer::BuildGeometryJobs(&base, 1, nullptr, LookAlongZ());
    SetParticleRenderValuesAllocationFailsForTests(false);
    // The build took references on particles and mesh before the allocation failed. The failing
    // path must return them as the normal one does.
    EXPECT_EQ(1, system.GetParticles().referenceCount.load());
    EXPECT_EQ(1, mesh->GetSharedData().GetRefCount());
}

// --- trails ---

TEST_F(ParticleMeshTrails, RibbonsTakeTwoVerticesPerPointPlusTheJoins)
{
    // The particle's own position joins the stored points, and the first and last vertex are
    // doubled to link ribbons. One point gives 2 x 2 + 2 = 6 vertices and three give 2 x 4 + 2 =
    // 10. Without stored points there is no ribbon at all.
    const struct
    {
        uint64_t points;
        uint64_t vertices;
    } cases[] = {{0, 0}, {1, 6}, {3, 10}};
    for (const auto& c : cases)
    {
        ParticleSystem& system = MakeTrailSystem(1);
        ParticleSystemParticles& p = system.GetParticles();
        ParticleTrailHistory& h = p.trailHistory;
        for (uint64_t k = 0; k < c.points; ++k)
            h.points[size_t(k)] = Vector4f(0, float(k + 1), 5, 0);
        h.count[0] = c.points;
        // The newest index of an empty ring stands on its last slot, 3 of 4, so that stepping
        // forward leads to slot 0. Otherwise it is the last point written.
        h.newest[0] = c.points == 0 ? 3 : c.points - 1;
        system.GetTrailModule().CountGeometryVertices(p);
        EXPECT_EQ(c.vertices, system.GetTrailModule().vertexEstimate);
        // Room for at least one vertex keeps the output pointer usable in the empty case.
        std::vector<uint8_t> out(size_t(std::max<uint64_t>(c.vertices, 1)) * sizeof(TrailVertex));
        // The writer must produce exactly the number estimated, because the estimate sizes the
        // buffer in a real frame.
        EXPECT_EQ(c.vertices, WriteTrailGeometry(out.data(), c.vertices, TrailJobOver(system))) << c.points;
    }
}

TEST_F(ParticleMeshTrails, TileModeRunsUAlongTheLengthAndStretchModeZeroToOne)
{
    const struct
    {
        // The ribbon runs from the particle at x = 0 to its point at x = 3. Tiling carries the
        // length 3 into u, while stretching ends at 1 whatever the length.
        int32_t mode;
        float tailU;
    } cases[] = {{kTrailTextureTile, 3.0f}, {kTrailTextureStretch, 1.0f}};
    for (const auto& c : cases)
    {
        ParticleSystem& system = MakeTrailSystem(1);
        ParticleSystemParticles& p = system.GetParticles();
        system.GetTrailModule().textureMode = c.mode;
        p.trailHistory.points[0] = Vector4f(3, 0, 5, 0);
        p.trailHistory.count[0] = 1;
        p.trailHistory.newest[0] = 0;
        std::vector<uint8_t> out(6 * sizeof(TrailVertex));
        ASSERT_EQ(6u, WriteTrailGeometry(out.data(), 6, TrailJobOver(system)));
        // Head twice on the + side, head on the - side, tail on the + side, tail twice on the - side.
        const float v[6] = {1, 1, 0, 1, 0, 0};
        for (size_t k = 0; k < 6; ++k)
        {
            // The first three vertices belong to the head and the last three to the tail, because
            // each end has two vertices and one duplicate.
            EXPECT_FLOAT_EQ(k < 3 ? 0.0f : c.tailU, TrailUV(out, k).first) << k;
            EXPECT_EQ(v[k], TrailUV(out, k).second) << k;
        }
    }
}

TEST_F(ParticleMeshTrails, PointsExpireAfterTheirShareOfTheStartLifetime)
{
    ParticleSystem& system = MakeTrailSystem(1);
    ParticleSystemParticles& p = system.GetParticles();
    TrailModule& trail = system.GetTrailModule();
    // Half of the 4 second start lifetime lets a point live for 2 seconds.
    trail.lifetime = MakeConstantCurve(0.5f);
    // The clock moves before the point is stored, so the point carries the time 0.1 s.
    Record(trail, p, 0, Vector3f(0, 0, 5), 0.1f);
    ASSERT_EQ(1u, p.trailHistory.count[0]);
    // Dead now: it records nothing more, but its point still expires 2 s on.
    p.agePercent[0] = 100.5f;
    // At 2.05 s the point is 1.95 s old and stays. The position has moved far enough for a new
    // point, but the particle is dead, so the count remains 1.
    Record(trail, p, 0, Vector3f(0, 0, 9), 1.95f);
    EXPECT_EQ(1u, p.trailHistory.count[0]) << "at 2.05 s";
    // At 2.15 s the point is 2.05 s old, past its 2 seconds. Expiry therefore goes on for dead
    // particles, whose ribbons shrink away.
    Record(trail, p, 0, Vector3f(0, 0, 9), 0.1f);
    EXPECT_EQ(0u, p.trailHistory.count[0]) << "at 2.15 s";
}

TEST_F(ParticleMeshTrails, AFullRingDoublesEveryRingOldestFirst)
{
    ParticleSystem& system = MakeTrailSystem(2);
    ParticleSystemParticles& p = system.GetParticles();
    TrailModule& trail = system.GetTrailModule();
    // Points live the full 4 seconds, far longer than the few hundredths this test records, so
    // none expires while the ring grows.
    trail.lifetime = MakeConstantCurve(1.0f);
    trail.minVertexDistance = 0.5f;
    Record(trail, p, 1, Vector3f(7, 0, 0), 0.0f);
    // Standing still records once.
    Record(trail, p, 0, Vector3f(0, 0, 0), 0.01f);
    // A move of 0.1 is less than the minimum distance of 0.5, so no second point is stored.
    Record(trail, p, 0, Vector3f(0, 0, 0.1f), 0.01f);
    ASSERT_EQ(1u, p.trailHistory.count[0]);
    // With the first point these make five, one more than the ring of four can hold.
    for (int k = 1; k < 5; ++k)
        Record(trail, p, 0, Vector3f(float(k), 0, 0), 0.01f);
    const ParticleTrailHistory& h = p.trailHistory;
    EXPECT_EQ(8u, h.pointsPerParticle);
    ASSERT_EQ(5u, h.count[0]);
    // The ring is read from its oldest entry, wrapping at the new size of 8. The points must come
    // out as x = 0 to 4, whatever their slots.
    for (uint64_t k = 0; k < 5; ++k)
        EXPECT_EQ(float(k), h.points[size_t((h.oldest[0] + k) % 8)].x) << k;
    ASSERT_EQ(1u, h.count[1]) << "the other ring keeps its point";
    // All rings lie in one array, so after the growth ring 1 starts at 8 instead of 4. Its point
    // has to move there although its own ring was not full.
    EXPECT_EQ(7.0f, h.points[size_t(8 + h.oldest[1])].x);
}

TEST_F(ParticleMeshTrails, RingsStopGrowingAtTheCap)
{
    const uint64_t cap = TrailModule::kMaxPointsPerParticle;
    ParticleSystem& system = MakeTrailSystem(1, int64_t(cap));
    ParticleSystemParticles& p = system.GetParticles();
    TrailModule& trail = system.GetTrailModule();
    // With no minimum distance every call stores a point.
    trail.minVertexDistance = 0.0f;
    // The loop stores one point more than the cap, with x from 0 to cap. The last overwrites x =
    // 0, so the oldest left is x = 1 and the size stays at the cap.
    for (uint64_t k = 0; k <= cap; ++k)
        Record(trail, p, 0, Vector3f(float(k), 0, 0), 0.0001f);
    const ParticleTrailHistory& h = p.trailHistory;
    EXPECT_EQ(cap, h.pointsPerParticle);
    EXPECT_EQ(cap, h.count[0]);
    EXPECT_EQ(1.0f, h.points[size_t(h.oldest[0])].x) << "the oldest point made room";
    EXPECT_EQ(float(cap), h.points[size_t(h.newest[0])].x);
}

TEST_F(ParticleMeshTrails, ATrailOnlySystemTakesOneReferenceWhichTheTrailJobReturns)
{
    ParticleDeviceScope scope;
    ParticleSystem& system = MakeTrailSystem(2);
    RendererOf(system).m_RenderMode = kParticleRenderNone;
    ParticleSystemParticles& p = system.GetParticles();
    BaseRenderer* base = &RendererOf(system);
    // No points yet: no trail record, no reference.
    system.GetTrailModule().CountGeometryVertices(p);
    ParticleSystemRenderer::BuildGeometryJobs(&base, 1, nullptr, LookAlongZ());
    EXPECT_TRUE(scope.Device().requests.empty());

    p.trailHistory.points[0] = Vector4f(0, 1, 5, 0);
    p.trailHistory.count[0] = 1;
    p.trailHistory.newest[0] = 0;
    system.GetTrailModule().CountGeometryVertices(p);
    AdvanceDynamicVBOFrame();
    ParticleSystemRenderer::BuildGeometryJobs(&base, 1, nullptr, LookAlongZ());
    ASSERT_EQ(1u, scope.Device().requests.size());
    ASSERT_EQ(1u, scope.Device().requests[0].entries.size());
    // One stored point makes a ribbon of 6 vertices.
    EXPECT_EQ(6u, scope.Device().requests[0].entries[0].vertexCount);
    EXPECT_EQ(24u, scope.Device().requests[0].entries[0].stride);
    // The build took a reference for the trail record and the job has returned it, so only the
    // system's own is left.
    EXPECT_EQ(1, p.referenceCount.load());

    // The trails draw with the second material, the particles draw nothing.
    RenderNodeQueue queue(kMemTempAlloc);
    RenderNodeRequest request;
    request.renderer = base;
    const int32_t index = base->FillRenderNode(queue, request);
    ASSERT_GE(index, 0);
    const RenderNode& node = queue.GetNode(size_t(index));
    scope.Device().draws.clear();
    // Both materials of the same node are asked to draw. Item 0 stands for the particles and must
    // add nothing, so the single draw is the trail's.
    const RenderNodeDrawItem items[2] = {{uint32_t(index), 0}, {uint32_t(index), 1}};
    node.batchDrawCallback(queue.GetNodes(), items, 2, 0x1F);
    ASSERT_EQ(1u, scope.Device().draws.size());
    EXPECT_EQ(6u, scope.Device().draws[0][0].vertexCount);
}

// --- mesh emission shapes ---

namespace
{
// A unit cube of 8 corners and 12 triangles.
void FillCube(Mesh& mesh)
{
    std::vector<Vector3f> corners;
    // The bits of k pick the side on x, y and z: k = 5 has bits 1 and 4 set and gives (0.5, -0.5,
    // 0.5).
    for (int k = 0; k < 8; ++k)
        corners.push_back(Vector3f((k & 1) ? 0.5f : -0.5f, (k & 2) ? 0.5f : -0.5f, (k & 4) ? 0.5f : -0.5f));
    mesh.SetVertices(corners.data(), 8);
    // Each group of six indices is one face of two triangles: the two z faces, then the y faces,
    // then the x faces.
    const std::vector<uint32_t> triangles = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    mesh.SetTriangles(triangles.data(), uint32_t(triangles.size()), 0, true);
}

ParticleSystem& UseMeshShape(ParticleSystem& system, Mesh& mesh, int32_t placement)
{
    ShapeModule& shape = system.GetShapeModule();
    shape.enabled = true;
    shape.type = kShapeMesh;
    shape.m_Mesh = &mesh;
    shape.placementMode = placement;
    // Neither direction is mixed with another, so these settings add no randomness to where the
    // particles head.
    shape.randomDirectionAmount = 0.0f;
    shape.sphericalDirectionAmount = 0.0f;
    return system;
}
} // namespace

TEST_F(ParticleMeshTrails, ACubeEmitsFromItsFacesOrOnlyItsCorners)
{
    ScopedMesh cube;
    FillCube(*cube);
    // Placement 0 starts at mesh vertices, placement 2 anywhere on the triangles.
    for (int32_t placement : {0, 2})
    {
        ParticleSystem& system = UseMeshShape(MakeSystem(0), *cube, placement);
        system.Emit(600);
        const ParticleSystemParticles& p = system.GetParticles();
        ASSERT_EQ(600u, p.GetParticleCount());
        bool faces[6] = {};
        size_t corners = 0;
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
        {
            const Vector3f at(p.position[0][i], p.position[1][i], p.position[2][i]);
            float largest = 0.0f;
            int onCorner = 0;
            for (int a = 0; a < 3; ++a)
            {
                largest = std::max(largest, std::fabs(at[a]));
                // Counts the axes that lie on an outer side: one means inside a face, two an edge,
                // three a corner.
                onCorner += std::fabs(std::fabs(at[a]) - 0.5f) < 1e-5f ? 1 : 0;
                if (std::fabs(std::fabs(at[a]) - 0.5f) < 1e-5f)
                    faces[2 * a + (at[a] > 0 ? 1 : 0)] = true;
            }
            EXPECT_NEAR(0.5f, largest, 1e-5f) << "on the surface: " << i;
            corners += onCorner == 3 ? 1 : 0;
        }
        // With 600 particles every face should be hit in either mode. A triangle left out of the
        // cache would leave its side bare.
        for (bool face : faces)
            EXPECT_TRUE(face) << placement;
        if (placement == 0)
            EXPECT_EQ(600u, corners) << "vertex mode starts only at corners";
        else
            EXPECT_LT(corners, 10u);
    }
}

// A death child shaped by a mesh bursts over the mesh, whether it is idle
// or its own update has already let its mesh go.
TEST_F(ParticleMeshTrails, AMeshShapedDeathChildBurstsOverItsMesh)
{
    ScopedMesh cube;
    FillCube(*cube);
    for (const bool childPlays : {false, true})
    {
        ParticleSystem& parent = MakeSystem(0, "Parent");
        ParticleSystem& child = UseMeshShape(MakeSystem(0, "Child"), *cube, 0);
        EmissionModule& burst = child.GetEmissionModule();
        burst.m_BurstCount = 1;
        burst.cnt[0] = burst.cntmax[0] = 40;
        AddDeathChild(parent, child);
        parent.Play();
        parent.Emit(1);
        // The particle is put just short of its end, so the next update kills it and sets off the
        // child's burst.
        parent.GetParticles().agePercent[0] = 99.99f;
        if (childPlays)
        {
            child.Play();
            // This runs the child's own burst of 40 and finishes its update, including letting go
            // of the mesh. The parent's burst must then get the mesh again by itself.
            child.UpdateImmediate(0, 0, 0.02f);
        }
        parent.UpdateImmediate(0, 0, 0.02f);
        const ParticleSystemParticles& p = child.GetParticles();
        // A playing child has burst once itself before the parent's burst.
        ASSERT_EQ(childPlays ? 80u : 40u, p.GetParticleCount());
        // The limits start inside out, so the first position replaces both.
        Vector3f low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
        // Only the last 40 particles belong to the parent's burst. Including the child's own could
        // hide a burst that started at a single point.
        for (size_t i = p.GetParticleCount() - 40; i < p.GetParticleCount(); ++i)
            for (int a = 0; a < 3; ++a)
            {
                low[a] = std::min(low[a], p.position[a][i]);
                high[a] = std::max(high[a], p.position[a][i]);
            }
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(1.0f, high[a] - low[a], 0.05f) << "the cube's corners, axis " << a << (childPlays ? ", child playing" : ", child idle");
    }
}

// The mesh shapes' emission box is their mesh's bounds.
TEST_F(ParticleMeshTrails, MeshShapesGiveTheirMeshBoundsForEmission)
{
    ScopedMesh cube;
    FillCube(*cube);
    ParticleSystem& system = UseMeshShape(MakeSystem(0), *cube, 0);
    ShapeModule& shape = system.GetShapeModule();
    // Acquiring fills the cache with the mesh's bounds, and they remain after the mesh data is
    // released. Bounds can therefore be asked for without holding the mesh.
    shape.AcquireMeshData(&system);
    shape.ReleaseMeshData();
    float travel[2] = {0.0f, 0.0f};
    Vector3f lo, hi;
    // The cube reaches from -0.5 to 0.5, and the scale of 2 makes that -1 to 1. The travel of zero
    // adds nothing.
    shape.GetEmissionBounds(lo, hi, Vector3f(2, 2, 2), travel);
    ExpectNear(Vector3f(-1, -1, -1), lo, 1e-6f, "mesh shape, minimum");
    ExpectNear(Vector3f(1, 1, 1), hi, 1e-6f, "mesh shape, maximum");
    for (const int32_t type : {int32_t(kShapeMeshRenderer), int32_t(kShapeSkinnedMeshRenderer)})
    {
        shape.type = type;
        // The bounds are written straight into the cache, so no renderer is needed. Centre (1, 0,
        // 0) with half size 2 gives x from -1 to 3.
        shape.meshCache.meshBounds = AABB(Vector3f(1, 0, 0), Vector3f(2, 2, 2));
        shape.GetEmissionBounds(lo, hi, Vector3f(1, 1, 1), travel);
        ExpectNear(Vector3f(-1, -2, -2), lo, 1e-6f, "renderer shape, minimum");
        ExpectNear(Vector3f(3, 2, 2), hi, 1e-6f, "renderer shape, maximum");
    }
}

TEST_F(ParticleMeshTrails, MeshShapeCachesFollowTheirMesh)
{
    // Index 7 on two sub-meshes becomes 1.
    ScopedMesh two;
    FillMesh(*two, 4, {});
    two->SetSubMeshCount(2, false);
    const uint32_t first[3] = {0, 1, 2}, second[3] = {1, 2, 3};
    two->SetTriangles(first, 3, 0, false);
    two->SetTriangles(second, 3, 1, false);
    ParticleSystem& a = UseMeshShape(MakeSystem(0, "A"), *two, 2);
    // Two sub-meshes allow the indices 0 and 1, so 7 is cut to the last one.
    a.GetShapeModule().m_MeshMaterialIndex = 7;
    a.AwakeAfterLoad(0);
    EXPECT_EQ(1, a.GetShapeModule().m_MeshMaterialIndex) << "clamped when the system awakes after loading";
    // One triangle from each sub-mesh.
    EXPECT_EQ(2u, a.GetShapeModule().meshCache.triangleCount);

    // A changed mesh rebuilds the cache through the system's message.
    const uint32_t both[6] = {0, 1, 2, 1, 2, 3};
    // Sub-mesh 0 now has two triangles and sub-mesh 1 still has one, which makes three. The test
    // does not resolve the source again, so the mesh's message must have done it.
    two->SetTriangles(both, 6, 0, false);
    EXPECT_EQ(3u, a.GetShapeModule().meshCache.triangleCount);

    // A line sub-mesh empties it.
    ScopedMesh lines;
    FillMesh(*lines, 4, {});
    const uint32_t segment[2] = {0, 1};
    lines->SetIndices(segment, 2, 0, 3, 0);
    ParticleSystem& b = UseMeshShape(MakeSystem(0, "B"), *lines, 2);
    b.GetShapeModule().ResolveMeshSource(&b);
    EXPECT_EQ(0u, b.GetShapeModule().meshCache.triangleCount);
    // The cached mesh pointer is cleared along with the triangles, so an empty cache does not pass
    // for one that matches its mesh.
    EXPECT_EQ(nullptr, b.GetShapeModule().meshCache.cachedMesh);

    // Indices past the vertices empty it too, and emission leaves particles alone.
    ScopedMesh broken;
    FillMesh(*broken, 3, {0, 1, 2});
    // The index is written directly into the shared data, past the setters, to get a mesh whose
    // index 9 lies beyond its three vertices.
    broken->GetWritableSharedData().m_IndexBuffer[2] = 9;
    ParticleSystem& c = UseMeshShape(MakeSystem(0, "C"), *broken, 0);
    c.Emit(4);
    EXPECT_EQ(0u, c.GetShapeModule().meshCache.triangleCount);
    // The particles are still created. The shape merely leaves them where they are.
    ASSERT_EQ(4u, c.GetParticles().GetParticleCount());
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(0.0f, c.GetParticles().position[a][3]) << "left at the emitter";
}

TEST_F(ParticleMeshTrails, VertexColoursTintTheParticles)
{
    ScopedMesh mesh;
    FillMesh(*mesh, 3, {0, 1, 2});
    // All vertices share one tint, so the expected colour does not depend on which vertex a
    // particle starts from.
    const ColorRGBA32 tint[3] = {ColorRGBA32(128, 64, 0, 255), ColorRGBA32(128, 64, 0, 255), ColorRGBA32(128, 64, 0, 255)};
    mesh->SetColors32(tint, 3);
    ParticleSystem& system = UseMeshShape(MakeSystem(0), *mesh, 0);
    system.GetShapeModule().m_UseMeshColors = true;
    // The default start colour leaves the tint as it is, which is why exact channel values can be
    // compared.
    system.GetInitialModule().startColor = MinMaxGradient();
    system.Emit(8);
    const ColorRGBA32 c = system.GetParticles().color[3];
    EXPECT_EQ(128, c.r);
    EXPECT_EQ(64, c.g);
    EXPECT_EQ(0, c.b);
    EXPECT_EQ(255, c.a);
}

namespace
{
// A stand-in for skinned mesh renderers: a mesh renderer's game object
// posed by one bone per vertex, with blend-shape offsets.
struct FakeSkinnedRenderers
{
    // The callbacks are plain functions without a context argument, so they reach the instance
    // through this pointer. It must be set before the source is installed and stay valid until the
    // source is removed.
    static FakeSkinnedRenderers* current;
    InstanceID rendererID = kInstanceIDNone;
    Mesh* mesh = nullptr;
    Matrix4x4f bones[2];
    uint32_t boneOfVertex[3] = {0, 0, 1};
    Vector3f lift[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    ParticleSkinningData pose;
    // One counter goes up and down with each pose handed out and returned, the other only up.
    // Together they tell a balanced use from no use at all.
    int held = 0, prepared = 0;

    static Renderer* Resolve(InstanceID id)
    {
        // Any other ID gives null, as does an object that is not a renderer.
        return id == current->rendererID ? dynamic_cast<Renderer*>(FindObjectByInstanceID(id)) : nullptr;
    }
    static Mesh* GetMesh(Renderer&) { return current->mesh; }
    static ParticleSkinningData* Prepare(Renderer&)
    {
        ++current->held;
        ++current->prepared;
        return &current->pose;
    }
    static void Release(ParticleSkinningData* data)
    {
        // The pose must come back as the same pointer that was handed out.
        EXPECT_EQ(&current->pose, data);
        --current->held;
    }
};
FakeSkinnedRenderers* FakeSkinnedRenderers::current = nullptr;
const ParticleSkinnedMeshSource kFakeSkinnedSource = {&FakeSkinnedRenderers::Resolve, &FakeSkinnedRenderers::GetMesh, &FakeSkinnedRenderers::Prepare,
                                                      &FakeSkinnedRenderers::Release};
} // namespace

TEST_F(ParticleMeshTrails, TheSkinnedMeshShapeEmitsFromThePosedMeshOfItsSource)
{
    ScopedMesh mesh;
    FillMesh(*mesh, 3, {0, 1, 2});
    GameObject* skin = CreateGameObject("Skinned", "Transform", "MeshRenderer", nullptr);
    // Registered with the fixture like its other objects, whereas the material made below is
    // destroyed by the test itself.
    objects.push_back(skin->GetInstanceID());
    Renderer& renderer = *skin->QueryComponent<MeshRenderer>();
    Material* red = Material::CreateMaterial(nullptr, 0);
    red->SetColor(MakeFastPropertyName("_Color"), ColorRGBAf(1, 0, 0, 1));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Material>(red->GetInstanceID()), 0);

    ParticleSystem& system = MakeSystem(0);
    ShapeModule& shape = system.GetShapeModule();
    shape.enabled = true;
    shape.type = kShapeSkinnedMeshRenderer;
    shape.m_SkinnedMeshRenderer.instanceID = renderer.GetInstanceID();
    shape.placementMode = 0;
    shape.randomDirectionAmount = shape.sphericalDirectionAmount = 0.0f;
    shape.m_UseMeshColors = true;
    system.GetInitialModule().startColor = MinMaxGradient();
    const ParticleSystemParticles& p = system.GetParticles();

    // Nothing provides skinned renderers: said once, and the particles stay put.
    {
        LogCapture log;
        system.Emit(4);
        // The second emission finds the source still missing and must stay silent.
        system.Emit(4);
        EXPECT_EQ(1u, log.Count("no skinned mesh renderer is available"));
    }
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(0.0f, p.position[2][i]) << i;

    FakeSkinnedRenderers fake;
    FakeSkinnedRenderers::current = &fake;
    fake.rendererID = renderer.GetInstanceID();
    fake.mesh = mesh.get();
    // The bones move along different axes, so a vertex posed by the wrong bone lands somewhere
    // clearly different.
    fake.bones[0].SetTranslate(Vector3f(10, 0, 0));
    fake.bones[1].SetTranslate(Vector3f(0, 20, 0));
    fake.pose.bonesPerVertex = 1;
    fake.pose.boneCount = 2;
    fake.pose.boneMatrices = fake.bones;
    // With one bone per vertex the influences are plain bone indices, one for each of the three
    // mesh vertices.
    fake.pose.influences = fake.boneOfVertex;
    fake.pose.influenceCount = 3;
    fake.pose.blendPositions = fake.lift;
    fake.pose.blendCount = 3;
    SetParticleSkinnedMeshSource(&kFakeSkinnedSource);
    // The clean-up sits in a destructor because a failing ASSERT returns from the test at once.
    // Declared after the fake, it runs before the fake goes, so the source is never left pointing
    // at a dead instance.
    struct Uninstall
    {
        InstanceID material;
        ~Uninstall()
        {
            SetParticleSkinnedMeshSource(nullptr);
            FakeSkinnedRenderers::current = nullptr;
            if (Object* object = FindObjectByInstanceID(material))
                DestroyObjectChecked(object);
        }
    } uninstall{red->GetInstanceID()};
    system.Emit(40);
    // Vertices (0, 0), (1, 1) on bone 0 and (2, 0) on bone 1, lifted by 1 in z.
    const Vector3f posed[3] = {Vector3f(10, 0, 1), Vector3f(11, 1, 1), Vector3f(2, 20, 1)};
    bool seen[3] = {};
    // The first 8 particles were emitted without a source and are not on the mesh.
    for (size_t i = 8; i < p.GetParticleCount(); ++i)
    {
        const Vector3f at(p.position[0][i], p.position[1][i], p.position[2][i]);
        int match = -1;
        for (int v = 0; v < 3; ++v)
            if (SqrMagnitude(at - posed[v]) < 1e-8f)
                match = v;
        ASSERT_GE(match, 0) << "particle " << i << " is off the posed mesh";
        seen[match] = true;
        EXPECT_EQ(255, p.color[i].r);
        EXPECT_EQ(0, p.color[i].g) << "the renderer's material tints";
    }
    // Each vertex was chosen at least once among 40 particles, so both bones were put to use.
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
    EXPECT_GE(fake.prepared, 1);
    EXPECT_EQ(0, fake.held) << "every pose went back after the emission";

    // A bone past the matrices leaves its vertex unposed (the lift stays).
    fake.boneOfVertex[2] = 9;
    // There are two matrices, so bone 9 does not exist and must not be read.
    fake.boneOfVertex[0] = fake.boneOfVertex[1] = 9;
    const size_t before = p.GetParticleCount();
    system.Emit(8);
    for (size_t i = before; i < p.GetParticleCount(); ++i)
        EXPECT_EQ(1.0f, p.position[2][i]) << i;
    // The mesh's own x goes from 0 to 2. Bone 0 would have added 10, so a small x shows that no
    // matrix was applied.
    EXPECT_LE(p.position[0][before], 2.0f);
}

TEST_F(ParticleMeshTrails, AnAreaTargetPastEverySumTakesTheLastTriangle)
{
    ScopedMesh mesh;
    // One triangle of area 50 and one of 0.005.
    const Vector3f corners[6] = {Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(0, 10, 0), Vector3f(20, 0, 0), Vector3f(20.1f, 0, 0), Vector3f(20, 0.1f, 0)};
    mesh->SetVertices(corners, 6);
    const uint32_t triangles[6] = {0, 1, 2, 3, 4, 5};
    mesh->SetTriangles(triangles, 6, 0, true);
    ParticleSystem& system = UseMeshShape(MakeSystem(0), *mesh, 2);
    system.GetShapeModule().ResolveMeshSource(&system);
    ShapeMeshCache& cache = system.GetShapeModule().meshCache;
    ASSERT_EQ(2u, cache.triangleCount);
    EXPECT_GT(cache.triangles[0].area, cache.triangles[1].area) << "largest first";
    system.Emit(40);
    size_t tiny = 0;
    for (size_t i = 0; i < 40; ++i)
        tiny += system.GetParticles().position[0][i] >= 20.0f ? 1 : 0;
    // The small triangle has about one ten-thousandth of the area, so of 40 particles hardly any
    // should fall on it.
    EXPECT_LT(tiny, 3u);
    // Targets are drawn as a share of the total, so this total puts them far beyond the sum of all
    // areas. The search must then stop at the last triangle, the small one, instead of running off
    // the end. The mesh has not changed, so the next emission uses the cache as altered.
    cache.totalArea = 1e30f;
    system.Emit(40);
    for (size_t i = 40; i < 80; ++i)
        EXPECT_GE(system.GetParticles().position[0][i], 20.0f) << i;
}

TEST_F(ParticleMeshTrails, ASystemDestroyedWhileItsMeshAndTrailJobsWaitIsFreedByTheLastJob)
{
    ScopedMesh mesh;
    FillMesh(*mesh, 3, {0, 1, 2});
    ParticleSystem& system = MakeMeshSystem(4, mesh.get());
    system.GetTrailModule().enabled = true;
    ParticleSystemParticles& p = system.GetParticles();
    p.usesTrails = true;
    p.trailHistory.Resize(p.GetCapacity(), 4);
    p.trailHistory.points[0] = Vector4f(0, 1, 5, 0);
    p.trailHistory.count[0] = 1;
    p.trailHistory.newest[0] = 0;
    MeshJob meshJob(system, RendererOf(system));
    ParticleTrailJobList* trails = ParticleTrailJobList::Create(1, 0);
    trails->jobs[0] = TrailJobOver(system);
    // TrailJobOver takes no reference, so the trail record's own is added here. With the one
    // inside MeshJob, two jobs now keep the particles alive.
    p.AddReference();
    std::vector<uint8_t> out(6 * sizeof(TrailVertex));
    trails->entries[0].vertexData = out.data();
    trails->entries[0].vertexCount = 6;
    trails->entries[0].stride = sizeof(TrailVertex);
    trails->count = 1;
    // The system drops its own reference here. From now on neither it nor p may be used directly,
    // and only the two records still reach the data.
    DestroyObjectChecked(&system.GetGameObject());
    objects.clear();
    // Both jobs still read the particles, the modules and the mesh, and the
    // second frees them (ASan and LSan watch).
    meshJob.Run();
    EXPECT_EQ(1, mesh->GetSharedData().GetRefCount()) << "the mesh went back";
    // The job empties the record when it returns the mesh, so releasing the list later does not
    // return it twice.
    EXPECT_EQ(0, meshJob.list->jobs[0].meshGeometry.meshCount);
    GenerateTrailGeometry(&trails->header, 0);
    // The last job frees the particles and clears its pointer, which leaves nothing for the list's
    // release to touch.
    EXPECT_EQ(nullptr, trails->jobs[0].modules.particles);
    ReleaseTrailJobList(&trails->header);
}

TEST_F(ParticleMeshTrails, BadMeshIndicesAndAFailedTrailScratchDrawNothingAndReleaseEverything)
{
    // A mesh whose indices leave its vertices keeps its vertices but no triangles.
    ScopedMesh mesh;
    FillMesh(*mesh, 3, {0, 1, 2});
    // Index 7 points past the three vertices. Copying it for each particle would make the draw
    // read outside the particle's own vertices.
    mesh->GetWritableSharedData().m_IndexBuffer[2] = 7;
    ParticleSystem& system = MakeMeshSystem(2, mesh.get());
    ParticleMeshGeometry geometry;
    RendererOf(system).FillMeshGeometry(geometry, system.GetParticles());
    EXPECT_EQ(0, geometry.meshes[0].indexCount);
    EXPECT_EQ(0, geometry.chunkIndexEnd[0]);
    // Two particles of three vertices each still take their room, although nothing joins them into
    // triangles.
    EXPECT_EQ(6, geometry.chunkVertexEnd[0]);
    geometry.ReleaseMeshes();

    ParticleSystem& trails = MakeTrailSystem(1);
    ParticleSystemParticles& p = trails.GetParticles();
    p.trailHistory.points[0] = Vector4f(0, 1, 5, 0);
    p.trailHistory.count[0] = 1;
    p.trailHistory.newest[0] = 0;
    ParticleTrailJobList* list = ParticleTrailJobList::Create(1, 0);
    list->jobs[0] = TrailJobOver(trails);
    p.AddReference();
    // The vertices start as filler, so the all-zero check proves that the failing job overwrote
    // them. Left alone, they would be drawn with whatever the buffer held before.
    std::vector<uint8_t> out(6 * sizeof(TrailVertex), 0xEE);
    list->entries[0].vertexData = out.data();
    list->entries[0].vertexCount = 6;
    list->entries[0].stride = sizeof(TrailVertex);
    list->count = 1;
    SetParticleJobScratchFailsForTests(true);
    GenerateTrailGeometry(&list->header, 0);
    SetParticleJobScratchFailsForTests(false);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0; })) << "degenerate vertices";
    // The job returns the reference added above even though it had no scratch memory to work with.
    EXPECT_EQ(1, p.referenceCount.load());
    ReleaseTrailJobList(&list->header);
}
