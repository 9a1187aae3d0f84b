#include <gtest/gtest.h>

#include <string>

#include <stdexcept>

#include "Platform/Trevix/Coroutine.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Tests/Platform/Trevix/TestClasses.h"
#include "Tests/Platform/Trevix/TestState.h"

using namespace trx;
using namespace trxtest;

namespace
{
// A script-like class whose coroutines are registered methods, so the host's
// path (invoke, then MoveNext/get_Current through IEnumerator) is exercised.
class Routines : public Object
{
public:
    int32_t started = 0;

    Ref<IEnumerator> Count(int32_t limit)
    {
        ++started;
        for (int32_t i = 1; i <= limit; ++i)
            co_yield i;
    }

    // Holds the only reference to a new object in a local across a yield,
    // then yields the id it still reads from it.
    Ref<IEnumerator> Hold(int32_t id)
    {
        Finalizable* held = New<Finalizable>();
        held->id = id;
        co_yield nullptr;
        co_yield held->id;
    }

    Ref<IEnumerator> FailAfterOne()
    {
        co_yield this;
        RaiseInvalidOperationException("coroutine failure");
    }

    Ref<IEnumerator> FailNative()
    {
        throw std::runtime_error("native coroutine failure");
        co_return;
    }

    // Advances itself from its own body.
    Ref<IEnumerator> Reenter(Ref<IEnumerator>* self)
    {
        (*self)->MoveNext();
        co_return;
    }
};

const auto kRoutines = RegisterClass<Routines>(kImage, "NorvaEngine", "Routines")
    .Field("started", &Routines::started)
    .Method("Count", &Routines::Count)
    .Method("FailAfterOne", &Routines::FailAfterOne);

const Method* InterfaceMethod(const char* name)
{
    return FindMethod(ClassOf<IEnumerator>(), name, 0);
}

// Steps an enumerator the way the scripting host does: through the
// IEnumerator methods resolved for the object, never letting an exception
// through.
bool HostMoveNext(Object* enumerator, Exception** exception)
{
    const Method* moveNext = GetManagedVirtualMethod(enumerator, InterfaceMethod("MoveNext"));
    Object* result = InvokeManagedMethod(moveNext, enumerator, nullptr, 0, exception, false);
    return result != nullptr && *static_cast<bool*>(UnboxManagedValue(result));
}

Object* HostCurrent(Object* enumerator)
{
    Exception* exception = nullptr;
    const Method* current = GetManagedVirtualMethod(enumerator, InterfaceMethod("get_Current"));
    return InvokeManagedMethod(current, enumerator, nullptr, 0, &exception, false);
}

// Starts Hold in a frame of its own and returns a handle to its enumerator,
// already advanced past the allocation.
__attribute__((noinline)) int32_t StartHold(int32_t id)
{
    Ref<IEnumerator> routine = New<Routines>()->Hold(id);
    EXPECT_TRUE(routine->MoveNext());
    return NewManagedGCHandle(dynamic_cast<Object*>(routine.Get()));
}

__attribute__((noinline)) int32_t FinishHold(int32_t handle)
{
    auto* routine = dynamic_cast<IEnumerator*>(GetManagedGCHandleTarget(handle));
    EXPECT_TRUE(routine->MoveNext());
    Object* current = routine->get_Current();
    return current ? *static_cast<int32_t*>(UnboxManagedValue(current)) : -1;
}
} // namespace

// A coroutine whose parameter needs its destructor does not compile: its
// frame is never destroyed. The rule the coroutine traits apply:
static_assert(!trx::CoroutineFrameValue<std::string>);
static_assert(!trx::CoroutineFrameValue<const std::string&>);
static_assert(trx::CoroutineFrameValue<int32_t>);
static_assert(trx::CoroutineFrameValue<trx::Object*>);
static_assert(trx::CoroutineFrameValue<trx::Ref<trx::IEnumerator>>);
static_assert(trx::CoroutineFrameValue<trx::Object&>);

