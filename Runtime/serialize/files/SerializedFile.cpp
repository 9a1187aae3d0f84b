/*
 * Opens a serialized file over a block reader, parses its header and metadata into tables, then
 * reads single objects into live ones on request. Create or CreateFromReader must succeed before
 * anything is looked up; they run ReadHeaderAndMetadata, ParseMetadata and RetypeLegacyClasses in
 * that order. The type, object, script and external tables refer to one another by index, and the
 * object table ends up sorted by local ID for FindObject. ReadObject then picks a direct,
 * byte-swapped or converting transfer by comparing the stored type tree with the live one. Format
 * versions 2 to 17 share this one path, with version tests choosing which fields are present.
 */
#include "Runtime/serialize/files/SerializedFile.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedScript.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/Version.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/CacheReader.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"
#include "Runtime/serialize/transfer/TransferFlags.h"
#include "Runtime/serialize/typetree/TypeTree.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"

namespace
{
constexpr int32_t kManagedBehaviourClassID = 114;
constexpr int32_t kBuiltinScriptClassID = 218;
// RetypeLegacyClasses takes a script for the builtin one when it has this local ID and its
// external file matches either the path below or a fixed GUID.
constexpr int64_t kDefaultResourcesScriptLocalID = 12000;
constexpr const char* kSerializedDefaultResourcesPath = "library/norva default resources";

// The header words are big-endian whatever byte order the rest of the file uses, so this does not
// look at m_BigEndian. Bytes 00 00 01 10 give 272 on any host.
uint32_t ReadBigEndian32(const uint8_t* at)
{
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}

// Taking the array by reference fixes its length at 16, so a pointer or a shorter array does not
// compile.
bool IsAllZero(const uint8_t (&bytes)[16])
{
    for (uint8_t b : bytes)
        if (b != 0)
            return false;
    return true;
}
}

// A cursor over the metadata bytes; every read checks what is left, so no
// record can extend past the metadata.
class SerializedFile::MetadataReader
{
public:
    // The bytes are not copied: the buffer has to outlive the reader.
    MetadataReader(const uint8_t* data, size_t size, bool swap) : m_Data(data), m_Size(size), m_Position(0), m_Swap(swap) {}

