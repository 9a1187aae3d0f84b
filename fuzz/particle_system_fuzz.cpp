// Feeds arbitrary bytes to the stored forms of the particle system and its
// renderer: the first byte picks the class and the stored version the
// converting read believes in; the rest is read streamed, byte-swapped and
// through the class's own type tree. Then the system is used the way its
// update will: burst slots walked by their count, curves fitted, evaluated
// and integrated, its closed-form test, the renderer's checks, and a write
// (which runs every check again). Last, 30 frames of its update with an
// explicit emission on the way, its particle limit held small so that each
// input costs bounded time; 10 more frames with the motion, collision,
// trigger and sub-emitter modules on; then one camera's geometry of its particles in
// every billboard mode and sort mode (all streams for one of them), as the
// render jobs make it, then mesh particles of a small mesh and the trails'
// ribbons. A renderer input also lays out its vertex streams.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "Runtime/core/object/Object.h"
#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/TrailGeometry.h"
#include "Runtime/particles/modules/TrailModule.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemGeometry.h"
#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/BinaryWriteTransfer.h"
#include "Runtime/serialize/transfer/CacheReader.h"
#include "Runtime/serialize/transfer/CacheWriter.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"
#include "Runtime/serialize/typetree/TypeTree.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"
#include "fuzz/FuzzEngine.h"

