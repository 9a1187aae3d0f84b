/*
 * Checks what shaders, sub-shaders and passes work out from their tags after loading.
 * ReadLightModeTags turns a pass's tags into a type and flags; PostLoad on a sub-shader derives
 * its render paths and shadow data, and PostLoad on a shader picks sub-shaders by path and level
 * of detail. Tags and limits are plain inputs, so the tests set them first and call the reading
 * method again after a change. Other tests cover copies that share passes and the one-time runtime
 * start. The global maximum LOD is shared by the whole process, so tests that change it put it
 * back to INT32_MAX.
 */
#include <gtest/gtest.h>

#include <climits>

#include "Runtime/core/memory/MemoryManager.h"
#include "Tests/Runtime/shaders/lumicode/LumicodeTestSupport.h"

using namespace Lumicode;
using namespace lumicode_test;

namespace
{
// A pass of the light mode whose type is read from its tags.
Pass* TypedPass(const char* lightMode)
{
    Pass* pass = NewPass(lightMode);
    // Setting a tag does not change the type by itself; m_PassType follows from this call.
    pass->ReadLightModeTags();
    return pass;
}

// A null entry makes a pass without a light mode. The sub-shader takes the passes over, and the
// caller deletes it or hands it to a shader.
SubShader* SubShaderOf(std::initializer_list<const char*> lightModes, int32_t lod = 0)
{
    SubShader* subShader = NORVA_NEW(SubShader, kMemShader)();
    for (const char* mode : lightModes)
        subShader->AddPass(TypedPass(mode));
    subShader->m_LOD = lod;
    return subShader;
}

// Deleting the shader also disposes of the sub-shaders added to it, so tests do not delete those
// themselves.
struct ShaderHolder
{
    Shader* shader = NORVA_NEW(Shader, kMemShader)();
    ~ShaderHolder() { DeleteShader(shader); }
    Shader* operator->() const { return shader; }
};
} // namespace

TEST(LumicodePass, LightModeTypesAndFlags)
{
    struct Case
    {
        const char* lightMode;
        int32_t type;
    };
    // The lower-case forwardbase shows that light modes match without regard to case, and the null
    // entry that a pass without the tag counts as Always.
    const Case cases[] = {{nullptr, kPassAlways},     {"forwardbase", kPassForwardBase}, {"ForwardAdd", kPassForwardAdd},
                          {"ShadowCaster", kPassShadowCaster}, {"MotionVectors", kPassMotionVectors}, {"Deferred", kPassDeferred}};
    for (const Case& c : cases)
    {
        Pass* pass = TypedPass(c.lightMode);
        EXPECT_EQ(pass->m_PassType, c.type) << (c.lightMode ? c.lightMode : "(none)");
        pass->Release();
    }

    LogCapture capture;
    Pass* invalid = TypedPass("Forward");
    // An unknown light mode is reported and falls back to the type of an untagged pass.
    EXPECT_EQ(invalid->m_PassType, kPassAlways);
    EXPECT_TRUE(capture.Contains("Invalid lightMode: Forward"));
    // The value is a list separated by spaces; the unknown word Other adds no flag.
    invalid->m_Tags.Set(kTagRequireOptions, GetShaderTagID("SoftVegetation Other"));
    invalid->m_Tags.Set(kTagPassFlags, GetShaderTagID("OnlyDirectional"));
    invalid->ReadLightModeTags();
    // Both tags feed the same m_PassFlags, so the two bits are combined.
    EXPECT_EQ(invalid->m_PassFlags, kPassFlagSoftVegetation | kPassFlagOnlyDirectional);
    invalid->Release();
}