    // A failed read leaves both the value and the cursor as they were. Multi-byte values are
    // swapped one at a time, so a record must be read field by field, not as a whole struct.
    template<class T>
    bool Read(T& value)
    {
        // m_Position never passes m_Size, so this subtraction cannot wrap. Testing m_Position +
        // sizeof(T) against m_Size instead would bring in an overflow to think about.
        if (m_Size - m_Position < sizeof(T))
            return false;
        // Fields may sit at any address, since texts of any length come before them; memcpy avoids
        // an unaligned load.
        std::memcpy(&value, m_Data + m_Position, sizeof(T));
        m_Position += sizeof(T);
        if (m_Swap && sizeof(T) > 1)
            SwapEndianBytes(value);
        return true;
    }
    bool ReadBytes(void* out, size_t size)
    {
        if (m_Size - m_Position < size)
            return false;
        std::memcpy(out, m_Data + m_Position, size);
        m_Position += size;
        return true;
    }
    // Reads a zero-terminated text. The terminator has to be found inside the metadata, otherwise
    // the read fails and the cursor stays.
    bool ReadText(std::string& out)
    {
        // Empty metadata has no buffer at all.
        if (m_Position >= m_Size)
            return false;
        const void* nul = std::memchr(m_Data + m_Position, 0, m_Size - m_Position);
        if (nul == nullptr)
            return false;
        const size_t length = size_t(static_cast<const uint8_t*>(nul) - (m_Data + m_Position));
        out.assign(reinterpret_cast<const char*>(m_Data + m_Position), length);
        // The terminator is consumed but not returned: "ab" has length 2 and moves the cursor by
        // 3.
        m_Position += length + 1;
        return true;
    }
    // Counted from the start of the metadata.
    bool Align4()
    {
        // Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
        const size_t aligned = (m_Position + 3) & ~size_t(3);
        if (aligned > m_Size)
            return false;
        m_Position = aligned;
        return true;
    }
    // The tree's size is known only once it has been walked, so the new position is taken from
    // where ReadBlob left the cursor.
    bool ReadTree(TypeTree& tree, int version)
    {
        const uint8_t* cursor = m_Data + m_Position;
        if (!tree.ReadBlob(cursor, m_Data + m_Size, version, m_Swap))
            return false;
        m_Position = size_t(cursor - m_Data);
        return true;
    }
    // A count is refused when its records cannot possibly fit in what is left.
    bool ReadCount(int32_t& count, size_t minimumRecordSize)
    {
        if (!Read(count) || count < 0)
            return false;
        // The product is formed in 64 bits, so a huge count cannot wrap into a small one. With 100
        // bytes left and records of at least 12, a count of 8 passes (96) and 9 is refused (108).
        // This also bounds the tables that callers size from the count.
        return uint64_t(count) * minimumRecordSize <= m_Size - m_Position;
    }
    bool Swapped() const { return m_Swap; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position;
    bool m_Swap;
};

// The count starts at 1, so the creator already holds a reference and gives it up with Release.
// The platform stays at -2 for formats below version 8, which do not store one.
SerializedFile::SerializedFile()
    : m_StartOffset(0), m_AvailableLength(0), m_BigEndian(false), m_IsExternalStream(false), m_Options(0), m_HasTypeTrees(true),
      m_TargetPlatform(-2), m_ObjectLabel(kMemBaseObject), m_Reader(nullptr), m_ReferenceCount(1), m_Version(0)
{
}

SerializedFile::~SerializedFile()
{
    delete m_Reader;
    for (ResourceImage*& image : m_ResourceImages.images)
    {
        NORVA_DELETE(image, kMemFile);
        image = nullptr;
    }
}

void SerializedFile::Release()
{
    // fetch_sub returns the value before the subtraction, so exactly one caller sees 1 and
    // deletes. No member may be touched after that.
    if (m_ReferenceCount.fetch_sub(1) == 1)
    {
        SerializedFile* self = this;
        NORVA_DELETE(self, kMemSerialization);
    }
}

int SerializedFile::Create(const char* path, const ResourceImageGroup& images, size_t blockSize, uint32_t options, uint32_t startOffset, int64_t length)
{
    // Stored before anything can fail, so that the destructor frees the images after a failed open
    // as well.
    m_ResourceImages = images;
    m_Path = path != nullptr ? path : "";
    FileCacherRead* reader = new FileCacherRead(m_Path.c_str(), blockSize);
    if (!reader->IsOpen())
    {
        // CreateFromReader has not been given the reader yet, so it has to be deleted here.
        delete reader;
        return -1;
    }
    return CreateFromReader(reader, options, startOffset, length);
}

int SerializedFile::CreateFromReader(CacheReaderBase* reader, uint32_t options, uint32_t startOffset, int64_t length)
{
    // Ownership passes at once: whatever is returned below, the reader stays in m_Reader until the
    // destructor or another call deletes it.
    delete m_Reader;
    m_Reader = reader;
    if (m_Reader == nullptr)
        return -1;
    if (m_Path.empty())
        m_Path = m_Reader->GetSourcePath();
    m_Options = options | kReadingSerializedFile;
    m_StartOffset = startOffset;

    // The available length never reaches past what the source holds.
    const uint64_t sourceLength = m_Reader->GetLength();
    uint64_t available = length < 0 ? sourceLength : uint64_t(length);
    // Has to come before the next step, where sourceLength - startOffset would wrap for a start
    // beyond the source.
    if (uint64_t(startOffset) > sourceLength)
        return -1;
    // From here on available is an end position in the source, not a length. With a source of 1000
    // bytes and a start of 100, a length of 500 gives min(500, 900) + 100 = 600, and -1 gives
    // min(1000, 900) + 100 = 1000.
    available = std::min<uint64_t>(available, sourceLength - startOffset) + startOffset;
    if (available - startOffset < kHeaderSize)
        return -1;
    m_AvailableLength = uint32_t(std::min<uint64_t>(available, UINT32_MAX));

    uint8_t header[kHeaderSize];
    m_Reader->ReadThroughBlocks(header, startOffset, kHeaderSize);
    const uint32_t metadataSize = ReadBigEndian32(header);
    m_Version = ReadBigEndian32(header + 8);
    if (metadataSize == 0xFFFFFFFFu || m_Version == 1)
        return -1;
    // Tested before the sizes and offsets are interpreted, because a newer format may lay them out
    // differently; the caller gets 1 rather than a plain failure.
    if (m_Version > kHighestSupportedVersion)
        return 1;
    if (m_Version < 2)
        return -1;
    return ReadHeaderAndMetadata(startOffset, available) ? 0 : -1;
}

// Finds the metadata, loads it in one piece and has it parsed. From version 9 it follows the
// header; before that it lies at the end of the file, behind a byte that gives the byte order. All
// offsets in the header count from s, the start of this file inside the source.
bool SerializedFile::ReadHeaderAndMetadata(uint32_t s, uint64_t available)
{
    uint8_t header[kHeaderSize];
    m_Reader->ReadThroughBlocks(header, s, kHeaderSize);
    const uint32_t metadataSize = ReadBigEndian32(header);
    const uint32_t fileSize = ReadBigEndian32(header + 4);
    uint32_t dataOffset = ReadBigEndian32(header + 12);

    uint8_t endianness = 0;
    uint64_t metadataStart = 0;
    uint64_t metadataLength = 0;
    uint64_t objectLimit = 0;
    if (m_Version >= 9)
    {
        // The sum is made in 64 bits, so a large file size cannot wrap past the test.
        if (dataOffset > fileSize || uint64_t(s) + fileSize > available || fileSize == 0 || fileSize == 0xFFFFFFFFu)
            return false;
        endianness = header[16];
        metadataStart = kHeaderSize;
        metadataLength = metadataSize;
        if (metadataStart + metadataLength > fileSize)
            return false;
        // Objects may lie anywhere up to the end of the file in this layout.
        objectLimit = fileSize;
    }
    else
    {
        // A size of zero would make metadataSize - 1 wrap below, and one above fileSize would make
        // the subtraction for areaStart wrap.
        if (metadataSize == 0 || metadataSize > fileSize || uint64_t(s) + fileSize > available)
            return false;
        // With a file size of 1000 and a metadata size of 200, the byte order is at 800, the
        // metadata runs from 801 for 199 bytes, and objects must end by 800. Their positions count
        // from the file start, hence a data offset of 0.
        const uint64_t areaStart = uint64_t(fileSize) - metadataSize;
        m_Reader->ReadThroughBlocks(&endianness, size_t(s + areaStart), 1);
        metadataStart = areaStart + 1;
        metadataLength = metadataSize - 1;
        dataOffset = 0;
        objectLimit = areaStart;
    }
    if (endianness > 1)
        return false;
    m_BigEndian = endianness == 1;

    // The length has already been held against the file size, and that against the source, so a
    // damaged header cannot ask for more memory than there are bytes to read.
    dynamic_array<uint8_t> metadata(kMemSerialization);
    if (!metadata.resize_filled(size_t(metadataLength), 0))
        return false;
    if (metadataLength > 0)
        m_Reader->ReadThroughBlocks(metadata.data(), size_t(s + metadataStart), size_t(metadataLength));
    // Only big-endian files are swapped, which means the host is taken to be little-endian.
    MetadataReader reader(metadata.data(), metadata.size(), m_BigEndian);
    if (!ParseMetadata(reader, dataOffset, objectLimit))
        return false;
    // Must wait for the whole metadata: it follows script indices into the script types and
    // externals, which are stored after the objects.
    RetypeLegacyClasses();
    return true;
}

// Fills the tables in one forward pass. Nothing marks where a field begins, so each version test
// must consume exactly what that version stores; one field too many or too few shifts everything
// after it. A false return leaves the tables partly filled, and the file must then not be used.
bool SerializedFile::ParseMetadata(MetadataReader& reader, uint32_t dataOffset, uint64_t objectLimit)
{
    const uint32_t v = m_Version;
    std::string versionText;
    if (v >= 7 && !reader.ReadText(versionText))
        return false;
    if (v >= 8)
    {
        uint32_t platform = 0;
        if (!reader.Read(platform))
            return false;
        m_TargetPlatform = int32_t(platform);
        if (m_TargetPlatform != kSupportedTargetPlatform)
        {
            ErrorString(Format("The file can not be loaded because it was created for another build target that is not compatible with this platform.\n"
                               "Please make sure to build AssetBundles using the build target platform that it is used by.\nFile's Build target is: %d\n",
                               m_TargetPlatform));
            return false;
        }
    }
    // Formats below version 13 have no flag and store a tree with every type.
    m_HasTypeTrees = true;
    if (v >= 13)
    {
        uint8_t flag = 0;
        if (!reader.Read(flag))
            return false;
        m_HasTypeTrees = flag != 0;
    }

    // Types.
    int32_t typeCount = 0;
    if (!reader.ReadCount(typeCount, 4))
        return false;
    m_Types.assign(size_t(typeCount), SerializedTypeRecord());
    // Before version 16 objects name their type by a key, from then on by its index. When a key
    // occurs twice, emplace keeps the first.
    std::map<int32_t, int32_t> keyToIndex;
    for (int32_t i = 0; i < typeCount; ++i)
    {
        SerializedTypeRecord& type = m_Types[size_t(i)];
        if (v >= 16)
        {
            uint8_t stripped = 0;
            if (!reader.Read(type.classID) || !reader.Read(stripped))
                return false;
            type.stripped = stripped != 0;
        }
        else
        {
            int32_t key = 0;
            if (!reader.Read(key))
                return false;
            // Negative keys all become class -1, but the map holds the key as stored. Keys -1 and
            // -2 therefore remain two types, and the real class comes from the objects that use
            // them.
            type.classID = key < 0 ? -1 : key;
            keyToIndex.emplace(key, i);
        }
        if (v >= 17 && !reader.Read(type.scriptTypeIndex))
            return false;
        if (v >= 13)
        {
            // The script ID is present for these classes alone; reading it for another class would
            // take the type hash in its place.
            if ((type.classID == -1 || type.classID == kManagedBehaviourClassID) && !reader.ReadBytes(type.scriptID, 16))
                return false;
            if (!reader.ReadBytes(type.typeHash, 16))
                return false;
        }
        if (m_HasTypeTrees)
        {
            type.tree = std::make_shared<TypeTree>(kMemTypeTree);
            if (!reader.ReadTree(*type.tree, int(v)))
                return false;
        }
        type.type = type.classID >= 0 ? FindTypeByClassID(type.classID) : nullptr;
    }

    // Four bytes that are not used, read to keep the cursor in step.
    if (v >= 7 && v <= 13)
    {
        int32_t ignored = 0;
        if (!reader.Read(ignored))
            return false;
    }

    // Objects.
    int32_t objectCount = 0;
    if (!reader.ReadCount(objectCount, 12))
        return false;
    m_Objects.reserve(size_t(objectCount));
    // Tells which types have already had their stripped flag and script index set by an object.
    std::vector<bool> typeSeen(m_Types.size(), false);
    bool sorted = true;
    for (int32_t i = 0; i < objectCount; ++i)
    {
        SerializedObjectInfo info = {};
        // Local IDs are 32 bits wide before version 14; after that they are 64 bits and start on a
        // multiple of four, so padding may precede each record.
        if (v < 14)
        {
            int32_t local = 0;
            if (!reader.Read(local))
                return false;
            info.localID = local;
        }
        else if (!reader.Align4() || !reader.Read(info.localID))
            return false;
        uint32_t byteStart = 0;
        uint32_t typeField = 0;
        if (!reader.Read(byteStart) || !reader.Read(info.byteSize) || !reader.Read(typeField))
            return false;
        uint16_t objectClassID = 0;
        if (v < 16 && !reader.Read(objectClassID))
            return false;
        if (v < 11)
        {
            uint16_t ignored = 0;
            if (!reader.Read(ignored))
                return false;
        }
        int16_t scriptTypeIndex = -1;
        if (v >= 11 && v <= 16 && !reader.Read(scriptTypeIndex))
            return false;
        uint8_t strippedByte = 0;
        if ((v == 15 || v == 16) && !reader.Read(strippedByte))
            return false;
        const bool stripped = strippedByte != 0;

        // Added in 64 bits so that an overflow is seen and refused instead of wrapping to a small,
        // valid-looking position.
        const uint64_t position = uint64_t(byteStart) + dataOffset;
        if (position > UINT32_MAX)
            return false;
        info.position = uint32_t(position);

        int32_t typeIndex = 0;
        if (v >= 16)
        {
            if (typeField >= m_Types.size())
                return false;
            typeIndex = int32_t(typeField);
        }
        else
        {
            // An unknown key falls back to type 0, so there has to be at least one type. The class
            // stored with the object then corrects a wrong match below.
            if (m_Types.empty())
                return false;
            const auto found = keyToIndex.find(int32_t(typeField));
            typeIndex = found != keyToIndex.end() ? found->second : 0;
            SerializedTypeRecord& type = m_Types[size_t(typeIndex)];
            // The first object to use a type without a class gives it one. Marking it not
            // comparable keeps comparison at -1, which sends its objects through the converting
            // transfer in ReadObject if it has a tree.
            if (type.classID == -1)
            {
                type.classID = objectClassID;
                type.type = FindTypeByClassID(objectClassID);
                type.comparable = false;
            }
            else if (type.classID != int32_t(objectClassID))
            {
                typeIndex = FindOrAddTypeVariant(objectClassID, type.stripped, type.scriptTypeIndex, typeIndex);
                // Adding a variant may have moved the table, so the record is reached by index and
                // the reference above is no longer used.
                m_Types[size_t(typeIndex)].comparable = false;
            }
        }
        if (v <= 16)
        {
            // Before version 11 the metadata holds no script table. The reference is taken out of
            // the object's own bytes, and the table is built here with one entry for each distinct
            // script.
            if (v < 11 && m_Types[size_t(typeIndex)].classID == kManagedBehaviourClassID)
            {
                LocalSerializedObjectIdentifier script = {};
                if (!ExtractLegacyScriptReference(info, m_Types[size_t(typeIndex)], script))
                    return false;
                const auto existing = std::find_if(m_ScriptTypes.begin(), m_ScriptTypes.end(), [&](const LocalSerializedObjectIdentifier& s) {
                    return s.fileIndex == script.fileIndex && s.localID == script.localID;
                });
                // When nothing matches, the distance to the end is the very index that push_back
                // is about to give: with three entries it is 3.
                scriptTypeIndex = int16_t(existing - m_ScriptTypes.begin());
                if (existing == m_ScriptTypes.end())
                {
                    // Keeps the index within int16_t, where negative values mean that there is no
                    // script.
                    if (m_ScriptTypes.size() >= size_t(INT16_MAX))
                        return false;
                    m_ScriptTypes.push_back(script);
                }
            }
            // Variants make m_Types grow during the loop, so the marks have to grow with it.
            if (size_t(typeIndex) >= typeSeen.size())
                typeSeen.resize(m_Types.size(), false);
            // The first object settles the type's stripped flag and script index. A later one that
            // differs in the flag makes the file invalid, while one that differs only in the
            // script moves to a variant. Two scripts sharing one stored type thus end up with two
            // records.
            if (!typeSeen[size_t(typeIndex)])
            {
                typeSeen[size_t(typeIndex)] = true;
                m_Types[size_t(typeIndex)].stripped = stripped;
                m_Types[size_t(typeIndex)].scriptTypeIndex = scriptTypeIndex;
            }
            else if (m_Types[size_t(typeIndex)].stripped != stripped)
            {
                ErrorString(Format("Invalid serialized file. File: \"%s\"", m_Path.c_str()));
                return false;
            }
            else if (m_Types[size_t(typeIndex)].scriptTypeIndex != scriptTypeIndex)
            {
                typeIndex = FindOrAddTypeVariant(m_Types[size_t(typeIndex)].classID, stripped, scriptTypeIndex, typeIndex);
            }
        }
        info.typeIndex = uint32_t(typeIndex);
        // This lets ReadObject use position and size without testing them again.
        if (uint64_t(info.position) + info.byteSize > objectLimit)
            return false;
        // Equal IDs count as unsorted too: 5 followed by 5 leads to the sort, and so to the
        // duplicate test after it.
        if (!m_Objects.empty() && m_Objects.back().localID >= info.localID)
            sorted = false;
        m_Objects.push_back(info);
    }
    // Lookups are binary searches: a table out of order is put in order, and
    // one identifier used twice makes the file ambiguous.
    if (!sorted)
    {
        std::stable_sort(m_Objects.begin(), m_Objects.end(), [](const SerializedObjectInfo& a, const SerializedObjectInfo& b) { return a.localID < b.localID; });
        for (size_t i = 1; i < m_Objects.size(); ++i)
        {
            if (m_Objects[i - 1].localID == m_Objects[i].localID)
            {
                ErrorString(Format("Invalid serialized file. File: \"%s\"", m_Path.c_str()));
                return false;
            }
        }
    }

    // Without stored trees the bytes can only be read in this build's own layout, so the version
    // text must match. If it has a line break, only the part after it counts and has to be "2".
    // Builtin resources and files without objects are exempt.
    if (!m_Objects.empty() && !m_HasTypeTrees && (m_Options & kLoadingBuiltinResources) == 0)
    {
        const size_t lineBreak = versionText.find('\n');
        const bool accepted = lineBreak != std::string::npos ? versionText.compare(lineBreak + 1, std::string::npos, "2") == 0 : versionText == GetNorvaVersionText();
        if (!accepted)
        {
            ErrorString(Format("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.", m_Path.c_str(), GetNorvaVersionText(),
                               versionText.c_str()));
            return false;
        }
    }

    // Script indices taken from types and objects point into this table but were read before its
    // size was known. They are stored unchecked, so whoever uses one must test its range.
    if (v >= 11)
    {
        int32_t scriptCount = 0;
        if (!reader.ReadCount(scriptCount, 8))
            return false;
        for (int32_t i = 0; i < scriptCount; ++i)
        {
            LocalSerializedObjectIdentifier script = {};
            if (!reader.Read(script.fileIndex))
                return false;
            if (v < 14)
            {
                int32_t local = 0;
                if (!reader.Read(local))
                    return false;
                script.localID = local;
            }
            else if (!reader.Align4() || !reader.Read(script.localID))
                return false;
            m_ScriptTypes.push_back(script);
        }
    }

    int32_t externalCount = 0;
    // One byte is the least an external can take: before version 5 it is a text alone, and an
    // empty text is just its terminator.
    if (!reader.ReadCount(externalCount, 1))
        return false;
    for (int32_t i = 0; i < externalCount; ++i)
    {
        FileIdentifier external;
        std::string ignored;
        if (v >= 6 && !reader.ReadText(ignored))
            return false;
        if (v >= 5)
        {
            // Read as four words so that each is swapped on its own; the comparison in
            // RetypeLegacyClasses relies on host order.
            for (uint32_t& word : external.guid)
                if (!reader.Read(word))
                    return false;
            if (!reader.Read(external.type))
                return false;
        }
        if (!reader.ReadText(external.path))
            return false;
        m_Externals.push_back(std::move(external));
    }
    // The text is dropped, but a missing terminator still fails the open.
    if (v >= 5)
    {
        std::string userInformation;
        if (!reader.ReadText(userInformation))
            return false;
    }
    return true;
}

// Adds up the sizes of the root's children that come before m_Script to find where the reference
// lies. After children of 12 bytes and of 1 byte with alignment, the offset goes 12, 13, 16, and
// the object must hold at least 24 bytes. It needs info.position to be set and the type to have a
// tree.
bool SerializedFile::ExtractLegacyScriptReference(const SerializedObjectInfo& info, const SerializedTypeRecord& type, LocalSerializedObjectIdentifier& out)
{
    if (!type.tree)
    {
        ErrorString("Script extraction failure");
        return false;
    }
    uint64_t offset = 0;
    bool found = false;
    for (TypeTreeIterator child = type.tree->Root().Children(); !child.IsNull(); child = child.Next())
    {
        if (std::strcmp(child.Name(), "m_Script") == 0)
        {
            found = true;
            break;
        }
        const TypeTreeNode& node = child.GetNode();
        // A negative size means the child has no fixed length, so the offset of anything after it
        // cannot be worked out.
        if (node.byteSize < 0)
            break;
        offset += uint64_t(node.byteSize);
        if (node.metaFlags & kMetaAlignAfter)
            offset = (offset + 3) & ~uint64_t(3);
    }
    if (!found || offset + 8 > info.byteSize)
    {
        ErrorString("Script extraction failure");
        return false;
    }
    int32_t words[2] = {0, 0};
    m_Reader->ReadThroughBlocks(words, size_t(m_StartOffset) + info.position + size_t(offset), 8);
    // These bytes come straight from the reader and not through MetadataReader, so they have to be
    // swapped here.
    if (m_BigEndian)
    {
        SwapEndianBytes(words[0]);
        SwapEndianBytes(words[1]);
    }
    out.fileIndex = words[0];
    out.localID = words[1];
    return true;
}

// Returns the index of a type with the given class, flag and script. An existing record is reused
// only if source is negative or already has that class; asking for a different class appends a new
// one. References into m_Types may dangle after the call, while indices stay good.
int32_t SerializedFile::FindOrAddTypeVariant(int32_t classID, bool stripped, int16_t scriptTypeIndex, int32_t source)
{
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        const SerializedTypeRecord& t = m_Types[i];
        if (t.classID == classID && t.stripped == stripped && t.scriptTypeIndex == scriptTypeIndex &&
            (source < 0 || m_Types[size_t(source)].classID == classID))
            return int32_t(i);
    }
    SerializedTypeRecord variant;
    variant.classID = classID;
    variant.type = classID >= 0 ? FindTypeByClassID(classID) : nullptr;
    variant.stripped = stripped;
    variant.scriptTypeIndex = scriptTypeIndex;
    // The tree is shared with the source, not duplicated. A source without a hash passes on
    // neither, and objects of such a variant are read directly in the live layout. The variant
    // starts out uncompared, so ReadObject compares it for itself.
    if (source >= 0 && !IsAllZero(m_Types[size_t(source)].typeHash))
    {
        variant.tree = m_Types[size_t(source)].tree;
        std::memcpy(variant.typeHash, m_Types[size_t(source)].typeHash, 16);
    }
    m_Types.push_back(std::move(variant));
    return int32_t(m_Types.size() - 1);
}

