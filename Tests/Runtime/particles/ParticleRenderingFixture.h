/*
 * Builds still particle systems, runs them through geometry generation and exposes what came out,
 * either as recorded device calls or as raw vertex bytes. ParticleDeviceScope makes a
 * ParticleTestDevice the global graphics device, whose vectors then fill as render code schedules
 * geometry and draws. JobFixture goes around the device: it fills one job record by hand and
 * generates straight into its own buffer. ParticleRendering supplies the systems for both routes
 * and fixes the time step and random seeds. Device, job system and time values are global state,
 * so the scope and the fixture each undo their own set-up.
 */
#pragma once
// What the particle rendering tests share: a device that keeps the
// geometry requests, draws and world-matrix types, a job system and device
// for one test, a fixture making still particle systems, and a job record
// over a system's particles.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/core/math/OptimizedGradient.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/Renderer.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemGeometry.h"
#include "Runtime/particles/ParticleSystemManager.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/player/loading/BatchDelete.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Runtime/meshes/MeshTestDevice.h"
#include "Tests/Runtime/meshes/MeshTestUtility.h"

namespace
{
// The mesh test device that also keeps what render preparation asked of
// the device and the ranges the draws used.
struct ParticleTestDevice : public MeshTestDevice
{
    struct Request
    {
        std::vector<DynamicGeometryJobEntry> entries;
    };
    // Expects jobData to be a DynamicGeometryJobData with at least jobCount entries. They are
    // copied before the call is forwarded, so the record does not depend on how long the job data
    // lives, and later writes to the entries do not show up in it.
    void ScheduleDynamicGeometryJobs(DynamicGeometryJobFunc jobFunc, GeometryJobFunc completionFunc, void* jobData, uint32_t jobCount,
                                     GfxPrimitiveType topology, DynamicVBOChunkHandle* chunkOut) override
    {
        const DynamicGeometryJobData* data = static_cast<const DynamicGeometryJobData*>(jobData);
        requests.push_back(Request{std::vector<DynamicGeometryJobEntry>(data->entries, data->entries + jobCount)});
        MeshTestDevice::ScheduleDynamicGeometryJobs(jobFunc, completionFunc, jobData, jobCount, topology, chunkOut);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channelMask) override
    {
        // One inner vector per call, so draws.size() counts the calls and the inner size counts
        // the ranges of one call. The ranges are copied because the pointer belongs to the caller.
        draws.push_back(std::vector<DrawBuffersRange>(ranges, ranges + rangeCount));
        MeshTestDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channelMask);
    }
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType) override
    {
        // The type each draw ran with: the mirror bit flips front faces.
        worldTypes.push_back(transformType);
        MeshTestDevice::SetWorldMatrixAndType(matrix, transformType);
    }
    std::vector<Request> requests;
    std::vector<std::vector<DrawBuffersRange>> draws;
    std::vector<int> worldTypes;
};

class ParticleDeviceScope
{
public:
    ParticleDeviceScope()
    {
        // The geometry jobs run on workers, as in the player.
        m_OwnsJobSystem = GetJobSystem() == nullptr;
        // An existing job system is reused and, through m_OwnsJobSystem, also left running by the
        // destructor.
        if (m_OwnsJobSystem)
            CreateJobSystem();
        // Saved before the device is initialised, so that the destructor can put back the
        // capabilities as they were.
        m_Caps = GetGraphicsCaps();
        SetSelectedGraphicsAPIProvider([]() { return 0; });
        SetGfxDeviceFactory(kGfxRendererNull, []() -> GfxDevice* { return new ParticleTestDevice(); });
        InitializeGfxDevice(kGfxCreateDirect);
        // The hooks are needed just while the device is created. Clearing them keeps a later
        // initialisation from getting this test device.
        SetGfxDeviceFactory(kGfxRendererNull, nullptr);
        SetSelectedGraphicsAPIProvider(nullptr);
        // Comes after initialisation, so that nothing done there can overwrite it.
        GetGraphicsCaps().supportsNativeQuads = false;
    }
    ~ParticleDeviceScope()
    {
        // The device goes first, while the job system still exists, and the saved capabilities
        // return once the device can no longer change them.
        DestroyGfxDevice();
        SetPlayerLoopSlot(60, nullptr);
        GetGraphicsCaps() = m_Caps;
        if (m_OwnsJobSystem)
            DestroyJobSystem();
    }
    // A copy would destroy the device, and perhaps the job system, a second time.
    ParticleDeviceScope(const ParticleDeviceScope&) = delete;
    ParticleDeviceScope& operator=(const ParticleDeviceScope&) = delete;
    // The cast is unchecked; it holds because the constructor's factory creates a
    // ParticleTestDevice.
    ParticleTestDevice& Device() { return static_cast<ParticleTestDevice&>(GetGfxDevice()); }

private:
    GraphicsCaps m_Caps;
    bool m_OwnsJobSystem = false;
};

