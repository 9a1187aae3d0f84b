#pragma once
// "VectorGraphics.dll": the vector-graphics package, its run-time assets and
// components, as a managed image of its own.
namespace VectorGraphics
{
inline constexpr const char* kVectorGraphicsImageName = "VectorGraphics.dll";
// Registers every class of the image (run by the metadata seal).
void RegisterVectorGraphicsImage();
} // namespace VectorGraphics
