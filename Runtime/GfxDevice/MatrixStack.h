#pragma once
// Save/restore stack of one device matrix (the script API keeps three:
// view, world, projection).
#include "Runtime/core/math/Matrix4x4.h"

class MatrixStack
{
public:
    enum { kCapacity = 16 };

    MatrixStack();
    void Reset();
    // Overflow and underflow only log; the stack keeps its state.
    void Push(const Matrix4x4f& m);
    void Pop();
    const Matrix4x4f& Top() const { return m_Slots[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Slots[kCapacity];
    int m_Depth = 1;
};
