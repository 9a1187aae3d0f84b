/*
 * Blurs the image along the camera's motion by comparing this frame's view-projection matrix with
 * a remembered one. OnRenderImage prepares the materials, sizes the velocity and tile textures,
 * hands the matrices to the shader, then either fills the velocity texture or, in mode 0, computes
 * one blur direction for the whole image. Only after that does it remember the current camera
 * state for the next frame. The last step picks the shader passes by mode. Start and the first
 * active render store the current state as the previous one, so no motion is seen from stale
 * values.
 */
#include "Libraries/ImageEffects/CameraMotionBlur.h"

#include <algorithm>
#include <string>

#include "Libraries/ImageEffects/ImageEffectNames.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Graphics.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"

TRX_DEFINE_CLASS(ImageEffects::CameraMotionBlur)

namespace ImageEffects
{
using NorvaEngine::Color;
using NorvaEngine::GL;
using NorvaEngine::Graphics;
using NorvaEngine::Material;
using NorvaEngine::Matrix4x4;
using NorvaEngine::RenderTexture;
using NorvaEngine::Vector3;
namespace N = PropertyNames;

namespace
{
// RenderTextureFormat numbers of the velocity buffers.
constexpr int32_t kMotionFormatHalf4 = 2;
// Preferred when the platform supports it; OnRenderImage otherwise takes the format above.
constexpr int32_t kMotionFormatHalf2 = 13;
constexpr int32_t kCameraClearNothing = 4;
// The largest jitter: each blur's length is scaled by 1 + (noise - 0.5) x
// the jitter, so at 2 a blur runs from none to twice its length.
constexpr double kLargestJitter = 2.0;

void SetPreviousMatrices(Material* m, const Matrix4x4& previous, const Matrix4x4& inverse)
{
    m->SetMatrix(PropertyId(N::kPrevViewProj), previous);
    // Multiplying by the inverse of the current matrix first undoes this frame's projection and
    // then applies the earlier one, so one matrix takes a position on this frame's screen to its
    // place in the earlier frame.
    m->SetMatrix(PropertyId(N::kToPrevViewProjCombined), previous * inverse);
}

// Shared by the motion and compute-tier materials, so both filter paths see the same limits, noise
// and textures. The neighbours texture is bound here before the tile passes fill it.
void SetFilterValues(Material* m, const CameraMotionBlur& blur, RenderTexture* velocity, RenderTexture* neighbours, float tileVelocity)
{
    m->SetFloat(PropertyId(N::kMinVelocity), blur.velocityFloor);
    m->SetFloat(PropertyId(N::kVelocityScale), blur.velocityFactor);
    m->SetFloat(PropertyId(N::kJitter), blur.jitterAmount);
    m->SetTexture(PropertyId(N::kNoiseTex), blur.jitterNoise);
    m->SetTexture(PropertyId(N::kVelTex), velocity);
    m->SetTexture(PropertyId(N::kNeighbourMaxTex), neighbours);
    m->SetFloat(PropertyId(N::kMaxRadius), tileVelocity);
}
} // namespace

void CameraMotionBlur::TrxMore(trx::ClassBuilder<CameraMotionBlur> builder)
{
    static constexpr char kMenu[] = "Image Effects/Camera/Camera Motion Blur";
    EffectAttributes<CameraMotionBlur, kMenu>(builder, true, {{"velocityDivider", 1, 1024}, {"jitterAmount", 0, kLargestJitter}});
}

NorvaEngine::Camera* CameraMotionBlur::MotionCamera()
{
    // Looks the camera up again once the cached one no longer exists. Callers get either a live
    // camera or null, so a plain null test is enough for them.
    if (!Exists(cachedCamera))
        cachedCamera = OwnCamera();
    return Exists(cachedCamera) ? cachedCamera : nullptr;
}

bool CameraMotionBlur::PrepareResources()
{
    VerifyPlatformSupport(true, true);
    motionMaterial = EnsureMaterial(motionShader, motionMaterial);
    // The second material is made only for mode 3 on a platform that can run it. Its absence does
    // not fail this method: OnRenderImage then takes the fallback path with motionMaterial.
    if (computeTierSupported && blurMode == 3)
        computeTierMaterial = EnsureMaterial(computeTierShader, computeTierMaterial);
    if (!supported)
        WarnDisabled();
    return supported && Exists(motionMaterial);
}

void CameraMotionBlur::UpdateViewProjection()
{
    NorvaEngine::Camera* camera = MotionCamera();
    if (camera == nullptr)
        return;
    // World to camera comes first, then the projection. Without a camera the last matrix stays in
    // place.
    currentViewProj = GL::GetGPUProjectionMatrix(camera->get_projectionMatrix(), true) * camera->get_worldToCameraMatrix();
}

void CameraMotionBlur::StorePreviousFrame()
{
    // Takes currentViewProj as it stands, so UpdateViewProjection has to run before this, as it
    // does in Start and OnRenderImage.
    previousViewProj = currentViewProj;
    NorvaEngine::Transform* transform = get_transform();
    previousForward = transform->get_forward();
    previousUp = transform->get_up();
    previousPosition = transform->get_position();
}

void CameraMotionBlur::EaseCameraPosition()
{
    // Moves the remembered position most of the way to the present one, which shortens the travel
    // that mode 0 measures afterwards and so weakens its translation blur.
    previousPosition = Vector3::Slerp(previousPosition, get_transform()->get_position(), 0.75f);
}

int32_t CameraMotionBlur::CeilDivide(int32_t x, int32_t d)
{
    // A divider below 1 would divide by zero or flip the size.
    d = std::max(1, d);
    // Rounds up, so a positive size never becomes 0: 1001 by 8 gives 1008 / 8 = 126, and 1 by 8
    // gives 1. The 64-bit sum keeps a large x plus d from overflowing.
    return int32_t((int64_t(x) + d - 1) / d);
}

NorvaEngine::Camera* CameraMotionBlur::ExclusionCamera()
{
    NorvaEngine::Camera* camera = MotionCamera();
    if (camera == nullptr)
        return nullptr;
    const trx::SystemType* cameraType = NorvaEngine::TypeOf<NorvaEngine::Camera>();
    // The object is looked up by a name built from the camera's own name before a new one is made,
    // so an existing helper is reused. A camera without a name contributes an empty part.
    if (!Exists(exclusionCameraObject))
    {
        trx::String* ownName = camera->get_name();
        trx::String* name = trx::String::FromUtf8("Motion Blur Exclusion (" + (ownName != nullptr ? ownName->ToUtf8() : std::string()) + ")");
        NorvaEngine::GameObject* found = NorvaEngine::GameObject::Find(name);
        if (!Exists(found))
        {
            auto* types = trx::Array<trx::SystemType*>::New(1);
            types->Data()[0] = const_cast<trx::SystemType*>(cameraType);
            found = trx::New<NorvaEngine::GameObject>();
            found->ConstructWithComponents(name, types);
        }
        exclusionCameraObject = found;
    }
    // An object of that name found without a camera gets one.
    auto* exclusion = static_cast<NorvaEngine::Camera*>(exclusionCameraObject->GetComponent(const_cast<trx::SystemType*>(cameraType)));
    if (!Exists(exclusion))
        exclusion = static_cast<NorvaEngine::Camera*>(exclusionCameraObject->AddComponent(const_cast<trx::SystemType*>(cameraType)));
    if (!Exists(exclusion))
        return nullptr;
    exclusionCameraObject->set_hideFlags(kHideFlagsUnsaved);
    NorvaEngine::Transform* from = get_transform();
    NorvaEngine::Transform* to = exclusionCameraObject->get_transform();
    // The helper follows the effect's transform on each call, since the camera may have moved
    // since the last one.
    to->set_position(from->get_position());
    to->set_rotation(from->get_rotation());
    to->set_localScale(from->get_localScale());
    // The copy has to come before the settings below, which replace what it brought over. The
    // helper stays disabled because OnRenderImage renders it explicitly, and it clears nothing so
    // that the velocities already in its target survive.
    exclusion->CopyFrom(camera);
    exclusion->set_enabled(false);
    exclusion->set_depthTextureMode(0);
    exclusion->set_clearFlags(kCameraClearNothing);
    return exclusion;
}

void CameraMotionBlur::Start()
{
    PrepareResources();
    MotionCamera();
    UpdateViewProjection();
    StorePreviousFrame();
    // Makes the next active render store the camera state again, so motion between Start and that
    // render does not count.
    activeLastCall = false;
}

void CameraMotionBlur::OnEnable()
{
    // The OR adds the flag and keeps those already requested on this camera.
    if (NorvaEngine::Camera* camera = MotionCamera())
        camera->set_depthTextureMode(camera->get_depthTextureMode() | 1);
}

void CameraMotionBlur::OnDisable()
{
    // Goes through the addresses of the fields so that each is set to null as well as destroyed.
    // PrepareResources and ExclusionCamera make the objects again when they are next needed.
    for (NorvaEngine::Object** made : {reinterpret_cast<NorvaEngine::Object**>(&motionMaterial), reinterpret_cast<NorvaEngine::Object**>(&computeTierMaterial),
                                       reinterpret_cast<NorvaEngine::Object**>(&exclusionCameraObject)})
    {
        if (Exists(*made))
            NorvaEngine::Object::DestroyImmediate(*made);
        *made = nullptr;
    }
}

void CameraMotionBlur::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    NorvaEngine::Camera* camera = MotionCamera();
    if (!PrepareResources() || camera == nullptr)
    {
        Graphics::Blit(source, destination);
        return;
    }
    // Has to run before the travel is measured further down, where mode 0 reads previousPosition.
    if (blurMode == 0)
        EaseCameraPosition();
    const int32_t format = NorvaEngine::SystemInfo::SupportsRenderTextureFormat(kMotionFormatHalf2) ? kMotionFormatHalf2 : kMotionFormatHalf4;
    const int32_t w = source->get_width(), h = source->get_height();
    RenderTexture* vel = RenderTexture::GetTemporary(CeilDivide(w, velocityDivider), CeilDivide(h, velocityDivider), 0, format);
    // The limits are written back to the field itself. With the default cap, a velocityLimit of 25
    // becomes 10 in modes 2 and 4 and in the fallback, and it is still 10 after a change of mode.
    velocityLimit = std::max(2.0f, velocityLimit);
    const bool fallback = blurMode == 3 && !Exists(computeTierMaterial);
    if (blurMode == 2 || blurMode == 4 || fallback)
        velocityLimit = std::min(velocityLimit, RadiusCap);
    // Past the largest size a texture takes the tiles would be one anyway.
    const int32_t m = int32_t(std::min(velocityLimit, 65536.0f));
    // The pool may give no texture; a size of 1 then keeps the tile arithmetic valid.
    const int32_t velW = Exists(vel) ? vel->get_width() : 1, velH = Exists(vel) ? vel->get_height() : 1;
    const int32_t tileW = CeilDivide(velW, m), tileH = CeilDivide(velH, m);
    // The tile width in velocity pixels, rounded down. For a velocity width of 1001 and a limit of
    // 8 there are 126 tiles, and 1001 / 126 gives 7; at 1920 there are 240 tiles and the result is
    // 8.
    const float tileVelocity = float(velW / std::max(1, tileW));
    RenderTexture* tile = RenderTexture::GetTemporary(tileW, tileH, 0, format);
    RenderTexture* neighbours = RenderTexture::GetTemporary(tileW, tileH, 0, format);
    for (RenderTexture* texture : {vel, tile, neighbours})
        if (Exists(texture))
        {
            texture->set_filterMode(0);
            texture->set_wrapMode(1);
        }
    if (Exists(jitterNoise))
        jitterNoise->set_filterMode(0);
    source->set_wrapMode(1);

