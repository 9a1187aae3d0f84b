/*
 * Turns a component's stored settings into a running voice in the sound kit and keeps that voice
 * in step with its transform, the listener and pauses. Play builds the source's dry and wet
 * channel groups, gets a channel from the clip or, without one, from the game object's first
 * script filter, applies the parameters and hands the start to the manager. Update3D then measures
 * distance and motion and passes them through the curves to pan, reverb send, doppler and volume.
 * The channel can end at any time, so methods look its instance up again and the members keep the
 * settings. Stop drops the channel but leaves the groups, which ReleaseKitObjects frees.
 */
#include "Runtime/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/audio/AudioClip.h"
#include "Runtime/audio/AudioCommon.h"
#include "Runtime/audio/AudioCustomFilter.h"
#include "Runtime/audio/AudioEffectHost.h"
#include "Runtime/audio/AudioManager.h"
#include "Runtime/audio/sound/SoundManager.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"
#include "Runtime/serialize/transfer/SerializeTraits.h"

// Stores a mixer group as a plain object reference that carries its instance ID and nothing else.
// The specialisation has to be declared before the transfer templates use it, which is why it
// stands ahead of the implementation header.
template<>
struct SerializeTraits<AudioMixerGroupReference>
{
    typedef Object object_type;
    static constexpr TransferShape kShape = TransferShape::kReference;
    static const char* GetTypeString() { return "PPtr<AudioMixerGroup>"; }
    static InstanceID GetInstanceID(const AudioMixerGroupReference& p) { return p.instanceID; }
    static void SetInstanceIDForRead(AudioMixerGroupReference& p, InstanceID id, bool) { p.instanceID = id; }
    static void SetInstanceIDForRemap(AudioMixerGroupReference& p, InstanceID id) { p.instanceID = id; }
};

#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(AudioSource)
NORVA_IMPLEMENT_OBJECT_FACTORY(AudioSource)

namespace
{
constexpr const char* kAudioSourceSourceFile = "Runtime/audio/AudioSource.cpp";
#define SOURCE_KIT_CHECK(call) AUDIO_KIT_CHECK(kAudioSourceSourceFile, call)
// Calls on the source's channel, which the mixer may have finished already.
#define SOURCE_CHANNEL_CHECK(call) AUDIO_KIT_CHANNEL_CHECK(kAudioSourceSourceFile, call)

// Runs when a component joins the game object. Reapplying the parameters rewires the groups, and
// that puts a newly added script filter into the source's chain.
void HandleComponentAdded(AudioSource& source, MessageData&)
{
    source.ApplyChannelParameters();
}

// Replaces the whole key set. An empty list leaves a curve without keys, which CheckConsistency
// takes as a request for the default.
void ResetCurve(AnimationCurve& curve, std::initializer_list<Keyframe> keys)
{
    curve.RemoveKeys(0, curve.GetKeyCount());
    for (const Keyframe& key : keys)
        curve.AddKey(key);
}

// A curve with one key acts as a constant, so the key itself can be clamped. Curves with more keys
// are left alone here and limited where their value is used.
void ClampSingleKey(AnimationCurve& curve, float low, float high)
{
    if (curve.GetKeyCount() != 1)
        return;
    Keyframe& key = curve.GetKeys()[0];
    key.value = std::clamp(key.value, low, high);
    // The key was changed in place, so the curve has to be told that its cached evaluation is
    // stale.
    curve.InvalidateCache();
}

audiokit::System* KitSystem()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}

Transform* TransformOf(const Norva::Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? go->GetTransform() : nullptr;
}

// The script filter units of the game object, in component order; create
// makes the filters that do not exist yet.
template<class Visit>
void VisitFilterDSPs(GameObject* go, bool create, Visit visit)
{
    if (go == nullptr)
        return;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        ManagedBehaviour* behaviour = dynamic_cast<ManagedBehaviour*>(&go->GetComponentAtIndex(i));
        if (behaviour == nullptr)
            continue;
        audiokit::DSP* dsp = nullptr;
        // With create false, a behaviour whose filter has no unit yet is passed over, so Stop does
        // not build units just to detach them.
        if (create)
            dsp = GetOrCreateScriptFilterDSP(*behaviour);
        else if (AudioCustomFilter* filter = behaviour->GetAudioFilter())
            dsp = filter->GetDSP();
        if (dsp != nullptr)
            visit(dsp);
    }
}

// Gets from a unit back to its filter through the unit's user data. The cast is unchecked, so it
// suits units whose user data is an AudioCustomFilter or null.
AudioCustomFilter* FilterOf(audiokit::DSP* dsp)
{
    void* data = nullptr;
    if (dsp == nullptr || dsp->getUserData(&data) != audiokit::OK)
        return nullptr;
    return static_cast<AudioCustomFilter*>(data);
}
}

// A new source counts as paused until Play or UnPause clears the flag, and a pause clock of 0
// means that no pause is being timed. The curves get the same defaults that CheckConsistency gives
// to empty ones: rolloff falls from 1 to 0, blend and spread are 0, reverb mix is 1.
AudioSource::AudioSource(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_PlayOnAwake(true)
    , m_Volume(1.0f)
    , m_Pitch(1.0f)
    , m_Loop(false)
    , m_Mute(false)
    , m_Spatialize(false)
    , m_SpatializePostEffects(false)
    , m_Priority(128)
    , m_DopplerLevel(1.0f)
    , m_MinDistance(1.0f)
    , m_MaxDistance(500.0f)
    , m_Pan2D(0.0f)
    , m_RolloffMode(kRolloffLogarithmic)
    , m_BypassEffects(false)
    , m_BypassListenerEffects(false)
    , m_BypassReverbZones(false)
    , m_dryGroup(nullptr)
    , m_wetGroup(nullptr)
    , m_PlayingDSP(nullptr)
    , m_SpatializerDSP(nullptr)
    , m_SpatializerData(nullptr)
    , m_SourcePaused(true)
    , m_PauseDSPClock(0)
    , m_ScheduledStartSet(false)
    , m_ScheduledTime(0.0)
    , m_VelocityUpdateMode(0)
    , m_LastPosition(0.0f, 0.0f, 0.0f)
    , m_NeedsUpgrade(false)
    , m_SourceNode(this)
    , m_ScheduledNode(this)
{
    ResetCurve(m_RolloffCustomCurve, {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)});
    ResetCurve(m_PanLevelCustomCurve, {Keyframe(0.0f, 0.0f)});
    ResetCurve(m_SpreadCustomCurve, {Keyframe(0.0f, 0.0f)});
    ResetCurve(m_ReverbZoneMixCustomCurve, {Keyframe(0.0f, 1.0f)});
}

