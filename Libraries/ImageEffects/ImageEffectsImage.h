#pragma once
// "ImageEffects.dll": the camera image effects, named once for every class of
// the image.
#include "Platform/Trevix/ClassDeclaration.h"

namespace ImageEffects
{
TRX_MANAGED_IMAGE("ImageEffects.dll", "ImageEffects");
} // namespace ImageEffects
