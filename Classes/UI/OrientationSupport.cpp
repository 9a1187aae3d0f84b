/*
 * Turns orientation numbers into rotation matrices and uses them to refit a view when its
 * controller shows another orientation. OrientView takes the rotation relative to the controller
 * from TransformBetweenOrientations, while OrientationAfterTransform goes the other way, from a
 * matrix back to a number. No state is kept between calls.
 */
#include "Classes/UI/OrientationSupport.h"

#include <cmath>
#include <cstdio>

#include "Classes/ShellDiagnostics.h"

ShellAffineTransform MakeRotationTransform(double radians)
{
    ShellAffineTransform t;
    t.a = std::cos(radians);
    t.b = std::sin(radians);
    t.c = -t.b;
    t.d = t.a;
    return t;
}

ShellAffineTransform ConcatTransforms(const ShellAffineTransform& t1, const ShellAffineTransform& t2)
{
    ShellAffineTransform t;
    t.a = t1.a * t2.a + t1.b * t2.c;
    t.b = t1.a * t2.b + t1.b * t2.d;
    t.c = t1.c * t2.a + t1.d * t2.c;
    t.d = t1.c * t2.b + t1.d * t2.d;
    t.tx = t1.tx * t2.a + t1.ty * t2.c + t2.tx;
    t.ty = t1.tx * t2.b + t1.ty * t2.d + t2.ty;
    return t;
}

// A matrix with zero determinant has no inverse and comes back unchanged.
ShellAffineTransform InvertTransform(const ShellAffineTransform& t)
{
    const double determinant = t.a * t.d - t.b * t.c;
    if (determinant == 0.0)
        return t;
    ShellAffineTransform inverse;
    inverse.a = t.d / determinant;
    inverse.b = -t.b / determinant;
    inverse.c = -t.c / determinant;
    inverse.d = t.a / determinant;
    inverse.tx = (t.c * t.ty - t.d * t.tx) / determinant;
    inverse.ty = (t.b * t.tx - t.a * t.ty) / determinant;
    return inverse;
}

// Only the upper end is limited: 0 and negative values pass through.
int32_t ClampOrientation(int32_t orientation)
{
    return orientation > 4 ? kOrientationPortrait : orientation;
}

ShellAffineTransform TransformForOrientation(int32_t orientation)
{
    switch (orientation)
    {
        case kOrientationPortraitUpsideDown: return MakeRotationTransform(M_PI);
        case kOrientationLandscapeRight: return MakeRotationTransform(M_PI / 2.0);
        case kOrientationLandscapeLeft: return MakeRotationTransform(-M_PI / 2.0);
        default: return ShellAffineTransform();
    }
}

ShellAffineTransform TransformBetweenOrientations(int32_t from, int32_t to)
{
    return ConcatTransforms(InvertTransform(TransformForOrientation(from)), TransformForOrientation(to));
}

int32_t OrientationAfterTransform(int32_t orientation, const ShellAffineTransform& transform)
{
    // Rounding drops the tiny residue that cos and sin leave at right angles. A half turn can come
    // out with either sign, so both are accepted below.
    const int rotation = int(std::round(double(std::atan2(float(transform.b), float(transform.a))) * 57.29577951308232));
    if (rotation == 0)
        return orientation;
    int column;
    if (rotation == 180 || rotation == -180)
        column = 0;
    else if (rotation == 90)
        column = 1;
    else if (rotation == -90)
        column = 2;
    else
    {
        ReportShellProgrammingError("rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
        return orientation;
    }
    if (orientation < 1 || orientation > 4)
    {
        std::printf("rotation unhandled: %d\n", rotation);
        return orientation;
    }
    // Rows: half turn, quarter turn, quarter turn back; columns: orientations 1 to 4.
    static const int32_t kTable[3][4] = {{2, 1, 4, 3}, {3, 4, 2, 1}, {4, 3, 1, 2}};
    // A quarter turn from 3 reads row 1, entry 2 and gives 2: 90 + 90 degrees is a half turn.
    return kTable[column][orientation - 1];
}

void OrientView(int32_t controllerOrientation, ShellViewGeometry& view, int32_t orientation)
{
    const ShellAffineTransform wanted = TransformBetweenOrientations(controllerOrientation, orientation);
    // The bounds already fit the present transform, so only the difference to the wanted one may
    // resize them.
    const ShellAffineTransform change = ConcatTransforms(InvertTransform(view.transform), wanted);
    const double w = view.width, h = view.height;
    view.transform = wanted;
    // For 320 x 480, a quarter turn has a and d near 0, b = 1 and c = -1, giving 480 x 320; fabs
    // removes the rotation's sign.
    view.width = std::fabs(w * change.a + h * change.c);
    view.height = std::fabs(w * change.b + h * change.d);
}
