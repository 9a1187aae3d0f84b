#pragma once
// "VectorGraphics.dll": the vector-graphics package, its run-time assets and
// components, as a managed image of its own.
#include <cstdint>

#include "Libraries/NorvaEngine/SupportClasses.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"

namespace VectorGraphics
{
inline constexpr const char* kVectorGraphicsImageName = "VectorGraphics.dll";

// The add-component menu entry of a component, as an attribute factory.
template<const char* Path, int32_t Order>
trx::Object* ComponentMenu()
{
    auto* attribute = trx::New<NorvaEngine::ComponentMenuAttribute>();
    attribute->ConstructOrdered(trx::String::FromUtf8(Path), Order);
    return attribute;
}
// Registers every class of the image (run by the metadata seal).
void RegisterVectorGraphicsImage();
} // namespace VectorGraphics
