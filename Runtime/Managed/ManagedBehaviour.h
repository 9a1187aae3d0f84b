#pragma once
// ManagedBehaviour: the component that runs a script class. Until script
// components are built it only carries its script class and the
// being-destroyed flag that the add and destroy rules read; they grow it
// (script record, managed instance, messages, updates).
#include "Runtime/Managed/ScriptingSeam.h"
#include "Runtime/core/object/Behaviour.h"

class ManagedBehaviour : public Behaviour
{
    NORVA_DECLARE_OBJECT(ManagedBehaviour, Behaviour)
    NORVA_DECLARE_TRANSFER(ManagedBehaviour)
public:
    ManagedBehaviour(MemoryLabel label, ObjectCreationMode mode);
    ~ManagedBehaviour() override;

    void AddToManager() override {}
    void RemoveFromManager() override {}

    ScriptingClassPtr GetClass() const { return m_Class; }
    void SetClass(ScriptingClassPtr klass) { m_Class = klass; }
    // The script class's name; "" without one.
    const char* GetScriptClassName() const;

    // The script instance: the component's managed object (null until bound).
    ScriptingObjectPtr GetInstance() const { return GetScriptingObject(); }
    // Calls a method of the instance with at most one argument (null for
    // none), converted to the parameter's type: int, float and double among
    // each other, strings, values of the exact value type, objects of the
    // parameter's class or below; anything else goes through the managed
    // SetupCoroutine.InvokeMember. A method needing more than the argument is
    // refused with an error naming it. Exceptions are logged with this
    // behaviour's instance ID; false when the call was refused or raised.
    bool CallMethodWithArgument(ScriptingMethodPtr method, ScriptingObjectPtr argument);

    bool IsBeingDestroyed() const { return m_IsBeingDestroyed; }
    void SetBeingDestroyed() { m_IsBeingDestroyed = true; }

private:
    ScriptingClassPtr m_Class;
    bool m_IsBeingDestroyed;
};
