/*
 * Works out the sizes, matrices and shader values of a light's shadow map; the drawing itself
 * happens elsewhere. For a directional light the path runs from map size and cascade splits,
 * through one fitted light box per cascade, to a world-to-shadow matrix squeezed into that
 * cascade's tile of the atlas. Spot and point lights skip the splits and get perspective matrices
 * straight from the light. The results reach the shaders through global built-in values,
 * properties and keywords, so they hold until the next light overwrites them. A cascaded light
 * needs both SetupShadowParameters, which uploads matrix 0, and SetCascadedShadowParameters, which
 * uploads matrices 1 to 3. The one object kept between calls is the screen-space shadows material.
 */
#include "Runtime/camera/shadows/ShadowMapSetup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/camera/culling/ShadowCulling.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/renderloop/BuiltinValues.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/textures/Texture.h"

namespace
{
constinit const BuiltinVectorName kSetupLightPositionRange("_LightPositionRange");
constinit const BuiltinVectorName kSetupLightShadowData("_LightShadowData");
constinit const BuiltinVectorName kLightSplitsFar("_LightSplitsFar");
constinit const BuiltinVectorName kLightSplitsNear("_LightSplitsNear");
constinit const BuiltinVectorName kSetupLightmapFade("norva_LightmapFade");
constinit const BuiltinVectorName kNorvaShadowCascadeScales("norva_ShadowCascadeScales");
constinit const BuiltinVectorName kNorvaShadowSplitSqRadii("norva_ShadowSplitSqRadii");
constinit const BuiltinMatrixName kNorvaWorldToShadow0("norva_WorldToShadow0");
constinit const BuiltinVectorName kShadowOffsets0("_ShadowOffsets0");
constinit const BuiltinVectorName kShadowOffsets1("_ShadowOffsets1");
constinit const BuiltinVectorName kShadowOffsets2("_ShadowOffsets2");
constinit const BuiltinVectorName kShadowOffsets3("_ShadowOffsets3");

bool IsGLES20Device()
{
    return GetGraphicsCaps().contextLevel == kGfxLevelES2;
}

// Corner i of the clip-space cube: bit 0 x, bit 1 y, bit 2 z (far).
Vector3f ClipCorner(int i)
{
    return Vector3f((i & 1) != 0 ? 1.0f : -1.0f, (i & 2) != 0 ? 1.0f : -1.0f, (i & 4) != 0 ? 1.0f : -1.0f);
}

// Multiplies by a column-major matrix (translation in elements 12 to 14) and divides by w. When w
// is nearly zero it returns false and leaves out untouched, so callers must test the result before
// using the point.
bool TransformHomogeneous(const Matrix4x4f& m, const Vector3f& p, Vector3f& out)
{
    const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    if (std::fabs(w) <= 1e-7f)
        return false;
    out = Vector3f(x / w, y / w, z / w);
    return true;
}

// Returns a * b, which applies b to a point first. The chains below therefore read right to left:
// world to view, view to clip, clip to texture.
Matrix4x4f ShadowMultiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out = a;
    out *= b;
    return out;
}

// Cuts the convex polygon down to the side of the plane its normal points
// to; at most count + 1 points come out.
int ClipPolygonByPlane(const Vector3f* in, int count, const Plane& plane, Vector3f* out)
{
    // Walks the edges a to b, wrapping round at the end. A point exactly on the plane counts as
    // inside, so touching faces survive.
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& a = in[i];
        const Vector3f& b = in[(i + 1) % count];
        const float da = plane.GetDistanceToPoint(a);
        const float db = plane.GetDistanceToPoint(b);
        if (da >= 0.0f)
            out[written++] = a;
        // The edge crosses the plane, so the crossing point is added. With da = 1 and db = -3 it
        // lies 1 / (1 + 3) = 0.25 of the way from a to b. The signs differ here, so the divisor
        // can't be zero.
        if ((da >= 0.0f) != (db >= 0.0f))
            out[written++] = a + (b - a) * (da / (da - db));
    }
    return written;
}

// The corners of a convex cell (bit 0 x, bit 1 y, bit 2 z) as six faces
// of four corner indices, in order around each face.
const int kCellFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}};