namespace
{
volatile float s_Sink;

void UseCurve(const MinMaxCurve& curve)
{
    float sum = curve.Evaluate(0.5f, 0.25f) + curve.Evaluate(particles::float4(0.0f, 0.3f, 0.6f, 1.0f), particles::float4(0.5f)).Lane(2);
    const MinMaxRange value = curve.GetValueRange();
    sum += value.first + value.second;
    if (curve.fitted || curve.IsPiecewiseBuildable())
    {
        const MinMaxRange once = curve.GetIntegralRange();
        const MinMaxRange twice = curve.GetDoubleIntegralRange();
        sum += once.second + twice.second;
    }
    s_Sink = sum;
}

void StepSystem(ParticleSystem& system)
{
    InitialModule& initial = system.GetInitialModule();
    initial.maxNumParticles = std::clamp(initial.maxNumParticles, 0, 500);
    system.GetState().playState = kParticlePlaying;
    system.ReseedModules();
    for (int frame = 0; frame < 30; ++frame)
    {
        if (frame == 3)
            system.EmitParticles(0, 8, system.GetState().time, 0.0f, 0.0f);
        system.UpdateImmediate(frame % 2 == 0 ? 0u : uint32_t(kParticleUpdateFixedStep), 0, 1.0f / 30.0f);
    }
    // The motion, collision, trigger and sub-emitter modules with whatever
    // values the input stored, switched on whatever it said: the world
    // queries find no physics here, and the system is its own sub-emitter,
    // so its requests feed back into it within the particle limit.
    ParticleSystemModule* const moving[] = {&system.GetVelocityModule(),       &system.GetForceModule(),         &system.GetInheritVelocityModule(),
                                            &system.GetClampVelocityModule(),  &system.GetExternalForcesModule(), &system.GetNoiseModule(),
                                            &system.GetRotationModule(),       &system.GetRotationBySpeedModule(), &system.GetCollisionModule(),
                                            &system.GetTriggerModule()};
    for (ParticleSystemModule* module : moving)
        module->enabled = true;
    SubModule& sub = system.GetSubModule();
    sub.enabled = true;
    SubEmitterData self;
    self.emitter = &system;
    self.type = int32_t(system.GetSettings().randomSeed % 3u);
    sub.subEmitters.clear();
    sub.subEmitters.push_back(self);
    system.GetCollisionModule().voxelSize = std::clamp(system.GetCollisionModule().voxelSize, -1.0f, 1000.0f);
    for (int frame = 0; frame < 10; ++frame)
        system.UpdateImmediate(0, 64, 1.0f / 30.0f);
    const ParticleSystemState& state = system.GetState();
    s_Sink = state.boundsMin.x + state.boundsMax.y + float(system.GetParticles().GetParticleCount());
}

Object* Produce(bool renderer);

// One record of the system's geometry for a camera at (0, 1, -10) looking
// down +z.
ParticleGeometryJobList* MakeJob(ParticleSystem& system, ParticleSystemRenderer& renderer, Matrix4x4f& worldToCamera)
{
    worldToCamera.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    worldToCamera.Get(1, 3) = -1.0f;
    worldToCamera.Get(2, 3) = -10.0f;
    renderer.UpdateVertexFormat();
    ParticleGeometryJobList* list = ParticleGeometryJobList::Create(1, 0);
    if (list == nullptr)
        return nullptr;
    ParticleSystemGeometryJob& job = list->jobs[0];
    renderer.FillGeometryJob(system, nullptr, worldToCamera, job, 10.0f);
    job.modules = system.GetRenderModules();
    job.modules.particles->AddReference();
    list->count = 1;
    return list;
}

// Billboards, written into a vertex area of exactly the size asked for.
void MakeGeometry(ParticleSystem& system, ParticleSystemRenderer& renderer)
{
    Matrix4x4f worldToCamera;
    ParticleGeometryJobList* list = MakeJob(system, renderer, worldToCamera);
    if (list == nullptr)
        return;
    const size_t padded = (system.GetParticles().GetParticleCount() + 3) / 4 * 4;
    std::vector<uint8_t> vertices(padded * 4 * renderer.GetVertexStride() + 1);
    list->entries[0].vertexData = vertices.data();
    list->entries[0].vertexCount = uint32_t(padded * 4);
    list->entries[0].stride = renderer.GetVertexStride();
    GenerateParticleGeometry(&list->header, 0);
    s_Sink = float(vertices[vertices.size() / 2]);
    ReleaseGeometryJobList(&list->header);
}

// Mesh particles of a small mesh, and the trails' ribbons, in areas of
// exactly the size their preparation asks for.
void MakeMeshAndTrailGeometry(ParticleSystem& system, ParticleSystemRenderer& renderer, Mesh& mesh)
{
    renderer.m_RenderMode = kParticleRenderMesh;
    renderer.m_UseCustomVertexStreams = false;
    renderer.m_Mesh[0] = &mesh;
    renderer.RebuildMeshList();
    Matrix4x4f worldToCamera;
    ParticleGeometryJobList* list = MakeJob(system, renderer, worldToCamera);
    if (list == nullptr)
        return;
    ParticleSystemGeometryJob& job = list->jobs[0];
    job.settings.renderMode = kParticleRenderMesh;
    renderer.FillMeshGeometry(job.meshGeometry, system.GetParticles());
    const int last = std::max(job.meshGeometry.chunkCount - 1, 0);
    std::vector<uint8_t> vertices(size_t(job.meshGeometry.chunkVertexEnd[last]) * renderer.GetVertexStride() + 1);
    std::vector<uint16_t> indices(size_t(job.meshGeometry.chunkIndexEnd[last]) + 1);
    list->entries[0].vertexData = vertices.data();
    list->entries[0].vertexCount = uint32_t(job.meshGeometry.chunkVertexEnd[last]);
    list->entries[0].indexData = indices.data();
    list->entries[0].indexCount = uint32_t(job.meshGeometry.chunkIndexEnd[last]);
    list->entries[0].stride = renderer.GetVertexStride();
    GenerateParticleGeometry(&list->header, 0);
    s_Sink = float(vertices[vertices.size() / 2] + indices[indices.size() / 2]);
    ReleaseGeometryJobList(&list->header);

    TrailModule& trail = system.GetTrailModule();
    trail.CountGeometryVertices(system.GetParticles());
    ParticleTrailJobList* trails = ParticleTrailJobList::Create(1, 0);
    if (trails == nullptr || trail.vertexEstimate > 100000)
    {
        ParticleTrailJobList::Destroy(trails);
        return;
    }
    ParticleTrailGeometryJob& ribbon = trails->jobs[0];
    ribbon.modules = system.GetRenderModules();
    ribbon.modules.particles->AddReference();
    ribbon.pointsToCamera = worldToCamera;
    Matrix4x4f::InvertAffine(worldToCamera, ribbon.cameraToWorld);
    std::vector<uint8_t> ribbons(size_t(trail.vertexEstimate) * sizeof(TrailVertex) + 1);
    trails->entries[0].vertexData = ribbons.data();
    trails->entries[0].vertexCount = uint32_t(trail.vertexEstimate);
    trails->entries[0].stride = sizeof(TrailVertex);
    trails->count = 1;
    GenerateTrailGeometry(&trails->header, 0);
    s_Sink = float(ribbons[ribbons.size() / 2]);
    ReleaseTrailJobList(&trails->header);
}

Mesh* ProduceMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateOnMainThread));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->AwakeAfterLoad(4);
    const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetVertices(corners, 4);
    mesh->SetTriangles(triangles, 6, 0, true);
    return mesh;
}

void UseGeometry(ParticleSystem& system)
{
    Object* object = Produce(true);
    if (object == nullptr)
        return;
    ParticleSystemRenderer& renderer = *static_cast<ParticleSystemRenderer*>(object);
    for (uint16_t mode = 0; mode < 4; ++mode)
    {
        renderer.m_RenderMode = mode;
        renderer.m_SortMode = mode;
        renderer.m_UseCustomVertexStreams = mode == 1;
        renderer.m_VertexStreamMask = int32_t(kParticleStreamAll);
        renderer.m_MinParticleSize = mode == 2 ? 0.01f : 0.0f;
        MakeGeometry(system, renderer);
    }
    if (Mesh* mesh = ProduceMesh())
    {
        MakeMeshAndTrailGeometry(system, renderer, *mesh);
        // The same corners as a strip, which draws as its triangle list.
        const uint16_t strip[5] = {0, 1, 2, 3, 3};
        if (mesh->SetIndices(strip, 5, 0, kPrimitiveTriangleStrip, Mesh::kIndices16Bit))
            MakeMeshAndTrailGeometry(system, renderer, *mesh);
        DestroyObjectChecked(mesh);
    }
    DestroyObjectChecked(object);
}

