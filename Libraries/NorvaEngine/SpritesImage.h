#pragma once
// Classes of namespace NorvaEngine.Sprites, declared in themselves, belong to
// the engine's image.
#include "Platform/Trevix/ClassDeclaration.h"

namespace NorvaEngine::Sprites
{
TRX_MANAGED_IMAGE("NorvaEngine.dll", "NorvaEngine.Sprites");
}
