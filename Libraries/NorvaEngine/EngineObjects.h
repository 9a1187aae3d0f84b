#pragma once
// The managed classes that mirror engine objects. A wrapper's first field,
// right after the runtime's object header, holds the address of its engine
// object (0 when there is none or it was destroyed); a wrapper whose engine
// object is gone compares equal to null.
#include <cstdint>

#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Object.h"

namespace NorvaEngine
{
class Object : public trx::Object
{
public:
    trx::IntPtr m_CachedPtr;

    bool TrxIsDestroyed() const { return m_CachedPtr.m_value == 0; }
};

class Component : public Object
{
};
class Behaviour : public Component
{
};
// The base of script components.
class ManagedBehaviour : public Behaviour
{
};
// The base of script data objects (hosted by a ManagedBehaviour without a game object).
class ScriptableObject : public Object
{
};
class StateMachineBehaviour : public ScriptableObject
{
};
class GameObject : public Object
{
};
class Transform : public Component
{
};
class TextAsset : public Object
{
};

// The base of what a coroutine may yield.
class YieldInstruction : public trx::Object
{
};
// A running coroutine: its first field is the native record.
class Coroutine : public YieldInstruction
{
public:
    trx::IntPtr m_Ptr;
};
class WaitForSeconds : public YieldInstruction
{
public:
    float m_Seconds = 0.0f;
    void Construct(float seconds) { m_Seconds = seconds; }
};
class WaitForFixedUpdate : public YieldInstruction
{
};
class WaitForEndOfFrame : public YieldInstruction
{
};
} // namespace NorvaEngine