    // This frame's matrix must be ready before StorePreviousFrame may copy it and before its
    // inverse is taken.
    UpdateViewProjection();
    NorvaEngine::GameObject* object = get_gameObject();
    const bool active = Exists(object) && object->get_activeInHierarchy();
    // On the first render after a pause the remembered state belongs to an older view. Storing the
    // current one makes both matrices equal, so the frame shows no camera motion.
    if (active && !activeLastCall)
        StorePreviousFrame();
    activeLastCall = active;

    const Matrix4x4 inverse = Matrix4x4::Inverse(currentViewProj);
    Material* mm = motionMaterial;
    mm->SetMatrix(PropertyId(N::kInvViewProj), inverse);
    SetPreviousMatrices(mm, previousViewProj, inverse);
    mm->SetFloat(PropertyId(N::kMaxVelocity), tileVelocity);
    SetFilterValues(mm, *this, vel, neighbours, tileVelocity);
    mm->SetTexture(PropertyId(N::kTileTexDebug), tile);

    if (simulateMotion)
    {
        Matrix4x4 offset;
        // The offset stands between projection and view, so it moves things in camera space. The
        // default motion of (1, 1, 1) becomes about a third of a unit on each axis, and the result
        // replaces the remembered matrix set above.
        offset.SetTRS(simulatedMotion * 0.3333f, NorvaEngine::Quaternion::identity(), Vector3::one());
        previousViewProj = GL::GetGPUProjectionMatrix(camera->get_projectionMatrix(), true) * offset * camera->get_worldToCameraMatrix();
        SetPreviousMatrices(mm, previousViewProj, inverse);
    }

