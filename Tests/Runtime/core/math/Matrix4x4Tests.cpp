/*
 * Checks the 4x4 float matrix: inversion, projections, products, scale classification, basis
 * setters and strided transforms. File-local helpers build inputs by value, so a test can keep its
 * operands const and compare results with them later. Several tests compute a result into separate
 * storage, repeat the call in place and compare with tolerance zero, so an aliased call may not
 * even round differently. Outputs are often prefilled with a nonzero value, which exposes elements
 * that a call leaves unwritten.
 */
#include <cmath>
#include <gtest/gtest.h>
#include "Runtime/core/math/Matrix4x4.h"
#include "Tests/Runtime/core/math/MathTestUtility.h"

namespace
{
// Takes degrees for readable test values and converts them, since EulerToQuaternion works in
// radians: 180 becomes about 3.14159.
Matrix4x4f MakeTRS(const Vector3f& t, const Vector3f& eulerDegrees, const Vector3f& s)
{
    const float k = 3.14159274f / 180.0f;
    Matrix4x4f m;
    m.SetTRS(t, EulerToQuaternion(eulerDegrees * k, kOrderZXY), s);
    return m;
}

// Copies a first because *= overwrites its left operand. The result applies b to a point before a.
Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r = a;
    r *= b;
    return r;
}

// Gives outputs a known nonzero start, so stale elements cannot pass for the zeros or ones a test
// expects.
Matrix4x4f Filled(float value)
{
    Matrix4x4f m;
    for (float& v : m.m_Data)
        v = value;
    return m;
}
}

TEST(Matrix4x4, IdentityConstantIsReadyAndMatchesSetIdentity)
{
    Matrix4x4f m = Filled(7.0f);
    m.SetIdentity();
    // In a 16-element array the indices divisible by 5 are 0, 5, 10 and 15, the diagonal in
    // row-major and column-major storage alike.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, Matrix4x4f::identity.m_Data[i]);
    // m started as all sevens, so with zero tolerance SetIdentity has to write all 16 elements.
    EXPECT_TRUE(CompareApproximately(Matrix4x4f::identity, m, 0.0f));
}

TEST(Matrix4x4, InvertFullOfSingularMatricesGivesFalseAndZeros)
{
    Matrix4x4f zeroColumn = MakeTRS(Vector3f(1, 2, 3), Vector3f(10, 20, 30), Vector3f(1, 1, 1));
    // Clearing the whole second column, last row included, leaves no pivot to find there,
    // whichever rows are exchanged. Get returns a reference, which lets the assignments chain.
    zeroColumn.Get(0, 1) = zeroColumn.Get(1, 1) = zeroColumn.Get(2, 1) = zeroColumn.Get(3, 1) = 0.0f;
    // With every element equal, subtracting the first row from the others gives exact zeros, so
    // rounding cannot hide the singularity.
    Matrix4x4f equalRows = Filled(2.0f);
    Matrix4x4f zeroScale;
    zeroScale.SetScale(Vector3f(1, 0, 1));
    const Matrix4x4f cases[] = {zeroColumn, equalRows, zeroScale, Filled(0.0f)};
    for (const Matrix4x4f& m : cases)
    {
        // The fives must all be gone afterwards: failure clears the output instead of leaving the
        // caller's old matrix in it.
        Matrix4x4f out = Filled(5.0f);
        EXPECT_FALSE(Matrix4x4f::Invert_Full(m, out));
        for (float v : out.m_Data)
            EXPECT_EQ(0.0f, v);

        // With input and output the same object, failure still has to end in zeros, not in a
        // half-eliminated copy of the input.
        Matrix4x4f inPlace = m;
        EXPECT_FALSE(Matrix4x4f::Invert_Full(inPlace, inPlace));
        for (float v : inPlace.m_Data)
            EXPECT_EQ(0.0f, v);
    }
}

TEST(Matrix4x4, InvertFullHasNoToleranceForTinyPivots)
{
    Matrix4x4f m;
    // The determinant is 1e-20, yet both it and the inverse element 1e20 are ordinary float
    // values. A cutoff on small pivots would turn this into a failure.
    m.SetScale(Vector3f(1e-20f, 1.0f, 1.0f));
    Matrix4x4f out;
    ASSERT_TRUE(Matrix4x4f::Invert_Full(m, out));
    EXPECT_FLOAT_EQ(1e20f, out.Get(0, 0));
    EXPECT_FLOAT_EQ(1.0f, out.Get(3, 3));
}

