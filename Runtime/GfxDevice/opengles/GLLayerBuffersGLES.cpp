// GL buffer objects through the cached bindings.
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLLayerGLES.h"

// The caller owns the returned name. The buffer stays bound to its target, even where
// unbindBuffersAfterUse is set. Null data allocates the storage with undefined contents.
GLuint GLLayerGLES::CreateBuffer(int targetCode, GLsizeiptr size, const void* data, GLenum hint)
{
    GLuint buffer = 0;
    m_Api.glGenBuffers(1, &buffer);
    const GLenum target = BindBuffer(buffer, targetCode);
    m_Api.glBufferData(target, size, data, hint);
    return buffer;
}

void GLLayerGLES::BufferData(GLuint buffer, int targetCode, GLsizeiptr size, const void* data, GLenum hint)
{
    // BindBuffer also supplies the GL target for the code, so the calls after it address the
    // buffer just bound.
    const GLenum target = BindBuffer(buffer, targetCode);
    m_Api.glBufferData(target, size, data, hint);
    if (CapsGL().unbindBuffersAfterUse)
        UnbindBuffer(targetCode);
}

void GLLayerGLES::BufferSubData(GLuint buffer, int targetCode, GLintptr offset, GLsizeiptr size, const void* data)
{
    const GLenum target = BindBuffer(buffer, targetCode);
    m_Api.glBufferSubData(target, offset, size, data);
    if (CapsGL().unbindBuffersAfterUse)
        UnbindBuffer(targetCode);
}

// A mapping belongs to the buffer object, not to the binding, so the pointer stays valid after the
// unbind until UnmapBuffer. It is null when GL refuses the mapping.
void* GLLayerGLES::MapBufferRange(GLuint buffer, int targetCode, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    const GLenum target = BindBuffer(buffer, targetCode);
    void* pointer = m_Api.glMapBufferRange(target, offset, length, access);
    if (CapsGL().unbindBuffersAfterUse)
        UnbindBuffer(targetCode);
    return pointer;
}

void GLLayerGLES::UnmapBuffer(GLuint buffer, int targetCode)
{
    const GLenum target = BindBuffer(buffer, targetCode);
    m_Api.glUnmapBuffer(target);
    if (CapsGL().unbindBuffersAfterUse)
        UnbindBuffer(targetCode);
}

// The offset counts from the start of the mapped range, not of the buffer, and GL requires a
// mapping made with GL_MAP_FLUSH_EXPLICIT_BIT.
void GLLayerGLES::FlushMappedBufferRange(GLuint buffer, int targetCode, GLintptr offset, GLsizeiptr length)
{
    const GLenum target = BindBuffer(buffer, targetCode);
    m_Api.glFlushMappedBufferRange(target, offset, length);
    if (CapsGL().unbindBuffersAfterUse)
        UnbindBuffer(targetCode);
}

// The two copy targets exist for transfers, so vertex, index and uniform bindings stay as they
// are. Both buffers remain bound afterwards.
void GLLayerGLES::CopyBufferSubData(GLuint source, GLuint destination, GLintptr sourceOffset, GLintptr destinationOffset, GLsizeiptr size)
{
    BindBuffer(destination, kGLBufferCopyWrite);
    BindPlainBuffer(kGLBufferCopyRead, GL_COPY_READ_BUFFER, source);
    m_Api.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, sourceOffset, destinationOffset, size);
}

void GLLayerGLES::ClearBuffer(GLuint buffer, int targetCode, GLsizeiptr size)
{
    // GL rejects mapping an empty range, so there is nothing to do for such sizes.
    if (size <= 0)
        return;
    void* pointer = MapBufferRange(buffer, targetCode, 0, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    // Every byte: the invalidated range holds undefined values otherwise.
    if (pointer != nullptr)
        std::memset(pointer, 0, static_cast<size_t>(size));
    UnmapBuffer(buffer, targetCode);
}
