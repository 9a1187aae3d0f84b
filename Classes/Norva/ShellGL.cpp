/*
 * Fills a table of OpenGL ES entry points from the provider and publishes it only when every
 * required function was found, so readers do not meet a half-loaded table.
 */
#include "Classes/Norva/ShellGL.h"

#include <cstring>

#include "Classes/ShellPlatform.h"
#include "Runtime/core/logging/LogAssert.h"

namespace
{
ShellGLFunctions s_Functions;
bool s_Loaded = false;

// Judges by the name's ending: glDiscardFramebufferEXT may be absent, while glBlitFramebuffer is
// required.
bool IsExtensionFunction(const char* name)
{
    const size_t length = std::strlen(name);
    return (length > 3 && std::strcmp(name + length - 3, "EXT") == 0) || (length > 5 && std::strcmp(name + length - 5, "APPLE") == 0);
}
} // namespace

bool LoadShellGL(ShellGLProvider& provider)
{
    ShellGLFunctions loaded;
    bool complete = true;
#define NORVA_SHELL_GL_LOAD(type, name)                                                           \
    loaded.name = reinterpret_cast<type>(provider.GetProcAddress(#name));                        \
    if (loaded.name == nullptr && !IsExtensionFunction(#name))                                    \
    {                                                                                             \
        ErrorString("OpenGL ES: the driver lacks " #name ", which the display surfaces need");  \
        complete = false;                                                                         \
    }
    // Expands to one lookup per listed function. The loop does not stop at the first gap, so one
    // failed load reports every missing name.
    NORVA_SHELL_GL_FUNCTIONS(NORVA_SHELL_GL_LOAD)
#undef NORVA_SHELL_GL_LOAD
    if (!complete)
        return false;
    s_Functions = loaded;
    s_Loaded = true;
    return true;
}

void UnloadShellGL()
{
    s_Functions = ShellGLFunctions();
    s_Loaded = false;
}

bool IsShellGLLoaded()
{
    return s_Loaded;
}

// Before a load and after UnloadShellGL the pointers in this table are null.
const ShellGLFunctions& ShellGL()
{
    return s_Functions;
}
