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

    bool IsBeingDestroyed() const { return m_IsBeingDestroyed; }
    void SetBeingDestroyed() { m_IsBeingDestroyed = true; }

private:
    ScriptingClassPtr m_Class;
    bool m_IsBeingDestroyed;
};
