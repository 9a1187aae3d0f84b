// The stored shader: its transfer through the back-ends, the program-blob
// records, building the runtime shader with its fallback to the error
// shader, and finding shaders by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Runtime/core/object/Object.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/files/Compression.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/transfer/PointerRemapTransfer.h"
#include "Runtime/shaders/ProgramBlob.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/SerializedShader.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderBuild.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/LumicodeProgram.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"
#include "Tests/Runtime/shaders/StoredFormTestSupport.h"
#include "Tests/Runtime/shaders/UsableShaderTestSupport.h"
#include "Tests/Runtime/shaders/lumicode/LumicodeTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
using lumicode_test::ConsoleText;
using lumicode_test::ScopedTestDevice;

// The caller has to destroy the result; Scoped below does so by itself.
template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateOnMainThread));
}

// Destroys the object at the end of the scope.
template<class T>
class Scoped
{
public:
    Scoped() : m_Object(Produce<T>()), m_ID(m_Object->GetInstanceID()) {}
    // Looks the object up by ID, so a test may destroy it earlier without it being destroyed
    // twice.
    ~Scoped()
    {
        if (Object* object = FindObjectByInstanceID(m_ID, true))
            DestroyObjectChecked(object);
    }
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    T* get() const { return m_Object; }

private:
    // Has to stay declared before m_ID: members are initialised in this order, and m_ID is read
    // from the object.
    T* m_Object;
    InstanceID m_ID;
};

Bytes WriteShader(Shader& shader) { return WriteObjectBytes(shader); }
TypeTree ShaderTypeTree(Shader& shader) { return ObjectTypeTree(shader, sizeof(Shader)); }

// A shader with one pass whose vertex variant reads a vector and a texture
// of one name, compiled for keyword "KW_B".
void FillParsedForm(SerializedShader& parsed)
{
    parsed.m_Name = "Test/Stored";
    SerializedSubShader subShader;
    SerializedPass pass;
    // Bit 1 of the mask goes with m_Programs[1], the slot filled below.
    pass.m_ProgramMask = 1u << 1;
    SerializedSubProgram sub;
    sub.m_GpuProgramType = 4;
    sub.m_BlobIndex = 0;
    sub.AddVectorParam("_MainTex", 0, 0, 0, 4);
    // Shares its name with the vector above, to show that the name table keeps one entry for both.
    // The sampler index of -1 tests that the sign survives storing.
    sub.AddTextureParam("_MainTex", 0, -1, 2);
    sub.AddVectorParam("_Color", 1, 0, 0, 4);
    sub.m_Keywords.Enable(ShaderKeywordRegistry::GetOrCreate("KW_B"));
    pass.m_Programs[1].m_SubPrograms.push_back(sub);
    // A left-over entry that no parameter or keyword uses; writing has to drop it.
    pass.m_NameIndices["stale"] = 9;
    subShader.m_Passes.push_back(pass);
    parsed.m_SubShaders.push_back(subShader);
}

TEST(ShaderStoredForm, AWriteStoresNoProgramsAndMarksTheShaderBaked)
{
    Scoped<Shader> shader;
    shader->SetBaked(false);
    const Bytes bytes = WriteShader(*shader);
    // Name, the empty parsed form (28 bytes), five empty arrays, no
    // dependencies, the baked flag as 1 with its padding.
    ASSERT_EQ(60u, bytes.size());
    // The name's length takes 4 bytes and the parsed form 28, so the five array counts stand at
    // 32, 36, 40, 44 and 48. The dependency count follows at 52 and the flag at 56, which ends the
    // data at 60.
    for (size_t at = 32; at < 52; at += 4)
        EXPECT_EQ(0u, ReadU32(bytes, at)) << at;
    EXPECT_EQ(0u, ReadU32(bytes, 52));
    // Read as one word, the flag byte 1 and its three zero padding bytes give 1, although the
    // shader was marked as not baked before the write.
    EXPECT_EQ(1u, ReadU32(bytes, 56));
}

