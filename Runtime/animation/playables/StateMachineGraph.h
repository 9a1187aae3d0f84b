#pragma once
// The state machine's view of a controller's playables: per motion set a
// mixer whose three inputs are the current and next state mixers and a
// spare pose playable; each state mixer holds one clip playable per
// blend-tree leaf and a pose playable last.
#include <cstdint>

#include "Runtime/animation/vantim/StateMachineEvaluation.h"
#include "Runtime/core/utility/DynamicArray.h"

class AnimationClip;
class AnimationClipPlayable;
class Playable;

class PlayableStateMachineGraph : public vantim::StateMachineGraph
{
public:
    // The motion-set mixers in motion-set order; the graph does not own them.
    void SetMotionSetMixers(Playable* const* mixers, uint32_t count);
    // Clip i of the controller's list as the state machine names it, with
    // any override already applied by the owner; null entries play nothing.
    void SetClips(AnimationClip* const* clips, uint32_t count);

    void SetPortWeight(uint32_t motionSet, uint32_t port, float weight) override;
    void SwapPorts(uint32_t motionSet, uint32_t a, uint32_t b) override;
    void CapturePortPose(uint32_t motionSet, uint32_t port) override;
    uint32_t GetStateInputCount(uint32_t motionSet, uint32_t port) const override;
    float GetStateInputWeight(uint32_t motionSet, uint32_t port, uint32_t input) const override;
    void SetStateInputWeight(uint32_t motionSet, uint32_t port, uint32_t input, float weight) override;
    void SetStateClip(uint32_t motionSet, uint32_t port, uint32_t input, uint32_t clipIndex) override;
    bool GetStateClipLength(uint32_t motionSet, uint32_t port, uint32_t input, float& length) const override;
    uint32_t GetStateClipEventCode(uint32_t motionSet, uint32_t port, uint32_t input) const override;
    void SetStateClipEventCode(uint32_t motionSet, uint32_t port, uint32_t input, uint32_t code) override;
    void SetStateClipSettings(uint32_t motionSet, uint32_t port, uint32_t input, const vantim::StateClipSettings& settings) override;
    void SetStateClipTime(uint32_t motionSet, uint32_t port, uint32_t input, const vantim::StateClipTime& time) override;
    void CaptureStatePose(uint32_t motionSet, uint32_t port) override;

private:
    Playable* MotionSetMixer(uint32_t motionSet) const;
    Playable* StateMixer(uint32_t motionSet, uint32_t port) const;
    AnimationClipPlayable* ClipPlayable(uint32_t motionSet, uint32_t port, uint32_t input) const;

    dynamic_array<Playable*> m_Mixers{kMemAnimation};
    AnimationClip* const* m_Clips = nullptr;
    uint32_t m_ClipCount = 0;
};
