#pragma once
// The few engine idioms the play scene's behaviours share: a destroyed
// object counts as gone, a required one raises the null-reference error,
// and a wait of scaled seconds for a coroutine.
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/Exception.h"

namespace Game::Play
{
inline bool Exists(NorvaEngine::Object* object)
{
    return NorvaEngine::Object::op_Implicit(object);
}

template<class T>
T* Required(T* object)
{
    if (!Exists(object))
        trx::RaiseNullReferenceException();
    return object;
}

inline NorvaEngine::WaitForSeconds* Seconds(float seconds)
{
    auto* wait = trx::New<NorvaEngine::WaitForSeconds>();
    wait->Construct(seconds);
    return wait;
}
} // namespace Game::Play
