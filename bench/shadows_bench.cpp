// The CPU side of one directional light's shadow map over 1,000 casters
// with 2 cascades, as the forward loop renders it: the casters' records and
// shadow-caster passes gathered from the node queue, each cascade fitted
// and its casters culled, the map taken from the pool and cleared, and per
// cascade the sort records built, sorted and walked through the draw
// batcher with the shadow-caster pass. cpu_us is the frame's CPU time,
// casters the casters drawn in at least one cascade.
//
// The casters are unit quads (the sprite geometry of the sprite benchmarks)
// on a 10 x 10 x 10 grid in front of a perspective camera, sharing one
// material whose shader has a single pass of light mode "ShadowCaster". The
// null device creates no GPU programs and draws nothing, so no
// rasterisation is timed.
#include <benchmark/benchmark.h>

#include "bench/SpriteBenchSupport.h"

#include <ctime>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/culling/CullingParameters.h"
#include "Runtime/camera/culling/ShadowCulling.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/shadows/ShadowMapRendering.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/SerializedShader.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/sprites/SpriteDrawing.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"

namespace
{
using namespace SpriteBench;

// The grid below takes ten casters per row, ten rows per layer and ten layers, so this count is
// tied to the position formula in the constructor.
constexpr uint32_t kCasters = 1000;

template<class T>
T* Produce()
{
    // The cast is unchecked and holds because the object is produced from the type info of the
    // same T.
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateOnMainThread));
}

// The process clock adds up the CPU time of all threads, so work handed to other threads counts
// and time spent blocked does not. Only the difference of two readings means anything.
double CpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Builds the whole scene once, outside the timed loop, and undoes it in reverse dependency order.
// Nodes point at entries of records and each holds a reference on the shared material record, so
// the members must stay in place while the queue is in use.
struct Casters
{
    Casters()
    {
        // The shader state and the texture pool are process-wide. They are made only when absent,
        // and the flags make the destructor remove just what was made here.
        if (GetGlobalShaderState() == nullptr)
        {
            GlobalShaderState::Create();
            createdState = true;
        }
        if (GetTemporaryRenderTexturePool() == nullptr)
        {
            CreateTemporaryRenderTexturePool();
            createdPool = true;
        }
        // The installed build settings are kept aside so that the destructor can put them back.
        savedBuild = GetGameManagerPtr(kBuildSettingsIndex);
        build = Produce<BuildSettings>();
        build->Reset();
        SetGameManager(kBuildSettingsIndex, build);

        shader = Produce<Shader>();
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = "Bench/Shadow Caster";
        SerializedSubProgram vertex;
        vertex.m_GpuProgramType = 4;
        vertex.AddChannelBinding(0, 0, true, nullptr);
        SerializedSubProgram fragment;
        fragment.m_GpuProgramType = 4;
        SerializedPass pass;
        // Bits 1 and 2 give a mask of 6, matching the two m_Programs slots filled below.
        pass.m_ProgramMask = (1u << 1) | (1u << 2);
        pass.m_Programs[1].m_SubPrograms.push_back(vertex);
        pass.m_Programs[2].m_SubPrograms.push_back(fragment);
        pass.m_State.m_Tags.tags.Set(Lumicode::GetShaderTagID("LightMode"), Lumicode::GetShaderTagID("ShadowCaster"));
        SerializedSubShader subShader;
        // The pass is copied into the subshader, and the subshader into the parsed form, so each
        // must be complete before it is pushed; a later change to the local would not reach the
        // shader.
        subShader.m_Passes.push_back(pass);
        parsed.m_SubShaders.push_back(subShader);
        shader->AwakeAfterLoad(0);
        material = Material::CreateMaterial(shader, 0);
        // This reference belongs to the struct itself and is separate from the one each node takes
        // in the loop.
        record = material->AcquireSharedMaterialData();

        quad = MakeQuad();
        // Sized before the loop because every node keeps the address of its record; growing the
        // vector later would leave those addresses dangling.
        records.resize(kCasters);
        for (uint32_t i = 0; i < kCasters; ++i)
        {
            RenderNode& node = queue.GetNode(size_t(queue.AddNode()));
            // The decimal digits of i pick column, row and layer. For i = 345 that is x = 5 * 2 -
            // 9 = 1, y = 4 * 2 - 9 = -1 and z = 8 + 3 * 3 = 17. The grid spans -9 to 9 in x and y
            // and 8 to 35 in z.
            const Vector3f p(float(i % 10) * 2.0f - 9.0f, float((i / 10) % 10) * 2.0f - 9.0f, 8.0f + float(i / 100) * 3.0f);
            node.worldMatrix.SetTranslate(p);
            node.worldAABB = AABB(p, Vector3f(0.5f, 0.5f, 0.1f));
            records[i].renderData = quad;
            records[i].color = ColorRGBAf(1, 1, 1, 1);
            node.customData = &records[i];
            node.drawCallback = DrawSpriteNode;
            node.batchDrawCallback = DrawSpriteNodeBatch;
            node.batchingFlags = 1;
            node.data.rendererFlags = (1u << kRendererCastShadowsShift) | kRendererReceiveShadowsBit;
            node.materialCount = 1;
            // The one-entry array comes from the queue's own allocator and is not freed by hand;
            // the destructor only clears the pointer.
            node.materials = static_cast<RenderNodeMaterial*>(queue.GetAllocator().Allocate(sizeof(RenderNodeMaterial)));
            record->Retain();
            node.materials[0] = RenderNodeMaterial{record, -1};
            MirrorFirstRenderNodeMaterial(node);
        }

        light = NORVA_NEW(SharedLightData, kMemRenderer)();
        light->type = kLightDirectional;
        light->shadowType = 1;
        light->shadowResolution = 1;
        const float s = 0.70710678f;
        // With s = 1 / sqrt(2) the three axes are orthonormal, the third being the cross product
        // of the first two. It points along +x and -y at 45 degrees.
        light->localToWorld.SetBasis(Vector3f(0, 0, -1), Vector3f(s, s, 0), Vector3f(s, -s, 0));
        Matrix4x4f::Invert_Full(light->localToWorld, light->worldToLocal);

        // A 60-degree camera at the origin looking along +z, 1136 x 640.
        Matrix4x4f projection, view;
        projection.SetPerspective(60.0f, 1136.0f / 640.0f, 0.3f, 100.0f);
        // Negating z turns the +z viewing direction into the -z one of an OpenGL-style view space.
        // The matrix is its own inverse, so it serves as both worldToCamera and cameraToWorld.
        view.SetScale(Vector3f(1, 1, -1));
        cull.worldToCamera = view;
        cull.cameraToWorld = view;
        cull.worldToClip = projection;
        cull.worldToClip *= view;
        // The inverse here and the frustum planes below are derived from worldToClip, so both must
        // follow the multiplication by the view.
        Matrix4x4f::Invert_Full(cull.worldToClip, cull.clipToWorld);
        cull.standardProjection = projection;
        cull.viewDirection = Vector3f(0, 0, 1);
        cull.viewWidth = 1136.0f;
        cull.viewHeight = 640.0f;
        cull.projectionNear = cull.cameraNear = 0.3f;
        cull.projectionFar = cull.cameraFar = 100.0f;
        // The same distance is set in quality below. The farthest layer, at z = 35, lies within
        // it.
        cull.shadowDistance = 50.0f;
        cull.fieldOfView = 60.0f;
        ExtractFrustumPlanes(cull.worldToClip, cull.cameraCullPlanes);

        quality.shadows = 2;
        quality.shadowCascades = 2;
        quality.shadowProjection = 1;
        quality.shadowDistance = 50.0f;
    }

