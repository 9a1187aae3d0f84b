/*
 * Runs the audio engine's link to the FMOD-style kit: it starts, stops and restarts the kit,
 * builds the channel groups that sound passes through, and drives listeners and sources each
 * frame. Loaded settings arrive through Transfer and are clamped; AwakeAfterLoad then starts the
 * kit, restarts it or just applies the new values. Update starts scheduled sources, updates
 * listeners and then sources, and last lets the kit work, because a restart that a kit event asks
 * for must wait until the kit's own update has returned. The kit pointer is null while audio is
 * off, so most entry points test it first. The shared host state carries sample rate, clock and
 * flags to effects, and the pause clock keeps scheduled times in step with pauses.
 */
#include "Runtime/audio/AudioManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/Managed/ScriptingStartup.h"
#include "Runtime/audio/AudioClip.h"
#include "Runtime/audio/AudioCommon.h"
#include "Runtime/audio/AudioCustomFilter.h"
#include "Runtime/audio/AudioEffectHost.h"
#include "Runtime/audio/AudioListener.h"
#include "Runtime/audio/AudioSource.h"
#include "Runtime/audio/ScriptSampleBuffers.h"
#include "Runtime/audio/sound/SoundChannel.h"
#include "Runtime/audio/sound/SoundManager.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(AudioManager)
NORVA_IMPLEMENT_OBJECT_FACTORY(AudioManager)

namespace
{
constexpr const char* kChannelGroupsFailed = "FMOD failed to setup channel groups ... ";
constexpr const char* kAudioManagerSourceFile = "Runtime/audio/AudioManager.cpp";
// Wraps a kit call with this file's name for the log. The result can be tested as a condition,
// which several callers below rely on before they use an output pointer.
#define MANAGER_KIT_CHECK(call) AUDIO_KIT_CHECK(kAudioManagerSourceFile, call)

// Read only when the output is configured, so a change takes hold at the next start or restart of
// the kit.
int s_OutputOverride = audiokit::OUTPUTTYPE_AUTODETECT;
// Seconds of sound owed per frame; 0 means no frame clock. It is set from outside the manager and
// outlives any restart.
double s_FrameClockSeconds = 0.0;

// The iOS driver record the kit takes at init.
struct KitDriverRecord
{
    // The record goes to the kit's init as an untyped pointer, so field order and widths are a
    // contract with the kit and must not be rearranged.
    uint32_t audioCategory;
    uint8_t reserved;
    uint8_t mixWithOthers;
};

// The master effect: the one place the DSP clock of the effects advances;
// no allocation and no lock, a tick addition and a block copy.
int MasterDSPEffectProcess(AudioEffectState* state, float* input, float* output, unsigned length, int inChannels, int)
{
    // The clock counts sample frames, not single samples: a block of 1024 adds 1024 whatever the
    // channel count. Without a host state the tick stays still, but the sound still passes
    // through.
    if (AudioHostState* host = static_cast<AudioHostState*>(state->effectData))
        host->dspTick.fetch_add(length, std::memory_order_relaxed);
    // The size uses the input channel count, so 1024 frames of 2 channels copy 8192 bytes. A count
    // of zero or less copies nothing instead of wrapping to a huge size.
    std::memcpy(output, input, sizeof(float) * size_t(length) * size_t(inChannels > 0 ? inChannels : 0));
    return 0;
}

// Gathers every live object of a type, not just those linked into the manager's lists, so stopping
// and restarting also reach sources and filters that are idle. The cast holds because the search
// is made by that same type.
template<class T>
void CollectObjects(dynamic_array<T*>& out)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfType(TypeOf<T>(), objects);
    out.clear();
    for (Object* object : objects)
        out.push_back(static_cast<T*>(object));
}

float Clamp(float value, float low, float high)
{
    // The test is negated on purpose: a NaN fails every comparison, so it lands here and becomes
    // the low bound. Written as value < low it would slip through both tests.
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

int32_t ClampAtLeastOne(int32_t value, int32_t high)
{
    // Zero and negative counts become 1, because the kit needs at least one voice; with a high
    // bound of 255, a value of 300 becomes 255.
    if (value <= 0)
        return 1;
    return value > high ? high : value;
}

AudioDeviceGuid ToDeviceGuid(const audiokit::Guid& guid)
{
    AudioDeviceGuid out;
    // The words are filled by a raw copy, so the two layouts must have the same size; the build
    // stops if either one changes.
    static_assert(sizeof(out.words) == sizeof(guid), "a device identifier is 16 bytes");
    std::memcpy(out.words, &guid, sizeof(guid));
    return out;
}
}

void SetAudioKitOutputOverride(int outputType)
{
    // Stored without a check; ConfigureOutput hands it to the kit as an output type, and there it
    // wins over the frame-clocked WAV writer.
    s_OutputOverride = outputType;
}

void SetAudioFrameClock(double secondsPerFrame)
{
    // NaN, infinity, zero and negative lengths all switch the frame clock off. Whether the WAV
    // writer is used is decided at kit start, while the length itself is read again each frame.
    s_FrameClockSeconds = std::isfinite(secondsPerFrame) && secondsPerFrame > 0.0 ? secondsPerFrame : 0.0;
}

// Sets the same setting defaults as Reset, so keep the two in step. No kit is created here: that
// waits for AwakeAfterLoad, when the loaded settings are known.
AudioManager::AudioManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_Volume(1.0f)
    , m_AppliedVolume(1.0f)
    , m_RolloffScale(1.0f)
    , m_ListenerPause(false)
    , m_PlayerPause(false)
    , m_DopplerFactor(1.0f)
    , m_FMODSystem(nullptr)
    , m_ChannelGroup_FMODMaster(nullptr)
    , m_ChannelGroup_FX_IgnoreVolume(nullptr)
    , m_ChannelGroup_FX_UseVolume(nullptr)
    , m_ChannelGroup_NoFX_IgnoreVolume(nullptr)
    , m_ChannelGroup_NoFX_UseVolume(nullptr)
    , m_DriverCaps(0)
    , m_ControlPanelSpeakerMode(2)
    , m_DefaultSpeakerMode(2)
    , m_SampleRate(0)
    , m_DSPBufferSize(0)
    , m_VirtualVoiceCount(512)
    , m_RealVoiceCount(32)
    , m_SpeakerModeActive(2)
    , m_SampleRateActive(0)
    , m_DSPBufferSizeActive(0)
    , m_VirtualVoiceCountActive(512)
    , m_RealVoiceCountActive(32)
    , m_VirtualizeEffectsActive(false)
    , m_LastErrorCode(0)
    , m_PausedTicks(0)
    , m_PauseStartTick(0)
    , m_DefaultDSPBufferLength(0)
    , m_SoundManager(nullptr)
    , m_DisableAudio(false)
    , m_VirtualizeEffects(true)
    , m_ConfigurationChanged(false)
    , m_DeviceWasChanged(false)
    , m_ResetRequested(false)
    , m_ConfigurationCallbackDepth(0)
    , m_MasterDSP(nullptr)
    , m_EffectDefinitions(kMemDynamicArray)
    , m_ScriptSampleBuffers(nullptr)
{
    // The callback is static and looks the manager up when it is called, so it holds no pointer to
    // this object; the destructor removes it again.
    GetGlobalCallbacks().registeredNeverInvoked1.Register(&AudioManager::RefreshScriptSampleBuffers);
}

