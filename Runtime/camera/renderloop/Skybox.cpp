/*
 * Draws the sky as geometry centred on the camera and projected to just short of the far end of
 * the depth range. ClearWithSkybox picks the material, fills a camera state and prepares the
 * device, then hands over to DrawSkybox, which sets matrices and neutral lighting and chooses the
 * mesh by pass count: exactly six passes draw a cube, one face per pass, and other counts draw the
 * sphere. Both meshes are built once in function statics whose addresses also serve as the keys of
 * their vertex buffers, so they must neither move nor change after the first draw.
 */
#include "Runtime/camera/renderloop/Skybox.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/camera/CameraShaderParameters.h"
#include "Runtime/camera/renderloop/BuiltinValues.h"
#include "Runtime/camera/renderloop/DeviceMatrices.h"
#include "Runtime/camera/renderloop/ForwardRenderLoop.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/camera/renderloop/SkyboxComponent.h"
#include "Runtime/camera/settings/RenderSettings.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/meshes/VertexData.h"
#include "Runtime/meshes/VertexFormat.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"

namespace
{
constinit const BuiltinVectorName kSkyboxLightColor0("_LightColor0");
constinit const BuiltinVectorName kSkyboxWorldSpaceLightPos0("_WorldSpaceLightPos0");

// Both meshes use this one channel set in a single stream and differ only in the size of the
// texture coordinate. The vertex structs have to agree with the layout SkyboxFormat builds from
// it, because their sizes are passed as the strides.
const uint32_t kCubeChannels = kShaderChannelMaskPosition | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;
const uint32_t kCubeStride = 24;
const uint32_t kSphereStride = 28;
const uint32_t kWhite = 0xFFFFFFFFu;

// Corners top-left, top-right, bottom-right, bottom-left of each face.
const float kCubeFaces[6][4][3] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},     {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},     {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
};
// Indexed by the same corner number as kCubeFaces, so reordering the corners of one table means
// reordering the other: corner 0, top-left, takes u 0 and v 1.
const float kCornerUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
// The two triangles of a face by corner.
const int kSkyboxFaceCorners[6] = {0, 1, 2, 0, 2, 3};

struct CubeVertex
{
    float position[3];
    uint32_t colour;
    float uv[2];
};
static_assert(sizeof(CubeVertex) == kCubeStride, "cube vertices are 24 bytes");

struct SphereVertex
{
    Vector3f position;
    uint32_t colour;
    Vector3f uv;
};
static_assert(sizeof(SphereVertex) == kSphereStride, "sphere vertices are 28 bytes");

const CubeVertex* CubeVertices()
{
    // Expands six faces of four corners into 36 unindexed vertices on the first call. Face f owns
    // vertices f * 6 to f * 6 + 5, the range DrawSkyboxCubeFace asks for, so the order of the
    // faces in the table is the order of the shader's passes.
    static const struct Cube
    {
        CubeVertex vertices[36];
        Cube()
        {
            for (int face = 0; face < 6; ++face)
                for (int i = 0; i < 6; ++i)
                {
                    const int corner = kSkyboxFaceCorners[i];
                    CubeVertex& v = vertices[face * 6 + i];
                    std::memcpy(v.position, kCubeFaces[face][corner], sizeof(v.position));
                    v.colour = kWhite;
                    v.uv[0] = kCornerUV[corner][0];
                    v.uv[1] = kCornerUV[corner][1];
                }
        }
    } cube;
    return cube.vertices;
}

Vector3f Mid(const Vector3f& a, const Vector3f& b)
{
    // Normalising pushes the midpoint back out to the unit sphere. It needs two directions that
    // are not opposite, whose average would be zero; the octahedron's edges span 90 degrees at
    // most, and each split shortens them.
    return Normalize(a * 0.5f + b * 0.5f);
}

