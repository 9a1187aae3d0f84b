// Rectangle clipping: intersecting rectangles, nested masks handing their
// common rectangle to the graphics below them, disjoint masks culling every
// target, and graphics that leave a mask getting their clipping and cull
// flag back.
#include <gtest/gtest.h>

#include <vector>

#include "Libraries/UI/Image.h"
#include "Libraries/UI/MaskableGraphic.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/loading/BatchDelete.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/UI/UITestSupport.h"

using NorvaEngine::Rect;
using NorvaUI::Clipping;
using NorvaUI::RectMask2D;
using NorvaUI::UIImage;

namespace
{
struct IntersectCase
{
    Rect a, b, expected;
};

TEST(ClippingRectIntersect, OverlapsTouchingEdgesAndDisjointRectangles)
{
    // Rectangles are x, y, width, height. In the first case x runs from max(0, 50) = 50 to
    // min(100, 150) = 100, a width of 50. Disjoint rectangles give all zeros, while touching ones
    // keep their position and height.
    const IntersectCase cases[] = {
        {{0, 0, 100, 100}, {50, 50, 100, 100}, {50, 50, 50, 50}},
        {{0, 0, 10, 10}, {10, 0, 10, 10}, {10, 0, 0, 10}}, // touching: zero width, still a rectangle
        {{0, 0, 10, 10}, {20, 20, 5, 5}, {0, 0, 0, 0}},
    };
    for (const IntersectCase& c : cases)
        EXPECT_EQ(Clipping::RectIntersect(c.a, c.b), c.expected) << c.a.x << "," << c.b.x;
}

class ClippingTest : public UITest
{
protected:
    // The base set-up has to run before the canvas is made. The canvas has no parent and is the
    // root that the tests hang their masks on.
    void SetUp() override
    {
        UITest::SetUp();
        m_Canvas = Make("Canvas", nullptr, "Canvas");
    }

    // Objects are destroyed newest first, so children go before their parents. Each is looked up
    // by id, and one that is already gone is skipped. The base tear-down comes last, after the
    // objects and the delete thread are finished with.
    void TearDown() override
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceID(*it))
                DestroyObjectChecked(object);
        m_Made.clear();
        ShutdownBatchDeleteThread();
        UITest::TearDown();
    }

    // An object whose rectangle starts at its parent's centre plus offset
    // (the canvas spans (0, 0, 100, 100) in its own space).
    NorvaEngine::GameObject* Make(const char* name, NorvaEngine::GameObject* parent, const char* component,
                                  NorvaEngine::Vector2 offset = {}, NorvaEngine::Vector2 size = {100, 100})
    {
        ::GameObject* made = CreateGameObject(name, "RectTransform", component, nullptr);
        // The id is kept rather than the pointer, because an id can still be looked up after the
        // object has been destroyed.
        m_Made.push_back(made->GetInstanceID());
        auto* gameObject = static_cast<NorvaEngine::GameObject*>(GetManagedWrapper(made));
        auto* rect = static_cast<NorvaEngine::RectTransform*>(gameObject->get_transform());
        // Parenting comes before the placement: SetParent keeps the world pose and so rewrites the
        // local values, which would undo an offset set earlier.
        if (parent != nullptr)
            rect->SetParent(parent->get_transform());
        // With the pivot at the lower-left corner, the anchored position places that corner, and
        // the size extends up and to the right from it.
        rect->set_pivot({0, 0});
        rect->set_anchoredPosition(offset);
        rect->set_sizeDelta(size);
        return gameObject;
    }

    // The null component ends the variadic component list early, so the object starts with just
    // its RectTransform and the mask is added through its managed type.
    RectMask2D* Mask(const char* name, NorvaEngine::GameObject* parent, NorvaEngine::Vector2 offset)
    {
        return Add<RectMask2D>(Make(name, parent, nullptr, offset));
    }

    // The offset of -50 from the centre of a 100 x 100 parent puts the image's corner on the
    // parent's corner, so the image covers its parent exactly.
    UIImage* ImageUnder(NorvaEngine::GameObject* parent)
    {
        return Add<UIImage>(Make("Image", parent, "CanvasRenderer", {-50, -50}));
    }

    // Runs the canvas update by hand; the tests have no frame loop, so clipping results are read
    // after this call.
    static void Update() { NorvaUI::CanvasUpdateRegistry::get_instance()->PerformUpdate(); }

    NorvaEngine::GameObject* m_Canvas = nullptr;
    std::vector<InstanceID> m_Made;
};

