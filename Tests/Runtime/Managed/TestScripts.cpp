/*
 * Supplies the script classes that tests run against the engine, written in C++ and described to
 * the runtime by RegisterTestScriptsImage. The registration gives each class its name, parent,
 * members and attributes, and a lookup by name can then reach the bodies defined here. Those
 * bodies leave traces in static logs and counters, which persist across instances and tests until
 * something resets them. The coroutine methods mostly return a Steps enumerator built by
 * MakeSteps, while attribute objects come from small factory functions passed along at
 * registration. Parents are registered ahead of the classes that derive from them.
 */
#include "Tests/Runtime/Managed/TestScripts.h"

#include <limits>

#include "Libraries/NorvaEngine/AttributeHelperEngine.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Coroutine.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace TestScripts
{
int32_t Thrower::s_Calls = 0;
void (*Reporter::s_Callback)() = nullptr;

void Thrower::Throw(trx::String* message)
{
    // Counted before raising, because nothing after the raise runs. A test can therefore tell a
    // call that threw from one that never arrived.
    ++s_Calls;
    // A null message is never dereferenced. The temporary UTF-8 string lives until the end of the
    // full expression, so the pointer stays valid during the call.
    trx::RaiseInvalidOperationException(message != nullptr ? message->ToUtf8().c_str() : "");
}

// Shares its counter with Throw, so a test that uses both has to compare differences or reset it.
void Thrower::Twice(int32_t, int32_t)
{
    ++s_Calls;
}

namespace
{
// Sets only the first of the attribute's type slots. The others stay null, which a reader of the
// attribute has to expect.
trx::Object* RequiresBody()
{
    auto* attribute = trx::New<NorvaEngine::RequiredComponents>();
    attribute->m_Type0 = trx::GetTypeObject(trx::ClassOf<NorvaEngine::Transform>());
    return attribute;
}

// Uses the second slot and leaves the first null, so a reader that stopped at the first empty slot
// would miss Mover.
trx::Object* RequiresMover()
{
    auto* attribute = trx::New<NorvaEngine::RequiredComponents>();
    attribute->m_Type1 = trx::GetTypeObject(trx::ClassOf<Mover>());
    return attribute;
}

trx::Object* EarlyOrder()
{
    auto* attribute = trx::New<NorvaEngine::DefaultExecutionOrder>();
    attribute->m_Order = -100;
    return attribute;
}
} // namespace

// One log serves Recorder and the classes derived from it, so entries from several objects appear
// in call order in a single string.
std::string Recorder::s_Log;
std::vector<std::string> AnimationEventListener::s_Heard;
std::vector<std::string> MachineListener::s_Heard;
// Records the hash and whether an animator was passed: a hash of 42 with an animator gives "enter
// 42 animator", and without one "enter 42 null".
void MachineListener::OnStateMachineEnter(NorvaEngine::Animator* animator, int32_t pathHash)
{
    s_Heard.push_back(std::string("enter ") + std::to_string(pathHash) + (animator != nullptr ? " animator" : " null"));
}
void MachineListener::OnStateMachineExit(NorvaEngine::Animator* animator, int32_t pathHash)
{
    s_Heard.push_back(std::string("exit ") + std::to_string(pathHash) + (animator != nullptr ? " animator" : " null"));
}
void (*AnimationEventListener::s_OnHeard)() = nullptr;
int32_t BadShapes::s_Calls = 0;
int32_t AudioFilterThrower::s_Blocks = 0;

// Writes to the log first, since the raise leaves the method at once. The entry proves that Awake
// ran even though it failed.
void AwakeThrows::Awake()
{
    s_Log += "Awake ";
    trx::RaiseInvalidOperationException("awake failed");
}

void UpdateThrows::Update()
{
    s_Log += "Update! ";
    trx::RaiseInvalidOperationException("update failed");
}

// RaiseAfterYield adds to this counter too, although it creates no Steps object, so a test should
// note the value before it starts either kind of coroutine.
int32_t Steps::s_Steps = 0;
int32_t Runner::s_Pings = 0;

namespace
{
// Stores a step count and a single object to yield. That object is created once by the caller,
// however many steps there are.
trx::IEnumerator* MakeSteps(int32_t count, trx::Object* yielded)
{
    auto* steps = trx::New<Steps>();
    steps->remaining = count;
    steps->yielded = yielded;
    return steps;
}
} // namespace

trx::IEnumerator* Runner::YieldNullThrice()
{
    return MakeSteps(3, nullptr);
}

trx::IEnumerator* Runner::WaitEndOfFrame()
{
    return MakeSteps(1, trx::New<NorvaEngine::WaitForEndOfFrame>());
}

// Every ordered comparison with NaN is false, so a wait tested as "elapsed >= seconds" would never
// end, while one tested as "elapsed < seconds" would end at once.
trx::IEnumerator* Runner::WaitNaN()
{
    auto* wait = trx::New<NorvaEngine::WaitForSeconds>();
    wait->m_Seconds = std::numeric_limits<float>::quiet_NaN();
    return MakeSteps(1, wait);
}

// A real C++ coroutine, unlike its neighbours, so it returns a Ref to the enumerator and not a raw
// pointer. The counter goes up once before the yield and once after resumption, just ahead of the
// raise: a rise of 2 means the code after the yield was reached.
trx::Ref<trx::IEnumerator> Runner::RaiseAfterYield()
{
    ++Steps::s_Steps;
    co_yield nullptr;
    ++Steps::s_Steps;
    trx::RaiseInvalidOperationException("raised after a yield");
}

// Lets the test choose the yielded object. Null is passed on unchanged and makes a one-step
// version of YieldNullThrice.
trx::IEnumerator* Runner::WaitFor(trx::Object* value)
{
    return MakeSteps(1, value);
}

std::string LayoutWatcher::s_Log;

void LayoutWatcher::OnRectTransformDimensionsChange()
{
    // The cast is unchecked, so this class belongs only on objects whose transform is a
    // RectTransform.
    auto* rect = static_cast<NorvaEngine::RectTransform*>(get_transform());
    // to_string prints six decimals and substr keeps three characters, so 0.5 becomes "0.500000"
    // and then "0.5". Only x values from 0 up to just under 10 keep their first decimal: -0.5
    // would shrink to "-0.".
    s_Log += "min " + std::to_string(rect->get_anchorMin().x).substr(0, 3) + " max " + std::to_string(rect->get_anchorMax().x).substr(0, 3) + "; ";
}

// Destroys its own game object from inside the call. The hit is counted first, and no member is
// touched after DestroyImmediate.
void Receiver::Vanish()
{
    ++hits;
    NorvaEngine::Object::DestroyImmediate(get_gameObject());
}

std::vector<std::string> RenderObjectWatcher::s_Seen;

void RenderObjectWatcher::OnRenderObject()
{
    ++calls;
    // The list is static, so it shows the order in which different watchers were called, while the
    // calls field counts per instance.
    s_Seen.push_back(get_name()->ToUtf8());
    // Disabling itself here changes the set of active watchers while the engine is still in the
    // middle of this callback.
    if (leaveOnCall)
        set_enabled(false);
}

void CullingWatcher::OnStateChanged(NorvaEngine::CullingGroupEvent change)
{
    // Only the first kKept events are stored, but calls goes on counting past them. It can exceed
    // the arrays' length, so readers must limit their index to kKept.
    if (calls < kKept)
    {
        indices[calls] = change.get_index();
        visible[calls] = change.get_isVisible();
        becameVisible[calls] = change.get_hasBecomeVisible();
        distance[calls] = change.get_currentDistance();
    }
    ++calls;
}

// Lookups by name find only what is listed here. A method added to a script class needs a matching
// entry, and its string must be the exact name the engine or a test asks for.
void RegisterTestScriptsImage()
{
    using trx::RegisterClass;
    const char* image = kTestScriptsImage;
    RegisterClass<Mover>(image, "", "Mover")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Field("updates", &Mover::updates)
        .Field("speed", &Mover::speed)
        .Method("Update", &Mover::Update)
        .Method("SetSpeed", &Mover::SetSpeed)
        .Method("Add", &Mover::Add)
        .Method("IsFast", &Mover::IsFast)
        .Method("TakeInt", &Mover::TakeInt);
    RegisterClass<Receiver>(image, "", "Receiver")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Field("hits", &Receiver::hits)
        .Field("total", &Receiver::total)
        .Method("Ping", &Receiver::Ping)
        .Method("OnHit", &Receiver::OnHit)
        .Method("Pair", &Receiver::Pair)
        .Method("Vanish", &Receiver::Vanish);
    RegisterClass<RenderObjectWatcher>(image, "", "RenderObjectWatcher")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Field("calls", &RenderObjectWatcher::calls)
        .Field("leaveOnCall", &RenderObjectWatcher::leaveOnCall)
        .Method("OnRenderObject", &RenderObjectWatcher::OnRenderObject);
    // Has no Parent, so it is an ordinary class and not a behaviour. Its arrays are not registered
    // as fields, which leaves them reachable from C++ only.
    RegisterClass<CullingWatcher>(image, "", "CullingWatcher")
        .Field("calls", &CullingWatcher::calls)
        .Method("OnStateChanged", &CullingWatcher::OnStateChanged);
    RegisterClass<Settings>(image, "", "Settings").Parent<NorvaEngine::ScriptableObject>();
    RegisterClass<Camera>(image, "", "Camera").Parent<NorvaEngine::ManagedBehaviour>();
    RegisterClass<Thrower>(image, "TestScripts", "Thrower")
        .StaticField("s_Calls", &Thrower::s_Calls)
        .Method("Throw", &Thrower::Throw)
        .Method("Twice", &Thrower::Twice)
        .Method("Produce", &Thrower::Produce)
        .Method("Fill", &Thrower::Fill);
    RegisterClass<Base>(image, "TestScripts", "Base").Method("Take", &Base::Take).Method("Shared", &Base::Shared);
    // Registers Take and Shared again under the same names as Base, so a lookup that walks up the
    // parents meets two candidates for each and must take Derived's first.
    RegisterClass<Derived>(image, "TestScripts", "Derived").Parent<Base>().Method("Take", &Derived::Take).Method("Shared", &Derived::Shared);
    RegisterClass<Outer>(image, "TestScripts", "Outer");
    RegisterClass<Inner>(image, "", "Inner").NestedIn<Outer>();

    // A marker attribute carries no values, so its class alone is enough. RequiredComponents and
    // DefaultExecutionOrder need a factory to fill in their fields.
    RegisterClass<Single>(image, "", "Single").Parent<NorvaEngine::ManagedBehaviour>().Attribute(trx::ClassOf<NorvaEngine::DisallowMultipleInclusion>());
    RegisterClass<SingleChild>(image, "", "SingleChild").Parent<Single>().Attribute(trx::ClassOf<NorvaEngine::DisallowMultipleInclusion>());
    RegisterClass<NeedsBody>(image, "", "NeedsBody").Parent<NorvaEngine::ManagedBehaviour>().Attribute(trx::ClassOf<NorvaEngine::RequiredComponents>(), &RequiresBody);
    // Shares RequiresBody with NeedsBody but sits one level deeper, below Mover. That difference
    // in depth changes the shape of the engine's answer from three slots to one.
    RegisterClass<Wheel>(image, "", "Wheel").Parent<Mover>().Attribute(trx::ClassOf<NorvaEngine::RequiredComponents>(), &RequiresBody);
    // Combines its own requirement for Mover with the one for Transform that it gets from
    // NeedsBody.
    RegisterClass<Cart>(image, "", "Cart").Parent<NeedsBody>().Attribute(trx::ClassOf<NorvaEngine::RequiredComponents>(), &RequiresMover);
    RegisterClass<Early>(image, "", "Early").Parent<NorvaEngine::ManagedBehaviour>().Attribute(trx::ClassOf<NorvaEngine::DefaultExecutionOrder>(), &EarlyOrder);
    // Deliberately bare of attributes: its execution order has to be found on Early. Adding one
    // here would defeat the check for inheritance.
    RegisterClass<EarlyChild>(image, "", "EarlyChild").Parent<Early>();
    RegisterClass<Reporter>(image, "TestScripts", "Reporter").Method("Report", &Reporter::Report);
    RegisterClass<Recorder>(image, "", "Recorder")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Method("Awake", &Recorder::Awake)
        .Method("OnEnable", &Recorder::OnEnable)
        .Method("Start", &Recorder::Start)
        .Method("Update", &Recorder::Update)
        .Method("LateUpdate", &Recorder::LateUpdate)
        .Method("FixedUpdate", &Recorder::FixedUpdate)
        .Method("OnDisable", &Recorder::OnDisable)
        .Method("OnDestroy", &Recorder::OnDestroy);
    RegisterClass<Journal>(image, "", "Journal")
        .Parent<NorvaEngine::ScriptableObject>()
        .Method("Awake", &Journal::Awake)
        .Method("OnEnable", &Journal::OnEnable)
        .Method("OnDisable", &Journal::OnDisable)
        .Method("OnDestroy", &Journal::OnDestroy);
    // The derived recorders register only the method they replace or add. The remaining messages
    // are found through Recorder and go on writing to the shared log.
    RegisterClass<AwakeThrows>(image, "", "AwakeThrows").Parent<Recorder>().Method("Awake", &AwakeThrows::Awake);
    RegisterClass<UpdateThrows>(image, "", "UpdateThrows").Parent<Recorder>().Method("Update", &UpdateThrows::Update);
    RegisterClass<UpdateThrowsNative>(image, "", "UpdateThrowsNative").Parent<Recorder>().Method("Update", &UpdateThrowsNative::Update);
    RegisterClass<GUIUser>(image, "", "GUIUser").Parent<Recorder>().Method("OnGUI", &GUIUser::OnGUI);
    RegisterClass<PictureFilter>(image, "", "PictureFilter").Parent<Recorder>().Method("OnRenderImage", &PictureFilter::OnRenderImage);
    RegisterClass<AudioFilterUser>(image, "", "AudioFilterUser").Parent<Recorder>().Method("OnAudioFilterRead", &AudioFilterUser::OnAudioFilterRead);
    // The block counter is static, so it can be read by class, without an instance at hand.
    RegisterClass<AudioFilterThrower>(image, "", "AudioFilterThrower")
        .Parent<Recorder>()
        .StaticField("s_Blocks", &AudioFilterThrower::s_Blocks)
        .Method("OnAudioFilterRead", &AudioFilterThrower::OnAudioFilterRead);
    RegisterClass<BadShapes>(image, "", "BadShapes")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .StaticField("s_Calls", &BadShapes::s_Calls)
        .Method("Update", &BadShapes::Update)
        .Method("LateUpdate", &BadShapes::LateUpdate)
        .Method("OnRenderImage", &BadShapes::OnRenderImage);
    RegisterClass<ParameterShapes>(image, "", "ParameterShapes")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Method("OnSerializeNetworkView", &ParameterShapes::OnSerializeNetworkView)
        .Method("OnNetworkInstantiate", &ParameterShapes::OnNetworkInstantiate)
        .Method("OnAudioFilterRead", &ParameterShapes::OnAudioFilterRead)
        .Method("OnLevelWasLoaded", &ParameterShapes::OnLevelWasLoaded)
        .Method("OnStateEnter", &ParameterShapes::OnStateEnter);
    RegisterClass<WrongFilter>(image, "", "WrongFilter").Parent<NorvaEngine::ManagedBehaviour>().Method("OnAudioFilterRead", &WrongFilter::OnAudioFilterRead);
    // Fetched once and attached to methods, not classes. The attribute list follows the flags
    // argument, so kMethodPublic has to be written out on these entries.
    trx::Class* rpc = trx::ClassOf<NorvaEngine::RPC>();
    // Hello carries the RPC mark and Plain does not, which gives a marked and an unmarked method
    // on one class. Remote marks its own Hello again beside the inherited one.
    RegisterClass<RemoteBase>(image, "", "RemoteBase")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Method("Hello", &RemoteBase::Hello, trx::kMethodPublic, {rpc})
        .Method("Plain", &RemoteBase::Plain);
    RegisterClass<Remote>(image, "", "Remote")
        .Parent<RemoteBase>()
        .Method("Hello", &Remote::Hello, trx::kMethodPublic, {rpc})
        .Method("Fire", &Remote::Fire, trx::kMethodPublic, {rpc})
        .Method("Broadcast", &Remote::Broadcast, trx::kMethodPublic, {rpc});
    RegisterClass<MachineListener>(image, "", "MachineListener")
        .Parent<NorvaEngine::StateMachineBehaviour>()
        .Method("OnStateMachineEnter", &MachineListener::OnStateMachineEnter)
        .Method("OnStateMachineExit", &MachineListener::OnStateMachineExit);
    RegisterClass<SharedState>(image, "", "SharedState")
        .Parent<NorvaEngine::StateMachineBehaviour>()
        .Attribute(trx::ClassOf<NorvaEngine::SharedBetweenAnimatorsAttribute>());
    RegisterClass<StateCounter>(image, "", "StateCounter")
        .Parent<NorvaEngine::StateMachineBehaviour>()
        .Field("entered", &StateCounter::entered)
        .Method("OnStateEnter", &StateCounter::OnStateEnter);
    // The three members answer the IEnumerator interface, so they are registered as virtual for a
    // call made through the interface to reach them.
    RegisterClass<Steps>(image, "TestScripts", "Steps")
        .Implements<trx::IEnumerator>()
        .StaticField("s_Steps", &Steps::s_Steps)
        .Method("MoveNext", &Steps::MoveNext, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("get_Current", &Steps::get_Current, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("Reset", &Steps::Reset, trx::kMethodPublic | trx::kMethodVirtual);
    RegisterClass<Runner>(image, "", "Runner")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .StaticField("s_Pings", &Runner::s_Pings)
        .Method("YieldNullThrice", &Runner::YieldNullThrice)
        .Method("WaitEndOfFrame", &Runner::WaitEndOfFrame)
        .Method("WaitNaN", &Runner::WaitNaN)
        .Method("RaiseAfterYield", &Runner::RaiseAfterYield)
        .Method("WaitFor", &Runner::WaitFor)
        .Method("Ping", &Runner::Ping);
    RegisterClass<LayoutWatcher>(image, "", "LayoutWatcher")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Method("OnRectTransformDimensionsChange", &LayoutWatcher::OnRectTransformDimensionsChange);
    // An enum is described by named constants instead of fields and methods.
    RegisterClass<Big>(image, "TestScripts", "Big").EnumValue("Huge", Big::Huge);
    RegisterClass<WithEnum>(image, "", "WithEnum").Field("big", &WithEnum::big);
    RegisterClass<AnimationEventListener>(image, "", "AnimationEventListener")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Method("Step", &AnimationEventListener::Step)
        .Method("TakeFloat", &AnimationEventListener::TakeFloat)
        .Method("TakeInt", &AnimationEventListener::TakeInt)
        .Method("TakeString", &AnimationEventListener::TakeString)
        .Method("TakeObject", &AnimationEventListener::TakeObject)
        .Method("TakeGameObject", &AnimationEventListener::TakeGameObject)
        .Method("TakeTwo", &AnimationEventListener::TakeTwo)
        .Method("TakeEvent", &AnimationEventListener::TakeEvent);
    // Repeats the names TakeTwo and Step from AnimationEventListener, so an object holding both
    // components has two possible receivers for one event name.
    RegisterClass<AnimationEventEcho>(image, "", "AnimationEventEcho")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Method("TakeTwo", &AnimationEventEcho::TakeTwo)
        .Method("Step", &AnimationEventEcho::Step);
}
} // namespace TestScripts
