// Builds a bundle folder from JSON descriptions. Each object names its
// class, its path ID and its fields as the class's own transfer function
// names them; the object is produced and reset, its fields are read through
// JsonReadTransfer (references as {file ID, path ID}), and each file is
// written by SerializedFileWriter. No class needs builder code of its own.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <stdio.h>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>
#include <utility>
#include <vector>

#include <plist/plist.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/GI/LightmapSettings.h"
#include "Tools/content/ContentGI.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedImages.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/imgui/GUIManager.h"
#include "Runtime/Managed/ManagedScript.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/Managed/ScriptingStartup.h"
#include "Runtime/player/loading/PreloadData.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRecord.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/Version.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/serialize/files/SerializedFileWriter.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/audio/AudioClip.h"
#include "Tools/content/ContentAnimationClip.h"
#include "Tools/content/ContentAnimatorController.h"
#include "Tools/content/ContentAudioImport.h"
#include "Tools/content/ContentGeneratedTextures.h"
#include "Tools/content/ContentSvgImport.h"
#include "Runtime/core/utility/LabelledString.h"
#include "Runtime/serialize/json/JsonReadTransfer.h"
#include "Runtime/serialize/json/JsonWriteTransfer.h"
#include "Runtime/serialize/transfer/PointerRemapTransfer.h"
#include "Runtime/serialize/typetree/TypeTree.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/Texture3D.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/text/Font.h"
#include "Runtime/textures/image/Image.h"
#include "Runtime/textures/image/ImageFiles.h"
#include "Tools/content/ContentPersistentManager.h"
#include "Tools/content/ContentTools.h"

namespace
{
// Half a step past the largest float: a double from here on rounds to an
// infinity when stored as a float.
const double kFloatRoundsToInfinity = double(FLT_MAX) + std::ldexp(1.0, 103);

// Set when a class refuses what it read in a way that would end a player
// (build settings of an incompatible version); the builder reports it.
bool s_IncompatibleBuild = false;
void RecordIncompatibleBuild(int)
{
    s_IncompatibleBuild = true;
}

// The first error a class reports while its fields are read (data it
// refuses, such as a mesh index past its vertices); the builder stops on it.
std::string s_ReadError;
void RecordReadError(const LogEntry& entry)
{
    if (s_ReadError.empty() && LogModeToLogType(entry.mode) == kLogTypeError)
        s_ReadError = entry.message;
}

struct BuildError
{
    std::string text;
};

[[noreturn]] void Fail(const std::string& text)
{
    throw BuildError{text};
}

struct DescribedObject
{
    std::string name;  // symbolic, may be empty
    int64_t pathID = 0;
    const TypeRecord* type = nullptr;
    rapidjson::Value* fields = nullptr;
    // A picture file a texture takes its pixels from (Texture2D only).
    const rapidjson::Value* image = nullptr;
    // A shader description the shader is packed from (Shader only).
    std::string shader;
    // A sound file a clip takes its audio from (AudioClip only).
    const rapidjson::Value* audio = nullptr;
    // The font file a dynamic font takes its bytes from (Font only).
    const rapidjson::Value* font = nullptr;
    // The SVG document a vector asset is imported from (ManagedBehaviour only).
    const rapidjson::Value* svg = nullptr;
    // The parameters, layers, states and transitions of a controller (AnimatorController only).
    const rapidjson::Value* controller = nullptr;
    Object* object = nullptr;
};

struct DescribedFile
{
    std::string source;  // the description's file name, for messages
    std::string contentDir;  // where the files it names are found
    std::string file;
    std::unique_ptr<rapidjson::Document> document;
    // Descriptions that extend this one ("extend": true), kept for the
    // objects they add.
    std::vector<std::unique_ptr<rapidjson::Document>> extensions;
    // Written at the bundle's root rather than as a serialized file: a
    // property list, or (copyFrom set) a file of the content folder copied.
    bool isPropertyList = false;
    std::string copyFrom;
    // The asset-bundle archive the file is written into instead of Data/ itself.
    std::string assetBundle;
    std::vector<std::string> externals;  // file ID k names externals[k - 1]
    std::vector<DescribedObject> objects;
    std::map<int64_t, size_t> byPathID;
    std::map<std::string, size_t> byName;
    // References into files that are not built here, by (file ID, path ID).
    std::map<std::pair<int32_t, int64_t>, InstanceID> outsideReferences;
};

std::string Describe(const DescribedFile& file, const DescribedObject& object)
{
    std::string text = file.file + ": object ";
    if (!object.name.empty())
        text += "\"" + object.name + "\" ";
    text += "(path ID " + std::to_string(object.pathID) + ")";
    return text;
}

// Only plain names: a description must never make the builder write outside
// the bundle folder.
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string ReadTextFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail(path.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}


// Deeper than any stored field needs; the walks over descriptions (and the
// engine's JSON reader) may then recurse safely.
constexpr size_t kMaximumNesting = 64;

// The path of the first value nested deeper than the limit, or empty. The
// walk keeps its own stack, since the document may be nested arbitrarily
// deep: one entry per open container, so it never holds more than the limit.
// Only the path of the value found is spelt out; spelling every value's path
// would copy a long name once per value below it.
std::string FindTooDeep(const rapidjson::Value& root)
{
    struct Open
    {
        const rapidjson::Value* value;
        rapidjson::SizeType next;  // the child visited next; the one below is next - 1
    };
    if (!root.IsArray() && !root.IsObject())
        return std::string();
    std::vector<Open> open{{&root, 0}};
    while (!open.empty())
    {
        Open& top = open.back();
        const rapidjson::Value& value = *top.value;
        const rapidjson::SizeType count = value.IsArray() ? value.Size() : value.MemberCount();
        if (top.next == count)
        {
            open.pop_back();
            continue;
        }
        const rapidjson::SizeType index = top.next++;
        const rapidjson::Value& child = value.IsArray() ? value[index] : (value.MemberBegin() + index)->value;
        if (!child.IsArray() && !child.IsObject())
            continue;
        if (open.size() < kMaximumNesting)
        {
            open.push_back({&child, 0});
            continue;
        }
        std::string path;
        for (const Open& level : open)
        {
            const rapidjson::SizeType at = level.next - 1;
            if (level.value->IsArray())
            {
                path += "[" + std::to_string(at) + "]";
                continue;
            }
            if (!path.empty())
                path += '.';
            path += (level.value->MemberBegin() + at)->name.GetString();
        }
        return path;
    }
    return std::string();
}

// The range of an integer field of a stored type, by its type name.
bool IntegerRange(const char* type, int64_t& low, uint64_t& high)
{
    static const struct
    {
        const char* name;
        int64_t low;
        uint64_t high;
    } kRanges[] = {
        {"SInt8", INT8_MIN, INT8_MAX},        {"char", INT8_MIN, UINT8_MAX},     {"UInt8", 0, UINT8_MAX},
        {"SInt16", INT16_MIN, INT16_MAX},     {"short", INT16_MIN, INT16_MAX},   {"UInt16", 0, UINT16_MAX},
        {"unsigned short", 0, UINT16_MAX},    {"int", INT32_MIN, INT32_MAX},     {"SInt32", INT32_MIN, INT32_MAX},
        {"unsigned int", 0, UINT32_MAX},      {"UInt32", 0, UINT32_MAX},         {"Type*", INT32_MIN, INT32_MAX},
        {"SInt64", INT64_MIN, INT64_MAX},     {"UInt64", 0, UINT64_MAX},
    };
    for (const auto& range : kRanges)
    {
        if (std::strcmp(type, range.name) == 0)
        {
            low = range.low;
            high = range.high;
            return true;
        }
    }
    return false;
}

// A whole number outside its field's range would be cut to fit by the
// reader (70000 stored as 4464): it is a mistake in the description.
bool FitsRange(const rapidjson::Value& number, int64_t low, uint64_t high)
{
    if (number.IsUint64())
        return number.GetUint64() <= high;
    if (number.IsInt64())
        return number.GetInt64() >= low;
    return true;
}

class Builder
{
public:
    Builder(ContentPersistentManager& manager, const std::vector<std::string>& contentDirs, const std::string& bundleDir, bool pack)
        : m_Manager(manager), m_ContentDirs(contentDirs), m_BundleDir(bundleDir), m_Pack(pack)
    {
    }
    ~Builder()
    {
        SetIncompatibleBuildExitFunction(nullptr);
        m_Manager.SetReadResolver(nullptr);
        // Destroying a game object takes its components along, so each is
        // looked up again before it is destroyed. The shaders go last: a
        // shader going away points every material on it elsewhere, a search
        // through every object that is skipped once no material is left.
        for (int shaders = 0; shaders < 2; ++shaders)
            for (auto it = m_Produced.rbegin(); it != m_Produced.rend(); ++it)
            {
                Object* object = FindObjectByInstanceID(*it);
                if (object != nullptr && object->Is<Shader>() == (shaders == 1))
                    DestroyObject(object);
            }
    }

