/*
 * Keeps one entry per light flare and one brightness list per camera, fades each brightness as its
 * flare comes into view or is hidden, and draws the flares as textured quads built in view space.
 * SetupFlare fills the entries from lights, and AddCamera opens a camera's list. RenderFlares then
 * steps the brightnesses, copies what the jobs need, schedules one geometry job per flare and
 * draws the quads from one shared chunk. An entry's index is both its handle and its slot in the
 * cameras' lists, so entries are marked unused and never removed.
 */
#include "Runtime/camera/effects/FlareManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/effects/EffectsCommon.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/camera/settings/RenderSettings.h"
#include "Runtime/camera/settings/RenderingPropertyNames.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/camera/StaticObjectHolder.h"
#include "Runtime/core/math/Ray.h"
#include "Runtime/core/object/IRaycast.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/meshes/VertexFormat.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/textures/Texture.h"

namespace
{
// Position, colour and one texture coordinate.
StaticVertexFormat gFlareVertexFormat(kEffectsVertexChannels);
// Held by ID: whoever destroys the material leaves no dangling pointer here.
InstanceID gFlareMaterial = kInstanceIDNone;
// Turns an entry's flare ID into its asset; while it is null, RenderFlares draws nothing.
FlareAssetResolver gFlareAssetResolver = nullptr;
// 12 bytes of position, 4 of colour and 8 of texture coordinate. The size is also the stride given
// to the jobs and draws, so it has to match the vertex format.
static_assert(sizeof(FlareVertex) == 24, "the flare vertex is position, colour and one texture coordinate");

// Made on the first flare operation; the cleanup pass destroys it.
constinit StaticObjectHolder<FlareManager> gFlareManagerHolder(kMemRenderer, 16);

// The static instance registers the holder during static initialisation, before ordinary code asks
// for the manager.
struct FlareHolderRegistration
{
    FlareHolderRegistration() { gFlareManagerHolder.Register("", "", kStaticObjectCreateOnFirstUse, 0); }
} gFlareHolderRegistration;

float FlareFrameDeltaTime()
{
    // Outside play a step lasts a full second, so a flare with a fade speed of 2 or more switches
    // fully on or off in one render.
    const TimeManager* time = GetTimeManager();
    return IsPlayingThisFrame() && time != nullptr ? time->GetDeltaTime() : 1.0f;
}
} // namespace


FlareManager::FlareManager() : m_Entries(kMemRenderer)
{
}

int32_t FlareManager::AddFlare()
{
    // The first unused slot is taken again before the list grows: with slots used, unused, used,
    // the new handle is 1. Its brightness is zeroed so that the new flare does not start with the
    // old one's.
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
        // A camera whose list could not grow is shorter, and skips the flares past it.
        for (auto& camera : m_Brightness)
            if (index < camera.second.size())
                camera.second[index] = 0.0f;
    }
    m_Entries[index].used = true;
    return int32_t(index);
}

void FlareManager::DeleteFlare(int32_t handle)
{
    // The slot and the cameras' brightness values stay where they are until AddFlare reuses them,
    // which keeps the other handles valid.
    if (FlareEntry* entry = GetEntry(handle))
        entry->used = false;
}

FlareEntry* FlareManager::GetEntry(int32_t handle)
{
    // Only the range is checked, so the handle of a deleted flare still answers its entry. The
    // pointer leads into the array and must not be kept across AddFlare, which may move it.
    return handle >= 0 && size_t(handle) < m_Entries.size() ? &m_Entries[size_t(handle)] : nullptr;
}

void FlareManager::AddCamera(const Camera& camera)
{
    // The camera's address is the key. Adding a camera again finds its existing list and starts
    // all its flares from 0.
    dynamic_array<float>& brightness = m_Brightness.try_emplace(&camera, kMemRenderer).first->second;
    brightness.clear();
    // Without room the camera sees no flares: every walk stops at its list's size.
    if (!brightness.resize_filled(m_Entries.size(), 0.0f))
        brightness.clear_and_free();
}

void FlareManager::RemoveCamera(const Camera& camera)
{
    m_Brightness.erase(&camera);
}

float FlareManager::GetBrightness(const Camera& camera, int32_t handle) const
{
    auto found = m_Brightness.find(&camera);
    // -1 marks a camera or flare that is not known, as distinct from 0, a flare that is fully
    // hidden.
    if (found == m_Brightness.end() || handle < 0 || size_t(handle) >= found->second.size())
        return -1.0f;
    return found->second[size_t(handle)];
}

