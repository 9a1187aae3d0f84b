// One frame of the player loop with 10,000 behaviours registered with the
// update managers (five execution orders), against a peer: a plain vector of
// the same behaviours called through the same virtual operations. The frame
// must not allocate: every label of the memory manager is routed through a
// counting allocator while the frames run, and the count per frame is reported.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Behaviour.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Runtime/player/loop/BehaviourManager.h"
#include "Runtime/player/loop/DelayedCallManager.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "bench/CountingAllocator.h"

namespace
{
// Times PlayerLoop over a scene of trivial behaviours and, for comparison, direct virtual calls on
// the same objects. SetUpScene builds the scene on first use, and both benchmarks share it through
// g_Behaviours. Each behaviour enters the update, fixed and late managers through a list node of
// its own for each. Main prepares the thread id, memory manager and init entries before a
// benchmark runs, because the scene needs the engine's types and allocators.
class BenchBehaviour : public Behaviour
{
    NORVA_DECLARE_OBJECT(BenchBehaviour, Behaviour)
public:
    BenchBehaviour(MemoryLabel label, ObjectCreationMode mode)
        : Behaviour(label, mode), m_Update(this), m_Fixed(this), m_Late(this)
    {
    }
    void Update() override { ++counter; }
    void FixedUpdate() override { ++counter; }
    void LateUpdate() override { ++counter; }
    // The execution order is read here, so it has to be set before the behaviour is registered; a
    // later change to the field alone does not reach the managers.
    void AddToManager() override
    {
        GetBehaviourManager().AddBehaviour(m_Update, order);
        GetFixedBehaviourManager().AddBehaviour(m_Fixed, order);
        GetLateBehaviourManager().AddBehaviour(m_Late, order);
    }
    void RemoveFromManager() override
    {
        m_Update.RemoveFromList();
        m_Fixed.RemoveFromList();
        m_Late.RemoveFromList();
    }

    int32_t order = 0;
    // Grows by three in a frame with one fixed step, once for each callback.
    int counter = 0;

private:
    BehaviourListNode m_Update;
    BehaviourListNode m_Fixed;
    BehaviourListNode m_Late;
};
} // namespace

NORVA_IMPLEMENT_OBJECT(BenchBehaviour)
NORVA_IMPLEMENT_OBJECT_FACTORY(BenchBehaviour)

namespace
{
NativeClassRegistrar s_Registrar([] { TypeRegistry::RegisterType(MakeTypeDescriptor<BenchBehaviour>(2300, "BenchBehaviour", "")); });

constexpr int kBehaviourCount = 10000;
// Also serves as the mark that the scene exists; it is filled once and not cleared.
std::vector<Behaviour*> g_Behaviours;

void SetUpScene()
{
    // The benchmark library may call a benchmark function several times with growing iteration
    // counts, and both benchmarks call this, so later calls keep the first scene.
    if (!g_Behaviours.empty())
        return;
    InitializeEngineTypesForTests();
    for (int index : {kTimeManagerIndex, kDelayedCallManagerIndex})
    {
        // Tells just these two indices apart: a third one added to the list would get the
        // DelayedCallManager type unless this choice is extended.
        const TypeRecord* type = index == kTimeManagerIndex ? TypeOf<TimeManager>() : TypeOf<DelayedCallManager>();
        Object* manager = Object::Produce(type, 0, kMemManager, kCreateOnMainThread);
        manager->Reset();
        SetGameManager(index, manager);
    }
    ClearPlayerLoopCallbacks();
    RegisterPlayerLoopSlots();

    GameObject* holder = CreateGameObject("Holder", "Transform", nullptr);
    for (int i = 0; i < kBehaviourCount; ++i)
    {
        auto* behaviour = static_cast<BenchBehaviour*>(Object::Produce(TypeOf<BenchBehaviour>(), 0, kMemBaseObject, kCreateOnMainThread));
        // Gives -200, -100, 0, 100 and 200 in turn, 2,000 behaviours each; for i = 8 it is (3 - 2)
        // * 100 = 100. Neighbours in creation order therefore differ in execution order.
        behaviour->order = (i % 5 - 2) * 100;
        holder->AddComponentInternal(behaviour);
        g_Behaviours.push_back(behaviour);
    }
    // The first frames move the new registrations into the active lists.
    PlayerLoop();
    PlayerLoop();
}

void BM_PlayerLoopFrame(benchmark::State& state)
{
    SetUpScene();
    GetTimeManager()->SetCaptureFrameRate(50);  // one fixed step per frame
    // Cleared after the scene is built, so only allocations made while frames run are counted.
    CountingAllocator::s_Allocations = 0;
    BeginCounting();
    for (auto _ : state)
        PlayerLoop();
    EndCounting();
    // kAvgIterations divides the total by the iterations: 600 allocations over 300 frames show as
    // 2.
    state.counters["allocations_per_frame"] = benchmark::Counter(static_cast<double>(CountingAllocator::s_Allocations.load()),
                                                                 benchmark::Counter::kAvgIterations);
    // Tests the total, not the average, so a single allocation in the whole run is enough to fail
    // it.
    if (CountingAllocator::s_Allocations != 0)
        state.SkipWithError("the frame allocated");
}
BENCHMARK(BM_PlayerLoopFrame);

// Makes 30,000 virtual calls an iteration, in the three passes a frame with one fixed step has. It
// walks the vector in creation order and ignores the execution orders.
void BM_VirtualCallPeer(benchmark::State& state)
{
    SetUpScene();
    for (auto _ : state)
    {
        for (Behaviour* behaviour : g_Behaviours)
            behaviour->FixedUpdate();
        for (Behaviour* behaviour : g_Behaviours)
            behaviour->Update();
        for (Behaviour* behaviour : g_Behaviours)
            behaviour->LateUpdate();
        // Makes the compiler treat the counters as read, so it cannot merge or drop the increments
        // across iterations.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VirtualCallPeer);
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    // Comes before benchmark::Initialize, which removes the flags it recognises from argc and
    // argv, so the engine sees the full command line.
    ParseCommandLine(argc, argv);
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
