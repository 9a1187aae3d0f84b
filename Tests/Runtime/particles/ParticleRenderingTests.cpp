// Particles on screen: the renderer's registration and mesh list, render
// preparation into one dynamic chunk, the sort order, the billboard writers,
// the render-time colour, size and sheet steps, and the batch draw.
#include "Tests/Runtime/particles/ParticleRenderingFixture.h"

#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageIdentifiers.h"

// --- the renderer ---

TEST_F(ParticleRendering, ARendererWithoutASystemIsNeverRegistered)
{
    // This object has a Transform and the renderer but no particle system. Asking for registration
    // and then processing the pending list must leave the handle at -1, the value of a renderer
    // that is in no scene.
    GameObject* alone = CreateGameObject("Alone", "Transform", "ParticleSystemRenderer", nullptr);
    objects.push_back(alone->GetInstanceID());
    ParticleSystemRenderer& renderer = *alone->QueryComponent<ParticleSystemRenderer>();
    renderer.UpdatePendingRegistration(true);
    ProcessPendingRendererRegistrations(true);
    EXPECT_EQ(-1, renderer.GetSceneHandle());

    // The control half: the same two calls on a renderer that has a system give a handle of 0 or
    // more, so the -1 above comes from the missing system and not from the calls. The system holds
    // no particles, so an empty one registers too.
    ParticleSystem& system = MakeSystem(0);
    ParticleSystemRenderer& withSystem = RendererOf(system);
    withSystem.UpdatePendingRegistration(true);
    ProcessPendingRendererRegistrations(true);
    EXPECT_GE(withSystem.GetSceneHandle(), 0);
}

// A particle renderer's local box is its world bounds seen from its
// transform, so it follows a move of the transform, where the local bounds
// of other renderers stay.
TEST_F(ParticleRendering, TheLocalBoxFollowsAMoveOfTheTransform)
{
    ParticleSystem& system = MakeSystem(0);
    ParticleSystemRenderer& renderer = RendererOf(system);
    Transform& transform = *system.GetGameObject().GetTransform();
    // The transform still sits at the origin here, so the world and local centres are the same
    // point, x = 4.
    renderer.SetWorldBounds(AABB(Vector3f(4, 0, 0), Vector3f(1, 1, 1)));
    renderer.BoundsChanged();
    EXPECT_EQ(Vector3f(4, 0, 0), renderer.GetLocalAABB().m_Center);

    transform.SetPosition(Vector3f(1, 0, 0));
    // The move is announced by hand. The message carries the parameter type its identifier
    // declares, with 0 as its value.
    MessageData data;
    data.SetInt(0, Messages::kOnTransformChanged.parameterType);
    system.GetGameObject().DispatchMessage(Messages::kOnTransformChanged, data);
    // The world bounds as the system left them at the move, here set again.
    renderer.SetWorldBounds(AABB(Vector3f(4, 0, 0), Vector3f(1, 1, 1)));
    // The local centre is the world centre seen from the moved transform: 4 - 1 = 3. The world
    // centre stays at 4, because the box was set in world space.
    EXPECT_EQ(Vector3f(3, 0, 0), renderer.GetLocalAABB().m_Center);
    EXPECT_EQ(Vector3f(4, 0, 0), renderer.GetWorldAABB().m_Center);
}

// Loading is checked for two repairs at once: a material list of one grows to two slots, and a
// mesh stored behind empty slots moves to the front of the used list.
TEST_F(ParticleRendering, OneStoredMaterialGivesTwoSlotsAndMeshesCompact)
{
    ParticleSystem& system = MakeSystem(0);
    ParticleSystemRenderer& renderer = RendererOf(system);
    renderer.SetMaterialCount(1);
    ScopedMesh mesh;
    FillMesh(*mesh, 3, {0, 1, 2});
    // Slot 2 is filled while slots 0 and 1 stay empty, so the mesh can come out as used mesh 0 if
    // the gaps are closed and not otherwise.
    renderer.m_Mesh[2] = mesh.get();
    renderer.AwakeAfterLoad(0);
    EXPECT_EQ(2, renderer.GetMaterialCount());
    EXPECT_EQ(1, renderer.GetUsedMeshCount());
    EXPECT_EQ(mesh.get(), renderer.GetUsedMesh(0));
}

TEST_F(ParticleRendering, ConsistencyKeepsSortModesKnown)
{
    ParticleSystem& system = MakeSystem(0);
    ParticleSystemRenderer& renderer = RendererOf(system);
    // 7 lies outside the modes 0 to 3 that the sort test runs. The consistency check replaces it
    // with 0, which leaves particles in stored order, and does not clamp it to the nearest mode.
    renderer.m_SortMode = 7;
    renderer.CheckConsistency();
    EXPECT_EQ(0, renderer.m_SortMode);
}

// --- preparation ---

