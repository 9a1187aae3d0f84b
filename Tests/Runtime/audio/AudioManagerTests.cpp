// The audio manager: start-up of the kit with its routing groups and master
// effect, the settings clamp, volume-only changes, device-list changes, the
// configuration notification and its recursion limit, a mix that is not
// finite said once, the pause clock, the kit memory labels and file
// callbacks, and the module's player-loop slots.
#include "Tests/Runtime/audio/AudioTestSupport.h"

#include "Runtime/audio/AudioCommon.h"
#include "Runtime/audio/AudioEffectHost.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Tests/common/LogCapture.h"

#include <cstdio>
#include <limits>
#include <vector>

namespace
{
// Answers null when the kit sets no parent, so a failed call shows up as a mismatch instead of an
// unset pointer. The group itself must not be null.
audiokit::ChannelGroup* ParentOf(audiokit::ChannelGroup* group)
{
    audiokit::ChannelGroup* parent = nullptr;
    group->getParentGroup(&parent);
    return parent;
}

float VolumeOf(audiokit::ChannelGroup* group)
{
    // -1 is not a volume the tests expect, so a call that leaves the value untouched cannot pass
    // for a real answer.
    float volume = -1.0f;
    group->getVolume(&volume);
    return volume;
}
}

TEST_F(AudioTest, StartBuildsTheFourGroupsUnderMasterWithTheMasterEffect)
{
    AudioManager& manager = StartManager();
    ASSERT_NE(nullptr, manager.GetFMODSystem());
    ASSERT_NE(nullptr, manager.GetSoundManager());
    audiokit::ChannelGroup* master = manager.GetChannelGroup_FMODMaster();
    // Two chains hang under the master, one with effects and one without. In each, the group that
    // follows the volume is the child of the one that ignores it, so turning the child down leaves
    // sounds played directly on the parent alone.
    EXPECT_EQ(master, ParentOf(manager.GetChannelGroup_FX_IgnoreVolume()));
    EXPECT_EQ(manager.GetChannelGroup_FX_IgnoreVolume(), ParentOf(manager.GetChannelGroup_FX_UseVolume()));
    EXPECT_EQ(master, ParentOf(manager.GetChannelGroup_NoFX_IgnoreVolume()));
    EXPECT_EQ(manager.GetChannelGroup_NoFX_IgnoreVolume(), ParentOf(manager.GetChannelGroup_NoFX_UseVolume()));

    // The master effect sits right under the master group's head and counts
    // the mixed frames on the host clock.
    audiokit::DSP* head = nullptr;
    master->getDSPHead(&head);
    audiokit::DSP* first = nullptr;
    head->getInput(0, &first, nullptr);
    ASSERT_EQ(manager.GetMasterDSP(), first);
    char name[32] = {};
    first->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ("MasterDSP", name);
    unsigned block = 0;
    manager.GetFMODSystem()->getDSPBufferSize(&block, nullptr);
    // The tick belongs to host state shared beyond this manager, so the test compares the
    // difference and not an absolute count. With blocks of 512 frames, three blocks would add
    // 1536.
    const uint64_t before = GetAudioHostState().dspTick.load();
    Mix(manager, 3);
    EXPECT_EQ(before + 3 * block, GetAudioHostState().dspTick.load());
}

