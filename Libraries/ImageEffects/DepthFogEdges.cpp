/*
 * Draws fog over the scene, or outlines its edges, from camera data. GlobalFog works out the
 * world-space rays to the far corners of the view, packs them with height and scene fog settings
 * into hazeMaterial, and draws a quad whose vertices are numbered to match the rays. EdgeDetection
 * asks the camera for the texture its mode needs, both on enabling and when the mode changes, then
 * draws with the mode as the pass. Both copy the source when their resources are not ready.
 */
#include "Libraries/ImageEffects/DepthFogEdges.h"

#include <algorithm>
#include <cmath>

#include "Libraries/ImageEffects/ImageEffectNames.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Graphics.h"
#include "Platform/Trevix/Gc.h"

TRX_DEFINE_CLASS(ImageEffects::GlobalFog)
TRX_DEFINE_CLASS(ImageEffects::EdgeDetection)

namespace ImageEffects
{
using NorvaEngine::Color;
using NorvaEngine::GL;
using NorvaEngine::Graphics;
using NorvaEngine::Material;
using NorvaEngine::Matrix4x4;
using NorvaEngine::RenderTexture;
using NorvaEngine::Vector3;
using NorvaEngine::Vector4;
namespace N = PropertyNames;

namespace
{
constexpr float kFogDegreesToRadians = 0.0174532924f;
// Normalising a vector too short to have a direction gives no vector.
Vector3 FogDirection(Vector3 v)
{
    const float length = Vector3::Magnitude(v);
    return length > 1e-5f ? v / length : Vector3::zero();
}
} // namespace

// ---- GlobalFog ---------------------------------------------------------------

void GlobalFog::TrxMore(trx::ClassBuilder<GlobalFog> builder)
{
    static constexpr char kMenu[] = "Image Effects/Rendering/Global Fog";
    EffectAttributes<GlobalFog, kMenu>(builder, true, {});
    builder.Method("OnRenderImage", &GlobalFog::OnRenderImage, trx::kMethodPublic, {trx::AttributeUse(trx::ClassOf<NorvaEngine::ImageEffectOpaque>())});
}

bool GlobalFog::PrepareResources()
{
    VerifyPlatformSupport(true);
    hazeMaterial = EnsureMaterial(hazeShader, hazeMaterial);
    if (!supported)
        WarnDisabled();
    return supported && Exists(hazeMaterial);
}

void GlobalFog::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    // With both kinds of fog off there is nothing to draw, and the pass choice at the end relies
    // on at least one being on.
    if (!PrepareResources() || (!useDistanceFog && !useHeightFog))
    {
        Graphics::Blit(source, destination);
        return;
    }
    NorvaEngine::Camera* camera = OwnCamera();
    NorvaEngine::Transform* transform = get_transform();
    if (!Exists(camera) || !Exists(transform))
    {
        Graphics::Blit(source, destination);
        return;
    }
    const float n = camera->get_nearClipPlane(), f = camera->get_farClipPlane();
    const float fov = camera->get_fieldOfView(), aspect = camera->get_aspect();
    const Vector3 right = transform->get_right(), up = transform->get_up(), forward = transform->get_forward();
    const Vector3 p = transform->get_position();

    // Half the height of the view at distance 1; times n it is half the near plane's height, and
    // aspect widens it for the sides.
    const float t = std::tan(fov * 0.5f * kFogDegreesToRadians);
    const Vector3 side = right * (n * t * aspect);
    const Vector3 lift = up * (n * t);
    const Vector3 centre = forward * n;
    Vector3 c0 = centre - side + lift;
    // A near plane at 0 would make every corner infinite: no fog reach then.
    const float scale = n > 0.0f ? Vector3::Magnitude(c0) * f / n : 0.0f;
    // One scale serves all four corners because they are equally far from the camera. It stretches
    // them from the near to the far plane: with a 60 degree view, aspect 1, n = 1 and f = 100, c0
    // is 1.291 long, scale is 129.1, and the corner ends 57.7 left, 57.7 up and 100 ahead.
    c0 = FogDirection(c0) * scale;
    const Vector3 c1 = FogDirection(centre + side + lift) * scale;
    const Vector3 c2 = FogDirection(centre + side - lift) * scale;
    const Vector3 c3 = FogDirection(centre - side - lift) * scale;
    // Rows run top left, top right, bottom right, bottom left. DrawCornerQuad numbers its vertices
    // in this order, so change both together.
    Matrix4x4 corners = Matrix4x4::identity();
    corners.SetRow(0, Vector4{c0.x, c0.y, c0.z, 0.0f});
    corners.SetRow(1, Vector4{c1.x, c1.y, c1.z, 0.0f});
    corners.SetRow(2, Vector4{c2.x, c2.y, c2.z, 0.0f});
    corners.SetRow(3, Vector4{c3.x, c3.y, c3.z, 0.0f});

    // Height of the camera above the fog top; k is 1 when the camera is level with the top or
    // below it, and 0 above.
    const float h = p.y - fogTopHeight;
    const float k = h <= 0.0f ? 1.0f : 0.0f;
    Material* m = hazeMaterial;
    m->SetMatrix(PropertyId(N::kFrustumCornersWS), corners);
    m->SetColor(PropertyId(N::kCameraWS), Color{p.x, p.y, p.z, 0.0f});
    m->SetColor(PropertyId(N::kHeightParams), Color{fogTopHeight, h, k, fogHeightDensity * 0.5f});
    // A negative start offset counts as 0.
    m->SetColor(PropertyId(N::kDistanceParams), Color{-std::max(fogStartOffset, 0.0f), skipFarPixels ? 1.0f : 2.0f, 0.0f, 0.0f});

