#pragma once
// "TestScripts.dll": a managed image of script classes for the scripting
// host's tests, built as a static library the way game images are and added
// by the test executable before the runtime starts.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Animation.h"
#include "Libraries/NorvaEngine/CullingGroup.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Graphics.h"
#include "Platform/Trevix/Ref.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace TestScripts
{
inline constexpr const char* kTestScriptsImage = "TestScripts.dll";
void RegisterTestScriptsImage();

// A script component.
class Mover : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t updates = 0;
    float speed = 0.0f;
    void Update() { ++updates; }
    void SetSpeed(float value) { speed = value; }
    int32_t Add(int32_t a, int32_t b) { return a + b; }
    bool IsFast() { return speed > 10.0f; }
    // Not stored: what the last by-name call handed over.
    int32_t taken = -1;
    void TakeInt(int32_t value) { taken = value; }
};

// Records each "OnRenderObject" call by its game object's name; with
// leaveOnCall set it disables itself in the call.
class RenderObjectWatcher : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t calls = 0;
    bool leaveOnCall = false;
    void OnRenderObject();
    static std::vector<std::string> s_Seen;
};

// A script data object.
class Settings : public NorvaEngine::ScriptableObject
{
};

// A script class whose name is also a native class's.
class Camera : public NorvaEngine::ManagedBehaviour
{
};

// Raises from managed code.
class Thrower : public trx::Object
{
public:
    static int32_t s_Calls;
    static void Throw(trx::String* message);
    static void Twice(int32_t first, int32_t second);
    static trx::Object* Produce(trx::Object* value) { return value; }
    static void Fill(trx::String*& out) { out = trx::String::FromUtf8("filled"); }
};

// Lookup shapes: overloads across a class and its parent, static and
// instance methods of one name, a nested class.
class Base : public trx::Object
{
public:
    int32_t Take(int32_t) { return 1; }
    static int32_t Shared() { return 10; }
};
class Derived : public Base
{
public:
    int32_t Take(int32_t, int32_t) { return 2; }
    int32_t Shared() { return 20; }
};
class Outer : public trx::Object
{
};
class Inner : public trx::Object
{
};

// Attribute questions: a chain below ManagedBehaviour.
class Single : public NorvaEngine::ManagedBehaviour
{
};
class SingleChild : public Single
{
};
class NeedsBody : public NorvaEngine::ManagedBehaviour
{
};
// Two levels below ManagedBehaviour, naming one type.
class Wheel : public Mover
{
};
// Below a class that requires a body, requiring a mover too.
class Cart : public NeedsBody
{
};
class Early : public NorvaEngine::ManagedBehaviour
{
};
class EarlyChild : public Early
{
};

// Keeps the culling-group changes it is told about (the first eight).
class CullingWatcher : public trx::Object
{
public:
    static constexpr int kKept = 8;
    int32_t calls = 0;
    int32_t indices[kKept] = {};
    bool visible[kKept] = {};
    bool becameVisible[kKept] = {};
    int32_t distance[kKept] = {};
    void OnStateChanged(NorvaEngine::CullingGroupEvent change);
};

// Calls back into engine code from a managed frame (a test sets the callback).
class Reporter : public trx::Object
{
public:
    static void (*s_Callback)();
    static void Report()
    {
        if (s_Callback != nullptr)
            s_Callback();
    }
};

// Receives messages sent by name: counts them and sums their values.
class Receiver : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t hits = 0;
    float total = 0.0f;
    void Ping() { ++hits; }
    void OnHit(float amount)
    {
        ++hits;
        total += amount;
    }
    void Pair(int32_t, int32_t) { ++hits; }
    // Destroys its own game object at once.
    void Vanish();
};

