/*
 * Gives new particles a start position and direction from a shape, and works out the box they can
 * reach. InitializeParticles takes particles four at a time: the branch for the current type turns
 * random draws into four points and directions, and WriteSamples blends the directions, applies
 * scale and axes and stores the result. Mesh types leave early for InitializeMeshParticles, which
 * ends in the same WriteSamples. The random generator is module state that advances with each
 * draw, so changing the number or order of draws changes what later particles get.
 * GetEmissionBounds describes the same shapes analytically, so a change to a sampler needs a look
 * there too.
 */
#include "Runtime/particles/modules/ShapeModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemState.h"

#include "Runtime/particles/modules/ParticleModuleChecks.h"

// The defaults already lie within the ranges CheckConsistency enforces. The generator starts from
// a constant, so a module that is not reseeded through ResetSeed repeats the same sequence.
ShapeModule::ShapeModule()
    : type(kShapeConeBase), radius(1.0f), angle(25.0f), length(5.0f), boxX(1.0f), boxY(1.0f), boxZ(1.0f), arc(360.0f), placementMode(0),
      m_MeshMaterialIndex(0), m_MeshNormalOffset(0.0f), m_MeshScale(1.0f), m_UseMeshMaterialIndex(false), m_UseMeshColors(true),
      alignToDirection(false), randomDirectionAmount(0.0f), sphericalDirectionAmount(0.0f), random(MakeUniformRandX4(0))
{
    enabled = true;
}

// Out-of-range values are pulled to the nearest limit rather than rejected, so the samplers can
// take square roots and divide ranges without checking again.
void ShapeModule::CheckConsistency()
{
    // The upper limit is the last real shape, 16, so a stored 20 becomes 16 and kShapeTypeCount
    // itself is not a valid type.
    type = std::clamp(type, 0, int32_t(kShapeBoxEdges));
    // Written as a comparison so that NaN fails it as well and becomes 0.01. The circle sampler's
    // inner limit of 0.005 therefore stays below the radius.
    radius = radius > 0.01f ? radius : 0.01f;
    angle = ClampModuleValue(angle, 0.0f, 90.0f);
    length = AtLeastZero(length);
    boxX = AtLeastZero(boxX);
    boxY = AtLeastZero(boxY);
    boxZ = AtLeastZero(boxZ);
    arc = ClampModuleValue(arc, 0.0f, 360.0f);
    // 0 places particles on mesh vertices, 1 on triangle edges, 2 inside triangles.
    // InitializeMeshParticles does nothing for other values.
    placementMode = std::clamp(placementMode, 0, 2);
    randomDirectionAmount = ClampModuleValue(randomDirectionAmount, 0.0f, 1.0f);
    sphericalDirectionAmount = ClampModuleValue(sphericalDirectionAmount, 0.0f, 1.0f);
    // The sub-mesh index is clamped where the mesh is known, when the shape's
    // mesh source is resolved (ResolveMeshSource), not here.
}

namespace ShapeModuleSteps
{
constexpr float kTwoPi = 6.28318530717958647692f;

// One group of four samples in shape space, before emitter scale and axes. The directions in d may
// have any length, since WriteSamples normalizes them.
struct Samples
{
    Vector3f p[4];
    Vector3f d[4];
};

Vector3f NormalizedOr(const Vector3f& v, const Vector3f& fallback)
{
    // The threshold is on the squared length, so vectors shorter than about 0.0032 take the
    // fallback. NaN fails the comparison and takes it too.
    const float squared = Dot(v, v);
    return squared > 0.00001f ? v / std::sqrt(squared) : fallback;
}

// (a, b) of unit length, or zero when too short to turn into one.
void Normalize2(float& a, float& b)
{
    const float squared = a * a + b * b;
    if (squared > 0.00001f)
    {
        const float length = std::sqrt(squared);
        a /= length;
        b /= length;
    }
    else
    {
        a = b = 0.0f;
    }
}

// A point of the cone's base disc (its rim alone with rim), from the angle
// draw a and the radius draw b (unused on the rim).
void DiscPoint(float a, float b, bool rim, float& cx, float& cy)
{
    // A draw of 0.25 gives three quarters of a turn, the point (0, -1).
    const float phi = kTwoPi * (1.0f - a);
    cx = std::cos(phi);
    cy = std::sin(phi);
    if (rim)
    {
        // The sine and cosine pair has unit length up to rounding; this removes the remainder.
        Normalize2(cx, cy);
        return;
    }
    // The square root spreads points evenly by area, because half the radius encloses only a
    // quarter of the disc. b = 0 gives the rim, b = 0.5 gives about 0.709, and b = 1 gives about
    // 0.071, so the very centre is left out.
    const float rho = std::sqrt((1.0f - b) + 0.005f * b);
    cx *= rho;
    cy *= rho;
}

float Copysign(float magnitude, float from)
{
    // signbit also sees the sign of -0.0, so a coordinate of negative zero goes to the negative
    // side.
    return std::signbit(from) ? -magnitude : magnitude;
}
} // namespace ShapeModuleSteps

