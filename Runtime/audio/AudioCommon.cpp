/*
 * Backs the audio layer's shared checks and process-wide state. A failed kit call is logged and
 * answered with false, while a wrong-thread call ends the process. The host state and mutex are
 * built on first use.
 */
#include "Runtime/audio/AudioCommon.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/threads/Mutex.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/Checksum.h"
#include "Runtime/core/utility/Format.h"

bool CheckAudioKitCall(audiokit::Result result, const char* sourceFile, int line, const char* callText)
{
    if (result == audiokit::OK)
        return true;
    ErrorString(Format("%s(%d) : Error executing %s (%s)", sourceFile, line, callText, KitErrorText(result)));
    return false;
}

bool CheckAudioKitChannelCall(audiokit::Result result, const char* sourceFile, int line, const char* callText)
{
    // A finished voice still yields false, only without the log line.
    return result != audiokit::ERR_INVALID_HANDLE && CheckAudioKitCall(result, sourceFile, line, callText);
}

void CheckAudioMainThread(const char* signature)
{
    if (Thread::CurrentThreadIsMainThread())
        return;
    // The flush below is needed because abort need not write out stdio buffers.
    ErrorString(Format("Function %s may only be called from main thread!", signature));
    std::fflush(stderr);
    std::abort();
}

AudioHostState& GetAudioHostState()
{
    static AudioHostState s_State;
    return s_State;
}

Mutex& GetAudioGlobalMutex()
{
    // Made on first use and kept to the end of the process: the kit's threads
    // may still take it while static objects are being destroyed.
    static Mutex* s_Mutex = new Mutex();
    return *s_Mutex;
}

uint32_t ComputeSoundUserDataTag(const char* typeText)
{
    return ComputeCRC32(typeText, std::strlen(typeText));
}

uint64_t SaturatingToUInt64(double value)
{
    // Negated so that NaN, which fails ordered comparisons, also gives 0.
    if (!(value > 0.0))
        return 0;
    // As a double the literal rounds to 2^64; the largest double below it, 2^64 - 2048, still fits
    // the cast.
    if (value >= 18446744073709551615.0)
        return UINT64_MAX;
    return static_cast<uint64_t>(value);
}
