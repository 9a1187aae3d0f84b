// Audio sources and the listener: play, restart and resume, disabled
// sources, clips swapped, distance clamps, scheduled and delayed starts with
// pauses on the DSP clock, the 3D update's rolloff, reverb send and doppler,
// the listener's velocity, and a source heard through its groups.
#include "Tests/Runtime/audio/AudioTestSupport.h"

#include <atomic>
#include <cstring>

#include "Runtime/audio/AudioCommon.h"
#include "Runtime/audio/AudioEffectHost.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Clips are made at this rate, and the tests also turn seconds into DSP ticks and spectrum bins
// with it, so their expected numbers hold while the mixer runs at the same rate.
constexpr int kSourceRate = 48000;

// Gives frames a fixed length instead of the wall clock's: at 50 a frame lasts 0.02 s, the time by
// which the doppler and velocity tests expect a move to be divided.
void SetFrameRate(int rate)
{
    TimeManager* time = GetTimeManager();
    time->SetCaptureFrameRate(rate);
    time->Update();
    time->Update();
}

// Joins the two halves of the channel's 64-bit start tick: hi 1 and lo 0 give 4294967296. The cast
// comes before the shift because shifting a 32-bit value by 32 is undefined.
uint64_t StartDelay(SoundChannelInstance& channel)
{
    uint32_t hi = 0, lo = 0;
    channel.getDelay(audiokit::DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    return (uint64_t(hi) << 32) | lo;
}
}

// Sources of one test share one manager and one clip, both made at first need. The pointers here
// own nothing: the base fixture destroys the objects by their instance IDs.
class AudioSourceTest : public AudioTest
{
protected:
    // The play-on-awake flag is set after the component has been added, so tests that rely on it
    // switch the source off and on again to make it count.
    AudioSource* MakeSource(const Vector3f& position, bool playOnAwake = false)
    {
        m_Manager = &StartManagerOnce();
        GameObject* go = MakeObject("Source", position);
        AudioSource* source = Add<AudioSource>(*go, "AudioSource");
        source->SetPlayOnAwake(playOnAwake);
        // One second of mono 440 Hz at amplitude 0.5, made once because a second clip under the
        // default name would overwrite the first one's file. A test that needs another clip sets
        // m_Clip before its first call.
        if (m_Clip == nullptr)
            m_Clip = MakeClip(MakeWav(kSourceRate, 1, kSourceRate, 440.0, 0.5), kSourceRate, 1, 1.0f);
        source->SetAudioClip(m_Clip);
        return source;
    }

    AudioListener* MakeListener(const Vector3f& position)
    {
        StartManagerOnce();
        GameObject* go = MakeObject("Ears", position);
        return Add<AudioListener>(*go, "AudioListener");
    }

    // StartManager remembers one manager ID, so a second start would leave the first manager out
    // of the teardown.
    AudioManager& StartManagerOnce()
    {
        if (m_Manager == nullptr)
            m_Manager = &StartManager();
        return *m_Manager;
    }

    AudioManager* m_Manager = nullptr;
    AudioClip* m_Clip = nullptr;
};

TEST_F(AudioSourceTest, PlayTwiceRestartsAndPlayWhilePausedResumes)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0));
    source->Play();
    SoundChannelInstance* first = source->GetChannelInstance();
    ASSERT_NE(nullptr, first);
    // Play only queues the new channel; the manager's next update moves it from the scheduled list
    // to the playing sources.
    EXPECT_EQ(1, m_Manager->GetScheduledCount());
    Frame();
    EXPECT_EQ(1, m_Manager->GetSourceCount());
    EXPECT_FALSE(first->m_Paused) << "started by the manager's update";
    EXPECT_EQ(0, m_Manager->GetScheduledCount());
    source->Play();
    // A restart makes a new channel that waits, paused, for the manager's
    // next update (it may take the old channel's block, so its address
    // tells nothing); the playing channel kept would run on.
    SoundChannelInstance* second = source->GetChannelInstance();
    ASSERT_NE(nullptr, second);
    EXPECT_TRUE(second->m_Paused) << "a second play restarts";
    EXPECT_EQ(1, m_Manager->GetScheduledCount()) << "a second play restarts";
    Frame();
    EXPECT_FALSE(second->m_Paused);
    source->Pause();
    EXPECT_TRUE(second->m_Paused);
    // Play has two meanings: on a playing source it makes a new channel, as above, but on a paused
    // one it must keep the channel and so the place in the clip.
    source->Play();
    EXPECT_EQ(second, source->GetChannelInstance()) << "play on a paused source resumes it";
    EXPECT_FALSE(second->m_Paused);
    // No frame runs between this stop and the checks, so the channel and the manager's entry must
    // both go within the call.
    source->Stop(true);
    EXPECT_EQ(nullptr, source->GetChannelInstance());
    EXPECT_EQ(0, m_Manager->GetSourceCount());
}

