/*
 * Turns the kit's records into bytes on an IGeoStream and back, and owns their memory. The four
 * container readers pass a header accessor and a block lambda to ReadContainer, which checks the
 * prefix, makes the record and pulls the blocks in stored order; the matching writers emit that
 * order through WriteHeader and WriteBlock. Visibility data and textures have layouts of their own
 * and bypass ReadContainer. Records and payloads all come from AllocateAligned, so the allocator
 * in force when a record is made must still be in force when Release frees it.
 */
#include "Platform/LightingKit/GeoData.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace Geo
{
namespace
{
GeoAllocator s_Allocator = {nullptr, nullptr, nullptr};
MessageHandler s_MessageHandler = nullptr;
void* s_MessageUser = nullptr;

// The first letter lands in the lowest byte, so "FORM" gives 0x4D524F46 and a little-endian host
// stores the letters in reading order. The array of 5 is four letters and the terminator; a text
// of another length does not compile.
constexpr uint32_t FourCC(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24;
}

// Placement new runs the member initialisers on the raw memory, so every block starts null and
// empty. That is what lets Release work on a record that was only partly read.
template<class T>
T* NewRecord()
{
    void* memory = AllocateAligned(sizeof(T));
    return memory != nullptr ? new (memory) T() : nullptr;
}

// Gives back the record's own memory only. The Release overloads free the payloads first, because
// the pointers to them are lost here.
template<class T>
void DeleteRecord(T* record)
{
    if (record == nullptr)
        return;
    record->~T();
    FreeAligned(record);
}

// Values travel as raw bytes in the host's byte order and layout, so T has to be trivially
// copyable. WriteValue is the exact mirror.
template<class T>
bool ReadValue(IGeoStream& stream, T& value)
{
    return stream.Read(&value, sizeof(T), 1) == 1;
}

template<class T>
bool WriteValue(IGeoStream& stream, const T& value)
{
    return stream.Write(&value, sizeof(T), 1) == 1;
}

// Reads the block's header and, when wanted, its payload; an unwanted
// block is stepped over. A length the stream cannot hold fails before
// anything is allocated.
bool ReadBlock(IGeoStream& stream, DataBlock& block, bool wanted)
{
    uint16_t type = 0, platform = 0;
    int32_t length = 0;
    if (!ReadValue(stream, type) || !ReadValue(stream, platform) || !ReadValue(stream, length))
        return false;
    if (length < 0 || uint64_t(length) > stream.BytesLeft())
        return false;
    // A skipped block keeps its defaults, type and platform included. Writing such a record back
    // therefore stores an empty block of type 0 in that place.
    if (!wanted)
        return stream.Seek(stream.Tell() + uint64_t(length));
    block.type = type;
    block.platform = platform;
    if (length == 0)
        return true;
    block.data = AllocateAligned(size_t(length));
    if (block.data == nullptr)
        return false;
    // The block already holds the buffer when the read is tried, so after a short read the Release
    // in ReadContainer frees it.
    block.m_Length = length;
    return stream.Read(block.data, 1, size_t(length)) == size_t(length);
}

bool WriteBlock(IGeoStream& stream, const DataBlock& block)
{
    // Without data the stored length is 0 whatever m_Length says, so the length field always
    // agrees with the bytes that follow.
    const int32_t length = block.data != nullptr ? block.m_Length : 0;
    return WriteValue(stream, block.type) && WriteValue(stream, block.platform) && WriteValue(stream, length) &&
           (length == 0 || stream.Write(block.data, 1, size_t(length)) == size_t(length));
}

bool WriteHeader(IGeoStream& stream, uint32_t version, const void* header, size_t size)
{
    return WriteValue(stream, kGeoDataMagic) && WriteValue(stream, version) && stream.Write(header, 1, size) == size;
}

void Report(const char* reader, const char* problem)
{
    ReportMessage(2, (std::string(reader) + " failed : " + problem).c_str());
}

// The container's common steps: magic, version, record header; then the
// blocks through readBlocks. Null on any failure, with the kit's messages.
template<class Record, class ReadBlocks>
Record* ReadContainer(IGeoStream& stream, const char* name, uint32_t version, void* (*header)(Record&), size_t headerSize, ReadBlocks readBlocks)
{
    // The header accessor is a plain function pointer, so its lambda cannot capture; readBlocks is
    // a template parameter because its lambdas capture the stream and the section mask.
    uint32_t magic = 0, stored = 0;
    const bool magicRead = ReadValue(stream, magic);
    if (!magicRead || magic != kGeoDataMagic)
    {
        Report(name, "invalid data format");
        return nullptr;
    }
    // A different version gives null without a message, unlike a wrong magic or corrupt contents.
    // The match is exact, so older and newer data are both refused.
    if (!ReadValue(stream, stored) || stored != version)
        return nullptr;
    Record* record = NewRecord<Record>();
    if (record == nullptr)
        return nullptr;
    // The header comes before the blocks in the stream, and the && stops at the first failure so
    // nothing is read from a wrong position.
    bool ok = stream.Read(header(*record), 1, headerSize) == headerSize && readBlocks(*record);
    if (!ok || !stream.IsOk())
    {
        Report(name, "corrupt data");
        Release(record);
        return nullptr;
    }
    return record;
}

bool Wants(uint32_t sections, int bit)
{
    // The shift binds tighter than the &. A mask of 10 (binary 1010) selects bits 1 and 3; bit
    // must stay within 0 to 31.
    return (sections >> bit & 1u) != 0;
}
} // namespace

void SetAllocator(const GeoAllocator* allocator)
{
    // The struct is copied, so the caller's may go away, but its user pointer is passed on at each
    // call and must stay valid. Set both callbacks or neither: each is tested on its own, and
    // memory from one source must not go to the other's release.
    s_Allocator = allocator != nullptr ? *allocator : GeoAllocator{nullptr, nullptr, nullptr};
}

void* AllocateAligned(size_t size)
{
    // A set allocator receives the size as asked, without rounding, and has to provide the
    // alignment itself. The default path rounds up, so 20 bytes become 32.
    if (s_Allocator.allocate != nullptr)
        return s_Allocator.allocate(size, s_Allocator.user);
    // aligned_alloc wants a multiple of the alignment.
    return std::aligned_alloc(16, (size + 15) & ~size_t(15));
}

void FreeAligned(void* memory)
{
    // Null stops here, so a custom release callback never sees it.
    if (memory == nullptr)
        return;
    if (s_Allocator.release != nullptr)
        s_Allocator.release(memory, s_Allocator.user);
    else
        std::free(memory);
}

void SetMessageHandler(MessageHandler handler, void* user)
{
    s_MessageHandler = handler;
    s_MessageUser = user;
}

void ReportMessage(int severity, const char* text)
{
    if (s_MessageHandler != nullptr)
        s_MessageHandler(severity, text, s_MessageUser);
}

bool SetDataBlock(DataBlock& block, uint16_t type, const void* data, size_t size)
{
    // The old payload goes first, so data must not point into this block's own payload. The reset
    // also returns platform to 0.
    FreeDataBlock(block);
    block.type = type;
    if (size == 0)
        return true;
    // m_Length is a signed 32-bit value, which sets the limit. On failure the block is left empty
    // with the new type and length 0.
    if (size > size_t(INT32_MAX) || (block.data = AllocateAligned(size)) == nullptr)
        return false;
    std::memcpy(block.data, data, size);
    block.m_Length = int32_t(size);
    return true;
}

void FreeDataBlock(DataBlock& block)
{
    FreeAligned(block.data);
    // The reset clears the pointer, so freeing the same block twice does nothing the second time.
    block = DataBlock();
}

InputWorkspace* ReadInputWorkspace(IGeoStream& stream, uint32_t sections)
{
    return ReadContainer<InputWorkspace>(
        stream, "ReadInputWorkspace", kInputWorkspaceVersion, [](InputWorkspace& r) -> void* { return &r.m_Guid; }, sizeof(GeoGuid),
        [&](InputWorkspace& r) {
            // The first block is read whatever the mask says; bits 1, 3 and 4 choose the others.
            // The calls must keep the order of WriteInputWorkspace, since a block is known only by
            // its place and its stored type is not checked.
            return ReadBlock(stream, r.m_InputWorkspacePrecomp, true) && ReadBlock(stream, r.m_ProjectedPointData, Wants(sections, 1)) &&
                   ReadBlock(stream, r.m_ThirdBlock, Wants(sections, 3)) && ReadBlock(stream, r.m_FourthBlock, Wants(sections, 4));
        });
}

ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(IGeoStream& stream)
{
    // A truncated file fails like the other kinds rather than leaving parts
    // of the record unread.
    return ReadContainer<ClusterAlbedoWorkspaceMaterialData>(
        stream, "ReadClusterAlbedoWorkspaceMaterialData", kClusterAlbedoVersion,
        [](ClusterAlbedoWorkspaceMaterialData& r) -> void* { return &r.m_Guid; }, sizeof(GeoGuid),
        [&](ClusterAlbedoWorkspaceMaterialData& r) { return ReadBlock(stream, r.m_ClusterMaterials, true) && ReadBlock(stream, r.m_MaterialGuids, true); });
}

RadSystemCore* ReadRadSystemCore(IGeoStream& stream, uint32_t sections)
{
    return ReadContainer<RadSystemCore>(
        stream, "ReadRadSystemCore", kRadSystemCoreVersion, [](RadSystemCore& r) -> void* { return r.m_Header; }, sizeof(RadSystemCore::m_Header),
        [&](RadSystemCore& r) {
            // Mask bits do not follow stored order here: bit 2 governs the second block and bit 0
            // the third. A mask of 1 steps over the second block and loads the third.
            return ReadBlock(stream, r.m_RadiosityPrecomp, true) && ReadBlock(stream, r.m_SecondBlock, Wants(sections, 2)) &&
                   ReadBlock(stream, r.m_ThirdBlock, Wants(sections, 0));
        });
}

RadProbeSetCore* ReadRadProbeSetCore(IGeoStream& stream, uint32_t sections)
{
    return ReadContainer<RadProbeSetCore>(
        stream, "ReadRadProbeSetCore", kRadProbeSetCoreVersion, [](RadProbeSetCore& r) -> void* { return r.m_Header; },
        sizeof(RadProbeSetCore::m_Header), [&](RadProbeSetCore& r) {
            // No block is mandatory in this record, so a mask of 0 yields just the header. A mask
            // of 3 loads m_ProbeSetPrecomp and m_InterpolationData and seeks past the rest.
            return ReadBlock(stream, r.m_ProbeSetPrecomp, Wants(sections, 0)) && ReadBlock(stream, r.m_EntireProbeSetPrecomp, Wants(sections, 3)) &&
                   ReadBlock(stream, r.m_InterpolationData, Wants(sections, 1)) && ReadBlock(stream, r.m_FourthBlock, Wants(sections, 2)) &&
                   ReadBlock(stream, r.m_ProbeSetDebugData, Wants(sections, 4));
        });
}

VisibilityData* ReadVisibilityData(IGeoStream& stream)
{
    // This layout is only a 32-bit length and that many bytes, with no magic or version, and
    // failures return null without a message.
    uint32_t length = 0;
    if (!ReadValue(stream, length) || length > stream.BytesLeft())
        return nullptr;
    VisibilityData* record = NewRecord<VisibilityData>();
    if (record == nullptr)
        return nullptr;
    if (length > 0)
    {
        record->data = AllocateAligned(length);
        // The length is set only once the buffer exists, so data and length agree. A stored length
        // of 0 still gives a record, with null data.
        record->length = record->data != nullptr ? length : 0;
        if (record->data == nullptr || stream.Read(record->data, 1, length) != length || !stream.IsOk())
        {
            Release(record);
            return nullptr;
        }
    }
    return record;
}

GeoRGBXTexture* CreateRGBXTexture()
{
    return NewRecord<GeoRGBXTexture>();
}

bool LoadRGBXTexture(GeoRGBXTexture& texture, IGeoStream& stream)
{
    uint32_t form = 0, formSize = 0, formType = 0;
    if (!ReadValue(stream, form) || !ReadValue(stream, formSize) || !ReadValue(stream, formType) || form != FourCC("FORM") ||
        formType != FourCC("RTEX"))
        return false;
    // Every chunk costs at least its 8 header bytes, so the walk ends within
    // the stream's bytes.
    for (;;)
    {
        uint32_t id = 0, size = 0;
        // The size in the FORM header is read but not compared with anything; each chunk is
        // checked against the bytes the stream still has.
        if (!ReadValue(stream, id) || !ReadValue(stream, size) || size > stream.BytesLeft())
            return false;
        if (id != FourCC("BODY"))
        {
            // Unknown chunks are passed by their exact size, with no padding byte after an odd
            // one.
            if (!stream.Seek(stream.Tell() + size))
                return false;
            continue;
        }
        int32_t header[4] = {};
        if (size < sizeof(header) || stream.Read(header, 4, 4) != 4 || header[0] < 0 || header[1] < 0)
            return false;
        // Both sides are non-negative 32-bit values, so the product times 4 fits in 64 bits. A 4 x
        // 2 texture needs 32 bytes, and its chunk size must be exactly 48 with the 16-byte header.
        const uint64_t bytes = uint64_t(header[0]) * uint64_t(header[1]) * 4;
        if (bytes != size - sizeof(header) || bytes > stream.BytesLeft())
            return false;
        uint32_t* texels = nullptr;
        // A zero-area texture allocates nothing and keeps texels null. Otherwise the buffer is
        // local until it is completely read, so a failure frees it and leaves the texture
        // untouched.
        if (bytes > 0 && ((texels = static_cast<uint32_t*>(AllocateAligned(size_t(bytes)))) == nullptr ||
                          stream.Read(texels, 4, size_t(bytes / 4)) != size_t(bytes / 4)))
        {
            FreeAligned(texels);
            return false;
        }
        // From here nothing can fail, so the old texels are replaced together with the dimensions
        // that describe them.
        FreeAligned(texture.texels);
        texture.width = header[0];
        texture.height = header[1];
        texture.values[0] = uint32_t(header[2]);
        texture.values[1] = uint32_t(header[3]);
        texture.texels = texels;
        return true;
    }
}

bool WriteInputWorkspace(IGeoStream& stream, const InputWorkspace& r)
{
    // Block order is the format: it has to match ReadInputWorkspace, and the && ends the writing
    // at the first refused write, leaving the earlier bytes in the stream.
    return WriteHeader(stream, kInputWorkspaceVersion, &r.m_Guid, sizeof(GeoGuid)) && WriteBlock(stream, r.m_InputWorkspacePrecomp) &&
           WriteBlock(stream, r.m_ProjectedPointData) && WriteBlock(stream, r.m_ThirdBlock) && WriteBlock(stream, r.m_FourthBlock);
}

bool WriteClusterAlbedoWorkspaceMaterialData(IGeoStream& stream, const ClusterAlbedoWorkspaceMaterialData& r)
{
    return WriteHeader(stream, kClusterAlbedoVersion, &r.m_Guid, sizeof(GeoGuid)) && WriteBlock(stream, r.m_ClusterMaterials) &&
           WriteBlock(stream, r.m_MaterialGuids);
}

bool WriteRadSystemCore(IGeoStream& stream, const RadSystemCore& r)
{
    return WriteHeader(stream, kRadSystemCoreVersion, r.m_Header, sizeof(r.m_Header)) && WriteBlock(stream, r.m_RadiosityPrecomp) &&
           WriteBlock(stream, r.m_SecondBlock) && WriteBlock(stream, r.m_ThirdBlock);
}

bool WriteRadProbeSetCore(IGeoStream& stream, const RadProbeSetCore& r)
{
    return WriteHeader(stream, kRadProbeSetCoreVersion, r.m_Header, sizeof(r.m_Header)) && WriteBlock(stream, r.m_ProbeSetPrecomp) &&
           WriteBlock(stream, r.m_EntireProbeSetPrecomp) && WriteBlock(stream, r.m_InterpolationData) && WriteBlock(stream, r.m_FourthBlock) &&
           WriteBlock(stream, r.m_ProbeSetDebugData);
}

bool WriteVisibilityData(IGeoStream& stream, const VisibilityData& r)
{
    const uint32_t length = r.data != nullptr ? r.length : 0;
    return WriteValue(stream, length) && (length == 0 || stream.Write(r.data, 1, length) == length);
}

bool WriteRGBXTexture(IGeoStream& stream, const GeoRGBXTexture& texture)
{
    const uint64_t texelBytes = texture.texels != nullptr ? uint64_t(texture.width) * uint64_t(texture.height) * 4 : 0;
    // Sizes are stored in 32 bits. The margin of 64 covers the 28 bytes added below for the
    // texture header, the form type and the chunk header.
    if (texelBytes > UINT32_MAX - 64)
        return false;
    const uint32_t bodySize = uint32_t(16 + texelBytes);
    // Without texels the width and height are stored as 0, because LoadRGBXTexture rejects
    // dimensions that do not match the chunk size.
    const int32_t header[4] = {texelBytes != 0 ? texture.width : 0, texelBytes != 0 ? texture.height : 0, int32_t(texture.values[0]),
                               int32_t(texture.values[1])};
    // The form size counts the 4-byte type, the 8-byte chunk header and the body. For 2 x 2 texels
    // the body is 16 + 16 = 32 and the form size 44.
    return WriteValue(stream, FourCC("FORM")) && WriteValue(stream, uint32_t(4 + 8 + bodySize)) && WriteValue(stream, FourCC("RTEX")) &&
           WriteValue(stream, FourCC("BODY")) && WriteValue(stream, bodySize) && stream.Write(header, 4, 4) == 4 &&
           (texelBytes == 0 || stream.Write(texture.texels, 4, size_t(texelBytes / 4)) == size_t(texelBytes / 4));
}

// Each Release overload must free every block its record type has; a block added to a record needs
// a line here as well as in the reader and writer.
void Release(InputWorkspace* r)
{
    if (r == nullptr)
        return;
    FreeDataBlock(r->m_InputWorkspacePrecomp);
    FreeDataBlock(r->m_ProjectedPointData);
    FreeDataBlock(r->m_ThirdBlock);
    FreeDataBlock(r->m_FourthBlock);
    DeleteRecord(r);
}

void Release(ClusterAlbedoWorkspaceMaterialData* r)
{
    if (r == nullptr)
        return;
    FreeDataBlock(r->m_ClusterMaterials);
    FreeDataBlock(r->m_MaterialGuids);
    DeleteRecord(r);
}

void Release(RadSystemCore* r)
{
    if (r == nullptr)
        return;
    FreeDataBlock(r->m_RadiosityPrecomp);
    FreeDataBlock(r->m_SecondBlock);
    FreeDataBlock(r->m_ThirdBlock);
    DeleteRecord(r);
}

void Release(RadProbeSetCore* r)
{
    if (r == nullptr)
        return;
    FreeDataBlock(r->m_ProbeSetPrecomp);
    FreeDataBlock(r->m_EntireProbeSetPrecomp);
    FreeDataBlock(r->m_InterpolationData);
    FreeDataBlock(r->m_FourthBlock);
    FreeDataBlock(r->m_ProbeSetDebugData);
    DeleteRecord(r);
}

void Release(VisibilityData* r)
{
    if (r == nullptr)
        return;
    // The payload is a bare pointer rather than a DataBlock, so it is freed directly and not
    // reset; the record goes right after.
    FreeAligned(r->data);
    DeleteRecord(r);
}

void Release(GeoRGBXTexture* texture)
{
    if (texture == nullptr)
        return;
    FreeAligned(texture->texels);
    DeleteRecord(texture);
}
} // namespace Geo
