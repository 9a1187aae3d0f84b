// Sound handles, channels and clips: sharing and clones, playing while a
// sound loads, buffered channel parameters, disposal, the clip's creation
// modes, its queue and stream callbacks, a clip loaded from a resource file
// and played into the kit, and damaged clip data.
#include "Tests/Runtime/audio/AudioTestSupport.h"

#include <thread>

#include "Runtime/audio/AudioCommon.h"
#include "Runtime/audio/sound/SoundChannel.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Frames per second of most clips below: 4410 frames last 0.1 s and 44100 frames last 1 s.
constexpr int kRate = 44100;

// Polls at most 500 times with 2 ms between, so roughly a second or more. Running out of tries is
// no failure here: the function just returns, and the caller has to check the load state itself.
void WaitUntilLoaded(AudioManager& manager, const SoundHandle& handle)
{
    for (int i = 0; i < 500 && handle.GetLoadState() != SoundHandle::kLoadStateReady && handle.GetLoadState() != SoundHandle::kLoadStateFailed; ++i)
    {
        // A sound gets ready, and its waiting channels start, inside this update. Sleeping without
        // it would wait for nothing.
        manager.GetSoundManager()->Update();
        if (handle.GetLoadState() == SoundHandle::kLoadStateReady)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

StreamedResource ResourceOf(const AudioClip& clip)
{
    return clip.GetResource();
}
}

TEST_F(AudioTest, IdenticalShareableRequestsShareOneInstance)
{
    AudioManager& manager = StartManager();
    AudioClip* clip = MakeClip(MakeWav(kRate, 1, 4410, 440.0, 0.5), kRate, 1, 0.1f);
    SoundManager& sounds = *manager.GetSoundManager();
    const audiokit::Mode mode = clip->GetMode();
    SoundHandle a = sounds.GetHandle(ResourceOf(*clip), 0, mode, kSoundHandleShareable, clip);
    SoundHandle b = sounds.GetHandle(ResourceOf(*clip), 0, mode, kSoundHandleShareable, clip);
    ASSERT_FALSE(a.IsNull());
    EXPECT_EQ(a.GetInstance(), b.GetInstance());
    // The last argument asks for an instance of its own even though a matching shareable one
    // exists.
    SoundHandle forced = sounds.GetHandle(ResourceOf(*clip), 0, mode, kSoundHandleShareable, clip, true);
    EXPECT_NE(a.GetInstance(), forced.GetInstance());
    // This clip has a resource name of its own, so it cannot match the instances above. What keeps
    // its two handles apart is the missing shareable flag, as their requests are identical.
    AudioClip* other = MakeClip(MakeWav(kRate, 1, 4410, 440.0, 0.5), kRate, 1, 0.1f, 0, "other.resource");
    SoundHandle unshared = sounds.GetHandle(ResourceOf(*other), 0, mode, 0, other);
    SoundHandle unsharedAgain = sounds.GetHandle(ResourceOf(*other), 0, mode, 0, other);
    EXPECT_NE(unshared.GetInstance(), unsharedAgain.GetInstance());
    // A missing sub-sound plays the whole file.
    EXPECT_EQ(nullptr, a->GetFSB());
    EXPECT_NE(nullptr, a->GetSound());
    EXPECT_EQ(SoundHandle::kLoadStateReady, a.GetLoadState());
    // 4410 frames at 44100 per second are 100 ms.
    EXPECT_NEAR(100.0f, a.GetLengthMS(), 1.0f);
}

// Follows one channel through both of its states. Before the sound is ready it has no kit channel
// and keeps what is set on it in a buffer; afterwards the buffer has been sent and calls reach the
// kit directly. The steps before the wait must therefore run while the sound is still loading,
// which the load state assertion makes sure of.
TEST_F(AudioTest, APlayOnALoadingSoundStartsWhenTheSoundIsReadyWithItsBufferedParameters)
{
    AudioManager& manager = StartManager();
    AudioClip* clip = MakeClip(MakeWav(kRate, 1, 44100, 440.0, 0.5), kRate, 1, 1.0f);
    SoundManager& sounds = *manager.GetSoundManager();
    // The nonblocking mode makes the handle come back before the sound is loaded. With the clip's
    // plain mode the sound is ready at once, as the sharing test above shows, and there would be
    // nothing to buffer.
    SoundHandle handle = sounds.GetHandle(ResourceOf(*clip), 0, clip->GetMode() | audiokit::MODE_NONBLOCKING, kSoundHandleShareable, clip);
    ASSERT_FALSE(handle.IsNull());
    ASSERT_NE(SoundHandle::kLoadStateReady, handle.GetLoadState());
    EXPECT_EQ(0.0f, handle.GetLengthMS()) << "no length while loading";
    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_TRUE(channel.HasInstance());
    SoundChannelInstance& instance = *channel.GetInstance();
    EXPECT_EQ(nullptr, instance.GetFMODChannel());
    bool flag = false;
    // A waiting channel answers queries with OK instead of an error, so callers need not know that
    // it has not started: it counts as virtual and as not playing.
    EXPECT_EQ(audiokit::OK, instance.isVirtual(&flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(audiokit::OK, instance.isPlaying(&flag));
    EXPECT_FALSE(flag);
    EXPECT_EQ(audiokit::OK, instance.setDelay(audiokit::DELAYTYPE_DSPCLOCK_START, 0, 4096));
    // Both start at 9 so that the expected 0 must have been written by the call.
    uint32_t hi = 9, lo = 9;
    instance.getDelay(audiokit::DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    EXPECT_EQ(0u, hi);
    EXPECT_EQ(4096u, lo);
    instance.set3DMinMaxDistance(-1.0f, -5.0f);
    EXPECT_EQ(-1.0f, instance.GetBuffer().minDist) << "a waiting channel stores the values as given";
    EXPECT_EQ(-5.0f, instance.GetBuffer().maxDist);
    // These fields are set without an update call. They still reach the kit, because starting the
    // channel sends them.
    instance.m_Volume = 0.25f;
    instance.m_Pitch = 0.5f;
    instance.m_DopplerPitch = 1.2f;
    {
        // The stored pair goes to the kit unchanged, which refuses it.
        LogCapture log;
        WaitUntilLoaded(manager, handle);
        EXPECT_TRUE(log.Contains("set3DMinMaxDistance(minDist, maxDist) (An invalid parameter was passed to this function.)"));
    }
    ASSERT_EQ(SoundHandle::kLoadStateReady, handle.GetLoadState());
    audiokit::Channel* kit = instance.GetFMODChannel();
    ASSERT_NE(nullptr, kit) << "started in the update that made the sound ready";
    // The marks are cleared even though the kit has refused the distance pair: a refused value is
    // not kept for another try.
    EXPECT_EQ(0u, instance.GetBuffer().marks) << "every buffered value was sent";
    float value = 0.0f;
    kit->getVolume(&value);
    EXPECT_FLOAT_EQ(0.25f, value);
    kit->getFrequency(&value);
    // The clip's rate is multiplied by both pitches: 44100 * 0.5 * 1.2 = 26460.
    EXPECT_FLOAT_EQ(26460.0f, value);
    kit->getDelay(audiokit::DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    EXPECT_EQ(4096u, lo);
    EXPECT_EQ(audiokit::OK, instance.set3DMinMaxDistance(-1.0f, -5.0f)) << "attached, the kit gets (0, 0)";
    EXPECT_NEAR(1000.0f, handle.GetLengthMS(), 1.0f);
    // The instance reference dangles after this call, since the end callback destroys the object
    // during the stop. From here on only the channel handle may be asked.
    instance.Stop();
    EXPECT_FALSE(channel.HasInstance()) << "the kit's end callback destroyed it";
}

TEST_F(AudioTest, AChannelStoppedWhileWaitingNeverStartsAndItsSoundIsDisposed)
{
    AudioManager& manager = StartManager();
    AudioClip* clip = MakeClip(MakeWav(kRate, 1, 44100, 440.0, 0.5), kRate, 1, 1.0f);
    SoundManager& sounds = *manager.GetSoundManager();
    SoundHandle handle = sounds.GetHandle(ResourceOf(*clip), 0, clip->GetMode() | audiokit::MODE_NONBLOCKING, kSoundHandleShareable, clip);
    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_TRUE(channel.HasInstance());
    // There is no kit channel to stop yet, so the stop is just noted. The instance itself lives on
    // until the sound has finished loading.
    channel->Stop();
    EXPECT_TRUE(channel->m_StoppedBeforeStart);
    // Releasing the last handle of a loading sound keeps it.
    handle.Release();
    EXPECT_EQ(1, sounds.GetLoadingCount());
    EXPECT_EQ(0, sounds.GetDisposedCount());
    for (int i = 0; i < 500 && sounds.GetLoadingCount() != 0; ++i)
    {
        // The load runs to its end even though nobody wants the sound any more; these updates see
        // it finish.
        sounds.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The sound must not turn up among the loaded ones, as no handle is left that could use it.
    EXPECT_EQ(0, sounds.GetLoadedCount());
    // One more update, because a sound whose load has just ended may still be waiting among the
    // disposed.
    sounds.Update();
    EXPECT_EQ(0, sounds.GetDisposedCount()) << "the disposed sound was destroyed";
    EXPECT_FALSE(channel.HasInstance());
}

TEST_F(AudioTest, ASecondPlayOfAnInstancePerPlaySoundMakesAClone)
{
    AudioManager& manager = StartManager();
    AudioClip* clip = MakeClip(MakeWav(kRate, 1, 44100, 440.0, 0.5), kRate, 1, 1.0f);
    SoundHandle handle = manager.GetSoundManager()->GetHandle(ResourceOf(*clip), 0, clip->GetMode(), kSoundHandleInstancePerPlay, clip);
    // Taken before the first play, because CreateChannel may change which instance the handle
    // names: the first play uses this instance, the second moves the handle on to a clone.
    SoundHandle::Instance* first = handle.GetInstance();
    SoundChannel one = handle.CreateChannel(true);
    ASSERT_TRUE(one.HasInstance());
    SoundChannel two = handle.CreateChannel(true);
    ASSERT_TRUE(two.HasInstance());
    EXPECT_NE(first, handle.GetInstance()) << "the caller's handle now names the clone";
    // The clone hangs on the instance it was made from, so it can be reached from there.
    EXPECT_EQ(handle.GetInstance(), first->GetNextClone());
    one->Stop();
    two->Stop();
}

TEST_F(AudioTest, UnloadingAClipDestroysItsInstancesBeforeItReturns)
{
    AudioManager& manager = StartManager();
    AudioClip* clip = MakeClip(MakeWav(kRate, 1, 4410, 440.0, 0.5), kRate, 1, 0.1f);
    ASSERT_TRUE(clip->LoadAudioData());
    ASSERT_EQ(1, manager.GetSoundManager()->GetLoadedCount());
    SoundChannel channel = clip->CreateChannel(false);
    ASSERT_TRUE(channel.HasInstance());
    // A channel in use does not hold off the unloading. No manager update runs between this call
    // and the checks, so the sound and its channel must be gone by the time it returns, and must
    // not be left on the disposed list either.
    ASSERT_TRUE(clip->UnloadAudioData());
    EXPECT_EQ(0, manager.GetSoundManager()->GetLoadedCount());
    EXPECT_EQ(0, manager.GetSoundManager()->GetDisposedCount());
    EXPECT_FALSE(channel.HasInstance());
}

TEST_F(AudioTest, AClipFromAResourceFileLoadsOnTheLoadingThreadAndPlaysIntoTheKit)
{
    AudioManager& manager = StartManager();
    AudioClip* clip = MakeClip(MakeWav(48000, 1, 4800, 1000.0, 0.5), 48000, 1, 0.1f, 4096);
    // The threaded step runs on a thread of its own, as in a real load. Joining it first means
    // that the main thread looks at a finished step and not at one under way.
    std::thread loader([clip]() { clip->AwakeAfterLoadThreaded(); });
    loader.join();
    ASSERT_TRUE(clip->HasPendingSound());
    // The main-thread step takes over the sound the other thread made, which is why nothing is
    // pending afterwards. It has to come second: before the threaded step there is nothing to take
    // over.
    clip->AwakeAfterLoad(2);
    EXPECT_FALSE(clip->HasPendingSound());
    ASSERT_EQ(3, clip->GetLoadState());
    EXPECT_FLOAT_EQ(0.1f, clip->GetLength());
    SoundChannel channel = clip->CreateChannel(true);
    ASSERT_TRUE(channel.HasInstance());
    channel->setChannelGroup(manager.GetChannelGroup_FX_UseVolume());
    channel->m_Paused = false;
    channel->UpdatePauseState();
    const std::vector<float> out = Mix(manager, 4);
    // The wave was made with a level of 0.5 and comes out with the same peak, so group and mixer
    // leave the gain as it is.
    EXPECT_NEAR(0.5f, Peak(out), 0.01f);
}

TEST_F(AudioTest, DamagedClipDataIsRefusedWithTheSoundLayersError)
{
    AudioManager& manager = StartManager();
    std::string damaged = MakeWav(kRate, 1, 4410, 440.0, 0.5);
    // Twelve bytes replace twelve, so the size and the samples stay as they were and the header
    // alone is damaged.
    damaged.replace(0, 12, "RIFX garbage");
    AudioClip* clip = MakeClip(damaged, kRate, 1, 0.1f);
    LogCapture log;
    // True does not mean that a sound exists: the call succeeds on damaged data too. The null
    // handle and the log tell the failure, so callers have to look at the handle.
    EXPECT_TRUE(clip->LoadAudioData());
    EXPECT_TRUE(clip->GetSoundHandle().IsNull());
    EXPECT_FALSE(clip->CreateChannel(true).HasInstance());
    EXPECT_TRUE(log.Contains("Error: Cannot create FMOD::Sound instance for resource " + clip->GetResource().m_Source + ", ("));
    EXPECT_EQ(0, manager.GetSoundManager()->GetLoadedCount());
}

TEST_F(AudioTest, ClipCreationModesFollowFormatLoadTypeAndChannels)
{
    struct Case
    {
        int channels, compression, loadType;
        float length;
        bool tracker;
        audiokit::Mode mode;
        uint32_t flags;
    };
    // Each row gives channels, compression, load type, length and tracker, then the mode and flags
    // expected. The third and fourth rows differ in load type alone, 0 against 2, and that changes
    // the mode from 0x152 to 0xD2 and the flags from 0 to 2.
    const Case cases[] = {
        {2, 5, 2, 0.3f, false, 0x232, 0},
        {6, 1, 1, 2.0f, false, 0xD2, 2},
        {2, 0, 0, 2.0f, false, 0x152, 0},
        {2, 0, 2, 2.0f, false, 0xD2, 2},
        {2, 1, 1, 2.0f, true, 0x4252, 2},
    };
    for (const Case& c : cases)
    {
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateOnMainThread));
        SampleClip::StoredFields fields;
        fields.channels = c.channels;
        fields.compressionFormat = c.compression;
        fields.loadType = c.loadType;
        fields.length = c.length;
        fields.isTrackerFormat = c.tracker;
        // No manager is started in this test: mode and flags follow from the stored fields alone.
        clip->SetStoredFields(fields);
        EXPECT_EQ(c.mode, clip->GetMode()) << c.channels << " channels, format " << c.compression << ", load type " << c.loadType;
        EXPECT_EQ(c.flags, clip->GetHandleFlags());
        // Destroyed here because the clip is not listed in m_Objects, as the clips of other tests
        // are.
        DestroyObject(clip);
    }
}

TEST_F(AudioTest, AudioTypesComeFromTheWholeText)
{
    EXPECT_FALSE(IsAudioTypeSupported("OGG"));
    EXPECT_TRUE(IsAudioTypeSupported("Mp3"));
    // The text is compared as a whole and its ending is not looked at, so a URL must be cut down
    // to its extension first.
    EXPECT_FALSE(IsAudioTypeSupported("http://example.com/a.mp3"));
    EXPECT_EQ(kAudioTypeWAV, GetAudioTypeFromExtension("WAV"));
    EXPECT_EQ(kAudioTypeUnknown, GetAudioTypeFromExtension("flac"));
}

TEST_F(AudioTest, TheQueueGivesOnlyWholeRequests)
{
    StartManager();
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateOnMainThread));
    m_Objects.push_back(clip->GetInstanceID());
    std::vector<uint8_t> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i);
    clip->QueueAudioData(bytes.data(), bytes.size());
    std::vector<uint8_t> out(1024);
    void* destination = out.data();
    // A request for more than is queued gets nothing and takes nothing. Had it used up the 1000
    // bytes, the 600 asked for next could not be given and 400 would not remain.
    EXPECT_FALSE(clip->GetQueuedAudioData(&destination, 1024));
    EXPECT_TRUE(clip->GetQueuedAudioData(&destination, 600));
    EXPECT_EQ(400u, clip->GetLegacyData()->queuedData.size());
    // Bytes leave from the front, so the new first byte is number 600, whose value is 600 - 512 =
    // 88.
    EXPECT_EQ(uint8_t(600 % 256), clip->GetLegacyData()->queuedData[0]);
}

namespace
{
// A download that stays unfinished: 10000 bytes are expected and 4000 have arrived. The tests
// below place their reads on either side of that 4000 mark. The locks do nothing, as the bytes do
// not change while a callback runs.
class PartialDownload : public AudioStreamSource
{
public:
    bool IsDone() const override { return false; }
    void Lock() override {}
    void Unlock() override {}
    uint64_t GetExpectedSize() const override { return 10000; }
    const uint8_t* GetReceivedBytes() const override { return m_Bytes.data(); }
    uint64_t GetReceivedCount() const override { return m_Bytes.size(); }
    std::vector<uint8_t> m_Bytes = std::vector<uint8_t>(4000, 7);
};
}

TEST_F(AudioTest, AStreamReadAheadOfTheDownloadIsNotReady)
{
    PartialDownload download;
    unsigned size = 0;
    void* handle = nullptr;
    void* record = nullptr;
    // The name parameter carries the address of the download object, not a text. The callback
    // casts it back, so the pointer must be that of the AudioStreamSource.
    ASSERT_EQ(audiokit::OK, AudioClip::StreamFileOpen(reinterpret_cast<const char*>(&download), 0, &size, &handle, &record));
    EXPECT_EQ(10000u, size);
    // 5000 lies within the 10000 expected but past the 4000 received, and the received count
    // decides.
    EXPECT_EQ(audiokit::ERR_FILE_COULDNOTSEEK, AudioClip::StreamFileSeek(handle, 5000, record));
    EXPECT_EQ(audiokit::OK, AudioClip::StreamFileSeek(handle, 3000, record));
    std::vector<uint8_t> buffer(2000);
    unsigned read = 0;
    // From 3000 there are 1000 bytes up to the end of what arrived. The read hands them over and
    // reports the end of the file because 2000 were asked for, so the count matters even when the
    // result is not OK.
    EXPECT_EQ(audiokit::ERR_FILE_EOF, AudioClip::StreamFileRead(handle, buffer.data(), 2000, &read, record));
    EXPECT_EQ(1000u, read);
    download.m_Bytes.resize(4000);
    // The seek callback refuses such a position, so the record is written directly. Index 2 relies
    // on the order of the record's fields and has to follow any change to it.
    static_cast<uint32_t*>(record)[2] = 5000;  // the position field, moved past what arrived
    // With no byte at all to give, the answer is "not ready" and not the end of the file, so the
    // reader can try again later.
    EXPECT_EQ(audiokit::ERR_NOTREADY, AudioClip::StreamFileRead(handle, buffer.data(), 100, &read, record));
    EXPECT_EQ(audiokit::OK, AudioClip::StreamFileClose(handle, record));
}

TEST_F(AudioTest, InitStreamRefusesAnUnknownType)
{
    StartManager();
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateOnMainThread));
    m_Objects.push_back(clip->GetInstanceID());
    PartialDownload download;
    LogCapture log;
    // The last dot of this URL is in a folder name. Taking what follows it as the extension would
    // give "v2/file"; the URL has to count as having none.
    EXPECT_FALSE(clip->InitStream(&download, "http://host/dir.v2/file", nullptr, false, false, 0));
    EXPECT_TRUE(log.Contains("Unable to determine the audio type from the URL (http://host/dir.v2/file) . Please specify the type."));
    // Here the type is found in the URL and then refused, with a message of its own. The download
    // lies on the stack and is passed in for the second time, so InitStream must leave a refused
    // source to its caller.
    EXPECT_FALSE(clip->InitStream(&download, "http://host/a.ogg", nullptr, false, false, 0));
    EXPECT_TRUE(log.Contains("Streaming of 'ogg' on this platform is not supported"));
}

