#pragma once
// The manager through which a game registers itself with a master server.
// This build keeps its place in the project data; registration and host
// queries are not part of it (it has no stored fields of its own).
#include "Runtime/core/object/GameManager.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class MasterServerInterface : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(MasterServerInterface, GlobalGameManager)
    NORVA_DECLARE_TRANSFER(MasterServerInterface)
public:
    MasterServerInterface(MemoryLabel label, ObjectCreationMode mode);
    ~MasterServerInterface() override;
};
