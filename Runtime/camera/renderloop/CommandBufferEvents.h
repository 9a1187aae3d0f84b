#pragma once
// The command buffers a camera attached to its render events, run at those
// points of its render: every buffer of the event is prepared against a
// node queue, then executed in order on the device with the global shader
// state. Their temporaries and materials go back when the camera's frame
// ends (Camera::ClearPerFrameData).
class RenderEventCommandBuffers;
class RenderLoopContext;
class RenderNodeQueue;

// Command-buffer events of a camera render (indices into its event lists).
enum CameraEvent
{
    kCameraEventBeforeDepthTexture = 0,
    kCameraEventAfterDepthTexture = 1,
    kCameraEventBeforeDepthNormalsTexture = 2,
    kCameraEventAfterDepthNormalsTexture = 3,
    kCameraEventBeforeForwardOpaque = 10,
    kCameraEventAfterForwardOpaque = 11,
    kCameraEventBeforeImageEffectsOpaque = 12,
    kCameraEventAfterImageEffectsOpaque = 13,
    kCameraEventBeforeSkybox = 14,
    kCameraEventAfterSkybox = 15,
    kCameraEventBeforeForwardAlpha = 16,
    kCameraEventAfterForwardAlpha = 17,
    kCameraEventBeforeImageEffects = 18,
    kCameraEventAfterImageEffects = 19,
    kCameraEventAfterEverything = 20,
    kCameraEventCount = 23
};

// Nothing happens without buffers or a device.
void ExecuteCommandBufferEvent(RenderEventCommandBuffers* buffers, int event, RenderNodeQueue& queue);
// With a fresh, empty node queue.
void ExecuteCommandBufferEvent(RenderEventCommandBuffers* buffers, int event);
// With the context's command-buffer node queue (an empty one when the
// context has no scene).
void ExecuteCommandBufferEvent(RenderLoopContext& context, int event);

// The command buffers' access to objects, the current camera and its
// targets, and blits; installed at start-up.
void InstallCameraCommandBufferServices();