void Push(std::vector<Vector3f>& out, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

// Cuts each triangle into four at its edge midpoints: 8 triangles become 32. in and out must be
// different vectors, since out is cleared before in is read.
void Subdivide(const std::vector<Vector3f>& in, std::vector<Vector3f>& out)
{
    out.clear();
    out.reserve(in.size() * 4);
    for (size_t t = 0; t + 2 < in.size(); t += 3)
    {
        const Vector3f &a = in[t], &b = in[t + 1], &c = in[t + 2];
        const Vector3f ab = Mid(a, b), ac = Mid(a, c), bc = Mid(b, c);
        // All four pieces keep the winding of a, b, c, so the whole sphere goes on facing the same
        // way.
        Push(out, a, ab, ac);
        Push(out, ab, b, bc);
        Push(out, bc, ac, ab);
        Push(out, c, ac, bc);
    }
}

// Splits the triangles near the horizon (every |y| at most limit) along
// their flattest edge.
void RefineHorizon(const std::vector<Vector3f>& in, std::vector<Vector3f>& out, float limit)
{
    out.clear();
    // The worst case, in which every triangle becomes three; those outside the band are copied as
    // they are.
    out.reserve(in.size() * 3);
    for (size_t t = 0; t + 2 < in.size(); t += 3)
    {
        const Vector3f &v1 = in[t], &v2 = in[t + 1], &v3 = in[t + 2];
        // One corner outside the band is enough to leave the triangle whole.
        if (std::max(std::fabs(v1.y), std::max(std::fabs(v2.y), std::fabs(v3.y))) > limit)
        {
            Push(out, v1, v2, v3);
            continue;
        }
        const float d12 = std::fabs(v1.y - v2.y), d23 = std::fabs(v2.y - v3.y), d31 = std::fabs(v3.y - v1.y);
        const Vector3f *p, *r, *s;
        // p becomes the corner opposite the flattest edge, and r and s the ends of that edge. Each
        // choice is a rotation of v1, v2, v3, never a swap, which preserves the winding. When no
        // edge is strictly the flattest, the last case is taken.
        if (d12 < d23 && d12 < d31)
            p = &v3, r = &v1, s = &v2;
        else if (d23 < d12 && d23 < d31)
            p = &v1, r = &v2, s = &v3;
        else
            p = &v2, r = &v3, s = &v1;
        // The two steeper edges are cut, so the new edge from m1 to m2 runs roughly along the
        // horizon and adds a row of vertices in height. It leaves a triangle at p and a quad m1,
        // r, s, m2.
        const Vector3f m1 = Mid(*p, *r), m2 = Mid(*p, *s);
        Push(out, *p, m1, m2);
        // The quad is cut along its shorter diagonal, which avoids needlessly thin triangles.
        if (SqrMagnitude(m2 - *r) > SqrMagnitude(m1 - *s))
        {
            Push(out, m1, *r, *s);
            Push(out, m2, m1, *s);
        }
        else
        {
            Push(out, m2, m1, *r);
            Push(out, m2, *r, *s);
        }
    }
}

std::vector<Vector3f> BuildSphere()
{
    // The start is an octahedron of 8 triangles, four around each pole, with corners on the unit
    // axes.
    const Vector3f up(0, 1, 0), down(0, -1, 0), px(1, 0, 0), nx(-1, 0, 0), pz(0, 0, 1), nz(0, 0, -1);
    std::vector<Vector3f> a, b;
    Push(a, up, nz, px);
    Push(a, up, px, pz);
    Push(a, up, pz, nx);
    Push(a, up, nx, nz);
    Push(a, down, px, nz);
    Push(a, down, pz, px);
    Push(a, down, nx, pz);
    Push(a, down, nz, nx);
    // a and b take turns as source and target. Three rounds make 8, 32, 128 and then 512
    // triangles, which end up in b.
    Subdivide(a, b);
    Subdivide(b, a);
    Subdivide(a, b);
    // The second pass works on the output of the first, so the triangles within 0.25 of the
    // horizon are split again and detail grows towards y = 0. With two passes the result is back
    // in b; adding or removing one changes which vector must be returned.
    RefineHorizon(b, a, 0.5f);
    RefineHorizon(a, b, 0.25f);
    return b;
}

VertexFormat* SkyboxFormat(uint8_t texCoordDimension)
{
    // The defaults are copied first so that only the texture coordinate differs: 2 components for
    // the cube, 3 for the sphere. The count has to match the uv member of the vertices being
    // drawn.
    ChannelFormat formats[kShaderChannelCount];
    std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kShaderChannelCount, formats);
    formats[kVertexChannelTexCoord0].dimension = texCoordDimension;
    VertexChannelsInfo layout = {};
    BuildSingleStreamChannelLayout(kCubeChannels, formats, layout.channels);
    return GetVertexFormatCache().GetVertexFormat(layout);
}

// Draws count vertices from first of a mesh that never changes: uploaded
// once per device under its key, drawn straight from that buffer.
void DrawFixedVertices(const void* key, const void* vertices, uint32_t total, uint32_t first, uint32_t count, uint32_t stride,
                       VertexFormat* format, uint32_t shaderChannels)
{
    if (format == nullptr || count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    // The whole mesh is handed over even when only a part is drawn, so one buffer serves every
    // range. A different array under the same key would break that sharing. The cast keeps the
    // size calculation out of 32 bits.
    VertexBuffer* buffer = device.GetStaticVertexBuffer(key, vertices, size_t(total) * stride);
    if (buffer == nullptr)
        return;
    const VertexStreamSource stream{buffer, stride};
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.firstVertex = first;
    range.vertexCount = count;
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, format->GetVertexDeclaration(shaderChannels, nullptr), shaderChannels);
}

