/*
 * Keeps reflection probe textures up to date by turning requests into queued steps. RequestUpdate
 * queues one all-at-once step or a run of render, filter and finish steps; TimeSlicedUpdate
 * executes the waiting immediate steps and at most one time-sliced step per call. A capture
 * renders into the first texture of a pooled pair, the filter blurs it with the second as scratch,
 * and Finish copies it to the requested target or the probe's own texture and frees the pair.
 * Textures and the capture camera are held by instance ID and resolved at each use, so one
 * destroyed elsewhere shows up as null.
 */
#include "Runtime/camera/probes/ReflectionProbeUpdates.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/lighting/ReflectionProbes.h"
#include "Runtime/camera/probes/CubemapOperations.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/renderloop/ImageFilters.h"
#include "Runtime/camera/settings/RenderSettings.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/SpookyHash.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/IEnlighten.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/textures/RenderTexture.h"

namespace
{
const int32_t kMinProbeResolution = 16;
const int32_t kMaxProbeResolution = 2048;
// Put on the probe textures and the capture camera's game object alike.
const uint32_t kProbeHideFlags = 61;

// Stamps requests and finished updates. It is 0 without a time manager, so 0 does not prove that
// no frame has passed.
int32_t CurrentFrame()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Null covers three cases at once: no ID, an object that no longer exists, and an object of
// another type. Callers need a single test.
template <typename T>
T* Resolve(InstanceID id)
{
    Object* object = id != kInstanceIDNone ? FindObjectByInstanceID(id) : nullptr;
    return object != nullptr ? dynamic_cast<T*>(object) : nullptr;
}

// Owned here: null until GetReflectionProbeUpdates first creates it, and null again after
// DestroyReflectionProbeUpdates.
ReflectionProbeUpdates* g_Updates = nullptr;
} // namespace

// Both limits are allowed values: 8 becomes 16, 4096 becomes 2048, and 100 stays 100, as nothing
// is rounded to a power of two. Each correction logs a warning against the probe.
int32_t ClampReflectionProbeResolution(int32_t resolution, const char* probeName, InstanceID probe)
{
    if (resolution < kMinProbeResolution)
    {
        WarningStringObject(Format("The minimum cubemap resolution is %d. The reflection probe '%s' will use this resolution instead when baking the cubemap.",
                                   kMinProbeResolution, probeName),
                            probe);
        return kMinProbeResolution;
    }
    if (resolution > kMaxProbeResolution)
    {
        WarningStringObject(Format("The maximum cubemap resolution is %d. The reflection probe '%s' will use this resolution instead when baking the cubemap.",
                                   kMaxProbeResolution, probeName),
                            probe);
        return kMaxProbeResolution;
    }
    return resolution;
}

// The -1 differs from the 0 and 1 that TimeSlicedUpdate stores, so it marks a setting that has not
// been read yet.
ReflectionProbeUpdates::ReflectionProbeUpdates()
    : m_Probes(kMemRenderer), m_Pool(kMemRenderer), m_Immediate(kMemRenderer), m_CaptureCamera(kInstanceIDNone), m_CachedRealtimeSetting(-1)
{
}

ReflectionProbeUpdates::~ReflectionProbeUpdates()
{
    // Marking every pair free first makes ReleaseUnusedTextures destroy them all, including pairs
    // held by an update still under way. The probes' own textures are not in the pool and go
    // separately.
    for (PooledProbeTextures& entry : m_Pool)
        entry.inUse = false;
    ReleaseUnusedTextures();
    for (const ReflectionProbeUpdateRecord& record : m_Probes)
        if (RenderTexture* own = Resolve<RenderTexture>(record.ownTexture))
            DestroyObjectChecked(own);
    if (Camera* camera = Resolve<Camera>(m_CaptureCamera))
        DestroyObjectChecked(&camera->GetGameObject());
}

// Adding a probe twice keeps the existing record, with its textures and the state of any running
// update.
void ReflectionProbeUpdates::AddProbe(const ReflectionProbeUpdateRecord& record)
{
    if (Find(record.probe) == nullptr)
        m_Probes.push_back(record);
}