// Records its life-cycle calls, in order, in one shared log.
class Recorder : public NorvaEngine::ManagedBehaviour
{
public:
    static std::string s_Log;
    void Awake() { s_Log += "Awake "; }
    void OnEnable() { s_Log += "OnEnable "; }
    void Start() { s_Log += "Start "; }
    void Update() { s_Log += "Update "; }
    void LateUpdate() { s_Log += "LateUpdate "; }
    void FixedUpdate() { s_Log += "FixedUpdate "; }
    void OnDisable() { s_Log += "OnDisable "; }
    void OnDestroy() { s_Log += "OnDestroy "; }
};
// A script data object that records its life cycle in Recorder's log.
class Journal : public NorvaEngine::ScriptableObject
{
public:
    void Awake() { Recorder::s_Log += "Awake "; }
    void OnEnable() { Recorder::s_Log += "OnEnable "; }
    void OnDisable() { Recorder::s_Log += "OnDisable "; }
    void OnDestroy() { Recorder::s_Log += "OnDestroy "; }
};
class AwakeThrows : public Recorder
{
public:
    void Awake();
};
class UpdateThrows : public Recorder
{
public:
    void Update();
};
// Draws an immediate-mode GUI.
class UpdateThrowsNative : public Recorder
{
public:
    void Update() { throw std::runtime_error("a C++ exception from Update"); }
};
class GUIUser : public Recorder
{
public:
    void OnGUI() { s_Log += "OnGUI "; }
};
// Filters the picture of the camera on its game object.
class PictureFilter : public Recorder
{
public:
    void OnRenderImage(NorvaEngine::RenderTexture*, NorvaEngine::RenderTexture*) { s_Log += "OnRenderImage "; }
};
// Filters the audio of its game object.
class AudioFilterUser : public Recorder
{
public:
    void OnAudioFilterRead(trx::Array<float>*, int32_t) {}
};
// An audio filter that fails on every other block it is handed and fills
// the blocks between with 0.5.
class AudioFilterThrower : public Recorder
{
public:
    static int32_t s_Blocks;
    void OnAudioFilterRead(trx::Array<float>* samples, int32_t)
    {
        if (s_Blocks++ % 2 == 0)
            trx::RaiseInvalidOperationException("this filter fails on every other block");
        for (int32_t i = 0; samples != nullptr && i < samples->Length(); ++i)
            samples->Data()[i] = 0.5f;
    }
};
// Callbacks of the wrong shapes: each is left out of the method table.
class BadShapes : public NorvaEngine::ManagedBehaviour
{
public:
    static int32_t s_Calls;
    trx::IEnumerator* Update()
    {
        ++s_Calls;
        return nullptr;
    }
    void LateUpdate(int32_t) { ++s_Calls; }
    void OnRenderImage(int32_t) { ++s_Calls; }
};

// Callbacks that take parameters, each checked by its own slot or message rule.
class ParameterShapes : public NorvaEngine::ManagedBehaviour
{
public:
    void OnSerializeNetworkView() {}
    void OnNetworkInstantiate(trx::Object*) {}
    void OnAudioFilterRead(trx::Array<float>*, int32_t) {}
    void OnLevelWasLoaded(int32_t) {}
    void OnStateEnter() {}
};
class WrongFilter : public NorvaEngine::ManagedBehaviour
{
public:
    void OnAudioFilterRead(trx::Array<float>*, trx::String*) {}
};
// Methods marked for remote calls, on a class and its base.
class RemoteBase : public NorvaEngine::ManagedBehaviour
{
public:
    void Hello() {}
    void Plain() {}
};
class Remote : public RemoteBase
{
public:
    void Hello() {}
    void Fire() {}
    static void Broadcast() {}
};
class SharedState : public NorvaEngine::StateMachineBehaviour
{
};
// Counts the states it hears entered in a field of its own.
class StateCounter : public NorvaEngine::StateMachineBehaviour
{
public:
    int32_t entered = 0;
    void OnStateEnter(NorvaEngine::Animator*, NorvaEngine::AnimatorStateInfo, int32_t) { ++entered; }
};
// Writes down the state machines it hears entered and left.
class MachineListener : public NorvaEngine::StateMachineBehaviour
{
public:
    static std::vector<std::string> s_Heard;
    void OnStateMachineEnter(NorvaEngine::Animator* animator, int32_t pathHash);
    void OnStateMachineExit(NorvaEngine::Animator* animator, int32_t pathHash);
};