TEST_F(AudioTest, ConsistencyClampsTheStoredSettings)
{
    struct Case
    {
        int speakerMode, realVoices, virtualVoices, sampleRate;
        float rolloff;
        int wantSpeakerMode, wantRealVoices, wantVirtualVoices, wantSampleRate;
        float wantRolloff;
    };
    // The first two rows and the third together push each setting past both of its ends: speaker
    // mode is kept in 1 to 7, real voices in 1 to 255, virtual voices in 1 to 4095, sample rate in
    // 0 to 96000 and rolloff in 0 to 10. Values already in range, such as 44100, come back
    // unchanged.
    const Case cases[] = {
        {0, 300, 0, 200000, -1.0f, 1, 255, 1, 96000, 0.0f},
        {9, 32, 5000, 44100, 20.0f, 7, 32, 4095, 44100, 10.0f},
        {2, 0, 512, -5, 1.0f, 2, 1, 512, 0, 1.0f},
    };
    for (const Case& c : cases)
    {
        // The manager is made directly and never started, because the clamp works on stored values
        // and needs no running kit. The test owns it and destroys it at the end of each pass.
        AudioManager* manager = static_cast<AudioManager*>(Object::Produce(TypeOf<AudioManager>(), 0, kMemManager, kCreateOnMainThread));
        manager->Reset();
        // The virtual voice count goes in before the real one, the reverse of the order in Case.
        // Swapping them would still compile, as both are integers.
        manager->SetSettingsForTests(c.sampleRate, 0, c.speakerMode, c.virtualVoices, c.realVoices);
        manager->SetRolloffScale(c.rolloff);
        manager->CheckConsistency();
        EXPECT_EQ(c.wantSpeakerMode, manager->GetSpeakerMode());
        EXPECT_EQ(c.wantRealVoices, manager->GetRealVoiceCount());
        EXPECT_EQ(c.wantVirtualVoices, manager->GetVirtualVoiceCount());
        EXPECT_EQ(c.wantSampleRate, manager->GetSampleRate());
        EXPECT_EQ(c.wantRolloff, manager->GetRolloffScale());
        DestroyObject(manager);
    }
}

TEST_F(AudioTest, AVolumeChangeAloneReachesOnlyTheUseVolumeGroupsWithoutARestart)
{
    AudioManager& manager = StartManager();
    audiokit::ChannelGroup* fxUse = manager.GetChannelGroup_FX_UseVolume();
    manager.SetVolume(0.25f);
    // Setting the volume is followed by the same call that applies changed start settings. It has
    // to tell the two apart: a restart here would cut off what is playing and replace the groups.
    manager.AwakeAfterLoad(0);
    EXPECT_EQ(fxUse, manager.GetChannelGroup_FX_UseVolume()) << "the groups were not made again";
    EXPECT_FLOAT_EQ(0.25f, VolumeOf(manager.GetChannelGroup_FX_UseVolume()));
    EXPECT_FLOAT_EQ(0.25f, VolumeOf(manager.GetChannelGroup_NoFX_UseVolume()));
    // The groups that ignore the volume are the parents, so if they were scaled too, sounds below
    // them would be turned down twice.
    EXPECT_FLOAT_EQ(1.0f, VolumeOf(manager.GetChannelGroup_FX_IgnoreVolume()));
    EXPECT_FLOAT_EQ(1.0f, VolumeOf(manager.GetChannelGroup_NoFX_IgnoreVolume()));
}

namespace
{
// Shared by the tests below because the callbacks are plain functions with no state of their own.
// Each test sets it to 0 before it registers one.
int s_Notifications = 0;
void CountNotification()
{
    ++s_Notifications;
}
// Restarts the system from inside the notification, and that restart notifies again, so without a
// limit in the manager this would call itself endlessly.
void RestartFromNotification()
{
    ++s_Notifications;
    GetAudioManagerPtr()->RestartAudioSystem();
}
}

TEST_F(AudioTest, AChangedStartSettingRestartsTheKitAndNotifies)
{
    AudioManager& manager = StartManager();
    s_Notifications = 0;
    GetGlobalCallbacks().audioConfigurationChanged.Register(&CountNotification);
    audiokit::ChannelGroup* before = manager.GetChannelGroup_FX_UseVolume();
    manager.SetSettingsForTests(0, 512, 2, 512, 32);
    // The block length is one of the values the kit is started with, so unlike a volume it can
    // only take effect through a restart, which happens inside this call.
    manager.AwakeAfterLoad(0);
    // The callback table is global and outlives the test; a callback left registered would go on
    // counting in later tests.
    GetGlobalCallbacks().audioConfigurationChanged.Unregister(&CountNotification);
    unsigned block = 0;
    // Asks the running kit and not the manager's settings, so the new length is shown to have
    // reached it.
    manager.GetFMODSystem()->getDSPBufferSize(&block, nullptr);
    EXPECT_EQ(512u, block);
    EXPECT_NE(nullptr, manager.GetChannelGroup_FX_UseVolume());
    EXPECT_NE(nullptr, before);
    EXPECT_EQ(1, s_Notifications);
}