// Drops the probe's queued steps along with its record. Its pooled pair is only marked free, so
// another probe can take it, while its own texture is destroyed. Erasing shifts later records, so
// pointers obtained from Find must not be used across this call.
void ReflectionProbeUpdates::RemoveProbe(InstanceID probe)
{
    auto gone = [probe](const Step& step) { return step.probe == probe; };
    m_Immediate.resize_uninitialized(size_t(std::remove_if(m_Immediate.begin(), m_Immediate.end(), gone) - m_Immediate.begin()));
    m_TimeSliced.erase(std::remove_if(m_TimeSliced.begin(), m_TimeSliced.end(), gone), m_TimeSliced.end());
    for (size_t i = 0; i < m_Probes.size(); ++i)
        if (m_Probes[i].probe == probe)
        {
            if (m_Probes[i].pooledTextures >= 0)
                m_Pool[size_t(m_Probes[i].pooledTextures)].inUse = false;
            if (RenderTexture* own = Resolve<RenderTexture>(m_Probes[i].ownTexture))
                DestroyObjectChecked(own);
            m_Probes.erase(m_Probes.begin() + i);
            return;
        }
}

// The pointer leads into m_Probes and holds only until a probe is added or removed.
ReflectionProbeUpdateRecord* ReflectionProbeUpdates::Find(InstanceID probe)
{
    for (ReflectionProbeUpdateRecord& record : m_Probes)
        if (record.probe == probe)
            return &record;
    return nullptr;
}

const ReflectionProbeUpdateRecord* ReflectionProbeUpdates::FindProbe(InstanceID probe) const
{
    return const_cast<ReflectionProbeUpdates*>(this)->Find(probe);
}

// Answers the frame of the request, or -1 for a probe that was never added. Without force, a
// request during a running update changes nothing and gets the earlier request's frame, which is
// why an every-frame probe can ask each frame and still finish a sliced update. An accepted
// request gives back any pair the probe held, and the next capture takes one afresh.
int32_t ReflectionProbeUpdates::RequestUpdate(InstanceID probe, int32_t timeSlicing, RenderTexture* target, bool force)
{
    ReflectionProbeUpdateRecord* record = Find(probe);
    if (record == nullptr)
    {
        WarningStringObject("Attempting to update a disabled Reflection Probe. Action will be ignored.", probe);
        return -1;
    }
    if (record->updating && !force)
        return record->requestedFrame;
    record->updating = false;
    if (record->pooledTextures >= 0)
        m_Pool[size_t(record->pooledTextures)].inUse = false;
    record->pooledTextures = -1;
    record->target = target != nullptr ? target->GetInstanceID() : kInstanceIDNone;
    record->updatePending = true;
    if (timeSlicing == kProbeSliceIndividualFaces)
    {
        // Six steps with masks 1, 2, 4, 8, 16 and 32, then filter and finish: eight steps, so at
        // least eight calls of TimeSlicedUpdate. The last branch below needs three.
        for (int face = 0; face < 6; ++face)
            m_TimeSliced.push_back({probe, 1 << face, kStepRender});
        m_TimeSliced.push_back({probe, 63, kStepFilter});
        m_TimeSliced.push_back({probe, 63, kStepFinish});
    }
    else if (timeSlicing == kProbeSliceNoTimeSlicing)
    {
        // A step carries only the probe, a mask and a kind; the target is read from the record
        // when it runs. One already waiting therefore serves the newer request too.
        const bool queued = std::any_of(m_Immediate.begin(), m_Immediate.end(), [probe](const Step& step) { return step.probe == probe; });
        if (!queued)
            m_Immediate.push_back({probe, 63, kStepAllAtOnce});
        record->updating = true;
        record->requestedFrame = CurrentFrame();
        return record->requestedFrame;
    }
    else
    {
        m_TimeSliced.push_back({probe, 63, kStepRender});
        m_TimeSliced.push_back({probe, 63, kStepFilter});
        m_TimeSliced.push_back({probe, 63, kStepFinish});
    }
    record->updating = true;
    record->requestedFrame = CurrentFrame();
    return record->requestedFrame;
}

void ReflectionProbeUpdates::RefreshEveryFrameProbes()
{
    // The null target sends the result to the probe's own texture.
    for (size_t i = 0; i < m_Probes.size(); ++i)
        if (m_Probes[i].mode == kProbeModeRealtime && m_Probes[i].refreshMode == kProbeRefreshEveryFrame)
            RequestUpdate(m_Probes[i].probe, m_Probes[i].timeSlicing, nullptr, false);
}

