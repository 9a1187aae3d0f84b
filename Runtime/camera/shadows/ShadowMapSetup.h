#pragma once
// Shadow-map set-up: the map's size for a light, the cascade splits and the
// atlas they share, the light's view and projection per cascade, how the
// caster draws are split into render jobs, and the keywords and built-in
// values through which receivers sample the maps.
// Everything but the keyword and parameter setters is pure maths over
// copies, safe on job threads.
#include <cstdint>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/math/Vector4.h"

struct AABB;
struct QualitySetting;
class SharedLightData;
struct ShadowCullData;
class GlobalShaderState;
struct ShaderKeywordSet;
class Material;
class Texture;

// The six shadow keywords follow the five light keywords.
enum ShadowKeyword
{
    kKeywordShadowsDepth = 5,
    kKeywordShadowsScreen = 6,
    kKeywordShadowsCube = 7,
    kKeywordShadowsSoft = 8,
    kKeywordShadowsSplitSpheres = 9,
    kKeywordShadowsSingleCascade = 10,
};

enum { kMaxShadowCascades = 4 };

// What limits a map's size on the device.
struct ShadowMapLimits
{
    float videoMemoryMB = 0.0f;
    int32_t maxRenderTextureSize = 0;
    int32_t maxCubeMapSize = 0;
};
ShadowMapLimits GetShadowMapLimits();

// The smallest power of two at or above x (x above 0).
int32_t NextPowerOfTwo(int32_t x);
// The light's resolution level, or the quality level's when the light's is -1.
int32_t GetLightShadowResolution(const SharedLightData& light, const QualitySetting& quality);
// Pixel size of a light's map: screenExtent is the light's on-screen extent
// as fractions of the viewport (viewWidth x viewHeight pixels).
int32_t CalculateShadowMapSize(const ShadowMapLimits& limits, float viewWidth, float viewHeight, int32_t lightType, const Vector2f& screenExtent,
                               int32_t resolutionShift, int32_t customResolution);

// View distances of the cascade boundaries and the same as fractions of the
// shadow range; the entries past the count are padded 1% apart.
struct ShadowCascadeSplits
{
    int32_t count = 1;
    float distances[kMaxShadowCascades + 1] = {};
    float fractions[kMaxShadowCascades + 1] = {};
};
// One cascade for orthographic cameras, non-directional lights or without
// the tier's cascaded maps; else the quality level's count and splits.
void ComputeShadowCascadeSplits(bool directional, bool orthographic, bool tierCascades, const QualitySetting& quality, float cameraNear,
                                float shadowDistance, ShadowCascadeSplits& out);
// 4 cascades share a 2 x 2 atlas, 2 sit side by side, anything else is one tile.
void GetShadowCascadeLayout(int32_t cascadeCount, int32_t& columns, int32_t& rows);
// The map's pixel size: two cascades give a map half as high as wide.
void GetShadowMapDimensions(int32_t size, int32_t cascadeCount, bool isCube, int32_t& width, int32_t& height);

// One cascade tile of a directional light's map.
struct ShadowCascadeInfo
{
    bool valid = false;
    Matrix4x4f lightToWorld = Matrix4x4f::identity;
    Matrix4x4f view = Matrix4x4f::identity;
    Matrix4x4f projection = Matrix4x4f::identity;
    // texture matrix x device projection x view, before the atlas offset.
    Matrix4x4f shadowMatrix = Matrix4x4f::identity;
    Vector3f sphereCenter = Vector3f(0.0f, 0.0f, 0.0f);
    float sphereRadius = -1e9f;
    Vector2f texelSize = Vector2f(0.0f, 0.0f);
    float nearSplit = 0.0f;
    float farSplit = 0.0f;
    float orthoNear = 0.0f;
    float orthoFar = 0.0f;
};