AudioManager::~AudioManager()
{
    GetGlobalCallbacks().registeredNeverInvoked1.Unregister(&AudioManager::RefreshScriptSampleBuffers);
}

// Puts only the settings and device choices back to their defaults. The kit, its groups and the
// active values are left alone, so the next AwakeAfterLoad can see the difference and restart.
void AudioManager::Reset()
{
    Super::Reset();
    m_Volume = 1.0f;
    m_RolloffScale = 1.0f;
    m_DopplerFactor = 1.0f;
    m_DefaultSpeakerMode = 2;
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin.clear();
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
    m_RequestedOutputDevice = AudioDeviceGuid();
    m_CurrentOutputDevice = AudioDeviceGuid();
}

void AudioManager::ClampSettings()
{
    m_Volume = Clamp(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = Clamp(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = Clamp(m_DopplerFactor, 0.0f, 10.0f);
    // Keeps the speaker mode within 1 to 7: 0 becomes 1 and 9 becomes 7.
    if (m_DefaultSpeakerMode <= 0)
        m_DefaultSpeakerMode = 1;
    else if (m_DefaultSpeakerMode >= 8)
        m_DefaultSpeakerMode = 7;
    // Zero stays allowed for the rate and the buffer length, where it means the kit's own choice;
    // ConfigureOutput fills in the real value.
    m_SampleRate = std::clamp(m_SampleRate, 0, 96000);
    m_DSPBufferSize = std::clamp(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = ClampAtLeastOne(m_VirtualVoiceCount, 4095);
    m_RealVoiceCount = ClampAtLeastOne(m_RealVoiceCount, 255);
}

void AudioManager::CheckConsistency()
{
    Super::CheckConsistency();
    ClampSettings();
}

void AudioManager::SetSettingsForTests(int sampleRate, int dspBufferSize, int speakerMode, int virtualVoices, int realVoices)
{
    // Values go in raw and change nothing by themselves. ConfigureOutput clamps them at the next
    // start, and AwakeAfterLoad restarts a running kit when they differ from the active ones.
    m_SampleRate = sampleRate;
    m_DSPBufferSize = dspBufferSize;
    m_DefaultSpeakerMode = speakerMode;
    m_VirtualVoiceCount = virtualVoices;
    m_RealVoiceCount = realVoices;
}

SoundManager* AudioManager::GetSoundManager() const
{
    AUDIO_MAIN_THREAD_CHECK();
    // Null whenever the kit is not fully started, since the sound manager is made at the end of
    // StartAudioSystem and deleted in StopAudioSystem.
    return m_SoundManager;
}

// Turns a kit result into a bool for the start sequence. A failure is logged with the caller's
// prefix and kept as the last error; a success leaves the earlier error in place.
bool AudioManager::CheckKitResult(int result, const char* prefix)
{
    if (result == audiokit::OK)
        return true;
    m_LastErrorString = KitErrorText(result);
    m_LastErrorCode = result;
    ErrorString(std::string(prefix) + m_LastErrorString);
    return false;
}

void AudioManager::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    if (m_DisableAudio)
        return;
    // Three cases: no kit yet, so start one; a setting the kit takes only at init has changed, so
    // restart; or only effect virtualizing changed, which the sources can take over live. The
    // volume and 3D settings below are applied in each case where a kit exists.
    if (m_FMODSystem == nullptr)
    {
        StartAudioSystem();
        m_ListenerPause = false;
        if (m_FMODSystem == nullptr)
            return;
    }
    else if (m_SampleRateActive != m_SampleRate || m_DSPBufferSizeActive != m_DSPBufferSize || m_SpeakerModeActive != m_DefaultSpeakerMode ||
             m_VirtualVoiceCountActive != m_VirtualVoiceCount || m_RealVoiceCountActive != m_RealVoiceCount)
    {
        RestartAudioSystem();
        if (m_FMODSystem == nullptr)
            return;
    }
    else if (m_VirtualizeEffects != m_VirtualizeEffectsActive)
    {
        m_VirtualizeEffectsActive = m_VirtualizeEffects;
        for (AudioListNode<AudioSource>* node = m_Sources.First(); node != nullptr;)
        {
            // The next node is taken before the call, so the walk goes on even if the source
            // unlinks its own node. The other list walks here do the same.
            AudioListNode<AudioSource>* next = node->GetNext();
            node->GetOwner()->UpdateSpatializerActivity(true);
            node = next;
        }
    }
    // Only the two UseVol groups get the master volume. They sit below the IgnoreVol groups, so
    // sound played straight into a parent group is not scaled.
    m_AppliedVolume = m_Volume;
    if (m_ChannelGroup_FX_UseVolume != nullptr)
        MANAGER_KIT_CHECK(m_ChannelGroup_FX_UseVolume->setVolume(m_AppliedVolume));
    if (m_ChannelGroup_NoFX_UseVolume != nullptr)
        MANAGER_KIT_CHECK(m_ChannelGroup_NoFX_UseVolume->setVolume(m_AppliedVolume));
    // The kit's own doppler scale is passed as 0 and the distance factor as 1; only the rolloff
    // scale comes from the settings, and m_DopplerFactor is not handed over here.
    MANAGER_KIT_CHECK(m_FMODSystem->set3DSettings(0.0f, 1.0f, m_RolloffScale));
}

// Builds the kit in a strict order: allocators, system, callbacks, output and init, then the
// groups and the sound manager. It runs on a fresh manager and also after StopAudioSystem, which
// keeps the system object so that creation is skipped. A false return means there is no usable
// kit.
bool AudioManager::StartAudioSystem()
{
    if (m_DisableAudio)
        return false;
    unsigned level = 0;
    // The level is written only when it differs from the wanted flags, so the message about
    // missing debug support appears only if a change was really tried.
    if (audiokit::Debug_GetLevel(&level) == audiokit::OK && level != kWantedAudioKitDebugFlags)
    {
        if (audiokit::Debug_SetLevel(kWantedAudioKitDebugFlags) == audiokit::ERR_UNSUPPORTED)
            ErrorString("This version of FMOD does not support debug output. Please rebuild Norva with the Debug (-D postfixed) version of the "
                        "FMOD libraries, or turn off the FMOD logging switches.");
    }
    if (m_FMODSystem == nullptr)
    {
        // The allocators must be in place before the system is created, or the kit would take its
        // first memory from elsewhere and later hand it to KitFree.
        audiokit::Memory_Initialize(nullptr, 0, &KitAlloc, &KitRealloc, &KitFree, 0xFFFFFFFFu);
        audiokit::System* system = nullptr;
        if (!CheckKitResult(audiokit::System_Create(&system), "FMOD failed to initialize ... "))
            return false;
        m_FMODSystem = system;
        MANAGER_KIT_CHECK(m_FMODSystem->setFileSystem(&KitFileOpen, &KitFileClose, &KitFileRead, &KitFileSeek, nullptr, nullptr, -1));
    }
    // Any later failure of the start stops and releases the kit and leaves
    // audio off: a half-started kit with missing groups must never be used.
    auto fail = [this]() {
        StopAudioSystem();
        if (m_FMODSystem != nullptr)
            m_FMODSystem->release();
        m_FMODSystem = nullptr;
        m_DisableAudio = true;
        return false;
    };
    unsigned version = 0;
    MANAGER_KIT_CHECK(m_FMODSystem->getVersion(&version));
    // Stream buffers are set in raw bytes, so 64000 is the same amount of file data whatever the
    // format of the sound.
    if (!CheckKitResult(m_FMODSystem->setStreamBufferSize(64000, audiokit::TIMEUNIT_RAWBYTES), "FMOD failed to initialize ... "))
        return fail();
    if (!CheckKitResult(m_FMODSystem->setCallback(&OnKitSystemEvent), "FMOD failed to setup system callbacks ... "))
        return fail();
    if (!CheckKitResult(m_FMODSystem->set3DRolloffCallback(&AudioSource::RolloffCallback), "FMOD failed to setup channel callbacks ... "))
        return fail();
    if (!ConfigureOutput())
        return fail();
    if (!CheckKitResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster), kChannelGroupsFailed))
        return fail();

    // The host state is filled before the master effect exists, so effects find a valid rate and
    // block length, and the tick goes on from the kit's clock instead of from an old value.
    AudioHostState& host = GetAudioHostState();
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr);
    host.sampleRate.store(uint32_t(rate), std::memory_order_relaxed);
    unsigned bufferLength = 0;
    m_FMODSystem->getDSPBufferSize(&bufferLength, nullptr);
    host.dspBufferLength.store(bufferLength, std::memory_order_relaxed);
    unsigned hi = 0, lo = 0;
    m_FMODSystem->getDSPClock(&hi, &lo);
    // The kit gives its 64-bit clock in two halves: hi 1 and lo 5 make 4294967301. Widening hi
    // before the shift keeps its bits from being lost.
    host.dspTick.store((uint64_t(hi) << 32) | lo, std::memory_order_relaxed);

    AudioEffectDefinition master;
    // Zeroing first leaves the unused callbacks null and the name terminated, since the copy below
    // writes at most one byte less than the array holds.
    std::memset(&master, 0, sizeof(master));
    master.structSize = sizeof(AudioEffectDefinition);
    master.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    std::strncpy(master.name, "MasterDSP", sizeof(master.name) - 1);
    master.process = &MasterDSPEffectProcess;
    {
        AudioEffectDefinitionHolder holder(master);
        m_MasterDSP = CreateAudioEffectInstance(holder, *m_FMODSystem, &host, nullptr);
    }
    // A missing master effect does not fail the start: sound still plays, but the host's DSP tick
    // then stays at the value stored above.
    if (m_MasterDSP != nullptr)
        MANAGER_KIT_CHECK(m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL));

    // Names and group pointers are paired by index, so both arrays must keep the same order. The
    // tree built from them is master, then the two IgnoreVol groups, each with its UseVol group
    // below it.
    const char* const names[4] = {"FX_IgnoreVol", "FX_UseVol", "NoFX_IgnoreVol", "NoFX_UseVol"};
    audiokit::ChannelGroup** groups[4] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_FX_UseVolume, &m_ChannelGroup_NoFX_IgnoreVolume,
                                          &m_ChannelGroup_NoFX_UseVolume};
    for (int i = 0; i < 4; ++i)
        if (!CheckKitResult(m_FMODSystem->createChannelGroup(names[i], groups[i]), kChannelGroupsFailed))
            return fail();
    if (!CheckKitResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume), kChannelGroupsFailed) ||
        !CheckKitResult(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume), kChannelGroupsFailed) ||
        !CheckKitResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume), kChannelGroupsFailed) ||
        !CheckKitResult(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume), kChannelGroupsFailed))
        return fail();
    MoveReverbUnderMaster();

    // The wanted settings are recorded again here, over the speaker mode that ConfigureOutput may
    // have lowered. AwakeAfterLoad compares against these, so a machine with fewer speakers than
    // the project asks for does not restart at each load.
    m_SpeakerModeActive = m_DefaultSpeakerMode;
    m_SampleRateActive = m_SampleRate;
    m_DSPBufferSizeActive = m_DSPBufferSize;
    m_VirtualVoiceCountActive = m_VirtualVoiceCount;
    m_RealVoiceCountActive = m_RealVoiceCount;
    m_VirtualizeEffectsActive = m_VirtualizeEffects;
    m_SoundManager = NORVA_NEW(SoundManager, kMemAudio)();
    host.flags.fetch_or(kAudioEffectStateIsPlaying, std::memory_order_relaxed);
    return true;
}