// A camera at the origin looking down +z (camera space looks down -z).
inline Matrix4x4f LookAlongZ()
{
    // Flipping z sends the point (0, 0, 5) to (0, 0, -5), in front of the camera. The matrix is
    // its own inverse and mirrors handedness.
    Matrix4x4f m;
    m.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    return m;
}

class ParticleRendering : public ::testing::Test
{
protected:
    void SetUp() override
    {
        time.deltaTime = 0.02f;
        // Hands out the address of a member, so TearDown must clear it before the fixture is
        // destroyed.
        SetParticleTimeValuesForTests(&time);
        SeedParticleSystemRandomForTests(99);
        AdvanceDynamicVBOFrame();
    }
    void TearDown() override
    {
        SetParticleRenderValuesAllocationFailsForTests(false);
        // Objects are kept by id rather than by pointer, so one that a test has already destroyed
        // is simply not found and is skipped.
        for (InstanceID id : objects)
            if (Object* object = FindObjectByInstanceID(id))
                DestroyObjectChecked(object);
        // Jobs are synced while the time values are still set; the pointer is cleared after that.
        ParticleSystem::SyncJobs(true);
        SetParticleTimeValuesForTests(nullptr);
        ShutdownBatchDeleteThread();
        ProcessPendingRendererRegistrations(true);
    }

    // n still particles of size 1 at the given places (default: z = 5 + i).
    ParticleSystem& MakeSystem(size_t n, const char* name = "Particles")
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", "ParticleSystem", nullptr);
        objects.push_back(gameObject->GetInstanceID());
        ParticleSystem& system = *gameObject->QueryComponent<ParticleSystem>();
        system.Stop(0);
        // Stopped and out of the manager, the system changes through the test's own calls and not
        // through the manager's update.
        system.RemoveFromManager();
        system.GetSettings().autoRandomSeed = false;
        system.GetSettings().randomSeed = 7;
        system.GetSettings().prewarm = false;
        // In world space the positions written below are world positions, whatever the Transform
        // says.
        system.GetSettings().moveWithTransform = kParticleSpaceWorld;
        system.GetEmissionModule().rateOverTime = MakeConstantCurve(0.0f);
        system.GetShapeModule().enabled = false;
        system.GetInitialModule().startSpeed = MakeConstantCurve(0.0f);
        system.GetInitialModule().startRotation = MakeConstantCurve(0.0f);
        system.GetInitialModule().startSize = MakeConstantCurve(1.0f);
        // Raised before Emit, so that the particle limit does not cut a large n short.
        system.GetInitialModule().maxNumParticles = 100000;
        if (n != 0)
            system.Emit(int32_t(n));
        ParticleSystemParticles& p = system.GetParticles();
        // Runs over the particles that really exist, not over n. Positions are overwritten, so the
        // emission shape has no influence on the layout.
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
        {
            p.position[0][i] = 0.0f;
            p.position[1][i] = 0.0f;
            p.position[2][i] = 5.0f + float(i);
            p.agePercent[i] = 10.0f;
            p.color[i] = ColorRGBA32(255, 255, 255, 255);
        }
        return system;
    }
    // Dereferences the query result unchecked, so the system's object must carry a
    // ParticleSystemRenderer.
    ParticleSystemRenderer& RendererOf(ParticleSystem& system) { return *system.GetGameObject().QueryComponent<ParticleSystemRenderer>(); }
    // child bursts where each of parent's particles dies.
    static void AddDeathChild(ParticleSystem& parent, ParticleSystem& child)
    {
        SubModule& sub = parent.GetSubModule();
        sub.enabled = true;
        // Drops earlier entries, so a second call replaces the child instead of adding another.
        sub.subEmitters.clear();
        SubEmitterData entry;
        entry.emitter = &child;
        entry.type = kSubEmitterDeath;
        sub.subEmitters.push_back(entry);
    }

    ParticleTimeValues time;
    std::vector<InstanceID> objects;
};

