/*
 * Lets a state machine drive a tree of playables by number: a motion set picks a mixer, a port
 * picks a state's playable on that mixer, and an input picks a clip below the state. Nearly every
 * call walks that path again through the lookup helpers, so it sees the connections as they are
 * now, also after two ports were swapped. An address that leads nowhere is not an error: setters
 * then do nothing and getters return a neutral value. The mixers and the clip table have to be
 * handed over first, since all later calls resolve against them.
 */
#include "Runtime/animation/playables/StateMachineGraph.h"

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/playables/AnimationPlayable.h"

// Copies the pointers in order, so a mixer's position becomes its motion set number. The playables
// themselves are not copied and must outlive their use here.
void PlayableStateMachineGraph::SetMotionSetMixers(Playable* const* mixers, uint32_t count)
{
    m_Mixers.clear();
    for (uint32_t i = 0; i < count; ++i)
        m_Mixers.push_back(mixers[i]);
}

// Keeps the caller's array instead of copying it, so the array must stay in place while clips are
// set by index. A null array forces the count to 0, which makes every clip index out of range.
void PlayableStateMachineGraph::SetClips(AnimationClip* const* clips, uint32_t count)
{
    m_Clips = clips;
    m_ClipCount = clips != nullptr ? count : 0;
}

Playable* PlayableStateMachineGraph::MotionSetMixer(uint32_t motionSet) const
{
    return motionSet < m_Mixers.size() ? m_Mixers[motionSet] : nullptr;
}

Playable* PlayableStateMachineGraph::StateMixer(uint32_t motionSet, uint32_t port) const
{
    Playable* mixer = MotionSetMixer(motionSet);
    return mixer != nullptr && int32_t(port) < mixer->GetInputCount() ? mixer->GetInput(int32_t(port)) : nullptr;
}

// With four inputs, 0 to 2 can be clips: input 2 passes as 3 < 4, while input 3 is refused. The
// sum is done in 64 bits so that the largest uint32_t does not wrap to 0 and pass.
AnimationClipPlayable* PlayableStateMachineGraph::ClipPlayable(uint32_t motionSet, uint32_t port, uint32_t input) const
{
    Playable* state = StateMixer(motionSet, port);
    // The last input is the state's pose playable, never a clip.
    if (state == nullptr || int64_t(input) + 1 >= int64_t(state->GetInputCount()))
        return nullptr;
    return AsClipPlayable(state->GetInput(int32_t(input)));
}

void PlayableStateMachineGraph::SetPortWeight(uint32_t motionSet, uint32_t port, float weight)
{
    Playable* mixer = MotionSetMixer(motionSet);
    if (mixer != nullptr && int32_t(port) < mixer->GetInputCount())
        mixer->SetInputWeight(int32_t(port), weight);
}

void PlayableStateMachineGraph::SwapPorts(uint32_t motionSet, uint32_t a, uint32_t b)
{
    Playable* mixer = MotionSetMixer(motionSet);
    if (mixer == nullptr || a == b || int32_t(a) >= mixer->GetInputCount() || int32_t(b) >= mixer->GetInputCount())
        return;
    // Both playables and both weights are read before either port is cut, because afterwards the
    // mixer no longer holds them. Each weight moves with its playable: weights 0.75 at a and 0.25
    // at b end as 0.25 at a and 0.75 at b.
    Playable* atA = mixer->GetInput(int32_t(a));
    Playable* atB = mixer->GetInput(int32_t(b));
    const float weightA = mixer->GetInputWeight(int32_t(a));
    const float weightB = mixer->GetInputWeight(int32_t(b));
    Playable::Disconnect(mixer, int32_t(a));
    Playable::Disconnect(mixer, int32_t(b));
    Playable::Connect(atB, 0, mixer, int32_t(a));
    Playable::Connect(atA, 0, mixer, int32_t(b));
    mixer->SetInputWeight(int32_t(a), weightB);
    mixer->SetInputWeight(int32_t(b), weightA);
}

// Acts when the port holds a pose playable directly; CaptureStatePose handles the one inside a
// state. Only the request is set here.
void PlayableStateMachineGraph::CapturePortPose(uint32_t motionSet, uint32_t port)
{
    if (auto* pose = AsPosePlayable(StateMixer(motionSet, port)))
        pose->capturePending = 1;
}

uint32_t PlayableStateMachineGraph::GetStateInputCount(uint32_t motionSet, uint32_t port) const
{
    Playable* state = StateMixer(motionSet, port);
    // A pose playable parked at a port has no state inputs.
    if (state == nullptr || AnimationClassOf(state) == kAnimationPlayablePose)
        return 0;
    // Includes the trailing pose input, so a state with three clip inputs reports 4.
    return uint32_t(state->GetInputCount());
}

