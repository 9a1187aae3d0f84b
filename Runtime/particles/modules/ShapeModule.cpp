#include "Runtime/particles/modules/ShapeModule.h"

#include <algorithm>

#include "Runtime/particles/modules/ParticleModuleChecks.h"

ShapeModule::ShapeModule()
    : type(kShapeConeBase), radius(1.0f), angle(25.0f), length(5.0f), boxX(1.0f), boxY(1.0f), boxZ(1.0f), arc(360.0f), placementMode(0),
      m_MeshMaterialIndex(0), m_MeshNormalOffset(0.0f), m_MeshScale(1.0f), m_UseMeshMaterialIndex(false), m_UseMeshColors(true),
      alignToDirection(false), randomDirectionAmount(0.0f), sphericalDirectionAmount(0.0f), random(MakeUniformRandX4(0))
{
    enabled = true;
}

void ShapeModule::CheckConsistency()
{
    type = std::clamp(type, 0, int32_t(kShapeBoxEdges));
    radius = radius > 0.01f ? radius : 0.01f;
    angle = ClampModuleValue(angle, 0.0f, 90.0f);
    length = AtLeastZero(length);
    boxX = AtLeastZero(boxX);
    boxY = AtLeastZero(boxY);
    boxZ = AtLeastZero(boxZ);
    arc = ClampModuleValue(arc, 0.0f, 360.0f);
    placementMode = std::clamp(placementMode, 0, 2);
    randomDirectionAmount = ClampModuleValue(randomDirectionAmount, 0.0f, 1.0f);
    sphericalDirectionAmount = ClampModuleValue(sphericalDirectionAmount, 0.0f, 1.0f);
}
