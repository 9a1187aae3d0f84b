// Prints a serialized file's objects as JSON through JsonWriteTransfer: the
// same shape the builder reads, so a dump can be compared with (or turned
// back into) a description.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ManagedScript.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRecord.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/LabelledString.h"
#include "Runtime/serialize/files/SerializedFile.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/serialize/json/JsonWriteTransfer.h"
#include "Runtime/serialize/persistent/AwakeAfterLoadQueue.h"
#include "Tools/content/ContentPersistentManager.h"
#include "Tools/content/ContentTools.h"

namespace
{
// Loads the objects of one class from a file of the bundle, known by id
// before anything else loads; their ids, in the file's order.
std::vector<InstanceID> LoadObjectsOfClass(ContentPersistentManager& manager, const std::string& name, const TypeRecord* type)
{
    dynamic_array<int64_t> localIDs(kMemTempAlloc);
    dynamic_array<const TypeRecord*> classes(kMemTempAlloc);
    manager.GetLocalIDsAndClassesOfFile(name, localIDs, classes);
    std::vector<InstanceID> ids;
    for (size_t i = 0; i < localIDs.size(); ++i)
        if (classes[i] == type)
            ids.push_back(manager.GetInstanceIDFromPathAndLocalID(name, localIDs[i]));
    if (ids.empty())
        return ids;
    LoadProgress progress;
    manager.LoadObjects(ids.data(), int(ids.size()), progress);
    AwakeAfterLoadQueue loaded(kMemTempAlloc);
    manager.TakeAllQueuedObjects(loaded);
    loaded.RegisterObjectInstanceIDs();
    return ids;
}

// A script component's fields are stored only through its script's
// instance: the bundle's scripting manager ("globalgamemanagers") opens the
// images, awakened as the player's is, and the scripts of this file and of
// the files it names find their classes before the components are read.
bool LoadScriptingFor(ContentPersistentManager& manager, const std::filesystem::path& folder, const std::string& name, const std::vector<FileIdentifier>& externals,
                      const dynamic_array<const TypeRecord*>& classes, std::vector<InstanceID>& loaded, std::string& error)
{
    const bool hasScriptComponents = std::any_of(classes.begin(), classes.end(), [](const TypeRecord* type) {
        return type != nullptr && type->IsDerivedFrom(TypeOf<ManagedBehaviour>());
    });
    if (!hasScriptComponents)
        return true;
    if (!StartContentScripting(error))
        return false;
    std::error_code code;
    if (name != "globalgamemanagers" && std::filesystem::is_regular_file(folder / "globalgamemanagers", code))
        for (InstanceID id : LoadObjectsOfClass(manager, "globalgamemanagers", TypeOf<ManagedManager>()))
            if (Object* object = FindObjectByInstanceID(id, true))
            {
                loaded.push_back(id);
                AwakeContentScriptingManager(*object);
            }
    std::vector<std::string> files{name};
    for (const FileIdentifier& external : externals)
        if (std::filesystem::is_regular_file(folder / external.path, code))
            files.push_back(external.path);
    for (const std::string& file : files)
        for (InstanceID id : LoadObjectsOfClass(manager, file, TypeOf<ManagedScript>()))
            if (Object* object = FindObjectByInstanceID(id, true))
            {
                loaded.push_back(id);
                static_cast<ManagedScript*>(object)->FindClassAndRebuildCache();
            }
    return true;
}
} // namespace

