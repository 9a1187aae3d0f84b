/*
 * Builds a screen-sized reflections texture and folds it into the lighting buffer, using one
 * settings-driven material whose pass 0 draws reflections and whose pass 1 composites them.
 * RenderDeferredReflections clears the texture, lays down the default cube, then draws the probe
 * boxes in sorted order, with the camera's depth and stencil choosing the pixels of each box. The
 * values of the current box travel to the shader through device-wide builtin slots, so
 * SetProbeValues has to run before the matching SetPass and draw. CompositeDeferredReflections
 * runs afterwards with the returned texture.
 */
#include "Runtime/camera/deferred/DeferredReflections.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/BuiltinTextures.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/camera/deferred/DeferredHelpers.h"
#include "Runtime/camera/lighting/ReflectionProbes.h"
#include "Runtime/camera/renderloop/BuiltinValues.h"
#include "Runtime/camera/renderloop/CommandBufferEvents.h"
#include "Runtime/camera/renderloop/DeviceMatrices.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/camera/settings/RenderingPropertyNames.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/player/settings/BuiltinResourceManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Runtime/textures/Texture.h"

namespace
{
constinit const BuiltinVectorName kNorvaSpecCube0BoxMax("norva_SpecCube0_BoxMax");
constinit const BuiltinVectorName kNorvaSpecCube0BoxMin("norva_SpecCube0_BoxMin");
constinit const BuiltinVectorName kNorvaSpecCube0HDR("norva_SpecCube0_HDR");
constinit const BuiltinVectorName kNorvaSpecCube0ProbePosition("norva_SpecCube0_ProbePosition");
constinit const BuiltinVectorName kNorvaSpecCube1ProbePosition("norva_SpecCube1_ProbePosition");

namespace D = DeferredPropertyNames;

// The pointer counts as valid only while the ID beside it still resolves to the same object; after
// a destruction elsewhere it would dangle. Change the two together.
Material* gReflectionsMaterial = nullptr;
InstanceID gReflectionsMaterialID = kInstanceIDNone;

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Writes straight into the device's builtin texture table, replacing the cube of the previous box.
// Without a slot of that name nothing changes.
void SetCube(TextureID id)
{
    int index = -1;
    if (!FindBuiltinTextureParam("norva_SpecCube0", &index))
        return;
    ShaderTextureValue& value = GetGfxDevice().GetBuiltinTextures()[index];
    value.textureID = id;
    value.dimension = kTexDimCube;
    value.auxiliary = 0;
}

// The six per-draw values of one box (the default reflection's is endless).
void SetProbeValues(TextureID cube, const Vector4f& decode, const Vector3f& boxMin, const Vector3f& boxMax, const Vector3f& position,
                    float boxProjection, float blendDistance, bool endless)
{
    SetCube(cube);
    SetBuiltinVectorValue(kNorvaSpecCube0HDR, decode);
    // Infinite limits make the default reflection's box contain any position, so no pixel falls
    // outside it.
    SetBuiltinVectorValue(kNorvaSpecCube0BoxMin, endless ? Vector4f(-kInfinity, -kInfinity, -kInfinity, 1.0f) : Vector4f(boxMin.x, boxMin.y, boxMin.z, 1.0f));
    SetBuiltinVectorValue(kNorvaSpecCube0BoxMax, endless ? Vector4f(kInfinity, kInfinity, kInfinity, 1.0f) : Vector4f(boxMax.x, boxMax.y, boxMax.z, 1.0f));
    SetBuiltinVectorValue(kNorvaSpecCube0ProbePosition, endless ? Vector4f(0, 0, 0, 0) : Vector4f(position.x, position.y, position.z, boxProjection));
    // The floor of 0.001 keeps a zero blend distance from reaching the shader as 0: the probes
    // below pass 0 and arrive with 0.001, while the endless box gets 1.
    SetBuiltinVectorValue(kNorvaSpecCube1ProbePosition, Vector4f(0, 0, 0, endless ? 1.0f : std::max(blendDistance, 0.001f)));
}

void DrawFullScreen(const RenderLoopContext& context, GfxDevice& device, const Matrix4x4f& inverseProjection, const uint32_t* channels)
{
    DeviceMatricesScope matrices(device);
    LoadOrthoProjection(device, 0.0f, context.camera.farClip);
    // The depth affects just the positions carried in texture coordinate 0, placed slightly past
    // the near plane; the quad's own vertices stay at z = 0.
    DrawViewportQuadAtDepth(device, inverseProjection, channels, Rectf(0, 0, 1, 1), context.camera.nearClip * 1.001f);
}

Mesh* ProbeBoxMesh()
{
    Object* object = GetBuiltinResourceManager().GetResource(TypeOf<Mesh>(), "Cube.fbx");
    return object != nullptr && object->Is<Mesh>() ? static_cast<Mesh*>(object) : nullptr;
}
} // namespace

