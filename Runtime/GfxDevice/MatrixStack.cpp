#include "Runtime/GfxDevice/MatrixStack.h"

#include "Runtime/core/logging/LogAssert.h"

MatrixStack::MatrixStack()
{
    // Top() right after a push reads the slot above the saved one; keep it defined.
    for (Matrix4x4f& m : m_Slots)
        m.SetIdentity();
}

void MatrixStack::Reset()
{
    m_Depth = 1;
    m_Slots[0].SetIdentity();
}

void MatrixStack::Push(const Matrix4x4f& m)
{
    if (m_Depth >= kCapacity)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    // The slot written is the one Top() answered before the push, so a pop
    // brings back exactly what was pushed.
    m_Slots[m_Depth - 1] = m;
    ++m_Depth;
}

void MatrixStack::Pop()
{
    if (m_Depth <= 1)
    {
        ErrorString("Matrix stack empty");
        return;
    }
    --m_Depth;
}