TEST(ShaderStoredForm, EveryReaderGetsTheNamesBackAndTheBakedFlag)
{
    Scoped<Shader> shader;
    FillParsedForm(*shader->GetParsedForm());
    const Bytes bytes = WriteShader(*shader);
    const TypeTree tree = ShaderTypeTree(*shader);

    // The shared name is stored once; the table is renumbered from 0.
    const SerializedPass& written = shader->GetParsedForm()->m_SubShaders[0].m_Passes[0];
    // Writing renumbers the table in the shader itself, not just in the bytes. _MainTex, _Color
    // and KW_B make three entries, and the stale one is gone.
    ASSERT_EQ(3u, written.m_NameIndices.size());
    EXPECT_EQ(0, written.m_NameIndices.at("_MainTex"));
    EXPECT_EQ(1, written.m_NameIndices.at("_Color"));
    EXPECT_EQ(2, written.m_NameIndices.at("KW_B"));
    const SerializedSubProgram& writtenSub = written.m_Programs[1].m_SubPrograms[0];
    EXPECT_EQ(writtenSub.m_VectorParams[0].m_NameIndex, writtenSub.m_TextureParams[0].m_NameIndex);

    // The same data with the bytes of each value reversed, as a machine of the other byte order
    // would store it. The tree says where values begin and how wide they are, and the walk has to
    // end exactly at the last byte.
    Bytes swapped = bytes;
    ASSERT_EQ(bytes.size(), SwapStoredValues(tree.Root(), swapped, 0));

    // 0 reads the bytes directly, 1 reads the swapped ones, and 2 goes through the type tree,
    // matching the stored layout to the current one.
    for (int reader = 0; reader < 3; ++reader)
    {
        SCOPED_TRACE(reader);
        Scoped<Shader> back;
        const uint8_t kept[] = {1, 2, 3};
        back->GetProgramBlobForWrite().assign(kept, kept + 3);
        if (reader == 0)
            ReadObjectBytes<BinaryReadTransfer>(bytes, *back);
        else if (reader == 1)
            ReadObjectBytes<SwappedBinaryReadTransfer>(swapped, *back);
        else
            ConvertObjectBytes(bytes, tree, *back);
        EXPECT_TRUE(back->IsBaked());
        EXPECT_STREQ("Test/Stored", back->GetName());
        // No platform data: the blob is left as it was.
        EXPECT_EQ(3u, back->GetProgramBlob().size());
        const SerializedSubProgram& sub = back->GetParsedForm()->m_SubShaders.at(0).m_Passes.at(0).m_Programs[1].m_SubPrograms.at(0);
        EXPECT_EQ("_MainTex", sub.m_VectorParams.at(0).name);
        EXPECT_EQ("_Color", sub.m_VectorParams.at(1).name);
        EXPECT_EQ("_MainTex", sub.m_TextureParams.at(0).name);
        EXPECT_EQ(-1, sub.m_TextureParams.at(0).m_SamplerIndex);
        // The keyword is stored by name and turned back into the registry's number on reading, so
        // it is compared through the registry.
        EXPECT_TRUE(sub.m_Keywords.IsEnabled(ShaderKeywordRegistry::GetOrCreate("KW_B")));
        EXPECT_EQ(4, sub.m_GpuProgramType);
    }
}

TEST(ShaderStoredForm, SubProgramPaddingFollowsTheChannelsAndTheTierStaysSigned)
{
    SerializedSubProgram sub;
    for (int32_t source : {0, 1, 2})
        sub.m_Channels.m_Channels.push_back(ShaderBindChannel{source, source});
    sub.m_KeywordIndices = {7};
    sub.m_ShaderHardwareTier = -1;
    sub.m_GpuProgramType = 4;
    const Bytes bytes = WriteValue(sub);
    // Blob index, count 3, 6 channel bytes and 2 of padding, source map,
    // one keyword index (4 + 2 bytes), tier and type with nothing after
    // them, then seven empty lists.
    ASSERT_EQ(56u, bytes.size());
    // The blob index and the count take bytes 0 to 7 and the channels 8 to 13, so 14 and 15 are
    // padding. The source map is at 16, the keyword count at 20, its index at 24, the tier at 26
    // and the type at 27; seven counts of 4 bytes from 28 end at 56.
    EXPECT_EQ(0, bytes[14]);
    EXPECT_EQ(0, bytes[15]);
    EXPECT_EQ(1u, ReadU32(bytes, 20));
    // -1 in one signed byte is 0xFF; read back as unsigned it would become 255.
    EXPECT_EQ(0xFF, bytes[26]);
    EXPECT_EQ(4, bytes[27]);

    SerializedSubProgram back;
    ReadValueWith<BinaryReadTransfer>(bytes, back);
    EXPECT_EQ(-1, back.m_ShaderHardwareTier);
    EXPECT_EQ(3u, back.m_Channels.m_Channels.size());
}

// The state of version 1: one blend state for the whole pass, after the
// separate-blend flag.
struct StateVersion1
{
    std::string m_Name = "old";
    SerializedShaderRTBlendState rtBlend[8];
    bool rtSeparateBlend = true;
    // The pass-wide values differ from the defaults of the targets, so the test can see where each
    // of them ends up.
    SerializedShaderFloatValue srcBlend{5.0f}, destBlend{10.0f}, srcBlendAlpha{1.0f}, destBlendAlpha{0.0f}, blendOp{0.0f},
        blendOpAlpha{0.0f}, colMask{7.0f};

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes into the type tree, which is how a reader of the current type can tell
        // this older layout apart.
        transfer.SetVersion(1);
        transfer.Transfer(m_Name, "m_Name");
        // Static, so the name pointers stay valid after Transfer returns.
        static const char* const kTargets[8] = {"rtBlend0", "rtBlend1", "rtBlend2", "rtBlend3", "rtBlend4", "rtBlend5", "rtBlend6", "rtBlend7"};
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(rtBlend[i], kTargets[i]);
        transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
        // The flag is a single byte, so padding is needed to bring the floats after it back to a
        // 4-byte boundary.
        transfer.Align();
        transfer.Transfer(srcBlend, "srcBlend");
        transfer.Transfer(destBlend, "destBlend");
        transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
        transfer.Transfer(destBlendAlpha, "destBlendAlpha");
        transfer.Transfer(blendOp, "blendOp");
        transfer.Transfer(blendOpAlpha, "blendOpAlpha");
        transfer.Transfer(colMask, "colMask");
    }
};

