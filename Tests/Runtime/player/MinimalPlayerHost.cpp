// A host without a shell: runs the engine's entry-point sequence headless,
// on a deterministic clock, the way the application shell drives it, and
// checks what the frames did. Exit status 0 when every check holds.
//
//   player_host [--frames N] [--batch] [engine switches]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/core/object/Behaviour.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Runtime/player/loop/BehaviourManager.h"
#include "Runtime/player/loop/DelayedCallManager.h"
#include "Runtime/player/application/EngineEntryPoints.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/player/loop/TimeSinceStartup.h"
#include "Runtime/player/objects/GameObjectUtility.h"

namespace
{
// One tick is about 0.0333 s of host time, whatever the real duration of a frame.
constexpr double kTickSeconds = 1.0 / 30.0;

// Moves only in Tick, which makes each run with the same arguments see the same times.
double s_Clock = 0.0;
// Failures are collected instead of ending the run, so one run reports every check that failed.
std::vector<std::string> s_Failures;
// Each phase callback appends its name here. The last check in main compares the whole list, which
// catches a phase that is missing, repeated or out of order.
std::vector<std::string> s_Sequence;

double HostClock()
{
    return s_Clock;
}

void Check(bool condition, const std::string& what)
{
    if (!condition)
        s_Failures.push_back(what);
}

// The one script-like component of the host's scene.
class HostBehaviour : public Behaviour
{
    NORVA_DECLARE_OBJECT(HostBehaviour, Behaviour)
public:
    HostBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_Update(this), m_Fixed(this) {}

    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixedUpdates; }
    void AddToManager() override
    {
        // Each node goes into a different manager's list, the first for Update and the second for
        // FixedUpdate, so the two counters move independently.
        GetBehaviourManager().AddBehaviour(m_Update, 0);
        GetFixedBehaviourManager().AddBehaviour(m_Fixed, 0);
    }
    void RemoveFromManager() override
    {
        // Both nodes must leave their lists before the component dies, since they are members of
        // it and the lists would otherwise refer to freed memory.
        m_Update.RemoveFromList();
        m_Fixed.RemoveFromList();
    }

    int updates = 0;
    int fixedUpdates = 0;

private:
    BehaviourListNode m_Update;
    BehaviourListNode m_Fixed;
};

NORVA_IMPLEMENT_OBJECT(HostBehaviour)
NORVA_IMPLEMENT_OBJECT_FACTORY(HostBehaviour)

NativeClassRegistrar s_HostClasses([] { TypeRegistry::RegisterType(MakeTypeDescriptor<HostBehaviour>(2200, "HostBehaviour", "")); });

// The scene is remembered by ID and not by pointer, so a lookup after destruction gives null
// instead of a stale address.
InstanceID s_BehaviourID = 0;
InstanceID s_GameObjectID = 0;
int s_DelayedRuns = 0;

// The cast is unchecked. It holds because s_BehaviourID is taken from a component created with
// class ID 2200, the ID HostBehaviour is registered under.
HostBehaviour* FindHostBehaviour()
{
    Object* object = FindObjectByInstanceID(s_BehaviourID);
    return object != nullptr ? static_cast<HostBehaviour*>(object) : nullptr;
}

// Creates a manager and brings it through reset, consistency check and awake before SetGameManager
// puts it in the table, so code that looks it up there finds it fully set up.
template<class T>
void ProduceManager(int index)
{
    Object* manager = Object::Produce(TypeOf<T>(), 0, kMemManager, kCreateOnMainThread);
    manager->Reset();
    manager->CheckConsistency();
    manager->AwakeAfterLoad(3);
    SetGameManager(index, manager);
}

