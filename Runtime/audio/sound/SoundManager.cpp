/*
 * Drives a kit sound from creation to release. A new instance goes through IntegrateFMODSound into
 * the loading or the loaded list, Update polls the loading ones and starts the channels that
 * waited for them, and DisposeSound only queues an instance, which a later pass of Update deletes
 * once its load has ended. Handles share ownership by count: when the last one lets go of a
 * finished instance, the instance asks the manager to dispose it. List work and handle changes
 * belong to the main thread, and FlushDisposedSounds runs Update in a loop when a caller must wait
 * for the deletions.
 */
#include "Runtime/audio/sound/SoundManager.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "Runtime/audio/AudioClip.h"
#include "Runtime/audio/AudioManager.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/utility/Format.h"

namespace
{
constexpr const char* kSoundManagerSourceFile = "Runtime/audio/sound/SoundManager.cpp";
#define SOUND_KIT_CHECK(call) AUDIO_KIT_CHECK(kSoundManagerSourceFile, call)

// A flush that waits longer than this for the kit to finish loading gives
// up: a load that never ends must not hold quit or unload forever.
constexpr int kFlushRounds = 500;

class InstanceSharedData : public WeakPtrSharedData
{
public:
    explicit InstanceSharedData(void* target) : WeakPtrSharedData(target) {}
};

InstanceID ContextOf(SampleClip* clip)
{
    return clip != nullptr ? clip->GetInstanceID() : 0;
}
}

void ReportSoundNotPlayed(int result, int32_t contextInstanceID)
{
    if (result == audiokit::ERR_CHANNEL_ALLOC)
        WarningStringObject("Ran out of virtual channels. Sound will not be played.", contextInstanceID);
    else
        ErrorStringObject(Format("Sound could not be played. FMOD Error: %s", KitErrorText(result)), contextInstanceID);
}

// ------------------------------------------------------------------ handles

SoundHandle::SoundHandle(Instance* instance) : m_SharedData(instance != nullptr ? instance->m_SharedData : nullptr)
{
    // An instance that has been through Dispose has no shared data left, so a handle made from it
    // comes out empty.
    if (m_SharedData != nullptr)
        m_SharedData->Retain();
}

SoundHandle::SoundHandle(const SoundHandle& other) : m_SharedData(other.m_SharedData)
{
    if (m_SharedData != nullptr)
        m_SharedData->Retain();
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    AUDIO_MAIN_THREAD_CHECK();
    // Covers self-assignment and two empty handles; past this point the two blocks differ.
    if (m_SharedData == other.m_SharedData)
        return *this;
    // The new block is retained before the old one is let go, and m_SharedData is switched before
    // the old instance is told, so this handle is already consistent if that call ends in a
    // disposal.
    if (other.m_SharedData != nullptr)
        other.m_SharedData->Retain();
    WeakPtrSharedData* old = m_SharedData;
    m_SharedData = other.m_SharedData;
    if (old != nullptr)
    {
        // The target has to be read before Release, which may free the block if this was its last
        // reference.
        Instance* instance = static_cast<Instance*>(old->GetTarget());
        old->Release(kMemAudio);
        if (instance != nullptr)
            instance->ReleaseIfNotReferenced();
    }
    return *this;
}

SoundHandle::~SoundHandle()
{
    // An empty handle leaves before the thread check, so it may be destroyed on any thread.
    if (m_SharedData == nullptr)
        return;
    AUDIO_MAIN_THREAD_CHECK();
    Instance* instance = static_cast<Instance*>(m_SharedData->GetTarget());
    m_SharedData->Release(kMemAudio);
    m_SharedData = nullptr;
    if (instance != nullptr)
        instance->ReleaseIfNotReferenced();
}

void SoundHandle::Release()
{
    *this = SoundHandle();
}

SoundHandle::Instance* SoundHandle::GetInstance() const
{
    return m_SharedData != nullptr ? static_cast<Instance*>(m_SharedData->GetTarget()) : nullptr;
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    AUDIO_MAIN_THREAD_CHECK();
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->GetLoadState() == kLoadStateFailed)
        return SoundChannel();
    // The handle passes itself along because a play may retarget it to a clone.
    return instance->CreateChannel(*this, paused);
}

