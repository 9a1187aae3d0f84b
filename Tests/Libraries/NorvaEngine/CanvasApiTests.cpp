// NorvaEngine.Canvas, CanvasGroup and CanvasRenderer over the engine's UI
// components: the canvas's clamped and root-resolved settings, the group's
// alpha clamp, and what a canvas renderer takes from a script (mesh,
// materials by checked index, colour, clipping, cull).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Canvas.h"
#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/loading/BatchDelete.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasGroup.h"
#include "Runtime/ui/CanvasRenderer.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Reads the list's backing array directly, without comparing the index with the list's count.
// Slots past the count may exist and hold leftovers, so callers check get_Count first.
template<class T>
const T& ListItem(trx::List<T>* list, int32_t index)
{
    return list->_items->Data()[index];
}

constexpr const char* kMaterialIndexError = "Failed setting material. Index is out of bounds.";

// Tests build native objects with Make and talk to them through managed wrappers. Wrapper goes
// from a native component to its script object, and Native goes back by instance ID. Whatever is
// made is recorded in m_Made and destroyed after the test.
class CanvasApiTest : public EngineApiTest
{
protected:
    void TearDown() override
    {
        // Newest first, so children go before the parents they were attached to. An ID that no
        // longer resolves, such as an element the test destroyed itself, is passed over.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceID(*it))
                DestroyObjectChecked(object);
        m_Made.clear();
        ShutdownBatchDeleteThread();
        EngineApiTest::TearDown();
    }

    ::GameObject& Make(const char* name, ::GameObject* parent, const char* component, const char* other = nullptr)
    {
        ::GameObject* gameObject = CreateGameObject(name, "RectTransform", component, other, nullptr);
        // The objects are created with a RectTransform, and asking for the base type Transform
        // finds it.
        if (parent != nullptr)
            gameObject->QueryComponent<::Transform>()->SetParent(parent->QueryComponent<::Transform>());
        m_Made.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }

    // The cast is unchecked, so Script has to be the wrapper class that belongs to Native.
    template<class Script, class Native>
    Script* Wrapper(::GameObject& gameObject)
    {
        return static_cast<Script*>(GetManagedWrapper(gameObject.QueryComponent<Native>()));
    }

    // The renderer gets a canvas as its parent, and both objects are recorded, so a test only
    // needs the returned wrapper.
    NorvaEngine::CanvasRenderer* NewElement()
    {
        ::GameObject& canvas = Make("Canvas", nullptr, "Canvas");
        ::GameObject& element = Make("Element", &canvas, "CanvasRenderer");
        return Wrapper<NorvaEngine::CanvasRenderer, UI::CanvasRenderer>(element);
    }

    NorvaEngine::Material* NewMaterial()
    {
        Material* material = Material::CreateMaterial(nullptr, 0);
        m_Made.push_back(material->GetInstanceID());
        return static_cast<NorvaEngine::Material*>(GetManagedWrapper(material));
    }

    // A quad built as a script builds it.
    NorvaEngine::Mesh* NewQuadMesh()
    {
        auto* mesh = trx::New<NorvaEngine::Mesh>();
        // New only allocates the script object. Construct runs its constructor, so it has to come
        // before the instance ID is read and the mesh is filled.
        mesh->Construct();
        m_Made.push_back(mesh->GetInstanceID());
        auto* positions = trx::Array<NorvaEngine::Vector3>::New(4);
        (*positions)[0] = {0, 0, 0};
        (*positions)[1] = {10, 0, 0};
        (*positions)[2] = {0, 10, 0};
        (*positions)[3] = {10, 10, 0};
        mesh->SetArrayForChannel(NorvaEngine::Mesh::kVertex, positions);
        auto* triangles = trx::Array<int32_t>::New(6);
        // Two triangles, 0-2-1 and 1-2-3, that share the edge between corners 1 and 2 and have the
        // same winding.
        const int32_t order[] = {0, 2, 1, 1, 2, 3};
        for (int32_t i = 0; i < 6; ++i)
            (*triangles)[i] = order[i];
        mesh->set_triangles(triangles);
        return mesh;
    }

    // Dereferences the lookup without a check, so the object must still be alive.
    template<class T>
    static T& Native(NorvaEngine::Object* object)
    {
        return *static_cast<T*>(FindObjectByInstanceID(object->GetInstanceID()));
    }

    std::vector<InstanceID> m_Made;
};

