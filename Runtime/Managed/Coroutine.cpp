#include "Runtime/Managed/Coroutine.h"

#include <cmath>
#include <cstring>

#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/player/loading/AsyncOperation.h"
#include "Runtime/player/loop/DelayedCallManager.h"
#include "Runtime/web/WWWWait.h"

namespace
{
constexpr int32_t kAfterUpdateNextFrame = DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame;

InstanceID BehaviourID(const Coroutine& coroutine)
{
    return coroutine.behaviour != nullptr ? coroutine.behaviour->GetInstanceID() : kInstanceIDNone;
}

bool DerivesFrom(ScriptingObjectPtr value, ScriptingClassPtr klass)
{
    return klass != nullptr && IsManagedInstanceOf(value, klass);
}
} // namespace

bool Coroutine::InvokeMoveNext(bool& raised)
{
    raised = false;
    ScriptingMethodPtr invokeMoveNext = GetCoreScriptingClasses().setupCoroutineInvokeMoveNext;
    if (invokeMoveNext == nullptr)
    {
        raised = true;
        return false;
    }
    uint8_t result = 0;
    intptr_t address = reinterpret_cast<intptr_t>(&result);
    void* arguments[2] = {enumerator, &address};
    ScriptingExceptionPtr exception = nullptr;
    InvokeManagedMethod(invokeMoveNext, nullptr, arguments, 2, &exception, false);
    if (exception != nullptr)
    {
        LogManagedException(exception, BehaviourID(*this));
        raised = true;
        return false;
    }
    return result != 0;
}

bool Coroutine::Run(Coroutine* c, bool* raisedOut)
{
    ++c->refCount;
    bool raised = false;
    const bool more = c->InvokeMoveNext(raised);
    const int32_t count = c->refCount;
    Release(c);
    if (count == 1)
        return false;
    if (raisedOut != nullptr)
        *raisedOut = raised;
    if (raised)
        return true;
    if (!more)
    {
        if (Coroutine* waiter = c->continueWhenFinished)
        {
            waiter->waitingFor = nullptr;
            c->continueWhenFinished = nullptr;
            if (waiter->behaviour != nullptr)
            {
                c->done = true;
                Run(waiter, nullptr);
            }
            Release(waiter);
        }
        return true;
    }
    if (c->behaviour != nullptr)
        c->ProcessCurrent();
    return true;
}

void Coroutine::ProcessCurrent()
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr value = InvokeManagedMethod(current, enumerator, nullptr, 0, &exception, false);
    if (exception != nullptr)
    {
        LogManagedException(exception, BehaviourID(*this));
        return;
    }
    if (value == nullptr)
    {
        Schedule(kAfterUpdateNextFrame, 0.0f);
        return;
    }
    ProcessYieldedValue(value);
}

void Coroutine::Schedule(int32_t mode, float delay)
{
    ++refCount;
    HandOn(mode, delay);
}

void Coroutine::HandOn(int32_t mode, float delay)
{
    DelayedCallManager* delayed = GetDelayedCallManager();
    if (delayed == nullptr)
    {
        ErrorString("Coroutines need the delayed-call manager; the coroutine ends.");
        Release(this);
        return;
    }
    delayed->CallDelayed(&Coroutine::Continue, BehaviourID(*this), this, &Coroutine::ReleaseCleanup, mode, delay);
}

void Coroutine::ProcessYieldedValue(ScriptingObjectPtr value)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (DerivesFrom(value, core.waitForSeconds))
    {
        float seconds = 0.0f;
        std::memcpy(&seconds, reinterpret_cast<const char*>(value) + trx::kHeaderSize, sizeof(seconds));
        if (std::isnan(seconds))
        {
            // The delayed-call manager refuses a NaN delay: the coroutine
            // never resumes, as an endless wait would.
            ErrorString("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.");
        }
        Schedule(kAfterUpdateNextFrame, seconds);
        return;
    }
    if (DerivesFrom(value, core.waitForFixedUpdate))
    {
        Schedule(DelayedCallManager::kRunFixedFrameRate, 0.0f);
        return;
    }
    if (DerivesFrom(value, core.waitForEndOfFrame))
    {
        Schedule(DelayedCallManager::kEndOfFrame, -1.0f);
        return;
    }
    const ManagedManager* manager = GetScriptingManager();
    ScriptingClassPtr iEnumerator = manager != nullptr ? manager->GetCommonClasses().iEnumerator : nullptr;
    if (DerivesFrom(value, iEnumerator))
    {
        ++refCount;
        Coroutine* nested = nullptr;
        const bool started = behaviour->CreateCoroutine(value, nullptr, &nested);
        if (!started)
        {
            Release(this);
            return;
        }
        if (nested == nullptr)
        {
            HandOn(kAfterUpdateNextFrame, 0.0f);
            return;
        }
        nested->continueWhenFinished = this;
        waitingFor = nested;
        return;
    }
    if (DerivesFrom(value, core.coroutine))
    {
        Coroutine* awaited = nullptr;
        std::memcpy(&awaited, reinterpret_cast<const char*>(value) + trx::kHeaderSize, sizeof(awaited));
        if (awaited == nullptr)
            return;
        if (awaited->done)
        {
            Continue(behaviour, this);
            return;
        }
        if (awaited->continueWhenFinished != nullptr)
        {
            LogString("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!", 0, __FILE__,
                      __LINE__, kLogModeLog, BehaviourID(*this), 0);
            return;
        }
        ++refCount;
        awaited->continueWhenFinished = this;
        waitingFor = awaited;
        return;
    }
    if (DerivesFrom(value, core.www))
    {
        // A disposed request has nothing to wait for: the coroutine ends.
        WWW* request = nullptr;
        std::memcpy(&request, reinterpret_cast<const char*>(value) + trx::kHeaderSize, sizeof(request));
        if (request == nullptr)
            return;
        ++refCount;
        WaitForWWW(request, &Coroutine::Continue, behaviour, this, &Coroutine::ReleaseCleanup);
        return;
    }
    if (WaitForOperation(value))
        return;
    Schedule(kAfterUpdateNextFrame, 0.0f);
}

