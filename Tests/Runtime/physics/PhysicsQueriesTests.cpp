// Ray casts, box overlaps and particle segment batches against the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/physics/PhysicsKitServices.h"
#include "Runtime/physics/PhysicsQueries.h"
#include "Tests/Runtime/physics/PhysicsTestSupport.h"

namespace
{
using PhysicsQueriesTest = PhysicsTest;

const Ray kDownFromAbove(Vector3f(0.0f, 10.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));

physx::PxGeometry Box(float half) { return physx::PxBoxGeometry(physx::PxVec3(half, half, half)); }

// A quad in the x-z plane whose front faces up, with a leading triangle
// that has no area (the cooker drops it).
physx::PxTriangleMesh* CookedQuad()
{
    const float vertices[] = {-1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1};
    // The winding 0, 2, 1 makes the normal point up. The empty triangle comes first so that
    // dropping it shifts the cooked numbers: source triangles 1 and 2 are the only two left.
    const uint16_t triangles[] = {0, 0, 1, 0, 2, 1, 0, 3, 2};
    physx::PxTriangleMeshDesc desc;
    // Four points of 12 bytes (three floats), then three triangles of 6 bytes (three 16-bit
    // indices).
    desc.points = {4, 12, vertices};
    desc.triangles = {3, 6, triangles};
    // Without this flag the cooker would take the indices as 32-bit and read past the array.
    desc.flags = physx::PxMeshFlag::e16_BIT_INDICES;
    MemoryStream stream(nullptr, 0);
    EXPECT_TRUE(GetPhysicsCooking()->cookTriangleMesh(desc, stream));
    // Wraps the written size, not the capacity, so that the kit cannot read into the unused rest
    // of the block. The wrapped bytes belong to the first stream, which must live until the mesh
    // is made.
    MemoryStream input(const_cast<uint8_t*>(stream.GetData()), stream.GetWrittenSize());
    return GetPhysicsObject()->createTriangleMesh(input);
}

struct Collected : OverlapCollector
{
    void Add(Collider* collider) override { colliders.push_back(collider); }
    std::vector<Collider*> colliders;
};

// Spreads four segments over the batch's per-component arrays, one lane each. A hit names its
// segment through index, so the lane number is stored there. Taking arrays of exactly four by
// reference makes any other count fail to compile.
RaycastSegmentBatch Segments(const Vector3f (&starts)[4], const Vector3f (&ends)[4], float radius)
{
    RaycastSegmentBatch batch{};
    for (int lane = 0; lane < 4; ++lane)
    {
        batch.index[lane] = lane;
        batch.startX[lane] = starts[lane].x, batch.startY[lane] = starts[lane].y, batch.startZ[lane] = starts[lane].z;
        batch.endX[lane] = ends[lane].x, batch.endY[lane] = ends[lane].y, batch.endZ[lane] = ends[lane].z;
        batch.radius[lane] = radius;
    }
    return batch;
}
} // namespace

TEST_F(PhysicsQueriesTest, TheClosestHitIsConvertedAndABoxHasNoFace)
{
    TestCollider* low = MakeStatic("Low", Box(0.5f), Vector3f(0, 0, 0));
    MakeStatic("High", Box(0.5f), Vector3f(0, 3, 0));
    RaycastHit hit{};
    // The ray starts between the boxes: the lower one's top is at 0.5, which gives the distance
    // 1.5 - 0.5 = 1, and the upper one begins at 2.5, behind the start.
    ASSERT_TRUE(RaycastClosest(Ray(Vector3f(0, 1.5f, 0), Vector3f(0, -1, 0)), &hit, -1, 0, 100.0f));
    EXPECT_EQ(low, hit.collider);
    EXPECT_NEAR(1.0f, hit.distance, 1e-5f);
    EXPECT_NEAR(0.5f, hit.point.y, 1e-5f);
    EXPECT_NEAR(1.0f, hit.normal.y, 1e-5f);
    EXPECT_EQ(-1, hit.faceID);
    EXPECT_TRUE(RaycastAny(Ray(Vector3f(0, 1.5f, 0), Vector3f(0, -1, 0)), -1, 0, 100.0f));
    // A reach of 0.5 ends at y = 1, still above the top at 0.5.
    EXPECT_FALSE(RaycastAny(Ray(Vector3f(0, 1.5f, 0), Vector3f(0, -1, 0)), -1, 0, 0.5f)) << "the box lies beyond the reach";
    EXPECT_EQ(&low->GetGameObject(), GetIRaycast()->GetHitGameObject(hit));
}

