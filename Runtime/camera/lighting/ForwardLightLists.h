#pragma once
// Each forward-drawn node's own list of the view's lights that reach it,
// most important first, built by parallel jobs over the nodes when a
// camera's scene snapshot is made; the forward loop waits on the fence and
// picks each object's pixel, vertex and SH lights from its list.
#include <cstdint>

#include "Runtime/camera/lighting/ForwardLights.h"
#include "Runtime/core/memory/MemoryLabel.h"
#include "Runtime/core/threads/JobFence.h"
#include "Runtime/core/utility/DynamicArray.h"

class RenderNodeQueue;
struct ActiveLightList;

enum : uint32_t
{
    // In an offset: the node's list holds an off-screen light.
    kForwardLightListOffScreenBit = 1u << 31,
};

struct ForwardLightLists
{
    explicit ForwardLightLists(MemoryLabel label) : lightEntries(label), lightOffsets(label) {}

    JobFence fence;
    // Every node's list, back to back.
    dynamic_array<ForwardLightEntry> lightEntries;
    // Node k's list starts at entry lightOffsets[k] (bit 31 aside); one more
    // entry holds the total. Empty when no list was built.
    dynamic_array<uint32_t> lightOffsets;

    // Node k's list (null and 0 when none was built), and whether it holds
    // an off-screen light.
    const ForwardLightEntry* GetList(uint32_t node, uint32_t& count, bool& offScreen) const;
};

struct ForwardLightListSettings
{
    // 0 vertex lit, 1 forward, 2 legacy deferred, 3 deferred.
    int32_t renderingPath = 1;
    // The scene has baked light probes; probe data may come from elsewhere.
    bool probesAllowed = false;
    bool outsideProbeData = false;
    // Runs the jobs; null: the engine's job system (inline without one).
    class JobSystem* jobSystem = nullptr;
};

// Schedules the lists' jobs (nothing without nodes or lights) and answers
// the output's fence. The nodes and lights must stay as they are until the
// fence is done.
JobFence ScheduleForwardLightLists(const ForwardLightListSettings& settings, const RenderNodeQueue& nodes, const ActiveLightList& lights,
                                   ForwardLightLists& output);

// The importance of one light for a node whose bounds centre is given.
float ComputeForwardLightImportance(const ActiveLight& light, const Vector3f& nodeCenter);