    void Run()
    {
        LoadDescriptions();
        DescribeScriptsNamedByClass();
        AddSceneLightmapSettings();
        for (DescribedFile& file : m_Files)
            if (!file.isPropertyList)
                ProduceObjects(file);
        for (DescribedFile& file : m_Files)
            if (!file.isPropertyList)
                ResolveReferences(file);
        // The scripting manager, awakened as the player's is so that it opens
        // its images, then the scripts, each with its class: a script
        // component read later makes its script's instance and reads the
        // fields into it.
        std::string scriptingError;
        if (DescribesScriptComponents() && !StartContentScripting(scriptingError))
            Fail(scriptingError);
        if (IsScriptingInitialized() && !DescribesScriptingManager())
            AwakeEngineImageManager();
        for (ReadPhase phase : {ReadPhase::kScriptingManager, ReadPhase::kScripts, ReadPhase::kOthers})
            for (DescribedFile& file : m_Files)
                if (!file.isPropertyList)
                    ReadFields(file, phase);
        // A script's field naming a script object described after it (later
        // in its file or in a file read after it) found no instance to hold
        // on the first read; every instance exists now.
        if (IsScriptingInitialized())
            for (DescribedFile& file : m_Files)
                if (!file.isPropertyList)
                    ReadFields(file, ReadPhase::kScriptFieldsAgain);
        // Vector assets once every field is read: an asset names the mesh
        // it fills and carries the options the conversion follows.
        for (DescribedFile& file : m_Files)
            for (DescribedObject& described : file.objects)
                if (described.svg != nullptr)
                    ImportSvg(file, described);
        CheckTransformLinks();

        // Everything is written into a folder beside the bundle and moved
        // into place at the end, so a write that fails part-way leaves the
        // bundle as it was.
        const std::filesystem::path bundle = std::filesystem::absolute(m_BundleDir).lexically_normal();
        const std::filesystem::path parent = bundle.parent_path();
        std::filesystem::create_directories(parent);
        std::string pattern = (parent / ("." + bundle.filename().string() + ".building-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            Fail(parent.string() + ": cannot make a folder to build in (" + std::strerror(errno) + ")");
        m_WriteDir = pattern;
        // mkdtemp keeps the folder private; the bundle gets the usual mode.
        const mode_t mask = umask(0);
        umask(mask);
        chmod(pattern.c_str(), 0777 & ~mask);
        try
        {
            std::filesystem::create_directories(m_WriteDir / "Data");
            // The GI step fills the scenes' lightmap settings before they are written.
            for (DescribedFile& file : m_Files)
                BuildSceneGI(file);
            for (DescribedFile& file : m_Files)
            {
                if (!file.copyFrom.empty())
                    CopyRootFile(file);
                else if (file.isPropertyList)
                    WritePropertyList(file);
                else
                    WriteSerializedFile(file);
            }
            for (const auto& [name, bytes] : m_Resources)
                if (!WriteResourceFile((m_WriteDir / "Data" / name).string(), bytes))
                    Fail(name + ": cannot be written");
            // Packed before the move, so a pack that fails leaves the bundle as it was too.
            std::string packError;
            if (m_Pack && !PackBundleData(m_WriteDir.string(), packError))
                Fail(packError);
            MoveIntoPlace(bundle);
        }
        catch (...)
        {
            std::error_code ignored;
            if (!m_WriteDirMoved)
                std::filesystem::remove_all(m_WriteDir, ignored);
            throw;
        }
        std::error_code ignored;
        if (!m_WriteDirMoved)
            std::filesystem::remove_all(m_WriteDir, ignored);
    }

private:
    // The built Data folder replaces the bundle's in one exchange; property
    // lists replace theirs one rename each.
    void MoveIntoPlace(const std::filesystem::path& bundle)
    {
        if (!std::filesystem::exists(bundle))
        {
            if (std::rename(m_WriteDir.c_str(), bundle.c_str()) != 0)
                Fail(bundle.string() + ": the built bundle could not be moved into place (" + std::strerror(errno) + ")");
            m_WriteDirMoved = true;
            return;
        }
        const std::filesystem::path data = bundle / "Data";
        const std::filesystem::path built = m_WriteDir / "Data";
        if (std::filesystem::exists(data))
        {
            // The old Data folder ends up in the build folder, removed with it.
            if (renameat2(AT_FDCWD, built.c_str(), AT_FDCWD, data.c_str(), RENAME_EXCHANGE) != 0)
                Fail(data.string() + ": the built data could not be moved into place (" + std::strerror(errno) + ")");
        }
        else if (std::rename(built.c_str(), data.c_str()) != 0)
        {
            Fail(data.string() + ": the built data could not be moved into place (" + std::strerror(errno) + ")");
        }
        for (const DescribedFile& file : m_Files)
        {
            if (!file.isPropertyList)
                continue;
            const std::filesystem::path target = bundle / file.file;
            if (std::rename((m_WriteDir / file.file).c_str(), target.c_str()) != 0)
                Fail(file.file + ": could not be moved to " + target.string() + " (" + std::strerror(errno) + ")");
        }
    }

    void LoadDescriptions()
    {
        for (const std::string& contentDir : m_ContentDirs)
        {
            std::error_code code;
            if (!std::filesystem::is_directory(contentDir, code))
                Fail(contentDir + ": not a folder");
            std::vector<std::filesystem::path> paths;
            for (const auto& entry : std::filesystem::directory_iterator(contentDir, code))
                if (entry.is_regular_file() && entry.path().extension() == ".json")
                    paths.push_back(entry.path());
            std::sort(paths.begin(), paths.end());
            if (paths.empty())
                Fail(contentDir + ": no descriptions (*.json)");
            for (const auto& path : paths)
                LoadDescription(path, contentDir);
        }
    }

    void LoadDescription(const std::filesystem::path& path, const std::string& contentDir)
    {
        DescribedFile file;
        file.source = path.filename().string();
        file.contentDir = contentDir;
        file.document = std::make_unique<rapidjson::Document>();
        const std::string text = ReadTextFile(path);
        rapidjson::Document& document = *file.document;
        // Iterative: a description nested without end must not exhaust the stack.
        document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
        if (document.HasParseError())
            Fail(file.source + ": not valid JSON (" + rapidjson::GetParseError_En(document.GetParseError()) + " at offset " +
                 std::to_string(document.GetErrorOffset()) + ")");
        if (!document.IsObject() || !document.HasMember("file") || !document["file"].IsString())
            Fail(file.source + ": needs a \"file\" name");
        CheckNesting(file.source, document);
        file.file = document["file"].GetString();
        if (!IsPlainFileName(file.file))
            Fail(file.source + ": \"file\" must be a plain file name: \"" + file.file + "\"");
        if (document.HasMember("extend"))
        {
            ExtendDescription(file);
            return;
        }
        for (const DescribedFile& other : m_Files)
            if (other.file == file.file)
                Fail(file.source + ": file \"" + file.file + "\" is also described by " + other.source);
        if (document.HasMember("plist"))
        {
            if (!document["plist"].IsObject())
                Fail(file.source + ": \"plist\" must be an object");
            file.isPropertyList = true;
            m_Files.push_back(std::move(file));
            return;
        }
        if (document.HasMember("copy"))
        {
            if (!document["copy"].IsString() || !IsPlainFileName(document["copy"].GetString()))
                Fail(file.source + ": \"copy\" must be a plain file name of the content folder");
            file.copyFrom = document["copy"].GetString();
            file.isPropertyList = true;
            m_Files.push_back(std::move(file));
            return;
        }
        if (document.HasMember("assetBundle"))
        {
            if (!document["assetBundle"].IsString() || !IsPlainFileName(document["assetBundle"].GetString()))
                Fail(file.source + ": \"assetBundle\" must be a plain file name");
            file.assetBundle = document["assetBundle"].GetString();
            for (const DescribedFile& other : m_Files)
                if (other.file == file.assetBundle || other.assetBundle == file.assetBundle)
                    Fail(file.source + ": asset bundle \"" + file.assetBundle + "\" is also written by " + other.source);
        }
        if (document.HasMember("externals"))
        {
            const rapidjson::Value& externals = document["externals"];
            if (!externals.IsArray())
                Fail(file.source + ": \"externals\" must be an array of paths");
            for (const auto& external : externals.GetArray())
            {
                if (!external.IsString())
                    Fail(file.source + ": \"externals\" must be an array of paths");
                file.externals.push_back(external.GetString());
            }
        }
        if (!document.HasMember("objects") || !document["objects"].IsArray())
            Fail(file.source + ": needs an \"objects\" array");
        size_t index = 0;
        for (auto& entry : document["objects"].GetArray())
            AddDescribedObject(file, entry, index++);
        m_Files.push_back(std::move(file));
    }

    // A description with "extend": true adds its objects to the file an
    // earlier content folder describes, and its "components" entries
    // ({"gameObject": NAME, "component": REFERENCE}) to game objects there:
    // a test scene with one more component on its camera, say. Files its
    // objects name are found in the extended description's folder.
    void ExtendDescription(DescribedFile& extension)
    {
        rapidjson::Document& document = *extension.document;
        if (!document["extend"].IsBool() || !document["extend"].GetBool())
            Fail(extension.source + ": \"extend\" must be true");
        DescribedFile* base = nullptr;
        for (DescribedFile& other : m_Files)
            if (other.file == extension.file && !other.isPropertyList)
                base = &other;
        if (base == nullptr)
            Fail(extension.source + ": extends \"" + extension.file + "\", which no earlier description builds");
        if (document.HasMember("externals") || document.HasMember("assetBundle") || document.HasMember("plist") || document.HasMember("copy"))
            Fail(extension.source + ": an extension adds objects only (no \"externals\", \"assetBundle\", \"plist\" or \"copy\")");
        if (document.HasMember("objects"))
        {
            if (!document["objects"].IsArray())
                Fail(extension.source + ": \"objects\" must be an array");
            size_t index = base->objects.size();
            for (auto& entry : document["objects"].GetArray())
                AddDescribedObject(*base, entry, index++);
        }
        if (document.HasMember("components"))
        {
            if (!document["components"].IsArray())
                Fail(extension.source + ": \"components\" must be an array");
            rapidjson::Document::AllocatorType& allocator = base->document->GetAllocator();
            for (auto& added : document["components"].GetArray())
            {
                if (!added.IsObject() || !added.HasMember("gameObject") || !added["gameObject"].IsString() || !added.HasMember("component"))
                    Fail(extension.source + ": each of \"components\" needs a \"gameObject\" name and a \"component\" reference");
                const std::string owner = added["gameObject"].GetString();
                auto found = base->byName.find(owner);
                if (found == base->byName.end() || base->objects[found->second].type != TypeOf<GameObject>() ||
                    base->objects[found->second].fields == nullptr)
                    Fail(extension.source + ": \"" + owner + "\" is not a described game object of " + extension.file);
                rapidjson::Value& fields = *base->objects[found->second].fields;
                if (!fields.HasMember("m_Component"))
                    fields.AddMember("m_Component", rapidjson::Value(rapidjson::kArrayType), allocator);
                if (!fields["m_Component"].IsArray())
                    Fail(extension.source + ": the game object \"" + owner + "\" has no component list to add to");
                rapidjson::Value entry(rapidjson::kObjectType);
                entry.AddMember("component", rapidjson::Value(added["component"], allocator), allocator);
                fields["m_Component"].PushBack(entry, allocator);
            }
        }
        base->extensions.push_back(std::move(extension.document));
    }

    void AddDescribedObject(DescribedFile& file, rapidjson::Value& entry, size_t index)
    {
        {
            const std::string where = file.file + ": object #" + std::to_string(index);
            if (!entry.IsObject())
                Fail(where + ": must be an object");
            DescribedObject object;
            if (entry.HasMember("name"))
            {
                if (!entry["name"].IsString())
                    Fail(where + ": \"name\" must be a string");
                object.name = entry["name"].GetString();
            }
            if (!entry.HasMember("pathID") || !entry["pathID"].IsInt64() || entry["pathID"].GetInt64() <= 0)
                Fail(where + ": needs a positive integer \"pathID\"");
            object.pathID = entry["pathID"].GetInt64();
            const std::string described = Describe(file, object);
            if (!entry.HasMember("class") || !entry["class"].IsString())
                Fail(described + ", field \"class\": missing");
            const char* className = entry["class"].GetString();
            object.type = FindTypeByClassID(ClassNameToClassID(className));
            if (object.type == nullptr)
                Fail(described + ", field \"class\": unknown class \"" + className + "\"");
            if (object.type->isAbstract || object.type->factory == nullptr)
                Fail(described + ", field \"class\": class \"" + className + "\" cannot be built (it has no implementation in this engine)");
            if (entry.HasMember("fields"))
            {
                if (!entry["fields"].IsObject())
                    Fail(described + ": \"fields\" must be an object");
                object.fields = &entry["fields"];
            }
            if (entry.HasMember("image"))
            {
                if (object.type != TypeOf<Texture2D>() && object.type != TypeOf<Texture3D>())
                    Fail(described + ", field \"image\": only a Texture2D or Texture3D takes its pixels from a picture file");
                if (!entry["image"].IsObject())
                    Fail(described + ", field \"image\": must be an object {\"source\", \"format\", \"mipmaps\"}");
                object.image = &entry["image"];
            }
            if (entry.HasMember("audio"))
            {
                if (object.type != TypeOf<AudioClip>())
                    Fail(described + ", field \"audio\": only an AudioClip takes its audio from a sound file");
                if (!entry["audio"].IsObject() || !entry["audio"].HasMember("source") || !entry["audio"]["source"].IsString())
                    Fail(described + ", field \"audio\": must be an object {\"source\"}");
                object.audio = &entry["audio"];
            }
            if (entry.HasMember("shader"))
            {
                if (object.type != TypeOf<Shader>())
                    Fail(described + ", field \"shader\": only a Shader is packed from a shader description");
                if (!entry["shader"].IsString())
                    Fail(described + ", field \"shader\": must be the path of a shader description");
                object.shader = entry["shader"].GetString();
            }
            if (entry.HasMember("svg"))
            {
                if (object.type != TypeOf<ManagedBehaviour>())
                    Fail(described + ", field \"svg\": only a vector asset (a VectorGraphics.SVGAsset script object) is imported from an SVG document");
                if (!entry["svg"].IsObject() || !entry["svg"].HasMember("source") || !entry["svg"]["source"].IsString())
                    Fail(described + ", field \"svg\": must be an object {\"source\"}");
                object.svg = &entry["svg"];
            }
            if (entry.HasMember("controller"))
            {
                if (object.type != TypeOf<AnimatorController>())
                    Fail(described + ", field \"controller\": only an AnimatorController is built from a controller description");
                object.controller = &entry["controller"];
            }
            if (entry.HasMember("font"))
            {
                if (object.type != TypeOf<TextRendering::Font>())
                    Fail(described + ", field \"font\": only a Font takes the bytes of a font file");
                object.font = &entry["font"];
            }
            if (file.byPathID.count(object.pathID) != 0)
                Fail(described + ": path ID used twice");
            if (!object.name.empty() && file.byName.count(object.name) != 0)
                Fail(described + ": name used twice");
            file.byPathID[object.pathID] = file.objects.size();
            if (!object.name.empty())
                file.byName[object.name] = file.objects.size();
            file.objects.push_back(std::move(object));
        }
    }

    static bool IsSceneFile(const DescribedFile& file)
    {
        return !file.isPropertyList && file.assetBundle.empty() && file.file.size() > 5 && file.file.compare(0, 5, "level") == 0 &&
               file.file.find_first_not_of("0123456789", 5) == std::string::npos;
    }

    // The path the build settings list for a scene file ("level" and its
    // build index), else the file's own name.
    std::string ScenePathOf(const DescribedFile& scene) const
    {
        const unsigned long index = std::strtoul(scene.file.c_str() + 5, nullptr, 10);
        for (const DescribedFile& file : m_Files)
            for (const DescribedObject& object : file.objects)
                if (object.type == TypeOf<BuildSettings>() && object.fields != nullptr && object.fields->HasMember("scenes") &&
                    (*object.fields)["scenes"].IsArray() && index < (*object.fields)["scenes"].Size() &&
                    (*object.fields)["scenes"][rapidjson::SizeType(index)].IsString())
                    return (*object.fields)["scenes"][rapidjson::SizeType(index)].GetString();
        return scene.file;
    }

    // A scene's "gi" member: its GI systems and probe sets into its lightmap
    // settings and its GI data files.
    void BuildSceneGI(DescribedFile& file)
    {
        if (!IsSceneFile(file) || !file.document->HasMember("gi"))
            return;
        ContentGIScene scene;
        scene.file = file.file;
        scene.dataFolder = ContentGIDataFolder(ScenePathOf(file));
        scene.description = &(*file.document)["gi"];
        for (const DescribedObject& object : file.objects)
            if (object.type == TypeOf<LightmapSettings>() && object.object != nullptr)
                scene.settings = static_cast<LightmapSettings*>(object.object);
        scene.findObject = [&file](const std::string& name) -> Object* {
            auto found = file.byName.find(name);
            return found != file.byName.end() ? file.objects[found->second].object : nullptr;
        };
        std::string error;
        if (!BuildContentGI(scene, m_WriteDir / "Data", error))
            Fail(error);
    }

    // Every scene file ("level" and its build index) carries lightmap
    // settings, empty unless the scene describes its own.
    void AddSceneLightmapSettings()
    {
        for (DescribedFile& file : m_Files)
        {
            if (!IsSceneFile(file))
                continue;
            const bool described = std::any_of(file.objects.begin(), file.objects.end(),
                                               [](const DescribedObject& object) { return object.type == TypeOf<LightmapSettings>(); });
            if (described)
                continue;
            DescribedObject object;
            object.type = TypeOf<LightmapSettings>();
            object.pathID = file.byPathID.empty() ? 1 : file.byPathID.rbegin()->first + 1;
            file.byPathID[object.pathID] = file.objects.size();
            file.objects.push_back(std::move(object));
        }
    }

    void CheckNesting(const std::string& source, const rapidjson::Document& document)
    {
        const std::string path = FindTooDeep(document);
        if (path.empty())
            return;
        // Name the object and field where the description has them.
        const rapidjson::Value* objects = document.HasMember("objects") ? &document["objects"] : nullptr;
        if (path.rfind("objects[", 0) == 0 && objects != nullptr && objects->IsArray())
        {
            const size_t index = std::strtoul(path.c_str() + 8, nullptr, 10);
            const size_t fields = path.find("].fields.");
            if (index < objects->Size() && fields != std::string::npos)
            {
                const rapidjson::Value& entry = (*objects)[rapidjson::SizeType(index)];
                DescribedObject object;
                if (entry.IsObject() && entry.HasMember("name") && entry["name"].IsString())
                    object.name = entry["name"].GetString();
                if (entry.IsObject() && entry.HasMember("pathID") && entry["pathID"].IsInt64())
                    object.pathID = entry["pathID"].GetInt64();
                DescribedFile named;
                named.file = document["file"].GetString();
                Fail(Describe(named, object) + ", field \"" + path.substr(fields + 9) + "\": nested deeper than " +
                     std::to_string(kMaximumNesting) + " levels");
            }
        }
        Fail(source + ": \"" + path + "\" is nested deeper than " + std::to_string(kMaximumNesting) + " levels");
    }

    // Every whole number against the range of the stored field it fills,
    // walking the class's type tree beside the description.
    void CheckRanges(const DescribedFile& file, const DescribedObject& described)
    {
        TypeTree tree;
        GenerateTypeTree(*described.object, tree, 0);
        struct Pending
        {
            TypeTreeIterator node;
            const rapidjson::Value* value;
            std::string path;
        };
        std::vector<Pending> pending;
        auto pushMembers = [&pending](const TypeTreeIterator& node, const rapidjson::Value& value, const std::string& path) {
            for (TypeTreeIterator child = node.Children(); child; child = child.Next())
            {
                const auto member = value.FindMember(child.Name());
                if (member != value.MemberEnd())
                    pending.push_back({child, &member->value, path.empty() ? child.Name() : path + "." + child.Name()});
            }
        };
        pushMembers(tree.Root(), *described.fields, std::string());
        while (!pending.empty())
        {
            const Pending current = std::move(pending.back());
            pending.pop_back();
            const TypeTreeIterator node = current.node;
            const rapidjson::Value& value = *current.value;
            if (node.ChildCount() == 0)
            {
                int64_t low = 0;
                uint64_t high = 0;
                // What rounds past the largest float the reader would store
                // as an infinity, which no dump can write back; the largest
                // float itself, as writers print it, may parse a little above.
                if (value.IsNumber() && std::strcmp(node.Type(), "float") == 0 && std::fabs(value.GetDouble()) >= kFloatRoundsToInfinity)
                {
                    rapidjson::StringBuffer text;
                    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
                    value.Accept(writer);
                    FailField(file, described, current.path, std::string(text.GetString()) + " is out of the range of float");
                }
                if (value.IsNumber() && IntegerRange(node.Type(), low, high) && !FitsRange(value, low, high))
                {
                    rapidjson::StringBuffer text;
                    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
                    value.Accept(writer);
                    FailField(file, described, current.path,
                              std::string(text.GetString()) + " is out of the range of " + node.Type() + " (" + std::to_string(low) + " to " +
                                  std::to_string(high) + ")");
                }
                continue;
            }
            // Arrays, vectors and maps: one "Array" child whose "data" is the element.
            const TypeTreeIterator first = node.Children();
            if (node.ChildCount() == 1 && first.GetNode().isArray != 0)
            {
                TypeTreeIterator element = first.Children();
                while (element && std::strcmp(element.Name(), "data") != 0)
                    element = element.Next();
                if (element && value.IsArray())
                    for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
                        pending.push_back({element, &value[i], current.path + "[" + std::to_string(i) + "]"});
                continue;
            }
            if (value.IsObject())
                pushMembers(node, value, current.path);
        }
    }

    DescribedFile* FindFile(const std::string& name)
    {
        for (DescribedFile& file : m_Files)
            if (!file.isPropertyList && file.file == name)
                return &file;
        return nullptr;
    }

    void ProduceObjects(DescribedFile& file)
    {
        for (DescribedObject& described : file.objects)
        {
            described.object = Object::Produce(described.type, 0, kMemBaseObject, kCreateOnMainThread);
            if (described.object == nullptr)
                Fail(Describe(file, described) + ": class \"" + described.type->name + "\" could not be produced");
            m_Produced.push_back(described.object->GetInstanceID());
            described.object->Reset();
            // A class without a transfer function of its own would be written
            // with an empty type tree, which no reader accepts.
            // (A built tree's root is named "Base", one of the common strings.)
            TypeTree tree;
            GenerateTypeTree(*described.object, tree, 0);
            if ((tree.GetNode(0).nameOffset & kTypeTreeCommonStringBit) == 0)
                Fail(Describe(file, described) + ", field \"class\": class \"" + described.type->name +
                     "\" has no stored form in this engine (no transfer function)");
        }
    }

    int32_t ExternalIndex(DescribedFile& file, const std::string& path)
    {
        for (size_t i = 0; i < file.externals.size(); ++i)
            if (file.externals[i] == path)
                return int32_t(i + 1);
        file.externals.push_back(path);
        return int32_t(file.externals.size());
    }

    // Symbolic references {"ref": name[, "file": name]} become {m_FileID,
    // m_PathID}; every reference must name an object that exists.
    void ResolveReferences(DescribedFile& file)
    {
        rapidjson::Document& document = *file.document;
        for (DescribedObject& described : file.objects)
            if (described.fields != nullptr)
                ResolveIn(file, described, *described.fields, "", document.GetAllocator());
    }

    void ResolveIn(DescribedFile& file, const DescribedObject& described, rapidjson::Value& value, const std::string& path,
                   rapidjson::Document::AllocatorType& allocator)
    {
        if (value.IsArray())
        {
            for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
                ResolveIn(file, described, value[i], path + "[" + std::to_string(i) + "]", allocator);
            return;
        }
        if (!value.IsObject())
            return;
        if (value.HasMember("ref"))
        {
            ResolveSymbolic(file, described, value, path, allocator);
            return;
        }
        if (value.HasMember("m_FileID") && value.HasMember("m_PathID"))
        {
            CheckReference(file, described, value, path);
            return;
        }
        // By index: the library's mutable member iterators compare ambiguously in C++20.
        for (rapidjson::SizeType i = 0; i < value.MemberCount(); ++i)
        {
            auto& member = value.MemberBegin()[i];
            ResolveIn(file, described, member.value, path.empty() ? member.name.GetString() : path + "." + member.name.GetString(), allocator);
        }
    }

    [[noreturn]] void FailField(const DescribedFile& file, const DescribedObject& described, const std::string& path, const std::string& what)
    {
        Fail(Describe(file, described) + ", field \"" + path + "\": " + what);
    }

    void ResolveSymbolic(DescribedFile& file, const DescribedObject& described, rapidjson::Value& value, const std::string& path,
                         rapidjson::Document::AllocatorType& allocator)
    {
        if (!value["ref"].IsString())
            FailField(file, described, path, "\"ref\" must be an object name");
        const std::string name = value["ref"].GetString();
        DescribedFile* target = &file;
        int32_t fileID = 0;
        if (value.HasMember("file"))
        {
            if (!value["file"].IsString())
                FailField(file, described, path, "\"file\" must be a file name");
            const std::string targetName = value["file"].GetString();
            if (targetName != file.file)
            {
                target = FindFile(targetName);
                if (target == nullptr)
                    FailField(file, described, path, "dangling reference: no description builds \"" + targetName + "\"");
                fileID = ExternalIndex(file, targetName);
            }
        }
        const auto found = target->byName.find(name);
        if (found == target->byName.end())
            FailField(file, described, path, "dangling reference: no object named \"" + name + "\" in " + target->file);
        const int64_t pathID = target->objects[found->second].pathID;
        value.SetObject();
        value.AddMember("m_FileID", rapidjson::Value(fileID), allocator);
        value.AddMember("m_PathID", rapidjson::Value(pathID), allocator);
    }

    void CheckReference(DescribedFile& file, const DescribedObject& described, const rapidjson::Value& value, const std::string& path)
    {
        const rapidjson::Value& fileValue = value["m_FileID"];
        const rapidjson::Value& pathValue = value["m_PathID"];
        if (!fileValue.IsInt() || !pathValue.IsInt64())
            FailField(file, described, path, "a reference needs integer \"m_FileID\" and \"m_PathID\"");
        const int32_t fileID = fileValue.GetInt();
        const int64_t pathID = pathValue.GetInt64();
        if (fileID == 0 && pathID == 0)
            return;
        if (fileID == 0)
        {
            if (file.byPathID.count(pathID) == 0)
                FailField(file, described, path, "dangling reference: no object with path ID " + std::to_string(pathID) + " in " + file.file);
            return;
        }
        if (fileID < 0 || size_t(fileID) > file.externals.size())
            FailField(file, described, path, "dangling reference: file ID " + std::to_string(fileID) + " names no entry of \"externals\"");
        const DescribedFile* target = FindFile(file.externals[size_t(fileID) - 1]);
        if (target != nullptr && target->byPathID.count(pathID) == 0)
            FailField(file, described, path, "dangling reference: no object with path ID " + std::to_string(pathID) + " in " + target->file);
    }

    InstanceID ResolveForRead(DescribedFile& file, const SerializedObjectReference& reference)
    {
        if (reference.fileID < 0 || size_t(reference.fileID) > file.externals.size())
            return kInstanceIDNone;
        if (DescribedFile* target = reference.fileID == 0 ? &file : FindFile(file.externals[size_t(reference.fileID) - 1]))
        {
            const auto found = target->byPathID.find(reference.pathID);
            return found != target->byPathID.end() ? target->objects[found->second].object->GetInstanceID() : kInstanceIDNone;
        }
        // An object of a file built elsewhere: an identifier of its own that
        // no live object uses, mapped back to the reference when written.
        auto& id = file.outsideReferences[{reference.fileID, reference.pathID}];
        if (id == kInstanceIDNone)
        {
            m_NextOutsideID -= 2;
            id = m_NextOutsideID;
        }
        m_OutsideReadNow.push_back({reference.fileID, reference.pathID, id});
        return id;
    }

    class MismatchReporter : public JsonReadMismatchHandler
    {
    public:
        std::string first;
        void OnKindMismatch(const std::string& fieldPath, const char* expectedKind) override
        {
            if (first.empty())
                first = "field \"" + fieldPath + "\": wrong type, expected " + expectedKind;
        }
    };

    // A script component naming its class, "m_Script": {"class": "Game.Mover"},
    // gets a script record (one per class) in its place, kept where the
    // global managers keep scripts: in "globalgamemanagers.assets" when it is
    // described (and in its preload data), else beside the scripting
    // manager. The manager opens the class's image and lists the record, as
    // if both were described. A name no linked image holds is refused here,
    // before anything is made.
    void DescribeScriptsNamedByClass()
    {
        size_t managerFile = SIZE_MAX, managerObject = SIZE_MAX, target = SIZE_MAX;
        for (size_t f = 0; f < m_Files.size(); ++f)
        {
            if (m_Files[f].file == "globalgamemanagers.assets" && !m_Files[f].isPropertyList)
                target = f;
            for (size_t o = 0; o < m_Files[f].objects.size() && managerFile == SIZE_MAX; ++o)
                if (m_Files[f].objects[o].type == TypeOf<ManagedManager>())
                    managerFile = f, managerObject = o;
        }
        if (target == SIZE_MAX)
            target = managerFile;
        const trx::Class* behaviour = nullptr;
        const trx::Class* dataObject = nullptr;
        std::map<std::string, std::string> recordOfClass;
        std::vector<DescribedObject> records;
        std::set<std::string> assemblies;
        for (DescribedFile& file : m_Files)
        {
            if (file.isPropertyList)
                continue;
            for (const DescribedObject& described : file.objects)
            {
                if (described.fields == nullptr || !described.type->IsDerivedFrom(TypeOf<ManagedBehaviour>()) || !described.fields->HasMember("m_Script"))
                    continue;
                rapidjson::Value& script = (*described.fields)["m_Script"];
                if (!script.IsObject() || !script.HasMember("class"))
                    continue;
                if (!script["class"].IsString() || script.MemberCount() != 1)
                    FailField(file, described, "m_Script", "names its class as {\"class\": \"Namespace.Class\"} and nothing else");
                const std::string full = script["class"].GetString();
                const size_t dot = full.rfind('.');
                const std::string nameSpace = dot == std::string::npos ? std::string() : full.substr(0, dot);
                const std::string name = dot == std::string::npos ? full : full.substr(dot + 1);
                if (behaviour == nullptr)
                    behaviour = trx::FindClassAnywhere("NorvaEngine", "ManagedBehaviour");
                const trx::Class* klass = trx::FindClassAnywhere(nameSpace, name);
                if (klass == nullptr || klass->image == nullptr || klass->image == GetCoreLibraryImage())
                    FailField(file, described, "m_Script", "no managed image linked into this build has a class \"" + full + "\"" + SameNameHint(name));
                // Without a game object the record hosts a script data object
                // (an animator state's behaviour, say), which a data class runs.
                if (dataObject == nullptr)
                    dataObject = trx::FindClassAnywhere("NorvaEngine", "ScriptableObject");
                const bool hostsData = !described.fields->HasMember("m_GameObject") && dataObject != nullptr && trx::IsSubclassOf(klass, dataObject) &&
                                       klass != dataObject;
                if (!hostsData && (behaviour == nullptr || !trx::IsSubclassOf(klass, behaviour) || klass == behaviour))
                    FailField(file, described, "m_Script", "the class \"" + full + "\" is not a ManagedBehaviour, so no script component can run it");
                if (managerFile == SIZE_MAX)
                    FailField(file, described, "m_Script", "a script named by its class needs a described ManagedManager to open its image");
                std::string& record = recordOfClass[full];
                if (record.empty())
                {
                    record = full + " (script)";
                    if (m_Files[target].byName.count(record) != 0)
                        FailField(file, described, "m_Script", "the name \"" + record + "\" of the script record it needs is taken");
                    rapidjson::Document& fields = m_MadeFields.emplace_back();
                    fields.SetObject();
                    auto& allocator = fields.GetAllocator();
                    fields.AddMember("m_Name", rapidjson::Value(name.c_str(), allocator), allocator);
                    fields.AddMember("m_ClassName", rapidjson::Value(name.c_str(), allocator), allocator);
                    fields.AddMember("m_Namespace", rapidjson::Value(nameSpace.c_str(), allocator), allocator);
                    fields.AddMember("m_AssemblyName", rapidjson::Value(klass->image->name.c_str(), allocator), allocator);
                    DescribedObject object;
                    object.name = record;
                    object.type = TypeOf<ManagedScript>();
                    object.fields = &fields;
                    records.push_back(std::move(object));
                    assemblies.insert(klass->image->name);
                }
                auto& allocator = file.document->GetAllocator();
                script.SetObject();
                script.AddMember("ref", rapidjson::Value(record.c_str(), allocator), allocator);
                if (&file != &m_Files[target])
                    script.AddMember("file", rapidjson::Value(m_Files[target].file.c_str(), allocator), allocator);
            }
        }
        if (records.empty())
            return;
        DescribedFile& into = m_Files[target];
        int64_t nextPathID = into.byPathID.empty() ? 1 : into.byPathID.rbegin()->first + 1;
        std::vector<std::string> names;
        for (DescribedObject& object : records)
        {
            object.pathID = nextPathID++;
            names.push_back(object.name);
            into.byPathID[object.pathID] = into.objects.size();
            into.byName[object.name] = into.objects.size();
            into.objects.push_back(std::move(object));
        }
        const auto references = [&](rapidjson::Value& list, rapidjson::Document::AllocatorType& allocator, bool sameFile) {
            for (const std::string& name : names)
            {
                rapidjson::Value reference(rapidjson::kObjectType);
                reference.AddMember("ref", rapidjson::Value(name.c_str(), allocator), allocator);
                if (!sameFile)
                    reference.AddMember("file", rapidjson::Value(into.file.c_str(), allocator), allocator);
                list.PushBack(reference, allocator);
            }
        };
        // Loaded with the global managers, before any scene's components.
        for (DescribedObject& described : into.objects)
        {
            if (described.type == TypeOf<PreloadData>() && described.fields != nullptr && described.fields->HasMember("m_Assets") &&
                (*described.fields)["m_Assets"].IsArray())
            {
                references((*described.fields)["m_Assets"], into.document->GetAllocator(), true);
                break;
            }
        }
        DescribedObject& manager = m_Files[managerFile].objects[managerObject];
        rapidjson::Document::AllocatorType* allocator = &m_Files[managerFile].document->GetAllocator();
        if (manager.fields == nullptr)
        {
            rapidjson::Document& fields = m_MadeFields.emplace_back();
            fields.SetObject();
            manager.fields = &fields;
            allocator = &fields.GetAllocator();
        }
        rapidjson::Value& fields = *manager.fields;
        if (!fields.HasMember("m_AssemblyNames"))
            fields.AddMember("m_AssemblyNames", rapidjson::Value(rapidjson::kArrayType), *allocator);
        if (!fields.HasMember("m_Scripts"))
            fields.AddMember("m_Scripts", rapidjson::Value(rapidjson::kArrayType), *allocator);
        rapidjson::Value& assemblyNames = fields["m_AssemblyNames"];
        rapidjson::Value& scripts = fields["m_Scripts"];
        if (!assemblyNames.IsArray() || !scripts.IsArray())
            return; // the wrong type is reported when the manager is read
        for (const std::string& assembly : assemblies)
        {
            bool listed = false;
            for (const auto& listedName : assemblyNames.GetArray())
                listed = listed || (listedName.IsString() && assembly == listedName.GetString());
            if (!listed)
                assemblyNames.PushBack(rapidjson::Value(assembly.c_str(), *allocator), *allocator);
        }
        references(scripts, *allocator, managerFile == target);
    }

    // Where a class of that name lives in another namespace.
    static std::string SameNameHint(const std::string& name)
    {
        for (const trx::Class* candidate : trx::GetAllClasses())
        {
            if (candidate->registered && candidate->name == name && candidate->image != nullptr && candidate->image != GetCoreLibraryImage())
                return "; the class of that name is \"" + candidate->FullName() + "\" of \"" + candidate->image->name + "\"";
        }
        return std::string();
    }

    // A script naming an assembly the scripting manager doesn't list, a class
    // its linked image doesn't hold or one under the wrong namespace, is a
    // mistake in the description: every component of it would run without
    // an instance. Refused here, naming what is wrong. A script of an image
    // the manager lists but this build doesn't link (code that is gone)
    // still builds: the player keeps its components and says the script is
    // missing.
    void CheckScriptClass(const DescribedFile& file, const DescribedObject& described)
    {
        auto& script = *static_cast<ManagedScript*>(described.object);
        script.FindClassAndRebuildCache();
        if (script.GetClass() != nullptr)
            return;
        const ManagedManager* manager = GetScriptingManager();
        const std::string& assembly = script.GetAssemblyName();
        const auto stem = [](const std::string& name) { return std::filesystem::path(name).stem().string(); };
        const trx::Image* image = nullptr;
        for (int i = 0; manager != nullptr && i < manager->GetAssemblyCount() && image == nullptr; ++i)
        {
            if (manager->GetAssemblyImage(i) != nullptr && stem(manager->m_AssemblyNames[size_t(i)]) == stem(assembly))
                image = manager->GetAssemblyImage(i);
        }
        const std::string klass = script.GetNamespace().empty() ? script.GetScriptClassName() : script.GetNamespace() + "." + script.GetScriptClassName();
        bool listed = false;
        for (int i = 0; manager != nullptr && i < manager->GetAssemblyCount(); ++i)
            listed = listed || stem(manager->m_AssemblyNames[size_t(i)]) == stem(assembly);
        if (image == nullptr && listed)
            return;
        if (image == nullptr)
            FailField(file, described, "m_AssemblyName",
                      "the assembly \"" + assembly + "\" of class \"" + klass + "\" is not one of the scripting manager's m_AssemblyNames");
        for (const trx::Class* candidate : image->classes)
        {
            if (candidate->name == script.GetScriptClassName())
                FailField(file, described, "m_Namespace",
                          "the assembly \"" + assembly + "\" has no class \"" + klass + "\"; its class of that name is \"" + candidate->FullName() + "\"");
        }
        FailField(file, described, "m_ClassName", "the assembly \"" + assembly + "\" has no class \"" + klass + "\"");
    }

    bool DescribesScriptingManager() const
    {
        for (const DescribedFile& file : m_Files)
            for (const DescribedObject& described : file.objects)
                if (described.type == TypeOf<ManagedManager>())
                    return true;
        return false;
    }

    // The built-in resources are also built on their own, with no scripting
    // manager, yet hold script objects of the engine's own image (the GUI
    // skin). A manager of the builder's own, never written, opens that image
    // for them; a script of any other image still needs a described one.
    void AwakeEngineImageManager()
    {
        Object* manager = Object::Produce(TypeOf<ManagedManager>(), 0, kMemBaseObject, kCreateOnMainThread);
        if (manager == nullptr)
            Fail("the scripting manager of the engine's own image could not be produced");
        m_Produced.push_back(manager->GetInstanceID());
        manager->Reset();
        static_cast<ManagedManager*>(manager)->m_AssemblyNames = {"NorvaEngine.dll"};
        AwakeContentScriptingManager(*manager);
    }

    bool DescribesScriptComponents() const
    {
        for (const DescribedFile& file : m_Files)
            for (const DescribedObject& described : file.objects)
                if (described.type != nullptr && described.type->IsDerivedFrom(TypeOf<ManagedBehaviour>()))
                    return true;
        return false;
    }

    enum class ReadPhase
    {
        kScriptingManager,
        kScripts,
        kOthers,
        kScriptFieldsAgain
    };

    static ReadPhase PhaseOf(const TypeRecord* type)
    {
        if (type == TypeOf<ManagedManager>())
            return ReadPhase::kScriptingManager;
        return type == TypeOf<ManagedScript>() ? ReadPhase::kScripts : ReadPhase::kOthers;
    }

    void ReadFields(DescribedFile& file, ReadPhase phase)
    {
        m_Manager.SetReadResolver([this, &file](const SerializedObjectReference& reference) { return ResolveForRead(file, reference); });
        SetIncompatibleBuildExitFunction(&RecordIncompatibleBuild);
        for (DescribedObject& described : file.objects)
        {
            const bool again = phase == ReadPhase::kScriptFieldsAgain;
            if (described.fields == nullptr || (again ? !described.type->IsDerivedFrom(TypeOf<ManagedBehaviour>()) : PhaseOf(described.type) != phase))
                continue;
            rapidjson::StringBuffer text;
            rapidjson::Writer<rapidjson::StringBuffer> writer(text);
            described.fields->Accept(writer);
            MismatchReporter reporter;
            JsonReadTransfer reader(text.GetString(), kSerializeGameRelease, kMemBaseObject, false);
            reader.SetMismatchHandler(&reporter);
            // Ranges first: a value the reader would bend (a layer past the
            // last, a float past the largest) is reported as written.
            CheckRanges(file, described);
            CheckLayer(file, described);
            s_IncompatibleBuild = false;
            s_ReadError.clear();
            m_OutsideReadNow.clear();
            const LogEntryObserver previousObserver = SetLogEntryObserver(&RecordReadError);
            described.object->TransferJsonRead(reader);
            SetLogEntryObserver(previousObserver);
            CheckOutsideReferencesKept(file, described);
            if (!s_ReadError.empty())
                Fail(Describe(file, described) + " (" + described.type->name + "): " + s_ReadError);
            if (s_IncompatibleBuild)
                Fail(Describe(file, described) + " (" + described.type->name + "), field \"m_Version\": a version the player refuses to run");
            if (!reporter.first.empty())
                Fail(Describe(file, described) + " (" + described.type->name + "), " + reporter.first);
            CheckUnknownFields(file, described);
            // A script component's fields join its type tree only once its
            // script is known: they are checked after the read.
            if (described.type->IsDerivedFrom(TypeOf<ManagedBehaviour>()))
                CheckRanges(file, described);
            if ((phase == ReadPhase::kScriptingManager || phase == ReadPhase::kScripts) && IsScriptingInitialized())
            {
                if (phase == ReadPhase::kScriptingManager)
                    AwakeContentScriptingManager(*described.object);
                else
                    CheckScriptClass(file, described);
            }
        }
        if (phase != ReadPhase::kOthers)
        {
            SetIncompatibleBuildExitFunction(nullptr);
            m_Manager.SetReadResolver(nullptr);
            return;
        }
        for (DescribedObject& described : file.objects)
            if (described.image != nullptr)
                ImportImage(file, described);
        for (DescribedObject& described : file.objects)
            if (described.audio != nullptr)
            {
                // Beside the serialized file: "sharedassets0.assets" keeps its clips' audio in "sharedassets0.resource".
                const std::string base = file.file.substr(0, file.file.find('.'));
                const std::string resourceName = base + ".resource";
                std::string error;
                if (!ImportAudioClip(file.contentDir, (*described.audio)["source"].GetString(), m_Resources[resourceName], resourceName,
                                     *static_cast<AudioClip*>(described.object), error))
                    FailField(file, described, "audio", error);
            }
        for (DescribedObject& described : file.objects)
        {
            std::string error;
            if (!described.shader.empty() &&
                !PackShaderDescription(file.contentDir, described.shader, *static_cast<Shader*>(described.object), error))
                FailField(file, described, "shader", error);
        }
        for (DescribedObject& described : file.objects)
        {
            std::string error;
            if (described.font != nullptr &&
                !ImportFontDescription(file.contentDir, *described.font, *static_cast<TextRendering::Font*>(described.object), error))
                FailField(file, described, "font", error);
        }
        // Clips get what the player only reads: their constant and bindings.
        for (DescribedObject& described : file.objects)
            if (described.type == TypeOf<AnimationClip>())
            {
                std::string field, error;
                if (!AuthorAnimationClip(*static_cast<AnimationClip*>(described.object), field, error))
                    FailField(file, described, field, error);
            }
        // Controllers get their constant, names, clip list and behaviour ranges.
        for (DescribedObject& described : file.objects)
            if (described.controller != nullptr)
            {
                auto findObject = [&file](const std::string& name) -> Object* {
                    const auto found = file.byName.find(name);
                    return found != file.byName.end() ? file.objects[found->second].object : nullptr;
                };
                std::string field, error;
                if (!AuthorAnimatorController(*static_cast<AnimatorController*>(described.object), *described.controller, findObject, field, error))
                    FailField(file, described, field, error);
            }
        // A sprite described by its rectangle alone gets the quad that draws it.
        for (DescribedObject& described : file.objects)
            if (described.type == TypeOf<Sprite>())
            {
                Sprite& sprite = *static_cast<Sprite*>(described.object);
                if (!sprite.IsPolygon() && sprite.GetRenderData().GetSharedData()->vertices.empty())
                    sprite.BuildRectGeometry();
            }
        SetIncompatibleBuildExitFunction(nullptr);
        m_Manager.SetReadResolver(nullptr);
    }

    void CheckLayer(const DescribedFile& file, const DescribedObject& described)
    {
        if (!described.type->IsDerivedFrom(TypeOf<GameObject>()))
            return;
        // Through the const value: the library's mutable member iterators compare ambiguously in C++20.
        const auto& fields = std::as_const(*described.fields);
        const auto layer = fields.FindMember("m_Layer");
        if (layer != fields.MemberEnd() && layer->value.IsUint64() && layer->value.GetUint64() >= GameObject::kLayerCount)
            FailField(file, described, "m_Layer",
                      std::to_string(layer->value.GetUint64()) + " is past the last layer (" + std::to_string(GameObject::kLayerCount - 1) + ")");
    }

    // The references the object holds once read, as the pointer remapping
    // sees them.
    class HeldReferences : public GenerateIDFunctor
    {
    public:
        std::set<InstanceID> ids;
        InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
        {
            ids.insert(id);
            return id;
        }
    };

    // A reference into a file no description builds survives only in an
    // object reference field; a field that holds a live object (a
    // transform's father or children) would store nothing in its place.
    void CheckOutsideReferencesKept(const DescribedFile& file, const DescribedObject& described)
    {
        if (m_OutsideReadNow.empty())
            return;
        HeldReferences held;
        PointerRemapTransfer remap(kSerializeGameRelease, false);
        remap.SetGenerateIDFunctor(&held);
        described.object->TransferRemap(remap);
        for (const OutsideRead& read : m_OutsideReadNow)
        {
            if (held.ids.count(read.id) != 0)
                continue;
            const std::string external = file.externals[size_t(read.fileID) - 1];
            FailField(file, described, FindReferencePath(*described.fields, read.fileID, read.pathID),
                      "a reference into \"" + external + "\", which no description builds, cannot be stored in this field");
        }
    }

    // Where in the fields the reference {fileID, pathID} is written.
    static std::string FindReferencePath(const rapidjson::Value& fields, int32_t fileID, int64_t pathID)
    {
        std::vector<std::pair<const rapidjson::Value*, std::string>> pending{{&fields, std::string()}};
        while (!pending.empty())
        {
            const auto [value, path] = pending.back();
            pending.pop_back();
            if (value->IsArray())
            {
                for (rapidjson::SizeType i = value->Size(); i-- > 0;)
                    pending.push_back({&(*value)[i], path + "[" + std::to_string(i) + "]"});
                continue;
            }
            if (!value->IsObject())
                continue;
            const auto fileMember = value->FindMember("m_FileID");
            const auto pathMember = value->FindMember("m_PathID");
            if (fileMember != value->MemberEnd() && pathMember != value->MemberEnd() && fileMember->value.IsInt() &&
                pathMember->value.IsInt64() && fileMember->value.GetInt() == fileID && pathMember->value.GetInt64() == pathID)
                return path;
            for (auto member = value->MemberEnd(); member != value->MemberBegin();)
            {
                --member;
                pending.push_back({&member->value, path.empty() ? member->name.GetString() : path + "." + member->name.GetString()});
            }
        }
        return std::string();
    }

    // The built transforms must form trees: a player repairs such links with
    // an error, so the description that has them is refused here.
    void CheckTransformLinks()
    {
        struct Owner
        {
            const DescribedFile* file;
            const DescribedObject* described;
        };
        std::unordered_map<const Transform*, Owner> owners;
        std::vector<Transform*> transforms;
        for (const DescribedFile& file : m_Files)
            for (const DescribedObject& described : file.objects)
                if (!file.isPropertyList && described.object != nullptr && described.object->Is<Transform>())
                {
                    Transform* t = static_cast<Transform*>(described.object);
                    owners[t] = {&file, &described};
                    transforms.push_back(t);
                }
        for (Transform* t : transforms)
        {
            const Owner& owner = owners[t];
            if (t->GetParent() == t)
                FailField(*owner.file, *owner.described, "m_Father", "the transform is its own parent");
            std::set<const Transform*> listed;
            const dynamic_array<Transform*>& children = t->GetChildrenInternal();
            for (size_t i = 0; i < children.size(); ++i)
            {
                const std::string path = "m_Children[" + std::to_string(i) + "]";
                if (children[i] == t)
                    FailField(*owner.file, *owner.described, path, "the transform lists itself as its child");
                if (children[i] != nullptr && !listed.insert(children[i]).second)
                    FailField(*owner.file, *owner.described, path, "the child is listed more than once");
                if (children[i] != nullptr && children[i] != t && children[i]->GetParent() != t)
                    FailField(*owner.file, *owner.described, path,
                              children[i]->GetParent() == nullptr ? "the child names no parent in its m_Father"
                                                                  : "the child names another transform in its m_Father");
            }
        }
        // Each walk up stops at a transform already settled.
        std::unordered_map<const Transform*, int> state;
        for (Transform* start : transforms)
        {
            std::vector<const Transform*> path;
            const Transform* t = start;
            while (t != nullptr && state[t] == 0)
            {
                state[t] = 1;
                path.push_back(t);
                t = t->GetParent();
            }
            if (t != nullptr && state[t] == 1)
            {
                const auto owner = owners.find(path.back());
                if (owner != owners.end())
                    FailField(*owner->second.file, *owner->second.described, "m_Father", "the parent links form a loop");
            }
            for (const Transform* settled : path)
                state[settled] = 2;
        }
    }

    // A member the class does not transfer, at the top or inside a record it
    // stores (a module of a particle system, a curve inside it), is a typing
    // mistake the reader alone would ignore.
    void CheckUnknownFields(const DescribedFile& file, const DescribedObject& described)
    {
        rapidjson::Document written;
        WrittenFieldsOf(*described.object, written);
        std::string unknown;
        if (written.IsObject() && FindUnknownField(*described.fields, written, "", unknown, 0))
            Fail(Describe(file, described) + " (" + described.type->name + "), field \"" + unknown + "\": the class has no such field");
    }

    // The first member of described (a path below prefix) that written, the
    // object's own stored fields, lacks. References ({"ref"} against
    // {"m_FileID", "m_PathID"}, in either spelling) and anything below the nesting limit the
    // reader enforces are not compared.
    static bool FindUnknownField(const rapidjson::Value& described, const rapidjson::Value& written, const std::string& prefix, std::string& unknown,
                                 int depth)
    {
        if (depth > 64)
            return false;
        if (described.IsObject() && written.IsObject())
        {
            if (described.HasMember("ref") || described.HasMember("m_FileID") || written.HasMember("m_FileID"))
                return false;
            for (const auto& member : described.GetObject())
            {
                const std::string name = prefix + member.name.GetString();
                if (std::strcmp(member.name.GetString(), "serializedVersion") == 0)
                    continue;
                const auto found = written.FindMember(member.name);
                if (found == written.MemberEnd())
                {
                    unknown = name;
                    return true;
                }
                if (FindUnknownField(member.value, found->value, name + ".", unknown, depth + 1))
                    return true;
            }
            return false;
        }
        if (described.IsArray() && written.IsArray())
        {
            // Element i of what was described is element i of what was read.
            const std::string base = prefix.empty() ? prefix : prefix.substr(0, prefix.size() - 1);
            for (rapidjson::SizeType i = 0; i < described.Size() && i < written.Size(); ++i)
                if (FindUnknownField(described[i], written[i], base + "[" + std::to_string(i) + "].", unknown, depth + 1))
                    return true;
        }
        return false;
    }

    static void WrittenFieldsOf(Object& object, rapidjson::Document& document);

    // A texture's pixels from a PNG or JPEG file of the content folder,
    // decoded by the engine's own image code, converted to the chosen format
    // and given its mip chain.
    void ImportImage(const DescribedFile& file, const DescribedObject& described)
    {
        const rapidjson::Value& image = *described.image;
        auto fail = [&](const std::string& what) { FailField(file, described, "image", what); };
        const bool generated = image.HasMember("generate");
        if (generated && !image["generate"].IsString())
            fail("\"generate\" must name a generated picture");
        if (!generated && (!image.HasMember("source") || !image["source"].IsString()))
            fail("needs a \"source\" picture file");
        const std::string source = generated ? image["generate"].GetString() : image["source"].GetString();
        if (!generated && !IsContentRelativePath(source))
            fail("\"" + source + "\" must be a relative path inside the content folder");
        TextureFormat format = -1;
        if (image.HasMember("format"))
        {
            if (!image["format"].IsInt())
                fail("\"format\" must be a texture format number");
            format = image["format"].GetInt();
            if (!IsImportableTextureFormat(format))
                fail("format " + std::to_string(format) + " cannot be made from a picture (an uncompressed 8-bit format is needed)");
        }
        bool mipmaps = false;
        if (image.HasMember("mipmaps"))
        {
            if (!image["mipmaps"].IsBool())
                fail("\"mipmaps\" must be true or false");
            mipmaps = image["mipmaps"].GetBool();
        }
        const bool volume = described.type == TypeOf<Texture3D>();
        // A picture file is decoded through a scratch texture when the
        // described one is a volume.
        Texture2D* decoder = volume ? static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateOnMainThread))
                                    : static_cast<Texture2D*>(described.object);
        Image picture;
        if (generated)
        {
            std::string error;
            if (!GenerateEffectPicture(source, picture, error))
                fail(error);
        }
        else
        {
            const std::string bytes = ReadTextFile(ResolveContentFile(file, described, "image", source, kLargestPictureFile));
            if (!LoadImageIntoTexture(*decoder, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false, false))
                fail("\"" + source + "\" is not a PNG or JPEG picture the engine can read");
            ImageRef decoded;
            if (!decoder->GetImageReference(decoded, 0, 0))
                fail("\"" + source + "\" gave no pixels");
            picture.CopyFrom(decoded, true);
        }
        if (volume)
            DestroyObject(decoder);
        if (format == -1)
            format = picture.GetFormat();
        if (volume)
        {
            ImportLookupStrip(*static_cast<Texture3D*>(described.object), picture, format, source, fail);
            return;
        }
        Texture2D& texture = *static_cast<Texture2D*>(described.object);
        if (!texture.InitTexture(picture.GetWidth(), picture.GetHeight(), format, mipmaps ? Texture2D::kMipMapsFlag : 0, 1, -1, nullptr))
            fail("\"" + source + "\": a texture of " + std::to_string(picture.GetWidth()) + "x" + std::to_string(picture.GetHeight()) +
                 " in format " + std::to_string(format) + " cannot be made");
        ImageRef level0;
        if (!texture.GetImageReference(level0, 0, 0))
            fail("\"" + source + "\" gave no pixels");
        level0.BlitImage(picture, kBlitCopy);
        texture.RebuildMipMap();
    }