// An enumerator that yields one value a given number of times, counting
// its steps.
class Steps final : public trx::Object, public trx::IEnumerator
{
public:
    static int32_t s_Steps;
    int32_t remaining = 0;
    trx::Object* yielded = nullptr;
    bool MoveNext() override
    {
        ++s_Steps;
        if (remaining == 0)
            return false;
        --remaining;
        return true;
    }
    trx::Object* get_Current() override { return yielded; }
    void Reset() override {}
};

// Starts coroutines and takes invokes.
class Runner : public NorvaEngine::ManagedBehaviour
{
public:
    static int32_t s_Pings;
    trx::IEnumerator* YieldNullThrice();
    trx::IEnumerator* WaitEndOfFrame();
    trx::IEnumerator* WaitNaN();
    // Yields the value once, then ends.
    trx::IEnumerator* WaitFor(trx::Object* value);
    void Ping() { ++s_Pings; }
    // A coroutine body that raises in its second step.
    trx::Ref<trx::IEnumerator> RaiseAfterYield();
};

// Records the anchors' x each time its rectangle changes size.
class LayoutWatcher : public NorvaEngine::ManagedBehaviour
{
public:
    static std::string s_Log;
    void OnRectTransformDimensionsChange();
};

enum class Big : int64_t
{
    Huge = int64_t(1) << 40,
};
class WithEnum : public trx::Object
{
public:
    Big big = Big::Huge;
};
// Hears animation events: each call appends "Name(argument)" to s_Heard;
// s_OnHeard, when set, runs inside every call (a test changes the game
// object's components there).
class AnimationEventListener : public NorvaEngine::ManagedBehaviour
{
public:
    static std::vector<std::string> s_Heard;
    static void (*s_OnHeard)();
    void Step() { Heard("Step()"); }
    void TakeFloat(float value) { Heard("TakeFloat(" + std::to_string(value) + ")"); }
    void TakeInt(int32_t value) { Heard("TakeInt(" + std::to_string(value) + ")"); }
    void TakeString(trx::String* value) { Heard("TakeString(" + (value != nullptr ? trx::ToUtf8(value) : std::string("null")) + ")"); }
    void TakeObject(NorvaEngine::Object* value) { Heard(std::string("TakeObject(") + (value != nullptr ? "object" : "null") + ")"); }
    void TakeGameObject(NorvaEngine::GameObject* value) { Heard(std::string("TakeGameObject(") + (value != nullptr ? "object" : "null") + ")"); }
    void TakeTwo(trx::String*, int32_t) { Heard("TakeTwo"); }
    void TakeEvent(NorvaEngine::AnimationEvent* value)
    {
        if (value == nullptr)
            return Heard("TakeEvent(null)");
        Heard("TakeEvent(" + std::to_string(value->m_Time) + " " + trx::ToUtf8(value->m_FunctionName) + " " + trx::ToUtf8(value->m_StringParameter) + " " +
              (value->m_ObjectReferenceParameter != nullptr ? "object" : "null") + " " + std::to_string(value->m_FloatParameter) + " " +
              std::to_string(value->m_IntParameter) + " " + std::to_string(value->m_MessageOptions) + " source " + std::to_string(value->m_Source) +
              " state " + (value->m_StateSender != nullptr ? "set" : "null") + " hash " + std::to_string(value->m_AnimatorStateInfo.m_FullPath) +
              " clip " + std::to_string(value->m_AnimatorClipInfo.m_ClipInstanceID) + " weight " + std::to_string(value->m_AnimatorClipInfo.m_Weight) + ")");
    }

private:
    static void Heard(const std::string& what)
    {
        s_Heard.push_back(what);
        if (s_OnHeard != nullptr)
            s_OnHeard();
    }
};
// A second script with the same method.
class AnimationEventEcho : public NorvaEngine::ManagedBehaviour
{
public:
    void TakeTwo() { AnimationEventListener::s_Heard.push_back("Echo TakeTwo()"); }
    void Step() { AnimationEventListener::s_Heard.push_back("Echo Step()"); }
};
} // namespace TestScripts