TEST_F(CanvasApiTest, ScaleFactorClampsToItsMinimumAndIgnoresNaN)
{
    ::GameObject& root = Make("Root", nullptr, "Canvas");
    auto* canvas = Wrapper<NorvaEngine::Canvas, UI::Canvas>(root);
    canvas->set_scaleFactor(2.0f);
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 2.0f);
    // NaN compares false with everything, so a plain minimum test could let it through or turn it
    // into the minimum; the old value 2 has to stay.
    canvas->set_scaleFactor(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 2.0f);
    canvas->set_scaleFactor(0.0f);
    // Zero is raised to the smallest allowed factor, 0.0001, not refused like NaN.
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 0.0001f);
    canvas->set_referencePixelsPerUnit(-5.0f);
    EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 0.0001f);
}

TEST_F(CanvasApiTest, ANestedCanvasReadsItsRootsSettingsAndSortingOrderKeepsSixteenBits)
{
    ::GameObject& root = Make("Root", nullptr, "Canvas");
    ::GameObject& nested = Make("Nested", &root, "Canvas");
    auto* rootCanvas = Wrapper<NorvaEngine::Canvas, UI::Canvas>(root);
    auto* nestedCanvas = Wrapper<NorvaEngine::Canvas, UI::Canvas>(nested);
    EXPECT_TRUE(rootCanvas->get_isRootCanvas());
    EXPECT_FALSE(nestedCanvas->get_isRootCanvas());
    // The same wrapper object comes back for the same native canvas, so pointers can be compared.
    // A root canvas names itself as its root.
    EXPECT_EQ(nestedCanvas->get_rootCanvas(), rootCanvas);
    EXPECT_EQ(rootCanvas->get_rootCanvas(), rootCanvas);

    rootCanvas->set_sortingOrder(40000);
    // The order is kept in 16 signed bits: 40000 does not fit and wraps to 40000 - 65536 = -25536.
    EXPECT_EQ(rootCanvas->get_sortingOrder(), -25536);
    // Without override sorting the nested canvas neither stores an order nor has one of its own.
    nestedCanvas->set_sortingOrder(7);
    // The 7 set above was dropped, and the nested canvas reads its root's order.
    EXPECT_EQ(nestedCanvas->get_sortingOrder(), -25536);
    rootCanvas->set_scaleFactor(3.0f);
    EXPECT_FLOAT_EQ(nestedCanvas->get_scaleFactor(), 3.0f);
    root.QueryComponent<UI::Canvas>()->SetRenderMode(UI::kScreenSpaceCamera);
    // A camera canvas without a camera renders as an overlay, for the nested one too.
    EXPECT_EQ(nestedCanvas->get_renderMode(), 0);
    EXPECT_EQ(nestedCanvas->get_worldCamera(), nullptr);
}

TEST_F(CanvasApiTest, GroupAlphaIsKeptBetweenZeroAndOneAndTheGroupAnswersRaycastsByItsFlag)
{
    ::GameObject& root = Make("Root", nullptr, "Canvas", "CanvasGroup");
    auto* group = Wrapper<NorvaEngine::CanvasGroup, UI::CanvasGroup>(root);
    // A value inside the range passes unchanged, and one on either side lands on the nearer limit.
    struct Case
    {
        float set, expected;
    };
    for (const Case c : {Case{0.25f, 0.25f}, Case{1.5f, 1.0f}, Case{-2.0f, 0.0f}})
    {
        group->set_alpha(c.set);
        EXPECT_FLOAT_EQ(group->get_alpha(), c.expected) << c.set;
    }
    // The point and the null camera play no part in the answer; only the group's flag does.
    EXPECT_EQ(group->AcceptsRaycast({0, 0}, nullptr), group->get_blocksRaycasts());
    EXPECT_TRUE(group->get_interactable());
    EXPECT_FALSE(group->get_ignoreParentGroups());
}

TEST_F(CanvasApiTest, AMaterialIndexOutsideTheListIsLoggedAndSetsNothing)
{
    NorvaEngine::CanvasRenderer* renderer = NewElement();
    NorvaEngine::Material* material = NewMaterial();
    renderer->set_materialCount(2);
    // The valid indices are 0 and 1. The cases are the first one below, the first one past the
    // end, and the most negative value, which a careless subtraction or cast would mishandle.
    for (const int32_t index : {-1, 2, std::numeric_limits<int32_t>::min()})
    {
        // A new capture in each round, so the count of one belongs to this index alone.
        LogCapture log;
        renderer->SetMaterial(material, index);
        EXPECT_EQ(log.Count(kMaterialIndexError), 1u) << index;
        // A bad index must not grow the list to make room for it.
        EXPECT_EQ(renderer->get_materialCount(), 2) << index;
    }
    LogCapture log;
    renderer->SetMaterial(material, 1);
    renderer->set_popMaterialCount(1);
    renderer->SetPopMaterial(material, 0);
    EXPECT_TRUE(log.Messages().empty());
    // The pop materials have a count of their own: index 1 is valid in the ordinary list of two
    // but past the end of this list of one.
    renderer->SetPopMaterial(material, 1);
    EXPECT_EQ(log.Count(kMaterialIndexError), 1u);
}

