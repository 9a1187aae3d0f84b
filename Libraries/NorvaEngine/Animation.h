#pragma once
// The script side of the legacy Animation component: play its default clip,
// stop it, walk its states. A state is a wrapper of the engine's record; it
// compares equal to null once its component let the state go.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"

namespace NorvaEngine
{
enum class PlayMode : int32_t
{
    StopSameLayer = 0,
    StopAll = 4,
};

class AnimationState : public trx::Object
{
public:
    // The engine's record; null once it is gone.
    void* m_Ptr = nullptr;
};

// The state one layer of an Animator plays: which (by name hashes), where
// in it and how fast. IsName matches the full path, the short name or the path.
struct AnimatorStateInfo
{
    int32_t m_Name = 0;
    int32_t m_Path = 0;
    int32_t m_FullPath = 0;
    float m_NormalizedTime = 0.0f;
    float m_Length = 0.0f;
    float m_Speed = 0.0f;
    float m_SpeedMultiplier = 0.0f;
    int32_t m_Tag = 0;
    int32_t m_Loop = 0;

    int32_t get_fullPathHash() { return m_FullPath; }
    int32_t get_nameHash() { return m_Path; }
    int32_t get_shortNameHash() { return m_Name; }
    float get_normalizedTime() { return m_NormalizedTime; }
    float get_length() { return m_Length; }
    float get_speed() { return m_Speed; }
    float get_speedMultiplier() { return m_SpeedMultiplier; }
    int32_t get_tagHash() { return m_Tag; }
    bool get_loop() { return m_Loop != 0; }
    bool IsName(trx::String* name);
    bool IsTag(trx::String* tag);
};

// The transition one layer of an Animator runs; the entry and exit getters
// read bits 1 and 2 of its flags.
struct AnimatorTransitionInfo
{
    int32_t m_FullPath = 0;
    int32_t m_UserName = 0;
    int32_t m_Name = 0;
    float m_NormalizedTime = 0.0f;
    bool m_AnyState = false;
    int32_t m_TransitionType = 0;

    int32_t get_fullPathHash() { return m_FullPath; }
    int32_t get_nameHash() { return m_Name; }
    int32_t get_userNameHash() { return m_UserName; }
    float get_normalizedTime() { return m_NormalizedTime; }
    bool get_anyState() { return m_AnyState; }
    bool get_entry() { return (m_TransitionType & 2) != 0; }
    bool get_exit() { return (m_TransitionType & 4) != 0; }
    bool IsName(trx::String* name);
    bool IsUserName(trx::String* name);
};

struct AnimatorClipInfo
{
    int32_t m_ClipInstanceID = 0;
    float m_Weight = 0.0f;
};

// What the engine hands an event method; scripts may make their own.
class AnimationEvent : public trx::Object
{
public:
    float m_Time = 0.0f;
    trx::String* m_FunctionName = nullptr;
    trx::String* m_StringParameter = nullptr;
    Object* m_ObjectReferenceParameter = nullptr;
    float m_FloatParameter = 0.0f;
    int32_t m_IntParameter = 0;
    int32_t m_MessageOptions = 0;
    // 0 made by a script, 1 fired by an Animation, 2 by an Animator.
    int32_t m_Source = 0;
    AnimationState* m_StateSender = nullptr;
    AnimatorStateInfo m_AnimatorStateInfo;
    AnimatorClipInfo m_AnimatorClipInfo;

    void Construct();
    float get_time() { return m_Time; }
    void set_time(float value) { m_Time = value; }
    trx::String* get_functionName() { return m_FunctionName; }
    void set_functionName(trx::String* value) { m_FunctionName = value; }
    trx::String* get_stringParameter() { return m_StringParameter; }
    void set_stringParameter(trx::String* value) { m_StringParameter = value; }
    // The older name of the string parameter.
    trx::String* get_data() { return m_StringParameter; }
    void set_data(trx::String* value) { m_StringParameter = value; }
    Object* get_objectReferenceParameter() { return m_ObjectReferenceParameter; }
    void set_objectReferenceParameter(Object* value) { m_ObjectReferenceParameter = value; }
    float get_floatParameter() { return m_FloatParameter; }
    void set_floatParameter(float value) { m_FloatParameter = value; }
    int32_t get_intParameter() { return m_IntParameter; }
    void set_intParameter(int32_t value) { m_IntParameter = value; }
    int32_t get_messageOptions() { return m_MessageOptions; }
    void set_messageOptions(int32_t value) { m_MessageOptions = value; }
    bool get_isFiredByLegacy() { return m_Source == 1; }
    bool get_isFiredByAnimator() { return m_Source == 2; }
    // Each logs an error first when the event came from the other component.
    AnimationState* get_animationState();
    AnimatorStateInfo get_animatorStateInfo();
    AnimatorClipInfo get_animatorClipInfo();
    int32_t GetHashCode();

    // The entry points that would hand an event to native code and back:
    // its AnimationState reference cannot cross, so both raise the runtime's
    // marshalling error; an event never marshalled leaves nothing to free.
    static void MarshalToNative(AnimationEvent* managed, void* native);
    static void MarshalFromNative(const void* native, AnimationEvent* managed);
    static void MarshalCleanup(void*) {}
};

// Descriptions of an avatar's bones; no avatar asset exists in this engine,
// so nothing fills them.
struct HumanBone
{
    trx::String* m_BoneName = nullptr;
    trx::String* m_HumanName = nullptr;
};

struct SkeletonBone
{
    trx::String* name = nullptr;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
};

// The base of script-defined animation playables; no playable graph of this
// engine creates one.
class CustomAnimationPlayable : public trx::Object
{
};

class Animation;

class AnimationEnumerator : public trx::Object
{
public:
    Animation* m_Outer = nullptr;
    int32_t m_CurrentIndex = -1;

    bool MoveNext();
    AnimationState* get_Current();
    void Reset() { m_CurrentIndex = -1; }
};

class Animation : public Behaviour
{
public:
    void Stop();
    bool Play() { return Play(PlayMode::StopSameLayer); }
    bool Play(PlayMode mode);
    int32_t GetStateCount();
    AnimationState* GetStateAtIndex(int32_t index);
    AnimationEnumerator* GetEnumerator();
};

// A controller asset; its clips are the ones its states play.
class RuntimeAnimatorController : public Object
{
public:
    trx::ArrayBase* get_animationClips();
};

class AnimatorController : public RuntimeAnimatorController
{
};

// Drives a controller: parameters by name, playback speed.
class Animator : public Behaviour
{
public:
    void SetBool(trx::String* name, bool value);
    void SetTrigger(trx::String* name);
    void ResetTrigger(trx::String* name);
    void set_speed(float speed);
    RuntimeAnimatorController* get_runtimeAnimatorController();
    static int32_t StringToHash(trx::String* name);
};

void RegisterAnimationApi();
} // namespace NorvaEngine
