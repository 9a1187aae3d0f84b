/*
 * Carries a voice from a loading sound to the end of its kit channel. Setters store their value in
 * the parameter buffer; without a kit channel they mark it as pending, otherwise they pass it on
 * at once. SetFMODChannel attaches the kit channel and flushes what is marked, then sends volume,
 * pitch and pause, which the buffer does not hold. The kit's end callback finds the instance
 * through the channel's user data and deletes it, and the shared data then shows every weak handle
 * that it is gone.
 */
#include "Runtime/audio/sound/SoundChannel.h"

#include <algorithm>

#include "Runtime/audio/AudioClip.h"
#include "Runtime/audio/AudioManager.h"
#include "Runtime/audio/AudioSource.h"
#include "Runtime/audio/sound/SoundManager.h"
#include "Runtime/core/memory/MemoryManager.h"

namespace
{
constexpr const char* kSoundChannelSourceFile = "Runtime/audio/sound/SoundChannel.cpp";
// Calls on the kit channel, which the mixer may have finished already.
#define CHANNEL_KIT_CHECK(call) AUDIO_KIT_CHANNEL_CHECK(kSoundChannelSourceFile, call)

// The record that handles and instance share. It can outlive the instance for as long as a handle
// holds a reference on it.
class ChannelSharedData : public WeakPtrSharedData
{
public:
    explicit ChannelSharedData(void* target) : WeakPtrSharedData(target) {}
};

// The marks of neighbouring delay types lie two bits apart: type 2 shifts kDelayHi1 (bit 10) by 2
// and gives bit 12, kDelayHi2. The type must be 1 to 3, as a smaller one would make the shift
// negative.
uint32_t DelayHiMark(int type)
{
    return SoundChannelInstance::ParameterBuffer::kDelayHi1 << (2 * (type - 1));
}
uint32_t DelayLoMark(int type)
{
    return SoundChannelInstance::ParameterBuffer::kDelayLo1 << (2 * (type - 1));
}
}

// A value set several times while the voice waited reaches the kit once, as last stored.
void SoundChannelInstance::ParameterBuffer::Apply(audiokit::Channel& channel)
{
    if ((marks & kSomethingPending) == 0)
        return;
    marks &= ~uint32_t(kSomethingPending);
    // Tests and clears one mark, so each value below is written only if it was set and is not
    // written again by the next flush.
    auto take = [this](uint32_t mark) {
        if ((marks & mark) == 0)
            return false;
        marks &= ~mark;
        return true;
    };
    if (take(kMute))
        CHANNEL_KIT_CHECK(channel.setMute(mute));
    if (take(kLoop))
        channel.setMode(loop ? audiokit::MODE_LOOP_NORMAL : audiokit::MODE_LOOP_OFF);
    if (take(kPositionPCM))
        CHANNEL_KIT_CHECK(channel.setPosition(position_pcm, audiokit::TIMEUNIT_PCM));
    if (take(kGroup))
        CHANNEL_KIT_CHECK(channel.setChannelGroup(group));
    if (take(kPriority))
        CHANNEL_KIT_CHECK(channel.setPriority(priority));
    if (take(kReverbProperties))
        CHANNEL_KIT_CHECK(channel.setReverbProperties(&reverbproperties));
    // setDelay marks both halves together, so the high mark speaks for the pair.
    for (int type = 1; type <= 3; ++type)
    {
        const bool hiPending = (marks & DelayHiMark(type)) != 0;
        marks &= ~(DelayHiMark(type) | DelayLoMark(type));
        if (hiPending)
            CHANNEL_KIT_CHECK(channel.setDelay(static_cast<audiokit::DelayType>(type), delayhi[type], delaylo[type]));
    }
    if (take(kPan))
        CHANNEL_KIT_CHECK(channel.setPan(pan));
    // The kit takes position and velocity in one call, so a pending position brings the stored
    // velocity along and settles both marks.
    if ((marks & kPos) != 0)
    {
        marks &= ~uint32_t(kPos | kVel);
        CHANNEL_KIT_CHECK(channel.set3DAttributes(&pos, &vel));
    }
    if (take(kOrientation))
        CHANNEL_KIT_CHECK(channel.set3DConeOrientation(&orientation));
    if (take(kDopplerLevel))
        CHANNEL_KIT_CHECK(channel.set3DDopplerLevel(dopplerlevel));
    // One kit call sets both distances, so either mark sends the pair.
    if ((marks & (kMinDist | kMaxDist)) != 0)
    {
        marks &= ~uint32_t(kMinDist | kMaxDist);
        CHANNEL_KIT_CHECK(channel.set3DMinMaxDistance(minDist, maxDist));
    }
    if (take(kPanLevel))
        CHANNEL_KIT_CHECK(channel.set3DPanLevel(panlevel));
    if (take(kSpread))
        CHANNEL_KIT_CHECK(channel.set3DSpread(spread));
}