// Stands in for the engine's start-up without graphics. The types are initialized before the
// managers, because Produce needs their type information, and the loop slots are registered last,
// after the callback table was cleared and the managers exist. For the bundle
// "/nonexistent/Host.app" the data folder must be "/nonexistent/Host.app/Data".
bool InitEngineNoGraphics(const char* dataFolder, const char* bundlePath)
{
    s_Sequence.push_back("init");
    Check(std::string(dataFolder) == std::string(bundlePath) + "/Data", "data folder is the bundle's Data folder");
    ClearPlayerLoopCallbacks();
    InitializeEngineTypesForTests();
    ProduceManager<TimeManager>(kTimeManagerIndex);
    ProduceManager<DelayedCallManager>(kDelayedCallManagerIndex);
    RegisterPlayerLoopSlots();
    return true;
}

const int32_t* GraphicsAPIs(int* count)
{
    // Static storage keeps the array valid after the return, as the caller receives a pointer to
    // it and not a copy.
    static const int32_t kAPIs[] = {11};
    *count = 1;
    return kAPIs;
}

// Ignores both arguments and just counts; main compares the count with the elapsed frame time.
int CountDelayedRun(Object*, void*)
{
    ++s_DelayedRuns;
    return 1;
}

// Builds a scene of one game object with one HostBehaviour, then resets the time and queues the
// repeating call. The reset comes first so that the call's 0.1 s delay is counted from the new
// start time.
void LoadFirstScene()
{
    s_Sequence.push_back("firstScene");
    GameObject* gameObject = CreateGameObject("Host", "Transform", nullptr);
    s_GameObjectID = gameObject->GetInstanceID();
    s_BehaviourID = AddComponentByClassID(*gameObject, 2200)->GetInstanceID();
    GetTimeManager()->ResetTime(true);
    // The first 0.1f is the delay before the first run and the second the interval between runs,
    // so runs fall due at 0.1, 0.2, 0.3 s and so on.
    GetDelayedCallManager()->CallDelayed(&CountDelayedRun, s_GameObjectID, nullptr, nullptr, DelayedCallManager::kRunDynamicFrameRate,
                                         0.1f, 0.1f);
}

// Takes things down in the reverse of their creation: the scene, then the delayed call manager,
// then the time manager, and the types last, since destroying an object still needs its type. The
// lookups skip whatever was never created or is already gone.
void Cleanup(bool)
{
    s_Sequence.push_back("cleanup");
    if (Object* gameObject = FindObjectByInstanceID(s_GameObjectID))
        DestroyObjectChecked(gameObject);
    for (int index : {kDelayedCallManagerIndex, kTimeManagerIndex})
    {
        if (Object* manager = GetGameManager(index))
            DestroyObject(manager);
    }
    CleanupEngineTypesForTests();
    ClearPlayerLoopCallbacks();
}

// Runs one shell frame. The clock advances before the pause test, so host time goes on during a
// pause while no frame runs, and the keyboard call is made even then. Batch mode replaces
// NorvaRunFrame by a direct player loop step.
void Tick(bool batch)
{
    s_Clock += kTickSeconds;
    NorvaShowPendingKeyboard();
    if (NorvaIsPaused())
        return;
    NorvaFrameBegin();
    if (batch)
        NorvaPlayerLoopStep(1);
    else
        NorvaRunFrame();
}
}