TEST(Matrix4x4, InvertFullGivesTheInverseWhenRowsMustBeSwapped)
{
    // A zero on the diagonal and a pivot that lives in the last row force
    // every row exchange path.
    const Matrix4x4f m(0.0f, 2.0f, 0.0f, 1.0f,
                       0.0f, 0.0f, 3.0f, 0.0f,
                       1.0f, 0.0f, 0.0f, 4.0f,
                       5.0f, 1.0f, 0.0f, 0.0f);
    // The setter is called on a temporary, and its result is copied in the same statement, before
    // that temporary is destroyed.
    const Matrix4x4f projection = Matrix4x4f().SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    const Matrix4x4f trs = MakeTRS(Vector3f(5, -2, 8), Vector3f(30, 45, 60), Vector3f(2, 0.5f, 3));
    for (const Matrix4x4f& input : {m, projection, trs})
    {
        Matrix4x4f inverse;
        ASSERT_TRUE(Matrix4x4f::Invert_Full(input, inverse));
        // Both products are checked because rounding errors enter them differently, so one may
        // stay within 1e-4 while the other drifts.
        ExpectMatrixNear(Matrix4x4f::identity, Multiply(input, inverse), 1e-4f);
        ExpectMatrixNear(Matrix4x4f::identity, Multiply(inverse, input), 1e-4f);

        Matrix4x4f inPlace = input;
        ASSERT_TRUE(Matrix4x4f::Invert_Full(inPlace, inPlace));
        EXPECT_TRUE(CompareApproximately(inverse, inPlace, 0.0f));
    }
}

TEST(Matrix4x4, InvertAffineFailsOnlyBelowTheDeterminantThreshold)
{
    struct Case { float scale; bool ok; };
    // The determinant of a uniform scale is its cube: 1e-5 gives 1e-15, which must be rejected,
    // and 1e-3 gives 1e-9, which must pass. The threshold therefore lies between those two values.
    const Case cases[] = {{1e-5f, false}, {1e-3f, true}, {0.0f, false}, {1.0f, true}};
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetScale(Vector3f(c.scale, c.scale, c.scale));
        Matrix4x4f out = Filled(5.0f);
        EXPECT_EQ(c.ok, Matrix4x4f::InvertAffine(m, out)) << c.scale;
        if (c.ok)
        {
            EXPECT_FLOAT_EQ(1.0f / c.scale, out.Get(0, 0));
            EXPECT_FLOAT_EQ(1.0f, out.Get(3, 3));
        }
        else
        {
            for (float v : out.m_Data)
                EXPECT_EQ(0.0f, v);
        }
    }
}

TEST(Matrix4x4, InvertAffineMatchesInvertFullAndWorksInPlace)
{
    // The negative z scale makes the determinant 2 * 0.5 * -3 = -3. The singularity test must look
    // at its size, since a plain "less than threshold" would reject every mirrored matrix.
    const Matrix4x4f m = MakeTRS(Vector3f(5, -2, 8), Vector3f(30, 45, 60), Vector3f(2, 0.5f, -3));
    Matrix4x4f affine, full;
    ASSERT_TRUE(Matrix4x4f::InvertAffine(m, affine));
    ASSERT_TRUE(Matrix4x4f::Invert_Full(m, full));
    // The two inverses may round differently, hence a tolerance here, while the in-place repeat
    // below must match exactly.
    ExpectMatrixNear(full, affine, 1e-5f);

    Matrix4x4f inPlace = m;
    ASSERT_TRUE(Matrix4x4f::InvertAffine(inPlace, inPlace));
    EXPECT_TRUE(CompareApproximately(affine, inPlace, 0.0f));
}