    if (blurMode != 0)
    {
        // Pass 0 must fill the velocity texture before the helper camera draws the chosen layers
        // over it with clearShader. An empty mask skips the helper altogether.
        Graphics::Blit(source, vel, mm, 0);
        if (clearedLayers.m_Mask != 0)
        {
            NorvaEngine::Camera* exclusion = ExclusionCamera();
            if (exclusion != nullptr && Exists(clearShader) && clearShader->get_isSupported())
            {
                exclusion->set_targetTexture(vel);
                exclusion->set_cullingMask(clearedLayers.m_Mask);
                exclusion->RenderWithShader(clearShader, trx::String::FromUtf8(""));
            }
        }
    }
    else
    {
        NorvaEngine::Transform* transform = get_transform();
        const Vector3 up = transform->get_up(), forward = transform->get_forward(), right = transform->get_right();
        // Is 1 for an upright camera and 0 when it looks straight up or down; it shares the yaw
        // between two components of the direction below.
        const float lookUpDown = Vector3::Dot(up, Vector3::up());
        const Vector3 travel = previousPosition - transform->get_position();
        const float distance = Vector3::Magnitude(travel);
        const float fov = camera->get_fieldOfView();
        // Turns degrees into pixels: a width of 1920 and a field of view of 60 give 24 pixels per
        // degree, so a pitch of 2 degrees at weight 1 adds 48. A zero field of view yields 0
        // instead of a division by zero.
        const float perDegree = fov != 0.0f ? float(w) * 0.75f / fov : 0.0f;
        const float pitch = Vector3::Angle(up, previousUp) * perDegree;
        const float yaw = Vector3::Angle(forward, previousForward) * perDegree;
        Color direction{rotationWeight * pitch, rotationWeight * lookUpDown * yaw, rotationWeight * (1.0f - lookUpDown) * yaw, 0.0f};
        // Travel counts only if there is some and it has weight; at the default translationWeight
        // of 0 the direction comes from rotation alone.
        if (distance > kFloatEpsilon && translationWeight > kFloatEpsilon)
        {
            // Half the width scales the travel: at 1920, moving 0.01 units along one axis at
            // weight 1 adds 9.6 in size to that axis's component.
            const float half = float(w) * 0.5f;
            direction.a = translationWeight * Vector3::Dot(forward, travel) * half;
            direction.r += translationWeight * Vector3::Dot(up, travel) * half;
            direction.g += translationWeight * Vector3::Dot(right, travel) * half;
        }
        // Replaces the measured direction entirely: the default motion with a field of view of 60
        // gives (30, 30, 0, 30).
        if (simulateMotion)
            direction = Color{simulatedMotion.y, simulatedMotion.x, 0.0f, simulatedMotion.z} * (0.5f * fov);
        mm->SetColor(PropertyId(N::kBlurDirectionPixels), direction);
    }

