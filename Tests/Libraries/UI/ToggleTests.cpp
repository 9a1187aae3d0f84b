// Toggle groups: the one on stays on unless switching off is allowed, a
// click elsewhere moves the state, and all can be turned off at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/UI/EventSystem.h"
#include "Libraries/UI/Toggle.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Tests/Libraries/UI/UITestSupport.h"

using NorvaUI::Toggle;
using NorvaUI::ToggleGroup;
using Strings = std::vector<std::string>;

namespace
{
class ToggleTest : public UITest
{
protected:
    Toggle* Member(const char* name, ToggleGroup* group)
    {
        auto* toggle = Add<Toggle>(NewGameObject(name));
        toggle->set_group(group);
        const std::string label = name;
        toggle->get_onValueChanged()->AddListener(trx::MakeClosureDelegate<NorvaEngine::ScriptActionOf<bool>>(
            [toggle](bool on) { UITests::Calls().push_back(UITests::NameOf(toggle->get_gameObject()) + (on ? " on" : " off")); }));
        return toggle;
    }
};

TEST_F(ToggleTest, AGroupKeepsOneToggleOnAndMovesItOnAClick)
{
    auto* system = Add<NorvaUI::EventSystem>(NewGameObject("System"));
    auto* group = Add<ToggleGroup>(NewGameObject("Group"));
    Toggle* a = Member("A", group);
    Toggle* b = Member("B", group);
    Member("C", group);
    a->set_isOn(true);
    UITests::Calls().clear();
    auto* click = NorvaUI::PointerEventData::New(system);
    a->OnPointerClick(click);
    EXPECT_TRUE(a->get_isOn());
    b->OnPointerClick(click);
    EXPECT_FALSE(a->get_isOn());
    EXPECT_TRUE(b->get_isOn());
    EXPECT_EQ(UITests::Calls(), (Strings{"A on", "A off", "B on"}));
    // The sequence is walked lazily: switching A on (and so B off) after
    // it was asked for shows in the walk.
    NorvaUI::ActiveToggleSequence* active = group->ActiveToggles();
    a->set_isOn(true);
    std::vector<Toggle*> found;
    for (trx::IEnumerator* walk = active->GetEnumerator(); walk->MoveNext();)
        found.push_back(static_cast<Toggle*>(walk->get_Current()));
    EXPECT_EQ(found, (std::vector<Toggle*>{a}));
    b->set_isOn(true);
    UITests::Calls().clear();

    group->set_allowSwitchOff(true);
    b->OnPointerClick(click);
    EXPECT_FALSE(group->AnyTogglesOn());
    group->set_allowSwitchOff(false);
    a->set_isOn(true);
    group->SetAllTogglesOff();
    EXPECT_FALSE(group->AnyTogglesOn());
    EXPECT_FALSE(group->get_allowSwitchOff());
    // Only members can be notified.
    EXPECT_EQ(RaisedBy([&]() { group->NotifyToggleOn(Add<Toggle>(NewGameObject("Stranger"))); }).className, "System.ArgumentException");
}
} // namespace
