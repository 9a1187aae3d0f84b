/*
 * Turns lights into shader input: built-in vectors and a matrix on the graphics device, plus
 * keywords and a texture in the GlobalShaderState. Built-in slots are found by name once and then
 * written by index. The forward base setup and the additive setup write the same position, colour,
 * matrix, keyword and texture slots, so each call replaces what the one before it set. The
 * vertex-lit path first reduces its lights to VertexLightData records, then moves them to view
 * space, which needs the view matrix on the device beforehand.
 */
#include "Runtime/camera/lighting/LightShaderConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/lighting/ActiveLights.h"
#include "Runtime/camera/lighting/ForwardLights.h"
#include "Runtime/camera/renderloop/DrawStateHelpers.h"
#include "Runtime/camera/settings/RenderingPropertyNames.h"
#include "Runtime/shaders/ShaderKeywords.h"

namespace
{
// Built-in indices looked up once by name.
struct BuiltinIndices
{
    int worldSpaceLightPos = -1, lightColor = -1, worldToLight = -1, view = -1, vertexLightParams = -1;
    int lightPos4[3] = {-1, -1, -1};
    int lightAtten4 = -1;
    int colours[8], positions[8], spotDirections[8], attenuations[8];

    BuiltinIndices()
    {
        FindBuiltinVectorParam("_WorldSpaceLightPos0", &worldSpaceLightPos);
        FindBuiltinVectorParam("_LightColor0", &lightColor);
        FindBuiltinMatrixParam("norva_WorldToLight", &worldToLight);
        FindBuiltinMatrixParam("norva_MatrixV", &view);
        FindBuiltinVectorParam("norva_VertexLightParams", &vertexLightParams);
        FindBuiltinVectorParam("norva_4LightPosX0", &lightPos4[0]);
        FindBuiltinVectorParam("norva_4LightPosY0", &lightPos4[1]);
        FindBuiltinVectorParam("norva_4LightPosZ0", &lightPos4[2]);
        FindBuiltinVectorParam("norva_4LightAtten0", &lightAtten4);
        char name[32];
        for (int i = 0; i < 8; ++i)
        {
            // The arrays have no initialisers, so they are set to -1 here; an entry the lookup
            // does not write stays -1 and is skipped by SetVector.
            colours[i] = positions[i] = spotDirections[i] = attenuations[i] = -1;
            std::snprintf(name, sizeof(name), "norva_LightColor%d", i);
            FindBuiltinVectorParam(name, &colours[i]);
            std::snprintf(name, sizeof(name), "norva_LightPosition%d", i);
            FindBuiltinVectorParam(name, &positions[i]);
            std::snprintf(name, sizeof(name), "norva_SpotDirection%d", i);
            FindBuiltinVectorParam(name, &spotDirections[i]);
            std::snprintf(name, sizeof(name), "norva_LightAtten%d", i);
            FindBuiltinVectorParam(name, &attenuations[i]);
        }
    }
};

const BuiltinIndices& Indices()
{
    // Built on the first call and kept for the rest of the run, so a name that is not found then
    // stays at -1.
    static const BuiltinIndices indices;
    return indices;
}

// Does nothing for an index of -1 or before the device exists, so callers can write every value
// without testing either.
void SetVector(int index, const Vector4f& value)
{
    if (index >= 0 && IsGfxDeviceCreated())
        GetGfxDevice().GetBuiltinVectors()[index] = value;
}

// Points into the device's own matrix array, so CalculateLightMatrix writes the shader value in
// place. Null without an index or a device; callers must test it.
Matrix4x4f* WorldToLight()
{
    const int index = Indices().worldToLight;
    return index >= 0 && IsGfxDeviceCreated() ? &GetGfxDevice().GetBuiltinMatrices()[index] : nullptr;
}

Vector4f ColourOf(const VertexLightData& data, float f)
{
    return Vector4f(data.color.r * f, data.color.g * f, data.color.b * f, data.color.a * f);
}

// The w component tells the two forms apart: 0 for a direction towards the light, 1 for a
// position. A directional light facing (0, -1, 0) gives (0, 1, 0, 0).
Vector4f LightPosition(const SharedLightData& light)
{
    if (light.type == kLightDirectional)
    {
        const Vector3f forward = light.GetForward();
        return Vector4f(-forward.x, -forward.y, -forward.z, 0.0f);
    }
    const Vector3f p = light.GetPosition();
    return Vector4f(p.x, p.y, p.z, 1.0f);
}

void SetLightPositionAndMatrix(const SharedLightData& light)
{
    SetVector(Indices().worldSpaceLightPos, LightPosition(light));
    if (Matrix4x4f* matrix = WorldToLight())
        CalculateLightMatrix(light, *matrix);
}

void SetLane(Vector4f& v, int i, float value)
{
    (i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w) = value;
}
} // namespace

