#pragma once
// The motion-vector loop: when a camera asks for motion vectors, a motion
// texture (render texture 15 of the camera, "_CameraMotionVectorsTexture")
// gets the motion of the camera alone over the whole screen, then that of
// every opaque object that moved or whose shader writes its own motion.
#include <cstdint>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/utility/DynamicArray.h"

class Shader;
class SharedMaterialData;
struct CameraRenderLoop;
struct RenderNode;
struct RenderQueueEntry;
namespace Lumicode
{
class Pass;
}

// Renderer flags: bit 9 the node carries last frame's position data, bits
// 10-11 its motion-vector mode (0 none, 2 force no motion, 1 and 3 normal).
enum : uint32_t
{
    kRendererLastPositionDataBit = 1u << 9,
    kMotionVectorModeNone = 0,
    kMotionVectorModeForceNoMotion = 2,
};
uint32_t GetMotionVectorMode(const RenderNode& node);

// The pass an object's motion is drawn with: its own shader's
// "MOTIONVECTORS" pass, else the built-in motion material's.
struct MotionVectorPass
{
    const SharedMaterialData* material = nullptr;
    Shader* shader = nullptr;
    Lumicode::Pass* pass = nullptr;
    int32_t passIndex = -1;
};

struct MotionVectorDrawItem
{
    MotionVectorPass pass;
    uint32_t entryIndex = 0;
    Matrix4x4f previousViewProjection;
    Matrix4x4f previousLocalToWorld;
    Matrix4x4f nonJitteredViewProjection;
};

// The first "MOTIONVECTORS" pass of the shader's active sub-shader, with its
// index; false without one.
bool FindMotionVectorPass(const Shader* shader, Lumicode::Pass*& pass, int32_t& passIndex);

// All 16 elements within 1e-5 of each other.
bool MatricesNearlyEqual(const Matrix4x4f& a, const Matrix4x4f& b);

// One item per opaque entry whose node moves, is forced to no motion, has
// last-position data or a shader of its own motion; static nodes of other
// shaders give none.
void BuildMotionVectorItems(const RenderQueueEntry* entries, uint32_t count, const RenderNode* nodes, const MotionVectorPass& motion,
                            const Matrix4x4f& previousViewProjection, const Matrix4x4f& nonJitteredViewProjection,
                            dynamic_array<MotionVectorDrawItem>& out);

// Whether a motion shader can run the loop: it is usable and its active
// sub-shader has the three passes (objects, camera over the target's depth,
// camera over its own depth) and a "MOTIONVECTORS" pass.
bool MotionVectorShaderUsable(const Shader* shader);

// The loop of the dispatcher, after the skybox; does nothing unless the
// camera's depth texture mode asks for depth and motion vectors and the
// graphics settings' motion shader and format 13 render textures exist.
// Answers whether it drew the texture.
bool RenderMotionVectors(CameraRenderLoop& holder);

// What the last runs of the loop drew, for tests: the renders that made the
// texture, the object items of the last one and whether it had a depth
// buffer of its own.
struct MotionVectorStats
{
    uint32_t textures = 0;
    uint32_t objectItems = 0;
    bool ownDepth = false;
};
// Answers the sink it replaces; null for none.
MotionVectorStats* SetMotionVectorStatsSink(MotionVectorStats* sink);
// Destroys the loop's material; the next render makes it again.
void DestroyMotionVectorMaterial();
