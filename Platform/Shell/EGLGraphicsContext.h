#pragma once
// GL rendering contexts through EGL on Mesa. Headless runs get an OpenGL ES
// context on the surfaceless platform (no window, no pbuffer, no config);
// a windowed shell hands its window's EGL display, surface and context in,
// and they become the master context. Either way the provider is installed
// as the engine's GL context platform.
#include "Runtime/GfxDevice/opengles/GLTypesGLES.h"

// Installs the headless provider: the master context is made on first use,
// for the API the device asks (2 OpenGL ES 2, 3 OpenGL ES 3).
void InstallHeadlessGLContextPlatform();
// Installs the provider over a window the shell made: EGLDisplay, EGLSurface
// and EGLContext, passed as their handles. The shell keeps owning them.
void InstallWindowGLContextPlatform(void* display, void* surface, void* context);
// Shows the window surface's back buffer; headless it does nothing.
bool PresentGLContextPlatform();
// Destroys the context the headless provider made and removes the provider.
void ShutdownGLContextPlatform();
