#pragma once
// What a camera's render loops read of the scene, copied once per render:
// the nodes of the visible renderers, a second queue for the rendering
// command buffers run at camera events, the view's lights (each with a
// reference of the snapshot's own), the per-object forward light lists and
// the light-probe proxy volumes. Counted: the culling results hold the first
// reference, every render-loop context that draws from it one more, and the
// last release frees it, possibly on another thread.
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/lighting/ActiveLights.h"
#include "Runtime/camera/lighting/ForwardLightLists.h"
#include "Runtime/camera/lighting/ReflectionProbes.h"
#include "Runtime/camera/renderloop/ProbeVolumeRecord.h"
#include "Runtime/core/threads/JobFence.h"
#include "Runtime/core/utility/ThreadSharedObject.h"

struct SharedRendererScene : public ThreadSharedObject
{
public:
    explicit SharedRendererScene(MemoryLabel label);

    RenderNodeQueue renderNodeQueue;
    RenderNodeQueue commandBufferNodeQueue;
    ActiveLightList activeLights;
    ForwardLightLists forwardLightLists;
    ReflectionProbeDataSet reflectionProbes;
    ReflectionProbeBlend defaultReflection;
    dynamic_array<ProbeVolumeRecord> probeProxyVolumes;
    // The casters each shadowed light's culling kept, by the light's shadow
    // entry, as node sources over the culled scene lists. They point into
    // the culling results, so only the camera's render reads them.
    dynamic_array<RenderNodeSources> shadowCasterSources;

protected:
    ~SharedRendererScene() override;
};

// The snapshot of one camera render, made from its culling results on the
// first request and kept in slot; later requests answer the same one.
// lights (null: none) are copied with a reference on each, and the nodes'
// forward light lists scheduled over the copy for the rendering path. Null
// only when memory runs out.
SharedRendererScene* GetOrCreateSharedRendererScene(SharedRendererScene*& slot, const RenderNodeSources& sources,
                                                    const ActiveLightList* lights = nullptr, int32_t renderingPath = 1);
// The culling results' reference, dropped when they are destroyed.
void ReleaseSharedRendererScene(SharedRendererScene*& slot);