// The velocities must be set beforehand, because their lengths become the speeds, and the
// positions must hold the starting point the offset is added to. Draws are made for whole groups:
// with first 2 and count 7 the groups start at 2 and 6, eight samples are made and five are used.
void ShapeModule::InitializeParticles(const ParticleSystemState& state, ParticleSystemParticles& particles, const Matrix4x4f& transform, size_t first,
                                      bool assignAxes)
{
    using namespace ShapeModuleSteps;
    const size_t count = particles.GetParticleCount();
    // Without this check an unknown type would reach the default label below and be sampled as a
    // line.
    if (type < 0 || type > kShapeBoxEdges)
        return;
    // Mesh types have to leave here, as the switch has no case for them.
    if (IsMeshShape())
    {
        const Vector3f meshAxes[3] = {transform.GetAxisX(), transform.GetAxisY(), transform.GetAxisZ()};
        InitializeMeshParticles(state, particles, meshAxes, first, assignAxes);
        return;
    }
    const float theta = angle / 360.0f * 2.0f * 3.14159265358979323846f;
    const float sinTheta = std::sin(theta), cosTheta = std::cos(theta);
    // Only the circle types use the arc; spheres and cones sweep the full turn.
    const float alpha = arc / 360.0f * 2.0f * 3.14159265358979323846f;
    const float hx = boxX * 0.5f, hy = boxY * 0.5f, hz = boxZ * 0.5f;
    const float R = radius;
    const float k = randomDirectionAmount;
    const Vector3f axes[3] = {transform.GetAxisX(), transform.GetAxisY(), transform.GetAxisZ()};
    for (size_t group = first; group < count; group += 4)
    {
        Samples s;
        // Zeroed because a rim type hands row 1 to DiscPoint even when that row was not drawn.
        float u[4][4] = {};
        // Fills the first n rows. A row holds one variable for the four particles, so u[j][l] is
        // draw j of particle l.
        auto draw = [&](int n) {
            for (int j = 0; j < n; ++j)
                RandomGetFloat(random).Store(u[j]);
        };
        float blend = k;
        switch (type)
        {
            case kShapeSphere:
            case kShapeSphereSurface:
            case kShapeHemisphere:
            case kShapeHemisphereSurface:
            {
                const bool volume = type == kShapeSphere || type == kShapeHemisphere;
                const bool half = type == kShapeHemisphere || type == kShapeHemisphereSurface;
                // The third draw sets the depth and is needed only when the inside is filled.
                draw(volume ? 3 : 2);
                for (int l = 0; l < 4; ++l)
                {
                    // Equal steps in z cut equal areas from a sphere, so a linear draw covers the
                    // surface evenly. A draw of 0.25 gives z = 0.5 and a ring of radius 0.866. For
                    // a hemisphere the lower half is folded up, which keeps the coverage even.
                    float z = 1.0f - 2.0f * u[0][l];
                    if (half)
                        z = std::fabs(z);
                    const float phi = kTwoPi * (1.0f - u[1][l]);
                    // Rounding could take 1 - z * z just below zero, and the square root would
                    // then be NaN.
                    const float side = std::sqrt(std::max(0.0f, 1.0f - z * z));
                    // The cube root spreads points evenly by volume: a draw of 0.5 gives about
                    // 0.795 of the radius, and a draw of 1 about 0.171, which keeps points off the
                    // centre.
                    const float rho = volume ? std::cbrt((1.0f - u[2][l]) + 0.005f * u[2][l]) : 1.0f;
                    s.p[l] = Vector3f(side * std::cos(phi), side * std::sin(phi), z) * (R * rho);
                    s.d[l] = s.p[l];
                }
                break;
            }
            case kShapeConeBase:
            case kShapeConeBaseRim:
            {
                const bool rim = type == kShapeConeBaseRim;
                // Row of the first draw for the random direction, after the draws for the
                // position. On the rim that is row 1, which DiscPoint ignores there.
                const int own = rim ? 1 : 2;
                draw(own + (k > 0.0f ? 2 : 0));
                for (int l = 0; l < 4; ++l)
                {
                    float cx, cy;
                    DiscPoint(u[0][l], u[1][l], rim, cx, cy);
                    float ex = cx, ey = cy;
                    if (k > 0.0f)
                    {
                        // Picks a second point of the unit disc and moves the first towards it by
                        // k. A blend of two disc points stays in the disc, so the direction stays
                        // inside the cone; k = 1 uses the second point alone.
                        const float phi2 = kTwoPi * (1.0f - u[own][l]);
                        const float rho2 = std::sqrt((1.0f - u[own + 1][l]) + 0.005f * u[own + 1][l]);
                        ex = cx + (rho2 * std::cos(phi2) - cx) * k;
                        ey = cy + (rho2 * std::sin(phi2) - cy) * k;
                    }
                    s.p[l] = Vector3f(R * cx, R * cy, 0.0f);
                    // The disc point sets the tilt: the centre goes straight along z and the rim
                    // leans by the full angle. At 25 degrees the rim point (1, 0) gives about
                    // (0.423, 0, 0.906).
                    s.d[l] = Vector3f(sinTheta * ex, sinTheta * ey, cosTheta);
                }
                // The cone's random direction is the blend above, inside the cone.
                blend = 0.0f;
                break;
            }
            case kShapeBox:
            case kShapeBoxSurface:
            case kShapeBoxEdges:
            {
                draw(3);
                uint32_t pick[4] = {0, 0, 0, 0};
                // Surface and edge types need one more integer draw, to choose an axis.
                if (type != kShapeBox)
                    RandomGet(random).Store(pick);
                const float half[3] = {hx, hy, hz};
                for (int l = 0; l < 4; ++l)
                {
                    float c[3];
                    // Maps the draw to the range from half down to -half: half 2 and draw 0.25
                    // give 1.5 - 0.5 = 1.
                    for (int a = 0; a < 3; ++a)
                        c[a] = half[a] * (1.0f - u[a][l]) - half[a] * u[a][l];
                    if (type != kShapeBox)
                    {
                        const uint32_t axis = pick[l] % 3u;
                        // For the surface the chosen axis alone is pushed out to its side, which
                        // lands on a face. For edges the other two axes are pushed out, which
                        // lands on an edge parallel to the chosen axis.
                        for (uint32_t a = 0; a < 3; ++a)
                            if ((a == axis) == (type == kShapeBoxSurface))
                                c[a] = Copysign(half[a], c[a]);
                    }
                    s.p[l] = Vector3f(c[0], c[1], c[2]);
                    s.d[l] = Vector3f(0, 0, 1);
                }
                break;
            }
            case kShapeConeVolume:
            case kShapeConeVolumeRim:
            {
                const bool rim = type == kShapeConeVolumeRim;
                draw(rim ? 2 : 3);
                for (int l = 0; l < 4; ++l)
                {
                    float cx, cy;
                    DiscPoint(u[0][l], u[1][l], rim, cx, cy);
                    s.d[l] = Vector3f(sinTheta * cx, sinTheta * cy, cosTheta);
                    // Normalized so that length is measured along the slanted path, not along z:
                    // length 5 and draw 0.5 move the point 2.5 units. The zero fallback would
                    // leave it on the base.
                    const Vector3f n = NormalizedOr(s.d[l], Vector3f(0, 0, 0));
                    s.p[l] = Vector3f(R * cx, R * cy, 0.0f) + n * (length * u[rim ? 1 : 2][l]);
                }
                break;
            }
            case kShapeCircle:
            case kShapeCircleRim:
            {
                const bool rim = type == kShapeCircleRim;
                draw(rim ? 1 : 2);
                for (int l = 0; l < 4; ++l)
                {
                    const float phi = alpha * (1.0f - u[0][l]);
                    // The radius is drawn linearly, without DiscPoint's square root, so points lie
                    // denser towards the centre. Radius 2 and draw 0.5 give 1.0025.
                    const float rho = rim ? R : R * (1.0f - u[1][l]) + 0.005f * u[1][l];
                    s.p[l] = Vector3f(rho * std::cos(phi), rho * std::sin(phi), 0.0f);
                    s.d[l] = s.p[l];
                }
                break;
            }
            case kShapeLine:
            default:
            {
                draw(1);
                for (int l = 0; l < 4; ++l)
                {
                    // Runs from R down to -R: radius 2 and draw 0.75 give x = -1.
                    s.p[l] = Vector3f(R * (1.0f - u[0][l]) - R * u[0][l], 0.0f, 0.0f);
                    s.d[l] = Vector3f(0, 1, 0);
                }
                break;
            }
        }
        WriteSamples(state, particles, axes, group, s.p, s.d, blend, assignAxes);
    }
}

