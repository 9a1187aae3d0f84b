/*
 * Runs a script's audio callback inside the kit's DSP chain and keeps sound flowing when the
 * script cannot run. The unit is created bypassed, with the filter object as its user data, and
 * the static read callback uses that pointer to find the filter again. Each block first copies
 * input to output, then overwrites it with the script's result only if the call succeeds. Cleanup
 * detaches and stops a playing source before it releases the unit, and GetOrCreateDSP can build a
 * new one afterwards.
 */
#include "Runtime/audio/AudioCustomFilter.h"

#include <cstring>

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ManagedScriptCache.h"
#include "Runtime/audio/AudioCommon.h"
#include "Runtime/audio/AudioManager.h"
#include "Runtime/audio/AudioSource.h"
#include "Runtime/audio/ScriptSampleBuffers.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/Format.h"

namespace
{
constexpr const char* kAudioCustomFilterSourceFile = "Runtime/audio/AudioCustomFilter.cpp";
#define FILTER_KIT_CHECK(call) AUDIO_KIT_CHECK(kAudioCustomFilterSourceFile, call)

// Holds the flag up for the lifetime of the scope, so the early return on a failed attach lowers
// it as well. It keeps a reference, so the filter has to outlive the scope.
struct InCallbackScope
{
    explicit InCallbackScope(bool& flag) : m_Flag(flag) { m_Flag = true; }
    ~InCallbackScope() { m_Flag = false; }
    bool& m_Flag;
};
}

AudioCustomFilter::AudioCustomFilter(ManagedBehaviour& behaviour) : m_Behaviour(&behaviour)
{
    Init();
}

AudioCustomFilter::~AudioCustomFilter()
{
    Cleanup();
}

void AudioCustomFilter::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Without usable audio, m_DSP stays null, so the next GetOrCreateDSP tries again.
    if (manager == nullptr || manager->IsAudioDisabled())
        return;
    if (m_DSP == nullptr && manager->GetFMODSystem() != nullptr)
    {
        audiokit::DSPDescription dspdesc;
        // Callbacks that are not set below must read as null.
        std::memset(&dspdesc, 0, sizeof(dspdesc));
        dspdesc.read = &ReadCallback;
        dspdesc.userdata = this;
        if (FILTER_KIT_CHECK(GetAudioManagerPtr()->GetFMODSystem()->createDSP(&dspdesc, &m_DSP)))
            m_DSP->setBypass(true);
        else
            m_DSP = nullptr;
    }
    // Kept for ReadCallback, which needs a domain to attach the mixer thread to.
    m_Domain = GetManagedDomain();
}

audiokit::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

void AudioCustomFilter::Cleanup()
{
    if (m_DSP == nullptr)
        return;
    if (source != nullptr)
    {
        // The member is cleared before Stop, so code that Stop reaches no longer finds this source
        // on the filter; the local copy keeps the pointer for the call.
        AudioSource* user = source;
        source = nullptr;
        user->Stop(true);
    }
    FILTER_KIT_CHECK(m_DSP->release());
    m_DSP = nullptr;
}

audiokit::Result AudioCustomFilter::ReadCallback(audiokit::DSPState* state, float* input, float* output, unsigned length, int inChannels, int)
{
    // Whatever the script does not replace is the input passed on: the
    // output buffer still holds the previous block, which repeated would buzz.
    const int count = int(length) * inChannels;
    // length counts frames: 1024 frames of 2 channels give 2048 floats.
    if (count > 0)
        std::memcpy(output, input, sizeof(float) * size_t(count));
    void* data = nullptr;
    state->instance->getUserData(&data);
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(data);
    if (filter == nullptr || filter->m_Behaviour == nullptr || !filter->m_Behaviour->GetEnabled())
        return audiokit::OK;
    InCallbackScope inCallback(filter->m_InCallback);
    bool attached = false;
    // Only a thread attached here is detached at the end; the main thread is left as it was.
    if (!Thread::CurrentThreadIsMainThread())
    {
        attached = AttachCurrentThreadToManagedRuntime(static_cast<trx::Domain*>(filter->m_Domain)) != nullptr;
        if (!attached)
        {
            filter->SayFailure("its script cannot run on the mixer thread", nullptr);
            return audiokit::OK;
        }
    }
    AudioManager* manager = GetAudioManagerPtr();
    if (manager != nullptr)
    {
        ScriptSampleBuffers& buffers = manager->EnsureScriptSampleBuffers();
        // The array is shared between filters, so the lock has to cover the copy in, the script
        // call and the copy out.
        Mutex::AutoLock lock(buffers.GetFilterMutex());
        ScriptingArrayPtr array = buffers.GetFilterBuffer(count);
        ScriptingObjectPtr target = filter->m_Behaviour->GetInstance();
        ScriptingMethodPtr method = filter->m_Behaviour->GetMethod(kSlotOnAudioFilterRead);
        if (array == nullptr && count > 0)
            filter->SayFailure("no sample buffer of that size could be made", nullptr);
        else if (count > 0 && target != nullptr && method != nullptr)
        {
            float* elements = static_cast<float*>(GetManagedArrayElementPtr(array, 0, sizeof(float)));
            std::memcpy(elements, input, sizeof(float) * size_t(count));
            ManagedInvocation invocation(target, method);
            invocation.contextInstanceID = filter->m_Behaviour->GetInstanceID();
            // The exception comes back through Invoke's argument instead, so that SayFailure can
            // log it once rather than on every block.
            invocation.logException = false;
            invocation.AddArray(array);
            invocation.AddInt(inChannels);
            ScriptingExceptionPtr exception = nullptr;
            invocation.Invoke(&exception);
            // The script edits the array in place. After an exception it may be half written, so
            // it is dropped and output keeps the input copied at the top.
            if (exception == nullptr)
                std::memcpy(output, elements, sizeof(float) * size_t(count));
            else
                filter->SayFailure("its script raised an exception", exception);
        }
    }
    if (attached)
        DetachCurrentThreadFromManagedRuntime();
    return audiokit::OK;
}

void AudioCustomFilter::SayFailure(const char* what, ScriptingExceptionPtr exception)
{
    // exchange returns the old value, so just the first caller gets past this line, even if a
    // later failure has another cause.
    if (m_FailureSaid.exchange(true))
        return;
    const InstanceID id = m_Behaviour != nullptr ? m_Behaviour->GetInstanceID() : InstanceID(0);
    if (exception != nullptr)
        LogManagedException(exception, id);
    WarningStringObject(Format("The audio filter's \"OnAudioFilterRead\" failed: %s. Its blocks pass their input on unchanged; this is said once.", what), id);
}

audiokit::DSP* GetOrCreateScriptFilterDSP(ManagedBehaviour& behaviour)
{
    // The cast converts nothing: the behaviour has to hand back the kit unit here, not the filter
    // object. ApplyFilters in the listener gets from the unit to the filter through the user data.
    return reinterpret_cast<audiokit::DSP*>(behaviour.GetOrCreateAudioFilter());
}