TEST(ShaderStoredForm, AVersion1StateConvertsIntoRenderTargetZero)
{
    StateVersion1 old;
    // A value on another target, to show that the conversion overwrites target 0 only.
    old.rtBlend[1].srcBlend.val = 3.0f;
    const Bytes bytes = WriteValue(old);
    const TypeTree tree = BuildTypeTree(old, "SerializedShaderState");
    SerializedShaderState state;
    ConvertValue(bytes, tree, state, "SerializedShaderState");
    EXPECT_EQ("old", state.m_Name);
    // The old state stored this flag as true; the conversion clears it and moves the pass-wide 5,
    // 10 and 7 into target 0.
    EXPECT_FALSE(state.rtSeparateBlend);
    EXPECT_EQ(5.0f, state.rtBlend[0].srcBlend.val);
    EXPECT_EQ(10.0f, state.rtBlend[0].destBlend.val);
    EXPECT_EQ(7.0f, state.rtBlend[0].colMask.val);
    // The other targets are read as stored.
    EXPECT_EQ(3.0f, state.rtBlend[1].srcBlend.val);
    // Nothing was set for target 2, so it still has the default colour mask of 15.
    EXPECT_EQ(15.0f, state.rtBlend[2].colMask.val);
}

TEST(ShaderPlatforms, TheDevicePlatformIsChosenOrTheFirstWithAMessage)
{
    {
        ScopedTestDevice device(kGfxRendererOpenGLES3x);
        // The result is a position in the list, not a platform number: this device wants platform
        // 9, which stands at index 1.
        EXPECT_EQ(1u, FindShaderCompilerPlatformIndex({14, 9, 5}));
    }
    {
        ScopedTestDevice device(kGfxRendererOpenGLES20);
        LogCapture log;
        EXPECT_EQ(0u, FindShaderCompilerPlatformIndex({14}));
        // This device wants platform 5, which the list lacks, so the first entry is taken and the
        // message names the missing one.
        EXPECT_TRUE(log.Contains("Desired shader compiler platform 5 is not available in shader blob"));
    }
    {
        ScopedTestDevice device(kGfxRendererNull);
        LogCapture log;
        EXPECT_EQ(0u, FindShaderCompilerPlatformIndex({14, 9}));
        // The null device takes the first entry as well, but without a message.
        EXPECT_TRUE(log.Messages().empty());
    }
}

// ---- Records ------------------------------------------------------------------------------

std::vector<uint8_t> Record(const SubProgramRecordDesc& desc)
{
    std::vector<uint8_t> out;
    WriteSubProgramRecord(desc, out);
    return out;
}

TEST(ProgramBlobRecord, TheSmallestRecordParsesAndOneWordLessDoesNot)
{
    SubProgramRecordDesc desc;
    desc.gpuProgramType = 4;
    const std::vector<uint8_t> bytes = Record(desc);
    ASSERT_EQ(48u, bytes.size());
    SerializedSubProgram* sub = ParseSubProgramRecord(bytes.data(), bytes.data() + bytes.size());
    ASSERT_NE(nullptr, sub);
    EXPECT_EQ(4, sub->m_GpuProgramType);
    EXPECT_TRUE(sub->m_Code.empty());
    EXPECT_TRUE(sub->m_Keywords.IsEmpty());
    // The record holds no blob index, so the parsed sub-program has all bits set here instead of a
    // usable position.
    EXPECT_EQ(0xFFFFFFFFu, sub->m_BlobIndex);
    EXPECT_EQ(3, sub->m_ShaderHardwareTier);
    // The parser hands over ownership; the caller deletes the result with the shader memory label.
    NORVA_DELETE(sub, kMemShader);
    // 44 of the 48 bytes are given. Nothing half-filled comes back, only null.
    EXPECT_EQ(nullptr, ParseSubProgramRecord(bytes.data(), bytes.data() + 44));

    // The program type is in the second word, after the version, so 8 bytes are enough to read it
    // and 7 give 0.
    EXPECT_EQ(4u, GetSubProgramRecordGpuProgramType(bytes.data(), bytes.data() + 8));
    EXPECT_EQ(0u, GetSubProgramRecordGpuProgramType(bytes.data(), bytes.data() + 7));
    std::vector<uint8_t> older = bytes;
    // The version is the first word of the record. One step back is enough for both functions to
    // refuse it, the quick look at the type as well as the full parse.
    const uint32_t previous = kSubProgramRecordVersion - 1;
    std::memcpy(older.data(), &previous, 4);
    EXPECT_EQ(0u, GetSubProgramRecordGpuProgramType(older.data(), older.data() + older.size()));
    EXPECT_EQ(nullptr, ParseSubProgramRecord(older.data(), older.data() + older.size()));
}

