/*
 * Works out, during one camera's cull, a state byte for each sphere of the enabled groups, and
 * reports the bytes that changed. CullAndSendEvents picks a test for each group, cuts the spheres
 * into ranges, runs CullingGroupPass::Job over them and waits before any group sends events.
 * Ranges do not overlap, so jobs write state bytes without locks. Current states are rewritten by
 * every camera's cull, while previous states move only when the group's own camera reports, so
 * changes are measured between that camera's culls.
 */
#include "Runtime/camera/culling/CullingGroup.h"

#include <algorithm>

#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/CullingParameters.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/JobSystem.h"

namespace
{
// Each enabled group's m_ListIndex is its slot here, and -1 means not listed. Nothing locks the
// list.
dynamic_array<CullingGroup*> s_Groups(kMemCulling);
CullingGroupEventSink s_EventSink = nullptr;

// The values combine as bits: visibility 1 and distance 2 make both 3.
enum TestKind
{
    kTestNone = 0,
    kTestVisibility = 1,
    kTestDistance = 2,
    kTestBoth = 3,
};
} // namespace

struct CullingGroupPass
{
    struct GroupData
    {
        CullingGroup* group;
        int kind;
        Vector3f reference;
    };
    // A range stays within one group, so a job looks up its group, kind and thresholds once.
    struct Range
    {
        int group;
        int32_t first;
        int32_t end;
    };
    const CullingParameters* parameters;
    dynamic_array<GroupData> groups{kMemTempJobAlloc};
    dynamic_array<Range> ranges{kMemTempJobAlloc};

    static void Job(void* userData, unsigned index)
    {
        CullingGroupPass& pass = *static_cast<CullingGroupPass*>(userData);
        const Range& range = pass.ranges[index];
        const GroupData& data = pass.groups[size_t(range.group)];
        CullingGroup& group = *data.group;
        uint8_t* states = group.m_CurrentStates.data();
        const int32_t bandCount = int32_t(group.m_Thresholds.size());
        for (int32_t i = range.first; i < range.end; ++i)
        {
            const Vector4f& s = group.m_Spheres[i];
            const Vector3f centre(s.x, s.y, s.z);
            if (data.kind == kTestNone)
            {
                // The group belongs to another camera and has no bands. Previous states are
                // untouched, so clearing the bit sends no event by itself.
                states[i] &= uint8_t(~kCullingGroupVisibleBit);
                continue;
            }
            if (data.kind == kTestDistance || data.kind == kTestBoth)
            {
                // Squared distance minus squared radius, compared with each threshold. At distance
                // 5 with radius 3 the value is 16; thresholds {9, 16, 100} give band 1, as 16 is
                // not above 16.
                const float value = SqrMagnitude(centre - data.reference) - s.w * s.w;
                int32_t band = 0;
                for (float threshold : group.m_Thresholds)
                    band += value > threshold ? 1 : 0;
                // Overwrites the whole byte, visible bit included, so the band must be set before
                // the visibility test below adds its bit. The limit keeps the band out of bit 7.
                states[i] = uint8_t(std::min(band, 0x7F));
            }
            if (data.kind == kTestVisibility || data.kind == kTestBoth)
            {
                bool inside = true;
                // The sphere is out once its centre lies more than its radius behind a plane;
                // touching counts as inside. This relies on plane normals of unit length.
                for (int32_t p = 0; p < pass.parameters->planeCount && inside; ++p)
                    inside = pass.parameters->planes[p].GetDistanceToPoint(centre) >= -s.w;
                states[i] = inside ? uint8_t(states[i] | kCullingGroupVisibleBit) : uint8_t(states[i] & ~kCullingGroupVisibleBit);
            }
            // A sphere past all thresholds has a band equal to their count, for example band 3
            // with three thresholds. It loses only the visible bit, so its band change is still
            // reported.
            if ((data.kind == kTestDistance || data.kind == kTestBoth) && !group.m_KeepBeyondLastBand &&
                int32_t(states[i] & ~kCullingGroupVisibleBit) >= bandCount)
                states[i] &= uint8_t(~kCullingGroupVisibleBit);
        }
    }
};

void SetCullingGroupEventSink(CullingGroupEventSink sink)
{
    s_EventSink = sink;
}

CullingGroup::CullingGroup()
    : m_ListIndex(-1), m_TargetCamera(kInstanceIDNone), m_Spheres(nullptr), m_SphereCount(0), m_CurrentStates(kMemCulling),
      m_PreviousStates(kMemCulling), m_ReferencePoint(0.0f, 0.0f, 0.0f), m_Thresholds(kMemCulling), m_KeepBeyondLastBand(true),
      m_ManagedHandle(-1)
{
}

CullingGroup::~CullingGroup()
{
    // Leaves the global list, which would otherwise keep a pointer to the destroyed group.
    SetEnabled(false);
}

void CullingGroup::SetEnabled(bool enabled)
{
    if (enabled == IsEnabled())
        return;
    if (enabled)
    {
        // If the append fails, m_ListIndex stays -1 and the group remains disabled.
        if (!s_Groups.push_back(this))
            return;
        m_ListIndex = int32_t(s_Groups.size() - 1);
        return;
    }
    // Removing A from {A, B, C} gives {C, B} with C's index set to 0. When this group is itself
    // the last, the same steps work because m_ListIndex is set to -1 only after the move.
    CullingGroup* last = s_Groups.back();
    s_Groups[size_t(m_ListIndex)] = last;
    last->m_ListIndex = m_ListIndex;
    s_Groups.pop_back();
    m_ListIndex = -1;
    if (s_Groups.empty())
        s_Groups.clear_and_free();
}

