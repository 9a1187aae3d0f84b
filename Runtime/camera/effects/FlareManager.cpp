#include "Runtime/camera/effects/FlareManager.h"

#include <algorithm>

#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/effects/EffectsCommon.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/camera/StaticObjectHolder.h"
#include "Runtime/core/math/Ray.h"
#include "Runtime/core/object/IRaycast.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/meshes/VertexFormat.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/TimeManager.h"

namespace
{
// Position, colour and one texture coordinate.
StaticVertexFormat gFlareVertexFormat(kEffectsVertexChannels);
Material* gFlareMaterial = nullptr;

// Made on the first flare operation; the cleanup pass destroys it.
constinit StaticObjectHolder<FlareManager> gFlareManagerHolder(kMemRenderer, 16);

struct FlareHolderRegistration
{
    FlareHolderRegistration() { gFlareManagerHolder.Register("", "", kStaticObjectCreateOnFirstUse, 0); }
} gFlareHolderRegistration;

float FlareFrameDeltaTime()
{
    const TimeManager* time = GetTimeManager();
    return IsPlayingThisFrame() && time != nullptr ? time->GetDeltaTime() : 1.0f;
}
} // namespace


FlareManager::FlareManager() : m_Entries(kMemRenderer)
{
}

int32_t FlareManager::AddFlare()
{
    size_t index = 0;
    while (index < m_Entries.size() && m_Entries[index].used)
        ++index;
    if (index == m_Entries.size())
    {
        m_Entries.push_back(FlareEntry());
        for (auto& camera : m_Brightness)
            camera.second.push_back(0.0f);
    }
    else
    {
        m_Entries[index] = FlareEntry();
        for (auto& camera : m_Brightness)
            camera.second[index] = 0.0f;
    }
    m_Entries[index].used = true;
    return int32_t(index);
}

void FlareManager::DeleteFlare(int32_t handle)
{
    if (FlareEntry* entry = GetEntry(handle))
        entry->used = false;
}

FlareEntry* FlareManager::GetEntry(int32_t handle)
{
    return handle >= 0 && size_t(handle) < m_Entries.size() ? &m_Entries[size_t(handle)] : nullptr;
}

void FlareManager::AddCamera(const Camera& camera)
{
    dynamic_array<float>& brightness = m_Brightness.try_emplace(&camera, kMemRenderer).first->second;
    brightness.clear();
    brightness.resize_filled(m_Entries.size(), 0.0f);
}

void FlareManager::RemoveCamera(const Camera& camera)
{
    m_Brightness.erase(&camera);
}

float FlareManager::GetBrightness(const Camera& camera, int32_t handle) const
{
    auto found = m_Brightness.find(&camera);
    if (found == m_Brightness.end() || handle < 0 || size_t(handle) >= found->second.size())
        return -1.0f;
    return found->second[size_t(handle)];
}

float StepFlareBrightness(float brightness, float target, float fadeSpeed, float deltaTime)
{
    const float step = fadeSpeed * deltaTime;
    if (target > brightness)
        return std::min(brightness + step, 1.0f);
    if (target < brightness)
        return std::max(brightness - step * 0.5f, 0.0f);
    return brightness;
}

namespace
{
// Flares per visibility job; each job writes only its own flares' slots.
constexpr uint32_t kFlaresPerJob = 10;

struct FlareVisibilityItem
{
    float* brightness;
    Vector3f point;
    // The light's position, or its forward axis when directional.
    Vector3f light;
    uint32_t ignoreLayers;
    float fadeSpeed;
    bool directional;
};

struct FlareVisibilityJob
{
    FlareVisibilityItem items[kFlaresPerJob];
    uint32_t count = 0;
    float farPlane = 0.0f;
    float deltaTime = 0.0f;
    Vector3f cameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
};

// A collider between the camera and the light hides its flare; without a
// raycast service nothing does.
bool FlareOccluded(const FlareVisibilityJob& job, const FlareVisibilityItem& item)
{
    IRaycast* raycast = GetIRaycast();
    if (raycast == nullptr)
        return false;
    Vector3f direction = item.directional ? -item.light : item.light - job.cameraPosition;
    const float length = Magnitude(direction);
    if (!(length > 1e-5f))
        return false;
    direction /= length;
    const float distance = item.directional ? 10000.0f : length;
    RaycastHit hit;
    return raycast->Raycast(Ray(job.cameraPosition, direction), int32_t(~item.ignoreLayers), 0, hit, distance);
}

void RunFlareVisibilityJob(void* data, unsigned index)
{
    FlareVisibilityJob& job = static_cast<FlareVisibilityJob*>(data)[index];
    for (uint32_t i = 0; i < job.count; ++i)
    {
        const FlareVisibilityItem& item = job.items[i];
        // A light behind the camera projects onto the screen mirrored; it
        // is not in view.
        const bool inFront = item.directional || (item.point.z > 0.0f && item.point.z < job.farPlane);
        const bool onScreen = item.point.x > 0.0f && item.point.x < 1.0f && item.point.y > 0.0f && item.point.y < 1.0f;
        const bool visible = inFront && onScreen && !FlareOccluded(job, item);
        *item.brightness = StepFlareBrightness(*item.brightness, visible ? 1.0f : 0.0f, item.fadeSpeed, job.deltaTime);
    }
}
} // namespace

