// A display list that switches programs is kept, and each replay refreshes
// the values the recording took from the global sheet and the device's
// built-in values: a call with another sheet hands the device exactly what a
// fresh preparation from that sheet would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ThreadedDisplayList.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// The mock with the value bytes of every fragment-stage switch kept.
class SwitchMockDevice : public MockGfxDevice
{
public:
    SwitchMockDevice() : MockGfxDevice(kGfxRendererMetal) {}
    // Copies the fragment stage's value bytes, one entry per switch, before the base mock does its
    // own work. Switches without fragment parameters or values are not recorded, so indices into
    // the list count only those that carried values.
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* const* stageValues) override
    {
        if (params[kShaderFragment] != nullptr && stageValues != nullptr && stageValues[kShaderFragment] != nullptr)
        {
            const uint8_t* at = stageValues[kShaderFragment];
            std::lock_guard<std::mutex> guard(lock);
            switches.emplace_back(at, at + params[kShaderFragment]->GetValueBufferReserveSize());
        }
        MockGfxDevice::SetShadersThreadable(programs, params, stageValues);
    }
    // Held while an entry is added and while Switch copies one out. The tests read the list's size
    // without it, but only after FinishCommands.
    std::mutex lock;
    std::vector<std::vector<uint8_t>> switches;
};

GfxDevice* CreateSwitchMock() { return new SwitchMockDevice(); }

// Gives consecutive values, so that a component taken from the wrong place shows up: Ramp(220, 16)
// runs from 220 to 235.
std::vector<float> Ramp(float from, int count)
{
    std::vector<float> v(count);
    for (int i = 0; i < count; ++i)
        v[i] = from + static_cast<float>(i);
    return v;
}

// The test parameter is the creation flags of the client: 0 or kGfxCreateThreaded.
class DisplayListPatchTest : public testing::TestWithParam<uint32_t>
{
protected:
    void SetUp() override
    {
        InitBuiltinShaderParamNames();
        // The factory must be set before the client is created, since the cast of the client's
        // real device below relies on it being a SwitchMockDevice.
        SetGfxDeviceFactory(kGfxRendererMetal, CreateSwitchMock);
        LogCapture quiet;
        m_Client = static_cast<GfxDeviceClient*>(CreateGfxDeviceClient(kGfxRendererMetal, GetParam()));
        ASSERT_NE(m_Client, nullptr);
        m_Mock = static_cast<SwitchMockDevice*>(m_Client->GetRealDevice());

        // One parameter of each kind: an array of four scalars, a vector, an array of two
        // matrices, a built-in vector, a texture and a buffer.
        m_Params.AddVectorParam("_Weights", 0, 4, 0, 1, -1, nullptr);
        m_Params.AddVectorParam("_Tint", 1, 0, 0, 4, -1, nullptr);
        m_Params.AddMatrixParam("_Bones", 2, 2, 0, 4, 4, -1, 1, nullptr);
        // Taking the name from the built-in table ties this parameter to built-in vector 3, which
        // Fill never puts in a sheet.
        m_Params.AddVectorParam(GetBuiltinVectorName(3), 10, 0, 0, 4, -1, nullptr);
        m_Params.AddTextureParam("_MainTex", 0, 1, kTexDim2D, nullptr);
        m_Params.AddBufferParam("_Data", 0, nullptr);
        m_Params.MakeReady();
    }
    void TearDown() override
    {
        // m_Mock was obtained from the client and is not deleted separately.
        delete m_Client;
        SetGfxDeviceFactory(kGfxRendererMetal, nullptr);
    }

    // Spreads the values so that they do not overlap within a sheet or between the sheets used
    // here. Base 1 with four weights and two bones gives weights 1 to 4, tint 11 to 14 and bones
    // 21 to 52; the other sheets start at 100 and 200.
    static void Fill(FakeShaderPropertySheet& sheet, float base, int weights, int bones, uint32_t texture, uint32_t buffer)
    {
        sheet.SetFloats(GetShaderPropertyID("_Weights"), Ramp(base, weights));
        sheet.SetVectors(GetShaderPropertyID("_Tint"), Ramp(base + 10, 4));
        sheet.SetMatrices(GetShaderPropertyID("_Bones"), Ramp(base + 20, 16 * bones));
        ShaderTextureValue value;
        value.textureID = TextureID(texture);
        value.dimension = kTexDim2D;
        sheet.SetTexture(GetShaderPropertyID("_MainTex"), value);
        sheet.SetBuffer(GetShaderPropertyID("_Data"), buffer);
    }
    void SetShaders(const FakeShaderPropertySheet& global)
    {
        // Slot 0 stays empty, and the vertex and fragment stages share one parameter set. No local
        // sheet is passed, so the values come from the global one.
        GpuProgram* programs[kShaderTypeCount] = {nullptr, &m_Vertex, &m_Fragment};
        const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, &m_Params, &m_Params};
        m_Client->SetShadersWithSheets(programs, params, nullptr, AsSheet(global));
    }
    // What a preparation from global with the client's built-in values gives.
    std::vector<uint8_t> Expected(const FakeShaderPropertySheet& global) const
    {
        // Built-in values are read as they stand now, so this must be called before the test
        // changes them for a later replay.
        dynamic_array<uint8_t> out;
        m_Params.PrepareValues(nullptr, AsSheet(global), out, 0, nullptr, nullptr);
        return std::vector<uint8_t>(out.begin(), out.end());
    }
    // The mock stores the whole reserved buffer, which may be longer than the prepared bytes, so
    // the caller says how much to compare. An index past the end gives an empty result, which
    // fails the comparison instead of reading out of range.
    std::vector<uint8_t> Switch(size_t index, size_t length)
    {
        std::lock_guard<std::mutex> guard(m_Mock->lock);
        if (index >= m_Mock->switches.size())
            return {};
        return std::vector<uint8_t>(m_Mock->switches[index].begin(), m_Mock->switches[index].begin() + length);
    }

    GfxDeviceClient* m_Client = nullptr;
    SwitchMockDevice* m_Mock = nullptr;
    GpuProgramParameters m_Params;
    GpuProgram m_Vertex, m_Fragment;
};
} // namespace

