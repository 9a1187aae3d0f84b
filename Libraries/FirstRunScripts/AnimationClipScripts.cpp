/*
 * Bodies of behaviours that load clips and controllers, drive Animators and write what they
 * observe to the debug log. The loaders work once in Start and share LoadEach, which splits a path
 * list and passes each loaded object to a callback. The behaviours that need an Animator look it
 * up through AnimatorOf at each use and keep no pointer to it, so one that is added or destroyed
 * during play is noticed. What they remember between updates is a frame counter or a measured
 * time, held on the behaviour itself. The state behaviours hold nothing and format the state info
 * they are passed.
 */
#include "Libraries/FirstRunScripts/AnimationClipScripts.h"

#include <cstdio>
#include <string>

#include "Libraries/NorvaEngine/Animation.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/Input.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Invoke.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace FirstRun
{
namespace
{
// Calls loaded(path, object or null) for each comma-separated resource path.
template<class Loaded>
void LoadEach(trx::String* paths, Loaded&& loaded)
{
    // A null list becomes an empty one, so the loop never runs and nothing is logged.
    const std::string list = paths != nullptr ? trx::ToUtf8(paths) : std::string();
    size_t begin = 0;
    while (begin < list.size())
    {
        // For "a,b" the first pass finds the comma at 1, takes "a" and moves begin to 2. The
        // second finds none, so end becomes the size, 3, "b" is taken and begin becomes 4, which
        // ends the loop. A trailing comma adds no path, but two commas in a row pass on an empty
        // one. Spaces are kept as part of the path.
        size_t end = list.find(',', begin);
        if (end == std::string::npos)
            end = list.size();
        const std::string path = list.substr(begin, end - begin);
        begin = end + 1;
        loaded(path, NorvaEngine::Resources::Load(trx::String::FromUtf8(path)));
    }
}
} // namespace

void ClipLoader::Start()
{
    LoadEach(clips, [](const std::string& path, NorvaEngine::Object* clip) {
        // A path that loads nothing still gets its line, so the log shows one line for each path
        // in the list.
        const std::string what = clip != nullptr ? trx::ToUtf8(clip->ToString()) : std::string("nothing");
        NorvaEngine::Debug::Log(trx::String::FromUtf8("ClipLoader loaded " + path + ": " + what));
    });
}

void ControllerLoader::Start()
{
    LoadEach(controllers, [](const std::string& path, NorvaEngine::Object* loaded) {
        std::string what = "nothing";
        // Load is given only a path, so it may return an object of another class. The class is
        // checked before the cast; anything else is logged by its ToString alone, without a clip
        // count.
        if (loaded != nullptr && trx::IsInstanceOf(loaded, trx::ClassOf<NorvaEngine::RuntimeAnimatorController>()))
        {
            auto* controller = static_cast<NorvaEngine::RuntimeAnimatorController*>(loaded);
            trx::ArrayBase* clips = controller->get_animationClips();
            what = trx::ToUtf8(controller->ToString()) + " with " + std::to_string(clips != nullptr ? clips->Length() : 0) + " clips";
        }
        else if (loaded != nullptr)
            what = trx::ToUtf8(loaded->ToString());
        NorvaEngine::Debug::Log(trx::String::FromUtf8("ControllerLoader loaded " + path + ": " + what));
    });
}
namespace
{
NorvaEngine::Animator* AnimatorOf(NorvaEngine::ManagedBehaviour& behaviour)
{
    // The lookup asks for the Animator class itself, which is what makes the unchecked cast valid.
    // Null passes through the cast unchanged, so callers test the result before they use it.
    return static_cast<NorvaEngine::Animator*>(behaviour.GetComponent(trx::GetTypeObject(trx::ClassOf<NorvaEngine::Animator>())));
}
} // namespace

void LogStateMessage(const char* message, NorvaEngine::Animator* animator, NorvaEngine::AnimatorStateInfo info, int32_t layerIndex)
{
    // The state is found by testing known names one at a time, so a state with any other name is
    // logged as "another state". A new name needs its own test here.
    const char* state = info.IsName(trx::String::FromUtf8("Idle"))     ? "Idle"
                        : info.IsName(trx::String::FromUtf8("Thrust")) ? "Thrust"
                                                                       : "another state";
    // Without an animator the " of <name>" part is left out and the rest of the line stays the
    // same.
    NorvaEngine::Debug::Log(trx::String::FromUtf8(std::string("StateLogger ") + message + " " + state + " on layer " + std::to_string(layerIndex) +
                                                  (animator != nullptr ? " of " + trx::ToUtf8(animator->get_name()) : std::string()) + " at frame " +
                                                  std::to_string(NorvaEngine::Time::get_frameCount())));
}

void StateLogger::OnStateEnter(NorvaEngine::Animator* animator, NorvaEngine::AnimatorStateInfo info, int32_t layerIndex)
{
    LogStateMessage("OnStateEnter", animator, info, layerIndex);
}

void StateLogger::OnStateExit(NorvaEngine::Animator* animator, NorvaEngine::AnimatorStateInfo info, int32_t layerIndex)
{
    LogStateMessage("OnStateExit", animator, info, layerIndex);
}

void AnimatorProbe::Start()
{
    NorvaEngine::Animator* animator = AnimatorOf(*this);
    // The controller is asked for only when there is an Animator; if either is null the line says
    // "nothing", and the hash is logged all the same because StringToHash is static.
    NorvaEngine::RuntimeAnimatorController* controller = animator != nullptr ? animator->get_runtimeAnimatorController() : nullptr;
    NorvaEngine::Debug::Log(trx::String::FromUtf8("AnimatorProbe plays " + (controller != nullptr ? trx::ToUtf8(controller->get_name()) : std::string("nothing")) +
                                                  ", Thrust hashes to " +
                                                  std::to_string(NorvaEngine::Animator::StringToHash(trx::String::FromUtf8("Thrust")))));
}

void AnimatorProbe::Update()
{
    // Counted before the tests below, so the first Update is frame 1 and a thrustFrame left at 0
    // does not switch the thrust on.
    ++m_Frame;
    NorvaEngine::Animator* animator = AnimatorOf(*this);
    if (animator != nullptr && m_Frame == thrustFrame)
    {
        animator->SetBool(trx::String::FromUtf8("Thrust"), true);
        NorvaEngine::Debug::Log(trx::String::FromUtf8("AnimatorProbe thrust on at frame " + std::to_string(m_Frame)));
    }
    // A releaseFrame of 0 means no release. This test comes after the thrust test, so when both
    // name the same frame, the parameter is set to true, then false, and ends false.
    if (animator != nullptr && releaseFrame > 0 && m_Frame == releaseFrame)
    {
        animator->SetBool(trx::String::FromUtf8("Thrust"), false);
        NorvaEngine::Debug::Log(trx::String::FromUtf8("AnimatorProbe thrust off at frame " + std::to_string(m_Frame)));
    }
    // The object must have at least one child. The child's local position is logged, so movement
    // of the parent does not show in the number.
    NorvaEngine::Transform* body = get_transform()->GetChild(0);
    char line[96];
    std::snprintf(line, sizeof(line), "AnimatorProbe frame %d body x %.4f", int(m_Frame), double(body->get_localPosition().x));
    NorvaEngine::Debug::Log(trx::String::FromUtf8(line));
}

// The frame logged here is the engine's frame count, not m_Frame, which counts this behaviour's
// own updates; the two can differ when the behaviour starts later than the run.
void AnimatorProbe::Pulse(trx::String* data)
{
    NorvaEngine::Debug::Log(trx::String::FromUtf8("AnimatorProbe heard Pulse " + (data != nullptr ? trx::ToUtf8(data) : std::string()) + " at frame " +
                                                  std::to_string(NorvaEngine::Time::get_frameCount())));
}

namespace
{
// Hexadecimal floats: two runs agree on a line only when they agree on every bit.
void AppendTree(NorvaEngine::Transform* transform, std::string& out)
{
    // Writes a parent before its children and the children in index order, so two runs over the
    // same hierarchy list their objects in the same order and can be compared line by line.
    const NorvaEngine::Vector3 p = transform->get_localPosition();
    const NorvaEngine::Quaternion q = transform->get_localRotation();
    const NorvaEngine::Vector3 s = transform->get_localScale();
    char text[320];
    // Widening a float to double is exact, so the hexadecimal digits show the float's own value
    // with no rounding.
    std::snprintf(text, sizeof(text), " %s p(%a %a %a) q(%a %a %a %a) s(%a %a %a)", trx::ToUtf8(transform->get_name()).c_str(), double(p.x), double(p.y),
                  double(p.z), double(q.x), double(q.y), double(q.z), double(q.w), double(s.x), double(s.y), double(s.z));
    out += text;
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
        AppendTree(transform->GetChild(i), out);
}

// Begins with the same label and frame as the LateUpdate line, with "?" for a null label, so
// events and transforms of one recorder can be matched. Null data leaves the parentheses empty.
void LogDemoEvent(trx::String* label, const char* name, trx::String* data)
{
    NorvaEngine::Debug::Log(trx::String::FromUtf8("AnimDemo " + (label != nullptr ? trx::ToUtf8(label) : std::string("?")) + " frame " +
                                                  std::to_string(NorvaEngine::Time::get_frameCount()) + " event " + name + "(" +
                                                  (data != nullptr ? trx::ToUtf8(data) : std::string()) + ")"));
}
} // namespace

void AnimDemoRecorder::LateUpdate()
{
    std::string line = "AnimDemo " + (label != nullptr ? trx::ToUtf8(label) : std::string("?")) + " frame " +
                       std::to_string(NorvaEngine::Time::get_frameCount()) + ":";
    AppendTree(get_transform(), line);
    NorvaEngine::Debug::Log(trx::String::FromUtf8(line));
}

void AnimDemoRecorder::Pulse(trx::String* data)
{
    LogDemoEvent(label, "Pulse", data);
}

void AnimDemoRecorder::Blink(trx::String* data)
{
    LogDemoEvent(label, "Blink", data);
}

void AnimDemoDriver::Update()
{
    if (!NorvaEngine::Input::GetKeyDown(trx::String::FromUtf8("space")))
        return;
    if (NorvaEngine::Animator* animator = AnimatorOf(*this))
        animator->SetBool(trx::String::FromUtf8("Thrust"), true);
    NorvaEngine::Debug::Log(trx::String::FromUtf8("AnimDemo " + trx::ToUtf8(get_name()) + " frame " + std::to_string(NorvaEngine::Time::get_frameCount()) +
                                                  " thrust on"));
}

void AnimatorRemover::Update()
{
    // The counter equals removeFrame on one update, so the removal is tried once. Counting starts
    // at 1, so a removeFrame of 0 removes nothing.
    if (++m_Frame != removeFrame)
        return;
    NorvaEngine::Animator* animator = AnimatorOf(*this);
    NorvaEngine::Object::Destroy(animator);
    // After Destroy the pointer is only compared with null to choose the wording; the Animator
    // itself is not touched again.
    NorvaEngine::Debug::Log(trx::String::FromUtf8("AnimatorRemover " + trx::ToUtf8(get_name()) + (animator != nullptr ? " removed its Animator" : " found no Animator") +
                                                  " at frame " + std::to_string(m_Frame)));
}

void RootMotionProbe::Update()
{
    const float x = get_transform()->get_position().x;
    // The first frames run before the clock settles on its step.
    if (NorvaEngine::Time::get_frameCount() < 3)
        return;
    // m_Elapsed also tells the phase: negative means not started, from 0 up to 1 means measuring,
    // and 1 means done. The starting frame only records x and returns, so its own delta time is
    // not counted.
    if (m_Elapsed < 0.0f)
    {
        m_Elapsed = 0.0f;
        m_StartX = x;
        return;
    }
    if (m_Elapsed >= 1.0f)
        return;
    // The end falls on a whole frame, so the time can overshoot: steps of 0.3 s give 0.3, 0.6, 0.9
    // and 1.2, and the line reports the distance over 1.200 s. The time is printed with the
    // distance for that reason.
    m_Elapsed += NorvaEngine::Time::get_deltaTime();
    // A little short of a second still counts: the frame times are rounded.
    if (m_Elapsed < 0.9999f)
        return;
    char line[128];
    std::snprintf(line, sizeof(line), "RootMotionProbe %s moved %.3f in %.3f s", trx::ToUtf8(get_name()).c_str(), double(x - m_StartX), double(m_Elapsed));
    NorvaEngine::Debug::Log(trx::String::FromUtf8(line));
    // Marks the measurement as done. A sum such as 0.99995 passes the test above yet is below 1,
    // so without this the next frame would add to it and log a second line.
    m_Elapsed = 1.0f;
}

void StateRecorder::OnStateUpdate(NorvaEngine::Animator* animator, NorvaEngine::AnimatorStateInfo info, int32_t layerIndex)
{
    // The state by its name, as a script tells its states apart.
    static const char* const kStateNames[] = {"Idle", "Thrust", "Normal", "Highlighted", "Pressed", "Disabled", "Go", "Stop", "Move", "Rest", "Up"};
    // Kept when no listed name matches; the hashes in the same line still tell such states apart.
    const char* name = "another state";
    for (const char* candidate : kStateNames)
        if (info.IsName(trx::String::FromUtf8(candidate)))
            name = candidate;
    char text[320];
    // Times and speeds are printed as hexadecimal floats, as in AppendTree, so equal text means
    // equal bits.
    std::snprintf(text, sizeof(text), "AnimDemo %s frame %d state %d %s full %d path %d on layer %d at %a of %a s speed %a x %a tag %d %s",
                  animator != nullptr ? trx::ToUtf8(animator->get_name()).c_str() : "?", int(NorvaEngine::Time::get_frameCount()), int(info.get_shortNameHash()),
                  name, int(info.get_fullPathHash()), int(info.get_nameHash()), int(layerIndex), double(info.get_normalizedTime()), double(info.get_length()),
                  double(info.get_speed()), double(info.get_speedMultiplier()), int(info.get_tagHash()), info.get_loop() ? "loops" : "once");
    NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
}
} // namespace FirstRun

// The classes that the header declares with TRX_DECLARE_CLASS each have their matching definition
// here, outside the namespace and with the qualified name.
TRX_DEFINE_CLASS(FirstRun::ClipLoader)
TRX_DEFINE_CLASS(FirstRun::ControllerLoader)
TRX_DEFINE_CLASS(FirstRun::AnimatorProbe)
TRX_DEFINE_CLASS(FirstRun::StateLogger)
TRX_DEFINE_CLASS(FirstRun::AnimDemoRecorder)
TRX_DEFINE_CLASS(FirstRun::AnimDemoDriver)
TRX_DEFINE_CLASS(FirstRun::StateRecorder)
TRX_DEFINE_CLASS(FirstRun::RootMotionProbe)
TRX_DEFINE_CLASS(FirstRun::AnimatorRemover)