// Adds the parts of the cell's faces inside every plane to the box on the
// axes.
void AddClippedFaces(const Vector3f cell[8], const Plane* planes, int planeCount, const Vector3f axes[3], Vector3f& lo, Vector3f& hi, bool& any)
{
    // Clips each face in turn by all the planes and grows lo and hi by the surviving points,
    // measured along the three axes. If nothing survives, lo, hi and any keep the values the
    // caller gave them, so any must start as false.
    for (const auto& face : kCellFaces)
    {
        // Each plane adds at most one point to the polygon.
        Vector3f a[4 + 6], b[4 + 6];
        int n = 4;
        for (int k = 0; k < 4; ++k)
            a[k] = cell[face[k]];
        for (int p = 0; p < planeCount && n > 0; ++p)
        {
            // The clipper reads its input again when it wraps round, so it needs a separate output
            // buffer; the result is copied back for the next plane.
            n = ClipPolygonByPlane(a, n, planes[p], b);
            std::copy(b, b + n, a);
        }
        for (int k = 0; k < n; ++k)
        {
            const Vector3f q(Dot(a[k], axes[0]), Dot(a[k], axes[1]), Dot(a[k], axes[2]));
            lo = Vector3f(std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z));
            hi = Vector3f(std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z));
            any = true;
        }
    }
}

// The inward plane of a cell face, facing the cell's centre.
Plane CellFacePlane(const Vector3f cell[8], const int face[4], const Vector3f& centre)
{
    // The corner lists don't all wind the same way, so the cross product may point outwards; the
    // test against the centre below turns it round.
    Vector3f n = Cross(cell[face[1]] - cell[face[0]], cell[face[3]] - cell[face[0]]);
    const float length = Magnitude(n);
    // A face collapsed to a line or a point gets a zero normal. Its plane then measures 0 for
    // every point, which the clipper counts as inside, so such a face cuts nothing away.
    n = length > 0.0f ? n * (1.0f / length) : Vector3f(0.0f, 0.0f, 0.0f);
    Plane plane(n, -Dot(n, cell[face[0]]));
    if (plane.GetDistanceToPoint(centre) < 0.0f)
        plane = Plane(n * -1.0f, -plane.d);
    return plane;
}

// Maps clip coordinates from -1..1 to texture coordinates and depth in 0..1: -1 gives 0, 0 gives
// 0.5 and 1 gives 1.
Matrix4x4f TextureMatrix()
{
    Matrix4x4f m = Matrix4x4f::identity;
    m(0, 0) = m(1, 1) = m(2, 2) = 0.5f;
    m(0, 3) = m(1, 3) = m(2, 3) = 0.5f;
    return m;
}

// Gives a cascade harmless matrices and a hugely negative radius that stands for "no sphere", so a
// caller that reads a failed cascade still finds defined values.
void MarkInvalid(ShadowCascadeInfo& out)
{
    out.valid = false;
    out.lightToWorld = Matrix4x4f::identity;
    out.view = Matrix4x4f::identity;
    out.projection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
    out.sphereCenter = Vector3f(0.0f, 0.0f, 0.0f);
    out.sphereRadius = -1e9f;
}

// Shared by all users of the screen-space pass; null until the getter below has set it up, and
// again after cleanup.
Material* g_ScreenSpaceShadowsMaterial = nullptr;
} // namespace

// Copies the device limits into a plain struct, so the size calculation works from its arguments
// alone and needs no device.
ShadowMapLimits GetShadowMapLimits()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    ShadowMapLimits limits;
    limits.videoMemoryMB = caps.videoMemoryMB;
    limits.maxRenderTextureSize = caps.maxRenderTargetSize;
    limits.maxCubeMapSize = caps.maxCubeMapSize;
    return limits;
}

// Rounds up to a power of two by copying the highest set bit of x - 1 into all lower bits and
// adding one. 100 becomes 99, then 127, then 128; 64 stays 64 because of the initial subtraction.
// Zero wraps round and comes back as 0, which the size calculation lifts to its floor.
int32_t NextPowerOfTwo(int32_t x)
{
    uint32_t v = uint32_t(x) - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return int32_t(v + 1u);
}

// A light setting of -1 means "use the quality level's resolution"; other values override it.
int32_t GetLightShadowResolution(const SharedLightData& light, const QualitySetting& quality)
{
    return light.shadowResolution == -1 ? quality.shadowResolution : light.shadowResolution;
}

