// The dropdown over the factory's standard dropdown: options and caption,
// the open list's items, choosing and closing, the flip at the canvas edge
// and the template check; and the factory's other controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/UI/DefaultControls.h"
#include "Libraries/UI/Dropdown.h"
#include "Libraries/UI/InputField.h"
#include "Libraries/UI/Slider.h"
#include "Platform/Trevix/String.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/GameObject.h"
#include "Platform/Trevix/Gc.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/UI/UITestSupport.h"
#include "Tests/common/LogCapture.h"

using NorvaEngine::RectTransform;
using NorvaEngine::Vector2;
using NorvaUI::DefaultControls;
using NorvaUI::Dropdown;

namespace
{
// Puts the factory's dropdowns on a 400 by 400 canvas, drives them through their setters, Show and
// the items' toggles, and reads back value, caption, item order, pivot and log. Each dropdown made
// by NewDropdown carries a listener that appends announced values to one static vector, so tests
// clear it before a step or compare its whole content. Factory roots and the natively made canvas
// are recorded in separate lists, because TearDown destroys the first through the managed call and
// the second by instance ID.
std::vector<int32_t>& DropdownHeard()
{
    static std::vector<int32_t> s_Heard;
    return s_Heard;
}

class DropdownTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // The vector is static and outlives a test, so values heard in an earlier case would
        // otherwise be counted in this one.
        DropdownHeard().clear();
        ::GameObject* canvas = CreateGameObject("Canvas", "RectTransform", "Canvas", nullptr);
        // The ID is kept, not the pointer, so TearDown can tell whether the object still exists.
        m_Made.push_back(canvas->GetInstanceID());
        m_Canvas = static_cast<NorvaEngine::GameObject*>(GetManagedWrapper(canvas));
        m_CanvasRect = static_cast<RectTransform*>(m_Canvas->get_transform());
        m_CanvasRect->set_sizeDelta(Vector2{400.0f, 400.0f});
        // With the pivot at the lower-left corner, heights on the canvas count up from its bottom
        // edge: a dropdown at y 300 has 300 units below it, one at y 10 only 10.
        m_CanvasRect->set_pivot(Vector2{0.0f, 0.0f});
    }
    void TearDown() override
    {
        // Roots go before the canvas, since dropdown roots are its children. The implicit
        // conversion skips a root that is already destroyed.
        for (NorvaEngine::GameObject* root : m_Roots)
            if (NorvaEngine::Object::op_Implicit(root))
                NorvaEngine::Object::DestroyImmediate(root);
        m_Roots.clear();
        // Destroys in reverse order of creation. The lookup gives null for an object that is
        // already gone, which is then passed over.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceID(*it))
                DestroyObjectChecked(object);
        m_Made.clear();
        UITest::TearDown();
        // The lists' fades leave coroutines whose native records go with
        // their managed handles: collect them before the next case.
        trx::CollectGarbage();
        trx::WaitForPendingFinalizers();
    }

    // Hands its argument back so that a creation call can be wrapped in place. The root must not
    // be destroyed by other means without the check TearDown makes.
    NorvaEngine::GameObject* Keep(NorvaEngine::GameObject* root)
    {
        m_Roots.push_back(root);
        return root;
    }

    // The factory's dropdown on the canvas, its root's lower-left corner at y.
    Dropdown* NewDropdown(float y)
    {
        NorvaEngine::GameObject* root = Keep(DefaultControls::CreateDropdown({}));
        auto* rect = static_cast<RectTransform*>(root->get_transform());
        // The parent is set before anchors and position, because those are measured against the
        // parent's rectangle.
        rect->SetParentKeeping(m_CanvasRect, false);
        rect->set_anchorMin(Vector2{0.0f, 0.0f});
        rect->set_anchorMax(Vector2{0.0f, 0.0f});
        rect->set_pivot(Vector2{0.0f, 0.0f});
        rect->set_anchoredPosition(Vector2{20.0f, y});
        auto* dropdown = static_cast<Dropdown*>(root->GetComponent(NorvaUI::TypeOf<Dropdown>()));
        // The lambda captures nothing and writes to the shared vector, so two dropdowns in one
        // test would be heard in the same list.
        dropdown->get_onValueChanged()->AddListener(
            trx::MakeClosureDelegate<NorvaEngine::ScriptActionOf<int32_t>>([](int32_t value) { DropdownHeard().push_back(value); }));
        return dropdown;
    }

    NorvaEngine::GameObject* m_Canvas = nullptr;
    RectTransform* m_CanvasRect = nullptr;
    std::vector<InstanceID> m_Made;
    std::vector<NorvaEngine::GameObject*> m_Roots;
};