void CalculateLightMatrix(const SharedLightData& light, Matrix4x4f& out)
{
    Matrix4x4f scale;
    switch (light.type)
    {
        case kLightPoint:
        {
            // Scaling by 1 / range puts the edge of the light at length 1: with range 10, a point
            // 5 units away lands at 0.5. The range must not be zero.
            const float s = 1.0f / light.range;
            scale.SetScale(Vector3f(s, s, s));
            out = scale;
            out *= light.worldToLocal;
            break;
        }
        case kLightDirectional:
        {
            if (!light.hasCookie)
                return;
            const float s = 1.0f / light.cookieSize;
            // Moves the cookie's centre to 0.5 and drops depth: with cookieSize 10, local x from
            // -5 to 5 becomes 0 to 1. The size is read only for lights that have a cookie.
            out.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
            scale.SetScale(Vector3f(s, s, 0.0f));
            out *= scale;
            out *= light.worldToLocal;
            break;
        }
        case kLightSpot:
        {
            out = Matrix4x4f::identity;
            // Elements 3, 7, 11 and 15 are the bottom row, which here makes w a multiple of local
            // z. With cotanHalfSpotAngle 1, w is 2z, so a point on the cone's edge, where x equals
            // z, divides to 0.5.
            out.m_Data[3] = 0.0f;
            out.m_Data[7] = 0.0f;
            out.m_Data[11] = 2.0f / light.cotanHalfSpotAngle;
            out.m_Data[15] = 0.0f;
            const float s = 1.0f / light.range;
            scale.SetScale(Vector3f(s, s, s));
            out *= scale;
            out *= light.worldToLocal;
            break;
        }
        default:
            break;
    }
}

void SetLightKeywords(const SharedLightData& light, ShaderKeywordSet& keywords)
{
    // Relies on the five keyword values being consecutive from kSpot to kPointCookie. Clearing
    // them all first leaves at most one enabled, whatever the previous light was.
    for (int bit = LightKeywords::kSpot; bit <= LightKeywords::kPointCookie; ++bit)
        keywords.Disable(bit);
    switch (light.type)
    {
        case kLightSpot: keywords.Enable(LightKeywords::kSpot); break;
        case kLightDirectional: keywords.Enable(light.hasCookie ? LightKeywords::kDirectionalCookie : LightKeywords::kDirectional); break;
        case kLightPoint: keywords.Enable(light.hasCookie ? LightKeywords::kPointCookie : LightKeywords::kPoint); break;
        default: break;
    }
}

void SetLightColorAndTexture(const ActiveLight& entry, GlobalShaderState& state, const TextureBindingRecord& spotCookie,
                             const TextureBindingRecord& attenuation, float fade)
{
    const SharedLightData& light = *entry.light;
    SetVector(Indices().lightColor, ColourOf(light.vertexLightData, fade));
    const TextureBindingRecord* binding = nullptr;
    switch (light.type)
    {
        case kLightPoint: binding = light.hasCookie ? &entry.cookieBinding : &attenuation; break;
        case kLightDirectional: binding = light.hasCookie ? &entry.cookieBinding : nullptr; break;
        case kLightSpot: binding = light.hasCookie ? &entry.cookieBinding : &spotCookie; break;
        default: break;
    }
    // With no binding chosen, the texture property keeps whatever an earlier light put there.
    if (binding != nullptr)
        state.GetProperties().SetTextureWithInfo(LightingPropertyNames::kLightTexture0, binding);
}

void SetupForwardAddLight(const ActiveLight& light, GlobalShaderState& state, const TextureBindingRecord& spotCookie,
                          const TextureBindingRecord& attenuation, float fade)
{
    SetLightPositionAndMatrix(*light.light);
    SetLightKeywords(*light.light, state.GetKeywords());
    SetLightColorAndTexture(light, state, spotCookie, attenuation, fade);
}