float StepFlareBrightness(float brightness, float target, float fadeSpeed, float deltaTime)
{
    // Flares fade out at half the speed they fade in. With brightness 0.5, speed 3 and 0.1 seconds
    // the step is 0.3: rising gives 0.8, falling gives 0.35. The limits are 0 and 1 rather than
    // the target, which suits the visibility job, as it passes only those two targets.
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
    // Points into the camera's brightness list, which therefore must not be resized or erased
    // until the jobs are done.
    float* brightness;
    // Viewport coordinates: x and y are on screen between 0 and 1, z is compared with the far
    // plane.
    Vector3f point;
    // The light's position, or its forward axis when directional.
    Vector3f light;
    uint32_t ignoreLayers;
    float fadeSpeed;
    bool directional;
};

struct FlareVisibilityJob
{
    // Items and camera values are held by value, so a running job does not read the camera or the
    // entries.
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
    // A directional light stores the axis it shines along, so the ray toward it runs the opposite
    // way.
    Vector3f direction = item.directional ? -item.light : item.light - job.cameraPosition;
    const float length = Magnitude(direction);
    // A light at the camera's own position gives no direction to divide by and counts as not
    // hidden. Written as a negation, the test also catches a length that is not a number.
    if (!(length > 1e-5f))
        return false;
    direction /= length;
    // The ray ends at the light, so that colliders behind it do not hide the flare; a directional
    // light has no position and gets a fixed long reach.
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
        // The bounds are strict: a point exactly on the screen's edge counts as outside.
        const bool onScreen = item.point.x > 0.0f && item.point.x < 1.0f && item.point.y > 0.0f && item.point.y < 1.0f;
        // The raycast comes last, so it is spent only on flares that are in view.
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
    // A camera's list can be shorter than the entries when its memory ran out, so both sizes bound
    // the walk.
    for (size_t i = 0; i < m_Entries.size() && i < brightness.size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        if (!entry.used)
            continue;
        // A new job starts after every ten used flares: 23 of them make jobs of 10, 10 and 3.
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
    // Without a job system the same function runs here, one job after another, with the same
    // result.
    if (GetJobSystem() == nullptr)
    {
        for (uint32_t j = 0; j < jobs.size(); ++j)
            RunFlareVisibilityJob(jobs.data(), j);
        return;
    }
    JobFence fence;
    ScheduleJobForEach(fence, RunFlareVisibilityJob, jobs.data(), uint32_t(jobs.size()), nullptr, kScheduleImmediate);
    // The wait is needed: the job array is local to this function, and RenderFlares reads the
    // brightnesses right after the return.
    SyncJobFence(fence);
}

namespace
{
// One collected flare: its geometry and where its elements sit in the job's copy.
struct FlareJobFlare
{
    FlareGeometry geometry;
    // An offset and not a pointer, because the shared element vector may move while more flares
    // are appended; the job works the pointer out once the vector is final.
    size_t firstElement = 0;
    Texture* texture = nullptr;
};

// Freed by the device once its jobs ran; one job per flare.
struct FlareJobData
{
    DynamicGeometryJobData header;
    // Entries and flares run in parallel: the job index selects the same flare in both.
    dynamic_array<DynamicGeometryJobEntry> entries{kMemTempJobAlloc};
    dynamic_array<FlareJobFlare> flares{kMemTempJobAlloc};
    std::vector<FlareElement> elements;
};

void FlareGeometryJob(void* data, unsigned jobIndex)
{
    const FlareJobData& job = *static_cast<const FlareJobData*>(static_cast<DynamicGeometryJobData*>(data)->payload);
    const DynamicGeometryJobEntry& entry = job.entries[jobIndex];
    // Without vertex memory there is nowhere to write, so this flare's job does nothing.
    if (entry.vertexData == nullptr)
        return;
    // The shared job data is read-only here, so the element pointer is filled into a local copy.
    FlareGeometry geometry = job.flares[jobIndex].geometry;
    geometry.elements = job.elements.data() + job.flares[jobIndex].firstElement;
    BuildFlareQuads(geometry, static_cast<FlareVertex*>(entry.vertexData));
}

void FreeFlareGeometryJobs(void* data)
{
    // The header lies inside the structure being deleted, so data must not be used after this.
    FlareJobData* job = static_cast<FlareJobData*>(static_cast<DynamicGeometryJobData*>(data)->payload);
    NORVA_DELETE(job, kMemTempJobAlloc);
}
} // namespace

void SetFlareAssetResolver(FlareAssetResolver resolver)
{
    gFlareAssetResolver = resolver;
}

void BuildFlareQuads(const FlareGeometry& flare, FlareVertex* out)
{
    // The light's point in view space: a directional light sits just in
    // front of the camera, against its direction.
    const Vector3f light = flare.directional ? flare.view.MultiplyVector3(-flare.position * flare.twiceNear) : flare.view.MultiplyPoint3(flare.position);
    const Vector2f e(light.x, light.y);
    const float d = light.z;
    const float length = std::sqrt(e.x * e.x + e.y * e.y);
    // The unit direction from the view's centre to the light, used to turn rotating elements. A
    // light in the exact centre has none, and falls back to the x axis instead of dividing by
    // zero.
    const Vector2f axis = length > 1e-5f ? Vector2f(e.x / length, e.y / length) : Vector2f(1.0f, 0.0f);
    float b = flare.brightness;
    if (flare.useFog)
    {
        // Squared exponential fog: density 0.01 at depth 100 gives 1, which leaves about 0.37 of
        // the brightness. Squaring makes the sign of the depth irrelevant.
        const float fog = flare.fogDensity * d;
        b *= std::exp(-(fog * fog));
    }
    const float g = LinearToGammaSpace(b);
    for (size_t i = 0; i < flare.elementCount; ++i)
    {
        const FlareElement& element = flare.elements[i];
        const Rectf image = GetFlareImageRect(flare.layout, element.imageIndex, flare.halfTexelU, flare.halfTexelV);
        const float ul = image.x, ur = image.x + image.width;
        const float vLow = image.y, vHigh = image.y + image.height;  // 1 - vt and 1 - vb
        // Elements lie on the line from the light through the view's centre: position 0 is at the
        // light, 1 at the centre, and 2 as far out on the other side.
        const Vector3f centre(e.x * (1.0f - element.position), e.y * (1.0f - element.position), d);
        // Scaling by depth cancels the perspective, so an element keeps its screen size at any
        // distance: size 5 gives an extent of 0.5 at depth 10 and 1 at depth 20. Zooming elements
        // also shrink with brightness.
        const float s = d * element.size * (element.zoom ? b * 0.01f : 0.01f);
        // Without rotation the four corners below form an upright square of half-width s. With it
        // they turn with the axis: for (1, 0) they lie at 1.4 s along x and y, a diamond. The
        // factor is close to the square root of 2, the corner distance of the upright square, so
        // both have nearly the same size.
        const float cx = element.rotate ? 1.4f * s * axis.x : s;
        const float cy = element.rotate ? 1.4f * s * axis.y : s;
        ColorRGBAf color;
        if (element.useLightColor)
        {
            // An element tinted by the light dims with brightness only when it has fade set; one
            // with its own colour alone dims in either case.
            color = ColorRGBAf(element.color.r * flare.color.r, element.color.g * flare.color.g, element.color.b * flare.color.b,
                               element.color.a * flare.color.a);
            if (element.fade)
                color = ScaleColor(color, g);
        }
        else
            color = ScaleColor(element.color, g);
        ColorRGBA32 bytes = ColorRGBA32::FromColorRGBAf(color);
        if (flare.linearColorSpace)
            bytes = EffectsColorToLinear(bytes);
        // Each element takes four vertices, so out needs room for elementCount * 4, the vertex
        // count RenderFlares gives the job.
        FlareVertex* quad = out + i * 4;
        quad[0] = FlareVertex{Vector3f(centre.x - cx, centre.y - cy, d), bytes, Vector2f(ur, vHigh)};
        quad[1] = FlareVertex{Vector3f(centre.x + cy, centre.y - cx, d), bytes, Vector2f(ul, vHigh)};
        quad[2] = FlareVertex{Vector3f(centre.x + cx, centre.y + cy, d), bytes, Vector2f(ul, vLow)};
        quad[3] = FlareVertex{Vector3f(centre.x - cy, centre.y + cx, d), bytes, Vector2f(ur, vLow)};
    }
}

void FlareManager::RenderFlares(const Camera& camera, const Matrix4x4f& worldToCamera)
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return;
    // Resolved again on each render: a material destroyed since then gives null instead of a stale
    // pointer, and the ID is stored anew after the setup.
    Material* material = dynamic_cast<Material*>(FindObjectByInstanceID(gFlareMaterial));
    SetupCustomRenderPathMaterial(settings->m_LensFlare, material, 1);
    gFlareMaterial = material != nullptr ? material->GetInstanceID() : kInstanceIDNone;
    if (material == nullptr)
        return;
    Shader* shader = material->GetShader();
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return;
    const RenderSettings* renderSettings = GetRenderSettings();
    // With fog off the density is 0, and the fog factor becomes exp(0) = 1, no dimming.
    const float fogDensity = renderSettings != nullptr && renderSettings->m_Fog ? renderSettings->m_FogDensity : 0.0f;
    const float twiceNear = 2.0f * camera.GetNear();
    // Fading advances once per call, and before the list is read, so this render already shows the
    // new values.
    UpdateVisibility(camera, FlareFrameDeltaTime());
    auto found = m_Brightness.find(&camera);
    if (m_Entries.empty() || found == m_Brightness.end())
        return;

