#include "Libraries/Game/goals/Goals.h"

#include <deque>
#include <string>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/fx/ScoreEffects.h"
#include "Libraries/Game/play/Pickups.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/WorldData.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace Game
{
using Play::Seconds;
namespace L = GameLiterals;

namespace
{
std::string Utf8(trx::String* text)
{
    return text != nullptr ? text->ToUtf8() : std::string();
}

std::string KindName(int32_t kind)
{
    return kind >= 0 && kind < 26 ? std::string(L::kElementNames[kind]) : std::to_string(kind);
}

const char* BoolText(bool value)
{
    return value ? "True" : "False";
}

// The callbacks behind goal reward actions. A closure keeps only trivially
// destructible captures, so it holds the callback's place here; one place a
// goal made, for the run.
std::deque<std::function<void()>>& RewardCallbacks()
{
    static auto* callbacks = new std::deque<std::function<void()>>();
    return *callbacks;
}

TextAction UpgradeReward(const char* text, int32_t level)
{
    return TextAction{text, [level] { UpgradeStore::AddToLevel(level, 0.3f); }};
}
} // namespace

GoalSpec::GoalSpec(std::string text, int32_t goalKind, int32_t min, int32_t max)
    : description(std::move(text)), kind(goalKind), target(NorvaEngine::Random::Range(min, max))
{
}

// ---- the goal -------------------------------------------------------------------

NorvaEngine::ScriptAction* Goal::ActionOf(const std::function<void()>& action)
{
    if (!action)
        return nullptr;
    std::deque<std::function<void()>>& callbacks = RewardCallbacks();
    const size_t place = callbacks.size();
    callbacks.push_back(action);
    return trx::MakeClosureDelegate<NorvaEngine::ScriptAction>([place] { RunModel([&] { RewardCallbacks()[place](); }); });
}

Goal* Goal::Create(const std::string& description, int32_t kind, int32_t target, NorvaEngine::ScriptAction* action, const std::string& rewardText)
{
    auto* holder = trx::New<NorvaEngine::GameObject>();
    holder->ConstructWithName(trx::String::FromUtf8(L::kGoalObjectName));
    Goal* goal = NorvaEngine::AddComponent<Goal>(holder);
    goal->Init(description, kind, target, action, rewardText);
    return goal;
}

Goal* Goal::CreateFrom(const GoalSpec& spec, const TextAction& reward)
{
    return Create(spec.description, spec.kind, spec.target, ActionOf(reward.action), reward.text);
}

void Goal::Init(const std::string& description, int32_t goalKind, int32_t goalTarget, NorvaEngine::ScriptAction* action, const std::string& text)
{
    descriptionTemplate = trx::String::FromUtf8(description);
    kind = goalKind;
    target = goalTarget;
    rewardAction = action;
    rewardText = trx::String::FromUtf8(text);
    rewarded = false;
}

void Goal::InitFrom(const GoalSpec& spec, const TextAction& reward)
{
    Init(spec.description, spec.kind, spec.target, ActionOf(reward.action), reward.text);
}

void Goal::set_descriptionTemplate(const std::string& value)
{
    descriptionTemplate = trx::String::FromUtf8(value);
}

std::string Goal::Description()
{
    std::string text = Utf8(descriptionTemplate);
    const std::string placeholder = kGoalTargetPlaceholder;
    const std::string number = std::to_string(target);
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + number.size()))
        text.replace(at, placeholder.size(), number);
    return text;
}

int32_t Goal::CollectedCount()
{
    // The store of the scene the round is played in; a missing one is the
    // null-reference error, not a count of 0.
    return Play::Required(PlayStatsStore::Instance())->GetCount(kind);
}

std::string Goal::ToText()
{
    return "Goal of " + KindName(kind) + ", target " + std::to_string(target) + ", completed " + BoolText(completed) + ", rewarded " +
           BoolText(rewarded);
}

int32_t Goal::Check()
{
    const int32_t count = CollectedCount();
    Log().Log("Goal check: " + std::to_string(count) + " collected; " + ToText());
    if (count >= target)
        completed = true;
    return count;
}

void Goal::Claim()
{
    // The checker claims every completed goal each time it looks: only the
    // claim that gives the reward is told of.
    if (rewarded)
        return;
    // A goal whose action fails stays unrewarded; once the action has run
    // the goal is rewarded, so a toast that can't show never grants twice.
    trx::Ref<NorvaEngine::ScriptAction>(rewardAction)->Invoke();
    rewarded = true;
    Log().Log("Goal claimed");
    ToastSpawner::Show(Utf8(rewardText));
}

std::string Goal::ProgressText()
{
    const int64_t remaining = int64_t(target) - int64_t(CollectedCount());
    const std::string name = RunModel([&] { return ElementKindTable::CollectibleName(kind); });
    if (remaining <= 0)
        return name + ": done";
    return std::to_string(remaining) + " x " + name + " to go";
}

