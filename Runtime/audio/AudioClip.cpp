/*
 * Holds the playable sound of a clip and creates, loads, plays and releases it through the sound
 * manager. A plain clip loads from its stored resource; once legacy data exists, CreateSound
 * chooses between a download, a movie's queued samples, a script's callbacks and the resource.
 * Stored clips may have their sound made on the loading thread and handed over in AwakeAfterLoad.
 * The kit then calls back into the static functions here for file access and samples, so the
 * queue, the received bytes and the script buffer are each used under a lock.
 */
#include "Runtime/audio/AudioClip.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/audio/AudioManager.h"
#include "Runtime/audio/ScriptSampleBuffers.h"
#include "Runtime/audio/sound/SoundChannel.h"
#include "Runtime/audio/sound/SoundManager.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/Mutex.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Platform/Trevix/ScriptingApi.h"

NORVA_IMPLEMENT_OBJECT(SampleClip)
NORVA_IMPLEMENT_OBJECT_FACTORY(SampleClip)
NORVA_IMPLEMENT_OBJECT(AudioClip)
NORVA_IMPLEMENT_OBJECT_FACTORY(AudioClip)

namespace
{
constexpr const char* kAudioClipSourceFile = "Runtime/audio/AudioClip.cpp";
#define CLIP_KIT_CHECK(call) AUDIO_KIT_CHECK(kAudioClipSourceFile, call)

// InitStream refuses to stream these types in realtime.
bool IsTrackerType(int type)
{
    return type == kAudioTypeIT || type == kAudioTypeMOD || type == kAudioTypeS3M || type == kAudioTypeXM;
}

// The clip a kit sound's user data names, for the PCM callbacks.
SampleClip* OwnerClipOf(audiokit::Sound* sound)
{
    // Null when there is no sound, the lookup fails or the user data holds no instance. The sample
    // callbacks answer that with an error code.
    void* data = nullptr;
    if (sound == nullptr || sound->getUserData(&data) != audiokit::OK)
        return nullptr;
    SoundHandle::Instance* instance = SoundUserDataGeneric::Find<SoundHandle::Instance>(data);
    return instance != nullptr ? instance->GetClip() : nullptr;
}

// Attaches a kit thread to the managed runtime for one callback.
class ManagedThreadScope
{
public:
    // The main thread is neither attached nor detached here. On another thread a null result from
    // the attach leaves m_Attached false, so the destructor has nothing to undo.
    explicit ManagedThreadScope(void* domain)
    {
        if (!Thread::CurrentThreadIsMainThread())
            m_Attached = AttachCurrentThreadToManagedRuntime(static_cast<trx::Domain*>(domain)) != nullptr;
    }
    ~ManagedThreadScope()
    {
        if (m_Attached)
            DetachCurrentThreadFromManagedRuntime();
    }
    // Has to be asked before any managed call: it is false on a thread whose attach failed, and
    // the callbacks then return without invoking the script.
    bool CanCall() const { return m_Attached || Thread::CurrentThreadIsMainThread(); }

private:
    bool m_Attached = false;
};

// The read cursor of one open stream file, made by StreamFileOpen and deleted by StreamFileClose.
// The source is borrowed: it belongs to the clip's legacy data and has to outlive the record.
struct StreamFileRecord
{
    AudioStreamSource* source;
    uint32_t position;
    // The expected size of the whole download, cut to 32 bits; StreamFileSeek uses it as an upper
    // limit.
    uint32_t size;
};

SoundHandle::Instance* CreateStreamSound(AudioStreamSource* source, int type, int format, int frequency, int channels, bool realtime,
                                         bool compressed, AudioClip* clip)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return nullptr;
    audiokit::Mode mode = type == kAudioTypeMPEG ? 0x8051u : 0x2000051u;
    // Realtime takes precedence over compressed; with neither, a plain sample is requested.
    mode |= realtime ? audiokit::MODE_CREATESTREAM : (compressed ? audiokit::MODE_CREATECOMPRESSEDSAMPLE : audiokit::MODE_CREATESAMPLE);
    if (type == kAudioTypeRAW)
        mode |= audiokit::MODE_OPENRAW;
    audiokit::CreateSoundExInfo exinfo;
    std::memset(&exinfo, 0, sizeof(exinfo));
    exinfo.cbsize = sizeof(exinfo);
    exinfo.format = format;
    exinfo.decodebuffersize = 16384;
    exinfo.suggestedsoundtype = type;
    exinfo.numchannels = channels;
    exinfo.defaultfrequency = frequency;
    exinfo.useropen = &AudioClip::StreamFileOpen;
    exinfo.userclose = &AudioClip::StreamFileClose;
    exinfo.userread = &AudioClip::StreamFileRead;
    exinfo.userseek = &AudioClip::StreamFileSeek;
    SoundHandle::Instance* instance = nullptr;
    // There is no file name: the source pointer travels in its place, and StreamFileOpen casts it
    // back. The name must therefore never be read as text on this path.
    const int result = SoundManager::CreateSoundInstance(reinterpret_cast<const char*>(source), mode, clip, 0, 0, &exinfo, &instance);
    return result == audiokit::OK ? instance : nullptr;
}

