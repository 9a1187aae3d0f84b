#pragma once
// The daily course's goals: collect a number of items of one kind, checked
// at the round's end and rewarded once with an upgrade. The catalogue makes
// random goals and the four upgrade rewards; the board holds the goals the
// player chose since the reward picker last opened, for the whole run.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/ScriptEvent.h"
#include "Platform/Trevix/Coroutine.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/Rooted.h"

namespace Game
{
// Stands for the target number in a goal's description.
inline constexpr const char* kGoalTargetPlaceholder = "{target}";

struct GoalSpec
{
    std::string description;
    int32_t kind = 0;
    int32_t target = 0;

    GoalSpec(std::string text, int32_t goalKind, int32_t goalTarget) : description(std::move(text)), kind(goalKind), target(goalTarget) {}
    // A target drawn from the engine's generator, min to max - 1.
    GoalSpec(std::string text, int32_t goalKind, int32_t min, int32_t max);
};

class IGoal : public trx::InterfaceBase
{
public:
    virtual trx::Object* get_userData() = 0;
    virtual std::string Description() = 0;
    virtual bool IsCompleted() = 0;
    virtual std::string ToText() = 0;
    virtual int32_t Check() = 0;
    virtual void Claim() = 0;
    virtual std::string ProgressText() = 0;
};

class Goal : public NorvaEngine::ManagedBehaviour, public IGoal
{
public:
    trx::Object* userData = nullptr;
    trx::String* descriptionTemplate = nullptr;
    bool completed = false;
    bool rewarded = false;
    int32_t kind = 0;
    int32_t target = 0;
    NorvaEngine::ScriptAction* rewardAction = nullptr;
    trx::String* rewardText = nullptr;

    static Goal* Create(const std::string& description, int32_t kind, int32_t target, NorvaEngine::ScriptAction* action,
                        const std::string& rewardText);
    static Goal* CreateFrom(const GoalSpec& spec, const TextAction& reward);
    // A managed action that runs the reward's callback; null for an empty one.
    static NorvaEngine::ScriptAction* ActionOf(const std::function<void()>& action);
    void Init(const std::string& description, int32_t goalKind, int32_t goalTarget, NorvaEngine::ScriptAction* action,
              const std::string& text);
    void InitFrom(const GoalSpec& spec, const TextAction& reward);

    trx::Object* get_userData() override { return userData; }
    void set_userData(trx::Object* value) { userData = value; }
    std::string Description() override;
    bool IsCompleted() override { return completed; }
    std::string ToText() override;
    int32_t Check() override;
    void Claim() override;
    std::string ProgressText() override;
    void set_descriptionTemplate(const std::string& value);

    TRX_DECLARE_CLASS(Goal, NorvaEngine::ManagedBehaviour)
    // The reference and the action are made at run time only, never stored.
    TRX_FIELDS(descriptionTemplate, completed, rewarded, kind, target, rewardText)
    TRX_METHODS(Check, Claim)

private:
    int32_t CollectedCount();
};

class GoalCatalog
{
public:
    std::vector<std::function<GoalSpec()>> specMakers;
    std::vector<std::function<TextAction()>> rewardMakers;

    static GoalCatalog& Instance();
    GoalSpec RandomSpec();
    TextAction RandomReward();
    Goal* RandomGoal();
    // Each raises one upgrade level by 0.3: levels 1, 2, 0 and 3.
    static TextAction Reward1();
    static TextAction Reward2();
    static TextAction Reward3();
    static TextAction Reward4();

private:
    GoalCatalog();
};

class GoalBoard
{
public:
    static GoalBoard& Instance();
    void Reset();
    // The live goals in the order they were added.
    std::vector<IGoal*> GetGoals() const;
    void Add(const std::string& description, int32_t kind, int32_t target, NorvaEngine::ScriptAction* action, const std::string& rewardText);
    void AddFromSpec(const GoalSpec& spec, const TextAction& reward);
    void AddGoal(Goal* goal);
    void CheckAll();
    void CheckAndClaimAll();

private:
    // Rooted: a goal outlives the scene its object was made in (the picker's
    // menu), and the board is the only one that still refers to it then.
    std::vector<trx::Rooted<Goal>> m_Goals;
};

// Checks and claims the board's goals every five seconds.
class GoalChecker : public NorvaEngine::ManagedBehaviour
{
public:
    static GoalChecker* Create();
    void Start();
    trx::Ref<trx::IEnumerator> CheckForEver();

    TRX_DECLARE_CLASS(GoalChecker, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};

// The daily course's HUD line of how far the board's first goal is; other
// modes remove it. The play statistics refresh it on every count.
class GoalProgressLabel : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();
    void Refresh();

    TRX_DECLARE_CLASS(GoalProgressLabel, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, Refresh)
};
} // namespace Game