void SetupForwardBaseLights(const ForwardLightsBlock& block, GlobalShaderState& state, const TextureBindingRecord& spotCookie,
                            const TextureBindingRecord& attenuation)
{
    const BuiltinIndices& indices = Indices();
    const int n = std::min(block.vertexLightCount, 4);
    // The block's array holds the pixel lights first, so the vertex lights start right after them.
    const ActiveLight* const* lights = block.GetLights() + block.pixelLightCount;
    // Stored by component rather than by light: position[0] holds the x of all four lights,
    // position[1] the y, position[2] the z. Lanes without a light keep position 0, attenuation 1
    // and black.
    Vector4f position[3] = {Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0)};
    Vector4f atten(1, 1, 1, 1);
    Vector4f colours[4] = {Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0)};
    for (int i = 0; i < n; ++i)
    {
        const SharedLightData& light = *lights[i]->light;
        const Vector3f p = light.GetPosition();
        SetLane(position[0], i, p.x);
        SetLane(position[1], i, p.y);
        SetLane(position[2], i, p.z);
        const float reach = light.GetReach();
        // A reach of 10 gives 25 / 100 = 0.25; a reach of zero gives 0 instead of a division by
        // zero.
        SetLane(atten, i, reach > 0.0f ? 25.0f / (reach * reach) : 0.0f);
        // The first vertex light takes the share that the last pixel light gives up: a blend of
        // 0.3 there leaves 0.7 here. This test comes first, so a single vertex light uses
        // lastVertexLightBlend only when the pixel blend is 1.
        float f = 1.0f;
        if (i == 0 && block.lastPixelLightBlend != 1.0f)
            f = 1.0f - block.lastPixelLightBlend;
        else if (i == n - 1)
            f = block.lastVertexLightBlend;
        colours[i] = ColourOf(light.vertexLightData, f);
    }
    // With no vertex lights the constants keep their old values, and turning the keyword off is
    // what marks them as unused.
    if (n > 0)
    {
        for (int k = 0; k < 3; ++k)
            SetVector(indices.lightPos4[k], position[k]);
        SetVector(indices.lightAtten4, atten);
        for (int i = 0; i < 4; ++i)
            SetVector(indices.colours[i], colours[i]);
        state.GetKeywords().Enable(DrawKeywords::kVertexLightOn);
    }
    else
        state.GetKeywords().Disable(DrawKeywords::kVertexLightOn);

    if (block.mainLight != nullptr)
    {
        // Written as a direction without testing the type, so the block's main light must be
        // directional. Its occlusion takes the place of the fade in the colour.
        const SharedLightData& light = *block.mainLight->light;
        const Vector3f forward = light.GetForward();
        SetVector(indices.worldSpaceLightPos, Vector4f(-forward.x, -forward.y, -forward.z, 0.0f));
        if (Matrix4x4f* matrix = WorldToLight())
            CalculateLightMatrix(light, *matrix);
        SetLightKeywords(light, state.GetKeywords());
        SetLightColorAndTexture(*block.mainLight, state, spotCookie, attenuation, block.mainLightOcclusion);
    }
    else
    {
        // Only position and colour are cleared; the matrix, the texture and the light keywords
        // stay as they are.
        SetVector(indices.worldSpaceLightPos, Vector4f(0, 0, 0, 0));
        SetVector(indices.lightColor, Vector4f(0, 0, 0, 0));
    }
}

void SetupVertexLitLights(int count, const ActiveLight* const* lights, GlobalShaderState& state)
{
    const int n = std::clamp(count, 0, 8);
    VertexLightData records[8];
    for (int i = 0; i < n; ++i)
    {
        records[i] = lights[i]->light->vertexLightData;
        const float fade = lights[i]->fade;
        // The fade goes into the copied record, not the light itself, and alpha is fixed at 1
        // instead of being scaled.
        records[i].color = ColorRGBAf(fade * records[i].color.r, fade * records[i].color.g, fade * records[i].color.b, 1.0f);
    }
    SetVertexLitLightConstants(n, records, state);
}

