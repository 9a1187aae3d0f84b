/*
 * Adapts plug-in effect definitions to kit DSP units and keeps the list of registered library
 * entries. Build copies a definition into a wrapper whose kit description points at the bridge
 * functions; each bridge finds the instance's state in the unit's user data and forwards to the
 * matching definition callback. Wrappers are reference counted: the holder owns one reference and
 * each instance another, so a wrapper can outlive its holder. CreateAudioEffectInstance allocates
 * the state, and ReleaseBridge frees it when the kit releases the unit.
 */
#include "Runtime/audio/AudioEffectHost.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/audio/AudioCommon.h"
#include "Runtime/core/memory/MemoryManager.h"

namespace
{

std::vector<AudioEffectDefinitionEntry>& PluginLibraries()
{
    // Built on first use, so an entry can be registered even from another file's static
    // initialiser.
    static std::vector<AudioEffectDefinitionEntry> s_Libraries;
    return s_Libraries;
}

// Returns a copy that the caller owns, terminator included; null stays null. The wrapper's Release
// frees the copies made for the kit parameters.
char* CopyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(NORVA_MALLOC(kMemAudio, length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

void CopyName(char* destination, size_t capacity, const char* source)
{
    std::memset(destination, 0, capacity);
    size_t length = 0;
    // Stops one short of capacity, so the zero fill leaves a terminator. With a capacity of 16, a
    // 20-character name keeps its first 15 characters and byte 15 stays zero.
    while (length + 1 < capacity && source[length] != '\0')
        ++length;
    std::memcpy(destination, source, length);
}

// A definition callback's failure is the kit's "unsupported" towards the kit.
audiokit::Result FromEffectResult(int result)
{
    return result == 0 ? audiokit::OK : audiokit::ERR_UNSUPPORTED;
}

// Finds the instance behind a kit callback. Null user data gives ERR_INVALID_HANDLE, which is also
// what a callback gets once ReleaseBridge has cleared the pointer.
audiokit::Result StateOf(audiokit::DSPState* kitState, AudioEffectState** state)
{
    void* data = nullptr;
    const audiokit::Result result = kitState->instance->getUserData(&data);
    if (result != audiokit::OK)
        return result;
    *state = static_cast<AudioEffectState*>(data);
    return *state != nullptr ? audiokit::OK : audiokit::ERR_INVALID_HANDLE;
}

void CopyHostValues(AudioEffectState& state)
{
    const AudioHostState& host = GetAudioHostState();
    // Relaxed loads make each value whole by itself, but the four need not come from the same
    // moment.
    const uint32_t hostFlags = host.flags.load(std::memory_order_relaxed);
    // Only the playing and paused bits follow the host; the others, such as the side-chain bit,
    // keep their value. State flags 1001 with host flags 0010 become 1010 in binary.
    state.flags = (state.flags & ~uint32_t(kAudioEffectStateIsPlaying | kAudioEffectStateIsPaused)) |
                  (hostFlags & uint32_t(kAudioEffectStateIsPlaying | kAudioEffectStateIsPaused));
    state.sampleRate = host.sampleRate.load(std::memory_order_relaxed);
    state.currentDSPTick = host.dspTick.load(std::memory_order_relaxed);
    state.dspBufferSize = host.dspBufferLength.load(std::memory_order_relaxed);
}

AudioSpatializerData* NewSpatializerData()
{
    void* memory = NORVA_MALLOC(kMemAudio, sizeof(AudioSpatializerData));
    AudioSpatializerData* data = new (memory) AudioSpatializerData();
    std::memset(data, 0, sizeof(AudioSpatializerData));
    // Steps of 5 hit the diagonal of a 4 by 4 matrix, elements 0, 5, 10 and 15, so both matrices
    // start as identity.
    for (int i = 0; i < 4; ++i)
    {
        data->listenerMatrix[i * 5] = 1.0f;
        data->sourceMatrix[i * 5] = 1.0f;
    }
    return data;
}

audiokit::Result CreateBridge(audiokit::DSPState* kitState)
{
    AudioEffectState* state = nullptr;
    if (const audiokit::Result found = StateOf(kitState, &state); found != audiokit::OK)
        return found;
    // Host values and the spatializer record are filled in before the definition's create runs, so
    // the effect can read them there.
    CopyHostValues(*state);
    const AudioEffectDefinition& definition = state->wrapper->definition;
    if ((definition.flags & kAudioEffectIsSpatializer) != 0 && state->spatializerData == nullptr)
        state->spatializerData = NewSpatializerData();
    kitState->plugindata = state;
    // A definition may leave a callback out; the bridges count that as success.
    return definition.create != nullptr ? FromEffectResult(definition.create(state)) : audiokit::OK;
}

audiokit::Result ReleaseBridge(audiokit::DSPState* kitState)
{
    AudioEffectState* state = nullptr;
    if (const audiokit::Result found = StateOf(kitState, &state); found != audiokit::OK)
        return found;
    // Cleared first, so a later callback on this unit stops in StateOf instead of reaching the
    // freed state.
    kitState->instance->setUserData(nullptr);
    // Read out now because the state is freed before the function ends. The effect's own release
    // runs while the state and its spatializer record still exist, and its result is kept so that
    // everything is freed even when it reports an error.
    AudioEffectDefinitionWrapper* wrapper = state->wrapper;
    const int result = wrapper->definition.release != nullptr ? wrapper->definition.release(state) : 0;
    if (state->spatializerData != nullptr)
        NORVA_FREE(kMemAudio, state->spatializerData);
    // Gives back the reference taken in CreateAudioEffectInstance. This may free the wrapper, so
    // the definition must not be used after it.
    wrapper->Release();
    NORVA_FREE(kMemAudio, state);
    return FromEffectResult(result);
}

audiokit::Result ResetBridge(audiokit::DSPState* kitState)
{
    AudioEffectState* state = nullptr;
    if (const audiokit::Result found = StateOf(kitState, &state); found != audiokit::OK)
        return found;
    // Unlike create and read, the reset, position and parameter bridges do not refresh the host
    // values; the effect sees those of its last create or read.
    const AudioEffectDefinition& definition = state->wrapper->definition;
    return definition.reset != nullptr ? FromEffectResult(definition.reset(state)) : audiokit::OK;
}

audiokit::Result ReadBridge(audiokit::DSPState* kitState, float* input, float* output, unsigned length, int inChannels, int outChannels)
{
    AudioEffectState* state = nullptr;
    if (const audiokit::Result found = StateOf(kitState, &state); found != audiokit::OK)
        return found;
    CopyHostValues(*state);
    const AudioEffectDefinition& definition = state->wrapper->definition;
    int result = 0;
    if (definition.process != nullptr)
        result = definition.process(state, input, output, length, inChannels, outChannels);
    // Moved on only after process, so the effect can compare the two ticks. If one block ran at
    // tick 4096 and the next runs at 5120, process sees 4096 as previous and 5120 as current.
    state->previousDSPTick = state->currentDSPTick;
    return FromEffectResult(result);
}

audiokit::Result SetPositionBridge(audiokit::DSPState* kitState, unsigned position)
{
    AudioEffectState* state = nullptr;
    if (const audiokit::Result found = StateOf(kitState, &state); found != audiokit::OK)
        return found;
    const AudioEffectDefinition& definition = state->wrapper->definition;
    return definition.setPosition != nullptr ? FromEffectResult(definition.setPosition(state, position)) : audiokit::OK;
}

audiokit::Result SetParameterBridge(audiokit::DSPState* kitState, int index, float value)
{
    AudioEffectState* state = nullptr;
    if (const audiokit::Result found = StateOf(kitState, &state); found != audiokit::OK)
        return found;
    const AudioEffectDefinition& definition = state->wrapper->definition;
    return definition.setFloatParameter != nullptr ? FromEffectResult(definition.setFloatParameter(state, index, value)) : audiokit::OK;
}

audiokit::Result GetParameterBridge(audiokit::DSPState* kitState, int index, float* value, char* valueText)
{
    AudioEffectState* state = nullptr;
    if (const audiokit::Result found = StateOf(kitState, &state); found != audiokit::OK)
        return found;
    const AudioEffectDefinition& definition = state->wrapper->definition;
    return definition.getFloatParameter != nullptr ? FromEffectResult(definition.getFloatParameter(state, index, value, valueText))
                                                   : audiokit::OK;
}
}

// Makes a wrapper with one reference, which belongs to the caller. The memory comes from the
// engine's allocator, hence the placement new here and the explicit destructor call in Release.
AudioEffectDefinitionWrapper* AudioEffectDefinitionWrapper::Build(const AudioEffectDefinition& definition)
{
    void* memory = NORVA_MALLOC(kMemAudio, sizeof(AudioEffectDefinitionWrapper));
    AudioEffectDefinitionWrapper* wrapper = new (memory) AudioEffectDefinitionWrapper();
    std::memset(&wrapper->description, 0, sizeof(wrapper->description));
    wrapper->definition = definition;
    CopyName(wrapper->description.name, sizeof(wrapper->description.name), definition.name);
    // The struct assignment already copied the name; copying it again guarantees a terminator and
    // zeroes the bytes behind it.
    CopyName(wrapper->definition.name, sizeof(wrapper->definition.name), definition.name);
    wrapper->description.create = &CreateBridge;
    wrapper->description.release = &ReleaseBridge;
    wrapper->description.reset = &ResetBridge;
    wrapper->description.read = &ReadBridge;
    wrapper->description.setposition = &SetPositionBridge;
    wrapper->description.setparameter = &SetParameterBridge;
    wrapper->description.getparameter = &GetParameterBridge;
    // A null table counts as no parameters, whatever parameterCount says.
    const uint32_t count = definition.parameters != nullptr ? definition.parameterCount : 0;
    wrapper->description.numparameters = static_cast<int>(count);
    wrapper->parameters = nullptr;
    wrapper->kitParameters = nullptr;
    if (count != 0)
    {
        wrapper->parameters = static_cast<AudioEffectParameterDefinition*>(NORVA_MALLOC(kMemAudio, sizeof(AudioEffectParameterDefinition) * count));
        wrapper->kitParameters = static_cast<audiokit::DSPParameterDesc*>(NORVA_MALLOC(kMemAudio, sizeof(audiokit::DSPParameterDesc) * count));
        for (uint32_t i = 0; i < count; ++i)
        {
            const AudioEffectParameterDefinition& parameter = definition.parameters[i];
            // A plain struct copy: its description still points at the text of the caller's
            // definition. Just the kit entry gets a text copy of its own.
            wrapper->parameters[i] = parameter;
            audiokit::DSPParameterDesc& kit = wrapper->kitParameters[i];
            std::memset(&kit, 0, sizeof(kit));
            kit.min = parameter.minimum;
            kit.max = parameter.maximum;
            kit.defaultval = parameter.defaultValue;
            CopyName(kit.name, sizeof(kit.name), parameter.name);
            CopyName(kit.label, sizeof(kit.label), parameter.unit);
            kit.description = CopyText(parameter.description);
        }
    }
    // Points the copied definition at the wrapper's table, so the caller's parameter array is no
    // longer needed.
    wrapper->definition.parameters = wrapper->parameters;
    wrapper->description.paramdesc = wrapper->kitParameters;
    wrapper->referenceCount = 1;
    return wrapper;
}

void AudioEffectDefinitionWrapper::Retain()
{
    ++referenceCount;
}

void AudioEffectDefinitionWrapper::Release()
{
    // The count is a plain int, so Retain and Release calls on one wrapper must not overlap
    // between threads.
    if (--referenceCount > 0)
        return;
    // The texts go before the array that holds their pointers.
    for (int i = 0; i < description.numparameters; ++i)
        if (kitParameters[i].description != nullptr)
            NORVA_FREE(kMemAudio, const_cast<char*>(kitParameters[i].description));
    if (parameters != nullptr)
        NORVA_FREE(kMemAudio, parameters);
    if (kitParameters != nullptr)
        NORVA_FREE(kMemAudio, kitParameters);
    this->~AudioEffectDefinitionWrapper();
    NORVA_FREE(kMemAudio, this);
}

AudioEffectDefinitionHolder::AudioEffectDefinitionHolder(const AudioEffectDefinition& definition)
    : m_Wrapper(AudioEffectDefinitionWrapper::Build(definition))
{
}

// Gives up the holder's reference; instances still alive keep the wrapper. The pointer is nulled,
// so the destructor's second call does nothing and CreateAudioEffectInstance returns null from
// then on. GetDefinition must not be called after this.
void AudioEffectDefinitionHolder::Release()
{
    if (m_Wrapper == nullptr)
        return;
    m_Wrapper->Release();
    m_Wrapper = nullptr;
}

audiokit::DSP* CreateAudioEffectInstance(AudioEffectDefinitionHolder& holder, audiokit::System& system, void* effectData,
                                         AudioSpatializerData** spatializerDataOut)
{
    AudioEffectDefinitionWrapper* wrapper = holder.GetWrapper();
    if (wrapper == nullptr)
        return nullptr;
    void* memory = NORVA_MALLOC(kMemAudio, sizeof(AudioEffectState));
    std::memset(memory, 0, sizeof(AudioEffectState));
    AudioEffectState* state = static_cast<AudioEffectState*>(memory);
    // The size an effect sees, not sizeof: the host's own fields start at offset 80, with wrapper.
    state->structSize = 80;
    state->effectData = effectData;
    state->hostState = &GetAudioHostState();
    state->hostAPIVersion = kAudioEffectHostVersion;
    if ((wrapper->definition.flags & kAudioEffectSideChainTarget) != 0)
        state->flags |= kAudioEffectStateIsSideChainTarget;
    state->wrapper = wrapper;
    // This reference belongs to the state. ReleaseBridge drops it, or the failure path below when
    // no unit was made.
    wrapper->Retain();
    // The description carries the new state as the unit's user data for the
    // creation call; the next instance sets its own.
    wrapper->description.userdata = state;
    audiokit::DSP* unit = nullptr;
    if (system.createDSP(&wrapper->description, &unit) != audiokit::OK || unit == nullptr)
    {
        wrapper->description.userdata = nullptr;
        if (state->spatializerData != nullptr)
            NORVA_FREE(kMemAudio, state->spatializerData);
        wrapper->Release();
        NORVA_FREE(kMemAudio, state);
        return nullptr;
    }
    // The description is shared by all instances of the effect, so it must not keep pointing at
    // this one's state.
    wrapper->description.userdata = nullptr;
    state->unit = unit;
    // Written only when there is a spatializer record, so callers should set their pointer to null
    // beforehand.
    if (spatializerDataOut != nullptr && state->spatializerData != nullptr)
        *spatializerDataOut = state->spatializerData;
    return unit;
}

void RegisterAudioPluginLibrary(AudioEffectDefinitionEntry entry)
{
    std::vector<AudioEffectDefinitionEntry>& libraries = PluginLibraries();
    // Null and already registered entries are ignored, so one Unregister is enough however often
    // an entry was registered.
    if (entry != nullptr && std::find(libraries.begin(), libraries.end(), entry) == libraries.end())
        libraries.push_back(entry);
}

void UnregisterAudioPluginLibrary(AudioEffectDefinitionEntry entry)
{
    std::vector<AudioEffectDefinitionEntry>& libraries = PluginLibraries();
    // An unknown entry changes nothing. Removing one shifts the later entries down, so indices
    // obtained earlier may then name another library.
    libraries.erase(std::remove(libraries.begin(), libraries.end(), entry), libraries.end());
}

int GetAudioPluginLibraryCount()
{
    return static_cast<int>(PluginLibraries().size());
}

AudioEffectDefinitionEntry GetAudioPluginLibrary(int index)
{
    // An index outside the list gives null rather than an out-of-bounds read.
    return index >= 0 && index < GetAudioPluginLibraryCount() ? PluginLibraries()[size_t(index)] : nullptr;
}
