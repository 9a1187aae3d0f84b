/*
 * Declares a chain of managed behaviours that hands a single float along. A reader holds the
 * sample arrays, band events read them from it, and each band publishes its level through a
 * BandLevelEvent. The shakers know neither the reader nor the bands: they move only when Drive is
 * called with a level, one easing step per call. The TRX_FIELDS and TRX_METHODS lists name
 * members, so a renamed member must be renamed there too.
 */
#pragma once
// The music made visible: the spectrum of the music's source read every
// frame, bands of it averaged under a weight curve and published as a
// level, and the shakers that ease a camera's lens or a transform towards
// a target proportional to that level, with Perlin noise over real time.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/Audio.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/ScriptEvent.h"

namespace Game
{
// Gives the float event a class name of its own and marks it serializable; it adds no state.
class BandLevelEvent : public NorvaEngine::ScriptEventOf<float>
{
public:
    static void TrxDescribeInstance(trx::Class* klass);
};

class SpectrumReader : public NorvaEngine::ManagedBehaviour
{
public:
    // May stay empty: Update then listens to the SoundController's source, looked up each frame
    // and not stored here.
    NorvaEngine::AudioSource* source = nullptr;
    // The length of both arrays; a change takes effect at the next Update, which allocates new
    // ones.
    int32_t sampleCount = 32;
    // Replaced, not resized, when the count changes, so read them through the reader each time
    // instead of keeping a pointer.
    trx::Array<float>* left = nullptr;
    trx::Array<float>* right = nullptr;

    static SpectrumReader* Instance();
    void Start();
    void Update();

    TRX_DECLARE_CLASS(SpectrumReader, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(source, sampleCount, left, right)
    TRX_METHODS(Start, Update)
};

class SpectrumBandEvent : public NorvaEngine::ManagedBehaviour
{
public:
    // Center and width are fractions of the sample count, not frequencies.
    float center = 0.5f;
    float width = 0.25f;
    // 0 hears the left channel only, 1 the right only.
    float channelMix = 0.5f;
    // Read from 0 at the band's first sample to just under 1 at its last. If null, the first
    // Update that needs it stores a default curve here.
    NorvaEngine::AnimationCurve* weightCurve = nullptr;
    float gain = 1.0f;
    BandLevelEvent* onLevel = nullptr;

    // The weighted mean of data[first, end) under weight, sampled at
    // 0, 1/d, ..., (d-1)/d; 0 for an empty band.
    static float BandAverage(trx::Array<float>* data, int32_t first, int32_t end, NorvaEngine::AnimationCurve* weight);
    // The band [first, end) of a spectrum of n samples.
    static void BandOf(float center, float width, int32_t n, int32_t& first, int32_t& end);
    void Update();
    // Creates the event on first request, so a listener can be added before the first Update.
    // After set_onLevel with null, the next request starts a new event without the old one's
    // listeners.
    BandLevelEvent* get_onLevel();
    void set_onLevel(BandLevelEvent* value) { onLevel = value; }

    TRX_DECLARE_CLASS(SpectrumBandEvent, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(center, width, channelMix, weightCurve, gain, onLevel)
    TRX_METHODS(Update, get_onLevel, set_onLevel)

private:
    NorvaEngine::AnimationCurve* Curve();
};

// What the shakers share: the level's gains, the easing speeds and the
// noise switch.
struct ShakeGains
{
    // Both must agree: with useNoise on, a noiseSwitch of 0.5 turns noise on and 0.49 leaves it
    // off.
    static bool UsesNoise(bool useNoise, float noiseSwitch) { return useNoise && noiseSwitch >= 0.5f; }
};

// Works on the orthographic size or the field of view, whichever the camera's projection uses at
// that call.
class LensShaker : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::Camera* cam = nullptr;
    // The lens value aimed for at level 1 with gains of 1 and no noise.
    float amplitude = 0.0f;
    // The gains multiply the level and the speeds multiply the frame time. Only the B of each pair
    // has a setter here.
    float gainA = 1.0f, gainB = 1.0f, speedA = 1.0f, speedB = 1.0f;
    bool useNoise = true;
    float noiseSwitch = 1.0f;
    float lensTarget = 0.0f;