// Picks a power of two from the light's size on screen, halves it once per resolutionShift, then
// limits it by type and memory. A spot light covering 540 pixels asks for 1080, rounded up to
// 2048; a point light of the same extent gets 1024, since that size is per cube face. A
// directional light in a 1920 x 1080 view asks for about 7296, rounded up to 8192, which the cap
// then cuts down.
int32_t CalculateShadowMapSize(const ShadowMapLimits& limits, float viewWidth, float viewHeight, int32_t lightType, const Vector2f& screenExtent,
                               int32_t resolutionShift, int32_t customResolution)
{
    const bool plentyOfMemory = limits.videoMemoryMB >= 480.0f;
    int32_t candidate = 0;
    const float extent = std::max(screenExtent.x * viewWidth, screenExtent.y * viewHeight);
    // A custom size replaces the screen estimate and isn't shifted, but the floor and cap below
    // still apply to it.
    if (customResolution > 0)
        candidate = NextPowerOfTwo(customResolution);
    else if (lightType == kLightSpot)
        candidate = NextPowerOfTwo(int32_t(2.0f * extent)) >> resolutionShift;
    else if (lightType == kLightDirectional)
        candidate = NextPowerOfTwo(int32_t(float(int32_t(std::max(viewWidth, viewHeight))) * 3.8f)) >> resolutionShift;
    else if (lightType == kLightPoint)
        candidate = NextPowerOfTwo(int32_t(extent)) >> resolutionShift;
    else
        return 128;

    int32_t maximum = 0;
    int32_t floor = 16;
    if (lightType == kLightSpot)
        maximum = std::min(plentyOfMemory ? 2048 : 1024, limits.maxRenderTextureSize);
    else if (lightType == kLightDirectional)
    {
        // 4096 is open only to the unshifted setting with plenty of memory. In the 8192 example, a
        // shift of 0 ends at 4096 and a shift of 2 at 2048, if the device allows those sizes.
        maximum = plentyOfMemory ? std::min(resolutionShift == 0 ? 4096 : 2048, limits.maxRenderTextureSize)
                                 : std::min(1024, limits.maxRenderTextureSize);
        floor = 32;
    }
    else
        maximum = std::min(plentyOfMemory ? 1024 : 512, limits.maxCubeMapSize);
    // Also catches a candidate of 0, as from a light with no extent on screen or one shifted away
    // entirely.
    if (candidate < floor)
        return floor;
    return std::min(candidate, maximum);
}

void ComputeShadowCascadeSplits(bool directional, bool orthographic, bool tierCascades, const QualitySetting& quality, float cameraNear,
                                float shadowDistance, ShadowCascadeSplits& out)
{
    out = ShadowCascadeSplits();
    int32_t count = 1;
    // Splitting by depth is kept for directional lights seen by perspective cameras; every other
    // combination uses one cascade.
    if (directional && !orthographic)
        count = tierCascades ? std::clamp(quality.shadowCascades, 1, int32_t(kMaxShadowCascades)) : 1;
    // Only 1, 2 and 4 cascades have split settings; 3 reads as 2.
    if (count == 3)
        count = 2;
    out.count = count;
    out.distances[0] = cameraNear;
    out.distances[count] = shadowDistance;
    out.fractions[0] = 0.0f;
    out.fractions[count] = 1.0f;
    if (count == 4)
    {
        out.fractions[1] = quality.shadowCascade4Split.x;
        out.fractions[2] = quality.shadowCascade4Split.y;
        out.fractions[3] = quality.shadowCascade4Split.z;
    }
    else if (count == 2)
        out.fractions[1] = quality.shadowCascade2Split;
    // The fractions run from the camera's near plane to the shadow distance. With near 0.3,
    // distance 100 and a split of 0.25, the first cascade ends at 0.3 + 99.7 * 0.25 = 25.225.
    for (int32_t k = 1; k < count; ++k)
        out.distances[k] = cameraNear + (shadowDistance - cameraNear) * out.fractions[k];
    // The shaders are sent all five distances whatever the count, so the unused ones are placed 1%
    // further out each time. One cascade from 0.3 to 100 gives 0.3, 100, 101, 102.01 and about
    // 103.03.
    for (int32_t k = count + 1; k <= kMaxShadowCascades; ++k)
    {
        out.distances[k] = out.distances[k - 1] * 1.01f;
        out.fractions[k] = out.fractions[k - 1] * 1.01f;
    }
}

// Four cascades fill a 2 x 2 grid, two sit side by side, and one takes the whole map.
void GetShadowCascadeLayout(int32_t cascadeCount, int32_t& columns, int32_t& rows)
{
    columns = cascadeCount == 4 || cascadeCount == 2 ? 2 : 1;
    rows = cascadeCount == 4 ? 2 : 1;
}

void GetShadowMapDimensions(int32_t size, int32_t cascadeCount, bool isCube, int32_t& width, int32_t& height)
{
    width = size;
    // Two side-by-side tiles need half the height to stay square: size 2048 gives a 2048 x 1024
    // map with two 1024 x 1024 tiles.
    height = !isCube && cascadeCount == 2 ? size / 2 : size;
}

