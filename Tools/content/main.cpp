// norva-content: builds a bundle folder from JSON descriptions, or prints a
// serialized file as JSON. See README.md.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Managed/ManagedRuntimeLog.h"
#include "Runtime/animation/VantimAnimation.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/physics/PhysicsModule.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Tools/content/ContentShaderValidate.h"
#include "Tools/content/ContentTools.h"

namespace
{
const char kUsage[] =
    "usage: norva-content --out BUNDLE_DIR [--pack] CONTENT_DIR...\n"
    "       norva-content --dump [--pretty] FILE\n";

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

int Run(int argc, char** argv)
{
    std::string error;
    if (argc >= 4 && std::strcmp(argv[1], "--out") == 0)
    {
        const bool pack = std::strcmp(argv[3], "--pack") == 0;
        std::vector<std::string> contentDirs(argv + (pack ? 4 : 3), argv + argc);
        if (contentDirs.empty())
            return Usage();
        if (!BuildContent(contentDirs, argv[2], error, pack))
        {
            std::fprintf(stderr, "norva-content: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    const bool pretty = argc == 4 && std::strcmp(argv[2], "--pretty") == 0;
    if ((argc == 3 || pretty) && std::strcmp(argv[1], "--dump") == 0)
    {
        std::string json;
        if (!DumpSerializedFile(argv[argc - 1], pretty, json, error))
        {
            std::fprintf(stderr, "norva-content: %s\n", error.c_str());
            return 1;
        }
        std::fwrite(json.data(), 1, json.size(), stdout);
        std::fputc('\n', stdout);
        return 0;
    }
    return Usage();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0)
        return Usage();
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    InstallManagedRuntimeLogSink();
    // As in the player, the animation module is up before the classes
    // register their animation bindings, so clips store the bindings'
    // own kinds for the properties those bindings animate.
    CreateAnimationModule();
    InitializeEngineTypesForTests();
    // Meshes that ask for collision meshes are baked as they are written.
    PhysicsModuleInitialize();
    int result;
    {
        ContentToolSession session;
        InstallContentShaderValidation();
        result = Run(argc, argv);
        ShutdownContentShaderValidation();
    }
    StopContentScripting();
    PhysicsModuleCleanup();
    CleanupEngineTypesForTests();
    DestroyAnimationModule();
    RunCleanupEntries();
    return result;
}