TEST_F(ParticleRendering, PreparationAsksForPaddedQuadsAndOneSharedIndexList)
{
    ParticleDeviceScope scope;
    const struct
    {
        // Particles are padded to whole groups of four, then take 4 vertices and 6 indices each: 5
        // becomes 8, so 32 vertices and 48 indices. 20000 is already a multiple of four and needs
        // 80000 vertices, but its indices stop at 16384 quads, because 16384 x 4 = 65536 vertices
        // is all that a 16-bit index can reach.
        size_t particles;
        uint32_t vertices;
        uint32_t indices;
    } cases[] = {{5, 32, 48}, {20000, 80000, 16384 * 6}};
    for (const auto& c : cases)
    {
        // Each case starts a new frame with an emptied request log, so the one request found below
        // belongs to this case's system.
        AdvanceDynamicVBOFrame();
        scope.Device().requests.clear();
        ParticleSystem& system = MakeSystem(c.particles);
        BaseRenderer* renderer = &RendererOf(system);
        ParticleSystemRenderer::BuildGeometryJobs(&renderer, 1, nullptr, LookAlongZ());
        ASSERT_EQ(1u, scope.Device().requests.size()) << c.particles;
        // The renderer's own entry comes first and carries vertices. The last entry has no
        // vertices and holds the index list that the quads share.
        const std::vector<DynamicGeometryJobEntry>& entries = scope.Device().requests[0].entries;
        ASSERT_EQ(2u, entries.size());
        EXPECT_EQ(c.vertices, entries[0].vertexCount);
        EXPECT_EQ(36u, entries[0].stride);
        EXPECT_EQ(0u, entries[1].vertexCount);
        EXPECT_EQ(c.indices, entries[1].indexCount);
        // The prepared count is the real number of particles, 5 and not the padded 8, so padding
        // takes up vertex space without being counted as particles.
        EXPECT_EQ(int32_t(c.particles), RendererOf(system).GetPreparedParticleCount());
        // The job's reference went back; only the system's own is left.
        EXPECT_EQ(1, system.GetParticles().referenceCount.load());
    }
}

// A list's geometry is placed in 64 bits against one bound: what passes it
// (alone, or by a sum that 32 bits would wrap) is refused and moves nothing.
TEST(ParticleGeometryBound, PlacesUpToTheBoundAndNoFurther)
{
    constexpr uint64_t kBound = kMaxParticleGeometryBytes;
    const struct
    {
        // The offset is the used size rounded up to a multiple of the stride, so that it can be
        // expressed as a whole base vertex: 100 with stride 36 gives 108, and 108 + 144 = 252
        // becomes the new used size. A stride of 0 asks for no rounding. In the wrapping case,
        // 30000000 quads of 4 x 36 bytes are 4320000000 bytes, which 32 bits would turn into
        // 25032704, a size that looks acceptable.
        uint32_t used;
        uint64_t stride;
        uint64_t bytes;
        bool placed;
        uint32_t offset;
    } cases[] = {
        {100, 36, 144, true, 108},                                 // starts on the stride
        {10, 0, 6, true, 10},                                      // indices follow one another
        {0, 36, kBound, true, 0},                                  // exactly the bound
        {0, 36, kBound + 1, false, 0},
        {uint32_t(kBound - 160), 16, 160, true, uint32_t(kBound - 160)},
        {uint32_t(kBound - 160), 16, 176, false, 0},
        {uint32_t(kBound - 10), 36, 0, false, 0},                  // the rounding alone passes it
        {0, 36, 20000000ull * 4 * 36, false, 0},                   // a flood of one system
        {4096, 36, 30000000ull * 4 * 36, false, 0},                // a sum 32 bits would wrap
        {uint32_t(kBound), 36, 0, false, 0},
    };
    for (const auto& c : cases)
    {
        // 7 is a marker. A refused request must leave both the marker and the used size as they
        // were, so a caller can go on with the next system after a refusal.
        uint32_t used = c.used, offset = 7;
        EXPECT_EQ(c.placed, PlaceParticleGeometry(used, c.stride, c.bytes, offset)) << c.used << " + " << c.bytes;
        EXPECT_EQ(c.placed ? c.offset : 7u, offset) << c.used << " + " << c.bytes;
        // After a placement the used size is the end of the new block, offset plus bytes, which
        // includes the bytes skipped by rounding.
        EXPECT_EQ(c.placed ? uint64_t(c.offset) + c.bytes : uint64_t(c.used), uint64_t(used)) << c.used << " + " << c.bytes;
    }
}

// The renderer derives its stream flags and stride from the mask, and the geometry writer derives
// a stride from the flags. The two strides must agree, or vertices would be written at one spacing
// and read at another.
TEST_F(ParticleRendering, VertexStridesFollowTheStreams)
{
    ParticleSystem& system = MakeSystem(1);
    ParticleSystemRenderer& renderer = RendererOf(system);
    const struct
    {
        bool custom;
        int32_t mask;
        // 27 is 0x1 | 0x2 | 0x8 | 0x10. The mask 0x8 | 0x10 comes back as 0x19 because bit 0x1 is
        // added to it, and its 24 bytes against the 36 of flags 27 show that stream 0x2 takes 12
        // bytes.
        uint32_t flags;
        uint16_t stride;
    } cases[] = {
        {false, 27, 27, 36},
        {false, 0x1 | 0x8, 27, 36},            // the mask counts only with custom streams
        {true, 0x1 | 0x8 | 0x10 | 0x40, 0x59, 40},
        {true, 0x8 | 0x10, 0x19, 24},          // the position is always there
        {true, 0x3FFF, 0x3FFF, 176},
    };
    for (const auto& c : cases)
    {
        renderer.m_UseCustomVertexStreams = c.custom;
        renderer.m_VertexStreamMask = c.mask;
        // The flags and the stride are results stored by this call, so it must follow each change
        // of the mask or of the custom switch.
        renderer.UpdateVertexFormat();
        EXPECT_EQ(c.flags, renderer.GetStreamFlags()) << c.mask;
        EXPECT_EQ(c.stride, renderer.GetVertexStride()) << c.mask;
        EXPECT_EQ(c.stride, GetParticleVertexStride(renderer.GetStreamFlags())) << c.mask;
    }
}

