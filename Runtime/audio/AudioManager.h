#pragma once
#include <vector>
// The audio subsystem's global game manager: it owns the kit's system, the
// master group with the "MasterDSP" effect and the four routing groups, the
// sound manager, the effect registry and the script sample buffers. It holds
// the project's audio settings, starts, restarts and stops the kit, keeps the
// lists of live sources and listeners, counts paused time on the DSP clock,
// follows output-device changes and tells scripts when the configuration
// changed.
#include <cstdint>
#include <string>

#include "Runtime/audio/AudioList.h"
#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

namespace audiokit
{
class System;
class ChannelGroup;
class DSP;
}
class AudioSource;
class AudioListener;
class AudioEffectDefinitionHolder;
class SoundManager;
class ScriptSampleBuffers;

struct AudioDeviceGuid
{
    uint32_t words[4] = {0, 0, 0, 0};
    bool IsZero() const { return (words[0] | words[1] | words[2] | words[3]) == 0; }
    bool operator==(const AudioDeviceGuid& other) const
    {
        return words[0] == other.words[0] && words[1] == other.words[1] && words[2] == other.words[2] && words[3] == other.words[3];
    }
};

class AudioManager : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(AudioManager, GlobalGameManager)
    NORVA_DECLARE_TRANSFER(AudioManager)
