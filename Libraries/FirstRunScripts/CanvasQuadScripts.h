#pragma once
// The script of the canvas-quad scene (Content/canvas-quad): it builds a
// coloured quad the size of its panel's rectangle in code and hands it to
// the panel's canvas renderer with the default UI material, so the overlay
// canvas draws the panel.
#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace FirstRun
{
class CanvasQuadPainter : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(CanvasQuadPainter, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};
} // namespace FirstRun
