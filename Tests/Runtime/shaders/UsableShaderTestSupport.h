#pragma once
// A stored shader form the shader test devices build into a runtime shader
// with one drawable pass (its programs are compiled as GLSL kind 4).
#include "Runtime/shaders/SerializedShader.h"
#include "Tests/Runtime/shaders/lumicode/LumicodeTestSupport.h"

// One sub-shader with one pass, no light mode, whose vertex and fragment
// programs carry the code "ok".
inline void FillUsableParsedForm(SerializedShader& parsed, const char* name)
{
    parsed.m_Name = name;
    SerializedSubShader subShader;
    subShader.m_Passes.push_back(lumicode_test::UsableSerializedPass());
    parsed.m_SubShaders.push_back(subShader);
}
