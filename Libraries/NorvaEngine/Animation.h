#pragma once
// The script side of the legacy Animation component: play its default clip,
// stop it, walk its states. A state is a wrapper of the engine's record; it
// compares equal to null once its component let the state go.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"

namespace NorvaEngine
{
enum class PlayMode : int32_t
{
    StopSameLayer = 0,
    StopAll = 4,
};

class AnimationState : public trx::Object
{
public:
    // The engine's record; null once it is gone.
    void* m_Ptr = nullptr;
};

class Animation;

class AnimationEnumerator : public trx::Object
{
public:
    Animation* m_Outer = nullptr;
    int32_t m_CurrentIndex = -1;

    bool MoveNext();
    AnimationState* get_Current();
    void Reset() { m_CurrentIndex = -1; }
};

class Animation : public Behaviour
{
public:
    void Stop();
    bool Play() { return Play(PlayMode::StopSameLayer); }
    bool Play(PlayMode mode);
    int32_t GetStateCount();
    AnimationState* GetStateAtIndex(int32_t index);
    AnimationEnumerator* GetEnumerator();
};

void RegisterAnimationApi();
} // namespace NorvaEngine
