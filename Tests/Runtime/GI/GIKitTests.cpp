/*
 * Runs the lighting kit and its manager end to end on tiny scenes built in memory. Points, sizes
 * and materials are encoded into kit data blocks, a system is allocated from them and added to the
 * manager, and after an update and a flush the lit points, textures or probe outputs are compared
 * with values worked out by hand. The fixture owns the manager and its thread group, while scene
 * data and material buffers belong to each test. Other cases feed in payloads or textures that do
 * not fit and expect a null result with a logged message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/LightingKit/GeoRuntime.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/camera/lighting/LightAttenuation.h"
#include "Tests/common/LogCapture.h"

namespace
{
using Enlighten::GeoGuid;

// A system's kit data made in memory.
struct KitData
{
    Geo::InputWorkspace workspace;
    Geo::RadSystemCore core;
    Geo::ClusterAlbedoWorkspaceMaterialData materials;
    int32_t width = 0, height = 0;
    ~KitData()
    {
        Geo::FreeDataBlock(workspace.m_InputWorkspacePrecomp);
        Geo::FreeDataBlock(core.m_RadiosityPrecomp);
        Geo::FreeDataBlock(materials.m_ClusterMaterials);
        Geo::FreeDataBlock(materials.m_MaterialGuids);
    }
};

Geo::InputPoint Point(float x, float y, float z, float nx, float ny, float nz, uint16_t tx, uint16_t ty)
{
    Geo::InputPoint p;
    p.position[0] = x;
    p.position[1] = y;
    p.position[2] = z;
    p.normal[0] = nx;
    p.normal[1] = ny;
    p.normal[2] = nz;
    p.texelX = tx;
    p.texelY = ty;
    return p;
}

// Encodes a complete system with a single cluster that uses a single material. The id feeds both
// the system and the material guid, so systems sharing a manager need different ids. Encoding
// failures are reported but the data is still returned, because a fatal assertion cannot be used
// in a function that returns a value.
std::unique_ptr<KitData> MakeData(const std::vector<Geo::InputPoint>& points, uint64_t id, int32_t width, int32_t height)
{
    auto data = std::make_unique<KitData>();
    data->workspace.m_Guid = GeoGuid{id, id};
    data->width = width;
    data->height = height;
    EXPECT_TRUE(Geo::EncodeInputPoints(points, data->workspace));
    EXPECT_TRUE(Geo::EncodeRadSystemSizes({width, height, width, height}, data->core));
    Geo::ClusterMaterials materials;
    materials.clusterMaterials = {0};
    materials.materialGuids = {GeoGuid{id, 1}};
    EXPECT_TRUE(Geo::EncodeClusterMaterials(materials, data->materials));
    return data;
}

// A plane of w x h points spaced by step, along axes u and v from origin.
std::vector<Geo::InputPoint> Plane(const float origin[3], const float u[3], const float v[3], const float normal[3], int w, int h, float step)
{
    std::vector<Geo::InputPoint> points;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float p[3];
            // The half step puts each point at the middle of its cell. With step 0.5 and origin 0,
            // column 7 lies at 7.5 * 0.5 = 3.75. Points are stored row by row, so point (x, y) has
            // index y * w + x and maps to the texel of the same coordinates.
            for (int k = 0; k < 3; ++k)
                p[k] = origin[k] + u[k] * (float(x) + 0.5f) * step + v[k] * (float(y) + 0.5f) * step;
            points.push_back(Point(p[0], p[1], p[2], normal[0], normal[1], normal[2], uint16_t(x), uint16_t(y)));
        }
    return points;
}

// Gives the system flat albedo and emission through the kit's buffers.
struct Materials
{
    std::vector<uint8_t> memory[3];
    Enlighten::DynamicMaterialWorkspace* workspace = nullptr;
    Enlighten::AlbedoBuffer* albedo = nullptr;
    Enlighten::EmissiveBuffer* emissive = nullptr;

    void Make(const KitData& data, const uint8_t albedoRGB[3], const uint8_t emissionRGB[3])
    {
        // The 16 spare bytes leave room for rounding the start address up, which moves it by at
        // most 15.
        memory[0].resize(Enlighten::CalcDynamicMaterialWorkspaceSize(&data.materials) + 16);
        memory[1].resize(Enlighten::CalcAlbedoBufferSize(&data.workspace) + 16);
        memory[2].resize(Enlighten::CalcEmissiveBufferSize(&data.workspace) + 16);
        workspace = Enlighten::CreateDynamicMaterialWorkspace(&data.materials, Aligned(memory[0]));
        albedo = Enlighten::CreateAlbedoBuffer(&data.workspace, Aligned(memory[1]));
        emissive = Enlighten::CreateEmissiveBuffer(&data.workspace, Aligned(memory[2]));
        ASSERT_NE(workspace, nullptr);
        ASSERT_NE(albedo, nullptr);
        ASSERT_NE(emissive, nullptr);
        // Every texel gets the same colour, so the result does not depend on which texels a point
        // samples. The fourth byte of each texel stays zero.
        std::vector<uint8_t> a(size_t(data.width) * size_t(data.height) * 4), e(a.size());
        for (size_t t = 0; t < a.size() / 4; ++t)
            for (int k = 0; k < 3; ++k)
            {
                a[t * 4 + size_t(k)] = albedoRGB[k];
                e[t * 4 + size_t(k)] = emissionRGB[k];
            }
        ASSERT_TRUE(Enlighten::InitialiseAlbedoBufferFromTexture(workspace, &data.materials, {a.data(), data.width, data.height, data.width * 4}, 1, albedo));
        ASSERT_TRUE(Enlighten::InitialiseEmissiveBufferFromTexture(workspace, &data.materials, {e.data(), data.width, data.height, data.width * 4}, 97, emissive));
    }
    Enlighten::SystemAlbedoData Data() const
    {
        Enlighten::SystemAlbedoData data;
        data.albedo = albedo;
        data.emissive = emissive;
        return data;
    }
    ~Materials()
    {
        Enlighten::DestroyDynamicMaterialWorkspace(workspace);
        Enlighten::DestroyAlbedoBuffer(albedo);
        Enlighten::DestroyEmissiveBuffer(emissive);
    }
    static void* Aligned(std::vector<uint8_t>& bytes)
    {
        // Rounds up to the next multiple of 16 and leaves an aligned address alone: 1000 becomes
        // 1015 and is masked down to 1008, while 1008 stays 1008.
        return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(bytes.data()) + 15) & ~uintptr_t(15));
    }
};

struct KitTest : testing::Test
{
    void SetUp() override { InstallLightingKitHooks(); }
    // The manager goes first because it was created with a pointer to the thread group. Tests that
    // never call MakeManager leave both pointers null, which is handled here. This runs after the
    // locals of the test body are gone.
    void TearDown() override
    {
        manager.reset();
        if (threads != nullptr)
            threads->Release();
    }
    void MakeManager(int threadCount)
    {
        threads = new HLRTThreadGroup(threadCount);
        Enlighten::UpdateManagerCreation creation;
        creation.threadGroup = threads;
        manager.reset(new HLRTManager(creation));
    }
    // The solution space is attached before the system is handed to the manager. Null outputs make
    // a system that solves without writing a texture. The result is null if allocation fails, so
    // callers that go on to use it should check.
    Enlighten::CpuSystem* Add(const KitData& data, Enlighten::IGpuTexture* const* outputs = nullptr)
    {
        Enlighten::CpuSystem* system = Enlighten::AllocateSystem(*manager, &data.workspace, nullptr, 1);
        EXPECT_NE(system, nullptr);
        if (system == nullptr)
            return nullptr;
        system->SetSolutionSpace(Enlighten::AllocateSolutionSpace(&data.core, outputs, 6));
        EXPECT_TRUE(manager->AddSystem(system));
        return system;
    }
    void SetEnvironment(float r, float g, float b)
    {
        // Six faces of 8 x 8 texels with four floats each, all of one colour, so the orientation
        // of the faces cannot affect a test.
        std::vector<float> faces(6 * 8 * 8 * 4);
        for (size_t t = 0; t < faces.size() / 4; ++t)
        {
            faces[t * 4] = r;
            faces[t * 4 + 1] = g;
            faces[t * 4 + 2] = b;
            faces[t * 4 + 3] = 1;
        }
        manager->SetEnvironment(GeoGuid{0, 8}, 8, faces.data());
        manager->ApplyEnvironmentChanges();
    }
    // Solves count times through the worker and waits for the last one.
    void Solve(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // Update hands the work to the worker and Flush waits for it. Without the flush a test
            // could read lit points while they are still being written.
            manager->Update();
            manager->Flush();
        }
    }

    HLRTThreadGroup* threads = nullptr;
    std::unique_ptr<HLRTManager> manager;
};

// Appends its value to a log owned by the test. It holds pointers, so whichever thread runs it
// writes to the same vector, under the mutex. The log and the lock must therefore outlive every
// queued command.
struct RecordingCommand : Enlighten::Command
{
    std::vector<int>* log;
    std::mutex* lock;
    int value;
    RecordingCommand(std::vector<int>* l, std::mutex* m, int v) : log(l), lock(m), value(v) {}
    void Execute(Enlighten::CpuWorker&) override
    {
        std::lock_guard<std::mutex> guard(*lock);
        log->push_back(value);
    }
};
} // namespace

TEST(GIWorkerCount, FollowsTheCPUShare)
{
    struct Case
    {
        int processors, usage, expected;
    };
    // The share of the processors is kept between one and the processor count: 70 percent of 3 is
    // 2.1 and gives 2, 150 percent of 8 stays at 8, and 0 or a negative share still gives one
    // worker.
    const Case cases[] = {{4, 25, 1}, {8, 50, 4}, {6, 100, 6}, {4, 0, 1}, {12, 0, 1}, {1, 100, 1}, {8, 150, 8}, {8, -20, 1}, {3, 70, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(GetWantedWorkerCount(c.processors, c.usage), c.expected) << c.processors << " at " << c.usage;
}

TEST_F(KitTest, CommandsRunAtOnceWithoutWorkerAndInOrderWithIt)
{
    MakeManager(2);
    const float up[3] = {0, 1, 0}, x[3] = {1, 0, 0}, z[3] = {0, 0, 1}, origin[3] = {0, 0, 0};
    auto data = MakeData(Plane(origin, x, z, up, 2, 2, 1.0f), 7, 2, 2);
    Enlighten::CpuSystem* system = Add(*data);
    ASSERT_NE(system, nullptr);

    // No worker thread yet: the command has run when the call returns, and
    // an unknown target is left alone.
    QueueSetSystemParameter(*manager, system->GetId(), &Enlighten::BaseSystem::SetEnvironmentId, GeoGuid{0, 8});
    EXPECT_TRUE(system->GetEnvironmentId() == (GeoGuid{0, 8}));
    EXPECT_EQ(system->GetUpdateFlags() & 2u, 2u);
    QueueSetSystemParameter(*manager, GeoGuid{99, 99}, &Enlighten::BaseSystem::SetEnvironmentId, GeoGuid{0, 9});
    EXPECT_TRUE(system->GetEnvironmentId() == (GeoGuid{0, 8}));
    EXPECT_FALSE(manager->IsWorkerThreadRunning());

    // The first update with work starts the worker; commands then queue and
    // run in order, more of them than the ring holds at once.
    manager->Update();
    EXPECT_TRUE(manager->IsWorkerThreadRunning());
    std::vector<int> log;
    std::mutex lock;
    // Twice the capacity plus five means the ring has to be reused more than once, so both a full
    // ring and its wrap-around are covered.
    const int count = int(manager->GetRingCapacity()) * 2 + 5;
    for (int i = 0; i < count; ++i)
        manager->Dispatch(RecordingCommand(&log, &lock, i));
    // Flush has to come before the log is read and before the test ends, since the commands point
    // at the locals above.
    manager->Flush();
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(log.size(), size_t(count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(log[size_t(i)], i);
}

TEST_F(KitTest, UniformSkyAndDirectionalLightLightAnUpwardPoint)
{
    MakeManager(1);
    const float up[3] = {0, 1, 0}, x[3] = {1, 0, 0}, z[3] = {0, 0, 1}, origin[3] = {0, 0, 0};
    auto data = MakeData(Plane(origin, x, z, up, 1, 1, 1.0f), 3, 1, 1);
    Enlighten::CpuSystem* system = Add(*data);
    SetEnvironment(0.5f, 0.25f, 1.0f);
    Solve(1);
    // One point with three floats, for red, green and blue. The tolerances below are 2 percent of
    // each expected value.
    ASSERT_EQ(system->GetLitPoints().size(), 3u);
    EXPECT_NEAR(system->GetLitPoints()[0], 0.5f, 0.01f);
    EXPECT_NEAR(system->GetLitPoints()[1], 0.25f, 0.005f);
    EXPECT_NEAR(system->GetLitPoints()[2], 1.0f, 0.02f);

    // A directional light shining straight down adds its colour; tilted by
    // 60 degrees, half of it.
    SetEnvironment(0, 0, 0);
    Enlighten::DirectionalLight light;
    light.colour[0] = light.colour[1] = light.colour[2] = 2.0f;
    light.direction[1] = -1.0f;
    manager->Dispatch(UpdateLightCommandGeneric<Enlighten::DirectionalLight>(light, GeoGuid{5, 5}, 1));
    manager->IssueIntegerParameterCommand(-1);
    Solve(1);
    EXPECT_NEAR(system->GetLitPoints()[0], 2.0f, 1e-4f);
    // 1.0471976 is 60 degrees in radians. The direction keeps unit length, and its cosine against
    // the upward normal is 0.5, so colour 2 lights the point with 1.
    light.direction[0] = std::sin(1.0471976f);
    light.direction[1] = -std::cos(1.0471976f);
    manager->Dispatch(UpdateLightCommandGeneric<Enlighten::DirectionalLight>(light, GeoGuid{5, 5}, 1));
    manager->IssueIntegerParameterCommand(-1);
    Solve(1);
    EXPECT_NEAR(system->GetLitPoints()[0], 1.0f, 1e-3f);
    // Both updates used the same guid, so the second replaced the first light. Had it been added
    // as another, the count would be 2 and the point too bright.
    EXPECT_EQ(manager->GetWorker().GetLightCount(), 1u);
}

TEST_F(KitTest, FalloffTableFollowsTheEngineAttenuation)
{
    Enlighten::LightFalloffTable table;
    for (int i = 0; i < 13; ++i)
        table.attenuation[i] = LightAttenuation(Enlighten::kFalloffDistances[i] * Enlighten::kFalloffDistances[i]);
    for (int i = 0; i < 13; ++i)
        EXPECT_FLOAT_EQ(Enlighten::EvaluateFalloff(table, Enlighten::kFalloffDistances[i] * 10.0f, 10.0f), table.attenuation[i]);
    // The light ends exactly at its range, and a range of zero gives no light instead of a
    // division by zero.
    EXPECT_EQ(Enlighten::EvaluateFalloff(table, 10.0f, 10.0f), 0.0f);
    EXPECT_EQ(Enlighten::EvaluateFalloff(table, 1.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(Enlighten::EvaluateFalloff(table, 0.0f, 10.0f), 1.0f);
}

TEST_F(KitTest, RedEmissiveWallTintsTheFloorNextToIt)
{
    MakeManager(3);
    // A white floor from x 0 to 4 and a red emissive wall standing at x 4,
    // facing back along -x.
    const float up[3] = {0, 1, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, minusX[3] = {-1, 0, 0};
    const float floorOrigin[3] = {0, 0, 0}, wallOrigin[3] = {4, 0, 0};
    auto floor = MakeData(Plane(floorOrigin, x, z, up, 8, 2, 0.5f), 1, 8, 2);
    auto wall = MakeData(Plane(wallOrigin, z, y, minusX, 2, 4, 0.5f), 2, 2, 4);
    Materials floorMaterials, wallMaterials;
    const uint8_t white[3] = {204, 204, 204}, black[3] = {0, 0, 0}, red[3] = {255, 0, 0};
    floorMaterials.Make(*floor, white, black);
    wallMaterials.Make(*wall, black, red);
    Enlighten::CpuSystem* floorSystem = Add(*floor);
    Enlighten::CpuSystem* wallSystem = Add(*wall);
    floorSystem->SetAlbedoData(floorMaterials.Data());
    wallSystem->SetAlbedoData(wallMaterials.Data());
    // No environment is set and the floor emits nothing, so the light that reaches the floor
    // starts at the red wall.
    Solve(1);
    const std::vector<float>& lit = floorSystem->GetLitPoints();
    // Point 7 is the last of the first row, at x 3.75 and 0.25 from the wall; point 0 is at x
    // 0.25. Each point takes three floats, so the offset 7 * 3 is its red value.
    const size_t nearWall = 7 * 3, far = 0;
    EXPECT_GT(lit[nearWall], 0.02f);
    EXPECT_GT(lit[nearWall], 10.0f * lit[nearWall + 1]);
    EXPECT_GT(lit[nearWall], 3.0f * lit[far]);
    EXPECT_EQ(lit[nearWall + 2], 0.0f);
    // Deterministic: the same scene solves to the same values.
    const std::vector<float> first = lit;
    manager->IssueIntegerParameterCommand(-1);
    Solve(1);
    EXPECT_EQ(floorSystem->GetLitPoints(), first);
}

TEST_F(KitTest, AnOutputLargerThanTheRoomOfItsTextureGetsNoSolutionSpace)
{
    const float up[3] = {0, 1, 0}, x[3] = {1, 0, 0}, z[3] = {0, 0, 1}, origin[3] = {0, 0, 0};
    auto data = MakeData(Plane(origin, x, z, up, 2, 2, 1.0f), 4, 2, 2);
    std::vector<uint8_t> atlas(4 * 4 * 4, 0xEE);
    // A 2 x 2 output in the room (columns, rows) its texture leaves.
    struct Case
    {
        int columns, rows;
        bool fits;
    };
    for (const Case& c : {Case{2, 2, true}, Case{1, 2, false}, Case{2, 1, false}})
    {
        // The row stride of 16 bytes is the full atlas width of 4 texels. Only the room given by
        // the last two arguments changes between the cases, so a refusal can come only from the
        // columns or the rows.
        Enlighten::IGpuTexture* outputs[2] = {NorvaGPUTexture::Create(new NorvaGPUTextureUpdater(16, 2, 2, atlas.data(), 1, 0, c.columns, c.rows)),
                                              nullptr};
        LogCapture log;
        Enlighten::CpuSystemSolutionSpace* space = Enlighten::AllocateSolutionSpace(&data->core, outputs, 6);
        EXPECT_EQ(space != nullptr, c.fits) << c.columns << "x" << c.rows;
        EXPECT_EQ(log.Count("AllocateSolutionSpace: the output does not fit its texture"), c.fits ? 0u : 1u);
        // A space that was made takes over the texture, so deleting it is enough. After a refusal
        // the texture still belongs to the caller, which has to release it.
        if (space != nullptr)
            delete space;
        else
            outputs[0]->Release();
    }
}

TEST_F(KitTest, OutputIsWrittenAsRGBMOnlyWhereTheEngineGaveMemory)
{
    MakeManager(1);
    const float up[3] = {0, 1, 0}, x[3] = {1, 0, 0}, z[3] = {0, 0, 1}, origin[3] = {0, 0, 0};
    auto data = MakeData(Plane(origin, x, z, up, 2, 2, 1.0f), 4, 2, 2);
    auto bare = MakeData(Plane(origin, x, z, up, 2, 2, 1.0f), 5, 2, 2);
    // The atlas is 4 texels wide; the system writes its 2 x 2 block.
    std::vector<uint8_t> atlas(4 * 4 * 4, 0xEE);
    Enlighten::IGpuTexture* outputs[2] = {NorvaGPUTexture::Create(new NorvaGPUTextureUpdater(16, 2, 2, atlas.data(), 1, 0, 4, 4)), nullptr};
    EXPECT_EQ(NorvaGPUTexture::Create(nullptr), nullptr);
    Add(*data, outputs);
    Add(*bare, nullptr);
    // Red is above 1, which a plain colour byte could not hold, so the shared multiplier has to be
    // used.
    SetEnvironment(1.25f, 0.5f, 0.0f);
    Solve(1);
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx)
        {
            const uint8_t* t = &atlas[size_t(ty * 16 + tx * 4)];
            if (tx >= 2 || ty >= 2)
            {
                EXPECT_EQ(t[0], 0xEE) << "outside the block";
                continue;
            }
            // Decoding reverses RGBM: the alpha byte scaled by the range gives the multiplier for
            // all three channels. The tolerance allows for the rounding of both bytes.
            const float m = float(t[3]) / 255.0f * Enlighten::kRGBMRange;
            EXPECT_NEAR(float(t[0]) / 255.0f * m, 1.25f, 0.03f);
            EXPECT_NEAR(float(t[1]) / 255.0f * m, 0.5f, 0.03f);
            EXPECT_EQ(t[2], 0);
        }
}

TEST_F(KitTest, ProbesGetTheSkysHarmonics)
{
    MakeManager(1);
    Geo::RadProbeSetCore core;
    Geo::SetCoreGuid(core.m_Header, GeoGuid{9, 9});
    ASSERT_TRUE(Geo::EncodeProbeCount(2, core));
    // Four floats per probe, so eight values describe two probes.
    const float positions[8] = {0, 1, 0, 1, 3, 1, 0, 1};
    std::vector<float> output(2 * Enlighten::kProbeFloatCount, -1.0f);
    Enlighten::CpuProbeSet* probes = Enlighten::AllocateProbeSet(&core, 0, positions, 2, 9, output.data());
    ASSERT_NE(probes, nullptr);
    ASSERT_TRUE(manager->AddProbeSet(probes));
    SetEnvironment(0.5f, 0.5f, 0.5f);
    Solve(1);
    // Asking also clears the flag, so the second call must return false until another solve writes
    // the output.
    EXPECT_TRUE(probes->IsOutputUpdated());
    EXPECT_FALSE(probes->IsOutputUpdated());
    // A uniform sky evaluates to its radiance in every direction.
    for (int p = 0; p < 2; ++p)
        for (int c = 0; c < 3; ++c)
        {
            // Each probe has 27 floats, nine coefficients for each of three colours. 0.282095 is
            // the constant basis function, so a radiance of 0.5 needs a first coefficient of about
            // 1.772. A uniform sky has no direction, which is why a linear coefficient must be
            // zero.
            EXPECT_NEAR(output[size_t(p * 27 + c * 9)] * 0.282095f, 0.5f, 0.01f);
            EXPECT_NEAR(output[size_t(p * 27 + c * 9 + 2)], 0.0f, 1e-3f);
        }
    Geo::FreeDataBlock(core.m_ProbeSetPrecomp);

    // A count at odds with the positions is refused.
    Geo::RadProbeSetCore wrong;
    ASSERT_TRUE(Geo::EncodeProbeCount(3, wrong));
    LogCapture log;
    EXPECT_EQ(Enlighten::AllocateProbeSet(&wrong, 0, positions, 2, 9, output.data()), nullptr);
    EXPECT_TRUE(log.Contains("corrupt data"));
    Geo::FreeDataBlock(wrong.m_ProbeSetPrecomp);
}

TEST_F(KitTest, CorruptOrOversizedPayloadsAreRefused)
{
    MakeManager(1);
    struct Case
    {
        const char* name;
        uint32_t storedCount;
        size_t points;
    };
    // A payload is a 32-bit count followed by the points. The first two cases disagree with the
    // block by one point either way. Zero points in the last case is a marker: the block is then
    // sized to match its count exactly, so only the cap can refuse it.
    const Case cases[] = {{"count above the block", 5, 4}, {"count below the block", 3, 4}, {"beyond the cap", Enlighten::kMaxPointsPerSystem + 1, 0}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes(4 + c.points * sizeof(Geo::InputPoint), 0);
        std::memcpy(bytes.data(), &c.storedCount, 4);
        if (c.points == 0)
            bytes.resize(4 + size_t(c.storedCount) * sizeof(Geo::InputPoint), 0);
        Geo::InputWorkspace workspace;
        ASSERT_TRUE(Geo::SetDataBlock(workspace.m_InputWorkspacePrecomp, 1, bytes.data(), bytes.size()));
        // A fresh capture for each case keeps the message of an earlier case from satisfying a
        // later one.
        LogCapture log;
        EXPECT_EQ(Enlighten::AllocateSystem(*manager, &workspace, nullptr, 1), nullptr) << c.name;
        EXPECT_TRUE(log.Contains("corrupt data")) << c.name;
        // Refusal leaves the block with the caller, so it is freed here.
        Geo::FreeDataBlock(workspace.m_InputWorkspacePrecomp);
    }
    // A visibility payload for another point count is refused too.
    const float up[3] = {0, 1, 0}, x[3] = {1, 0, 0}, z[3] = {0, 0, 1}, origin[3] = {0, 0, 0};
    auto data = MakeData(Plane(origin, x, z, up, 2, 1, 1.0f), 6, 2, 1);
    Geo::PointVisibility visibility;
    // The payload encodes without error, but it describes 3 points while the system has 2, so only
    // the comparison between the two can refuse it.
    visibility.pointCount = 3;
    visibility.bits.assign(2, 0xFF);
    Geo::VisibilityData stored;
    ASSERT_TRUE(Geo::EncodeVisibility(visibility, stored));
    LogCapture log;
    EXPECT_EQ(Enlighten::AllocateSystem(*manager, &data->workspace, &stored, 1), nullptr);
    EXPECT_TRUE(log.Contains("corrupt data"));
    Geo::FreeAligned(stored.data);
}
