#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Runtime.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Tests/Platform/Trevix/TrxLogCapture.h"
#include "Tests/Platform/Trevix/TestClasses.h"
#include "Tests/Platform/Trevix/TestState.h"

using namespace trx;
using namespace trxtest;

namespace
{
// The collector scans stacks conservatively: allocate in frames of their own
// and clear the stack afterwards so no stale copy keeps an object alive.
template<class T = Finalizable>
__attribute__((noinline)) int32_t MakeHeldFinalizable(int32_t id)
{
    Finalizable* object = New<T>();
    object->id = id;
    return NewManagedGCHandle(object);
}

// Reads the target in a frame of its own, for the same reason.
__attribute__((noinline)) bool HandleTargetHasId(int32_t handle, int32_t id)
{
    Object* target = GetManagedGCHandleTarget(handle);
    return target != nullptr && static_cast<Finalizable*>(target)->id == id;
}


struct WalkResult
{
    std::vector<Object*> objects;
};

void Collect(Object** objects, int32_t count, void* userData)
{
    auto* result = static_cast<WalkResult*>(userData);
    result->objects.insert(result->objects.end(), objects, objects + count);
}

int g_WorldStops = 0;
int g_WorldStarts = 0;
} // namespace

TEST(TrxGc, HandleOfNullIsMinusOneAndMinusOneIsNull)
{
    EXPECT_EQ(NewManagedGCHandle(nullptr), -1);
    EXPECT_EQ(GetManagedGCHandleTarget(-1), nullptr);
    FreeManagedGCHandle(-1); // ignored, no error
    LogCapture capture;
    FreeManagedGCHandle(123456); // never handed out
    EXPECT_EQ(GetManagedGCHandleTarget(123456), nullptr);
    EXPECT_EQ(capture.Messages().size(), 2u);
}

TEST(TrxGc, HandleKeepsObjectAliveAndFreeLetsFinaliserRunOnItsThread)
{
    const int32_t id = NextFinalizableId();
    const int32_t handle = MakeHeldFinalizable(id);
    ASSERT_NE(handle, -1);
    for (int i = 0; i < 3; ++i)
    {
        ScrubStack();
        CollectManagedGarbage();
        WaitForPendingFinalizers();
    }
    EXPECT_FALSE(WasFinalized(id, nullptr));
    EXPECT_TRUE(HandleTargetHasId(handle, id));

    FreeManagedGCHandle(handle);
    bool onFinalizerThread = false;
    ASSERT_TRUE(CollectUntilFinalized(id, &onFinalizerThread));
    EXPECT_TRUE(onFinalizerThread);
}

TEST(TrxGc, HandlesAreReused)
{
    const size_t before = GetLiveHandleCount();
    Object* object = New<Outer>();
    const int32_t first = NewManagedGCHandle(object);
    FreeManagedGCHandle(first);
    const int32_t second = NewManagedGCHandle(object);
    EXPECT_EQ(first, second);
    FreeManagedGCHandle(second);
    EXPECT_EQ(GetLiveHandleCount(), before);
}

TEST(TrxGc, AttachedThreadKeepsObjectsOnItsStackAlive)
{
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer holds the collector's stop signal back from a thread
    // blocked in a wait (here the join below), so a collection on the worker
    // would wait for it in vain and abort. Runs in the other builds.
    GTEST_SKIP() << "a collection while another attached thread waits can't stop it under ThreadSanitizer";
#endif
    EXPECT_NE(GetCurrentManagedThread(), nullptr); // the main thread attached at start
    std::atomic<bool> attachedBefore{true};
    std::atomic<bool> attached{false};
    std::atomic<bool> detached{true};
    std::atomic<int32_t> survived{0};
    std::thread worker([&]() {
        attachedBefore = GetCurrentManagedThread() != nullptr;
        ManagedThread* thread = AttachManagedThread(GetManagedDomain());
        attached = thread != nullptr && GetCurrentManagedThread() == thread;
        Outer* local = New<Outer>();
        local->a = 77;
        for (int i = 0; i < 3; ++i)
            CollectManagedGarbage();
        survived = local->a;
        DetachManagedThread(thread);
        detached = GetCurrentManagedThread() == nullptr;
    });
    worker.join();
    EXPECT_FALSE(attachedBefore);
    EXPECT_TRUE(attached);
    EXPECT_EQ(survived, 77);
    EXPECT_TRUE(detached);
}

TEST(TrxGc, LivenessWalkReportsReachableObjectsOfTheFilterClass)
{
    Sample* root = New<Sample>();
    Sample* child = New<DerivedSample>();
    Outer* notSample = New<Outer>();
    root->next = child;
    Sample* unreachable = New<Sample>();
    (void)notSample;

    WalkResult result;
    g_WorldStops = g_WorldStarts = 0;
    LivenessState* state = BeginManagedLivenessWalk(ClassOf<Sample>(), 1, &Collect, &result, []() { ++g_WorldStops; }, []() { ++g_WorldStarts; });
    WalkManagedLivenessFromRoot(root, state);
    WalkManagedLivenessFromRoot(root, state); // reported once per walk
    EndManagedLivenessWalk(state);
    EXPECT_EQ(g_WorldStops, 1);
    EXPECT_EQ(g_WorldStarts, 1);
    auto has = [&](Object* o) { return std::count(result.objects.begin(), result.objects.end(), o); };
    EXPECT_EQ(has(root), 1);
    EXPECT_EQ(has(child), 1);
    EXPECT_EQ(has(unreachable), 0);
    EXPECT_EQ(result.objects.size(), 2u);
}

TEST(TrxGc, LivenessWalkFromStatics)
{
    Holder::s_Root = New<Sample>();
    DerivedSample* viaStatic = New<DerivedSample>();
    Holder::s_Root->next = viaStatic;
    DerivedSample* loose = New<DerivedSample>();
    WalkResult result;
    LivenessState* state = BeginManagedLivenessWalk(ClassOf<DerivedSample>(), 16, &Collect, &result, nullptr, nullptr);
    WalkManagedLivenessFromStatics(state);
    EndManagedLivenessWalk(state);
    Holder::s_Root = nullptr;
    EXPECT_EQ(std::count(result.objects.begin(), result.objects.end(), viaStatic), 1);
    EXPECT_EQ(std::count(result.objects.begin(), result.objects.end(), loose), 0);
}

TEST(TrxGc, ThreadEndingWhileAttachedIsDetached)
{
    for (int round = 0; round < 4; ++round)
    {
        std::thread worker([]() {
            // Attached, never detached by hand.
            ASSERT_NE(AttachManagedThread(GetManagedDomain()), nullptr);
            New<Outer>()->a = 1;
        });
        worker.join();
        // The collector must not scan or signal the ended thread.
        CollectManagedGarbage();
    }
    EXPECT_NE(GetCurrentManagedThread(), nullptr);
}

TEST(TrxGc, FailingFinaliserIsLoggedAndTheThreadGoesOn)
{
    LogCapture capture;
    const int32_t failing = NextFinalizableId();
    FreeManagedGCHandle(MakeHeldFinalizable<ThrowingFinalizable>(failing));
    ASSERT_TRUE(CollectUntilFinalized(failing, nullptr));
    WaitForPendingFinalizers();
    EXPECT_TRUE(capture.Contains("finaliser failure"));
    // The finaliser thread still serves later objects.
    const int32_t later = NextFinalizableId();
    FreeManagedGCHandle(MakeHeldFinalizable(later));
    EXPECT_TRUE(CollectUntilFinalized(later, nullptr));
}