AudioSource::~AudioSource()
{
    // Both list nodes leave the manager's lists first, so no walk over them can reach a source
    // that is being destroyed.
    m_ScheduledNode.Unlink();
    m_SourceNode.Unlink();
    // A channel that still names this source must not call it back.
    if (SoundChannelInstance* channel = m_Channel.GetInstance(); channel != nullptr && channel->m_Source == this)
        channel->m_Source = nullptr;
    m_Channel.Clear();
}

void AudioSource::InitializeClass()
{
    RegisterMessageHandler<AudioSource, &HandleComponentAdded>(Messages::kOnDidAddComponent, Messages::kOnDidAddComponent.parameterType);
}

void AudioSource::Reset()
{
    Super::Reset();
    m_audioClip = PPtr<AudioClip>();
    m_PlayOnAwake = true;
    m_Volume = 1.0f;
    m_Pitch = 1.0f;
    m_Loop = m_Mute = m_Spatialize = m_SpatializePostEffects = false;
    m_Priority = 128;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan2D = 0.0f;
    m_RolloffMode = kRolloffLogarithmic;
    m_BypassEffects = m_BypassListenerEffects = m_BypassReverbZones = false;
    // The four curves are emptied here, and CheckConsistency at the end fills them with their
    // default keys.
    ResetCurve(m_RolloffCustomCurve, {});
    ResetCurve(m_PanLevelCustomCurve, {});
    ResetCurve(m_SpreadCustomCurve, {});
    ResetCurve(m_ReverbZoneMixCustomCurve, {});
    CheckConsistency();
}

// Brings loaded or edited values into the ranges the rest of the class counts on. Curves are
// filled before their single key is clamped, so later code finds at least one key in each of them.
void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_Priority = std::clamp(m_Priority, 0, 256);
    m_Pitch = std::clamp(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = std::clamp(m_DopplerLevel, 0.0f, 5.0f);
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // Keeps the maximum above the minimum: a minimum of 1 with a maximum of 0.5 gives about
    // 1.000001. At large minimums such as 500 the tiny margin is lost in float rounding, so the
    // linear rolloff tests for an empty range itself.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance + 1e-6f);
    if (m_RolloffCustomCurve.GetKeyCount() == 0)
        ResetCurve(m_RolloffCustomCurve, {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)});
    ClampSingleKey(m_RolloffCustomCurve, 0.0f, 1.0f);
    if (m_PanLevelCustomCurve.GetKeyCount() == 0)
        ResetCurve(m_PanLevelCustomCurve, {Keyframe(0.0f, 0.0f)});
    ClampSingleKey(m_PanLevelCustomCurve, 0.0f, 1.0f);
    if (m_SpreadCustomCurve.GetKeyCount() == 0)
        ResetCurve(m_SpreadCustomCurve, {Keyframe(0.0f, 0.0f)});
    ClampSingleKey(m_SpreadCustomCurve, 0.0f, 1.0f);
    if (m_ReverbZoneMixCustomCurve.GetKeyCount() == 0)
        ResetCurve(m_ReverbZoneMixCustomCurve, {Keyframe(0.0f, 1.0f)});
    // The limit is 1.1 and not 1 because ApplyReverbSend turns the part above 1 into a boost.
    ClampSingleKey(m_ReverbZoneMixCustomCurve, 0.0f, 1.1f);
    // Data stored in an older version is adapted here once its clip can be asked. If the clip is
    // not marked as legacy 3D, a constant blend curve is set to 0, which makes the source flat,
    // and the first reverb key is set to 0 too. With no clip nothing changes.
    if (m_NeedsUpgrade && m_PanLevelCustomCurve.GetKeyCount() == 1)
    {
        AudioClip* clip = GetAudioClip();
        if (clip != nullptr && !clip->GetLegacy3D())
        {
            m_PanLevelCustomCurve.GetKeys()[0].value = 0.0f;
            m_PanLevelCustomCurve.InvalidateCache();
            if (m_ReverbZoneMixCustomCurve.GetKeyCount() > 0)
            {
                m_ReverbZoneMixCustomCurve.GetKeys()[0].value = 0.0f;
                m_ReverbZoneMixCustomCurve.InvalidateCache();
            }
        }
    }
}

// Curves go by index: 0 rolloff, 1 blend, 2 spread, and every other value gives the reverb mix
// curve instead of an error. The reference is to the live member, so a caller that edits keys in
// place must also invalidate the cache.
AnimationCurve& AudioSource::GetCustomCurve(int which)
{
    switch (which)
    {
        case 0: return m_RolloffCustomCurve;
        case 1: return m_PanLevelCustomCurve;
        case 2: return m_SpreadCustomCurve;
        default: return m_ReverbZoneMixCustomCurve;
    }
}

AudioClip* AudioSource::GetAudioClip() const
{
    return m_audioClip;
}

void AudioSource::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
}

void AudioSource::AwakeAfterLoad(int mode)
{
    // An inactive or disabled source is left alone here; Play applies the parameters when it
    // starts.
    if (IsActive() && GetEnabled())
    {
        ApplyChannelParameters();
        // Sets the point that Update3D measures motion from. Without it, a source loaded at x =
        // 100 could look as if it had moved there from the origin in one step, and the doppler
        // would bend its pitch.
        if ((mode & (0x1 | 0x4 | 0x8)) != 0)
            if (Transform* transform = TransformOf(*this))
                m_LastPosition = transform->GetPosition();
    }
    Super::AwakeAfterLoad(mode);
}

// Starts the sound when the source is set to play on awake and the player runs. The source is not
// linked into the manager's lists here; Play does that through ScheduleSource.
void AudioSource::AddToManager()
{
    if (m_PlayOnAwake && IsPlaying())
        Play(0.0);
}

// Forwards to the global function and never looks at m_Channel, so the answer says nothing about
// whether this source is sounding.
bool AudioSource::IsPlaying()
{
    return ::IsPlaying();
}