TEST(ProgramBlobRecord, GroupsBindingsAndChannelsFillTheSubProgram)
{
    SubProgramRecordDesc desc;
    desc.gpuProgramType = 4;
    desc.keywords = {"KW_FIVE"};
    desc.program = "abcdef";
    // Pairs of source and target. Sources 0 and 2 share target 5, so one channel remains, with the
    // later source 2. Source 3 has no target and makes no channel, yet counts as used: bits 0, 2
    // and 3 give the source map 1 + 4 + 8 = 0x0D.
    desc.channels = {{0, 5}, {2, 5}, {3, 0xFFFFFFFFu}};
    SubProgramRecordGroup loose;
    for (uint32_t i = 0; i < 3; ++i)
        loose.parameters.push_back(SubProgramRecordParameter{"v" + std::to_string(i), 0, 1, 4, 0, 0, i * 16});
    // The named group becomes a constant buffer of 64 bytes, the size of one 4 by 4 matrix of
    // floats. The group without a name puts its three vectors into the sub-program's own list.
    SubProgramRecordGroup buffer{"Named", 64, {SubProgramRecordParameter{"m", 0, 4, 4, 1, 0, 0}}};
    desc.groups = {loose, buffer};
    // The low byte of the last word is the texture dimension and the rest a signed sampler index:
    // 0xFFFFFF02 gives 2 and -1, and 0x00000302 gives 2 and 3. The entry of kind 7 is passed over,
    // so two textures remain.
    desc.bindings = {{"_A", 0, 1, 0xFFFFFF02u}, {"_X", 7, 0, 0}, {"_B", 0, 2, 0x00000302u}};
    const std::vector<uint8_t> bytes = Record(desc);
    SerializedSubProgram* sub = ParseSubProgramRecord(bytes.data(), bytes.data() + bytes.size());
    ASSERT_NE(nullptr, sub);
    EXPECT_EQ(std::vector<uint8_t>({'a', 'b', 'c', 'd', 'e', 'f'}), sub->m_Code);
    EXPECT_EQ(3u, sub->m_VectorParams.size());
    ASSERT_EQ(1u, sub->m_ConstantBuffers.size());
    EXPECT_EQ(64, sub->m_ConstantBuffers[0].m_Size);
    EXPECT_EQ(1u, sub->m_ConstantBuffers[0].m_MatrixParams.size());
    ASSERT_EQ(1u, sub->m_Channels.m_Channels.size());
    EXPECT_EQ(2, sub->m_Channels.m_Channels[0].source);
    EXPECT_EQ(0x0Du, sub->m_Channels.m_SourceMap);
    ASSERT_EQ(2u, sub->m_TextureParams.size());
    EXPECT_EQ(-1, sub->m_TextureParams[0].m_SamplerIndex);
    EXPECT_EQ(2, sub->m_TextureParams[0].m_Dim);
    EXPECT_EQ(3, sub->m_TextureParams[1].m_SamplerIndex);
    NORVA_DELETE(sub, kMemShader);

    // Two keywords announced, one present.
    SubProgramRecordDesc two;
    two.keywords = {"ONLY"};
    std::vector<uint8_t> cut = Record(two);
    const uint32_t count = 2;
    // The keyword count stands at offset 24. Raised to 2, it makes the parser take what follows
    // the single name for a second one, and the record is refused.
    std::memcpy(cut.data() + 24, &count, 4);
    EXPECT_EQ(nullptr, ParseSubProgramRecord(cut.data(), cut.data() + cut.size()));
}

// A record of the smallest form whose group or binding list announces count
// entries with empty names, every entry present.
std::vector<uint8_t> RecordWithEmptyEntries(bool bindings, uint32_t count)
{
    const std::vector<uint8_t> smallest = Record(SubProgramRecordDesc{});
    // The smallest record ends with a group count and a binding count, both 0. These 8 bytes are
    // cut off and written anew below.
    std::vector<uint8_t> out(smallest.begin(), smallest.end() - 8);
    auto word = [&out](uint32_t value) {
        const size_t at = out.size();
        out.resize(at + 4);
        std::memcpy(out.data() + at, &value, 4);
    };
    if (bindings)
    {
        word(0);
        word(count);
        // A binding with an empty name is 16 zero bytes: the name's length and three more words.
        out.resize(out.size() + size_t(count) * 16, 0);
    }
    else
    {
        // One group with an empty name and size 0, whose parameter count is the number under test.
        word(1);
        word(0);
        word(0);
        word(count);
        // A parameter with an empty name is 28 zero bytes, the name's length and six more words.
        // The word after the loop-free block of entries is the binding count, 0.
        out.resize(out.size() + size_t(count) * 28, 0);
        word(0);
    }
    return out;
}

