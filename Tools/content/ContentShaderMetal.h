#pragma once
// Metal program records of the content builder's shader step.
#include <string>
#include <vector>

#include "Runtime/shaders/ProgramBlob.h"

constexpr uint32_t kMetalVertexProgramType = 23;
constexpr uint32_t kMetalFragmentProgramType = 24;

// The vertex and fragment records of one keyword variant of a Metal text;
// false with the reason when the text cannot be read.
bool BuildMetalProgramRecords(const std::string& source, const std::vector<std::string>& keywords, SubProgramRecordDesc& vertex,
                              SubProgramRecordDesc& fragment, std::string& error);