void AudioSource::RemoveFromManager()
{
    Stop(true);
    ReleaseKitObjects();
}

// Gives back what the source holds in the kit, from the leaves up: the channel, the script
// filters' units, the spatializer, then the groups they were attached to. The pointers end as
// null, which is what makes SetupGroupsAndSpatializer build everything anew on the next Play.
// RemoveFromManager has stopped the source already; the second Stop then finds no channel and no
// playing unit.
void AudioSource::ReleaseKitObjects()
{
    Stop(true);
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr)
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
            if (ManagedBehaviour* behaviour = dynamic_cast<ManagedBehaviour*>(&go->GetComponentAtIndex(i)))
                if (AudioCustomFilter* filter = behaviour->GetAudioFilter())
                    filter->Cleanup();
    // The data block came with the unit from CreateAudioEffectInstance, so the pointer is dropped
    // before the unit is released.
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP != nullptr)
        SOURCE_KIT_CHECK(m_SpatializerDSP->release());
    m_SpatializerDSP = nullptr;
    if (m_dryGroup != nullptr)
        SOURCE_KIT_CHECK(m_dryGroup->release());
    if (m_wetGroup != nullptr)
        SOURCE_KIT_CHECK(m_wetGroup->release());
    m_dryGroup = m_wetGroup = nullptr;
}

// Has three outcomes: it does nothing when audio is off or the source is disabled, it resumes a
// paused channel where it stood, or it starts a new channel from the beginning. The time is handed
// to the manager's scheduler for a new start and plays no part in a resume.
void AudioSource::Play(double time)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return;
    if (!IsActive() || !GetEnabled())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    // Comes before the channel is looked at, since both the resume and the new start put the
    // channel into m_dryGroup.
    SetupGroupsAndSpatializer();
    AudioClip* clip = GetAudioClip();
    // A clip whose sound is not loaded yet is loaded on demand, before a channel is asked of it.
    if (clip != nullptr && clip->GetSoundHandle().IsNull())
        clip->LoadAudioData();
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
    {
        channel->setChannelGroup(m_dryGroup);
        // A paused channel carries on from its current position: the parameters are sent again, as
        // they may have changed meanwhile, and the pause flag is lifted.
        if (channel->m_Paused)
        {
            ApplyChannelParameters();
            m_SourcePaused = false;
            UpdatePauseState();
            return;
        }
        // A channel that is already sounding is ended, so calling Play twice restarts the sound
        // instead of layering it.
        Stop(false);
    }
    if (!m_Channel.HasInstance())
    {
        if (clip != nullptr)
        {
            m_Channel = clip->CreateChannel(true);
            // The back link lets RolloffCallback get from a kit channel to its source. The
            // destructor clears it.
            if (SoundChannelInstance* channel = m_Channel.GetInstance())
                channel->m_Source = this;
        }
        else
        {
            // Without a clip, the first script filter on the game object generates the sound
            // itself. Filters that do not exist yet are made, and with none at all Play ends
            // silently.
            audiokit::DSP* first = nullptr;
            VisitFilterDSPs(GetGameObjectPtr(), true, [&first](audiokit::DSP* dsp) {
                if (first == nullptr)
                    first = dsp;
            });
            if (first == nullptr)
                return;
            AudioCustomFilter* filter = FilterOf(first);
            if (filter == nullptr)
            {
                GameObject* go = GetGameObjectPtr();
                WarningStringObject(Format("Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (%s).",
                                           go != nullptr ? go->GetName() : ""),
                                    GetInstanceID());
                return;
            }
            // A script filter can serve a source or a listener, not both, and the one that claimed
            // it first keeps it.
            if (filter->listener != nullptr)
            {
                WarningStringObject("GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are "
                                    "instantiated separately, the custom script DSP filter components may only be used by either the AudioSource or "
                                    "AudioListener at a time. In this case it was attached to the AudioListener first, so it remains connected to this.",
                                    GetInstanceID());
                return;
            }
            // Claims the filter for this source. Stop finds it again through m_PlayingDSP and
            // gives the claim up.
            filter->source = this;
            m_PlayingDSP = first;
            // The unit may still sit in the wet group as an effect from an earlier wiring. It has
            // to leave that chain before it is played as a sound of its own.
            SOURCE_KIT_CHECK(first->remove());
            audiokit::Channel* kitChannel = nullptr;
            const int result = manager->GetFMODSystem()->playDSP(audiokit::CHANNEL_FREE, first, true, &kitChannel);
            if (result != audiokit::OK || kitChannel == nullptr)
            {
                ReportSoundNotPlayed(result, GetInstanceID());
                return;
            }
            // The channel has to be a 3D one for the position, pan level and spread that Update3D
            // sends to act on it.
            SOURCE_KIT_CHECK(kitChannel->setMode(audiokit::MODE_SOFTWARE | audiokit::MODE_3D | audiokit::MODE_LOOP_NORMAL));
            int rate = 0;
            manager->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr);
            // The filter produces samples at the mixer's rate, so the channel's base frequency is
            // set to that rate and no resampling is needed at pitch 1.
            SOURCE_KIT_CHECK(kitChannel->setFrequency(float(rate)));
            // There is no clip behind this channel, so the wrapper is made around an empty sound
            // handle. From here on both kinds of channel go through the same code.
            m_Channel = SoundChannel::Create(SoundHandle(), true);
            m_Channel->SetFMODChannel(kitChannel);
            m_Channel->m_Source = this;
        }
    }
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
    {
        // Group, effects and parameters are set before the start is scheduled, so the first
        // samples heard are already routed and placed. The effects are attached again because
        // m_PlayingDSP may have been set since the first wiring, and AttachEffectDSPs must leave
        // that unit out.
        channel->setChannelGroup(m_dryGroup);
        AttachEffectDSPs();
        ApplyChannelParameters();
        m_SourcePaused = false;
        channel->SetPositionPCM(0);
        // A source still waiting from an earlier Play leaves the scheduled list before it is
        // entered with the new time.
        manager->UnlinkScheduledSource(*this);
        manager->ScheduleSource(*this, time);
    }
}

