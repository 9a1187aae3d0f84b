// The renderer and the components over it: the shared run-time mesh while
// white, a private tinted copy otherwise and the shared mesh back when white
// again, materials by mesh layout and translucency, sorting, the changed
// event, modifiers, static batches left alone; frames chosen by index and
// played over time; renderers stacked by the sorter.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/VectorGraphics/SVGFrameComponents.h"
#include "Libraries/VectorGraphics/SVGGradientAtlas.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Libraries/VectorGraphics/SVGRenderer.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/meshes/renderers/Renderer.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"
#include "Tests/common/LogCapture.h"

using NorvaEngine::Color;
using NorvaEngine::Color32;
using ScriptMaterial = NorvaEngine::Material;
using NorvaEngine::Mesh;
using VectorGraphics::SVGAsset;
using VectorGraphics::SVGFrameAnimator;
using VectorGraphics::SVGFramePlayer;
using VectorGraphics::SVGMeshTools;
using VectorGraphics::SVGRenderer;
using VectorGraphics::SVGSorter;

namespace
{
// Drives the components by hand: a test builds an asset and a game object, changes public fields,
// and calls LateUpdate or UpdateRenderer itself where a running scene would do it once a frame.
// What is drawn is then read back from the mesh filter and the mesh renderer, not from the
// component's own fields alone. Work put off by the components, such as the destruction of a
// private mesh copy, is carried out through RunDelayedCalls before a test looks at its result.
// Objects and assets made by the helpers are listed in the fixture, which destroys the objects
// first.
class RendererTest : public VectorGraphicsTest
{
protected:
    void TearDown() override
    {
        // Renderers first: they own their copies, assets their run-time meshes.
        EngineApiTest::RunDelayedCalls();
        {
            // Catches what is logged while the objects are taken down, so that it does not mix
            // with the output of the test.
            LogCapture quiet;
            // A test may have destroyed its game object already. op_Equality with null is true for
            // a destroyed object, where a plain pointer comparison would still see an address and
            // destroy it twice.
            for (NorvaEngine::GameObject* object : m_Objects)
                if (!NorvaEngine::Object::op_Equality(object, nullptr))
                    NorvaEngine::Object::DestroyImmediate(object);
            for (SVGAsset* asset : m_Assets)
            {
                // The run-time mesh can be the shared mesh itself, and then it must be destroyed
                // once, by the line after this one.
                if (asset->runtimeMesh != nullptr && asset->runtimeMesh != asset->sharedMesh)
                    NorvaEngine::Object::DestroyImmediate(asset->runtimeMesh);
                NorvaEngine::Object::DestroyImmediate(asset->sharedMesh);
                NorvaEngine::Object::DestroyImmediate(asset);
            }
        }
        m_Objects.clear();
        m_Assets.clear();
        VectorGraphicsTest::TearDown();
    }

    template<class T>
    T* Add(NorvaEngine::GameObject* object)
    {
        // AddComponent takes a type object and returns a base pointer; the cast holds because the
        // type object is made from T itself.
        return static_cast<T*>(object->AddComponent(trx::GetTypeObject(trx::ClassOf<T>())));
    }

    NorvaEngine::GameObject* Object(const char* name)
    {
        auto* object = trx::New<NorvaEngine::GameObject>();
        object->ConstructWithName(trx::String::FromUtf8(name));
        m_Objects.push_back(object);
        return object;
    }

    SVGRenderer* NewRenderer(const char* name = "Shape") { return Add<SVGRenderer>(Object(name)); }

    // A quad coloured (200, 100, 50, 255) naming gradient 1 of its own.
    SVGAsset* NewAsset(int32_t format = 1)
    {
        auto* asset = static_cast<SVGAsset*>(NorvaEngine::ScriptableObject::CreateInstanceFromType(trx::GetTypeObject(trx::ClassOf<SVGAsset>())));
        asset->sharedMesh = SVGMeshTools::CreateQuad({0.5f, 0.5f});
        SVGMeshTools::SetColor(asset->sharedMesh, {200, 100, 50, 255});
        SVGMeshTools::SetUV2(asset->sharedMesh, {1.0f, 0.0f});
        VectorGraphics::SVGGradient* ramp = MakeGradient({{{0, 0, 0, 255}, 0.0f}, {{255, 255, 255, 255}, 1.0f}}, {});
        // Agrees with the x of 1 written to the quad's second texture coordinate above, which
        // names the gradient by its atlas index.
        ramp->atlasIndex = 1;
        asset->sharedGradients = trx::Array<VectorGraphics::SVGGradient*>::New(1);
        asset->sharedGradients->Data()[0] = ramp;
        asset->format = format;
        m_Assets.push_back(asset);
        return asset;
    }

