/*
 * Builds a scene once per slot and returns the same one until the slot is released. The build
 * fills the node queue, copies the lights, schedules the light-list jobs over both and then copies
 * the probe data. Those jobs may still be running when the scene is returned, so the queue and the
 * lights must not change before the fence in forwardLightLists is synced.
 */
#include "Runtime/camera/renderloop/SharedRendererScene.h"

#include <algorithm>

#include "Runtime/camera/culling/ShadowCasterCulling.h"
#include "Runtime/camera/lighting/LightProbeProxyVolumes.h"
#include "Runtime/camera/lighting/LightProbes.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/core/memory/MemoryManager.h"

SharedRendererScene::SharedRendererScene(MemoryLabel label)
    : renderNodeQueue(label), commandBufferNodeQueue(label), forwardLightLists(label), probeProxyVolumes(label), shadowCasterSources(label)
{
    // These arrays get their label here, while they are still empty, so that their first
    // allocation already uses it.
    reflectionProbes.cubeBounds.set_memory_label(label);
    reflectionProbes.cubeData.set_memory_label(label);
    reflectionProbes.cardBounds.set_memory_label(label);
    reflectionProbes.cardData.set_memory_label(label);
    activeLights.lights.set_memory_label(label);
}

// The light lists' jobs read the node queue and the lights: they finish
// first. The lights' references go with the list's clearing; then the
// members in reverse order.
SharedRendererScene::~SharedRendererScene()
{
    SyncJobFence(forwardLightLists.fence);
    probeProxyVolumes.clear_and_free();
    reflectionProbes.cubeData.clear_and_free();
    reflectionProbes.cubeBounds.clear_and_free();
    reflectionProbes.cardData.clear_and_free();
    reflectionProbes.cardBounds.clear_and_free();
    forwardLightLists.lightOffsets.clear_and_free();
    forwardLightLists.lightEntries.clear_and_free();
    activeLights.Clear();
}

namespace
{
// The lights and their counters and flags as they are, each light with one
// more reference; the shadow-caster work stays with the culling results.
void CopyActiveLights(const ActiveLightList& source, ActiveLightList& out)
{
    // A failed reservation leaves before any light is retained, so no reference is taken without
    // an entry in the list to give it back.
    if (!out.lights.reserve(source.lights.size()))
        return;
    for (const ActiveLight& entry : source.lights)
    {
        // An entry with a null light is still copied, which keeps positions in the copy equal to
        // those in the source.
        if (entry.light != nullptr)
            entry.light->Retain();
        out.lights.push_back(entry);
    }
    out.hasMainLight = source.hasMainLight;
    out.directionalCount = source.directionalCount;
    out.spotOnScreen = source.spotOnScreen;
    out.pointOnScreen = source.pointOnScreen;
    out.spotOffScreen = source.spotOffScreen;
    out.pointOffScreen = source.pointOffScreen;
    out.directionalShadows = source.directionalShadows;
}
} // namespace

// The other arguments count only while the slot is empty: a later call returns the existing scene
// even if its sources, lights or path differ. If the allocation fails, the result is null and the
// slot stays null, so the next call tries again.
SharedRendererScene* GetOrCreateSharedRendererScene(SharedRendererScene*& slot, const RenderNodeSources& sources, const ActiveLightList* lights,
                                                    int32_t renderingPath)
{
    if (slot != nullptr)
        return slot;
    slot = NORVA_NEW(SharedRendererScene, kMemTempJobAlloc)(kMemTempJobAlloc);
    if (slot == nullptr)
        return nullptr;
    PrepareRenderNodeQueue(sources, kRenderContextProjectors | kRenderContextComputeLighting, slot->renderNodeQueue);
    if (lights != nullptr)
    {
        CopyActiveLights(*lights, slot->activeLights);
        for (const LightShadowCasterCulling* casters : lights->shadowCasters)
        {
            // Each light gets a copy of the sources with its index lists swapped for that light's
            // casters. The lists point into the culling results, which must outlive their use.
            RenderNodeSources light = sources;
            for (int k = 0; k < kRenderNodeSourceListCount; ++k)
            {
                light.lists[k].indices = casters->casters[k].indices.data();
                // A negative count is raised to 0 first, because -1 cast to size_t would become an
                // enormous length.
                light.lists[k].count = size_t(std::max(casters->casters[k].count, 0));
            }
            slot->shadowCasterSources.push_back(light);
        }
    }
    ForwardLightListSettings listSettings;
    listSettings.renderingPath = renderingPath;
    const LightProbes* probes = GetSceneLightProbes();
    // A probe set with no probes in it counts the same as having none.
    listSettings.probesAllowed = probes != nullptr && GetLightProbeCount(*probes) > 0;
    // Has to follow the queue and light setup, since the jobs read both; the steps after it touch
    // neither.
    ScheduleForwardLightLists(listSettings, slot->renderNodeQueue, slot->activeLights, slot->forwardLightLists);
    if (const ReflectionProbes* probes = GetReflectionProbes())
    {
        // Copied by value, so later changes to the manager's arrays do not reach this scene.
        // Without a manager the arrays stay empty.
        slot->reflectionProbes.cubeBounds.assign(probes->GetProbeData().cubeBounds.begin(), probes->GetProbeData().cubeBounds.end());
        slot->reflectionProbes.cubeData.assign(probes->GetProbeData().cubeData.begin(), probes->GetProbeData().cubeData.end());
        slot->reflectionProbes.cardBounds.assign(probes->GetProbeData().cardBounds.begin(), probes->GetProbeData().cardBounds.end());
        slot->reflectionProbes.cardData.assign(probes->GetProbeData().cardData.begin(), probes->GetProbeData().cardData.end());
        slot->defaultReflection = probes->GetDefaultBlend();
    }
    if (const LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager())
        slot->probeProxyVolumes.assign(volumes->GetRenderRecords().begin(), volumes->GetRenderRecords().end());
    return slot;
}

// Clearing the slot makes a second call harmless and lets the next GetOrCreateSharedRendererScene
// build a new scene.
void ReleaseSharedRendererScene(SharedRendererScene*& slot)
{
    // The label must match the one the scene was allocated with in GetOrCreateSharedRendererScene.
    if (slot != nullptr)
        slot->Release(kMemTempJobAlloc);
    slot = nullptr;
}
