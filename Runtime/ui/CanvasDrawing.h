#pragma once
// Putting built canvases on the screen: overlay canvases are drawn by the
// canvas system after a display's cameras; camera-space and world-space
// canvases are drawn by the cameras that see them, after their transparent
// objects. Also the built-in UI materials.
#include <cstdint>

class Camera;
class Material;
class Matrix4x4f;

namespace UI
{
class Canvas;

Material* GetDefaultCanvasMaterial();
Material* GetETC1SupportedCanvasMaterial();
// Forgets the built-in materials (shutdown).
void ReleaseDefaultCanvasMaterials();

// One overlay canvas and its nested canvases under the given projection
// (view and world identity).
void DrawCanvasWithProjection(Canvas& canvas, const Matrix4x4f& projection);
// The overlay canvases of one display.
void DrawOverlayCanvases(int32_t displayIndex);
// The world-space canvases and the camera-space canvases of this camera,
// drawn with the camera's matrices; forced draws ignore whether the camera
// is enabled.
void DrawCanvasesForCamera(Camera& camera, bool forced);

// The global shader float UI shaders read their depth test from.
void SetGUIZTestMode(float value);
} // namespace UI