TEST(ProgramBlobRecord, KeywordNamesAndEntryCountsAreCheckedAsThePackerMakesThem)
{
    auto parses = [](const std::vector<uint8_t>& bytes) {
        SerializedSubProgram* sub = ParseSubProgramRecord(bytes.data(), bytes.data() + bytes.size());
        const bool parsed = sub != nullptr;
        if (sub != nullptr)
            NORVA_DELETE(sub, kMemShader);
        return parsed;
    };
    auto withKeywords = [](std::vector<std::string> keywords) {
        SubProgramRecordDesc desc;
        desc.keywords = std::move(keywords);
        return Record(desc);
    };
    std::vector<std::string> junk, many;
    for (int i = 0; i < 300; ++i)
    {
        // Spaces make these names invalid, while the names in the other list are all valid and
        // fail only by being 300 of them.
        junk.push_back(std::string("junk keyword ") + char('!' + i % 90) + std::to_string(i));
        many.push_back("RECORD_CAP_KEYWORD_" + std::to_string(i));
    }
    // Taken before the refused records, because registered keywords stay in the registry beyond
    // the record that brought them.
    const int32_t before = ShaderKeywordRegistry::GetKeywordCount();
    EXPECT_FALSE(parses(withKeywords(junk)));
    EXPECT_FALSE(parses(withKeywords(many)));
    // The first name is valid and the second is one character too long. Since the count must not
    // change, names may be registered only after the whole list has passed.
    EXPECT_FALSE(parses(withKeywords({"GOOD_NAME", std::string(65, 'A')})));
    EXPECT_FALSE(parses(withKeywords({"GOOD_NAME", "semi;colon"})));
    EXPECT_FALSE(parses(withKeywords({""})));
    EXPECT_EQ(before, ShaderKeywordRegistry::GetKeywordCount()) << "refused records leave no name behind";
    // 64 characters is the longest name accepted; lower-case letters, digits and underscores are
    // allowed too.
    EXPECT_TRUE(parses(withKeywords({std::string(64, 'A'), "lower_1"})));
    EXPECT_FALSE(IsShaderKeywordName("A-B"));
    EXPECT_TRUE(IsShaderKeywordName("_9z"));

    // All entries are really there, about 28 MB for parameters and 16 MB for bindings, so a check
    // against the remaining bytes would pass. It is the count itself that is refused.
    EXPECT_FALSE(parses(RecordWithEmptyEntries(false, 1000000)));
    EXPECT_FALSE(parses(RecordWithEmptyEntries(true, 1000000)));
    EXPECT_TRUE(parses(RecordWithEmptyEntries(false, 100)));
    EXPECT_TRUE(parses(RecordWithEmptyEntries(true, 100)));
}

TEST(ProgramBlobRecord, EntriesOutsideTheBlobAreNotFound)
{
    const std::vector<uint8_t> blob = WriteProgramBlob({std::vector<uint8_t>(12, 0)});
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    ASSERT_TRUE(GetProgramBlobRecord(blob.data(), blob.size(), 0, begin, end));
    EXPECT_EQ(12, end - begin);
    // The blob has one record, so index 1 is the first one past the end.
    EXPECT_FALSE(GetProgramBlobRecord(blob.data(), blob.size(), 1, begin, end));
    // With the last byte missing the record would reach past the data, so even the existing index
    // is not found.
    EXPECT_FALSE(GetProgramBlobRecord(blob.data(), blob.size() - 1, 0, begin, end));
    std::vector<uint8_t> huge = blob;
    // Multiplied by an entry size of 4 or 8 bytes this count wraps to 0 in 32 bits, which a
    // careless size check would accept. It has to read as no records at all.
    const uint32_t count = 0x40000000u;
    std::memcpy(huge.data(), &count, 4);
    EXPECT_EQ(0u, GetProgramBlobRecordCount(huge.data(), huge.size()));
}

