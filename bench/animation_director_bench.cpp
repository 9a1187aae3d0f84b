// The Director's frame for 1, 100 and 1000 playing records of one-node
// graphs: the frame-begin slot (port pool refill and the time advance) and
// phases 2 to 5 (the records' walks in phase 2 and its ProcessFrame pass),
// against the same time adds in one ScheduleJobForEach on the bare job
// system in the same run: vs_bare is the Director's time over the bare
// adds' (goal: at most 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "Runtime/animation/director/DirectorManager.h"
#include "Runtime/animation/director/DirectorPlayer.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/player/loop/TimeManager.h"

// Adds nothing to DirectorPlayer except a type of its own that Object::Produce can create. It
// works only because main registers it before InitializeAllTypes.
class BenchDirectorPlayer : public DirectorPlayer
{
    NORVA_DECLARE_OBJECT(BenchDirectorPlayer, DirectorPlayer)
public:
    BenchDirectorPlayer(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}
};
NORVA_IMPLEMENT_OBJECT(BenchDirectorPlayer)
NORVA_IMPLEMENT_OBJECT_FACTORY(BenchDirectorPlayer)

namespace
{
double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct BareRecord
{
    int32_t frameId = 0;
    double time = 0.0;
    double previousTime = 0.0;
    float timeScale = 1.0f;
    uint32_t flags = 0;
};

// Shared by all indices of one job and only read there. It points at the records without owning
// them.
struct BareAdds
{
    BareRecord* records;
    float delta;
    float timeScale;
};

// Each call writes only the record at its own index, so calls can run at the same time without a
// lock. The old time is saved before the add: from 0.04 with a step of 0.02, previousTime becomes
// 0.04 and time about 0.06.
void BareAdvance(void* userData, unsigned index)
{
    const BareAdds& adds = *static_cast<const BareAdds*>(userData);
    BareRecord& record = adds.records[index];
    record.flags = 0;
    record.timeScale = adds.timeScale;
    record.frameId += 1;
    record.previousTime = record.time;
    record.time = record.time + double(adds.delta);
}

void BM_DirectorFrame(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::vector<BenchDirectorPlayer*> players;
    std::vector<Playable*> roots;
    for (int i = 0; i < count; ++i)
    {
        auto* player = static_cast<BenchDirectorPlayer*>(Object::Produce(TypeOf<BenchDirectorPlayer>(), 0, kMemBaseObject, kCreateOnMainThread));
        // The benchmark keeps each root in its own list because it deletes them itself after the
        // loop.
        Playable* root = NORVA_NEW(Playable, kMemDirector)(kPlayableKindGenericMixer);
        player->Play(root->GetHandle(), nullptr);
        players.push_back(player);
        roots.push_back(root);
    }
    std::vector<BareRecord> bare(static_cast<size_t>(count));
    const PlayerLoopCallbacks& slots = GetPlayerLoopCallbacks();
    double director = 0.0;
    double reference = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // The time advance comes first, then the phases in rising order, as one frame.
        slots.slots[kDirectorFrameTimeSlot]();
        for (int phase = 2; phase <= 5; ++phase)
            GetDirectorManager().ProcessPhase(phase);
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        director += seconds;

        const auto bareStart = std::chrono::steady_clock::now();
        // The job gets the address of this local, so the fence must be waited on before the pass
        // ends. The wait is also inside the timed span, so the reference covers the finished adds
        // and not just their scheduling.
        BareAdds adds = {bare.data(), 0.02f, 1.0f};
        JobFence fence;
        ScheduleJobForEach(fence, &BareAdvance, &adds, unsigned(count), nullptr);
        SyncJobFence(fence);
        reference += Seconds(bareStart);
    }
    // Seconds per iteration times 1e9: 0.5 s over 1,000 frames is 500,000 ns.
    state.counters["ns_per_frame"] = director / double(state.iterations()) * 1e9;
    state.counters["vs_bare"] = reference > 0 ? director / reference : 0;
    for (BenchDirectorPlayer* player : players)
        DestroyObject(player);
    // The players go first, then the Director runs a phase while the root playables still exist,
    // and only then are the roots deleted.
    GetDirectorManager().ProcessPhase(2);
    for (Playable* root : roots)
        NORVA_DELETE(root, kMemDirector);
}
BENCHMARK(BM_DirectorFrame)->Arg(1)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    RegisterNativeClasses();
    // Must stand before InitializeAllTypes, like the native classes.
    TypeRegistry::RegisterType(MakeTypeDescriptor<BenchDirectorPlayer>(2190, "BenchDirectorPlayer", ""));
    InitializeAllTypes();
    // The job system is up before the Director and is destroyed after it, since the benchmark's
    // frames use both.
    CreateJobSystem();
    CreateDirectorManager();
    auto* time = static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemManager, kCreateOnMainThread));
    // The time manager is in the table before a frame runs. At the end its slot is cleared before
    // the object is destroyed, so the table never holds a dead pointer.
    SetGameManager(kTimeManagerIndex, time);
    time->Reset();
    time->ResetTime(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SetGameManager(kTimeManagerIndex, nullptr);
    DestroyObject(time);
    DestroyDirectorManager();
    DestroyJobSystem();
    RunCleanupEntries();
    return 0;
}