SoundHandle::LoadState SoundHandle::GetLoadState() const
{
    const Instance* instance = GetInstance();
    return instance != nullptr ? instance->GetLoadState() : kLoadStateNone;
}

float SoundHandle::GetLengthMS() const
{
    const Instance* instance = GetInstance();
    return instance != nullptr ? instance->GetLengthMS() : 0.0f;
}

// ---------------------------------------------------------------- instances

SoundHandle::Instance::Instance()
    : m_ListNode(this)
    , m_UserData(SoundUserDataGeneric::Make(this))
    , m_SubsoundIndex(-1)
    , m_FSB(nullptr)
    , m_Sound(nullptr)
    , m_LoadState(kLoadStateLoadingFSB)
    , m_Mode(0)
    , m_Clip(nullptr)
    , m_Flags(0)
    , m_PreviousClone(this)
    , m_NextClone(this)
    , m_Disposed(false)
    , m_SharedData(NORVA_NEW(InstanceSharedData, kMemAudio)(this))
{
}

SoundHandle::Instance::~Instance()
{
    // The channels' handles on this instance must not dispose it again.
    m_Disposed = true;
    while (AudioListNode<SoundChannelInstance>* node = m_Channels.First())
    {
        SoundChannelInstance* channel = node->GetOwner();
        // A channel stopped before it ever got a kit channel has nothing to stop and is deleted
        // directly. For the others, a changed list head after Stop shows that the channel has
        // already been destroyed, and deleting it again would be a double free.
        if (!(channel->m_StoppedBeforeStart && channel->m_FMODChannel == nullptr))
        {
            channel->Stop();
            // An attached channel is destroyed by the kit's end callback.
            if (m_Channels.First() != node)
                continue;
        }
        NORVA_DELETE(channel, kMemAudio);
    }
    if (m_SharedData != nullptr)
    {
        // Handles may still hold the block after this, so its target is cleared first and they
        // then read as empty instead of pointing at freed memory.
        m_SharedData->SetTarget(nullptr);
        m_SharedData->Release(kMemAudio);
        m_SharedData = nullptr;
    }
    LeaveCloneRing();
    // Releasing a bank frees its sub-sounds too, so m_Sound is released by itself only when there
    // is no bank.
    if (m_FSB != nullptr)
        SOUND_KIT_CHECK(m_FSB->release());
    else if (m_Sound != nullptr)
        SOUND_KIT_CHECK(m_Sound->release());
    m_ListNode.Unlink();
    m_PendingChannels.Clear();
    m_Channels.Clear();
}

float SoundHandle::Instance::GetLengthMS() const
{
    // The length reads as 0 until the load has finished, so a caller can't tell a loading sound
    // from an empty one by it.
    if (m_LoadState != kLoadStateReady || m_Sound == nullptr)
        return 0.0f;
    unsigned length = 0;
    SOUND_KIT_CHECK(m_Sound->getLength(&length, audiokit::TIMEUNIT_MS));
    return float(length);
}

void SoundHandle::Instance::JoinCloneRing(Instance& other)
{
    // The other instance is taken out of its own ring first and then inserted right after this
    // one. With a ring A, B, the call A.JoinCloneRing(C) gives A, C, B.
    other.LeaveCloneRing();
    other.m_NextClone = m_NextClone;
    other.m_PreviousClone = this;
    m_NextClone->m_PreviousClone = &other;
    m_NextClone = &other;
}

void SoundHandle::Instance::LeaveCloneRing()
{
    // An instance alone in its ring points at itself, so these writes need no null checks and
    // leaving twice does no harm.
    m_PreviousClone->m_NextClone = m_NextClone;
    m_NextClone->m_PreviousClone = m_PreviousClone;
    m_PreviousClone = m_NextClone = this;
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    AUDIO_MAIN_THREAD_CHECK();
    // The instance's own reference counts as one, so a count of 1 means no handle is left. With
    // two handles the count is 3; dropping one gives 2 and nothing happens, dropping the other
    // gives 1 and the sound is disposed.
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() != 1)
        return;
    // A sound still loading is left in its list even with no handles, and its load goes on.
    if (m_LoadState != kLoadStateReady && m_LoadState != kLoadStateFailed)
        return;
    if (SoundManager* manager = ::GetSoundManager())
        manager->DisposeSound(this);
}

