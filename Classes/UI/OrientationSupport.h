#pragma once
// Interface orientations and the rotations between them: 0 unknown,
// 1 portrait, 2 portrait upside down, 3 landscape right, 4 landscape left.
// Orientation masks hold bit (1 << orientation).
#include <cstdint>

enum ShellOrientation : int32_t
{
    kOrientationUnknown = 0,
    kOrientationPortrait = 1,
    kOrientationPortraitUpsideDown = 2,
    kOrientationLandscapeRight = 3,
    kOrientationLandscapeLeft = 4,
};

// A 2D affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
struct ShellAffineTransform
{
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;
};

ShellAffineTransform MakeRotationTransform(double radians);
// First t1, then t2.
ShellAffineTransform ConcatTransforms(const ShellAffineTransform& t1, const ShellAffineTransform& t2);
ShellAffineTransform InvertTransform(const ShellAffineTransform& t);

// Values above 4 read as portrait.
int32_t ClampOrientation(int32_t orientation);
inline uint32_t OrientationMaskBit(int32_t orientation) { return 1u << uint32_t(orientation); }

// 2 a half turn, 3 a quarter turn, 4 a quarter turn back, otherwise none.
ShellAffineTransform TransformForOrientation(int32_t orientation);
// The inverse of from's transform followed by to's.
ShellAffineTransform TransformBetweenOrientations(int32_t from, int32_t to);
// The orientation reached by turning an orientation by the transform's
// rotation (a multiple of 90 degrees).
int32_t OrientationAfterTransform(int32_t orientation, const ShellAffineTransform& transform);

// A view's transform and bounds size.
struct ShellViewGeometry
{
    ShellAffineTransform transform;
    double width = 0.0;
    double height = 0.0;
};
// Turns a view held by a controller of controllerOrientation to show the
// orientation: the view takes the wanted transform and bounds that fit it.
void OrientView(int32_t controllerOrientation, ShellViewGeometry& view, int32_t orientation);