// True only when the time-sliced step run by this call was a finish step; updates completed all at
// once do not count. With realtime probes switched off in the quality settings neither queue
// moves, and the waiting steps stay where they are.
bool ReflectionProbeUpdates::TimeSlicedUpdate()
{
    const QualitySettings* quality = GetQualitySettings();
    m_CachedRealtimeSetting = quality != nullptr && quality->GetCurrent().realtimeReflectionProbes ? 1 : 0;
    if (m_CachedRealtimeSetting == 0)
        return false;
    // An on-awake probe waits for realtime GI's first output, so that it
    // captures the scene lit by it; without realtime GI nothing holds it
    // back. A step may queue more; those wait for the next frame.
    const IEnlighten* gi = GetIEnlighten();
    const bool giReady = gi == nullptr || gi->AreSystemsReady();
    // Works on a copy because executing a step can render, and so run scripts that change
    // m_Immediate. The emptied list then collects both the new steps and the ones held back below.
    dynamic_array<Step> immediate(m_Immediate);
    m_Immediate.resize_uninitialized(0);
    for (const Step& step : immediate)
    {
        // Looked up only while realtime GI is not ready. A null record, for either reason, falls
        // through to Execute, which ignores probes that are gone.
        const ReflectionProbeUpdateRecord* record = giReady ? nullptr : Find(step.probe);
        if (record != nullptr && record->refreshMode == kProbeRefreshOnAwake)
            m_Immediate.push_back(step);
        else
            Execute(step);
    }
    if (m_TimeSliced.empty())
        return false;
    // Copied and popped before it runs, since the render may add to the queue or remove steps from
    // it.
    const Step step = m_TimeSliced.front();
    m_TimeSliced.pop_front();
    Execute(step);
    return step.kind == kStepFinish;
}

// The probe may have been removed since the step was queued or copied, so the record is looked up
// here and not carried in the step.
void ReflectionProbeUpdates::Execute(const Step& step)
{
    ReflectionProbeUpdateRecord* record = Find(step.probe);
    if (record == nullptr)
        return;
    switch (step.kind)
    {
    case kStepRender:
        Capture(*record, step.faceMask);
        break;
    case kStepFilter:
        // Limited to level 1, which spreads the blur over two steps. The finish step passes -1,
        // meaning no last level, and adds the final resampling by roughness.
        Filter(*record, step.faceMask, 1, 1, false);
        break;
    case kStepFinish:
        Filter(*record, 63, 1, -1, true);
        Finish(*record);
        break;
    default:
    {
        // Each bounce sees the probes as the one before left them.
        const RenderSettings* settings = GetRenderSettings();
        // Kept within 1 to 5: a setting of 0 still gives one pass, and 8 gives five. Finish ends
        // each pass, so its result is already the probe's texture when the next capture renders.
        const int32_t bounces = settings != nullptr ? std::clamp(settings->m_ReflectionBounces, 1, 5) : 1;
        for (int32_t bounce = 0; bounce < bounces; ++bounce)
        {
            Capture(*record, 63);
            // The render may have run scripts that added or removed probes.
            if ((record = Find(step.probe)) == nullptr)
                return;
            Filter(*record, 63, 1, -1, true);
            Finish(*record);
        }
        break;
    }
    }
}

// Answers 0, with nothing drawn, when there is no pair or nothing to blur; otherwise it hands on
// the result of ConvolveCubemap. The first texture is source and result, the second only scratch,
// which is why Finish copies just the first.
uint32_t ReflectionProbeUpdates::Filter(const ReflectionProbeUpdateRecord& record, int32_t faceMask, int32_t firstMip, int32_t lastMip, bool finalStage)
{
    if (record.pooledTextures < 0)
        return 0;
    const PooledProbeTextures& entry = m_Pool[size_t(record.pooledTextures)];
    RenderTexture* first = Resolve<RenderTexture>(entry.textures[0]);
    RenderTexture* second = Resolve<RenderTexture>(entry.textures[1]);
    // A texture without mips has nothing to blur into; a card's flat
    // texture is not blurred as a cube.
    if (first == nullptr || first->GetMipmapCount() <= 1 || first->GetDimension() != kTexDimCube)
        return 0;
    return ConvolveCubemap(first, second, 1, uint32_t(faceMask), firstMip, lastMip, finalStage);
}