TEST(Matrix4x4, ClassifyMatrixScale)
{
    struct Case { Vector3f scale; int expected; };
    // Signs are ignored, so (-1, 1, 1) counts as unscaled and (-2, 2, 2) as uniform. A zero scale
    // is non-uniform even when all three axes are equal. The value 1.000001 is within the 1e-5
    // tolerance passed below.
    const Case cases[] = {
        {Vector3f(1, 1, 1), kMatrixNoScale},
        {Vector3f(1, 1, 1.000001f), kMatrixNoScale},
        {Vector3f(-1, 1, 1), kMatrixNoScale},
        {Vector3f(2, 2, 2), kMatrixUniformScale},
        {Vector3f(-2, 2, 2), kMatrixUniformScale},
        {Vector3f(1, 2, 1), kMatrixNonUniformScale},
        {Vector3f(0, 1, 1), kMatrixNonUniformScale},
        {Vector3f(0, 0, 0), kMatrixNonUniformScale},
    };
    for (const Case& c : cases)
    {
        // The rotation spreads the scale over off-diagonal elements, so classification has to
        // measure whole axes and cannot just read the diagonal.
        const Matrix4x4f m = MakeTRS(Vector3f(3, 4, 5), Vector3f(10, 20, 30), c.scale);
        EXPECT_EQ(c.expected, ClassifyMatrixScale(m, 1e-5f)) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST(Matrix4x4, FrustumEqualsPerspectiveOfTheSameVolume)
{
    Matrix4x4f frustum, perspective;
    // The third argument is the top edge and the fourth the bottom, the reverse of SetOrtho.
    // Swapping them would flip y and break the match with the upright perspective.
    frustum.SetFrustum(-1, 1, 1, -1, 1, 10);
    perspective.SetPerspective(90, 1, 1, 10);
    ExpectMatrixNear(frustum, perspective, 1e-6f);
    // With near 1 and far 10 the depth terms are -(10 + 1) / (10 - 1) = -11/9 and -2 * 10 * 1 /
    // (10 - 1) = -20/9.
    EXPECT_FLOAT_EQ(-11.0f / 9.0f, frustum.Get(2, 2));
    EXPECT_FLOAT_EQ(-20.0f / 9.0f, frustum.Get(2, 3));
    // A last row of 0, 0, -1, 0 makes w equal to -z, so points in front of the camera, at negative
    // z, get a positive w.
    EXPECT_EQ(-1.0f, frustum.Get(3, 2));
    EXPECT_EQ(0.0f, frustum.Get(3, 3));
}

TEST(Matrix4x4, ProjectionsMapTheirVolumeToClipSpace)
{
    // MultiplyPoint3 does not divide by w, so the lambda computes w from the last row and divides
    // itself. For an orthographic matrix w is 1 and the division changes nothing.
    auto project = [](const Matrix4x4f& m, const Vector3f& p) {
        const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
        return m.MultiplyPoint3(p) / w;
    };
    Matrix4x4f ortho;
    ortho.SetOrtho(-2, 6, -1, 3, 0.5f, 20);
    // The view looks down negative z: z = -0.5 is the near plane and maps to -1, z = -20 is the
    // far plane and maps to 1.
    ExpectVectorNear(Vector3f(-1, -1, -1), project(ortho, Vector3f(-2, -1, -0.5f)), 1e-6f);
    ExpectVectorNear(Vector3f(1, 1, 1), project(ortho, Vector3f(6, 3, -20)), 1e-6f);

    // 90 degrees vertically, aspect 2: the near plane spans x -2..2, y -1..1.
    Matrix4x4f persp;
    persp.SetPerspective(90, 2, 1, 100);
    ExpectVectorNear(Vector3f(1, 1, -1), project(persp, Vector3f(2, 1, -1)), 1e-5f);
    // The far plane is 100 times as distant as the near one, so its corner is 100 times (-2, -1).
    // The larger numbers need a looser tolerance.
    ExpectVectorNear(Vector3f(-1, -1, 1), project(persp, Vector3f(-200, -100, -100)), 1e-4f);

    Matrix4x4f cotan;
    // A cotangent of 1 belongs to a half angle of 45 degrees, the same 90-degree field as persp.
    // Near and far also agree, so the depth terms must be identical.
    cotan.SetPerspectiveCotan(1.0f, 1, 100);
    EXPECT_EQ(1.0f, cotan.Get(0, 0));
    EXPECT_EQ(persp.Get(2, 2), cotan.Get(2, 2));
}

TEST(Matrix4x4, AdjustDepthRangeKeepsTheFieldOfView)
{
    Matrix4x4f persp;
    persp.SetPerspective(60, 1.5f, 0.3f, 1000);
    // The first argument is the near distance the matrix was built with. It is needed to work out
    // how the near-plane edges move.
    persp.AdjustDepthRange(0.3f, 1, 50);
    ExpectMatrixNear(Matrix4x4f().SetPerspective(60, 1.5f, 1, 50), persp, 1e-5f);

    // An off-centre frustum keeps its skew.
    Matrix4x4f skewed;
    skewed.SetFrustum(-1, 3, 2, -1, 1, 10);
    // Doubling near from 1 to 2 doubles the edges, -1, 3, 2, -1 to -2, 6, 4, -2. The horizontal
    // skew (right + left) / (right - left) stays 2/4 = 4/8.
    skewed.AdjustDepthRange(1, 2, 20);
    ExpectMatrixNear(Matrix4x4f().SetFrustum(-2, 6, 4, -2, 2, 20), skewed, 1e-5f);

    Matrix4x4f ortho;
    ortho.SetOrtho(-2, 6, -1, 3, 0.5f, 20);
    // An orthographic box does not widen with distance, so its side edges stay as they were and
    // just the depth terms change.
    ortho.AdjustDepthRange(0.5f, 1, 40);
    ExpectMatrixNear(Matrix4x4f().SetOrtho(-2, 6, -1, 3, 1, 40), ortho, 1e-6f);
}

TEST(Matrix4x4, ProductsComposeTransformsAndAllowAliasing)
{
    const Matrix4x4f a = MakeTRS(Vector3f(1, 2, 3), Vector3f(10, 20, 30), Vector3f(2, 1, 0.5f));
    const Matrix4x4f b = MakeTRS(Vector3f(-4, 0, 6), Vector3f(-40, 5, 90), Vector3f(1, 3, 1));
    const Vector3f p(0.5f, -7, 2);

    const Matrix4x4f ab = Multiply(a, b);
    ExpectVectorNear(a.MultiplyPoint3(b.MultiplyPoint3(p)), ab.MultiplyPoint3(p), 1e-4f);

    Matrix4x4f affine;
    // This product is for affine inputs and must still fill in the last row as 0, 0, 0, 1, which
    // the checks below read back.
    MultiplyMatrices3x4(a, b, affine);
    ExpectMatrixNear(ab, affine, 1e-5f);
    EXPECT_EQ(0.0f, affine.Get(3, 0));
    EXPECT_EQ(1.0f, affine.Get(3, 3));

    Matrix4x4f aliased = a;
    MultiplyMatrices3x4(aliased, b, aliased);
    EXPECT_TRUE(CompareApproximately(affine, aliased, 0.0f));

    Matrix4x4f squared = a;
    // Both operands and the destination are one object here, so elements must not be overwritten
    // while later sums still need them.
    squared *= squared;
    ExpectMatrixNear(Multiply(a, a), squared, 0.0f);
}

TEST(Matrix4x4, SetTRSAppliesScaleThenRotationThenTranslation)
{
    const Quaternionf q = EulerToQuaternion(Vector3f(0.3f, -1.1f, 2.0f), kOrderZXY);
    const Vector3f t(4, 5, 6), s(2, -1, 0.5f), p(1, 2, 3);
    Matrix4x4f m;
    m.SetTRS(t, q, s);
    // The expected point is built by hand: p = (1, 2, 3) is scaled to (2, -2, 1.5), then rotated,
    // then moved by t. Another order would give a different point because the scale is
    // non-uniform.
    ExpectVectorNear(t + RotateVectorByQuat(q, Scale(s, p)), m.MultiplyPoint3(p), 1e-5f);

    Matrix4x4f tr;
    tr.SetTR(t, q);
    ExpectVectorNear(t + RotateVectorByQuat(q, p), tr.MultiplyPoint3(p), 1e-5f);
}

TEST(Matrix4x4, BasisSettersPlaceVectorsInColumnsOrRows)
{
    const Vector3f x(1, 2, 3), y(4, 5, 6), z(7, 8, 9), pos(10, 11, 12);
    Matrix4x4f columns, rows, placed;
    columns.SetBasis(x, y, z);
    rows.SetBasisTransposed(x, y, z);
    placed.SetBasisAndPosition(pos, x, y, z);
    EXPECT_EQ(y, columns.GetAxisY());
    EXPECT_EQ(Vector3f(0, 0, 0), columns.GetPosition());
    // The vectors are stored as rows here, so the third column collects their z components, 3, 6
    // and 9.
    EXPECT_EQ(Vector3f(3, 6, 9), rows.GetAxisZ());
    EXPECT_EQ(pos, placed.GetPosition());
    EXPECT_EQ(1.0f, placed.Get(3, 3));
    rows.Transpose();
    EXPECT_TRUE(CompareApproximately(columns, rows, 0.0f));
}

TEST(Matrix4x4, DeterminantAndAxisLength)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(2, 3, 4));
    EXPECT_FLOAT_EQ(24.0f, m.GetDeterminant());
    // Exchanging the x and y axes mirrors space, which shows as a determinant of -1 although no
    // length changes.
    m.SetBasis(Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1));
    EXPECT_FLOAT_EQ(-1.0f, m.GetDeterminant());
    const Matrix4x4f trs = MakeTRS(Vector3f(1, 2, 3), Vector3f(10, 20, 30), Vector3f(3, 2, 1));
    // Rotation has determinant 1 and translation adds nothing, so the scales alone give 3 * 2 * 1
    // = 6.
    EXPECT_NEAR(6.0f, trs.GetDeterminant(), 1e-5f);
    EXPECT_NEAR(3.0f, trs.GetAxisXLength(), 1e-6f);
}

