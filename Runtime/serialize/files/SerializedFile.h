#pragma once
// A serialized file opened for reading: header and metadata parsed and
// checked up front (types with their stored trees, the object table, script
// types and external references), objects read one at a time into live
// objects through the back-end that fits the stored layout.
//
// Everything taken from the file is checked against the bytes that are
// there before it is used, so a damaged or hostile file fails the open (or
// the single object read) instead of reaching foreign memory.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/core/memory/MemoryLabel.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/serialize/files/ResourceImage.h"

class CacheReaderBase;
class Object;
class TypeTree;
struct TypeRecord;

struct SerializedTypeRecord
{
    int32_t classID = -1;
    const TypeRecord* type = nullptr;
    uint8_t scriptID[16] = {};
    uint8_t typeHash[16] = {};
    bool stripped = false;
    bool comparable = true;
    int16_t scriptTypeIndex = -1;
    std::shared_ptr<TypeTree> tree;  // shared by type variants that copy it
    int32_t comparison = -1;         // -1 not compared, 0 equal, 1 different
};

struct SerializedObjectInfo
{
    int64_t localID;
    uint32_t position;
    uint32_t byteSize;
    uint32_t typeIndex;
};

struct LocalSerializedObjectIdentifier
{
    int32_t fileIndex;  // 0 this file, n external n
    int64_t localID;
};

struct FileIdentifier
{
    std::string path;
    uint32_t guid[4] = {0, 0, 0, 0};
    int32_t type = 0;
};

class SerializedFile
{
public:
    static constexpr uint32_t kHeaderSize = 20;
    static constexpr uint32_t kHighestSupportedVersion = 17;
    static constexpr int32_t kSupportedTargetPlatform = 9;
    static constexpr size_t kDefaultBlockSize = 7168;

    SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // 0 opened; 1 the format version is newer than this build reads; -1 any
    // other failure. A length of -1 means the rest of the file. Takes
    // ownership of the resource images in the group either way.
    int Create(const char* path, const ResourceImageGroup& images, size_t blockSize, uint32_t options, uint32_t startOffset, int64_t length);
    // The same over a reader the file then owns (memory sources, fuzzing).
    int CreateFromReader(CacheReaderBase* reader, uint32_t options, uint32_t startOffset, int64_t length);

    void Retain() { m_ReferenceCount.fetch_add(1); }
    void Release();

    // Mode 1 sets the deferred-reference bit for references met while reading.
    // False when the file could not give the object's bytes (they read as
    // zeros): the object is reset, and the caller drops it where it can.
    bool ReadObject(int64_t localID, int mode, bool persistent, const TypeTree** typeTreeOut, bool* convertedOut, Object& object);

    bool HasObject(int64_t localID) const { return FindObject(localID) != nullptr; }
    const TypeRecord* GetTypeRecordOfObject(int64_t localID) const;
    bool GetObjectInfo(int64_t localID, int32_t& classID, LocalSerializedObjectIdentifier& script, MemoryLabel& label) const;
    void GetProducibleLocalIDs(dynamic_array<int64_t>& out) const;
    int64_t GetHighestLocalID() const { return m_Objects.empty() ? 0 : m_Objects.back().localID; }
    void AddExternal(const FileIdentifier& identifier) { m_Externals.push_back(identifier); }

    const std::vector<FileIdentifier>& GetExternals() const { return m_Externals; }
    const std::vector<LocalSerializedObjectIdentifier>& GetScriptTypes() const { return m_ScriptTypes; }
    const std::vector<SerializedTypeRecord>& GetTypes() const { return m_Types; }
    const std::vector<SerializedObjectInfo>& GetObjects() const { return m_Objects; }
    bool IsBigEndian() const { return m_BigEndian; }
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    uint32_t GetFormatVersion() const { return m_Version; }
    void SetIsExternalStream(bool external) { m_IsExternalStream = external; }
    bool IsExternalStream() const { return m_IsExternalStream; }
    const std::string& GetPath() const { return m_Path; }

    // Use Release; public only for the labelled delete.
    ~SerializedFile();

private:
    class MetadataReader;
    bool ReadHeaderAndMetadata(uint32_t startOffset, uint64_t available);
    bool ParseMetadata(MetadataReader& reader, uint32_t dataOffset, uint64_t objectLimit);
    bool ExtractLegacyScriptReference(const SerializedObjectInfo& info, const SerializedTypeRecord& type, LocalSerializedObjectIdentifier& out);
    int32_t FindOrAddTypeVariant(int32_t classID, bool stripped, int16_t scriptTypeIndex, int32_t source);
    void RetypeLegacyClasses();
    const SerializedObjectInfo* FindObject(int64_t localID) const;
    void ReportMismatch(Object& object, const SerializedTypeRecord& type, size_t consumed, uint32_t expected) const;

    std::vector<SerializedTypeRecord> m_Types;
    uint32_t m_StartOffset;
    uint32_t m_AvailableLength;
    std::vector<SerializedObjectInfo> m_Objects;
    bool m_BigEndian;
    bool m_IsExternalStream;
    uint32_t m_Options;
    bool m_HasTypeTrees;
    int32_t m_TargetPlatform;
    MemoryLabel m_ObjectLabel;
    std::vector<LocalSerializedObjectIdentifier> m_ScriptTypes;
    std::vector<FileIdentifier> m_Externals;
    CacheReaderBase* m_Reader;
    ResourceImageGroup m_ResourceImages;
    std::atomic<int32_t> m_ReferenceCount;
    uint32_t m_Version;
    std::string m_Path;
};