// Moves objects of some stored classes to the class that now reads them. Types are not changed in
// place, because other objects may still use them; each object concerned is pointed at a variant.
void SerializedFile::RetypeLegacyClasses()
{
    for (SerializedObjectInfo& info : m_Objects)
    {
        const SerializedTypeRecord& type = m_Types[info.typeIndex];
        int32_t newClass = type.classID;
        switch (type.classID)
        {
        case 241: newClass = 240; break;
        case 243: newClass = 273; break;
        case 245: newClass = 272; break;
        case 1012: newClass = 1011; break;
        case kManagedBehaviourClassID:
        {
            const int16_t index = type.scriptTypeIndex;
            if (index < 0 || size_t(index) >= m_ScriptTypes.size())
                break;
            const LocalSerializedObjectIdentifier& script = m_ScriptTypes[size_t(index)];
            // External indices start at 1, so fileIndex 1 is m_Externals[0], and 0 means this
            // file, which cannot be the default resources.
            if (script.fileIndex < 1 || size_t(script.fileIndex) > m_Externals.size() || script.localID != kDefaultResourcesScriptLocalID)
                break;
            const FileIdentifier& external = m_Externals[size_t(script.fileIndex) - 1];
            const uint32_t builtinGUID[4] = {0, 0, 14, 0};
            if (external.path == kSerializedDefaultResourcesPath || std::memcmp(external.guid, builtinGUID, sizeof(builtinGUID)) == 0)
                newClass = kBuiltinScriptClassID;
            break;
        }
        default: break;
        }
        // The variant has script index -1, as the new class is not a script behaviour. The call
        // may move m_Types, so type must not be used after it; the next pass fetches its own.
        if (newClass != type.classID)
            info.typeIndex = uint32_t(FindOrAddTypeVariant(newClass, type.stripped, -1, int32_t(info.typeIndex)));
    }
}

