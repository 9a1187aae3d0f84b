/*
 * Turns declared shader parameters into a packed buffer of 32-bit words and checks the result. A
 * test declares parameters, calls MakeReady once after the last declaration, then prepares values
 * from fake property sheets while ScopedFakeSheetHooks is alive. The buffer holds loose values
 * first, then a section for each constant buffer, then texture records, then buffer records.
 * ApplyTextureRecords reads the texture section back, and SetShaders writes one such run of
 * sections per present stage into a shared buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Copies through memcpy, so the byte array needs no particular alignment. The division drops
// trailing bytes that do not fill a word: 10 bytes would give 2 words.
std::vector<uint32_t> Words(const dynamic_array<uint8_t>& bytes)
{
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// Gives the raw bit pattern, because the buffer stores floats unconverted. 1.0f becomes
// 0x3F800000, where a cast would give 1.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

class GpuProgramParametersTest : public ::testing::Test
{
protected:
    // Runs before each fixture test, so that names such as _ProjectionParams and _Time are known
    // as builtin when parameters are added.
    void SetUp() override { InitBuiltinShaderParamNames(); }
};
} // namespace

TEST_F(GpuProgramParametersTest, ValueBufferGolden)
{
    GpuProgramParameters params;
    // B is declared before A on purpose: A still comes out first, because MakeReady puts the
    // single float ahead of the vector.
    params.AddVectorParam("B", 16, 3, 0, 4, -1, nullptr);
    params.AddVectorParam("A", 0, 0, 0, 1, -1, nullptr);
    params.MakeReady();
    EXPECT_EQ(1u, params.GetFloatCount());
    EXPECT_EQ(1u, params.GetVectorCount());

    FakeShaderPropertySheet local;
    local.SetFloats(GetShaderPropertyID("A"), {2.5f});
    // Eight floats make two vectors for an array declared with three, so the third has to be
    // padded.
    local.SetVectors(GetShaderPropertyID("B"), {1, 2, 3, 4, 5, 6, 7, 8});
    ScopedFakeSheetHooks hooks;
    dynamic_array<uint8_t> out;
    // Starts as the opposite of the expected result, which proves that PrepareValues also writes
    // false and does not only set true.
    bool usedDefault = true;
    params.PrepareValues(AsSheet(local), nullptr, out, 0, nullptr, &usedDefault);

    // Each value starts with a header word: element count in the high half, position in the sorted
    // list in the low half. B therefore has 1 there, not its declared index 16. An array size of 0
    // counts as one element, so A gets count 1. B's four trailing zeros are the missing third
    // vector, and 0x0000FFFF ends the values.
    const std::vector<uint32_t> expected = {
        (1u << 16) | 0, Bits(2.5f),
        (3u << 16) | 1, Bits(1), Bits(2), Bits(3), Bits(4), Bits(5), Bits(6), Bits(7), Bits(8), 0, 0, 0, 0,
        0x0000FFFFu,
        0,           // no textures
        0xFFFFFFFFu, // no buffers
    };
    EXPECT_EQ(expected, Words(out));
    EXPECT_FALSE(usedDefault);
    // The reserve size is an upper bound, not the exact output size, hence the less-or-equal.
    EXPECT_LE(out.size(), params.GetValueBufferReserveSize());
}

TEST_F(GpuProgramParametersTest, TexturesBuffersAndBuiltinValues)
{
    ScopedMockMainDevice device;
    // Slot 38 is where _ProjectionParams is read from. No sheet sets that name, so the value can
    // only come from the device.
    device->GetBuiltinVectors()[38] = Vector4f(-1, 2, 3, 4);
    GpuProgramParameters params;
    params.AddVectorParam("_ProjectionParams", 0, 0, 0, 4, -1, nullptr);
    params.AddTextureParam("_MainTex", 3, 1, kTexDim2D, nullptr);
    params.AddTextureParam("_Missing", 4, -1, kTexDimCube, nullptr);
    params.AddBufferParam("_Data", 0, nullptr);
    params.MakeReady();

    FakeShaderPropertySheet local, global;
    local.SetTexture(GetShaderPropertyID("_MainTex"), ShaderTextureValue{TextureID(0), kTexDim2D, kTexDim2D, 0, -1});
    global.SetBuffer(GetShaderPropertyID("_Data"), 77);
    ScopedFakeSheetHooks hooks(&global);
    dynamic_array<uint8_t> out;
    GpuProgramPatchRecorder patches;
    bool usedDefault = false;
    // 1000 is the offset at which this output will sit in a larger buffer. It shifts the recorded
    // patch destinations and leaves the words themselves unchanged.
    params.PrepareValues(AsSheet(local), AsSheet(global), out, 1000, &patches, &usedDefault);
    // The texture section is a count followed by three words per texture: parameter index, sampler
    // index and texture id. A sampler of -1 is stored as 0xFFFFFFFF. Buffers follow as pairs of
    // index and id, here 0 and 77, until a 0xFFFFFFFF word.
    const std::vector<uint32_t> expected = {
        (1u << 16) | 0, Bits(-1), Bits(2), Bits(3), Bits(4), 0x0000FFFFu,
        2, 3, 1, 902,     // id 0 in the sheet: the default texture of its dimension
        4, 0xFFFFFFFFu, 904, // missing: default of the parameter's dimension
        0, 77,
        0xFFFFFFFFu};
    EXPECT_EQ(expected, Words(out));
    EXPECT_TRUE(usedDefault);
    ASSERT_EQ(1u, patches.lists[GpuProgramPatchRecorder::kVector].size());
    EXPECT_EQ(38, patches.lists[GpuProgramPatchRecorder::kVector][0].sourceIndex);
    // Base 1000 plus the 4-byte header gives 1004, so the patch points at the vector's data and
    // not at its header.
    EXPECT_EQ(1004u, patches.lists[GpuProgramPatchRecorder::kVector][0].destination);
    EXPECT_TRUE(patches.lists[GpuProgramPatchRecorder::kTexture].empty());
    // The buffer found in the global sheet is recorded for patching, while neither texture was
    // found there and the texture list stays empty.
    ASSERT_EQ(1u, patches.lists[GpuProgramPatchRecorder::kBuffer].size());
    EXPECT_LE(out.size(), params.GetValueBufferReserveSize());
}

TEST_F(GpuProgramParametersTest, PerDrawMatricesAndBuiltinsStayOutOfListsAndUsedNames)
{
    GpuProgramParameters params;
    UsedPropertyNames used;
    params.AddMatrixParam("norva_ObjectToWorld", 5, 0, 0, 4, 4, -1, 1, &used);
    params.AddMatrixParam("myMatrix", 6, 0, 0, 4, 4, -1, 1, &used);
    params.AddVectorParam("_Time", 7, 0, 0, 4, -1, &used);
    params.AddVectorParam("<noninit>", 8, 0, 0, 4, -1, &used);
    // The per-draw matrix goes to its own binding slot, which keeps the declared index 5, and is
    // left out of the value list. That leaves myMatrix, _Time and <noninit> for the count of 3
    // below.
    EXPECT_EQ(5, params.GetBuiltinMatrixBindings().params[2].paramIndex);
    EXPECT_EQ(3u, params.GetValueParams().size());
    // The builtin _Time adds no used name, although it is in the value list. <noninit> is recorded
    // as -1, next to the real id of myMatrix.
    ASSERT_EQ(2u, used.GetIDs().size());
    EXPECT_TRUE(used.Contains(-1));
    EXPECT_TRUE(used.Contains(GetShaderPropertyID("myMatrix")));
}

TEST_F(GpuProgramParametersTest, InstancingBufferIsFilledOnlyFromASheet)
{
    GpuProgramParameters params;
    const int cb = params.AddConstantBuffer("NorvaInstancing_PerDraw", 30, 2, GpuProgramParameters::ConstantBufferKindForName("NorvaInstancing_PerDraw"));
    // The requested 30 bytes are rounded up to 32. Kind 1 was derived from the buffer's name
    // alone.
    EXPECT_EQ(32, params.GetConstantBuffers()[cb].m_Size);
    EXPECT_EQ(1, params.GetConstantBuffers()[cb].m_Kind);
    params.AddVectorParam("_Color", 0, 2, 0, 4, cb, nullptr);
    params.MakeReady();
    FakeShaderPropertySheet sheet;
    sheet.SetVectors(GetShaderPropertyID("_Color"), {1, 1, 1, 1});
    ScopedFakeSheetHooks hooks;

    dynamic_array<uint8_t> out;
    params.PrepareValues(AsSheet(sheet), nullptr, out, 0, nullptr, nullptr);
    // The first terminator ends the loose values and the second ends the constant buffer's
    // section. That section is still present but empty, even though the sheet holds _Color.
    EXPECT_EQ((std::vector<uint32_t>{0x0000FFFFu, 0x0000FFFFu, 0, 0xFFFFFFFFu}), Words(out));

    dynamic_array<uint8_t> fromSheet;
    params.PrepareValuesFromSheet(AsSheet(sheet), fromSheet);
    // Here the count is 1, the number of vectors in the sheet, although the array was declared
    // with 2. Nothing is padded, unlike the short array in ValueBufferGolden.
    EXPECT_EQ((std::vector<uint32_t>{0x0000FFFFu, (1u << 16) | 0, Bits(1), Bits(1), Bits(1), Bits(1), 0x0000FFFFu, 0, 0xFFFFFFFFu}), Words(fromSheet));
}

TEST_F(GpuProgramParametersTest, ReserveSizeIsNeverBelowTheOutput)
{
    // The fixed seed keeps the generated cases repeatable, and the round number in the failure
    // message tells which one broke.
    std::mt19937 random(1234);
    ScopedFakeSheetHooks hooks;
    for (int round = 0; round < 200; ++round)
    {
        GpuProgramParameters params;
        FakeShaderPropertySheet sheet;
        const int cbCount = random() % 3;
        for (int c = 0; c < cbCount; ++c)
            params.AddConstantBuffer("cb", 64, c, random() % 2);
        const int count = random() % 12;
        for (int i = 0; i < count; ++i)
        {
            // Six names for up to eleven parameters make duplicates likely, so the bound is also
            // tried with one name declared several times.
            const std::string name = "p" + std::to_string(random() % 6);
            // Gives -1 for no constant buffer, or a valid index up to cbCount - 1. The cast comes
            // before the subtraction because the generator's result is unsigned.
            const int cb = static_cast<int>(random() % (cbCount + 1)) - 1;
            const int arraySize = random() % 4;
            const int id = GetShaderPropertyID(name.c_str());
            switch (random() % 4)
            {
                case 0: params.AddVectorParam(name.c_str(), i, arraySize, 0, 1 + random() % 4, cb, nullptr); break;
                case 1: params.AddMatrixParam(name.c_str(), i, arraySize, 0, 1 + random() % 4, 1 + random() % 4, cb, random() % 2, nullptr); break;
                case 2: params.AddTextureParam(name.c_str(), i, -1, kTexDim2D, nullptr); break;
                default: params.AddBufferParam(name.c_str(), i, nullptr); break;
            }
            // Each name gets floats, vectors and matrices, so a value parameter finds data
            // whatever its type. One to five elements against array sizes 0 to 3 covers sheets
            // that hold too few and too many.
            sheet.SetFloats(id, std::vector<float>(1 + random() % 5, 1.0f));
            sheet.SetVectors(id, std::vector<float>(4 * (1 + random() % 5), 2.0f));
            sheet.SetMatrices(id, std::vector<float>(16 * (1 + random() % 5), 3.0f));
        }
        params.MakeReady();
        dynamic_array<uint8_t> out;
        params.PrepareValues(AsSheet(sheet), AsSheet(sheet), out, 0, nullptr, nullptr);
        EXPECT_LE(out.size(), params.GetValueBufferReserveSize()) << "round " << round;
        dynamic_array<uint8_t> fromSheet;
        params.PrepareValuesFromSheet(AsSheet(sheet), fromSheet);
        EXPECT_LE(fromSheet.size(), params.GetValueBufferReserveSize()) << "round " << round;
    }
}

TEST(ApplyTextureRecords, BindsTheSectionAndSkipsIt)
{
    MockGfxDevice device;
    // A count of 2, two records of three words, then 0xABCD as a marker for whatever follows. The
    // returned pointer must land on the marker: 1 + 2 * 3 = 7 words.
    const uint32_t words[] = {2, 0, 1, 11, 3, 0xFFFFFFFFu, 12, 0xABCD};
    const uint8_t* end = ApplyTextureRecords(reinterpret_cast<const uint8_t*>(words), device, kShaderFragment);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(words + 7), end);
    EXPECT_EQ((std::vector<std::string>{"SetTextures(2, 2, ptr)"}), device.CallLog());
    // An empty section still takes up its count word, so the reader moves on by one word and makes
    // no device call.
    const uint32_t none[] = {0};
    device.ClearCalls();
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(none + 1), ApplyTextureRecords(reinterpret_cast<const uint8_t*>(none), device, kShaderVertex));
    EXPECT_TRUE(device.CallLog().empty());
}

// Counts and sizes travel in 16-bit fields of the value buffer: what does
// not fit is refused where the program is read, never truncated.
TEST(GpuProgramParameterSizes, ArraysAndBuffersAboveSixteenBitsAreRefused)
{
    struct Case { int size; bool accepted; };
    // 65535 is the largest value that fits in 16 bits. 0x7FFFFFF5 lies so close to the int limit
    // that adding 15 to round it up would overflow.
    const Case cases[] = {{65535, true}, {65536, false}, {0x7FFFFFF5, false}, {-1, false}};
    for (const Case& c : cases)
    {
        GpuProgramParameters params;
        LogCapture log;
        // The result is the new buffer's index, 0 for the first one, or -1 when it is refused.
        EXPECT_EQ(c.accepted ? 0 : -1, params.AddConstantBuffer("Block", c.size, 0, 0)) << c.size;
        params.AddVectorParam("_Array", 0, c.size, 0, 4, -1, nullptr);
        params.AddMatrixParam("_Matrices", 1, c.size, 0, 4, 4, -1, 1, nullptr);
        EXPECT_EQ(c.accepted ? 2u : 0u, params.GetValueParams().size()) << c.size;
        EXPECT_EQ(!c.accepted, log.Contains("outside 0 to 65535")) << c.size;
    }
}

TEST(GpuProgramParameterSizes, ABufferWithoutANameRecordsNoPatch)
{
    GpuProgramParameters params;
    params.AddBufferParam(nullptr, 0, nullptr);
    params.MakeReady();
    dynamic_array<uint8_t> out(kMemTempAlloc);
    GpuProgramPatchRecorder patches;
    // Both sheets and the usedDefault pointer may be null.
    params.PrepareValues(nullptr, nullptr, out, 0, &patches, nullptr);
    EXPECT_TRUE(patches.lists[GpuProgramPatchRecorder::kBuffer].empty());
}

// A pass's values come from its property sheet and then from the extra
// values the caller hands over; each present stage points at its own part of
// the buffer, computed once the buffer stopped growing.
TEST_F(GpuProgramParametersTest, SetShadersTakesValuesFromTheSheetAndTheExtraValues)
{
    GpuProgramParameters params;
    params.AddVectorParam("A", 0, 0, 0, 1, -1, nullptr);
    params.AddVectorParam("B", 4, 0, 0, 1, -1, nullptr);
    params.MakeReady();
    FakeShaderPropertySheet sheet, extra;
    sheet.SetFloats(GetShaderPropertyID("A"), {2.5f});
    extra.SetFloats(GetShaderPropertyID("B"), {7.0f});
    ScopedFakeSheetHooks hooks;

    struct StageProgram : GpuProgram
    {
    } vertex, fragment;
    // Both stages share one parameter set, so their parts have equal size and the buffer can be
    // split in half below.
    GpuProgram* const stages[6] = {nullptr, &vertex, &fragment, nullptr, nullptr, nullptr};
    const GpuProgramParameters* const stageParams[6] = {nullptr, &params, &params, nullptr, nullptr, nullptr};
    dynamic_array<uint8_t> buffer;
    // The output arrays start uninitialised, so the null check on entry 0 shows that absent stages
    // are written too.
    GpuProgram* programs[6];
    const GpuProgramParameters* outParams[6];
    const uint8_t* values[6];
    GraphicsHelper::SetShaders(buffer, programs, outParams, values, stages, stageParams, AsSheet(sheet), AsSheet(extra));

    EXPECT_EQ(nullptr, programs[0]);
    EXPECT_EQ(&vertex, programs[1]);
    EXPECT_EQ(&params, outParams[2]);
    ASSERT_NE(nullptr, values[1]);
    ASSERT_NE(nullptr, values[2]);
    EXPECT_EQ(buffer.data(), values[1]);
    const size_t stageBytes = buffer.size() / 2;
    EXPECT_EQ(buffer.data() + stageBytes, values[2]);
    std::vector<uint32_t> stage(stageBytes / 4);
    std::memcpy(stage.data(), values[2], stageBytes);
    // A comes from the sheet and B from the extra values, merged into one list under a single
    // terminator.
    const std::vector<uint32_t> expected = {(1u << 16) | 0, Bits(2.5f), (1u << 16) | 1, Bits(7.0f), 0x0000FFFFu, 0, 0xFFFFFFFFu};
    EXPECT_EQ(expected, stage);
}