// Fits an orthographic light box round one slice of the camera frustum, given as fractions of the
// shadowed range. The stable fit encloses the slice in a sphere; the close fit takes just the part
// of the slice that overlaps the receivers. out.valid is set near the end, so each early return
// leaves an invalid cascade, though its split distances may already be filled in.
void ComputeDirectionalCascade(const DirectionalCascadeInput& input, float fromFraction, float toFraction, ShadowCascadeInfo& out)
{
    out = ShadowCascadeInfo();
    MarkInvalid(out);
    const ShadowCullData& cull = *input.cull;
    // Written as a negated test so that NaN bounds are rejected along with an empty, inverted box.
    if (!(input.casterMin.x <= input.casterMax.x && input.casterMin.y <= input.casterMax.y && input.casterMin.z <= input.casterMax.z))
        return;

    // The stable fit stretches the range so the cascade's sphere still
    // covers the shadow distance at the frustum's corners.
    float fit = 1.0f;
    // cameraSpace decides two things at once: the space the corners are computed in and which fit
    // is used. If the projection can't be inverted, a stable request falls back to the close fit.
    Matrix4x4f inverseProjection;
    bool cameraSpace = false;
    if (input.stableFit && Matrix4x4f::Invert_Full(cull.standardProjection, inverseProjection))
    {
        Vector3f p;
        if (TransformHomogeneous(inverseProjection, Vector3f(1.0f, 1.0f, 1.0f), p) && cull.projectionFar > 0.0f)
        {
            cameraSpace = true;
            // r is the length of the far corner's ray relative to the far distance. Take a sphere
            // centred at v times the shadow distance on the view axis, reaching exactly the shadow
            // distance ahead; fit is the depth, relative to that distance, at which the corner ray
            // leaves it. A 60 degree square view has r * r = 5/3 and v = 0.267, so fit is about
            // 0.71; for r = 1 it is 1.
            const float r = Magnitude(p) / cull.projectionFar;
            const float v = cull.orthographic ? 0.4f : 0.4f * std::clamp(1.0f - cull.fieldOfView / 180.0f, 0.0f, 1.0f);
            if (r > 0.0f)
                fit = (v + std::sqrt(v * v + r * r * (1.0f - 2.0f * v))) / (r * r);
        }
    }
    // h is the part of the near-to-far range that receives shadows. Near 0.3, far 1000 and a
    // fitted distance of 71 give about 0.071. An empty range, or a near plane beyond the shadow
    // distance, ends in an invalid cascade.
    const float range = cull.projectionFar - cull.projectionNear;
    const float h = range > 0.0f ? (cull.shadowDistance * fit - cull.projectionNear) / range : 0.0f;
    if (h <= 1e-5f)
        return;

    Vector3f corners[8];
    // The stable fit stays in camera space, where the slice depends on the projection and the
    // fractions but not on where the camera stands or looks. The sphere's radius, and with it the
    // texel size, then stays the same while the camera moves.
    const Matrix4x4f& toPoints = cameraSpace ? inverseProjection : cull.clipToWorld;
    for (int i = 0; i < 8; ++i)
        if (!TransformHomogeneous(toPoints, ClipCorner(i), corners[i]))
            return;
    // The fractions are relative to the shadowed part, so h scales them to the whole frustum
    // before the corners are interpolated along its edges.
    const float a = h * fromFraction;
    const float b = h * toFraction;
    Vector3f slice[8];
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& nearCorner = corners[i];
        const Vector3f& farCorner = corners[i + 4];
        slice[i] = nearCorner + (farCorner - nearCorner) * a;
        slice[i + 4] = nearCorner + (farCorner - nearCorner) * b;
    }
    out.nearSplit = cull.projectionNear + range * a;
    out.farSplit = cull.projectionNear + range * b;

    const Vector3f right = input.right;
    const Vector3f up = input.up;
    const Vector3f forward = input.forward;
    const Vector3f casterCenter = (input.casterMin + input.casterMax) * 0.5f;
    const float halfDiagonal = Magnitude(input.casterMax - input.casterMin) * 0.5f;

    Vector3f boxMin, boxMax;
    if (cameraSpace)
    {
        // The sphere is centred on the mean of the eight corners and reaches the farthest of them.
        Vector3f center(0.0f, 0.0f, 0.0f);
        for (const Vector3f& p : slice)
            center = center + p;
        center = center * (1.0f / 8.0f);
        float radius = 0.0f;
        for (const Vector3f& p : slice)
            radius = std::max(radius, Magnitude(p - center));
        // Replaces the planar split with the sphere's reach along the view axis, as the sphere
        // bulges past the slice, but not beyond the shadow distance.
        out.farSplit = std::min(cull.shadowDistance, radius + std::fabs(center.z));
        const Vector3f world = cull.cameraToWorld.MultiplyPoint3(center);
        out.sphereCenter = world;
        out.sphereRadius = radius;
        const Vector3f onAxes(Dot(world, right), Dot(world, up), Dot(world, forward));
        // A cube round the sphere has the same size whichever way the light points.
        boxMin = onAxes - Vector3f(radius, radius, radius);
        boxMax = onAxes + Vector3f(radius, radius, radius);
    }
    else
    {
        // The focus points: where the slice and the receivers' box overlap,
        // the corners of their common part. The slice's faces clipped by
        // the box give the points on the slice's surface, the box's faces
        // clipped by the slice those on the box's (a box wholly inside the
        // slice has no point of the first kind).
        const Vector3f& lo = input.receiverMin;
        const Vector3f& hi = input.receiverMax;
        // The normals point into the box, matching the clipper, which keeps the positive side: the
        // first plane measures x - lo.x.
        const Plane boxPlanes[6] = {Plane(Vector3f(1, 0, 0), -lo.x), Plane(Vector3f(-1, 0, 0), hi.x), Plane(Vector3f(0, 1, 0), -lo.y),
                                    Plane(Vector3f(0, -1, 0), hi.y), Plane(Vector3f(0, 0, 1), -lo.z), Plane(Vector3f(0, 0, -1), hi.z)};
        Vector3f box[8];
        for (int i = 0; i < 8; ++i)
            box[i] = Vector3f((i & 1) != 0 ? hi.x : lo.x, (i & 2) != 0 ? hi.y : lo.y, (i & 4) != 0 ? hi.z : lo.z);
        // The slice's corners run x, y, then near to far as the cell's do.
        Vector3f sliceCentre(0.0f, 0.0f, 0.0f);
        for (const Vector3f& p : slice)
            sliceCentre = sliceCentre + p * (1.0f / 8.0f);
        Plane slicePlanes[6];
        for (int f = 0; f < 6; ++f)
            slicePlanes[f] = CellFacePlane(slice, kCellFaces[f], sliceCentre);
        const float inf = std::numeric_limits<float>::infinity();
        const Vector3f axes[3] = {right, up, forward};
        boxMin = Vector3f(inf, inf, inf);
        boxMax = Vector3f(-inf, -inf, -inf);
        bool any = false;
        if (lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z)
        {
            AddClippedFaces(slice, boxPlanes, 6, axes, boxMin, boxMax, any);
            AddClippedFaces(box, slicePlanes, 6, axes, boxMin, boxMax, any);
        }
        // No receiver lies in this slice, so the cascade stays invalid.
        if (!any)
            return;
        // Casters between the light and the receivers throw into the slice.
        const float casterNear = Dot(casterCenter, forward) - halfDiagonal;
        // The casters' box is replaced by its bounding sphere, which holds it for any light
        // direction. A 6 x 8 x 0 box has a diagonal of 10, so the near side moves to 5 before its
        // centre.
        boxMin.z = std::min(boxMin.z, casterNear);
    }

    float w = boxMax.x - boxMin.x;
    float hh = boxMax.y - boxMin.y;
    const float d = boxMax.z - boxMin.z;
    // Tiles share one texture, so the box grows by ten texels, five on each side, as a margin
    // against the neighbouring tile. A width of 100 in a 1024 tile becomes about 100.98.
    if (input.cascadeCount > 1)
    {
        w += 10.0f * w / float(input.tileWidth);
        hh += 10.0f * hh / float(input.tileHeight);
    }
    out.texelSize = Vector2f(w / float(input.tileWidth), hh / float(input.tileHeight));
    // Whole texels: the map does not shimmer as the camera moves.
    Vector3f center = (boxMin + boxMax) * 0.5f;
    // Drops the remainder on the light's axes: with texels of 0.1, a centre at 3.27 moves to 3.2.
    // This steadies the map as long as the texel size itself stays constant, which the sphere fit
    // provides. The test avoids a division by zero for a flat box.
    if (out.texelSize.x > 0.0f)
        center.x -= float(std::fmod(double(center.x), double(out.texelSize.x)));
    if (out.texelSize.y > 0.0f)
        center.y -= float(std::fmod(double(center.y), double(out.texelSize.y)));

    // t is half the box's depth. The origin sits 1.2 t behind the centre, so the box spans 0.2 t
    // to 2.2 t ahead of it; planes at 0.1 t and 2.3 t leave 0.1 t spare at both ends.
    const float t = d * 0.5f;
    const Vector3f worldCenter = right * center.x + up * center.y + forward * center.z;
    const Vector3f origin = worldCenter - forward * (t * 1.2f);
    out.lightToWorld.SetBasisAndPosition(origin, right, up, forward);
    // The offset pulls the near plane back towards the light to catch casters outside the box. The
    // result may be negative, which an orthographic projection allows.
    out.orthoNear = 0.1f * t - 10.0f * std::max(input.nearPlaneOffset, 0.0f);
    out.orthoFar = 2.3f * t;
    out.projection.SetOrtho(-w * 0.5f, w * 0.5f, -hh * 0.5f, hh * 0.5f, out.orthoNear, out.orthoFar);
    // The light looks down its forward axis: the view's z is negated.
    Matrix4x4f inverseLight;
    Matrix4x4f::InvertAffine(out.lightToWorld, inverseLight);
    Matrix4x4f flip = Matrix4x4f::identity;
    flip(2, 2) = -1.0f;
    out.view = ShadowMultiply(flip, inverseLight);
    Matrix4x4f deviceProjection = out.projection;
    // Reversed depth negates the z row for the lookup matrix alone; out.projection keeps the usual
    // form. After the texture matrix, the near plane then reads 1 and the far plane 0.
    if (input.reversedDepth)
        for (int c = 0; c < 4; ++c)
            deviceProjection(2, c) = -deviceProjection(2, c);
    out.shadowMatrix = ShadowMultiply(ShadowMultiply(TextureMatrix(), deviceProjection), out.view);
    out.valid = true;
    if (!cameraSpace)
    {
        out.sphereCenter = Vector3f(0.0f, 0.0f, 0.0f);
        out.sphereRadius = -1e9f;
    }
}

