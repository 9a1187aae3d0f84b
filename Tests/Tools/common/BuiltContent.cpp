/*
 * Runs the content tool through the shell and keeps each finished bundle in a map, keyed by its
 * list of folders. All bundles lie in one temporary folder, made on the first build, and a static
 * object removes it when the process exits normally.
 */
#include "Tests/Tools/common/BuiltContent.h"

#include <cstdlib>
#include <map>
#include <system_error>

namespace
{
// The process's bundles, removed when it ends.
struct BuiltBundles
{
    std::filesystem::path folder;
    std::map<std::string, std::filesystem::path> byContent;

    // The error code overload keeps a failed removal from throwing out of a destructor.
    ~BuiltBundles()
    {
        if (folder.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

BuiltBundles& Bundles()
{
    static BuiltBundles bundles;
    return bundles;
}
} // namespace

std::filesystem::path BuiltContentBundle(const std::vector<std::filesystem::path>& contentFolders, std::string& failure)
{
    BuiltBundles& bundles = Bundles();
    // Order counts, and the newline after each path keeps {"a", "bc"} apart from {"ab", "c"}.
    std::string key;
    for (const std::filesystem::path& folder : contentFolders)
        key += folder.string() + '\n';
    if (auto it = bundles.byContent.find(key); it != bundles.byContent.end())
        return it->second;
    if (bundles.folder.empty())
    {
        char pattern[] = "/tmp/norva-content-draw-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
        {
            failure = "no temporary folder for the built content";
            return {};
        }
        bundles.folder = pattern;
    }
    // Bundles are numbered by the successful builds so far: 0, 1, 2. A failed build does not raise
    // the count, so the next one takes the same folder, which is why a failure clears it.
    const std::filesystem::path bundle = bundles.folder / std::to_string(bundles.byContent.size());
    std::string build = std::string("'") + NORVA_CONTENT_TOOL + "' --out '" + bundle.string() + "'";
    for (const std::filesystem::path& folder : contentFolders)
        build += " '" + folder.string() + "'";
    build += " > /dev/null 2>&1";
    if (std::system(build.c_str()) != 0)
    {
        failure = build;
        std::error_code ignored;
        std::filesystem::remove_all(bundle, ignored);
        return {};
    }
    bundles.byContent.emplace(key, bundle);
    return bundle;
}
