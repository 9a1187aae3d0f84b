#pragma once
// GL rendering contexts through EGL on Mesa for headless runs: an OpenGL ES
// context on the surfaceless platform (no window, no pbuffer, no config),
// installed as the engine's GL context platform. A window's context comes
// through the SDL shell instead.
#include "Runtime/GfxDevice/opengles/GLTypesGLES.h"

// Installs the headless provider: the master context is made on first use,
// for the API the device asks (2 OpenGL ES 2, 3 OpenGL ES 3).
void InstallHeadlessGLContextPlatform();
// Destroys the context the headless provider made and removes the provider.
void ShutdownGLContextPlatform();

// Mesa's software rasteriser starts two threads per processor by default
// (its rasteriser and its compute pool); measured on the game, four of
// each draw a 1920x1080 frame as fast as fifteen. A window gets that count,
// or none (drawing on the caller's thread) where the system would refuse
// them. Headless drawing always runs on the caller's thread: the threaded
// rasteriser of Mesa 22.3 can free a frame's fence while its last thread is
// still signalling it, and that write into freed memory corrupts the heap
// about once in a few hundred long runs (a window keeps the threads for its
// frame rate: 34 frames a second instead of 100 at 1280x720). Nothing is
// set when LP_NUM_THREADS already says otherwise; call before the driver
// loads.
enum class RasteriserUse
{
    kHeadless,
    kWindow,
};
void LimitRasteriserThreads(RasteriserUse use);
