#include "Libraries/UI/Tweens.h"

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Platform/Trevix/String.h"

namespace NorvaUI
{
using NorvaEngine::Color;

namespace detail
{
void LogMissingContainer()
{
    NorvaEngine::Debug::LogWarning(trx::String::FromUtf8("Coroutine container not configured... did you forget to call Init?"));
}

namespace
{
float FrameTime(bool ignoreTimeScale)
{
    return ignoreTimeScale ? NorvaEngine::Time::get_unscaledDeltaTime() : NorvaEngine::Time::get_deltaTime();
}

// A tween of duration d delivers clamped fractions each frame until the
// elapsed time reaches d, then exactly 1 once; a NaN time or duration ends
// at once with 1.
template<class T>
trx::Ref<trx::IEnumerator> Run(T tweenInfo)
{
    if (!tweenInfo.ValidTarget())
        co_return;
    float elapsedTime = 0.0f;
    while (elapsedTime < tweenInfo.GetDuration())
    {
        elapsedTime += FrameTime(tweenInfo.GetIgnoreTimescale());
        tweenInfo.TweenValue(NorvaEngine::Mathf::Clamp01(elapsedTime / tweenInfo.GetDuration()));
        co_yield nullptr;
    }
    tweenInfo.TweenValue(1.0f);
}
} // namespace

trx::Ref<trx::IEnumerator> TweenTask(ColorTween tweenInfo)
{
    return Run(tweenInfo);
}

trx::Ref<trx::IEnumerator> TweenTask(FloatTween tweenInfo)
{
    return Run(tweenInfo);
}
} // namespace detail

void ColorTweenCallback::TrxDescribeInstance(trx::Class* klass)
{
    DescribeNamedSubclass<ColorTweenCallback, NorvaEngine::ScriptEventOf<Color>>(klass, "ColorTweenCallback");
}

void FloatTweenCallback::TrxDescribeInstance(trx::Class* klass)
{
    DescribeNamedSubclass<FloatTweenCallback, NorvaEngine::ScriptEventOf<float>>(klass, "FloatTweenCallback");
}

void ColorTween::TweenValue(float floatPercentage)
{
    if (!ValidTarget())
        return;
    Color value = Color::Lerp(m_StartColor, m_TargetColor, floatPercentage);
    if (m_TweenMode == kTweenAlpha)
    {
        value.r = m_StartColor.r;
        value.g = m_StartColor.g;
        value.b = m_StartColor.b;
    }
    else if (m_TweenMode == kTweenRGB)
        value.a = m_StartColor.a;
    m_Target->Invoke(value);
}

void ColorTween::AddOnChangedCallback(NorvaEngine::ScriptActionOf<Color>* callback)
{
    if (m_Target == nullptr)
    {
        m_Target = trx::New<ColorTweenCallback>();
        m_Target->Construct();
    }
    m_Target->AddListener(callback);
}

void FloatTween::TweenValue(float floatPercentage)
{
    if (!ValidTarget())
        return;
    m_Target->Invoke(NorvaEngine::Mathf::Lerp(m_StartValue, m_TargetValue, floatPercentage));
}

void FloatTween::AddOnChangedCallback(NorvaEngine::ScriptActionOf<float>* callback)
{
    if (m_Target == nullptr)
    {
        m_Target = trx::New<FloatTweenCallback>();
        m_Target->Construct();
    }
    m_Target->AddListener(callback);
}
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::ColorTween)
TRX_DEFINE_CLASS(NorvaUI::FloatTween)
