// Writes a small application bundle for the player's end-to-end tests:
//
//   player_fixture_bundle KIND BUNDLE
//
// KIND: empty (Data/ without the global managers), corrupt-managers,
// content (global managers, their preload data, level0 and
// sharedassets0.assets), corrupt-level0, truncated-level0.
// Exits 77 when this build cannot make the objects a kind needs.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GameObjectUtility.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/serialize/files/SerializedFileWriter.h"

namespace
{
constexpr int kSkip = 77;

// The global managers the start-up requires, and the time manager.
const int kRequiredManagers[] = {kPlayerSettingsIndex, kInputManagerIndex, kGraphicsSettingsIndex, kBuildSettingsIndex, kQualitySettingsIndex,
                                 kRuntimeInitializeOnLoadManagerIndex, kTimeManagerIndex};
// The oldest data version the build settings accept is 5.0.0a1.
constexpr const char* kDataVersion = "5.6.0f1";

bool MakeFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool WriteBytes(const std::string& path, const void* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

Object* Produce(const TypeRecord* type)
{
    if (type == nullptr || type->factory == nullptr)
        return nullptr;
    Object* object = Object::Produce(type, 0, kMemManager, kCreateOnMainThread);
    if (object != nullptr)
        object->Reset();
    return object;
}

Object* ProducePreloadData()
{
    return Produce(FindTypeByClassIDAny(ClassID::PreloadData));
}

int WriteContent(const std::string& data)
{
    SerializedFileWriter managers;
    for (int index : kRequiredManagers)
    {
        Object* manager = Produce(GetGameManagerTable().types[index]);
        if (manager == nullptr)
        {
            std::printf("NORVA_SKIP: this build cannot make %s yet\n", GetGameManagerClassName(index));
            return kSkip;
        }
        if (index == kBuildSettingsIndex)
        {
            BuildSettings* build = static_cast<BuildSettings*>(manager);
            build->scenes = {"Assets/Main.scene"};
            build->m_Version = kDataVersion;
        }
        managers.AddObject(*manager, index + 1);
    }
    Object* managerPreload = ProducePreloadData();
    Object* scenePreload = ProducePreloadData();
    if (managerPreload == nullptr || scenePreload == nullptr)
    {
        std::printf("NORVA_SKIP: this build cannot make PreloadData yet\n");
        return kSkip;
    }
    SerializedFileWriter managerAssets;
    managerAssets.AddObject(*managerPreload, 1);
    SerializedFileWriter sharedAssets;
    sharedAssets.AddObject(*scenePreload, 1);

    GameObject* root = CreateGameObject("Main", "Transform", nullptr);
    GameObject* child = CreateGameObject("Child", "Transform", nullptr);
    child->GetTransform()->SetParent(root->GetTransform());
    SerializedFileWriter level;
    level.AddObject(*root, 1);
    level.AddObject(*root->GetTransform(), 2);
    level.AddObject(*child, 3);
    level.AddObject(*child->GetTransform(), 4);

    const bool written = managers.WriteToFile((data + "/globalgamemanagers").c_str()) &&
                         managerAssets.WriteToFile((data + "/globalgamemanagers.assets").c_str()) &&
                         sharedAssets.WriteToFile((data + "/sharedassets0.assets").c_str()) && level.WriteToFile((data + "/level0").c_str());
    return written ? 0 : 1;
}

int Run(const std::string& kind, const std::string& bundle)
{
    const std::string data = bundle + "/Data";
    if (!MakeFolder(bundle) || !MakeFolder(data))
    {
        std::fprintf(stderr, "player_fixture_bundle: cannot create %s\n", data.c_str());
        return 1;
    }
    static const char kGarbage[] = "this is not a serialized file, only text that is long enough to be read as a header";
    if (kind == "empty")
        return 0;
    if (kind == "corrupt-managers")
        return WriteBytes(data + "/globalgamemanagers", kGarbage, sizeof(kGarbage)) ? 0 : 1;
    if (kind == "content" || kind == "corrupt-level0" || kind == "truncated-level0")
    {
        const int result = WriteContent(data);
        if (result != 0 || kind == "content")
            return result;
        const std::string level = data + "/level0";
        if (kind == "corrupt-level0")
            return WriteBytes(level, kGarbage, sizeof(kGarbage)) ? 0 : 1;
        struct stat info;
        if (stat(level.c_str(), &info) != 0 || truncate(level.c_str(), info.st_size / 2) != 0)
            return 1;
        return 0;
    }
    std::fprintf(stderr, "player_fixture_bundle: unknown kind %s\n", kind.c_str());
    return 2;
}
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: player_fixture_bundle KIND BUNDLE\n");
        return 2;
    }
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    InitializeEngineTypesForTests();
    const int result = Run(argv[1], argv[2]);
    // The process ends here; the objects it made go with it.
    std::fflush(stdout);
    _exit(result);
}