// Serves the analytic and the mesh shapes alike. Points and directions come in shape space; the
// axes turn both, while the emitter scale changes only the points.
void ShapeModule::WriteSamples(const ParticleSystemState& state, ParticleSystemParticles& particles, const Vector3f axes[3], size_t group,
                               Vector3f p[4], Vector3f d[4], float blend, bool assignAxes)
{
    using namespace ShapeModuleSteps;
    float g[2][4] = {};
    // Drawn once for the whole group, and only when needed, so a blend of 0 consumes nothing from
    // the generator.
    if (blend > 0.0f)
    {
        RandomGetFloat(random).Store(g[0]);
        RandomGetFloat(random).Store(g[1]);
    }
    const float q = sphericalDirectionAmount;
    const Vector3f& scale = state.emitterScale;
    const size_t count = particles.GetParticleCount();
    // The last group may be partly filled; samples past the particle count are dropped.
    for (int l = 0; l < 4 && group + size_t(l) < count; ++l)
    {
        const size_t i = group + size_t(l);
        // A direction without usable length, such as that of a mesh without normals, becomes +x.
        Vector3f dir = NormalizedOr(d[l], Vector3f(1, 0, 0));
        if (blend > 0.0f)
        {
            const float z = 1.0f - 2.0f * g[0][l];
            const float w = std::sqrt(std::max(0.0f, 1.0f - z * z));
            const float phi = kTwoPi * (1.0f - g[1][l]);
            dir = dir + (Vector3f(w * std::cos(phi), w * std::sin(phi), z) - dir) * blend;
        }
        // Pulls the direction towards the line from the shape's origin through the point. It comes
        // after the random blend, so an amount of 1 replaces that result entirely.
        if (q > 0.0f)
            dir = dir + (NormalizedOr(p[l], Vector3f(1, 0, 0)) - dir) * q;
        const Vector3f scaled(p[l].x * scale.x, p[l].y * scale.y, p[l].z * scale.z);
        const Vector3f offset = axes[0] * scaled.x + axes[1] * scaled.y + axes[2] * scaled.z;
        Vector3f velocity(particles.velocity[0][i], particles.velocity[1][i], particles.velocity[2][i]);
        const float speed = std::sqrt(Dot(velocity, velocity));
        // Only the length of the old velocity is used, so a particle at rest stays at rest.
        velocity = axes[0] * (dir.x * speed) + axes[1] * (dir.y * speed) + axes[2] * (dir.z * speed);
        for (int a = 0; a < 3; ++a)
        {
            particles.position[a][i] += offset[a];
            particles.velocity[a][i] = velocity[a];
        }
        if (particles.uses3DRotation && alignToDirection)
        {
            const float h = dir.x * dir.x + dir.z * dir.z;
            float pitch, yaw;
            if (h > 0.00001f)
            {
                // Angles come from the direction in shape space. A heading of -z gives yaw 0, and
                // +x gives a quarter turn.
                pitch = std::atan2(-dir.y, std::sqrt(h));
                yaw = std::atan2(dir.x, -dir.z);
            }
            else
            {
                // Close to vertical the heading is lost in rounding, so fixed quarter turns are
                // used, negative when pointing up.
                pitch = yaw = dir.y > 0.0f ? -1.57079632679489661923f : 1.57079632679489661923f;
            }
            particles.rotation[0][i] += pitch;
            particles.rotation[1][i] += yaw;
        }
        if (particles.usesAxisOfRotation && assignAxes)
        {
            // The cross product of z with the direction, an axis at right angles to both. It
            // vanishes when the direction runs along z; then y crossed with the offset is used, so
            // an offset of (2, 0, 0) gives (0, 0, -1). If that is too short as well, the axis is
            // +y.
            Vector3f c(-dir.y, dir.x, 0.0f);
            if (Dot(c, c) <= 0.01f)
                c = Vector3f(offset.z, 0.0f, -offset.x);
            const float squared = Dot(c, c);
            c = squared > 0.01f ? c / std::sqrt(squared) : Vector3f(0, 1, 0);
            for (int a = 0; a < 3; ++a)
                particles.axisOfRotation[a][i] = c[a];
        }
    }
}

