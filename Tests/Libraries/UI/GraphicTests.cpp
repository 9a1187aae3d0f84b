// Graphic on a canvas: its default quad, the dirty flags that equal writes
// and inactivity leave alone, the registry of its canvas, and its rebuild
// handing the canvas renderer a mesh and the default material.
#include <gtest/gtest.h>

#include <vector>

#include "Libraries/UI/Graphic.h"
#include "Libraries/UI/VertexHelper.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/loading/BatchDelete.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/UI/UITestSupport.h"

using NorvaUI::Graphic;

namespace
{
// Checks a graphic of 100 by 50 units under a canvas: the quad it writes into a vertex helper, the
// dirty flags its setters raise, and its place in the canvas's registry. Enabling the graphic
// raises its flags and queues it with the shared update registry, and PerformUpdate rebuilds it
// and lowers them again. Tests that start from lowered flags therefore run that pass first, and
// those that dirty the graphic run it once more before ending.
class GraphicTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        ::GameObject* canvas = Make("Canvas", nullptr, "Canvas");
        ::GameObject* element = Make("Element", canvas, "CanvasRenderer");
        m_Canvas = static_cast<NorvaEngine::GameObject*>(GetManagedWrapper(canvas));
        m_Element = static_cast<NorvaEngine::GameObject*>(GetManagedWrapper(element));
        auto* rect = static_cast<NorvaEngine::RectTransform*>(m_Element->get_transform());
        // Puts the rectangle's lower-left corner at the local origin, so the quad runs from 0, 0
        // to 100, 50; a centred pivot would shift every expected position.
        rect->set_pivot({0, 0});
        rect->set_sizeDelta({100, 50});
        // Added last, once the element has its canvas parent and renderer, which the graphic needs
        // when it is enabled.
        m_Graphic = Add<Graphic>(m_Element);
    }

    void TearDown() override
    {
        // The element goes before its canvas. An ID that no longer finds an object is skipped.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceID(*it))
                DestroyObjectChecked(object);
        m_Made.clear();
        // Stopped only after the objects are destroyed, as their destruction may still hand work
        // to it.
        ShutdownBatchDeleteThread();
        UITest::TearDown();
    }

    ::GameObject* Make(const char* name, ::GameObject* parent, const char* component)
    {
        ::GameObject* gameObject = CreateGameObject(name, "RectTransform", component, nullptr);
        if (parent != nullptr)
            gameObject->QueryComponent<::Transform>()->SetParent(parent->QueryComponent<::Transform>());
        m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    NorvaEngine::GameObject* m_Canvas = nullptr;
    NorvaEngine::GameObject* m_Element = nullptr;
    Graphic* m_Graphic = nullptr;
    std::vector<InstanceID> m_Made;
};

TEST_F(GraphicTest, TheDefaultQuadSpansTheRectangle)
{
    NorvaUI::VertexHelper* vh = NorvaUI::VertexHelper::New();
    m_Graphic->OnPopulateMesh(vh);
    ASSERT_EQ(vh->get_currentVertCount(), 4);
    // Corners run clockwise from the lower left, and the UVs follow the same order.
    const float positions[4][2] = {{0, 0}, {0, 50}, {100, 50}, {100, 0}};
    const float uvs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    NorvaEngine::UIVertex vertex;
    for (int32_t i = 0; i < 4; ++i)
    {
        vh->PopulateUIVertex(vertex, i);
        EXPECT_FLOAT_EQ(vertex.position.x, positions[i][0]);
        EXPECT_FLOAT_EQ(vertex.position.y, positions[i][1]);
        EXPECT_FLOAT_EQ(vertex.uv0.x, uvs[i][0]);
        EXPECT_FLOAT_EQ(vertex.uv0.y, uvs[i][1]);
        EXPECT_EQ(vertex.color.a, 255);
    }
    // Two triangles share the diagonal from corner 0 to corner 2.
    const int32_t indices[] = {0, 1, 2, 2, 3, 0};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(vh->m_Indices->get_Item(i), indices[i]);
    // Comes after the last read, since the indices are taken directly from the helper's own list.
    vh->Dispose();
}

TEST_F(GraphicTest, EqualWritesAndInactiveGraphicsRaiseNothing)
{
    // Enabled: everything dirty, then rebuilt by the registry's pass.
    EXPECT_TRUE(m_Graphic->m_VertsDirty);
    EXPECT_TRUE(m_Graphic->m_MaterialDirty);
    NorvaUI::CanvasUpdateRegistry::get_instance()->PerformUpdate();
    EXPECT_FALSE(m_Graphic->m_VertsDirty);
    EXPECT_FALSE(m_Graphic->m_MaterialDirty);
    EXPECT_EQ(m_Graphic->get_canvasRenderer()->get_materialCount(), 1);

    // None of these may raise a flag: white and no material are the values already held, and the
    // raycast target plays no part in mesh or material.
    m_Graphic->set_color(NorvaEngine::Color::white());
    m_Graphic->set_material(nullptr);
    m_Graphic->set_raycastTarget(false);
    EXPECT_FALSE(m_Graphic->m_VertsDirty);
    EXPECT_FALSE(m_Graphic->m_MaterialDirty);
    // Colour is stored in the vertices, so a real change dirties the mesh.
    m_Graphic->set_color({0, 0, 0, 1});
    EXPECT_TRUE(m_Graphic->m_VertsDirty);
    NorvaUI::CanvasUpdateRegistry::get_instance()->PerformUpdate();

    m_Element->SetActive(false);
    // While inactive, the request is dropped, not remembered. Activation dirties the graphic anew,
    // which makes up for it.
    m_Graphic->SetVerticesDirty();
    EXPECT_FALSE(m_Graphic->m_VertsDirty);
    m_Element->SetActive(true);
    EXPECT_TRUE(m_Graphic->m_VertsDirty);
    NorvaUI::CanvasUpdateRegistry::get_instance()->PerformUpdate();
}

TEST_F(GraphicTest, TheGraphicIsListedUnderItsCanvasWhileEnabled)
{
    auto* canvas = static_cast<NorvaEngine::Canvas*>(m_Canvas->GetComponent(trx::GetTypeObject(trx::ClassOf<NorvaEngine::Canvas>())));
    EXPECT_EQ(m_Graphic->get_canvas(), canvas);
    trx::List<Graphic*>* graphics = NorvaUI::GraphicRegistry::GetGraphicsForCanvas(canvas);
    ASSERT_EQ(graphics->get_Count(), 1);
    EXPECT_EQ(graphics->get_Item(0), m_Graphic);
    m_Graphic->set_enabled(false);
    // The list is asked for again because a canvas without graphics need not give the same list
    // object as before.
    EXPECT_EQ(NorvaUI::GraphicRegistry::GetGraphicsForCanvas(canvas)->get_Count(), 0);
    m_Graphic->set_enabled(true);
    // Enabling queued the graphic again; this pass empties the queue before TearDown destroys the
    // element.
    NorvaUI::CanvasUpdateRegistry::get_instance()->PerformUpdate();
}
} // namespace
