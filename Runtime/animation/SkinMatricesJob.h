#pragma once
// The job skinned rendering schedules to turn an Animator's skeleton pose
// into one skinning matrix per bone. It only reads the Animator's pose; the
// caller chains it behind the Animator's skinning fence.
#include <cstdint>

class Animator;
class Matrix4x4f;
class SharedMeshData;

// Made by the caller with NORVA_NEW under label TempJobAlloc; the job owns it and deletes it.
struct SkinMatricesJobData
{
    Animator* animator = nullptr;
    // One skeleton node per bone.
    const uint16_t* boneNodes = nullptr;
    // The node of the renderer's root bone.
    int32_t rootNode = 0;
    int32_t boneCount = 0;
    // The bind poses, one per bone; a reference the job releases. Null: none applied.
    SharedMeshData* sharedSkin = nullptr;
    uint8_t useGlobalMatrices = 0;
    Matrix4x4f* output = nullptr;
};

// Takes a SkinMatricesJobData*.
void ComputeSkinMatricesJob(void* jobData);

// Set while the animation module exists, null outside.
typedef void (*SkinMatricesJobFunction)(void* jobData);
extern SkinMatricesJobFunction g_ComputeSkinMatricesJob;
