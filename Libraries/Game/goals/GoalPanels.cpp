#include "Libraries/Game/goals/GoalPanels.h"

#include <string>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/course/CourseBehaviours.h"
#include "Libraries/Game/goals/Goals.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/util/EngineHelpers.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Required;
namespace L = GameLiterals;

namespace
{
// The prefab at path laid over the scene's goal panel parent, stretched to
// it. The parent is found first, so a scene without one is left as it was.
template<class T>
T* ShowOverParent(const char* path)
{
    GoalPanelParent* parent = Required(NorvaEngine::FindObjectOfType<GoalPanelParent>());
    NorvaEngine::GameObject* instance = InstantiatePrefab(path);
    Required(instance)->get_transform()->SetParentKeeping(parent->get_transform(), true);
    RectStretch::Fill(NorvaEngine::GetComponent<NorvaEngine::RectTransform>(instance));
    return NorvaEngine::GetComponent<T>(instance);
}

template<class T>
void HideFirst()
{
    NorvaEngine::Object::Destroy(Required(NorvaEngine::FindObjectOfType<T>())->get_gameObject());
}
} // namespace

void GoalPanelParent::OpenRewardPicker()
{
    // One goal screen at a time: a press of the Daily button again (a click
    // through, or the prompt key on a selection the picker has not taken
    // yet) opens no second picker over the first, each a grey backdrop and a
    // box more for every frame to draw.
    if (Play::Exists(NorvaEngine::FindObjectOfType<GoalRewardPicker>()) || Play::Exists(NorvaEngine::FindObjectOfType<GoalPanel>()))
        return;
    // Over the menu panels opened since the scene started.
    get_transform()->SetAsLastSibling();
    GoalRewardPicker::Show();
}

GoalPanel* GoalPanel::Show()
{
    return ShowOverParent<GoalPanel>(L::kGoalPanelResource);
}

void GoalPanel::Hide()
{
    HideFirst<GoalPanel>();
}

void GoalPanel::PlayGoalCourse()
{
    RunModel([] {
        SceneLoader::StartDailyCourse();
        SceneLoader::ReloadPlayScene();
    });
}

GoalRewardPicker* GoalRewardPicker::Show()
{
    return ShowOverParent<GoalRewardPicker>(L::kGoalRewardPickerResource);
}

void GoalRewardPicker::Hide()
{
    HideFirst<GoalRewardPicker>();
}

void GoalRewardPicker::Start()
{
    Log().Log("The reward picker shows");
    GoalBoard::Instance().Reset();
    GoalCatalog::Instance();
}

void GoalRewardPicker::Choose(int32_t reward)
{
    GoalCatalog& catalog = GoalCatalog::Instance();
    const GoalSpec spec = catalog.RandomSpec();
    static TextAction (*const kRewards[4])() = {&GoalCatalog::Reward1, &GoalCatalog::Reward2, &GoalCatalog::Reward3, &GoalCatalog::Reward4};
    const TextAction chosen = kRewards[reward]();
    GoalBoard::Instance().AddFromSpec(spec, chosen);
    Log().Log("Reward chosen: " + chosen.text);
    GoalPanel::Show();
    Hide();
}

void GoalRewardPicker::ChooseReward1()
{
    Choose(0);
}

void GoalRewardPicker::ChooseReward2()
{
    Choose(1);
}

void GoalRewardPicker::ChooseReward3()
{
    Choose(2);
}

void GoalRewardPicker::ChooseReward4()
{
    Choose(3);
}

void GoalRewardPicker::Skip()
{
    // The picker's start emptied the board and a skip adds no goal: a goal
    // panel would have no goal to describe, so the skip only closes.
    if (!GoalBoard::Instance().GetGoals().empty())
        GoalPanel::Show();
    Hide();
}

void GoalTextLabel::SetText(const std::string& text)
{
    Required(NorvaEngine::GetComponentInChildren<NorvaUI::Text>(this))->set_text(trx::String::FromUtf8(text));
}

void GoalDescriptionLabel::Start()
{
    GoalTextLabel* label = NorvaEngine::GetComponentInChildren<GoalTextLabel>(this);
    const std::vector<IGoal*> goals = GoalBoard::Instance().GetGoals();
    if (goals.empty())
        trx::RaiseIndexOutOfRangeException();
    const std::string description = goals.front()->Description();
    Required(label)->SetText(description);
    Log().Log("The goal panel shows: " + description);
}
} // namespace Game

TRX_DEFINE_CLASS(Game::GoalPanelParent)
TRX_DEFINE_CLASS(Game::GoalPanel)
TRX_DEFINE_CLASS(Game::GoalRewardPicker)
TRX_DEFINE_CLASS(Game::GoalTextLabel)
TRX_DEFINE_CLASS(Game::GoalDescriptionLabel)