// The core reaches clips fed by downloads and script filters only through
// the module's interface: a refused stream is freed and answers null, a null
// filter is ignored and asking for a filter's unit never makes one.
TEST_F(AudioTest, TheModuleInterfaceRefusesAStreamItCannotTypeAndIgnoresAbsentFilters)
{
    StartManager();
    IAudio* audio = GetIAudio();
    ASSERT_NE(nullptr, audio);
    LogCapture log;
    // The source comes from the heap because this call takes it over, unlike InitStream above. The
    // test must not free it.
    EXPECT_EQ(nullptr, audio->CreateAudioClipFromStream(NORVA_NEW(PartialDownload, kMemAudio)(), "http://host/file", false, false, 0));
    EXPECT_TRUE(log.Contains("Unable to determine the audio type from the URL (http://host/file) . Please specify the type."));
    EXPECT_EQ(nullptr, audio->GetFilterDSP(nullptr));
    EXPECT_EQ(nullptr, audio->GetOrCreateFilterDSP(nullptr));
    // These calls give nothing to compare. The check is that each of them returns.
    audio->DestroyAudioCustomFilter(nullptr);
    audio->SetDSPBypass(nullptr, true);
    audio->ReservedMediaHookA();
    audio->ReservedMediaHookB();
    audio->OnPlayerShutdown();
    audio->OnSceneLoading();
}