// Billboards are turned towards a camera, so built geometry is valid for one camera matrix in one
// frame. A repeat with an equal matrix reuses it, and a new matrix or a new frame builds again.
TEST_F(ParticleRendering, OneCameraTwiceBuildsOnceTwoCamerasTwice)
{
    ParticleDeviceScope scope;
    ParticleSystem& system = MakeSystem(3);
    BaseRenderer* renderer = &RendererOf(system);
    ParticleSystemRenderer::BuildGeometryJobs(&renderer, 1, nullptr, LookAlongZ());
    ParticleSystemRenderer::BuildGeometryJobs(&renderer, 1, nullptr, LookAlongZ());
    EXPECT_EQ(1u, scope.Device().requests.size());
    Matrix4x4f other = LookAlongZ();
    // Moving one translation element by 1 is enough to count as another camera.
    other.Get(0, 3) = 1.0f;
    ParticleSystemRenderer::BuildGeometryJobs(&renderer, 1, nullptr, other);
    EXPECT_EQ(2u, scope.Device().requests.size());
    AdvanceDynamicVBOFrame();
    ParticleSystemRenderer::BuildGeometryJobs(&renderer, 1, nullptr, other);
    EXPECT_EQ(3u, scope.Device().requests.size()) << "the next frame builds again";
}

TEST_F(ParticleRendering, SizeLimitsFromTheCamera)
{
    ParticleSystem& system = MakeSystem(1);
    ParticleSystemRenderer& renderer = RendererOf(system);
    GameObject* cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    objects.push_back(cameraObject->GetInstanceID());
    Camera& camera = *cameraObject->QueryComponent<Camera>();
    camera.SetOrthographic(true);
    renderer.UpdateVertexFormat();
    ParticleSystemGeometryJob job;
    // With an orthographic camera the size limit does not grow with depth, so the per-depth part
    // is 0 and the whole limit is in the constant: the renderer's 0.5 of a view width of 10 gives
    // 5.
    renderer.FillGeometryJob(system, &camera, LookAlongZ(), job, 10.0f);
    EXPECT_FLOAT_EQ(5.0f, job.maxSizeConstant);
    EXPECT_EQ(0.0f, job.maxSizePerDepth);

    // Limits that overflow mean no minimum and no maximum.
    renderer.m_MinParticleSize = std::numeric_limits<float>::infinity();
    // Infinity times the view width is not a usable limit. The job then gets 0 as its minimum,
    // which no size falls below, and -1 as its maximum, the value that means no limit.
    renderer.m_MaxParticleSize = std::numeric_limits<float>::infinity();
    // Both numbers are unknown modes. The job gets 0 for each in its settings, so the writer and
    // the sort are handed a mode they can handle.
    renderer.m_RenderMode = 9;
    renderer.m_SortMode = 6;
    renderer.FillGeometryJob(system, &camera, LookAlongZ(), job, 10.0f);
    EXPECT_EQ(0.0f, job.minSizeConstant);
    EXPECT_EQ(-1.0f, job.maxSizeConstant);
    EXPECT_EQ(0, job.settings.renderMode) << "unknown render modes draw as billboards";
    EXPECT_EQ(0, job.settings.sortMode) << "unknown sort modes draw unsorted";

    // Half the view width at most, at any depth: a huge particle is cut to 5.
    renderer.m_MinParticleSize = 0.0f;
    // The earlier infinities are replaced before the job is filled again: 0.5 x 10 = 5, far below
    // the particle's size of 100, so the quad's top edge must measure 5.
    renderer.m_MaxParticleSize = 0.5f;
    renderer.m_RenderMode = 0;
    system.GetParticles().size[0][0] = 100.0f;
    JobFixture fixture(system);
    // The fixture has already set up a runnable job for this system. Filling that same job again
    // puts the camera's limits into it, and the run then shows that the writer obeys them.
    renderer.FillGeometryJob(system, &camera, LookAlongZ(), fixture.Job(), 10.0f);
    fixture.Run();
    EXPECT_NEAR(5.0f, Magnitude(fixture.Position(1) - fixture.Position(0)), 1e-4f);
}

// --- sort ---