// The pair is taken by the first capture of an update and stays in the record until Finish. Faces
// drawn by separate steps thus gather in the same texture.
void ReflectionProbeUpdates::Capture(ReflectionProbeUpdateRecord& record, int32_t faceMask)
{
    if (record.pooledTextures < 0)
        record.pooledTextures = TakePooledTextures(record);
    // A new pool entry can hold empty IDs when its textures could not be created; the capture is
    // then skipped.
    RenderTexture* texture = record.pooledTextures >= 0 ? Resolve<RenderTexture>(m_Pool[size_t(record.pooledTextures)].textures[0]) : nullptr;
    if (texture == nullptr)
        return;
    if (record.type == kProbeTypeCube)
        CaptureCube(record, texture, faceMask);
    else if (record.type == kProbeTypeCard)
        CaptureCard(record, texture);
}

namespace
{
// Above zero while a cube or default reflection capture is running. A count and not a flag, so
// that a capture started inside another does not clear it on ending.
int32_t g_CaptureCount = 0;

// Counts a capture for as long as it renders, however it ends.
struct CaptureCountScope
{
    CaptureCountScope() { ++g_CaptureCount; }
    ~CaptureCountScope() { --g_CaptureCount; }
    CaptureCountScope(const CaptureCountScope&) = delete;
    CaptureCountScope& operator=(const CaptureCountScope&) = delete;
};

// The probe's shadow distance stands in for the quality level's while it
// renders, and the level's comes back however the render ends.
struct ProbeShadowDistanceScope
{
    explicit ProbeShadowDistanceScope(float distance) : quality(GetQualitySettings())
    {
        if (quality == nullptr)
            return;
        saved = quality->GetCurrentShadowDistance();
        quality->SetCurrentShadowDistance(distance);
    }
    ~ProbeShadowDistanceScope()
    {
        if (quality != nullptr)
            quality->SetCurrentShadowDistance(saved);
    }
    ProbeShadowDistanceScope(const ProbeShadowDistanceScope&) = delete;
    ProbeShadowDistanceScope& operator=(const ProbeShadowDistanceScope&) = delete;
    // Null when there were no settings at construction. The destructor tests it, so a distance
    // that was never saved is not written back.
    QualitySettings* quality;
    float saved = 0.0f;
};

// What a probe's camera takes of it, cube or card.
void ApplyProbeCameraSettings(Camera& camera, const ReflectionProbeUpdateRecord& record)
{
    camera.SetNear(record.nearClip);
    camera.SetFar(record.farClip);
    camera.SetClearFlags(record.clearFlags);
    camera.SetCullingMask(record.cullingMask);
    // Stored colours have 8 bits a channel.
    ColorRGBAf background = record.backgroundColor;
    // Works through pointers to change the copy in place. A channel of 0.5 becomes 127.5, rounds
    // to 128 and is set as 128/255, about 0.502; values outside 0 to 1 are clamped first.
    for (float* channel : {&background.r, &background.g, &background.b})
        *channel = std::round(std::clamp(*channel, 0.0f, 1.0f) * 255.0f) / 255.0f;
    background.a = 1.0f;
    camera.SetBackgroundColor(background);
    camera.SetOcclusionCulling(record.occlusionCulling);
}

// A cube face by face; a card's flat texture in one blit.
void CopyProbeTexture(RenderTexture* source, RenderTexture* destination)
{
    // After a failed capture the destination keeps its previous contents.
    if (source == nullptr || destination == nullptr)
        return;
    if (source->GetDimension() == kTexDim2D)
        BlitCopy(source, destination);
    else
        CopyCubemap(source, destination);
}

// The default reflection shows the sky only: every renderer is culled away.
int32_t CullEverything(const SceneNode*, const AABB*, int32_t*, int32_t, void*)
{
    return 0;
}
} // namespace

int32_t GetReflectionProbeCaptureCount()
{
    return g_CaptureCount;
}

