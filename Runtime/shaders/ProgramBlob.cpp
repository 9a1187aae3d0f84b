/*
 * Reads and writes the binary blob that holds shader subprograms: a record count, a table of
 * (offset, length) pairs, then the records. On the way in, DecompressPlatformBlob unpacks one
 * slice, GetProgramBlobRecord finds a record's bounds in it, and ParseSubProgramRecord walks those
 * bytes with a RecordCursor into a new SerializedSubProgram. On the way out, WriteSubProgramRecord
 * builds each record and WriteProgramBlob puts the table in front. Both directions share one field
 * order and one padding rule, so a layout change must be made in the reader and the writer
 * together.
 */
#include "Runtime/shaders/ProgramBlob.h"

#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/files/Compression.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/shaders/SerializedShader.h"
#include "Runtime/shaders/ShaderKeywords.h"

namespace
{
// Indexed by renderer type. Several renderers may share a platform: types 2 and 18 both give 4.
// The length must match the bound tested in GetShaderCompilerPlatformForRenderer.
const uint32_t kCompilerPlatformByRenderer[22] = {19, 1, 4, 19, 19, 19, 19, 19, 5, 19, 19, 9, 10, 11, 12, 13, 14, 15, 4, 16, 17, 18};

// Copies the bytes because a record may start at any offset, where a direct uint32_t read could be
// misaligned. The word is taken in the machine's own byte order, as PutWord writes it.
uint32_t ReadBlobWord(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// Walks a record; every read first checks what is left.
class RecordCursor
{
public:
    RecordCursor(const uint8_t* begin, const uint8_t* end) : m_At(begin), m_End(end) {}

    bool Word(uint32_t& value)
    {
        if (Left() < 4)
            return false;
        value = ReadBlobWord(m_At);
        m_At += 4;
        return true;
    }
    bool Skip(size_t bytes)
    {
        if (Left() < bytes)
            return false;
        m_At += bytes;
        return true;
    }
    // length bytes, then zeros up to a multiple of 4.
    bool Bytes(const uint8_t*& data, uint32_t& length)
    {
        if (!Word(length))
            return false;
        // Worked out in 64 bits: a length of 0xFFFFFFFF would wrap to a padded size of 0 in 32
        // bits and pass the check below. A length of 5 takes up 8 bytes.
        const uint64_t padded = (uint64_t(length) + 3) & ~uint64_t(3);
        if (Left() < padded)
            return false;
        // Points into the source bytes without copying, so it is valid only as long as they are.
        data = m_At;
        m_At += padded;
        return true;
    }
    bool String(std::string& text)
    {
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        if (!Bytes(data, length))
            return false;
        text.assign(reinterpret_cast<const char*>(data), length);
        return true;
    }

private:
    // The cast relies on m_At never passing m_End, which holds because each advance is checked
    // against this value first.
    size_t Left() const { return static_cast<size_t>(m_End - m_At); }

    const uint8_t* m_At;
    const uint8_t* m_End;
};

// Fields are read strictly in the order WriteSubProgramRecord puts them. On false, sub may already
// be partly filled, so the caller has to discard it. Bytes left over after the last binding are
// not an error.
bool ParseRecordInto(RecordCursor& cursor, SerializedSubProgram& sub)
{
    uint32_t word = 0;
    if (!cursor.Word(word) || word != kSubProgramRecordVersion)
        return false;
    uint32_t type = 0;
    // The 16 bytes skipped are the four words the writer fills with zeros.
    if (!cursor.Word(type) || !cursor.Skip(16))
        return false;
    sub.m_GpuProgramType = static_cast<int32_t>(type);

    sub.m_Keywords.Reset();
    uint32_t keywordCount = 0;
    // The cap is tested before the vector below is sized, so a damaged count cannot ask for a huge
    // allocation.
    if (!cursor.Word(keywordCount) || keywordCount > kMaxRecordKeywords)
        return false;
    // The registry keeps every name for the run: names enter it only once
    // the whole record has been read and found sound.
    std::vector<std::string> keywords(keywordCount);
    for (std::string& name : keywords)
        if (!cursor.String(name) || !IsShaderKeywordName(name))
            return false;
    std::string text;

    const uint8_t* program = nullptr;
    uint32_t programSize = 0;
    if (!cursor.Bytes(program, programSize))
        return false;
    sub.m_Code.assign(program, program + programSize);

    uint32_t sourceMap = 0, channelCount = 0;
    if (!cursor.Word(sourceMap) || !cursor.Word(channelCount) || channelCount > kMaxRecordChannels)
        return false;
    for (uint32_t i = 0; i < channelCount; ++i)
    {
        uint32_t source = 0, target = 0;
        if (!cursor.Word(source) || !cursor.Word(target))
            return false;
        sub.AddChannelBinding(static_cast<int32_t>(source), static_cast<int32_t>(target), false, nullptr);
    }
    // Merged with OR so that bits already set in the map are kept.
    sub.m_Channels.m_SourceMap |= sourceMap;

    // Groups count against the parameter cap too: each buffer is an entry.
    uint32_t groupCount = 0;
    if (!cursor.Word(groupCount) || groupCount > kMaxRecordParameters)
        return false;
    uint32_t entries = groupCount;
    for (uint32_t group = 0; group < groupCount; ++group)
    {
        uint32_t size = 0, parameterCount = 0;
        if (!cursor.String(text) || !cursor.Word(size))
            return false;
        // The first group's name and size are read but not passed on; its parameters are added
        // before the first AddConstantBuffer call. Later groups each announce their buffer ahead
        // of their parameters.
        if (group >= 1)
            sub.AddConstantBuffer(text, static_cast<int32_t>(size));
        // The subtraction cannot wrap: entries starts at or below the cap, and each accepted count
        // keeps it there.
        if (!cursor.Word(parameterCount) || parameterCount > kMaxRecordParameters - entries)
            return false;
        entries += parameterCount;
        for (uint32_t p = 0; p < parameterCount; ++p)
        {
            // In the writer's order: base type, row count, column count, matrix flag, array size,
            // index. A matrix passes on its row count and a vector its column count.
            uint32_t values[6];
            if (!cursor.String(text))
                return false;
            for (uint32_t& value : values)
                if (!cursor.Word(value))
                    return false;
            const int32_t baseType = static_cast<int32_t>(values[0]);
            const int32_t arraySize = static_cast<int32_t>(values[4]);
            const int32_t index = static_cast<int32_t>(values[5]);
            if (values[3] != 0)
                sub.AddMatrixParam(text, index, arraySize, baseType, static_cast<int32_t>(values[1]));
            else
                sub.AddVectorParam(text, index, arraySize, baseType, static_cast<int32_t>(values[2]));
        }
    }

    uint32_t bindingCount = 0;
    if (!cursor.Word(bindingCount) || bindingCount > kMaxRecordBindings)
        return false;
    for (uint32_t b = 0; b < bindingCount; ++b)
    {
        uint32_t kind = 0, index = 0, extra = 0;
        if (!cursor.String(text) || !cursor.Word(kind) || !cursor.Word(index) || !cursor.Word(extra))
            return false;
        const int32_t at = static_cast<int32_t>(index);
        switch (kind)
        {
            case 0:
            {
                // extra packs two values: the sampler in the upper 24 bits and another number in
                // the low 8. 0x00000302 gives sampler 3 and low byte 2; 0xFFFFFF02 gives sampler
                // -1 and low byte 2.
                const uint32_t sampler = extra >> 8;
                sub.AddTextureParam(text, at, sampler == 0xFFFFFFu ? -1 : static_cast<int32_t>(sampler), static_cast<int32_t>(extra & 0xFFu));
                break;
            }
            case 1: sub.AddConstantBufferBinding(text, at); break;
            case 2: sub.AddBufferParam(text, at); break;
            case 3: sub.AddUAVParam(text, at, static_cast<int32_t>(extra)); break;
            // An unknown kind is dropped without failing the record. Its words have been read by
            // now, so the cursor already stands at the next binding.
            default: break;
        }
    }
    for (const std::string& name : keywords)
    {
        const int32_t keyword = ShaderKeywordRegistry::GetOrCreate(name.c_str());
        // A negative id means there is no keyword to enable; the name is passed over and the
        // record still loads.
        if (keyword >= 0)
            sub.m_Keywords.Enable(keyword);
    }
    return true;
}

void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &value, 4);
}