// Chooses the output, reads the driver, sets format and buffers, and ends with the kit's init. All
// of these must be set before init, which opens the device with them. Failures that have a
// fallback are handled here; any other one returns false, and the caller then shuts the kit down.
bool AudioManager::ConfigureOutput()
{
    ClampSettings();
    // Cleared at each start, so a restart neither keeps the frame-clocked mode of an earlier
    // output nor mixes time owed from before it.
    m_FrameClocked = false;
    m_FrameClockOwed = 0.0;
    const char* wavPath = std::getenv(audiokit::kWavWriterEnvironment);
    // An explicit override comes first. The WAV writer needs both a frame clock and a non-empty
    // path in the environment; with either one missing, the kit picks its usual output.
    if (s_OutputOverride != audiokit::OUTPUTTYPE_AUTODETECT)
        m_FMODSystem->setOutput(static_cast<audiokit::OutputType>(s_OutputOverride));
    else if (s_FrameClockSeconds > 0.0 && wavPath != nullptr && wavPath[0] != '\0')
        m_FrameClocked = CheckKitResult(m_FMODSystem->setOutput(audiokit::OUTPUTTYPE_WAVWRITER_NRT), "FMOD failed to choose the frame-clocked WAV writer ... ");
    int drivers = 0;
    if (!CheckKitResult(m_FMODSystem->getNumDrivers(&drivers), "FMOD failed to get number of drivers ... "))
        drivers = 0;
    // With no sound device the kit still runs on the silent output, so sources and clocks go on
    // working. Driver caps are not read then, and the control panel mode keeps its earlier value.
    if (drivers == 0 || m_DisableAudio)
    {
        if (!CheckKitResult(m_FMODSystem->setOutput(audiokit::OUTPUTTYPE_NOSOUND), "FMOD failed to initialize nosound device ... "))
            return false;
    }
    else
    {
        int driver = 0;
        m_FMODSystem->getDriver(&driver);
        audiokit::DriverCaps caps{};
        if (!CheckKitResult(m_FMODSystem->getDriverCaps(driver, &caps, &m_ControlPanelSpeakerMode), "FMOD failed to get driver capabilities ... "))
            return false;
        m_DriverCaps = int32_t(caps.flags);
    }
    m_SpeakerModeActive = m_DefaultSpeakerMode;
    m_SampleRateActive = m_SampleRate;
    m_DSPBufferSizeActive = m_DSPBufferSize;
    m_VirtualVoiceCountActive = m_VirtualVoiceCount;
    m_RealVoiceCountActive = m_RealVoiceCount;
    // A project that asks for mode 6 on a system set to 2 plays in 2, while asking for 2 on a
    // system set to 6 stays at 2. Mode 7 is exempt and is passed on as wanted.
    if (m_ControlPanelSpeakerMode < m_DefaultSpeakerMode && m_DefaultSpeakerMode != 7)
        m_SpeakerModeActive = m_ControlPanelSpeakerMode;

    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const bool muteOthers = settings != nullptr && settings->muteOtherAudioSources;
    const bool recording = settings != nullptr && settings->prepareIOSForRecording;
    // Recording decides the category before muting does, while mixing with others depends on
    // muting alone: both flags on give category 4 with mixing off, and both off give category 1
    // with mixing on.
    KitDriverRecord record{recording ? 4u : (muteOthers ? 2u : 1u), 0, uint8_t(muteOthers ? 0 : 1)};

    if (m_FMODSystem->setSpeakerMode(m_SpeakerModeActive) != audiokit::OK)
    {
        WarningString("FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo.");
        if (!CheckKitResult(m_FMODSystem->setSpeakerMode(2), "FMOD failed to set speaker mode ... "))
            return false;
    }
    // Read once, before the first setDSPBufferSize. After that the kit reports the length set by
    // the project, so a later read would lose the default that a setting of 0 has to return to.
    if (m_DefaultDSPBufferLength == 0)
    {
        unsigned length = 0;
        m_FMODSystem->getDSPBufferSize(&length, nullptr);
        m_DefaultDSPBufferLength = int32_t(length);
    }
    unsigned currentLength = 0;
    int bufferCount = 0;
    if (!CheckKitResult(m_FMODSystem->getDSPBufferSize(&currentLength, &bufferCount), "FMOD failed to get number of DSP buffers"))
        return false;
    // A setting of 0 brings back the kit's remembered default; any other value is used as it is.
    // The number of buffers stays what the kit reported.
    const int32_t length = m_DSPBufferSize != 0 ? m_DSPBufferSize : m_DefaultDSPBufferLength;
    if (!CheckKitResult(m_FMODSystem->setDSPBufferSize(unsigned(length), bufferCount), "FMOD failed to set DSP Buffer size ... "))
        return false;
    int rate = 0, format = 0, resampler = 0;
    if (!CheckKitResult(m_FMODSystem->getSoftwareFormat(&rate, &format, nullptr, nullptr, &resampler), "FMOD failed to get driver capabilities ... "))
        return false;
    // A rate of 0 keeps the rate the kit reported. When the kit rejects the project's rate as an
    // invalid parameter, the reported one is tried once more; other errors go straight to the
    // check below.
    int result = m_FMODSystem->setSoftwareFormat(m_SampleRateActive != 0 ? m_SampleRateActive : rate, format, 0, 8, resampler);
    if (result == audiokit::ERR_INVALID_PARAM)
        result = m_FMODSystem->setSoftwareFormat(rate, format, 0, 8, resampler);
    if (!CheckKitResult(result, "FMOD failed to get driver capabilities ... "))
        return false;
    if (!CheckKitResult(m_FMODSystem->setSoftwareChannels(m_RealVoiceCount), "FMOD failed to set software channel count ... "))
        return false;
    // Opening the device may fail, for example when it is busy or gone. The second try uses the
    // silent output, so the game runs on without sound; only if that fails too does the whole
    // start fail.
    if (m_FMODSystem->init(m_VirtualVoiceCount, 0, &record) != audiokit::OK)
    {
        ErrorString("FMOD failed to initialize the output device, attempting to initialize the null output.");
        m_FMODSystem->setOutput(audiokit::OUTPUTTYPE_NOSOUND);
        if (!CheckKitResult(m_FMODSystem->init(m_VirtualVoiceCount, 0, &record), "FMOD failed to initialize ... "))
            return false;
    }
    return true;
}