TEST_F(AudioSourceTest, AnInactiveSourceRefusesToPlayAndMakesNoGroups)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0));
    // The source is switched off before its first play, so a group found below could only come
    // from the refused call.
    source->GetGameObjectPtr()->SetActive(false);
    LogCapture log;
    source->Play();
    EXPECT_TRUE(log.Contains("Can not play a disabled audio source"));
    EXPECT_EQ(nullptr, source->GetDryGroup());
    EXPECT_EQ(nullptr, source->GetChannelInstance());
}

TEST_F(AudioSourceTest, SettingTheSameClipKeepsPlayingAndAnotherStops)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0));
    source->Play();
    Frame();
    SoundChannelInstance* channel = source->GetChannelInstance();
    // Setting the clip already in use must be a no-op, or code that assigns it again each frame
    // would cut the sound off.
    source->SetAudioClip(m_Clip);
    EXPECT_EQ(channel, source->GetChannelInstance());
    // It has a file name of its own because the first clip's file is still in use by the playing
    // channel. 4800 frames at 48000 a second last the 0.1 s given.
    AudioClip* other = MakeClip(MakeWav(kSourceRate, 1, 4800, 880.0, 0.5), kSourceRate, 1, 0.1f, 0, "other.resource");
    source->SetAudioClip(other);
    EXPECT_EQ(nullptr, source->GetChannelInstance());
}

TEST_F(AudioSourceTest, DistancesAndSettingsAreClamped)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0));
    source->SetMinDistance(5.0f);
    // A maximum under the minimum is raised to it, so 2 becomes 5 here. The distance range can
    // therefore not turn negative.
    source->SetMaxDistance(2.0f);
    EXPECT_EQ(5.0f, source->GetMaxDistance());
    source->CheckConsistency();
    EXPECT_FLOAT_EQ(5.0f + 1e-6f, source->GetMaxDistance());
    source->SetVolume(1.5f);
    EXPECT_EQ(1.0f, source->GetVolume());
    source->SetVolume(-1.0f);
    EXPECT_EQ(0.0f, source->GetVolume());
    // Priorities run from 0 to 256 with both ends allowed: 300 comes back as 256 and -5 as 0.
    source->SetPriority(300);
    EXPECT_EQ(256, source->GetPriority());
    source->SetPriority(-5);
    EXPECT_EQ(0, source->GetPriority());
    LogCapture log;
    // Neither value can be clamped to something useful, so the setter drops it with a message and
    // the pitch stays at the 1 it had.
    source->SetPitch(std::numeric_limits<float>::quiet_NaN());
    source->SetPitch(std::numeric_limits<float>::infinity());
    EXPECT_TRUE(log.Contains("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"));
    EXPECT_TRUE(log.Contains("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"));
    EXPECT_EQ(1.0f, source->GetPitch());
}

