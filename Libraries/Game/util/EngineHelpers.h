#pragma once
// The generic helpers that work on engine objects and delegates, apart from
// the model's containers (PooledStack.h) so the model links without the
// engine: does a delegate's invocation list hold a delegate, make sure a
// component exists, destroy every element of an array, stretch a UI
// rectangle over its anchors. Destroyed engine objects count as null, as
// the engine's comparison has it.
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace Game
{
// False when either is null; otherwise whether a member of list's
// invocation list has target's method and target object.
bool DelegateContains(trx::Delegate* list, trx::Delegate* target);

// Adds a T to owner's game object unless it has one; nothing for a null or
// destroyed owner.
template<class T>
void EnsureComponent(NorvaEngine::Component* owner)
{
    if (!NorvaEngine::Object::op_Implicit(owner))
        return;
    NorvaEngine::GameObject* gameObject = owner->get_gameObject();
    if (!NorvaEngine::Object::op_Implicit(gameObject))
        return;
    trx::SystemType* type = trx::GetTypeObject(trx::ClassOf<T>());
    if (!NorvaEngine::Object::op_Implicit(gameObject->GetComponent(type)))
        gameObject->AddComponent(type);
}

// Sets both corner offsets of the rectangle to (0, 0), so it fills its
// anchors; a null rectangle is the null-reference error.
struct RectStretch
{
    static void Fill(NorvaEngine::RectTransform* rect);
};

// The player's own command line, argument by argument (the managed
// runtime is started with a command line of its own), and the argument
// after the first one equal to name ("" when there is none).
std::vector<std::string> PlayerCommandLine();
std::string PlayerCommandLineValue(const std::string& name);
// Whether an argument equal to name is on the command line.
bool HasPlayerSwitch(const std::string& name);

// Destroys (at the end of the frame) every element that is not null.
template<class T>
void DestroyAll(trx::Array<T*>* items)
{
    if (items == nullptr)
        return;
    for (int32_t i = 0; i < items->Length(); ++i)
        if (NorvaEngine::Object::op_Implicit((*items)[i]))
            NorvaEngine::Object::Destroy((*items)[i]);
}
} // namespace Game