TEST(LumicodeSubShader, RenderPathsFlagsAndShadowCaster)
{
    SubShader* always = SubShaderOf({"Always", nullptr});
    always->PostLoad(nullptr);
    // 5 is bits 0 and 2. Passes that are Always or untagged make the sub-shader usable on those
    // two paths without counting as lit.
    EXPECT_EQ(always->m_RenderPathMask, 5u);
    EXPECT_FALSE(always->m_HasLitPasses);

    SubShader* unlit = SubShaderOf({"ShadowCaster", "Meta"});
    unlit->PostLoad(nullptr);
    // ShadowCaster and Meta passes open no render path, yet the shadow caster is still found by
    // its index.
    EXPECT_EQ(unlit->m_RenderPathMask, 0u);
    EXPECT_EQ(unlit->m_ShadowCasterPass, 0);

    SubShader* forward = SubShaderOf({"ForwardBase", "ForwardAdd", "shadowcaster"});
    // The tags go in before PostLoad, because the shadow fields checked below are derived there.
    forward->m_Passes[1]->m_Tags.Set(kTagShadowSupport, GetShaderTagID("yes"));
    forward->m_Tags.Set(kTagForceNoShadowCasting, GetShaderTagID("True"));
    forward->PostLoad(nullptr);
    EXPECT_EQ(forward->m_RenderPathMask, 1u << 2);
    EXPECT_TRUE(forward->m_HasLitPasses);
    EXPECT_TRUE(forward->m_HasForwardAddPass);
    EXPECT_TRUE(forward->m_ForwardAddShadows);
    // ForceNoShadowCasting clears only the casting flag; the index of the shadow caster pass, 2,
    // is still recorded.
    EXPECT_FALSE(forward->m_CastsShadows);
    EXPECT_EQ(forward->m_ShadowCasterPass, 2);

    for (SubShader* s : {always, unlit, forward})
        NORVA_DELETE(s, kMemShader);
}

TEST(LumicodeShader, PathsAreChosenInOrderAndNeverBehindAnEarlierPath)
{
    ShaderHolder a;
    a->AddSubShader(SubShaderOf({"ForwardBase"}));
    a->AddSubShader(SubShaderOf({"Deferred"}));
    a->PostLoad(nullptr);
    EXPECT_EQ(a->m_PathSubShader[2], 0);
    // Path 4 could be served only by sub-shader 1, which lies behind sub-shader 0 already taken by
    // path 2, so it stays at -1.
    EXPECT_EQ(a->m_PathSubShader[4], -1);

    ShaderHolder b;
    b->AddSubShader(SubShaderOf({"VertexLM"}));
    b->AddSubShader(SubShaderOf({"Vertex"}));
    b->PostLoad(nullptr);
    // Here path 0 takes sub-shader 1 and path 1 takes sub-shader 0. The later path reaches further
    // forward, not back, so both are kept.
    EXPECT_EQ(b->m_PathSubShader[0], 1);
    EXPECT_EQ(b->m_PathSubShader[1], 0);
    EXPECT_EQ(b->m_ActiveSubShader, 0);
}

TEST(LumicodeShader, LevelOfDetailDecidesTheActiveSubShader)
{
    ShaderHolder shader;
    shader->AddSubShader(SubShaderOf({"ForwardBase"}, 300));
    shader->AddSubShader(SubShaderOf({"ForwardBase"}, 100));
    shader->m_MaximumLOD = 200;
    shader->PostLoad(nullptr);
    // The first sub-shader needs 300, above the limit of 200, while 100 fits, so index 1 is
    // active.
    EXPECT_EQ(shader->m_ActiveSubShader, 1);
    EXPECT_EQ(shader->m_PathSubShader[2], 1);

    // At -1 the shader sets no limit of its own and the global one applies: 300 is over 250, so
    // index 1 is chosen again.
    shader->m_MaximumLOD = -1;
    SetGlobalMaximumLOD(250);
    shader->PostLoad(nullptr);
    EXPECT_EQ(shader->m_ActiveSubShader, 1);
    // Lifts the global limit, which makes the first sub-shader usable, and also restores the value
    // for the tests that follow.
    SetGlobalMaximumLOD(INT32_MAX);
    shader->PostLoad(nullptr);
    EXPECT_EQ(shader->m_ActiveSubShader, 0);

    // Nothing usable: sub-shader 0 all the same, and no render path.
    shader->m_MaximumLOD = 50;
    shader->PostLoad(nullptr);
    EXPECT_EQ(shader->m_ActiveSubShader, 0);
    EXPECT_EQ(shader->m_PathSubShader[2], -1);
}

