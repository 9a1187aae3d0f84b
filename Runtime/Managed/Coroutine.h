#pragma once
// One running coroutine of a script component: the managed enumerator it
// steps and when its next step runs. Owned by reference count: the creator
// during the first step, each step while it runs, each scheduled
// continuation until its clean-up, a waiting coroutine while it waits.
#include <cstdint>

#include "Runtime/core/scripting/ScriptingTypes.h"

class AsyncOperation;
class ManagedBehaviour;
class Object;

struct Coroutine
{
    Coroutine* previous = nullptr;
    Coroutine* next = nullptr;
    ScriptingObjectPtr enumerator = nullptr;
    ScriptingGCHandle enumeratorHandle = kScriptingGCHandleNone;
    ScriptingMethodPtr startMethod = nullptr;
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    ManagedBehaviour* behaviour = nullptr;
    int32_t refCount = 0;
    bool referencedByManaged = false;
    bool done = false;
    Coroutine* continueWhenFinished = nullptr;
    Coroutine* waitingFor = nullptr;
    // The yielded operation whose completion resumes this coroutine; one
    // reference held.
    AsyncOperation* asyncOperation = nullptr;

    bool IsInList() const { return previous != nullptr || next != nullptr; }

    // One step; false only when the record was destroyed during it.
    static bool Run(Coroutine* coroutine, bool* raised);
    // Drops one reference; false once the record is gone.
    static bool Release(Coroutine* coroutine);
    static void ReleaseCleanup(void* coroutine) { Release(static_cast<Coroutine*>(coroutine)); }
    // The continuation of the delayed-call manager.
    static int Continue(Object* object, void* coroutine);
    // Stops waiting for the yielded operation: its completion no longer
    // resumes the coroutine. True when it was waiting.
    bool CancelOperationWait();

    // Predicates of the stop operations.
    static bool StartedFromMethod(void* coroutine, void* name);
    static bool RunsEnumerator(void* coroutine, void* enumerator);
    static bool IsSame(void* coroutine, void* other);

private:
    bool InvokeMoveNext(bool& raised);
    void ProcessCurrent();
    void ProcessYieldedValue(ScriptingObjectPtr value);
    // Adds a reference and schedules the next step.
    void Schedule(int32_t mode, float delay);
    void HandOn(int32_t mode, float delay);
    // True when the value was an operation and the next step is arranged.
    bool WaitForOperation(ScriptingObjectPtr value);
    static void ContinueAfterOperation(Object* object, void* coroutine) { Continue(object, coroutine); }
};

// The native body of the managed Coroutine object's finaliser.
void ReleaseCoroutineFromManaged(Coroutine* coroutine);
