/*
 * Pairs a small copyable handle with the instance it points at. Both share a counted
 * WeakPtrSharedData block whose target is the instance, so the handle looks the target up again
 * whenever it needs it and gives empty answers once that is null. The instance holds one count
 * itself, keeps its kit sound and its channels, and climbs through the load states until it can
 * play. SoundManager moves its list node from list to list and finally deletes it.
 */
#pragma once
// Weak, reference-counted handles on the kit's sounds. An instance is one
// loaded or loading kit sound owned by the sound manager; clips hold it
// through SoundHandle, which sees nothing once the instance is gone.
#include <cstdint>

#include "Runtime/audio/AudioCommon.h"
#include "Runtime/audio/AudioList.h"
#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/files/StreamedResource.h"

class SampleClip;
class SoundChannelInstance;
class SoundChannel;

class SoundHandle
{
public:
    enum LoadState : int32_t
    {
        kLoadStateNone = 0,
        kLoadStateLoadingFSB = 1,
        kLoadStateLoadingSubSound = 2,
        kLoadStateReady = 3,
        kLoadStateFailed = 4,
    };

    class Instance;

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    void Release();
    // Empty when the handle is empty, the instance is gone or it failed.
    SoundChannel CreateChannel(bool paused);
    // Yields a null pointer for an empty handle or a gone instance, so check IsNull before going
    // through it.
    Instance* operator->() const { return GetInstance(); }
    Instance* GetInstance() const;
    bool IsNull() const { return GetInstance() == nullptr; }
    // Compares the shared blocks, not the instances: a handle whose instance is gone differs from
    // an empty one, though IsNull is true for both.
    bool operator==(const SoundHandle& other) const { return m_SharedData == other.m_SharedData; }
    bool operator!=(const SoundHandle& other) const { return m_SharedData != other.m_SharedData; }

    // The same for a missing instance: answered on the handle itself.
    LoadState GetLoadState() const;
    float GetLengthMS() const;

private:
    WeakPtrSharedData* m_SharedData = nullptr;
};

class SoundHandle::Instance
{
public:
    Instance();
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    void ReleaseIfNotReferenced();
    void Dispose();
    void UpdateLoadState();
    SoundChannel CreateChannel(SoundHandle& self, bool paused);

    LoadState GetLoadState() const { return m_LoadState; }
    float GetLengthMS() const;
    SampleClip* GetClip() const { return m_Clip; }
    audiokit::Sound* GetSound() const { return m_Sound; }
    audiokit::Sound* GetFSB() const { return m_FSB; }
    audiokit::Mode GetMode() const { return m_Mode; }
    uint32_t GetFlags() const { return m_Flags; }
    const StreamedResource& GetResource() const { return m_Resource; }
    int GetSubsoundIndex() const { return m_SubsoundIndex; }
    bool IsDisposed() const { return m_Disposed; }
    int GetChannelCount() const { return m_Channels.Size(); }
    int GetPendingChannelCount() const { return m_PendingChannels.Size(); }
    WeakPtrSharedData* GetSharedData() const { return m_SharedData; }
    Instance* GetNextClone() const { return m_NextClone; }

private:
    friend class SoundManager;
    friend class SoundChannelInstance;
    friend class SoundHandle;

    void JoinCloneRing(Instance& other);
    void LeaveCloneRing();

    // The one link that places the instance in the manager's loading, loaded or disposed list.
    AudioListNode<Instance> m_ListNode;
    SoundUserDataGeneric m_UserData;
    int m_SubsoundIndex;
    AudioList<SoundChannelInstance> m_Channels;
    // While m_FSB is set it is the object to release, and m_Sound, if set, is its sub-sound. A
    // sound without sub-sounds ends up in m_Sound alone.
    audiokit::Sound* m_FSB;
    audiokit::Sound* m_Sound;
    LoadState m_LoadState;
    audiokit::Mode m_Mode;
    SampleClip* m_Clip;
    uint32_t m_Flags;
    StreamedResource m_Resource;
    // Channels waiting to start. Each is in m_Channels as well, so stopping or destroying the
    // instance reaches it too.
    AudioList<SoundChannelInstance> m_PendingChannels;
    Instance* m_PreviousClone;
    Instance* m_NextClone;
    bool m_Disposed;
    WeakPtrSharedData* m_SharedData;
};

template<>
inline const char* SoundUserDataGeneric::GetUserDataString<SoundHandle::Instance>()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
}
template<>
inline const char* SoundUserDataGeneric::GetUserDataString<SoundChannelInstance>()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
}

// Sound handle flags.
enum SoundHandleFlags : uint32_t
{
    kSoundHandleShareable = 1u << 0,
    // A play while the instance already has a channel goes to a new clone of it.
    kSoundHandleInstancePerPlay = 1u << 1,
};