    // The used flares this camera sees, whose asset and texture resolve, in entry order.
    FlareJobData* job = NORVA_NEW(FlareJobData, kMemTempJobAlloc)();
    const bool linear = GetActiveColorSpace() == kEffectsLinearColorSpace;
    uint32_t quadCount = 0;
    for (size_t i = 0; i < m_Entries.size() && i < found->second.size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        const float cameraBrightness = found->second[i];
        if (!entry.used || !(cameraBrightness > 0.0f) || gFlareAssetResolver == nullptr)
            continue;
        const FlareAsset* asset = gFlareAssetResolver(entry.flare);
        Texture* texture = asset != nullptr ? dynamic_cast<Texture*>(ResolvePPtrInstanceID(asset->texture)) : nullptr;
        if (texture == nullptr || asset->elements.empty())
            continue;
        FlareJobFlare flare;
        flare.texture = texture;
        flare.firstElement = job->elements.size();
        // The elements are copied so that the jobs do not depend on the asset staying unchanged.
        job->elements.insert(job->elements.end(), asset->elements.begin(), asset->elements.end());
        FlareGeometry& geometry = flare.geometry;
        geometry.view = worldToCamera;
        geometry.brightness = entry.brightness * cameraBrightness;
        geometry.color = entry.color;
        geometry.layout = asset->textureLayout;
        geometry.fogDensity = fogDensity;
        geometry.directional = entry.directional;
        geometry.useFog = asset->useFog;
        geometry.linearColorSpace = linear;
        geometry.position = entry.position;
        geometry.twiceNear = twiceNear;
        // Half a texel, 0.5 / 256 for a texture 256 wide, pulls image edges inward so that
        // filtering does not pick up the neighbouring image.
        geometry.halfTexelU = texture->GetDataWidth() > 0 ? 0.5f / float(texture->GetDataWidth()) : 0.0f;
        geometry.halfTexelV = texture->GetDataHeight() > 0 ? 0.5f / float(texture->GetDataHeight()) : 0.0f;
        geometry.elementCount = asset->elements.size();
        quadCount += uint32_t(geometry.elementCount);
        job->flares.push_back(flare);
    }
    VertexFormat* format = gFlareVertexFormat.GetVertexFormat();
    GlobalShaderState* state = GetGlobalShaderState();
    // A 16-bit index reaches 16384 quads of one chunk.
    const uint32_t jobCount = uint32_t(job->flares.size());
    // 16383 quads make 65532 vertices and pass; one more quad and no flare at all is drawn in this
    // call. The device has not taken the job data yet, so it is deleted here.
    if (jobCount == 0 || format == nullptr || state == nullptr || quadCount * 4 > 65535u || !job->entries.resize_filled(jobCount, DynamicGeometryJobEntry()))
    {
        NORVA_DELETE(job, kMemTempJobAlloc);
        return;
    }
    for (uint32_t j = 0; j < jobCount; ++j)
    {
        job->entries[j].stride = sizeof(FlareVertex);
        job->entries[j].vertexCount = uint32_t(job->flares[j].geometry.elementCount) * 4;
    }
    // What the draws need after the device owns the job data.
    struct Run
    {
        Texture* texture;
        uint32_t firstQuad, quads;
    };
    // Neighbouring flares with one texture share a draw, and the entry order is kept. Textures A,
    // A, B with 3, 2 and 4 elements give a run of 5 quads from 0 and one of 4 from 5, while A, B,
    // A stays three runs.
    dynamic_array<Run> runs(kMemTempAlloc);
    uint32_t quad = 0;
    for (const FlareJobFlare& flare : job->flares)
    {
        const uint32_t quads = uint32_t(flare.geometry.elementCount);
        if (runs.empty() || runs.back().texture != flare.texture)
            runs.push_back(Run{flare.texture, quad, 0});
        runs.back().quads += quads;
        quad += quads;
    }
    GfxDevice& device = GetGfxDevice();
    // The header points back into the structure that contains it; the job and the free function
    // find the structure through payload.
    job->header.entries = job->entries.data();
    job->header.payload = job;
    job->header.handle = device.GetGeometryJobHandlePool().Allocate();
    GeometryJobFence fence{job->header.handle};
    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicGeometryJobs(&FlareGeometryJob, &FreeFlareGeometryJobs, &job->header, jobCount, kPrimitiveQuads, &chunk);
    device.EndGeometryJob(fence);