// Depends on ParseMetadata having left m_Objects in strictly rising order of local ID. The pointer
// leads into that table, and null means no such object.
const SerializedObjectInfo* SerializedFile::FindObject(int64_t localID) const
{
    const auto it = std::lower_bound(m_Objects.begin(), m_Objects.end(), localID,
                                     [](const SerializedObjectInfo& info, int64_t id) { return info.localID < id; });
    return it != m_Objects.end() && it->localID == localID ? &*it : nullptr;
}

const TypeRecord* SerializedFile::GetTypeRecordOfObject(int64_t localID) const
{
    const SerializedObjectInfo* info = FindObject(localID);
    // Null has two meanings here: the object is not in the file, or its class has no registered
    // type.
    return info != nullptr ? m_Types[info->typeIndex].type : nullptr;
}

// On false the output arguments are left untouched. An object without a usable script gets file
// index -1, which differs from 0, a script in this file.
bool SerializedFile::GetObjectInfo(int64_t localID, int32_t& classID, LocalSerializedObjectIdentifier& script, MemoryLabel& label) const
{
    const SerializedObjectInfo* info = FindObject(localID);
    if (info == nullptr)
        return false;
    const SerializedTypeRecord& type = m_Types[info->typeIndex];
    classID = type.classID;
    if (type.scriptTypeIndex >= 0 && size_t(type.scriptTypeIndex) < m_ScriptTypes.size())
        script = m_ScriptTypes[size_t(type.scriptTypeIndex)];
    else
        script = LocalSerializedObjectIdentifier{-1, 0};
    label = m_ObjectLabel;
    return true;
}

