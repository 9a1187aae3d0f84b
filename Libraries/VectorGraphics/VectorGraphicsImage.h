#pragma once
// "VectorGraphics.dll": the vector-graphics package, its run-time assets and
// components, as a managed image of its own.
#include <cstdint>

#include "Libraries/NorvaEngine/ComponentMenu.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"

namespace VectorGraphics
{
inline constexpr const char* kVectorGraphicsImageName = "VectorGraphics.dll";

using NorvaEngine::ComponentMenu;
// Registers every class of the image (run by the metadata seal).
void RegisterVectorGraphicsImage();
} // namespace VectorGraphics
