#pragma once
// The component that plays a clip (or, without one, the first script filter
// of its game object) where its game object is. It owns one channel at a
// time and two kit groups of its own: a dry group the channel plays into and
// a wet group that carries the effect units of the game object. Each frame
// its 3D update turns the listener distance into attenuation, spatial blend,
// spread, pan, reverb send and doppler.
#include <cstdint>

#include "Runtime/audio/AudioList.h"
#include "Runtime/audio/AudioListener.h"
#include "Runtime/audio/sound/SoundChannel.h"
#include "Runtime/core/math/AnimationCurve.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class AudioClip;
struct AudioSpatializerData;

// A reference to a mixer group: no such object exists here, so it never
// resolves; it is kept so stored data keeps its field.
struct AudioMixerGroupReference
{
    InstanceID instanceID = kInstanceIDNone;
};

class AudioSource : public AudioBehaviour
{
    NORVA_DECLARE_OBJECT(AudioSource, AudioBehaviour)
    NORVA_DECLARE_TRANSFER(AudioSource)
public:
    enum RolloffMode : int32_t
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2,
    };

    AudioSource(MemoryLabel label, ObjectCreationMode mode);
    ~AudioSource() override;

    static void InitializeClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void Play(double time = 0.0);
    void Stop(bool stopOneShots);
    void Pause();
    void UnPause();
    void UpdatePauseState();
    bool IsPlaying();

    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    int GetPriority() const { return m_Priority; }
    void SetPriority(int priority);
    void SetDopplerLevel(float level);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetLoop(bool loop);
    void SetMute(bool mute);
    void SetSpatialize(bool spatialize);
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    void SetPan2D(float pan) { m_Pan2D = pan; }
    void SetPlayOnAwake(bool value) { m_PlayOnAwake = value; }
    void SetBypassEffects(bool value) { m_BypassEffects = value; }
    void SetBypassListenerEffects(bool value) { m_BypassListenerEffects = value; }
    AudioClip* GetAudioClip() const;
    void SetAudioClip(AudioClip* clip);
    void GetSpectrumData(float* samples, int numSamples, int channelOffset, int windowType);

    AnimationCurve& GetCustomCurve(int which);
    int GetRolloffMode() const { return m_RolloffMode; }

    void ApplyChannelParameters();
    void ForgetChannel(WeakPtrSharedData* channel);
    void UpdateSpatializerActivity(bool force);
    // Frees the groups, units and channel: the kit stops under it.
    void ReleaseKitObjects();
    // The manager starts the source from its start list.
    void OnScheduledStart();

    // 3D work (per frame, and from the manager's start).
    void Update3D();
    float CalculateDistanceAttenuation();
    static float RolloffCallback(audiokit::Channel* channel, float distance);

    SoundChannelInstance* GetChannelInstance() const { return m_Channel.GetInstance(); }
    audiokit::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
    audiokit::ChannelGroup* GetWetGroup() const { return m_wetGroup; }
    double GetScheduledTime() const { return m_ScheduledTime; }
    void SetScheduledTime(double time) { m_ScheduledTime = time; }
    bool IsScheduledStartSet() const { return m_ScheduledStartSet; }
    void SetScheduledStartSet(bool value) { m_ScheduledStartSet = value; }
    bool NeedsUpgrade() const { return m_NeedsUpgrade; }
    AudioListNode<AudioSource>& GetSourceNode() { return m_SourceNode; }
    AudioListNode<AudioSource>& GetScheduledNode() { return m_ScheduledNode; }

private:
    void SetupGroupsAndSpatializer();
    void WireGroups();
    void AttachEffectDSPs();
    void RemoveEffectDSPs();
    void RefreshCone();
    void ApplyDistanceCurves(SoundChannelInstance& channel, float distance);
    void ApplyReverbSend(SoundChannelInstance& channel, float distance);
    void ApplyDoppler(SoundChannelInstance& channel, const Vector3f& position, const Vector3f& velocity, float distance);
    float CurveValue(const AnimationCurve& curve, float distance) const;
    template<class TransferFunction>
    void TransferVersionOne(TransferFunction& transfer);

    AudioMixerGroupReference m_OutputAudioMixerGroup;
    PPtr<AudioClip> m_audioClip;
    bool m_PlayOnAwake;
    float m_Volume;
    float m_Pitch;
    bool m_Loop;
    bool m_Mute;
    bool m_Spatialize;
    bool m_SpatializePostEffects;
    int32_t m_Priority;
    float m_DopplerLevel;
    float m_MinDistance;
    float m_MaxDistance;
    float m_Pan2D;
    int32_t m_RolloffMode;
    bool m_BypassEffects;
    bool m_BypassListenerEffects;
    bool m_BypassReverbZones;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;
    AnimationCurve m_ReverbZoneMixCustomCurve;

    SoundChannel m_Channel;
    audiokit::ChannelGroup* m_dryGroup;
    audiokit::ChannelGroup* m_wetGroup;
    audiokit::DSP* m_PlayingDSP;
    audiokit::DSP* m_SpatializerDSP;
    AudioSpatializerData* m_SpatializerData;
    bool m_SourcePaused;
    uint64_t m_PauseDSPClock;
    bool m_ScheduledStartSet;
    double m_ScheduledTime;
    int32_t m_VelocityUpdateMode;
    Vector3f m_LastPosition;
    bool m_NeedsUpgrade;
    AudioListNode<AudioSource> m_SourceNode;
    AudioListNode<AudioSource> m_ScheduledNode;
};