void SoundHandle::Instance::Dispose()
{
    AUDIO_MAIN_THREAD_CHECK();
    // Stopping channels can destroy them and drop their handles. This extra reference keeps the
    // count above 1 meanwhile, so ReleaseIfNotReferenced can't start a second disposal inside the
    // loop.
    SoundHandle keepAlive(this);
    for (AudioListNode<SoundChannelInstance>* node = m_Channels.First(); node != nullptr;)
    {
        // Read before Stop, which may destroy the channel together with its node.
        AudioListNode<SoundChannelInstance>* next = node->GetNext();
        node->GetOwner()->Stop();
        node = next;
    }
    if (m_SharedData != nullptr)
    {
        // Cutting the block off now makes every handle read as empty at once, although the
        // instance itself may live on in the disposed list until its load ends. It also means that
        // keepAlive finds no target when it goes out of scope.
        m_SharedData->SetTarget(nullptr);
        m_SharedData->Release(kMemAudio);
        m_SharedData = nullptr;
    }
    LeaveCloneRing();
    if (SoundManager* manager = ::GetSoundManager())
        manager->DisposeSound(this);
}

void SoundHandle::Instance::UpdateLoadState()
{
    audiokit::OpenState state = audiokit::OPENSTATE_LOADING;
    // One call climbs at most one step, so a background bank needs at least two calls: the first
    // finds the bank open and fetches the sub-sound, the second finds the sub-sound open and makes
    // the instance ready.
    if (m_LoadState == kLoadStateLoadingSubSound)
    {
        // Anything but OK from the query leaves the state as it is, and the next call asks again.
        if (m_Sound == nullptr || m_Sound->getOpenState(&state) != audiokit::OK)
            return;
        if (state == audiokit::OPENSTATE_READY)
        {
            SOUND_KIT_CHECK(m_Sound->setUserData(&m_UserData));
            m_LoadState = kLoadStateReady;
        }
        else if (state == audiokit::OPENSTATE_ERROR)
            m_LoadState = kLoadStateFailed;
    }
    else if (m_LoadState == kLoadStateLoadingFSB)
    {
        if (m_FSB == nullptr || m_FSB->getOpenState(&state) != audiokit::OK)
            return;
        if (state == audiokit::OPENSTATE_READY)
        {
            m_Sound = GetSubSound(m_FSB, m_SubsoundIndex);
            if (m_Sound != nullptr)
                m_LoadState = kLoadStateLoadingSubSound;
            else
            {
                // With no such sub-sound the opened sound is itself the one to play. It moves over
                // to m_Sound and m_FSB is cleared, so that the destructor releases it exactly
                // once.
                m_Sound = m_FSB;
                m_FSB = nullptr;
                SOUND_KIT_CHECK(m_Sound->setUserData(&m_UserData));
                m_LoadState = kLoadStateReady;
            }
        }
        else if (state == audiokit::OPENSTATE_ERROR)
            m_LoadState = kLoadStateFailed;
    }
}

SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& self, bool paused)
{
    AUDIO_MAIN_THREAD_CHECK();
    if (m_LoadState == kLoadStateFailed)
        return SoundChannel();
    if (m_Disposed)
    {
        ErrorString("Error: Trying to play disposed sound!\n");
        return SoundChannel();
    }
    SoundManager* manager = ::GetSoundManager();
    if (manager == nullptr)
        return SoundChannel();
    Instance* target = this;
    // The first play uses this instance itself; only a play that finds a channel already here
    // needs a clone. The clone has the same resource, mode, flags and clip, and forceNew keeps
    // GetHandle from returning an existing shareable instance instead.
    if ((m_Flags & kSoundHandleInstancePerPlay) != 0 && !m_Channels.Empty())
    {
        SoundHandle clone = manager->GetHandle(m_Resource, m_SubsoundIndex, m_Mode, m_Flags, m_Clip, true);
        Instance* cloneInstance = clone.GetInstance();
        if (cloneInstance == nullptr)
            return SoundChannel();
        JoinCloneRing(*cloneInstance);
        // Dispose also takes the failed clone out of the ring it has just joined.
        if (cloneInstance->m_LoadState == kLoadStateFailed)
        {
            cloneInstance->Dispose();
            return SoundChannel();
        }
        // From here the caller's handle refers to the clone. The original stays alive because the
        // channels in its m_Channels hold handles on it.
        self = clone;
        target = cloneInstance;
        if (target->m_LoadState != kLoadStateReady)
        {
            SoundChannelInstance* channel = NORVA_NEW(SoundChannelInstance, kMemAudio)(self, paused);
            target->m_PendingChannels.PushBack(channel->m_PendingNode);
            target->m_Channels.PushBack(channel->m_InstanceNode);
            return SoundChannel(channel);
        }
    }
    SoundChannelInstance* channel = NORVA_NEW(SoundChannelInstance, kMemAudio)(self, paused);
    if (target->m_LoadState != kLoadStateReady)
    {
        // The pending list is what Update starts from once the load ends; m_Channels is what
        // Dispose and the destructor walk. A waiting channel must be in both.
        target->m_PendingChannels.PushBack(channel->m_PendingNode);
        target->m_Channels.PushBack(channel->m_InstanceNode);
        return SoundChannel(channel);
    }
    audiokit::System* system = GetAudioManagerPtr() != nullptr ? GetAudioManagerPtr()->GetFMODSystem() : nullptr;
    audiokit::Channel* kitChannel = nullptr;
    // The kit channel is started paused, so nothing is heard before SetFMODChannel has taken it
    // over. Without a sound system the result is an error and the play is reported below.
    const int result = system != nullptr ? system->playSound(audiokit::CHANNEL_FREE, target->m_Sound, true, &kitChannel) : audiokit::ERR_INVALID_HANDLE;
    if (result == audiokit::OK && kitChannel != nullptr)
    {
        target->m_Channels.PushBack(channel->m_InstanceNode);
        channel->SetFMODChannel(kitChannel);
        return SoundChannel(channel);
    }
    // The sound counts as ready but its stream can't start yet. The caller still gets a channel,
    // and Update tries it again from the pending list.
    if (result == audiokit::ERR_NOTREADY)
    {
        WarningStringObject(Format("Streaming system overload -- deferring playback. FMOD Error: %s", KitErrorText(result)), ContextOf(m_Clip));
        target->m_PendingChannels.PushBack(channel->m_PendingNode);
        target->m_Channels.PushBack(channel->m_InstanceNode);
        return SoundChannel(channel);
    }
    ReportSoundNotPlayed(result, ContextOf(m_Clip));
    // The channel was put in no list of this instance, so it is deleted here and the caller gets
    // an empty one.
    NORVA_DELETE(channel, kMemAudio);
    return SoundChannel();
}

// ------------------------------------------------------------------ manager

audiokit::Sound* GetSubSound(audiokit::Sound* sound, int index)
{
    // Null is an ordinary answer here: UpdateLoadState and IntegrateFMODSound take it to mean that
    // the sound itself is the one to play.
    if (sound == nullptr)
        return nullptr;
    int count = 0;
    if (!SOUND_KIT_CHECK(sound->getNumSubSounds(&count)) || count <= 0)
        return nullptr;
    audiokit::Sound* subSound = nullptr;
    if (sound->getSubSound(index, &subSound) != audiokit::OK)
        return nullptr;
    return subSound;
}

SoundManager::SoundManager()
{
    // The static function is registered because it needs no object; it looks up the current
    // manager when called. The destructor has to unregister the same function.
    GetGlobalCallbacks().registeredNeverInvoked31.Register(&SoundManager::OnExitPlayModeStatic);
}

