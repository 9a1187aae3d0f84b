#pragma once
// Rendering a camera's surroundings into the six faces of a cube texture:
// the rotation each face looks with, and the face-mask bits that pick which
// faces a render draws (Camera::RenderToCubemap does the drawing).
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector3.h"

enum CubemapFaceMask : int
{
    kCubemapAllFaces = 63,
};

// The world-to-camera matrix of face 0..5 (+X, -X, +Y, -Y, +Z, -Z) for a
// camera at position: the face's rotation after a move to the origin.
Matrix4x4f CubemapFaceWorldToCamera(int face, const Vector3f& position);