    // A colour lookup strip (n slices of n x n side by side, n from 2 to
    // 256) made into the n^3 volume the lookup effect samples: texel (r, g,
    // b) of the volume is the strip's texel (b n + r, n - 1 - g) counted from
    // the bottom row, as the effect's own strip import reads it.
    template<class Fail>
    static void ImportLookupStrip(Texture3D& volume, const Image& picture, TextureFormat format, const std::string& source, Fail fail)
    {
        const int n = picture.GetHeight();
        if (n < 2 || n > 256 || picture.GetWidth() != n * n)
            fail("\"" + source + "\" is " + std::to_string(picture.GetWidth()) + "x" + std::to_string(n) +
                 ", not a colour lookup strip of n slices of n x n (n from 2 to 256)");
        Image strip(n * n, n, format);
        strip.BlitImage(picture, kBlitCopy);
        if (!volume.InitTexture(n, n, n, format, false))
            fail("\"" + source + "\": a volume of " + std::to_string(n) + "^3 in format " + std::to_string(format) + " cannot be made");
        const size_t texel = size_t(GetBytesPerPixel(format));
        uint8_t* out = volume.GetPixelData();
        for (int b = 0; b < n; ++b)
            for (int g = 0; g < n; ++g)
            {
                const uint8_t* row = strip.GetImageData() + size_t(n - 1 - g) * size_t(strip.GetRowBytes()) + size_t(b * n) * texel;
                std::memcpy(out + (size_t(b) * size_t(n) + size_t(g)) * size_t(n) * texel, row, size_t(n) * texel);
            }
    }