using AudioDeathTest = AudioTest;

TEST_F(AudioDeathTest, AChannelCallFromAnotherThreadEndsTheProcess)
{
    // In this style the child process runs the test binary anew up to the death statement instead
    // of going on from a bare fork, which would carry over locks held by other threads of this
    // process but not the threads themselves.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AudioManager& manager = StartManager();
    AudioClip* clip = MakeClip(MakeWav(kRate, 1, 4410, 440.0, 0.5), kRate, 1, 0.1f);
    SoundChannel channel = clip->CreateChannel(true);
    ASSERT_TRUE(channel.HasInstance());
    SoundChannelInstance* instance = channel.GetInstance();
    (void)manager;
    EXPECT_DEATH(
        {
            // This runs in a process of its own that made its own folders
            // and ends without its tear-down or exit handlers.
            std::error_code ignored;
            std::filesystem::remove_all(m_Folder, ignored);
            std::filesystem::remove_all(ScriptingDataFolderForTests(), ignored);
            std::thread worker([instance]() { instance->setPan(0.5f); });
            worker.join();
        },
        "may only be called from main thread");
    // The statement above ran in the child, so the channel of this process is still there and has
    // to be stopped.
    channel->Stop();
}

TEST_F(AudioTest, AClipWithEncoderPrimingLoopsPastThePrimingFrames)
{
    AudioManager& manager = StartManager();
    AudioClip* clip = MakeClip(MakeWav(kRate, 1, 8000, 440.0, 0.5), kRate, 1, 0.1f);
    SampleClip::StoredFields fields;
    fields.channels = 1;
    fields.frequency = kRate;
    fields.length = 0.1f;
    fields.resource = clip->GetResource();
    // This format is what brings in the priming; the other fields repeat what the clip was made
    // with.
    fields.compressionFormat = 7;
    clip->SetStoredFields(fields);
    SoundHandle handle = manager.GetSoundManager()->GetHandle(clip->GetResource(), 0, clip->GetMode(), 0, clip);
    ASSERT_FALSE(handle.IsNull());
    unsigned start = 0, end = 0;
    ASSERT_EQ(audiokit::OK, handle->GetSound()->getLoopPoints(&start, audiokit::TIMEUNIT_PCM, &end, audiokit::TIMEUNIT_PCM));
    EXPECT_EQ(2112u, start);
    // 0.1 s * 44100 = 4410 frames of sound, and 2112 frames of priming before them put the end at
    // 6522. The wave has 8000 frames, so the loop lies inside it.
    EXPECT_EQ(unsigned(0.1f * kRate + 2112.0), end);
}