// Moves the kit's reverb unit from beside the master group to an input further down, so its sound
// passes the master's units too. It needs the groups to be attached already, since it finds its
// way through the DSP graph by their links.
void AudioManager::MoveReverbUnderMaster()
{
    if (m_FMODSystem == nullptr || m_ChannelGroup_FMODMaster == nullptr)
        return;
    MANAGER_KIT_CHECK(m_FMODSystem->update());
    audiokit::DSP* dspMaster = nullptr;
    if (!MANAGER_KIT_CHECK(m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster)) || dspMaster == nullptr)
        return;
    audiokit::DSP* dspMasterParent = nullptr;
    MANAGER_KIT_CHECK(dspMaster->getOutput(0, &dspMasterParent, NULL));
    if (dspMasterParent == nullptr)
        return;
    // The new parent is two steps below the master's head, each time along input 0. If a link is
    // missing, the method returns before it has changed the graph.
    audiokit::DSP* dspTarget = nullptr;
    if (dspMaster->getInput(0, &dspTarget, NULL) != audiokit::OK || dspTarget == nullptr)
        return;
    if (dspTarget->getInput(0, &dspTarget, NULL) != audiokit::OK || dspTarget == nullptr)
        return;
    int numInputs = 0;
    MANAGER_KIT_CHECK(dspMasterParent->getNumInputs(&numInputs));
    for (int n = 0; n < numInputs; ++n)
    {
        audiokit::DSP* dspToBeRerouted = nullptr;
        if (!MANAGER_KIT_CHECK(dspMasterParent->getInput(n, &dspToBeRerouted, NULL)) || dspToBeRerouted == nullptr)
            continue;
        char namebuf[32] = {};
        MANAGER_KIT_CHECK(dspToBeRerouted->getInfo(namebuf, NULL, NULL, NULL, NULL));
        // The unit is known only by the name the kit reports, so the text must match exactly.
        if (std::strcmp(namebuf, "SFX Reverb") != 0)
            continue;
        // Only the output links are cut; whatever feeds the reverb stays connected and moves with
        // it.
        MANAGER_KIT_CHECK(dspToBeRerouted->disconnectAll(false, true));
        MANAGER_KIT_CHECK(dspTarget->addInput(dspToBeRerouted, NULL));
    }
}

