/*
 * Carries script calls on animation components to the engine and describes the animation classes
 * to the script runtime. Component methods pass the object and its arguments through checked
 * internal calls, while events and state infos answer from their own fields, with names compared
 * as hashes obtained from Animator. Enumerating an Animation gives a small object that asks it for
 * its state count and states by index. The registration function at the end binds script names to
 * these fields and methods, so a renamed or added member has to be changed there too.
 */
#include "Libraries/NorvaEngine/Animation.h"

#include <cstring>

#include "Libraries/NorvaEngine/AnimationCalls.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace NorvaEngine
{
void Animation::Stop()
{
    NORVA_CHECKED_CALL(Animation, INTERNAL_CALL_Stop)(this);
}

// The mode crosses to the engine as a plain 32-bit integer, and the result is the engine's own
// answer.
bool Animation::Play(PlayMode mode)
{
    return NORVA_CHECKED_CALL(Animation, PlayDefaultAnimation)(this, static_cast<int32_t>(mode));
}

int32_t Animation::GetStateCount()
{
    return NORVA_CHECKED_CALL(Animation, GetStateCount)(this);
}

// The call returns a general object pointer and the cast does not check it, so the engine has to
// answer with an AnimationState or null. The index is passed on without a range check here.
AnimationState* Animation::GetStateAtIndex(int32_t index)
{
    return static_cast<AnimationState*>(NORVA_CHECKED_CALL(Animation, GetStateAtIndex)(this, index));
}

// Each call makes a new enumerator with its own position, so nested loops over one Animation do
// not disturb each other. It keeps a reference to the Animation and copies no states.
AnimationEnumerator* Animation::GetEnumerator()
{
    AnimationEnumerator* enumerator = trx::New<AnimationEnumerator>();
    enumerator->m_Outer = this;
    return enumerator;
}

// Steps first and compares afterwards, so it must be called before the first read of the current
// state. With two states, moving from index 0 to 1 answers true and moving from 1 to 2 answers
// false.
bool AnimationEnumerator::MoveNext()
{
    if (m_Outer == nullptr)
        trx::RaiseNullReferenceException();
    ++m_CurrentIndex;
    // The count is asked for on each step, so states added or removed during the loop change where
    // it ends.
    return m_CurrentIndex < m_Outer->GetStateCount();
}

// Fetches the state from the engine on each read and keeps nothing. It is meant to be read only
// after MoveNext answered true, as the index is not checked here.
AnimationState* AnimationEnumerator::get_Current()
{
    if (m_Outer == nullptr)
        trx::RaiseNullReferenceException();
    return m_Outer->GetStateAtIndex(m_CurrentIndex);
}

// The parameter is addressed by its name as text, through the string form of the engine call; the
// two trigger methods below work the same way.
void Animator::SetBool(trx::String* name, bool value)
{
    NORVA_CHECKED_CALL(Animator, SetBoolString)(this, name, value);
}

void Animator::SetTrigger(trx::String* name)
{
    NORVA_CHECKED_CALL(Animator, SetTriggerString)(this, name);
}

void Animator::ResetTrigger(trx::String* name)
{
    NORVA_CHECKED_CALL(Animator, ResetTriggerString)(this, name);
}

void Animator::set_speed(float speed)
{
    NORVA_CHECKED_CALL(Animator, set_speed)(this, speed);
}

// Another unchecked cast: a null answer stays null, and a non-null one must really be a
// controller.
RuntimeAnimatorController* Animator::get_runtimeAnimatorController()
{
    return static_cast<RuntimeAnimatorController*>(NORVA_CHECKED_CALL(Animator, get_runtimeAnimatorController)(this));
}

// Static, so no object is passed to the engine. The name tests of the state and transition infos
// below rely on it, and their stored hashes have to come from the same hash function to match.
int32_t Animator::StringToHash(trx::String* name)
{
    return NORVA_CHECKED_CALL(Animator, StringToHash)(name);
}

// Returned as the untyped array base, so C++ callers have to know the element type themselves.
trx::ArrayBase* RuntimeAnimatorController::get_animationClips()
{
    return NORVA_CHECKED_CALL(RuntimeAnimatorController, get_animationClips)(this);
}

// Both strings start empty rather than null. GetHashCode depends on this for the function name,
// since it raises on null.
void AnimationEvent::Construct()
{
    m_FunctionName = trx::String::Empty();
    m_StringParameter = trx::String::Empty();
}

// Asking an event of the wrong kind only logs an error; the stored field is still returned, so
// callers should test get_isFiredByLegacy before using the result.
AnimationState* AnimationEvent::get_animationState()
{
    if (!get_isFiredByLegacy())
        Debug::LogError(TRX_LITERAL("AnimationEvent was not fired by an Animation component: it has no AnimationState."));
    return m_StateSender;
}

// Follows the same pattern for events sent by an Animator: the error is logged and the stored
// struct is returned by value whatever it holds.
AnimatorStateInfo AnimationEvent::get_animatorStateInfo()
{
    if (!get_isFiredByAnimator())
        Debug::LogError(TRX_LITERAL("AnimationEvent was not fired by an Animator: it has no AnimatorStateInfo."));
    return m_AnimatorStateInfo;
}

// Shares its condition with get_animatorStateInfo, so one test of get_isFiredByAnimator covers
// both reads.
AnimatorClipInfo AnimationEvent::get_animatorClipInfo()
{
    if (!get_isFiredByAnimator())
        Debug::LogError(TRX_LITERAL("AnimationEvent was not fired by an Animator: it has no AnimatorClipInfo."));
    return m_AnimatorClipInfo;
}

namespace
{
// Never returns, which lets the two marshalling functions below consist of this call alone. The
// message names m_StateSender, the field that holds a reference to a script object and so has no
// plain native form.
[[noreturn]] void RaiseAnimationEventMarshalError()
{
    trx::RaiseException("System", "NotSupportedException",
                        "Cannot marshal field 'm_StateSender' of type 'AnimationEvent': Reference type field marshaling is not supported.");
}
} // namespace

// Refuses before touching either argument, hence the unnamed parameters. The opposite direction
// refuses in the same way, so an event cannot be copied to or from a native struct.
void AnimationEvent::MarshalToNative(AnimationEvent*, void*)
{
    RaiseAnimationEventMarshalError();
}

void AnimationEvent::MarshalFromNative(const void*, AnimationEvent*)
{
    RaiseAnimationEventMarshalError();
}

// Combines the time and the function name only; events that differ just in their parameters hash
// alike. The function name must not be null.
int32_t AnimationEvent::GetHashCode()
{
    if (m_FunctionName == nullptr)
        trx::RaiseNullReferenceException();
    // A float hashes as its bits.
    int32_t timeHash;
    // Copies the bytes instead of casting the pointer, which would break the aliasing rules.
    std::memcpy(&timeHash, &m_Time, sizeof(timeHash));
    // Computed unsigned so that overflow wraps. A time of 1.0 has the bits 1065353216; with a
    // string hash of 2 the result is 1065353216 + 66 = 1065353282.
    return int32_t(uint32_t(timeHash) + 33u * uint32_t(trx::ManagedStringHash(m_FunctionName)));
}

// Hashes the name once and accepts a match with any of the three stored hashes. If they are 11, 22
// and 33, a name hashing to 22 matches and one hashing to 44 does not. Only hashes are compared,
// so two texts with equal hashes cannot be told apart.
bool AnimatorStateInfo::IsName(trx::String* name)
{
    const int32_t hash = Animator::StringToHash(name);
    return hash == m_FullPath || hash == m_Name || hash == m_Path;
}

// A tag is compared with its own hash alone, so a state's name never matches here unless the
// hashes happen to be equal.
bool AnimatorStateInfo::IsTag(trx::String* tag)
{
    return Animator::StringToHash(tag) == m_Tag;
}

// Tests two hashes where the state version tests three. The user name is left out and has its own
// test below.
bool AnimatorTransitionInfo::IsName(trx::String* name)
{
    const int32_t hash = Animator::StringToHash(name);
    return hash == m_Name || hash == m_FullPath;
}

bool AnimatorTransitionInfo::IsUserName(trx::String* name)
{
    return Animator::StringToHash(name) == m_UserName;
}

// Each chain ties a script-visible name, given as text, to a C++ member. The text is not checked
// against the member by the compiler, so a misspelt name would only show when a script looks it
// up.
void RegisterAnimationApi()
{
    using trx::RegisterClass;
    const char* image = kNorvaEngineImageName;
    RegisterClass<PlayMode>(image, "NorvaEngine", "PlayMode").EnumValue("StopSameLayer", PlayMode::StopSameLayer).EnumValue("StopAll", PlayMode::StopAll);
    // The pointer field is registered as private, and no methods are registered for this class
    // here.
    RegisterClass<AnimationState>(image, "NorvaEngine", "AnimationState").Field("m_Ptr", &AnimationState::m_Ptr, trx::kFieldPrivate);
    // The hashes and timings are private to scripts, which read them through the getters.
    RegisterClass<AnimatorStateInfo>(image, "NorvaEngine", "AnimatorStateInfo")
        .Field("m_Name", &AnimatorStateInfo::m_Name, trx::kFieldPrivate)
        .Field("m_Path", &AnimatorStateInfo::m_Path, trx::kFieldPrivate)
        .Field("m_FullPath", &AnimatorStateInfo::m_FullPath, trx::kFieldPrivate)
        .Field("m_NormalizedTime", &AnimatorStateInfo::m_NormalizedTime, trx::kFieldPrivate)
        .Field("m_Length", &AnimatorStateInfo::m_Length, trx::kFieldPrivate)
        .Field("m_Speed", &AnimatorStateInfo::m_Speed, trx::kFieldPrivate)
        .Field("m_SpeedMultiplier", &AnimatorStateInfo::m_SpeedMultiplier, trx::kFieldPrivate)
        .Field("m_Tag", &AnimatorStateInfo::m_Tag, trx::kFieldPrivate)
        .Field("m_Loop", &AnimatorStateInfo::m_Loop, trx::kFieldPrivate)
        .Method("get_fullPathHash", &AnimatorStateInfo::get_fullPathHash)
        .Method("get_nameHash", &AnimatorStateInfo::get_nameHash)
        .Method("get_shortNameHash", &AnimatorStateInfo::get_shortNameHash)
        .Method("get_normalizedTime", &AnimatorStateInfo::get_normalizedTime)
        .Method("get_length", &AnimatorStateInfo::get_length)
        .Method("get_speed", &AnimatorStateInfo::get_speed)
        .Method("get_speedMultiplier", &AnimatorStateInfo::get_speedMultiplier)
        .Method("get_tagHash", &AnimatorStateInfo::get_tagHash)
        .Method("get_loop", &AnimatorStateInfo::get_loop)
        .Method("IsName", &AnimatorStateInfo::IsName)
        .Method("IsTag", &AnimatorStateInfo::IsTag);
    // Entry and exit have getters but no fields of their own in this list, unlike the any-state
    // flag.
    RegisterClass<AnimatorTransitionInfo>(image, "NorvaEngine", "AnimatorTransitionInfo")
        .Field("m_FullPath", &AnimatorTransitionInfo::m_FullPath, trx::kFieldPrivate)
        .Field("m_UserName", &AnimatorTransitionInfo::m_UserName, trx::kFieldPrivate)
        .Field("m_Name", &AnimatorTransitionInfo::m_Name, trx::kFieldPrivate)
        .Field("m_NormalizedTime", &AnimatorTransitionInfo::m_NormalizedTime, trx::kFieldPrivate)
        .Field("m_AnyState", &AnimatorTransitionInfo::m_AnyState, trx::kFieldPrivate)
        .Field("m_TransitionType", &AnimatorTransitionInfo::m_TransitionType, trx::kFieldPrivate)
        .Method("get_fullPathHash", &AnimatorTransitionInfo::get_fullPathHash)
        .Method("get_nameHash", &AnimatorTransitionInfo::get_nameHash)
        .Method("get_userNameHash", &AnimatorTransitionInfo::get_userNameHash)
        .Method("get_normalizedTime", &AnimatorTransitionInfo::get_normalizedTime)
        .Method("get_anyState", &AnimatorTransitionInfo::get_anyState)
        .Method("get_entry", &AnimatorTransitionInfo::get_entry)
        .Method("get_exit", &AnimatorTransitionInfo::get_exit)
        .Method("IsName", &AnimatorTransitionInfo::IsName)
        .Method("IsUserName", &AnimatorTransitionInfo::IsUserName);
    // Only the layout is described here: two private fields and no methods.
    RegisterClass<AnimatorClipInfo>(image, "NorvaEngine", "AnimatorClipInfo")
        .Field("m_ClipInstanceID", &AnimatorClipInfo::m_ClipInstanceID, trx::kFieldPrivate)
        .Field("m_Weight", &AnimatorClipInfo::m_Weight, trx::kFieldPrivate);
    // The only class here registered with a constructor, which gives new events their empty
    // strings. GetHashCode is listed with explicit flags because it has to be virtual to replace
    // the one inherited from the base object.
    RegisterClass<AnimationEvent>(image, "NorvaEngine", "AnimationEvent")
        .Field("m_Time", &AnimationEvent::m_Time, trx::kFieldPrivate)
        .Field("m_FunctionName", &AnimationEvent::m_FunctionName, trx::kFieldPrivate)
        .Field("m_StringParameter", &AnimationEvent::m_StringParameter, trx::kFieldPrivate)
        .Field("m_ObjectReferenceParameter", &AnimationEvent::m_ObjectReferenceParameter, trx::kFieldPrivate)
        .Field("m_FloatParameter", &AnimationEvent::m_FloatParameter, trx::kFieldPrivate)
        .Field("m_IntParameter", &AnimationEvent::m_IntParameter, trx::kFieldPrivate)
        .Field("m_MessageOptions", &AnimationEvent::m_MessageOptions, trx::kFieldPrivate)
        .Field("m_Source", &AnimationEvent::m_Source, trx::kFieldPrivate)
        .Field("m_StateSender", &AnimationEvent::m_StateSender, trx::kFieldPrivate)
        .Field("m_AnimatorStateInfo", &AnimationEvent::m_AnimatorStateInfo, trx::kFieldPrivate)
        .Field("m_AnimatorClipInfo", &AnimationEvent::m_AnimatorClipInfo, trx::kFieldPrivate)
        .Constructor(&AnimationEvent::Construct)
        .Method("get_time", &AnimationEvent::get_time)
        .Method("set_time", &AnimationEvent::set_time)
        .Method("get_functionName", &AnimationEvent::get_functionName)
        .Method("set_functionName", &AnimationEvent::set_functionName)
        .Method("get_stringParameter", &AnimationEvent::get_stringParameter)
        .Method("set_stringParameter", &AnimationEvent::set_stringParameter)
        .Method("get_data", &AnimationEvent::get_data)
        .Method("set_data", &AnimationEvent::set_data)
        .Method("get_objectReferenceParameter", &AnimationEvent::get_objectReferenceParameter)
        .Method("set_objectReferenceParameter", &AnimationEvent::set_objectReferenceParameter)
        .Method("get_floatParameter", &AnimationEvent::get_floatParameter)
        .Method("set_floatParameter", &AnimationEvent::set_floatParameter)
        .Method("get_intParameter", &AnimationEvent::get_intParameter)
        .Method("set_intParameter", &AnimationEvent::set_intParameter)
        .Method("get_messageOptions", &AnimationEvent::get_messageOptions)
        .Method("set_messageOptions", &AnimationEvent::set_messageOptions)
        .Method("get_isFiredByLegacy", &AnimationEvent::get_isFiredByLegacy)
        .Method("get_isFiredByAnimator", &AnimationEvent::get_isFiredByAnimator)
        .Method("get_animationState", &AnimationEvent::get_animationState)
        .Method("get_animatorStateInfo", &AnimationEvent::get_animatorStateInfo)
        .Method("get_animatorClipInfo", &AnimationEvent::get_animatorClipInfo)
        .Method("GetHashCode", &AnimationEvent::GetHashCode, trx::kMethodPublic | trx::kMethodVirtual);
    RegisterClass<HumanBone>(image, "NorvaEngine", "HumanBone")
        .Field("m_BoneName", &HumanBone::m_BoneName, trx::kFieldPrivate)
        .Field("m_HumanName", &HumanBone::m_HumanName, trx::kFieldPrivate);
    // These fields carry no private flag, unlike those of HumanBone, so scripts use them directly.
    RegisterClass<SkeletonBone>(image, "NorvaEngine", "SkeletonBone")
        .Field("name", &SkeletonBone::name)
        .Field("position", &SkeletonBone::position)
        .Field("rotation", &SkeletonBone::rotation)
        .Field("scale", &SkeletonBone::scale);
    // Lives in a different script namespace from the other classes registered here and is
    // registered by name alone.
    RegisterClass<CustomAnimationPlayable>(image, "NorvaEngine.Experimental.Director", "CustomAnimationPlayable");
    // The position and the Animation are private; scripts drive the enumerator through the three
    // methods.
    RegisterClass<AnimationEnumerator>(image, "NorvaEngine", "AnimationEnumerator")
        .Field("m_Outer", &AnimationEnumerator::m_Outer, trx::kFieldPrivate)
        .Field("m_CurrentIndex", &AnimationEnumerator::m_CurrentIndex, trx::kFieldPrivate)
        .Method("MoveNext", &AnimationEnumerator::MoveNext)
        .Method("get_Current", &AnimationEnumerator::get_Current)
        .Method("Reset", &AnimationEnumerator::Reset);
    // Object here is the engine's own NorvaEngine::Object, found through the enclosing namespace,
    // not trx::Object.
    RegisterClass<RuntimeAnimatorController>(image, "NorvaEngine", "RuntimeAnimatorController")
        .Parent<Object>()
        .Method("get_animationClips", &RuntimeAnimatorController::get_animationClips);
    // Adds nothing but its parent, through which get_animationClips is inherited.
    RegisterClass<AnimatorController>(image, "NorvaEngine", "AnimatorController").Parent<RuntimeAnimatorController>();
    // Play has two overloads, so a plain &Animation::Play would be ambiguous; each cast picks one
    // by its signature. Both are registered under the same script name and differ by their
    // parameters.
    RegisterClass<Animation>(image, "NorvaEngine", "Animation")
        .Parent<Behaviour>()
        .Method("Stop", &Animation::Stop)
        .Method("Play", static_cast<bool (Animation::*)()>(&Animation::Play))
        .Method("Play", static_cast<bool (Animation::*)(PlayMode)>(&Animation::Play))
        .Method("GetStateCount", &Animation::GetStateCount)
        .Method("GetStateAtIndex", &Animation::GetStateAtIndex)
        .Method("GetEnumerator", &Animation::GetEnumerator);
    // StringToHash is static but is registered with the same call as the instance methods, its
    // kind being visible from the pointer's type.
    RegisterClass<Animator>(image, "NorvaEngine", "Animator")
        .Parent<Behaviour>()
        .Method("SetBool", &Animator::SetBool)
        .Method("SetTrigger", &Animator::SetTrigger)
        .Method("ResetTrigger", &Animator::ResetTrigger)
        .Method("set_speed", &Animator::set_speed)
        .Method("get_runtimeAnimatorController", &Animator::get_runtimeAnimatorController)
        .Method("StringToHash", &Animator::StringToHash);
}
} // namespace NorvaEngine
