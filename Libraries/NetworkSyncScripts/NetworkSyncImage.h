#pragma once
// The image of the networked-session test behaviours.
#include "Platform/Trevix/ClassDeclaration.h"

namespace NetworkSync
{
TRX_MANAGED_IMAGE("NetworkSyncScripts.dll", "NetworkSync");
} // namespace NetworkSync
