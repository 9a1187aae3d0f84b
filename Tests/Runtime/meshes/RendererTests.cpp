/*
 * Tests what a renderer answers apart from being drawn: submesh indices, stored bytes, local
 * bounds and the properties that animation curves drive. The fixture builds a game object with a
 * MeshRenderer and destroys it by ID. The animation tests share one path: SetIAnimation installs a
 * recorder, PostInitializeClass hands it the bindings, a property path becomes a GenericBinding,
 * binding that to the renderer yields a payload, and a BoundCurve with payload and target reads or
 * writes the value. Installed modules are process-wide, so CleanupClass runs while the recorder is
 * installed, and the module is reset before the test's locals go.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/IEnlighten.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/meshes/renderers/Renderer.h"
#include "Runtime/player/loading/BatchDelete.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/objects/GenericPropertyBinding.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/meshes/MeshTestUtility.h"
#include "Tests/common/RecordingAnimation.h"

// A renderer whose bounds update sets the box it is given.
class BoundsRenderer : public Renderer
{
    NORVA_DECLARE_OBJECT(BoundsRenderer, Renderer)
public:
    BoundsRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode) {}
    // Takes on nextBounds when asked for, not when a test assigns it; updates counts the requests,
    // showing that a bounds query refreshes the box first.
    void UpdateLocalAABB() override
    {
        SetLocalAABB(nextBounds);
        ++updates;
    }
    AABB nextBounds = AABB::zero;
    int updates = 0;
};
NORVA_IMPLEMENT_OBJECT(BoundsRenderer)
NORVA_IMPLEMENT_OBJECT_FACTORY(BoundsRenderer)

namespace
{
NativeClassRegistrar s_BoundsRendererRegistrar([] {
    TypeRegistry::RegisterType(MakeTypeDescriptor<BoundsRenderer>(2300, "BoundsRenderer", ""));
});

class RendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_GameObject = CreateGameObject("Drawn", "Transform", "MeshRenderer", nullptr);
        ASSERT_NE(nullptr, m_GameObject);
        // The ID outlives the object: one test destroys it early, and TearDown then finds nothing
        // to destroy.
        m_GameObjectID = m_GameObject->GetInstanceID();
        Norva::Component* component = m_GameObject->QueryComponentByType(TypeOf<Renderer>());
        ASSERT_NE(nullptr, component);
        m_Renderer = static_cast<Renderer*>(component);
    }
    void TearDown() override
    {
        if (Object* object = FindObjectByInstanceID(m_GameObjectID, true))
            DestroyObjectChecked(object);
        ShutdownBatchDeleteThread();
    }
    GameObject* m_GameObject = nullptr;
    InstanceID m_GameObjectID = kInstanceIDNone;
    Renderer* m_Renderer = nullptr;
};
}

TEST_F(RendererTest, SubMeshIndexFollowsTheStaticBatchRange)
{
    m_Renderer->SetMaterialCount(3);
    EXPECT_EQ(3, m_Renderer->GetMaterialCount());
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(i, m_Renderer->GetSubsetIndex(i));

    m_Renderer->SetStaticBatchInfo(StaticBatchInfo{5, 2});
    // A batched renderer answers first + min(i, count - 1): with first 5 and count 2, index 0
    // gives 5 and 1 to 3 give 6, even index 3, which is past the three materials.
    const int32_t expected[] = {5, 6, 6, 6};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], m_Renderer->GetSubsetIndex(i)) << i;
    // Through the BaseRenderer view the same renderer answers the same.
    const BaseRenderer& base = *m_Renderer;
    EXPECT_EQ(6, base.GetSubsetIndex(3));
    EXPECT_EQ(3, base.GetMaterialCount());

    // The range never reaches past the material list.
    m_Renderer->SetStaticBatchInfo(StaticBatchInfo{0, 5});
    // CheckConsistency cuts the count of 5 down to the 3 materials; SetMaterialCount cuts it to 1
    // by itself, with no further call.
    m_Renderer->CheckConsistency();
    EXPECT_EQ(3, m_Renderer->GetStaticBatchInfo().subMeshCount);
    m_Renderer->SetMaterialCount(1);
    EXPECT_EQ(1, m_Renderer->GetStaticBatchInfo().subMeshCount);
}

TEST_F(RendererTest, EnabledFlagAndOneMaterialSlot)
{
    // A renderer made new starts with one empty material slot.
    GameObject* other = CreateGameObject("Other", "Transform", nullptr);
    Norva::Component* added = AddComponentUnchecked(*other, ClassID::MeshRenderer);
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(1, static_cast<Renderer*>(added)->GetMaterialCount());
    DestroyObjectChecked(other);
    m_Renderer->SetEnabled(false);
    EXPECT_FALSE(m_Renderer->GetEnabled());
    // Tells that the component has an enabled flag at all, not how it is set, so it stays true
    // while disabled.
    EXPECT_TRUE(m_Renderer->HasEnabledFlag());
}

TEST_F(RendererTest, NewRendererWritesItsModeBytesAndLightmapDefaults)
{
    const Bytes bytes = WriteObject(*m_Renderer);
    // After the game-object reference: m_Enabled, the five modes, two
    // alignment bytes, both lightmap indices, then the two scale-offsets.
    const uint8_t modes[] = {1, 1, 1, 1, 1, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    // Makes sure the 12 reference bytes, these 12 and the 32 of the scale-offsets exist before
    // they are read. The 0xFFFF indices are the default that means no lightmap.
    ASSERT_GT(bytes.size(), 12u + sizeof(modes) + 32u);
    for (size_t i = 0; i < sizeof(modes); ++i)
        EXPECT_EQ(modes[i], bytes[12 + i]) << i;
    const float scaleOffsets[8] = {1, 1, 0, 0, 1, 1, 0, 0};
    EXPECT_EQ(0, std::memcmp(scaleOffsets, bytes.data() + 24, sizeof(scaleOffsets)));
}

TEST_F(RendererTest, PropertySheetHeldElsewhereOutlivesTheRenderer)
{
    ShaderPropertySheet* sheet = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    m_Renderer->SetCustomProperties(sheet);
    // The sheet is made with one reference, the test's; the renderer adds its own and gives it
    // back when destroyed. The last Release returns true and frees the sheet.
    EXPECT_EQ(2, sheet->GetRefCount());
    DestroyObjectChecked(m_GameObject);
    EXPECT_EQ(1, sheet->GetRefCount());
    EXPECT_TRUE(sheet->Release(kMemShader));
}

TEST_F(RendererTest, ReceiveShadowsIsAnimatedThroughBindingKind26)
{
    RecordingAnimation animation;
    SetIAnimation(&animation);
    Renderer::PostInitializeClass();
    ASSERT_NE(nullptr, animation.binding);
    EXPECT_EQ(ClassID::Renderer, animation.registeredClass);
    EXPECT_EQ(26, animation.registeredKind);

    GenericBinding binding;
    ASSERT_TRUE(animation.binding->GenerateBinding("m_ReceiveShadows", false, binding));
    int32_t index = -1;
    EXPECT_EQ(100001, BindForTest(*animation.binding, *m_Renderer, binding, index));
    EXPECT_EQ(0, index);
    EXPECT_FALSE(animation.binding->GenerateBinding("m_CastShadows", false, binding));

    BoundCurve bound;
    bound.SetPayload(index);
    bound.targetObject = m_Renderer;
    EXPECT_EQ(1.0f, animation.binding->GetFloatValue(bound));
    // A float drives the flag by its distance from zero: 0.0005 is close enough to count as off,
    // while -0.5 turns it on although negative.
    animation.binding->SetFloatValue(bound, 0.0005f);
    EXPECT_FALSE(m_Renderer->GetReceiveShadows());
    animation.binding->SetFloatValue(bound, -0.5f);
    EXPECT_TRUE(m_Renderer->GetReceiveShadows());
    // A target that is not a renderer is left alone.
    bound.targetObject = m_GameObject;
    // The target's type is checked before use: a GameObject reads as 0 rather than being treated
    // as a renderer.
    EXPECT_EQ(0.0f, animation.binding->GetFloatValue(bound));

    Renderer::CleanupClass();
    EXPECT_EQ(nullptr, animation.binding);
    SetIAnimation(nullptr);
}

namespace
{
// Files the renderer's bindings by kind, so that a test can pick 21 or 22 out of the several that
// PostInitializeClass registers. Other classes and kinds outside 0 to 31 are passed over on
// registration.
struct BindingTable : RecordingAnimation
{
    IAnimationBinding* bindings[32] = {};
    void RegisterIAnimationBinding(int32_t classID, int32_t kind, IAnimationBinding* binding) override
    {
        if (classID == ClassID::Renderer && kind >= 0 && kind < 32)
            bindings[kind] = binding;
    }
    void UnregisterIAnimationBinding(int32_t, int32_t kind) override
    {
        if (kind >= 0 && kind < 32)
            bindings[kind] = nullptr;
    }
};
} // namespace

TEST_F(RendererTest, MaterialSlotsAndShaderPropertiesAreAnimatedThroughTheirBindings)
{
    BindingTable animation;
    SetIAnimation(&animation);
    Renderer::PostInitializeClass();
    IAnimationBinding* materials = animation.bindings[21];
    IAnimationBinding* properties = animation.bindings[22];
    ASSERT_NE(nullptr, materials);
    ASSERT_NE(nullptr, properties);

    struct Case
    {
        const char* path;
        bool objectCurve;
        bool binds;
        // The low 28 bits hold the hash of the property name, the next two the component, 0 to 3.
        // 0x40000000 marks a colour suffix (r, g, b, a) as against x, y, z, w, and 0x80000000 a
        // property without a component: .a gives 0x30000000 + 0x40000000.
        uint32_t attribute;
    };
    const uint32_t color = ComputePropertyNameHash("_Color");
    const Case cases[] = {
        {"material._Color.a", false, true, color | 0x30000000u | 0x40000000u},
        {"material._Color.y", false, true, color | 0x10000000u},
        {"material._Glossiness", false, true, 0x80000000u | ComputePropertyNameHash("_Glossiness")},
        {"material._MainTex_ST.zw", false, false, 0},
        {"material._Color.q", false, false, 0},
        {"material._Color.a", true, false, 0},
    };
    for (const Case& c : cases)
    {
        GenericBinding binding;
        EXPECT_EQ(c.binds, properties->GenerateBinding(c.path, c.objectCurve, binding)) << c.path;
        if (c.binds)
        {
            EXPECT_EQ(c.attribute, binding.attribute) << c.path;
        }
    }

    // Slot 2 binds only for object-reference curves; a renderer with two
    // slots is left as it is.
    GenericBinding slot;
    EXPECT_FALSE(materials->GenerateBinding("m_Materials.Array.data[2]", false, slot));
    EXPECT_FALSE(materials->GenerateBinding("m_Materials.Array.data[-1]", true, slot));
    ASSERT_TRUE(materials->GenerateBinding("m_Materials.Array.data[2]", true, slot));
    int32_t index = -1;
    EXPECT_EQ(21, BindForTest(*materials, *m_Renderer, slot, index));
    EXPECT_EQ(2, index);
    // Slot 2 is now one past the end: the write is ignored and the read gives 0. Slot 1 is in
    // range and returns the ID just written.
    m_Renderer->SetMaterialCount(2);
    BoundCurve bound;
    bound.SetPayload(index);
    bound.targetObject = m_Renderer;
    materials->SetPPtrValue(bound, 1234);
    EXPECT_EQ(0, materials->GetPPtrValue(bound));
    bound.SetPayload(1);
    materials->SetPPtrValue(bound, 1234);
    EXPECT_EQ(1234, materials->GetPPtrValue(bound));

    // Driving the red of _Color creates (v, 0, 0, 0) in the renderer's sheet.
    GenericBinding red;
    ASSERT_TRUE(properties->GenerateBinding("material._Color.r", false, red));
    int32_t attribute = 0;
    // Binding trades the hash for the property's index in the same low 28 bits; the result is used
    // as payload from then on.
    EXPECT_EQ(100002, BindForTest(*properties, *m_Renderer, red, attribute));
    EXPECT_EQ(MakeFastPropertyName("_Color").index, attribute & 0x0FFFFFFF);
    bound.SetPayload(attribute);
    EXPECT_EQ(0.0f, properties->GetFloatValue(bound));
    properties->SetFloatValue(bound, 0.25f);
    EXPECT_EQ(0.25f, properties->GetFloatValue(bound));
    const ShaderPropertySheet* sheet = m_Renderer->GetCustomProperties();
    ASSERT_NE(nullptr, sheet);
    EXPECT_EQ(Vector4f(0.25f, 0, 0, 0), sheet->GetVector(sheet->FindPropertyIndex(MakeFastPropertyName("_Color"), kShaderPropVector)));

    Renderer::CleanupClass();
    EXPECT_EQ(nullptr, animation.bindings[21]);
    EXPECT_EQ(nullptr, animation.bindings[22]);
    SetIAnimation(nullptr);
}

// Without a sheet entry the renderer's materials answer, in slot order;
// once the curve writes, the sheet's (v, 0, 0, 0) wins.
TEST_F(RendererTest, ShaderPropertiesReadFromTheMaterialsUntilTheSheetHoldsThem)
{
    BindingTable animation;
    SetIAnimation(&animation);
    Renderer::PostInitializeClass();
    IAnimationBinding* properties = animation.bindings[22];
    ASSERT_NE(nullptr, properties);
    Material* bare = Material::CreateMaterial(nullptr, 0);
    Material* tinted = Material::CreateMaterial(nullptr, 0);
    Material* later = Material::CreateMaterial(nullptr, 0);
    tinted->SetColor(MakeFastPropertyName("_Color"), ColorRGBAf(1.0f, 0.5f, 0.25f, 0.75f));
    tinted->SetFloat(MakeFastPropertyName("_Glossiness"), 0.625f);
    later->SetColor(MakeFastPropertyName("_Color"), ColorRGBAf(0.1f, 0.1f, 0.1f, 0.1f));
    m_Renderer->SetMaterialCount(4);
    // An ID that was given to no object: this slot resolves to nothing and is passed over, as is
    // the bare material after it. tinted answers before later, whose 0.1 must not show up.
    m_Renderer->SetMaterial(PPtr<Material>(InstanceID(987654)), 0);
    m_Renderer->SetMaterial(PPtr<Material>(bare->GetInstanceID()), 1);
    m_Renderer->SetMaterial(PPtr<Material>(tinted->GetInstanceID()), 2);
    m_Renderer->SetMaterial(PPtr<Material>(later->GetInstanceID()), 3);

    BoundCurve bound;
    bound.targetObject = m_Renderer;
    // Leaves its payload in bound, so a write that follows a read goes to the path just read;
    // hence the call below whose result is ignored.
    auto read = [&](const char* path) {
        GenericBinding binding;
        EXPECT_TRUE(properties->GenerateBinding(path, false, binding)) << path;
        int32_t attribute = 0;
        BindForTest(*properties, *m_Renderer, binding, attribute);
        bound.SetPayload(attribute);
        return properties->GetFloatValue(bound);
    };
    EXPECT_EQ(0.5f, read("material._Color.g"));
    EXPECT_EQ(0.75f, read("material._Color.a"));
    EXPECT_EQ(0.625f, read("material._Glossiness"));
    EXPECT_EQ(0.0f, read("material._Missing.x"));
    read("material._Color.r");
    properties->SetFloatValue(bound, 0.25f);
    EXPECT_EQ(0.25f, read("material._Color.r"));
    // The sheet now holds the whole vector (0.25, 0, 0, 0), which hides the material's green of
    // 0.5; _Glossiness is not in the sheet and still comes from the material.
    EXPECT_EQ(0.0f, read("material._Color.g"));
    EXPECT_EQ(0.625f, read("material._Glossiness"));

    Renderer::CleanupClass();
    SetIAnimation(nullptr);
    // The renderer refers to its materials by ID and does not own them, so each is destroyed here.
    DestroyObject(bare);
    DestroyObject(tinted);
    DestroyObject(later);
}

TEST(RendererBounds, LocalBoundsComeFromTheFirstRendererInTheSpaceItDrawsWith)
{
    GameObject* gameObject = CreateGameObject("Bounded", "Transform", nullptr);
    // Starts at 9 so that the cleared extent shows the failed query wrote to it.
    AABB out(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_FALSE(GetRendererLocalAABB(*gameObject, out));
    EXPECT_EQ(out.m_Extent, Vector3f(0, 0, 0));

    BoundsRenderer* renderer = static_cast<BoundsRenderer*>(AddComponent(*gameObject, "BoundsRenderer", nullptr));
    ASSERT_NE(nullptr, renderer);
    gameObject->GetTransform()->SetPosition(Vector3f(5, 0, 0));
    // Bounds without any extent count as none.
    renderer->nextBounds = AABB(Vector3f(1, 2, 3), Vector3f(0, 0, 0));
    EXPECT_FALSE(GetRendererLocalAABB(*gameObject, out));
    EXPECT_EQ(renderer->updates, 1);

    // Drawn with its own transform: the renderer's own box.
    renderer->nextBounds = AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2));
    // The object stands at x = 5, but the centre stays at 1: the box is in the renderer's own
    // space.
    ASSERT_TRUE(GetRendererLocalAABB(*gameObject, out));
    EXPECT_EQ(renderer->updates, 2);
    EXPECT_NEAR(out.m_Center.x, 1.0f, 1e-5f);
    EXPECT_NEAR(out.m_Extent.z, 2.0f, 1e-5f);

    // Statically batched under a root 2 units further along x: the box is
    // given in the root's space.
    GameObject* root = CreateGameObject("BatchRoot", "Transform", nullptr);
    root->GetTransform()->SetPosition(Vector3f(7, 0, 0));
    // The root counts once the renderer is batched, so both the range and the root are set. The
    // centre of 1 lies at 5 + 1 = 6 in the world and at 6 - 7 = -1 from the root; without rotation
    // or scale the extent is unchanged.
    renderer->SetStaticBatchInfo(StaticBatchInfo{0, 1});
    renderer->SetStaticBatchRoot(root->GetTransform());
    ASSERT_TRUE(GetRendererLocalAABB(*gameObject, out));
    EXPECT_NEAR(out.m_Center.x, -1.0f, 1e-5f);
    EXPECT_NEAR(out.m_Center.y, 2.0f, 1e-5f);
    EXPECT_NEAR(out.m_Extent.x, 0.5f, 1e-5f);

    DestroyObjectChecked(root);
    DestroyObjectChecked(gameObject);
    ShutdownBatchDeleteThread();
}

// A clip driving the emission colour hands the whole colour to realtime GI
// once, after the blue component, and only for a renderer with a realtime
// lightmap.
TEST_F(RendererTest, AnimatedEmissionReachesRealtimeGIAfterItsBlueComponent)
{
    struct RecordingGI : IEnlighten
    {
        bool UpdateDynamicEmission(Renderer& renderer, const ColorRGBAf& color) override
        {
            seen.push_back({&renderer, color});
            return true;
        }
        std::vector<std::pair<Renderer*, ColorRGBAf>> seen;
    } gi;
    BindingTable animation;
    SetIAnimation(&animation);
    Renderer::PostInitializeClass();
    IAnimationBinding* properties = animation.bindings[22];
    ASSERT_NE(nullptr, properties);
    BoundCurve bound;
    bound.targetObject = m_Renderer;
    // Follows one curve write from path to value. ASSERT_TRUE is allowed here because the lambda
    // returns nothing; a failure leaves the lambda, not the test.
    auto write = [&](const char* path, float value) {
        GenericBinding binding;
        ASSERT_TRUE(properties->GenerateBinding(path, false, binding)) << path;
        int32_t attribute = 0;
        BindForTest(*properties, *m_Renderer, binding, attribute);
        bound.SetPayload(attribute);
        properties->SetFloatValue(bound, value);
    };
    // No GI module: nothing to tell.
    write("material._EmissionColor.b", 0.5f);
    SetIEnlighten(&gi);
    // No realtime lightmap: not told.
    write("material._EmissionColor.b", 0.5f);
    EXPECT_TRUE(gi.seen.empty());
    // Replaces the default index, which stands for no realtime lightmap, so emission writes are
    // now reported.
    m_Renderer->SetRealtimeLightmapIndex(3);
    // Red and green alone report nothing, and neither does the blue of another property. The
    // colour is handed over whole when blue is written, so blue has to come last: 0.25 and 0.75
    // are already in place when 0.125 arrives.
    write("material._EmissionColor.r", 0.25f);
    write("material._EmissionColor.g", 0.75f);
    write("material._Color.b", 1.0f);
    EXPECT_TRUE(gi.seen.empty());
    write("material._EmissionColor.b", 0.125f);
    ASSERT_EQ(1u, gi.seen.size());
    EXPECT_EQ(m_Renderer, gi.seen[0].first);
    EXPECT_EQ(0.25f, gi.seen[0].second.r);
    EXPECT_EQ(0.75f, gi.seen[0].second.g);
    EXPECT_EQ(0.125f, gi.seen[0].second.b);

    SetIEnlighten(nullptr);
    Renderer::CleanupClass();
    SetIAnimation(nullptr);
}