TEST_F(AudioTest, ADeviceListChangeFollowsTheDeviceAndNotifiesOnce)
{
    AudioManager& manager = StartManager();
    s_Notifications = 0;
    GetGlobalCallbacks().audioConfigurationChanged.Register(&CountNotification);
    // The event is raised by calling the handler directly, with no real device change needed. The
    // handler only marks the change as pending; the notification waits for the next frame.
    EXPECT_EQ(audiokit::OK, AudioManager::OnKitSystemEvent(manager.GetFMODSystem(), audiokit::SYSTEM_CALLBACK_DEVICELISTCHANGED, nullptr, nullptr));
    EXPECT_TRUE(manager.IsConfigurationChangePending());
    Frame();
    // The second frame shows that the pending mark was cleared by the first, as the count must
    // stay at 1.
    Frame();
    GetGlobalCallbacks().audioConfigurationChanged.Unregister(&CountNotification);
    EXPECT_EQ(1, s_Notifications);
    EXPECT_FALSE(manager.IsConfigurationChangePending());
}

namespace
{
// Passes its input through and then spoils one sample per block. The length counts frames, so the
// copy runs over frames times channels.
audiokit::Result WriteNotANumber(audiokit::DSPState*, float* in, float* out, unsigned length, int inChannels, int)
{
    for (unsigned i = 0; i < length * unsigned(inChannels); ++i)
        out[i] = in[i];
    out[0] = std::numeric_limits<float>::quiet_NaN();
    return audiokit::OK;
}
} // namespace

// A unit on the master that writes a sample that is not a number: the kit
// plays it silent and the manager says so once, however long it goes on.
TEST_F(AudioTest, AMixThatIsNotFiniteIsSaidOnce)
{
    AudioManager& manager = StartManager();
    // The braces zero every field, so the callbacks that are not set below stay null.
    audiokit::DSPDescription description{};
    std::snprintf(description.name, sizeof description.name, "not a number");
    description.read = WriteNotANumber;
    audiokit::DSP* unit = nullptr;
    ASSERT_EQ(audiokit::OK, manager.GetFMODSystem()->createDSP(&description, &unit));
    audiokit::ChannelGroup* master = nullptr;
    ASSERT_EQ(audiokit::OK, manager.GetFMODSystem()->getMasterChannelGroup(&master));
    // On the master group the unit sees the whole mix, so its bad sample reaches the output even
    // though no sound is playing.
    ASSERT_EQ(audiokit::OK, master->addDSP(unit, nullptr));
    LogCapture log;
    // Three frames of two blocks give six bad samples, and the manager gets three chances to
    // report them; one message is expected.
    for (int frame = 0; frame < 3; ++frame)
    {
        ASSERT_EQ(audiokit::OK, manager.GetFMODSystem()->mixBlocks(2));
        Frame();
    }
    std::vector<float> mixed;
    manager.GetFMODSystem()->takeOutput(&mixed);
    ASSERT_FALSE(mixed.empty());
    // Index 0 is where the unit wrote its bad sample. NaN compares unequal to everything, so this
    // fails unless the kit replaced it with silence.
    EXPECT_EQ(0.0f, mixed[0]);
    EXPECT_EQ(1u, log.Count("Audio: the mix held samples that are not finite numbers"));
    // The test created the unit and has to give it back. It leaves the group first, so that the
    // master does not keep a unit that is gone.
    unit->remove();
    unit->release();
}

TEST_F(AudioTest, AResetRequestRestartsAtTheNextUpdate)
{
    AudioManager& manager = StartManager();
    s_Notifications = 0;
    GetGlobalCallbacks().audioConfigurationChanged.Register(&CountNotification);
    // The request is only noted here; the restart and its notification happen in the frame that
    // follows.
    manager.RequestReset();
    Frame();
    GetGlobalCallbacks().audioConfigurationChanged.Unregister(&CountNotification);
    EXPECT_EQ(1, s_Notifications);
    EXPECT_NE(nullptr, manager.GetSoundManager());
}

