#pragma once
// The daily goals' screens: the reward picker (one of four upgrades, and a
// random goal with it, or none), the goal panel that shows the chosen goal
// and starts the daily course, and their labels. Both are prefabs laid over
// the scene's goal panel parent.
#include <string>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace Game
{
// Where the goal screens are laid; the first one of the scene is used.
class GoalPanelParent : public NorvaEngine::ManagedBehaviour
{
public:
    // The menu's daily-goals button: nothing else opens the picker.
    void OpenRewardPicker();

    TRX_DECLARE_CLASS(GoalPanelParent, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(OpenRewardPicker)
};

class GoalPanel : public NorvaEngine::ManagedBehaviour
{
public:
    static GoalPanel* Show();
    static void Hide();
    void PlayGoalCourse();

    TRX_DECLARE_CLASS(GoalPanel, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(PlayGoalCourse, Hide)
};

class GoalRewardPicker : public NorvaEngine::ManagedBehaviour
{
public:
    static GoalRewardPicker* Show();
    static void Hide();
    // Clears the board: only goals chosen here from now on are live.
    void Start();
    void ChooseReward1();
    void ChooseReward2();
    void ChooseReward3();
    void ChooseReward4();
    void Skip();

    TRX_DECLARE_CLASS(GoalRewardPicker, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, ChooseReward1, ChooseReward2, ChooseReward3, ChooseReward4, Skip)

private:
    void Choose(int32_t reward);
};

class GoalTextLabel : public NorvaEngine::ManagedBehaviour
{
public:
    void SetText(const std::string& text);

    TRX_DECLARE_CLASS(GoalTextLabel, NorvaEngine::ManagedBehaviour)
};

// Shows the board's first goal; an empty board is the index error.
class GoalDescriptionLabel : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(GoalDescriptionLabel, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};
} // namespace Game
