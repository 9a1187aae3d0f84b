// One Update pass of the player loop's behaviour manager over 10,000 script
// components (each calling its script's Update through the class's method
// table) against the same pass over 10,000 C++ behaviours, in one run: the
// first pass after the components become active, and passes frame after
// frame; and the engine and collector allocations of the script pass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Metadata.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedImages.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/Managed/ScriptingStartup.h"
#include "Runtime/core/memory/BaseAllocator.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Runtime/player/loop/BehaviourManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "bench/CountingAllocator.h"

namespace scriptcomp_bench
{
// The script side of the comparison. Update is a plain member, not a virtual, and noinline keeps
// it a real function whose address RegisterBenchImage can enter in the class's method table. Its
// body is the same single increment as NativeWalker's, so a difference in pass time comes from how
// the call is reached.
class Walker : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t frames = 0;
    __attribute__((noinline)) void Update() { ++frames; }
};
} // namespace scriptcomp_bench

namespace
{
using scriptcomp_bench::Walker;

// The C++ peer. The list node is a member, so it lives exactly as long as the component, and the
// constructor gives it the component it stands for. AddToManager and RemoveFromManager must stay a
// pair: one enters the node in the manager's lists, the other takes it out.
class NativeWalker : public Behaviour
{
    NORVA_DECLARE_OBJECT(NativeWalker, Behaviour)
public:
    NativeWalker(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_Update(this) {}
    void Update() override { ++frames; }
    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_Update, 0); }
    void RemoveFromManager() override { m_Update.RemoveFromList(); }

    int32_t frames = 0;

private:
    BehaviourListNode m_Update;
};
} // namespace

NORVA_IMPLEMENT_OBJECT(NativeWalker)
NORVA_IMPLEMENT_OBJECT_FACTORY(NativeWalker)