TEST_F(AudioTest, ANotificationThatRestartsRunsTwiceThenLogsTheRecursion)
{
    AudioManager& manager = StartManager();
    s_Notifications = 0;
    GetGlobalCallbacks().audioConfigurationChanged.Register(&RestartFromNotification);
    LogCapture log;
    manager.MarkConfigurationChanged(true);
    // The first call of the callback restarts the kit, which notifies again; the second call
    // restarts once more, and the third level is refused and logged. Hence 2 calls and 1 message.
    manager.NotifyConfigurationChanged();
    GetGlobalCallbacks().audioConfigurationChanged.Unregister(&RestartFromNotification);
    EXPECT_EQ(2, s_Notifications);
    EXPECT_EQ(1u, log.Count("It appears that OnAudioConfigurationChanged is being called recursively"));
}

TEST_F(AudioTest, SelectingTheDeviceInUseChangesNothing)
{
    AudioManager& manager = StartManager();
    audiokit::Guid current{};
    char name[64];
    ASSERT_EQ(audiokit::OK, manager.GetFMODSystem()->getDriverInfo(0, name, 64, &current));
    AudioDeviceGuid guid;
    // Copies the kit's identifier byte for byte, which relies on both types having the same size
    // and layout.
    std::memcpy(guid.words, &current, sizeof(current));
    EXPECT_TRUE(manager.SelectOutputDevice(&guid));
    // Selecting the device already in use succeeds without marking a change, so no restart
    // follows.
    EXPECT_FALSE(manager.IsConfigurationChangePending());
    const AudioDeviceGuid zero;
    // A zero identifier is a valid choice and is kept as the current device, unlike one that names
    // no known device, which is refused below.
    EXPECT_TRUE(manager.SelectOutputDevice(&zero));
    EXPECT_TRUE(manager.GetCurrentOutputDevice().IsZero());
    AudioDeviceGuid unknown;
    unknown.words[0] = 0x12345678u;
    EXPECT_FALSE(manager.SelectOutputDevice(&unknown));
}

TEST_F(AudioTest, ListenerThenPlayerPauseCountOnePauseInterval)
{
    AudioManager& manager = StartManager();
    // A pause clock of 0 means "not paused": begin past the clock's start.
    Mix(manager, 1);
    manager.SetListenerPause(true);
    Mix(manager, 2);
    manager.SetPlayerPause(true);
    Mix(manager, 3);
    manager.SetListenerPause(false);
    // The player pause still holds, so the interval is open and nothing has been added yet.
    EXPECT_EQ(0u, manager.GetPausedTicks());
    Mix(manager, 1);
    manager.SetPlayerPause(false);
    unsigned block = 0;
    manager.GetFMODSystem()->getDSPBufferSize(&block, nullptr);
    // The interval runs from the first pause to the end of the last: 2 + 3 + 1 = 6 blocks. The 3
    // blocks under both pauses count once.
    EXPECT_EQ(6u * block, manager.GetPausedTicks());
    EXPECT_FALSE(manager.IsChannelPaused(false));
    manager.SetListenerPause(true);
    EXPECT_FALSE(manager.IsChannelPaused(true)) << "a caller that ignores listener pause";
    EXPECT_TRUE(manager.IsChannelPaused(false));
    manager.SetListenerPause(false);
}

TEST_F(AudioTest, KitMemoryTypesChooseTheirLabels)
{
    EXPECT_EQ(kMemFMODSample, AudioManager::KitMemoryLabel(0x00010004u));
    EXPECT_EQ(kMemFMODStream, AudioManager::KitMemoryLabel(1));
    EXPECT_EQ(kMemFMODStream, AudioManager::KitMemoryLabel(2));
    EXPECT_EQ(kMemFMODExtraDSP, AudioManager::KitMemoryLabel(8));
    // 3 and 9 combine the bits of types that have labels of their own (1 with 2, and 8 with 1),
    // yet both get the general label. Types 1, 2 and 8 are therefore matched as whole values and
    // not bit by bit.
    EXPECT_EQ(kMemFMOD, AudioManager::KitMemoryLabel(3));
    EXPECT_EQ(kMemFMOD, AudioManager::KitMemoryLabel(9));
    void* block = AudioManager::KitAlloc(100, 4);
    ASSERT_NE(nullptr, block);
    // The kit's allocations are expected to be 16-aligned, although the call passes only a size
    // and a type.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16);
    // Growing may move the block, so the old pointer is replaced at once. The same type is passed
    // to all three calls.
    block = AudioManager::KitRealloc(block, 200, 4);
    AudioManager::KitFree(block, 4);
}