TEST_F(PhysicsQueriesTest, ARayStartingInsideABoxDoesNotReportIt)
{
    MakeStatic("Around", Box(2.0f), Vector3f(0, 0, 0));
    RaycastHit hit{};
    // A marker value: the caller's hit must not be written unless something was hit, so the
    // function's answer has to be looked at before the hit.
    hit.distance = 42.0f;
    EXPECT_FALSE(RaycastClosest(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), &hit, -1, 0, 100.0f));
    EXPECT_FLOAT_EQ(42.0f, hit.distance) << "a miss leaves the hit alone";
    EXPECT_TRUE(RaycastAll(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), -1, 0, 100.0f).empty());
}

TEST_F(PhysicsQueriesTest, AnEndlessRayReachesAsFarAsTheLargestFloat)
{
    MakeStatic("Far", Box(1.0f), Vector3f(0, -1e6f, 0));
    RaycastHit hit{};
    ASSERT_TRUE(RaycastClosest(kDownFromAbove, &hit, -1, 0, std::numeric_limits<float>::infinity()));
    // The top lies at -999999 and the start at 10, so the distance is 1000009. Floats of that size
    // are 0.0625 apart, hence the wide tolerance.
    EXPECT_NEAR(1e6f + 10.0f - 1.0f, hit.distance, 1.0f);
    EXPECT_EQ(1u, RaycastAll(kDownFromAbove, -1, 0, std::numeric_limits<float>::infinity()).size());
    EXPECT_TRUE(RaycastClosest(kDownFromAbove, &hit, -1, 0, std::numeric_limits<float>::max()));
}

TEST_F(PhysicsQueriesTest, TriggerInteractionFollowsTheSettingOrOverridesIt)
{
    MakeStatic("Trigger", Box(0.5f), Vector3f(0, 0, 0), physx::PxQuat(), true);
    struct Case
    {
        bool setting;
        int32_t interaction;
        bool hit;
    };
    // Interaction 0 follows the manager's setting, 1 leaves triggers out and 2 takes them in, both
    // whatever the setting is.
    const Case cases[] = {{true, 0, true}, {false, 0, false}, {true, 1, false}, {false, 1, false}, {true, 2, true}, {false, 2, true}};
    for (const Case& c : cases)
    {
        Manager().SetQueriesHitTriggers(c.setting);
        // The hit pointer may be null when just the answer is wanted.
        EXPECT_EQ(c.hit, RaycastClosest(kDownFromAbove, nullptr, -1, c.interaction, 100.0f)) << c.setting << " " << c.interaction;
        EXPECT_EQ(c.hit ? 1u : 0u, RaycastAll(kDownFromAbove, -1, c.interaction, 100.0f).size());
    }
}

TEST_F(PhysicsQueriesTest, TheLayerMaskChoosesShapesByTheirQueryLayer)
{
    TestCollider* box = MakeStatic("Layered", Box(0.5f), Vector3f(0, 0, 0));
    // The mask is tested against word0 of the query filter data: layer 5 is hit by a mask holding
    // bit 5 and missed by one holding all the others. The simulation filter data, which decides
    // collisions, is a separate value.
    box->GetShape()->setQueryFilterData(physx::PxFilterData(5, 0, 0, 0));
    EXPECT_FALSE(RaycastClosest(kDownFromAbove, nullptr, ~(1 << 5), 0, 100.0f));
    EXPECT_TRUE(RaycastClosest(kDownFromAbove, nullptr, 1 << 5, 0, 100.0f));
}

