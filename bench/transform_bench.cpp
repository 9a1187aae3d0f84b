// Transform hierarchy hot paths on trees of 10,000 nodes: world-position
// reads (one walk to the root over the flat arrays) against a peer that walks
// heap-allocated parent pointers, and re-parenting within and between
// hierarchies.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Runtime/player/objects/GameObjectUtility.h"

namespace
{
constexpr int kNodeCount = 10000;
constexpr int kFanOut = 3;  // depth about 9 at the leaves

std::vector<Transform*> g_Tree;
std::vector<Transform*> g_Roots;

Transform* MakeTransform()
{
    GameObject* gameObject = CreateGameObject("Node", "Transform", nullptr);
    return gameObject->GetTransform();
}

void BuildTree()
{
    if (!g_Tree.empty())
        return;
    for (int i = 0; i < kNodeCount; ++i)
    {
        Transform* t = MakeTransform();
        t->SetLocalPosition(Vector3f(float(i % 7), 1.0f, 0.5f));
        t->SetLocalRotation(Quaternionf(0.0f, 0.1f, 0.0f, 1.0f));
        if (i > 0)
            t->SetParent(g_Tree[(i - 1) / kFanOut], Transform::kLocalPositionStays);
        g_Tree.push_back(t);
    }
    g_Roots.push_back(MakeTransform());
    g_Roots.push_back(MakeTransform());
}

// The peer: the same tree as separately allocated nodes with parent pointers.
struct PeerNode
{
    PeerNode* parent;
    Vector3f t;
    Quaternionf q;
    Vector3f s;
};
std::vector<std::unique_ptr<PeerNode>> g_Peer;

void BuildPeer()
{
    if (!g_Peer.empty())
        return;
    for (int i = 0; i < kNodeCount; ++i)
    {
        PeerNode* parent = i > 0 ? g_Peer[(i - 1) / kFanOut].get() : nullptr;
        g_Peer.push_back(std::make_unique<PeerNode>(
            PeerNode{parent, Vector3f(float(i % 7), 1.0f, 0.5f), Normalize(Quaternionf(0.0f, 0.1f, 0.0f, 1.0f)), Vector3f(1, 1, 1)}));
    }
}

void BM_WorldPositionRead(benchmark::State& state)
{
    BuildTree();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(g_Tree[i]->GetPosition());
        i = (i + 7919) % g_Tree.size();
    }
}
BENCHMARK(BM_WorldPositionRead);

// The same reads through TransformAccess, as systems that keep node indices do.
void BM_WorldPositionReadByAccess(benchmark::State& state)
{
    BuildTree();
    const TransformAccess access = g_Tree[0]->GetTransformAccess();
    const int32_t count = int32_t(access.hierarchy->deepChildCount[0]);
    int32_t node = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(TransformHierarchy::GetWorldPosition(*access.hierarchy, node));
        node = (node + 7919) % count;
    }
}
BENCHMARK(BM_WorldPositionReadByAccess);

void BM_WorldPositionReadPointerPeer(benchmark::State& state)
{
    BuildPeer();
    size_t i = 0;
    for (auto _ : state)
    {
        const PeerNode* node = g_Peer[i].get();
        Vector3f p = node->t;
        for (const PeerNode* a = node->parent; a != nullptr; a = a->parent)
            p = a->t + RotateVectorByQuat(a->q, Scale(a->s, p));
        benchmark::DoNotOptimize(p);
        i = (i + 7919) % g_Peer.size();
    }
}
BENCHMARK(BM_WorldPositionReadPointerPeer);

// A leaf moves between two branches of the same 10k-node hierarchy.
void BM_ReparentWithinHierarchy(benchmark::State& state)
{
    BuildTree();
    Transform* leaf = g_Tree.back();
    Transform* branches[2] = {g_Tree[1], g_Tree[2]};
    int which = 0;
    for (auto _ : state)
    {
        leaf->SetParent(branches[which], Transform::kLocalPositionStays);
        which ^= 1;
    }
}
BENCHMARK(BM_ReparentWithinHierarchy);

// A subtree of about 1,100 nodes moves between the big hierarchy and a small
// one and back: node data is copied both ways.
void BM_ReparentBetweenHierarchies(benchmark::State& state)
{
    BuildTree();
    Transform* subtree = g_Tree[4];
    Transform* home = subtree->GetParent();
    for (auto _ : state)
    {
        subtree->SetParent(g_Roots[0], Transform::kWorldPositionStays);
        subtree->SetParent(home, Transform::kWorldPositionStays);
    }
    state.counters["nodes"] = double(subtree->CountNodesDeep());
}
BENCHMARK(BM_ReparentBetweenHierarchies);
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    InitializeEngineTypesForTests();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (auto it = g_Tree.rbegin(); it != g_Tree.rend(); ++it)
        DestroyObjectChecked((*it)->GetGameObjectPtr());
    for (Transform* root : g_Roots)
        DestroyObjectChecked(root->GetGameObjectPtr());
    benchmark::Shutdown();
    CleanupEngineTypesForTests();
    RunCleanupEntries();
    return 0;
}
