#pragma once
// The rotation (and scale) that takes a module's vectors into the space the
// system simulates in, for modules whose values may be given in world or
// local space.
#include "Runtime/core/math/Matrix4x4.h"

// Three columns of four floats (the fourth 0), for the four-lane passes.
struct ModuleSpaceMatrix
{
    float columns[3][4];
};

// With the system in world space and the values local, the 3x3 part of
// localToWorld; with the system local and the values in world space, that of
// worldToLocal; true then. The identity and false when the spaces agree, so
// the caller can skip the product.
bool GetModuleSpaceMatrix(ModuleSpaceMatrix& out, bool simulateInWorld, bool valuesInWorld, const Matrix4x4f& localToWorld,
                          const Matrix4x4f& worldToLocal);
// Both directions at once (forward into the simulation space, back out of it).
bool GetModuleSpaceMatrices(ModuleSpaceMatrix& forward, ModuleSpaceMatrix& back, bool simulateInWorld, bool valuesInWorld,
                            const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal);