TEST(ProgramBlobRecord, DecompressedSizesAreBoundedByTheCompressedBytes)
{
    const std::vector<uint8_t> blob = WriteProgramBlob({std::vector<uint8_t>(100, 7)});
    ICompressor* compressor = CreateCompressor(kCompressionLz4, kMemTempAlloc);
    std::vector<uint8_t> compressed(compressor->GetMaxCompressedSize(uint32_t(blob.size())));
    // Goes in as the room available and comes out as the number of bytes written, to which the
    // buffer is then cut.
    uint32_t size = uint32_t(compressed.size());
    ASSERT_TRUE(compressor->Compress(blob.data(), uint32_t(blob.size()), compressed.data(), &size, 1));
    DestroyCompressor(compressor, kMemTempAlloc);
    compressed.resize(size);
    // LZ4 and LZ4HC share one block format, so the HC decompressor can read what the plain
    // compressor wrote.
    IDecompressor* decompressor = CreateDecompressor(kCompressionLz4HC, kMemTempAlloc);

    dynamic_array<uint8_t> out(kMemTempAlloc);
    DecompressPlatformBlob(*decompressor, compressed, out, uint32_t(blob.size()), size, 0);
    EXPECT_EQ(blob, std::vector<uint8_t>(out.begin(), out.end()));
    // A size the bytes cannot stand for is not allocated; the blob stays.
    DecompressPlatformBlob(*decompressor, compressed, out, 0xF0000000u, size, 0);
    EXPECT_EQ(blob.size(), out.size());
    // A range past the data is not read.
    DecompressPlatformBlob(*decompressor, compressed, out, 10, size, 1);
    // Offset 1 plus the full size ends one byte past the data. The range is refused before any
    // decoding, so the earlier contents of out are still there.
    EXPECT_EQ(blob.size(), out.size());
    // Data that does not decode to the size it claims leaves no bytes behind.
    DecompressPlatformBlob(*decompressor, compressed, out, uint32_t(blob.size()) + 4, size, 0);
    // Unlike the two refusals above, this one comes after decoding has begun, when out no longer
    // holds the earlier blob, so it is emptied.
    EXPECT_TRUE(out.empty());
    DestroyDecompressor(decompressor, kMemTempAlloc);
}

// ---- Building -------------------------------------------------------------------------------

TEST(ShaderBuild, ABlobIndexPastTheRecordsIsReported)
{
    ScopedTestDevice device;
    Scoped<Shader> shader;
    shader->SetName("Test/MissingRecord");
    // A valid blob with no records, so index 0 is already past the end.
    const std::vector<uint8_t> blob = WriteProgramBlob({});
    shader->GetProgramBlobForWrite().assign(blob.data(), blob.data() + blob.size());
    SerializedSubProgram sub;
    sub.m_BlobIndex = 0;
    LogCapture log;
    Lumicode::SubProgram* built = BuildSubProgram(sub, nullptr, shader.get());
    EXPECT_TRUE(log.Contains("Failed to find expected binary shader data in 'Test/MissingRecord'."));
    Lumicode::DestroySubProgramThroughDevice(built);
}

TEST(ShaderBuild, StoredConstantBufferSizesAreCheckedBeforeTheyAreRounded)
{
    ScopedTestDevice device(kGfxRendererNull);
    SerializedSubProgram sub;
    sub.m_GpuProgramType = 4;
    sub.m_ShaderHardwareTier = 3;
    // The next multiple of 16 above this size is 2147483648, one more than an int can hold, so
    // rounding first would overflow.
    sub.AddConstantBuffer("HugeBlock", 0x7FFFFFF5);
    // Rounded up to a multiple of 16, -8 becomes 0 and would look valid, so the sign has to be
    // checked first.
    sub.AddConstantBuffer("NegativeBlock", -8);
    sub.AddConstantBuffer("FineBlock", 30);
    LogCapture log;
    Lumicode::SubProgram* built = BuildSubProgram(sub, nullptr, nullptr);
    ASSERT_NE(nullptr, built);
    const std::vector<GpuProgramParameters::ConstantBuffer>& buffers = built->GetParameters().GetConstantBuffers();
    ASSERT_EQ(1u, buffers.size());
    // Only FineBlock is left, its 30 bytes rounded up to 32; the two refused buffers are left out
    // without failing the whole sub-program.
    EXPECT_EQ(32, buffers[0].m_Size);
    EXPECT_TRUE(log.Contains("constant buffer size 'HugeBlock' of 2147483637 is outside 0 to 65535"));
    EXPECT_TRUE(log.Contains("constant buffer size 'NegativeBlock' of -8"));
    Lumicode::DestroySubProgramThroughDevice(built);
}

TEST(ShaderBuild, AShaderWithNoUsableSubShaderFallsBackAndKeepsItsName)
{
    ScopedTestDevice device;
    Scoped<Shader> shader;
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = "Test/Unsupported";
    SerializedSubShader subShader;
    SerializedPass pass;
    // Bits 1 and 2 announce programs in m_Programs[1] and m_Programs[2], and both get the kind
    // that cannot be created, so the pass has nothing to run.
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    SerializedSubProgram never;
    never.m_GpuProgramType = 9; // a kind this build never creates
    pass.m_Programs[1].m_SubPrograms.push_back(never);
    pass.m_Programs[2].m_SubPrograms.push_back(never);
    subShader.m_Passes.push_back(pass);
    parsed.m_SubShaders.push_back(subShader);

    ConsoleText console;
    shader->AwakeAfterLoad(0);
    EXPECT_TRUE(console.Contains("ERROR: Shader Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)"));
    EXPECT_TRUE(console.Contains("WARNING: Shader Unsupported: 'Test/Unsupported' - Setting to default shader.\n"));
    // The name was only in the parsed form, which is gone after the build, so it has to be carried
    // over when the shader moves to the default.
    EXPECT_STREQ("Test/Unsupported", shader->GetName());
    EXPECT_TRUE(shader->IsOnDefaultRuntimeShader());
    EXPECT_EQ(nullptr, shader->GetParsedForm());
}

