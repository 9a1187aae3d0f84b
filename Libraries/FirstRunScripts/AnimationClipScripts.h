#pragma once
// The scripts of the clip and controller scenes (Content/anim-clips,
// Content/anim-demo): each loads what the resources list names and says what it got.
#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/Animation.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/String.h"

namespace FirstRun
{
class ClipLoader : public NorvaEngine::ManagedBehaviour
{
public:
    // Resource paths, separated by commas.
    trx::String* clips = nullptr;

    void Start();

    TRX_DECLARE_CLASS(ClipLoader, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(clips)
    TRX_METHODS(Start)
};
// The script of the controller scenes: it loads each controller the
// resources list names and says what it got and how many clips it plays.
class ControllerLoader : public NorvaEngine::ManagedBehaviour
{
public:
    // Resource paths, separated by commas.
    trx::String* controllers = nullptr;

    void Start();

    TRX_DECLARE_CLASS(ControllerLoader, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(controllers)
    TRX_METHODS(Start)
};
// The script of the Animator scene: it sets the craft's thrust at a given
// frame (and clears it at another, when one is given), logs, each frame,
// where the craft's first child stands, and logs the clip events the
// craft's Animator calls.
class AnimatorProbe : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t thrustFrame = 0;
    int32_t releaseFrame = 0;
    int32_t m_Frame = 0;

    void Start();
    void Update();
    void Pulse(trx::String* data);

    TRX_DECLARE_CLASS(AnimatorProbe, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(thrustFrame, releaseFrame)
    TRX_METHODS(Start, Update, Pulse)
};
// A behaviour of the craft controller's states: logs what it hears.
class StateLogger : public NorvaEngine::StateMachineBehaviour
{
public:
    void OnStateEnter(NorvaEngine::Animator* animator, NorvaEngine::AnimatorStateInfo info, int32_t layerIndex);
    void OnStateExit(NorvaEngine::Animator* animator, NorvaEngine::AnimatorStateInfo info, int32_t layerIndex);

    TRX_DECLARE_CLASS(StateLogger, NorvaEngine::StateMachineBehaviour)
    TRX_METHODS(OnStateEnter, OnStateExit)
};
// The recorder of the anim-demo scene: after each frame's animation it logs
// the exact local transforms of its object and of every object below it,
// and the clip events its object hears.
class AnimDemoRecorder : public NorvaEngine::ManagedBehaviour
{
public:
    trx::String* label = nullptr;

    void LateUpdate();
    void Pulse(trx::String* data);
    void Blink(trx::String* data);

    TRX_DECLARE_CLASS(AnimDemoRecorder, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(label)
    TRX_METHODS(LateUpdate, Pulse, Blink)
};
// Logs once how far root motion carried its object over one second of play
// from its third frame, so a run at any frame rate can be read against the
// clip's motion.
class RootMotionProbe : public NorvaEngine::ManagedBehaviour
{
public:
    float m_Elapsed = -1.0f;
    float m_StartX = 0.0f;

    void Update();

    TRX_DECLARE_CLASS(RootMotionProbe, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Update)
};
// Destroys the Animator on its object at removeFrame, so the renderer it
// tinted shows its material's own colour again.
class AnimatorRemover : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t removeFrame = 0;
    int32_t m_Frame = 0;

    void Update();

    TRX_DECLARE_CLASS(AnimatorRemover, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(removeFrame)
    TRX_METHODS(Update)
};
// Turns the thrust of the Animator on its object on when the space key goes down.
class AnimDemoDriver : public NorvaEngine::ManagedBehaviour
{
public:
    void Update();

    TRX_DECLARE_CLASS(AnimDemoDriver, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Update)
};
// A state behaviour of the anim-demo controllers: logs the state each
// Animator plays in every update through every getter of its state info:
// its name (by IsName), hashes, normalized time, length, speeds, tag and loop.
class StateRecorder : public NorvaEngine::StateMachineBehaviour
{
public:
    void OnStateUpdate(NorvaEngine::Animator* animator, NorvaEngine::AnimatorStateInfo info, int32_t layerIndex);

    TRX_DECLARE_CLASS(StateRecorder, NorvaEngine::StateMachineBehaviour)
    TRX_METHODS(OnStateUpdate)
};
} // namespace FirstRun
