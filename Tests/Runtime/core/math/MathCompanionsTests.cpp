/*
 * Checks how a seed is expanded into generator state and which coefficients lights add to a
 * spherical harmonics set. Expected seed words are written in closed form, and the four-lane
 * generator is then held to the scalar one. The light tests build up separate sets first and then
 * sum them, so the totals at the end depend on the earlier values.
 */
#include <cmath>
#include <gtest/gtest.h>
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Rand.h"
#include "Runtime/core/math/SphericalHarmonicsL2.h"
#include "Runtime/core/math/Vector3.h"

TEST(Rand, SeedingSpreadsTheSeedOverFourWords)
{
    const Rand zero(0);
    EXPECT_EQ(0u, zero.x);
    EXPECT_EQ(1u, zero.y);
    EXPECT_EQ(1812433254u, zero.z);
    EXPECT_EQ(1900727103u, zero.w);

    // Each word is the previous one times 1812433253 plus 1, modulo 2^32, expanded here in terms
    // of s; 0xFFFFFFFF exercises the wraparound.
    for (uint32_t s : {1u, 12345u, 0xFFFFFFFFu})
    {
        Rand r;
        r.SetSeed(s);
        EXPECT_EQ(s, r.x);
        EXPECT_EQ(s * 1812433253u + 1u, r.y);
        EXPECT_EQ(s * 88293849u + 1812433254u, r.z);
        EXPECT_EQ(s * 1790253981u + 1900727103u, r.w);
    }
}

TEST(Rand, Rand4SeedsLanesComponentMajor)
{
    Rand4 r;
    r.SetSeed(100);
    for (uint32_t lane = 0; lane < 4; ++lane)
    {
        // Lane seeds lie 367 apart: 100, 467, 834 and 1201.
        const Rand expected(100 + 367 * lane);
        EXPECT_EQ(expected.x, r.x[lane]);
        EXPECT_EQ(expected.y, r.y[lane]);
        EXPECT_EQ(expected.z, r.z[lane]);
        EXPECT_EQ(expected.w, r.w[lane]);
    }
    EXPECT_EQ(&GetScriptingRand(), &GetScriptingRand());
}

TEST(SphericalHarmonicsL2, DirectionalLightAndAmbient)
{
    SphericalHarmonicsL2 sh;
    sh.Clear();
    sh.AddDirectionalLight(Vector3f(0, 0, 1), ColorRGBAf(1, 0, 0.5f));
    // Along z only the z-symmetric bands are non-zero.
    EXPECT_NEAR(4.0f / 17.0f, sh.GetCoefficient(0, 0), 1e-6f);
    EXPECT_NEAR(8.0f / 17.0f, sh.GetCoefficient(0, 2), 1e-6f);
    EXPECT_NEAR(2.5f / 17.0f, sh.GetCoefficient(0, 6), 1e-6f);
    for (int i : {1, 3, 4, 5, 7, 8})
        EXPECT_EQ(0.0f, std::fabs(sh.GetCoefficient(0, i)));
    // The light has no green, and its blue is half its red.
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(0.0f, sh.GetCoefficient(1, i));
        EXPECT_NEAR(sh.GetCoefficient(0, i) * 0.5f, sh.GetCoefficient(2, i), 1e-7f);
    }

    SphericalHarmonicsL2 sideways;
    sideways.Clear();
    sideways.AddDirectionalLight(Vector3f(0, 1, 0), ColorRGBAf(1, 1, 1));
    EXPECT_NEAR(8.0f / 17.0f, sideways.GetCoefficient(1, 1), 1e-6f);
    EXPECT_NEAR(-3.75f / 17.0f, sideways.GetCoefficient(1, 8), 1e-6f);

    SphericalHarmonicsL2 total;
    total.Clear();
    total.AddAmbient(ColorRGBAf(0.25f, 0.5f, 1.0f, 0.0f));
    EXPECT_EQ(0.25f, total.GetCoefficient(0, 0));
    EXPECT_EQ(0.5f, total.GetCoefficient(1, 0));
    EXPECT_EQ(1.0f, total.GetCoefficient(2, 0));
    total.Add(sh);
    total.AddWeighted(sideways, 2.0f);
    // Ambient gives 0.25, sh adds 4/17, and sideways adds 4/17 twice because of its weight.
    EXPECT_NEAR(0.25f + 4.0f / 17.0f + 8.0f / 17.0f, total.GetCoefficient(0, 0), 1e-6f);
    EXPECT_NEAR(16.0f / 17.0f, total.GetCoefficient(1, 1), 1e-6f);
}
