/*
 * Checks which passes and subshaders survive RemoveUnsupportedSubShaders under given device
 * capabilities, and what is written to the console when they do not. The fixture supplies a test
 * device, adjustable capabilities and one shader, and tests add subshaders built from small
 * passes. Passes are resolved with PrepareState before support is asked, since the blend
 * operations are part of what is judged. Further tests follow ResolveDependencies and
 * ResolveFallback, which look other shaders up by name through MapLookup, and the ordering of
 * ShaderErrors.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/shaders/lumicode/LumicodeTestSupport.h"

using namespace Lumicode;
using namespace lumicode_test;

namespace
{
// A shader lookup backed by a map that tests fill directly. It does not own the shaders put into
// it.
class MapLookup : public ShaderLookup
{
public:
    // There are three outcomes: false leaves runtime untouched because the name is unknown, true
    // with a shader is a normal hit, and true with null stands for a shader that is known but has
    // no runtime object. The fallback test needs the last two kept apart.
    bool Find(const char* name, Shader*& runtime) override
    {
        auto found = shaders.find(name);
        if (found == shaders.end())
            return false;
        runtime = found->second;
        return true;
    }
    std::map<std::string, Shader*> shaders;
};

class ShaderSupportTest : public testing::Test
{
protected:
    void SetUp() override { shader->m_Name = "Test/Support"; }
    // The test framework runs TearDown before the fixture's members are destroyed, so the device
    // and capabilities still exist while the shader is deleted.
    void TearDown() override { DeleteShader(shader); }

    // A drawable pass of the light mode whose blend is resolved as built.
    Pass* BuiltPass(const char* lightMode, const char* code = "ok")
    {
        Pass* pass = NewDrawablePass(lightMode, code);
        pass->PrepareState(0, nullptr, nullptr);
        return pass;
    }

    // Members are constructed in the order written and destroyed in reverse, so the device must
    // stay ahead of the shader that is created under it.
    ScopedTestDevice device;
    ScopedCaps caps;
    Shader* shader = NORVA_NEW(Shader, kMemShader)();
};
} // namespace

TEST_F(ShaderSupportTest, AFailingVertexLitPassDropsItsSubShaderSilently)
{
    shader->AddSubShader(NewSubShader({BuiltPass("ForwardBase"), BuiltPass("Vertex", "reject")}));
    Pass* grab = NewPass(nullptr, kPassKindGrab);
    shader->AddSubShader(NewSubShader({BuiltPass("ForwardBase"), grab}));
    // Without non-power-of-two support the second subshader fails through its grab pass, while the
    // first fails through its marked vertex-lit pass.
    caps->npotSupport = 0;
    ConsoleText console;
    // The rejected program never gets a variant attached: build-time exclusion.
    shader->GetSubShader(0)->GetPass(1)->m_UnsupportedProgram = true;
    shader->RemoveUnsupportedSubShaders();
    EXPECT_EQ(shader->GetSubShaderCount(), 0);
    // Removal only moves subshaders to a second list. They stay allocated there until
    // DeleteRemovedSubShaders is called.
    EXPECT_EQ(shader->m_RemovedSubShaders.size(), 2u);
    EXPECT_EQ(console.Text(), "");
    shader->DeleteRemovedSubShaders();
    EXPECT_TRUE(shader->m_RemovedSubShaders.empty());
}

// The passes are base, shadow, add and deferred. When add fails, base goes with it although it is
// supported, and the two passes outside the forward path stay in their order.
TEST_F(ShaderSupportTest, AFailingForwardPassTakesTheWholeForwardPath)
{
    Pass* add = BuiltPass("ForwardAdd");
    add->m_UnsupportedProgram = true;
    shader->AddSubShader(NewSubShader({BuiltPass("ForwardBase"), BuiltPass("ShadowCaster"), add, BuiltPass("Deferred")}));
    // The shadow pass is remembered by index. Once base is removed the pass moves from 1 to 0, and
    // a stored index that was not renumbered would point at the deferred pass.
    shader->GetSubShader(0)->m_ShadowCasterPass = 1;
    shader->RemoveUnsupportedSubShaders();
    ASSERT_EQ(shader->GetSubShaderCount(), 1);
    const SubShader* kept = shader->GetSubShader(0);
    ASSERT_EQ(kept->GetPassCount(), 2);
    EXPECT_EQ(kept->GetPass(0)->m_PassType, kPassShadowCaster);
    EXPECT_EQ(kept->GetPass(1)->m_PassType, kPassDeferred);
    EXPECT_EQ(kept->m_ShadowCasterPass, 0);
}

TEST_F(ShaderSupportTest, GrabPassesNeedNonPowerOfTwoRenderTextures)
{
    Pass* grab = NewPass("Always", kPassKindGrab);
    shader->AddSubShader(NewSubShader({grab}));
    // The same shader is checked twice. The first run keeps it, so the second run shows that the
    // capabilities are read again at each call.
    caps->npotSupport = 1;
    shader->RemoveUnsupportedSubShaders();
    EXPECT_EQ(shader->GetSubShaderCount(), 1);

    caps->npotSupport = 0;
    // Capture starts after the first run, because the comparison below is against the whole text
    // and not a part of it.
    ConsoleText console;
    shader->RemoveUnsupportedSubShaders();
    EXPECT_EQ(shader->GetSubShaderCount(), 0);
    EXPECT_EQ(console.Text(), "WARNING: Shader Unsupported: 'Test/Support' - All passes removed\n");
}

TEST_F(ShaderSupportTest, BlendOperationsTheDeviceLacksAreUnsupported)
{
    // Fields are listed as the two blend operations, whether targets blend separately, the three
    // device capabilities, and the expected answer.
    struct Case
    {
        float op, opAlpha;
        bool separateTargets;
        bool minMax, separateAlpha, perTarget;
        bool supported;
    };
    // In order: operation 0 needs nothing; operation 3 fails without min/max even when the other
    // capabilities are on; with min/max it passes; separate targets fail without per-target
    // blending; operations 0 and 1 differ, so they need separate alpha; operation 21 fails even
    // with min/max and separate alpha.
    const Case cases[] = {
        {0, 0, false, false, false, false, true}, {3, 3, false, false, true, true, false}, {3, 3, false, true, false, false, true},
        {0, 0, true, true, true, false, false},    {0, 1, false, true, false, true, false}, {21, 21, false, true, true, true, false},
    };
    for (const Case& c : cases)
    {
        caps->hasBlendMinMax = c.minMax;
        caps->hasSeparateAlphaBlend = c.separateAlpha;
        caps->hasSeparateMRTBlend = c.perTarget;
        // Subtraction is on in each case, so its absence can never be the reason a row fails.
        caps->hasBlendSubtract = true;
        Pass* pass = NewDrawablePass("ForwardBase");
        pass->m_State.rtBlend[0].blendOp = c.op;
        pass->m_State.rtBlend[0].blendOpAlpha = c.opAlpha;
        pass->m_State.separateBlend = c.separateTargets ? 1 : 0;
        // The operations must be resolved before CheckSupport is asked, in the same order as in
        // BuiltPass.
        pass->PrepareState(0, nullptr, nullptr);
        EXPECT_EQ(pass->CheckSupport("Test"), c.supported) << c.op << " " << c.opAlpha << " " << c.separateTargets;
        pass->Release();
    }
}

TEST_F(ShaderSupportTest, PassesWithoutVertexOrFragmentProgramsAreReported)
{
    Pass* pass = NewPass("ForwardBase");
    pass->m_Name = "MAIN";
    ConsoleText console;
    EXPECT_FALSE(pass->CheckSupport("Test/Support"));
    // With a program in slot 1 the vertex complaint is settled, and the second check still fails
    // because there is no fragment program.
    Attach(*pass, 1, MakeProgram(1, {{{}, "ok"}}));
    EXPECT_FALSE(pass->CheckSupport("Test/Support"));
    const std::string text = console.Text();
    // The console holds the output of both checks, so each message is searched for within the
    // text.
    EXPECT_NE(text.find("WARNING: Shader Unsupported: 'Test/Support' - Pass 'MAIN' has no vertex shader\n"), std::string::npos);
    EXPECT_NE(text.find("WARNING: Shader Unsupported: 'Test/Support' - Pass 'MAIN' has no fragment shader\n"), std::string::npos);
    // A program that never had a variant is not attached and marks the pass.
    Program* empty = NORVA_NEW(Program, kMemShader)(0, 2);
    Attach(*pass, 2, empty);
    EXPECT_EQ(pass->GetProgram(2), nullptr);
    EXPECT_TRUE(pass->m_UnsupportedProgram);
    pass->Release();
}

TEST_F(ShaderSupportTest, StatePropertyNamesAreListedOnceAndUndeclaredOnesMarked)
{
    const FastPropertyName declared = MakeFastPropertyName("_SrcBlend");
    const FastPropertyName undeclared = MakeFastPropertyName("_SupportUndeclared");
    // A property counts as declared when the shader's default sheet has it. Only the first of the
    // two names gets a default.
    shader->m_DefaultProperties->SetFloat(declared, 1.0f);
    Pass* first = BuiltPass("ForwardBase");
    // Two fields of one pass use the same property, yet the pass is expected to list it once.
    first->m_State.rtBlend[0].srcBlend = StateValue::Property(declared.index);
    first->m_State.zTest = StateValue::Property(declared.index);
    Pass* second = BuiltPass("ForwardBase");
    second->m_State.stencilOpBack.failOp = StateValue::Property(undeclared.index);
    second->m_State.zWrite = StateValue::Property(static_cast<int32_t>(0x40000003)); // built-in: not listed
    Pass* third = BuiltPass("ForwardBase");
    // The third pass repeats the second pass's undeclared name, so the shader's merged list must
    // still hold two names, in the order they were first met.
    third->m_State.culling = StateValue::Property(undeclared.index);
    shader->AddSubShader(NewSubShader({first, second, third}));
    MapLookup lookup;
    // This call gathers the property names. The shader has no dependencies to look up, so an empty
    // lookup is enough.
    shader->ResolveDependencies(lookup);

    EXPECT_FALSE(first->m_ReadsUndeclaredState);
    ASSERT_EQ(first->m_StatePropertyNames.size(), 1u);
    EXPECT_TRUE(second->m_ReadsUndeclaredState);
    EXPECT_EQ(second->m_StatePropertyNames.size(), 1u);
    ASSERT_EQ(shader->m_StatePropertyNames.size(), 2u);
    EXPECT_EQ(shader->m_StatePropertyNames[0], declared);
    EXPECT_EQ(shader->m_StatePropertyNames[1], undeclared);
}

TEST_F(ShaderSupportTest, FallbacksAppendSharedCopiesAndMissingShadersAreReported)
{
    Shader* fallback = NORVA_NEW(Shader, kMemShader)();
    // The fallback has two subshaders, so a shader with one of its own must end with 1 + 2 = 3.
    fallback->AddSubShader(NewSubShader({BuiltPass("ForwardBase")}));
    fallback->AddSubShader(NewSubShader({BuiltPass("Vertex")}));
    shader->AddSubShader(NewSubShader({BuiltPass("ForwardBase")}));
    MapLookup lookup;
    lookup.shaders["Fallback/Two"] = fallback;
    lookup.shaders["Fallback/Unbuilt"] = nullptr;

    shader->m_FallbackName = "Fallback/Two";
    shader->ResolveFallback(lookup);
    ASSERT_EQ(shader->GetSubShaderCount(), 3);
    // Passes are shared, not duplicated: both shaders hold the same pointer, and the count of 2
    // stands for one reference from each.
    EXPECT_EQ(shader->GetSubShader(1)->GetPass(0), fallback->GetSubShader(0)->GetPass(0));
    EXPECT_EQ(fallback->GetSubShader(1)->GetPass(0)->GetRefCount(), 2);

    // A shader handed itself copies what it had, once.
    lookup.shaders["Self"] = shader;
    // The shader has 3 subshaders at this point and must end with 6. The number to copy has to be
    // taken before appending starts, or the list would grow as it is being walked.
    shader->m_FallbackName = "Self";
    shader->ResolveFallback(lookup);
    EXPECT_EQ(shader->GetSubShaderCount(), 6);

    ConsoleText console;
    shader->m_FallbackName = "Fallback/Missing";
    shader->ResolveFallback(lookup);
    // Find returns true with null for this name, which must give a different message from a name
    // that is not found at all.
    shader->m_FallbackName = "Fallback/Unbuilt";
    shader->ResolveFallback(lookup);
    shader->m_Dependencies.push_back(ShaderDependency{"BaseMap", "Hidden/Missing"});
    shader->m_Dependencies.push_back(ShaderDependency{"Other", "Fallback/Two"});
    shader->ResolveDependencies(lookup);
    const std::string text = console.Text();
    EXPECT_NE(text.find("Shader 'Test/Support': fallback shader 'Fallback/Missing' not found\n"), std::string::npos);
    EXPECT_NE(text.find("Shader 'Test/Support': failed to set fallback shader 'Fallback/Unbuilt'\n"), std::string::npos);
    EXPECT_NE(text.find("Shader 'Test/Support': dependency 'BaseMap' shader 'Hidden/Missing' not found\n"), std::string::npos);
    // The dependency that was found must leave no message, so this search is expected to fail.
    EXPECT_EQ(text.find("Fallback/Two' not found"), std::string::npos);
    // The fixture's shader still refers to the passes it shares. Their reference counts keep them
    // alive until TearDown deletes that shader too.
    DeleteShader(fallback);
}

TEST(ShaderErrors, EqualRecordsAreKeptOnceInTheirOrder)
{
    ShaderErrors errors;
    AddShaderError(errors, "Invalid channel binding (9 to 30)", 9, false);
    AddShaderError(errors, "Invalid channel binding (9 to 30)", 9, false);
    AddShaderError(errors, "A warning", 9, true);
    AddShaderError(errors, "B error", 5, false);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors.begin()->message, "B error");
    EXPECT_EQ(errors.rbegin()->message, "A warning");
    // The number given to AddShaderError is not the line: 5 was passed for this record and its
    // line is -1.
    EXPECT_EQ(errors.begin()->line, -1);
}