    const int32_t mode = NorvaEngine::RenderSettings::get_fogMode();
    const float density = NorvaEngine::RenderSettings::get_fogDensity();
    const float start = NorvaEngine::RenderSettings::get_fogStartDistance();
    const float end = NorvaEngine::RenderSettings::get_fogEndDistance();
    const bool linear = mode == 1;
    // For linear fog, z times distance plus w falls from 1 at the start to 0 at the end. With
    // start 10 and end 60, inv is 0.02, so z is -0.02 and w is 1.2: distance 10 gives 1 and
    // distance 60 gives 0. When start and end nearly meet, inv becomes 0 rather than huge.
    const float diff = linear ? end - start : 0.0f;
    const float inv = std::fabs(diff) > 0.0001f ? 1.0f / diff : 0.0f;
    m->SetColor(PropertyId(N::kSceneFogParams), Color{density * 1.2011224f, density * 1.442695f, linear ? -inv : 0.0f, linear ? end * inv : 0.0f});
    m->SetColor(PropertyId(N::kSceneFogMode), Color{float(mode), measureRadially ? 1.0f : 0.0f, 0.0f, 0.0f});

    // Pass 0 draws both kinds of fog, 1 distance alone and 2 height alone.
    const int32_t pass = useDistanceFog && useHeightFog ? 0 : (useDistanceFog ? 1 : 2);
    DrawCornerQuad(source, destination, m, pass);
}

// Draws by hand instead of with Blit because each vertex must carry a corner number. The texture
// and pass are set before Begin, and the matrix pushed here is popped at the end.
void GlobalFog::DrawCornerQuad(RenderTexture* source, RenderTexture* destination, Material* material, int32_t pass)
{
    RenderTexture::set_active(destination);
    material->SetTexture(PropertyId(N::kMainTex), source);
    GL::PushMatrix();
    GL::LoadOrtho();
    material->SetPass(pass);
    GL::Begin(GL::QUADS);
    GL::MultiTexCoord2(0, 0.0f, 0.0f);
    // The z value is not a depth but the corner's row in the matrix: 3 is bottom left, and the
    // next vertices go on with 2, 1 and 0.
    GL::Vertex3(0.0f, 0.0f, 3.0f);
    GL::MultiTexCoord2(0, 1.0f, 0.0f);
    GL::Vertex3(1.0f, 0.0f, 2.0f);
    GL::MultiTexCoord2(0, 1.0f, 1.0f);
    GL::Vertex3(1.0f, 1.0f, 1.0f);
    GL::MultiTexCoord2(0, 0.0f, 1.0f);
    GL::Vertex3(0.0f, 1.0f, 0.0f);
    GL::End();
    GL::PopMatrix();
}

// ---- EdgeDetection -----------------------------------------------------------

void EdgeDetection::TrxMore(trx::ClassBuilder<EdgeDetection> builder)
{
    static constexpr char kMenu[] = "Image Effects/Edge Detection/Edge Detection";
    EffectAttributes<EdgeDetection, kMenu>(builder, true, {{"edgeMode", 0, kLastMode}, {"sampleDistance", 0, kLargestBlurScale}});
    builder.Method("OnRenderImage", &EdgeDetection::OnRenderImage, trx::kMethodPublic,
                   {trx::AttributeUse(trx::ClassOf<NorvaEngine::ImageEffectOpaque>())});
}

bool EdgeDetection::PrepareResources()
{
    VerifyPlatformSupport(true);
    edgeMaterial = EnsureMaterial(edgeShader, edgeMaterial);
    // The camera is asked again only when the mode has changed since the last call, so a mode
    // switched at run time gets its texture without a request every frame.
    if (edgeMode != previousMode)
        ApplyCameraMode();
    previousMode = edgeMode;
    if (!supported)
        WarnDisabled();
    return supported && Exists(edgeMaterial);
}

void EdgeDetection::ApplyCameraMode()
{
    NorvaEngine::Camera* camera = OwnCamera();
    if (!Exists(camera))
        return;
    // The bits are added to whatever the camera already has, so requests made by other effects
    // survive. Modes 0 and 1 add bit 2, modes 2 and 3 add bit 1, and higher modes ask for nothing.
    if (edgeMode == 0 || edgeMode == 1)
        camera->set_depthTextureMode(camera->get_depthTextureMode() | 2);
    else if (edgeMode == 2 || edgeMode == 3)
        camera->set_depthTextureMode(camera->get_depthTextureMode() | 1);
}

void EdgeDetection::Start()
{
    // Makes the first PrepareResources see no change; OnEnable does its own camera request.
    previousMode = edgeMode;
}

void EdgeDetection::OnEnable()
{
    ApplyCameraMode();
}

void EdgeDetection::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    if (!PrepareResources())
    {
        Graphics::Blit(source, destination);
        return;
    }
    Material* m = edgeMaterial;
    m->SetColor(PropertyId(N::kSensitivity), Color{depthSensitivity, normalSensitivity, 1.0f, normalSensitivity});
    m->SetFloat(PropertyId(N::kBgFade), edgesOnlyAmount);
    m->SetFloat(PropertyId(N::kSampleDistance), sampleDistance);
    m->SetColor(PropertyId(N::kBgColor), edgesOnlyColour);
    m->SetFloat(PropertyId(N::kExponent), edgeExponent);
    m->SetFloat(PropertyId(N::kLumThreshold), luminanceThreshold);
    // edgeMode doubles as the pass number, so the order of the modes must follow the order of the
    // shader's passes.
    BlitPassOrCopy(source, destination, m, edgeMode, this, badPassReported);
}

} // namespace ImageEffects
