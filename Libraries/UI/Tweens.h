#pragma once
// Tweens: a colour or a number moving from a start to a target value over a
// duration, delivered to the tween's callback every frame by a TweenRunner,
// which plays one tween at a time as a coroutine of the behaviour it
// borrows. A second start stops the first without its final value.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/ScriptEvent.h"
#include "Libraries/UI/UILibrary.h"
#include "Platform/Trevix/Coroutine.h"

namespace NorvaUI
{
enum ColorTweenMode : int32_t
{
    kTweenAll = 0,
    kTweenRGB = 1,
    kTweenAlpha = 2,
};

// Script events of one colour and of one number; their bases are generic
// instances, so the named classes describe themselves in their place.
class ColorTweenCallback : public NorvaEngine::ScriptEventOf<NorvaEngine::Color>
{
public:
    static void TrxDescribeInstance(trx::Class* klass);
};
class FloatTweenCallback : public NorvaEngine::ScriptEventOf<float>
{
public:
    static void TrxDescribeInstance(trx::Class* klass);
};

struct ColorTween
{
    ColorTweenCallback* m_Target = nullptr;
    NorvaEngine::Color m_StartColor;
    NorvaEngine::Color m_TargetColor;
    int32_t m_TweenMode = kTweenAll;
    float m_Duration = 0.0f;
    bool m_IgnoreTimeScale = false;

    // Nothing without a callback.
    void TweenValue(float floatPercentage);
    void AddOnChangedCallback(NorvaEngine::ScriptActionOf<NorvaEngine::Color>* callback);
    bool ValidTarget() const { return m_Target != nullptr; }
    bool GetIgnoreTimescale() const { return m_IgnoreTimeScale; }
    float GetDuration() const { return m_Duration; }

    TRX_DECLARE_VALUE(ColorTween)
    TRX_FIELDS(m_Target, m_StartColor, m_TargetColor, m_TweenMode, m_Duration, m_IgnoreTimeScale)
};

struct FloatTween
{
    FloatTweenCallback* m_Target = nullptr;
    float m_StartValue = 0.0f;
    float m_TargetValue = 0.0f;
    float m_Duration = 0.0f;
    bool m_IgnoreTimeScale = false;

    void TweenValue(float floatPercentage);
    void AddOnChangedCallback(NorvaEngine::ScriptActionOf<float>* callback);
    bool ValidTarget() const { return m_Target != nullptr; }
    bool GetIgnoreTimescale() const { return m_IgnoreTimeScale; }
    float GetDuration() const { return m_Duration; }

    TRX_DECLARE_VALUE(FloatTween)
    TRX_FIELDS(m_Target, m_StartValue, m_TargetValue, m_Duration, m_IgnoreTimeScale)
};

class TweenRunnerDefinition : public trx::Object
{
};

namespace detail
{
void LogMissingContainer();
// Out of line: coroutines are kept out of inline and template code.
trx::Ref<trx::IEnumerator> TweenTask(ColorTween tweenInfo);
trx::Ref<trx::IEnumerator> TweenTask(FloatTween tweenInfo);
} // namespace detail

template<class T>
class TweenRunner : public trx::Object
{
public:
    using TrxGenericSelf = TweenRunner;

    NorvaEngine::ManagedBehaviour* m_CoroutineContainer = nullptr;
    trx::IEnumerator* m_Tween = nullptr;

    static TweenRunner* New() { return trx::New<TweenRunner>(); }
    void Init(NorvaEngine::ManagedBehaviour* coroutineContainer) { m_CoroutineContainer = coroutineContainer; }

    // The task over its own copy of the record: later changes to the
    // caller's record do not reach a running tween.
    static trx::Ref<trx::IEnumerator> MakeTweenTask(T tweenInfo) { return detail::TweenTask(tweenInfo); }

    void StartTween(T info)
    {
        if (!NorvaEngine::Object::op_Implicit(m_CoroutineContainer))
        {
            detail::LogMissingContainer();
            return;
        }
        StopTween();
        if (!m_CoroutineContainer->get_gameObject()->get_activeInHierarchy())
        {
            info.TweenValue(1.0f);
            return;
        }
        m_Tween = MakeTweenTask(info).Get();
        m_CoroutineContainer->StartCoroutine(m_Tween);
    }

    void StopTween()
    {
        if (m_Tween == nullptr)
            return;
        if (NorvaEngine::Object::op_Implicit(m_CoroutineContainer))
            m_CoroutineContainer->StopCoroutine(m_Tween);
        m_Tween = nullptr;
    }

    static void TrxDescribeInstance(trx::Class* klass)
    {
        klass->instanceSize = int32_t(sizeof(TweenRunner));
        klass->construct = &trx::ConstructManaged<TweenRunner>;
        trx::RegisterGenericInstance(klass, trx::ClassOf<TweenRunnerDefinition>(), kUIImageName, kUINamespace, "TweenRunner`1",
                                     {trx::ClassOf<trx::ManagedOf<T>>()});
        trx::ClassBuilder<TweenRunner>(klass)
            .Field("m_CoroutineContainer", &TweenRunner::m_CoroutineContainer, trx::kFieldPrivate)
            .Field("m_Tween", &TweenRunner::m_Tween, trx::kFieldPrivate)
            .Method("Init", &TweenRunner::Init)
            .Method("StartTween", &TweenRunner::StartTween)
            .Method("StopTween", &TweenRunner::StopTween);
    }
};
} // namespace NorvaUI
