#pragma once
#include <pthread.h>

// Engine threads. Every engine thread starts through Thread::Run, gets its own
// temporary allocator and a name.
class Thread
{
public:
    typedef pthread_t ThreadID;

    static void RecordMainThreadID();
    static ThreadID GetCurrentThreadID();
    static bool CurrentThreadIsMainThread();
};
