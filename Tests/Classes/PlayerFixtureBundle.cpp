// Writes a small application bundle for the player's end-to-end tests:
//
//   player_fixture_bundle KIND BUNDLE
//
// KIND: empty (Data/ without the global managers), corrupt-managers,
// content (global managers, their preload data, level0 and
// sharedassets0.assets), corrupt-level0, truncated-level0, preferences
// (content with an Info.plist naming com.norva.e2e-prefs, a preferences
// store nested 100,000 deep under that identifier in $XDG_DATA_HOME and a
// damaged store of another game, com.norva.e2e-other, beside it),
// preferences-hidden (the same, the store's depth hidden from a count of
// tags behind a comment of closing tags),
// fifo-level0 and fifo-sharedassets (a FIFO in place of the file),
// hostile-level0 (content whose level0 also holds a 4 KB object with a forged
// type tree that costs quadratic work to step over), archive-endless-name (a
// 731-byte packed data archive whose directory name never ends),
// archive-blocks-info-bomb (a 70 KB packed data archive claiming 50 million
// blocks), large-level0 (content whose level0 holds 20,000 game objects, slow
// to load), repeated-child (content whose level0's root lists its child 300
// times), self-parent (... whose root is its own father and lists itself
// 20,000 times as its child), deep-chain (... a 100,000-deep chain of
// game objects), many-components (... one game object of 80,000 mesh
// filters),
// damaged-mesh (content whose child draws a mesh with an index past its
// four vertices), missing-shader-material (content whose level0 holds a
// material named "Orphan" whose shader reference names no stored object),
// texture-kinds (content whose level0 also holds a cubemap, a volume and a
// 2D array texture, a render texture, a cube map stored with one face and a
// cube-map array), nan-collision-mesh (content whose child holds a mesh that
// asks for a triangle collision mesh and has a position that is not a number).
// Exits 77 when this build cannot make the objects a kind needs.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/Managed/ManagedImages.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/MeshFilter.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/player/settings/RuntimeInitializeOnLoadManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/serialize/files/SerializedFileWriter.h"
#include "Runtime/serialize/json/JsonReadTransfer.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/CubemapArray.h"
#include "Runtime/textures/Texture2DArray.h"
#include "Runtime/textures/Texture3D.h"
#include "Tests/Runtime/files/ArchiveFixtures.h"
#include "Tests/Runtime/serialize/HostileLayouts.h"

