#pragma once
// The OpenGL ES device on a headless Mesa context, made the way the player
// makes it (through its factory) and installed as the main device, for
// benchmarks whose engine side uploads through GetGfxDevice().
class GfxDeviceGLES;

// Null when no headless context or device could be made.
GfxDeviceGLES* StartHeadlessGLESMainDevice();
void StopHeadlessGLESMainDevice();
