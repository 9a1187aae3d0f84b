// Object registry hot paths against plain standard-library peers: resolving a
// PPtr (one lock-free map probe) against std::unordered_map, a search by type
// over 65,000 live objects, and a class-name lookup.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/EditorExtension.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/player/application/NativeClasses.h"

namespace
{
// The class adds no state of its own, so the benchmarks time the registry's work on objects and
// not a payload.
class BenchObject : public EditorExtension
{
    NORVA_DECLARE_OBJECT(BenchObject, EditorExtension)
public:
    BenchObject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};
} // namespace

NORVA_IMPLEMENT_OBJECT(BenchObject)
NORVA_IMPLEMENT_OBJECT_FACTORY(BenchObject)

namespace
{
NativeClassRegistrar s_Registrar([] { TypeRegistry::RegisterType(MakeTypeDescriptor<BenchObject>(2000, "BenchObject", "")); });

constexpr int kObjectCount = 65000;
std::vector<Object*> g_Objects;

// Fills the shared list once. The library may call a benchmark several times to settle its
// iteration count, and three benchmarks need the objects, so later calls return early and the
// count stays at 65,000. The main function destroys them.
void CreateObjects()
{
    if (!g_Objects.empty())
        return;
    for (int i = 0; i < kObjectCount; ++i)
        g_Objects.push_back(Object::Produce(TypeOf<BenchObject>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
}

void BM_PPtrResolve(benchmark::State& state)
{
    CreateObjects();
    size_t i = 0;
    for (auto _ : state)
    {
        PPtr<BenchObject> ptr(g_Objects[i]->GetInstanceID());
        benchmark::DoNotOptimize(static_cast<BenchObject*>(ptr));
        // 7919 is prime and does not divide 65,000, so the walk reaches each object once before it
        // repeats: 0, 7919, ... 63352, then 71271 - 65000 = 6271. The jumps keep neighbouring
        // objects from being read in turn.
        i = (i + 7919) % g_Objects.size();
    }
}
BENCHMARK(BM_PPtrResolve);

void BM_UnorderedMapPeer(benchmark::State& state)
{
    CreateObjects();
    std::unordered_map<InstanceID, Object*> peer;
    for (Object* object : g_Objects)
        peer[object->GetInstanceID()] = object;
    size_t i = 0;
    for (auto _ : state)
    {
        // The result is dereferenced without a test against end(), which holds because the map was
        // filled from the same list before timing began.
        benchmark::DoNotOptimize(peer.find(g_Objects[i]->GetInstanceID())->second);
        i = (i + 7919) % g_Objects.size();
    }
}
BENCHMARK(BM_UnorderedMapPeer);

void BM_FindObjectsOfType(benchmark::State& state)
{
    CreateObjects();
    dynamic_array<Object*> found;
    for (auto _ : state)
    {
        found.clear();
        FindObjectsOfType(TypeOf<BenchObject>(), found, false);
        benchmark::DoNotOptimize(found.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_FindObjectsOfType);

void BM_ClassNameToClassID(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ClassNameToClassID("PolygonCollider2D"));
}
BENCHMARK(BM_ClassNameToClassID);

void BM_ClassNameStdMapPeer(benchmark::State& state)
{
    // With std::string keys, each find below builds a temporary string from the literal, and that
    // cost is part of the peer's time. The dereference relies on the name being among the
    // registered types.
    std::unordered_map<std::string, int> peer;
    for (uint32_t i = 0; i < GetRuntimeTypeCount(); ++i)
        peer[GetTypeByRuntimeTypeIndex(i)->name] = GetTypeByRuntimeTypeIndex(i)->classID;
    for (auto _ : state)
        benchmark::DoNotOptimize(peer.find("PolygonCollider2D")->second);
}
BENCHMARK(BM_ClassNameStdMapPeer);
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    RegisterNativeClasses();
    InitializeAllTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The list is empty when a filter ran the name lookups alone. The objects must go before the
    // cleanup entries run.
    for (Object* object : g_Objects)
        DestroyObject(object);
    benchmark::Shutdown();
    RunCleanupEntries();
    return 0;
}
