// Feeds arbitrary bytes to the content builder as the SVG document of a
// vector asset (norva-content --out with a description whose asset imports
// "art.svg"): read, converted with the asset's options and stored with its
// mesh, collider outlines, gradients and shader names. Whatever the
// document, the build ends in success or in an error naming the file, in
// time and memory bounded by its size, and a failed build leaves no Data/
// folder behind.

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

void WriteFile(const std::filesystem::path& path, const void* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
}

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    WriteFile(path, text.data(), text.size());
}

// The scripting manager with the vector-graphics image, the asset's script
// and the asset with the mesh it fills.
void WriteDescriptions(const std::filesystem::path& content)
{
    WriteText(content / "globalgamemanagers.json",
              R"({"file": "globalgamemanagers", "objects": [
  {"class": "ManagedManager", "pathID": 6, "fields": {"m_AssemblyNames": ["NorvaEngine.dll", "VectorGraphics.dll"],
   "m_Scripts": [{"ref": "SVGAssetScript", "file": "globalgamemanagers.assets"}]}}]})");
    WriteText(content / "globalgamemanagers.assets.json",
              R"({"file": "globalgamemanagers.assets", "objects": [
  {"class": "ManagedScript", "pathID": 2, "name": "SVGAssetScript",
   "fields": {"m_Name": "SVGAsset", "m_ClassName": "SVGAsset", "m_Namespace": "VectorGraphics", "m_AssemblyName": "VectorGraphics.dll"}}]})");
    WriteText(content / "sharedassets0.json",
              R"({"file": "sharedassets0.assets", "objects": [
  {"class": "Mesh", "pathID": 1, "name": "ArtMesh", "fields": {"m_Name": "Art"}},
  {"class": "ManagedBehaviour", "pathID": 2, "name": "ArtAsset", "svg": {"source": "art.svg"},
   "fields": {"m_Name": "Art", "m_Script": {"ref": "SVGAssetScript", "file": "globalgamemanagers.assets"},
              "sharedMesh": {"ref": "ArtMesh"}, "generateCollider": true, "format": 0, "sliceMesh": true,
              "border": {"x": 0.25, "y": 0.25, "z": 0.25, "w": 0.25}}}]})");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(true);
    // Installs the builder's persistent manager for the whole run.
    static ContentToolSession* session = new ContentToolSession();
    (void)session;
    s_Folder = fuzz::MakeScratchFolder("norva-svg-import-fuzz");
    std::filesystem::create_directories(s_Folder / "content");
    WriteDescriptions(s_Folder / "content");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFile(s_Folder / "content" / "art.svg", data, size);
    const std::filesystem::path bundle = s_Folder / "bundle";
    std::string error;
    const bool built = BuildContent((s_Folder / "content").string(), bundle.string(), error);
    std::error_code ignored;
    // All or nothing: a failed import writes no part of the bundle.
    if (!built && std::filesystem::exists(bundle / "Data", ignored))
        std::abort();
    if (built && !std::filesystem::exists(bundle / "Data" / "sharedassets0.assets", ignored))
        std::abort();
    std::filesystem::remove_all(bundle, ignored);
    return 0;
}