    // Stores the state once per frame number, so a further render in the same frame does not store
    // it again. It stands after the last use of the previous vectors, which would otherwise
    // already equal the current ones. Simulated motion leaves them alone.
    if (!simulateMotion && NorvaEngine::Time::get_frameCount() != previousFrameCount)
    {
        previousFrameCount = NorvaEngine::Time::get_frameCount();
        StorePreviousFrame();
    }
    source->set_filterMode(1);

    // Values below 0.00025, zero and negative ones included, are raised to it.
    const float softness = std::max(0.00025f, depthSoftness);
    // The velocity view takes precedence over the mode, so none of the blur passes below run.
    if (displayVelocity)
    {
        mm->SetFloat(PropertyId(N::kDisplayVelocityScale), displayVelocityScale);
        Graphics::Blit(vel, destination, mm, 1);
    }
    else if (blurMode == 3 && !fallback)
    {
        Material* ct = computeTierMaterial;
        SetFilterValues(ct, *this, vel, neighbours, tileVelocity);
        ct->SetFloat(PropertyId(N::kSoftZDistance), softness);
        // Each blit feeds the next: velocities are reduced to tiles, tiles to neighbours, and the
        // last pass reads both velocity and neighbours through the textures bound in
        // SetFilterValues. The order cannot change.
        Graphics::Blit(vel, tile, ct, 0);
        Graphics::Blit(tile, neighbours, ct, 1);
        Graphics::Blit(source, destination, ct, 2);
    }
    else if (blurMode == 2 || blurMode == 4 || fallback)
    {
        mm->SetFloat(PropertyId(N::kSoftZDistance), softness);
        Graphics::Blit(vel, tile, mm, 2);
        Graphics::Blit(tile, neighbours, mm, 3);
        // Modes 2 and 4 share the tile passes and differ only here; the mode 3 fallback ends with
        // pass 4, as mode 2 does.
        BlitPass(source, destination, mm, blurMode == 4 ? 7 : 4);
    }
    else if (blurMode == 0)
        Graphics::Blit(source, destination, mm, 6);
    else
        Graphics::Blit(source, destination, mm, 5);
    RenderTexture::ReleaseTemporary(vel);
    RenderTexture::ReleaseTemporary(tile);
    RenderTexture::ReleaseTemporary(neighbours);
}
} // namespace ImageEffects
