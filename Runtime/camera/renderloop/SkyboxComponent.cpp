/*
 * Holds one material reference that is resolved at each read instead of being kept as a raw
 * pointer, and stores it after the base class's fields, an order that is part of the serialised
 * layout.
 */
#include "Runtime/camera/renderloop/SkyboxComponent.h"

#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/shaders/Material.h"

NORVA_IMPLEMENT_OBJECT(Skybox)
NORVA_IMPLEMENT_OBJECT_FACTORY(Skybox)

Skybox::Skybox(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

Skybox::~Skybox() = default;

Material* Skybox::GetMaterial() const
{
    return m_CustomSkybox;
}

void Skybox::SetMaterial(Material* material)
{
    m_CustomSkybox = material;
}

template<class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox");
}

NORVA_IMPLEMENT_TRANSFER(Skybox)