SoundManager::~SoundManager()
{
    GetGlobalCallbacks().registeredNeverInvoked31.Unregister(&SoundManager::OnExitPlayModeStatic);
    audiokit::System* system = GetAudioManagerPtr() != nullptr ? GetAudioManagerPtr()->GetFMODSystem() : nullptr;
    // Gives background loads a chance to finish first: at most 500 rounds with a sleep of 10 ms
    // each, so about 5 seconds or a little more. FlushDisposedSounds below may wait as long again.
    for (int round = 0; !m_LoadingSounds.Empty() && round < kFlushRounds; ++round)
    {
        Update();
        if (system != nullptr)
            system->update();
        if (!m_LoadingSounds.Empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Still loading after the wait: disposed all the same, so none outlives
    // us (through this manager, whether or not the audio manager still
    // names it).
    for (AudioList<SoundHandle::Instance>* list : {&m_LoadedSounds, &m_LoadingSounds})
        while (AudioListNode<SoundHandle::Instance>* node = list->First())
        {
            SoundHandle::Instance* instance = node->GetOwner();
            instance->Dispose();
            // Still being in this list means that Dispose did not reach this manager. DisposeSound
            // ignores an instance whose flag is set, so the flag is cleared before the direct
            // call; otherwise the node would stay at the head and the loop would not end.
            if (node->GetList() == list)
            {
                instance->m_Disposed = false;
                DisposeSound(instance);
            }
        }
    FlushDisposedSounds();
    // Whatever the flush gave up on is deleted here whatever its load state.
    while (AudioListNode<SoundHandle::Instance>* node = m_DisposedSounds.First())
        NORVA_DELETE(node->GetOwner(), kMemAudio);
    m_ModifiedClips.Clear();
    // The channel objects are only unlinked, not deleted, so none of them keeps a link into a list
    // that is going away.
    while (AudioListNode<SoundChannelInstance>* node = m_Channels.First())
        node->Unlink();
}

void SoundManager::LinkChannel(SoundChannelInstance& channel)
{
    m_Channels.PushBack(channel.m_ManagerNode);
}

int SoundManager::CreateSoundInstance(const char* path, audiokit::Mode mode, SampleClip* clip, uint64_t length, uint64_t offset,
                                      audiokit::CreateSoundExInfo* exinfo, SoundHandle::Instance** out)
{
    *out = nullptr;
    AudioManager* manager = GetAudioManagerPtr();
    audiokit::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return audiokit::ERR_INVALID_PARAM;
    // A clip that failed before gets its stored error back without another attempt or log line. A
    // caller with its own exinfo skips this and always tries.
    if (clip != nullptr && exinfo == nullptr && clip->GetSoundCreationFailure() != 0)
        return clip->GetSoundCreationFailure();
    audiokit::CreateSoundExInfo defaults;
    if (exinfo == nullptr)
    {
        std::memset(&defaults, 0, sizeof(defaults));
        defaults.cbsize = sizeof(audiokit::CreateSoundExInfo);
        // The kit's fields hold 32 bits, so larger values are clamped instead of wrapping:
        // 0x100000000 becomes 0xFFFFFFFF, where a plain cast would give 0.
        defaults.length = length > 0xFFFFFFFFull ? 0xFFFFFFFFu : unsigned(length);
        defaults.fileoffset = offset > 0xFFFFFFFFull ? 0xFFFFFFFFu : unsigned(offset);
        if ((mode & audiokit::MODE_NONBLOCKING) == 0)
            defaults.suggestedsoundtype = audiokit::SOUND_TYPE_BANK;
        exinfo = &defaults;
    }
    SoundHandle::Instance* instance = NORVA_NEW(SoundHandle::Instance, kMemAudio)();
    // A provisional state: IntegrateFMODSound sets the final one when the instance enters a list.
    instance->m_LoadState = (mode & audiokit::MODE_NONBLOCKING) != 0 ? SoundHandle::kLoadStateLoadingFSB : SoundHandle::kLoadStateLoadingSubSound;
    instance->m_Mode = mode;
    instance->m_Clip = clip;
    // This writes into the caller's structure when one was passed, as does the retry below. The
    // kit keeps the pointer, so m_UserData must stay at its address as long as the sound exists.
    exinfo->userdata = &instance->m_UserData;
    audiokit::Sound* sound = nullptr;
    int result = system->createSound(path, mode, exinfo, &sound);
    // The suggested type was wrong for this data, so the hint is dropped and the kit is asked once
    // more. Without a hint there is nothing to change and the first error stands.
    if (result == audiokit::ERR_FORMAT && exinfo->suggestedsoundtype != 0)
    {
        exinfo->suggestedsoundtype = 0;
        result = system->createSound(path, mode, exinfo, &sound);
    }
    if (result != audiokit::OK)
    {
        ErrorStringObject(Format("Error: Cannot create FMOD::Sound instance for resource %s, (%s)", path != nullptr ? path : "",
                                 KitErrorText(result)),
                          ContextOf(clip));
        // A stored sound that cannot be made is refused once, not on every play.
        if (clip != nullptr && exinfo == &defaults)
            clip->SetSoundCreationFailure(result);
        // Never linked nor handed out: its shared data and it go together.
        instance->m_SharedData->SetTarget(nullptr);
        NORVA_DELETE(instance, kMemAudio);
        return result;
    }
    instance->m_FSB = sound;
    *out = instance;
    return audiokit::OK;
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subSoundIndex, audiokit::Mode mode, uint32_t flags, SampleClip* clip,
                                    bool forceNew)
{
    AUDIO_MAIN_THREAD_CHECK();
    if (!forceNew)
    {
        // Only loaded sounds are searched, so two requests made while the first is still loading
        // create two instances. The requested flags and clip are not compared: a match keeps those
        // it was created with.
        for (AudioListNode<SoundHandle::Instance>* node = m_LoadedSounds.First(); node != nullptr; node = node->GetNext())
        {
            SoundHandle::Instance& instance = *node->GetOwner();
            if (instance.m_Resource == resource && instance.m_SubsoundIndex == subSoundIndex && instance.m_Mode == mode &&
                (instance.m_Flags & kSoundHandleShareable) != 0)
                return SoundHandle(&instance);
        }
    }
    SoundHandle::Instance* instance = nullptr;
    if (CreateSoundInstance(resource.m_Source.c_str(), mode, clip, resource.m_Size, resource.m_Offset, nullptr, &instance) != audiokit::OK)
        return SoundHandle();
    return IntegrateFMODSound(instance, resource, flags, subSoundIndex, SoundHandle::kLoadStateLoadingFSB);
}

int SoundManager::CreateSoundInternal(const char* name, audiokit::Mode mode, audiokit::CreateSoundExInfo* exinfo, SoundHandle& out, uint32_t flags,
                                      SampleClip* clip)
{
    AUDIO_MAIN_THREAD_CHECK();
    SoundHandle::Instance* instance = nullptr;
    const int result = CreateSoundInstance(name, mode, clip, 0, 0, exinfo, &instance);
    if (result != audiokit::OK)
    {
        out = SoundHandle();
        return result;
    }
    // The created sound is played as it is, with no sub-sound lookup, so it moves to m_Sound and
    // the instance goes straight into the loaded list.
    instance->m_Sound = instance->m_FSB;
    instance->m_FSB = nullptr;
    out = IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateReady);
    return audiokit::OK;
}

SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip*)
{
    AUDIO_MAIN_THREAD_CHECK();
    if (instance == nullptr)
        return SoundHandle();
    audiokit::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    if (sound == nullptr)
        return SoundHandle();
    // If another loaded instance already plays this very kit sound, its handle is returned, so
    // that two instances don't both come to own the sound.
    for (AudioListNode<SoundHandle::Instance>* node = m_LoadedSounds.First(); node != nullptr; node = node->GetNext())
        if (node->GetOwner() != instance && node->GetOwner()->m_LoadState == SoundHandle::kLoadStateReady && node->GetOwner()->m_Sound == sound)
            return SoundHandle(node->GetOwner());
    // Puts the sound back where a fresh load would have it, so IntegrateFMODSound can sort out
    // m_FSB and m_Sound by the usual path.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    return IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateLoadingFSB);
}

SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags, int subSoundIndex,
                                             SoundHandle::LoadState state)
{
    AUDIO_MAIN_THREAD_CHECK();
    // A blocking creation has already finished, so the sub-sound is resolved here and the instance
    // is ready at once. A background one keeps its state and is resolved later by UpdateLoadState.
    if (state == SoundHandle::kLoadStateLoadingFSB && (instance->m_Mode & audiokit::MODE_NONBLOCKING) == 0)
    {
        instance->m_Sound = GetSubSound(instance->m_FSB, subSoundIndex);
        if (instance->m_Sound == nullptr)
        {
            instance->m_Sound = instance->m_FSB;
            instance->m_FSB = nullptr;
        }
        state = SoundHandle::kLoadStateReady;
    }
    instance->m_Flags = flags;
    instance->m_SubsoundIndex = subSoundIndex;
    instance->m_LoadState = state;
    instance->m_Resource = resource;
    // For a background load m_Sound is still null here; UpdateLoadState attaches the user data
    // when the sound becomes ready.
    if (instance->m_Sound != nullptr)
        SOUND_KIT_CHECK(instance->m_Sound->setUserData(&instance->m_UserData));
    if (state == SoundHandle::kLoadStateReady)
        m_LoadedSounds.PushBack(instance->m_ListNode);
    else
        m_LoadingSounds.PushBack(instance->m_ListNode);
    SampleClip* clip = instance->m_Clip;
    audiokit::Sound* clipSound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    if (clip != nullptr && clipSound != nullptr && clip->GetCompressionFormat() == 7)
    {
        // With a stored length of 2 and a frequency of 44100 this gives 88200 + 2112 = 90312, so
        // the loop is set from 2112 to 90312. The end is clamped to 32 bits like the sizes above.
        const double frames = double(clip->GetStoredLength()) * double(clip->GetFrequency()) + 2112.0;
        const uint64_t end = SaturatingToUInt64(frames);
        SOUND_KIT_CHECK(clipSound->setLoopPoints(2112, audiokit::TIMEUNIT_PCM, unsigned(end > 0xFFFFFFFFull ? 0xFFFFFFFFu : end), audiokit::TIMEUNIT_PCM));
    }
    return SoundHandle(instance);
}