SoundHandle::Instance* CreateMovieSound(AudioClip* clip)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return nullptr;
    audiokit::CreateSoundExInfo exinfo;
    std::memset(&exinfo, 0, sizeof(exinfo));
    exinfo.cbsize = sizeof(exinfo);
    // The largest value the field can hold, since the amount of movie sound is not given here.
    exinfo.length = 0xFFFFFFFFu;
    // One channel at 22050 Hz in 16 bits, the same format SetMovie writes into the clip; the two
    // have to change together.
    exinfo.numchannels = 1;
    exinfo.defaultfrequency = 22050;
    exinfo.format = audiokit::SOUND_FORMAT_PCM16;
    exinfo.decodebuffersize = 4096;
    exinfo.pcmreadcallback = &AudioClip::moviepcmread;
    SoundHandle::Instance* instance = nullptr;
    const int result = SoundManager::CreateSoundInstance(nullptr, 0x20004D1u, clip, 0, 0, &exinfo, &instance);
    return result == audiokit::OK ? instance : nullptr;
}
}

// Expects the extension without its dot, in either case: "MP3" gives MPEG, while ".mp3" matches
// nothing and comes back as unknown.
int GetAudioTypeFromExtension(const std::string& extension)
{
    std::string lower = extension;
    // The character is taken as unsigned because tolower is undefined for negative values, which
    // bytes above 127 can be in a plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower == "ogg")
        return kAudioTypeOGGVORBIS;
    if (lower == "mp2" || lower == "mp3")
        return kAudioTypeMPEG;
    if (lower == "wav")
        return kAudioTypeWAV;
    if (lower == "it")
        return kAudioTypeIT;
    if (lower == "xm")
        return kAudioTypeXM;
    if (lower == "s3m")
        return kAudioTypeS3M;
    if (lower == "mod")
        return kAudioTypeMOD;
    return kAudioTypeUnknown;
}

bool IsAudioTypeSupported(const std::string& text)
{
    // Takes a bare extension. Ogg is a known type but still answers false, in line with
    // InitStream, which turns it away.
    const int type = GetAudioTypeFromExtension(text);
    return type != kAudioTypeUnknown && type != kAudioTypeOGGVORBIS;
}

// --------------------------------------------------------------- SampleClip