    void Start();
    void Drive(float level);
    void set_gainB(float value) { gainB = value; }
    void set_speedB(float value) { speedB = value; }
    void set_noiseSwitch(float value) { noiseSwitch = value; }

    TRX_DECLARE_CLASS(LensShaker, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(cam, amplitude, gainA, gainB, speedA, speedB, useNoise, noiseSwitch, lensTarget)
    TRX_METHODS(Start, Drive, set_gainB, set_speedB, set_noiseSwitch)
};

class PositionShaker : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::Transform* target = nullptr;
    float amplitudeX = 0.0f, amplitudeY = 0.0f;
    float gainA = 1.0f, gainB = 1.0f, speedA = 1.0f, speedB = 1.0f;
    bool useNoise = true;
    float noiseSwitch = 1.0f;
    // Drive writes x and y only; z keeps its value, and the transform's own z is eased towards it.
    NorvaEngine::Vector3 targetPosition{0.0f, 0.0f, 0.0f};

    void Drive(float level);
    void set_gainB(float value) { gainB = value; }
    void set_speedB(float value) { speedB = value; }
    void set_noiseSwitch(float value) { noiseSwitch = value; }

    TRX_DECLARE_CLASS(PositionShaker, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(target, amplitudeX, amplitudeY, gainA, gainB, speedA, speedB, useNoise, noiseSwitch, targetPosition)
    TRX_METHODS(Drive, set_gainB, set_speedB, set_noiseSwitch)
};

class RotationShaker : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::Transform* target = nullptr;
    // The Euler angles aimed for at level 1 with gains of 1 and no noise. An axis left at 0 is
    // eased towards angle 0, not left alone.
    float amplitudeX = 0.0f, amplitudeY = 0.0f, amplitudeZ = 0.0f;
    float gainA = 1.0f, gainB = 1.0f, speedA = 1.0f, speedB = 1.0f;
    bool useNoise = true;
    float noiseSwitch = 1.0f;
    NorvaEngine::Vector3 targetAngles{0.0f, 0.0f, 0.0f};

    void Drive(float level);
    void set_gainB(float value) { gainB = value; }
    void set_speedB(float value) { speedB = value; }
    void set_noiseSwitch(float value) { noiseSwitch = value; }

    TRX_DECLARE_CLASS(RotationShaker, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(target, amplitudeX, amplitudeY, amplitudeZ, gainA, gainB, speedA, speedB, useNoise, noiseSwitch, targetAngles)
    TRX_METHODS(Drive, set_gainB, set_speedB, set_noiseSwitch)
};

class ScaleShaker : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::Transform* target = nullptr;
    float amplitudeX = 0.0f, amplitudeY = 0.0f, amplitudeZ = 0.0f;
    float gainA = 1.0f, gainB = 1.0f, speedA = 1.0f, speedB = 1.0f;
    bool useNoise = true;
    float noiseSwitch = 1.0f;
    // Starts at 1, the size Drive aims for at level 0. The amplitudes are growth beyond that size,
    // so a negative one shrinks.
    NorvaEngine::Vector3 targetScale{1.0f, 1.0f, 1.0f};

    void Drive(float level);
    void set_gainB(float value) { gainB = value; }
    void set_speedB(float value) { speedB = value; }
    void set_noiseSwitch(float value) { noiseSwitch = value; }

    TRX_DECLARE_CLASS(ScaleShaker, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(target, amplitudeX, amplitudeY, amplitudeZ, gainA, gainB, speedA, speedB, useNoise, noiseSwitch, targetScale)
    TRX_METHODS(Drive, set_gainB, set_speedB, set_noiseSwitch)
};
} // namespace Game
