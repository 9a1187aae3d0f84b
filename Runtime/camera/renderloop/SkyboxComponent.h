#pragma once
// Skybox: a component that gives the camera on its game object a skybox
// material of its own, drawn instead of the scene's while it is enabled and
// names one.
#include "Runtime/core/object/Behaviour.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class Material;

class Skybox : public Behaviour
{
    NORVA_DECLARE_OBJECT(Skybox, Behaviour)
    NORVA_DECLARE_TRANSFER(Skybox)
public:
    Skybox(MemoryLabel label, ObjectCreationMode mode);
    ~Skybox() override;

    // It joins no update manager: cameras ask for it when they draw.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Null when none is set or it was destroyed.
    Material* GetMaterial() const;
    void SetMaterial(Material* material);

private:
    PPtr<Material> m_CustomSkybox;
};