void PutBytes(std::vector<uint8_t>& out, const void* data, size_t size)
{
    PutWord(out, static_cast<uint32_t>(size));
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
    // Pads the whole buffer, not just this field, so it matches RecordCursor::Bytes only if out's
    // size was a multiple of 4 on entry. Starting a record in an empty vector ensures that. Five
    // bytes put into an empty buffer give 4 + 5 = 9, padded to 12.
    out.resize((out.size() + 3) & ~size_t(3), 0);
}

void PutString(std::vector<uint8_t>& out, const std::string& text) { PutBytes(out, text.data(), text.size()); }
} // namespace

// Accepts ASCII letters, digits and underscores in any position, so a leading digit passes. The
// explicit ranges keep the answer independent of the locale.
bool IsShaderKeywordName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxKeywordNameLength)
        return false;
    for (char c : name)
        if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

uint32_t GetShaderCompilerPlatformForRenderer(int rendererType)
{
    if (rendererType < 0 || rendererType >= 22)
        return kShaderCompilerPlatformNone;
    return kCompilerPlatformByRenderer[rendererType];
}

// Answers 0 both for a match at the front and for every fallback, even when platforms is empty, so
// the result alone does not prove that the entry exists or fits the device.
uint32_t FindShaderCompilerPlatformIndex(const std::vector<uint32_t>& platforms)
{
    // Without a device (the content tools) nothing runs programs: as the null device.
    if (!IsGfxDeviceCreated())
        return 0;
    const int renderer = GetRealGfxDeviceForResources().GetRenderer();
    if (renderer == kGfxRendererNull)
        return 0;
    const uint32_t wanted = GetShaderCompilerPlatformForRenderer(renderer);
    for (size_t i = 0; i < platforms.size(); ++i)
        if (platforms[i] == wanted)
            return static_cast<uint32_t>(i);
    LogString(Format("Desired shader compiler platform %u is not available in shader blob", wanted), 0, __FILE__, __LINE__, 1, 0, 0);
    return 0;
}

