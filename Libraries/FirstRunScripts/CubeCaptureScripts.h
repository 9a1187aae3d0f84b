#pragma once
// The script of the cube-capture scene (Content/cube-capture): it renders
// the scene's probe camera into a cube render texture of its own and puts
// that on its mirror's reflective material.
#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace FirstRun
{
class CubeCapture : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(CubeCapture, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};
} // namespace FirstRun