// The sign of the time picks the rule. A positive time is a point on the clock that leaves pauses
// out, a negative one is a delay from now, and 0 starts with the next update and sets no delay.
TEST_F(AudioSourceTest, ScheduledStartsRunOnTheDSPClockLessPausedTime)
{
    AudioSource* absolute = MakeSource(Vector3f(0, 0, 0));
    AudioSource* delayed = MakeSource(Vector3f(0, 0, 0));
    AudioSource* now = MakeSource(Vector3f(0, 0, 0));
    Mix(*m_Manager, 1);
    // The two blocks mixed during the pause make the raw clock and the clock without pauses
    // differ; with equal clocks the absolute and delayed rules could not be told apart.
    m_Manager->SetPlayerPause(true);
    Mix(*m_Manager, 2);
    m_Manager->SetPlayerPause(false);
    const uint64_t paused = m_Manager->GetPausedTicks();
    ASSERT_NE(0u, paused);
    absolute->Play(2.5);
    delayed->Play(-0.5);
    now->Play(0.0);
    // Read before the frame that hands the delays to the channels. The clock moves on when blocks
    // are mixed, not with Frame, so the delay counts from this value.
    const uint64_t clock = m_Manager->GetRawDSPClock();
    Frame();
    // 2.5 s are 120000 ticks, and the paused ticks are added because the channel compares its
    // start with the raw clock, which ran on through the pause.
    EXPECT_EQ(uint64_t(2.5 * kSourceRate) + paused, StartDelay(*absolute->GetChannelInstance()));
    EXPECT_TRUE(absolute->IsScheduledStartSet());
    // Half a second is 24000 ticks from the raw clock's present value. Earlier pauses are already
    // part of that value and are not added again.
    EXPECT_EQ(uint64_t(0.5 * kSourceRate) + clock, StartDelay(*delayed->GetChannelInstance()));
    EXPECT_EQ(0u, StartDelay(*now->GetChannelInstance()));
    EXPECT_FALSE(now->IsScheduledStartSet());
    EXPECT_EQ(3, m_Manager->GetSourceCount());
    EXPECT_EQ(0, m_Manager->GetScheduledCount());

    // A pause while the start is still pending moves it later by the paused ticks.
    const uint64_t before = StartDelay(*delayed->GetChannelInstance());
    m_Manager->SetPlayerPause(true);
    Mix(*m_Manager, 3);
    m_Manager->SetPlayerPause(false);
    unsigned block = 0;
    m_Manager->GetFMODSystem()->getDSPBufferSize(&block, nullptr);
    // Three blocks passed on the raw clock while the player was paused, so the pending start moves
    // by exactly those and the listener still waits the full delay.
    EXPECT_EQ(before + 3 * block, StartDelay(*delayed->GetChannelInstance()));
}

// The logarithmic rows follow minimum / (minimum + scale * (distance - minimum)): at distance 2
// with scale 2 that is 1 / (1 + 2) = 1/3. Inside the minimum the gain stays 1. The linear row
// gives (11 - 6) / (11 - 1) = 0.5, and with equal minimum and maximum, where that division would
// be by zero, the gain is 1. The custom curve is read at 5 / 10 of the maximum.
TEST_F(AudioSourceTest, RolloffModesAttenuateByDistance)
{
    struct Case
    {
        int mode;
        float minimum, maximum, scale, distance, expected;
    };
    const Case cases[] = {
        {AudioSource::kRolloffLogarithmic, 1, 500, 1, 0.5f, 1.0f},
        {AudioSource::kRolloffLogarithmic, 1, 500, 1, 1, 1.0f},
        {AudioSource::kRolloffLogarithmic, 1, 500, 1, 2, 0.5f},
        {AudioSource::kRolloffLogarithmic, 1, 500, 1, 100, 0.01f},
        {AudioSource::kRolloffLogarithmic, 1, 500, 2, 2, 1.0f / 3.0f},
        {AudioSource::kRolloffLinear, 1, 11, 1, 6, 0.5f},
        {AudioSource::kRolloffLinear, 4, 4, 1, 100, 1.0f},
        {AudioSource::kRolloffCustom, 0, 10, 1, 5, 0.5f},
    };
    // Standing at the origin, the listener makes each source's x the distance being tested.
    AudioListener* listener = MakeListener(Vector3f(0, 0, 0));
    (void)listener;
    for (const Case& c : cases)
    {
        AudioSource* source = MakeSource(Vector3f(c.distance, 0, 0));
        // The scale belongs to the manager and is shared by its sources, so each case sets it
        // again instead of inheriting the last one's.
        m_Manager->SetRolloffScale(c.scale);
        source->SetRolloffMode(c.mode);
        // The minimum goes first, since a maximum is raised to whatever minimum is in force when
        // it is set.
        source->SetMinDistance(c.minimum);
        source->SetMaxDistance(c.maximum);
        EXPECT_NEAR(c.expected, source->CalculateDistanceAttenuation(), 1e-5f) << "mode " << c.mode << " at " << c.distance;
    }
}

TEST_F(AudioSourceTest, ReverbSendFollowsTheZoneMixCurve)
{
    const float mixes[] = {1.5f, 0.5f, 0.1f, 0.0f, 2.0f};
    const int rooms[] = {1000, -602, -2000, -10000, 1000};
    AudioSource* source = MakeSource(Vector3f(0, 0, 0));
    source->Play();
    for (size_t i = 0; i < 5; ++i)
    {
        AnimationCurve& curve = source->GetCustomCurve(3);
        curve.GetKeys()[0].value = mixes[i];
        // The key was written in place, behind the curve's back; without this a value cached from
        // the previous round could be returned.
        curve.InvalidateCache();
        source->Update3D();
        audiokit::ReverbChannelProperties props{};
        source->GetChannelInstance()->getReverbProperties(&props);
        EXPECT_EQ(rooms[i], props.Room) << "mix " << mixes[i];
    }
}