void ReflectionProbeUpdates::CaptureCube(const ReflectionProbeUpdateRecord& record, RenderTexture* target, int32_t faceMask)
{
    // Faces not rendered now keep what an earlier step drew.
    target->DiscardContents(faceMask == 63, true);
    Camera* camera = GetCaptureCamera();
    if (camera == nullptr)
        return;
    Transform* transform = camera->GetGameObject().QueryComponent<Transform>();
    // The camera is shared with CaptureCard, which leaves it turned and orthographic, so both are
    // undone here. The cube faces look along the world axes and take only the position from the
    // transform.
    transform->SetRotation(Quaternionf::Identity());
    camera->SetOrthographic(false);
    CaptureCountScope counting;
    transform->SetPosition(record.position);
    ProbeShadowDistanceScope shadowDistance(record.shadowDistance);
    ApplyProbeCameraSettings(*camera, record);
    camera->SetAspect(1.0f);
    camera->RenderToCubemap(target, faceMask);
}

// Renders from the world origin into mip 0 of all six faces, without a probe record, the pool or
// the filter. False when there is no target or camera, or when RenderToCubemap refuses.
bool ReflectionProbeUpdates::CaptureDefaultReflection(RenderTexture* target)
{
    if (target == nullptr)
        return false;
    target->DiscardContents(true, true);
    Camera* camera = GetCaptureCamera();
    if (camera == nullptr)
        return false;
    Transform* transform = camera->GetGameObject().QueryComponent<Transform>();
    transform->SetRotation(Quaternionf::Identity());
    camera->SetOrthographic(false);
    CaptureCountScope counting;
    transform->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    camera->SetClearFlags(1);
    camera->SetAspect(1.0f);
    return camera->RenderToCubemap(target, 63, &CullEverything, nullptr);
}

void ReflectionProbeUpdates::CaptureCard(const ReflectionProbeUpdateRecord& record, RenderTexture* target)
{
    Camera* camera = GetCaptureCamera();
    if (camera == nullptr)
        return;
    // The card's plane faces along its -Z; the camera stands on it, near
    // clip in front, looking down -Z with the card's -Y up.
    Matrix4x4f world;
    // Built without the scale, so the axes keep unit length and nearClip is a true distance. The
    // scale enters only through the orthographic size below.
    world.SetTR(record.position, record.rotation);
    const Vector3f y = world.GetAxisY(), z = world.GetAxisZ();
    Quaternionf rotation = Quaternionf::Identity();
    LookRotationToQuaternion(-z, -y, rotation);
    Transform* transform = camera->GetGameObject().QueryComponent<Transform>();
    // With a near clip of 0.3 the camera stands 0.3 along +Z and looks down -Z, which puts its
    // near plane exactly through the card's position.
    transform->SetPosition(record.position + z * record.nearClip);
    transform->SetRotation(rotation);
    ProbeShadowDistanceScope shadowDistance(record.shadowDistance);
    ApplyProbeCameraSettings(*camera, record);
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    camera->SetOrthographic(true);
    // The lower limit of 0.01 keeps the aspect division away from zero. A scale of (4, 2) gives
    // size 2 and aspect 2.
    const float height = std::max(record.scale.y, 0.01f);
    camera->SetOrthographicSize(height);
    camera->SetAspect(std::max(record.scale.x, 0.01f) / height);
    RenderTexture* savedTarget = camera->GetTargetTexture();
    camera->SetTargetTexture(target);
    StandaloneRender(*camera, 4, nullptr, "");
    // The render may have destroyed the camera, so it is resolved again before its target is put
    // back.
    if (Resolve<Camera>(m_CaptureCamera) == camera)
        camera->SetTargetTexture(savedTarget);
}

// Ends an update whether or not the capture worked: updating is cleared either way, so the probe
// accepts requests again, while textureValid records whether there was a captured texture.
void ReflectionProbeUpdates::Finish(ReflectionProbeUpdateRecord& record)
{
    RenderTexture* captured = record.pooledTextures >= 0 ? Resolve<RenderTexture>(m_Pool[size_t(record.pooledTextures)].textures[0]) : nullptr;
    if (RenderTexture* target = Resolve<RenderTexture>(record.target))
    {
        CopyProbeTexture(captured, target);
        // GetProbeTexture prefers the target, so the probe's own copy is not kept beside it.
        if (RenderTexture* own = Resolve<RenderTexture>(record.ownTexture))
            DestroyObjectChecked(own);
        record.ownTexture = kInstanceIDNone;
    }
    else
    {
        RenderTexture* own = Resolve<RenderTexture>(record.ownTexture);
        // Created by the first update without a target and then reused, each later update copying
        // over it.
        if (own == nullptr && (own = CreateProbeTexture(record)) != nullptr)
            record.ownTexture = own->GetInstanceID();
        CopyProbeTexture(captured, own);
    }
    record.textureValid = captured != nullptr;
    record.updating = false;
    record.updatePending = false;
    record.lastUpdatedFrame = CurrentFrame();
    // Freed only after the copy, because a free pair may be taken and overwritten by another
    // probe's capture.
    if (record.pooledTextures >= 0)
        m_Pool[size_t(record.pooledTextures)].inUse = false;
    record.pooledTextures = -1;
}