    static ScriptMaterial* NewMaterial()
    {
        auto* material = trx::New<ScriptMaterial>();
        material->Construct(nullptr);
        return material;
    }

    // The mesh that really gets drawn, taken from the filter, so it can be compared with both the
    // asset's mesh and the renderer's copy.
    static Mesh* Drawn(SVGRenderer* renderer) { return renderer->get_meshFilter()->get_sharedMesh(); }

    static trx::Array<ScriptMaterial*>* MaterialsOf(std::initializer_list<ScriptMaterial*> list)
    {
        auto* array = trx::Array<ScriptMaterial*>::New(int32_t(list.size()));
        int32_t i = 0;
        for (ScriptMaterial* material : list)
            array->Data()[i++] = material;
        return array;
    }

    std::vector<NorvaEngine::GameObject*> m_Objects;
    std::vector<SVGAsset*> m_Assets;
    std::vector<ScriptMaterial*> m_Materials;
};
} // namespace

TEST_F(RendererTest, WhiteSharesTheRunTimeMeshAndATintDrawsAPrivateCopy)
{
    SVGAsset* asset = NewAsset();
    SVGRenderer* renderer = NewRenderer();
    renderer->set_vectorGraphics(asset);
    Mesh* shared = asset->get_runtimeMesh();
    EXPECT_EQ(Drawn(renderer), shared);
    EXPECT_EQ(renderer->meshCopy, nullptr);

    // Setting the field draws nothing by itself; the LateUpdate that follows notices the new
    // colour and makes the copy.
    renderer->color = Color{0.5f, 1.0f, 0.25f, 1.0f};
    renderer->LateUpdate();
    Mesh* copy = Drawn(renderer);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, shared);
    EXPECT_EQ(copy, renderer->meshCopy);
    // Each channel times the tint's byte, divided by 255 and truncated.
    const Color32 tinted = SVGMeshTools::GetColors32(copy)->Data()[2];
    // 0.5 becomes the byte 127 and 0.25 becomes 63, both truncated. Red is then 200 * 127 / 255 =
    // 99 and blue 50 * 63 / 255 = 12. Rounding at either step would give other values.
    EXPECT_EQ(int(tinted.r), 200 * 127 / 255);
    EXPECT_EQ(int(tinted.g), 100);
    EXPECT_EQ(int(tinted.b), 50 * 63 / 255);
    EXPECT_EQ(int(tinted.a), 255);
    // The shared mesh keeps its 200, since other renderers of the same asset draw it too.
    EXPECT_EQ(int(SVGMeshTools::GetColors32(shared)->Data()[2].r), 200);

    // A second tint writes into the same copy.
    renderer->color = Color{0.0f, 1.0f, 1.0f, 1.0f};
    renderer->LateUpdate();
    EXPECT_EQ(Drawn(renderer), copy);
    EXPECT_EQ(int(SVGMeshTools::GetColors32(copy)->Data()[0].r), 0);

    renderer->color = Color::white();
    renderer->LateUpdate();
    EXPECT_EQ(Drawn(renderer), shared);
    EXPECT_EQ(renderer->meshCopy, nullptr);
    // The renderer lets go of the copy at once, but the copy's destruction may wait for the
    // delayed calls, so they run before the copy is tested as destroyed.
    RunDelayedCalls();
    EXPECT_TRUE(NorvaEngine::Object::op_Equality(copy, nullptr));
}

