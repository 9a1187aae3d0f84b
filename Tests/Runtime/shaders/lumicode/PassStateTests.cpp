/*
 * Checks how a PassState, whose fields hold numbers or property references, becomes the
 * descriptions a graphics device is given, and how a pass caches the results. Most tests fill a
 * state, pass it through Resolve with optional material and global sheets, and compare fields of
 * the output. The last two cover the key hashed from referenced property values and PrepareState,
 * which resolves again only for a key it has not seen. The expected numbers fix the contract:
 * fractions are cut off, then each field is held to its own range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/core/math/MurmurHash.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/shaders/lumicode/LumicodeTestSupport.h"

using namespace Lumicode;
using namespace lumicode_test;

namespace
{
// Owns one property sheet for the length of a test. The sheet is released under the label it was
// allocated with, so the kMemShader uses here must change together.
struct SheetHolder
{
    ShaderPropertySheet* sheet = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    ~SheetHolder() { sheet->Release(kMemShader); }
    ShaderPropertySheet* operator->() const { return sheet; }
};

ResolvedDescriptions Resolve(const PassState& state, const ShaderPropertySheet* material = nullptr, const ShaderPropertySheet* global = nullptr)
{
    ResolvedDescriptions out;
    ResolvePassDescriptions(state, material, global, out);
    return out;
}
} // namespace

TEST(PassState, ValuesAreTruncatedAndClamped)
{
    PassState state;
    // Fractions go before the range is applied: 12.7 becomes 12 and is then held at 10, the
    // highest factor. In the same way -3 rises to 0, mask 31 falls to 15 and operation 40 falls to
    // 35.
    state.rtBlend[0].srcBlend = 12.7f;
    state.rtBlend[0].destBlend = -3.0f;
    state.rtBlend[0].colorMask = 31.0f;
    state.rtBlend[0].blendOp = 40.0f;
    // The flag is expected although 0.5 would truncate to 0, so this field is tested as a raw
    // value and not cut to an integer first.
    state.alphaToMask = 0.5f;
    state.culling = 5.0f;
    state.zTest = 8.9f;
    state.zWrite = 0.0f;
    // The same 1.9 goes into both offsets to show the difference: units end as the integer bias 1,
    // while the factor stays a float and keeps its fraction.
    state.offsetUnits = 1.9f;
    state.offsetFactor = 1.9f;
    state.stencilOp.passOp = 9.0f;
    // The stencil mask wraps instead of clamping: 300 & 0xFF is 44, where a clamp would give 255.
    state.stencilReadMask = 300.0f;
    const ResolvedDescriptions d = Resolve(state);
    EXPECT_EQ(d.blend.targets[0].srcBlend, 10);
    EXPECT_EQ(d.blend.targets[0].dstBlend, 0);
    EXPECT_EQ(d.blend.targets[0].writeMask, 15);
    EXPECT_EQ(d.blend.targets[0].blendOp, 35);
    EXPECT_EQ(d.blend.flags, kGfxBlendAlphaToMask);
    EXPECT_EQ(d.raster.cullMode, 2);
    EXPECT_EQ(d.depth.depthFunc, 8);
    EXPECT_EQ(d.depth.depthWrite, 0);
    EXPECT_EQ(d.raster.depthBias, 1);
    EXPECT_FLOAT_EQ(d.raster.slopeDepthBias, 1.9f);
    EXPECT_EQ(d.stencil.front.passOp, 7);
    EXPECT_EQ(d.stencil.readMask, 300 & 0xFF);
    // Only target 0 is resolved without separate blending.
    EXPECT_EQ(d.blend.targets[1].writeMask, 15);
    EXPECT_EQ(d.blend.targets[1].srcBlend, 1);
}

TEST(PassState, ValuesNoIntegerHoldsStayInRange)
{
    PassState state;
    // Target 7 is resolved only with separate blending on; without this line it would keep its
    // defaults and the checks on it would prove nothing.
    state.separateBlend = 1;
    // Converting NaN, infinity or 1e30 straight to an integer is undefined in C++, so the range
    // has to be applied while the value is still a float. NaN has no nearest limit and is expected
    // as 0.
    state.rtBlend[7].srcBlend = std::numeric_limits<float>::quiet_NaN();
    state.rtBlend[7].blendOp = 1e30f;
    state.offsetUnits = -1e30f;
    state.culling = std::numeric_limits<float>::infinity();
    const ResolvedDescriptions d = Resolve(state);
    EXPECT_EQ(d.blend.targets[7].srcBlend, 0);
    EXPECT_EQ(d.blend.targets[7].blendOp, 35);
    // The depth bias has no narrower range than its type, so -1e30 stops at the smallest 32-bit
    // integer.
    EXPECT_EQ(d.raster.depthBias, INT32_MIN);
    EXPECT_EQ(d.raster.cullMode, 2);
    EXPECT_EQ(d.blend.flags, kGfxBlendSeparatePerTarget);
}

TEST(PassState, StencilFacesFollowTheCullMode)
{
    PassState state;
    // The three sets carry different comparisons, so the number found on a face tells which set it
    // came from: 3 is the shared set, 4 the front set, 5 the back set.
    state.stencilOp.comparison = 3.0f;
    state.stencilOpFront.comparison = 4.0f;
    state.stencilOpBack.comparison = 5.0f;
    struct Case
    {
        float cull;
        int front, back;
    };
    // The shared set goes to the faces that are not culled, and a culled face takes its own. Cull
    // 2 gives front 3 and back 5, cull 1 gives front 4 and back 3, and cull 0 gives both faces 3.
    for (const Case& c : {Case{2, 3, 5}, Case{0, 3, 3}, Case{1, 4, 3}})
    {
        state.culling = c.cull;
        const ResolvedDescriptions d = Resolve(state);
        EXPECT_EQ(d.stencil.enabled, 1) << c.cull;
        EXPECT_EQ(d.stencil.front.comparison, c.front) << c.cull;
        EXPECT_EQ(d.stencil.back.comparison, c.back) << c.cull;
    }

    // Without a both-faces set each face takes its own set; a default set
    // leaves its face at "always, keep".
    state.stencilOp = StencilOpValues();
    // Culling is still 1 from the last case. The front set keeps its 4, while the back face now
    // finds only default sets and ends at 8.
    state.stencilOpBack = StencilOpValues();
    ResolvedDescriptions d = Resolve(state);
    EXPECT_EQ(d.stencil.enabled, 1);
    EXPECT_EQ(d.stencil.front.comparison, 4);
    EXPECT_EQ(d.stencil.back.comparison, 8);

    // With no operation set changed the stencil is off, yet both masks are still carried into the
    // description.
    PassState plain;
    plain.stencilReadMask = 3.0f;
    plain.stencilWriteMask = 4.0f;
    d = Resolve(plain);
    EXPECT_EQ(d.stencil.enabled, 0);
    EXPECT_EQ(d.stencil.readMask, 3);
    EXPECT_EQ(d.stencil.writeMask, 4);
}

TEST(PassState, PropertiesComeFromTheMaterialThenTheGlobalSheet)
{
    SheetHolder material, global;
    const FastPropertyName src = MakeFastPropertyName("_StateTestSrc");
    const FastPropertyName mask = MakeFastPropertyName("_StateTestMask");
    const FastPropertyName missing = MakeFastPropertyName("_StateTestMissing");
    material->SetFloat(src, 5.0f);
    global->SetFloat(src, 7.0f);
    global->SetFloat(mask, 3.0f);

    PassState state;
    // A reference stores the index of a property name in place of a number. The material has 5 and
    // the global sheet 7 for the first name, so 5 shows that the material wins; the mask exists
    // only globally and gives 3.
    state.rtBlend[0].srcBlend = StateValue::Property(src.index);
    state.rtBlend[0].colorMask = StateValue::Property(mask.index);
    state.rtBlend[0].destBlend = StateValue::Property(missing.index);
    ResolvedDescriptions d = Resolve(state, material.sheet, global.sheet);
    EXPECT_EQ(d.blend.targets[0].srcBlend, 5);
    EXPECT_EQ(d.blend.targets[0].writeMask, 3);
    EXPECT_EQ(d.blend.targets[0].dstBlend, 0);

    // Missing everywhere: factor 0 and mask 0.
    d = Resolve(state, nullptr, nullptr);
    EXPECT_EQ(d.blend.targets[0].srcBlend, 0);
    EXPECT_EQ(d.blend.targets[0].writeMask, 0);
}

TEST(PassState, StateKeysHashTheReferencedValues)
{
    SheetHolder a, b, c;
    dynamic_array<FastPropertyName> names;
    // An empty name list gives key 0 whatever the sheet holds.
    EXPECT_EQ(ComputeStateKey(names, a.sheet, nullptr), 0);

    const FastPropertyName first = MakeFastPropertyName("_KeyFirst");
    const FastPropertyName second = MakeFastPropertyName("_KeySecond");
    names.push_back(first);
    names.push_back(second);
    a->SetFloat(first, 1.0f);
    a->SetFloat(second, 2.0f);
    // The same values are set in the opposite order, so equal keys for a and b show that the name
    // list sets the order, not the way a sheet was filled.
    b->SetFloat(second, 2.0f);
    b->SetFloat(first, 1.0f);
    c->SetFloat(first, 1.0f);
    const float values[] = {1.0f, 2.0f};
    // The key is the hash of the float values alone, laid end to end in name order. The names do
    // not enter it, and the seed must match the one used by ComputeStateKey.
    EXPECT_EQ(ComputeStateKey(names, a.sheet, nullptr), static_cast<int32_t>(MurmurHash2(values, sizeof(values), 0x9747B28C)));
    EXPECT_EQ(ComputeStateKey(names, a.sheet, nullptr), ComputeStateKey(names, b.sheet, nullptr));
    EXPECT_NE(ComputeStateKey(names, a.sheet, nullptr), ComputeStateKey(names, c.sheet, nullptr));
    // The global sheet fills in what the material lacks.
    EXPECT_EQ(ComputeStateKey(names, c.sheet, b.sheet), ComputeStateKey(names, a.sheet, nullptr));

    // Past the stack buffer the values go to a temporary block.
    dynamic_array<FastPropertyName> many;
    std::vector<float> zeros(700, 0.0f);
    // The index -1 with no sheets finds nothing, so each of the 700 names contributes 0.0f and the
    // hash covers 2800 zero bytes.
    for (int i = 0; i < 700; ++i)
        many.push_back(FastPropertyName(-1));
    EXPECT_EQ(ComputeStateKey(many, nullptr, nullptr), static_cast<int32_t>(MurmurHash2(zeros.data(), zeros.size() * 4, 0x9747B28C)));
}

TEST(PassState, EachKeyIsResolvedOnceInDeviceOrder)
{
    ScopedTestDevice device;
    Pass* pass = NewPass();
    pass->m_State.rtBlend[0].srcBlend = 5.0f;
    // Clears whatever was recorded while the pass was built, so that the first four names below
    // belong to PrepareState.
    device->ClearCalls();
    // PrepareState returns true when it resolves a new key and false when the key is already
    // cached. Key 42 is resolved although the state is unchanged, because the key alone decides.
    EXPECT_TRUE(pass->PrepareState(0, nullptr, nullptr));
    EXPECT_FALSE(pass->PrepareState(0, nullptr, nullptr));
    EXPECT_TRUE(pass->PrepareState(42, nullptr, nullptr));
    EXPECT_EQ(pass->m_ResolvedStates.size(), 2u);
    const std::vector<std::string> expected = {"CreateBlendState", "CreateDepthState", "CreateRasterState", "CreateStencilState"};
    std::vector<std::string> calls = device->CallNames();
    // Only the first resolve is compared. Had fewer than four calls been made, resize would pad
    // with empty strings and the comparison would still fail.
    calls.resize(4);
    EXPECT_EQ(calls, expected);
    // Equal descriptions share the device's state objects.
    EXPECT_EQ(pass->m_ResolvedStates[0].blend, pass->m_ResolvedStates[1].blend);
    EXPECT_EQ(device->blends.size(), 1u);
    EXPECT_EQ(device->blends[0].targets[0].srcBlend, 5);
    pass->Release();
}
