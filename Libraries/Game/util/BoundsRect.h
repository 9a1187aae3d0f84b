#pragma once
// The game files items under the vector-graphics package's rectangle.
#include "Libraries/VectorGraphics/BoundsRect.h"

namespace Game
{
using BoundsRect = VectorGraphics::BoundsRect;
} // namespace Game