TEST_F(CanvasApiTest, MaterialWithTextureGrowsAnEmptyListToOneAndKeepsALongerOne)
{
    NorvaEngine::CanvasRenderer* renderer = NewElement();
    NorvaEngine::Material* material = NewMaterial();
    // The call sets slot 0, so on a renderer without materials the count has to become 1 first. A
    // null texture is accepted.
    renderer->SetMaterialWithTexture(material, nullptr);
    EXPECT_EQ(renderer->get_materialCount(), 1);
    renderer->set_materialCount(3);
    renderer->SetMaterialWithTexture(nullptr, nullptr);
    // Setting slot 0, even to null, does not cut the list back to one.
    EXPECT_EQ(renderer->get_materialCount(), 3);
    // A huge count from a script is bounded by the engine, never allocated whole.
    renderer->set_materialCount(std::numeric_limits<int32_t>::max());
    // The bound checked here is 65536 entries, far below the two billion asked for.
    EXPECT_LE(renderer->get_materialCount(), 1 << 16);
    renderer->set_materialCount(-4);
    // A negative count is taken as zero.
    EXPECT_EQ(renderer->get_materialCount(), 0);
}

TEST_F(CanvasApiTest, ARendererTakesAScriptMeshAndClearPutsItBack)
{
    NorvaEngine::CanvasRenderer* renderer = NewElement();
    UI::CanvasRenderer& native = Native<UI::CanvasRenderer>(renderer);
    renderer->SetColor({1.0f, 0.5f, 0.25f, 0.75f});
    const NorvaEngine::Color color = renderer->GetColor();
    EXPECT_FLOAT_EQ(color.g, 0.5f);
    EXPECT_FLOAT_EQ(color.a, 0.75f);

    renderer->SetMesh(NewQuadMesh());
    // Only the mesh bit is tested, because other changes, like the colour set above, may have
    // raised bits too.
    EXPECT_NE(native.GetDirtyFlags() & UI::kDirtyMesh, 0);
    EXPECT_TRUE(renderer->get_hasMoved());
    renderer->set_materialCount(1);
    renderer->SetMaterial(NewMaterial(), 0);
    renderer->EnableRectClipping({1, 2, 30, 40});
    renderer->set_cull(true);
    EXPECT_TRUE(renderer->get_cull());

    renderer->Clear();
    // Clear drops the material slots as well as their contents, and the colour returns to opaque
    // white.
    EXPECT_EQ(renderer->get_materialCount(), 0);
    const NorvaEngine::Color white = renderer->GetColor();
    EXPECT_FLOAT_EQ(white.r, 1.0f);
    EXPECT_FLOAT_EQ(white.a, 1.0f);
    // A null mesh, material or texture is taken as none.
    LogCapture log;
    // Started after Clear, the capture holds only what these null arguments would log.
    renderer->SetMesh(nullptr);
    renderer->SetTexture(nullptr);
    renderer->SetAlphaTexture(nullptr);
    renderer->DisableRectClipping();
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(CanvasApiTest, ADestroyedReceiverRaisesNullReference)
{
    ::GameObject& root = Make("Root", nullptr, "Canvas");
    auto* canvas = Wrapper<NorvaEngine::Canvas, UI::Canvas>(root);
    ::GameObject& element = Make("Element", &root, "CanvasRenderer");
    auto* renderer = Wrapper<NorvaEngine::CanvasRenderer, UI::CanvasRenderer>(element);
    DestroyObjectChecked(&element);
    // Null is a valid mesh and a valid material on a live renderer, so the exception can only come
    // from the destroyed receiver.
    EXPECT_EQ(RaisedBy([&] { renderer->SetMesh(nullptr); }).className, "System.NullReferenceException");
    EXPECT_EQ(RaisedBy([&] { renderer->SetMaterial(nullptr, 0); }).className, "System.NullReferenceException");
    // Destroying the element leaves its parent canvas working, with the default factor of 1.
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 1.0f);
}
} // namespace

namespace
{
// Handlers append here, so the text shows both who was called and in which order.
std::string s_Heard;
} // namespace

