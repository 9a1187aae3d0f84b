// Layout: the priority rule of size queries, and horizontal and vertical
// groups sharing their space by preferred and flexible sizes.
#include <gtest/gtest.h>

#include <vector>

#include "Libraries/UI/Layout.h"
#include "Libraries/UI/LayoutFitters.h"
#include <cmath>
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/UI/UITestSupport.h"

using NorvaEngine::RectTransform;
using NorvaUI::LayoutUtility;

namespace UITests
{
// Reports fixed sizes.
class SizedElement : public NorvaEngine::ManagedBehaviour, public NorvaUI::ILayoutElement
{
public:
    // One set of numbers answers for both axes, so the same element serves in rows and in columns.
    // A negative value means that the element does not specify that size.
    float minimum = 0.0f, preferred = 0.0f, flexible = 0.0f;
    int32_t priority = 0;

    // The sizes are fixed fields, so neither calculation pass has anything to prepare.
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float get_minWidth() override { return minimum; }
    float get_preferredWidth() override { return preferred; }
    float get_flexibleWidth() override { return flexible; }
    float get_minHeight() override { return minimum; }
    float get_preferredHeight() override { return preferred; }
    float get_flexibleHeight() override { return flexible; }
    int32_t get_layoutPriority() override { return priority; }

    // The interface has to be named to the class builder in TrxMore as well as in the C++ base
    // list, so that the runtime's own type information knows the class as a layout element.
    TRX_DECLARE_CLASS(SizedElement, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(minimum, preferred, flexible, priority)
    static void TrxMore(trx::ClassBuilder<SizedElement> builder) { builder.Implements<NorvaUI::ILayoutElement>(); }
};
} // namespace UITests

namespace
{
class LayoutTest : public UITest
{
protected:
    void TearDown() override
    {
        // Padding records hold engine memory their finaliser would free.
        for (NorvaUI::LayoutGroup* group : m_Groups)
            if (group->m_Padding != nullptr)
            {
                // Runs while the groups still exist, since the loop reads through their pointers.
                // Clearing the field afterwards keeps the group from using a record whose memory
                // has been given back.
                group->m_Padding->Finalize();
                group->m_Padding = nullptr;
            }
        m_Groups.clear();
        // Parents are made before their children, so going backwards destroys children first.
        // Looking each one up by instance ID skips objects that are already gone, where a stored
        // pointer would dangle.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceID(*it))
                DestroyObjectChecked(object);
        m_Made.clear();
        UITest::TearDown();
    }

    RectTransform* Rect(const char* name, RectTransform* parent)
    {
        ::GameObject* gameObject = CreateGameObject(name, "RectTransform", nullptr);
        // Registers the object for TearDown. A null parent leaves the new object at the root of
        // the hierarchy.
        m_Made.push_back(gameObject->GetInstanceID());
        auto* go = static_cast<NorvaEngine::GameObject*>(GetManagedWrapper(gameObject));
        auto* rect = static_cast<RectTransform*>(go->get_transform());
        if (parent != nullptr)
            rect->SetParent(parent);
        return rect;
    }

    // Adds another element on every call, so one rectangle can carry several that compete, as the
    // priority test needs.
    UITests::SizedElement* Sized(RectTransform* rect, float minimum, float preferred, float flexible, int32_t priority = 0)
    {
        auto* element = Add<UITests::SizedElement>(rect->get_gameObject());
        element->minimum = minimum;
        element->preferred = preferred;
        element->flexible = flexible;
        element->priority = priority;
        return element;
    }

    // A horizontal group 300 x 40 with three children preferring 50.
    NorvaUI::HorizontalLayoutGroup* Row(std::vector<RectTransform*>& children)
    {
        RectTransform* group = Rect("Row", nullptr);
        group->set_sizeDelta({300, 40});
        for (int i = 0; i < 3; ++i)
        {
            children.push_back(Rect("Child", group));
            Sized(children.back(), 0, 50, 0);
        }
        auto* row = Group<NorvaUI::HorizontalLayoutGroup>(group);
        // Preferred width becomes 3 x 50 + 2 x 10 = 170, which leaves 130 of the 300 free.
        row->set_spacing(10);
        return row;
    }

    // Once a group has placed a child, this is the distance from the group's left edge to the
    // child's.
    static float Left(RectTransform* rect) { return rect->get_offsetMin().x; }

