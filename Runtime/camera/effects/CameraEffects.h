#pragma once
// What a camera draws over its scene: halos and lens flares after the
// render loop, the GUI layer last.
class Camera;
struct CameraCullingData;

// Halos, then flares when the camera's game object has an enabled flare
// layer. The caller skips both for replacement-shader renders.
void RenderHalosAndFlares(Camera& camera, const CameraCullingData& culling);
// The GUI layer of the camera's game object, when it has an enabled one.
void RenderCameraGUILayer(Camera& camera);
