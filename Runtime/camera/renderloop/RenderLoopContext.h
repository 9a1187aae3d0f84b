#pragma once
// The per-render record every loop of one camera render draws from, and the
// camera-owned holder that keeps it between the render's steps.
#include <cstdint>

#include "Runtime/camera/renderloop/RenderQueueEntry.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/ThreadSharedObject.h"

class RenderEventCommandBuffers;
class RenderNodeQueue;
class RenderTexture;
struct SharedRendererScene;
class Shader;
class RenderLoopContext;
class SharedMaterialData;
struct CameraImageFilterStep;

// What the loops take of the camera at the start of its render.
struct RenderLoopCameraState
{
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    Matrix4x4f projection = Matrix4x4f::identity;
    Vector3f position = Vector3f(0, 0, 0);
    // x, y, width, height in pixels.
    int32_t viewport[4] = {0, 0, 0, 0};
    bool orthographic = false;
    // 0 by projection, 1 radial distance, 2 along the view axis.
    int32_t transparencySortMode = 0;
    // Replacement rendering: the shader and the tag its sub-shaders are
    // chosen by (-1: the first sub-shader).
    Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;
    // 1 skybox, 2 solid colour, 3 depth only, 4 nothing.
    int32_t clearFlags = 2;
    ColorRGBAf backgroundColor;
    bool hasSkyboxMaterial = false;
    // What the skybox is drawn with (clear kind 1): the material, the
    // camera's planes and its skybox projection before the depth rows are
    // replaced (the identity for orthographic cameras).
    InstanceID skyboxMaterial = kInstanceIDNone;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Matrix4x4f skyboxProjection = Matrix4x4f::identity;
    // 0 by the device's preference, 1 front to back, 2 none.
    int32_t opaqueSortMode = 0;
    // 0 vertex lit, 1 forward, 2 legacy deferred, 3 deferred.
    int32_t renderingPath = 1;
};

// Owned by the camera: the context of the render in progress and the
// textures its steps produce, looked up by built-in index (command buffers).
struct CameraRenderLoop
{
    static constexpr int kBuiltinTextureCount = 16;

    RenderLoopContext* context = nullptr;
    // The camera's image filters of this render (null: none); those marked
    // to run after the opaque objects run between the opaque and the
    // transparent objects.
    const CameraImageFilterStep* imageFilters = nullptr;
    // Temporaries of the pool, returned by EndFrame.
    RenderTexture* builtinTextures[kBuiltinTextureCount] = {};

    void SetBuiltinTexture(int index, RenderTexture* texture);
    // Index 1 is the render texture active on the device now.
    RenderTexture* GetBuiltinTexture(int index) const;
    // After the render: returns the built-in textures to the pool and drops
    // the holder's reference to the context.
    void EndFrame();
};

class RenderLoopContext : public ThreadSharedObject
{
public:
    // Installs a new context in the holder (ending the one still there)
    // holding its own reference to the scene. Null when memory runs out.
    static RenderLoopContext* Create(const RenderLoopCameraState& camera, SharedRendererScene* scene, CameraRenderLoop& holder);

    RenderLoopCameraState camera;
    // Sort distances are measured along the view axis instead of radially.
    bool orthographicDistance = false;
    SharedRendererScene* scene = nullptr;
    RenderNodeQueue* nodeQueue = nullptr;
    RenderNodeQueue* commandBufferNodeQueue = nullptr;
    dynamic_array<RenderQueueEntry> opaque{kMemTempJobAlloc};
    dynamic_array<RenderQueueEntry> transparent{kMemTempJobAlloc};
    CameraRenderLoop* owner = nullptr;
    // The camera's command buffers per event; null for renders without a camera.
    RenderEventCommandBuffers* commandBuffers = nullptr;

protected:
    ~RenderLoopContext() override;
};

// The camera-space depth of a world point (z of worldToCamera * point):
// what the sorts and the depth passes order nodes by.
inline float ViewDepth(const Matrix4x4f& worldToCamera, const Vector3f& point)
{
    const float* m = worldToCamera.m_Data;
    return point.x * m[2] + point.y * m[6] + point.z * m[10] + m[14];
}

// Splits every material slot of the context's visible nodes into its opaque
// or transparent list (nodes that only cast shadows give none), with the
// keys the sorts read.
void BuildRenderQueueEntries(RenderLoopContext& context);

// The sub-shader of the replacement shader that draws an object with the
// given shader: the one whose value for the tag equals the object's (the
// material's override first); -1 when none does (the object is not drawn).
// Without replacement, the object shader's active sub-shader.
int32_t GetReplacementSubShaderIndex(const Shader* objectShader, const Shader* replacement, int32_t tag, const SharedMaterialData* material);
int32_t FindReplacementSubShader(const Shader* objectShader, const Shader* replacement, int32_t tag, int32_t tagValue);
