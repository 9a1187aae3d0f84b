// Buttons raising their click only for usable left clicks, the automatic
// navigation search's scores and the navigation modes, the animation
// transition's triggers, and the property helpers' change tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/NorvaEngine/ScriptEvent.h"
#include "Libraries/UI/EventSystem.h"
#include "Libraries/UI/Selectable.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Runtime/Managed/serialization/ManagedFieldCommands.h"
#include "Runtime/serialize/json/JsonReadTransfer.h"
#include "Tests/Libraries/UI/UITestSupport.h"

// An animator as the animation module's script class would offer it, found
// by the selectable under its managed name: it records the triggers.
namespace FakeAnimation
{
TRX_MANAGED_IMAGE("TestScripts.dll", "NorvaEngine");

// The log lives in a function-local static, so the animator and the tests share one list, and it
// outlives each test. A test has to clear it before the calls it wants to look at.
std::vector<std::string>& Triggers()
{
    static std::vector<std::string> s_Triggers;
    return s_Triggers;
}

class Animator : public NorvaEngine::ManagedBehaviour
{
public:
    bool hasController = true;
    // Returns the animator itself, because a non-null object is enough to stand for a controller.
    // Turning hasController off makes it null.
    trx::Object* get_runtimeAnimatorController() { return hasController ? this : nullptr; }
    void ResetTrigger(trx::String* name) { Triggers().push_back("reset " + trx::ToUtf8(name)); }
    void SetTrigger(trx::String* name) { Triggers().push_back("set " + trx::ToUtf8(name)); }

