/*
 * Splits a voice into an instance, which holds its state, and SoundChannel, a copyable handle that
 * does not keep it alive. The two meet in a counted WeakPtrSharedData whose target becomes null
 * when the instance goes, so holders must expect null at any later call. Most setters return the
 * kit's result, or OK when the value is only buffered. Volume, pitch and pause are plain fields:
 * after changing one, call the matching Update method to send it to the kit.
 */
#pragma once
// One playing or about-to-play voice. It exists before the kit has a channel
// for it: every parameter set while its sound loads is buffered and written
// to the kit channel once, in a fixed order, when one is attached. It
// composes the pitch and pause the kit gets, and is destroyed by the kit's
// end callback.
#include <cstdint>

#include "Runtime/audio/AudioCommon.h"
#include "Runtime/audio/AudioList.h"
#include "Runtime/audio/sound/SoundHandle.h"

class AudioSource;

class SoundChannelInstance
{
public:
    // Holds the last value set for each parameter, plus one bit for each that the kit has yet to
    // receive. The values stay valid after their marks are cleared, and some getters answer from
    // them.
    struct ParameterBuffer
    {
        enum Mark : uint32_t
        {
            kPos = 1u << 0,
            kVel = 1u << 1,
            kOrientation = 1u << 2,
            kDopplerLevel = 1u << 3,
            kMinDist = 1u << 4,
            kMaxDist = 1u << 5,
            kPanLevel = 1u << 6,
            kSpread = 1u << 7,
            kPan = 1u << 8,
            kGroup = 1u << 9,
            kDelayHi1 = 1u << 10,
            kDelayLo1 = 1u << 11,
            kDelayHi2 = 1u << 12,
            kDelayLo2 = 1u << 13,
            kDelayHi3 = 1u << 14,
            kDelayLo3 = 1u << 15,
            kPositionPCM = 1u << 16,
            kPriority = 1u << 17,
            kReverbProperties = 1u << 18,
            kMute = 1u << 19,
            kLoop = 1u << 20,
            // Summary bit set with any other mark, so Apply can return at once when nothing was
            // marked since the last flush.
            kSomethingPending = 1u << 31,
        };
        audiokit::Vector pos{};
        audiokit::Vector vel{};
        audiokit::Vector orientation{};
        float dopplerlevel = 0.0f;
        float minDist = 0.0f;
        float maxDist = 0.0f;
        float panlevel = 0.0f;
        float spread = 0.0f;
        float pan = 0.0f;
        audiokit::ChannelGroup* group = nullptr;
        // Indexed directly by the delay type, 1 to 3, so slot 0 stays unused.
        uint32_t delayhi[4] = {};
        uint32_t delaylo[4] = {};
        uint32_t position_pcm = 0;
        int priority = 0;
        audiokit::ReverbChannelProperties reverbproperties{};
        bool mute = false;
        bool loop = false;
        uint32_t marks = 0;

        // Adds to the marks already set; it does not store the value, which the caller must do
        // itself.
        void Mark(uint32_t mark) { marks |= mark | kSomethingPending; }
        // With several bits in the argument, one pending bit is enough for true.
        bool IsPending(uint32_t mark) const { return (marks & mark) != 0; }
        void Apply(audiokit::Channel& channel);
    };

    SoundChannelInstance(const SoundHandle& sound, bool paused);
    ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    void SetFMODChannel(audiokit::Channel* channel);
    audiokit::Channel* GetFMODChannel() const { return m_FMODChannel; }
    void ApplyBufferedParameters();

    int set3DAttributes(const audiokit::Vector* pos, const audiokit::Vector* vel);
    int set3DConeOrientation(const audiokit::Vector* orientation);
    int get3DConeOrientation(audiokit::Vector* orientation);
    int set3DDopplerLevel(float level);
    int set3DMinMaxDistance(float minDistance, float maxDistance);
    int set3DPanLevel(float level);
    int set3DSpread(float degrees);
    int setChannelGroup(audiokit::ChannelGroup* group);
    int setDelay(int type, uint32_t hi, uint32_t lo);
    int getDelay(int type, uint32_t* hi, uint32_t* lo);
    int setMute(bool mute);
    int setPan(float pan);
    int setPriority(int priority);
    int setReverbProperties(const audiokit::ReverbChannelProperties* properties);
    int getReverbProperties(audiokit::ReverbChannelProperties* properties);
    int SetPositionPCM(uint32_t position);
    int SetLoop(bool loop);
    int isPlaying(bool* playing);
    int isVirtual(bool* isVirtual);

    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();

    // Stopping an attached channel destroys it before this returns.
    void Stop();
    void Update();

    static audiokit::Result FMODChannelCallback(audiokit::Channel* channel, int type, void* data1, void* data2);

    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    // Kept apart from m_Pitch so the doppler work can change it alone; UpdatePitch multiplies the
    // two.
    float m_DopplerPitch = 1.0f;
    // Read from the kit channel when it is attached; until then 1 is only a placeholder that is
    // not sent.
    float m_BaseFrequency = 1.0f;
    bool m_Paused;
    // Set by Stop on a voice still in the pending list, which may have no kit channel to end it.
    bool m_StoppedBeforeStart = false;
    // Not owned. It is cleared before ForgetChannel is called, and may be null for a voice without
    // a source.
    AudioSource* m_Source = nullptr;

    const ParameterBuffer& GetBuffer() const { return m_Buffer; }
    const SoundHandle& GetSoundHandle() const { return m_SoundHandle; }
    WeakPtrSharedData* GetSharedData() const { return m_SharedData; }
    // Membership in the pending list is the waiting state itself; there is no separate flag to
    // keep in step.
    bool IsWaiting() const { return m_PendingNode.IsInList(); }

private:
    friend class SoundHandle::Instance;
    friend class SoundManager;

    ParameterBuffer m_Buffer;
    SoundUserDataGeneric m_UserData;
    // Null before the kit channel is attached and again once its end callback has run; the setters
    // choose between buffering and calling the kit by it.
    audiokit::Channel* m_FMODChannel = nullptr;
    SoundHandle m_SoundHandle;
    AudioListNode<SoundChannelInstance> m_InstanceNode;
    AudioListNode<SoundChannelInstance> m_PendingNode;
    AudioListNode<SoundChannelInstance> m_ManagerNode;
    // The instance's own reference, released in the destructor after the target has been emptied.
    WeakPtrSharedData* m_SharedData;
};

// A weak handle on a channel instance.
class SoundChannel
{
public:
    SoundChannel() = default;
    explicit SoundChannel(SoundChannelInstance* instance);
    SoundChannel(const SoundChannel& other);
    SoundChannel& operator=(const SoundChannel& other);
    ~SoundChannel();

    static SoundChannel Create(const SoundHandle& sound, bool paused);

    SoundChannelInstance* operator->() const;
    SoundChannelInstance* GetInstance() const;
    bool HasInstance() const { return GetInstance() != nullptr; }
    // Drops this handle's reference (the instance is not touched).
    void Clear();
    // Makes every handle on the instance see nothing from now on.
    void ForgetInstance();
    WeakPtrSharedData* GetSharedData() const { return m_SharedData; }

private:
    // Null for an empty handle. A non-null pointer does not mean the voice still exists; only its
    // target tells.
    WeakPtrSharedData* m_SharedData = nullptr;
};
