/*
 * Picks the matrix that brings a module's vectors into the simulation space, or the identity when
 * both spaces agree. The output is written in either case, so a caller that ignores the returned
 * flag still multiplies by a valid matrix.
 */
#include "Runtime/particles/ModuleSpace.h"

namespace ModuleSpaceHelpers
{
void SetIdentity(ModuleSpaceMatrix& out)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            out.columns[c][r] = r == c ? 1.0f : 0.0f;
}

void CopyRotation(ModuleSpaceMatrix& out, const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
    {
        // Only the 3x3 part is taken: these matrices turn directions, so the translation must stay
        // out.
        for (int r = 0; r < 3; ++r)
            out.columns[c][r] = m.Get(r, c);
        out.columns[c][3] = 0.0f;
    }
}
} // namespace ModuleSpaceHelpers
using namespace ModuleSpaceHelpers;

bool GetModuleSpaceMatrix(ModuleSpaceMatrix& out, bool simulateInWorld, bool valuesInWorld, const Matrix4x4f& localToWorld,
                          const Matrix4x4f& worldToLocal)
{
    if (simulateInWorld == valuesInWorld)
    {
        SetIdentity(out);
        return false;
    }
    CopyRotation(out, simulateInWorld ? localToWorld : worldToLocal);
    return true;
}

bool GetModuleSpaceMatrices(ModuleSpaceMatrix& forward, ModuleSpaceMatrix& back, bool simulateInWorld, bool valuesInWorld,
                            const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal)
{
    if (simulateInWorld == valuesInWorld)
    {
        SetIdentity(forward);
        SetIdentity(back);
        return false;
    }
    CopyRotation(forward, simulateInWorld ? localToWorld : worldToLocal);
    // The way back uses the opposite matrix of the pair, so nothing is inverted here.
    CopyRotation(back, simulateInWorld ? worldToLocal : localToWorld);
    return true;
}
