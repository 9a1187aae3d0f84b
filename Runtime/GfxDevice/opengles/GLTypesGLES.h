#pragma once
// Values shared by the GL layer, the device and the platform's context glue.
#include <cstdint>

// A native rendering context, as the platform names it.
typedef uintptr_t GLNativeContext;
// No context (none current, or none obtained yet).
constexpr GLNativeContext kGLNoNativeContext = static_cast<GLNativeContext>(0xdeaddeaddeaddeadull);
// The owner of an object that belongs to no particular context (the default framebuffer).
constexpr GLNativeContext kGLAnyNativeContext = ~static_cast<GLNativeContext>(0);

// Deleted GL names are left holding this value.
constexpr uint32_t kGLDeadName = 0xFFFFFFFFu;

// Framebuffer and vertex array objects are not shared between contexts, so
// their names travel with the context that made them.
struct FramebufferHandleGLES
{
    uint32_t name = 0;
    GLNativeContext owner = kGLAnyNativeContext;
    bool operator==(const FramebufferHandleGLES& o) const { return name == o.name && owner == o.owner; }
};

struct VertexArrayHandleGLES
{
    uint32_t name = 0;
    GLNativeContext owner = kGLAnyNativeContext;
};

constexpr FramebufferHandleGLES kDeadFramebufferGLES = {kGLDeadName, kGLNoNativeContext};
