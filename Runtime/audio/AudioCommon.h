#pragma once
// What every file of the audio layer shares: the kit-call check, the
// main-thread check, the process-wide host state the effects read, the
// recursive mutex guarding data shared with the mixer thread, and the tagged
// user data that lets kit callbacks tell their own objects from foreign ones.
#include <atomic>
#include <cstdint>

#include "Platform/AudioKit/AudioKit.h"

class Mutex;

// The kit's text for a result ("Unknown error." beyond its table). Wrapped,
// since the engine's log has a macro of the kit function's name.
inline const char* KitErrorText(int result)
{
    return (audiokit::ErrorString)(result);
}

// Logs "%s(%d) : Error executing %s (%s)" for a non-zero result and answers
// whether the call succeeded; the caller goes on as if it had done nothing.
bool CheckAudioKitCall(audiokit::Result result, const char* sourceFile, int line, const char* callText);
#define AUDIO_KIT_CHECK(sourceFile, call) CheckAudioKitCall((call), (sourceFile), __LINE__, #call)
// The same for a call on a playing channel: a voice the mixer has finished
// answers "invalid handle" until the kit's next update tells its end (which
// destroys the engine's channel), and a call in between has nothing left to
// change, so that answer is no failure to report.
bool CheckAudioKitChannelCall(audiokit::Result result, const char* sourceFile, int line, const char* callText);
#define AUDIO_KIT_CHANNEL_CHECK(sourceFile, call) CheckAudioKitChannelCall((call), (sourceFile), __LINE__, #call)

// The audio layer's objects are main-thread only: a call from another thread
// is a programming error that is logged with the operation's signature
// ("Function %s may only be called from main thread!") and ends the process.
void CheckAudioMainThread(const char* signature);
#define AUDIO_MAIN_THREAD_CHECK() CheckAudioMainThread(__PRETTY_FUNCTION__)

// Shared between the main thread (rate and flags, once a frame) and the
// mixer (the tick, once a block); relaxed atomics, because each reader only
// needs a recent value, not an ordering.
struct AudioHostState
{
    std::atomic<uint64_t> dspTick{0};
    std::atomic<uint32_t> flags{0};  // bit 0 host running, bit 1 player paused
    std::atomic<uint32_t> sampleRate{0};
    std::atomic<uint32_t> dspBufferLength{0};
};
AudioHostState& GetAudioHostState();

// Guards a clip's queued data against the kit's threads.
Mutex& GetAudioGlobalMutex();

// Kit debug flags the subsystem asks for at start.
constexpr unsigned kWantedAudioKitDebugFlags = 0x9000000;

// A kit object's user data: a type tag (the CRC-32 of the type text), the
// engine object and the type text itself.
struct SoundUserDataGeneric
{
    uint32_t typeTag = 0;
    void* object = nullptr;
    const char* typeName = nullptr;

    template<class T>
    static SoundUserDataGeneric Make(T* object)
    {
        return SoundUserDataGeneric{GetTypeTag<T>(), object, GetUserDataString<T>()};
    }
    template<class T>
    static const char* GetUserDataString();
    template<class T>
    static uint32_t GetTypeTag();
    // The object when data is a record of type T, else null.
    template<class T>
    static T* Find(void* data)
    {
        const SoundUserDataGeneric* record = static_cast<const SoundUserDataGeneric*>(data);
        if (record == nullptr || record->typeTag != GetTypeTag<T>())
            return nullptr;
        return static_cast<T*>(record->object);
    }
};
uint32_t ComputeSoundUserDataTag(const char* typeText);

template<class T>
uint32_t SoundUserDataGeneric::GetTypeTag()
{
    static const uint32_t tag = ComputeSoundUserDataTag(GetUserDataString<T>());
    return tag;
}

// Saturating conversion of a non-negative double to a 64-bit count: NaN and
// negative values give 0, values beyond the range the largest count.
uint64_t SaturatingToUInt64(double value);
