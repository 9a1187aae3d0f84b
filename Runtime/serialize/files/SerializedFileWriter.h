#pragma once
// Writes serialized files in the form the engine reads: format version 17,
// little-endian, type trees always present (so data written now stays
// readable through the converting reader when layouts change). The content
// builder and tests make their files with it.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/serialize/transfer/BinaryWriteTransfer.h"
#include "Runtime/serialize/typetree/TypeTree.h"

class Object;

class SerializedFileWriter : private SerializedReferenceMapper
{
public:
    static constexpr uint32_t kFormatVersion = 17;
    static constexpr uint32_t kTargetPlatform = 9;
    static constexpr uint32_t kDataAlignment = 16;
    static constexpr uint32_t kObjectAlignment = 8;

    struct External
    {
        std::string path;
        uint32_t guid[4];
        int32_t type;
    };

    explicit SerializedFileWriter(const char* versionText = "1.0.0f1");
    ~SerializedFileWriter() override;

    // Stores the object under a positive local identifier; references to it
    // from this file's objects become {0, local identifier}. False (and an
    // error) for an identifier of 0 or below or one already used.
    bool AddObject(Object& object, int64_t localID);
    // An object given in its stored form: a class, a type tree and the bytes
    // that tree describes (data of other layouts, and damaged files for
    // tests). Both are copied.
    bool AddStoredObject(int32_t classID, int64_t localID, const TypeTree& tree, const dynamic_array<uint8_t>& data);
    // Returns the file index (1 for the first) that references to objects of
    // that file carry.
    int32_t AddExternal(const External& external);
    // A reference to this object is written as {file index, path ID}.
    void MapExternalObject(InstanceID id, int32_t fileIndex, int64_t pathID);

    // The script asset a script component runs (its instance ID, 0 for
    // none), asked of every script component written so that readers learn
    // its script before reading its data. Installed by the script component
    // class; without it script components are written without one.
    typedef InstanceID (*ScriptOfObjectFunction)(Object& object);
    static void SetScriptOfObjectFunction(ScriptOfObjectFunction function);

    // Header, metadata and object data in one buffer; false when an object
    // could not be written.
    bool WriteToMemory(dynamic_array<uint8_t>& out);
    // Writes to a temporary file beside the path and renames it into place,
    // so a failed write never leaves a truncated file behind.
    bool WriteToFile(const char* path);

private:
    struct StoredObject
    {
        int32_t classID;
        TypeTree tree;
        dynamic_array<uint8_t> data;
    };
    struct ObjectEntry
    {
        Object* object;
        int64_t localID;
        // Set instead of the object for AddStoredObject.
        std::shared_ptr<StoredObject> stored;
    };

    void InstanceIDToReference(InstanceID id, SerializedObjectReference& out) override;

    std::string m_VersionText;
    std::vector<ObjectEntry> m_Objects;
    std::set<int64_t> m_UsedLocalIDs;
    std::map<InstanceID, int64_t> m_LocalIDs;
    std::map<InstanceID, SerializedObjectReference> m_ExternalObjects;
    std::vector<External> m_Externals;
};