TEST_P(DisplayListPatchTest, AReplayTakesTheSheetAndBuiltinValuesOfItsCall)
{
    FakeShaderPropertySheet first, second, third;
    Fill(first, 1.0f, 4, 2, 5, 0x51);
    // Fewer weights than declared: zeros fill the rest.
    Fill(second, 100.0f, 2, 2, 6, 0x62);
    // One bone of two: the other is an identity matrix.
    Fill(third, 200.0f, 4, 1, 7, 0x73);
    // Makes first the global sheet, which is what a Call without a sheet argument resolves
    // against.
    ScopedFakeSheetHooks hooks(&first);
    // Built-in values are the main device's, at recording and at each call.
    ScopedMockMainDevice main;
    Vector4f* builtins = main->GetBuiltinVectors();
    builtins[3] = Vector4f(0.25f, 0.5f, 0.75f, 1.0f);

    ASSERT_TRUE(m_Client->BeginRecording());
    SetShaders(first);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(m_Client->EndRecording(&list));
    ASSERT_NE(list, nullptr);
    // Taken while built-in vector 3 still holds the values of the recording.
    const std::vector<uint8_t> recorded = Expected(first);

    // Each call resolves its values when it is made.
    list->Call(*m_Client, AsSheet(second));
    const std::vector<uint8_t> secondValues = Expected(second);
    // Changed only after the second sheet's call was made and its expectation taken. That call
    // must still deliver 0.25, 0.5, 0.75, 1, and the two after it 9, 8, 7, 6, even if the device
    // executes them later.
    builtins[3] = Vector4f(9.0f, 8.0f, 7.0f, 6.0f);
    list->Call(*m_Client); // the global sheet, with the built-in value changed since
    const std::vector<uint8_t> thirdValues = Expected(first);
    list->Call(*m_Client, AsSheet(third));
    std::vector<uint8_t> fourthValues = Expected(third);
    // The third sheet has base 200, so its single bone is 220 to 235. Searching for those bytes
    // finds the matrix array without assuming its offset in the buffer.
    const std::vector<float> bone = Ramp(220.0f, 16);
    const auto boneAt = std::search(fourthValues.begin(), fourthValues.end(), reinterpret_cast<const uint8_t*>(bone.data()),
                                    reinterpret_cast<const uint8_t*>(bone.data() + 16));
    ASSERT_NE(boneAt, fourthValues.end());
    const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The second bone starts 16 floats of 4 bytes, so 64 bytes, after the first. The identity is
    // written by hand, which makes the expectation explicit.
    std::memcpy(&*boneAt + 64, identity.data(), 64);
    // Waits for the commands before the list is released and the recorded switches are read.
    m_Client->FinishCommands();
    list->Release(kMemGfxDevice);

    // The recording itself also reaches the device, so there is one switch for it and one for each
    // of the three calls.
    ASSERT_EQ(m_Mock->switches.size(), 4u);
    EXPECT_EQ(Switch(0, recorded.size()), recorded);
    EXPECT_EQ(Switch(1, recorded.size()), secondValues);
    EXPECT_EQ(Switch(2, recorded.size()), thirdValues);
    // Without these two checks a replay that merely repeated the recorded bytes could pass if the
    // inputs happened to agree.
    EXPECT_NE(secondValues, recorded);
    EXPECT_NE(thirdValues, recorded);
    EXPECT_EQ(Switch(3, recorded.size()), fourthValues);
    EXPECT_TRUE(m_Client->IsShaderActive(kShaderFragment));
}

TEST_P(DisplayListPatchTest, AListThatFellBackToAStandInTextureRunsOnce)
{
    FakeShaderPropertySheet global;
    Fill(global, 1.0f, 4, 2, 5, 0x51);
    // Replaces the texture set by Fill with an empty value, so the recording has no texture of its
    // own to refer to.
    global.SetTexture(GetShaderPropertyID("_MainTex"), ShaderTextureValue());
    ScopedFakeSheetHooks hooks(&global);
    ASSERT_TRUE(m_Client->BeginRecording());
    SetShaders(global);
    ThreadedDisplayList* list = nullptr;
    // No list is handed out, yet the recorded commands still run once, which is the single switch
    // counted below.
    EXPECT_FALSE(m_Client->EndRecording(&list));
    EXPECT_EQ(list, nullptr);
    m_Client->FinishCommands();
    EXPECT_EQ(m_Mock->switches.size(), 1u);
}

// gtest accepts only letters, digits and underscores in these suffixes, so the flags are turned
// into words.
INSTANTIATE_TEST_SUITE_P(Modes, DisplayListPatchTest, testing::Values(0u, static_cast<uint32_t>(kGfxCreateThreaded)),
                         [](const testing::TestParamInfo<uint32_t>& info) { return info.param == 0 ? std::string("Direct") : std::string("Threaded"); });