// Releases all that depends on the kit, users before what they use, and then closes it. The system
// object itself is kept: RestartAudioSystem starts it again, while CleanupBeforeDestroy and a
// failed start release it. Each pointer is tested and cleared, so it also works on a half-built
// kit.
void AudioManager::StopAudioSystem()
{
    if (m_FMODSystem == nullptr)
        return;
    dynamic_array<ManagedBehaviour*> behaviours(kMemTempAlloc);
    CollectObjects(behaviours);
    // Bypass states are saved first, because the calls below destroy the units that hold them;
    // RestartAudioSystem puts them back. The user data test makes sure the unit really belongs to
    // this filter.
    for (ManagedBehaviour* behaviour : behaviours)
    {
        AudioCustomFilter* customFilter = behaviour->GetAudioFilter();
        audiokit::DSP* dsp = customFilter != nullptr ? customFilter->GetDSP() : nullptr;
        if (dsp == nullptr)
            continue;
        void* data = nullptr;
        if (MANAGER_KIT_CHECK(dsp->getUserData(&data)) && data == customFilter)
            MANAGER_KIT_CHECK(dsp->getBypass(&customFilter->m_SavedBypassState));
    }
    dynamic_array<AudioSource*> sources(kMemTempAlloc);
    CollectObjects(sources);
    for (AudioSource* source : sources)
        source->ReleaseKitObjects();
    dynamic_array<AudioListener*> listeners(kMemTempAlloc);
    CollectObjects(listeners);
    for (AudioListener* listener : listeners)
        listener->ReleaseFilters();
    // The kit frees every unit when it closes: a filter that neither a
    // source nor a listener used lets go of its unit here too, so none is
    // touched after the kit is gone (a restart makes it again).
    for (ManagedBehaviour* behaviour : behaviours)
        if (AudioCustomFilter* customFilter = behaviour->GetAudioFilter())
            customFilter->Cleanup();
    audiokit::ChannelGroup** groups[4] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume, &m_ChannelGroup_FX_UseVolume,
                                          &m_ChannelGroup_NoFX_UseVolume};
    for (audiokit::ChannelGroup** group : groups)
    {
        if (*group != nullptr)
            MANAGER_KIT_CHECK((*group)->release());
        *group = nullptr;
    }
    if (m_MasterDSP != nullptr)
        MANAGER_KIT_CHECK(m_MasterDSP->release());
    m_MasterDSP = nullptr;
    // Only forgotten, not released: this group was obtained from the kit and not created here, so
    // it goes away with the kit.
    m_ChannelGroup_FMODMaster = nullptr;
    dynamic_array<AudioClip*> clips(kMemTempAlloc);
    CollectObjects(clips);
    // Clips let go of their sounds while the sound manager and the kit still exist; both are gone
    // a few lines further on.
    for (AudioClip* clip : clips)
        clip->ReleaseSound();
    if (m_SoundManager != nullptr)
        NORVA_DELETE(m_SoundManager, kMemAudio);
    m_SoundManager = nullptr;
    GetAudioHostState().flags.fetch_and(~uint32_t(kAudioEffectStateIsPlaying), std::memory_order_relaxed);
    MANAGER_KIT_CHECK(m_FMODSystem->close());
}

// Stops and starts the kit, then rebuilds in order of need: clips load their sounds, sources wake
// on them, listeners attach their filters, and script filters get their bypass back. If the start
// fails the rebuilding is skipped, but the change is still reported.
void AudioManager::RestartAudioSystem()
{
    if (m_FMODSystem == nullptr)
        return;
    StopAudioSystem();
    StartAudioSystem();
    if (m_FMODSystem != nullptr)
    {
        dynamic_array<AudioClip*> clips(kMemTempAlloc);
        CollectObjects(clips);
        for (AudioClip* clip : clips)
            clip->ReloadAfterRestart();
        dynamic_array<AudioSource*> sources(kMemTempAlloc);
        CollectObjects(sources);
        for (AudioSource* source : sources)
            source->AwakeAfterLoad(0);
        for (AudioListNode<AudioListener>* node = m_Listeners.First(); node != nullptr; node = node->GetNext())
            node->GetOwner()->ApplyFilters();
        dynamic_array<ManagedBehaviour*> behaviours(kMemTempAlloc);
        CollectObjects(behaviours);
        for (ManagedBehaviour* behaviour : behaviours)
        {
            if (behaviour->GetAudioFilter() == nullptr)
                continue;
            AudioCustomFilter* customFilter = behaviour->GetAudioFilter();
            audiokit::DSP* dsp = customFilter->GetOrCreateDSP();
            if (dsp == nullptr)
                continue;
            void* data = nullptr;
            // A unit with user data takes back the bypass saved by StopAudioSystem; one without it
            // follows the behaviour, so a disabled behaviour is bypassed.
            if (MANAGER_KIT_CHECK(dsp->getUserData(&data)) && data != nullptr)
                MANAGER_KIT_CHECK(dsp->setBypass(customFilter->m_SavedBypassState));
            else
                MANAGER_KIT_CHECK(dsp->setBypass(!behaviour->GetEnabled()));
        }
    }
    // Filters ask for blocks of the new length: their shared array follows it.
    if (m_ScriptSampleBuffers != nullptr && m_FMODSystem != nullptr)
        m_ScriptSampleBuffers->Initialize();
    // Set without touching the device flag, so scripts are told that the configuration changed but
    // not, from this alone, that the device did.
    m_ConfigurationChanged = true;
    NotifyConfigurationChanged();
}

void AudioManager::CleanupBeforeDestroy()
{
    // The lists are emptied before the kit stops. StopAudioSystem finds sources and listeners by
    // type, so it still reaches them all.
    m_Sources.Clear();
    m_Listeners.Clear();
    m_ScheduledSources.Clear();
    if (m_FMODSystem != nullptr)
    {
        StopAudioSystem();
        MANAGER_KIT_CHECK(m_FMODSystem->release());
        m_FMODSystem = nullptr;
    }
    if (m_ScriptSampleBuffers != nullptr)
        NORVA_DELETE(m_ScriptSampleBuffers, kMemAudio);
    m_ScriptSampleBuffers = nullptr;
    // The manager owns the definition holders, so any pointer handed out by GetEffectDefinitions
    // ends here.
    for (AudioEffectDefinitionHolder* holder : m_EffectDefinitions)
        NORVA_DELETE(holder, kMemAudio);
    m_EffectDefinitions.clear();
    Super::CleanupBeforeDestroy();
}

void AudioManager::SetListenerPause(bool pause)
{
    if (m_ListenerPause == pause)
        return;
    m_ListenerPause = pause;
    // Run only when the flag really changes. With no kit the flag is still stored, but no pause
    // time is counted.
    UpdatePauseClock();
}

void AudioManager::SetPlayerPause(bool pause)
{
    if (m_PlayerPause == pause)
        return;
    m_PlayerPause = pause;
    UpdatePauseClock();
}

bool AudioManager::IsChannelPaused(bool ignoresListenerPause) const
{
    // A player pause stops every channel. A listener pause spares those that ignore it, so menu
    // sounds can play on while the scene is silent.
    return m_PlayerPause || (m_ListenerPause && !ignoresListenerPause);
}

uint64_t AudioManager::GetRawDSPClock() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    unsigned hi = 0, lo = 0;
    MANAGER_KIT_CHECK(m_FMODSystem->getDSPClock(&hi, &lo));
    return (uint64_t(hi) << 32) | lo;
}

// Keeps the total of paused ticks, which StartScheduledSources adds to absolute times. Both kinds
// of pause share one span: listener pause at tick 1000, player pause at 1500, listener off at 2000
// and player off at 3000 add 2000 ticks once.
void AudioManager::UpdatePauseClock()
{
    if (m_FMODSystem == nullptr)
        return;
    const uint64_t clock = GetRawDSPClock();
    if (m_ListenerPause || m_PlayerPause)
    {
        // Zero means that no span is open. A second pause inside the first must not move the
        // start, or the ticks before it would not be counted.
        if (m_PauseStartTick == 0)
            m_PauseStartTick = clock;
    }
    else if (m_PauseStartTick != 0)
    {
        m_PausedTicks += clock - m_PauseStartTick;
        m_PauseStartTick = 0;
    }
    for (AudioListNode<AudioSource>* node = m_Sources.First(); node != nullptr;)
    {
        AudioListNode<AudioSource>* next = node->GetNext();
        // Sources are told after the clock is settled, so they see the new flags and the new pause
        // total together.
        node->GetOwner()->UpdatePauseState();
        node = next;
    }
}