TEST_F(ParticleRendering, SortOrders)
{
    // Mode 1 puts the farthest first, mode 2 the lowest age percentage first, mode 3 the highest
    // first, and mode 0 keeps the stored order. With ages 10, 90 and 50, mode 2 gives 0, 2, 1 and
    // mode 3 gives 1, 2, 0.
    const struct
    {
        int mode;
        std::vector<float> depths;
        std::vector<float> ages;
        std::vector<int32_t> order;
    } cases[] = {
        {1, {1, 5, 3}, {0, 0, 0}, {1, 2, 0}},
        {1, {2, 0, -3, 4}, {0, 0, 0, 0}, {3, 0, 1, 2}}, // in the plane and behind come last
        {2, {1, 1, 1}, {10, 90, 50}, {0, 2, 1}},
        {3, {1, 1, 1}, {10, 90, 50}, {1, 2, 0}},
        {0, {1, 5, 3}, {0, 0, 0}, {0, 1, 2}},
    };
    for (const auto& c : cases)
    {
        ParticleSystem& system = MakeSystem(c.depths.size());
        ParticleSystemParticles& p = system.GetParticles();
        for (size_t i = 0; i < c.depths.size(); ++i)
        {
            p.position[2][i] = c.depths[i];
            p.agePercent[i] = c.ages[i];
        }
        // Room for eight entries covers the padding to groups of four, and index -1 makes an entry
        // that was never written stand out.
        std::vector<ParticleSortEntry> entries(8, ParticleSortEntry{-1, 0});
        Matrix4x4f inverse;
        // The sort takes the camera matrix and its inverse, and both must describe the same
        // camera.
        Matrix4x4f::InvertAffine(LookAlongZ(), inverse);
        SortParticles(LookAlongZ(), inverse, p, c.mode, entries.data());
        for (size_t i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(c.order[i], entries[i].index) << "mode " << c.mode << " place " << i;
        if (c.mode == 1 && c.order.size() == 4)
        {
            // The key is stored as the bit pattern of a float, so it is copied out and not
            // converted. The last entry is the particle at depth -3, and its key is minus the
            // float epsilon: a place behind the camera gets this fixed key and not one worked out
            // from its distance.
            float key;
            std::memcpy(&key, &entries[3].key, 4);
            EXPECT_EQ(-1.1920929e-7f, key);
        }
    }
}

TEST_F(ParticleRendering, FiveParticlesSortIntoEightEntries)
{
    ParticleSystem& system = MakeSystem(5);
    std::vector<ParticleSortEntry> entries(8, ParticleSortEntry{-1, 0});
    Matrix4x4f inverse;
    Matrix4x4f::InvertAffine(LookAlongZ(), inverse);
    SortParticles(LookAlongZ(), inverse, system.GetParticles(), 1, entries.data());
    EXPECT_EQ(4, entries[0].index) << "the farthest first";
    // Entries 5 to 7 repeat the last sorted particle. The writer handles four entries at a time,
    // so each lane of the second group must name a real particle.
    for (int i = 5; i < 8; ++i)
        EXPECT_EQ(entries[4].index, entries[i].index);
}

// --- the job ---

TEST_F(ParticleRendering, TheSharedIndexRecordWritesWholeQuads)
{
    // 12 indices are two whole quads, while 5 are fewer than one quad needs.
    for (uint32_t count : {12u, 5u})
    {
        ParticleGeometryJobList* list = ParticleGeometryJobList::Create(1, 0);
        uint16_t indices[12];
        // The fill value cannot come from a quad this small, so any index still at 0xFFFF was not
        // written.
        std::fill(std::begin(indices), std::end(indices), uint16_t(0xFFFF));
        list->entries[0].indexData = indices;
        list->entries[0].indexCount = count;
        list->count = 1;
        // Running entry 0 directly, with no device involved, exercises the index branch by itself:
        // the entry has index data and no particles behind it.
        GenerateParticleGeometry(&list->header, 0);
        ReleaseGeometryJobList(&list->header);
        if (count == 12)
        {
            // Quad q uses the vertices 4q + {0, 1, 2, 0, 2, 3}, two triangles that share the
            // diagonal from corner 0 to corner 2. For q = 1 that is 4, 5, 6, 4, 6, 7.
            const uint16_t expected[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
            EXPECT_EQ(0, std::memcmp(expected, indices, sizeof(indices)));
        }
        else
            EXPECT_EQ(0xFFFF, indices[0]) << "fewer than six indices write nothing";
    }
}

TEST_F(ParticleRendering, AFailedTemporaryBlockWritesDegenerateQuadsAndReleases)
{
    ParticleSystem& system = MakeSystem(3);
    {
        JobFixture fixture(system);
        // The system holds one reference and the job the other, which keeps the particles alive
        // until the job has run.
        EXPECT_EQ(2, system.GetParticles().referenceCount.load());
        SetParticleRenderValuesAllocationFailsForTests(true);
        fixture.Run();
        // Three particles pad to four quads, so 16 vertices of 36 bytes are checked. With every
        // byte zero, all corners share one point and the quads cover no pixels, where skipped
        // writes would leave whatever the buffer held.
        for (size_t b = 0; b < 16 * 36; ++b)
            ASSERT_EQ(0, fixture.vertices[b]) << b;
        // The failure path must give back the job's reference just as a normal run does.
        EXPECT_EQ(1, system.GetParticles().referenceCount.load());
    }
    // The count is still 1 after the fixture is gone, so its clean-up does not release a second
    // time what the job has already released.
    EXPECT_EQ(1, system.GetParticles().referenceCount.load());
}

TEST_F(ParticleRendering, ASystemDestroyedBeforeItsJobIsFreedByTheJob)
{
    ParticleSystem& system = MakeSystem(6);
    JobFixture fixture(system);
    // From here on the system reference is dangling, so the rest of the test goes through the
    // fixture alone. The job's reference is now the last one.
    DestroyObjectChecked(&system.GetGameObject());
    // The job still reads the particles and modules, then frees them (ASan
    // and LSan watch both).
    fixture.Run();
    // The job clears its pointer once it has let go of the particles, so nothing can release them
    // again through it.
    EXPECT_EQ(nullptr, fixture.Job().modules.particles);
}

// --- the writers ---

TEST_F(ParticleRendering, AViewAlignedBillboardSpansTheCameraAxes)
{
    ParticleSystem& system = MakeSystem(1);
    system.GetParticles().position[0][0] = 1.0f;
    system.GetParticles().position[2][0] = 4.0f;
    JobFixture fixture(system);
    fixture.Run();
    const Vector3f p(1, 0, 4);
    const Vector3f cx = fixture.Job().cameraToWorld.GetAxisX(), cy = fixture.Job().cameraToWorld.GetAxisY();
    // The corners run top left, top right, bottom right, bottom left along the camera's axes, half
    // the size of 1 from the centre. The shared index pattern relies on this order, and the
    // texture coordinates below follow it with v = 1 at the top.
    const Vector3f expected[4] = {p - 0.5f * cx + 0.5f * cy, p + 0.5f * cx + 0.5f * cy, p + 0.5f * cx - 0.5f * cy, p - 0.5f * cx - 0.5f * cy};
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int v = 0; v < 4; ++v)
    {
        ExpectNear(expected[v], fixture.Position(v), 1e-5f, "corner");
        EXPECT_EQ(uv[v][0], fixture.UV(v).first) << v;
        EXPECT_EQ(uv[v][1], fixture.UV(v).second) << v;
    }
    // The lanes past the count repeat the last particle.
    ExpectNear(fixture.Position(0), fixture.Position(12), 0.0f, "padding");
}

// Particles are written four at a time: each quad must follow its own
// particle's place, size, rotation and age, through a partial last group.
TEST_F(ParticleRendering, EachBillboardOfAGroupFollowsItsOwnParticle)
{
    ParticleSystem& system = MakeSystem(6);
    ParticleSystemParticles& p = system.GetParticles();
    for (size_t i = 0; i < 6; ++i)
    {
        p.position[0][i] = float(i) - 2.0f;
        p.position[1][i] = 0.25f * float(i);
        // Sizes start at 0, so particle 0 is a quad without area, a second degenerate case beside
        // the dead particle 3.
        p.size[0][i] = 0.5f * float(i);
        p.rotation[2][i] = 0.3f * float(i);
    }
    p.agePercent[3] = 100.0f;
    JobFixture fixture(system);
    fixture.Run();
    const Vector3f cx = fixture.Job().cameraToWorld.GetAxisX(), cy = fixture.Job().cameraToWorld.GetAxisY();
    for (size_t i = 0; i < 8; ++i)
    {
        // Quads 6 and 7 are padding and must repeat particle 5.
        const size_t k = std::min<size_t>(i, 5);
        const Vector3f centre(p.position[0][k], p.position[1][k], p.position[2][k]);
        // Half of the size 0.5k is 0.25k. Particle 3 has reached 100 percent of its life, so its
        // half size is 0 whatever its stored size.
        const float h = k == 3 ? 0.0f : 0.25f * float(k);
        const float s = std::sin(p.rotation[2][k]), c = std::cos(p.rotation[2][k]);
        // The rotation turns the camera's axes and not the corners one by one. At a quarter turn R
        // becomes -cy, so a positive angle turns the quad clockwise in the plane of the camera's
        // axes.
        const Vector3f R = cx * c - cy * s, U = cx * s + cy * c;
        const Vector3f expected[4] = {centre - R * h + U * h, centre + R * h + U * h, centre + R * h - U * h, centre - R * h - U * h};
        for (size_t v = 0; v < 4; ++v)
        {
            ExpectNear(expected[v], fixture.Position(4 * i + v), 1e-5f, "corner");
            // Quads 0 and 3 have no extent, so a normal taken from their edges would divide by
            // zero. The normals must stay finite there as well.
            const Vector3f n = fixture.Normal(4 * i + v);
            EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) << i;
        }
    }
}

