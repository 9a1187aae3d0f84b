#pragma once
// "FirstRunScripts.dll", named once for every class of the image: the
// first-run game's scripts, linked into the player as a game's own image is.
#include "Platform/Trevix/ClassDeclaration.h"

namespace FirstRun
{
TRX_MANAGED_IMAGE("FirstRunScripts.dll", "FirstRun");
} // namespace FirstRun