    // Layout groups have to be made through this helper, because TearDown finalises the padding of
    // those listed in m_Groups and no others.
    template<class G>
    G* Group(RectTransform* rect)
    {
        G* group = Add<G>(rect->get_gameObject());
        m_Groups.push_back(group);
        return group;
    }

    std::vector<InstanceID> m_Made;
    std::vector<NorvaUI::LayoutGroup*> m_Groups;
};

TEST_F(LayoutTest, TheHighestPriorityGivingAValueWinsThenTheLargest)
{
    RectTransform* rect = Rect("Sized", nullptr);
    // The higher priority wins with the smaller number, 50 against 100, so size does not matter
    // until priorities are equal.
    Sized(rect, 0, 100, -1, 0);
    Sized(rect, 0, 50, -1, 1);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(rect), 50.0f);
    RectTransform* equal = Rect("Equal", nullptr);
    Sized(equal, 0, 30, -1);
    Sized(equal, 0, 80, -1);
    Sized(equal, 0, -1, -1)->set_enabled(false);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(equal), 80.0f);
    // Nothing specified: the default, and never below the minimum.
    EXPECT_FLOAT_EQ(LayoutUtility::GetFlexibleWidth(equal), 0.0f);
    RectTransform* wide = Rect("Wide", nullptr);
    // A preferred width of 20 below the minimum of 70 is answered as 70.
    Sized(wide, 70, 20, 0);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(wide), 70.0f);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(nullptr), 0.0f);
}

TEST_F(LayoutTest, AHorizontalGroupPlacesPreferredSizesAndSharesLeftoverByFlexibleWeight)
{
    std::vector<RectTransform*> children;
    NorvaUI::HorizontalLayoutGroup* row = Row(children);
    // With expansion off and flexible weights of 0, the children keep their 50 and the leftover
    // stays empty. They start at 0, at 50 + 10 = 60 and at 120.
    row->set_childForceExpandWidth(false);
    NorvaUI::LayoutRebuilder::ForceRebuildLayoutImmediate(row->get_rectTransform());
    const float lefts[] = {0, 60, 120};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(Left(children[size_t(i)]), lefts[i]);
        EXPECT_FLOAT_EQ(children[size_t(i)]->get_sizeDelta().x, 50.0f);
    }
    EXPECT_FLOAT_EQ(row->get_preferredWidth(), 170.0f);

    // Expansion treats each child as having a flexible weight of at least 1, so the three share
    // the free 130 equally and come out about 93.33 wide.
    row->set_childForceExpandWidth(true);
    NorvaUI::LayoutRebuilder::ForceRebuildLayoutImmediate(row->get_rectTransform());
    for (RectTransform* child : children)
        EXPECT_NEAR(child->get_sizeDelta().x, 50.0f + 130.0f / 3.0f, 1e-3f);
    // Across the row every child fills the height.
    EXPECT_FLOAT_EQ(children[0]->get_sizeDelta().y, 40.0f);
}

TEST_F(LayoutTest, AVerticalGroupBetweenMinimumAndPreferredInterpolates)
{
    RectTransform* group = Rect("Column", nullptr);
    group->set_sizeDelta({40, 100});
    std::vector<RectTransform*> children;
    for (int i = 0; i < 2; ++i)
    {
        children.push_back(Rect("Child", group));
        Sized(children.back(), 30, 80, 0);
    }
    auto* column = Group<NorvaUI::VerticalLayoutGroup>(group);
    // Expansion would hand out spare height and hide the 80 expected at the end, where 20 of the
    // 100 must stay unused.
    column->set_childForceExpandHeight(false);
    // The 0.4 is how far the height lies between the two totals: (100 - 60) / (160 - 60).
    NorvaUI::LayoutRebuilder::ForceRebuildLayoutImmediate(group);
    // Minimum 60, preferred 160 in 100: each child takes 30 + 50 x 0.4.
    EXPECT_FLOAT_EQ(children[0]->get_sizeDelta().y, 50.0f);
    EXPECT_FLOAT_EQ(children[1]->get_sizeDelta().y, 50.0f);
    // A deactivated child takes no space.
    children[1]->get_gameObject()->SetActive(false);
    // Now one child is counted, and its preferred 80 fits into 100, so it gets that in full
    // instead of an interpolated size.
    NorvaUI::LayoutRebuilder::ForceRebuildLayoutImmediate(group);
    EXPECT_FLOAT_EQ(children[0]->get_sizeDelta().y, 80.0f);
}
TEST_F(LayoutTest, ALayoutElementOverridesAtItsPriorityAndCanLeaveItsGroup)
{
    std::vector<RectTransform*> children;
    NorvaUI::HorizontalLayoutGroup* row = Row(children);
    row->set_childForceExpandWidth(false);
    auto* element = Add<NorvaUI::LayoutElement>(children[1]->get_gameObject());
    // The child also carries a SizedElement preferring 50 at priority 0. Answering 20 means that
    // the new element wins by its higher default priority, since at equal priority the larger
    // value would win.
    element->set_preferredWidth(20);
    // NaN is stored as -1, the mark for an unspecified size, so it cannot spread into the layout
    // sums.
    element->set_minWidth(std::nanf(""));
    EXPECT_FLOAT_EQ(element->get_minWidth(), -1.0f);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(children[1]), 20.0f);
    element->set_ignoreLayout(true);
    // The middle child is now passed over together with its spacing: the third starts at 50 + 10 =
    // 60, and the row prefers 50 + 10 + 50 = 110.
    NorvaUI::LayoutRebuilder::ForceRebuildLayoutImmediate(row->get_rectTransform());
    EXPECT_FLOAT_EQ(Left(children[2]), 60.0f);
    EXPECT_FLOAT_EQ(row->get_preferredWidth(), 110.0f);
}