void DecompressPlatformBlob(IDecompressor& decompressor, const std::vector<uint8_t>& compressedBlob, dynamic_array<uint8_t>& blob,
                            uint32_t decompressedLength, uint32_t compressedLength, uint32_t offset)
{
    // The end of the slice is summed in 64 bits so that a large offset plus length cannot wrap
    // past the check. These early returns leave blob as it came in.
    if (compressedLength == 0 || decompressedLength == 0 || offset >= compressedBlob.size() ||
        uint64_t(offset) + compressedLength > compressedBlob.size())
        return;
    // A size the compressed bytes cannot stand for is damage, not a reason
    // to allocate it.
    if (decompressedLength > kMaxProgramBlobSize || uint64_t(decompressedLength) > uint64_t(compressedLength) * 255u + 16u)
        return;
    if (!blob.resize_filled(decompressedLength, 0))
    {
        blob.clear_and_free();
        return;
    }
    uint32_t sourceSize = compressedLength;
    uint32_t produced = decompressedLength;
    // A decode that succeeds but yields a different size than announced counts as a failure too.
    if (!decompressor.Decompress(compressedBlob.data() + offset, &sourceSize, blob.data(), &produced) || produced != decompressedLength)
    {
        // Its records would be whatever the failed decode left behind.
        blob.clear_and_free();
    }
}

uint32_t GetProgramBlobRecordCount(const uint8_t* blob, size_t blobSize)
{
    if (blob == nullptr || blobSize < 4)
        return 0;
    const uint32_t count = ReadBlobWord(blob);
    // The table has to fit: 3 records need 3 * 8 + 4 = 28 bytes. A count that does not fit is
    // answered as 0, the same as an empty blob.
    if ((uint64_t(count) * 8 + 4) > blobSize)
        return 0;
    return count;
}