TEST(Matrix4x4, CompareApproximatelyRejectsNaN)
{
    Matrix4x4f a = Matrix4x4f::identity;
    Matrix4x4f b = a;
    EXPECT_TRUE(CompareApproximately(a, b, 0.0f));
    b.Get(2, 1) = 0.01f;
    EXPECT_FALSE(CompareApproximately(a, b, 0.001f));
    // The difference equals the tolerance exactly and must still pass, so the limit is inclusive.
    EXPECT_TRUE(CompareApproximately(a, b, 0.01f));
    b.Get(2, 1) = std::nanf("");
    // Comparisons with NaN are false, so a check that looks for a difference above the limit would
    // accept this matrix. The condition has to be one that must hold for a match.
    EXPECT_FALSE(CompareApproximately(a, b, 1e30f));
}

TEST(Matrix4x4, StridedTransformsWalkInterleavedData)
{
    struct Vertex { Vector3f position; float u; };
    Vertex vertices[3] = {{Vector3f(1, 0, 0), 7}, {Vector3f(0, 1, 0), 8}, {Vector3f(0, 0, 1), 9}};
    Vector3f points[3], vectors[3];
    // The translation separates the two calls: points are moved by (10, 20, 30), vectors get just
    // rotation and scale.
    const Matrix4x4f m = MakeTRS(Vector3f(10, 20, 30), Vector3f(0, 90, 0), Vector3f(2, 2, 2));
    TransformPoints3x4(m, vertices, sizeof(Vertex), points, sizeof(Vector3f), 3);
    TransformVectors3x3(m, vertices, sizeof(Vertex), vectors, sizeof(Vector3f), 3);
    for (int i = 0; i < 3; ++i)
    {
        ExpectVectorNear(m.MultiplyPoint3(vertices[i].position), points[i], 0.0f);
        ExpectVectorNear(m.MultiplyVector3(vertices[i].position), vectors[i], 0.0f);
    }

    // In place over the same stride, and nothing written for counts <= 0.
    TransformPoints3x4(m, vertices, sizeof(Vertex), vertices, sizeof(Vertex), 3);
    // points was filled before the vertices were overwritten, so it still holds the expected
    // values.
    ExpectVectorNear(points[2], vertices[2].position, 0.0f);
    // u lies between the positions and must keep its 9: the stride steps over it and the writes
    // must not touch it.
    EXPECT_EQ(9.0f, vertices[2].u);
    Vector3f untouched(1, 2, 3);
    TransformPoints3x4(m, vertices, sizeof(Vertex), &untouched, sizeof(Vector3f), 0);
    TransformVectors3x3(m, vertices, sizeof(Vertex), &untouched, sizeof(Vector3f), -1);
    EXPECT_EQ(Vector3f(1, 2, 3), untouched);
}