void SerializedFile::GetProducibleLocalIDs(dynamic_array<int64_t>& out) const
{
    // IDs are appended in rising order and out is not cleared first. Objects whose type is unknown
    // or has no factory are skipped.
    for (const SerializedObjectInfo& info : m_Objects)
    {
        const TypeRecord* type = m_Types[info.typeIndex].type;
        if (type != nullptr && type->factory != nullptr)
            out.push_back(info.localID);
    }
}

// Only logs: a mismatch does not make ReadObject fail, and the object keeps what was read.
void SerializedFile::ReportMismatch(Object& object, const SerializedTypeRecord& type, size_t consumed, uint32_t expected) const
{
    if (type.classID == kManagedBehaviourClassID)
    {
        // Only a script already in memory is named: loading one here would
        // read another object in the middle of this one.
        std::string script = "script unknown or not yet loaded";
        if (object.Is<ManagedBehaviour>())
        {
            const InstanceID id = static_cast<ManagedBehaviour&>(object).GetScript().GetInstanceID();
            Object* found = id != kInstanceIDNone ? FindObjectByInstanceID(id, true) : nullptr;
            if (found != nullptr && found->Is<ManagedScript>() && !static_cast<ManagedScript*>(found)->GetScriptClassName().empty())
                script = Format("probably %s?", static_cast<ManagedScript*>(found)->GetScriptFullClassName().c_str());
        }
        ErrorString(Format("A script behaviour (%s) has a different serialization layout when loading. (Read %d bytes but expected %d bytes)\n"
                           "Did you #ifdef NORVA_EDITOR a section of your serialized properties in any of your scripts?",
                           script.c_str(), int(consumed), int(expected)));
        return;
    }
    ErrorString(Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)", object.GetClassName(), int(consumed),
                       int(expected)));
}

