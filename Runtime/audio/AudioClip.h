#pragma once
// The asset that holds one sound: where its audio lies in a resource file,
// how it was encoded and how it is to be loaded. SampleClip ties a clip to a
// shared sound handle; AudioClip adds the clips fed by a download, a movie
// or script callbacks, which carry a record of their own.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/audio/AudioList.h"
#include "Runtime/audio/sound/SoundHandle.h"
#include "Runtime/core/object/NamedObject.h"
#include "Runtime/core/scripting/ScriptingTypes.h"
#include "Runtime/files/StreamedResource.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class SoundChannel;

// What a download offers to a clip fed while it arrives.
class AudioStreamSource
{
public:
    virtual ~AudioStreamSource() = default;
    virtual bool IsDone() const = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual uint64_t GetExpectedSize() const = 0;
    virtual const uint8_t* GetReceivedBytes() const = 0;
    virtual uint64_t GetReceivedCount() const = 0;
};

enum AudioType : int32_t
{
    kAudioTypeUnknown = 0,
    kAudioTypeIT = 10,
    kAudioTypeMOD = 12,
    kAudioTypeMPEG = 13,
    kAudioTypeOGGVORBIS = 14,
    kAudioTypeRAW = 16,
    kAudioTypeS3M = 17,
    kAudioTypeWAV = 20,
    kAudioTypeXM = 21,
};
int GetAudioTypeFromExtension(const std::string& extension);
bool IsAudioTypeSupported(const std::string& text);

class SampleClip : public NamedObject
{
    NORVA_DECLARE_OBJECT(SampleClip, NamedObject)
    NORVA_DECLARE_TRANSFER(SampleClip)
public:
    SampleClip(MemoryLabel label, ObjectCreationMode mode);
    ~SampleClip() override;

    void CleanupBeforeDestroy() override;
    virtual int GetLoadState() const;

    audiokit::Mode GetMode() const;
    uint32_t GetHandleFlags() const;
    void LoadSound();
    bool LoadAudioData();
    bool UnloadAudioData();
    // Null when audio is disabled; startTime is a DSP clock (0: none).
    SoundChannel CreateChannel(bool paused, uint64_t startTime = 0);
    void ReleaseHandleIf(const SoundHandle& handle);

    int GetCompressionFormat() const { return m_CompressionFormat; }
    const StreamedResource& GetResource() const { return m_Resource; }
    int GetFrequency() const { return m_Frequency; }
    int GetChannels() const { return m_Channels; }
    int GetBitsPerSample() const { return m_BitsPerSample; }
    float GetStoredLength() const { return m_Length; }
    int GetLoadType() const { return m_LoadType; }
    bool GetPreloadAudioData() const { return m_PreloadAudioData; }
    bool GetLegacy3D() const { return m_Legacy3D; }
    bool IsTrackerFormat() const { return m_IsTrackerFormat; }
    const SoundHandle& GetSoundHandle() const { return m_Sound; }
    AudioListNode<SampleClip>& GetModifiedClipNode() { return m_ModifiedClipNode; }

    // The importer and tests fill the stored fields.
    struct StoredFields
    {
        int loadType = 0;
        int channels = 0;
        int frequency = 0;
        int bitsPerSample = 0;
        float length = 0.0f;
        bool isTrackerFormat = false;
        int subsoundIndex = 0;
        bool preloadAudioData = true;
        bool loadInBackground = false;
        bool legacy3D = false;
        StreamedResource resource;
        int compressionFormat = 0;
    };
    void SetStoredFields(const StoredFields& fields);

    // The kit's answer when the clip's stored sound could not be made (0:
    // none yet). Later tries would fail alike, so they are not made, nor the
    // refusal said again, until the stored fields change.
    int GetSoundCreationFailure() const { return m_SoundCreationFailure.load(std::memory_order_acquire); }
    void SetSoundCreationFailure(int result) { m_SoundCreationFailure.store(result, std::memory_order_release); }

protected:
    int32_t m_Frequency;
    int32_t m_Channels;
    int32_t m_BitsPerSample;
    bool m_IsTrackerFormat;
    float m_Length;
    int32_t m_LoadType;
    SoundHandle m_Sound;
    int32_t m_SubsoundIndex;
    bool m_PreloadAudioData;
    bool m_LoadInBackground;
    bool m_Legacy3D;
    StreamedResource m_Resource;
    int32_t m_CompressionFormat;
    AudioListNode<SampleClip> m_ModifiedClipNode;
    // Written by the loading thread's first try, read on the main thread.
    std::atomic<int> m_SoundCreationFailure{0};
};

struct AudioClipLegacyData
{
    int32_t soundType = 0;
    int32_t soundFormat = 0;
    std::vector<uint8_t> queuedData;
    int32_t scriptClip = 0;
    int32_t lengthInSamples = 0;
    bool stream = true;
    AudioStreamSource* streamSource = nullptr;
    bool externalData = false;
    void* movie = nullptr;
    void* domain = nullptr;
    ScriptingMethodPtr pcmReaderMethod = nullptr;
    ScriptingClassPtr pcmReaderClass = nullptr;
    ScriptingMethodPtr pcmPositionMethod = nullptr;
    ScriptingClassPtr pcmPositionClass = nullptr;
    uint8_t realtimeStream = 0;
    uint8_t compressed = 0;
};

class AudioClip : public SampleClip
{
    NORVA_DECLARE_OBJECT(AudioClip, SampleClip)
    NORVA_DECLARE_TRANSFER(AudioClip)
public:
    AudioClip(MemoryLabel label, ObjectCreationMode mode);
    ~AudioClip() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void AwakeAfterLoadThreaded() override;

    float GetLength() const;
    AudioClipLegacyData& EnsureLegacyData();
    AudioClipLegacyData* GetLegacyData() const { return m_LegacyData; }
    bool InitStream(AudioStreamSource* source, const std::string& url, void* movie, bool realtime, bool compressed, int type);
    void SetMovie(void* movie);
    bool CreateSound();
    void ReleaseSound();
    void ReloadAfterRestart();
    bool GetQueuedAudioData(void** destination, unsigned byteCount);
    void QueueAudioData(const void* data, size_t byteCount);

    static audiokit::Result moviepcmread(audiokit::Sound* sound, void* data, unsigned dataLength);
    static audiokit::Result ScriptPCMReadCallback(audiokit::Sound* sound, void* data, unsigned dataLength);
    static audiokit::Result ScriptPCMSetPositionCallback(audiokit::Sound* sound, int subSound, unsigned position, audiokit::TimeUnit unit);

    static audiokit::Result StreamFileOpen(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
    static audiokit::Result StreamFileClose(void* handle, void* userData);
    static audiokit::Result StreamFileRead(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead, void* userData);
    static audiokit::Result StreamFileSeek(void* handle, unsigned position, void* userData);

    bool HasPendingSound() const { return m_PendingSound != nullptr; }

private:
    AudioClipLegacyData* m_LegacyData;
    SoundHandle::Instance* m_PendingSound;
};
