#pragma once
// What shaders read of the camera that is rendering: the device's built-in
// camera values (position, matrices, clip planes, projection, screen and
// depth-buffer parameters, time) and the billboard facing.
class Camera;

// Once per render, after the device's matrices are set.
void SetupCameraShaderParameters(const Camera& camera);
// The billboard vectors and keyword from the camera's view and the current
// quality level's face-camera-position choice.
void SetupCameraBillboardParameters(const Camera& camera);