TEST_F(DropdownTest, TheFactorysDropdownHasAnInactiveTemplateThreeOptionsAndTheFirstAsCaption)
{
    Dropdown* dropdown = NewDropdown(300.0f);
    // The name registered with the runtime differs from the C++ one: the class lives in NorvaUI
    // but is known as NorvaEngine.UI.Dropdown.
    EXPECT_EQ(trx::ClassOf<Dropdown>()->FullName(), "NorvaEngine.UI.Dropdown");
    EXPECT_FALSE(dropdown->get_template()->get_gameObject()->get_activeSelf());
    EXPECT_EQ(dropdown->get_options()->get_Count(), 3);
    EXPECT_EQ(dropdown->get_captionText()->get_text()->ToUtf8(), "Option A");
    // Beyond the options the value is clamped, yet still announced.
    dropdown->set_value(2);
    // Three options make 2 the last index, so 7 becomes 2. The stored value does not change, but
    // the listener hears 2 a second time.
    dropdown->set_value(7);
    EXPECT_EQ(dropdown->get_value(), 2);
    EXPECT_EQ(DropdownHeard(), (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(dropdown->get_captionText()->get_text()->ToUtf8(), "Option C");
    dropdown->ClearOptions();
    EXPECT_EQ(dropdown->get_captionText()->get_text()->ToUtf8(), "");
    // With no options left, writing 0 must announce nothing: the count stays at the two calls from
    // the writes of 2 and 7.
    dropdown->set_value(0);
    EXPECT_EQ(DropdownHeard().size(), 2u);
}

TEST_F(DropdownTest, ShowStacksOneItemPerOptionAndChoosingOneSetsTheValueAndCloses)
{
    Dropdown* dropdown = NewDropdown(300.0f);
    dropdown->set_value(1);
    // Setting the value to 1 was announced too. Clearing here leaves only the later choice to be
    // compared.
    DropdownHeard().clear();
    dropdown->Show();
    ASSERT_TRUE(dropdown->IsExpanded());
    ASSERT_EQ(dropdown->m_Items->get_Count(), 3);
    ASSERT_NE(dropdown->m_Blocker, nullptr);
    // Starts above any real position so the first item passes. After that each item must lie
    // strictly below the one before it, as y grows upwards.
    float previousY = 1e9f;
    for (int32_t i = 0; i < 3; ++i)
    {
        NorvaUI::DropdownItem* item = dropdown->m_Items->get_Item(i);
        // The list opens with the current choice marked: only the item at index 1 is on.
        EXPECT_EQ(item->m_Toggle->get_isOn(), i == 1) << i;
        const float y = item->m_RectTransform->get_anchoredPosition().y;
        EXPECT_LT(y, previousY) << i;
        previousY = y;
    }
    EXPECT_EQ(dropdown->m_Items->get_Item(2)->m_Text->get_text()->ToUtf8(), "Option C");
    // A second Show while open does nothing.
    dropdown->Show();
    // A second build would have appended to the items and given 6 instead of 3.
    EXPECT_EQ(dropdown->m_Items->get_Count(), 3);

    // Switching the toggle on stands for the user's click. It sets the value to 2, announces it
    // once and closes the list, which shows in the blocker being gone as soon as the call returns.
    dropdown->m_Items->get_Item(2)->m_Toggle->set_isOn(true);
    EXPECT_EQ(dropdown->get_value(), 2);
    EXPECT_EQ(DropdownHeard(), (std::vector<int32_t>{2}));
    EXPECT_EQ(dropdown->m_Blocker, nullptr);
}

// The pivot tells the direction: y 1 pins the list's top edge so it hangs down, y 0 pins its
// bottom edge so it grows up. The first list is still open when the second is shown.
TEST_F(DropdownTest, AListThatWouldLeaveTheCanvasAtTheBottomOpensUpwards)
{
    Dropdown* high = NewDropdown(300.0f);
    high->Show();
    ASSERT_TRUE(high->IsExpanded());
    EXPECT_FLOAT_EQ(static_cast<RectTransform*>(high->m_Dropdown->get_transform())->get_pivot().y, 1.0f);
    Dropdown* low = NewDropdown(10.0f);
    low->Show();
    ASSERT_TRUE(low->IsExpanded());
    EXPECT_FLOAT_EQ(static_cast<RectTransform*>(low->m_Dropdown->get_transform())->get_pivot().y, 0.0f);
}

TEST_F(DropdownTest, ATemplateWithoutAnItemToggleIsRefusedWithAnError)
{
    Dropdown* dropdown = NewDropdown(300.0f);
    // A panel serves as the template because it has no toggle for an item to be copied from.
    NorvaEngine::GameObject* bare = Keep(DefaultControls::CreatePanel({}));
    dropdown->set_template(static_cast<RectTransform*>(bare->get_transform()));
    LogCapture log;
    dropdown->Show();
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_TRUE(log.Contains("The dropdown template is not valid"));
    // Refusal must also leave the template inactive, or the panel would stay visible on its own.
    EXPECT_FALSE(bare->get_activeSelf());
}

TEST_F(DropdownTest, TheFactoryBuildsEachControlWithItsParts)
{
    NorvaEngine::GameObject* button = Keep(DefaultControls::CreateButton({}));
    auto* buttonRect = static_cast<RectTransform*>(button->get_transform());
    EXPECT_EQ(buttonRect->get_sizeDelta().x, 160.0f);
    EXPECT_EQ(buttonRect->get_sizeDelta().y, 30.0f);
    // Fatal on failure, since the next statement reaches for child 0.
    ASSERT_EQ(button->get_transform()->get_childCount(), 1);
    auto* label = static_cast<NorvaUI::Text*>(
        button->get_transform()->GetChild(0)->get_gameObject()->GetComponent(NorvaUI::TypeOf<NorvaUI::Text>()));
    ASSERT_NE(label, nullptr);
    // The label is compared with the object's own name, so the two must stay equal if the default
    // is changed.
    EXPECT_EQ(label->get_text()->ToUtf8(), button->get_name()->ToUtf8());

    NorvaEngine::GameObject* field = Keep(DefaultControls::CreateInputField({}));
    auto* input = static_cast<NorvaUI::InputField*>(field->GetComponent(NorvaUI::TypeOf<NorvaUI::InputField>()));
    ASSERT_NE(input, nullptr);
    EXPECT_NE(input->get_textComponent(), nullptr);
    EXPECT_NE(input->get_placeholder(), nullptr);

    NorvaEngine::GameObject* slider = Keep(DefaultControls::CreateSlider({}));
    auto* control = static_cast<NorvaUI::Slider*>(slider->GetComponent(NorvaUI::TypeOf<NorvaUI::Slider>()));
    ASSERT_NE(control, nullptr);
    // The factory has to connect both rectangles to the slider component; creating the child
    // objects alone would leave these null.
    EXPECT_NE(control->get_fillRect(), nullptr);
    EXPECT_NE(control->get_handleRect(), nullptr);

    // Children take the layer their parent has when they are attached.
    NorvaEngine::GameObject* view = Keep(DefaultControls::CreateScrollView({}));
    EXPECT_EQ(view->get_transform()->get_childCount(), 3);
    // All five controls are created and kept before the loop body runs, so TearDown destroys them
    // even if a check fails.
    for (NorvaEngine::GameObject* made : {Keep(DefaultControls::CreateToggle({})), Keep(DefaultControls::CreateScrollbar({})),
                                          Keep(DefaultControls::CreateText({})), Keep(DefaultControls::CreateImage({})),
                                          Keep(DefaultControls::CreateRawImage({}))})
        EXPECT_NE(made, nullptr);
}
} // namespace