TEST_F(ParticleRendering, EndOfLifeCollapsesTheQuad)
{
    ParticleSystem& system = MakeSystem(1);
    // Age is a percentage, and 100 is the end of life. The four corners must then be exactly
    // equal, so the quad covers no pixels during the frame in which its particle expires.
    system.GetParticles().agePercent[0] = 100.0f;
    JobFixture fixture(system);
    fixture.Run();
    for (int v = 1; v < 4; ++v)
        ExpectNear(fixture.Position(0), fixture.Position(v), 0.0f, "collapsed");
}

TEST_F(ParticleRendering, AHorizontalBillboardHasDiagonalCorners)
{
    ParticleSystem& system = MakeSystem(1);
    JobFixture fixture(system);
    fixture.Job().settings.renderMode = 2;
    fixture.Run();
    // In mode 2 half the size is the distance from the centre to a corner and not to an edge. For
    // size 1 the corners lie 0.5 away and an edge measures 0.5 x sqrt(2) = 0.7071, where a
    // view-aligned quad of that size has an edge of 1.
    EXPECT_NEAR(0.70710677f, Magnitude(fixture.Position(1) - fixture.Position(0)), 1e-5f);
    EXPECT_NEAR(0.5f, Magnitude(fixture.Position(0) - Vector3f(0, 0, 5)), 1e-5f);
}

TEST_F(ParticleRendering, AStretchedParticleAtRestIsDegenerateWithoutNaNs)
{
    ParticleSystem& system = MakeSystem(1);
    JobFixture fixture(system);
    // Mode 1 stretches along the velocity. With no velocity there is no direction to normalise, so
    // all corners must fall on the centre instead of turning into NaNs.
    fixture.Job().settings.renderMode = 1;
    fixture.Run();
    for (int v = 0; v < 4; ++v)
    {
        ExpectNear(Vector3f(0, 0, 5), fixture.Position(v), 1e-5f, "corner");
        const Vector3f n = fixture.Normal(v);
        EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) << v;
    }
    // Opposite corners normally lean to opposite sides. Here the side direction is zero, so both
    // are left with the same normal.
    ExpectNear(fixture.Normal(0), fixture.Normal(2), 0.0f, "no side term");
}

TEST_F(ParticleRendering, FastSinCosFollowsTheLibrary)
{
    const float kPi = 3.14159265f;
    for (int k = 0; k <= 4000; ++k)
    {
        // 4001 angles cover four half turns on each side of zero and beyond, from -4 pi to 4 pi,
        // so range reduction is checked for both signs and across several full turns.
        const float a = -4.0f * kPi + 8.0f * kPi * float(k) / 4000.0f;
        float s, c;
        FastSinCos(a, s, c);
        ASSERT_NEAR(std::sin(double(a)), s, 5e-6) << a;
        ASSERT_NEAR(std::cos(double(a)), c, 5e-6) << a;
    }
}

// --- render-time steps ---

