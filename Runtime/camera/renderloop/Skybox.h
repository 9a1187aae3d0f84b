#pragma once
// The skybox a camera that clears with one draws after its opaque objects:
// a six-sided cube drawn one face per pass, or a direction sphere for
// single-pass skybox shaders, pushed to the far end of the depth range.
#include <cstdint>
#include <vector>

#include "Runtime/core/math/Vector3.h"

class Camera;
class Material;
class Matrix4x4f;
class GlobalShaderState;
struct RenderLoopCameraState;

// The material of an enabled Skybox component on the camera's game object
// when it names one, else the scene's render settings' skybox material;
// null when neither has one.
Material* GetSkyboxMaterial(const Camera& camera);

// Draws the skybox of the render's camera with the material, keeping the
// device's matrices as they were. A six-sided skybox draws only onlyPass
// when that is 0 to 5 (one face of a cube map looks at one side).
void DrawSkybox(Material& material, const RenderLoopCameraState& camera, GlobalShaderState& state, int32_t onlyPass = -1);
void DrawSkyboxCubeFace(Material& material, int32_t face, GlobalShaderState& state);
// Fills the active target with the camera's skybox: the device takes the
// camera's skybox projection and view (and their clip planes), depth and
// stencil are cleared first when asked, then the skybox is drawn. Nothing
// without a camera or a skybox material for it.
void ClearWithSkybox(bool clearDepth, const Camera* camera);
void DrawSkyboxSphere(Material& material, GlobalShaderState& state);

// The camera's projection as the skybox draws with it: from start (the
// camera's skybox projection, or the identity for orthographic cameras) with
// the depth rows replaced so every distance lands at the far end.
Matrix4x4f MakeSkyboxProjection(const Matrix4x4f& start, float skyboxNear);

// The refined direction sphere, three unit directions a triangle.
// Kept for the process (static storage, outside the engine's memory labels).
const std::vector<Vector3f>& GetSkyboxSphereTriangles();