// Null until an update has finished with a captured texture. If the target has since been
// destroyed, the probe's own texture is the fallback, and that may be null as well.
RenderTexture* ReflectionProbeUpdates::GetProbeTexture(InstanceID probe) const
{
    const ReflectionProbeUpdateRecord* record = FindProbe(probe);
    if (record == nullptr || !record->textureValid)
        return nullptr;
    RenderTexture* target = Resolve<RenderTexture>(record->target);
    return target != nullptr ? target : Resolve<RenderTexture>(record->ownTexture);
}

// Answers an index and not a pointer, since m_Pool may grow; ReleaseUnusedTextures renumbers the
// indices the records hold. Two probes of the same type, resolution and HDR setting get equal keys
// and can use one pair in turn.
int32_t ReflectionProbeUpdates::TakePooledTextures(const ReflectionProbeUpdateRecord& record)
{
    RenderTexture* target = Resolve<RenderTexture>(record.target);
    const int32_t colorSpace = GetActiveColorSpace();
    struct
    {
        // Hashed as raw bytes. Six fields of one 32-bit type leave no padding between them; a
        // field of another size could add padding bytes with undefined values and make equal
        // settings hash differently.
        int32_t device, type, resolution, hdr, colorSpace, sRGB;
    } fields = {IsGfxDeviceCreated() ? int32_t(GetGfxDevice().GetRenderer()) : -1, record.type, target != nullptr ? target->GetDataWidth() : record.resolution,
                record.hdr ? 1 : 0, colorSpace, colorSpace == 1 && !record.hdr ? 1 : 0};
    uint64_t key[2] = {0, 0};
    SpookyHash::Hash128(&fields, sizeof(fields), &key[0], &key[1]);
    // An entry whose first texture has been destroyed is passed over even if its key matches.
    for (size_t i = 0; i < m_Pool.size(); ++i)
        if (!m_Pool[i].inUse && m_Pool[i].key[0] == key[0] && m_Pool[i].key[1] == key[1] && Resolve<RenderTexture>(m_Pool[i].textures[0]) != nullptr)
        {
            m_Pool[i].inUse = true;
            return int32_t(i);
        }
    PooledProbeTextures entry = {{key[0], key[1]}, true, {kInstanceIDNone, kInstanceIDNone}};
    for (InstanceID& id : entry.textures)
    {
        RenderTexture* texture = CreateProbeTexture(record);
        id = texture != nullptr ? texture->GetInstanceID() : kInstanceIDNone;
    }
    m_Pool.push_back(entry);
    return int32_t(m_Pool.size() - 1);
}

// Makes both the pooled textures and the probe's own one, so source and destination of the copy in
// Finish follow the same rules. With a target, its width and its mip setting replace the probe's.
RenderTexture* ReflectionProbeUpdates::CreateProbeTexture(const ReflectionProbeUpdateRecord& record)
{
    if (!IsGfxDeviceCreated())
        return nullptr;
    RenderTexture* target = Resolve<RenderTexture>(record.target);
    const int32_t resolution = ClampReflectionProbeResolution(target != nullptr ? target->GetDataWidth() : record.resolution, record.name.c_str(), record.probe);
    const bool mipMaps = target != nullptr ? target->GetMipMap() : true;
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), kInstanceIDNone, kMemRenderer, kCreateOnMainThread));
    texture->Reset();
    texture->SetHideFlags(kProbeHideFlags);
    texture->SetName(record.name.c_str());
    texture->SetWidth(resolution);
    texture->SetHeight(resolution);
    texture->SetDepthFormat(0);
    texture->SetDimension(record.type == kProbeTypeCard ? kTexDim2D : kTexDimCube);
    texture->SetColorFormat(record.hdr ? GetGfxDevice().GetDefaultHDRRTFormat() : GetGfxDevice().GetDefaultRTFormat());
    texture->SetSRGBReadWrite(GetActiveColorSpace() == 1 && !record.hdr);
    texture->SetMipMap(mipMaps);
    // ConvolveCubemap writes the lower levels itself; automatic generation would replace the
    // blurred levels with plain reductions.
    texture->SetGenerateMips(false);
    texture->SetFilterMode(mipMaps ? 2 : 1);
    texture->SetAnisoLevel(0);
    texture->AwakeAfterLoad(4);
    // Comes last, so that the size, format and dimension set above are what gets created.
    texture->Create();
    return texture;
}