    static constexpr uintmax_t kLargestPictureFile = 64u << 20;
    static constexpr uintmax_t kLargestSvgFile = 16u << 20;

    // The file source names inside the object's content folder, read no
    // further than a symbolic link inside it leads and no larger than limit.
    std::filesystem::path ResolveContentFile(const DescribedFile& file, const DescribedObject& described, const std::string& field,
                                             const std::string& source, uintmax_t limit)
    {
        auto fail = [&](const std::string& what) { FailField(file, described, field, what); };
        const std::filesystem::path path = std::filesystem::path(file.contentDir) / source;
        std::error_code code;
        const uintmax_t length = std::filesystem::file_size(path, code);
        if (code || !std::filesystem::is_regular_file(path, code))
            fail("\"" + source + "\" cannot be read");
        // The text stays inside the folder, but a symbolic link on the way
        // could still lead out of it: the resolved file must lie inside too.
        const std::filesystem::path folder = std::filesystem::canonical(file.contentDir, code);
        const std::filesystem::path resolved = code ? std::filesystem::path() : std::filesystem::canonical(path, code);
        if (code)
            fail("\"" + source + "\" cannot be read");
        const auto [folderEnd, resolvedAt] = std::mismatch(folder.begin(), folder.end(), resolved.begin(), resolved.end());
        if (folderEnd != folder.end() || resolvedAt == resolved.end())
            fail("\"" + source + "\" leads outside the content folder through a symbolic link");
        if (length > limit)
            fail("\"" + source + "\" is larger than " + std::to_string(limit) + " bytes");
        return resolved;
    }