void AudioManager::AddSource(AudioSource& source)
{
    m_Sources.PushBack(source.GetSourceNode());
}

void AudioManager::ScheduleSource(AudioSource& source, double time)
{
    // The sign of the time carries its meaning, read later in StartScheduledSources: positive is a
    // point on the audio clock, negative is a delay from now, and 0 starts without a set delay.
    // The source is not in the running list because of this call; Update moves it there.
    source.SetScheduledTime(time);
    m_ScheduledSources.PushBack(source.GetScheduledNode());
}

void AudioManager::UnlinkSource(AudioSource& source)
{
    // A source has a separate node for each list and may be in either, so both are unlinked.
    source.GetScheduledNode().Unlink();
    source.GetSourceNode().Unlink();
}

void AudioManager::UnlinkScheduledSource(AudioSource& source)
{
    source.GetScheduledNode().Unlink();
}

void AudioManager::AddListener(AudioListener& listener)
{
    m_Listeners.PushBack(listener.GetListNode());
}

void AudioManager::RemoveListener(AudioListener& listener)
{
    listener.GetListNode().Unlink();
}

AudioListener* AudioManager::GetFirstListener() const
{
    // The listener that was added first counts as the scene's main one; AddListener appends at the
    // end.
    return m_Listeners.FrontOwner();
}

void AudioManager::StartScheduledSources()
{
    // Read once for the whole pass, so sources scheduled with the same delay in one frame start on
    // exactly the same sample.
    const uint64_t clock = GetRawDSPClock();
    for (AudioListNode<AudioSource>* node = m_ScheduledSources.First(); node != nullptr;)
    {
        AudioListNode<AudioSource>* next = node->GetNext();
        AudioSource& source = *node->GetOwner();
        const double time = source.GetScheduledTime();
        SoundChannelInstance* channel = source.GetChannelInstance();
        if (time != 0.0 && channel != nullptr)
        {
            int rate = 0;
            m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr);
            uint64_t target = 0;
            // At 48000 Hz with 24000 ticks spent paused, a time of 2.0 gives 96000 + 24000 =
            // 120000 on the raw clock, which runs on during pauses. A time of -0.5 gives the
            // present clock plus 24000, with no pause total, as the clock already contains it.
            if (time > 0.0)
                target = SaturatingToUInt64(time * double(rate)) + m_PausedTicks;
            else
                target = SaturatingToUInt64(-time * double(rate)) + clock;
            // The kit takes the 64-bit start as two 32-bit halves, high half first, matching the
            // way GetRawDSPClock reads it.
            channel->setDelay(audiokit::DELAYTYPE_DSPCLOCK_START, uint32_t(target >> 32), uint32_t(target & 0xFFFFFFFFu));
            source.SetScheduledStartSet(true);
        }
        // Moving it into the source list takes it out of the scheduled list.
        m_Sources.PushBack(source.GetSourceNode());
        source.GetScheduledNode().Unlink();
        // Told last, when the start delay is on the channel and the source already stands in the
        // running list.
        source.OnScheduledStart();
        node = next;
    }
    m_ScheduledSources.Clear();
}

void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    // Scheduled sources go first, so their delay is set before the kit's update and they also get
    // their own Update in this same frame.
    StartScheduledSources();
    for (AudioListNode<AudioListener>* node = m_Listeners.First(); node != nullptr;)
    {
        AudioListNode<AudioListener>* next = node->GetNext();
        // Listeners go before sources, so a source that looks at the listener sees this frame's
        // position.
        node->GetOwner()->Update();
        node = next;
    }
    for (AudioListNode<AudioSource>* node = m_Sources.First(); node != nullptr;)
    {
        AudioListNode<AudioSource>* next = node->GetNext();
        node->GetOwner()->Update();
        node = next;
    }
    AudioHostState& host = GetAudioHostState();
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr);
    host.sampleRate.store(uint32_t(rate), std::memory_order_relaxed);
    uint32_t flags = host.flags.load(std::memory_order_relaxed) | kAudioEffectStateIsPlaying;
    if (GetPlayerPauseState() != 0)
        flags |= kAudioEffectStateIsPaused;
    host.flags.store(flags, std::memory_order_relaxed);
    // Mixing comes after the sources have made their changes, so each frame's blocks already hold
    // them.
    if (m_FrameClocked)
        MixFrameClockStep();
    MANAGER_KIT_CHECK(m_FMODSystem->update());
    // Kit events only ask for a reset. Restarting inside the event would close the kit while it is
    // still running the callback, so it waits until update has returned.
    if (m_ResetRequested)
    {
        m_ResetRequested = false;
        RestartAudioSystem();
    }
    // Reports changes marked by kit events or by SelectOutputDevice. After a restart there is
    // usually nothing left, as that has reported already and the flag is clear.
    NotifyConfigurationChanged();
}

void AudioManager::MixFrameClockStep()
{
    int rate = 0;
    unsigned blockLength = 0;
    if (!MANAGER_KIT_CHECK(m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr)) ||
        !MANAGER_KIT_CHECK(m_FMODSystem->getDSPBufferSize(&blockLength, nullptr)) || rate <= 0 || blockLength == 0)
        return;
    // Owed time is kept in samples and only whole blocks are mixed. At 48000 Hz, 60 frames per
    // second and blocks of 1024, each frame adds 800: the first mixes none, the second has 1600,
    // mixes one and keeps 576, and the third has 1376 and keeps 352. No sound is lost or gained
    // over time.
    m_FrameClockOwed += s_FrameClockSeconds * double(rate);
    const double blocks = std::floor(m_FrameClockOwed / double(blockLength));
    m_FrameClockOwed -= blocks * double(blockLength);
    if (blocks > 0.0)
    {
        // Mixed off the main thread, which waits: script filters run on a
        // mixer thread as with a real-time output, and nothing else touches
        // the kit meanwhile.
        audiokit::Result mixed = audiokit::OK;
        std::thread mixer([this, &mixed, count = unsigned(blocks)] { mixed = m_FMODSystem->mixBlocks(count); });
        // The join makes it sound for the thread to write to a local by reference; the result is
        // read only after it.
        mixer.join();
        MANAGER_KIT_CHECK(mixed);
    }
    // The kit keeps a copy of what it mixes for whoever asks; nobody here
    // does, so it is let go each frame rather than growing for the run.
    MANAGER_KIT_CHECK(m_FMODSystem->takeOutput(&m_FrameClockDrain));
}