TEST_F(AudioTest, KitFileCallbacksReadThroughTheEngineFileSystem)
{
    const std::string path = WriteFile("bytes.bin", std::string(5000, 'x'));
    unsigned size = 0;
    void* handle = nullptr;
    ASSERT_EQ(audiokit::OK, AudioManager::KitFileOpen(path.c_str(), 0, &size, &handle, nullptr));
    EXPECT_EQ(5000u, size);
    EXPECT_EQ(audiokit::OK, AudioManager::KitFileSeek(handle, 4000, nullptr));
    std::vector<char> buffer(4096);
    unsigned read = 0;
    // After the seek, 5000 - 4000 = 1000 bytes remain of the 4096 asked for. A short read answers
    // end of file but still delivers the bytes and their count, so callers must look at the count
    // as well as the result.
    EXPECT_EQ(audiokit::ERR_FILE_EOF, AudioManager::KitFileRead(handle, buffer.data(), 4096, &read, nullptr));
    EXPECT_EQ(1000u, read);
    EXPECT_EQ(audiokit::OK, AudioManager::KitFileClose(handle, nullptr));
    // Reading and closing answer a null handle with different errors.
    EXPECT_EQ(audiokit::ERR_FILE_NULL_HANDLE, AudioManager::KitFileRead(nullptr, buffer.data(), 1, &read, nullptr));
    EXPECT_EQ(audiokit::ERR_FILE_BAD, AudioManager::KitFileClose(nullptr, nullptr));
    EXPECT_EQ(audiokit::ERR_FILE_NOTFOUND, AudioManager::KitFileOpen((m_Folder / "missing").string().c_str(), 0, &size, &handle, nullptr));
}

TEST_F(AudioTest, TheModuleFillsItsSlotsAndClearsThemAtRemoval)
{
    // Held by reference, so the checks after the cleanup look at the live table and not at a copy
    // of it.
    const PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    EXPECT_EQ(&AudioFixedUpdateSlot, table.slots[kAudioFixedUpdateSlot]);
    EXPECT_EQ(&AudioUpdateSlot, table.slots[kAudioUpdateSlot]);
    EXPECT_EQ(&AudioFrameRenderedSlot, table.slots[kAudioFrameRenderedSlot]);
    AudioModuleCleanup();
    EXPECT_EQ(nullptr, GetIAudio());
    EXPECT_EQ(nullptr, table.slots[kAudioFixedUpdateSlot]);
    EXPECT_EQ(nullptr, table.slots[kAudioUpdateSlot]);
    EXPECT_EQ(nullptr, table.slots[kAudioFrameRenderedSlot]);
    // Puts the module back after the cleanup. The interface then exists before any manager does,
    // and has to answer by itself: no devices, and audio disabled.
    AudioModuleInitialize();
    EXPECT_NE(nullptr, GetIAudio());
    EXPECT_EQ(0, GetIAudio()->GetOutputDeviceCount()) << "no manager yet";
    EXPECT_TRUE(GetIAudio()->IsAudioDisabled());
}

TEST_F(AudioTest, ADisabledManagerNeverStartsTheKit)
{
    // The function passed in runs on the manager before it starts, which is what lets the disabled
    // flag prevent the kit from being created at all.
    AudioManager& manager = StartManager([](AudioManager& m) { m.SetDisableAudio(true); });
    EXPECT_EQ(nullptr, manager.GetFMODSystem());
    EXPECT_EQ(0, GetIAudio()->GetOutputDeviceCount());
    EXPECT_TRUE(GetIAudio()->IsAudioDisabled());
    // The update still runs each frame and has to cope with a null system.
    Frame();
}

// ------------------------------------------------------------ effect host