namespace
{
constexpr int kSkip = 77;

// The global managers the start-up requires, the time manager and the
// scripting manager.
const int kRequiredManagers[] = {kPlayerSettingsIndex, kInputManagerIndex, kGraphicsSettingsIndex, kBuildSettingsIndex, kQualitySettingsIndex,
                                 kRuntimeInitializeOnLoadManagerIndex, kTimeManagerIndex, kManagedManagerIndex};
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

// level0 of the content kinds; damage: "" none, "missing-component" (the
// child lists a component stored nowhere in the file), "bad-component-data"
// (the child's transform has its object bytes overwritten).
// Kinds missing-component and damaged-object-data write content with that
// damage; truncated-sharedassets cuts sharedassets0.assets in half.
std::string s_LevelDamage;
// The scripting manager's assembly names, and whether the initialise-on-load
// list names a method that throws.
std::vector<std::string> s_AssemblyNames = {"NorvaEngine.dll"};
bool s_ThrowOnLoad = false;

void DescribeThrowingOnLoad(RuntimeInitializeOnLoadManager& manager)
{
    // SetProjectFolder takes the folder; called without it, it raises.
    manager.m_AssemblyNames = {"NorvaEngine.dll"};
    manager.m_NamespaceNames = {"NorvaEngine"};
    manager.m_ClassInfos.resize(1);
    manager.m_ClassInfos[0].m_ClassName = "StackTraceUtility";
    manager.m_ClassInfos[0].m_IsNorvaClass = true;
    manager.m_ClassMethodInfos.resize(1);
    manager.m_ClassMethodInfos[0].m_MethodName = "SetProjectFolder";
    manager.m_BeforeNorvaMethodExecutionOrders = {0};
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
            // OpenGL ES 3 first, then 2, as the game's own settings list them.
            build->m_GraphicsAPIs = {11, 8};
            // The player reads a class-hash key ("Type*") on its way to the fields after it.
            build->runtimeClassHashes.push_back(RuntimeClassHashPair{FindTypeByClassID(ClassID::Transform), Hash128(1, 2)});
        }
        if (index == kManagedManagerIndex)
            static_cast<ManagedManager*>(manager)->m_AssemblyNames = s_AssemblyNames;
        if (index == kRuntimeInitializeOnLoadManagerIndex && s_ThrowOnLoad)
            DescribeThrowingOnLoad(*static_cast<RuntimeInitializeOnLoadManager*>(manager));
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
    if (s_LevelDamage == "missing-component")
    {
        // A second component that the file does not hold.
        GameObject* donor = CreateGameObject("Donor", "Transform", nullptr);
        child->GetComponentContainerInternal().push_back(donor->GetComponentPairAtIndex(0));
        level.MapExternalObject(donor->GetTransform()->GetInstanceID(), 0, 99);
    }
    if (s_LevelDamage == "damaged-mesh")
    {
        Mesh* mesh = static_cast<Mesh*>(Produce(FindTypeByClassIDAny(ClassID::Mesh)));
        Norva::Component* filter = AddComponent(*child, "MeshFilter", nullptr);
        Norva::Component* renderer = AddComponent(*child, "MeshRenderer", nullptr);
        if (mesh == nullptr || filter == nullptr || renderer == nullptr)
        {
            std::printf("NORVA_SKIP: this build cannot make meshes and their renderers yet\n");
            return kSkip;
        }
        mesh->SetName("Damaged");
        const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
        const uint32_t triangles[6] = {0, 1, 2, 2, 1, 3};
        mesh->SetVertices(corners, 4);
        mesh->SetTriangles(triangles, 6, 0, true);
        // The third index names a vertex the mesh does not have.
        mesh->GetWritableSharedData().m_IndexBuffer[4] = 9;
        static_cast<MeshFilter*>(filter)->SetSharedMesh(mesh);
        level.AddObject(*filter, 5);
        level.AddObject(*renderer, 6);
        level.AddObject(*mesh, 7);
    }
    if (s_LevelDamage == "nan-collision-mesh")
    {
        Mesh* mesh = static_cast<Mesh*>(Produce(FindTypeByClassIDAny(ClassID::Mesh)));
        Norva::Component* filter = AddComponent(*child, "MeshFilter", nullptr);
        if (mesh == nullptr || filter == nullptr)
        {
            std::printf("NORVA_SKIP: this build cannot make meshes yet\n");
            return kSkip;
        }
        // A triangle collision mesh is asked for; the fourth position is not
        // a number, which no content source can hold.
        mesh->SetName("NotANumber");
        const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, std::nanf(""), 0)};
        const uint32_t triangles[6] = {0, 1, 2, 2, 1, 3};
        mesh->SetVertices(corners, 4);
        mesh->SetTriangles(triangles, 6, 0, false);
        mesh->SetMeshUsageFlags(Mesh::kUsageTriangleCollision);
        static_cast<MeshFilter*>(filter)->SetSharedMesh(mesh);
        level.AddObject(*filter, 5);
        level.AddObject(*mesh, 7);
    }
    if (s_LevelDamage == "texture-kinds")
    {
        // Made here without a device: say what the player's device has.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.supports2DArrayTextures = true;
        caps.maxTextureArraySlices = 4;
        caps.maxTextureSize = 64;
        Cubemap* cube = static_cast<Cubemap*>(Produce(FindTypeByClassIDAny(ClassID::Cubemap)));
        Texture3D* volume = static_cast<Texture3D*>(Produce(FindTypeByClassIDAny(ClassID::Texture3D)));
        Texture2DArray* array = static_cast<Texture2DArray*>(Produce(FindTypeByClassIDAny(ClassID::Texture2DArray)));
        if (cube == nullptr || volume == nullptr || array == nullptr || !cube->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kMipMapsFlag) ||
            !volume->InitTexture(4, 4, 4, kTexFormatAlpha8, true) || !array->InitTexture(4, 4, 3, kTexFormatRGBA32, false))
        {
            std::printf("NORVA_SKIP: this build cannot make cubemaps, volumes and 2D arrays yet\n");
            return kSkip;
        }
        // A cube map stored with one face where six are needed.
        Cubemap* broken = static_cast<Cubemap*>(Produce(FindTypeByClassIDAny(ClassID::Cubemap)));
        JsonReadTransfer oneFace(R"({"m_Width": 1, "m_Height": 1, "m_CompleteImageSize": 4, "m_TextureFormat": 4, "m_MipCount": 1,)"
                                 R"( "m_ImageCount": 1, "image data": [1,2,3,4]})",
                                 0, kMemBaseObject, false);
        broken->TransferJsonRead(oneFace);
        broken->SetName("OneFace");
        level.AddObject(*broken, 8);
        if (Object* target = Produce(FindTypeByClassIDAny(ClassID::RenderTexture)))
        {
            target->SetName("Mirror");
            level.AddObject(*target, 9);
        }
        // Only code makes cube-map arrays: one written into a level is refused.
        caps.supportsCubeArrayTextures = true;
        caps.maxTextureArraySlices = 12;
        CubemapArray* cubes = static_cast<CubemapArray*>(Produce(TypeOf<CubemapArray>()));
        if (cubes != nullptr && cubes->InitTexture(2, 2, 1, kTexFormatRGBA32, false))
        {
            cubes->SetName("StoredCubes");
            level.AddObject(*cubes, 10);
        }
        cube->SetName("Sky");
        volume->SetName("Fog");
        array->SetName("Layers");
        level.AddObject(*cube, 5);
        level.AddObject(*volume, 6);
        level.AddObject(*array, 7);
    }
    if (s_LevelDamage == "missing-shader-material")
    {
        Material* material = static_cast<Material*>(Produce(FindTypeByClassIDAny(ClassID::Material)));
        Object* shader = Produce(FindTypeByClassIDAny(ClassID::Shader));
        if (material == nullptr || shader == nullptr)
        {
            std::printf("NORVA_SKIP: this build cannot make materials and shaders yet\n");
            return kSkip;
        }
        material->SetName("Orphan");
        material->SetShader(static_cast<Shader*>(shader));
        // The shader is not written: the reference names path ID 99 of level0.
        level.MapExternalObject(shader->GetInstanceID(), 0, 99);
        level.AddObject(*material, 5);
    }

    const bool written = managers.WriteToFile((data + "/globalgamemanagers").c_str()) &&
                         managerAssets.WriteToFile((data + "/globalgamemanagers.assets").c_str()) &&
                         sharedAssets.WriteToFile((data + "/sharedassets0.assets").c_str()) && level.WriteToFile((data + "/level0").c_str());
    return written ? 0 : 1;
}