// Unlike the clip calls, the weight calls also reach the last input, the pose.
float PlayableStateMachineGraph::GetStateInputWeight(uint32_t motionSet, uint32_t port, uint32_t input) const
{
    Playable* state = StateMixer(motionSet, port);
    return state != nullptr && int32_t(input) < state->GetInputCount() ? state->GetInputWeight(int32_t(input)) : 0.0f;
}

void PlayableStateMachineGraph::SetStateInputWeight(uint32_t motionSet, uint32_t port, uint32_t input, float weight)
{
    Playable* state = StateMixer(motionSet, port);
    if (state != nullptr && int32_t(input) < state->GetInputCount())
        state->SetInputWeight(int32_t(input), weight);
}

// An index past the table clears the clip: with five clips, index 5 sets null.
void PlayableStateMachineGraph::SetStateClip(uint32_t motionSet, uint32_t port, uint32_t input, uint32_t clipIndex)
{
    if (AnimationClipPlayable* clip = ClipPlayable(motionSet, port, input))
        clip->SetClip(clipIndex < m_ClipCount ? m_Clips[clipIndex] : nullptr);
}

// On false, length is left untouched, so the caller must check the result before reading it.
bool PlayableStateMachineGraph::GetStateClipLength(uint32_t motionSet, uint32_t port, uint32_t input, float& length) const
{
    AnimationClipPlayable* playable = ClipPlayable(motionSet, port, input);
    AnimationClip* clip = playable != nullptr ? playable->GetClip() : nullptr;
    if (clip == nullptr)
        return false;
    length = clip->GetLength();
    return true;
}

uint32_t PlayableStateMachineGraph::GetStateClipEventCode(uint32_t motionSet, uint32_t port, uint32_t input) const
{
    AnimationClipPlayable* clip = ClipPlayable(motionSet, port, input);
    return clip != nullptr ? clip->GetEvaluationFlags() : uint32_t(vantim::kStateNoEvent);
}

void PlayableStateMachineGraph::SetStateClipEventCode(uint32_t motionSet, uint32_t port, uint32_t input, uint32_t code)
{
    if (AnimationClipPlayable* clip = ClipPlayable(motionSet, port, input))
        clip->SetEvaluationFlags(code);
}

void PlayableStateMachineGraph::SetStateClipSettings(uint32_t motionSet, uint32_t port, uint32_t input, const vantim::StateClipSettings& settings)
{
    AnimationClipPlayable* clip = ClipPlayable(motionSet, port, input);
    if (clip == nullptr)
        return;
    clip->speed = settings.speed;
    clip->mirror = settings.mirror;
    clip->cycleOffset = settings.cycleOffset;
    // The state's identity travels with the clip's event windows.
    clip->eventContext.nameHash = int32_t(settings.nameID);
    clip->eventContext.pathHash = int32_t(settings.pathID);
    clip->eventContext.fullPathHash = int32_t(settings.fullPathID);
    clip->eventContext.tagHash = int32_t(settings.tagID);
    clip->eventContext.loop = settings.loop ? 1 : 0;
}

void PlayableStateMachineGraph::SetStateClipTime(uint32_t motionSet, uint32_t port, uint32_t input, const vantim::StateClipTime& time)
{
    AnimationClipPlayable* clip = ClipPlayable(motionSet, port, input);
    if (clip == nullptr)
        return;
    clip->footIK = time.ikOnFeet ? 1 : 0;
    // The event context describes the state: its length is the state's duration, not the clip
    // length GetStateClipLength gives.
    clip->eventContext.normalizedTime = time.normalizedTime;
    clip->eventContext.length = time.stateDuration;
    clip->eventContext.speed = time.stateSpeed;
    clip->eventContext.speedMultiplier = time.speedParameter;
    // The state machine owns the clip's time: the previous time first, so
    // the sampled window is exactly the state's step.
    clip->SetTime(double(time.previousTime));
    clip->SetTime(double(time.time));
    clip->MarkTimeSetByStateMachine();
}

void PlayableStateMachineGraph::CaptureStatePose(uint32_t motionSet, uint32_t port)
{
    Playable* state = StateMixer(motionSet, port);
    // Without inputs, the index of the last one would be -1.
    if (state == nullptr || state->GetInputCount() == 0)
        return;
    if (auto* pose = AsPosePlayable(state->GetInput(state->GetInputCount() - 1)))
        pose->capturePending = 1;
}