bool Coroutine::WaitForOperation(ScriptingObjectPtr value)
{
    if (!DerivesFrom(value, GetCoreScriptingClasses().asyncOperation))
        return false;
    AsyncOperation* operation = nullptr;
    std::memcpy(&operation, reinterpret_cast<const char*>(value) + trx::kHeaderSize, sizeof(operation));
    if (operation == nullptr)
        return false;
    ++refCount;
    if (!operation->IsDone())
    {
        if (!operation->HasCompletionCallback())
        {
            operation->SetCompletionCallback(&Coroutine::ContinueAfterOperation, behaviour, this, &Coroutine::ReleaseCleanup);
            operation->Retain();
            if (asyncOperation != nullptr)
                asyncOperation->Release();
            asyncOperation = operation;
            return true;
        }
        ErrorString("This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can only be yielded once.");
    }
    HandOn(kAfterUpdateNextFrame, 0.0f);
    return true;
}

bool Coroutine::CancelOperationWait()
{
    if (asyncOperation == nullptr || !asyncOperation->HasCompletionCallbackFor(this))
        return false;
    // Dropped without its clean-up, whose reference the caller gives back.
    asyncOperation->SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);
    return true;
}

int Coroutine::Continue(Object* object, void* userData)
{
    auto* coroutine = static_cast<Coroutine*>(userData);
    if (object == nullptr || coroutine->behaviour == nullptr || static_cast<Object*>(coroutine->behaviour) != object)
    {
        ErrorString("Coroutine continue failure");
        return 1;
    }
    Run(coroutine, nullptr);
    return 1;
}

bool Coroutine::Release(Coroutine* c)
{
    if (--c->refCount > 0)
        return true;
    c->done = true;
    if (Coroutine* waiter = c->continueWhenFinished)
    {
        waiter->waitingFor = nullptr;
        c->continueWhenFinished = nullptr;
        Release(waiter);
    }
    if (Coroutine* awaited = c->waitingFor)
    {
        awaited->continueWhenFinished = nullptr;
        c->waitingFor = nullptr;
    }
    if (c->behaviour != nullptr)
        c->behaviour->UnlinkCoroutineRecord(c);
    if (AsyncOperation* operation = c->asyncOperation)
    {
        c->CancelOperationWait();
        c->asyncOperation = nullptr;
        operation->Release();
    }
    if (c->enumeratorHandle != kScriptingGCHandleNone)
    {
        FreeManagedGCHandle(c->enumeratorHandle);
        c->enumeratorHandle = kScriptingGCHandleNone;
    }
    if (c->referencedByManaged)
        return true;
    delete c;
    return false;
}

bool Coroutine::StartedFromMethod(void* coroutine, void* name)
{
    auto* c = static_cast<Coroutine*>(coroutine);
    return c->startMethod != nullptr && std::strcmp(GetManagedMethodName(c->startMethod), static_cast<const char*>(name)) == 0;
}

bool Coroutine::RunsEnumerator(void* coroutine, void* enumerator)
{
    auto* c = static_cast<Coroutine*>(coroutine);
    return enumerator != nullptr && c->enumerator != nullptr && c->enumerator == *static_cast<ScriptingObjectPtr*>(enumerator);
}

bool Coroutine::IsSame(void* coroutine, void* other)
{
    return coroutine == other;
}

void ReleaseCoroutineFromManaged(Coroutine* coroutine)
{
    if (coroutine == nullptr || !coroutine->referencedByManaged)
        return;
    if (coroutine->refCount != 0)
    {
        coroutine->referencedByManaged = false;
        return;
    }
    if (coroutine->IsInList())
        ErrorString("coroutine->IsInList()");
    delete coroutine;
}
