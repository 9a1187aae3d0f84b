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
#include "Runtime/core/threads/Thread.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Audio/AudioCustomFilter";
#define FILTER_KIT_CHECK(call) AUDIO_KIT_CHECK(kSourceFile, call)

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
    if (manager == nullptr || manager->IsAudioDisabled())
        return;
    if (m_DSP == nullptr && manager->GetFMODSystem() != nullptr)
    {
        audiokit::DSPDescription dspdesc;
        std::memset(&dspdesc, 0, sizeof(dspdesc));
        dspdesc.read = &ReadCallback;
        dspdesc.userdata = this;
        if (FILTER_KIT_CHECK(GetAudioManagerPtr()->GetFMODSystem()->createDSP(&dspdesc, &m_DSP)))
            m_DSP->setBypass(true);
        else
            m_DSP = nullptr;
    }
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
        AudioSource* user = source;
        source = nullptr;
        user->Stop(true);
    }
    FILTER_KIT_CHECK(m_DSP->release());
    m_DSP = nullptr;
}

audiokit::Result AudioCustomFilter::ReadCallback(audiokit::DSPState* state, float* input, float* output, unsigned length, int inChannels, int)
{
    void* data = nullptr;
    state->instance->getUserData(&data);
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(data);
    if (filter == nullptr || filter->m_Behaviour == nullptr || !filter->m_Behaviour->GetEnabled())
        return audiokit::OK;
    InCallbackScope inCallback(filter->m_InCallback);
    bool attached = false;
    if (!Thread::CurrentThreadIsMainThread())
    {
        attached = AttachCurrentThreadToManagedRuntime(static_cast<trx::Domain*>(filter->m_Domain)) != nullptr;
        if (!attached)
            return audiokit::OK;
    }
    AudioManager* manager = GetAudioManagerPtr();
    if (manager != nullptr)
    {
        ScriptSampleBuffers& buffers = manager->EnsureScriptSampleBuffers();
        Mutex::AutoLock lock(buffers.GetFilterMutex());
        const int count = int(length) * inChannels;
        ScriptingArrayPtr array = buffers.GetFilterBuffer(count);
        ScriptingObjectPtr target = filter->m_Behaviour->GetInstance();
        ScriptingMethodPtr method = filter->m_Behaviour->GetMethod(kSlotOnAudioFilterRead);
        if (array != nullptr && count > 0)
        {
            float* elements = static_cast<float*>(GetManagedArrayElementPtr(array, 0, sizeof(float)));
            std::memcpy(elements, input, sizeof(float) * size_t(count));
            if (target != nullptr && method != nullptr)
            {
                ManagedInvocation invocation(target, method);
                invocation.contextInstanceID = filter->m_Behaviour->GetInstanceID();
                invocation.AddArray(array);
                invocation.AddInt(inChannels);
                ScriptingExceptionPtr exception = nullptr;
                invocation.Invoke(&exception);
                if (exception == nullptr)
                    std::memcpy(output, elements, sizeof(float) * size_t(count));
            }
        }
    }
    if (attached)
        DetachCurrentThreadFromManagedRuntime();
    return audiokit::OK;
}

audiokit::DSP* GetOrCreateScriptFilterDSP(ManagedBehaviour& behaviour)
{
    return reinterpret_cast<audiokit::DSP*>(behaviour.GetOrCreateAudioFilter());
}
