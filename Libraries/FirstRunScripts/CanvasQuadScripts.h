#pragma once
// The script of the canvas-quad scene (Content/canvas-quad): as the UI
// library does, it builds its panel's geometry when the canvases are about
// to render: a coloured quad the size of the panel's rectangle, handed to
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
    // Once: while the renderer has no material yet.
    void BuildIfNeeded();

    TRX_DECLARE_CLASS(CanvasQuadPainter, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};
} // namespace FirstRun
