#pragma once
// The engine's own effect interface, which separately built plug-in
// libraries are written against: the record layouts below are that contract.
// The host wraps a definition into a kit DSP description whose callbacks
// forward to the definition's, and gives each instance a state record that
// carries the host's clock, rate and flags.
#include <cstddef>
#include <cstdint>

#include "Platform/AudioKit/AudioKit.h"

struct AudioEffectState;
struct AudioEffectDefinitionWrapper;

typedef int (*AudioEffectCallback)(AudioEffectState* state);
typedef int (*AudioEffectProcessCallback)(AudioEffectState* state, float* input, float* output, unsigned length, int inChannels, int outChannels);
typedef int (*AudioEffectPositionCallback)(AudioEffectState* state, unsigned position);
typedef int (*AudioEffectSetFloatCallback)(AudioEffectState* state, int index, float value);
typedef int (*AudioEffectGetFloatCallback)(AudioEffectState* state, int index, float* value, char* valueText);
typedef int (*AudioEffectGetBufferCallback)(AudioEffectState* state, const char* name, float* buffer, int count);

struct AudioEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float minimum;
    float maximum;
    float defaultValue;
    float displayScale;
    float displayExponent;
    uint32_t padding;
};

enum AudioEffectDefinitionFlags : uint64_t
{
    kAudioEffectSideChainTarget = 1u << 0,
    kAudioEffectIsSpatializer = 1u << 1,
};

struct AudioEffectDefinition
{
    uint32_t structSize;           // 136
    uint32_t parameterStructSize;  // 64
    uint32_t interfaceVersion;
    uint32_t effectVersion;
    uint32_t channels;
    uint32_t parameterCount;
    uint64_t flags;
    char name[32];
    AudioEffectCallback create;
    AudioEffectCallback release;
    AudioEffectCallback reset;
    AudioEffectProcessCallback process;
    AudioEffectPositionCallback setPosition;
    AudioEffectParameterDefinition* parameters;
    AudioEffectSetFloatCallback setFloatParameter;
    AudioEffectGetFloatCallback getFloatParameter;
    AudioEffectGetBufferCallback getFloatBuffer;
};

// Read by the source's 3D update: the spatializer's attenuation hook.
typedef int (*AudioDistanceAttenuationCallback)(AudioEffectState* state, float distance, float attenuation, float* result);

struct AudioSpatializerData
{
    float listenerMatrix[16];
    float sourceMatrix[16];
    float spatialBlend;
    float reverbZoneMix;
    float spread;
    float stereoPan;
    AudioDistanceAttenuationCallback distanceAttenuation;
};

enum AudioEffectStateFlags : uint32_t
{
    kAudioEffectStateIsPlaying = 1u << 0,
    kAudioEffectStateIsPaused = 1u << 1,
    kAudioEffectStateIsMuted = 1u << 2,
    kAudioEffectStateIsSideChainTarget = 1u << 3,
};

struct AudioHostState;

struct AudioEffectState
{
    uint32_t structSize;  // 80
    uint32_t sampleRate;
    uint64_t currentDSPTick;
    uint64_t previousDSPTick;
    float* sideChainBuffer;
    void* effectData;
    uint32_t flags;
    uint32_t padding;
    AudioHostState* hostState;
    AudioSpatializerData* spatializerData;
    uint32_t dspBufferSize;
    uint32_t hostAPIVersion;  // 0x10300
    uint8_t reserved[8];
    // Host side, after what an effect sees.
    AudioEffectDefinitionWrapper* wrapper;
    audiokit::DSP* unit;
};

static_assert(sizeof(AudioEffectParameterDefinition) == 64, "the parameter record is part of the plug-in interface");
static_assert(offsetof(AudioEffectParameterDefinition, minimum) == 40 && offsetof(AudioEffectParameterDefinition, displayExponent) == 56,
              "the parameter record is part of the plug-in interface");
static_assert(sizeof(AudioEffectDefinition) == 136, "the definition record is part of the plug-in interface");
static_assert(offsetof(AudioEffectDefinition, flags) == 24 && offsetof(AudioEffectDefinition, name) == 32 &&
                  offsetof(AudioEffectDefinition, create) == 64 && offsetof(AudioEffectDefinition, process) == 88 &&
                  offsetof(AudioEffectDefinition, parameters) == 104 && offsetof(AudioEffectDefinition, getFloatBuffer) == 128,
              "the definition record is part of the plug-in interface");
static_assert(offsetof(AudioEffectState, sampleRate) == 4 && offsetof(AudioEffectState, currentDSPTick) == 8 &&
                  offsetof(AudioEffectState, previousDSPTick) == 16 && offsetof(AudioEffectState, sideChainBuffer) == 24 &&
                  offsetof(AudioEffectState, effectData) == 32 && offsetof(AudioEffectState, flags) == 40 &&
                  offsetof(AudioEffectState, hostState) == 48 && offsetof(AudioEffectState, spatializerData) == 56 &&
                  offsetof(AudioEffectState, dspBufferSize) == 64 && offsetof(AudioEffectState, hostAPIVersion) == 68 &&
                  offsetof(AudioEffectState, wrapper) == 80,
              "the first 80 bytes of the state are part of the plug-in interface");
static_assert(sizeof(AudioSpatializerData) == 152, "the spatializer record is part of the plug-in interface");

constexpr uint32_t kAudioEffectHostVersion = 0x10300;

// The kit description built from a definition, shared by every instance of
// it and by the registry holder; freed with its last reference.
struct AudioEffectDefinitionWrapper
{
    audiokit::DSPDescription description;
    AudioEffectDefinition definition;
    AudioEffectParameterDefinition* parameters;
    audiokit::DSPParameterDesc* kitParameters;
    int referenceCount;

    static AudioEffectDefinitionWrapper* Build(const AudioEffectDefinition& definition);
    void Retain();
    void Release();
};

class AudioEffectDefinitionHolder
{
public:
    explicit AudioEffectDefinitionHolder(const AudioEffectDefinition& definition);
    ~AudioEffectDefinitionHolder() { Release(); }
    AudioEffectDefinitionHolder(const AudioEffectDefinitionHolder&) = delete;
    AudioEffectDefinitionHolder& operator=(const AudioEffectDefinitionHolder&) = delete;

    void Release();
    AudioEffectDefinitionWrapper* GetWrapper() const { return m_Wrapper; }
    const AudioEffectDefinition& GetDefinition() const { return m_Wrapper->definition; }

    bool seen = false;

private:
    AudioEffectDefinitionWrapper* m_Wrapper;
};

// A new instance of the holder's effect: its state (with effectData and, for
// a spatializer, its spatializer record) and its kit unit, or null.
audiokit::DSP* CreateAudioEffectInstance(AudioEffectDefinitionHolder& holder, audiokit::System& system, void* effectData,
                                         AudioSpatializerData** spatializerDataOut);

// The loaded native plug-in libraries' effect-definition entries. This
// player loads no plug-in libraries: the list is empty unless something
// registers an entry (tests do, in process).
typedef int (*AudioEffectDefinitionEntry)(AudioEffectDefinition*** definitions);
void RegisterAudioPluginLibrary(AudioEffectDefinitionEntry entry);
void UnregisterAudioPluginLibrary(AudioEffectDefinitionEntry entry);
int GetAudioPluginLibraryCount();
AudioEffectDefinitionEntry GetAudioPluginLibrary(int index);