TEST(ShaderBuild, AResetScheduledTwiceResetsOnceAndDestroyedShadersAreSkipped)
{
    ScopedTestDevice device;
    lumicode_test::ScopedCaps caps;
    // Program kind 4 is the one kind the device lists here. The checks after the build make sure
    // that the shader really became usable, since otherwise the reset would have nothing to undo.
    caps->glslProgramKindCount = 1;
    caps->glslProgramKinds[0] = 4;
    Scoped<Shader> shader;
    FillUsableParsedForm(*shader->GetParsedForm(), "Test/Usable");
    shader->AwakeAfterLoad(0);
    ASSERT_NE(nullptr, shader->GetRuntimeShader());
    ASSERT_FALSE(shader->IsOnDefaultRuntimeShader());

    // Not held by Scoped, because the test destroys it while it still waits on both lists.
    Shader* gone = Produce<Shader>();
    Shader::ScheduleReset(shader.get());
    Shader::ScheduleReset(shader.get());
    Shader::ScheduleReset(gone);
    Shader::ScheduleRecheck(gone);
    DestroyObjectChecked(gone);
    // The destroyed shader is met on the reset list and on the recheck list and has to be skipped
    // on both.
    Shader::ProcessPendingUpdates();
    EXPECT_TRUE(shader->IsOnDefaultRuntimeShader());
    EXPECT_STREQ("Test/Usable", shader->GetName());
    // Both lists are empty again.
    Shader::ProcessPendingUpdates();
}

TEST(ShaderBuild, AChainOfFallbacksIsFollowedToABoundedDepth)
{
    ScopedTestDevice device;
    // More than twice the allowed depth, so the limit is reached long before the chain ends by
    // itself.
    constexpr int kCount = 40;
    std::vector<Shader*> chain;
    for (int i = 0; i < kCount; ++i)
        chain.push_back(Produce<Shader>());
    // Shader i falls back to shader i + 1, found among its dependencies.
    for (int i = 0; i < kCount; ++i)
    {
        chain[i]->GetParsedForm()->m_Name = "Chain" + std::to_string(i);
        if (i + 1 < kCount)
        {
            chain[i]->GetParsedForm()->m_FallbackName = "Chain" + std::to_string(i + 1);
            // The fallback is given by name but looked for among the dependencies, so each shader
            // needs both.
            chain[i]->GetDependencies().push_back(PPtr<Shader>(chain[i + 1]));
        }
        chain[i]->SetBaked(true);
        chain[i]->AwakeAfterLoadThreaded();
        chain[i]->SetName(("Chain" + std::to_string(i)).c_str());
    }
    {
        LogCapture log;
        ConsoleText console;
        // Only the first shader is asked to build; the others are built as far as its fallbacks
        // are followed.
        chain[0]->AwakeAfterLoad(0);
        // Sixteen references lead from Chain0 to Chain16, and the seventeenth, to Chain17, is the
        // one refused.
        EXPECT_TRUE(log.Contains("Shader 'Chain17' is referenced through more than 16 shaders; the reference is not followed"));
    }
    EXPECT_FALSE(chain[0]->NeedsBuild());
    // Past the limit, so it was never reached and still waits for its build. Without the limit a
    // long chain, or one that loops, would recurse without a bound.
    EXPECT_TRUE(chain[20]->NeedsBuild());
    for (Shader* shader : chain)
        DestroyObjectChecked(shader);
}

TEST(ShaderBuild, PassStateAndTagsAreConvertedAsTheyAreBuilt)
{
    ScopedTestDevice device;
    lumicode_test::ScopedCaps caps;
    caps->glslProgramKindCount = 1;
    caps->glslProgramKinds[0] = 4;
    Scoped<Shader> shader;
    SerializedShader& parsed = *shader->GetParsedForm();
    FillUsableParsedForm(parsed, "Test/Passes");
    // Both copies are taken before either is changed, so the lit pass does not inherit the tag and
    // bias of the shadow caster.
    SerializedPass caster = parsed.m_SubShaders[0].m_Passes[0];
    SerializedPass lit = caster;
    // A shadow caster named in lower case, with the authoring bias of 1 and 1.
    caster.m_State.m_Tags.tags.Set(Lumicode::kTagLightMode, Lumicode::GetShaderTagID("shadowcaster"));
    caster.m_State.offsetFactor = SerializedShaderFloatValue(1.0f);
    caster.m_State.offsetUnits = SerializedShaderFloatValue(1.0f);
    lit.m_State.lighting = true;
    // The culling mode is tied to the material property _Cull by its identifier, which has to
    // survive the build.
    lit.m_State.culling.name = MakeFastPropertyName("_Cull").index;
    parsed.m_SubShaders[0].m_Passes.push_back(caster);
    parsed.m_SubShaders[0].m_Passes.push_back(lit);
    shader->AwakeAfterLoad(0);
    ASSERT_FALSE(shader->IsOnDefaultRuntimeShader());
    const Lumicode::SubShader& subShader = *shader->GetRuntimeShader()->GetSubShader(0);
    ASSERT_EQ(3, subShader.GetPassCount());
    // The added caster comes second, after the original pass, and is found although its tag value
    // is written in lower case.
    EXPECT_EQ(subShader.GetPass(1), shader->GetShadowCasterPass());
    EXPECT_EQ(1u, shader->GetShadowCasterPassIndex());
    // The bias of 1 and 1 is turned into 0 and 0 for a shadow caster pass.
    EXPECT_EQ(0.0f, subShader.GetPass(1)->m_State.offsetFactor.value);
    EXPECT_EQ(0.0f, subShader.GetPass(1)->m_State.offsetUnits.value);
    // This pass has lighting on and no light mode of its own, so the build gives it the tag value
    // "Vertex".
    EXPECT_EQ("Vertex", Lumicode::GetShaderTagName(subShader.GetPass(2)->m_Tags.Find(Lumicode::kTagLightMode)));
    EXPECT_EQ(MakeFastPropertyName("_Cull").index, subShader.GetPass(2)->m_State.culling.name);
}

