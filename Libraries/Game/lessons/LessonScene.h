#pragma once
// What a lesson does to the play scene, reached through a stage that the
// play scene's library installs. The lessons' walks are plain logic over
// it, so their steps can be checked without a scene.
#include <cstdint>
#include <functional>
#include <string>

namespace Game
{
// What a lesson does to the play scene. Switches are numbered 0..3 for A,
// B (the left pair), C and D (the right pair); pairs 0 (left) and 1 (right).
class LessonStage
{
public:
    virtual ~LessonStage() = default;

    // Raise the runtime's null-reference error when the scene lacks its
    // control pad, popup host or HUD panels.
    virtual void Prepare() = 0;
    virtual bool IsPopupShowing() = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void EnqueueMessage(const std::string& text) = 0;
    // Shown at once and not closable: it stays until the next message.
    virtual void ShowFixedMessage(const std::string& text) = 0;
    virtual void ShowNextMessage() = 0;
    virtual void HideHudPanels() = 0;
    virtual void ShowHudPanels() = 0;
    virtual void SetSwitchShown(int32_t index, bool shown) = 0;
    virtual bool IsSwitchHeld(int32_t index) = 0;
    virtual void AddBlink(int32_t pair) = 0;
    virtual void RemoveBlink(int32_t pair) = 0;
    // A counter that checks the condition every interval and counts the
    // seconds it held; onCount after each counted one, onDone at target.
    virtual void StartCounter(std::function<bool()> condition, std::function<void()> onDone, std::function<void()> onCount,
                              int32_t target, float interval) = 0;
    virtual bool IsCounterRunning() = 0;
    virtual int32_t CountedSoFar() = 0;
    // The remaining count as a number over the craft.
    virtual void ShowCountdownTick(int32_t remaining) = 0;
    virtual void Shake() = 0;
    // The scene's particle burst for the duration (seconds), where it has one.
    virtual void Burst(float) {}
    virtual void EndRound() = 0;
    // Asked once a frame from now on, so a lesson moves on when its
    // condition holds, not only when the builder wants a piece.
    virtual void Watch(std::function<void()> advance) = 0;
};

// The stage the lessons use; Install replaces it and answers the old one.
// Without one a lesson raises when it is walked.
LessonStage* InstallLessonStage(LessonStage* stage);
LessonStage& CurrentLessonStage();
} // namespace Game
