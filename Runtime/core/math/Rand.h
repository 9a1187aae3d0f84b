#pragma once
#include <cstdint>

// State of a xorshift128 generator.
struct Rand
{
    uint32_t x, y, z, w;

    explicit constexpr Rand(uint32_t seed = 0) : x(0), y(0), z(0), w(0) { SetSeed(seed); }

    // Spreads a 32-bit seed over the four words with the Knuth multiplier, so
    // nearby seeds don't give nearby streams.
    constexpr void SetSeed(uint32_t seed)
    {
        const uint32_t kMultiplier = 1812433253u;
        x = seed;
        y = x * kMultiplier + 1u;
        z = y * kMultiplier + 1u;
        w = z * kMultiplier + 1u;
    }
};

// Four generator states for four SIMD lanes, component-major.
struct Rand4
{
    uint32_t x[4], y[4], z[4], w[4];

    explicit constexpr Rand4(uint32_t seed = 0) : x{}, y{}, z{}, w{} { SetSeed(seed); }

    // Lane i gets the stream of seed + 367 i.
    constexpr void SetSeed(uint32_t seed)
    {
        for (uint32_t lane = 0; lane < 4; ++lane)
        {
            const Rand r(seed + 367u * lane);
            x[lane] = r.x;
            y[lane] = r.y;
            z[lane] = r.z;
            w[lane] = r.w;
        }
    }
};

// The one state behind the script API's random functions; seeded from the
// wall clock at start-up.
Rand& GetScriptingRand();
