// Provisional until the thread primitives land.
#include "Runtime/core/threads/Thread.h"

namespace { pthread_t g_MainThread; bool g_MainThreadRecorded = false; }

void Thread::RecordMainThreadID() { g_MainThread = pthread_self(); g_MainThreadRecorded = true; }
Thread::ThreadID Thread::GetCurrentThreadID() { return pthread_self(); }
bool Thread::CurrentThreadIsMainThread() { return g_MainThreadRecorded && pthread_equal(g_MainThread, pthread_self()); }