// Shrinks the 0..1 lookup to one tile and moves it into place. Column 1, row 0 of a 2 x 2 atlas
// maps u to 0.5..1 and v to 0..0.5. Depth is unchanged.
Matrix4x4f ApplyCascadeAtlas(const Matrix4x4f& shadowMatrix, int32_t column, int32_t row, int32_t columns, int32_t rows)
{
    Matrix4x4f t = Matrix4x4f::identity;
    t(0, 0) = 1.0f / float(columns);
    t(1, 1) = 1.0f / float(rows);
    t(0, 3) = float(column) / float(columns);
    t(1, 3) = float(row) / float(rows);
    return ShadowMultiply(t, shadowMatrix);
}

// Sends every position to one texel at the near plane's depth: 0 normally, 1 with reversed depth.
// Nothing stored in the map can then be nearer to the light than the receiver.
Matrix4x4f InvalidWorldToShadow(bool reversedDepth)
{
    Matrix4x4f m;
    m.SetZero();
    if (reversedDepth)
        m[14] = 1.0f;
    return m;
}

// Builds a 90 degree view for each cube face in the order +x, -x, +y, -y, +z, -z. The rows of each
// table entry are the view's axes; a view looks down its negative z, so the face's direction is
// the third row negated.
void ComputePointLightShadowFaces(const Vector3f& position, float range, float shadowNearPlane, Matrix4x4f views[6], Matrix4x4f projections[6],
                                  Vector3f forwards[6])
{
    static const float kRows[6][3][3] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    // The light's own near plane can't go below 1% of the range or 0.1, whichever is smaller:
    // range 5 gives at least 0.05, range 30 at least 0.1.
    const float nearPlane = std::max(shadowNearPlane, std::min(0.1f, 0.01f * range));
    Matrix4x4f translate;
    translate.SetTranslate(position * -1.0f);
    for (int f = 0; f < 6; ++f)
    {
        Matrix4x4f rotation = Matrix4x4f::identity;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                rotation(r, c) = kRows[f][r][c];
        // The light's position is subtracted first, then the axes are turned; the other order
        // would rotate round the world's origin.
        views[f] = ShadowMultiply(rotation, translate);
        projections[f].SetPerspective(90.0f, 1.0f, nearPlane, 1.01f * range);
        forwards[f] = Vector3f(-kRows[f][2][0], -kRows[f][2][1], -kRows[f][2][2]);
    }
}

