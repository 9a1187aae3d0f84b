#pragma once
// Putting built canvases on the screen: overlay canvases are drawn by the
// canvas system after a display's cameras; camera-space and world-space
// canvases are handed to the cameras that see them as batch renderers, which
// each camera sorts among its other objects. Also the built-in UI materials.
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
// Camera-space and world-space canvases reach cameras as one batch renderer
// per batch, sorted and drawn with the cameras' other objects. The counter
// orders the batches of one hand-off (16 bits, from 0).
enum CameraListSelector
{
    kOnScreenCameras = 1,
    kRenderTextureCameras = 2,
};
// Every camera of the list gets the world-space canvases and the
// camera-space canvases that name it; only cameras that are active and
// enabled.
void AddCanvasesToCameras(CameraListSelector selector);
// A camera about to render on request, enabled or not.
void AddCanvasesToCamera(Camera& camera);
void AddCanvasToCamera(Canvas& canvas, Camera& camera, uint16_t& counter, bool forced);

// The global shader float UI shaders read their depth test from.
void SetGUIZTestMode(float value);
} // namespace UI
