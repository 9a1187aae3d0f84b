#include "Libraries/NorvaEngine/Animation.h"

#include "Libraries/NorvaEngine/AnimationCalls.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"

namespace NorvaEngine
{
void Animation::Stop()
{
    NORVA_CHECKED_CALL(Animation, INTERNAL_CALL_Stop)(this);
}

bool Animation::Play(PlayMode mode)
{
    return NORVA_CHECKED_CALL(Animation, PlayDefaultAnimation)(this, static_cast<int32_t>(mode));
}

int32_t Animation::GetStateCount()
{
    return NORVA_CHECKED_CALL(Animation, GetStateCount)(this);
}

AnimationState* Animation::GetStateAtIndex(int32_t index)
{
    return static_cast<AnimationState*>(NORVA_CHECKED_CALL(Animation, GetStateAtIndex)(this, index));
}

AnimationEnumerator* Animation::GetEnumerator()
{
    AnimationEnumerator* enumerator = trx::New<AnimationEnumerator>();
    enumerator->m_Outer = this;
    return enumerator;
}

bool AnimationEnumerator::MoveNext()
{
    if (m_Outer == nullptr)
        trx::RaiseNullReferenceException();
    ++m_CurrentIndex;
    return m_CurrentIndex < m_Outer->GetStateCount();
}

AnimationState* AnimationEnumerator::get_Current()
{
    if (m_Outer == nullptr)
        trx::RaiseNullReferenceException();
    return m_Outer->GetStateAtIndex(m_CurrentIndex);
}

void RegisterAnimationApi()
{
    using trx::RegisterClass;
    const char* image = kNorvaEngineImageName;
    RegisterClass<PlayMode>(image, "NorvaEngine", "PlayMode").EnumValue("StopSameLayer", PlayMode::StopSameLayer).EnumValue("StopAll", PlayMode::StopAll);
    RegisterClass<AnimationState>(image, "NorvaEngine", "AnimationState").Field("m_Ptr", &AnimationState::m_Ptr, trx::kFieldPrivate);
    RegisterClass<AnimationEnumerator>(image, "NorvaEngine", "AnimationEnumerator")
        .Field("m_Outer", &AnimationEnumerator::m_Outer, trx::kFieldPrivate)
        .Field("m_CurrentIndex", &AnimationEnumerator::m_CurrentIndex, trx::kFieldPrivate)
        .Method("MoveNext", &AnimationEnumerator::MoveNext)
        .Method("get_Current", &AnimationEnumerator::get_Current)
        .Method("Reset", &AnimationEnumerator::Reset);
    RegisterClass<Animation>(image, "NorvaEngine", "Animation")
        .Parent<Behaviour>()
        .Method("Stop", &Animation::Stop)
        .Method("Play", static_cast<bool (Animation::*)()>(&Animation::Play))
        .Method("Play", static_cast<bool (Animation::*)(PlayMode)>(&Animation::Play))
        .Method("GetStateCount", &Animation::GetStateCount)
        .Method("GetStateAtIndex", &Animation::GetStateAtIndex)
        .Method("GetEnumerator", &Animation::GetEnumerator);
}
} // namespace NorvaEngine