Material* GetDeferredReflectionsMaterial()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& reflections = settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections);
    if (reflections.m_Mode == 0)
        return nullptr;
    // A stale pointer has to be dropped before the setup call below, which takes the pointer as
    // its input and output.
    if (gReflectionsMaterial != nullptr && FindObjectByInstanceID(gReflectionsMaterialID) != gReflectionsMaterial)
        gReflectionsMaterial = nullptr;
    SetupCustomRenderPathMaterial(reflections, gReflectionsMaterial, 1);
    gReflectionsMaterialID = gReflectionsMaterial != nullptr ? gReflectionsMaterial->GetInstanceID() : kInstanceIDNone;
    return gReflectionsMaterial;
}

void DestroyDeferredReflectionsMaterial()
{
    // Destroys the material only if the ID still leads to it, so one that is already gone is not
    // destroyed a second time.
    if (gReflectionsMaterial != nullptr && FindObjectByInstanceID(gReflectionsMaterialID) == gReflectionsMaterial)
        DestroyObject(gReflectionsMaterial);
    gReflectionsMaterial = nullptr;
    gReflectionsMaterialID = kInstanceIDNone;
}

// A strict ordering: boxes equal in importance and size answer false both ways, as a sort comparer
// must. Extents are half sizes, so each product is an eighth of the volume, which does not alter
// the comparison. With equal importance, extents (2,2,2) give 8 and go before (1,1,1) with 1.
bool ReflectionProbeDrawsBefore(int32_t importanceA, const AABB& boxA, int32_t importanceB, const AABB& boxB)
{
    if (importanceA != importanceB)
        return importanceA < importanceB;
    const float volumeA = boxA.m_Extent.x * boxA.m_Extent.y * boxA.m_Extent.z;
    const float volumeB = boxB.m_Extent.x * boxB.m_Extent.y * boxB.m_Extent.z;
    return volumeA > volumeB;
}