public:
    AudioManager(MemoryLabel label, ObjectCreationMode mode);
    ~AudioManager() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;

    audiokit::System* GetFMODSystem() const { return m_FMODSystem; }
    audiokit::ChannelGroup* GetChannelGroup_FMODMaster() const { return m_ChannelGroup_FMODMaster; }
    audiokit::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    audiokit::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    audiokit::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    audiokit::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    SoundManager* GetSoundManager() const;
    audiokit::DSP* GetMasterDSP() const { return m_MasterDSP; }

    bool IsAudioDisabled() const { return m_DisableAudio; }
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume) { m_Volume = volume; }
    float GetRolloffScale() const { return m_RolloffScale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    bool GetVirtualizeEffects() const { return m_VirtualizeEffectsActive; }
    const std::string& GetLastErrorString() const { return m_LastErrorString; }
    int32_t GetLastErrorCode() const { return m_LastErrorCode; }

    void Update();
    void FixedUpdate();
    void SetListenerPause(bool pause);
    void SetPlayerPause(bool pause);
    bool GetListenerPause() const { return m_ListenerPause; }
    bool IsChannelPaused(bool ignoresListenerPause) const;
    uint64_t GetRawDSPClock() const;
    uint64_t GetPausedTicks() const { return m_PausedTicks; }

    void AddSource(AudioSource& source);
    void ScheduleSource(AudioSource& source, double time);
    void UnlinkSource(AudioSource& source);
    void UnlinkScheduledSource(AudioSource& source);
    void AddListener(AudioListener& listener);
    void RemoveListener(AudioListener& listener);
    AudioListener* GetFirstListener() const;
    int GetSourceCount() const { return m_Sources.Size(); }
    int GetScheduledCount() const { return m_ScheduledSources.Size(); }

    int GetDriverCount();
    bool SelectOutputDevice(const AudioDeviceGuid* guid);
    void SetRequestedOutputDevice(const AudioDeviceGuid* guid);
    const AudioDeviceGuid& GetCurrentOutputDevice() const { return m_CurrentOutputDevice; }
    // Tests stand in for a device that went away.
    void SetCurrentOutputDeviceForTests(const AudioDeviceGuid& guid) { m_CurrentOutputDevice = guid; }

    bool HasSpatializerPlugin() const { return !m_SpatializerPlugin.empty(); }
    AudioEffectDefinitionHolder* GetSpatializerDefinition();
    AudioEffectDefinitionHolder** GetEffectDefinitions(int* count);
    int GetSpatializerDefinitions(dynamic_array<AudioEffectDefinitionHolder*>& out);

    ScriptSampleBuffers& EnsureScriptSampleBuffers();
    ScriptSampleBuffers* GetScriptSampleBuffers() const { return m_ScriptSampleBuffers; }
    void RestartAudioSystem();
    void RequestReset() { m_ResetRequested = true; }
    bool IsConfigurationChangePending() const { return m_ConfigurationChanged; }

    // The kit's system events (device list changes), answered on the main
    // thread from inside the kit's update.
    static int OnKitSystemEvent(audiokit::System* system, int type, void* data1, void* data2);
    static void RefreshScriptSampleBuffers();

    // Kit memory and file callbacks: through the engine's memory manager and
    // file system, from any of the kit's threads.
    static void* KitAlloc(unsigned size, unsigned type);
    static void* KitRealloc(void* pointer, unsigned size, unsigned type);
    static void KitFree(void* pointer, unsigned type);
    static int KitFileOpen(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
    static int KitFileClose(void* handle, void* userData);
    static int KitFileRead(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead, void* userData);
    static int KitFileSeek(void* handle, unsigned position, void* userData);
    // The memory label a kit memory type allocates under.
    static MemoryLabel KitMemoryLabel(unsigned type);

    // Tests change the stored settings the way data would.
    void SetSettingsForTests(int sampleRate, int dspBufferSize, int speakerMode, int virtualVoices, int realVoices);
    void SetVirtualizeEffects(bool value) { m_VirtualizeEffects = value; }
    void SetDisableAudio(bool value) { m_DisableAudio = value; }
    void SetSpatializerPlugin(const std::string& name) { m_SpatializerPlugin = name; }
    int GetSpeakerMode() const { return m_DefaultSpeakerMode; }
    int GetSampleRate() const { return m_SampleRate; }
    int GetRealVoiceCount() const { return m_RealVoiceCount; }
    int GetVirtualVoiceCount() const { return m_VirtualVoiceCount; }
    int GetDSPBufferSize() const { return m_DSPBufferSize; }
    void SetRolloffScale(float value) { m_RolloffScale = value; }
    void SetDopplerFactor(float value) { m_DopplerFactor = value; }
    int GetActiveSpeakerMode() const { return m_SpeakerModeActive; }
    void MarkConfigurationChanged(bool deviceChanged)
    {
        m_ConfigurationChanged = true;
        m_DeviceWasChanged = deviceChanged;
    }
    void NotifyConfigurationChanged();

private:
    bool StartAudioSystem();
    bool ConfigureOutput();
    // The frame-clocked writer's share of one frame: whole blocks, the rest
    // carried to the next frame.
    void MixFrameClockStep();
    void StopAudioSystem();
    void MoveReverbUnderMaster();
    bool CheckKitResult(int result, const char* prefix);
    void UpdatePauseClock();
    void StartScheduledSources();
    void ClampSettings();

    float m_Volume;
    float m_AppliedVolume;
    float m_RolloffScale;
    bool m_ListenerPause;
    bool m_PlayerPause;
    AudioList<AudioSource> m_Sources;
    AudioList<AudioListener> m_Listeners;
    AudioList<AudioSource> m_ScheduledSources;
    float m_DopplerFactor;
    audiokit::System* m_FMODSystem;
    audiokit::ChannelGroup* m_ChannelGroup_FMODMaster;
    audiokit::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume;
    audiokit::ChannelGroup* m_ChannelGroup_FX_UseVolume;
    audiokit::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume;
    audiokit::ChannelGroup* m_ChannelGroup_NoFX_UseVolume;
    int32_t m_DriverCaps;
    int32_t m_ControlPanelSpeakerMode;
    int32_t m_DefaultSpeakerMode;
    int32_t m_SampleRate;
    int32_t m_DSPBufferSize;
    int32_t m_VirtualVoiceCount;
    int32_t m_RealVoiceCount;
    std::string m_SpatializerPlugin;
    int32_t m_SpeakerModeActive;
    int32_t m_SampleRateActive;
    int32_t m_DSPBufferSizeActive;
    int32_t m_VirtualVoiceCountActive;
    int32_t m_RealVoiceCountActive;
    bool m_VirtualizeEffectsActive;
    std::string m_LastErrorString;
    int32_t m_LastErrorCode;
    uint64_t m_PausedTicks;
    uint64_t m_PauseStartTick;
    int32_t m_DefaultDSPBufferLength;
    SoundManager* m_SoundManager;
    bool m_DisableAudio;
    bool m_VirtualizeEffects;
    bool m_ConfigurationChanged;
    bool m_DeviceWasChanged;
    bool m_ResetRequested;
    bool m_FrameClocked = false;
    double m_FrameClockOwed = 0.0;
    std::vector<float> m_FrameClockDrain;
    int32_t m_ConfigurationCallbackDepth;
    audiokit::DSP* m_MasterDSP;
    dynamic_array<AudioEffectDefinitionHolder*> m_EffectDefinitions;
    AudioDeviceGuid m_RequestedOutputDevice;
    AudioDeviceGuid m_CurrentOutputDevice;
    ScriptSampleBuffers* m_ScriptSampleBuffers;
};

// The manager at its table index; null until the global managers load.
AudioManager* GetAudioManagerPtr();
// The sound manager of a running kit; null otherwise.
SoundManager* GetSoundManager();
// True when there is no manager or its audio is disabled.
bool IsAudioDisabled();

// The kit output the manager starts on. Outside tests the default
// (autodetect: SDL, or the WAV writer when NORVA_AUDIO_WAV names a file);
// tests choose a non-real-time output so they mix on their own thread.
void SetAudioKitOutputOverride(int outputType);
// A run whose frames each advance the clock by the same step (the player's
// --fixed-dt): with NORVA_AUDIO_WAV naming a file, the kit's WAV writer
// mixes exactly that step's audio each frame instead of on its own timer, so
// the file holds the audio of the frames that ran and two equal runs write
// equal files. 0 leaves the output as it is.
void SetAudioFrameClock(double secondsPerFrame);