// Ends the sound and frees the script filters for other use, but keeps the groups and the
// spatializer for the next Play. It can be called with nothing playing.
void AudioSource::Stop(bool)
{
    m_ScheduledStartSet = false;
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
    {
        channel->Stop();
        // The instance is asked for again because stopping the channel may already have emptied
        // m_Channel.
        if (m_Channel.HasInstance())
        {
            m_Channel.ForgetInstance();
        }
    }
    m_Channel.Clear();
    if (m_PlayingDSP != nullptr)
    {
        // The unit that played as the sound is detached and its filter's claim cleared, so that
        // another Play can take it.
        SOURCE_KIT_CHECK(m_PlayingDSP->remove());
        if (AudioCustomFilter* filter = FilterOf(m_PlayingDSP))
            filter->source = nullptr;
        m_PlayingDSP = nullptr;
    }
    // The units are taken out of their chains but not released; AttachEffectDSPs puts them back on
    // the next Play.
    VisitFilterDSPs(GetGameObjectPtr(), false, [](audiokit::DSP* dsp) { SOURCE_KIT_CHECK(dsp->remove()); });
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->UnlinkSource(*this);
}

// Sets the source's own pause, which is separate from the listener and player pause.
// UpdatePauseState joins the two, so UnPause during a listener pause clears the flag while the
// channel stays silent.
void AudioSource::Pause()
{
    m_SourcePaused = true;
    UpdatePauseState();
}

void AudioSource::UnPause()
{
    m_SourcePaused = false;
    UpdatePauseState();
}

// Joins two kinds of pause. The one that comes from the manager is timed on the DSP clock, and
// m_PauseDSPClock holds the tick at which it began, or 0 when none is being timed. The source's
// own pause stops the channel but does not move a scheduled start.
void AudioSource::UpdatePauseState()
{
    AudioManager* manager = GetAudioManagerPtr();
    const bool paused = manager != nullptr && manager->IsChannelPaused(m_BypassListenerEffects);
    if (paused && m_PauseDSPClock == 0)
        m_PauseDSPClock = manager->GetRawDSPClock();
    else if (!paused && m_PauseDSPClock != 0)
    {
        SoundChannelInstance* channel = m_Channel.GetInstance();
        if (m_ScheduledStartSet && channel != nullptr && manager != nullptr)
        {
            // Moves a scheduled start by the length of the pause. A start at tick 96000, paused at
            // 48000 and released at 72000, becomes 96000 + 24000 = 120000, so the wait that was
            // left is kept. The kit takes the 64-bit tick as two 32-bit halves, which are joined
            // for the sum and split again after it.
            uint32_t hi = 0, lo = 0;
            channel->getDelay(audiokit::DELAYTYPE_DSPCLOCK_START, &hi, &lo);
            const uint64_t now = manager->GetRawDSPClock();
            const uint64_t moved = ((uint64_t(hi) << 32) | lo) + (now - m_PauseDSPClock);
            channel->setDelay(audiokit::DELAYTYPE_DSPCLOCK_START, uint32_t(moved >> 32), uint32_t(moved & 0xFFFFFFFFu));
        }
        // Cleared even when there was no start to move, so that the next pause is timed from its
        // own beginning.
        m_PauseDSPClock = 0;
    }
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
    {
        // Either pause is enough to silence the channel, and both must be gone before it sounds.
        channel->m_Paused = paused || m_SourcePaused;
        channel->UpdatePauseState();
    }
    UpdateSpatializerActivity(false);
}

// Stores the volume and works out where the distance gain goes. Without a spatializer the channel
// gets the plain volume and RolloffCallback supplies the attenuation. With one, that callback
// returns 1, so the gain has to be applied here.
void AudioSource::SetVolume(float volume)
{
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
    float v = m_Volume;
    float gain = 1.0f;
    if (m_SpatializerData != nullptr && m_SpatializerDSP != nullptr)
    {
        const float attenuation = CalculateDistanceAttenuation();
        // Mixes between no attenuation at blend 0 and the full one at blend 1: attenuation 0.25
        // with blend 0.5 gives 0.625.
        gain = (attenuation - 1.0f) * m_SpatializerData->spatialBlend + 1.0f;
        // When the spatializer sits before the effects, the gain goes into the channel volume: 0.8
        // × 0.625 = 0.5. When it sits after them, the channel keeps 0.8 and the 0.625 becomes the
        // mix of the spatializer's input, so the effects are fed at full level.
        if (!m_SpatializePostEffects || m_BypassEffects)
        {
            v *= gain;
            gain = 1.0f;
        }
        audiokit::DSPConnection* dspCon = nullptr;
        if (SOURCE_KIT_CHECK(m_SpatializerDSP->getInput(0, NULL, &dspCon)) && dspCon != nullptr)
            SOURCE_KIT_CHECK(dspCon->setMix(gain));
    }
    // Gets the part of the gain that the channel volume does not contain, which is 1 in every
    // other case.
    if (m_dryGroup != nullptr)
        SOURCE_KIT_CHECK(m_dryGroup->setAudibilityFactor(gain));
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
    {
        channel->m_Volume = v;
        channel->UpdateVolume();
    }
}

// Infinite and NaN values are refused with a warning and the old pitch stays. Finite values are
// taken as they are; the limit of -3 to 3 is applied in CheckConsistency.
void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        WarningStringObject("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    if (std::isnan(pitch))
    {
        WarningStringObject("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    AudioClip* clip = GetAudioClip();
    // Playing backwards needs decoded samples to step back through. A clip is refused when neither
    // its format nor its load type is 0; a source without a clip accepts negative values.
    if (pitch < 0.0f && clip != nullptr && clip->GetCompressionFormat() != 0 && clip->GetLoadType() != 0)
    {
        WarningStringObject("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for AudioClips which "
                            "are stored in an uncompressed format or will be decompressed at load time.",
                            GetInstanceID());
        return;
    }
    m_Pitch = pitch;
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
    {
        channel->m_Pitch = pitch;
        channel->UpdatePitch();
    }
}

// Like the setters after it, this stores the value first and then sends it to a channel if there
// is one. A value set while silent is therefore not lost: ApplyChannelParameters sends it to the
// next channel.
void AudioSource::SetPriority(int priority)
{
    m_Priority = std::clamp(priority, 0, 256);
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
        channel->setPriority(m_Priority);
}

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = std::clamp(level, 0.0f, 5.0f);
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
        channel->set3DDopplerLevel(m_DopplerLevel);
}

void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = std::max(distance, 0.0f);
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
        channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
}

