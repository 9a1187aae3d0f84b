/*
 * Collects live objects, stored blobs and external references, then lays them out as one
 * serialized file. WriteToMemory first serializes every object and settles the type and script
 * tables, then appends header space, metadata and object data, and fills in the header last.
 * During the write the writer itself is the reference mapper, so AddObject and MapExternalObject
 * must come earlier for references to resolve through its maps. Live objects are held by address
 * and read only at write time, so they must outlive the last write.
 */
#include "Runtime/serialize/files/SerializedFileWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/serialize/transfer/CacheWriter.h"
#include "Runtime/serialize/typetree/TypeTree.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"

namespace
{
constexpr int32_t kWriterManagedBehaviourClassID = 114;

// Appends to the output; once an append fails (out of memory) every later
// one is dropped and Failed() says so.
class ByteSink
{
public:
    explicit ByteSink(dynamic_array<uint8_t>& out, size_t base) : m_Out(out), m_Base(base) {}
    template<class T>
    void Value(T value) { Bytes(&value, sizeof(T)); }
    // Takes the position from the array on each call, because type trees append to the same array
    // between calls. With size 62, capacity 64 and 4 bytes to add, the reserve asks for max(66,
    // 128) = 128.
    void Bytes(const void* data, size_t size)
    {
        const size_t at = m_Out.size();
        // Grown by doubling: the metadata is written a few bytes at a time.
        if (!m_Failed && at + size > m_Out.capacity() && !m_Out.reserve(std::max(at + size, m_Out.capacity() * 2)))
            m_Failed = true;
        if (m_Failed || !m_Out.resize_initialized(at + size))
        {
            m_Failed = true;
            return;
        }
        if (size > 0)
            std::memcpy(m_Out.data() + at, data, size);
    }
    void Text(const std::string& text) { Bytes(text.c_str(), text.size() + 1); }
    void Zeros(size_t count)
    {
        if (m_Failed || !m_Out.resize_filled(m_Out.size() + count, 0))
            m_Failed = true;
    }
    // Pads to a multiple of the alignment counted from the start of the metadata.
    void AlignFromBase(size_t alignment)
    {
        // The failure test also ends the loop: after a failed append the size stops growing and
        // the remainder would stay nonzero for good. A position 13 bytes past the base gets three
        // zeros for an alignment of 4.
        while (!m_Failed && (m_Out.size() - m_Base) % alignment != 0)
            Value<uint8_t>(0);
    }
    bool Failed() const { return m_Failed; }

private:
    dynamic_array<uint8_t>& m_Out;
    size_t m_Base;
    bool m_Failed = false;
};

void PutBigEndian32(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

// Rounds up by integer division: 13 with alignment 8 gives 20 / 8 * 8 = 16, while 16 stays 16. The
// alignment must not be zero.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}
}

SerializedFileWriter::SerializedFileWriter(const char* versionText) : m_VersionText(versionText != nullptr ? versionText : "") {}

SerializedFileWriter::~SerializedFileWriter() = default;

bool SerializedFileWriter::AddObject(Object& object, int64_t localID)
{
    if (localID <= 0 || !m_UsedLocalIDs.insert(localID).second)
    {
        ErrorString(std::string("SerializedFileWriter: invalid or duplicate local identifier ") + std::to_string(localID));
        return false;
    }
    m_Objects.push_back({&object, localID, nullptr});
    // If one object is added under two identifiers, both entries are written and references go to
    // the later one.
    m_LocalIDs[object.GetInstanceID()] = localID;
    return true;
}

bool SerializedFileWriter::AddStoredObject(int32_t classID, int64_t localID, const TypeTree& tree, const dynamic_array<uint8_t>& data)
{
    if (localID <= 0 || !m_UsedLocalIDs.insert(localID).second)
    {
        ErrorString(std::string("SerializedFileWriter: invalid or duplicate local identifier ") + std::to_string(localID));
        return false;
    }
    // Shared ownership lets WriteToMemory copy the entry list without copying the stored bytes. No
    // instance ID is recorded, so m_LocalIDs does not lead to a stored object.
    auto stored = std::make_shared<StoredObject>(StoredObject{classID, tree, dynamic_array<uint8_t>(kMemTempAlloc)});
    stored->data.assign(data.begin(), data.end());
    m_Objects.push_back({nullptr, localID, std::move(stored)});
    return true;
}

int32_t SerializedFileWriter::AddExternal(const External& external)
{
    m_Externals.push_back(external);
    // The size after the push is the one-based index; 0 is left to mean this file itself, as
    // InstanceIDToReference writes for local objects.
    return static_cast<int32_t>(m_Externals.size());
}

void SerializedFileWriter::MapExternalObject(InstanceID id, int32_t fileIndex, int64_t pathID)
{
    m_ExternalObjects[id] = SerializedObjectReference{fileIndex, pathID};
}

namespace
{
SerializedFileWriter::ScriptOfObjectFunction s_ScriptOfObject = nullptr;
}

void SerializedFileWriter::SetScriptOfObjectFunction(ScriptOfObjectFunction function)
{
    s_ScriptOfObject = function;
}

// Resolves in a fixed order: no object gives {0, 0}, then come objects of this file, then mapped
// externals, and the general lookup last. An object that is both added and mapped is therefore
// written as local.
void SerializedFileWriter::InstanceIDToReference(InstanceID id, SerializedObjectReference& out)
{
    out = SerializedObjectReference{0, 0};
    if (id == kInstanceIDNone)
        return;
    const auto local = m_LocalIDs.find(id);
    if (local != m_LocalIDs.end())
    {
        out.pathID = local->second;
        return;
    }
    const auto external = m_ExternalObjects.find(id);
    if (external != m_ExternalObjects.end())
    {
        out = external->second;
        return;
    }
    InstanceIDToSerializedReference(id, out);
}

bool SerializedFileWriter::WriteToMemory(dynamic_array<uint8_t>& out)
{
    // Sorting a copy leaves the order of the Add calls in m_Objects untouched. From here on
    // objects, typeIndices and data run in parallel, one element per object in sorted order.
    std::vector<ObjectEntry> objects = m_Objects;
    // Readers look objects up by binary search.
    std::sort(objects.begin(), objects.end(), [](const ObjectEntry& a, const ObjectEntry& b) { return a.localID < b.localID; });

    // Object data and one type record per class.
    struct TypeEntry
    {
        int32_t classID;
        TypeTree tree;
        // A stored object's own record, never shared with live objects.
        bool stored = false;
        // Script components: the entry of their script in the script types.
        int16_t scriptTypeIndex = -1;
    };
    std::vector<SerializedObjectReference> scriptTypes;
    std::vector<TypeEntry> types;
    std::vector<uint32_t> typeIndices;
    std::vector<dynamic_array<uint8_t>> data;
    for (const ObjectEntry& entry : objects)
    {
        if (entry.stored != nullptr)
        {
            // Its own type record: the stored tree need not match the class's.
            typeIndices.push_back(static_cast<uint32_t>(types.size()));
            types.push_back(TypeEntry{entry.stored->classID, entry.stored->tree, true});
            data.emplace_back(kMemTempAlloc);
            data.back().assign(entry.stored->data.begin(), entry.stored->data.end());
            continue;
        }
        const TypeRecord* record = entry.object->GetTypeRecord();
        const int32_t classID = record != nullptr ? record->classID : -1;
        // Script components of different scripts store different fields:
        // they share a type record only when their layouts are equal.
        const bool perLayout = classID == kWriterManagedBehaviourClassID;
        TypeTree layout(kMemTypeTree);
        int16_t scriptTypeIndex = -1;
        if (perLayout)
        {
            GenerateTypeTree(*entry.object, layout, 0);
            // They share a record only when they run the same script too.
            SerializedObjectReference script{0, 0};
            if (s_ScriptOfObject != nullptr)
                InstanceIDToReference(s_ScriptOfObject(*entry.object), script);
            if (script.pathID != 0)
            {
                size_t found = 0;
                while (found < scriptTypes.size() && (scriptTypes[found].fileID != script.fileID || scriptTypes[found].pathID != script.pathID))
                    ++found;
                if (found == scriptTypes.size())
                {
                    // The index is written as int16_t, so the table takes at most 32767 entries,
                    // with 32766 as the last index.
                    if (scriptTypes.size() >= size_t(INT16_MAX))
                    {
                        ErrorString("SerializedFileWriter: too many scripts in one file");
                        return false;
                    }
                    scriptTypes.push_back(script);
                }
                scriptTypeIndex = static_cast<int16_t>(found);
            }
        }
        size_t typeIndex = 0;
        // Stops at the first usable record, or at the end. Ordinary classes match by class ID
        // alone; script components also need the same script index and an equal layout, with the
        // tree comparison placed last.
        while (typeIndex < types.size() &&
               (types[typeIndex].classID != classID || types[typeIndex].stored ||
                (perLayout && (types[typeIndex].scriptTypeIndex != scriptTypeIndex || !TypeTree::Equals(types[typeIndex].tree.Root(), layout.Root())))))
            ++typeIndex;
        if (typeIndex == types.size())
        {
            types.push_back(TypeEntry{classID, TypeTree(kMemTypeTree), false, scriptTypeIndex});
            if (perLayout)
                types.back().tree = std::move(layout);
            else
                GenerateTypeTree(*entry.object, types.back().tree, 0);
        }
        typeIndices.push_back(static_cast<uint32_t>(typeIndex));

        BlockMemoryCacheWriter memory(kMemTempAlloc);
        BinaryWriteTransfer transfer(kSerializeGameRelease);
        transfer.SetReferenceMapper(this);
        transfer.GetCachedWriter().InitWrite(memory);
        entry.object->TransferWrite(transfer);
        data.emplace_back(kMemTempAlloc);
        if (!transfer.GetCachedWriter().CompleteWriting() || !memory.CopyTo(data.back()))
        {
            ErrorString("SerializedFileWriter: object data could not be written");
            return false;
        }
    }

    // The buffer may already hold data, so every position below counts from start, and failures
    // after the header is reserved shrink it back to this size. The 20 header bytes are filled
    // last, when their values are known.
    const size_t start = out.size();
    if (!out.resize_filled(start + 20, 0))
        return false;
    const size_t metadataStart = out.size();
    ByteSink meta(out, metadataStart);
    meta.Text(m_VersionText);
    meta.Value<uint32_t>(kTargetPlatform);
    meta.Value<uint8_t>(1);
    meta.Value<int32_t>(static_cast<int32_t>(types.size()));
    for (const TypeEntry& type : types)
    {
        meta.Value<int32_t>(type.classID);
        meta.Value<uint8_t>(0);
        meta.Value<int16_t>(type.scriptTypeIndex);
        if (type.classID == -1 || type.classID == kWriterManagedBehaviourClassID)
            meta.Zeros(16);
        meta.Zeros(16);
        // The tree appends straight to out, which works because the sink keeps no write position
        // of its own. Failed() is tested first so that no tree is written after a lost field.
        if (meta.Failed() || !type.tree.WriteFlatBlob(out))
        {
            out.resize_initialized(start);
            return false;
        }
    }

    // Object positions are relative to the data offset, which depends on the
    // metadata size: lay the data out first.
    std::vector<uint32_t> starts;
    size_t dataSize = 0;
    for (const auto& bytes : data)
    {
        // Padding goes in front of an object, not after it: sizes 5 and 12 give starts 0 and 8 and
        // a data size of 20.
        dataSize = AlignUp(dataSize, kObjectAlignment);
        starts.push_back(static_cast<uint32_t>(dataSize));
        dataSize += bytes.size();
    }
    meta.Value<int32_t>(static_cast<int32_t>(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i)
    {
        meta.AlignFromBase(4);
        meta.Value<int64_t>(objects[i].localID);
        meta.Value<uint32_t>(starts[i]);
        meta.Value<uint32_t>(static_cast<uint32_t>(data[i].size()));
        meta.Value<uint32_t>(typeIndices[i]);
    }
    meta.Value<int32_t>(static_cast<int32_t>(scriptTypes.size()));
    for (const SerializedObjectReference& script : scriptTypes)
    {
        meta.Value<int32_t>(script.fileID);
        meta.AlignFromBase(4);
        meta.Value<int64_t>(script.pathID);
    }
    meta.Value<int32_t>(static_cast<int32_t>(m_Externals.size()));
    for (const External& external : m_Externals)
    {
        meta.Text("");
        meta.Bytes(external.guid, 16);
        meta.Value<int32_t>(external.type);
        meta.Text(external.path);
    }
    meta.Text("");  // user information

    if (meta.Failed())
    {
        ErrorString("SerializedFileWriter: out of memory while writing the metadata");
        out.resize_initialized(start);
        return false;
    }
    const size_t metadataSize = out.size() - metadataStart;
    // With a data size of 20, 100 metadata bytes give an offset of 128 (120 rounded up to a
    // multiple of 16) and a file of 148 bytes.
    const size_t dataOffset = AlignUp(20 + metadataSize, kDataAlignment);
    const size_t fileSize = dataOffset + dataSize;
    // The header and the object table hold 32-bit values. Starts and sizes were narrowed before
    // this test, which turns away any total they could not represent.
    if (fileSize > 0xFFFFFFF0u)
    {
        ErrorString("SerializedFileWriter: the file would exceed 4 GB");
        out.resize_initialized(start);
        return false;
    }
    // Growing may move the buffer, so pointers into it are taken only afterwards. The zero fill
    // supplies the padding ahead of the data and between objects.
    if (!out.resize_filled(start + fileSize, 0))
    {
        out.resize_initialized(start);
        return false;
    }
    for (size_t i = 0; i < data.size(); ++i)
        if (!data[i].empty())
            std::memcpy(out.data() + start + dataOffset + starts[i], data[i].data(), data[i].size());

    // The header numbers are big-endian whatever the host, while the metadata holds values in host
    // byte order.
    uint8_t* header = out.data() + start;
    PutBigEndian32(header, static_cast<uint32_t>(metadataSize));
    PutBigEndian32(header + 4, static_cast<uint32_t>(fileSize));
    PutBigEndian32(header + 8, kFormatVersion);
    PutBigEndian32(header + 12, static_cast<uint32_t>(dataOffset));
    header[16] = 0;
    return true;
}

bool SerializedFileWriter::WriteToFile(const char* path)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (path == nullptr || !WriteToMemory(bytes))
        return false;
    const std::string temporary = std::string(path) + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
    {
        ErrorString(std::string("SerializedFileWriter: cannot create ") + temporary);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fflush hands the C library's buffer to the system and fsync then pushes it to the disk; the
    // reverse order would sync without the buffered tail. The close below is a separate statement
    // so that it runs even when this fails.
    const bool flushed = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    const bool closed = std::fclose(file) == 0;
    // The rename comes last and only after full success, so until then the path keeps whatever it
    // held before.
    if (!written || !flushed || !closed || std::rename(temporary.c_str(), path) != 0)
    {
        std::remove(temporary.c_str());
        ErrorString(std::string("SerializedFileWriter: cannot write ") + path);
        return false;
    }
    return true;
}