namespace
{
// A static is constructed before main runs, so the registrar already holds this lambda when main
// initialises the engine types. SetUpScene needs the type known before it can produce a
// NativeWalker.
NativeClassRegistrar s_Registrar([] { TypeRegistry::RegisterType(MakeTypeDescriptor<NativeWalker>(2301, "NativeWalker", "")); });

void RegisterBenchImage()
{
    // The image name here must match the entry in the manager's assembly names in SetUpScene.
    trx::RegisterClass<Walker>("ScriptCompBench.dll", "", "Walker")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Field("frames", &Walker::frames)
        .Method("Update", &Walker::Update);
}

constexpr int kComponents = 10000;
// Filled once by SetUpScene and shared by both benchmarks. At most one holder is active while a
// pass is timed.
GameObject* g_Scripts = nullptr;
GameObject* g_Natives = nullptr;

void SetCounting(bool on)
{
    if (on)
        BeginCounting();
    else
        EndCounting();
}

void SetUpScene()
{
    // Both benchmarks call this, so the second call returns here and reuses the same 20,000
    // components instead of adding more.
    if (g_Scripts != nullptr)
        return;
    // The scripting manager as the player reads it: the classes it knows
    // come from the engine's image and the bench image.
    auto* manager = static_cast<ManagedManager*>(Object::Produce(TypeOf<ManagedManager>(), kInstanceIDNone, kMemManager, kCreateOnMainThread));
    manager->m_AssemblyNames = {"NorvaEngine.dll", "ScriptCompBench.dll"};
    manager->AwakeAfterLoad(3);
    // The table slot is written only when the getter doesn't already return this manager.
    if (GetScriptingManager() != manager)
        SetGameManager(kManagedManagerIndex, manager);
    g_Scripts = CreateGameObject("Scripts", "Transform", nullptr);
    g_Natives = CreateGameObject("Natives", "Transform", nullptr);
    // All components of one kind sit on one object, so a single SetActive switches the whole set
    // in or out of the pass.
    for (int i = 0; i < kComponents; ++i)
    {
        std::string error;
        AddComponentToGameObject(*g_Scripts, ClassID::ManagedBehaviour, trx::ClassOf<Walker>(), &error);
        g_Natives->AddComponentInternal(static_cast<Behaviour*>(Object::Produce(TypeOf<NativeWalker>(), 0, kMemBaseObject, kCreateOnMainThread)));
    }
}

// Only the chosen holder is active, so the pass calls only its components.
double TimePass(GameObject* active, GameObject* inactive)
{
    // The other holder goes inactive first, so its components have left before the settling pass
    // and the timed pass calls 10,000 updates, not 20,000.
    inactive->SetActive(false);
    active->SetActive(true);
    GetBehaviourManager().Update();  // moves new registrations into the lists
    const auto start = std::chrono::steady_clock::now();
    GetBehaviourManager().Update();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ScriptUpdatePass(benchmark::State& state)
{
    SetUpScene();
    double scripts = 0;
    double natives = 0;
    long engineAllocations = 0;
    uint64_t managedAllocations = 0;
    for (auto _ : state)
    {
        natives += TimePass(g_Natives, g_Scripts);
        // TimePass has left the natives active, so the holders are swapped by hand here. The steps
        // repeat those of TimePass, written out so that counting can be wrapped around the timed
        // pass alone.
        g_Natives->SetActive(false);
        g_Scripts->SetActive(true);
        GetBehaviourManager().Update();
        // Reset after the settling pass, so whatever activation and registration allocate stays
        // out of the per-frame figure.
        CountingAllocator::s_Allocations = 0;
        const uint64_t collectorBefore = trx::GetThreadAllocationCount();
        SetCounting(true);
        const auto start = std::chrono::steady_clock::now();
        GetBehaviourManager().Update();
        // The clock is read before counting is switched off, so that call isn't part of the
        // measured time.
        const double round = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        SetCounting(false);
        engineAllocations += CountingAllocator::s_Allocations.load();
        // The collector's count is a running total for this thread, so the pass's share is the
        // difference between two readings.
        managedAllocations += trx::GetThreadAllocationCount() - collectorBefore;
        scripts += round;
        // With manual time the benchmark reports only this value. Activation, settling and the
        // native pass don't show up in it.
        state.SetIterationTime(round);
    }
    state.counters["script_vs_native"] = scripts / natives;
    // The sum is in seconds: 0.005 s over 50 iterations is 0.0001 s a pass, reported as 100
    // microseconds.
    state.counters["native_pass_us"] = natives / double(state.iterations()) * 1e6;
    state.counters["engine_allocations_per_frame"] = double(engineAllocations) / double(state.iterations());
    state.counters["collector_allocations_per_frame"] = double(managedAllocations) / double(state.iterations());
}
BENCHMARK(BM_ScriptUpdatePass)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

// The same comparison once the passes run frame after frame: each side is
// activated, warmed by one pass, then timed over several.
double TimeSteadyPasses(GameObject* active, GameObject* inactive, int passes)
{
    inactive->SetActive(false);
    active->SetActive(true);
    // Moves the new registrations into the lists and runs the first calls, so neither cost enters
    // the timed passes.
    GetBehaviourManager().Update();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < passes; ++i)
        GetBehaviourManager().Update();
    // Returns the mean of one pass, so 0.004 s over 8 passes gives 0.0005 s. This keeps the
    // figures comparable with TimePass.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / passes;
}

void BM_SteadyScriptUpdatePass(benchmark::State& state)
{
    SetUpScene();
    double scripts = 0;
    double natives = 0;
    for (auto _ : state)
    {
        // Both sides are measured in every iteration, so slow drift in the machine's speed touches
        // both sums of the ratio.
        natives += TimeSteadyPasses(g_Natives, g_Scripts, 8);
        const double round = TimeSteadyPasses(g_Scripts, g_Natives, 8);
        scripts += round;
        state.SetIterationTime(round);
    }
    state.counters["script_vs_native"] = scripts / natives;
    state.counters["native_pass_us"] = natives / double(state.iterations()) * 1e6;
}
BENCHMARK(BM_SteadyScriptUpdatePass)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(30);
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    // The registration has to be in place before the metadata file is written and scripting
    // starts, since both work from the registered images.
    trx::AddImageRegistration(&RegisterBenchImage);
    // A writable array, not a pointer to a literal, because mkdtemp replaces the trailing X
    // characters in place.
    char pattern[] = "/tmp/norva-scriptcomp-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    std::string error;
    static const char* const kArguments[] = {""};
    InitializeEngineTypesForTests();
    // The || stops at the first failure, so scripting isn't started without its metadata file.
    if (!WriteManagedMetadataFile(folder, error) || !InitializeScripting(folder.c_str(), folder.c_str(), 1, kArguments))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ShutdownScripting();
    std::error_code ignored;
    // The error_code overload doesn't throw, so a failed delete leaves the exit code at 0. It runs
    // after scripting has shut down, when the folder is no longer needed.
    std::filesystem::remove_all(folder, ignored);
    RunCleanupEntries();
    return 0;
}