// The maximum never goes below the minimum: with a minimum of 10, asking for 4 stores 10.
// ApplyChannelParameters calls this after SetMinDistance, so the pair sent last is in order.
void AudioSource::SetMaxDistance(float distance)
{
    m_MaxDistance = std::max(distance, m_MinDistance);
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
        channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
        channel->SetLoop(loop);
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
        channel->setMute(mute);
}

// Compares the wish with whether a unit exists, not with the old flag. If creating the spatializer
// failed before, a later call with true therefore tries again.
void AudioSource::SetSpatialize(bool spatialize)
{
    const bool changed = spatialize != m_Spatialize;
    m_Spatialize = spatialize;
    if (spatialize != (m_SpatializerDSP != nullptr))
    {
        SetupGroupsAndSpatializer();
        RefreshCone();
    }
    else if (changed)
        RefreshCone();
}

// Writes back the orientation it has just read, so the value stays as it was and what counts is
// the set call itself.
void AudioSource::RefreshCone()
{
    SoundChannelInstance* channel = m_Channel.GetInstance();
    if (channel == nullptr)
        return;
    audiokit::Vector vec{};
    SOURCE_CHANNEL_CHECK(channel->get3DConeOrientation(&vec));
    SOURCE_CHANNEL_CHECK(channel->set3DConeOrientation(&vec));
}

// Compares instance IDs, with 0 standing for no clip, so setting the current clip again does not
// interrupt it. A real change stops the old clip's channel first and does not start the new clip.
void AudioSource::SetAudioClip(AudioClip* clip)
{
    const InstanceID id = clip != nullptr ? clip->GetInstanceID() : 0;
    if (id == m_audioClip.GetInstanceID())
        return;
    Stop(true);
    m_audioClip = clip;
}

void AudioSource::GetSpectrumData(float* samples, int numSamples, int channelOffset, int windowType)
{
    if (samples == nullptr || numSamples <= 0)
        return;
    // The group exists from the first Play on. Before that the buffer is filled with silence, so
    // the caller never reads leftover memory; with a null buffer or a count of zero or less
    // nothing is written.
    if (m_dryGroup == nullptr)
    {
        std::fill(samples, samples + numSamples, 0.0f);
        return;
    }
    SOURCE_KIT_CHECK(m_dryGroup->getSpectrum(samples, numSamples, channelOffset, static_cast<audiokit::FFTWindow>(windowType)));
}

// Creates what is missing and leaves the rest, so it can be called on every Play. When
// spatialization is off it releases the unit, when it is on it tries to make one, and in both
// cases it ends by wiring the groups and refreshing the 3D state.
void AudioSource::SetupGroupsAndSpatializer()
{
    audiokit::System* system = KitSystem();
    if (system == nullptr)
        return;
    if (m_dryGroup == nullptr)
        SOURCE_KIT_CHECK(system->createChannelGroup("ASrcDryGroup", &m_dryGroup));
    if (m_wetGroup == nullptr)
        SOURCE_KIT_CHECK(system->createChannelGroup("ASrcWetGroup", &m_wetGroup));
    // Cannot be null here, because the system above was fetched through this manager.
    AudioManager* manager = GetAudioManagerPtr();
    if (!m_Spatialize)
    {
        m_SpatializerData = nullptr;
        if (m_SpatializerDSP != nullptr)
            SOURCE_KIT_CHECK(m_SpatializerDSP->release());
        m_SpatializerDSP = nullptr;
    }
    else if (m_SpatializerDSP == nullptr && manager->HasSpatializerPlugin())
    {
        if (AudioEffectDefinitionHolder* holder = manager->GetSpatializerDefinition())
        {
            // On success the unit is attached before the groups are wired, and Update3D then fills
            // the data block the plugin reads. On failure a warning is given and the source goes
            // on through the plain wiring below, unspatialized.
            m_SpatializerDSP = CreateAudioEffectInstance(*holder, *system, nullptr, &m_SpatializerData);
            if (m_SpatializerDSP != nullptr)
            {
                AttachEffectDSPs();
                WireGroups();
                Update3D();
                return;
            }
            WarningStringObject("Audio source failed to initialize audio spatializer. Please check that the project audio settings and make sure that the "
                                "selected spatializer is compatible with the target.",
                                GetInstanceID());
        }
        else
            WarningStringObject("Audio source failed to initialize audio spatializer. An audio spatializer is specified in the audio project settings, but "
                                "the associated plugin was not found or initialized properly. Please make sure that the selected spatializer is "
                                "compatible with the target.",
                                GetInstanceID());
    }
    WireGroups();
    Update3D();
}

// Builds the path from channel to dry group to wet group to one of the manager's groups. The
// script filters sit on the wet group, so bypassing effects hangs the dry group straight under the
// manager's group and the sound goes round them. Bypassing listener effects picks the manager's
// NoFX group as the target.
void AudioSource::WireGroups()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (m_dryGroup == nullptr || m_wetGroup == nullptr || manager == nullptr)
        return;
    audiokit::ChannelGroup* target = m_BypassListenerEffects ? manager->GetChannelGroup_NoFX_UseVolume() : manager->GetChannelGroup_FX_UseVolume();
    if (target == nullptr)
        return;
    audiokit::ChannelGroup* parent = nullptr;
    SOURCE_KIT_CHECK(m_dryGroup->getParentGroup(&parent));
    audiokit::ChannelGroup* wantedDryParent = m_BypassEffects ? target : m_wetGroup;
    // The parent is compared first, so repeated calls do not regroup a source whose routing has
    // not changed.
    if (parent != wantedDryParent)
        SOURCE_KIT_CHECK(wantedDryParent->addGroup(m_dryGroup));
    SOURCE_KIT_CHECK(m_wetGroup->getParentGroup(&parent));
    if (parent != target)
        SOURCE_KIT_CHECK(target->addGroup(m_wetGroup));
    AttachEffectDSPs();
    UpdateSpatializerActivity(false);
}