void AppendBigEndian(std::string& out, uint64_t value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

// A binary property list {"k": [[[ ... 0 ... ]]]}: a reader that recurses
// per level runs out of stack on it.
std::string DeeplyNestedPreferences(uint32_t depth)
{
    std::vector<std::string> objects;
    auto reference = [](uint32_t index) {
        std::string out;
        AppendBigEndian(out, index, 4);
        return out;
    };
    objects.push_back("\xD1" + reference(1) + reference(2));
    objects.push_back("\x51k");
    for (uint32_t level = 0; level < depth; ++level)
        objects.push_back("\xA1" + reference(3 + level));
    objects.push_back(std::string("\x10\x00", 2));
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const std::string& object : objects)
    {
        offsets.push_back(out.size());
        out += object;
    }
    const uint64_t table = out.size();
    for (uint64_t offset : offsets)
        AppendBigEndian(out, offset, 4);
    out.append(6, '\0');
    out.push_back(4);
    out.push_back(4);
    AppendBigEndian(out, objects.size(), 8);
    AppendBigEndian(out, 0, 8);
    AppendBigEndian(out, table, 8);
    return out;
}

// An XML store whose comment holds more closing tags than the nesting that
// follows it: a shape check that counts tags inside comments lets it in.
std::string HiddenNestedPreferences(int depth)
{
    std::string out = "<?xml version=\"1.0\"?><plist version=\"1.0\"><!-- ";
    for (int i = 0; i < depth + 2; ++i)
        out += "</array>";
    out += " --><dict><key>k</key>";
    for (int i = 0; i < depth; ++i)
        out += "<array>";
    out += "<integer>1</integer>";
    for (int i = 0; i < depth; ++i)
        out += "</array>";
    return out + "</dict></plist>";
}

