#pragma once
// The audio subsystem as an optional engine module: the core reaches it only
// through the IAudio global, which holds an AudioModule from module
// initialisation to module cleanup, and through the three player-loop slots
// the module fills.
#include "Runtime/core/object/IAudio.h"

class AudioClip;
class AudioStreamSource;

class AudioModule : public IAudio
{
public:
    void SetPaused(bool paused) override;
    void StopAllAudio() override;
    void PrepareLevelChange() override;
    AudioProcessingUnit* GetFilterUnit(AudioScriptFilter* filter) override;
    AudioScriptFilter* CreateScriptFilter(ManagedBehaviour& behaviour) override;
    void ReleaseScriptFilter(AudioScriptFilter* filter) override;
    AudioProcessingUnit* GetExistingFilterUnit(AudioScriptFilter* filter) override;
    void SetBypass(AudioProcessingUnit* unit, bool bypass) override;

    void SetPause(bool paused) override;
    void SetApplicationPause(bool paused) override;
    void FixedUpdate() override;
    void Update() override;
    void OnPlayerShutdown() override;
    void OnFrameRendered() override;
    void OnSceneLoading() override;
    bool IsFormatSupported(const char* path) override;
    void AwakeAudioManager(int mode) override;
    bool SelectOutputDevice(const uint32_t* guid) override;
    void SetPreferredOutputDevice(const uint32_t* guid) override;
    int GetOutputDeviceCount() override;
    bool IsAudioDisabled() override;

    // A clip fed by a download while it arrives; null (and the stream
    // destroyed) when the clip cannot be made.
    AudioClip* CreateAudioClipFromStream(AudioStreamSource* stream, const char* url, bool realtime, bool compressed, int audioType);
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
