// Native bodies of NorvaEngine.AudioClip and NorvaEngine.AudioSource: they
// reach the native clip and source and hand on to the audio layer.
#include <cmath>

#include "Libraries/NorvaEngine/AudioCalls.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/audio/AudioClip.h"
#include "Runtime/audio/AudioSource.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/DynamicArray.h"

namespace
{
// Spectrum requests are bounded: larger arrays get zeros past this.
constexpr int64_t kLargestSpectrum = 8192;
}

// The clip comes back as a reference, so a self with no live AudioClip behind it has to raise
// before GetLength runs; no null test is needed here.
float AudioClip_CUSTOM_get_length(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<AudioClip>(self).GetLength();
}

float AudioSource_CUSTOM_get_volume(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<AudioSource>(self).GetVolume();
}

void AudioSource_CUSTOM_set_volume(ScriptingObjectPtr self, float value)
{
    NativeObjectOrThrow<AudioSource>(self).SetVolume(value);
}

void AudioSource_CUSTOM_set_pitch(ScriptingObjectPtr self, float value)
{
    // The source is resolved before the value is judged, so a bad self raises even when the pitch
    // would be refused as well.
    AudioSource& source = NativeObjectOrThrow<AudioSource>(self);
    // Infinity and NaN are logged against this source and dropped, which leaves the pitch it
    // already had. Finite values, zero and negatives included, go on to SetPitch unchanged.
    if (std::isinf(value))
    {
        WarningStringObject("Attempt to set pitch to infinite value from script ignored!", source.GetInstanceID());
        return;
    }
    if (std::isnan(value))
    {
        WarningStringObject("Attempt to set pitch to NaN value from script ignored!", source.GetInstanceID());
        return;
    }
    source.SetPitch(value);
}

void AudioSource_CUSTOM_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    AudioSource& source = NativeObjectOrThrow<AudioSource>(self);
    Object* native = GetNativeObject(clip);
    // A null, destroyed or non-AudioClip argument reaches SetAudioClip as nullptr, so such a call
    // still changes the source instead of being ignored.
    source.SetAudioClip(native != nullptr && native->Is<AudioClip>() ? static_cast<AudioClip*>(native) : nullptr);
}

void AudioSource_CUSTOM_Play(ScriptingObjectPtr self, uint64_t delay)
{
    AudioSource& source = NativeObjectOrThrow<AudioSource>(self);
    if (delay != 0)
        WarningStringObject("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!", source.GetInstanceID());
    // The delay counts steps of 1/44100 second and is handed on negated, in seconds: 22050 becomes
    // -0.5. A delay of 0 gives -0.0, which compares equal to 0.0.
    source.Play(-(double(delay) / 44100.0));
}

void AudioSource_CUSTOM_Stop(ScriptingObjectPtr self)
{
    NativeObjectOrThrow<AudioSource>(self).Stop(true);
}

void AudioSource_CUSTOM_INTERNAL_CALL_Pause(ScriptingObjectPtr self)
{
    NativeObjectOrThrow<AudioSource>(self).Pause();
}

void AudioSource_CUSTOM_INTERNAL_CALL_UnPause(ScriptingObjectPtr self)
{
    NativeObjectOrThrow<AudioSource>(self).UnPause();
}

void AudioSource_CUSTOM_set_priority(ScriptingObjectPtr self, int32_t value)
{
    NativeObjectOrThrow<AudioSource>(self).SetPriority(value);
}

void AudioSource_CUSTOM_GetSpectrumDataHelper(ScriptingObjectPtr self, ScriptingObjectPtr samples, int32_t channel, int32_t window)
{
    AudioSource& source = NativeObjectOrThrow<AudioSource>(self);
    if (samples == nullptr)
        RaiseArgumentNullException("samples");
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(samples);
    // An empty array ends the call here, before an element address is asked for.
    const int64_t length = GetManagedArrayLength(array);
    if (length <= 0)
        return;
    float* elements = static_cast<float*>(GetManagedArrayElementPtr(array, 0, sizeof(float)));
    // With 10000 elements asked is 8192: the spectrum fills the first 8192 and the final loop
    // zeroes the remaining 1808.
    const int64_t asked = std::min(length, kLargestSpectrum);
    // Scratch memory: scripts read the spectrum every frame.
    dynamic_array<float> values(kMemTempAlloc);
    // If the scratch memory can't be had, the script's array keeps its old contents. The zero fill
    // means that slots GetSpectrumData leaves alone read as 0.
    if (!values.resize_filled(size_t(asked), 0.0f))
        return;
    source.GetSpectrumData(values.data(), int(asked), channel, window);
    for (int64_t i = 0; i < length; ++i)
        elements[i] = i < asked ? values[size_t(i)] : 0.0f;
}

InternalCallBindingTable GetAudioBindings()
{
    // The table is a function-local static because the returned struct points into it; the rows
    // must outlive the call.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_AUDIO_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
