// Feeds arbitrary text to the content builder's reading of a pass's Metal
// program, as a content folder's ".metal" file gives it (the builder reads
// at most 1 MiB of it): the vertex and fragment declarations, constant
// buffers and their members, textures, samplers and stage-in attributes.
// The first byte picks a few keywords for the variant. Whatever the text,
// the reading ends with two records or a reason, in time bounded by its
// length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Tools/content/ContentShaderMetal.h"
#include "fuzz/FuzzEngine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20) + 1)
        return 0;
    std::vector<std::string> keywords;
    for (int k = 0; k < 3; ++k)
        if ((data[0] >> k) & 1)
            keywords.push_back("KEYWORD_" + std::to_string(k));
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    SubProgramRecordDesc vertex, fragment;
    std::string error;
    (void)BuildMetalProgramRecords(text, keywords, vertex, fragment, error);
    return 0;
}