TEST_F(ParticleRendering, ColourOverLifetimeRoundsLikeTheDrawnFrame)
{
    ParticleSystem& system = MakeSystem(4);
    ParticleSystemParticles& p = system.GetParticles();
    ColorModule& color = system.GetColorModule();
    color.enabled = true;
    Gradient& g = color.gradient.maxGradient;
    g.GetKey(0) = ColorRGBA32(0, 0, 0, 255);
    g.GetKey(1) = ColorRGBA32(255, 255, 255, 255);
    p.agePercent[0] = 99.9f;
    std::vector<ColorRGBA32> colors(4, ColorRGBA32(255, 255, 255, 255));
    // The colours are multiplied in place, four at a time, so the white start leaves the
    // gradient's own colour as the result.
    color.Update(p, colors.data(), 4);
    // Weight trunc(0.999 x 255) = 254 towards the table's end colour (the
    // core's table holds 254 for a white end key, which gives 252; a table
    // holding 255 gives 253), then the drawn product with white.
    OptimizedGradient table;
    table.Build(g);
    const uint32_t blended = (uint32_t(table.colors[1].r) * 254u + 128u) >> 8;
    const uint32_t product = 255u * blended + 128u;
    // This is the rounded division by 255 done with shifts. Multiplying by white changes nothing:
    // for 253, 255 x 253 + 128 = 64643, plus its own upper part 252 is 64895, and shifted by 8
    // that is 253 again.
    EXPECT_EQ((product + (product >> 8)) >> 8, colors[0].r);
    EXPECT_EQ(table.colors[1].r == 255 ? 253 : 252, colors[0].r);

    // One channel of 1 times 128: the drawn product rounds to 1, the single one to 0.
    color.gradient.minMaxState = kMinMaxGradientColor;
    color.gradient.maxColor = ColorRGBA32(128, 128, 128, 128);
    // The earlier update overwrote the array, so it is refilled. 1 x 128 + 128 = 256, plus 1 is
    // 257, and shifted by 8 that is 1, while the single-particle path below gives 0 for the same
    // product.
    colors.assign(4, ColorRGBA32(1, 1, 1, 1));
    color.Update(p, colors.data(), 4);
    EXPECT_EQ(1, colors[0].r);
    ParticleSnapshot snapshot{};
    ColorRGBA32 single(1, 1, 1, 1);
    color.UpdateSingle(snapshot, single);
    EXPECT_EQ(0, single.r);
}

// One particle's colour reads the gradient itself: black to white gives the
// gradient's 127 at half its life where the baked table gives 126.
TEST_F(ParticleRendering, SingleParticleColourReadsTheGradient)
{
    ParticleSystem& system = MakeSystem(0);
    ColorModule& color = system.GetColorModule();
    color.enabled = true;
    Gradient& g = color.gradient.maxGradient;
    g.GetKey(0) = ColorRGBA32(0, 0, 0, 255);
    g.GetKey(1) = ColorRGBA32(255, 255, 255, 255);
    for (const int16_t state : {int16_t(kMinMaxGradientGradient), int16_t(4)})
    {
        color.gradient.minMaxState = state;
        for (const float age : {0.0f, 0.5f, 1.0f})
        {
            ParticleSnapshot snapshot{};
            snapshot.startLifetime = 2.0f;
            // The age is rebuilt from the lifetimes: at 0.5, 1 of 2 seconds remains.
            snapshot.remainingLifetime = 2.0f * (1.0f - age);
            ColorRGBA32 single(255, 255, 255, 255);
            // The call multiplies the colour passed in and also returns the colour it read, and
            // the returned one is compared here.
            const ColorRGBA32 read = color.UpdateSingle(snapshot, single);
            // The random value must come from the particle's seed plus this same offset, because
            // the expected colour is evaluated with the value that the module draws for itself.
            const float r = RandomFromSeed(snapshot.randomSeed + 0x591BC05Cu);
            EXPECT_EQ(color.gradient.Evaluate(age, r), read) << state << " " << age;
        }
    }
    color.gradient.minMaxState = kMinMaxGradientGradient;
    ParticleSnapshot half{};
    half.startLifetime = 2.0f;
    half.remainingLifetime = 1.0f;
    ColorRGBA32 single(255, 255, 255, 255);
    EXPECT_EQ(127, color.UpdateSingle(half, single).r);
}

TEST_F(ParticleRendering, SizeStepsNeverGoNegativeAndBothPathsAgree)
{
    ParticleSystem& system = MakeSystem(4);
    ParticleSystemParticles& p = system.GetParticles();
    SizeModule& size = system.GetSizeModule();
    // A factor of -2 on a size of 1 would give -2 and turn the quad inside out, so the result is
    // held at 0.
    size.curve = MakeConstantCurve(-2.0f);
    std::vector<float> sizes(4, 1.0f);
    size.Update(p, sizes.data(), nullptr, nullptr, 4);
    EXPECT_EQ(0.0f, sizes[0]);

    SizeBySpeedModule& bySpeed = system.GetSizeBySpeedModule();
    bySpeed.curve = MakeCurveState(2.0f);
    SetCurveLinearRamp(bySpeed.curve.maxCurve, bySpeed.curve.fittedMax);
    // The polynomials are built from the curve, so this follows the setting of the ramp.
    bySpeed.curve.BuildTwoSegmentPolynomials();
    bySpeed.range = Vector2f(0.0f, 10.0f);
    const float speeds[4] = {0.0f, 2.5f, 7.0f, 30.0f};
    for (size_t i = 0; i < 4; ++i)
    {
        // (0.6, 0.8, 0) has length 1, so each particle's speed is exactly the listed number. The
        // animated velocity is zeroed so that it cannot add to it.
        p.velocity[0][i] = speeds[i] * 0.6f;
        p.velocity[1][i] = speeds[i] * 0.8f;
        p.velocity[2][i] = 0.0f;
        p.animatedVelocity[0][i] = p.animatedVelocity[1][i] = p.animatedVelocity[2][i] = 0.0f;
    }
    sizes.assign(4, 1.5f);
    bySpeed.Update(p, sizes.data(), nullptr, nullptr, 4);
    ParticleSnapshot snapshots[4];
    p.CopyToSnapshots(snapshots, 4, 0);
    for (size_t i = 0; i < 4; ++i)
    {
        float single[3] = {1.5f, 1.5f, 1.5f};
        // The single path works on a snapshot and a three-part size. Both paths must agree, or a
        // particle's size would depend on which of them was asked.
        bySpeed.UpdateSingle(snapshots[i], false, single);
        EXPECT_NEAR(single[0], sizes[i], 1e-5f) << speeds[i];
    }
    EXPECT_NEAR(0.0f, sizes[0], 1e-5f) << "at rest the ramp reads 0";
    // Speed 2.5 in the range 0 to 10 reads the ramp at 0.25, which the scale of 2 makes 0.5, so
    // 1.5 becomes 0.75. Speed 30 is held at the end of the range: 1.5 x 2 = 3.
    EXPECT_NEAR(1.5f * 2.0f * 0.25f, sizes[1], 1e-4f);
    EXPECT_NEAR(3.0f, sizes[3], 1e-4f) << "speeds past the range read the curve at 1";
}

