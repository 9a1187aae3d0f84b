#pragma once
// A camera's depth-normals texture: its visible objects drawn with the
// graphics settings' depth-normals shader, chosen per object by the
// "RenderType" tag, into a colour texture holding the view-space normal
// (two channels) and the linear depth (two channels) of every pixel.
class Camera;
class GlobalShaderState;
class RenderNodeQueue;
class RenderTexture;
class Shader;
class TemporaryRenderTexturePool;
struct RenderLoopCameraState;

// The depth-normals shader of the graphics settings: null when the settings
// are missing, their mode for it is 0 or the reference resolves to no shader.
Shader* GetDepthNormalsShader();

// Takes a temporary of the camera's pixel size named "Camera
// DepthNormalsTexture" (a 16-bit depth buffer when the player settings ask
// for one), clears it to the far plane facing the camera (0.5, 0.5, 1, 1),
// draws the queue into it and publishes it as "_CameraDepthNormalsTexture"
// and "_LastCameraDepthNormalsTexture". Null when no texture can be had.
RenderTexture* RenderDepthNormalsTexture(const Camera& camera, const RenderLoopCameraState& state, const RenderNodeQueue& queue, Shader& shader,
                                         TemporaryRenderTexturePool& pool, GlobalShaderState& global);