TEST_F(AudioSourceTest, ASourceMovingAwayIsPitchedDown)
{
    SetFrameRate(50);
    AudioListener* listener = MakeListener(Vector3f(0, 0, 0));
    AudioSource* source = MakeSource(Vector3f(10, 0, 0));
    // A blend of 1 makes the source fully 3D, whatever its distance, as the curve's first key is
    // the one changed.
    source->GetCustomCurve(1).GetKeys()[0].value = 1.0f;
    source->Play();
    // This frame settles the start position, from which the next 3D update measures the move.
    Frame();
    (void)listener;
    // 34 units a second at 50 frames a second.
    source->GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(10.68f, 0, 0));
    source->Update3D();
    // 0.68 units in 0.02 s are 34 units a second away from a listener at rest. With sound at 340
    // units a second the pitch is (340 - 34) / 340 = 0.9.
    EXPECT_NEAR(0.9f, source->GetChannelInstance()->m_DopplerPitch, 1e-4f);
    // Each update measures from the position of the one before, so a second one without a move
    // finds speed 0 and the pitch returns to 1.
    source->Update3D();
    EXPECT_NEAR(1.0f, source->GetChannelInstance()->m_DopplerPitch, 1e-6f) << "a source that did not move";
}

TEST_F(AudioSourceTest, TheListenerReportsItsVelocity)
{
    SetFrameRate(50);
    AudioListener* listener = MakeListener(Vector3f(0, 0, 0));
    EXPECT_EQ(listener, m_Manager->GetFirstListener());
    EXPECT_EQ(0.0f, listener->GetVelocity().x) << "the first update after enabling";
    // Half a unit within one 0.02 s frame is 25 units a second.
    listener->GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(0.5f, 0, 0));
    Frame();
    EXPECT_NEAR(25.0f, listener->GetVelocity().x, 1e-3f);
    // A listener whose object is inactive leaves the manager's list, so the manager must cope with
    // having none.
    listener->GetGameObjectPtr()->SetActive(false);
    EXPECT_EQ(nullptr, m_Manager->GetFirstListener());
}

TEST_F(AudioSourceTest, APlayingSourceIsHeardAtItsVolumeThroughItsGroups)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0));
    source->SetVolume(0.5f);
    source->Play();
    Frame();
    ASSERT_NE(nullptr, source->GetDryGroup());
    const std::vector<float> out = Mix(*m_Manager, 8);
    // The clip's amplitude of 0.5 times the source's volume of 0.5.
    EXPECT_NEAR(0.25f, Peak(out), 0.01f);
    std::vector<float> spectrum(512);
    source->GetSpectrumData(spectrum.data(), 512, 0, audiokit::FFT_WINDOW_HANNING);
    // The reading before these blocks is overwritten; the one taken after them is checked.
    Mix(*m_Manager, 4);
    source->GetSpectrumData(spectrum.data(), 512, 0, audiokit::FFT_WINDOW_HANNING);
    const size_t loudest = size_t(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
    // 512 bins over 24000 Hz are 46.875 Hz each, so 440 Hz falls at 9.39 and the loudest bin is 9.
    EXPECT_EQ(size_t(std::lround(440.0 / (kSourceRate / 2.0 / 512.0))), loudest);
    // Pausing the listener silences it.
    m_Manager->SetListenerPause(true);
    // The first two blocks after the pause are thrown away, so the check for exact silence does
    // not depend on how quickly the sound stops.
    Mix(*m_Manager, 2);
    EXPECT_EQ(0.0f, Peak(Mix(*m_Manager, 4)));
    m_Manager->SetListenerPause(false);
}

TEST_F(AudioSourceTest, ASourceWithoutGroupsReportsAZeroSpectrum)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0));
    // Filled with ones so that the zeros found afterwards must have been written by the call. The
    // source has never played and so has no group to measure.
    std::vector<float> spectrum(64, 1.0f);
    source->GetSpectrumData(spectrum.data(), 64, 0, 0);
    EXPECT_EQ(0.0f, *std::max_element(spectrum.begin(), spectrum.end()));
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWhenTheSourceIsEnabled)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0), true);
    // Off and on again, because the flag was set after the component was already added.
    source->SetEnabled(false);
    EXPECT_EQ(nullptr, source->GetChannelInstance());
    source->SetEnabled(true);
    EXPECT_NE(nullptr, source->GetChannelInstance());
    source->SetEnabled(false);
    EXPECT_EQ(nullptr, source->GetChannelInstance());
    EXPECT_EQ(nullptr, source->GetDryGroup()) << "disabling releases the groups";
}