SampleClip::SampleClip(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Frequency(0)
    , m_Channels(0)
    , m_BitsPerSample(0)
    , m_IsTrackerFormat(false)
    , m_Length(0.0f)
    , m_LoadType(0)
    , m_SubsoundIndex(0)
    , m_PreloadAudioData(true)
    , m_LoadInBackground(false)
    , m_Legacy3D(false)
    , m_CompressionFormat(0)
    , m_ModifiedClipNode(this)
{
}

SampleClip::~SampleClip() = default;

// The list node is a member of the clip, so it has to leave its list before the clip's memory
// goes; otherwise its neighbours would point into freed memory.
void SampleClip::CleanupBeforeDestroy()
{
    m_ModifiedClipNode.Unlink();
    Super::CleanupBeforeDestroy();
}

void SampleClip::SetStoredFields(const StoredFields& fields)
{
    // Nothing is loaded or released here. A sound already held keeps the settings it was made
    // with, and the new fields take effect when GetMode is next used to create one.
    SetSoundCreationFailure(0);
    m_LoadType = fields.loadType;
    m_Channels = fields.channels;
    m_Frequency = fields.frequency;
    m_BitsPerSample = fields.bitsPerSample;
    m_Length = fields.length;
    m_IsTrackerFormat = fields.isTrackerFormat;
    m_SubsoundIndex = fields.subsoundIndex;
    m_PreloadAudioData = fields.preloadAudioData;
    m_LoadInBackground = fields.loadInBackground;
    m_Legacy3D = fields.legacy3D;
    m_Resource = fields.resource;
    m_CompressionFormat = fields.compressionFormat;
}

int SampleClip::GetLoadState() const
{
    if (IsAudioDisabled())
        return 0;
    return m_Sound.GetLoadState();
}

audiokit::Mode SampleClip::GetMode() const
{
    // Compression formats 4, 5 and 8 ask for the hardware flag, the others for software. 3D and
    // looping are set in both cases.
    audiokit::Mode mode = (m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8)
                              ? (audiokit::MODE_HARDWARE | audiokit::MODE_3D | audiokit::MODE_LOOP_NORMAL)
                              : (audiokit::MODE_SOFTWARE | audiokit::MODE_3D | audiokit::MODE_LOOP_NORMAL);
    // A tracker clip never gets the non-blocking flag, even when background loading is set: it
    // reports the error and loads while the caller waits. The error comes with each call of
    // GetMode, not once per clip.
    if (m_IsTrackerFormat)
    {
        mode |= audiokit::MODE_ACCURATETIME;
        if (m_LoadInBackground)
            ErrorStringObject("At present background loading of tracked music files is not supported and will therefore block the system. Consider "
                              "changing the load type of the AudioClip such that it is loaded when the scene is initialized.",
                              GetInstanceID());
    }
    else if (m_LoadInBackground)
        mode |= audiokit::MODE_NONBLOCKING;
    int loadType = m_LoadType;
    // The load type is adjusted in a local copy, so the stored field stays as it was. A stereo
    // clip of 0.3 s with type 2 (stream) becomes type 1 (compressed sample). A six-channel clip of
    // type 1 becomes a stream, unless its compression format is 0.
    if (m_Channels < 3)
    {
        if (m_Length < 0.5f && loadType == 2)
            loadType = 1;
    }
    else if (loadType == 1 && m_CompressionFormat != 0)
        loadType = 2;
    if (loadType == 2)
        mode |= audiokit::MODE_CREATESTREAM;
    else if (loadType == 1)
        mode |= audiokit::MODE_CREATECOMPRESSEDSAMPLE;
    else if (loadType == 0)
        mode |= audiokit::MODE_CREATESAMPLE;
    return mode;
}

uint32_t SampleClip::GetHandleFlags() const
{
    // Tests the mode and not m_LoadType, because GetMode may have switched streaming on or off. A
    // stream has a single play position, so two plays at once cannot share one instance.
    if ((GetMode() & audiokit::MODE_CREATESTREAM) != 0 || (m_IsTrackerFormat && m_LoadType == 1))
        return kSoundHandleInstancePerPlay;
    return 0;
}

void SampleClip::LoadSound()
{
    // Without a resource path or a sound manager the present handle is left as it is.
    if (m_Resource.m_Source.empty())
        return;
    SoundManager* manager = ::GetSoundManager();
    if (manager == nullptr)
        return;
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, GetMode(), GetHandleFlags(), this);
}

bool SampleClip::LoadAudioData()
{
    if (IsAudioDisabled())
        return false;
    // True means that the load was requested, not that it worked or has finished; GetLoadState
    // tells how far it got.
    LoadSound();
    // A clip is registered as modified when its loaded state departs from its stored preload
    // setting: here a clip that is not preloaded gets loaded, in UnloadAudioData a preloaded one
    // gets unloaded.
    if (!m_PreloadAudioData)
        if (SoundManager* manager = ::GetSoundManager())
            manager->RegisterModifiedClip(*this);
    return true;
}

bool SampleClip::UnloadAudioData()
{
    if (IsAudioDisabled())
        return false;
    const SoundHandle::LoadState state = m_Sound.GetLoadState();
    // The warning does not stop the unload. Ready and failed sounds pass quietly, as neither has a
    // load in progress.
    if (!m_Sound.IsNull() && state != SoundHandle::kLoadStateReady && state != SoundHandle::kLoadStateFailed)
        WarningStringObject("Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, some scripts may be doing "
                            "too many dynamic load/unload operations which will negatively affect performance.",
                            GetInstanceID());
    if (SoundManager* manager = ::GetSoundManager())
    {
        // The clip gives up its own handle before the manager is told to unload. Without a manager
        // neither step happens.
        m_Sound.Release();
        manager->UnloadClip(*this);
        if (m_PreloadAudioData)
            manager->RegisterModifiedClip(*this);
    }
    return true;
}

