// The document model's affine matrix and the viewBox alignment.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "Libraries/VectorGraphics/SVGViewBoxFit.h"
#include "Libraries/VectorGraphics/SVGException.h"
#include "Libraries/VectorGraphics/SVGMatrix.h"
#include "Tests/common/LogCapture.h"

using namespace VectorGraphics;

namespace
{
// Compares both components within 1e-5, since rotations and skews go through trigonometry and
// rarely land on exact values.
void ExpectMatrixPoint(NorvaEngine::Vector2 p, float x, float y)
{
    EXPECT_NEAR(p.x, x, 1e-5f);
    EXPECT_NEAR(p.y, y, 1e-5f);
}

TEST(SVGMatrix, ComposesRightToLeft)
{
    // The last call in the chain acts first on a point: (1, 0) is rotated by 90 degrees to (0, 1),
    // then moved by 10 to (10, 1). Read the other way round it would give (0, 11).
    const SVGMatrix m = SVGMatrix::Identity().Translate(10, 0).Rotate(90);
    ExpectMatrixPoint(m.TransformPoint(1, 0), 10, 1);
    ExpectMatrixPoint(SVGMatrix().SkewX(45).TransformPoint(0, 1), 1, 1);
    ExpectMatrixPoint(SVGMatrix().SkewY(45).TransformPoint(1, 0), 1, 1);
    // The same order with a scale: (0, 0) is first moved to (1, 1), then scaled to (2, 3).
    ExpectMatrixPoint(SVGMatrix().ScaleNonUniform(2, 3).Translate(1, 1).TransformPoint(0, 0), 2, 3);
    // Multiply puts its argument on the right, so (1, 1) is scaled to (2, 2) before it is moved to
    // (7, 2). TransformVector leaves the translation out and stays at (2, 2).
    const SVGMatrix product = SVGMatrix().Translate(5, 0).Multiply(SVGMatrix().Scale(2));
    ExpectMatrixPoint(product.TransformPoint(1, 1), 7, 2);
    ExpectMatrixPoint(product.TransformVector(1, 1), 2, 2);
    EXPECT_EQ(product.TransformPoint3(1, 1).z, 0.0f);
    EXPECT_NEAR(SVGMatrix().Rotation(), 0.0f, 1e-5f);
    EXPECT_NEAR(SVGMatrix().Rotate(30).RotationOfXAxis(), 30.0f, 1e-4f);
    // The factors are lengths along the axes, so they survive the quarter turn, which moves both
    // 3s off the matrix diagonal.
    ExpectMatrixPoint(SVGMatrix().Scale(3).Rotate(90).ScaleFactors(), 3, 3);
    SVGMatrix changed = m;
    changed.SetIdentity();
    ExpectMatrixPoint(changed.TransformPoint(4, 5), 4, 5);
}

TEST(SVGMatrix, InvertsOrRefuses)
{
    // Halves are exact in binary floating point, so these entries are compared without a
    // tolerance.
    const SVGMatrix inverse = SVGMatrix().Scale(2).Inverse();
    EXPECT_EQ(inverse.a, 0.5f);
    EXPECT_EQ(inverse.d, 0.5f);
    EXPECT_EQ(inverse.b, 0.0f);
    // The determinant is 2 * 3 - 1 * (-1) = 7, so the inverse has fractions that round, and the
    // round trip is compared with a tolerance.
    const SVGMatrix general(2, 1, -1, 3, 4, 5);
    const SVGMatrix back = general.Inverse();
    ExpectMatrixPoint(back.TransformPoint(general.TransformPoint(7, -2).x, general.TransformPoint(7, -2).y), 7, -2);
    // A singular matrix raises the package's error, code 2.
    try
    {
        (void)SVGMatrix(0, 0, 0, 0, 1, 1).Inverse();
        // Without this line an inversion that returned normally would let the test pass.
        ADD_FAILURE() << "a singular matrix was inverted";
    }
    catch (const SVGException& error)
    {
        EXPECT_EQ(error.get_code(), SVGException::kPackageError);
        EXPECT_NE(std::string(error.what()).find("cannot be inverted"), std::string::npos);
    }
}

TEST(SVGMatrix, ConvertsToEngineMatrixAndText)
{
    // Each pair of values shares a first index: a and b go to m00 and m01, c and d to m10 and m11,
    // and the translation to m20 and m21. The diagonal entries m22 and m33 stay 1.
    const NorvaEngine::Matrix4x4 m = SVGMatrix(1, 2, 3, 4, 5, 6).ToMatrix4x4();
    EXPECT_EQ(m.m00, 1.0f);
    EXPECT_EQ(m.m01, 2.0f);
    EXPECT_EQ(m.m10, 3.0f);
    EXPECT_EQ(m.m11, 4.0f);
    EXPECT_EQ(m.m20, 5.0f);
    EXPECT_EQ(m.m21, 6.0f);
    EXPECT_EQ(m.m22, 1.0f);
    EXPECT_EQ(m.m33, 1.0f);
    EXPECT_EQ(m.m02, 0.0f);
    // Copied into a string because a later setlocale call may overwrite the buffer this one
    // returns.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // German writes a decimal comma, which must not reach the text. Where the locale is not
    // installed, setlocale changes nothing and the check below still holds.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const std::string text = SVGMatrix(1.5f, 0, 0, 1, 0, 0).ToText();
    // The locale belongs to the whole process, so it is put back before the result is judged.
    std::setlocale(LC_NUMERIC, previous.c_str());
    // Searching backwards from position 0 is a prefix test; whatever follows the closing bracket
    // is left open.
    EXPECT_EQ(text.rfind("(a 1.5, b 0, c 0, d 1, e 0, f 0)", 0), 0u) << text;
}

TEST(SVGAspectRatio, ParsesWords)
{
    // Both parsers get the same word list and each picks out its own word; an empty list gives the
    // defaults xMidYMid and meet.
    EXPECT_EQ(SVGAspectRatio::ParseAlign(std::vector<std::u16string>{u"none", u"slice"}), SVGAlign::none);
    EXPECT_EQ(SVGAspectRatio::ParseMeetOrSlice(std::vector<std::u16string>{u"none", u"slice"}), SVGMeetOrSlice::slice);
    EXPECT_EQ(SVGAspectRatio::ParseAlign(std::vector<std::u16string>{}), SVGAlign::xMidYMid);
    EXPECT_EQ(SVGAspectRatio::ParseMeetOrSlice(std::vector<std::u16string>{}), SVGMeetOrSlice::meet);
    // Empty and unknown words are passed over until one names an alignment.
    EXPECT_EQ(SVGAspectRatio::ParseAlign(std::vector<std::u16string>{u"", u"bogus", u"xMaxYMin"}), SVGAlign::xMaxYMin);
    EXPECT_EQ(SVGAspectRatio::ParseAlign(u"XMINYMAX"), SVGAlign::xMinYMax);
    EXPECT_EQ(SVGAspectRatio::ParseAlign(u""), SVGAlign::xMidYMid);
    EXPECT_EQ(SVGAspectRatio::ParseMeetOrSlice(u"Slice"), SVGMeetOrSlice::slice);
    EXPECT_EQ(SVGAspectRatio::ParseMeetOrSlice(u"other"), SVGMeetOrSlice::meet);
    // Values outside the enum give an empty text for the alignment, but the word "meet" for an
    // unknown mode.
    EXPECT_TRUE(SVGAspectRatio::AlignText(SVGAlign(10)).empty());
    EXPECT_TRUE(SVGAspectRatio::AlignText(SVGAlign(-1)).empty());
    EXPECT_EQ(SVGAspectRatio::ParseAlign(SVGAspectRatio::AlignText(SVGAlign::xMaxYMax)), SVGAlign::xMaxYMax);
    EXPECT_EQ(SVGAspectRatio::MeetOrSliceText(SVGMeetOrSlice(7)), u"meet");
}

struct FitCase
{
    SVGAlign align;
    SVGMeetOrSlice meetOrSlice;
    NorvaEngine::Rect viewport, viewBox, expected;
};

TEST(SVGAspectRatio, FitsViewBoxes)
{
    // With a 200 by 100 viewport and a 50 by 50 viewBox the axis scales are 4 and 2. Meet takes 2:
    // the result is 100 by 100 and the spare 100 in width puts x at 0, 50 or 100. Slice takes 4:
    // 200 by 200, with y at 0, -50 or -100. With none, or an unknown mode, the size is the
    // viewport's and the origin is viewport minus viewBox, as in 10 - 5 = 5.
    const FitCase cases[] = {
        {SVGAlign::xMidYMid, SVGMeetOrSlice::meet, {0, 0, 200, 100}, {0, 0, 50, 50}, {50, 0, 100, 100}},
        {SVGAlign::xMidYMid, SVGMeetOrSlice::slice, {0, 0, 200, 100}, {0, 0, 50, 50}, {0, -50, 200, 200}},
        {SVGAlign::none, SVGMeetOrSlice::meet, {10, 10, 100, 100}, {5, 5, 100, 100}, {5, 5, 100, 100}},
        {SVGAlign::xMaxYMax, SVGMeetOrSlice::meet, {0, 0, 200, 100}, {0, 0, 50, 50}, {100, 0, 100, 100}},
        {SVGAlign::xMinYMin, SVGMeetOrSlice::slice, {0, 0, 200, 100}, {0, 0, 50, 50}, {0, 0, 200, 200}},
        {SVGAlign::xMidYMax, SVGMeetOrSlice::slice, {0, 0, 200, 100}, {0, 0, 50, 50}, {0, -100, 200, 200}},
        {SVGAlign::xMidYMid, SVGMeetOrSlice(5), {0, 0, 200, 100}, {1, 2, 50, 50}, {-1, -2, 200, 100}},
    };
    for (const FitCase& c : cases)
    {
        const NorvaEngine::Rect r = SVGAspectRatio::FitViewBox(c.align, c.meetOrSlice, c.viewport, c.viewBox);
        EXPECT_FLOAT_EQ(r.x, c.expected.x) << int(c.align);
        EXPECT_FLOAT_EQ(r.y, c.expected.y) << int(c.align);
        EXPECT_FLOAT_EQ(r.width, c.expected.width) << int(c.align);
        EXPECT_FLOAT_EQ(r.height, c.expected.height) << int(c.align);
    }
    // A viewBox of zero width makes the x scale 10 / 0. No error is raised, so callers get a
    // position that is not finite.
    const NorvaEngine::Rect degenerate = SVGAspectRatio::FitViewBox(SVGAlign::xMidYMid, SVGMeetOrSlice::slice, {0, 0, 10, 10}, {0, 0, 0, 10});
    EXPECT_FALSE(std::isfinite(degenerate.x));
}
} // namespace