// ---- the catalogue --------------------------------------------------------------

GoalCatalog& GoalCatalog::Instance()
{
    static auto* instance = new GoalCatalog();
    return *instance;
}

GoalCatalog::GoalCatalog()
{
    specMakers.push_back([] { return GoalSpec(L::kGoalDescriptions[0], 3, 8, 13); });
    specMakers.push_back([] { return GoalSpec(L::kGoalDescriptions[1], 6, 15, 30); });
    rewardMakers = {&Reward1, &Reward2, &Reward3, &Reward4};
}

GoalSpec GoalCatalog::RandomSpec()
{
    return specMakers[size_t(NorvaEngine::Random::Range(int32_t(0), int32_t(specMakers.size())))]();
}

TextAction GoalCatalog::RandomReward()
{
    return rewardMakers[size_t(NorvaEngine::Random::Range(int32_t(0), int32_t(rewardMakers.size())))]();
}

Goal* GoalCatalog::RandomGoal()
{
    const GoalSpec spec = RandomSpec();
    return Goal::CreateFrom(spec, RandomReward());
}

TextAction GoalCatalog::Reward1()
{
    return UpgradeReward(L::kGoalRewardTexts[0], 1);
}

TextAction GoalCatalog::Reward2()
{
    return UpgradeReward(L::kGoalRewardTexts[1], 2);
}

TextAction GoalCatalog::Reward3()
{
    return UpgradeReward(L::kGoalRewardTexts[2], 0);
}

TextAction GoalCatalog::Reward4()
{
    return UpgradeReward(L::kGoalRewardTexts[3], 3);
}

// ---- the board ------------------------------------------------------------------

GoalBoard& GoalBoard::Instance()
{
    // Never destroyed: its roots must not be freed after the collector
    // has gone at exit.
    static auto* instance = new GoalBoard();
    return *instance;
}

void GoalBoard::Reset()
{
    m_Goals.clear();
}

std::vector<IGoal*> GoalBoard::GetGoals() const
{
    std::vector<IGoal*> goals;
    goals.reserve(m_Goals.size());
    for (const trx::Rooted<Goal>& goal : m_Goals)
        goals.push_back(goal.Get());
    return goals;
}

void GoalBoard::AddGoal(Goal* goal)
{
    m_Goals.emplace_back(goal);
}

void GoalBoard::Add(const std::string& description, int32_t kind, int32_t target, NorvaEngine::ScriptAction* action, const std::string& rewardText)
{
    AddGoal(Goal::Create(description, kind, target, action, rewardText));
}

void GoalBoard::AddFromSpec(const GoalSpec& spec, const TextAction& reward)
{
    AddGoal(Goal::CreateFrom(spec, reward));
}

void GoalBoard::CheckAll()
{
    // By place, reading the list anew each step: the list keeps the goals
    // alive, and a reward that changes the board only shortens the pass.
    for (size_t i = 0; i < m_Goals.size(); ++i)
        m_Goals[i].Get()->Check();
}

void GoalBoard::CheckAndClaimAll()
{
    for (size_t i = 0; i < m_Goals.size(); ++i)
    {
        Goal* goal = m_Goals[i].Get();
        goal->Check();
        if (i < m_Goals.size() && goal->IsCompleted())
            goal->Claim();
    }
}

// ---- the checker ----------------------------------------------------------------

GoalChecker* GoalChecker::Create()
{
    auto* holder = trx::New<NorvaEngine::GameObject>();
    holder->ConstructWithName(trx::String::FromUtf8(L::kGoalCheckerName));
    return NorvaEngine::AddComponent<GoalChecker>(holder);
}

void GoalChecker::Start()
{
    StartCoroutine(CheckForEver().Get());
}

trx::Ref<trx::IEnumerator> GoalChecker::CheckForEver()
{
    for (;;)
    {
        GoalBoard::Instance().CheckAndClaimAll();
        co_yield Seconds(5.0f);
    }
}

// ---- the progress label ------------------------------------------------------------

void GoalProgressLabel::Start()
{
    if (RunModel([] { return GameSession::Instance().mode; }) == 1)
        Refresh();
    else
        NorvaEngine::Object::Destroy(get_gameObject());
}

void GoalProgressLabel::Refresh()
{
    NorvaUI::Text* text = Play::Required(NorvaEngine::GetComponent<NorvaUI::Text>(this));
    // A daily course the player chose no goal for (the picker's Skip) shows
    // no progress: raising here would stop every count the store refreshes
    // the label from before the count reaches the watcher.
    const std::vector<IGoal*> goals = GoalBoard::Instance().GetGoals();
    const std::string progress = goals.empty() ? std::string() : goals.front()->ProgressText();
    text->set_text(trx::String::FromUtf8(progress));
}
} // namespace Game

TRX_DEFINE_CLASS(Game::Goal)
TRX_DEFINE_CLASS(Game::GoalChecker)
TRX_DEFINE_CLASS(Game::GoalProgressLabel)