SoundChannel SampleClip::CreateChannel(bool paused, uint64_t startTime)
{
    if (IsAudioDisabled())
        return SoundChannel();
    // A clip that was not preloaded gets its sound at the first play. One with legacy data must go
    // through CreateSound, as LoadSound knows only the resource; the cast is needed because that
    // data lives in the derived class.
    if (m_Sound.IsNull())
    {
        if (AudioClip* clip = dynamic_cast<AudioClip*>(this); clip != nullptr && clip->GetLegacyData() != nullptr)
            clip->CreateSound();
        else
            LoadSound();
    }
    SoundChannel channel = m_Sound.CreateChannel(paused);
    // A start time of 0 sets no delay. The kit takes the 64-bit clock as two halves, high first:
    // 0x100000002 is passed as 1 and 2.
    if (startTime != 0 && channel.HasInstance())
        CLIP_KIT_CHECK(channel->setDelay(audiokit::DELAYTYPE_DSPCLOCK_START, uint32_t(startTime >> 32), uint32_t(startTime & 0xFFFFFFFFu)));
    return channel;
}

void SampleClip::ReleaseHandleIf(const SoundHandle& handle)
{
    // The comparison protects a clip that has moved on to another sound in the meantime: its newer
    // handle is kept.
    if (m_Sound == handle)
        m_Sound.Release();
}

// Stores none of this class's own fields; AudioClip::Transfer writes them.
template<class TransferFunction>
void SampleClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

NORVA_IMPLEMENT_TRANSFER(SampleClip)

// ---------------------------------------------------------------- AudioClip

AudioClip::AudioClip(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode), m_LegacyData(nullptr), m_PendingSound(nullptr)
{
}

// Frees the legacy record itself; the stream source it may point to is deleted earlier, in
// CleanupBeforeDestroy.
AudioClip::~AudioClip()
{
    if (m_LegacyData != nullptr)
        NORVA_DELETE(m_LegacyData, kMemAudio);
}