TEST_F(PhysicsQueriesTest, MeshHitsGiveTheSourceTriangleAndBackFacesOnlyWhenAsked)
{
    physx::PxTriangleMesh* mesh = CookedQuad();
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(2u, mesh->getNbTriangles());
    MakeStatic("Quad", physx::PxTriangleMeshGeometry(mesh), Vector3f(0, 0, 0));

    // From above, the front faces: triangle 1 of the source covers x > z.
    RaycastHit hit{};
    // The point (0.5, -0.5) has x > z, so it falls in source triangle 1. The cooked mesh numbers
    // its two triangles 0 and 1; a face of 2 in the next cast is only possible if the number is
    // mapped back to the source.
    ASSERT_TRUE(RaycastClosest(Ray(Vector3f(0.5f, 5, -0.5f), Vector3f(0, -1, 0)), &hit, -1, 0, 100.0f));
    EXPECT_EQ(1, hit.faceID);
    ASSERT_TRUE(RaycastClosest(Ray(Vector3f(-0.5f, 5, 0.5f), Vector3f(0, -1, 0)), &hit, -1, 0, 100.0f));
    EXPECT_EQ(2, hit.faceID);
    EXPECT_NEAR(5.0f, hit.distance, 1e-4f);

    // From below, only with back faces on.
    const Ray up(Vector3f(0.5f, -5, -0.5f), Vector3f(0, 1, 0));
    EXPECT_FALSE(RaycastClosest(up, nullptr, -1, 0, 100.0f));
    EXPECT_TRUE(RaycastAll(up, -1, 0, 100.0f).empty());
    // The setting is read at query time: the same ray that missed now hits, without the mesh or
    // shape being made again.
    Manager().SetQueriesHitBackfaces(true);
    EXPECT_TRUE(RaycastClosest(up, nullptr, -1, 0, 100.0f));
    EXPECT_EQ(1u, RaycastAll(up, -1, 0, 100.0f).size());
    Manager().SetQueriesHitBackfaces(false);

    // The actor goes first because its shape refers to the mesh. It is the newest entry of the
    // fixture's list and has to be taken off it, or the tear-down would release it a second time.
    m_Actors.back()->release();
    m_Actors.pop_back();
    mesh->release();
}

TEST_F(PhysicsQueriesTest, AllHitsBeyondTheTouchBufferAreKept)
{
    // Slab i has its top at 0.1 - i, so a ray from y = 1 meets it at 0.9 + i: from 0.9 for the
    // first to 299.9 for the last.
    for (int i = 0; i < 300; ++i)
        MakeStatic("Slab", physx::PxBoxGeometry(physx::PxVec3(0.5f, 0.1f, 0.5f)), Vector3f(0, -float(i), 0));
    const dynamic_array<RaycastHit>& hits = RaycastAll(Ray(Vector3f(0, 1, 0), Vector3f(0, -1, 0)), -1, 0, 1000.0f);
    ASSERT_EQ(300u, hits.size());
    std::vector<float> distances;
    for (const RaycastHit& hit : hits)
        distances.push_back(hit.distance);
    // The kit gives touching hits in no promised order, so the distances are sorted before the
    // ends are checked.
    std::sort(distances.begin(), distances.end());
    EXPECT_NEAR(0.9f, distances.front(), 1e-4f);
    EXPECT_NEAR(299.9f, distances.back(), 1e-3f);
    EXPECT_EQ(PhysicsManager::kQueryBufferSize, int(Manager().GetRaycastTouchBuffer().size())) << "the touch buffer is reused, not grown";
}

TEST_F(PhysicsQueriesTest, ABoxOverlapHandsEveryOverlappingColliderToTheCollector)
{
    TestCollider* near = MakeStatic("Near", Box(0.5f), Vector3f(0, 0, 0));
    TestCollider* trigger = MakeStatic("Trigger", Box(0.5f), Vector3f(1.2f, 0, 0), physx::PxQuat(), true);
    MakeStatic("Far", Box(0.5f), Vector3f(5, 0, 0));
    // A box turned by 45 degrees: its bounds reach the second query box,
    // its faces do not, and the exact test rejects it.
    MakeStatic("Diamond", Box(0.5f), Vector3f(0, 2.3f, 0), physx::PxQuat(0, 0, 0.38268343f, 0.92387953f));
    Collected collected;
    // The answer is false although two colliders are handed over, so the collector, not the return
    // value, tells what was found. The query box spans x from 0.2 to 0.8 and meets the near box,
    // which ends at 0.5, and the trigger, which starts at 0.7.
    EXPECT_FALSE(OverlapBox(Vector3f(0.5f, 0, 0), Vector3f(0.3f, 0.3f, 0.3f), Quaternionf(0, 0, 0, 1), -1, 0, collected));
    std::sort(collected.colliders.begin(), collected.colliders.end());
    std::vector<Collider*> expected = {near, trigger};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, collected.colliders);
    Collected none;
    // The query's nearest corner is (0.45, 1.85), which lies 0.45 + 0.45 = 0.9 from the diamond's
    // centre along the axes. The diamond reaches only to a sum of 0.707, yet its bounds go down to
    // y = 1.593 and out to x = 0.707, so they do overlap.
    EXPECT_FALSE(GetIPhysics()->OverlapBox(Vector3f(0.55f, 1.75f, 0), Vector3f(0.1f, 0.1f, 0.1f), Quaternionf(0, 0, 0, 1), -1, 0, none));
    EXPECT_TRUE(none.colliders.empty());
}