TEST_F(RendererTest, APrivateCopyGoesWithItsRenderer)
{
    // Tinted, and white with a modifier: both draw a copy of their own.
    for (const bool tinted : {true, false})
    {
        SVGAsset* asset = NewAsset();
        SVGRenderer* renderer = NewRenderer();
        // Setting the asset alone leaves a white renderer on the shared mesh; the tint or the
        // modifier added next is what makes the forced update build a copy.
        renderer->set_vectorGraphics(asset);
        if (tinted)
            renderer->color = Color{0.5f, 1.0f, 1.0f, 1.0f};
        else
            renderer->AddModifier(renderer->get_meshFilter());
        renderer->UpdateRenderer(true);
        Mesh* copy = renderer->meshCopy;
        ASSERT_FALSE(NorvaEngine::Object::op_Equality(copy, nullptr)) << tinted;
        // Destroying the game object has to take the copy along: it belongs to no asset, so
        // nothing else in this test would destroy it.
        NorvaEngine::Object::DestroyImmediate(renderer->get_gameObject());
        RunDelayedCalls();
        EXPECT_TRUE(NorvaEngine::Object::op_Equality(copy, nullptr)) << tinted;
    }
}

TEST_F(RendererTest, AModifierMovesTheRendererToItsOwnCopy)
{
    SVGAsset* asset = NewAsset();
    SVGRenderer* renderer = NewRenderer();
    renderer->set_vectorGraphics(asset);
    // Any component can stand as the modifier; the mesh filter is simply one that is already
    // there. Adding it twice must leave one entry, so that the single RemoveModifier below empties
    // the list.
    NorvaEngine::Component* modifier = renderer->get_meshFilter();
    renderer->AddModifier(modifier);
    renderer->AddModifier(modifier);
    EXPECT_EQ(renderer->get_modifiers()->Count(), 1);
    int32_t prepared = 0;
    Mesh* seen = nullptr;
    renderer->onPrepareForRendering = trx::MakeClosureDelegate<VectorGraphics::SVGPrepareForRendering>([&](Mesh* mesh, bool forced) {
        ++prepared;
        seen = mesh;
        // The callback is told the update is forced although UpdateRenderer is called here without
        // an argument.
        EXPECT_TRUE(forced);
    });
    renderer->UpdateRenderer();
    EXPECT_EQ(prepared, 1);
    EXPECT_NE(Drawn(renderer), asset->get_runtimeMesh());
    // The callback receives the very mesh that is drawn, and it is not the asset's. A modifier
    // that edits its vertices therefore leaves other renderers of the asset unchanged.
    EXPECT_EQ(seen, Drawn(renderer));
    renderer->RemoveModifier(modifier);
    renderer->UpdateRenderer();
    EXPECT_EQ(Drawn(renderer), asset->get_runtimeMesh());
}

TEST_F(RendererTest, AnotherAssetRebuildsAtOnceAndTheSameOneDoesNothing)
{
    SVGAsset* first = NewAsset();
    SVGAsset* second = NewAsset();
    SVGRenderer* renderer = NewRenderer();
    std::vector<SVGAsset*> changes;
    renderer->onVectorGraphicsChanged =
        trx::MakeClosureDelegate<VectorGraphics::SVGAssetChanged>([&](SVGAsset* asset) { changes.push_back(asset); });
    // The first call raises the event before any LateUpdate, and the second, with the same asset,
    // raises none. The LateUpdate after them must not report the change again either.
    renderer->set_vectorGraphics(first);
    renderer->set_vectorGraphics(first);
    ASSERT_EQ(changes.size(), 1u);
    renderer->LateUpdate();
    EXPECT_EQ(changes.size(), 1u);
    renderer->set_vectorGraphics(second);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1], second);
    EXPECT_EQ(Drawn(renderer), second->get_runtimeMesh());
    EXPECT_EQ(renderer->lastFrameChanged, NorvaEngine::Time::get_frameCount());

    // Null is a valid asset here: it clears the remembered asset and leaves no collider shape.
    renderer->set_vectorGraphics(nullptr);
    EXPECT_EQ(renderer->lastVectorGraphics, nullptr);
    EXPECT_EQ(renderer->get_colliderShape(), nullptr);
}

