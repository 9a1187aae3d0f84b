#pragma once
// A stored shader form the shader test devices build into a runtime shader
// with one drawable pass (its programs are compiled as GLSL kind 4).
#include "Runtime/shaders/SerializedShader.h"

// One sub-shader with one pass, no light mode, whose vertex and fragment
// programs carry the code "ok".
inline void FillUsableParsedForm(SerializedShader& parsed, const char* name)
{
    parsed.m_Name = name;
    SerializedSubShader subShader;
    SerializedPass pass;
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    SerializedSubProgram sub;
    sub.m_GpuProgramType = 4;
    sub.m_Code = {'o', 'k'};
    pass.m_Programs[1].m_SubPrograms.push_back(sub);
    pass.m_Programs[2].m_SubPrograms.push_back(sub);
    subShader.m_Passes.push_back(pass);
    parsed.m_SubShaders.push_back(subShader);
}