namespace
{
int s_Creates = 0;
int CountingCreate(AudioEffectState*)
{
    ++s_Creates;
    return 0;
}

// Zeroes the whole definition first, so callbacks other than create are null and the copied name
// keeps its terminator even when it is cut to fit.
AudioEffectDefinition MakeDefinition(const char* name, uint64_t flags)
{
    AudioEffectDefinition definition;
    std::memset(&definition, 0, sizeof(definition));
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    definition.flags = flags;
    definition.create = &CountingCreate;
    return definition;
}

AudioEffectDefinition s_Echo = MakeDefinition("Echo", 0);
// A separate object with the same name as the one above; the registry is expected to go by the
// name and not by the address.
AudioEffectDefinition s_EchoAgain = MakeDefinition("Echo", 0);
AudioEffectDefinition s_Spatial = MakeDefinition("Spatial", kAudioEffectIsSpatializer);
// Switches the Echo effect on or off in both libraries at once, as if they had stopped reporting
// it.
bool s_ReportEcho = true;

int LibraryA(AudioEffectDefinition*** out)
{
    // Static because the caller reads the list after the function has returned. When Echo is not
    // reported, Spatial moves up to index 0.
    static AudioEffectDefinition* list[2];
    int count = 0;
    if (s_ReportEcho)
        list[count++] = &s_Echo;
    list[count++] = &s_Spatial;
    *out = list;
    return count;
}

int LibraryB(AudioEffectDefinition*** out)
{
    static AudioEffectDefinition* list[1] = {&s_EchoAgain};
    *out = list;
    return s_ReportEcho ? 1 : 0;
}
}

TEST_F(AudioTest, TheEffectRegistrySharesNamesAndDropsNamesNoLongerReported)
{
    AudioManager& manager = StartManager();
    s_ReportEcho = true;
    RegisterAudioPluginLibrary(&LibraryA);
    RegisterAudioPluginLibrary(&LibraryB);
    int count = 0;
    AudioEffectDefinitionHolder** holders = manager.GetEffectDefinitions(&count);
    // The libraries report three definitions between them, Echo twice and Spatial once, which
    // makes two holders.
    ASSERT_EQ(2, count) << "two libraries reporting one name share a holder";
    EXPECT_STREQ("Echo", holders[0]->GetDefinition().name);

    AudioEffectDefinitionWrapper* wrapper = holders[0]->GetWrapper();
    s_Creates = 0;
    audiokit::DSP* unit = CreateAudioEffectInstance(*holders[0], *manager.GetFMODSystem(), nullptr, nullptr);
    ASSERT_NE(nullptr, unit);
    EXPECT_EQ(1, s_Creates);
    // One reference belongs to the holder and one to the running instance.
    EXPECT_EQ(2, wrapper->referenceCount);

    s_ReportEcho = false;
    // Asking again makes the registry query the libraries anew. The array is fetched again too, as
    // the old one describes the earlier set.
    holders = manager.GetEffectDefinitions(&count);
    ASSERT_EQ(1, count);
    EXPECT_STREQ("Spatial", holders[0]->GetDefinition().name);
    // The holder gave up its reference when the name vanished. The wrapper can be read here only
    // because the instance still holds it; once the unit is released below, the pointer must not
    // be used.
    EXPECT_EQ(1, wrapper->referenceCount) << "the running instance keeps the wrapper";

    manager.SetSpatializerPlugin("Spatial");
    ASSERT_NE(nullptr, manager.GetSpatializerDefinition());
    AudioSpatializerData* data = nullptr;
    audiokit::DSP* spatializer = CreateAudioEffectInstance(*manager.GetSpatializerDefinition(), *manager.GetFMODSystem(), nullptr, &data);
    ASSERT_NE(nullptr, spatializer);
    ASSERT_NE(nullptr, data);
    // Both matrices start as identity: 0 and 15 lie on the diagonal of a 4 by 4 matrix, and 1 lies
    // off it.
    EXPECT_EQ(1.0f, data->listenerMatrix[0]);
    EXPECT_EQ(1.0f, data->sourceMatrix[15]);
    EXPECT_EQ(0.0f, data->sourceMatrix[1]);
    spatializer->release();
    unit->release();
    UnregisterAudioPluginLibrary(&LibraryA);
    UnregisterAudioPluginLibrary(&LibraryB);
    // The switch is static and outlasts the test, so it is put back to its starting value.
    s_ReportEcho = true;
}