// Builds the box of start points first, then widens it by the range of directions times the
// travel. travel is also an output: its entries may be replaced by their magnitudes.
void ShapeModule::GetEmissionBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& scale, float travel[2]) const
{
    const float R = radius;
    const float theta = angle / 360.0f * 2.0f * 3.14159265358979323846f;
    const float sinTheta = std::sin(theta), cosTheta = std::cos(theta);
    const float hx = boxX * 0.5f, hy = boxY * 0.5f, hz = boxZ * 0.5f;
    Vector3f lo(0, 0, 0), hi(0, 0, 0);
    switch (type)
    {
        case kShapeSphere: case kShapeSphereSurface: lo = Vector3f(-R, -R, -R); hi = Vector3f(R, R, R); break;
        case kShapeHemisphere: case kShapeHemisphereSurface: lo = Vector3f(-R, -R, 0); hi = Vector3f(R, R, R); break;
        case kShapeConeBase: case kShapeConeBaseRim: lo = Vector3f(-R, -R, -0.0f); hi = Vector3f(R, R, 0); break;
        case kShapeBox: case kShapeBoxSurface: case kShapeBoxEdges: lo = Vector3f(-hx, -hy, -hz); hi = Vector3f(hx, hy, hz); break;
        case kShapeConeVolume: case kShapeConeVolumeRim:
        {
            // Radius 1, length 5 and 25 degrees give a half width of about 3.11 and a height of
            // about 4.53.
            const float wide = R + length * sinTheta;
            lo = Vector3f(-wide, -wide, -0.0f);
            hi = Vector3f(wide, wide, length * cosTheta);
            break;
        }
        case kShapeCircle: case kShapeCircleRim: lo = Vector3f(-R, -R, -0.1f); hi = Vector3f(R, R, 0.1f); break;
        case kShapeLine: lo = Vector3f(-R, -0.1f, -0.1f); hi = Vector3f(R, 0.1f, 0.1f); break;
        case kShapeMesh: case kShapeMeshRenderer: case kShapeSkinnedMeshRenderer:
            // The mesh's bounds as the cache last resolved them.
            lo = meshCache.meshBounds.GetMin();
            hi = meshCache.meshBounds.GetMax();
            break;
        default: break;
    }
    // Scaled before the travel is added, because the travel distances are not subject to the
    // emitter scale.
    lo = Vector3f(lo.x * scale.x, lo.y * scale.y, lo.z * scale.z);
    hi = Vector3f(hi.x * scale.x, hi.y * scale.y, hi.z * scale.z);
    const bool cone = type == kShapeConeBase || type == kShapeConeBaseRim;
    Vector3f dlo(-1, -1, -1), dhi(1, 1, 1);
    if (randomDirectionAmount > 0.0f)
    {
        // The base cone blends its random direction inside the cone, so its narrower range still
        // holds. Other shapes may then leave in any direction, so the sign of the travel no longer
        // matters.
        if (cone)
        {
            dlo = Vector3f(-sinTheta, -sinTheta, 0);
            dhi = Vector3f(sinTheta, sinTheta, 1);
        }
        else
        {
            travel[0] = std::fabs(travel[0]);
            travel[1] = std::fabs(travel[1]);
        }
    }
    else
    {
        switch (type)
        {
            case kShapeHemisphere: case kShapeHemisphereSurface: dlo = Vector3f(-1, -1, 0); break;
            case kShapeConeBase: case kShapeConeBaseRim: case kShapeConeVolume: case kShapeConeVolumeRim:
                dlo = Vector3f(-sinTheta, -sinTheta, 0);
                dhi = Vector3f(sinTheta, sinTheta, 1);
                break;
            case kShapeBox: case kShapeBoxSurface: case kShapeBoxEdges: dlo = Vector3f(0, 0, 0); dhi = Vector3f(0, 0, 1); break;
            case kShapeLine: dlo = Vector3f(0, 0, 0); dhi = Vector3f(0, 1, 0); break;
            default: break;
        }
    }
    const float t0 = travel[0], t1 = travel[1];
    for (int a = 0; a < 3; ++a)
    {
        // Pushes the sides outwards by the greatest travel: a line with travel 0 to 5 has its
        // upper y side moved from 0.1 to 5.1. The least travel is tried with both ends of the
        // direction range, because a negative value reaches the opposite side.
        lo[a] = std::min(lo[a], lo[a] + dlo[a] * t1);
        hi[a] = std::max(hi[a], hi[a] + dhi[a] * t1);
        lo[a] = std::min({lo[a], dlo[a] * t0, dhi[a] * t0});
        hi[a] = std::max({hi[a], dlo[a] * t0, dhi[a] * t0});
    }
    boundsMin = lo;
    boundsMax = hi;
}
