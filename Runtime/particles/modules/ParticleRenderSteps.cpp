// The render-time steps of the colour, size and texture-sheet modules: they
// change the values a frame draws, never the stored particles.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/core/math/OptimizedGradient.h"
#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/modules/ColorBySpeedModule.h"
#include "Runtime/particles/modules/ColorModule.h"
#include "Runtime/particles/modules/SizeBySpeedModule.h"
#include "Runtime/particles/modules/SizeModule.h"
#include "Runtime/particles/modules/UVModule.h"

namespace ParticleRenderSteps
{
// Each key is added to a particle's seed, wrapping as unsigned, to give every property its own
// random value from one stored seed. A pass and its single-particle counterpart must share a key,
// or the same particle would get different values from the two.
constexpr uint32_t kColorKey = 0x591BC05Cu;
constexpr uint32_t kColorBySpeedKey = 0x40EB95E4u;
constexpr uint32_t kSizeKey = 0x8D2C8431u;
constexpr uint32_t kSizeBySpeedKey = 0xF3857F6Fu;
constexpr uint32_t kStartFrameKey = 0x56B3DBB0u;
constexpr uint32_t kFrameOverTimeKey = 0x13740583u;
constexpr uint32_t kRowKey = 0xAF502044u;

// a + floor(((b - a) w + 128) / 256) per channel: always between a and b.
ColorRGBA32 BlendColor(ColorRGBA32 a, ColorRGBA32 b, int32_t w)
{
    // Walks the channels as four consecutive bytes starting at r.
    const uint8_t* from = &a.r;
    const uint8_t* to = &b.r;
    ColorRGBA32 out;
    uint8_t* result = &out.r;
    // The right shift has to round down for negative differences as well: from 200 to 100 at w =
    // 128 gives -12672 >> 8 = -50, so 150. Full weight can stop one short over a wide span: 0 to
    // 255 at w = 255 gives 254.
    for (int c = 0; c < 4; ++c)
        result[c] = uint8_t(int32_t(from[c]) + (((int32_t(to[c]) - int32_t(from[c])) * w + 128) >> 8));
    return out;
}

// trunc(255 f), kept to 0..255 (and 0 for NaN) before it becomes an integer.
int32_t WeightOf(float f)
{
    const float w = 255.0f * f;
    return w > 0.0f ? int32_t(std::min(w, 255.0f)) : 0;
}

// c x g / 255, rounded to nearest: what a drawn frame multiplies by.
ColorRGBA32 MultiplyDrawn(ColorRGBA32 c, ColorRGBA32 g)
{
    const uint8_t* a = &c.r;
    const uint8_t* b = &g.r;
    ColorRGBA32 out;
    uint8_t* result = &out.r;
    for (int k = 0; k < 4; ++k)
    {
        // Divides by 255 without a division. For 255 x 255, p is 65153 and the result 255, so
        // white leaves a colour unchanged.
        const uint32_t p = uint32_t(a[k]) * uint32_t(b[k]) + 128u;
        result[k] = uint8_t((p + (p >> 8)) >> 8);
    }
    return out;
}

// (c x (g + 1)) >> 8: the single-particle rounding.
ColorRGBA32 MultiplySingle(ColorRGBA32 c, ColorRGBA32 g)
{
    const uint8_t* a = &c.r;
    const uint8_t* b = &g.r;
    ColorRGBA32 out;
    uint8_t* result = &out.r;
    // A factor of 255 becomes 256 and leaves c unchanged. The result is rounded down, so it can
    // differ from MultiplyDrawn: 1 x 128 gives 0 here and 1 there.
    for (int k = 0; k < 4; ++k)
        result[k] = uint8_t((uint32_t(a[k]) * (uint32_t(b[k]) + 1u)) >> 8);
    return out;
}

ColorRGBA32 LookupBlend(const OptimizedGradient& table, float x)
{
    const int32_t n = table.count;
    if (n <= 0)
        return ColorRGBA32(255, 255, 255, 255);
    if (n == 1)
        return table.colors[0];
    // Finds the first key after x, stopping at the last one, so that j - 1 and j always bound a
    // segment. With keys at 0, 0.5 and 1, x = 0.75 gives j = 2, a difference of 0.25 and, at an
    // inverse delta of 2, weight 127.
    int32_t j = 1;
    while (j < n - 1 && !(table.times[j] > x))
        ++j;
    // Before the first key the difference clamps to 0 and the first colour results; NaN also
    // becomes 0, because std::max keeps its first argument when the comparison fails.
    const float d = std::min(1.0f, std::max(0.0f, x - table.times[j - 1]));
    // A zero span (two keys at 1) weighs nothing; a clamped difference of 0 neither.
    const int32_t w = d == 0.0f ? 0 : WeightOf(d * table.inverseDeltas[j]);
    return BlendColor(table.colors[j - 1], table.colors[j], w);
}

ColorRGBA32 LookupFixed(const OptimizedGradient& table, float x)
{
    const int32_t n = table.count;
    if (n <= 0)
        return ColorRGBA32(255, 255, 255, 255);
    // A key's colour holds up to but not including its own time: with keys at 0.3 and 1, x = 0.3
    // already reads the second colour. From the last key's time on, the last colour stays.
    for (int32_t j = 0; j < n; ++j)
        if (table.times[j] > x)
            return table.colors[j];
    return table.colors[n - 1];
}

ColorRGBA32 Lookup(const OptimizedGradient& table, const Gradient& gradient, float x)
{
    return gradient.GetMode() == 0 ? LookupBlend(table, x) : LookupFixed(table, x);
}

// The factor of a gradient for a particle at time x with random value r.
struct GradientFactor
{
    // Bakes both tables once, so a pass builds one of these before its loop. It keeps a reference
    // to the gradient, which therefore has to outlive it.
    explicit GradientFactor(const MinMaxGradient& g) : gradient(g) { g.BakeGradients(maxTable, minTable); }

