/*
 * Allocates, resizes and keeps alive the managed float arrays behind the script audio callbacks.
 * Initialize sizes the filter array from the kit's block length and channel counts and pins down
 * both arrays with GC handles. The getters hand out the kept array when the length fits and
 * otherwise a new one that is not kept.
 */
#include "Runtime/audio/ScriptSampleBuffers.h"

#include <algorithm>
#include <cstring>

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/Managed/ScriptingStartup.h"
#include "Runtime/audio/AudioManager.h"
#include "Platform/AudioKit/AudioKit.h"

// Returns null for a negative length, before scripting has started, or when the managed float
// class is not available, so callers must test the result.
ScriptingArrayPtr NewManagedFloatArray(int length)
{
    if (length < 0 || !IsScriptingInitialized())
        return nullptr;
    const ManagedManager* manager = GetManagedManager();
    ScriptingClassPtr single = manager != nullptr ? manager->GetCommonClasses().single : nullptr;
    return single != nullptr ? NewManagedArray(single, length) : nullptr;
}

ScriptSampleBuffers::ScriptSampleBuffers()
{
    Initialize();
}

ScriptSampleBuffers::~ScriptSampleBuffers()
{
    FreeManagedGCHandle(m_ReaderHandle);
    FreeManagedGCHandle(m_FilterHandle);
}

void ScriptSampleBuffers::Initialize()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Without a working kit the arrays, handles and lengths stay as they were.
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return;
    // Both mutexes are held, filter first, because a callback may be using either array while they
    // are replaced.
    Mutex::AutoLock filterLock(m_FilterMutex);
    Mutex::AutoLock readerLock(m_ReaderMutex);
    unsigned blockLength = 0;
    int outChannels = 0, maxInChannels = 0;
    manager->GetFMODSystem()->getDSPBufferSize(&blockLength, nullptr);
    manager->GetFMODSystem()->getSoftwareFormat(nullptr, nullptr, &outChannels, &maxInChannels, nullptr);
    // The old handles go first and are reset to -1, so a failed allocation below leaves no stale
    // handle for the destructor to free again.
    FreeManagedGCHandle(m_ReaderHandle);
    FreeManagedGCHandle(m_FilterHandle);
    m_ReaderHandle = m_FilterHandle = -1;
    m_ReaderArray = NewManagedFloatArray(kReaderLength);
    m_ReaderLength = m_ReaderArray != nullptr ? kReaderLength : 0;
    // One sample per frame and channel for the wider side: a block of 1024 with 2 outputs and 6
    // inputs gives 1024 * 6 = 6144 floats.
    const int filterLength = int(blockLength) * std::max(outChannels, maxInChannels);
    m_FilterArray = NewManagedFloatArray(filterLength);
    m_FilterLength = m_FilterArray != nullptr ? filterLength : 0;
    // The raw pointer alone does not keep a managed array alive; the handle does.
    if (m_ReaderArray != nullptr)
        m_ReaderHandle = NewManagedGCHandle(reinterpret_cast<trx::Object*>(m_ReaderArray));
    if (m_FilterArray != nullptr)
        m_FilterHandle = NewManagedGCHandle(reinterpret_cast<trx::Object*>(m_FilterArray));
}

ScriptingArrayPtr ScriptSampleBuffers::GetBuffer(ScriptingArrayPtr shared, int sharedLength, int length)
{
    if (shared != nullptr && sharedLength == length)
        return shared;
    ScriptingArrayPtr fresh = NewManagedFloatArray(length);
    if (fresh == nullptr || shared == nullptr)
        return fresh;
    // Only the common part is copied: asked for 1024 from a shared 4096, the first 1024 floats go
    // over; asked for 6000, only 4096 do.
    const int copied = std::min(length, sharedLength);
    if (copied > 0)
        std::memcpy(GetManagedArrayElementPtr(fresh, 0, sizeof(float)), GetManagedArrayElementPtr(shared, 0, sizeof(float)), sizeof(float) * size_t(copied));
    return fresh;
}

ScriptingArrayPtr ScriptSampleBuffers::GetReaderBuffer(int length)
{
    return GetBuffer(m_ReaderArray, m_ReaderLength, length);
}

ScriptingArrayPtr ScriptSampleBuffers::GetFilterBuffer(int length)
{
    return GetBuffer(m_FilterArray, m_FilterLength, length);
}