// A record over a system's particles with one reference of its own, and
// a vertex area for it.
struct JobFixture
{
    explicit JobFixture(ParticleSystem& system, const Matrix4x4f& worldToCamera = LookAlongZ())
    {
        list = ParticleGeometryJobList::Create(1, 0);
        ParticleSystemGeometryJob& job = list->jobs[0];
        job.modules = system.GetRenderModules();
        job.modules.particles->AddReference();
        job.worldToCamera = worldToCamera;
        Matrix4x4f::InvertAffine(worldToCamera, job.cameraToWorld);
        // Treats local space as world space, as if the system's object sat untransformed at the
        // origin.
        job.localToCamera = worldToCamera;
        job.maxSizeConstant = -1.0f;
        // Rounds the particle count up to a multiple of four: 5 gives 8, and 0 stays 0. With four
        // vertices each, 5 particles get room for 32.
        const size_t padded = (system.GetParticles().GetParticleCount() + 3) / 4 * 4;
        // Reserves 176 bytes per vertex, well above the initial stride of 36, so wider layouts fit
        // too. The 0xEE filling makes bytes that generation never wrote recognisable.
        vertices.assign(padded * 4 * 176, 0xEE);
        // Points into the vector, so vertices must not be resized after this.
        list->entries[0].vertexData = vertices.data();
        list->entries[0].vertexCount = uint32_t(padded * 4);
        list->entries[0].stride = 36;
        list->count = 1;
    }
    ~JobFixture() { ReleaseGeometryJobList(&list->header); }
    ParticleSystemGeometryJob& Job() { return list->jobs[0]; }
    void Run()
    {
        // Recomputed on each run, because a test may change the stream flags through Job() first.
        // The readers below use this stride, so they need a finished Run.
        list->entries[0].stride = GetParticleVertexStride(Job().settings.streamFlags);
        GenerateParticleGeometry(&list->header, 0);
    }
    Vector3f Position(size_t vertex) const
    {
        Vector3f v;
        std::memcpy(&v, vertices.data() + vertex * list->entries[0].stride, 12);
        return v;
    }
    Vector3f Normal(size_t vertex) const
    {
        Vector3f v;
        std::memcpy(&v, vertices.data() + vertex * list->entries[0].stride + 12, 12);
        return v;
    }
    std::pair<float, float> UV(size_t vertex) const
    {
        float uv[2];
        // Reads at byte 28, after the position at 0 and the normal at 12. With a stride of 36, the
        // UV of vertex 6 starts at 6 * 36 + 28 = 244. A layout that places the UV elsewhere cannot
        // be read with this.
        std::memcpy(uv, vertices.data() + vertex * list->entries[0].stride + 28, 8);
        return {uv[0], uv[1]};
    }

    ParticleGeometryJobList* list;
    std::vector<uint8_t> vertices;
};

// Compares each component on its own, so the tolerance bounds the error per axis, not the distance
// between the points.
inline void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}
} // namespace