// ---- Finding by name ------------------------------------------------------------------------

TEST(ScriptMapper, OldNamesMapToCurrentOnesCaseSensitively)
{
    Scoped<ScriptMapper> mapper;
    Scoped<Shader> diffuse;
    diffuse->SetName("Legacy Shaders/Diffuse");
    mapper->GetShaders().m_ObjectToName[PPtr<Shader>(diffuse.get())] = "Legacy Shaders/Diffuse";
    // Lookups go through an index, so it has to be rebuilt after the map is changed directly.
    mapper->GetShaders().RebuildIndex();
    EXPECT_EQ(diffuse.get(), mapper->FindShader("Diffuse"));
    // A leading space in the wanted name does not get in the way of the match.
    EXPECT_EQ(diffuse.get(), mapper->FindShader(" Diffuse"));
    EXPECT_EQ(nullptr, mapper->FindShader("diffuse"));

    // A shader that really has the old name wins.
    Scoped<Shader> old;
    mapper->GetShaders().m_ObjectToName[PPtr<Shader>(old.get())] = "Diffuse";
    mapper->GetShaders().RebuildIndex();
    // The mapping from old names is a fallback, used only when no shader has the exact name.
    EXPECT_EQ(old.get(), mapper->FindShader("Diffuse"));
}

TEST(ScriptMapper, TheLaterOfTwoShadersOfOneNameWinsUnlessFullyHidden)
{
    Scoped<ScriptMapper> mapper;
    Scoped<Shader> first, second;
    mapper->GetShaders().m_ObjectToName[PPtr<Shader>(first.get())] = "Same";
    mapper->GetShaders().m_ObjectToName[PPtr<Shader>(second.get())] = "Same";
    mapper->GetShaders().RebuildIndex();
    // Entries of one name follow the instance IDs.
    Shader* lower = first->GetInstanceID() < second->GetInstanceID() ? first.get() : second.get();
    Shader* higher = lower == first.get() ? second.get() : first.get();
    EXPECT_EQ(higher, mapper->FindShader("Same"));
    higher->SetHideFlags(61);
    // The index was not rebuilt after the flags changed, so they are looked at during the search,
    // which then moves on to the other entry of that name.
    EXPECT_EQ(lower, mapper->FindShader("Same"));
}

class SwapIDs : public GenerateIDFunctor
{
public:
    SwapIDs(InstanceID from, InstanceID to) : m_From(from), m_To(to) {}
    InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
    {
        // Each offered reference counts, whether or not it is the one that gets replaced.
        ++visits;
        return id == m_From ? m_To : id;
    }
    int visits = 0;

private:
    InstanceID m_From, m_To;
};

TEST(ScriptMapper, RemappingReplacesTheShaderReferencesOfTheMap)
{
    Scoped<ScriptMapper> mapper;
    Scoped<Shader> before, after;
    mapper->GetShaders().m_ObjectToName[PPtr<Shader>(before.get())] = "Mapped";
    mapper->GetShaders().RebuildIndex();
    SwapIDs functor(before->GetInstanceID(), after->GetInstanceID());
    // The second argument true makes the walk store the replaced IDs.
    PointerRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    mapper->TransferRemap(transfer);
    EXPECT_EQ(1, functor.visits);
    // The test does not rebuild the index here, so the remap has to leave it matching the new
    // reference.
    EXPECT_EQ(after.get(), mapper->FindShader("Mapped"));

    // For the unused-asset walk the map is not a reference unless its shaders are preloaded.
    PointerRemapTransfer unloading(kUnloadUnusedAssets, false);
    unloading.SetGenerateIDFunctor(&functor);
    mapper->TransferRemap(unloading);
    // Still 1 from the walk before, so this walk offered nothing. The map would otherwise keep
    // each shader it lists from being unloaded.
    EXPECT_EQ(1, functor.visits);
}
} // namespace