void FlareManager::UpdateVisibility(const Camera& camera, float deltaTime)
{
    auto found = m_Brightness.find(&camera);
    if (found == m_Brightness.end())
        return;
    dynamic_array<float>& brightness = found->second;
    const Vector3f cameraPosition = camera.GetPosition();
    dynamic_array<FlareVisibilityJob> jobs(kMemTempJobAlloc);
    for (size_t i = 0; i < m_Entries.size() && i < brightness.size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        if (!entry.used)
            continue;
        if (jobs.empty() || jobs.back().count == kFlaresPerJob)
        {
            jobs.push_back(FlareVisibilityJob());
            jobs.back().farPlane = camera.GetFar();
            jobs.back().deltaTime = deltaTime;
            jobs.back().cameraPosition = cameraPosition;
        }
        FlareVisibilityJob& job = jobs.back();
        const Vector3f point = camera.WorldToViewportPoint(entry.directional ? cameraPosition + entry.position : entry.position);
        job.items[job.count++] = FlareVisibilityItem{&brightness[i], point, entry.position, entry.ignoreLayers, entry.fadeSpeed, entry.directional};
    }
    if (jobs.empty())
        return;
    if (GetJobSystem() == nullptr)
    {
        for (uint32_t j = 0; j < jobs.size(); ++j)
            RunFlareVisibilityJob(jobs.data(), j);
        return;
    }
    JobFence fence;
    ScheduleJobForEach(fence, RunFlareVisibilityJob, jobs.data(), uint32_t(jobs.size()), nullptr, kScheduleImmediate);
    SyncJobFence(fence);
}

void FlareManager::RenderFlares(const Camera& camera, const Matrix4x4f&)
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return;
    SetupCustomRenderPathMaterial(settings->m_LensFlare, gFlareMaterial, 1);
    if (gFlareMaterial == nullptr)
        return;
    UpdateVisibility(camera, FlareFrameDeltaTime());
    // The flare asset class is not part of this runtime: no record's flare
    // resolves to elements and a texture, so there is nothing to draw.
    (void)gFlareVertexFormat;
}

FlareManager& GetFlareManager()
{
    return gFlareManagerHolder.Get();
}

StaticObjectHolder<FlareManager>& GetFlareManagerHolder()
{
    return gFlareManagerHolder;
}

FlareManager* GetFlareManagerIfExists()
{
    return gFlareManagerHolder.object;
}

Rectf GetFlareImageRect(int32_t layout, int32_t m, float hu, float hv)
{
    float ul = 0.0f, ur = 1.0f, vb = 0.0f, vt = 1.0f;
    switch (layout)
    {
        case 0:
            if (m == 0)
            {
                ul = hu, ur = 1.0f - hu, vb = hv, vt = 0.5f - hv;
            }
            else
            {
                const int c = (m - 1) & 1, r = (m - 1) >> 1;
                ul = 0.5f * c + hu, ur = 0.5f * (c + 1) - hu;
                vb = 0.5f + 0.25f * r + hv, vt = 0.5f + 0.25f * (r + 1) - hv;
            }
            break;
        case 1:
            if (m == 0)
            {
                ul = 0.0f, ur = 1.0f - hu, vb = 0.0f, vt = 0.5f - hv;
            }
            else if (m == 1 || m == 2)
            {
                ul = 0.0f, ur = 0.5f - hu;
                vb = m == 1 ? 0.5f : 0.75f, vt = (m == 1 ? 0.75f : 1.0f) - hv;
            }
            else
            {
                const int c = (m - 3) & 1, r = (m - 3) >> 1;
                ul = 0.5f + 0.25f * c + hu, ur = 0.5f + 0.25f * (c + 1) - hu;
                vb = 0.5f + 0.125f * r + hv, vt = 0.5f + 0.125f * (r + 1) - hv;
            }
            break;
        case 2:
        case 3:
        case 4:
        case 5:
        {
            const int n = layout - 1;
            const int c = m % n, r = m / n;
            ul = float(c) / n + hu, ur = float(c + 1) / n - hu;
            vb = float(r) / n + hv, vt = float(r + 1) / n - hv;
            break;
        }
        default:
            break;
    }
    // The flip: v becomes 1 - v for both edges.
    return Rectf(ul, 1.0f - vt, ur - ul, vt - vb);
}

void SetupFlare(SharedLightData& light, float flareStrength, float fadeSpeed)
{
    const bool shows = light.flare != kInstanceIDNone && ResolvePPtrInstanceID(light.flare) != nullptr && light.activeAndEnabled;
    if (!shows)
    {
        if (light.flareHandle != -1)
        {
            GetFlareManager().DeleteFlare(light.flareHandle);
            light.flareHandle = -1;
        }
        return;
    }
    FlareManager& manager = GetFlareManager();
    if (light.flareHandle == -1)
        light.flareHandle = manager.AddFlare();
    FlareEntry* entry = manager.GetEntry(light.flareHandle);
    if (entry == nullptr)
        return;
    entry->directional = light.type == kLightDirectional;
    entry->position = entry->directional ? light.localToWorld.GetAxisZ() : light.GetPosition();
    entry->flare = light.flare;
    entry->brightness = flareStrength;
    entry->color = ScaleColor(light.color, light.intensity);
    entry->fadeSpeed = fadeSpeed;
    entry->layerMask = 1u << (light.layer & 31u);
    entry->ignoreLayers = 6;
}