// hidden: the store nested too deep hides its depth behind a comment.
int WritePreferencesCase(const std::string& bundle, bool hidden)
{
    static const char kInfo[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "<key>CFBundleIdentifier</key><string>com.norva.e2e-prefs</string>\n</dict>\n</plist>\n";
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome == nullptr || dataHome[0] != '/')
    {
        std::fprintf(stderr, "player_fixture_bundle: preferences needs an absolute XDG_DATA_HOME\n");
        return 1;
    }
    const std::filesystem::path stores = std::filesystem::path(dataHome) / "norva";
    std::error_code ignored;
    std::filesystem::remove_all(stores, ignored);
    std::filesystem::create_directories(stores / "com.norva.e2e-prefs", ignored);
    std::filesystem::create_directories(stores / "com.norva.e2e-other", ignored);
    static const char kDamaged[] = "bplist00 damaged";
    const std::string nested = hidden ? HiddenNestedPreferences(100000) : DeeplyNestedPreferences(100000);
    return WriteBytes(bundle + "/Info.plist", kInfo, sizeof(kInfo) - 1) &&
                   WriteBytes((stores / "com.norva.e2e-prefs" / "PlayerPrefs.plist").string(), nested.data(), nested.size()) &&
                   WriteBytes((stores / "com.norva.e2e-other" / "PlayerPrefs.plist").string(), kDamaged, sizeof(kDamaged) - 1)
               ? 0
               : 1;
}

// A preload-data object whose stored tree holds only an array of arrays of
// elements that claim to take no bytes, and 4 KB that count as many of them
// as the bytes left allow. Every field the class looks for is missing, so
// each look steps over the whole array again.
bool AddHostileObject(SerializedFileWriter& writer, int64_t localID)
{
    NestedEmpties shape;
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer build(0, tree);
    build.BeginTransfer("Base", "PreloadData", &shape, 0);
    shape.Transfer(build);
    build.EndTransfer();
    ClaimEmptiesTakeNoBytes(tree);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    AppendHostileCounts(data);
    return writer.AddStoredObject(ClassID::PreloadData, localID, tree, data);
}

// A level0 of many small objects, so that loading it takes a while.
int WriteLargeLevel(const std::string& data, int objects)
{
    SerializedFileWriter level;
    for (int i = 0; i < objects; ++i)
    {
        GameObject* object = CreateGameObject("Item", "Transform", nullptr);
        level.AddObject(*object, 2 * i + 1);
        level.AddObject(*object->GetTransform(), 2 * i + 2);
    }
    return level.WriteToFile((data + "/level0").c_str()) ? 0 : 1;
}

int WriteHostileLevel(const std::string& data)
{
    GameObject* root = CreateGameObject("Main", "Transform", nullptr);
    SerializedFileWriter level;
    level.AddObject(*root, 1);
    level.AddObject(*root->GetTransform(), 2);
    if (!AddHostileObject(level, 3))
        return 1;
    return level.WriteToFile((data + "/level0").c_str()) ? 0 : 1;
}