// The mixer finishes a voice between two kit updates: until the update tells
// its end, the kit answers "invalid handle" for it, and a source changing the
// channel's volume, pitch or pan meanwhile (music fading as its clip ends) is
// no error.
TEST_F(AudioTest, AChannelTheMixerHasFinishedTakesChangesQuietlyUntilItsEndIsTold)
{
    AudioManager& manager = StartManager();
    // 441 frames are 10 ms, short enough for the voice to end within the mixing below. Looping is
    // turned off for the same reason: a looping voice would not end.
    AudioClip* clip = MakeClip(MakeWav(kRate, 1, 441, 440.0, 0.5), kRate, 1, 0.01f);
    SoundHandle handle = manager.GetSoundManager()->GetHandle(ResourceOf(*clip), 0, clip->GetMode(), 0, clip);
    ASSERT_FALSE(handle.IsNull());
    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_TRUE(channel.HasInstance());
    SoundChannelInstance& instance = *channel.GetInstance();
    ASSERT_NE(nullptr, instance.GetFMODChannel());
    channel->setChannelGroup(manager.GetChannelGroup_FX_UseVolume());
    channel->SetLoop(false);
    channel->m_Paused = false;
    channel->UpdatePauseState();
    Mix(manager, 8);
    bool playing = true;
    ASSERT_EQ(audiokit::ERR_INVALID_HANDLE, instance.GetFMODChannel()->isPlaying(&playing)) << "ended, its end not told yet";
    {
        LogCapture log;
        instance.m_Volume = 0.5f;
        instance.UpdateVolume();
        instance.m_Pitch = 2.0f;
        instance.UpdatePitch();
        instance.setPan(-1.0f);
        // The first message is read only if the expectation fails, and then the list is not empty.
        EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
    }
    // The kit's own update delivers the end callback. Until it runs, the instance stays alive and
    // keeps a kit channel that no longer answers.
    manager.GetFMODSystem()->update();
    EXPECT_FALSE(channel.HasInstance()) << "the end callback destroyed it";
}