// Uses the light's own space as the view, with z negated because the projection looks down
// negative z. worldToShadow includes the perspective, so its result must be divided by w before
// the lookup. As with cascades, the depth reversal goes into the lookup and not into projection.
void ComputeSpotLightShadowMatrices(const SharedLightData& light, bool reversedDepth, Matrix4x4f& view, Matrix4x4f& projection,
                                    Matrix4x4f& worldToShadow)
{
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    view = ShadowMultiply(flip, light.worldToLocal);
    const float reach = light.GetReach();
    const float nearPlane = std::max(light.shadowNearPlane, std::min(0.01f * reach, 0.1f));
    projection.SetPerspectiveCotan(light.cotanHalfSpotAngle, nearPlane, reach);
    Matrix4x4f deviceProjection = projection;
    if (reversedDepth)
        for (int c = 0; c < 4; ++c)
            deviceProjection(2, c) = -deviceProjection(2, c);
    worldToShadow = ShadowMultiply(ShadowMultiply(TextureMatrix(), deviceProjection), view);
}

// Point lights are split by face, so the count is 1, 2, 3 or 6, each of which divides the six
// faces evenly. With 4 workers, 500 records give 3 jobs. Other lights are split by record, one
// more job for each full 128: 300 records with 8 workers give 3.
int32_t GetShadowMapJobCount(int32_t lightType, int32_t workers, int32_t recordCount)
{
    const int32_t w = std::max(workers, 1);
    if (lightType == kLightPoint)
    {
        if (w >= 6 && recordCount > 768)
            return 6;
        if (w >= 3 && recordCount > 384)
            return 3;
        if (recordCount > 256 && w > 1)
            return 2;
        return 1;
    }
    return std::min(w, recordCount / 128 + 1);
}