    ~Casters()
    {
        // The queue is a member and outlives this body, so its nodes must let go of the material
        // arrays before the records they name are released.
        for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
            queue.GetNode(i).materials = nullptr;
        light->Release(kMemRenderer);
        // One release for each node's Retain, then one more for the reference acquired in the
        // constructor: 1,001 in all.
        for (uint32_t i = 0; i < kCasters; ++i)
            record->Release(kMemMaterial);
        record->Release(kMemMaterial);
        DestroyObjectChecked(material);
        DestroyObjectChecked(shader);
        quad->Release(kMemSprites);
        // The saved manager goes back in first, so the table does not point at the destroyed
        // settings.
        SetGameManager(kBuildSettingsIndex, savedBuild);
        DestroyObjectChecked(build);
        if (createdPool)
            DestroyTemporaryRenderTexturePool();
        if (createdState)
            GlobalShaderState::Destroy();
    }

    RenderNodeQueue queue{kMemTempJobAlloc};
    std::vector<SpriteNodeRecord> records;
    SharedSpriteRenderData* quad = nullptr;
    Shader* shader = nullptr;
    Material* material = nullptr;
    SharedMaterialData* record = nullptr;
    SharedLightData* light = nullptr;
    ShadowCullData cull;
    QualitySetting quality;
    BuildSettings* build = nullptr;
    Object* savedBuild = nullptr;
    bool createdState = false;
    bool createdPool = false;
};

void BM_ShadowMap1000Casters2Cascades(benchmark::State& state)
{
    Casters casters;
    DirectionalShadowInput input;
    // The input holds plain pointers into casters, which is declared first and so is destroyed
    // last.
    input.queue = &casters.queue;
    input.light = casters.light;
    input.cull = &casters.cull;
    // These bounds enclose the whole grid, quad edges included.
    input.receiverMin = Vector3f(-20, -20, 0);
    input.receiverMax = Vector3f(20, 20, 50);
    input.tierCascades = true;
    GfxDevice& device = GetGfxDevice();
    double cpu = 0.0;
    int32_t drawn = 0, cascades = 0;
    for (auto _ : state)
    {
        const double start = CpuSeconds();
        ShadowMapResult result;
        // Each frame starts from a fresh copy of the global state, so values written to pass do
        // not reach the next frame. The copy is part of the measured time.
        GlobalShaderState pass(*GetGlobalShaderState());
        if (!RenderDirectionalShadowMap(input, casters.quality, pass, result))
        {
            state.SkipWithError("the shadow map was not rendered");
            break;
        }
        // The loop draws into the camera's target next.
        RenderTexture::SetActive(nullptr);
        // Handing the map back every frame keeps the iterations from piling up textures, and its
        // cost is counted too.
        GetTemporaryRenderTexturePool()->ReleaseTemporary(result.map);
        cpu += CpuSeconds() - start;
        drawn = result.drawnCasters;
        cascades = result.cascadeCount;
        // Runs after the CPU reading, so cpu_us leaves it out, while the benchmark's own time
        // column includes it.
        NextFrame(device);
    }
    // Seconds summed over the run become microseconds per frame: 0.5 s over 1,000 frames reads
    // 500. The fallback to 1 avoids dividing by zero.
    state.counters["cpu_us"] = benchmark::Counter(cpu * 1e6 / double(state.iterations() > 0 ? state.iterations() : 1));
    // Casters and cascades are those of the last rendered frame; the scene is the same in every
    // frame.
    state.counters["casters"] = double(drawn);
    state.counters["cascades"] = double(cascades);
}
BENCHMARK(BM_ShadowMap1000Casters2Cascades)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunOnNullDevice(argc, argv);
}
