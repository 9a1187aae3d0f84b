#pragma once
// Everything one camera cull produces for one render: the visible indices
// of each scene list, the renderers regrouped for "OnWillRenderObject" and
// for per-type culling callbacks, the culling parameters, the shadow cull
// data and the replacement shader. The caller of a camera render creates
// one on its stack, culls into it (Camera::Cull), renders from it and
// destroys it; the destructor waits for any culling job still running.
#include <cstdint>

#include "Runtime/camera/culling/CullingParameters.h"
#include "Runtime/core/threads/BlockRange.h"
#include "Runtime/core/threads/JobFence.h"
#include "Runtime/core/utility/DynamicArray.h"

struct ActiveLightList;
class BaseRenderer;
class Camera;
class JobSystem;
struct SceneNode;
class Shader;
struct ShadowCullData;
struct SharedRendererScene;

constexpr uint32_t kCullingCallbackRendererTypes = 10;

// The visible indices of one scene list: count entries of indices, which
// has room for the list's whole length.
struct VisibleIndexList
{
    dynamic_array<int32_t> indices{kMemTempJobAlloc};
    int32_t count = 0;
};

struct CameraCullingData
{
    CameraCullingData();
    ~CameraCullingData();
    CameraCullingData(const CameraCullingData&) = delete;
    CameraCullingData& operator=(const CameraCullingData&) = delete;

    JobFence occlusionFence;
    JobFence cullingFence;
    VisibleIndexList visible[kSceneCullingListCount];
    bool occlusionInUse = false;
    JobFence splitFence;
    // Nodes of the culled lists, whose renderer is read when it is told:
    // a handler may remove (and destroy) renderers told after it.
    dynamic_array<const SceneNode*> willRenderRenderers{kMemTempJobAlloc};
    dynamic_array<const SceneNode*> typeRenderers[kCullingCallbackRendererTypes];

    // The camera part, then the scene part.
    CullingParameters parameters;
    SceneCullingList lists[kSceneCullingListCount];
    int32_t renderingPath = 1;
    int32_t cameraType = 1;
    bool isCamera = true;
    bool cullShadowCasters = false;
    bool stereo = false;
    // The static and dynamic lists are the renderer registry's: culling
    // results mark its nodes visible.
    bool fromRendererRegistry = false;
    // The LOD group manager's results for this camera, copied so that a
    // camera (and its LOD data) destroyed mid-render leaves nothing dangling:
    // one byte of active levels and one fade per LOD group, entry 0 no group.
    dynamic_array<uint8_t> lodResults{kMemTempJobAlloc};
    dynamic_array<float> lodFades{kMemTempJobAlloc};
    const uint8_t* lodActiveLevels[1] = {nullptr};

    // Null unless the culling included shadow casters.
    ShadowCullData* shadowCullData = nullptr;
    JobFence shadowCasterFence;
    // The lights of the view; null while the scene has none.
    ActiveLightList* activeLights = nullptr;

    Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;
    bool valid = false;
    // Built on demand by the render step; released with this record.
    SharedRendererScene* snapshot = nullptr;

    // The job system the culling runs on: the engine's unless a caller
    // (a test, a benchmark) chooses one. Null runs every job here.
    JobSystem* jobSystem = nullptr;

    // The visible renderers of list k in order.
    BaseRenderer* GetVisibleRenderer(int list, int32_t position) const;
    int32_t GetTotalVisibleCount() const;
};

// How the snapshot of the render step is released; installed by the render
// loops together with the snapshot they build.
typedef void (*SharedRendererSceneRelease)(SharedRendererScene* scene);
void SetSharedRendererSceneRelease(SharedRendererSceneRelease release);

// Scene culling (jobs): every non-empty list cut into blocks of at least 256
// items, each block running the filter chain into its own slice of the
// list's visible array; one completion step then moves the blocks' results
// together so each list is ascending. The culling fence covers it all.
void ScheduleSceneCulling(CameraCullingData& data);

// Job blocks of the post-cull split: 1 without workers, else
// min(2 x workers + 2, ceil(n / 500), 16). out holds 16 entries.
int SplitVisibleRenderersIntoBlocks(BlockRange* out, int visibleCount, uint32_t workerCount);
// Gathers the renderers that want "OnWillRenderObject" and those whose type
// has culling callbacks, in visible order (jobs; the split fence). The
// culling must be complete.
void ScheduleVisibleRendererSplit(CameraCullingData& data);
// "OnWillRenderObject" to each renderer's component, while the renderer
// registry defers additions and removals.
void SendWillRenderObject(const dynamic_array<const SceneNode*>& nodes);

// Post-cull callbacks: told once per cull, after the scene culling is complete.
typedef void (*PostCullCallback)(CameraCullingData& data);
bool RegisterPostCullCallback(PostCullCallback callback);
void UnregisterPostCullCallback(PostCullCallback callback);
void InvokePostCullCallbacks(CameraCullingData& data);

// The steps after scheduling: wait for culling, post-cull callbacks,
// visibility notifications, "OnWillRenderObject", per-type callbacks.
void RunPostCullStep(CameraCullingData& data, Camera* camera);
