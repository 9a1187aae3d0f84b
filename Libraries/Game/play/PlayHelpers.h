#pragma once
// The few engine idioms the play scene's behaviours share: a destroyed
// object counts as gone, a required one raises the null-reference error,
// the scene's one object of a kind kept between frames or made on demand,
// and a wait of scaled seconds for a coroutine.
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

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

// The scene's one T, as FindObjectOfType finds it, for behaviours that ask
// for it every frame: a search walks every object there is, so the object
// found is kept and searched for again only once it is gone (destroyed, or
// its game object inactive). Null while the scene holds none.
template<class T>
T* SceneOne()
{
    static T* kept = nullptr;
    if (!Exists(kept) || !kept->get_gameObject()->get_activeInHierarchy())
        kept = NorvaEngine::FindObjectOfType<T>();
    return kept;
}

// The scene's one T, or a new one on a game object of its own.
template<class T>
T* FindOrCreate(const char* name)
{
    T* found = NorvaEngine::FindObjectOfType<T>();
    if (Exists(found))
        return found;
    auto* holder = trx::New<NorvaEngine::GameObject>();
    holder->ConstructWithName(trx::String::FromUtf8(name));
    return NorvaEngine::AddComponent<T>(holder);
}

inline NorvaEngine::WaitForSeconds* Seconds(float seconds)
{
    auto* wait = trx::New<NorvaEngine::WaitForSeconds>();
    wait->Construct(seconds);
    return wait;
}
} // namespace Game::Play