bool DumpSerializedFile(const std::string& path, bool pretty, std::string& json, std::string& error)
{
    ContentPersistentManager* manager = dynamic_cast<ContentPersistentManager*>(GetPersistentManagerPtr());
    if (manager == nullptr)
    {
        error = "the content tools need their persistent manager (ContentToolSession)";
        return false;
    }
    std::error_code code;
    const std::filesystem::path absolute = std::filesystem::absolute(path, code);
    if (code || !std::filesystem::is_regular_file(absolute, code))
    {
        error = path + ": no such file";
        return false;
    }
    // References from the file resolve relative to its folder.
    manager->SetDataFolder(absolute.parent_path().string());
    const std::string name = absolute.filename().string();

    dynamic_array<int64_t> localIDs(kMemTempAlloc);
    dynamic_array<const TypeRecord*> classes(kMemTempAlloc);
    manager->GetLocalIDsAndClassesOfFile(name, localIDs, classes);
    SerializedFile* file = manager->GetSerializedFile(name);
    if (file == nullptr)
    {
        const std::string reason = manager->GetLoadErrorMessage(name);
        error = path + ": not a readable serialized file" + (reason.empty() ? std::string() : " (" + reason + ")");
        return false;
    }
    const int32_t fileIndex = manager->GetFileIndex(name, false);
    // A global file index to the file ID this file stores it under.
    std::map<int32_t, int32_t> fileIDs;
    fileIDs[fileIndex] = 0;
    const std::vector<FileIdentifier>& externals = file->GetExternals();
    for (size_t i = 0; i < externals.size(); ++i)
        fileIDs.emplace(manager->GetFileIndex(externals[i], true), int32_t(i + 1));

    std::vector<std::pair<int64_t, const TypeRecord*>> entries;
    for (size_t i = 0; i < localIDs.size(); ++i)
        entries.emplace_back(localIDs[i], classes[i]);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    manager->SetWriteResolver([&](InstanceID id, SerializedObjectReference& out) {
        SerializedFileLocalID pair;
        if (!manager->InstanceIDToFileAndLocalID(id, pair))
            return;
        const auto found = fileIDs.find(pair.fileIndex);
        if (found != fileIDs.end())
            out = SerializedObjectReference{found->second, pair.localID};
    });

    // Read without awakening: awakening runs the classes' own start-up
    // (the quality settings would take the developer's preferences), and a
    // dump shows what is stored. A refused build version is reported, not
    // the end of the process.
    static bool s_Incompatible = false;
    s_Incompatible = false;
    SetIncompatibleBuildExitFunction([](int) { s_Incompatible = true; });
    // Writing an object may load what it references from another file (a
    // material's shader, say): those are told apart from what was here before.
    std::unordered_set<InstanceID> present;
    {
        dynamic_array<Object*> existing(kMemTempAlloc);
        FindObjectsOfType(TypeOf<Object>(), existing);
        for (Object* object : existing)
            present.insert(object->GetInstanceID());
    }
    std::vector<InstanceID> scripting;
    bool ok = LoadScriptingFor(*manager, absolute.parent_path(), name, externals, classes, scripting, error);
    AwakeAfterLoadQueue loaded(kMemTempAlloc);
    std::vector<InstanceID> ids;
    for (const auto& entry : entries)
        ids.push_back(manager->GetInstanceIDFromPathAndLocalID(name, entry.first));
    LoadProgress progress;
    if (ok)
        manager->LoadObjects(ids.data(), int(ids.size()), progress);
    manager->TakeAllQueuedObjects(loaded);
    loaded.RegisterObjectInstanceIDs();
    SetIncompatibleBuildExitFunction(nullptr);

    rapidjson::Document dump(rapidjson::kObjectType);
    auto& allocator = dump.GetAllocator();
    rapidjson::Value objects(rapidjson::kArrayType);
    if (s_Incompatible)
    {
        error = path + ": holds build settings of a version the player refuses to run (field \"m_Version\")";
        ok = false;
    }
    for (size_t i = 0; ok && i < entries.size(); ++i)
    {
        const auto& [localID, type] = entries[i];
        rapidjson::Value entry(rapidjson::kObjectType);
        entry.AddMember("class", rapidjson::Value(type != nullptr && type->name != nullptr ? type->name : "", allocator), allocator);
        entry.AddMember("pathID", rapidjson::Value(localID), allocator);
        Object* object = FindObjectByInstanceID(ids[i], true);
        if (object == nullptr)
        {
            error = path + ": object with path ID " + std::to_string(localID) + " could not be loaded";
            ok = false;
            break;
        }
        JsonWriteTransfer writer(kSerializeGameRelease);
        object->TransferJsonWrite(writer);
        LabelledString text;
        writer.WriteToString(text, false);
        rapidjson::Document fields(&allocator);
        fields.Parse(text.c_str());
        entry.AddMember("fields", rapidjson::Value(fields, allocator), allocator);
        objects.PushBack(entry, allocator);
    }
    manager->SetWriteResolver(nullptr);
    // What was read (with what it referenced in other files) goes again.
    for (int bucket = AwakeAfterLoadQueue::kBucketCount; bucket-- > 0;)
        for (const AwakeItem& item : loaded.GetBucketItems(bucket))
            if (Object* object = FindObjectByInstanceID(item.instanceID, true))
                DestroyObject(object);
    for (auto it = scripting.rbegin(); it != scripting.rend(); ++it)
        if (Object* object = FindObjectByInstanceID(*it, true))
            DestroyObject(object);
    {
        dynamic_array<Object*> remaining(kMemTempAlloc);
        FindObjectsOfType(TypeOf<Object>(), remaining);
        std::vector<InstanceID> readWhileWriting;
        for (Object* object : remaining)
            if (object->IsPersistent() && present.count(object->GetInstanceID()) == 0)
                readWhileWriting.push_back(object->GetInstanceID());
        for (InstanceID id : readWhileWriting)
            if (Object* object = FindObjectByInstanceID(id, true))
                DestroyObject(object);
    }
    manager->UnloadStream(name, true);
    if (!ok)
        return false;

    dump.AddMember("file", rapidjson::Value(name.c_str(), allocator), allocator);
    dump.AddMember("objects", objects, allocator);
    rapidjson::StringBuffer buffer;
    if (pretty)
    {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        dump.Accept(writer);
    }
    else
    {
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        dump.Accept(writer);
    }
    json.assign(buffer.GetString(), buffer.GetSize());
    return true;
}