TEST_F(CanvasApiTest, WillRenderCanvasesCallsItsSubscribersInOrderUntilTheyLeave)
{
    s_Heard.clear();
    // With no subscribers the slot is null, and sending has to do nothing.
    NorvaEngine::Canvas::SendWillRenderCanvases();
    auto* first = trx::MakeClosureDelegate<NorvaEngine::WillRenderCanvases>([]() { s_Heard += "first;"; });
    auto* second = trx::MakeClosureDelegate<NorvaEngine::WillRenderCanvases>([]() { s_Heard += "second;"; });
    NorvaEngine::Canvas::add_willRenderCanvases(first);
    NorvaEngine::Canvas::add_willRenderCanvases(second);
    // Updating the canvases on request also raises the event, without a separate send.
    NorvaEngine::Canvas::UpdateCanvasesNow();
    EXPECT_EQ(s_Heard, "first;second;");
    // Removal works on the delegate that was added, so the test keeps the pointers; a new closure
    // with the same body would be a different delegate.
    NorvaEngine::Canvas::remove_willRenderCanvases(first);
    NorvaEngine::Canvas::SendWillRenderCanvases();
    // The first two entries are from the earlier update; this send adds only "second;".
    EXPECT_EQ(s_Heard, "first;second;second;");
    NorvaEngine::Canvas::remove_willRenderCanvases(second);
    // Removing the last subscriber leaves null again, not an empty delegate.
    EXPECT_EQ(NorvaEngine::Canvas::willRenderCanvases, nullptr);
    s_Heard.clear();
}

TEST_F(CanvasApiTest, VertexStreamsSplitIntoReusedArraysAndComeBackByIndex)
{
    using namespace NorvaEngine;
    auto* vertices = trx::List<UIVertex>::New(8);
    for (int32_t i = 0; i < 6; ++i)
    {
        // Every component carries the vertex's index i in some field, so a value that ends up in
        // the wrong list or slot can be recognised.
        UIVertex vertex{};
        vertex.position = {float(i), 0, 0};
        vertex.color = Color32{uint8_t(10 * i), 0, 0, 255};
        vertex.uv0 = {0, float(i)};
        vertex.tangent = {0, 0, 0, float(i)};
        vertices->Add(vertex);
    }
    // Room for ten, more than the six vertices need, so the split has no reason to allocate a new
    // array. The pointer kept below proves that it does not.
    auto* positions = trx::List<Vector3>::New(10);
    trx::Array<Vector3>* kept = positions->_items;
    auto* colors = trx::List<Color32>::New();
    auto* uv0s = trx::List<Vector2>::New();
    auto* uv1s = trx::List<Vector2>::New();
    auto* normals = trx::List<Vector3>::New();
    auto* tangents = trx::List<Vector4>::New();
    auto* indices = trx::List<int32_t>::New();
    const int32_t versionBefore = positions->_version;
    CanvasRenderer::SplitUIVertexStreamsWithIndices(vertices, positions, colors, uv0s, uv1s, normals, tangents, indices);
    EXPECT_EQ(positions->_items, kept);
    EXPECT_EQ(positions->get_Count(), 6);
    // The version goes up once for the whole fill and not once per element. It has to change at
    // all so that a running enumeration can notice.
    EXPECT_EQ(positions->_version, versionBefore + 1);
    // This list started empty, and its new array is exactly six long, without spare room from
    // step-by-step growth.
    EXPECT_EQ(colors->_items->Length(), 6);
    // Vertex 4 was given red 10 * 4 = 40.
    EXPECT_EQ(ListItem(colors, 4).r, 40);
    EXPECT_FLOAT_EQ(ListItem(tangents, 5).w, 5.0f);
    ASSERT_EQ(indices->get_Count(), 6);
    // The split does not merge vertices, so the indices simply count from 0 to 5.
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(ListItem(indices, i), i);

    // Back in the order 5, 0, 3.
    auto* order = trx::List<int32_t>::New();
    for (const int32_t e : {5, 0, 3})
        order->Add(e);
    auto* rebuilt = trx::List<UIVertex>::New();
    CanvasRenderer::CreateUIVertexStream(rebuilt, positions, colors, uv0s, uv1s, normals, tangents, order);
    ASSERT_EQ(rebuilt->get_Count(), 3);
    EXPECT_FLOAT_EQ(ListItem(rebuilt, 0).position.x, 5.0f);
    // Entry 2 was built from index 3, whose uv0.y is 3.
    EXPECT_FLOAT_EQ(ListItem(rebuilt, 2).uv0.y, 3.0f);

    // An index past the component lists, or a missing list, writes nothing.
    order->Add(6);
    LogCapture log;
    CanvasRenderer::CreateUIVertexStream(rebuilt, positions, colors, uv0s, uv1s, normals, tangents, order);
    CanvasRenderer::SplitUIVertexStreams(vertices, nullptr, colors, uv0s, uv1s, normals, tangents);
    // One message from each of the two calls: the bad index and the missing positions list.
    EXPECT_EQ(log.Messages().size(), 2u);
    // The order now has four entries, but the count stays at 3, so the indices are checked before
    // the target list is resized.
    EXPECT_EQ(rebuilt->get_Count(), 3);
}
