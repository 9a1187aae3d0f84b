/*
 * Ties a camera's entry in the flare manager to this component: being added opens the camera's
 * brightness list, being removed erases it.
 */
#include "Runtime/camera/effects/FlareLayer.h"

#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/effects/FlareManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(FlareLayer)
NORVA_IMPLEMENT_OBJECT_FACTORY(FlareLayer)

FlareLayer::FlareLayer(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

FlareLayer::~FlareLayer() = default;

void FlareLayer::AddToManager()
{
    GameObject* go = GetGameObjectPtr();
    if (Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr)
        GetFlareManager().AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    GameObject* go = GetGameObjectPtr();
    Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr;
    // GetFlareManager makes the manager on first use, so this test keeps a removal from creating
    // one just to erase nothing.
    if (camera != nullptr && GetFlareManagerIfExists() != nullptr)
        GetFlareManager().RemoveCamera(*camera);
}

template<class TransferFunction>
void FlareLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

NORVA_IMPLEMENT_TRANSFER(FlareLayer)
