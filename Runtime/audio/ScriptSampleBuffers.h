#pragma once
// The two managed float arrays through which kit callbacks hand samples to
// scripts (clip readers and script filters), reused whenever the asked
// length matches so that the usual block allocates nothing managed. Each is
// guarded by its own mutex, which the callback holds while it uses it.
#include <cstdint>

#include "Runtime/core/scripting/ScriptingTypes.h"
#include "Runtime/core/threads/Mutex.h"

class ScriptSampleBuffers
{
public:
    static constexpr int kReaderLength = 4096;

    ScriptSampleBuffers();
    ~ScriptSampleBuffers();
    ScriptSampleBuffers(const ScriptSampleBuffers&) = delete;
    ScriptSampleBuffers& operator=(const ScriptSampleBuffers&) = delete;

    // Both arrays again, sized by the kit's current block and channels.
    void Initialize();
    ScriptingArrayPtr GetReaderBuffer(int length);
    ScriptingArrayPtr GetFilterBuffer(int length);
    int GetReaderLength() const { return m_ReaderLength; }
    int GetFilterLength() const { return m_FilterLength; }

    Mutex& GetFilterMutex() { return m_FilterMutex; }
    Mutex& GetReaderMutex() { return m_ReaderMutex; }

private:
    static ScriptingArrayPtr GetBuffer(ScriptingArrayPtr shared, int sharedLength, int length);

    ScriptingArrayPtr m_ReaderArray = nullptr;
    int32_t m_ReaderHandle = -1;
    int m_ReaderLength = 0;
    ScriptingArrayPtr m_FilterArray = nullptr;
    int32_t m_FilterHandle = -1;
    int m_FilterLength = 0;
    Mutex m_FilterMutex;
    Mutex m_ReaderMutex;
};

// A managed float array of length elements; null without the runtime.
ScriptingArrayPtr NewManagedFloatArray(int length);