// Drives the entry points through launch, frames, a pause and shutdown, and checks the results. It
// returns 2 for a bad frame count, 1 if a check failed and 0 otherwise.
int main(int argc, char** argv)
{
    int frames = 60;
    bool batch = false;
    std::vector<const char*> engineArguments = {argv[0]};
    for (int i = 1; i < argc; ++i)
    {
        // The value is consumed together with the switch. A "--frames" at the very end has no
        // value and is passed on to the engine like any unknown argument.
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--batch") == 0)
            batch = true;
        else
            engineArguments.push_back(argv[i]);
    }
    // This also catches text that is not a number, for which atoi gives 0.
    if (frames < 1)
    {
        std::fprintf(stderr, "--frames needs a positive count\n");
        return 2;
    }

    // The clock source and the phase callbacks must be in place before the first entry point runs,
    // since the launch calls below reach the engine through them.
    SetTimeSinceStartupSource(&HostClock);
    EngineEntryPhases phases = {};
    phases.playerInitEngineNoGraphics = &InitEngineNoGraphics;
    phases.getGraphicsAPIs = &GraphicsAPIs;
    phases.playerLoadFirstScene = &LoadFirstScene;
    phases.playerCleanup = &Cleanup;
    SetEngineEntryPhases(&phases);

    NorvaSetCommandLine(static_cast<int>(engineArguments.size()), engineArguments.data());
    Check(AreCoreServicesStarted(), "core services started");
    NorvaLaunchWithoutGraphics("/nonexistent/Host.app");
    // There is room for three entries but GraphicsAPIs offers one, so the returned count has to be
    // 1 and not the capacity.
    int apis[3] = {};
    const int apiCount = NorvaPreferredRenderingAPIs(3, apis);
    Check(apiCount == 1 && apis[0] == kShellRenderingAPIOpenGLES3, "OpenGL ES 3 preferred");
    NorvaLaunchGraphics(0);
    NorvaLoadFirstScene();
    NorvaSetFocus(1);

    for (int i = 0; i < frames; ++i)
        Tick(batch);

    // A pause the shell makes: frames are skipped while it lasts.
    NorvaWillPause();
    // The two ticks that follow add 2/30 s to the host clock but run no frame. Only the tick after
    // the resume counts, which is the extra one in runFrames below.
    NorvaPause(1);
    Tick(batch);
    Tick(batch);
    NorvaWillResume();
    NorvaPause(0);
    Tick(batch);

    // These lookups must precede the shutdown, whose cleanup phase destroys both the manager and
    // the behaviour.
    const TimeManager* time = GetTimeManager();
    const HostBehaviour* behaviour = FindHostBehaviour();
    Check(time != nullptr && behaviour != nullptr, "managers and scene exist");
    if (time != nullptr && behaviour != nullptr)
    {
        const int runFrames = frames + 1;
        Check(time->GetFrameCount() == runFrames, "one time update per frame run");
        Check(behaviour->updates == runFrames, "one Update per frame run");
        // Two frames start the clock; each later one advances a tick, and the
        // frame after the pause a fixed 0.02 s.
        const double expected = (frames - 2) * kTickSeconds + 0.02 + 0.02;
        // With the default 60 frames the expected time is 58/30 + 0.04, about 1.9733 s. The
        // tolerance absorbs rounding in the summed steps.
        Check(time->GetCurTime() > expected - 1e-4 && time->GetCurTime() < expected + 1e-4, "frame clock follows the host clock");
        // The leading 1 stands for the step at time zero, and 1e-6 keeps a quotient just below a
        // whole number from losing a step. At 1.9733 s and a fixed step of 0.02 s this gives 1 +
        // 98 = 99, and the check below accepts 98 or 99.
        const int expectedFixed = 1 + static_cast<int>(time->GetCurTime() / time->GetFixedDeltaTime() + 1e-6);
        Check(behaviour->fixedUpdates >= expectedFixed - 1 && behaviour->fixedUpdates <= expectedFixed, "fixed steps follow the fixed clock");
        // At 1.9733 s the quotient is 19.73, so 19 runs are expected.
        Check(s_DelayedRuns == static_cast<int>(time->GetCurTime() / 0.1 + 1e-6), "repeating delayed call ran every 0.1 s");
        std::printf("frames %d, time %.4f, fixed steps %d, delayed runs %d\n", time->GetFrameCount(), time->GetCurTime(),
                    behaviour->fixedUpdates, s_DelayedRuns);
    }

    NorvaShutdown();
    // The second call is deliberate: it must do nothing, and a repeated cleanup would show up as
    // an extra entry in s_Sequence.
    NorvaShutdown();
    Check(!AreCoreServicesStarted(), "core services stopped");
    Check(s_Sequence == std::vector<std::string>({"init", "firstScene", "cleanup"}), "start-up and shutdown phases ran once, in order");

    for (const std::string& failure : s_Failures)
        std::fprintf(stderr, "player_host: check failed: %s\n", failure.c_str());
    return s_Failures.empty() ? 0 : 1;
}