// The voice starts without a kit channel. It holds its own reference on the shared data, which the
// destructor gives back.
SoundChannelInstance::SoundChannelInstance(const SoundHandle& sound, bool paused)
    : m_Paused(paused)
    , m_UserData(SoundUserDataGeneric::Make(this))
    , m_SoundHandle(sound)
    , m_InstanceNode(this)
    , m_PendingNode(this)
    , m_ManagerNode(this)
    , m_SharedData(NORVA_NEW(ChannelSharedData, kMemAudio)(this))
{
    AUDIO_MAIN_THREAD_CHECK();
    if (SoundManager* manager = GetSoundManager())
        manager->LinkChannel(*this);
}

SoundChannelInstance::~SoundChannelInstance()
{
    AUDIO_MAIN_THREAD_CHECK();
    if (m_Source != nullptr)
    {
        // The link is cleared before the source is told, so nothing the source does in
        // ForgetChannel can lead back to it through this instance. The shared data is the
        // argument, so this has to come before its release below.
        AudioSource* source = m_Source;
        m_Source = nullptr;
        source->ForgetChannel(m_SharedData);
    }
    m_InstanceNode.Unlink();
    m_PendingNode.Unlink();
    m_ManagerNode.Unlink();
    // The target is emptied before the reference is dropped: handles may keep the shared data
    // longer, and must then read null instead of a deleted instance.
    m_SharedData->SetTarget(nullptr);
    m_SharedData->Release(kMemAudio);
    m_SharedData = nullptr;
    m_SoundHandle.Release();
}

void SoundChannelInstance::SetFMODChannel(audiokit::Channel* channel)
{
    AUDIO_MAIN_THREAD_CHECK();
    m_FMODChannel = channel;
    // Null only detaches; the buffer keeps its values and marks.
    if (channel == nullptr)
        return;
    // The user data goes in before the callback, which relies on it to find this instance.
    CHANNEL_KIT_CHECK(channel->setUserData(&m_UserData));
    CHANNEL_KIT_CHECK(channel->setCallback(&FMODChannelCallback));
    // The base frequency has to be known before the flush, because UpdatePitch multiplies by it.
    CHANNEL_KIT_CHECK(channel->getFrequency(&m_BaseFrequency));
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    AUDIO_MAIN_THREAD_CHECK();
    if (m_FMODChannel == nullptr)
        return;
    m_Buffer.Apply(*m_FMODChannel);
    // These three have no marks and are sent on every flush. Pause comes last, so a channel that
    // was attached paused starts with its parameters already in place.
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
    if (m_Source != nullptr)
        m_Source->UpdateSpatializerActivity(false);
}

// Body of the plain setters. STORE runs whether or not a kit channel exists, so the buffer holds
// the last value set. With a channel, an older pending mark is dropped so that a later flush does
// not repeat it. The macro ends in a return, so no code can follow it in a function.
#define CHANNEL_SETTER(MARK, STORE, CALL)           \
    AUDIO_MAIN_THREAD_CHECK();                      \
    STORE;                                          \
    if (m_FMODChannel == nullptr)                   \
    {                                               \
        m_Buffer.Mark(MARK);                        \
        return audiokit::OK;                        \
    }                                               \
    m_Buffer.marks &= ~uint32_t(MARK);              \
    const audiokit::Result result = CALL;           \
    CHANNEL_KIT_CHECK(result);                      \
    return result;

int SoundChannelInstance::set3DAttributes(const audiokit::Vector* pos, const audiokit::Vector* vel)
{
    AUDIO_MAIN_THREAD_CHECK();
    uint32_t mark = 0;
    // A null argument leaves its stored value and mark untouched, so position and velocity can be
    // set separately.
    if (pos != nullptr)
    {
        m_Buffer.pos = *pos;
        mark |= ParameterBuffer::kPos;
    }
    if (vel != nullptr)
    {
        m_Buffer.vel = *vel;
        mark |= ParameterBuffer::kVel;
    }
    if (m_FMODChannel == nullptr)
    {
        if (mark != 0)
            m_Buffer.Mark(mark);
        return audiokit::OK;
    }
    m_Buffer.marks &= ~mark;
    const audiokit::Result result = m_FMODChannel->set3DAttributes(pos, vel);
    CHANNEL_KIT_CHECK(result);
    return result;
}