TEST_F(RendererTest, MaterialsFollowTheMeshLayoutAndTheTintsAlpha)
{
    MakePackageShaders();
    SVGAsset* asset = NewAsset(0);
    auto* names = trx::Array<trx::String*>::New(2);
    names->Data()[0] = trx::String::FromUtf8("Vector Graphics/Gradient Opaque");
    names->Data()[1] = trx::String::FromUtf8("Vector Graphics/Gradient Transparent");
    asset->sharedShaders = names;
    SVGRenderer* renderer = NewRenderer();
    renderer->set_vectorGraphics(asset);
    VectorGraphics::SVGGradientAtlas* atlas = VectorGraphics::SVGGradientAtlas::get_instance();
    ScriptMaterial* r0 = atlas->gradientOpaqueMaterial;
    ScriptMaterial* r1 = atlas->gradientTransparentMaterial;
    ASSERT_NE(r0, nullptr);
    auto materials = [&] { return renderer->get_meshRenderer()->get_sharedMaterials(); };
    auto expect = [&](std::initializer_list<ScriptMaterial*> expected) {
        trx::Array<ScriptMaterial*>* actual = materials();
        ASSERT_EQ(actual->Length(), int32_t(expected.size()));
        int32_t i = 0;
        // Slot i - 1 is printed because i has already moved on in the comparison when the message
        // is put together.
        for (ScriptMaterial* material : expected)
            EXPECT_EQ(actual->Data()[i++], material) << "slot " << i - 1;
    };
    // Format 0 has an opaque and a transparent slot, filled from the asset's two shader names with
    // the atlas's own materials.
    expect({r0, r1});

    ScriptMaterial* O = NewMaterial();
    ScriptMaterial* T = NewMaterial();
    struct Case
    {
        float alpha;
        ScriptMaterial* opaque;
        ScriptMaterial* transparent;
        std::initializer_list<ScriptMaterial*> expected;
    };
    // An alpha below 1 puts the transparent material in both slots, since the opaque one would
    // ignore the alpha: {r1, r1}, or {T, T} with replacements. At alpha 1 each slot is replaced on
    // its own, and a null replacement leaves the atlas material in place, as in {r0, T} and {O,
    // r1}.
    const Case cases[] = {
        {0.5f, nullptr, nullptr, {r1, r1}}, {0.5f, O, T, {T, T}},   {1.0f, O, T, {O, T}},
        {1.0f, nullptr, T, {r0, T}},        {1.0f, O, nullptr, {O, r1}},
    };
    for (const Case& c : cases)
    {
        renderer->color = Color{1.0f, 1.0f, 1.0f, c.alpha};
        renderer->opaqueMaterial = c.opaque;
        renderer->transparentMaterial = c.transparent;
        renderer->UpdateRenderer(true);
        expect(c.expected);
    }
    // One material for the whole mesh: the transparent replacement goes into
    // the first slot, else the asset's materials are used as they are.
    asset->format = 1;
    // The renderer still holds O and an alpha of 1 from the last case. O appears in neither result
    // below: with format 1 the opaque replacement is passed over.
    renderer->transparentMaterial = T;
    renderer->UpdateRenderer(true);
    expect({T, r1});
    renderer->transparentMaterial = nullptr;
    renderer->UpdateRenderer(true);
    expect({r0, r1});
    NorvaEngine::Object::DestroyImmediate(O);
    NorvaEngine::Object::DestroyImmediate(T);
}

TEST_F(RendererTest, SortingIsAppliedAndAStaticBatchIsLeftAlone)
{
    SVGAsset* asset = NewAsset();
    SVGRenderer* renderer = NewRenderer();
    renderer->sortingOrder = 7;
    renderer->LateUpdate();
    EXPECT_EQ(renderer->get_meshRenderer()->get_sortingOrder(), 7);
    auto* engineRenderer = static_cast<Renderer*>(GetNativeObject(renderer->get_meshRenderer()));
    // The engine-side value is changed behind the component's back, so the component's own 7 is
    // unchanged. The forced update must write it again all the same.
    engineRenderer->SetSortingOrder(3);
    renderer->UpdateRenderer(true);
    EXPECT_EQ(engineRenderer->GetSortingOrder(), 7);

    // A sub-mesh count above zero marks the renderer as part of a static batch. From here on the
    // component must not give it a mesh, and disabling the component must leave the mesh renderer
    // enabled, or the batched geometry would disappear.
    StaticBatchInfo batch;
    batch.subMeshCount = 1;
    engineRenderer->SetStaticBatchInfo(batch);
    renderer->set_vectorGraphics(asset);
    EXPECT_EQ(Drawn(renderer), nullptr);
    renderer->LateUpdate();
    EXPECT_EQ(Drawn(renderer), nullptr);
    renderer->OnDisable();
    EXPECT_TRUE(renderer->get_meshRenderer()->get_enabled());
}