TEST_F(LayoutTest, AnAspectRatioFitterFitsInOrEnvelopesItsParentAndIgnoresARatioOfZero)
{
    RectTransform* parent = Rect("Parent", nullptr);
    parent->set_sizeDelta({400, 100});
    RectTransform* rect = Rect("Fitted", parent);
    rect->set_sizeDelta({10, 10});
    auto* fitter = Add<NorvaUI::AspectRatioFitter>(rect->get_gameObject());
    fitter->set_aspectRatio(2.0f);
    // The ratio is width over height. In 400 x 100 the height is the tighter side, so fitting
    // gives 200 x 100. Enveloping has to cover the full width instead, which gives 400 x 200.
    fitter->set_aspectMode(NorvaUI::kFitInParent);
    EXPECT_FLOAT_EQ(rect->get_rect().width, 200.0f);
    EXPECT_FLOAT_EQ(rect->get_rect().height, 100.0f);
    fitter->set_aspectMode(NorvaUI::kEnvelopeParent);
    EXPECT_FLOAT_EQ(rect->get_rect().width, 400.0f);
    EXPECT_FLOAT_EQ(rect->get_rect().height, 200.0f);
    fitter->set_aspectRatio(0.0f);
    // Deriving the height would divide the width by a ratio of 0. The fitter leaves the size
    // alone, so the 200 from the envelope step remains and no infinity reaches the rectangle.
    fitter->set_aspectMode(NorvaUI::kWidthControlsHeight);
    EXPECT_FLOAT_EQ(rect->get_rect().height, 200.0f);
    EXPECT_TRUE(std::isfinite(rect->get_rect().height));
}
TEST_F(LayoutTest, AGridFromTheLowerRightPutsTheFirstChildInTheLowestRowOnTheRight)
{
    RectTransform* group = Rect("Grid", nullptr);
    group->set_sizeDelta({200, 300});
    std::vector<RectTransform*> children;
    for (int i = 0; i < 5; ++i)
        children.push_back(Rect("Cell", group));
    auto* grid = Group<NorvaUI::GridLayoutGroup>(group);
    grid->set_constraint(NorvaUI::GridLayoutGroup::kFixedColumnCount);
    // A column count of 0 would leave nothing to divide the children by, so the setter raises it
    // to 1.
    grid->set_constraintCount(0);
    EXPECT_EQ(grid->get_constraintCount(), 1);
    grid->set_constraintCount(2);
    grid->set_startCorner(3);
    NorvaUI::LayoutRebuilder::ForceRebuildLayoutImmediate(group);
    // Five children in two columns need three rows, and 300 for three rows means 100 a row without
    // spacing.
    EXPECT_FLOAT_EQ(grid->get_minHeight(), 300.0f);
    EXPECT_FLOAT_EQ(Left(children[0]), 100.0f);
    // The top edge lies 200 below the group's top, which is the third and lowest row. The second
    // child sits to its left, and the fifth, alone in the last row filled, ends up at the top.
    EXPECT_FLOAT_EQ(children[0]->get_offsetMax().y, -200.0f);
    EXPECT_FLOAT_EQ(Left(children[1]), 0.0f);
    EXPECT_FLOAT_EQ(children[4]->get_offsetMax().y, 0.0f);
}
} // namespace

TRX_DEFINE_CLASS(UITests::SizedElement)