// level0 of the hostile-hierarchy kinds, its links damaged on purpose (the
// process ends after writing, so they are never put right).
int WriteHostileHierarchyLevel(const std::string& data, const std::string& kind)
{
    SerializedFileWriter level;
    int64_t pathID = 1;
    auto add = [&level, &pathID](GameObject& gameObject) {
        level.AddObject(gameObject, pathID++);
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
            level.AddObject(gameObject.GetComponentAtIndex(i), pathID++);
    };
    GameObject* root = CreateGameObject("Main", "Transform", nullptr);
    Transform* top = root->GetTransform();
    if (kind == "repeated-child")
    {
        GameObject* child = CreateGameObject("Child", "Transform", nullptr);
        child->GetTransform()->SetParent(top);
        top->GetChildrenInternal().resize_filled(300, child->GetTransform());
        add(*root);
        add(*child);
    }
    else if (kind == "self-parent")
    {
        top->SetParentInternal(top);
        top->GetChildrenInternal().resize_filled(20000, top);
        add(*root);
    }
    else if (kind == "deep-chain")
    {
        // Linked directly: SetParent would walk the chain above each link.
        add(*root);
        Transform* father = top;
        for (int i = 1; i < 100000; ++i)
        {
            GameObject* link = CreateGameObject("Link", "Transform", nullptr);
            Transform* t = link->GetTransform();
            t->SetParentInternal(father);
            father->GetChildrenInternal().push_back(t);
            add(*link);
            father = t;
        }
    }
    else
    {
        const TypeRecord* meshFilter = FindTypeByClassIDAny(ClassID::MeshFilter);
        for (int i = 0; i < 80000; ++i)
        {
            Object* component = Produce(meshFilter);
            if (component == nullptr)
            {
                std::printf("NORVA_SKIP: this build cannot make MeshFilter yet\n");
                return kSkip;
            }
            root->AddComponentUnchecked(static_cast<Norva::Component*>(component));
        }
        add(*root);
    }
    return level.WriteToFile((data + "/level0").c_str()) ? 0 : 1;
}

bool MakeFifo(const std::string& path)
{
    unlink(path.c_str());
    return mkfifo(path.c_str(), 0600) == 0;
}

// 731 bytes: a legacy streamed archive whose directory's first name runs on
// through 4 MiB of decoded data without ending.
std::string EndlessNameArchive()
{
    std::string plain;
    archive_fixtures::PutU32(plain, 1);
    plain += std::string(4 << 20, 'n');
    return archive_fixtures::BuildLegacyStreamArchiveOf(true, plain);
}

// About 70 KB claiming 50 million empty blocks: 500 MB of blocks info once decoded.
std::string BlocksInfoBombArchive()
{
    archive_fixtures::ArchiveOptions options;
    options.blocksInfoKind = 1;
    options.storedBlocksInfo = archive_fixtures::EncodeLzma(std::string(1 << 20, '\0'));
    options.storedBlocksInfo += archive_fixtures::RandomBytes(70652 - options.storedBlocksInfo.size(), 11);
    options.declaredBlocksInfoSize = 20 + 10 * 50000000u;
    return archive_fixtures::BuildArchive({}, {}, options);
}

