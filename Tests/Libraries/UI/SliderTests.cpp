// The slider's clamped, rounded and NaN-proof values with one event per
// change, and its fill and handle anchors for a reversed direction.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Libraries/UI/Slider.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/UI/UITestSupport.h"

using NorvaEngine::RectTransform;
using NorvaUI::Slider;

namespace
{
// Static so that the listener, which captures nothing, can reach it. SetUp empties it because it
// outlives each test.
std::vector<float>& SliderHeard()
{
    static std::vector<float> s_Heard;
    return s_Heard;
}

class SliderTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        SliderHeard().clear();
    }
    void TearDown() override
    {
        // Goes from the last made to the first, so children are destroyed before their parents.
        // Ids are kept instead of pointers: an object that has already gone is looked up as null
        // and skipped.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceID(*it))
                DestroyObjectChecked(object);
        m_Made.clear();
        UITest::TearDown();
    }
    // Creates the object with a RectTransform from the start. The static_cast of its transform is
    // valid only because of that.
    RectTransform* Rect(const char* name, RectTransform* parent)
    {
        ::GameObject* gameObject = CreateGameObject(name, "RectTransform", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        auto* rect = static_cast<RectTransform*>(static_cast<NorvaEngine::GameObject*>(GetManagedWrapper(gameObject))->get_transform());
        if (parent != nullptr)
            rect->SetParent(parent);
        return rect;
    }
    Slider* NewSlider()
    {
        auto* slider = Add<Slider>(Rect("Slider", nullptr)->get_gameObject());
        slider->get_onValueChanged()->AddListener(
            trx::MakeClosureDelegate<NorvaEngine::ScriptActionOf<float>>([](float value) { SliderHeard().push_back(value); }));
        return slider;
    }
    std::vector<InstanceID> m_Made;
};

TEST_F(SliderTest, WholeValuesRoundToEvenAndClampWithOneEventPerChange)
{
    Slider* slider = NewSlider();
    slider->set_maxValue(10);
    slider->set_wholeNumbers(true);
    // The ties go to the even neighbour, 2.5 to 2 and 3.5 to 4. 12 is clamped to 10, and the final
    // 10 equals the stored value, so four inputs raise three events.
    for (float input : {2.5f, 3.5f, 12.0f, 10.0f})
        slider->set_value(input);
    EXPECT_EQ(SliderHeard(), (std::vector<float>{2, 4, 10}));
    // NaN is the minimum; a NaN bound is refused.
    slider->set_value(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(slider->get_value(), 0.0f);
    slider->set_maxValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(slider->get_maxValue(), 10.0f);
    slider->set_normalizedValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(slider->get_normalizedValue(), 0.0f);
    // Raising the minimum above the value clamps it and tells the listeners.
    SliderHeard().clear();
    // The NaN above left the value at 0, which is below the new minimum of 5, so it moves to 5 and
    // raises one event.
    slider->set_minValue(5);
    EXPECT_EQ(SliderHeard(), (std::vector<float>{5}));
    // Minimum and maximum are now both 10. The normalized value of this empty range has to be 0
    // and not the result of dividing zero by zero.
    slider->set_minValue(10);
    EXPECT_FLOAT_EQ(slider->get_normalizedValue(), 0.0f);
}

TEST_F(SliderTest, ARightToLeftSliderAnchorsItsFillAndHandleFromTheRight)
{
    Slider* slider = NewSlider();
    RectTransform* fill = Rect("Fill", Rect("Fill Area", static_cast<RectTransform*>(slider->get_transform())));
    RectTransform* handle = Rect("Handle", Rect("Handle Area", static_cast<RectTransform*>(slider->get_transform())));
    slider->set_fillRect(fill);
    slider->set_handleRect(handle);
    slider->set_direction(NorvaUI::kRightToLeft);
    // The rectangles and the direction are already set, so this call has to move the anchors
    // itself. Reversed, 0.25 lies at 1 - 0.25 = 0.75 of the parent area: the fill spans from 0.75
    // to the right edge at 1, while the handle has both anchors on 0.75.
    slider->set_value(0.25f);
    EXPECT_FLOAT_EQ(fill->get_anchorMin().x, 0.75f);
    EXPECT_FLOAT_EQ(fill->get_anchorMax().x, 1.0f);
    EXPECT_FLOAT_EQ(handle->get_anchorMin().x, 0.75f);
    EXPECT_FLOAT_EQ(handle->get_anchorMax().x, 0.75f);
}
} // namespace