TEST_F(ParticleRendering, TheSheetRunsThroughLife)
{
    ParticleSystem& system = MakeSystem(4);
    ParticleSystemParticles& p = system.GetParticles();
    UVModule& uv = system.GetUVModule();
    const float ages[4] = {0.0f, 25.0f, 50.0f, 100.0f};
    for (size_t i = 0; i < 4; ++i)
        p.agePercent[i] = ages[i];
    std::vector<float> frames(4, -1.0f);
    uv.Evaluate(p, frames.data(), 4);
    EXPECT_NEAR(0.0f, frames[0], 1e-6f);
    EXPECT_NEAR(0.25f, frames[1], 1e-3f);
    // The end of life stops just short of 1, because a full 1 would step past the last tile of the
    // sheet.
    EXPECT_NEAR(0.9999f, frames[3], 1e-4f);

    // Cycles are whole numbers, and the fraction is dropped and not rounded: 2.7 becomes 2. At a
    // quarter of the life two cycles then reach 0.25 x 2 = 0.5.
    uv.cycles = 2.7f;
    uv.CheckConsistency();
    EXPECT_EQ(2.0f, uv.cycles);
    uv.Evaluate(p, frames.data(), 4);
    EXPECT_NEAR(0.5f, frames[1], 1e-3f);
    EXPECT_NEAR(0.9999f, frames[2], 1e-3f) << "the first of two cycles ends at half the life";
}

TEST_F(ParticleRendering, ASheetOfFourByTwoMapsFramesToTiles)
{
    ParticleSystem& system = MakeSystem(1);
    UVModule& uv = system.GetUVModule();
    uv.enabled = true;
    uv.tilesX = 4;
    uv.tilesY = 2;
    uv.frameOverTime = MakeConstantCurve(0.5f);
    JobFixture fixture(system);
    // The job carries its own tile counts, x in the low bits and y shifted above them, so they are
    // set here to match the module's 4 by 2.
    fixture.Job().packedFlags = 4u | (2u << kParticleGeometryTilesYShift);
    fixture.Run();
    // Frame 0.5 of 8 tiles is tile 4, the first one of the second row. Rows count from the top
    // while v grows upwards, so this row covers v from 0 to 0.5, and the first column covers u
    // from 0 to 0.25.
    const float expected[4][2] = {{0, 0.5f}, {0.25f, 0.5f}, {0.25f, 0}, {0, 0}};
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_FLOAT_EQ(expected[v][0], fixture.UV(v).first) << v;
        EXPECT_FLOAT_EQ(expected[v][1], fixture.UV(v).second) << v;
    }
}

// --- drawing ---

TEST_F(ParticleRendering, FortyThousandBillboardsDrawInThreeRanges)
{
    ParticleDeviceScope scope;
    ParticleSystem& system = MakeSystem(40000);
    ParticleSystemRenderer& renderer = RendererOf(system);
    BaseRenderer* base = &renderer;
    // The geometry is built first, since the render node filled below describes vertices that must
    // already have a place in the dynamic buffer.
    ParticleSystemRenderer::BuildGeometryJobs(&base, 1, nullptr, LookAlongZ());
    RenderNodeQueue queue(kMemTempAlloc);
    RenderNodeRequest request;
    request.renderer = &renderer;
    const int32_t index = renderer.FillRenderNode(queue, request);
    ASSERT_GE(index, 0);
    const RenderNode& node = queue.GetNode(size_t(index));
    ASSERT_NE(nullptr, node.batchDrawCallback);
    scope.Device().draws.clear();
    // An item names a node and a material slot. Slot 0 draws the billboards.
    const RenderNodeDrawItem item = {uint32_t(index), 0};
    node.batchDrawCallback(queue.GetNodes(), &item, 1, 0x1F);
    ASSERT_EQ(1u, scope.Device().draws.size());
    const std::vector<DrawBuffersRange>& ranges = scope.Device().draws[0];
    ASSERT_EQ(3u, ranges.size());
    // 40000 = 16384 + 16384 + 7232. One range holds as many quads as 16-bit indices can address.
    const uint32_t quads[3] = {16384, 16384, 7232};
    for (int r = 0; r < 3; ++r)
    {
        EXPECT_EQ(4 * quads[r], ranges[r].vertexCount) << r;
        EXPECT_EQ(6 * quads[r], ranges[r].indexCount) << r;
        EXPECT_EQ(ranges[0].firstIndexByte, ranges[r].firstIndexByte) << "every range reads the shared indices from the start";
    }
    // The shared indices start at 0 for each range, so the base vertex has to move on by the 65536
    // vertices of the range before it.
    EXPECT_EQ(ranges[0].baseVertex + 4 * 16384, ranges[1].baseVertex);

    // The second material slot (trails) draws nothing here.
    scope.Device().draws.clear();
    const RenderNodeDrawItem trail = {uint32_t(index), 1};
    node.batchDrawCallback(queue.GetNodes(), &trail, 1, 0x1F);
    EXPECT_TRUE(scope.Device().draws.empty());
}