TEST(LumicodeShader, QueuesAndShaderLevelTags)
{
    ShaderHolder shader;
    SubShader* first = SubShaderOf({"ForwardBase"});
    SubShader* second = SubShaderOf({"ForwardBase"});
    second->m_Tags.Set(kTagQueue, GetShaderTagID("Transparent"));
    first->m_Tags.Set(GetShaderTagID("DisableBatching"), GetShaderTagID("LodFading"));
    first->m_Tags.Set(kTagIgnoreProjector, GetShaderTagID("true"));
    shader->AddSubShader(first);
    shader->AddSubShader(second);
    shader->PostLoad(nullptr);
    EXPECT_EQ(shader->GetSubShaderQueue(1), 3000);
    // A sub-shader without a Queue tag answers 2000, and the shader's own queue comes from
    // sub-shader 0, not from the 3000 of the other.
    EXPECT_EQ(shader->GetSubShaderQueue(0), 2000);
    EXPECT_EQ(shader->m_Queue, 2000);
    EXPECT_EQ(shader->m_BatchingMode, 2);
    EXPECT_TRUE(shader->m_IgnoreProjector);
    // Only the second sub-shader carries the tag. Passing true does not find it there, while false
    // does; the lower-case name in the second check gives the same ID.
    EXPECT_EQ(shader->GetTag(kTagQueue, true), kTagNone);
    EXPECT_EQ(shader->GetTag(kTagQueue, false), GetShaderTagID("transparent"));

    struct Case
    {
        const char* value;
        int32_t mode;
    };
    for (const Case& c : {Case{"True", 1}, Case{"False", 0}, Case{"LodFading", 2}})
    {
        first->m_Tags.Set(GetShaderTagID("DisableBatching"), GetShaderTagID(c.value));
        // PostLoad can be repeated and replaces the earlier mode, which each case here depends on.
        shader->PostLoad(nullptr);
        EXPECT_EQ(shader->m_BatchingMode, c.mode) << c.value;
    }

    LogCapture capture;
    first->m_Tags.Set(kTagQueue, GetShaderTagID("Foreground"));
    shader->PostLoad(nullptr);
    EXPECT_EQ(shader->m_Queue, 2000);
    // An undefined queue name leaves the sub-shader at -1, while the shader still falls back to
    // 2000.
    EXPECT_EQ(first->m_Queue, -1);
    EXPECT_TRUE(capture.Contains("Shader Unknown uses undefined Queue: 'Foreground'"));
}

TEST(LumicodeSubShader, CopiesSharePassesAndNamedPassesAreAppended)
{
    SubShader* source = SubShaderOf({"ForwardBase", "ShadowCaster"});
    source->m_Passes[0]->m_Name = "BASE";
    source->m_Passes[1]->m_Name = "BASE2";
    source->m_LOD = 150;
    source->m_Tags.Set(kTagQueue, GetShaderTagID("Overlay"));
    source->PostLoad(nullptr);

    SubShader* copy = CopySubShader(*source);
    EXPECT_EQ(copy->GetPassCount(), 2);
    // The copy points at the same pass objects and takes its own reference, so a change to a pass
    // shows in both sub-shaders.
    EXPECT_EQ(copy->m_Passes[0], source->m_Passes[0]);
    EXPECT_EQ(source->m_Passes[0]->GetRefCount(), 2);
    EXPECT_EQ(copy->m_LOD, 150);
    // Queue and path mask start unset in the copy although the source has been through PostLoad;
    // LOD, tags and the shadow caster index carry over.
    EXPECT_EQ(copy->m_Queue, -1);
    EXPECT_EQ(copy->m_RenderPathMask, 0u);
    EXPECT_EQ(copy->m_ShadowCasterPass, 1);
    EXPECT_EQ(copy->m_Tags.Find(kTagQueue), source->m_Tags.Find(kTagQueue));

    SubShader* destination = NORVA_NEW(SubShader, kMemShader)();
    source->AppendPassesNamed("BASE", *destination);
    // Names must match in full: BAS finds nothing, and BASE above does not pick up BASE2, so one
    // pass arrives.
    source->AppendPassesNamed("BAS", *destination);
    EXPECT_EQ(destination->GetPassCount(), 1);
    // Source, copy and destination each hold one reference.
    EXPECT_EQ(source->m_Passes[0]->GetRefCount(), 3);

    // Deleting the source first drops the count from 3 to 2 and leaves the shared pass usable by
    // the others.
    NORVA_DELETE(source, kMemShader);
    EXPECT_EQ(copy->m_Passes[0]->GetRefCount(), 2);
    NORVA_DELETE(copy, kMemShader);
    NORVA_DELETE(destination, kMemShader);
}

TEST(LumicodeShader, RuntimeStartSetsTheGlobalMaximumLODOnce)
{
    // Clears the started mark so that the next call counts as the first, whatever ran earlier in
    // the process.
    ClearShaderRuntimeStarted();
    SetGlobalMaximumLOD(10);
    InitShaderRuntimeOnce();
    EXPECT_EQ(GetGlobalMaximumLOD(), INT32_MAX);
    SetGlobalMaximumLOD(10);
    InitShaderRuntimeOnce();
    // The second start changes nothing, so a limit set after the first one survives.
    EXPECT_EQ(GetGlobalMaximumLOD(), 10);
    SetGlobalMaximumLOD(INT32_MAX);
}