// Scripts ask the renderer whether culling sees it, and the atlas for the
// cameras it may draw for.
TEST_F(RendererTest, VisibilityIsTheMeshRenderersAndTheAtlasListsTheEnabledCameras)
{
    SVGRenderer* renderer = NewRenderer();
    EXPECT_FALSE(renderer->get_isVisible());
    auto* engineRenderer = static_cast<Renderer*>(GetNativeObject(renderer->get_meshRenderer()));
    // Calls what culling would call, so that the flag changes without a frame being rendered.
    engineRenderer->BecameVisible();
    EXPECT_TRUE(renderer->get_isVisible());
    engineRenderer->BecameInvisible();
    EXPECT_FALSE(renderer->get_isVisible());

    // Counted first and compared by difference, so cameras that exist already do not matter.
    const int32_t before = VectorGraphics::SVGGradientAtlas::get_allCameras()->Length();
    auto* eye = Add<NorvaEngine::Camera>(Object("Eye"));
    trx::Array<NorvaEngine::Camera*>* cameras = VectorGraphics::SVGGradientAtlas::get_allCameras();
    ASSERT_EQ(before + 1, cameras->Length());
    EXPECT_TRUE(std::find(cameras->Data(), cameras->Data() + cameras->Length(), eye) != cameras->Data() + cameras->Length());
}

TEST_F(RendererTest, TheFrameAnimatorShowsTheFrameItsIndexWrapsTo)
{
    SVGRenderer* renderer = NewRenderer();
    auto* animator = Add<SVGFrameAnimator>(renderer->get_gameObject());
    animator->frames = trx::Array<SVGAsset*>::New(4);
    for (int32_t i = 0; i < 4; ++i)
        animator->frames->Data()[i] = NewAsset();
    // The index wraps over 4 frames and then drops its fraction: 5.5 wraps to 1.5 and shows frame
    // 1, -0.5 wraps to 3.5 and shows frame 3. 3.99 shows frame 3 and is not rounded up to 4, which
    // would wrap to 0.
    const std::pair<float, int32_t> cases[] = {{5.5f, 1}, {-0.5f, 3}, {0.0f, 0}, {3.99f, 3}};
    for (const auto& [index, frame] : cases)
    {
        animator->frameIndex = index;
        animator->LateUpdate();
        EXPECT_EQ(renderer->get_vectorGraphics(), animator->frames->Data()[frame]) << index;
    }
    // The last case left frame 3 showing, so seeing frame 0 here proves that a NaN index is
    // handled and not just skipped.
    animator->frameIndex = std::nanf("");
    animator->LateUpdate();
    EXPECT_EQ(renderer->get_vectorGraphics(), animator->frames->Data()[0]);
}

