// Script audio filters and the script sample buffers, with the managed
// runtime started as the player starts it: a script with OnAudioFilterRead
// gets a filter unit on its listener's group in component order, its
// enabled state is the unit's bypass, a source without a clip plays the
// filter, deleting the filter stops that source, and the shared arrays are
// reused only for their own lengths.
#include "Tests/Runtime/audio/AudioTestSupport.h"

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedScript.h"
#include "Runtime/audio/AudioCustomFilter.h"
#include "Runtime/audio/ScriptSampleBuffers.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/common/LogCapture.h"

namespace
{
class AudioFilterTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        ASSERT_TRUE(ScriptingStartedForTests());
        LogCapture quiet;
        m_Scripting = new ScopedManagedManager({"NorvaEngine.dll", "TestScripts.dll"});
        m_Script = static_cast<ManagedScript*>(Object::Produce(TypeOf<ManagedScript>(), 0, kMemBaseObject, kCreateOnMainThread));
        m_Script->Init("", "AudioFilterUser", "", "TestScripts.dll", false);
        m_Script->AwakeAfterLoad(4);
        m_Manager = &StartManager();
    }

    void TearDown() override
    {
        AudioTest::TearDown();
        DestroyObject(m_Script);
        delete m_Scripting;
    }

    ManagedBehaviour* AddFilterScript(GameObject& go)
    {
        ManagedBehaviour* behaviour = nullptr;
        {
            // Added before its script is set: it says so once.
            LogCapture scriptless;
            behaviour = Add<ManagedBehaviour>(go, "ManagedBehaviour");
        }
        behaviour->SetScript(PPtr<ManagedScript>(m_Script), nullptr);
        return behaviour;
    }

    static audiokit::DSP* UnitOf(ManagedBehaviour& behaviour)
    {
        AudioCustomFilter* filter = behaviour.GetAudioFilter();
        return filter != nullptr ? filter->GetDSP() : nullptr;
    }

    static bool Bypassed(audiokit::DSP* unit)
    {
        bool bypass = false;
        unit->getBypass(&bypass);
        return bypass;
    }

    ScopedManagedManager* m_Scripting = nullptr;
    ManagedScript* m_Script = nullptr;
    AudioManager* m_Manager = nullptr;
};
}

TEST_F(AudioFilterTest, ListenerFiltersSitOnTheEffectsGroupInComponentOrder)
{
    GameObject* go = MakeObject("Ears", Vector3f(0, 0, 0));
    ManagedBehaviour* first = AddFilterScript(*go);
    ManagedBehaviour* second = AddFilterScript(*go);
    Add<AudioListener>(*go, "AudioListener");
    audiokit::DSP* firstUnit = UnitOf(*first);
    audiokit::DSP* secondUnit = UnitOf(*second);
    ASSERT_NE(nullptr, firstUnit);
    ASSERT_NE(nullptr, secondUnit);
    // The unit added last is nearest the group's output: sound passes the
    // first component's filter first.
    audiokit::DSP* head = nullptr;
    m_Manager->GetChannelGroup_FX_IgnoreVolume()->getDSPHead(&head);
    audiokit::DSP* nearest = nullptr;
    head->getInput(0, &nearest, nullptr);
    EXPECT_EQ(secondUnit, nearest);
    audiokit::DSP* next = nullptr;
    nearest->getInput(0, &next, nullptr);
    EXPECT_EQ(firstUnit, next);
    EXPECT_FALSE(Bypassed(firstUnit)) << "an enabled behaviour's unit processes";
    first->SetEnabled(false);
    EXPECT_TRUE(Bypassed(firstUnit));
    first->SetEnabled(true);
    EXPECT_FALSE(Bypassed(firstUnit));

    // Sound through the filters reaches the output as the script left it.
    GameObject* speaker = MakeObject("Speaker", Vector3f(0, 0, 0));
    AudioSource* source = Add<AudioSource>(*speaker, "AudioSource");
    source->SetPlayOnAwake(false);
    source->SetAudioClip(MakeClip(MakeWav(48000, 1, 48000, 440.0, 0.5), 48000, 1, 1.0f));
    source->Play();
    Frame();
    EXPECT_NEAR(0.5f, Peak(Mix(*m_Manager, 4)), 0.01f);
}

TEST_F(AudioFilterTest, ASourceWithoutAClipPlaysItsFilterAndDeletingTheFilterStopsIt)
{
    GameObject* go = MakeObject("Generator", Vector3f(0, 0, 0));
    ManagedBehaviour* behaviour = AddFilterScript(*go);
    AudioSource* source = Add<AudioSource>(*go, "AudioSource");
    source->SetPlayOnAwake(false);
    source->Play();
    ASSERT_NE(nullptr, source->GetChannelInstance()) << "the filter's unit plays";
    AudioCustomFilter* filter = behaviour->GetAudioFilter();
    ASSERT_NE(nullptr, filter);
    EXPECT_EQ(source, filter->source);
    Frame();
    Mix(*m_Manager, 2);
    filter->Cleanup();
    EXPECT_EQ(nullptr, source->GetChannelInstance()) << "the source that used the unit stopped";
    EXPECT_EQ(nullptr, filter->GetDSP());
}