// Made on first use and made again if something destroyed it. Every kind of capture shares it, so
// each must set the state it depends on.
Camera* ReflectionProbeUpdates::GetCaptureCamera()
{
    if (Camera* camera = Resolve<Camera>(m_CaptureCamera))
        return camera;
    GameObject* go = CreateGameObjectWithHideFlags("Reflection Probes Camera", true, kProbeHideFlags, "Camera", nullptr);
    Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr)
        return nullptr;
    m_CaptureCamera = camera->GetInstanceID();
    // Disabled so that it takes no part in normal camera rendering; captures render it explicitly.
    camera->SetEnabled(false);
    return camera;
}

// Destroys the free pairs and closes the gaps they leave. With entries used, free, used, the third
// moves to index 1 and the record that held 2 now holds 1.
void ReflectionProbeUpdates::ReleaseUnusedTextures()
{
    size_t write = 0;
    for (size_t read = 0; read < m_Pool.size(); ++read)
    {
        if (m_Pool[read].inUse)
        {
            // The write index never exceeds the read index, so a renumbered record cannot match an
            // entry visited later and be changed twice.
            for (ReflectionProbeUpdateRecord& record : m_Probes)
                if (record.pooledTextures == int32_t(read))
                    record.pooledTextures = int32_t(write);
            m_Pool[write++] = m_Pool[read];
            continue;
        }
        for (InstanceID id : m_Pool[read].textures)
            if (RenderTexture* texture = Resolve<RenderTexture>(id))
                DestroyObjectChecked(texture);
    }
    m_Pool.resize_uninitialized(write);
}

namespace
{
// The scenes do not matter: pairs in use are kept, whichever scene their probes belong to.
void ReleaseUnusedProbeTextures(NorvaScene*, NorvaScene*)
{
    if (g_Updates != nullptr)
        g_Updates->ReleaseUnusedTextures();
}
} // namespace

ReflectionProbeUpdates& GetReflectionProbeUpdates()
{
    if (g_Updates == nullptr)
    {
        // Created and registered together, so the callback is registered once per instance;
        // DestroyReflectionProbeUpdates undoes both.
        g_Updates = new ReflectionProbeUpdates();
        // A new active scene finds the free pooled textures unused.
        GetGlobalCallbacks().activeSceneChanged.Register(&ReleaseUnusedProbeTextures);
    }
    return *g_Updates;
}

// Does not create the instance, so the answer may be null.
ReflectionProbeUpdates* FindReflectionProbeUpdates()
{
    return g_Updates;
}

// May be called without an instance or repeatedly. A later GetReflectionProbeUpdates starts over
// with no probes and an empty pool.
void DestroyReflectionProbeUpdates()
{
    if (g_Updates == nullptr)
        return;
    GetGlobalCallbacks().activeSceneChanged.Unregister(&ReleaseUnusedProbeTextures);
    delete g_Updates;
    g_Updates = nullptr;
}

void RunPerFrameReflectionProbeWork()
{
    if (g_Updates == nullptr)
    {
        // No probe has asked for anything: only the probe data is refreshed.
        if (ReflectionProbes* probes = GetReflectionProbes())
            probes->RebuildProbeData();
        return;
    }
    // Requests come first, so an every-frame probe without time slicing can be captured in this
    // same call. The probe data is rebuilt before the steps run, so the captures render after that
    // refresh.
    g_Updates->RefreshEveryFrameProbes();
    if (ReflectionProbes* probes = GetReflectionProbes())
        probes->RebuildProbeData();
    g_Updates->TimeSlicedUpdate();
}
