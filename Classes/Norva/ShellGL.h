/*
 * One macro list drives both the table of function pointers declared here and the code that loads
 * it, so the two cannot drift apart. A caller loads the table while a GL context exists, checks
 * the result, and then makes its calls through ShellGL() until the table is unloaded.
 */
#pragma once
// The OpenGL ES calls the shell's display surfaces make, loaded by name
// through the GL provider once its context exists.
#include "Runtime/GfxDevice/opengles/GLHeadersGLES.h"

class ShellGLProvider;

// Each entry pairs a pointer type with the exact GL name, because the name serves as the struct
// member and, turned into a string, as the lookup key. To add a call, add one line here. A name
// ending in EXT or APPLE is optional, and its pointer must be tested before use; any other name
// makes the load fail when the driver lacks it.
#define NORVA_SHELL_GL_FUNCTIONS(X)                                                   \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                    \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                              \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                                  \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                            \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                                  \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                            \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, glRenderbufferStorageMultisample)      \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                    \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                          \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                      \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                            \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                      \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                            \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                        \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                              \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                            \
    X(PFNGLINVALIDATEFRAMEBUFFERPROC, glInvalidateFramebuffer)                        \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                    \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                              \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                            \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                              \
    X(PFNGLCLEARPROC, glClear)                                                        \
    X(PFNGLVIEWPORTPROC, glViewport)                                                  \
    X(PFNGLDISABLEPROC, glDisable)                                                    \
    X(PFNGLCOLORMASKPROC, glColorMask)                                                \
    X(PFNGLGETERRORPROC, glGetError)                                                  \
    X(PFNGLFINISHPROC, glFinish)                                                      \
    X(PFNGLDISCARDFRAMEBUFFEREXTPROC, glDiscardFramebufferEXT)                        \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLEPROC, glRenderbufferStorageMultisampleAPPLE) \
    X(PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC, glResolveMultisampleFramebufferAPPLE)

struct ShellGLFunctions
{
// Turns an entry such as glClear into a member glClear that starts as null, so a fresh table has
// no stray pointers.
#define NORVA_SHELL_GL_SLOT(type, name) type name = nullptr;
    NORVA_SHELL_GL_FUNCTIONS(NORVA_SHELL_GL_SLOT)
#undef NORVA_SHELL_GL_SLOT
};

// Loads every function through the provider; an extension function the
// driver lacks stays null. False when a function every level has is missing.
bool LoadShellGL(ShellGLProvider& provider);
// Call this after the last GL call made through the table, since it sets every pointer back to
// null.
void UnloadShellGL();
// True from a successful load until the unload; a failed load leaves the answer as it was.
bool IsShellGLLoaded();
// Only valid once loaded.
const ShellGLFunctions& ShellGL();