// Gives each job an equal run, and the last one the remainder as well: 10 records in 3 jobs split
// as 3, 3 and 4.
void GetShadowMapJobRecords(int32_t recordCount, int32_t jobCount, int32_t job, int32_t& first, int32_t& count)
{
    const int32_t each = jobCount > 0 ? recordCount / jobCount : recordCount;
    first = each * job;
    count = job == jobCount - 1 ? recordCount - first : each;
}

// Both ends are inclusive. Three jobs take two faces each, so job 1 draws faces 2 and 3. The job
// count must divide 6, or the last faces would go undrawn.
void GetShadowMapJobFaces(int32_t jobCount, int32_t job, int32_t& firstFace, int32_t& lastFace)
{
    const int32_t q = 6 / std::max(jobCount, 1);
    firstFace = job * q;
    lastFace = job * q + q - 1;
}

// Soft shadows need a quality setting above 1, a positive distance and a device beyond OpenGL ES
// 2.0.
bool SoftShadowsAllowed(int32_t qualityShadows, float shadowDistance)
{
    return !IsGLES20Device() && qualityShadows > 1 && shadowDistance > 0.0f;
}

bool ShadowsSupported(bool requireDistance)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const QualitySettings* quality = GetQualitySettings();
    // Without native shadow-map targets the maps are plain depth textures
    // that receivers compare themselves.
    if (!(caps.shadowMapTargetsAreDepthTextures || caps.depthTargetsAreDepthTextures) || !caps.hasCubeRenderTargets || !caps.hasNPOTRenderTargets || quality == nullptr ||
        quality->GetCurrent().shadows == 0)
        return false;
    // Callers whose shadows don't depend on the shadow distance pass false, and a distance of 0 is
    // then accepted.
    return quality->GetCurrent().shadowDistance > 0.0f || !requireDistance;
}

// Relies on the shadow keywords having consecutive numbers, from the depth keyword to the
// single-cascade one; a new shadow keyword must fall inside that range to be cleared here.
void ClearShadowKeywords(ShaderKeywordSet& keywords)
{
    for (int k = kKeywordShadowsDepth; k <= kKeywordShadowsSingleCascade; ++k)
        keywords.Disable(k);
}

void SetShadowKeywords(ShaderKeywordSet& keywords, int32_t lightType, int32_t shadowType, int32_t shadowProjection, bool screenSpace,
                       bool softAllowed)
{
    // Each keyword is switched explicitly on or off, so nothing is left over from the light set up
    // before.
    const auto set = [&](int keyword, bool on) {
        if (on)
            keywords.Enable(keyword);
        else
            keywords.Disable(keyword);
    };
    set(kKeywordShadowsSoft, shadowType == 2 && softAllowed);
    set(kKeywordShadowsSplitSpheres, lightType == kLightDirectional && shadowType != 0 && shadowProjection == 1);
    // Exactly one lookup keyword ends up on. Screen space wins over the light's type, since
    // receivers then read the resolved mask instead of the map.
    const int chosen = screenSpace ? kKeywordShadowsScreen : lightType == kLightPoint ? kKeywordShadowsCube : kKeywordShadowsDepth;
    set(kKeywordShadowsScreen, chosen == kKeywordShadowsScreen);
    set(kKeywordShadowsCube, chosen == kKeywordShadowsCube);
    set(kKeywordShadowsDepth, chosen == kKeywordShadowsDepth);
}