void SetVertexLitLightConstants(int count, const VertexLightData* records, GlobalShaderState& state)
{
    const BuiltinIndices& indices = Indices();
    const int n = std::clamp(count, 0, 8);
    const Matrix4x4f view =
        indices.view >= 0 && IsGfxDeviceCreated() ? GetGfxDevice().GetBuiltinMatrices()[indices.view] : Matrix4x4f::identity;
    bool anySpot = false, anyLocal = false;
    for (int i = 0; i < n; ++i)
    {
        const VertexLightData& r = records[i];
        SetVector(indices.colours[i], Vector4f(r.color.r, r.color.g, r.color.b, r.color.a));
        const Vector3f p(r.position.x, r.position.y, r.position.z);
        if (r.type == kLightDirectional)
        {
            // For a directional light the record's position holds a direction, so it is rotated
            // without the view's translation and negated to point towards the light.
            const Vector3f v = view.MultiplyVector3(p);
            SetVector(indices.positions[i], Vector4f(-v.x, -v.y, -v.z, 0.0f));
        }
        else
        {
            const Vector3f v = view.MultiplyPoint3(p);
            SetVector(indices.positions[i], Vector4f(v.x, v.y, v.z, 1.0f));
            anyLocal = true;
        }
        if (r.spotAngle > 0.0f)
        {
            // For a 60 degree cone, x is cos 30 = 0.866 and y is 1 / (cos 15 - cos 30), about
            // 10.01. With c the cosine from the cone's axis, (c - x) * y then rises from 0 at the
            // edge to 1 at a quarter of the full angle. Angles so small that both cosines round to
            // the same float use 1 for y.
            anySpot = true;
            const float a = r.spotAngle / 360.0f * 2.0f * 3.14159265f;
            const Vector3f d = view.MultiplyVector3(Vector3f(r.spotDirection.x, r.spotDirection.y, r.spotDirection.z));
            SetVector(indices.spotDirections[i], Vector4f(-d.x, -d.y, -d.z, 0.0f));
            const float difference = std::cos(a / 4.0f) - std::cos(a / 2.0f);
            const float k = difference != 0.0f ? 1.0f / difference : 1.0f;
            SetVector(indices.attenuations[i], Vector4f(std::cos(a / 2.0f), k, r.attenuation, r.range * r.range));
        }
        else
        {
            // In the same formula these values give c + 1, which is at least 1 for every c from 0
            // up, so no cone cuts the light.
            SetVector(indices.spotDirections[i], Vector4f(0, 0, 1, 0));
            SetVector(indices.attenuations[i], Vector4f(-1, 1, r.attenuation, r.range * r.range));
        }
    }
    // Unused slots are made black, since an earlier call may have filled them; their spot
    // direction and attenuation are not rewritten.
    for (int i = n; i < 8; ++i)
    {
        SetVector(indices.colours[i], Vector4f(0, 0, 0, 0));
        SetVector(indices.positions[i], Vector4f(0, 0, 1, 0));
    }
    SetVector(indices.vertexLightParams, Vector4f(float(n), 0, 1, 0));
    ShaderKeywordSet& keywords = state.GetKeywords();
    for (int bit = LightKeywords::kSpot; bit <= LightKeywords::kPointCookie; ++bit)
        keywords.Disable(bit);
    // One spot light is enough to select the spot keyword for the whole set; with directional
    // lights alone all five stay off.
    if (anySpot)
        keywords.Enable(LightKeywords::kSpot);
    else if (anyLocal)
        keywords.Enable(LightKeywords::kPoint);
}

void SetLightScissorRect(const Rectf* rects, bool stereo, int eye, const Rectf& camera, uint32_t flags, GfxDevice& device)
{
    // The second rectangle is read only for eye 1 in stereo, so one is enough otherwise.
    const Rectf& r = rects[stereo && eye == 1 ? 1 : 0];
    const float x = (flags & 1) != 0 ? 0.0f : camera.x;
    const float y = (flags & 1) != 0 ? 0.0f : camera.y;
    // The rectangle is in fractions of the camera's: x 0.25 and width 0.5 in a camera at x 100
    // with width 1920 give x 580 and width 960, or x 480 with flag bit 0 set.
    const Rectf pixels(x + camera.width * r.x, y + camera.height * r.y, camera.width * r.width, camera.height * r.height);
    device.SetScissorRect(RoundRectToInt(pixels));
}

void SetScissorEnabled(bool enable, const RectInt& rect, GfxDevice& device)
{
    if (enable)
        device.SetScissorRect(rect);
    else
        device.DisableScissor();
}