int SoundChannelInstance::set3DConeOrientation(const audiokit::Vector* orientation)
{
    // Null sends the orientation stored last instead of a new one.
    CHANNEL_SETTER(ParameterBuffer::kOrientation, if (orientation != nullptr) m_Buffer.orientation = *orientation,
                   m_FMODChannel->set3DConeOrientation(orientation != nullptr ? orientation : &m_Buffer.orientation))
}

int SoundChannelInstance::get3DConeOrientation(audiokit::Vector* orientation)
{
    AUDIO_MAIN_THREAD_CHECK();
    if (orientation == nullptr)
        return audiokit::ERR_INVALID_PARAM;
    *orientation = m_Buffer.orientation;
    // While waiting, the buffered value is the answer; otherwise the kit is asked and writes its
    // own over it.
    if (m_FMODChannel == nullptr)
        return audiokit::OK;
    const audiokit::Result result = m_FMODChannel->get3DConeOrientation(orientation);
    CHANNEL_KIT_CHECK(result);
    return result;
}

int SoundChannelInstance::set3DDopplerLevel(float level)
{
    CHANNEL_SETTER(ParameterBuffer::kDopplerLevel, m_Buffer.dopplerlevel = level, m_FMODChannel->set3DDopplerLevel(level))
}

int SoundChannelInstance::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    // The direct call gets a minimum of at least 0 and a maximum no smaller than the minimum: (10,
    // 5) goes out as (10, 10) and (-1, 4) as (0, 4). The buffer stores the arguments unchanged.
    const float kitMin = minDistance > 0.0f ? minDistance : 0.0f;
    const float kitMax = std::max(kitMin, maxDistance);
    CHANNEL_SETTER(ParameterBuffer::kMinDist | ParameterBuffer::kMaxDist, (m_Buffer.minDist = minDistance, m_Buffer.maxDist = maxDistance),
                   m_FMODChannel->set3DMinMaxDistance(kitMin, kitMax))
}

int SoundChannelInstance::set3DPanLevel(float level)
{
    CHANNEL_SETTER(ParameterBuffer::kPanLevel, m_Buffer.panlevel = level, m_FMODChannel->set3DPanLevel(std::clamp(level, 0.0f, 1.0f)))
}

int SoundChannelInstance::set3DSpread(float degrees)
{
    CHANNEL_SETTER(ParameterBuffer::kSpread, m_Buffer.spread = degrees, m_FMODChannel->set3DSpread(std::clamp(degrees, 0.0f, 360.0f)))
}

int SoundChannelInstance::setChannelGroup(audiokit::ChannelGroup* group)
{
    CHANNEL_SETTER(ParameterBuffer::kGroup, m_Buffer.group = group, m_FMODChannel->setChannelGroup(group))
}

int SoundChannelInstance::setDelay(int type, uint32_t hi, uint32_t lo)
{
    // The check must come before the mark helpers and the array accesses, which rely on a type of
    // 1 to 3.
    if (type < 1 || type > 3)
        return audiokit::ERR_INVALID_PARAM;
    CHANNEL_SETTER(DelayHiMark(type) | DelayLoMark(type), (m_Buffer.delayhi[type] = hi, m_Buffer.delaylo[type] = lo),
                   m_FMODChannel->setDelay(static_cast<audiokit::DelayType>(type), hi, lo))
}

// Answers from the buffer without asking the kit, which works because setDelay stores there in
// every case. Either output may be null.
int SoundChannelInstance::getDelay(int type, uint32_t* hi, uint32_t* lo)
{
    AUDIO_MAIN_THREAD_CHECK();
    if (type < 1 || type > 3)
        return audiokit::ERR_INVALID_PARAM;
    if (hi != nullptr)
        *hi = m_Buffer.delayhi[type];
    if (lo != nullptr)
        *lo = m_Buffer.delaylo[type];
    return audiokit::OK;
}

int SoundChannelInstance::setMute(bool mute)
{
    CHANNEL_SETTER(ParameterBuffer::kMute, m_Buffer.mute = mute, m_FMODChannel->setMute(mute))
}

int SoundChannelInstance::setPan(float pan)
{
    CHANNEL_SETTER(ParameterBuffer::kPan, m_Buffer.pan = pan, m_FMODChannel->setPan(pan))
}

int SoundChannelInstance::setPriority(int priority)
{
    CHANNEL_SETTER(ParameterBuffer::kPriority, m_Buffer.priority = priority, m_FMODChannel->setPriority(priority))
}