RenderTexture* RenderDeferredReflections(RenderLoopContext& context, CameraRenderLoop& holder, RenderTexture* target, bool hdr, Material& material,
                                         DeferredReflectionsStats* stats)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // With HDR, format 2 is preferred where supported; otherwise format 8, and format 0 when
    // neither applies.
    const int format = hdr && caps.supportsRenderTextureFormat[2] != 0 ? 2 : caps.supportsRenderTextureFormat[8] != 0 ? 8 : 0;
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    const int width = target != nullptr ? target->GetDataWidth() : context.camera.viewport[2];
    const int height = target != nullptr ? target->GetDataHeight() : context.camera.viewport[3];
    RenderTexture* texture = pool != nullptr ? pool->GetTemporary(width, height, 0, format, 0, 0, 0, 1) : nullptr;
    if (texture == nullptr)
    {
        ErrorString(Format("Failed to create RenderTexture with format %d", format));
        return nullptr;
    }
    texture->SetName("Deferred Reflections");
    texture->SetFilterMode(0);
    texture->Create();
    holder.SetBuiltinTexture(14, texture);
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle color = texture->GetColorSurface();
    // The target's depth surface is bound beside the new colour surface because the box passes
    // test against the scene's depth and the stencil values the G-buffer pass left. For the same
    // reason the clear below touches colour alone.
    RenderTexture::SetActiveSurfaces(1, &color, target != nullptr ? target->GetDepthSurface() : nullptr, &texture, 0, 0, 0, 0);
    device.SetViewport(RectInt(0, 0, width, height));
    GraphicsHelper::Clear(device, kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0, nullptr);
    device.SetUserBackfaceMode(false);
    ExecuteCommandBufferEvent(context, 21);

    const float nearPlane = context.camera.nearClip, farPlane = context.camera.farClip;
    const float* m = context.camera.worldToCamera.m_Data;
    // The view axis: the camera looks down -z of its view.
    Vector3f axis(-m[2], -m[6], -m[10]);
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // A degenerate view matrix yields a zero axis instead of a division by almost zero; the box
    // distances then all come out as 0.
    axis = length >= 1e-5f ? axis / length : Vector3f(0, 0, 0);
    Matrix4x4f inverse;
    Matrix4x4f::Invert_Full(context.camera.projection, inverse);
    GfxStencilState off;
    const DeviceStencilState* stencilOff = device.CreateStencilState(off);
    // The default reflection is drawn with no stencil test, so it reaches background pixels too;
    // the probes set their own test later.
    device.SetStencilState(stencilOff, 0);
    GlobalShaderState* global = GetGlobalShaderState();
    ShaderPropertySheet& properties = global->GetProperties();

    // The default reflection over every pixel.
    ReflectionProbes* probes = GetReflectionProbes();
    Object* defaultObject = probes != nullptr ? ResolvePPtrInstanceID(probes->GetDefaultReflection()) : nullptr;
    Texture* defaultCube = defaultObject != nullptr && defaultObject->IsDerivedFrom(TypeOf<Texture>()) ? static_cast<Texture*>(defaultObject) : nullptr;
    const Vector4f defaultDecode = probes != nullptr ? probes->GetDefaultBlend().entries[0].hdrDecode : Vector4f(1, 1, 0, 0);
    SetProbeValues(defaultCube != nullptr ? defaultCube->GetTextureID() : TextureID(), defaultDecode, Vector3f(), Vector3f(), Vector3f(), 0.0f, 0.0f, true);
    properties.SetFloat(LightingPropertyNames::kLightAsQuad, 1.0f);
    material.SetFloat(D::kSrcBlend, 1.0f);
    material.SetFloat(D::kDstBlend, 0.0f);
    if (defaultCube != nullptr)
    {
        // Each draw works on its own copy of the global state, so that what SetPass changes in it
        // does not carry over to the next draw.
        GlobalShaderState pass(*global);
        if (const uint32_t* channels = material.SetPass(0, pass, 0))
        {
            DrawFullScreen(context, device, inverse, channels);
            if (stats != nullptr)
                stats->defaultDrawn = true;
        }
    }

    // The probes, least important and largest first.
    std::vector<uint32_t> order;
    const ReflectionProbeDataSet* data = probes != nullptr ? &probes->GetProbeData() : nullptr;
    // The bounds and the cube data are separate arrays read with one index, so the shorter one
    // limits the count.
    const uint32_t count = data != nullptr ? uint32_t(std::min(data->cubeBounds.size(), data->cubeData.size())) : 0u;
    for (uint32_t i = 0; i < count; ++i)
        order.push_back(i);
    // Sorting indices leaves the probe data untouched, and the stable sort keeps the stored order
    // for probes that compare equal, so overlapping boxes do not swap from frame to frame.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return ReflectionProbeDrawsBefore(data->cubeData[a].importance, data->cubeBounds[a], data->cubeData[b].importance, data->cubeBounds[b]);
    });
    // From here on the boxes blend over what is already in the texture; the default reflection
    // above replaced it.
    material.SetFloat(D::kSrcBlend, 5.0f);
    material.SetFloat(D::kDstBlend, 10.0f);
    Mesh* box = count != 0 ? ProbeBoxMesh() : nullptr;
    for (const uint32_t i : order)
    {
        const AABB& bounds = data->cubeBounds[i];
        const ReflectionProbeCubeData& cube = data->cubeData[i];
        const float blendDistance = 0.0f;
        SetProbeValues(TextureID(cube.textureID), cube.hdrDecode, bounds.GetMin(), bounds.GetMax(), cube.position, cube.boxProjection, blendDistance, false);
        const Vector3f reach = bounds.m_Extent + Vector3f(blendDistance, blendDistance, blendDistance);
        // The box is tested as its bounding sphere: r is half its diagonal and d the centre's
        // distance along the view axis. Extents (5,5,5) give r = 8.66, so with d = 5 the span runs
        // from -3.66 to 13.66 and crosses a near plane at 0.3 but not a far plane at 1000.
        const float r = std::sqrt(reach.x * reach.x + reach.y * reach.y + reach.z * reach.z);
        const Vector3f offset = bounds.m_Center - context.camera.position;
        const float d = offset.x * axis.x + offset.y * axis.y + offset.z * axis.z;
        const bool nearCrossing = nearPlane * 1.001f >= d - r;
        const bool farCrossing = farPlane * 0.999f <= d + r;
        const bool asQuad = nearCrossing && farCrossing;
        properties.SetFloat(LightingPropertyNames::kLightAsQuad, asQuad ? 1.0f : 0.0f);
        Matrix4x4f translate, scale;
        translate.SetTranslate(bounds.m_Center);
        scale.SetScale(reach * 2.0f);
        // Scale applies first, then translation. With an extent of 3 and a centre at 10, a cube
        // vertex at 0.5 lands at 0.5 * 6 + 10 = 13.
        Matrix4x4f model = translate;
        model *= scale;
        // A quad needs no mesh, so a failed cube lookup drops just the probes drawn as boxes.
        if (!asQuad && box == nullptr)
            continue;
        DeviceMatricesScope matrices(device);
        // Marking counts the faces behind the scene, which works only if neither plane clips any
        // of them away; a box cut by one plane is therefore drawn without marks.
        const bool mark = !nearCrossing && !farCrossing;
        if (mark)
        {
            GlobalShaderState markPass(*global);
            if (const uint32_t* channels = SetMarkStencilStates(device, 0, markPass))
            {
                DrawMeshWithChannels(*box, model, channels);
                if (stats != nullptr)
                    ++stats->probesMarked;
            }
            RestoreColorWrites(device);
        }
        GlobalShaderState pass(*global);
        const uint32_t* channels = material.SetPass(0, pass, 0);
        if (channels == nullptr)
            continue;
        if (asQuad)
        {
            DrawFullScreen(context, device, inverse, channels);
            if (stats != nullptr)
                ++stats->probesAsQuads;
        }
        else
        {
            // The near plane can cut away the box's near faces when the camera is close to it or
            // inside, so this case changes both the culling and the depth compare.
            if (nearCrossing)
            {
                GfxRasterState raster;
                raster.cullMode = 1;
                GfxDepthState depth;
                depth.depthWrite = 0;
                depth.depthFunc = 5;
                device.SetRasterState(device.CreateRasterState(raster));
                device.SetDepthState(device.CreateDepthState(depth));
            }
            GfxStencilState stencil;
            stencil.enabled = 1;
            // 144 is bit 7 plus bit 4, a G-buffer pixel inside the marked volume; 128 asks for bit
            // 7 alone. After marking, the write mask 16 confines stencil writes to bit 4, so the
            // layer and lightmap bits survive for the light passes.
            stencil.readMask = mark ? 144 : 128;
            stencil.writeMask = mark ? 16 : 255;
            const uint8_t op = mark ? 1 : 0;
            stencil.front = stencil.back = GfxStencilFaceState{3, op, op, op};
            device.SetStencilState(device.CreateStencilState(stencil), mark ? 144 : 128);
            DrawMeshWithChannels(*box, model, channels);
        }
        if (stats != nullptr)
            ++stats->probesDrawn;
    }
    device.SetStencilState(stencilOff, 0);
    ExecuteCommandBufferEvent(context, 22);
    return texture;
}