TEST_F(ParticleRendering, OnlyEqualStreamSetsShareABatchKey)
{
    ParticleDeviceScope scope;
    ParticleSystem& a = MakeSystem(2, "A");
    ParticleSystem& b = MakeSystem(2, "B");
    ParticleSystem& c = MakeSystem(2, "C");
    RendererOf(c).m_UseCustomVertexStreams = true;
    RendererOf(c).m_VertexStreamMask = 0x1 | 0x8 | 0x10 | 0x40;
    // The fudge differs between A and B on purpose. It must reach the node for sorting without
    // splitting the batch, while C's other vertex layout has to split it.
    RendererOf(a).m_SortingFudge = 3.0f;
    BaseRenderer* renderers[3] = {&RendererOf(a), &RendererOf(b), &RendererOf(c)};
    ParticleSystemRenderer::BuildGeometryJobs(renderers, 3, nullptr, LookAlongZ());
    ASSERT_EQ(1u, scope.Device().requests.size()) << "one job list for the camera";
    RenderNodeQueue queue(kMemTempAlloc);
    uint32_t flags[3];
    for (int i = 0; i < 3; ++i)
    {
        RenderNodeRequest request;
        request.renderer = renderers[i];
        const int32_t index = renderers[i]->FillRenderNode(queue, request);
        ASSERT_GE(index, 0);
        flags[i] = queue.GetNode(size_t(index)).batchingFlags;
    }
    EXPECT_EQ(flags[0], flags[1]);
    EXPECT_NE(flags[0], flags[2]);
    // Node 0 is A's, because A was filled first.
    EXPECT_EQ(3.0f, queue.GetNode(0).sortingFudge);
}

// The geometry writer's bytes for every billboard mode, alignment and
// stream set, checked against the bytes the writer gave before it was
// reworked for speed: a rework must not move a bit.
TEST_F(ParticleRendering, EveryModeAndStreamSetKeepsItsBytes)
{
    struct Case
    {
        uint16_t mode;
        int32_t alignment;
        uint32_t streams;
        bool pivot;
        uint16_t sort;
        uint64_t hash;
    };
    const Case cases[] = {
        {0, 0, 27, false, 0, 13641197192876102099ull},
        {0, 0, 27, false, 1, 15696254500788256876ull},
        {0, 0, 0x3FFF, false, 0, 503889863126445827ull},
        {0, 0, 27, true, 0, 4114700481640774253ull},
        {0, 1, 27, false, 0, 17473382378092291315ull},
        {0, 2, 0x3FFF, true, 0, 18134249165217891473ull},
        {0, 3, 27, false, 0, 6989593454469900149ull},
        {0, 3, 0x3FFF, false, 1, 14669244163098485647ull},
        {1, 0, 27, false, 0, 4444298792279134724ull},
        {1, 0, 0x3FFF, true, 0, 8081377317865232285ull},
        {2, 0, 27, false, 0, 11854937962922422350ull},
        {2, 0, 0x3FFF, true, 0, 16670189518733132754ull},
        {3, 0, 27, true, 0, 3599682372929326275ull},
        {3, 0, 0x1, false, 0, 15750233446128549428ull},
        {0, 0, 0x3, false, 0, 10995943387131632723ull},
    };
    for (const Case& c : cases)
    {
        ParticleSystem& system = MakeSystem(7);
        ParticleSystemParticles& p = system.GetParticles();
        for (size_t i = 0; i < 7; ++i)
        {
            // Each particle gets its own place, size, rotation, velocity, age and colour, so a
            // value taken from the wrong lane changes the bytes.
            p.position[0][i] = 0.37f * float(i) - 1.1f;
            p.position[1][i] = 0.21f * float(i * i) - 0.4f;
            p.position[2][i] = 5.0f + 0.6f * float(i);
            p.size[0][i] = 0.3f + 0.17f * float(i);
            p.rotation[2][i] = 0.45f * float(i) - 0.7f;
            p.velocity[0][i] = 0.5f - 0.2f * float(i);
            p.velocity[1][i] = 1.0f + 0.1f * float(i);
            p.agePercent[i] = 9.0f * float(i) + 3.0f;
            p.color[i] = ColorRGBA32(uint8_t(30 * i), uint8_t(200 - 20 * i), 77, uint8_t(255 - i));
        }
        // One dead particle brings the collapsed quad into the bytes of every case.
        p.agePercent[5] = 100.0f;
        // A turned camera looking down -z, so sorting by distance reorders.
        Matrix4x4f camera;
        // The quaternion is a turn of 0.4 radians about y, since its parts are the sine and cosine
        // of 0.2. The scale of -1 mirrors the z axis.
        camera.SetTRS(Vector3f(0.3f, -0.2f, -20.0f), Quaternionf(0.0f, 0.19866933f, 0.0f, 0.98006658f), Vector3f(1.0f, 1.0f, -1.0f));
        JobFixture fixture(system, camera);
        ParticleRendererSettings& settings = fixture.Job().settings;
        settings.renderMode = c.mode;
        settings.renderAlignment = c.alignment;
        settings.streamFlags = c.streams;
        settings.sortMode = c.sort;
        // With a non-zero normal bend and velocity scale, the terms they multiply also show up in
        // the written bytes.
        settings.normalDirection = 0.6f;
        settings.velocityScale = 0.3f;
        if (c.pivot)
            settings.pivot = Vector3f(0.2f, -0.3f, 0.1f);
        fixture.Run();
        // Seven particles pad to eight quads of four vertices, so the repeated lane is hashed too.
        // Flags 27 give 32 x 36 = 1152 bytes, and 0x3FFF gives 32 x 176 = 5632.
        const size_t bytes = 8 * 4 * size_t(GetParticleVertexStride(c.streams | kParticleStreamPosition));
        // This is the 64-bit FNV-1a hash over the raw bytes. There is no tolerance, so even a
        // float sum done in another order can change the result.
        uint64_t hash = 14695981039346656037ull;
        for (size_t b = 0; b < bytes; ++b)
            hash = (hash ^ fixture.vertices[b]) * 1099511628211ull;
        EXPECT_EQ(c.hash, hash) << "mode " << c.mode << ", alignment " << c.alignment << ", streams " << c.streams << ", pivot " << c.pivot
                                << ", sort " << c.sort;
    }
}
