/*
 * Turns the playing music's spectrum into motion, one frame at a time. SpectrumReader fills one
 * sample array per channel; SpectrumBandEvent averages a band of those arrays and invokes its
 * event with the scaled result; each shaker's Drive eases a camera or transform one step towards a
 * target computed from the level it is given. The reader and the band events meet only through
 * g_LastStarted, so a reader must have started before a band updates. Nothing here orders their
 * Updates, so a band may average the samples of the frame before.
 */
#include "Libraries/Game/audio/FrequencyBands.h"

#include <algorithm>

#include "Libraries/Game/audio/Music.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Platform/Trevix/Exception.h"

namespace Game
{
using NorvaEngine::Mathf;
using NorvaEngine::Vector3;
using Play::Exists;
using Play::Required;

namespace
{
// The reader that started last (a scene's new reader takes over from one a
// scene before it left); a destroyed one is never answered. The static is a
// root the collector scans, so the object it names stays readable.
SpectrumReader* g_LastStarted = nullptr;

// Null before a reader has started and again once the last one to start is destroyed; an older
// reader that still exists is not picked up instead.
SpectrumReader* CurrentReader()
{
    return Exists(g_LastStarted) ? g_LastStarted : nullptr;
}

// Reuses the array while its length equals n, so frames with a steady sample count allocate
// nothing. A negative n gives an empty array.
trx::Array<float>* Sized(trx::Array<float>* array, int32_t n)
{
    return array != nullptr && array->Length() == n ? array : trx::Array<float>::New(std::max(n, 0));
}

float Noise(float u, float v)
{
    return Mathf::PerlinNoise(u, v);
}

float Now()
{
    return NorvaEngine::Time::get_realtimeSinceStartup();
}

// The share of the remaining distance that one Drive covers: a frame of 0.02 s with speeds 1 and 2
// gives 0.04, so 4 percent of the way.
float Step(float speedA, float speedB)
{
    return NorvaEngine::Time::get_deltaTime() * speedA * speedB;
}
} // namespace

// Describes the event to the runtime by hand, so it has no TRX_DEFINE_CLASS line at the end as the
// behaviours do.
void BandLevelEvent::TrxDescribeInstance(trx::Class* klass)
{
    klass->instanceSize = int32_t(sizeof(BandLevelEvent));
    klass->construct = &trx::ConstructManaged<BandLevelEvent>;
    trx::RegisterClassName(klass, "Game.dll", "Game", "BandLevelEvent");
    trx::ClassBuilder<BandLevelEvent>(klass).template Parent<NorvaEngine::ScriptEventOf<float>>().Flags(trx::kTypeSerializable);
}

// ---- spectrum ---------------------------------------------------------------------------

SpectrumReader* SpectrumReader::Instance()
{
    return CurrentReader();
}

void SpectrumReader::Start()
{
    g_LastStarted = this;
    left = Sized(nullptr, sampleCount);
    right = Sized(nullptr, sampleCount);
}

void SpectrumReader::Update()
{
    left = Sized(left, sampleCount);
    right = Sized(right, sampleCount);
    // The background music lives across scenes, so a scene cannot name its
    // source: a reader without one listens to the music's.
    NorvaEngine::AudioSource* from = source;
    if (!Exists(from))
        if (SoundController* music = SoundController::Instance(); Exists(music))
            from = music->source;
    // Required checks the source once for both calls; channel 0 fills left and channel 1 fills
    // right.
    Required(from)->GetSpectrumData(left, 0, NorvaEngine::FFTWindow::BlackmanHarris);
    from->GetSpectrumData(right, 1, NorvaEngine::FFTWindow::BlackmanHarris);
}

float SpectrumBandEvent::BandAverage(trx::Array<float>* data, int32_t first, int32_t end, NorvaEngine::AnimationCurve* weight)
{
    // An empty band is answered before the null checks, so it gives 0 even without data or a
    // curve.
    if (first >= end)
        return 0.0f;
    if (data == nullptr || weight == nullptr)
        trx::RaiseNullReferenceException();
    if (first < 0 || end > data->Length())
        trx::RaiseException("System", "IndexOutOfRangeException", "The band lies outside the spectrum");
    const int32_t d = end - first;
    float sum = 0.0f;
    for (int32_t i = first; i < end; ++i)
        sum += (*data)[i] * weight->Evaluate(float(i - first) / float(d));
    // Divides by the number of samples, not by the sum of the weights, so a curve below 1 lowers
    // the level: two samples of 1 weighted 0 and 1 give 0.5.
    return sum / float(d);
}

void SpectrumBandEvent::BandOf(float center, float width, int32_t n, int32_t& first, int32_t& end)
{
    // With center 0.5 and width 0.25 over 32 samples, first is 16 - 16 = 0 and end is 8 + 0 = 8.
    // Both are held to 0..31, so a band that would run past the spectrum is cut short.
    first = Mathf::Clamp(Mathf::RoundToInt(center * float(n)) - Mathf::RoundToInt(float(n) * 0.5f), 0, n - 1);
    end = Mathf::Clamp(Mathf::RoundToInt(float(n) * width) + first, 0, n - 1);
}

NorvaEngine::AnimationCurve* SpectrumBandEvent::Curve()
{
    // The default weight is 0 at the band's edges and 1 in its middle. It is stored in the field,
    // so it is built once and a curve assigned beforehand is kept.
    if (weightCurve == nullptr)
    {
        auto* keys = trx::Array<NorvaEngine::Keyframe>::New(3);
        (*keys)[0] = NorvaEngine::Keyframe::Make(0.0f, 0.0f);
        (*keys)[1] = NorvaEngine::Keyframe::Make(0.5f, 1.0f);
        (*keys)[2] = NorvaEngine::Keyframe::Make(1.0f, 0.0f);
        weightCurve = trx::New<NorvaEngine::AnimationCurve>();
        weightCurve->Construct(keys);
    }
    return weightCurve;
}

BandLevelEvent* SpectrumBandEvent::get_onLevel()
{
    if (onLevel == nullptr)
        onLevel = trx::New<BandLevelEvent>();
    return onLevel;
}

void SpectrumBandEvent::Update()
{
    SpectrumReader* reader = Required(CurrentReader());
    int32_t first = 0, end = 0;
    BandOf(center, width, reader->sampleCount, first, end);
    float value;
    // At exactly 0 or 1 only one channel is averaged; otherwise both are and the results are
    // blended: 0.2 left and 0.4 right at a mix of 0.5 give 0.3.
    if (channelMix == 0.0f)
        value = BandAverage(reader->left, first, end, Curve());
    else if (channelMix == 1.0f)
        value = BandAverage(reader->right, first, end, Curve());
    else
        value = Mathf::Lerp(BandAverage(reader->left, first, end, Curve()), BandAverage(reader->right, first, end, Curve()), channelMix);
    get_onLevel()->Invoke(value * gain);
}

// ---- shakers ----------------------------------------------------------------------------

void LensShaker::Start()
{
    NorvaEngine::Camera* camera = Required(cam);
    lensTarget = camera->get_orthographic() ? camera->get_orthographicSize() : camera->get_fieldOfView();
}

void LensShaker::Drive(float level)
{
    NorvaEngine::Camera* camera = Required(cam);
    const float s = amplitude * level * gainA * gainB;
    const float t = Now();
    // The target is the lens value itself, not an offset from the one Start found: amplitude 60,
    // level 0.5 and gains of 1 without noise aim for 30, and a step of 0.02 then takes a field of
    // view of 60 to 59.4.
    lensTarget = ShakeGains::UsesNoise(useNoise, noiseSwitch) ? s * Noise(1.5f * t, 3.0f * t) : s;
    const float k = Step(speedA, speedB);
    if (camera->get_orthographic())
        camera->set_orthographicSize(Mathf::Lerp(camera->get_orthographicSize(), lensTarget, k));
    else
        camera->set_fieldOfView(Mathf::Lerp(camera->get_fieldOfView(), lensTarget, k));
}

// The target is a local position, not an offset from where the transform stood, so as the level
// falls x and y are drawn towards the parent's origin.
void PositionShaker::Drive(float level)
{
    NorvaEngine::Transform* moved = Required(target);
    const float s = gainA * level * gainB;
    if (ShakeGains::UsesNoise(useNoise, noiseSwitch))
    {
        targetPosition.x = s * (Noise(1.5f * Now(), 3.0f * Now()) * amplitudeX);
        targetPosition.y = s * (Noise(2.0f * Now(), 0.5f * Now()) * amplitudeY);
    }
    else
    {
        targetPosition.x = s * amplitudeX;
        targetPosition.y = s * amplitudeY;
    }
    moved->set_localPosition(Vector3::Lerp(moved->get_localPosition(), targetPosition, Step(speedA, speedB)));
}

// Each axis follows its own line through the noise, so the three do not turn in step. The angles
// become a quaternion before easing, so the blend runs between whole rotations.
void RotationShaker::Drive(float level)
{
    NorvaEngine::Transform* turned = Required(target);
    const float s = gainA * level * gainB;
    if (ShakeGains::UsesNoise(useNoise, noiseSwitch))
        targetAngles = Vector3{s * (Noise(1.5f * Now(), 3.0f * Now()) * amplitudeX), s * (Noise(0.5f * Now(), Now()) * amplitudeY),
                               s * (Noise(0.3f * Now(), 2.0f * Now()) * amplitudeZ)};
    else
        targetAngles = Vector3{s * amplitudeX, s * amplitudeY, s * amplitudeZ};
    turned->set_localRotation(NorvaEngine::Quaternion::Lerp(turned->get_localRotation(), NorvaEngine::Quaternion::Euler(targetAngles),
                                                            Step(speedA, speedB)));
}

// Adds 1 on each axis so that a level of 0 aims for normal size, not for nothing: without noise, s
// of 0.5 and amplitudeX of 0.4 aim for 1.2.
void ScaleShaker::Drive(float level)
{
    NorvaEngine::Transform* scaled = Required(target);
    const float s = gainA * level * gainB;
    if (ShakeGains::UsesNoise(useNoise, noiseSwitch))
        targetScale = Vector3{s * (Noise(1.5f * Now(), 3.0f * Now()) * amplitudeX) + 1.0f, s * (Noise(0.5f * Now(), Now()) * amplitudeY) + 1.0f,
                              s * (Noise(0.3f * Now(), 2.0f * Now()) * amplitudeZ) + 1.0f};
    else
        targetScale = Vector3{s * amplitudeX + 1.0f, s * amplitudeY + 1.0f, s * amplitudeZ + 1.0f};
    scaled->set_localScale(Vector3::Lerp(scaled->get_localScale(), targetScale, Step(speedA, speedB)));
}
} // namespace Game

TRX_DEFINE_CLASS(Game::SpectrumReader)
TRX_DEFINE_CLASS(Game::SpectrumBandEvent)
TRX_DEFINE_CLASS(Game::LensShaker)
TRX_DEFINE_CLASS(Game::PositionShaker)
TRX_DEFINE_CLASS(Game::RotationShaker)
TRX_DEFINE_CLASS(Game::ScaleShaker)
