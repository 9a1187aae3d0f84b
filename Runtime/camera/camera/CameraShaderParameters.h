#pragma once
// What shaders read of the camera that is rendering: the device's built-in
// camera values (position, matrices, clip planes, projection, screen and
// depth-buffer parameters, time) and the billboard facing.
class Camera;
class GfxDevice;
class Matrix4x4f;

// Once per render, after the device's matrices are set.
void SetupCameraShaderParameters(const Camera& camera);
// The six world clip planes of a projection x view, as the camera values
// give them; passes that put matrices back restore them with this.
void SetCameraClipPlaneParameters(GfxDevice& device, const Matrix4x4f& viewProjection);
// The billboard vectors and keyword from the camera's view and the current
// quality level's face-camera-position choice.
void SetupCameraBillboardParameters(const Camera& camera);
