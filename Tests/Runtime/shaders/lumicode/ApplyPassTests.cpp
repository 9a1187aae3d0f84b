/*
 * Checks how a pass turns keywords, variants and property sheets into device calls, using a test
 * device that records them. Tests build passes by hand, then either run ApplyPass, often after
 * PrepareState has made the state objects, or call ChooseSubPrograms alone to look at the choice
 * of variants. A variant whose code is "reject" is refused by the device, which leads into the
 * fallback paths; these show up through the fixture's error shader and its recheck and reset
 * counters. Later tests cover value lookups, time values and value hashes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/core/math/Vector4.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/lumicode/ShaderValueLookup.h"
#include "Tests/Runtime/shaders/lumicode/LumicodeTestSupport.h"

using namespace Lumicode;
using namespace lumicode_test;

namespace
{
// These live outside the fixture so that the service callbacks, which capture nothing, can reach
// them.
int gRechecks = 0;
int gResets = 0;
Shader* gErrorShader = nullptr;

// The error shader's pass draws with variants whose code is "error".
class ApplyPassTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Globals outlive a test, so the counters start again from zero each time.
        gRechecks = gResets = 0;
        gErrorShader = NORVA_NEW(Shader, kMemShader)();
        gErrorShader->AddSubShader(NewSubShader({NewDrawablePass(nullptr, "error")}));
        ShaderRuntimeServices services;
        services.getErrorShader = []() { return gErrorShader; };
        services.scheduleRecheck = [](Object*) { ++gRechecks; };
        services.scheduleReset = [](Object*) { ++gResets; };
        SetShaderRuntimeServices(&services);
    }
    void TearDown() override
    {
        // The services go first, so that nobody can fetch the error shader through them once it is
        // deleted.
        SetShaderRuntimeServices(nullptr);
        DeleteShader(gErrorShader);
        gErrorShader = nullptr;
    }

    // Gives the very object the error shader draws with, so tests can compare pointers and tell a
    // replacement from a similar variant.
    SubProgram* ErrorVariant(int stage) const { return gErrorShader->GetSubShader(0)->GetPass(0)->GetProgram(stage)->GetSubProgramAt(0); }

    // Declared as a member so that the device exists before SetUp and until after TearDown; the
    // error shader is made and deleted while it is there.
    ScopedTestDevice device;
    GlobalShaderState state;
};

// Releases the pass on leaving the test, also when an ASSERT returns early.
struct PassHolder
{
    Pass* pass;
    explicit PassHolder(Pass* p) : pass(p) {}
    ~PassHolder() { pass->Release(); }
    Pass* operator->() const { return pass; }
};
} // namespace

TEST_F(ApplyPassTest, AppliesProgramsThenBlendDepthRasterAndStencil)
{
    PassHolder pass(NewDrawablePass());
    // A fraction on purpose: the reference is cut down to 3 below, not rounded to 4.
    pass->m_StencilRef = 3.9f;
    // Makes the state objects for key 0 ahead of time. Their creation is then cleared from the
    // record, and only the calls of ApplyPass itself are compared.
    pass->PrepareState(0, nullptr, &state.GetProperties());
    device->ClearCalls();
    SubProgram* chosen[kProgramStageCount];
    const uint32_t* channels = pass->ApplyPass(0, nullptr, state, nullptr, 0, nullptr, chosen);
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(*channels, 3u);
    EXPECT_EQ(chosen[1], pass->GetProgram(1)->GetSubProgramAt(0));
    // The pass has no program at stage 0, and its slot is set to null rather than left alone.
    EXPECT_EQ(chosen[0], nullptr);
    const std::vector<std::string> expected = {"AddSetPassCall", "SetShadersThreadable", "SetBlendState", "SetDepthState", "SetRasterState", "SetStencilState"};
    std::vector<std::string> calls = device->CallNames();
    // GPU programs are made on first use, so their creation and naming are dropped before
    // comparing; the order of the setting calls is what matters.
    calls.erase(std::remove(calls.begin(), calls.end(), "CreateGpuProgram"), calls.end());
    calls.erase(std::remove(calls.begin(), calls.end(), "SetGpuProgramName"), calls.end());
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(device->GetStencilRef(), 3);
    EXPECT_EQ(device->activePrograms[2], chosen[2]->GetGpuProgram());

    // Without the passes-set-stencil flag only the reference reaches the device.
    state.SetPassesSetStencil(false);
    // A different value from before, so the 3 left on the device cannot satisfy the check. Null
    // for the chosen variants is allowed when the caller does not need them.
    pass->m_StencilRef = 7.0f;
    device->ClearCalls();
    pass->ApplyPass(0, nullptr, state, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(device->CountCalls("SetStencilState"), 0u);
    EXPECT_EQ(device->GetStencilRef(), 7);
}

TEST_F(ApplyPassTest, StateComesFromTheEntryOfTheKeyOrIsResolvedForUndeclaredProperties)
{
    PassHolder pass(NewDrawablePass());
    const FastPropertyName src = MakeFastPropertyName("_ApplySrcBlend");
    // The blend factor now comes from a property, so the resulting state depends on the sheet it
    // is resolved with.
    pass->m_State.rtBlend[0].srcBlend = StateValue::Property(src.index);
    ShaderPropertySheet* material = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    material->SetFloat(src, 4.0f);
    // Two entries are prepared: key 0 without a material, and key 9 where the sheet supplies 4 as
    // the source blend.
    pass->PrepareState(0, nullptr, &state.GetProperties());
    pass->PrepareState(9, material, &state.GetProperties());
    device->ClearCalls();
    pass->ApplyPass(9, material, state, nullptr, 0, nullptr, nullptr);
    // The entry of key 9 was made by PrepareState, so applying it creates nothing. The last blend
    // state made on the device is the one holding the 4.
    EXPECT_EQ(device->CountCalls("CreateBlendState"), 0u);
    EXPECT_EQ(device->blends.back().targets[0].srcBlend, 4);
    // An unknown key takes the first entry.
    pass->ApplyPass(5, material, state, nullptr, 0, nullptr, nullptr);
    // Key 5 was not prepared. It falls back to the entry of key 0 without resolving the material,
    // so again nothing is created.
    EXPECT_EQ(device->CountCalls("CreateBlendState"), 0u);

    // With this flag set the prepared entry is not enough: the state is resolved during ApplyPass,
    // which makes one new blend state even though key 9 has an entry.
    pass->m_ReadsUndeclaredState = true;
    pass->ApplyPass(9, material, state, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(device->CountCalls("CreateBlendState"), 1u);
    material->Release(kMemShader);
}

// A pass outlives the device that made its state objects (a device reset,
// or the next test's device): the next device makes its own before use.
TEST(ApplyPassDevices, StateObjectsOfADestroyedDeviceAreMadeAgainByTheNext)
{
    // State and pass sit outside both device scopes because they must survive the change. This is
    // also why the test does without the fixture, which holds one device throughout.
    GlobalShaderState state;
    Pass* pass = nullptr;
    {
        ScopedTestDevice first;
        pass = NewDrawablePass();
        pass->PrepareState(0, nullptr, &state.GetProperties());
        pass->ApplyPass(0, nullptr, state, nullptr, 0, nullptr, nullptr);
    }
    {
        ScopedTestDevice second;
        second->ClearCalls();
        // PrepareState is not called for the second device; ApplyPass itself has to notice that
        // its objects belong to one that is gone.
        pass->ApplyPass(0, nullptr, state, nullptr, 0, nullptr, nullptr);
        EXPECT_EQ(second->CountCalls("CreateBlendState"), 1u);
        ASSERT_FALSE(second->blends.empty());
        // Asked again, the renewed objects are used as they are.
        second->ClearCalls();
        pass->ApplyPass(0, nullptr, state, nullptr, 0, nullptr, nullptr);
        EXPECT_EQ(second->CountCalls("CreateBlendState"), 0u);
        // Preparing the same key again keeps them too.
        EXPECT_FALSE(pass->PrepareState(0, nullptr, &state.GetProperties()));
    }
    // Both devices are destroyed by now, so releasing a pass must work without the device that
    // made its objects.
    pass->Release();
}

TEST_F(ApplyPassTest, PassReferencesApplyNothing)
{
    PassHolder pass(NewPass(nullptr, kPassKindReference));
    SubProgram* chosen[kProgramStageCount];
    // Filled with real pointers first, so the nulls counted below must have been written by
    // ApplyPass.
    std::fill(chosen, chosen + kProgramStageCount, ErrorVariant(1));
    device->ClearCalls();
    EXPECT_EQ(pass->ApplyPass(0, nullptr, state, nullptr, 0, nullptr, chosen), nullptr);
    EXPECT_EQ(std::count(chosen, chosen + kProgramStageCount, nullptr), kProgramStageCount);
    // The pass is still counted, but no program or state reaches the device.
    EXPECT_EQ(device->CallNames(), std::vector<std::string>{"AddSetPassCall"});
}

TEST_F(ApplyPassTest, ARejectedVariantIsNotRetriedOnTheNextCall)
{
    PassHolder pass(NewPass());
    // With both keywords on, the second variant fits best. The device refuses its vertex program,
    // so that stage has to fall back to the one with LUMI_A alone.
    Attach(*pass.pass, 1, MakeProgram(1, {{{"LUMI_A"}, "a"}, {{"LUMI_A", "LUMI_B"}, "reject"}}));
    Attach(*pass.pass, 2, MakeProgram(2, {{{"LUMI_A"}, "a"}, {{"LUMI_A", "LUMI_B"}, "ab"}}));
    state.GetKeywords() = Keywords({"LUMI_A", "LUMI_B"});
    SubProgram* chosen[kProgramStageCount];
    pass->ChooseSubPrograms(nullptr, chosen, state);
    EXPECT_EQ(chosen[1], pass->GetProgram(1)->GetSubProgramAt(0));
    EXPECT_TRUE(chosen[1]->GetKeywords() == Keywords({"LUMI_A"}));
    // The refused variant is taken out of the program, from two down to one, and that is what
    // keeps it from being tried again.
    EXPECT_EQ(pass->GetProgram(1)->GetSubProgramCount(), 1u);
    // A usable variant was left, so neither the error shader nor a later recheck is needed.
    EXPECT_EQ(gRechecks + gResets, 0);

    const int created = device->programsCreated;
    SubProgram* again[kProgramStageCount];
    pass->ChooseSubPrograms(nullptr, again, state);
    EXPECT_EQ(again[1], chosen[1]);
    // An unchanged count means the second choice made no new GPU program, neither for the refused
    // variant nor for the accepted ones.
    EXPECT_EQ(device->programsCreated, created);
}

TEST_F(ApplyPassTest, WhenTheOnlyVariantFailsTheErrorShaderDraws)
{
    PassHolder pass(NewPass());
    Attach(*pass.pass, 1, MakeProgram(1, {{{}, "reject"}}));
    Attach(*pass.pass, 2, MakeProgram(2, {{{}, "ok"}}));
    SubProgram* chosen[kProgramStageCount];
    pass->ChooseSubPrograms(nullptr, chosen, state);
    // Both stages change over together: the fragment program was fine, but it is not combined with
    // the vertex program of the error shader.
    EXPECT_EQ(chosen[1], ErrorVariant(1));
    EXPECT_EQ(chosen[2], ErrorVariant(2));
    EXPECT_NE(chosen[1]->GetGpuProgram(), nullptr);
    EXPECT_TRUE(pass->m_UnsupportedProgram);
    // Running out of variants asks for a recheck, whereas a missing vertex program asks for a
    // reset, so both counters are looked at.
    EXPECT_EQ(gRechecks, 1);
    EXPECT_EQ(gResets, 0);
}

TEST_F(ApplyPassTest, RetriesStopAtTheRoundLimit)
{
    // Thirty variants that all fail, each scoring the same: every round
    // excludes one and tries the next.
    Program* program = NORVA_NEW(Program, kMemShader)(30, 1);
    for (int i = 0; i < 30; ++i)
    {
        const std::string keyword = "LUMI_RETRY" + std::to_string(i);
        const std::string code = "reject";
        // Each variant has its own keyword and none of them is enabled in the state, so no variant
        // is a better match than another.
        program->AddSubProgram(NORVA_NEW(SubProgram, kMemShader)("Test", 4, reinterpret_cast<const uint8_t*>(code.data()), code.size(), nullptr,
                                                                 Keywords({keyword.c_str()})));
    }
    PassHolder pass(NewPass());
    Attach(*pass.pass, 1, program);
    Attach(*pass.pass, 2, MakeProgram(2, {{{}, "ok"}}));
    SubProgram* chosen[kProgramStageCount];
    pass->ChooseSubPrograms(nullptr, chosen, state);
    // Ten of the thirty are refused before the search gives up; the other twenty are not tried and
    // the error shader takes over.
    EXPECT_EQ(device->programsRejected, 10);
    EXPECT_EQ(chosen[1], ErrorVariant(1));
    EXPECT_EQ(gRechecks, 1);
}

TEST_F(ApplyPassTest, WithJobifiedRenderingTheFailedVariantStays)
{
    PassHolder pass(NewPass());
    // The variant with LUMI_A matches best and is refused; the one without keywords is what can
    // still be drawn.
    Attach(*pass.pass, 1, MakeProgram(1, {{{}, "fine"}, {{"LUMI_A"}, "reject"}}));
    Attach(*pass.pass, 2, MakeProgram(2, {{{}, "ok"}}));
    state.GetKeywords() = Keywords({"LUMI_A"});
    state.SetJobifiedRendering(true);
    LogCapture capture;
    SubProgram* chosen[kProgramStageCount];
    pass->ChooseSubPrograms(nullptr, chosen, state);
    EXPECT_TRUE(capture.Contains("ShaderProgram is unsupported, but because jobified rendering is enabled the ShaderProgram can not be removed."));
    // Unlike the case without jobified rendering, the refused variant remains in the program, and
    // the choice passes it over instead of removing it.
    EXPECT_EQ(pass->GetProgram(1)->GetSubProgramCount(), 2u);
    EXPECT_EQ(chosen[1], pass->GetProgram(1)->GetSubProgramAt(0));
}

TEST_F(ApplyPassTest, AGlslFragmentProgramWithoutVertexProgramDrawsWithTheErrorShader)
{
    PassHolder pass(NewPass());
    Attach(*pass.pass, 2, MakeProgram(2, {{{}, "ok"}}));
    SubProgram* chosen[kProgramStageCount];
    pass->ChooseSubPrograms(nullptr, chosen, state);
    // The fragment program compiles, yet it is replaced because GLSL needs a vertex program beside
    // it here.
    EXPECT_EQ(chosen[2], ErrorVariant(2));
    EXPECT_EQ(gResets, 1);
    EXPECT_EQ(gRechecks, 0);
}

TEST_F(ApplyPassTest, WithoutServicesAnUnusablePassIsReportedNotDrawnWithStaleVariants)
{
    // Takes away what SetUp installed, so no error shader can be fetched. TearDown clears the
    // services once more, which does no harm.
    SetShaderRuntimeServices(nullptr);
    PassHolder pass(NewPass());
    Attach(*pass.pass, 1, MakeProgram(1, {{{}, "reject"}}));
    Attach(*pass.pass, 2, MakeProgram(2, {{{}, "ok"}}));
    // The message is logged once only, so a report from an earlier test would silence it here
    // unless the set is cleared.
    ClearLogOnceSet();
    LogCapture capture;
    SubProgram* chosen[kProgramStageCount];
    pass->ChooseSubPrograms(nullptr, chosen, state);
    // All slots must be null, including that of the good fragment program, so a caller cannot draw
    // with half a pass.
    EXPECT_EQ(std::count(chosen, chosen + kProgramStageCount, nullptr), kProgramStageCount);
    EXPECT_TRUE(capture.Contains("the error shader is not available"));
}

TEST_F(ApplyPassTest, ValueLookupsFallThroughTheSheetsToDefaults)
{
    ShaderPropertySheet* material = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    const FastPropertyName tex = MakeFastPropertyName("_LookupTex");
    const FastPropertyName vec = MakeFastPropertyName("_LookupVec");
    // The same name is in both sheets but with different dimensions, so the dimension asked for
    // decides which one answers.
    material->SetTextureId(tex, TextureID(21), kTexDim3D);
    state.GetProperties().SetTextureId(tex, TextureID(22), kTexDim2D);
    state.GetProperties().SetVector(vec, Vector4f(1, 2, 3, 4));

    uint64_t source = 0;
    EXPECT_EQ(GetTextureValue(material, &state.GetProperties(), tex.index, kTexDimAny, &source)->textureID, TextureID(21));
    EXPECT_EQ(SourceOf(source), kValueFromMaterial);
    // The material's texture is 3D and does not fit a 2D request, so the search goes on to the
    // global sheet and finds 22. A cube request fits neither.
    EXPECT_EQ(GetTextureValue(material, &state.GetProperties(), tex.index, kTexDim2D, &source)->textureID, TextureID(22));
    EXPECT_EQ(SourceOf(source), kValueFromGlobal);
    GetTextureValue(material, &state.GetProperties(), tex.index, kTexDimCube, &source);
    EXPECT_EQ(SourceOf(source), kValueNotFound);

    int32_t length = 0;
    EXPECT_EQ(GetVectorValue(material, &state.GetProperties(), vec.index, length, &source)->z, 3.0f);
    // The upper 32 bits tell which source the value came from, and the lower half is 0 here.
    EXPECT_EQ(source, (uint64_t(kValueFromGlobal) << 32) | 0u);
    // The index -1 stands for no name. The lookup still returns a pointer to a zero value, so
    // callers can read it without a null check.
    EXPECT_EQ(*GetFloatValue(material, nullptr, -1, length, &source), 0.0f);
    EXPECT_EQ(SourceOf(source), kValueNoName);
    // A built-in id past the device's tables is not found, never read.
    EXPECT_EQ(*GetFloatValue(nullptr, nullptr, static_cast<int32_t>(0x4000FFFF), length, &source), 0.0f);
    EXPECT_EQ(SourceOf(source), kValueNotFound);
    // A matrix that is not found has 1 on its diagonal instead of being all zero.
    EXPECT_EQ((*GetMatrixValue(nullptr, nullptr, static_cast<int32_t>(0x80000FFF), length, &source)).Get(1, 1), 1.0f);
    EXPECT_EQ(*GetBufferValue(material, nullptr, vec.index, &source), 0u);
    material->Release(kMemShader);

    GfxTextureParam binding;
    ShaderTextureValue empty;
    MakeTextureBinding(empty, 2, 1, binding);
    EXPECT_EQ(binding.textureIndex, 2);
    // Different numbers for texture and sampler, so that swapping the two arguments would be
    // noticed.
    EXPECT_EQ(binding.samplerIndex, 1);
}

// A texture property nothing was assigned to reads the built-in texture its
// shader names as its default ("white"), not the dimension's default.
TEST_F(ApplyPassTest, AnEmptyTexturePropertyReadsItsNamedBuiltinDefault)
{
    // A reference into the device's own table, so the entry is changed in place; it is put back at
    // the end of the test.
    ShaderTextureValue& white = device->GetBuiltinTextures()[0];
    const ShaderTextureValue saved = white;
    white.textureID = TextureID(31);
    white.dimension = kTexDim2D;
    ShaderPropertySheet* material = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    const FastPropertyName tex = MakeFastPropertyName("_EmptyMainTex");
    DefaultTextureDescriptor defaults;
    defaults.defaultTextureName = "white";
    defaults.declaredDimension = kTexDim2D;
    material->AddTextureProperty(tex, &defaults);
    uint64_t source = 0;
    EXPECT_EQ(GetTextureValue(material, &state.GetProperties(), tex.index, kTexDim2D, &source)->textureID, TextureID(31));
    // The value came from neither sheet, so the source must name the built-in table even though
    // the property exists in the material.
    EXPECT_EQ(SourceOf(source), kValueFromBuiltin);
    // Assigning no texture keeps the default.
    material->SetTexture(tex, nullptr);
    EXPECT_EQ(GetTextureValue(material, &state.GetProperties(), tex.index, kTexDim2D, &source)->textureID, TextureID(31));
    material->Release(kMemShader);
    white = saved;
}

TEST_F(ApplyPassTest, TimeValues)
{
    SetBuiltinTimeValues(40.0f, 0.5f, 0.001f);
    // Start at -1 so that a lookup which fails to fill them in does not look like index 0.
    int time = -1, delta = -1, sinTime = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_Time", &time));
    ASSERT_TRUE(FindBuiltinVectorParam("norva_DeltaTime", &delta));
    ASSERT_TRUE(FindBuiltinVectorParam("_SinTime", &sinTime));
    const Vector4f* v = device->GetBuiltinVectors();
    // The components are the time divided by 20, the time itself, and two and three times it: 40
    // gives 2, 40, 80 and 120.
    EXPECT_EQ(v[time], Vector4f(2.0f, 40.0f, 80.0f, 120.0f));
    // Both deltas are limited, and each is followed by its reciprocal: 0.5 is held at 0.2, giving
    // 5, and 0.001 is raised to 0.005, giving 200.
    EXPECT_EQ(v[delta], Vector4f(0.2f, 5.0f, 0.005f, 200.0f));
    EXPECT_FLOAT_EQ(v[sinTime].w, std::sin(40.0f));
}

TEST_F(ApplyPassTest, ProgramValueHashesFollowTheValuesTheChosenVariantsRead)
{
    PassHolder pass(NewDrawablePass());
    const FastPropertyName color = MakeFastPropertyName("_HashColor");
    SubProgram* vertex = pass->GetProgram(1)->GetSubProgramAt(0);
    vertex->CreateGpuProgram();
    // Makes the variant read the colour. The hash covers just what the chosen variants read, so
    // without this parameter red and green would come out the same.
    vertex->GetParameters().AddVectorParam("_HashColor", 0, 1, 0, 4, -1, nullptr);
    vertex->GetParameters().MakeReady();
    ShaderPropertySheet* red = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    ShaderPropertySheet* green = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    // A second sheet with equal values, showing that the hash depends on the contents and not on
    // which sheet holds them.
    ShaderPropertySheet* alsoRed = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    red->SetVector(color, Vector4f(1, 0, 0, 1));
    green->SetVector(color, Vector4f(0, 1, 0, 1));
    alsoRed->SetVector(color, Vector4f(1, 0, 0, 1));
    const ShaderKeywordSet none;
    EXPECT_EQ(ComputeProgramValuesHash(*pass.pass, none, red, state), ComputeProgramValuesHash(*pass.pass, none, alsoRed, state));
    EXPECT_NE(ComputeProgramValuesHash(*pass.pass, none, red, state), ComputeProgramValuesHash(*pass.pass, none, green, state));
    for (ShaderPropertySheet* sheet : {red, green, alsoRed})
        sheet->Release(kMemShader);
}