// What a directional cascade is fitted from.
struct DirectionalCascadeInput
{
    const ShadowCullData* cull = nullptr;
    // Light axes: right, up and the direction it shines in.
    Vector3f right = Vector3f(1.0f, 0.0f, 0.0f);
    Vector3f up = Vector3f(0.0f, 1.0f, 0.0f);
    Vector3f forward = Vector3f(0.0f, 0.0f, 1.0f);
    // The boxes of the casters seen by the camera and of the receivers.
    Vector3f casterMin, casterMax;
    Vector3f receiverMin, receiverMax;
    bool stableFit = false;
    bool reversedDepth = false;
    float nearPlaneOffset = 0.0f;
    int32_t tileWidth = 1;
    int32_t tileHeight = 1;
    int32_t cascadeCount = 1;
};
// Fits cascade k between split fractions [from, to] of the shadow range.
// An empty caster box or a degenerate slice leaves the cascade invalid.
void ComputeDirectionalCascade(const DirectionalCascadeInput& input, float fromFraction, float toFraction, ShadowCascadeInfo& out);
// T x shadow matrix, T placing the tile at (column, row) of the atlas.
Matrix4x4f ApplyCascadeAtlas(const Matrix4x4f& shadowMatrix, int32_t column, int32_t row, int32_t columns, int32_t rows);
// The invalid cascade's world-to-shadow matrix: zero, z translation 1 with
// reversed depth.
Matrix4x4f InvalidWorldToShadow(bool reversedDepth);

// A point light's six cube faces (+X, -X, +Y, -Y, +Z, -Z): views, 90-degree
// projections and forward directions.
void ComputePointLightShadowFaces(const Vector3f& position, float range, float shadowNearPlane, Matrix4x4f views[6], Matrix4x4f projections[6],
                                  Vector3f forwards[6]);
// A spot (or area) light's view, projection and world-to-shadow matrix.
void ComputeSpotLightShadowMatrices(const SharedLightData& light, bool reversedDepth, Matrix4x4f& view, Matrix4x4f& projection,
                                    Matrix4x4f& worldToShadow);

// Render jobs of a light's caster draws: point lights split by faces (1, 2,
// 3 or 6 jobs), other lights take n / 128 + 1 jobs, at most one per worker.
int32_t GetShadowMapJobCount(int32_t lightType, int32_t workers, int32_t recordCount);
// Job k's run of the records: n / jobs each, the last taking the rest.
void GetShadowMapJobRecords(int32_t recordCount, int32_t jobCount, int32_t job, int32_t& first, int32_t& count);
// Point lights: the cube faces job k renders.
void GetShadowMapJobFaces(int32_t jobCount, int32_t job, int32_t& firstFace, int32_t& lastFace);

// Soft shadows need more than an OpenGL ES 2.0 device, quality "shadows"
// above 1 and a shadow distance.
bool SoftShadowsAllowed(int32_t qualityShadows, float shadowDistance);
// The device can sample shadow maps and quality shadows are on (and, when
// asked, the shadow distance is above 0).
bool ShadowsSupported(bool requireDistance);
void ClearShadowKeywords(ShaderKeywordSet& keywords);
// The receivers' keywords for one light.
void SetShadowKeywords(ShaderKeywordSet& keywords, int32_t lightType, int32_t shadowType, int32_t shadowProjection, bool screenSpace,
                       bool softAllowed);
// The cascade values receivers select and blend cascades by.
void SetCascadedShadowParameters(GlobalShaderState& state, const Matrix4x4f worldToShadow[kMaxShadowCascades], int32_t cascadeCount,
                                 const float splitDistances[kMaxShadowCascades + 1], const Vector4f splitSpheres[kMaxShadowCascades]);
// One light's map for the passes that receive it: "norva_WorldToShadow0",
// "_ShadowMapTexture", "_LightShadowData", the sampling offsets and, for
// point lights, "_LightPositionRange".
void SetupShadowParameters(GlobalShaderState& state, const SharedLightData& light, const Matrix4x4f& worldToShadow, const Texture* map,
                           const Vector4f& lightShadowData);

// The screen-space collection material; null (with the message logged
// once) when the graphics settings have no screen-space shadows shader.
Material* GetScreenSpaceShadowsMaterial();
// The lighting unit's cleanup: the material is forgotten.
void CleanupScreenSpaceShadowsMaterial();