    TRX_DECLARE_CLASS(Animator, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(hasController)
    TRX_METHODS(get_runtimeAnimatorController, ResetTrigger, SetTrigger)
};
} // namespace FakeAnimation

using NorvaEngine::Vector3;
using NorvaUI::Button;
using NorvaUI::Selectable;

namespace
{
class SelectableTest : public UITest
{
protected:
    // Places the object before the Selectable is added. What earlier calls made stays in the
    // scene, so each new control joins the candidates of the searches that follow it within the
    // same test.
    Selectable* At(const char* name, Vector3 position)
    {
        NorvaEngine::GameObject* gameObject = NewGameObject(name);
        gameObject->get_transform()->set_position(position);
        return Add<Selectable>(gameObject);
    }
};

TEST_F(SelectableTest, AButtonClicksOnlyForAUsableLeftClick)
{
    NorvaEngine::GameObject* root = NewGameObject("System");
    auto* system = Add<NorvaUI::EventSystem>(root);
    auto* button = Add<Button>(NewGameObject("Button"));
    // The listener captures nothing, so the counter has to be static. It is set to zero by hand
    // because a static keeps its count when the test is run again in the same process.
    static int s_Clicks;
    s_Clicks = 0;
    button->get_onClick()->AddListener(trx::MakeClosureDelegate<NorvaEngine::ScriptAction>([]() { ++s_Clicks; }));
    auto* click = NorvaUI::PointerEventData::New(system);
    button->OnPointerClick(click);
    EXPECT_EQ(s_Clicks, 1);
    // One event object serves the whole test and only its button changes. The first click shows
    // that a new event already counts as a left click.
    click->button = NorvaUI::kPointerRight;
    button->OnPointerClick(click);
    EXPECT_EQ(s_Clicks, 1);
    // The button goes back to left first, so that being not interactable is the only reason left
    // for the click to be ignored. Submit has to obey the same flag, and the count stays at 1
    // after both calls.
    click->button = NorvaUI::kPointerLeft;
    button->set_interactable(false);
    button->OnPointerClick(click);
    button->OnSubmit(click);
    EXPECT_EQ(s_Clicks, 1);
    button->set_interactable(true);
    button->OnPointerClick(click);
    EXPECT_EQ(s_Clicks, 2);
}

// A candidate scores the cosine of its angle to the move direction divided by its distance. From
// the origin going right, Near gets 1 / 100 = 0.01 and Far 1 / 200 = 0.005, so Near wins until
// Diagonal appears at distance 50 and 45 degrees with about 0.014.
TEST_F(SelectableTest, TheAutomaticSearchPrefersNearAndStraightAheadCandidates)
{
    Selectable* from = At("From", {0, 0, 0});
    Selectable* near = At("Near", {100, 0, 0});
    At("Far", {200, 0, 0});
    EXPECT_EQ(from->FindSelectableOnRight(), near);
    // 0.707 / 50 beats 1 / 100.
    Selectable* diagonal = At("Diagonal", {35.355339f, 35.355339f, 0});
    EXPECT_EQ(from->FindSelectableOnRight(), diagonal);
    // Beside the move direction: never ahead.
    EXPECT_EQ(At("Beside", {-50, 0, 0})->FindSelectableOnUp(), diagonal);

    NorvaUI::Navigation horizontal;
    // Diagonal lies above From, so an automatic search upwards would have a candidate. The null
    // therefore comes from the mode and not from an empty direction.
    horizontal.m_Mode = NorvaUI::kNavigationHorizontal;
    from->set_navigation(horizontal);
    EXPECT_EQ(from->FindSelectableOnUp(), nullptr);
    NorvaUI::Navigation explicitOnly;
    explicitOnly.m_Mode = NorvaUI::kNavigationExplicit;
    // In explicit mode only the assigned links count. Near is returned for down although it lies
    // to the right, and right gives null although candidates stand there, because no link was set
    // for it.
    explicitOnly.m_SelectOnDown = near;
    from->set_navigation(explicitOnly);
    EXPECT_EQ(from->FindSelectableOnRight(), nullptr);
    EXPECT_EQ(from->FindSelectableOnDown(), near);
    // A control that does not navigate is never found.
    NorvaUI::Navigation none;
    none.m_Mode = NorvaUI::kNavigationNone;
    diagonal->set_navigation(none);
    near->set_interactable(false);
    // From shares the probe's position, so its offset is zero and it is not ahead, and Beside lies
    // to the left. With Diagonal not navigating and Near not interactable, Far is the one
    // candidate left.
    EXPECT_EQ(At("Probe", {0, 0, 0})->FindSelectableOnRight()->get_gameObject()->get_name()->ToUtf8(), "Far");
}

// The helpers return true only when the value differed and was stored, so a caller can use the
// result to decide whether anything needs updating. A difference in one member, such as alpha or
// the fade duration, is enough.
TEST(SetPropertyUtilityTest, AssignsOnlyChangedValues)
{
    NorvaEngine::Color color{1, 1, 1, 1};
    EXPECT_FALSE(NorvaUI::SetPropertyUtility::SetColor(color, {1, 1, 1, 1}));
    EXPECT_TRUE(NorvaUI::SetPropertyUtility::SetColor(color, {1, 1, 1, 0.5f}));
    EXPECT_FLOAT_EQ(color.a, 0.5f);
    NorvaUI::ColorBlock block;
    // A newly constructed block already equals the default one, so assigning the default reports
    // no change.
    EXPECT_FALSE(NorvaUI::SetPropertyUtility::SetStruct(block, NorvaUI::ColorBlock::defaultColorBlock()));
    NorvaUI::ColorBlock faster;
    faster.m_FadeDuration = 0.2f;
    EXPECT_TRUE(NorvaUI::SetPropertyUtility::SetStruct(block, faster));
    EXPECT_FLOAT_EQ(block.m_FadeDuration, 0.2f);
}
TEST_F(SelectableTest, TheAnimationTransitionSetsTheStatesTriggerOnTheAnimator)
{
    using Strings = std::vector<std::string>;
    NorvaEngine::GameObject* gameObject = NewGameObject("Animated");
    auto* animator = Add<FakeAnimation::Animator>(gameObject);
    auto* selectable = Add<Selectable>(gameObject);
    selectable->set_transition(NorvaUI::kTransitionAnimation);
    // Drops whatever the set-up above or an earlier test recorded, so the exact comparison below
    // sees one transition only.
    FakeAnimation::Triggers().clear();
    // All four triggers are reset before the new one is set, including the one about to be set.
    // The order matters: a reset of Pressed after its set would cancel it again.
    selectable->DoStateTransition(NorvaUI::kStatePressed, false);
    EXPECT_EQ(FakeAnimation::Triggers(),
              (Strings{"reset Normal", "reset Pressed", "reset Highlighted", "reset Disabled", "set Pressed"}));
    FakeAnimation::Triggers().clear();
    selectable->InstantClearState();
    EXPECT_EQ(FakeAnimation::Triggers().back(), "set Normal");
    // No controller, a disabled animator, an empty trigger or another
    // transition: nothing.
    FakeAnimation::Triggers().clear();
    // Each case undoes the one before it, so a single condition blocks the trigger at a time. The
    // empty name is given to Highlighted only, and the last two cases use Pressed, whose name is
    // still filled in. Their silence therefore comes from the disabled animator and from the
    // colour transition. The log is checked once, after all four.
    animator->hasController = false;
    selectable->DoStateTransition(NorvaUI::kStateHighlighted, false);
    animator->hasController = true;
    selectable->get_animationTriggers()->m_HighlightedTrigger = trx::String::FromUtf8("");
    selectable->DoStateTransition(NorvaUI::kStateHighlighted, false);
    animator->set_enabled(false);
    selectable->DoStateTransition(NorvaUI::kStatePressed, false);
    animator->set_enabled(true);
    selectable->set_transition(NorvaUI::kTransitionColorTint);
    selectable->DoStateTransition(NorvaUI::kStatePressed, false);
    EXPECT_TRUE(FakeAnimation::Triggers().empty());
    // The older query form answers as the new one.
    EXPECT_EQ(selectable->IsPressedWith(nullptr), selectable->IsPressed());
}

// Stored data that leaves the triggers out, or some of them, reads back with
// the default names for what it leaves out.
TEST_F(SelectableTest, StoredTriggersLeftOutReadBackAsTheDefaultNames)
{
    struct Row
    {
        const char* json;
        const char* pressed;
    };
    // The first row has no triggers object at all, the second has one with a single name in it.
    // Only the pressed name can differ between them, so it is the one expectation kept in the row.
    for (const Row& row : {Row{R"({"m_Transition":3})", "Pressed"}, Row{R"({"m_AnimationTriggers":{"m_PressedTrigger":"Push"}})", "Push"}})
    {
        // A new component for each row keeps names read by the previous row from passing for
        // defaults.
        auto* selectable = Add<Selectable>(NewGameObject("Stored"));
        JsonReadTransfer transfer(row.json, 0, kMemTempAlloc, false);
        TransferManagedFields(transfer, selectable, trx::ClassOf<Selectable>(), nullptr);
        NorvaUI::AnimationTriggers* triggers = selectable->get_animationTriggers();
        EXPECT_EQ(trx::ToUtf8(triggers->m_NormalTrigger), "Normal") << row.json;
        EXPECT_EQ(trx::ToUtf8(triggers->m_HighlightedTrigger), "Highlighted") << row.json;
        EXPECT_EQ(trx::ToUtf8(triggers->m_PressedTrigger), row.pressed) << row.json;
        EXPECT_EQ(trx::ToUtf8(triggers->m_DisabledTrigger), "Disabled") << row.json;
    }
}
} // namespace

TRX_DEFINE_CLASS(FakeAnimation::Animator)
