#pragma once
// The counted owner of one device buffer: code that hands geometry to the
// render thread or keeps it for later frames holds a reference, and the
// buffer is deleted through the device when the last one goes. Allocate
// with label Geometry and release with it.
#include "Runtime/core/utility/ThreadSharedObject.h"

class GfxBuffer;

class SharedGfxBuffer : public ThreadSharedObject
{
public:
    explicit SharedGfxBuffer(GfxBuffer* buffer = nullptr) : m_Buffer(buffer) {}
    GfxBuffer* GetBuffer() const { return m_Buffer; }

protected:
    ~SharedGfxBuffer() override;

private:
    GfxBuffer* m_Buffer;
};
