// Colour ramps: keys sorted by time, opaque alpha by default, evaluation
// between the nearest keys with truncated channels and rounded alpha, the
// key text that names equal ramps alike, averages, copies and hex colours.
#include <cmath>

#include <gtest/gtest.h>

#include "Libraries/VectorGraphics/SVGGradient.h"
#include "Platform/Trevix/String.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"

using NorvaEngine::Color32;
using VectorGraphics::SVGGradient;

namespace
{
// Channels are widened to int because gtest prints bytes as characters, which would make a failure
// hard to read.
void ExpectColor(Color32 actual, int r, int g, int b, int a)
{
    EXPECT_EQ(int(actual.r), r);
    EXPECT_EQ(int(actual.g), g);
    EXPECT_EQ(int(actual.b), b);
    EXPECT_EQ(int(actual.a), a);
}
} // namespace

TEST(SVGGradient, KeysComeOutSortedAndAnEmptyAlphaListBecomesOpaqueAtBothEnds)
{
    // The keys go in with the later one first, so the order read back comes from sorting.
    SVGGradient* gradient = MakeGradient({{{0, 0, 255, 255}, 1.0f}, {{255, 0, 0, 255}, 0.0f}}, {});
    ASSERT_EQ(gradient->colorKeys->Length(), 2);
    EXPECT_EQ(gradient->colorKeys->Data()[0].time, 0.0f);
    EXPECT_EQ(int(gradient->colorKeys->Data()[0].color.r), 255);
    ASSERT_EQ(gradient->alphaKeys->Length(), 2);
    EXPECT_EQ(gradient->alphaKeys->Data()[0].time, 0.0f);
    EXPECT_EQ(gradient->alphaKeys->Data()[1].time, 1.0f);
    EXPECT_EQ(gradient->alphaKeys->Data()[1].alpha, 1.0f);
    EXPECT_TRUE(gradient->IsValid());
}

TEST(SVGGradient, EvaluatesBetweenTheNearestKeys)
{
    SVGGradient* blackToWhite = MakeGradient({{{0, 0, 0, 255}, 0.0f}, {{255, 255, 255, 255}, 1.0f}}, {});
    // 255 * 0.5 = 127.5 is cut to 127. Times outside 0 to 1 give the colour of the nearer end.
    ExpectColor(blackToWhite->Evaluate(0.5f), 127, 127, 127, 255);
    ExpectColor(blackToWhite->Evaluate(3.0f), 255, 255, 255, 255);
    ExpectColor(blackToWhite->Evaluate(-1.0f), 0, 0, 0, 255);

    // Keys at 0, 0.5 and 1: each quarter lies between its own pair.
    SVGGradient* three = MakeGradient({{{0, 0, 0, 255}, 0.0f}, {{200, 0, 0, 255}, 0.5f}, {{200, 100, 0, 255}, 1.0f}}, {});
    // 0.25 is halfway from 0 to 0.5, so red is 200 * 0.5 = 100; 0.75 is halfway through the second
    // pair, so green is 50.
    ExpectColor(three->Evaluate(0.25f), 100, 0, 0, 255);
    ExpectColor(three->Evaluate(0.75f), 200, 50, 0, 255);
    ExpectColor(three->Evaluate(0.5f), 200, 0, 0, 255);

    // A lone colour key holds for every time, while alpha still falls from 1 at the start to 0 at
    // the end.
    SVGGradient* single = MakeGradient({{{10, 20, 30, 255}, 0.3f}}, {{1.0f, 0.0f}, {0.0f, 1.0f}});
    ExpectColor(single->Evaluate(1.0f), 10, 20, 30, 0);
    // 127.5 rounds to the even 128.
    ExpectColor(single->Evaluate(0.5f), 10, 20, 30, 128);
    // A time that is not a number gives the alpha of the ramp's start.
    EXPECT_EQ(int(single->Evaluate(std::nanf("")).a), 255);
}

TEST(SVGGradient, RampsWithTheSameKeysShareTheirKeyText)
{
    SVGGradient* a = MakeGradient({{{255, 0, 16, 255}, 0.0f}, {{0, 0, 0, 255}, 0.5f}}, {{0.5f, 0.0f}});
    // A shift of 0.00001 in a key's time is lost in the key text, so both ramps count as equal.
    // One step of blue, or an alpha key of 0.25 for 0.5, still tells ramps apart.
    SVGGradient* b = MakeGradient({{{255, 0, 16, 255}, 0.0f}, {{0, 0, 0, 255}, 0.5f + 1e-5f}}, {{0.5f, 0.0f}});
    SVGGradient* c = MakeGradient({{{255, 0, 17, 255}, 0.0f}, {{0, 0, 0, 255}, 0.5f}}, {{0.5f, 0.0f}});
    SVGGradient* d = MakeGradient({{{255, 0, 16, 255}, 0.0f}, {{0, 0, 0, 255}, 0.5f}}, {{0.25f, 0.0f}});
    EXPECT_TRUE(a->key->Equals(b->key));
    EXPECT_FALSE(a->key->Equals(c->key));
    EXPECT_FALSE(a->key->Equals(d->key));
}

TEST(SVGGradient, AveragesClonesAndHexColours)
{
    SVGGradient* gradient = MakeGradient({{{0, 0, 0, 255}, 0.0f}, {{255, 255, 255, 255}, 1.0f}}, {});
    ExpectColor(gradient->AverageColor(3), 127, 127, 127, 255);
    // No samples give transparent black instead of a division by zero; a single one gives the
    // ramp's starting colour.
    ExpectColor(gradient->AverageColor(0), 0, 0, 0, 0);
    ExpectColor(gradient->AverageColor(1), 0, 0, 0, 255);

    gradient->atlasIndex = 7;
    gradient->useCount = 3;
    // The key arrays are copied, but the atlas index and the use count come along unchanged.
    SVGGradient* copy = gradient->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->colorKeys, gradient->colorKeys);
    EXPECT_EQ(copy->atlasIndex, 7);
    EXPECT_EQ(copy->useCount, 3);
    EXPECT_TRUE(copy->key->Equals(gradient->key));
    // Without alpha keys the ramp is invalid, and Clone answers null instead of raising.
    gradient->alphaKeys = nullptr;
    EXPECT_EQ(gradient->Clone(), nullptr);
    EXPECT_FALSE(gradient->IsValid());

    // Alpha is left out of the text, so the 7 is lost and reading it back gives full opacity.
    EXPECT_EQ(SVGGradient::ColorToHex({255, 0, 16, 7})->ToUtf8(), "FF0010");
    const NorvaEngine::Color back = SVGGradient::HexToColor(trx::String::FromUtf8("FF0010"));
    EXPECT_EQ(back.r, 1.0f);
    EXPECT_EQ(back.g, 0.0f);
    EXPECT_FLOAT_EQ(back.b, 16.0f / 255.0f);
    EXPECT_EQ(back.a, 1.0f);
    // The red pair is a space and an f, read as 15; characters that are not hex digits raise
    // nothing. Too short a text does raise, as the blue pair lies past its end.
    EXPECT_EQ(SVGGradient::HexToColor(trx::String::FromUtf8(" fzz10")).r, 15.0f / 255.0f);
    EXPECT_EQ(RaisedBy([] { SVGGradient::HexToColor(trx::String::FromUtf8("FF00")); }).className, "System.ArgumentOutOfRangeException");
}