TEST_F(ClippingTest, NestedMasksClipTheirGraphicsToTheirCommonRectangle)
{
    RectMask2D* outer = Mask("Outer", m_Canvas, {-50, -50});
    RectMask2D* inner = Mask("Inner", outer->get_gameObject(), {0, 0});
    UIImage* image = ImageUnder(inner->get_gameObject());
    // The image finds its nearest enclosing mask as soon as it is added, before any update.
    EXPECT_EQ(image->m_ParentMask, inner);
    // Outer starts at 50 - 50 = 0. Inner starts at the centre of outer, 0 + 50 = 50, and reaches
    // 150, past outer's edge at 100.
    EXPECT_EQ(outer->get_canvasRect(), (Rect{0, 0, 100, 100}));
    EXPECT_EQ(inner->get_canvasRect(), (Rect{50, 50, 100, 100}));

    Update();
    // Inner clips with itself and the mask above it, the outermost first. Their rectangles share x
    // and y from 50 to 100, which gives the 50 x 50 result.
    ASSERT_EQ(inner->m_Clippers->get_Count(), 2);
    EXPECT_EQ(inner->m_Clippers->get_Item(0), outer);
    EXPECT_EQ(inner->m_LastClipRectCanvasSpace, (Rect{50, 50, 50, 50}));
    EXPECT_TRUE(inner->m_LastValidClipRect);
    EXPECT_FALSE(inner->m_ForceClip);
    // The image (50, 50, 100, 100) in canvas space overlaps the rectangle.
    EXPECT_FALSE(image->get_canvasRenderer()->get_cull());
}

TEST_F(ClippingTest, DisjointMasksCullEveryTargetAndLeavingTheMaskUndoesIt)
{
    RectMask2D* outer = Mask("Outer", m_Canvas, {-50, -50});
    // Inner starts at 50 + 200 = 250, well past outer's edge at 100, so the two share no area.
    RectMask2D* inner = Mask("Inner", outer->get_gameObject(), {200, 200});
    UIImage* image = ImageUnder(inner->get_gameObject());
    // Records each change of the cull state, which shows not just the final flag but also that
    // every change is announced once.
    std::vector<bool> heard;
    image->get_onCullStateChanged()->AddListener(trx::MakeClosureDelegate<NorvaEngine::ScriptActionOf<bool>>([&heard](bool cull) { heard.push_back(cull); }));

    Update();
    EXPECT_FALSE(inner->m_LastValidClipRect);
    EXPECT_EQ(inner->m_LastClipRectCanvasSpace, (Rect{0, 0, 0, 0}));
    EXPECT_TRUE(image->get_canvasRenderer()->get_cull());
    EXPECT_EQ(heard, (std::vector<bool>{true}));

    // Switching the mask off hands the image back unclipped and uncut.
    inner->set_enabled(false);
    EXPECT_EQ(image->m_ParentMask, outer);
    EXPECT_FALSE(image->get_canvasRenderer()->get_cull());
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_EQ(inner->m_ClipTargets->get_Count(), 0);
}

TEST_F(ClippingTest, AGraphicThatIsNotMaskableHasNoClipParent)
{
    // The mask and its image lie at 50 + 500 = 550, outside the canvas. A graphic that follows no
    // mask must stay unculled even there.
    RectMask2D* mask = Mask("Mask", m_Canvas, {500, 500});
    UIImage* image = ImageUnder(mask->get_gameObject());
    EXPECT_EQ(image->m_ParentMask, mask);
    image->set_maskable(false);
    // The parent mask is looked up again here. An image that is not maskable gets none, and the
    // mask must drop it from its targets as well.
    image->RecalculateClipping();
    EXPECT_EQ(image->m_ParentMask, nullptr);
    EXPECT_EQ(mask->m_ClipTargets->get_Count(), 0);
    Update();
    EXPECT_FALSE(image->get_canvasRenderer()->get_cull());
}
} // namespace
