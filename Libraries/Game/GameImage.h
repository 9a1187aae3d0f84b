#pragma once
// "Game.dll": the game's own scripts and their model, named once for every
// class of the image.
#include "Platform/Trevix/ClassDeclaration.h"

namespace Game
{
TRX_MANAGED_IMAGE("Game.dll", "Game");
} // namespace Game