// A pass asking for soft vegetation is off while the quality level has it off.
bool IsPassDisabled(const Lumicode::Pass* pass)
{
    // A missing pass does not count as disabled; the caller has to know that its pass exists.
    if (pass == nullptr || (pass->m_PassFlags & Lumicode::kPassFlagSoftVegetation) == 0)
        return false;
    // Without quality settings, soft vegetation counts as switched off, and such passes are
    // skipped.
    const QualitySettings* quality = GetQualitySettings();
    return quality == nullptr || !quality->GetCurrent().softVegetation;
}

} // namespace

Material* GetSkyboxMaterial(const Camera& camera)
{
    // Each condition falls through to the scene's material: a missing game object, a missing or
    // disabled component, or an enabled one whose material does not resolve.
    if (const GameObject* owner = camera.GetGameObjectPtr())
        if (const Skybox* skybox = owner->QueryComponent<Skybox>(); skybox != nullptr && skybox->GetEnabled())
            if (Material* material = skybox->GetMaterial())
                return material;
    const RenderSettings* settings = GetRenderSettings();
    if (settings == nullptr || settings->m_SkyboxMaterial.instanceID == kInstanceIDNone)
        return nullptr;
    return PPtr<Material>(settings->m_SkyboxMaterial.instanceID);
}

Matrix4x4f MakeSkyboxProjection(const Matrix4x4f& start, float skyboxNear)
{
    // With a perspective start, a point at view distance d gets depth (0.999999 d - 1.999999 n) /
    // d, where n is skyboxNear. That is -1 at d = n and approaches 0.999999 as d grows, so it
    // never reaches the far plane at 1 and distant sky is not clipped. The x and y rows stay as
    // they were, which keeps the camera's field of view.
    Matrix4x4f projection = start;
    projection.Get(2, 2) = -0.999999f;
    projection.Get(3, 2) = -1.0f;
    projection.Get(2, 3) = skyboxNear * -1.999999f;
    return projection;
}

const std::vector<Vector3f>& GetSkyboxSphereTriangles()
{
    static const std::vector<Vector3f> sphere = BuildSphere();
    return sphere;
}

void DrawSkyboxCubeFace(Material& material, int32_t face, GlobalShaderState& state)
{
    Shader* shader = material.GetShader();
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const Lumicode::SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    // The range check must come before GetPass, which is then only asked for an index that exists.
    if (subShader == nullptr || face < 0 || face >= subShader->GetPassCount() || IsPassDisabled(subShader->GetPass(face)))
        return;
    // SetPass has to succeed before the draw, since it supplies the vertex channels the shader
    // reads; a null answer means this face is not drawn.
    const uint32_t* channels = material.SetPass(face, state, runtime->m_ActiveSubShader);
    if (channels == nullptr)
        return;
    // The array is both key and data, so the six faces share one buffer. Face 4 starts at vertex
    // 24 and draws 6.
    DrawFixedVertices(CubeVertices(), CubeVertices(), 36, uint32_t(face) * 6, 6, kCubeStride, SkyboxFormat(2), *channels);
}

void DrawSkyboxSphere(Material& material, GlobalShaderState& state)
{
    Shader* shader = material.GetShader();
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const Lumicode::SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    if (subShader == nullptr)
        return;
    // Built once, uploaded once per device.
    static const std::vector<SphereVertex> vertices = [] {
        // The unit direction goes in twice: as the position, which the world matrix enlarges, and
        // as the texture coordinate, which reaches the shader unscaled.
        const std::vector<Vector3f>& directions = GetSkyboxSphereTriangles();
        std::vector<SphereVertex> out;
        out.reserve(directions.size());
        for (const Vector3f& d : directions)
            out.push_back(SphereVertex{d, kWhite, d});
        return out;
    }();
    for (int32_t p = 0; p < subShader->GetPassCount(); ++p)
    {
        Lumicode::Pass* pass = subShader->GetPass(p);
        // Only passes that can draw without a per-light loop are used, in shader order. More than
        // one may match, and each then draws the whole sphere.
        if ((pass->m_PassType != Lumicode::kPassAlways && pass->m_PassType != Lumicode::kPassVertex && pass->m_PassType != Lumicode::kPassForwardBase) ||
            IsPassDisabled(pass))
            continue;
        const uint32_t* channels = material.ApplyPass(pass, state, shader, p);
        if (channels == nullptr)
            continue;
        // The key is the address of the static vector itself, which stays put for the life of the
        // process.
        DrawFixedVertices(&vertices, vertices.data(), uint32_t(vertices.size()), 0, uint32_t(vertices.size()), kSphereStride, SkyboxFormat(3),
                          *channels);
    }
}