// Puts the script filters on the wet group in component order. Each unit is removed before it is
// added, so calling this again neither doubles a unit nor keeps an outdated order.
void AudioSource::AttachEffectDSPs()
{
    if (m_wetGroup == nullptr)
        return;
    VisitFilterDSPs(GetGameObjectPtr(), true, [this](audiokit::DSP* dsp) {
        // This unit is the sound itself and must not also run as an effect on its own output.
        if (dsp == m_PlayingDSP)
            return;
        SOURCE_KIT_CHECK(dsp->remove());
        SOURCE_KIT_CHECK(m_wetGroup->addDSP(dsp, 0));
    });
    if (m_SpatializerDSP != nullptr)
    {
        SOURCE_KIT_CHECK(m_SpatializerDSP->remove());
        // The spatializer goes on after the filters have been placed. It joins the wet group,
        // where the filters are, when it should act after them; otherwise, or when effects are
        // bypassed, it joins the dry group.
        audiokit::ChannelGroup* group = (m_BypassEffects || !m_SpatializePostEffects) ? m_dryGroup : m_wetGroup;
        if (group != nullptr)
            SOURCE_KIT_CHECK(group->addDSP(m_SpatializerDSP, 0));
    }
}

// Sends every stored setting to the kit by passing each member back through its own setter, which
// suits a new channel, a resumed one and a changed game object alike. Without a channel it still
// wires the groups that exist.
void AudioSource::ApplyChannelParameters()
{
    WireGroups();
    SetDopplerLevel(m_DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(m_Priority);
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    // CheckConsistency does not limit the pan, so it is brought into range here, before Update3D
    // sends it on.
    const float pan = std::clamp(m_Pan2D, -1.0f, 1.0f);
    if (pan != m_Pan2D)
        m_Pan2D = pan;
    Update3D();
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    SetSpatialize(m_Spatialize);
}

// Lets go of a channel that has ended. The identity test matters: word of an earlier channel
// arriving late must not cut off the one that has taken its place.
void AudioSource::ForgetChannel(WeakPtrSharedData* channel)
{
    if (channel == nullptr || channel != m_Channel.GetSharedData())
        return;
    m_Channel.ForgetInstance();
    m_Channel.Clear();
    m_ScheduledStartSet = false;
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->UnlinkScheduledSource(*this);
}

// Switches the spatializer off while the kit keeps the channel virtual, to save its cost on a
// voice nobody hears. Unless virtualizing effects is on or the call is forced, the unit is left as
// it is.
void AudioSource::UpdateSpatializerActivity(bool force)
{
    AudioManager* manager = GetAudioManagerPtr();
    const bool virtualize = manager != nullptr && manager->GetVirtualizeEffects();
    if (!force && !virtualize)
        return;
    // Starts as true, so a source without a kit channel counts as virtual and its spatializer
    // rests.
    bool isVirtual = true;
    if (SoundChannelInstance* channel = m_Channel.GetInstance(); channel != nullptr && channel->GetFMODChannel() != nullptr)
        channel->isVirtual(&isVirtual);
    const bool active = !(virtualize && isVirtual);
    if (m_SpatializerDSP != nullptr)
        SOURCE_KIT_CHECK(m_SpatializerDSP->setActive(active));
}

// The position is refreshed before the pause is lifted, so the sound does not begin with stale
// placement from the time of scheduling.
void AudioSource::OnScheduledStart()
{
    Update3D();
    UpdatePauseState();
}

void AudioSource::Update()
{
    // Mode 0 means undecided and turns into 2 on the first call; the 3D state is refreshed from
    // here in mode 2 alone.
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = 2;
    if (m_VelocityUpdateMode == 2 && IsActive() && GetEnabled())
        Update3D();
}

void AudioSource::FixedUpdate()
{
}

// Curves run over distance as a share of the maximum: 125 with a maximum of 500 is read at 0.25. A
// curve with one key is a constant and skips that step, which also covers a maximum of 0, where
// the first key is used and no division takes place. An empty curve gives 0.
float AudioSource::CurveValue(const AnimationCurve& curve, float distance) const
{
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    if (m_MaxDistance > 0.0f && curve.GetKeyCount() != 1)
        return curve.Evaluate(distance / m_MaxDistance);
    return curve.GetKey(0).value;
}

// Gives the gain for the distance to the first listener, from 0 to 1 before a spatializer plugin
// has its say. Without a listener or a transform the distance counts as 0.
float AudioSource::CalculateDistanceAttenuation()
{
    float d = 0.0f;
    AudioManager* manager = GetAudioManagerPtr();
    AudioListener* listener = manager != nullptr ? manager->GetFirstListener() : nullptr;
    Transform* transform = TransformOf(*this);
    if (listener != nullptr && transform != nullptr)
        d = Magnitude(transform->GetPosition() - listener->GetPosition());
    float a = 1.0f;
    switch (m_RolloffMode)
    {
        case kRolloffLogarithmic:
        {
            const float scale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
            // The scale stretches the part beyond the minimum distance. With minimum 1, scale 2
            // and distance 5 the result is 1 + 2 × 4 = 9, so the gain is 1/9, about 0.11, instead
            // of 1/5.
            if (scale != 1.0f && d > m_MinDistance)
                d = m_MinDistance + scale * (d - m_MinDistance);
            // The floor avoids a division by zero when source and listener share a position.
            a = m_MinDistance / std::max(d, 1e-6f);
            break;
        }
        case kRolloffLinear:
            // Falls in a straight line: with minimum 1 and maximum 11, distance 6 gives 5/10 =
            // 0.5. Inside the minimum the value passes 1 and is cut by the clamp below, and an
            // empty range means no attenuation.
            a = m_MaxDistance - m_MinDistance > 0.0f ? (m_MaxDistance - d) / (m_MaxDistance - m_MinDistance) : 1.0f;
            break;
        case kRolloffCustom:
            a = m_MaxDistance > 0.0f ? m_RolloffCustomCurve.Evaluate(d / m_MaxDistance) : 1.0f;
            break;
        default: a = 1.0f; break;
    }
    a = std::clamp(a, 0.0f, 1.0f);
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr && m_SpatializerData->distanceAttenuation != nullptr)
    {
        void* state = nullptr;
        if (m_SpatializerDSP->getUserData(&state) == audiokit::OK && state != nullptr)
        {
            // The plugin may put its own value in place of the computed one. It is taken when the
            // call returns 0, and it is not clamped again.
            float out = a;
            if (m_SpatializerData->distanceAttenuation(static_cast<AudioEffectState*>(state), d, a, &out) == 0)
                a = out;
        }
    }
    return a;
}

