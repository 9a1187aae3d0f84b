#pragma once
// Behaviour: a component with an enabled flag that takes part in the
// per-frame updates while it is enabled and its game object is active.
#include <cstdint>

#include "Runtime/core/object/Component.h"

class Behaviour : public Norva::Component
{
    NORVA_DECLARE_ABSTRACT_OBJECT(Behaviour, Norva::Component)
    NORVA_DECLARE_TRANSFER(Behaviour)
public:
    Behaviour(MemoryLabel label, ObjectCreationMode mode);
    ~Behaviour() override;

    // The component step, then joins the update managers when enabled and
    // the game object is active.
    void AwakeAfterLoad(int mode) override;
    // Leaves the update managers.
    void Deactivate(int mode) override;
    bool HasEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override;

    // --- operations appended by behaviours, in slot order ---
    virtual void Update();
    virtual void FixedUpdate();
    virtual void LateUpdate();
    // Every concrete behaviour says which update managers it joins.
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    bool IsAddedToManager() const { return m_AddedToManagers != 0; }

protected:
    uint8_t m_Enabled;

private:
    void UpdateManagerMembership();

    uint8_t m_AddedToManagers;
};