void CullingGroup::SetBoundingSpheres(const Vector4f* spheres, int32_t count)
{
    count = spheres != nullptr ? std::max(count, 0) : 0;
    // If either array cannot grow, the count drops to 0, so no loop reaches past the states.
    if (!m_CurrentStates.resize_initialized(size_t(count)) || !m_PreviousStates.resize_initialized(size_t(count)))
        count = 0;
    m_Spheres = spheres;
    m_SphereCount = count;
}

void CullingGroup::SetBandThresholds(const float* thresholds, int32_t count)
{
    m_Thresholds.clear();
    // At most 127 thresholds are kept, so the highest band, 127, still fits in seven bits. A count
    // of zero or less leaves none.
    for (int32_t i = 0; i < count && i < 0x7F; ++i)
        m_Thresholds.push_back(thresholds[i]);
}

uint32_t CullingGroup::GetEnabledGroupCount()
{
    return uint32_t(s_Groups.size());
}

void CullingGroup::SendEvents()
{
    dynamic_array<CullingGroupEvent> events(kMemTempAlloc);
    // Pass 0 takes changed spheres that are visible now, pass 1 those that are not. A change from
    // 0x81 to 0x82 goes in the first, 0x81 to 0x01 in the second.
    for (int pass = 0; pass < 2; ++pass)
    {
        events.clear();
        for (int32_t i = 0; i < m_SphereCount; ++i)
        {
            const uint8_t current = m_CurrentStates[size_t(i)];
            const bool visible = (current & kCullingGroupVisibleBit) != 0;
            if (current == m_PreviousStates[size_t(i)] || visible != (pass == 0))
                continue;
            events.push_back(CullingGroupEvent{i, m_PreviousStates[size_t(i)], current, {0, 0}});
            // Recorded even when no sink is set, so dropped changes are not sent later.
            m_PreviousStates[size_t(i)] = current;
        }
        if (s_EventSink == nullptr)
        {
            if (!events.empty())
                ErrorString("Culling group events have no receiver; they are dropped.");
            continue;
        }
        // The sink must leave this group alive, since the loop goes on using its members after the
        // call.
        s_EventSink(*this, events.data(), int32_t(events.size()));
    }
}

void CullingGroup::CullAndSendEvents(const CullingParameters& parameters, InstanceID camera, JobSystem* jobSystem)
{
    if (s_Groups.empty())
        return;
    CullingGroupPass pass;
    pass.parameters = &parameters;
    int32_t total = 0;
    for (CullingGroup* group : s_Groups)
    {
        const bool targets = group->m_TargetCamera == camera;
        const bool bands = !group->m_Thresholds.empty();
        // Bands are computed for every camera's cull, visibility only for the target camera's.
        const int kind = targets ? (bands ? kTestBoth : kTestVisibility) : (bands ? kTestDistance : kTestNone);
        pass.groups.push_back(CullingGroupPass::GroupData{group, kind, group->m_ReferencePoint});
        total += group->m_SphereCount;
    }
    const uint32_t workers = jobSystem != nullptr ? jobSystem->GetWorkerCount() : 0;
    const int jobs = std::max(1, ComputeJobCountForWorkers(workers, total, 256));
    // Rounded up, and at least 1 so that the range loop advances. With 400 spheres and 2 jobs a
    // range holds up to 200, so groups of 300 and 100 give three ranges: 200, 100 and 100.
    const int32_t perJob = std::max(1, (total + jobs - 1) / jobs);
    for (size_t g = 0; g < pass.groups.size(); ++g)
    {
        const int32_t count = pass.groups[g].group->m_SphereCount;
        for (int32_t first = 0; first < count; first += perJob)
            pass.ranges.push_back(CullingGroupPass::Range{int(g), first, std::min(count, first + perJob)});
    }
    if (jobSystem != nullptr && !pass.ranges.empty())
    {
        JobFence fence = jobSystem->ScheduleJobForEachDepends(&CullingGroupPass::Job, &pass, unsigned(pass.ranges.size()), nullptr,
                                                              jobSystem->GetRootFence(), kScheduleImmediate);
        // The jobs use pass, which lives on this stack, and the events below read the states they
        // write, so both need this wait.
        SyncJobFence(fence);
    }
    else
    {
        for (size_t i = 0; i < pass.ranges.size(); ++i)
            CullingGroupPass::Job(&pass, unsigned(i));
    }
    // Walks the pass's own copy of the list, so a sink may enable or disable groups, but it must
    // not destroy one still to be visited.
    for (const CullingGroupPass::GroupData& data : pass.groups)
        if (data.group->m_TargetCamera == camera)
            data.group->SendEvents();
}

void CullCullingGroups(const Camera& camera, const CullingParameters& parameters, JobSystem* jobSystem)
{
    CullingGroup::CullAndSendEvents(parameters, camera.GetInstanceID(), jobSystem);
}