TEST_F(AudioTest, AnEffectWithoutProcessStillAdvancesItsPreviousTick)
{
    AudioManager& manager = StartManager();
    // The definition and its holder are locals, so the unit made from them has to be released
    // before the test returns.
    AudioEffectDefinition definition = MakeDefinition("Silent", 0);
    AudioEffectDefinitionHolder holder(definition);
    audiokit::DSP* unit = CreateAudioEffectInstance(holder, *manager.GetFMODSystem(), nullptr, nullptr);
    ASSERT_NE(nullptr, unit);
    ASSERT_EQ(audiokit::OK, manager.GetChannelGroup_FX_UseVolume()->addDSP(unit, nullptr));
    void* data = nullptr;
    unit->getUserData(&data);
    AudioEffectState* state = static_cast<AudioEffectState*>(data);
    ASSERT_NE(nullptr, state);
    // Effects check this size against the layout they were built with, so a field added to the
    // state shows up here.
    EXPECT_EQ(80u, state->structSize);
    EXPECT_EQ(0x10300u, state->hostAPIVersion);
    Mix(manager, 2);
    // The definition has no process callback, so the tick can only have been advanced by the host
    // itself, once for each block it mixed.
    EXPECT_NE(0u, state->previousDSPTick);
    EXPECT_EQ(state->currentDSPTick, state->previousDSPTick);
    unit->release();
}

TEST_F(AudioTest, AnOutputTheKitRefusesLeavesAudioOffWithoutAHalfStartedKit)
{
    // Has to exist before the manager is started, because the refusal is logged during the start.
    // The block length of 32 is what the kit turns down.
    LogCapture log;
    AudioManager& manager = StartManager([](AudioManager& m) { m.SetSettingsForTests(0, 32, 2, 512, 32); });
    EXPECT_TRUE(log.Contains("FMOD failed to set DSP Buffer size ... An invalid parameter was passed to this function."));
    EXPECT_EQ(nullptr, manager.GetFMODSystem());
    EXPECT_EQ(nullptr, manager.GetChannelGroup_FX_UseVolume());
    EXPECT_TRUE(manager.IsAudioDisabled());
    EXPECT_EQ("An invalid parameter was passed to this function.", manager.GetLastErrorString());
    Frame();
    // With the earlier settings still in place, neither a frame nor this call may try the start
    // again.
    manager.AwakeAfterLoad(0);
    EXPECT_EQ(nullptr, manager.GetFMODSystem()) << "audio stays off for good";
}

TEST_F(AudioTest, ADeviceListChangeTheKitCannotFollowRestartsAtTheNextUpdate)
{
    AudioManager& manager = StartManager();
    AudioDeviceGuid gone;
    gone.words[0] = 0xDEADu;
    // Stores the identifier directly, since the normal selection refuses a device it cannot find.
    // It stands for a chosen device that has since been unplugged.
    manager.SetCurrentOutputDeviceForTests(gone);
    s_Notifications = 0;
    GetGlobalCallbacks().audioConfigurationChanged.Register(&CountNotification);
    LogCapture log;
    // The handler looks for the stored device, cannot follow it and logs that; the restart itself
    // waits for the next frame.
    AudioManager::OnKitSystemEvent(manager.GetFMODSystem(), audiokit::SYSTEM_CALLBACK_DEVICELISTCHANGED, nullptr, nullptr);
    EXPECT_TRUE(log.Contains("Default audio device was changed, but the audio system failed to initialize it (No errors.). Attempting to reset sound "
                             "system."));
    Frame();
    GetGlobalCallbacks().audioConfigurationChanged.Unregister(&CountNotification);
    EXPECT_EQ(1, s_Notifications) << "the restart's notification";
    EXPECT_NE(nullptr, manager.GetSoundManager());
    // For this other event the last argument decides the answer: a pointer gives an error, null is
    // accepted.
    EXPECT_EQ(audiokit::ERR_INVALID_PARAM, AudioManager::OnKitSystemEvent(manager.GetFMODSystem(), 7, nullptr, &manager));
    EXPECT_EQ(audiokit::OK, AudioManager::OnKitSystemEvent(manager.GetFMODSystem(), 7, nullptr, nullptr));
}