    // A vector asset's mesh, collider outlines, gradients and shader names
    // from an SVG document of the content folder.
    void ImportSvg(const DescribedFile& file, const DescribedObject& described)
    {
        const std::string source = (*described.svg)["source"].GetString();
        if (!IsContentRelativePath(source))
            FailField(file, described, "svg", "\"" + source + "\" must be a relative path inside the content folder");
        if (!IsScriptingInitialized())
            FailField(file, described, "svg", "a vector asset needs its script, VectorGraphics.SVGAsset");
        const std::string bytes = ReadTextFile(ResolveContentFile(file, described, "svg", source, kLargestSvgFile));
        std::string error;
        if (!ImportVectorArt(bytes, *static_cast<ManagedBehaviour*>(described.object), error))
            FailField(file, described, "svg", "\"" + source + "\": " + error);
    }

    static bool IsImportableTextureFormat(TextureFormat format)
    {
        switch (format)
        {
            case 1: case 2: case 3: case 4: case 5: case 7: case 8: case 13: case 14: return true;
            default: return false;
        }
    }

    void WriteSerializedFile(DescribedFile& file)
    {
        SerializedFileWriter writer(GetNorvaVersionText());
        for (const std::string& external : file.externals)
        {
            SerializedFileWriter::External entry;
            entry.path = external;
            entry.guid[0] = entry.guid[1] = entry.guid[2] = entry.guid[3] = 0;
            entry.type = 0;
            const int32_t index = writer.AddExternal(entry);
            if (const DescribedFile* target = FindFile(external))
                for (const DescribedObject& object : target->objects)
                    writer.MapExternalObject(object.object->GetInstanceID(), index, object.pathID);
        }
        for (const auto& [reference, id] : file.outsideReferences)
            writer.MapExternalObject(id, reference.first, reference.second);
        for (DescribedObject& described : file.objects)
            if (!writer.AddObject(*described.object, described.pathID))
                Fail(Describe(file, described) + ": could not be added to " + file.file);
        const std::string path = (m_WriteDir / "Data" / file.file).string();
        if (!writer.WriteToFile(path.c_str()))
            Fail(file.file + ": could not be written to " + path);
        if (!file.assetBundle.empty())
        {
            std::string bundleError;
            if (!WriteAssetBundleArchive(path, file.file, (m_WriteDir / "Data" / file.assetBundle).string(), bundleError))
                Fail(file.file + ": " + bundleError);
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    }

    static plist_t ToPropertyList(const rapidjson::Value& value)
    {
        if (value.IsString())
            return plist_new_string(value.GetString());
        if (value.IsBool())
            return plist_new_bool(value.GetBool() ? 1 : 0);
        // Negative integers are stored as their 64-bit pattern, as the
        // player's own property lists do.
        if (value.IsUint64())
            return plist_new_uint(value.GetUint64());
        if (value.IsInt64())
            return plist_new_uint(uint64_t(value.GetInt64()));
        if (value.IsNumber())
            return plist_new_real(value.GetDouble());
        if (value.IsArray())
        {
            plist_t array = plist_new_array();
            for (const auto& element : value.GetArray())
            {
                plist_t item = ToPropertyList(element);
                if (item == nullptr)
                {
                    plist_free(array);
                    return nullptr;
                }
                plist_array_append_item(array, item);
            }
            return array;
        }
        if (value.IsObject())
        {
            plist_t dict = plist_new_dict();
            for (const auto& member : value.GetObject())
            {
                plist_t item = ToPropertyList(member.value);
                if (item == nullptr)
                {
                    plist_free(dict);
                    return nullptr;
                }
                plist_dict_set_item(dict, member.name.GetString(), item);
            }
            return dict;
        }
        return nullptr;
    }

    void CopyRootFile(const DescribedFile& file)
    {
        const std::filesystem::path from = std::filesystem::path(file.contentDir) / file.copyFrom;
        std::error_code error;
        std::filesystem::copy_file(from, m_WriteDir / file.file, std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            Fail(file.source + ": " + from.string() + " could not be copied: " + error.message());
    }

    void WritePropertyList(DescribedFile& file)
    {
        plist_t root = ToPropertyList((*file.document)["plist"]);
        if (root == nullptr)
            Fail(file.file + ": property lists hold strings, booleans, integers, numbers, arrays and objects only");
        char* xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(root, &xml, &length);
        plist_free(root);
        const std::filesystem::path path = m_WriteDir / file.file;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (xml != nullptr)
        {
            out.write(xml, length);
            plist_to_xml_free(xml);
        }
        if (!out)
            Fail(file.file + ": could not be written to " + path.string());
    }

    ContentPersistentManager& m_Manager;
    std::vector<std::string> m_ContentDirs;
    std::string m_BundleDir;
    bool m_Pack = false;
    std::filesystem::path m_WriteDir;
    bool m_WriteDirMoved = false;
    std::vector<DescribedFile> m_Files;
    // Fields the builder describes itself (script records of classes named
    // directly); a list, so the pointers described objects hold stay put.
    std::list<rapidjson::Document> m_MadeFields;
    // Resource files (clips' audio) by name, written beside the serialized files.
    std::map<std::string, std::string> m_Resources;
    std::vector<InstanceID> m_Produced;
    InstanceID m_NextOutsideID = 0x7ffffff1;
    // The references into unbuilt files handed out while one object is read.
    struct OutsideRead
    {
        int32_t fileID;
        int64_t pathID;
        InstanceID id;
    };
    std::vector<OutsideRead> m_OutsideReadNow;
};
} // namespace

// The names of the fields the class transfers at its top level.
void Builder::WrittenFieldsOf(Object& object, rapidjson::Document& document)
{
    JsonWriteTransfer writer(0);
    object.TransferJsonWrite(writer);
    LabelledString text;
    writer.WriteToString(text, false);
    document.Parse(text.c_str());
}

ContentToolSession::ContentToolSession() : m_Manager(nullptr), m_CreatedFileSystem(false)
{
    if (GetFileSystem() == nullptr)
    {
        CreateFileSystem();
        m_CreatedFileSystem = true;
    }
    m_Manager = new ContentPersistentManager();
}

ContentToolSession::~ContentToolSession()
{
    // The textures every vector-art import shares hold no document's data:
    // they are made by the first import of the session and kept for every
    // build after it, since making them costs more than converting most
    // documents.
    ReleaseVectorArtTextures();
    delete m_Manager;
    SetPersistentManager(nullptr);
    if (m_CreatedFileSystem)
        DestroyFileSystem();
}

namespace
{
// The runtime and the scripting manager report, as they start, every engine
// class and hook the linked images lack; the player's log carries that, the
// tools' output (a dump is JSON on the same stream) does not.
class QuietConsole
{
public:
    QuietConsole() : m_Previous(GetConsolePrintHook()) { SetConsolePrintHook(&Silence); }
    ~QuietConsole() { SetConsolePrintHook(m_Previous); }
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

private:
    static bool Silence(int, const char*, va_list) { return false; }
    ConsolePrintHook m_Previous;
};
} // namespace

void AwakeContentScriptingManager(Object& manager)
{
    const QuietConsole quiet;
    manager.AwakeAfterLoad(3);
}

bool StartContentScripting(std::string& error)
{
    if (IsScriptingInitialized())
        return true;
    const QuietConsole quiet;
    char pattern[] = "/tmp/norva-content-managed-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
    {
        error = std::string("cannot make a folder for the managed runtime (") + std::strerror(errno) + ")";
        return false;
    }
    const bool written = WriteManagedMetadataFile(pattern, error);
    static const char* const kArguments[] = {""};
    const bool started = written && InitializeScripting(pattern, pattern, 1, kArguments);
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    if (!written)
        return false;
    if (!started)
    {
        error = "the managed runtime could not start, so script components can't be built";
        return false;
    }
    CreateManagedAttributeManager();
    // GUI styles inside script objects (a skin) are the GUI module's: only
    // with it are their fields read and stored.
    IMGUIModuleInitialize();
    return true;
}

void StopContentScripting()
{
    if (!IsScriptingInitialized())
        return;
    IMGUIModuleCleanup();
    ReleaseManagedAttributeManager();
    ShutdownScripting();
}

bool IsContentRelativePath(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos || path.find('\0') != std::string::npos)
        return false;
    for (const auto& part : std::filesystem::path(path))
        if (part == "..")
            return false;
    return true;
}

bool BuildContent(const std::string& contentDir, const std::string& bundleDir, std::string& error, bool pack)
{
    return BuildContent(std::vector<std::string>{contentDir}, bundleDir, error, pack);
}

bool BuildContent(const std::vector<std::string>& contentDirs, const std::string& bundleDir, std::string& error, bool pack)
{
    PersistentManager* installed = GetPersistentManagerPtr();
    ContentPersistentManager* manager = dynamic_cast<ContentPersistentManager*>(installed);
    if (manager == nullptr)
    {
        error = "the content tools need their persistent manager (ContentToolSession)";
        return false;
    }
    try
    {
        Builder builder(*manager, contentDirs, bundleDir, pack);
        builder.Run();
        // The player checks its managed classes against this file.
        if (!WriteManagedMetadataFile((std::filesystem::path(bundleDir) / "Data" / "Managed").string(), error))
            return false;
    }
    catch (const BuildError& failure)
    {
        error = failure.text;
        return false;
    }
    catch (const std::filesystem::filesystem_error& failure)
    {
        error = failure.what();
        return false;
    }
    return true;
}