// Reads one object by the route its type calls for: converting if the stored tree differs from the
// live one, otherwise direct, with or without swapping. The result is false only when the source
// failed to deliver bytes.
bool SerializedFile::ReadObject(int64_t localID, int mode, bool persistent, const TypeTree** typeTreeOut, bool* convertedOut, Object& object)
{
    const SerializedObjectInfo* info = FindObject(localID);
    // True here does not mean that anything was read: the object and both outputs are untouched.
    // Callers who need to know must ask HasObject first.
    if (info == nullptr || m_Reader == nullptr)
        return true;
    // Compared with the count after the transfer, so failures from earlier reads are not blamed on
    // this object.
    const uint64_t failedBefore = m_Reader->GetFailedReadCount();
    SerializedTypeRecord& type = m_Types[info->typeIndex];
    // Runs once per type, on the first object read, since it needs a live object to build the tree
    // from. The result is kept in the type record for later objects.
    if (m_HasTypeTrees && type.comparable && type.comparison == -1)
    {
        if (!type.tree)
        {
            type.comparison = 1;
        }
        else
        {
            TypeTree live(kMemTypeTree);
            GenerateTypeTree(object, live, m_Options | kBuildingComparableTypeTree);
            type.comparison = TypeTree::Equals(live.Root(), type.tree->Root()) ? 0 : 1;
        }
    }

    uint32_t options = m_Options | kSerializeGameRelease;
    if (m_BigEndian)
        options |= kSwapEndianess;
    if (mode == 1)
        options |= kThreadedDeferredReferences;
    object.SetIsPersistent(persistent);

    const size_t position = size_t(m_StartOffset) + info->position;
    const MemoryLabel label = object.GetMemoryLabel();
    if (convertedOut != nullptr)
        *convertedOut = false;
    // A type that is not comparable still has -1 and goes this way too. One without a tree cannot
    // be converted and takes a direct route even when comparison is 1.
    if (type.tree && type.comparison != 0)
    {
        ConvertingReadTransfer transfer;
        transfer.Setup(type.tree->Root(), int64_t(position), int64_t(info->byteSize), options, label);
        transfer.GetCachedReader().InitRead(*m_Reader, position, info->byteSize);
        // The stored layout may lack fields that the live object has, so old contents are cleared
        // first. The direct routes leave this out, as they read in the live layout.
        object.Reset();
        object.TransferConverting(transfer);
        // Where the reader stopped: reading less than the record holds is
        // what conversion does, more is reported.
        const size_t end = transfer.GetCachedReader().End();
        if (end - position > info->byteSize)
            ReportMismatch(object, type, end - position, info->byteSize);
        if (convertedOut != nullptr)
            *convertedOut = true;
    }
    else if (m_BigEndian)
    {
        SwappedBinaryReadTransfer transfer(options, label);
        transfer.GetCachedReader().InitRead(*m_Reader, position, info->byteSize);
        object.TransferReadSwapped(transfer);
        const size_t consumed = transfer.GetCachedReader().End() - position;
        // Direct reading must use up the record exactly. Taking 60 of 64 bytes is reported here,
        // whereas the converting route accepts it.
        if (consumed != info->byteSize)
            ReportMismatch(object, type, consumed, info->byteSize);
    }
    else
    {
        BinaryReadTransfer transfer(options, label);
        // Of the three routes only this one is handed the companion files.
        transfer.SetResourceImages(&m_ResourceImages);
        transfer.GetCachedReader().InitRead(*m_Reader, position, info->byteSize);
        object.TransferRead(transfer);
        const size_t consumed = transfer.GetCachedReader().End() - position;
        if (consumed != info->byteSize)
            ReportMismatch(object, type, consumed, info->byteSize);
    }
    if (typeTreeOut != nullptr)
        *typeTreeOut = type.tree.get();
    if (m_Options & kLoadingBuiltinResources)
        object.SetHideFlags(63);
    // Zeros in place of stored bytes are not the object: it is reset. Only
    // the caller knows whether objects read before it already point at it,
    // so dropping it is left to the caller.
    if (m_Reader->GetFailedReadCount() == failedBefore)
        return true;
    object.Reset();
    return false;
}