int SoundChannelInstance::setReverbProperties(const audiokit::ReverbChannelProperties* properties)
{
    // Null resends the properties stored last, as set3DConeOrientation does with its orientation.
    CHANNEL_SETTER(ParameterBuffer::kReverbProperties, if (properties != nullptr) m_Buffer.reverbproperties = *properties,
                   m_FMODChannel->setReverbProperties(properties != nullptr ? properties : &m_Buffer.reverbproperties))
}

int SoundChannelInstance::getReverbProperties(audiokit::ReverbChannelProperties* properties)
{
    AUDIO_MAIN_THREAD_CHECK();
    if (properties == nullptr)
        return audiokit::ERR_INVALID_PARAM;
    *properties = m_Buffer.reverbproperties;
    if (m_FMODChannel == nullptr)
        return audiokit::OK;
    const audiokit::Result result = m_FMODChannel->getReverbProperties(properties);
    CHANNEL_KIT_CHECK(result);
    return result;
}

int SoundChannelInstance::SetPositionPCM(uint32_t position)
{
    AUDIO_MAIN_THREAD_CHECK();
    m_Buffer.position_pcm = position;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.Mark(ParameterBuffer::kPositionPCM);
        return audiokit::OK;
    }
    // The new position replaces one still waiting for a retry.
    m_Buffer.marks &= ~uint32_t(ParameterBuffer::kPositionPCM);
    const audiokit::Result result = m_FMODChannel->setPosition(position, audiokit::TIMEUNIT_PCM);
    // The kit may be unable to seek yet. The mark is then set again and Update retries with the
    // stored position, so the caller gets OK and need not repeat the call.
    if (result == audiokit::ERR_NOTREADY)
        m_Buffer.Mark(ParameterBuffer::kPositionPCM);
    else
        CHANNEL_KIT_CHECK(result);
    return audiokit::OK;
}

int SoundChannelInstance::SetLoop(bool loop)
{
    CHANNEL_SETTER(ParameterBuffer::kLoop, m_Buffer.loop = loop, m_FMODChannel->setMode(loop ? audiokit::MODE_LOOP_NORMAL : audiokit::MODE_LOOP_OFF))
}

int SoundChannelInstance::isPlaying(bool* playing)
{
    AUDIO_MAIN_THREAD_CHECK();
    // A voice still waiting for its kit channel counts as not playing, so callers that care about
    // pending voices have to ask IsWaiting as well.
    if (m_FMODChannel == nullptr)
    {
        *playing = false;
        return audiokit::OK;
    }
    return m_FMODChannel->isPlaying(playing);
}

int SoundChannelInstance::isVirtual(bool* isVirtual)
{
    AUDIO_MAIN_THREAD_CHECK();
    // Without a kit channel nothing can be heard, so the voice counts as virtual.
    if (m_FMODChannel == nullptr)
    {
        *isVirtual = true;
        return audiokit::OK;
    }
    return m_FMODChannel->isVirtual(isVirtual);
}

void SoundChannelInstance::UpdateVolume()
{
    if (m_FMODChannel != nullptr)
        CHANNEL_KIT_CHECK(m_FMODChannel->setVolume(m_Volume));
}

void SoundChannelInstance::UpdatePitch()
{
    // The kit takes a frequency, not a pitch: with a base of 44100, a pitch of 2 and a doppler
    // pitch of 1.1 it gets 97020. Keeping the factors apart lets either change without disturbing
    // the other.
    if (m_FMODChannel != nullptr)
        CHANNEL_KIT_CHECK(m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency));
}

void SoundChannelInstance::UpdatePauseState()
{
    if (m_FMODChannel != nullptr)
        CHANNEL_KIT_CHECK(m_FMODChannel->setPaused(m_Paused));
}

void SoundChannelInstance::Stop()
{
    AUDIO_MAIN_THREAD_CHECK();
    // A pending voice may have no kit channel whose end callback would release the source, so the
    // source is let go here and the flag records the stop.
    if (m_PendingNode.IsInList())
    {
        if (m_Source != nullptr)
        {
            AudioSource* source = m_Source;
            m_Source = nullptr;
            source->ForgetChannel(m_SharedData);
        }
        m_StoppedBeforeStart = true;
    }
    // The kit runs the end callback inside stop, and that deletes this instance; no member may be
    // touched after this call.
    if (m_FMODChannel != nullptr)
        CHANNEL_KIT_CHECK(m_FMODChannel->stop());
}