void UseSystem(ParticleSystem& system)
{
    const EmissionModule& emission = system.GetEmissionModule();
    int64_t total = 0;
    for (int32_t i = 0; i < emission.GetBurstCount(); ++i)
        total += int64_t(emission.cnt[i]) + int64_t(emission.cntmax[i]) + int64_t(emission.time[i] > 0.0f);
    s_Sink = float(total);
    UseCurve(emission.rateOverTime);
    UseCurve(system.GetInitialModule().startLifetime);
    UseCurve(system.GetSettings().startDelay);
    UseCurve(system.GetVelocityModule().x);
    UseCurve(system.GetNoiseModule().remap);
    s_Sink = system.SupportsProceduralMode() ? 1.0f : 0.0f;
    OptimizedGradient first, second;
    system.GetColorModule().gradient.BakeGradients(first, second);
    // The render-time steps read what the input stored, enabled or not.
    system.GetColorModule().enabled = system.GetColorBySpeedModule().enabled = true;
    system.GetSizeModule().enabled = system.GetSizeBySpeedModule().enabled = true;
    system.GetUVModule().enabled = true;
    // Trails record through the steps whatever the input stored.
    system.GetTrailModule().enabled = true;
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(memory);
    system.TransferWrite(writer);
    writer.GetCachedWriter().CompleteWriting();
    StepSystem(system);
    UseGeometry(system);
}

void UseRenderer(ParticleSystemRenderer& renderer)
{
    renderer.CheckConsistency();
    s_Sink = renderer.m_MaxParticleSize + renderer.m_NormalDirection;
    renderer.UpdateVertexFormat();
    s_Sink = float(renderer.GetVertexStride() == GetParticleVertexStride(renderer.GetStreamFlags()));
}

void Use(Object& object)
{
    if (ParticleSystem* system = dynamic_cast<ParticleSystem*>(&object))
        UseSystem(*system);
    else if (ParticleSystemRenderer* renderer = dynamic_cast<ParticleSystemRenderer*>(&object))
        UseRenderer(*renderer);
}

Object* Produce(bool renderer)
{
    Object* object = renderer ? Object::Produce(TypeOf<ParticleSystemRenderer>(), 0, kMemBaseObject, kCreateOnMainThread)
                              : Object::Produce(TypeOf<ParticleSystem>(), 0, kMemBaseObject, kCreateOnMainThread);
    if (object != nullptr)
        object->Reset();
    return object;
}

template<class Transfer>
void ReadStreamed(bool renderer, std::vector<uint8_t>& bytes)
{
    Object* object = Produce(renderer);
    if (object == nullptr)
        return;
    uint8_t* blocks[1] = {bytes.data()};
    MemoryCacherReadBlocks source(blocks, bytes.size(), bytes.size());
    Transfer transfer(0, kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    if constexpr (std::is_same_v<Transfer, SwappedBinaryReadTransfer>)
        object->TransferReadSwapped(transfer);
    else
        object->TransferRead(transfer);
    transfer.GetCachedReader().End();
    Use(*object);
    DestroyObjectChecked(object);
}

// The class's own layout, built once; the root's stored version is set per input.
TypeTree& LayoutOf(bool renderer)
{
    // Kept for the whole run (never torn down after the engine).
    static TypeTree* const s_Layouts = new TypeTree[2];
    static bool s_Built[2] = {false, false};
    TypeTree& tree = s_Layouts[renderer ? 1 : 0];
    if (!s_Built[renderer ? 1 : 0])
    {
        if (Object* layout = Produce(renderer))
        {
            TypeTreeBuildTransfer build(0, tree);
            layout->TransferTypeTree(build);
            DestroyObjectChecked(layout);
        }
        s_Built[renderer ? 1 : 0] = true;
    }
    return tree;
}

void ReadConverting(bool renderer, int16_t version, std::vector<uint8_t>& bytes)
{
    TypeTree& tree = LayoutOf(renderer);
    Object* object = Produce(renderer);
    if (object == nullptr || tree.GetNodeCount() == 0)
    {
        if (object != nullptr)
            DestroyObjectChecked(object);
        return;
    }
    // The stored version decides which older layout the reader converts from.
    tree.GetNode(0).version = version;
    uint8_t* blocks[1] = {bytes.data()};
    MemoryCacherReadBlocks source(blocks, bytes.size(), bytes.size());
    ConvertingReadTransfer transfer;
    transfer.Setup(tree.Root(), 0, int64_t(bytes.size()), 0, kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    object->TransferConverting(transfer);
    transfer.GetCachedReader().End();
    Use(*object);
    DestroyObjectChecked(object);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool renderer = (data[0] & 1) != 0;
    const int16_t version = int16_t((data[0] >> 1) % 7);
    std::vector<uint8_t> bytes(data + 1, data + size);
    ReadStreamed<BinaryReadTransfer>(renderer, bytes);
    ReadStreamed<SwappedBinaryReadTransfer>(renderer, bytes);
    ReadConverting(renderer, version, bytes);
    return 0;
}