// The kit asks this for a channel's rolloff. The distance it passes is ignored and worked out anew
// from the source. A channel without a source gives 1, and so does a spatialized one, because
// SetVolume has applied its attenuation already and it would count twice.
float AudioSource::RolloffCallback(audiokit::Channel* channel, float)
{
    void* data = nullptr;
    if (channel == nullptr || channel->getUserData(&data) != audiokit::OK)
        return 1.0f;
    SoundChannelInstance* instance = SoundUserDataGeneric::Find<SoundChannelInstance>(data);
    if (instance == nullptr || instance->m_Source == nullptr || instance->m_Source->m_SpatializerDSP != nullptr)
        return 1.0f;
    return instance->m_Source->CalculateDistanceAttenuation();
}

// Reads blend and spread at this distance and sends them to the channel. With a spatializer the
// kit's own 3D panning and stereo pan are set to neutral, since the plugin does that work from the
// values in its data block.
void AudioSource::ApplyDistanceCurves(SoundChannelInstance& channel, float distance)
{
    const float blend = std::clamp(CurveValue(m_PanLevelCustomCurve, distance), 0.0f, 1.0f);
    const float spread = std::clamp(CurveValue(m_SpreadCustomCurve, distance), 0.0f, 1.0f);
    const float stereoPan = std::clamp(m_Pan2D, -1.0f, 1.0f);
    const float spatialBlendLevel = blend;
    if (m_SpatializerDSP != nullptr)
    {
        SOURCE_CHANNEL_CHECK(channel.set3DPanLevel(0.0f));
        SOURCE_CHANNEL_CHECK(channel.set3DSpread(spread * 360.0f));
        SOURCE_CHANNEL_CHECK(channel.setPan(0.0f));
    }
    else
    {
        SOURCE_CHANNEL_CHECK(channel.set3DPanLevel(spatialBlendLevel));
        SOURCE_CHANNEL_CHECK(channel.set3DSpread(spread * 360.0f));
        SOURCE_CHANNEL_CHECK(channel.setPan(stereoPan));
    }
    if (m_SpatializerData != nullptr)
    {
        m_SpatializerData->spatialBlend = blend;
        // The curve gives a share of a full circle: 0.25 becomes 90 degrees.
        m_SpatializerData->spread = spread * 360.0f;
        m_SpatializerData->stereoPan = stereoPan;
    }
}

void AudioSource::ApplyReverbSend(SoundChannelInstance& channel, float distance)
{
    audiokit::ReverbChannelProperties props{};
    // The properties are read first so that changing the room level leaves the other fields as
    // they were.
    SOURCE_CHANNEL_CHECK(channel.getReverbProperties(&props));
    // The lowest level stands for no reverb send. It stays in force for spatialized sources, for
    // those that bypass reverb zones and for a mix of 0 or less.
    float room = -10000.0f;
    if (m_SpatializerData == nullptr && !m_BypassReverbZones)
    {
        const float m = CurveValue(m_ReverbZoneMixCustomCurve, distance);
        // Up to 1 the mix is turned into hundredths of a decibel: 0.5 gives about -602, 0.1 gives
        // -2000 and 1 gives 0. From 1 to 1.1 it rises in a straight line as a boost, so 1.05 gives
        // 500, and anything above stays at 1000.
        if (m > 1.1f)
            room = (1.1f - 1.0f) * 10000.0f;
        else if (m > 1.0f)
            room = (m - 1.0f) * 10000.0f;
        else if (m > 0.0f)
            room = std::log10(m) * 2000.0f;
    }
    props.Room = int(room);
    SOURCE_CHANNEL_CHECK(channel.setReverbProperties(&props));
}

// Works out the pitch factor from the motion between source and listener. It is kept in
// m_DopplerPitch, apart from the pitch the user set, so neither overwrites the other. Without a
// listener, or with blend or doppler level at 0, the factor is 1.
void AudioSource::ApplyDoppler(SoundChannelInstance& channel, const Vector3f& position, const Vector3f& velocity, float distance)
{
    const float blend = CurveValue(m_PanLevelCustomCurve, distance);
    float factor = 1.0f;
    AudioManager* manager = GetAudioManagerPtr();
    AudioListener* listener = manager != nullptr ? manager->GetFirstListener() : nullptr;
    if (listener != nullptr)
    {
        const float b = std::clamp(blend, 0.0f, 1.0f);
        if (b > 0.0f && m_DopplerLevel > 0.0f)
        {
            const Vector3f offset = position - listener->GetPosition();
            const float r = Magnitude(offset);
            // The speed along the line from listener to source, positive when they move apart. At
            // the same position there is no direction, so it is 0.
            const float radial = r > 0.0f ? Dot(velocity - listener->GetVelocity(), offset) / r : 0.0f;
            // Moving apart at 34 units per second, with both factors at 1, gives (340 - 34) / 340
            // = 0.9. A blend of 0.5 halves the effect to 0.95. The floor in the next line keeps
            // the factor from reaching zero or turning negative at extreme speeds.
            const float s = (340.0f - manager->GetDopplerFactor() * m_DopplerLevel * radial) / 340.0f;
            factor = 1.0f - b + b * std::max(s, 1e-6f);
        }
    }
    channel.m_DopplerPitch = factor;
    channel.UpdatePitch();
}

