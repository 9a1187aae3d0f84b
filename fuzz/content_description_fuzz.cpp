// Feeds arbitrary text to the content builder as an object description
// (norva-content --out): parsed, checked for nesting and ranges, resolved and
// written as a serialized file or a property list. Whatever the text, the
// build ends in success or in an error naming what is wrong, in time and
// memory bounded by the text's size.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Tools/content/ContentTools.h"
#include "fuzz/FuzzEngine.h"

namespace
{
std::filesystem::path s_Folder;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(true);
    // Installs the builder's persistent manager for the whole run.
    static ContentToolSession* session = new ContentToolSession();
    (void)session;
    s_Folder = fuzz::MakeScratchFolder("norva-content-fuzz");
    std::filesystem::create_directories(s_Folder / "content");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path description = s_Folder / "content" / "level0.json";
    std::FILE* file = std::fopen(description.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
    const std::filesystem::path bundle = s_Folder / "bundle";
    std::string error;
    BuildContent((s_Folder / "content").string(), bundle.string(), error);
    std::error_code ignored;
    std::filesystem::remove_all(bundle, ignored);
    return 0;
}