void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    for (AudioListNode<AudioListener>* node = m_Listeners.First(); node != nullptr;)
    {
        AudioListNode<AudioListener>* next = node->GetNext();
        node->GetOwner()->FixedUpdate();
        node = next;
    }
    for (AudioListNode<AudioSource>* node = m_Sources.First(); node != nullptr;)
    {
        AudioListNode<AudioSource>* next = node->GetNext();
        node->GetOwner()->FixedUpdate();
        node = next;
    }
}

void AudioManager::NotifyConfigurationChanged()
{
    if (!m_ConfigurationChanged)
        return;
    const bool deviceWasChanged = m_DeviceWasChanged;
    // Both flags are cleared before anyone is called, so a change made inside a callback sets them
    // anew and is reported on its own instead of being wiped out afterwards.
    m_ConfigurationChanged = false;
    m_DeviceWasChanged = false;
    const int32_t previousDepth = m_ConfigurationCallbackDepth++;
    // Depths 0 and 1 still call out; the third nested report only logs. That ends the loop of a
    // script that sets the configuration each time it hears of a change.
    if (previousDepth < 2)
    {
        GetGlobalCallbacks().audioConfigurationChanged.Invoke();
        // Scripts hear it once their manager has loaded the script images.
        if (IsScriptingInitialized() && GetManagedManager() != nullptr)
        {
            if (ScriptingMethodPtr method = GetCoreScriptingClasses().invokeOnAudioConfigurationChanged)
            {
                ManagedInvocation invocation(method);
                invocation.AddBool(deviceWasChanged);
                invocation.Invoke();
            }
        }
    }
    else
    {
        ErrorString("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been aborted after two "
                    "recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration in response to device changes.");
    }
    --m_ConfigurationCallbackDepth;
}

int AudioManager::GetDriverCount()
{
    if (m_FMODSystem == nullptr)
        return 0;
    int numDrivers = 0;
    MANAGER_KIT_CHECK(m_FMODSystem->getNumDrivers(&numDrivers));
    return numDrivers;
}

// Switches to the device with this identifier; null or a zero identifier means the first driver.
// True means the device is in use, and that includes the case where it already was, which marks no
// change. Devices are matched by identifier because driver indices can shift when the list
// changes.
bool AudioManager::SelectOutputDevice(const AudioDeviceGuid* guid)
{
    if (m_FMODSystem == nullptr)
        return false;
    if (guid == nullptr || guid->IsZero())
    {
        m_CurrentOutputDevice = AudioDeviceGuid();
        return m_FMODSystem->setDriver(0) == audiokit::OK;
    }
    int count = 0, current = 0;
    if (m_FMODSystem->getNumDrivers(&count) != audiokit::OK || m_FMODSystem->getDriver(&current) != audiokit::OK)
        return false;
    char name[64];
    audiokit::Guid info{};
    if (m_FMODSystem->getDriverInfo(current, name, 64, &info) == audiokit::OK && ToDeviceGuid(info) == *guid)
        return true;
    for (int i = 0; i < count; ++i)
    {
        if (m_FMODSystem->getDriverInfo(i, name, 64, &info) != audiokit::OK || !(ToDeviceGuid(info) == *guid))
            continue;
        const int result = m_FMODSystem->setDriver(i);
        if (result == audiokit::OK)
        {
            m_ConfigurationChanged = true;
            m_DeviceWasChanged = true;
            m_CurrentOutputDevice = *guid;
            return true;
        }
        // The device was found but could not be opened, so the driver in use before is selected
        // again. After other errors the search goes on.
        if (result == audiokit::ERR_OUTPUT_INIT)
        {
            m_FMODSystem->setDriver(current);
            return false;
        }
    }
    return false;
}

void AudioManager::SetRequestedOutputDevice(const AudioDeviceGuid* guid)
{
    // Only remembers the wish; nothing is switched here. Null clears it.
    m_RequestedOutputDevice = guid != nullptr ? *guid : AudioDeviceGuid();
}

int AudioManager::OnKitSystemEvent(audiokit::System* system, int type, void*, void* data2)
{
    if (type == audiokit::SYSTEM_CALLBACK_DEVICELISTCHANGED)
    {
        int count = 0;
        const int result = system->getNumDrivers(&count);
        if (result != audiokit::OK)
            return result;
        AudioManager* manager = GetAudioManagerPtr();
        if (count >= 1 && manager != nullptr)
        {
            // Selecting the remembered device again finds its new index after the list has
            // changed. The flags are set here as well, because a call that finds the device
            // already in use returns true without setting them.
            if (manager->SelectOutputDevice(&manager->m_CurrentOutputDevice))
            {
                manager->m_ConfigurationChanged = true;
                manager->m_DeviceWasChanged = true;
            }
            else
            {
                WarningString(Format("Default audio device was changed, but the audio system failed to initialize it (%s). Attempting to reset sound "
                                     "system.",
                                     KitErrorText(audiokit::OK)));
                manager->m_ResetRequested = true;
            }
        }
        return audiokit::OK;
    }
    if (type == audiokit::SYSTEM_CALLBACK_NONFINITEMIX)
    {
        // The kit plays such frames silent and tells it once.
        WarningString("Audio: the mix held samples that are not finite numbers (an OnAudioFilterRead can write them); they play as silence.");
        return audiokit::OK;
    }
    if (type == 7)
        return data2 != nullptr ? audiokit::ERR_INVALID_PARAM : audiokit::OK;
    return audiokit::OK;
}

void AudioManager::RefreshScriptSampleBuffers()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->EnsureScriptSampleBuffers().Initialize();
}

ScriptSampleBuffers& AudioManager::EnsureScriptSampleBuffers()
{
    if (m_ScriptSampleBuffers == nullptr)
        m_ScriptSampleBuffers = NORVA_NEW(ScriptSampleBuffers, kMemAudio)();
    // Made on first use and then kept across restarts; CleanupBeforeDestroy deletes it.
    return *m_ScriptSampleBuffers;
}

// Brings the holder list in line with what the plugin libraries offer now and returns the list's
// own storage. The array is good only until the next call, which may delete holders or move them;
// with audio disabled or no effects the result is null and the count 0.
AudioEffectDefinitionHolder** AudioManager::GetEffectDefinitions(int* count)
{
    *count = 0;
    if (m_DisableAudio)
        return nullptr;
    if (m_EffectDefinitions.capacity() < 1024)
        m_EffectDefinitions.reserve(1024);
    // A mark and sweep: all holders start unseen, those still offered by a library are marked, and
    // the last loop deletes the rest.
    for (AudioEffectDefinitionHolder* holder : m_EffectDefinitions)
        holder->seen = false;
    for (int library = 0; library < GetAudioPluginLibraryCount(); ++library)
    {
        AudioEffectDefinitionEntry entry = GetAudioPluginLibrary(library);
        AudioEffectDefinition** definitions = nullptr;
        const int definitionCount = entry != nullptr ? entry(&definitions) : 0;
        for (int i = 0; i < definitionCount && definitions != nullptr; ++i)
        {
            const AudioEffectDefinition* definition = definitions[i];
            if (definition == nullptr)
                continue;
            AudioEffectDefinitionHolder* match = nullptr;
            // Effects are told apart by name alone, so two libraries that offer the same name
            // share one holder. A match keeps its existing holder, so its address stays the same
            // from call to call.
            for (AudioEffectDefinitionHolder* holder : m_EffectDefinitions)
                if (std::strncmp(holder->GetDefinition().name, definition->name, sizeof(definition->name)) == 0)
                    match = holder;
            if (match == nullptr)
            {
                match = NORVA_NEW(AudioEffectDefinitionHolder, kMemAudio)(*definition);
                m_EffectDefinitions.push_back(match);
            }
            match->seen = true;
        }
    }
    for (size_t i = 0; i < m_EffectDefinitions.size();)
    {
        if (m_EffectDefinitions[i]->seen)
        {
            ++i;
            continue;
        }
        NORVA_DELETE(m_EffectDefinitions[i], kMemAudio);
        // The last holder fills the gap and the index stays put, so the moved one is tested next.
        // This changes the order of the list.
        m_EffectDefinitions[i] = m_EffectDefinitions.back();
        m_EffectDefinitions.pop_back();
    }
    *count = int(m_EffectDefinitions.size());
    return m_EffectDefinitions.empty() ? nullptr : m_EffectDefinitions.data();
}