void CompositeDeferredReflections(RenderLoopContext& context, RenderTexture* reflections, RenderTexture* lighting, RenderTexture* target, bool hdr,
                                  Material& material)
{
    const Shader* shader = material.GetShader();
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // Pass 1 is used below, so a material whose first sub-shader has fewer than two passes leaves
    // the lighting buffer as it is.
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0 || runtime->GetSubShader(0)->GetPassCount() < 2 || lighting == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // The factors depend on how the lighting buffer stores light and match those
    // RenderDeferredLight picks for the same HDR setting.
    material.SetFloat(D::kSrcBlend, hdr ? 1.0f : 2.0f);
    material.SetFloat(D::kDstBlend, hdr ? 1.0f : 0.0f);
    GlobalShaderState* global = GetGlobalShaderState();
    global->GetProperties().SetTexture(D::kCameraReflectionsTexture, reflections);
    global->GetProperties().SetFloat(LightingPropertyNames::kLightAsQuad, 1.0f);
    RenderSurfaceHandle color = lighting->GetColorSurface();
    RenderTexture::SetActiveSurfaces(1, &color, target != nullptr ? target->GetDepthSurface() : nullptr, &lighting, 0, 0, 0,
                                     RenderTexture::kFlagDontSetViewport);
    Matrix4x4f inverse;
    Matrix4x4f::Invert_Full(context.camera.projection, inverse);
    GlobalShaderState pass(*global);
    if (const uint32_t* channels = material.SetPass(1, pass, 0))
        DrawFullScreen(context, device, inverse, channels);
}