void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    AUDIO_MAIN_THREAD_CHECK();
    // The flag makes a second call harmless, which the code counts on: Dispose, a dropped handle
    // and a failed load can each lead here for the same instance.
    if (instance == nullptr || instance->m_Disposed)
        return;
    // The node moves over from the loading or loaded list. Nothing is freed here, so callers may
    // go on using the instance until the disposed list is next processed.
    m_DisposedSounds.PushBack(instance->m_ListNode);
    instance->m_Disposed = true;
}

void SoundManager::FlushDisposedSounds()
{
    AUDIO_MAIN_THREAD_CHECK();
    audiokit::System* system = GetAudioManagerPtr() != nullptr ? GetAudioManagerPtr()->GetFMODSystem() : nullptr;
    // Empties the whole disposed list, not just one sound, and each round is a full Update that
    // also advances other loads and channels. Expect this to block the main thread for 5 seconds
    // or more if a load hangs.
    for (int round = 0; !m_DisposedSounds.Empty(); ++round)
    {
        if (round == kFlushRounds)
        {
            ErrorString("A sound still loading could not be released in time: it is released once its load ends.");
            return;
        }
        Update();
        if (system != nullptr)
            system->update();
        if (!m_DisposedSounds.Empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void SoundManager::UpdateChannels()
{
    for (AudioListNode<SoundChannelInstance>* node = m_Channels.First(); node != nullptr;)
    {
        // Taken first, so the walk goes on even if the channel leaves the list during its own
        // Update.
        AudioListNode<SoundChannelInstance>* next = node->GetNext();
        node->GetOwner()->Update();
        node = next;
    }
}

void SoundManager::StartPendingChannels(SoundHandle::Instance& instance)
{
    audiokit::System* system = GetAudioManagerPtr() != nullptr ? GetAudioManagerPtr()->GetFMODSystem() : nullptr;
    bool anyLive = false;
    for (AudioListNode<SoundChannelInstance>* node = instance.m_PendingChannels.First(); node != nullptr;)
    {
        AudioListNode<SoundChannelInstance>* next = node->GetNext();
        SoundChannelInstance& channel = *node->GetOwner();
        // Stopped while it waited: it must not start now, so it only leaves the pending list.
        if (channel.m_StoppedBeforeStart)
        {
            node->Unlink();
            node = next;
            continue;
        }
        anyLive = true;
        audiokit::Channel* kitChannel = nullptr;
        const int result = system != nullptr ? system->playSound(audiokit::CHANNEL_FREE, instance.m_Sound, true, &kitChannel) : audiokit::ERR_INVALID_HANDLE;
        if (result == audiokit::OK && kitChannel != nullptr)
        {
            // Only the pending link is cut; the channel stays in m_Channels and is now an ordinary
            // playing one.
            node->Unlink();
            channel.SetFMODChannel(kitChannel);
        }
        else if (result == audiokit::ERR_NOTREADY)
            WarningStringObject(Format("Streaming system overload -- deferring playback. FMOD Error: %s", KitErrorText(result)),
                                ContextOf(instance.m_Clip));
        else
            ReportSoundNotPlayed(result, ContextOf(instance.m_Clip));
        node = next;
    }
    if (!anyLive)
        DisposeSound(&instance);
    else
        m_LoadedSounds.PushBack(instance.m_ListNode);
}

void SoundManager::Update()
{
    AUDIO_MAIN_THREAD_CHECK();
    // The order matters: loads are advanced before the disposed list is processed, so a load that
    // fails in this call is also deleted in this call, and its handles then report kLoadStateNone.
    UpdateChannels();
    for (AudioListNode<SoundHandle::Instance>* node = m_LoadingSounds.First(); node != nullptr;)
    {
        // The node is about to move to another list, after which its own GetNext would lead into
        // that list.
        AudioListNode<SoundHandle::Instance>* next = node->GetNext();
        SoundHandle::Instance& instance = *node->GetOwner();
        instance.UpdateLoadState();
        if (instance.m_LoadState == SoundHandle::kLoadStateReady)
        {
            if (!instance.m_PendingChannels.Empty())
                StartPendingChannels(instance);
            else
                m_LoadedSounds.PushBack(instance.m_ListNode);
        }
        else if (instance.m_LoadState == SoundHandle::kLoadStateFailed)
            DisposeSound(&instance);
        node = next;
    }
    // Loaded sounds whose channels had to wait (no free voice, a stream not
    // ready) are retried here each frame.
    for (AudioListNode<SoundHandle::Instance>* node = m_LoadedSounds.First(); node != nullptr;)
    {
        AudioListNode<SoundHandle::Instance>* next = node->GetNext();
        SoundHandle::Instance& instance = *node->GetOwner();
        if (!instance.m_PendingChannels.Empty())
            StartPendingChannels(instance);
        node = next;
    }
    for (AudioListNode<SoundHandle::Instance>* node = m_DisposedSounds.First(); node != nullptr;)
    {
        AudioListNode<SoundHandle::Instance>* next = node->GetNext();
        SoundHandle::Instance* instance = node->GetOwner();
        // The kit may still be working on a loading sound, so that one is only polled here. A
        // sound that becomes ready in this pass is deleted by the next Update.
        if (instance->m_LoadState == SoundHandle::kLoadStateReady || instance->m_LoadState == SoundHandle::kLoadStateFailed)
            NORVA_DELETE(instance, kMemAudio);
        else
            instance->UpdateLoadState();
        node = next;
    }
}

void SoundManager::RegisterModifiedClip(SampleClip& clip)
{
    m_ModifiedClips.PushBack(clip.GetModifiedClipNode());
}

void SoundManager::UnloadClip(SampleClip& clip)
{
    AUDIO_MAIN_THREAD_CHECK();
    // Matching goes by resource, not by clip pointer, so clones made for single plays and
    // instances shared through the same resource are disposed as well.
    AudioList<SoundHandle::Instance>* lists[2] = {&m_LoadingSounds, &m_LoadedSounds};
    for (AudioList<SoundHandle::Instance>* list : lists)
        for (AudioListNode<SoundHandle::Instance>* node = list->First(); node != nullptr;)
        {
            AudioListNode<SoundHandle::Instance>* next = node->GetNext();
            if (node->GetOwner()->m_Resource == clip.GetResource())
                node->GetOwner()->Dispose();
            node = next;
        }
    // Waits until the kit has let go of the sounds, within the limit of the flush, before the
    // caller carries on with the unload.
    FlushDisposedSounds();
    clip.GetModifiedClipNode().Unlink();
}

void SoundManager::OnExitPlayModeStatic()
{
    if (SoundManager* manager = ::GetSoundManager())
        manager->OnExitPlayMode();
}

void SoundManager::OnExitPlayMode()
{
    for (AudioListNode<SampleClip>* node = m_ModifiedClips.First(); node != nullptr;)
    {
        // Read before the clip is touched, so the walk holds if the call takes the clip out of the
        // list.
        AudioListNode<SampleClip>* next = node->GetNext();
        SampleClip& clip = *node->GetOwner();
        if (clip.GetPreloadAudioData())
            clip.LoadAudioData();
        else
            clip.UnloadAudioData();
        node = next;
    }
}
