#pragma once
// The audio subsystem as an optional engine module: the core reaches it only
// through the IAudio global, which holds an AudioModule from module
// initialisation to module cleanup, and through the three player-loop slots
// the module fills.
#include "Runtime/core/object/IAudio.h"

class AudioModule : public IAudio
{
public:
    void SetPause(bool paused) override;
    void SetApplicationPause(bool paused) override;
    void FixedUpdate() override;
    void Update() override;
    void OnPlayerShutdown() override;
    void OnFrameRendered() override;
    void OnSceneLoading() override;
    void ReservedMediaHookA() override;
    void ReservedMediaHookB() override;
    AudioClip* CreateAudioClipFromStream(AudioStreamSource* stream, const char* url, bool realtime, bool compressed, int audioType) override;
    bool IsFormatSupported(const char* path) override;
    audiokit::DSP* GetOrCreateFilterDSP(AudioCustomFilter* filter) override;
    AudioCustomFilter* CreateAudioCustomFilter(ManagedBehaviour& behaviour) override;
    void DestroyAudioCustomFilter(AudioCustomFilter* filter) override;
    audiokit::DSP* GetFilterDSP(AudioCustomFilter* filter) override;
    void SetDSPBypass(audiokit::DSP* dsp, bool bypass) override;
    void AwakeAudioManager(int mode) override;
    bool SelectOutputDevice(const uint32_t* guid) override;
    void SetPreferredOutputDevice(const uint32_t* guid) override;
    int GetOutputDeviceCount() override;
    bool IsAudioDisabled() override;
};

constexpr int kAudioFixedUpdateSlot = 34;
constexpr int kAudioUpdateSlot = 66;
constexpr int kAudioFrameRenderedSlot = 77;

// Module creation and removal (the static module list calls these).
void AudioModuleInitialize();
void AudioModuleCleanup();
void AudioFixedUpdateSlot();
void AudioUpdateSlot();
void AudioFrameRenderedSlot();