TEST_F(AudioFilterTest, SampleBuffersAreReusedOnlyForTheirOwnLengths)
{
    ScriptSampleBuffers& buffers = m_Manager->EnsureScriptSampleBuffers();
    ASSERT_EQ(ScriptSampleBuffers::kReaderLength, buffers.GetReaderLength());
    unsigned block = 0;
    m_Manager->GetFMODSystem()->getDSPBufferSize(&block, nullptr);
    int outChannels = 0, inChannels = 0;
    m_Manager->GetFMODSystem()->getSoftwareFormat(nullptr, nullptr, &outChannels, &inChannels, nullptr);
    ASSERT_EQ(int(block) * std::max(outChannels, inChannels), buffers.GetFilterLength());
    ScriptingArrayPtr reader = buffers.GetReaderBuffer(4096);
    EXPECT_EQ(reader, buffers.GetReaderBuffer(4096));
    ScriptingArrayPtr small = buffers.GetReaderBuffer(1024);
    ASSERT_NE(nullptr, small);
    EXPECT_NE(reader, small);
    EXPECT_NE(small, buffers.GetReaderBuffer(1024)) << "a fresh array each time";
    EXPECT_EQ(1024, GetManagedArrayLengthUnchecked(small));
    ScriptingArrayPtr filter = buffers.GetFilterBuffer(buffers.GetFilterLength());
    EXPECT_EQ(filter, buffers.GetFilterBuffer(buffers.GetFilterLength()));
    // A restart with another block length makes the filter array follow it.
    m_Manager->SetSettingsForTests(0, 512, 2, 512, 32);
    m_Manager->AwakeAfterLoad(0);
    EXPECT_EQ(512 * std::max(outChannels, inChannels), buffers.GetFilterLength());
}

TEST_F(AudioFilterTest, AFilterThatNoSourceOrListenerUsesGetsANewUnitAfterARestart)
{
    GameObject* go = MakeObject("Alone", Vector3f(0, 0, 0));
    ManagedBehaviour* behaviour = AddFilterScript(*go);
    audiokit::DSP* before = GetOrCreateScriptFilterDSP(*behaviour);
    ASSERT_NE(nullptr, before);
    m_Manager->RestartAudioSystem();
    audiokit::DSP* after = UnitOf(*behaviour);
    ASSERT_NE(nullptr, after) << "fetched again after the restart";
    bool bypass = true;
    EXPECT_EQ(audiokit::OK, after->getBypass(&bypass));
    EXPECT_FALSE(bypass) << "the saved state of an enabled behaviour";
}

// A filter script that raises on every other block: the blocks it fails
// pass their input on (silence here, from a source without a clip), never
// the block before, which repeated would buzz; the failure is said once
// for the filter, and the mixer goes on asking it.
TEST_F(AudioFilterTest, AFilterThatRaisesPassesItsInputOnAndIsReportedOnce)
{
    ManagedScript* thrower = static_cast<ManagedScript*>(Object::Produce(TypeOf<ManagedScript>(), 0, kMemBaseObject, kCreateOnMainThread));
    thrower->Init("", "AudioFilterThrower", "", "TestScripts.dll", false);
    thrower->AwakeAfterLoad(4);
    // Destroyed after the objects that use it.
    m_Objects.insert(m_Objects.begin(), thrower->GetInstanceID());
    GameObject* go = MakeObject("Generator", Vector3f(0, 0, 0));
    ManagedBehaviour* behaviour = nullptr;
    {
        LogCapture scriptless;
        behaviour = Add<ManagedBehaviour>(*go, "ManagedBehaviour");
    }
    behaviour->SetScript(PPtr<ManagedScript>(thrower), nullptr);
    AudioSource* source = Add<AudioSource>(*go, "AudioSource");
    source->SetPlayOnAwake(false);
    source->Play();
    ASSERT_NE(nullptr, source->GetChannelInstance());
    Frame();
    unsigned blockLength = 0;
    ASSERT_EQ(audiokit::OK, m_Manager->GetFMODSystem()->getDSPBufferSize(&blockLength, nullptr));
    ASSERT_GT(blockLength, 0u);
    LogCapture log;
    const int32_t before = TestScripts::AudioFilterThrower::s_Blocks;
    const std::vector<float> out = Mix(*m_Manager, 8);
    ASSERT_EQ(out.size(), size_t(8) * blockLength * 2);
    EXPECT_GE(TestScripts::AudioFilterThrower::s_Blocks - before, 8) << "the filter is asked for every block";
    size_t silent = 0, loud = 0;
    for (size_t b = 0; b < 8; ++b)
    {
        // The first frames of a block may still carry the ramp of the block before.
        const float peak = Peak(std::vector<float>(out.begin() + std::ptrdiff_t(b * blockLength * 2 + blockLength),
                                                   out.begin() + std::ptrdiff_t((b + 1) * blockLength * 2)));
        (peak < 1e-6f ? silent : loud) += 1;
    }
    EXPECT_EQ(silent, 4u) << "a failed block is its input, silence";
    EXPECT_EQ(loud, 4u);
    EXPECT_EQ(log.Count("this filter fails on every other block"), 1u) << "said once for the filter";
    EXPECT_NE(nullptr, source->GetChannelInstance()) << "the source plays on";
}