int Run(const std::string& kind, const std::string& bundle)
{
    const std::string data = bundle + "/Data";
    // A folder that is no game at all: what a mistyped --bundle names.
    if (kind == "no-data")
        return MakeFolder(bundle) ? 0 : 1;
    if (!MakeFolder(bundle) || !MakeFolder(data))
    {
        std::fprintf(stderr, "player_fixture_bundle: cannot create %s\n", data.c_str());
        return 1;
    }
    static const char kGarbage[] = "this is not a serialized file, only text that is long enough to be read as a header";
    // The player's runtime refuses to start without the managed metadata file.
    if (kind != "metadata-missing")
    {
        std::string error;
        if (!WriteManagedMetadataFile(data + "/Managed", error))
        {
            std::fprintf(stderr, "player_fixture_bundle: %s\n", error.c_str());
            return 1;
        }
    }
    if (kind == "metadata-corrupt")
    {
        static const char kDamaged[] = "TRXM";
        if (!WriteBytes(data + "/Managed/Metadata/global-metadata.dat", kDamaged, sizeof(kDamaged) - 1))
            return 1;
    }
    // A FIFO without a writer in place of the metadata file.
    if (kind == "metadata-fifo")
    {
        const std::string path = data + "/Managed/Metadata/global-metadata.dat";
        if (std::remove(path.c_str()) != 0 || !MakeFifo(path))
            return 1;
    }
    if (kind == "managed-without-engine")
        s_AssemblyNames = {"Game.dll"};
    if (kind == "managed-crowded")
        s_AssemblyNames.assign(300, "Game.dll");
    s_ThrowOnLoad = kind == "on-load-exception";
    if (kind == "metadata-missing" || kind == "metadata-corrupt" || kind == "metadata-fifo" || kind == "managed-without-engine" ||
        kind == "managed-crowded" || kind == "on-load-exception")
        return WriteContent(data);
    if (kind == "empty")
        return 0;
    if (kind == "corrupt-managers")
        return WriteBytes(data + "/globalgamemanagers", kGarbage, sizeof(kGarbage)) ? 0 : 1;
    if (kind == "missing-component" || kind == "damaged-mesh" || kind == "missing-shader-material" || kind == "texture-kinds" ||
        kind == "nan-collision-mesh")
    {
        s_LevelDamage = kind;
        return WriteContent(data);
    }
    if (kind == "truncated-sharedassets")
    {
        const int result = WriteContent(data);
        const std::string shared = data + "/sharedassets0.assets";
        struct stat info;
        if (result != 0 || stat(shared.c_str(), &info) != 0 || truncate(shared.c_str(), info.st_size / 2) != 0)
            return 1;
        return 0;
    }
    if (kind == "damaged-object-data")
    {
        // The header and the object table stay intact; the last object's
        // bytes (the child's transform: its father, children and position)
        // become 0xFF.
        const int result = WriteContent(data);
        const std::string level = data + "/level0";
        struct stat info;
        if (result != 0 || stat(level.c_str(), &info) != 0 || info.st_size < 64)
            return 1;
        FILE* file = std::fopen(level.c_str(), "r+b");
        if (file == nullptr)
            return 1;
        const std::vector<unsigned char> ones(48, 0xFF);
        const bool written = std::fseek(file, long(info.st_size) - long(ones.size()), SEEK_SET) == 0 &&
                             std::fwrite(ones.data(), 1, ones.size(), file) == ones.size();
        return std::fclose(file) == 0 && written ? 0 : 1;
    }
    if (kind == "archive-endless-name" || kind == "archive-blocks-info-bomb")
    {
        const std::string archive = kind == "archive-endless-name" ? EndlessNameArchive() : BlocksInfoBombArchive();
        return WriteBytes(data + "/data.norva3d", archive.data(), archive.size()) ? 0 : 1;
    }
    if (kind == "content" || kind == "corrupt-level0" || kind == "truncated-level0" || kind == "preferences" || kind == "preferences-hidden"
        || kind == "fifo-level0" || kind == "fifo-sharedassets" || kind == "hostile-level0" || kind == "large-level0" || kind == "repeated-child"
        || kind == "self-parent" || kind == "deep-chain" || kind == "many-components")
    {
        const int result = WriteContent(data);
        if (result != 0 || kind == "content")
            return result;
        if (kind == "preferences" || kind == "preferences-hidden")
            return WritePreferencesCase(bundle, kind == "preferences-hidden");
        if (kind == "fifo-level0" || kind == "fifo-sharedassets")
            return MakeFifo(data + (kind == "fifo-level0" ? "/level0" : "/sharedassets0.assets")) ? 0 : 1;
        if (kind == "hostile-level0")
            return WriteHostileLevel(data);
        if (kind == "large-level0")
            return WriteLargeLevel(data, 20000);
        if (kind == "repeated-child" || kind == "self-parent" || kind == "deep-chain" || kind == "many-components")
            return WriteHostileHierarchyLevel(data, kind);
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