    ColorRGBA32 operator()(float x, float r) const
    {
        switch (gradient.minMaxState)
        {
            case kMinMaxGradientColor:
                return gradient.maxColor;
            case kMinMaxGradientGradient:
                return Lookup(maxTable, gradient.maxGradient, x);
            case kMinMaxGradientTwoColors:
                return BlendColor(gradient.minColor, gradient.maxColor, WeightOf(r));
            case kMinMaxGradientTwoGradients:
                // Both gradients are read at the same x and then mixed by the random value, so a
                // particle keeps its place between them as x changes.
                return BlendColor(Lookup(minTable, gradient.minGradient, x), Lookup(maxTable, gradient.maxGradient, x), WeightOf(r));
            default:
                // Here the random value is the position in the gradient; x plays no part.
                return Lookup(maxTable, gradient.maxGradient, r);
        }
    }

    const MinMaxGradient& gradient;
    OptimizedGradient maxTable;
    OptimizedGradient minTable;
};

float ClampUnit(float x)
{
    // The argument order matters: NaN fails the comparison inside std::max and comes out as 0.
    return std::min(1.0f, std::max(0.0f, x));
}

// |v| from |v|^2 through a reciprocal square root refined twice, 0 at rest.
float BulkSpeed(float s)
{
    // Without this test a particle at rest would compute infinity times 0, which is NaN.
    if (!(s > 0.0f))
        return 0.0f;
    float q = 1.0f / std::sqrt(s);
    q = q * (1.5f - 0.5f * s * q * q);
    q = q * (1.5f - 0.5f * s * q * q);
    return s * q;
}

float SquaredSpeed(const ParticleSystemParticles& p, size_t i)
{
    // The stored and animated velocities are added before squaring, so the by-speed modules
    // respond to the total motion. The root is left to BulkSpeed.
    const float x = p.velocity[0][i] + p.animatedVelocity[0][i];
    const float y = p.velocity[1][i] + p.animatedVelocity[1][i];
    const float z = p.velocity[2][i] + p.animatedVelocity[2][i];
    return x * x + y * y + z * z;
}

float SnapshotSpeed(const ParticleSnapshot& p)
{
    const Vector3f v = p.velocity + p.animatedVelocity;
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float SnapshotAge(const ParticleSnapshot& p)
{
    // Gives the 0 to 1 age that the passes get from agePercent * 0.01: a start lifetime of 5 with
    // 2 remaining gives 0.6. A lifetime that is not above 0 counts as age 0.
    return p.startLifetime > 0.0f ? (p.startLifetime - p.remainingLifetime) / p.startLifetime : 0.0f;
}

// The sizes of count particles times max(0, curve(t_i, r_i)), axis by axis.
template<class TimeOf>
void ScaleSizes(const MinMaxCurve* const curves[3], const ParticleSystemParticles& p, float* const sizes[3], size_t count, uint32_t key, TimeOf timeOf)
{
    // Without 3D size only the first array is scaled; the other two are left as they were.
    const int axes = p.uses3DSize ? 3 : 1;
    for (int a = 0; a < axes; ++a)
    {
        const MinMaxCurve& curve = *curves[a];
        float* out = sizes[a];
        if (out == nullptr)
            continue;
        if (curve.minMaxState == kMinMaxCurveConstant)
        {
            // A constant needs neither time nor random value, so one factor serves the whole
            // array. A negative factor becomes 0, so that sizes can't change sign.
            const float m = std::max(curve.scalar, 0.0f);
            for (size_t i = 0; i < count; ++i)
                out[i] *= m;
            continue;
        }
        // Seed and key are the same for each axis, so the axes share one random value and blend
        // between their curves in step.
        for (size_t i = 0; i < count; ++i)
            out[i] *= std::max(curve.Evaluate(timeOf(i), RandomFromSeed(p.randomSeed.data()[i] + key)), 0.0f);
    }
}

void ScaleSingle(const MinMaxCurve* const curves[3], bool axes3D, float size[3], float t, float r)
{
    const int axes = axes3D ? 3 : 1;
    for (int a = 0; a < axes; ++a)
        size[a] *= std::max(curves[a]->Evaluate(t, r), 0.0f);
}

float Fraction(float x)
{
    // Floor rather than truncation, so negative values wrap upward: -0.25 gives 0.75.
    return x - std::floor(x);
}
} // namespace ParticleRenderSteps

using namespace ParticleRenderSteps;

void ColorModule::Update(const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t count) const
{
    const GradientFactor factor(gradient);
    const float* age = particles.agePercent.data();
    const uint32_t* seed = particles.randomSeed.data();
    for (size_t i = 0; i < count; ++i)
        colors[i] = MultiplyDrawn(colors[i], factor(age[i] * 0.01f, RandomFromSeed(seed[i] + kColorKey)));
}

ColorRGBA32 ColorModule::UpdateSingle(const ParticleSnapshot& particle, ColorRGBA32& color) const
{
    // One particle reads the gradient itself, not the table the passes bake.
    const ColorRGBA32 g = gradient.Evaluate(SnapshotAge(particle), RandomFromSeed(particle.randomSeed + kColorKey));
    // The caller's colour is multiplied in place, while the returned value is the gradient's
    // factor alone.
    color = MultiplySingle(color, g);
    return g;
}

void ColorBySpeedModule::Update(const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t count) const
{
    const GradientFactor factor(gradient);
    const auto [scale, offset] = SpeedRangeToScaleOffset(range);
    const uint32_t* seed = particles.randomSeed.data();
    for (size_t i = 0; i < count; ++i)
    {
        // The clamp makes a speed that maps outside 0 to 1 read an end of the gradient instead of
        // a position beyond it.
        const float x = ClampUnit(offset + scale * BulkSpeed(SquaredSpeed(particles, i)));
        colors[i] = MultiplyDrawn(colors[i], factor(x, RandomFromSeed(seed[i] + kColorBySpeedKey)));
    }
}

ColorRGBA32 ColorBySpeedModule::UpdateSingle(const ParticleSnapshot& particle, ColorRGBA32& color) const
{
    const auto [scale, offset] = SpeedRangeToScaleOffset(range);
    const ColorRGBA32 g = gradient.Evaluate(ClampUnit(offset + scale * SnapshotSpeed(particle)), RandomFromSeed(particle.randomSeed + kColorBySpeedKey));
    color = MultiplySingle(color, g);
    return g;
}

void SizeModule::Update(const ParticleSystemParticles& particles, float* sizeX, float* sizeY, float* sizeZ, size_t count) const
{
    // Without separateAxes one curve stands in for all three axes, so particles with 3D size keep
    // their proportions.
    const MinMaxCurve* curves[3] = {&curve, separateAxes ? &y : &curve, separateAxes ? &z : &curve};
    float* sizes[3] = {sizeX, sizeY, sizeZ};
    const float* age = particles.agePercent.data();
    ScaleSizes(curves, particles, sizes, count, kSizeKey, [age](size_t i) { return age[i] * 0.01f; });
}

void SizeModule::UpdateSingle(const ParticleSnapshot& particle, bool axes3D, float size[3]) const
{
    const MinMaxCurve* curves[3] = {&curve, separateAxes ? &y : &curve, separateAxes ? &z : &curve};
    ScaleSingle(curves, axes3D, size, SnapshotAge(particle), RandomFromSeed(particle.randomSeed + kSizeKey));
}

void SizeBySpeedModule::Update(const ParticleSystemParticles& particles, float* sizeX, float* sizeY, float* sizeZ, size_t count) const
{
    const MinMaxCurve* curves[3] = {&curve, separateAxes ? &y : &curve, separateAxes ? &z : &curve};
    float* sizes[3] = {sizeX, sizeY, sizeZ};
    // Plain variables instead of a structured binding, which a lambda can't capture before C++20.
    const std::pair<float, float> mapping = SpeedRangeToScaleOffset(range);
    const float scale = mapping.first, offset = mapping.second;
    ScaleSizes(curves, particles, sizes, count, kSizeBySpeedKey,
               [&particles, scale, offset](size_t i) { return ClampUnit(offset + scale * BulkSpeed(SquaredSpeed(particles, i))); });
}

void SizeBySpeedModule::UpdateSingle(const ParticleSnapshot& particle, bool axes3D, float size[3]) const
{
    const MinMaxCurve* curves[3] = {&curve, separateAxes ? &y : &curve, separateAxes ? &z : &curve};
    const auto [scale, offset] = SpeedRangeToScaleOffset(range);
    ScaleSingle(curves, axes3D, size, ClampUnit(offset + scale * SnapshotSpeed(particle)), RandomFromSeed(particle.randomSeed + kSizeBySpeedKey));
}

void UVModule::Evaluate(const ParticleSystemParticles& particles, float* frames, size_t count) const
{
    const float* age = particles.agePercent.data();
    const uint32_t* seed = particles.randomSeed.data();
    // The height of one row as a fraction of the sheet: 4 x 2 tiles give 4 * 0.125 = 0.5. Both
    // tile counts have to be above 0.
    const float h = float(tilesX) * (1.0f / (float(tilesX) * float(tilesY)));
    const float fixedRow = std::floor(float(tilesY) * (float(rowIndex) * h)) * h;
    // Not simply h: adding and subtracting the row start keeps the rounding of the row's upper
    // edge, as the random-row case does too.
    const float fixedHeight = (h + fixedRow) - fixedRow;
    for (size_t i = 0; i < count; ++i)
    {
        // Read at time 0 throughout, so the start frame doesn't move as the particle ages.
        const float s = startFrame.Evaluate(0.0f, RandomFromSeed(seed[i] + kStartFrameKey));
        const float f = frameOverTime.Evaluate(age[i] * 0.01f, RandomFromSeed(seed[i] + kFrameOverTimeKey));
        // Wraps so that the animation repeats: a start of 0.25 plus 3 cycles at 0.5 is 1.75, which
        // gives 0.75. A whole number wraps to 0.
        const float c = Fraction(s + cycles * f);
        if (animationType == 0)
            frames[i] = c;
        else if (randomRow)
        {
            // The row depends only on the seed, so a particle stays in it while c moves along it.
            // With 4 rows and a random value of 0.6, floor(2.4) * 0.25 puts the row start at 0.5,
            // and c = 0.5 gives 0.625.
            const float r0 = std::floor(float(tilesY) * RandomFromSeed(seed[i] + kRowKey)) * h;
            frames[i] = r0 + c * ((r0 + h) - r0);
        }
        else
            frames[i] = fixedRow + fixedHeight * c;
    }
}