// Refreshes everything that depends on where the source and the listener are. The order counts:
// the curves fill the spatializer's blend before SetVolume reads it at the end, and the velocity
// is taken before the last position is replaced.
void AudioSource::Update3D()
{
    SoundChannelInstance* channel = m_Channel.GetInstance();
    if (channel == nullptr)
        return;
    bool playing = false;
    // The channel wrapper can outlive the kit's channel, and an invalid handle means there is
    // nothing left to update.
    if (channel->isPlaying(&playing) == audiokit::ERR_INVALID_HANDLE)
        return;
    Transform* transform = TransformOf(*this);
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f velocity = (position - m_LastPosition) * GetAudioInverseDeltaTime();
    const audiokit::Vector pos{position.x, position.y, position.z}, vel{velocity.x, velocity.y, velocity.z};
    channel->set3DAttributes(&pos, &vel);
    AudioManager* manager = GetAudioManagerPtr();
    AudioListener* listener = manager != nullptr ? manager->GetFirstListener() : nullptr;
    const float distance = listener != nullptr ? Magnitude(position - listener->GetPosition()) : 0.0f;
    ApplyDistanceCurves(*channel, distance);
    ApplyReverbSend(*channel, distance);
    ApplyDoppler(*channel, position, velocity, distance);
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr && transform != nullptr)
    {
        const Matrix4x4f source = transform->GetLocalToWorldMatrix();
        // Without a listener the source's own matrix takes its place, so the plugin sees the two
        // at the same spot.
        const Matrix4x4f listenerMatrix = listener != nullptr ? listener->GetListenerMatrix() : source;
        std::memcpy(m_SpatializerData->sourceMatrix, source.m_Data, sizeof(source.m_Data));
        std::memcpy(m_SpatializerData->listenerMatrix, listenerMatrix.m_Data, sizeof(listenerMatrix.m_Data));
    }
    m_LastPosition = position;
    SetVolume(m_Volume);
}

// Reads the oldest layout, which described the rolloff by volume limits and a factor. These have
// no members any more, so they are read into locals and turned into a custom rolloff curve.
template<class TransferFunction>
void AudioSource::TransferVersionOne(TransferFunction& transfer)
{
    float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 1.0f;
    transfer.Transfer(m_audioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(minVolume, "m_MinVolume");
    transfer.Transfer(maxVolume, "m_MaxVolume");
    transfer.Transfer(rolloffFactor, "m_RolloffFactor");
    transfer.Transfer(m_Loop, "Loop");
    const float volume = m_Volume;
    // The old rolloff formula: volume / (1 + (t - 1) × factor), held between the two limits. With
    // volume and factor at 1, distance 2 gives 0.5, while distance 0.5 gives 2 and is cut to a
    // maximum of 1. A denominator of zero or less counts as 1.
    auto value = [&](float t) {
        const float denominator = (t - 1.0f) * rolloffFactor + 1.0f;
        float v = volume * (denominator > 0.0f ? 1.0f / denominator : 1.0f);
        v = std::min(v, maxVolume);
        return std::max(v, minVolume);
    };
    m_RolloffCustomCurve.RemoveKeys(0, m_RolloffCustomCurve.GetKeyCount());
    m_RolloffCustomCurve.AddKey(Keyframe(0.0f, value(0.0f)));
    // Bounded: a stored maximum distance of infinity or NaN stops the walk.
    for (float t = 0.1f; t < m_MaxDistance && std::isfinite(t) && m_RolloffCustomCurve.GetKeyCount() < 64; t *= 2.0f)
    {
        // Keys stand at 0.1, 0.2, 0.4 and so on, close together where the curve bends most. With a
        // maximum of 500 the walk ends at 409.6 after 13 keys. The slopes on both sides are
        // measured over a tenth of the distance, so the curve follows the formula between keys.
        Keyframe key(t, value(t));
        const float step = t / 10.0f;
        key.inSlope = (value(t) - value(t - step)) / step;
        key.outSlope = (value(t + step) - value(t)) / step;
        m_RolloffCustomCurve.AddKey(key);
    }
    if (std::isfinite(m_MaxDistance))
        m_RolloffCustomCurve.AddKey(Keyframe(m_MaxDistance, value(m_MaxDistance)));
    // The curve now carries the whole rolloff, so the mode has to select it.
    m_RolloffMode = kRolloffCustom;
}

// Defines the stored layout for reading and writing alike. Field order, names and alignment points
// are part of the data format, so changing one of them needs a new version and a branch for the
// old data.
template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    // Remapping is concerned with object references, so it visits the two fields that hold one and
    // skips the rest.
    if constexpr (TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_OutputAudioMixerGroup, "OutputAudioMixerGroup");
        transfer.Transfer(m_audioClip, "m_audioClip");
        return;
    }
    else
    {
        int storedVersion = 4;
        if constexpr (TransferFunction::kIsConverting)
        {
            if (!transfer.IsCurrentVersion())
            {
                // CheckConsistency acts on this flag later, when the clip can be looked up.
                m_NeedsUpgrade = true;
                // Any older version that is not 1 or 2 is handled as 3, which reads the current
                // layout without scaling the curves.
                storedVersion = transfer.IsVersion(1) ? 1 : (transfer.IsVersion(2) ? 2 : 3);
            }
            if (storedVersion == 1)
            {
                TransferVersionOne(transfer);
                return;
            }
        }
        transfer.Transfer(m_OutputAudioMixerGroup, "OutputAudioMixerGroup");
        transfer.Transfer(m_audioClip, "m_audioClip");
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
        // Pads the stream after the single-byte fields so that the next wider value starts on its
        // boundary.
        transfer.Align();
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        transfer.Transfer(m_Loop, "Loop");
        transfer.Transfer(m_Mute, "Mute");
        transfer.Transfer(m_Spatialize, "Spatialize");
        transfer.Transfer(m_SpatializePostEffects, "SpatializePostEffects");
        transfer.Align();
        transfer.Transfer(m_Priority, "Priority");
        transfer.Transfer(m_DopplerLevel, "DopplerLevel");
        transfer.Transfer(m_MinDistance, "MinDistance");
        transfer.Transfer(m_MaxDistance, "MaxDistance");
        transfer.Transfer(m_Pan2D, "Pan2D");
        transfer.Transfer(m_RolloffMode, "rolloffMode");
        transfer.Transfer(m_BypassEffects, "BypassEffects");
        transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
        transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
        transfer.Align();
        transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
        transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
        transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
        transfer.Transfer(m_ReverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
        // Version 2 stored these curves over real distance, while CurveValue reads them from 0 to
        // 1. With a maximum of 500, a key at 125 moves to 0.25. An infinite maximum is left out
        // because its factor of 0 would push all keys onto one point.
        if (storedVersion == 2 && m_MaxDistance > 0.0f && std::isfinite(m_MaxDistance))
        {
            const float factor = 1.0f / m_MaxDistance;
            m_RolloffCustomCurve.ScaleTime(factor);
            m_PanLevelCustomCurve.ScaleTime(factor);
            m_SpreadCustomCurve.ScaleTime(factor);
        }
    }
}

NORVA_IMPLEMENT_TRANSFER(AudioSource)