// Retries a seek the kit was not ready for. The mark stays until a call succeeds, so this has to
// be called repeatedly while the voice lives.
void SoundChannelInstance::Update()
{
    if (m_FMODChannel == nullptr || !m_Buffer.IsPending(ParameterBuffer::kPositionPCM))
        return;
    if (m_FMODChannel->setPosition(m_Buffer.position_pcm, audiokit::TIMEUNIT_PCM) == audiokit::OK)
        m_Buffer.marks &= ~uint32_t(ParameterBuffer::kPositionPCM);
}

audiokit::Result SoundChannelInstance::FMODChannelCallback(audiokit::Channel* channel, int type, void*, void*)
{
    AUDIO_MAIN_THREAD_CHECK();
    void* data = nullptr;
    if (!CHANNEL_KIT_CHECK(channel->getUserData(&data)))
        return audiokit::OK;
    // User data that leads to no instance means there is nothing to update or delete.
    SoundChannelInstance* instance = SoundUserDataGeneric::Find<SoundChannelInstance>(data);
    if (instance == nullptr)
        return audiokit::OK;
    // The voice went virtual or became real again: it lives on, and only the source's spatializer
    // has to follow.
    if (type == audiokit::CHANNEL_CALLBACK_VIRTUALVOICE)
    {
        if (instance->m_Source != nullptr)
            instance->m_Source->UpdateSpatializerActivity(false);
        return audiokit::OK;
    }
    if (type != audiokit::CHANNEL_CALLBACK_END)
        return audiokit::OK;
    if (instance->m_Source != nullptr)
        instance->m_Source->UpdateSpatializerActivity(false);
    // The kit channel is finished, so both directions of the link are cut before the delete. The
    // destructor calls into the source, which must not find the ended channel through this
    // instance.
    CHANNEL_KIT_CHECK(channel->setUserData(NULL));
    instance->m_FMODChannel = nullptr;
    // A finished stream is disposed: its clip lets go of its own handle on it.
    if (SoundHandle::Instance* sound = instance->m_SoundHandle.GetInstance())
    {
        if ((sound->GetMode() & audiokit::MODE_CREATESTREAM) != 0 && sound->GetResource().m_Size != 0 && sound->GetClip() != nullptr)
            sound->GetClip()->ReleaseHandleIf(instance->m_SoundHandle);
    }
    // Deleting also unlinks the instance from its lists and empties its handles. It has to be the
    // last use of the instance.
    NORVA_DELETE(instance, kMemAudio);
    return audiokit::OK;
}

// ------------------------------------------------------------------ handles

SoundChannel::SoundChannel(SoundChannelInstance* instance) : m_SharedData(instance != nullptr ? instance->GetSharedData() : nullptr)
{
    // A handle counts as a reference on the shared data, not on the instance, so copies never
    // prolong a voice.
    if (m_SharedData != nullptr)
        m_SharedData->Retain();
}

SoundChannel::SoundChannel(const SoundChannel& other) : m_SharedData(other.m_SharedData)
{
    if (m_SharedData != nullptr)
        m_SharedData->Retain();
}

SoundChannel& SoundChannel::operator=(const SoundChannel& other)
{
    if (m_SharedData == other.m_SharedData)
        return *this;
    // The new reference is taken before the old one is dropped. The comparison above already
    // covers self-assignment and two handles on the same voice.
    if (other.m_SharedData != nullptr)
        other.m_SharedData->Retain();
    Clear();
    m_SharedData = other.m_SharedData;
    return *this;
}

SoundChannel::~SoundChannel()
{
    Clear();
}

// The returned handle does not own the instance: dropping it leaves the voice alive until its end
// callback deletes it.
SoundChannel SoundChannel::Create(const SoundHandle& sound, bool paused)
{
    return SoundChannel(NORVA_NEW(SoundChannelInstance, kMemAudio)(sound, paused));
}

SoundChannelInstance* SoundChannel::operator->() const
{
    AUDIO_MAIN_THREAD_CHECK();
    // Can be null once the voice has ended, so callers test GetInstance or HasInstance before
    // using the arrow.
    return GetInstance();
}

SoundChannelInstance* SoundChannel::GetInstance() const
{
    return m_SharedData != nullptr ? static_cast<SoundChannelInstance*>(m_SharedData->GetTarget()) : nullptr;
}

void SoundChannel::Clear()
{
    if (m_SharedData != nullptr)
        m_SharedData->Release(kMemAudio);
    m_SharedData = nullptr;
}

void SoundChannel::ForgetInstance()
{
    // The instance lives on with its own reference; only the way to it through handles is cut, and
    // it cannot be restored from a handle.
    if (m_SharedData != nullptr)
        m_SharedData->SetTarget(nullptr);
}