// Uploads what a receiver needs to choose its cascade and look it up. All four slots are sent
// whatever cascadeCount is, so the caller must fill the unused matrices and spheres too.
void SetCascadedShadowParameters(GlobalShaderState& state, const Matrix4x4f worldToShadow[kMaxShadowCascades], int32_t cascadeCount,
                                 const float splitDistances[kMaxShadowCascades + 1], const Vector4f splitSpheres[kMaxShadowCascades])
{
    static constinit const BuiltinMatrixName kMatrices[] = {BuiltinMatrixName("norva_WorldToShadow1"), BuiltinMatrixName("norva_WorldToShadow2"),
                                                            BuiltinMatrixName("norva_WorldToShadow3")};
    for (int k = 0; k < 3; ++k)
        SetBuiltinMatrixValue(kMatrices[k], worldToShadow[k + 1]);
    SetBuiltinVectorValue(kLightSplitsNear, Vector4f(splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]));
    SetBuiltinVectorValue(kLightSplitsFar, Vector4f(splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]));
    static constinit const BuiltinVectorName kSpheres[] = {BuiltinVectorName("norva_ShadowSplitSpheres0"), BuiltinVectorName("norva_ShadowSplitSpheres1"),
                                                           BuiltinVectorName("norva_ShadowSplitSpheres2"), BuiltinVectorName("norva_ShadowSplitSpheres3")};
    for (int k = 0; k < 4; ++k)
        SetBuiltinVectorValue(kSpheres[k], splitSpheres[k]);
    // Takes the w of each sphere as given, so the caller must store the squared radius there.
    SetBuiltinVectorValue(kNorvaShadowSplitSqRadii, Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w));
    float lengths[4];
    for (int k = 0; k < 4; ++k)
    {
        const Matrix4x4f& m = worldToShadow[k];
        // The length of the matrix's first column measures how strongly a cascade shrinks the
        // world. The small term keeps the divisions below finite when a matrix is all zero. A
        // cascade four times coarser than the first on every axis gets a scale of about 4.
        lengths[k] = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]) + 1e-6f;
    }
    SetBuiltinVectorValue(kNorvaShadowCascadeScales, Vector4f(1.0f, lengths[0] / lengths[1], lengths[0] / lengths[2], lengths[0] / lengths[3]));
    if (cascadeCount <= 1)
        state.GetKeywords().Enable(kKeywordShadowsSingleCascade);
    else
        state.GetKeywords().Disable(kKeywordShadowsSingleCascade);
}

// Publishes the values common to all light types. The map may be null, in which case the filter
// offsets become zero.
void SetupShadowParameters(GlobalShaderState& state, const SharedLightData& light, const Matrix4x4f& worldToShadow, const Texture* map,
                           const Vector4f& lightShadowData)
{
    SetBuiltinMatrixValue(kNorvaWorldToShadow0, worldToShadow);
    static FastPropertyName shadowMapName;
    if (!shadowMapName.IsValid())
        shadowMapName.Init("_ShadowMapTexture");
    state.GetProperties().SetTexture(shadowMapName, map);
    if (light.type == kLightPoint)
    {
        const Vector3f p = light.GetPosition();
        // w holds the inverse range, so a shader can scale distances by multiplying: range 20
        // gives 0.05. A range of 0 gives 0 rather than a division by zero.
        SetBuiltinVectorValue(kSetupLightPositionRange, Vector4f(p.x, p.y, p.z, light.range > 0.0f ? 1.0f / light.range : 0.0f));
    }
    SetBuiltinVectorValue(kSetupLightShadowData, lightShadowData);
    SetBuiltinVectorValue(kSetupLightmapFade, lightShadowData);
    const int32_t width = map != nullptr ? map->GetDataWidth() : 0;
    const int32_t height = map != nullptr ? map->GetDataHeight() : 0;
    // Half a texel in texture coordinates, about 0.00049 for a width of 1024. The four offsets
    // below place one sample towards each corner of a texel.
    const float u = width > 0 ? 0.5f / float(width) : 0.0f;
    const float v = height > 0 ? 0.5f / float(height) : 0.0f;
    SetBuiltinVectorValue(kShadowOffsets0, Vector4f(-u, -v, 0.0f, 0.0f));
    SetBuiltinVectorValue(kShadowOffsets1, Vector4f(u, -v, 0.0f, 0.0f));
    SetBuiltinVectorValue(kShadowOffsets2, Vector4f(-u, v, 0.0f, 0.0f));
    SetBuiltinVectorValue(kShadowOffsets3, Vector4f(u, v, 0.0f, 0.0f));
}

// Runs the setup on every call, so a changed setting can take effect. The result may be null, with
// a warning logged once, and callers must then do without the screen-space pass.
Material* GetScreenSpaceShadowsMaterial()
{
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        SetupCustomRenderPathMaterial(settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows), g_ScreenSpaceShadowsMaterial, 1);
    if (g_ScreenSpaceShadowsMaterial == nullptr)
        LogMessageOnce("Screenspace cascaded shadow map support is disabled in graphics settings", kLogModeWarning, 0);
    return g_ScreenSpaceShadowsMaterial;
}

// Forgets the shared pointer, so the next request starts again from null.
void CleanupScreenSpaceShadowsMaterial()
{
    g_ScreenSpaceShadowsMaterial = nullptr;
}