// begin and end point into blob and are set only on success. An unusable blob has a count of 0, so
// every index fails the first test.
bool GetProgramBlobRecord(const uint8_t* blob, size_t blobSize, uint32_t index, const uint8_t*& begin, const uint8_t*& end)
{
    const uint32_t count = GetProgramBlobRecordCount(blob, blobSize);
    if (index >= count)
        return false;
    // Each table entry is 8 bytes after the leading count, so entry 2 has its offset at byte 20
    // and its length at byte 24. Offsets count from the start of the blob.
    const uint32_t offset = ReadBlobWord(blob + 4 + size_t(index) * 8);
    const uint32_t length = ReadBlobWord(blob + 8 + size_t(index) * 8);
    if (uint64_t(offset) + length > blobSize)
        return false;
    begin = blob + offset;
    end = begin + length;
    return true;
}

// Looks at the first two words without parsing the rest, so a nonzero answer does not mean the
// whole record is sound.
uint32_t GetSubProgramRecordGpuProgramType(const uint8_t* begin, const uint8_t* end)
{
    if (begin == nullptr || end - begin < 8 || ReadBlobWord(begin) != kSubProgramRecordVersion)
        return 0;
    return ReadBlobWord(begin + 4);
}

// The caller owns the result, which was allocated under kMemShader and has to be deleted with that
// label. A record that fails partway gives null, never a half-filled object.
SerializedSubProgram* ParseSubProgramRecord(const uint8_t* begin, const uint8_t* end)
{
    if (begin == nullptr || end < begin)
        return nullptr;
    SerializedSubProgram* sub = NORVA_NEW(SerializedSubProgram, kMemShader)();
    RecordCursor cursor(begin, end);
    if (!ParseRecordInto(cursor, *sub))
    {
        NORVA_DELETE(sub, kMemShader);
        return nullptr;
    }
    return sub;
}

// Appends to out, which should be empty or a multiple of 4 long for the padding to come out right.
// The first entry of groups is the one the reader does not register as a constant buffer.
void WriteSubProgramRecord(const SubProgramRecordDesc& record, std::vector<uint8_t>& out)
{
    PutWord(out, kSubProgramRecordVersion);
    PutWord(out, record.gpuProgramType);
    for (int i = 0; i < 4; ++i)
        PutWord(out, 0);
    PutWord(out, static_cast<uint32_t>(record.keywords.size()));
    for (const std::string& keyword : record.keywords)
        PutString(out, keyword);
    PutBytes(out, record.program.data(), record.program.size());
    PutWord(out, record.sourceMap);
    PutWord(out, static_cast<uint32_t>(record.channels.size()));
    for (const auto& channel : record.channels)
    {
        PutWord(out, channel.first);
        PutWord(out, channel.second);
    }
    PutWord(out, static_cast<uint32_t>(record.groups.size()));
    for (const SubProgramRecordGroup& group : record.groups)
    {
        PutString(out, group.name);
        PutWord(out, group.size);
        PutWord(out, static_cast<uint32_t>(group.parameters.size()));
        for (const SubProgramRecordParameter& p : group.parameters)
        {
            PutString(out, p.name);
            for (uint32_t value : {p.baseType, p.rowCount, p.columnCount, p.isMatrix, p.arraySize, p.index})
                PutWord(out, value);
        }
    }
    PutWord(out, static_cast<uint32_t>(record.bindings.size()));
    for (const SubProgramRecordBinding& binding : record.bindings)
    {
        PutString(out, binding.name);
        PutWord(out, binding.kind);
        PutWord(out, binding.index);
        PutWord(out, binding.extra);
    }
}

std::vector<uint8_t> WriteProgramBlob(const std::vector<std::vector<uint8_t>>& records)
{
    std::vector<uint8_t> out;
    PutWord(out, static_cast<uint32_t>(records.size()));
    // The first record starts right after the table. Two records of 12 and 8 bytes have a table of
    // 4 + 16 = 20 bytes, so their offsets are 20 and 32 and the blob is 40 bytes long.
    uint32_t offset = static_cast<uint32_t>(4 + records.size() * 8);
    for (const std::vector<uint8_t>& record : records)
    {
        PutWord(out, offset);
        PutWord(out, static_cast<uint32_t>(record.size()));
        offset += static_cast<uint32_t>(record.size());
    }
    // Must run in the same order as the loop above, with nothing in between, or the offsets
    // already written would point to the wrong bytes.
    for (const std::vector<uint8_t>& record : records)
        out.insert(out.end(), record.begin(), record.end());
    return out;
}
