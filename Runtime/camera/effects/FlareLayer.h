#pragma once
// The camera component that shows lens flares: while it is enabled its game
// object's camera has a brightness per flare in the flare manager.
#include "Runtime/core/object/Behaviour.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class FlareLayer : public Behaviour
{
    NORVA_DECLARE_OBJECT(FlareLayer, Behaviour)
    NORVA_DECLARE_TRANSFER(FlareLayer)
public:
    FlareLayer(MemoryLabel label, ObjectCreationMode mode);
    ~FlareLayer() override;

    void AddToManager() override;
    void RemoveFromManager() override;
};