TEST_F(AudioSourceTest, ARestartReleasesPlayingSourcesWhichThenPlayAgain)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0), true);
    source->SetEnabled(false);
    source->SetEnabled(true);
    Frame();
    // The restart replaces the sound system, so a source that kept its channel or groups would
    // point into the old one. It must let both go and build them anew at the next play.
    m_Manager->RestartAudioSystem();
    EXPECT_EQ(nullptr, source->GetChannelInstance());
    EXPECT_EQ(nullptr, source->GetDryGroup());
    source->Play();
    Frame();
    EXPECT_NE(nullptr, source->GetDryGroup());
    EXPECT_NEAR(0.5f, Peak(Mix(*m_Manager, 4)), 0.01f) << "played again after the restart";
}

// Converting a double beyond the 64-bit range to an integer is undefined in C++, so such times
// need handling before the conversion. 1e30 seconds end at the largest tick, and NaN, which is
// neither positive nor negative, at the present clock.
TEST_F(AudioSourceTest, StartTimesOutsideTheClockSaturate)
{
    AudioSource* far = MakeSource(Vector3f(0, 0, 0));
    AudioSource* undefined = MakeSource(Vector3f(0, 0, 0));
    far->Play(1e30);
    undefined->Play(std::numeric_limits<double>::quiet_NaN());
    const uint64_t clock = m_Manager->GetRawDSPClock();
    Frame();
    EXPECT_EQ(UINT64_MAX, StartDelay(*far->GetChannelInstance()));
    EXPECT_EQ(clock, StartDelay(*undefined->GetChannelInstance()));
}

TEST_F(AudioSourceTest, SpatialBlendSpreadAndPanComeFromTheCurvesAtTheListenerDistance)
{
    MakeListener(Vector3f(0, 0, 0));
    AudioSource* source = MakeSource(Vector3f(0, 0, 30));
    // Curves are read at distance / maximum, so 30 of 100 is time 0.3.
    source->SetMaxDistance(100.0f);
    AnimationCurve& blend = source->GetCustomCurve(1);
    blend.RemoveKeys(0, blend.GetKeyCount());
    blend.AddKey(Keyframe(0.0f, 0.0f));
    blend.AddKey(Keyframe(1.0f, 1.0f));
    // Straight tangents make the value equal the time. With flat ones the curve would ease in and
    // give about 0.216 at 0.3.
    blend.SetLinear();
    source->GetCustomCurve(2).GetKeys()[0].value = 0.5f;  // one key: the same at every distance
    // The spread of 0.5 set above is a share of 360 degrees, hence 180, and this pan lies outside
    // -1 to 1 and is clamped to -1.
    source->SetPan2D(-3.0f);
    source->Play();
    Frame();
    const SoundChannelInstance::ParameterBuffer& sent = source->GetChannelInstance()->GetBuffer();
    EXPECT_NEAR(0.3f, sent.panlevel, 1e-4f) << "the blend curve at 30 / 100";
    EXPECT_FLOAT_EQ(180.0f, sent.spread);
    EXPECT_FLOAT_EQ(-1.0f, sent.pan);
    EXPECT_FLOAT_EQ(0.0f, sent.pos.x);
    EXPECT_FLOAT_EQ(30.0f, sent.pos.z);
}