TEST(TrxCoroutine, YieldsItsValuesThroughTheHostPath)
{
    Routines* routines = New<Routines>();
    const Method* count = FindMethod(ClassOf<Routines>(), "Count", 1);
    ASSERT_NE(count, nullptr);
    // The host recognises coroutines by this exact return type.
    EXPECT_EQ(GetManagedClassFromType(GetManagedMethodReturnType(count)), ClassOf<IEnumerator>());

    int32_t limit = 3;
    void* args[] = {&limit};
    Exception* exception = nullptr;
    Object* enumerator = InvokeManagedMethod(count, routines, args, 1, &exception, false);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(enumerator, nullptr);
    EXPECT_TRUE(IsManagedSubclassOf(enumerator->GetClass(), ClassOf<IEnumerator>()));
    EXPECT_EQ(routines->started, 0) << "nothing runs before the first MoveNext";
    EXPECT_EQ(HostCurrent(enumerator), nullptr);

    for (int32_t expected = 1; expected <= 3; ++expected)
    {
        ASSERT_TRUE(HostMoveNext(enumerator, &exception));
        Object* current = HostCurrent(enumerator);
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->GetClass(), ClassOf<int32_t>());
        EXPECT_EQ(*static_cast<int32_t*>(UnboxManagedValue(current)), expected);
    }
    EXPECT_FALSE(HostMoveNext(enumerator, &exception));
    EXPECT_FALSE(HostMoveNext(enumerator, &exception)) << "a finished enumerator stays finished";
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(routines->started, 1);
}

TEST(TrxCoroutine, FrameKeepsItsLocalsAlive)
{
    const int32_t id = NextFinalizableId();
    const int32_t handle = StartHold(id);
    // Only the frame holds the object now.
    for (int round = 0; round < 3; ++round)
    {
        ScrubStack();
        CollectManagedGarbage();
        WaitForPendingFinalizers();
    }
    EXPECT_FALSE(WasFinalized(id, nullptr));
    EXPECT_EQ(FinishHold(handle), id);
    FreeManagedGCHandle(handle);
}

TEST(TrxCoroutine, AbandonedEnumeratorIsCollectedWithItsFrame)
{
    const int32_t id = NextFinalizableId();
    FreeManagedGCHandle(StartHold(id));
    // The object held by the frame is finalised only once the frame, and
    // so the enumerator that points at it, is unreachable.
    EXPECT_TRUE(CollectUntilFinalized(id));
}

TEST(TrxCoroutine, ExceptionInTheBodyReachesTheCallerOfMoveNext)
{
    Routines* routines = New<Routines>();
    // Started through its method, as a script starts it: a direct call may
    // be inlined into this test, which no trace names.
    Exception* exception = nullptr;
    Object* enumerator = InvokeManagedMethod(FindMethod(ClassOf<Routines>(), "FailAfterOne", 0), routines, nullptr, 0, &exception, false);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(enumerator, nullptr);
    ASSERT_TRUE(HostMoveNext(enumerator, &exception));
    EXPECT_EQ(HostCurrent(enumerator), routines);

    EXPECT_FALSE(HostMoveNext(enumerator, &exception));
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->GetClass()->FullName(), "System.InvalidOperationException");
    EXPECT_EQ(GetExceptionMessageUtf8(exception), "coroutine failure");
    // The trace is the body's, taken where it raised, and names the
    // coroutine method although the body runs in a function of its own.
    EXPECT_NE(exception->_nativeTrace, nullptr);
    const std::string trace = ToUtf8(exception->get_StackTrace());
    EXPECT_EQ(trace.rfind("NorvaEngine.Routines:FailAfterOne()\n", 0), 0u) << trace;

    exception = nullptr;
    EXPECT_FALSE(HostMoveNext(enumerator, &exception));
    EXPECT_EQ(exception, nullptr) << "the failed enumerator is finished";

    // A native exception becomes a managed one at the body's edge.
    Ref<IEnumerator> native = routines->FailNative();
    Exception* converted = CatchAsManaged([&native]() { native->MoveNext(); });
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(GetExceptionMessageUtf8(converted), "native coroutine failure");
}

TEST(TrxCoroutine, ResetAndReentryRaise)
{
    Routines* routines = New<Routines>();
    Ref<IEnumerator> counting = routines->Count(2);
    Exception* reset = CatchAsManaged([&counting]() { counting->Reset(); });
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->GetClass()->FullName(), "System.NotSupportedException");
    EXPECT_TRUE(counting->MoveNext()) << "a refused reset leaves the enumerator usable";

    Ref<IEnumerator> self;
    self = routines->Reenter(&self);
    Exception* reentry = CatchAsManaged([&self]() { self->MoveNext(); });
    ASSERT_NE(reentry, nullptr);
    EXPECT_EQ(reentry->GetClass()->FullName(), "System.InvalidOperationException");
    EXPECT_FALSE(self->MoveNext());
}