void AudioClip::CleanupBeforeDestroy()
{
    // The sound goes first because its file callbacks read from the stream source deleted further
    // down.
    ReleaseSound();
    if (m_PendingSound != nullptr)
    {
        // Made on the loading thread and never handed to the sound manager.
        m_PendingSound->GetSharedData()->SetTarget(nullptr);
        NORVA_DELETE(m_PendingSound, kMemAudio);
        m_PendingSound = nullptr;
    }
    if (m_LegacyData != nullptr && m_LegacyData->streamSource != nullptr)
    {
        NORVA_DELETE(m_LegacyData->streamSource, kMemAudio);
        m_LegacyData->streamSource = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

void AudioClip::AwakeAfterLoadThreaded()
{
    Super::AwakeAfterLoadThreaded();
    AudioManager* manager = GetAudioManagerPtr();
    if (manager != nullptr && manager->IsAudioDisabled())
        return;
    // Only a preloaded, non-streaming clip with a resource gets its sound made ahead of time, and
    // a sound still pending is not replaced, which would lose the pointer to it.
    if (!m_PreloadAudioData || m_LoadType == 2 || m_Resource.m_Source.empty() || m_PendingSound != nullptr)
        return;
    // The new instance is parked in m_PendingSound and not given to m_Sound. AwakeAfterLoad makes
    // that step, and looks at the pointer, not at the result of this call.
    SoundManager::CreateSoundInstance(m_Resource.m_Source.c_str(), GetMode(), this, m_Resource.m_Size, m_Resource.m_Offset, nullptr, &m_PendingSound);
}

void AudioClip::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    SoundManager* manager = ::GetSoundManager();
    // Bit 2 of mode selects the path that takes over a sound made in AwakeAfterLoadThreaded. If
    // that bit is set and nothing is pending, no sound is made here, and CreateChannel loads it at
    // the first play.
    if ((mode & 2) != 0 && m_PendingSound != nullptr)
    {
        if (manager != nullptr)
            m_Sound = manager->IntegrateFMODSound(m_PendingSound, m_Resource, GetHandleFlags(), m_SubsoundIndex, SoundHandle::kLoadStateLoadingFSB);
        else
        {
            m_PendingSound->GetSharedData()->SetTarget(nullptr);
            NORVA_DELETE(m_PendingSound, kMemAudio);
        }
        // By now the instance has been handed to the manager or deleted. Clearing the pointer
        // keeps CleanupBeforeDestroy from deleting it a second time.
        m_PendingSound = nullptr;
    }
    else if ((mode & 2) == 0 && m_PreloadAudioData && m_LoadType != 2)
        CreateSound();
}

float AudioClip::GetLength() const
{
    // A plain clip answers from its stored length, so no sound has to be loaded. A movie reports
    // 0, and the other legacy clips ask the sound: 2500 ms gives 2.5.
    if (IsAudioDisabled() || m_LegacyData == nullptr)
        return m_Length;
    if (m_LegacyData->movie != nullptr)
        return 0.0f;
    return m_Sound.GetLengthMS() * 0.001f;
}

AudioClipLegacyData& AudioClip::EnsureLegacyData()
{
    // Made on first use and kept until the clip is destroyed. Its mere existence changes
    // behaviour: GetLength, CreateSound and CreateChannel branch on the pointer.
    if (m_LegacyData == nullptr)
        m_LegacyData = NORVA_NEW(AudioClipLegacyData, kMemAudio)();
    return *m_LegacyData;
}

bool AudioClip::CreateSound()
{
    if (IsAudioDisabled())
        return false;
    // The old sound is dropped before a new one is tried, so a failure below leaves the clip
    // without a sound, not with the previous one.
    ReleaseSound();
    SoundManager* manager = ::GetSoundManager();
    if (m_LegacyData == nullptr)
        LoadSound();
    else if (m_LegacyData->externalData && m_LegacyData->streamSource != nullptr)
    {
        // A download that is not played in realtime must be complete first. Until then the clip
        // has no sound, and CreateChannel calls CreateSound again on the next play.
        if (!m_LegacyData->realtimeStream && !m_LegacyData->streamSource->IsDone())
            return false;
        SoundHandle::Instance* instance = CreateStreamSound(m_LegacyData->streamSource, m_LegacyData->soundType, m_LegacyData->soundFormat, m_Frequency,
                                                            m_Channels, m_LegacyData->realtimeStream != 0, m_LegacyData->compressed != 0, this);
        if (manager != nullptr)
            m_Sound = manager->GetHandleFromFMODSound(instance, 0, this);
    }
    else if (m_LegacyData->externalData && m_LegacyData->movie != nullptr)
    {
        SoundHandle::Instance* instance = CreateMovieSound(this);
        if (manager != nullptr)
            m_Sound = manager->GetHandleFromFMODSound(instance, 0, this);
    }
    else if (m_LegacyData->scriptClip != 0)
    {
        audiokit::CreateSoundExInfo exinfo;
        std::memset(&exinfo, 0, sizeof(exinfo));
        exinfo.cbsize = sizeof(exinfo);
        // The length is in bytes, with 4 for each float sample: 2 channels of 44100 samples give
        // 352800.
        exinfo.length = unsigned(m_Channels) * 4u * unsigned(m_LegacyData->lengthInSamples);
        exinfo.numchannels = m_Channels;
        exinfo.defaultfrequency = m_Frequency;
        exinfo.format = m_LegacyData->soundFormat;
        exinfo.suggestedsoundtype = m_LegacyData->soundType;
        // No sample data is passed in; the kit pulls it from the script through these two
        // callbacks.
        exinfo.pcmreadcallback = &ScriptPCMReadCallback;
        exinfo.pcmsetposcallback = &ScriptPCMSetPositionCallback;
        const audiokit::Mode mode = m_LegacyData->stream ? 0x4D2u : 0x552u;
        if (manager != nullptr)
            CLIP_KIT_CHECK(manager->CreateSoundInternal(GetName(), mode, &exinfo, m_Sound, 0, this));
    }
    else
        LoadSound();
    // A handle can exist while its load is still running in the background, so true is no promise
    // that the samples are ready.
    return !m_Sound.IsNull();
}

void AudioClip::ReleaseSound()
{
    if (IsAudioDisabled())
        return;
    m_Sound.Release();
    // The manager is told to unload only for a clip with a resource path; for the others releasing
    // the handle is the whole job.
    if (!m_Resource.m_Source.empty())
        if (SoundManager* manager = ::GetSoundManager())
            manager->UnloadClip(*this);
}

void AudioClip::ReloadAfterRestart()
{
    // The clip leaves the modified list because reloading brings back its stored state. A clip
    // that is not persistent has nothing on disk to read and keeps its fields.
    m_ModifiedClipNode.Unlink();
    if (IsPersistent())
        GetPersistentManager().ReloadFromDisk(*this);
}

bool AudioClip::InitStream(AudioStreamSource* source, const std::string& url, void* movie, bool realtime, bool compressed, int type)
{
    AudioClipLegacyData& legacy = EnsureLegacyData();
    if (source != nullptr)
    {
        // The extension is taken from the last path component, so a dot in a folder name does not
        // count: "v1.2/theme.MP3" gives "mp3". It is needed for choosing the type only when the
        // caller passes 0.
        std::string name = url;
        const size_t slash = name.find_last_of('/');
        if (slash != std::string::npos)
            name = name.substr(slash + 1);
        const size_t dot = name.find_last_of('.');
        std::string extension = dot != std::string::npos ? name.substr(dot + 1) : std::string();
        std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (type == 0)
            type = GetAudioTypeFromExtension(extension);
        if (type == 0)
        {
            ErrorStringObject(Format("Unable to determine the audio type from the URL (%s) . Please specify the type.", url.c_str()), GetInstanceID());
            return false;
        }
        if (realtime && IsTrackerType(type))
        {
            ErrorStringObject("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play.",
                              GetInstanceID());
            return false;
        }
        if (type == kAudioTypeOGGVORBIS)
        {
            ErrorStringObject(Format("Streaming of '%s' on this platform is not supported", extension.c_str()), GetInstanceID());
            return false;
        }
        // From here on the clip owns the source, which CleanupBeforeDestroy or SetMovie deletes.
        // The failed checks above return before this point, so a refused source stays with the
        // caller.
        legacy.soundType = type;
        legacy.streamSource = source;
        legacy.externalData = true;
        legacy.realtimeStream = realtime ? 1 : 0;
        legacy.compressed = compressed ? 1 : 0;
        {
            // The queue is shared with the kit's read callback, so even reserving space, which may
            // move the buffer, needs the lock.
            Mutex::AutoLock lock(GetAudioGlobalMutex());
            legacy.queuedData.reserve(65536);
        }
        // The result is not passed on: for a download still under way CreateSound returns false,
        // yet the stream is set up and InitStream succeeds.
        CreateSound();
    }
    // Also called with null, which clears a movie set earlier.
    SetMovie(movie);
    if (movie != nullptr)
    {
        legacy.externalData = true;
        CreateSound();
    }
    return true;
}

void AudioClip::SetMovie(void* movie)
{
    if (IsAudioDisabled())
        return;
    AudioClipLegacyData& legacy = EnsureLegacyData();
    legacy.movie = movie;
    if (movie == nullptr)
        return;
    legacy.externalData = true;
    // CreateSound checks for a stream source before it checks for a movie, so a source left here
    // would win over the movie.
    if (legacy.streamSource != nullptr)
    {
        NORVA_DELETE(legacy.streamSource, kMemAudio);
        legacy.streamSource = nullptr;
    }
    m_Frequency = 22050;
    m_Channels = 1;
    m_BitsPerSample = 16;
    legacy.soundType = kAudioTypeRAW;
    legacy.soundFormat = audiokit::SOUND_FORMAT_PCM16;
}

namespace
{
// The calls that only a legacy clip (one playing a movie's or a script's
// samples) answers.
void ReportNotLegacy(const char* function)
{
    ErrorString(Format("Trying to call %s on non-legacy AudioClip!", function));
}
} // namespace

bool AudioClip::GetQueuedAudioData(void** destination, unsigned byteCount)
{
    if (IsAudioDisabled())
        return false;
    if (m_LegacyData == nullptr)
    {
        ReportNotLegacy("bool AudioClip::GetQueuedAudioData(void **, unsigned int)");
        return false;
    }
    // All or nothing: with 3000 bytes queued a request for 4096 returns false and leaves the queue
    // untouched. On success the bytes are copied to the buffer *destination points to and removed
    // from the front, so the order of arrival is kept.
    Mutex::AutoLock lock(GetAudioGlobalMutex());
    std::vector<uint8_t>& queue = m_LegacyData->queuedData;
    if (queue.size() < byteCount)
        return false;
    std::memcpy(*destination, queue.data(), byteCount);
    queue.erase(queue.begin(), queue.begin() + byteCount);
    return true;
}

void AudioClip::QueueAudioData(const void* data, size_t byteCount)
{
    // Creates the legacy data if needed, which turns a plain clip into a legacy one. The bytes are
    // copied, so the caller may reuse its buffer afterwards.
    AudioClipLegacyData& legacy = EnsureLegacyData();
    Mutex::AutoLock lock(GetAudioGlobalMutex());
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    legacy.queuedData.insert(legacy.queuedData.end(), bytes, bytes + byteCount);
}

audiokit::Result AudioClip::moviepcmread(audiokit::Sound* sound, void* data, unsigned dataLength)
{
    AudioClip* clip = dynamic_cast<AudioClip*>(OwnerClipOf(sound));
    if (clip == nullptr)
        return audiokit::ERR_FILE_NOTFOUND;
    if (clip->m_LegacyData == nullptr)
    {
        ReportNotLegacy("static FMOD_RESULT AudioClip::moviepcmread(FMOD_SOUND *, void *, unsigned int)");
        return audiokit::ERR_FILE_NOTFOUND;
    }
    // Too few queued bytes is reported as not ready, and nothing is written to the kit's buffer.
    return clip->GetQueuedAudioData(&data, dataLength) ? audiokit::OK : audiokit::ERR_NOTREADY;
}

audiokit::Result AudioClip::ScriptPCMReadCallback(audiokit::Sound* sound, void* data, unsigned dataLength)
{
    AudioClip* clip = dynamic_cast<AudioClip*>(OwnerClipOf(sound));
    if (clip == nullptr)
        return audiokit::ERR_FILE_EOF;
    if (clip->m_LegacyData == nullptr)
    {
        ReportNotLegacy("static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND *, void *, unsigned int)");
        return audiokit::ERR_FILE_EOF;
    }
    ManagedThreadScope scope(clip->m_LegacyData->domain);
    AudioManager* manager = GetAudioManagerPtr();
    ScriptingObjectPtr target = clip->GetScriptingObject();
    // With no usable thread, manager, managed object or reader method the callback still answers
    // OK and leaves the kit's buffer as it found it.
    if (!scope.CanCall() || manager == nullptr || target == nullptr || clip->m_LegacyData->pcmReaderMethod == nullptr)
        return audiokit::OK;
    ScriptSampleBuffers& buffers = manager->EnsureScriptSampleBuffers();
    // The managed array comes from buffers held by the manager, not by this clip. The lock has to
    // last until the samples are copied out, or another reader could overwrite them.
    Mutex::AutoLock lock(buffers.GetReaderMutex());
    // Counts floats over all channels: 4096 bytes are 1024 values, or 512 frames in stereo.
    const int count = int(dataLength / 4);
    ScriptingArrayPtr array = buffers.GetReaderBuffer(count);
    if (array == nullptr)
        return audiokit::OK;
    ManagedInvocation invocation(target, clip->m_LegacyData->pcmReaderMethod);
    invocation.contextInstanceID = clip->GetInstanceID();
    invocation.AddArray(array);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    // After an exception the array may be half filled, so it is not copied; the kit still gets OK.
    if (exception == nullptr && count > 0)
        std::memcpy(data, GetManagedArrayElementPtr(array, 0, sizeof(float)), size_t(count) * 4);
    return audiokit::OK;
}

audiokit::Result AudioClip::ScriptPCMSetPositionCallback(audiokit::Sound* sound, int, unsigned position, audiokit::TimeUnit)
{
    AudioClip* clip = dynamic_cast<AudioClip*>(OwnerClipOf(sound));
    if (clip == nullptr)
        return audiokit::ERR_FILE_COULDNOTSEEK;
    if (clip->m_LegacyData == nullptr)
    {
        ReportNotLegacy("static FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND *, int, unsigned int, FMOD_TIMEUNIT)");
        return audiokit::ERR_FILE_COULDNOTSEEK;
    }
    // Seeking may also be reported from a kit thread, so the same attachment is needed as for
    // reading. A clip without a position method simply ignores the seek.
    ManagedThreadScope scope(clip->m_LegacyData->domain);
    ScriptingObjectPtr target = clip->GetScriptingObject();
    if (!scope.CanCall() || target == nullptr || clip->m_LegacyData->pcmPositionMethod == nullptr)
        return audiokit::OK;
    ManagedInvocation invocation(target, clip->m_LegacyData->pcmPositionMethod);
    invocation.contextInstanceID = clip->GetInstanceID();
    invocation.AddInt(int32_t(position));
    invocation.Invoke();
    return audiokit::OK;
}

audiokit::Result AudioClip::StreamFileOpen(const char* name, int, unsigned* fileSize, void** handle, void** userData)
{
    // The name is the source pointer that CreateStreamSound passed in, not text.
    AudioStreamSource* source = reinterpret_cast<AudioStreamSource*>(const_cast<char*>(name));
    if (source == nullptr || handle == nullptr)
        return audiokit::ERR_INVALID_PARAM;
    source->Lock();
    // Nothing can be read before the first byte has arrived, so the open is put off with not
    // ready.
    if (source->GetReceivedCount() == 0)
    {
        source->Unlock();
        return audiokit::ERR_NOTREADY;
    }
    const uint64_t expected = source->GetExpectedSize();
    source->Unlock();
    // The kit takes a 32-bit size, so a larger expected size is capped at 0xFFFFFFFF and does not
    // wrap to a small number.
    const uint32_t size = expected > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(expected);
    if (fileSize != nullptr)
        *fileSize = size;
    // The cursor lives in a record per open and not in the source, so two opens of one source do
    // not move each other's position.
    StreamFileRecord* record = NORVA_NEW(StreamFileRecord, kMemAudio)(StreamFileRecord{source, 0, size});
    *handle = source;
    if (userData != nullptr)
        *userData = record;
    return audiokit::OK;
}

audiokit::Result AudioClip::StreamFileClose(void* handle, void* userData)
{
    if (handle == nullptr)
        return audiokit::ERR_INVALID_PARAM;
    // Only the cursor record ends here; the source remains with the clip.
    NORVA_DELETE(static_cast<StreamFileRecord*>(userData), kMemAudio);
    return audiokit::OK;
}

audiokit::Result AudioClip::StreamFileRead(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead, void* userData)
{
    StreamFileRecord* record = static_cast<StreamFileRecord*>(userData);
    if (handle == nullptr || record == nullptr)
        return audiokit::ERR_INVALID_PARAM;
    AudioStreamSource& source = *record->source;
    // The lock spans both the count and the copy, so the bytes copied are ones already counted as
    // received.
    source.Lock();
    const uint64_t received = source.GetReceivedCount();
    if (record->position > received)
    {
        source.Unlock();
        return audiokit::ERR_NOTREADY;
    }
    // With 1000 bytes received, the cursor at 900 and 200 wanted, 100 bytes are copied and the
    // call reports end of file. At a cursor of 1000 the count is 0, with the same report.
    const unsigned count = unsigned(std::min<uint64_t>(received - record->position, sizeBytes));
    if (count > 0)
        std::memcpy(buffer, source.GetReceivedBytes() + record->position, count);
    record->position += count;
    source.Unlock();
    if (bytesRead != nullptr)
        *bytesRead = count;
    return count < sizeBytes ? audiokit::ERR_FILE_EOF : audiokit::OK;
}

audiokit::Result AudioClip::StreamFileSeek(void* handle, unsigned position, void* userData)
{
    StreamFileRecord* record = static_cast<StreamFileRecord*>(userData);
    if (handle == nullptr || record == nullptr)
        return audiokit::ERR_INVALID_PARAM;
    AudioStreamSource& source = *record->source;
    source.Lock();
    // Seeking is limited to what has already arrived. The exact end is allowed, and a refused seek
    // leaves the cursor where it was.
    const bool beyond = position > source.GetReceivedCount() || position > record->size;
    if (!beyond)
        record->position = position;
    source.Unlock();
    return beyond ? audiokit::ERR_FILE_COULDNOTSEEK : audiokit::OK;
}

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The fields are skipped on a remap pass. Otherwise their names and order make up the stored
    // layout, so changing either affects reading clips already saved.
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_LoadType, "m_LoadType");
        transfer.Transfer(m_Channels, "m_Channels");
        transfer.Transfer(m_Frequency, "m_Frequency");
        transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
        // Follows the flag so that the next field starts on an aligned offset; the same goes for
        // the group of three flags below.
        transfer.Align();
        transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
        transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
        transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
        transfer.Transfer(m_Legacy3D, "m_Legacy3D");
        transfer.Align();
        transfer.Transfer(m_Resource, "m_Resource");
        transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
        transfer.Align();
    }
}

NORVA_IMPLEMENT_TRANSFER(AudioClip)