void DrawSkybox(Material& material, const RenderLoopCameraState& camera, GlobalShaderState& state, int32_t onlyPass)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    // Puts the matrices back when the function returns, so those set below last only for the sky's
    // draws.
    DeviceMatricesScope saved(device);
    Matrix4x4f world;
    // Centring the mesh on the camera cancels the camera's position in the view matrix and leaves
    // only its rotation, so the sky never comes nearer. A far clip of 1000 puts the cube's faces
    // 10000 away; the special projection keeps them from being clipped there.
    world.SetScale(Vector3f(camera.farClip * 10.0f, camera.farClip * 10.0f, camera.farClip * 10.0f));
    world.Get(0, 3) = camera.position.x;
    world.Get(1, 3) = camera.position.y;
    world.Get(2, 3) = camera.position.z;
    device.SetProjectionMatrix(MakeSkyboxProjection(camera.skyboxProjection, camera.nearClip * 0.01f));
    device.SetViewMatrix(camera.worldToCamera);
    device.UpdateViewProjectionMatrix();
    device.SetWorldMatrix(world);

    // No light class exists, so no scene has a sun; the environment of
    // realtime GI is drawn under the direction it gave the device.
    const Vector3f sun = device.IsRenderingEnvironment() ? device.GetMainLightDirection() : Vector3f(0, 0, -1);
    // The zero in w marks a direction rather than a position. These values and the ones below are
    // global shader state that earlier draws may have left set, so each is overwritten to keep
    // scene lighting out of the sky; nothing here puts the earlier values back.
    SetBuiltinVectorValue(kSkyboxWorldSpaceLightPos0, Vector4f(sun.x, sun.y, sun.z, 0));
    SetBuiltinVectorValue(kSkyboxLightColor0, Vector4f(0, 0, 0, 0));
    SetVertexLitLightConstantsWithoutLights(state);
    static constinit const BuiltinVectorName kProbeNames[] = {BuiltinVectorName("norva_SHAr"), BuiltinVectorName("norva_SHAg"),
                                                              BuiltinVectorName("norva_SHAb"), BuiltinVectorName("norva_SHBr"),
                                                              BuiltinVectorName("norva_SHBg"), BuiltinVectorName("norva_SHBb"),
                                                              BuiltinVectorName("norva_SHC")};
    for (const BuiltinVectorName& name : kProbeNames)
        SetBuiltinVectorValue(name, Vector4f(0, 0, 0, 0));

    Shader* shader = material.GetShader();
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const Lumicode::SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    // The pass count alone tells the two kinds of skybox apart. onlyPass has no effect on the
    // sphere.
    if (subShader != nullptr && subShader->GetPassCount() == 6)
    {
        for (int32_t face = 0; face < 6; ++face)
            if (onlyPass < 0 || onlyPass > 5 || face == onlyPass)
                DrawSkyboxCubeFace(material, face, state);
    }
    else
        DrawSkyboxSphere(material, state);
}

void ClearWithSkybox(bool clearDepth, const Camera* camera)
{
    if (camera == nullptr || !IsGfxDeviceCreated())
        return;
    Material* material = GetSkyboxMaterial(*camera);
    GlobalShaderState* global = GetGlobalShaderState();
    if (material == nullptr || global == nullptr)
        return;
    // The camera state is filled by hand because this path runs without a render loop. An
    // orthographic camera keeps the projection the state was constructed with.
    RenderLoopCameraState state;
    state.worldToCamera = camera->GetWorldToCameraMatrix();
    state.position = camera->GetPosition();
    state.nearClip = camera->GetNear();
    state.farClip = camera->GetFar();
    state.orthographic = camera->GetOrthographic();
    // The near plane the skybox itself is drawn with: a projection whose
    // near plane is its far one has no depth range.
    if (!state.orthographic)
        state.skyboxProjection = camera->GetSkyboxProjectionMatrix(state.nearClip * 0.01f);
    // These matrices are set outside the scope in DrawSkybox, so they and the clip planes stay on
    // the device after the call. The planes come from projection times view, in that order.
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(state.skyboxProjection);
    device.SetViewMatrix(state.worldToCamera);
    Matrix4x4f viewProjection = state.skyboxProjection;
    viewProjection *= state.worldToCamera;
    SetCameraClipPlaneParameters(device, viewProjection);
    if (clearDepth)
        GraphicsHelper::Clear(device, kGfxClearDepth | kGfxClearStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 0, nullptr);
    DrawSkybox(*material, state, *global);
}
