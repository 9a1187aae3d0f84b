/*
 * Fills one skinning matrix per bone from an Animator's skeleton pose, in the form of a job
 * function. Without a pose it logs an error and writes identity matrices; otherwise each bone
 * starts from its node's global matrix. The job uses up its data: it releases sharedSkin and
 * deletes the block, which therefore has to come from kMemTempJobAlloc and must not be used
 * afterwards.
 */
#include "Runtime/animation/SkinMatricesJob.h"

#include "Runtime/animation/Animator.h"
#include "Runtime/animation/vantim/Skeleton.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/meshes/Mesh.h"

SkinMatricesJobFunction g_ComputeSkinMatricesJob = nullptr;

namespace
{
Matrix4x4f AffineToMatrix(const vantim::AffineMatrix& m)
{
    Matrix4x4f result;
    for (int column = 0; column < 4; ++column)
    {
        result.Get(0, column) = m.m_Col[column].x;
        result.Get(1, column) = m.m_Col[column].y;
        result.Get(2, column) = m.m_Col[column].z;
        result.Get(3, column) = 0.0f;
    }
    result.Get(3, 3) = 1.0f;
    return result;
}

// The inverse of the root node's rigid transform: its conjugate rotation and
// the translation taken back through it.
Matrix4x4f InverseRootMatrix(const vantim::float4& q, const vantim::float4& t)
{
    // Negating x, y and z conjugates the quaternion, which inverts the rotation only when q has
    // unit length.
    const float x = -q.x, y = -q.y, z = -q.z, w = q.w;
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 1.0f - 2.0f * (y * y + z * z);
    m.Get(0, 1) = 2.0f * (x * y - z * w);
    m.Get(0, 2) = 2.0f * (x * z + y * w);
    m.Get(1, 0) = 2.0f * (x * y + z * w);
    m.Get(1, 1) = 1.0f - 2.0f * (x * x + z * z);
    m.Get(1, 2) = 2.0f * (y * z - x * w);
    m.Get(2, 0) = 2.0f * (x * z - y * w);
    m.Get(2, 1) = 2.0f * (y * z + x * w);
    m.Get(2, 2) = 1.0f - 2.0f * (x * x + y * y);
    // The inverse translation is the old one rotated back and negated: with no rotation, t = (1,
    // 2, 3) gives a last column of (-1, -2, -3).
    for (int row = 0; row < 3; ++row)
        m.Get(row, 3) = -(m.Get(row, 0) * t.x + m.Get(row, 1) * t.y + m.Get(row, 2) * t.z);
    return m;
}

// Translations sit in column 3, so the product applies b first and then a.
Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f result;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            result.Get(row, column) =
                a.Get(row, 0) * b.Get(0, column) + a.Get(row, 1) * b.Get(1, column) + a.Get(row, 2) * b.Get(2, column) + a.Get(row, 3) * b.Get(3, column);
    return result;
}

void ForceAffineLastRow(Matrix4x4f& m)
{
    m.Get(3, 0) = 0.0f;
    m.Get(3, 1) = 0.0f;
    m.Get(3, 2) = 0.0f;
    m.Get(3, 3) = 1.0f;
}
} // namespace

void ComputeSkinMatricesJob(void* jobData)
{
    SkinMatricesJobData* data = static_cast<SkinMatricesJobData*>(jobData);
    if (data == nullptr)
        return;
    AnimatorSkeletonPose pose;
    const bool havePose = data->animator != nullptr && data->animator->ComputeSkeletonPose(data->rootNode, pose) && pose.matrices != nullptr;
    // A null output or a negative count becomes 0, which skips the loops but still reaches the
    // clean-up at the end.
    const int32_t boneCount = data->output != nullptr && data->boneCount > 0 ? data->boneCount : 0;
    if (!havePose)
    {
        LogString("no animated pose. thread failure.", 0, __FILE__, __LINE__, kLogModeError, kInstanceIDNone, 0);
        for (int32_t i = 0; i < boneCount; ++i)
            data->output[i].SetIdentity();
    }
    else
    {
        const vantim::SkeletonMatrixPose& global = *pose.matrices;
        const dynamic_array<Matrix4x4f>* bindPoses = data->sharedSkin != nullptr ? &data->sharedSkin->m_BindPose : nullptr;
        Matrix4x4f rootInverse;
        rootInverse.SetIdentity();
        // A root node that is negative or past the pose leaves the identity, so results stay in
        // the pose's global space. Only rotation and translation are inverted; scale in the root's
        // matrix is not undone.
        if (!data->useGlobalMatrices && data->rootNode >= 0 && uint32_t(data->rootNode) < global.m_X.count)
            rootInverse = InverseRootMatrix(pose.rootRotation, global.m_X[data->rootNode].m_Col[3]);
        for (int32_t i = 0; i < boneCount; ++i)
        {
            // Without a node table, every bone follows node 0.
            const uint16_t node = data->boneNodes != nullptr ? data->boneNodes[i] : 0;
            // A node past the skeleton (a stale mapping) skins by the identity.
            Matrix4x4f bone;
            bone.SetIdentity();
            if (node < global.m_X.count)
                bone = AffineToMatrix(global.m_X[node]);
            if (data->useGlobalMatrices)
                data->output[i] = bone;
            else
            {
                Matrix4x4f skin = Multiply(rootInverse, bone);
                // Read the product from right to left: bind pose, then bone, then root inverse. A
                // bone beyond the end of the bind poses goes without that factor.
                if (bindPoses != nullptr && size_t(i) < bindPoses->size())
                    skin = Multiply(skin, (*bindPoses)[size_t(i)]);
                data->output[i] = skin;
            }
            ForceAffineLastRow(data->output[i]);
        }
    }
    // The loop reads its matrices through pose, so the release has to wait until here.
    if (havePose)
        data->animator->ReleaseSkeletonPose(pose);
    // bindPoses points into sharedSkin, so this reference must outlast the loop. It is also
    // dropped when there was no pose.
    if (data->sharedSkin != nullptr)
        data->sharedSkin->Release(kMemVertexData);
    NORVA_DELETE(data, kMemTempJobAlloc);
}