int AudioManager::GetSpatializerDefinitions(dynamic_array<AudioEffectDefinitionHolder*>& out)
{
    out.clear();
    int count = 0;
    AudioEffectDefinitionHolder** holders = GetEffectDefinitions(&count);
    for (int i = 0; i < count; ++i)
        if ((holders[i]->GetDefinition().flags & kAudioEffectIsSpatializer) != 0)
            out.push_back(holders[i]);
    return int(out.size());
}

AudioEffectDefinitionHolder* AudioManager::GetSpatializerDefinition()
{
    dynamic_array<AudioEffectDefinitionHolder*> spatializers(kMemTempAlloc);
    GetSpatializerDefinitions(spatializers);
    for (AudioEffectDefinitionHolder* holder : spatializers)
        if (m_SpatializerPlugin == holder->GetDefinition().name)
            return holder;
    return nullptr;
}

MemoryLabel AudioManager::KitMemoryLabel(unsigned type)
{
    // Only the low 16 bits choose the label, and they must match exactly: 0x10004 counts as 4, but
    // a mix such as 3 falls to the general label. KitFree works out its label in the same way, so
    // memory has to come back with the type it was taken with.
    switch (type & 0xFFFFu)
    {
        case 1:
        case 2: return kMemFMODStream;
        case 4: return kMemFMODSample;
        case 8: return kMemFMODExtraDSP;
        default: return kMemFMOD;
    }
}

void* AudioManager::KitAlloc(unsigned size, unsigned type)
{
    // Returns null when memory runs out, so the kit can report an error of its own instead of the
    // engine stopping.
    return AllocateMemory(size, 16, KitMemoryLabel(type), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void* AudioManager::KitRealloc(void* pointer, unsigned size, unsigned type)
{
    return ReallocateMemory(pointer, size, 16, KitMemoryLabel(type), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void AudioManager::KitFree(void* pointer, unsigned type)
{
    if (pointer != nullptr)
        FreeMemory(pointer, KitMemoryLabel(type));
}

int AudioManager::KitFileOpen(const char* name, int, unsigned* fileSize, void** handle, void** userData)
{
    if (name == nullptr || handle == nullptr)
        return audiokit::ERR_FILE_NOTFOUND;
    // Allocated by hand rather than with NORVA_NEW so that running out of memory can be answered
    // with an error. The label is the one the later NORVA_DELETE uses.
    void* memory = AllocateMemory(sizeof(FileAccessor), alignof(FileAccessor), kMemAudio, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return audiokit::ERR_MEMORY;
    FileAccessor* accessor = new (memory) FileAccessor();
    FileSystem* fileSystem = GetFileSystem();
    const EngineString absolute = fileSystem != nullptr ? fileSystem->ToAbsolute(name) : EngineString(name);
    FileEntry entry(absolute.c_str());
    if (!accessor->Open(entry, kFileOpenRead))
    {
        NORVA_DELETE(accessor, kMemAudio);
        return audiokit::ERR_FILE_NOTFOUND;
    }
    const uint64_t size = accessor->Size();
    // The kit holds sizes in 32 bits, so a file of 4 GiB or more is reported as 0xFFFFFFFF instead
    // of wrapping to a small number.
    if (fileSize != nullptr)
        *fileSize = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : unsigned(size);
    *handle = accessor;
    if (userData != nullptr)
        *userData = nullptr;
    return audiokit::OK;
}

int AudioManager::KitFileClose(void* handle, void*)
{
    if (handle == nullptr)
        return audiokit::ERR_FILE_BAD;
    FileAccessor* accessor = static_cast<FileAccessor*>(handle);
    // The accessor is deleted even when closing fails, so the handle is dead after this call
    // whatever it returns.
    const bool closed = accessor->Close();
    NORVA_DELETE(accessor, kMemAudio);
    return closed ? audiokit::OK : audiokit::ERR_FILE_BAD;
}

int AudioManager::KitFileRead(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead, void*)
{
    if (handle == nullptr)
        return audiokit::ERR_FILE_NULL_HANDLE;
    uint64_t read = 0;
    if (!static_cast<FileAccessor*>(handle)->Read(sizeBytes, buffer, &read))
        return audiokit::ERR_FILE_BAD;
    if (bytesRead != nullptr)
        *bytesRead = unsigned(read);
    // A short read is reported as end of file, but the bytes that were read are in the buffer and
    // counted: asking for 4096 with 1000 left gives 1000 and ERR_FILE_EOF.
    return read < sizeBytes ? audiokit::ERR_FILE_EOF : audiokit::OK;
}

int AudioManager::KitFileSeek(void* handle, unsigned position, void*)
{
    if (handle == nullptr)
        return audiokit::ERR_FILE_NULL_HANDLE;
    // Positions count from the start of the file.
    return static_cast<FileAccessor*>(handle)->Seek(int64_t(position), kSeekBegin) ? audiokit::OK : audiokit::ERR_FILE_BAD;
}

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The fields are plain values with no references to other objects, so a remap pass has nothing
    // to do here.
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_Volume, "m_Volume");
        // The quoted names and the order are the saved format. Some differ from the field names,
        // and changing either would stop existing settings from loading.
        transfer.Transfer(m_RolloffScale, "Rolloff Scale");
        transfer.Transfer(m_DopplerFactor, "Doppler Factor");
        transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
        transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
        transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
        transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
        // The string before it can have any length and the two bools after it take single bytes,
        // so each is followed by padding that brings the stream back into step.
        transfer.Align();
        transfer.Transfer(m_DisableAudio, "m_DisableAudio");
        transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
        transfer.Align();
    }
}

NORVA_IMPLEMENT_TRANSFER(AudioManager)

AudioManager* GetAudioManagerPtr()
{
    // Can be null when no manager is registered, and the callers in this file test for that.
    return static_cast<AudioManager*>(GetGameManager(kAudioManagerIndex));
}

SoundManager* GetSoundManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetSoundManager() : nullptr;
}

bool IsAudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    // No manager counts as disabled, so callers need only this one test.
    return manager == nullptr || manager->IsAudioDisabled();
}
