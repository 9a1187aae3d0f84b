#pragma once
// norva-content's check of packed shader programs on a headless OpenGL ES
// device (Mesa through EGL), made on first use. Without a context the
// programs are packed unchecked, with a note.

// The OpenGL ES 3 program kind the shader step packs.
constexpr int kGlslES3ProgramKind = 4;

void InstallContentShaderValidation();
// Destroys the device and the context, when they were made.
void ShutdownContentShaderValidation();