TEST_F(RendererTest, TheFramePlayerShowsFramesByProgressAndCompletesItsPasses)
{
    SVGRenderer* renderer = NewRenderer();
    auto* player = Add<SVGFramePlayer>(renderer->get_gameObject());
    ASSERT_EQ(player->svgRenderer, renderer);
    player->frames = trx::Array<SVGAsset*>::New(4);
    for (int32_t i = 0; i < 4; ++i)
        player->frames->Data()[i] = NewAsset();
    player->Play();
    // Progress 0.3 over four frames is 1.2, so frame 1 shows.
    player->Advance(0.3f);
    EXPECT_EQ(renderer->get_vectorGraphics(), player->frames->Data()[1]);
    int32_t completed = 0;
    player->onComplete = trx::MakeClosureDelegate<VectorGraphics::SVGFramePlayerEvent>([&](SVGFramePlayer* who) {
        EXPECT_EQ(who, player);
        ++completed;
    });
    // 0.3 and 0.7 complete the pass. At progress 1 the index would be 4, one past the end, so the
    // last frame has to be held, and the time rests at exactly 1.
    player->Advance(0.7f);
    EXPECT_EQ(renderer->get_vectorGraphics(), player->frames->Data()[3]);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(player->get_isPlaying());
    EXPECT_EQ(player->time, 1.0f);

    // Back and forth once: the first pass flips, the second completes at 0.
    player->Stop();
    player->wrapMode = SVGFramePlayer::kPingPong;
    player->loops = 1;
    player->Play();
    // Longer than one pass, so the direction turns within a single step. The steps of 0.5 and 0.6
    // after it add up to 1.1: the first alone does not reach the start again, and both together
    // do, whether or not the extra 0.25 counts towards the way back.
    player->Advance(1.25f);
    EXPECT_FALSE(player->forward);
    EXPECT_EQ(player->loopCount, 1);
    EXPECT_TRUE(player->get_isPlaying());
    player->Advance(0.5f);
    EXPECT_TRUE(player->get_isPlaying());
    player->Advance(0.6f);
    EXPECT_FALSE(player->get_isPlaying());
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(player->time, 0.0f);
    EXPECT_EQ(renderer->get_vectorGraphics(), player->frames->Data()[0]);

    // Without frames it says so and keeps going.
    player->frames = nullptr;
    player->Restart();
    // The capture begins after Restart, so the one line counted is the one Advance writes.
    LogCapture log;
    player->Advance(0.1f);
    EXPECT_EQ(log.Count("SVGFramePlayer has no frames"), 1u);
}

TEST_F(RendererTest, TheSorterStacksRenderersDepthFirstAndNumbersEachPassFromZero)
{
    NorvaEngine::GameObject* root = Object("Stack");
    auto* sorter = Add<SVGSorter>(root);
    auto child = [&](const char* name, NorvaEngine::Transform* parent, SVGAsset* asset, bool overrideSorter) {
        SVGRenderer* renderer = NewRenderer(name);
        // The field is written directly and not through set_vectorGraphics, so no mesh is built
        // here; the sorter works from the field.
        renderer->vectorGraphics = asset;
        renderer->overrideSorter = overrideSorter;
        renderer->get_transform()->SetParent(parent);
        return renderer;
    };
    SVGAsset* asset = NewAsset();
    SVGRenderer* a = child("a", root->get_transform(), asset, false);
    SVGRenderer* b = child("b", root->get_transform(), asset, true);
    SVGRenderer* underB = child("under b", b->get_transform(), asset, false);
    SVGRenderer* empty = child("empty", root->get_transform(), nullptr, false);
    SVGRenderer* underEmpty = child("under empty", empty->get_transform(), asset, false);
    SVGRenderer* c = child("c", root->get_transform(), asset, false);
    // Both values lie outside what the sorter hands out, so a renderer it passes over can be told
    // by its old number.
    underEmpty->sortingOrder = -5;
    b->sortingOrder = -6;

    // The walk goes a, b, under b, empty, c. b keeps its own order but its child is still
    // numbered, while a renderer without an asset ends the walk at that branch, which leaves its
    // child at -5. A second pass has to give the same numbers, and depths that do not add up from
    // pass to pass.
    for (int pass = 0; pass < 2; ++pass)
    {
        sorter->LateUpdate();
        EXPECT_EQ(a->sortingOrder, 0);
        EXPECT_EQ(underB->sortingOrder, 1);
        EXPECT_EQ(c->sortingOrder, 2);
        EXPECT_EQ(b->sortingOrder, -6);
        EXPECT_EQ(underEmpty->sortingOrder, -5);
    }
    // A flat quad has no depth: each renderer moves on by the spacing.
    EXPECT_FLOAT_EQ(a->get_transform()->get_position().z, 0.0f);
    EXPECT_FLOAT_EQ(underB->get_transform()->get_position().z, -0.01f);
    EXPECT_FLOAT_EQ(c->get_transform()->get_position().z, -0.02f);
}
