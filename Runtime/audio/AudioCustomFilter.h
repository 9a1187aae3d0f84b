#pragma once
// A script's OnAudioFilterRead as a kit DSP unit: its read callback hands
// each block, on the kit's mixer thread, to the script method through the
// shared filter array and copies the result back. The behaviour's enabled
// state is the unit's bypass.
#include <atomic>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/core/scripting/ScriptingTypes.h"

class ManagedBehaviour;
class AudioSource;
class AudioListener;

// What the script behaviour holds; opaque outside the audio module, which
// deletes it through its virtual destructor.
class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(ManagedBehaviour& behaviour);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    void Init();
    audiokit::DSP* GetOrCreateDSP();
    audiokit::DSP* GetDSP() const { return m_DSP; }
    // Stops a source that plays through the unit and releases the unit.
    void Cleanup();
    ManagedBehaviour* GetBehaviour() const { return m_Behaviour; }
    bool IsInCallback() const { return m_InCallback; }

    static audiokit::Result ReadCallback(audiokit::DSPState* state, float* input, float* output, unsigned length, int inChannels, int outChannels);

    bool m_SavedBypassState = false;
    AudioSource* source = nullptr;
    AudioListener* listener = nullptr;

private:
    // Said once per filter; the blocks pass their input on meanwhile.
    void SayFailure(const char* what, ScriptingExceptionPtr exception);

    void* m_Domain = nullptr;
    audiokit::DSP* m_DSP = nullptr;
    ManagedBehaviour* m_Behaviour;
    bool m_InCallback = false;
    // A filter that fails fails on every block: it is said once, on the mixer thread.
    std::atomic<bool> m_FailureSaid{false};
};

// The unit of a script behaviour's filter: made (with the filter) when the
// script has OnAudioFilterRead and its game object is active; null otherwise.
audiokit::DSP* GetOrCreateScriptFilterDSP(ManagedBehaviour& behaviour);