    // The vertices are already in view space, so world and view must not be applied a second time.
    EffectsMatricesScope matrices(device);
    for (const Run& run : runs)
    {
        // Set before SetPass so that the pass being applied sees this run's texture.
        material->SetTexture(CameraPropertyNames::kFlareTexture, run.texture);
        const uint32_t* channels = material->SetPass(0, *state, runtime->m_ActiveSubShader);
        if (channels == nullptr)
            continue;
        DynamicVBODrawParams params;
        params.stride = sizeof(FlareVertex);
        params.vertexCount = quadCount * 4;
        // Each run draws its own part of the chunk, at six 16-bit indices per quad: a run starting
        // at quad 5 begins 5 * 6 * 2 = 60 bytes in. The vertex count still spans the whole chunk.
        params.indexOffset = run.firstQuad * 6 * uint32_t(sizeof(uint16_t));
        params.indexCount = run.quads * 6;
        device.GetDynamicVBO().DrawChunk(chunk, *channels, format->GetChannelMask(), format->GetVertexDeclaration(*channels, nullptr), &params, 1);
    }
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
    // Reads the holder's pointer without creating the manager, so the answer is null until
    // something has used it.
    return gFlareManagerHolder.object;
}

Rectf GetFlareImageRect(int32_t layout, int32_t m, float hu, float hv)
{
    float ul = 0.0f, ur = 1.0f, vb = 0.0f, vt = 1.0f;
    switch (layout)
    {
        case 0:
            // One wide image fills half the height, and four smaller ones sit two by two in the
            // other half. Without insets, image 3 has c = 0 and r = 1, so v runs from 0.75 to 1
            // and the flipped result is x 0, y 0, width 0.5, height 0.25.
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
                // From image 3 on, eight small images fill one quarter in two columns and four
                // rows: image 5 has c = 0 and r = 1, so u starts at 0.5 and v at 0.625, before
                // insets.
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
            // Layouts 2 to 5 are even grids of 1 to 4 images a side. In layout 3, image 3 falls in
            // column 1, row 1 of a 2 by 2 grid.
            const int n = layout - 1;
            const int c = m % n, r = m / n;
            ul = float(c) / n + hu, ur = float(c + 1) / n - hu;
            vb = float(r) / n + hv, vt = float(r + 1) / n - hv;
            break;
        }
        // An unknown layout keeps the starting values, the whole texture without an inset.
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
        // Without a handle there is nothing to delete, and the manager is not created for it.
        // Resetting the handle matters: the slot may soon belong to another light, which a second
        // delete would switch off.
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
    // The field has two meanings, which directional tells apart: a world position, or the light's
    // forward axis.
    entry->position = entry->directional ? light.localToWorld.GetAxisZ() : light.GetPosition();
    entry->flare = light.flare;
    entry->brightness = flareStrength;
    // Intensity scales alpha along with the colour channels.
    entry->color = ScaleColor(light.color, light.intensity);
    entry->fadeSpeed = fadeSpeed;
    // The mask keeps the shift below 32.
    entry->layerMask = 1u << (light.layer & 31u);
    // Bits 1 and 2 are set, so the visibility ray passes through colliders on layers 1 and 2.
    entry->ignoreLayers = 6;
}