namespace
{
// A spatializer plug-in that passes its input through and notes where the
// source it serves stands.
std::atomic<int> s_SpatialBlocks{0};
std::atomic<float> s_SpatialSourceX{0.0f};
int SpatialCreate(AudioEffectState*) { return 0; }
// Samples are interleaved. Output channels the input lacks are silenced: with one in and two out,
// the left carries the sound and the right is 0. The spatializer data may be null, and then no
// position is noted.
int SpatialProcess(AudioEffectState* state, float* input, float* output, unsigned length, int inChannels, int outChannels)
{
    for (unsigned i = 0; i < length; ++i)
        for (int c = 0; c < outChannels; ++c)
            output[i * unsigned(outChannels) + unsigned(c)] = c < inChannels ? input[i * unsigned(inChannels) + unsigned(c)] : 0.0f;
    if (state->spatializerData != nullptr)
        s_SpatialSourceX.store(state->spatializerData->sourceMatrix[12], std::memory_order_relaxed);
    s_SpatialBlocks.fetch_add(1, std::memory_order_relaxed);
    return 0;
}
AudioEffectDefinition MakeSpatializer()
{
    AudioEffectDefinition definition;
    // Zeroing first leaves the callbacks not set below null, and gives the name its end, since
    // strncpy copies at most one character less than the field holds.
    std::memset(&definition, 0, sizeof(definition));
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    std::strncpy(definition.name, "TestSpatializer", sizeof(definition.name) - 1);
    definition.flags = kAudioEffectIsSpatializer;
    definition.create = &SpatialCreate;
    definition.process = &SpatialProcess;
    return definition;
}
AudioEffectDefinition s_Spatializer = MakeSpatializer();
int SpatializerLibrary(AudioEffectDefinition*** out)
{
    // Static, because the host gets a pointer to this list and may read it after the call has
    // returned.
    static AudioEffectDefinition* list[1] = {&s_Spatializer};
    *out = list;
    return 1;
}
} // namespace

// A source asked to spatialize plays through the project's spatializer,
// which reads the source's place from the data the 3D update writes; asked
// no longer, it plays without it. A spatializer the project names but no
// library reports leaves the source as it was, with the warning.
TEST_F(AudioSourceTest, ASpatializedSourcePlaysThroughTheSpatializerItsProjectNames)
{
    RegisterAudioPluginLibrary(&SpatializerLibrary);
    StartManagerOnce().SetSpatializerPlugin("TestSpatializer");
    int count = 0;
    m_Manager->GetEffectDefinitions(&count);
    MakeListener(Vector3f(0, 0, 0));
    AudioSource* source = MakeSource(Vector3f(3, 0, 0));
    source->SetSpatialize(true);
    source->Play();
    Frame();
    // Reset after the frame, so that the count covers the next four blocks alone.
    s_SpatialBlocks = 0;
    Mix(*m_Manager, 4);
    EXPECT_GT(s_SpatialBlocks.load(), 0) << "the source plays through the spatializer";
    EXPECT_EQ(3.0f, s_SpatialSourceX.load()) << "the spatializer sees where the source stands";

    source->SetSpatialize(false);
    Frame();
    // The count is read one block after the switch, so a block still run through the plug-in at
    // that moment would not fail the test.
    Mix(*m_Manager, 1);
    const int before = s_SpatialBlocks.load();
    Mix(*m_Manager, 4);
    EXPECT_EQ(before, s_SpatialBlocks.load()) << "no longer spatialized";

    m_Manager->SetSpatializerPlugin("NoSuchSpatializer");
    m_Manager->GetEffectDefinitions(&count);
    LogCapture log;
    source->SetSpatialize(true);
    EXPECT_EQ(1u, log.Count("Audio source failed to initialize audio spatializer."));
    UnregisterAudioPluginLibrary(&SpatializerLibrary);
}

// The source's clip ends in the mixer between two kit updates: until the next
// update tells the end, the kit answers "invalid handle" for the channel, and
// the source's own calls on it (here the cone its spatialize switch refreshes)
// report nothing.
TEST_F(AudioSourceTest, ASourceWhoseClipTheMixerHasFinishedReportsNoErrorBeforeTheEndIsTold)
{
    // Set before MakeSource, which would otherwise supply the one-second clip. 480 frames at 48000
    // a second last 0.01 s.
    m_Clip = MakeClip(MakeWav(kSourceRate, 1, 480, 440.0, 0.5), kSourceRate, 1, 0.01f, 0, "short.resource");
    AudioSource* source = MakeSource(Vector3f(0, 0, 0));
    source->Play();
    Frame();
    SoundChannelInstance* channel = source->GetChannelInstance();
    ASSERT_NE(nullptr, channel);
    ASSERT_NE(nullptr, channel->GetFMODChannel());
    // No Frame follows: its update would let the source learn of the end and drop the channel, and
    // the state under test would be gone.
    Mix(*m_Manager, 8);
    bool playing = true;
    ASSERT_EQ(audiokit::ERR_INVALID_HANDLE, channel->GetFMODChannel()->isPlaying(&playing)) << "ended, its end not told yet";
    LogCapture log;
    source->SetSpatialize(true);
    source->SetSpatialize(false);
    // The message after the check is evaluated on failure only, so the first entry is not read
    // from an empty list.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
}