TEST_F(PhysicsQueriesTest, ParticleBatchesGiveOneRecordPerValidLaneThatHits)
{
    TestCollider* floor = MakeStatic("Floor", physx::PxBoxGeometry(physx::PxVec3(10, 0.5f, 10)), Vector3f(0, -0.5f, 0));
    // Lanes 0, 1 and 3 cross the floor's top at y = 0, while lane 2 stops at y = 4. Lane 3 would
    // hit too, so its absence from the records shows that the count of valid lanes is kept.
    const Vector3f starts[4] = {{0, 1, 0}, {3, 1, 0}, {0, 5, 0}, {0, 1, 3}};
    const Vector3f ends[4] = {{0, -1, 0}, {3, -2, 0}, {0, 4, 0}, {0, -1, 3}};
    RaycastSegmentBatch batch = Segments(starts, ends, 0.1f);
    dynamic_array<RaycastSegmentHit> hits(kMemTempAlloc);
    // Three valid lanes: the fourth is left out, the third does not reach.
    GetIRaycast()->BatchRaycast(&batch, 1, 3, hits, 0xFFFFFFFFu, true, 16, 0, false);
    ASSERT_EQ(2u, hits.size());
    for (const RaycastSegmentHit& hit : hits)
    {
        EXPECT_TRUE(hit.index == 0 || hit.index == 1);
        EXPECT_NEAR(1.0f, hit.normal.y, 1e-5f);
        EXPECT_NEAR(0.1f + 1e-6f, hit.point.y, 1e-5f) << "the contact sits a radius off the surface";
        EXPECT_EQ(floor->GetInstanceID(), hit.colliderInstanceID);
        EXPECT_EQ(floor->GetInstanceID(), hit.bodyInstanceID) << "without a body the collider stands for it";
        EXPECT_NEAR(-1.0f, hit.direction.y, 1e-5f);
    }

    // The collider test marks lanes that meet one of the given colliders.
    RaycastSegmentColliderBatch colliders{};
    // Assigns just the segment part; the results stay at the zeros they were made with.
    static_cast<RaycastSegmentBatch&>(colliders) = batch;
    Collider* const list[] = {floor};
    GetIRaycast()->BatchRaycastColliders(&colliders, 1, list, 1);
    // No count of valid lanes is passed here, so lane 3, left out above, is tested and marked.
    EXPECT_EQ(1, colliders.result[0]);
    EXPECT_EQ(1, colliders.result[1]);
    EXPECT_EQ(0, colliders.result[2]);
    EXPECT_EQ(1, colliders.result[3]);
}

TEST_F(PhysicsQueriesTest, JobsRaycastTheSceneTogetherBetweenSteps)
{
    for (int i = 0; i < 50; ++i)
        MakeStatic("Post", Box(0.4f), Vector3f(float(i % 10), 0, float(i / 10)));
    // A body is needed for Step to simulate at all. It starts above the rays' origins at y = 3, so
    // it does not get in their way.
    MakeBody("Faller", Vector3f(0, 5, 0), Vector3f(0.5f, 0.5f, 0.5f));
    bool ownsJobs = false;
    if (GetJobSystem() == nullptr)
    {
        // The job system is made only if the process has none, and just then taken down at the
        // end, so one that other tests use is left running.
        CreateJobSystem();
        ownsJobs = true;
    }
    struct Work
    {
        // Atomic because several job indices add to it at the same time.
        std::atomic<int> hits{0};
    } work;
    auto cast = [](void* data, unsigned index) {
        auto& w = *static_cast<Work*>(data);
        for (int i = 0; i < 200; ++i)
        {
            RaycastHit hit{};
            // Origins fall on whole numbers, x from 0 to 9 and z from 0 to 4, the grid the posts
            // stand on, so each ray hits: 4 indices * 200 rays = 800.
            const Vector3f origin(float((i + int(index)) % 10), 3.0f, float(i % 5));
            if (GetIRaycast()->Raycast(Ray(origin, Vector3f(0, -1, 0)), -1, 0, hit, 10.0f))
                w.hits.fetch_add(1);
        }
    };
    for (int round = 0; round < 3; ++round)
    {
        work.hits = 0;
        JobFence fence;
        ScheduleJobForEach(fence, cast, &work, 4, nullptr);
        // The wait has to come before the step, which changes the scene the jobs are reading. It
        // also keeps work, a local, alive for as long as they use it.
        SyncJobFence(fence);
        EXPECT_EQ(800, work.hits.load());
        Step(1);
    }
    if (ownsJobs)
        DestroyJobSystem();
}
