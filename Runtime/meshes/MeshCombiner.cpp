/*
 * Merges the geometry of several meshes into one target. CombineMeshes filters the instances and
 * checks the vertex total before it touches the target, then runs CombineMeshVertices and
 * CombineMeshIndices over the same filtered list. Both walk that list in order and add up a
 * running vertex offset, and this is what makes the re-indexed triangles point at the right
 * vertices. The vertex half must run first, because it clears the target and SetIndices rejects
 * indices beyond the current vertex count. Bounds and supported formats are worked out last, from
 * the finished data.
 */
#include "Runtime/meshes/MeshCombiner.h"

#include <algorithm>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Matrix3x3.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/meshes/Mesh.h"

namespace
{
// The pointer already starts at the instance's first vertex, so vertex counts from zero within
// that instance. There is no range check: callers stay below the instance's vertex count, and size
// must match the channel's format.
void WriteAt(const StridedChannelPointer& p, uint32_t vertex, const void* value, size_t size)
{
    std::memcpy(static_cast<uint8_t*>(p.pointer) + p.stride * vertex, value, size);
}

// Vectors no longer than 1e-5 become zero, so a degenerate transform does not cause a division by
// almost nothing.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0, 0, 0);
}

// Determinant of the upper left 3x3 part, expanded along the first row; translation plays no part.
// Its sign tells whether the transform mirrors: scale (-1, 1, 1) gives -1, while (-1, -1, 1) gives
// 1 and does not mirror.
float Determinant3x3(const Matrix4x4f& m)
{
    return m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
           m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) +
           m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
}

// Used both when bind poses are counted and when they are copied. The two passes must agree on
// which meshes take part, or the copy would run past the arrays sized from the count.
bool HasBoneData(const Mesh& mesh)
{
    return !mesh.GetSkin().empty() && !mesh.GetBindPose().empty();
}
} // namespace

void CombineMeshes(const CombineInstance* instances, size_t count, Mesh& target, bool mergeSubMeshes, bool useMatrices)
{
    if (!target.CanAccess())
    {
        ErrorStringObject(Format("Cannot combine into mesh that does not allow access: %s", target.GetName()), target.GetInstanceID());
        return;
    }
    dynamic_array<CombineInstance> usable(kMemTempAlloc);
    // Summed in 64 bits so that a long list of instances cannot wrap around and slip under the
    // limit tested below.
    uint64_t totalVertices = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& instance = instances[i];
        Mesh* mesh = instance.mesh;
        if (mesh == nullptr)
        {
            WarningString(Format("Combine mesh instance %zu is null.", i));
            continue;
        }
        // The target is cleared before the inputs are read, so a target among them would lose its
        // own vertices first.
        if (mesh == &target)
        {
            ErrorStringObject(Format("Cannot combine into a mesh that is also in the CombineInstances input: %s", target.GetName()),
                              target.GetInstanceID());
            return;
        }
        const bool validSubMesh = instance.subMeshIndex >= 0 && uint32_t(instance.subMeshIndex) < mesh->GetSubMeshCount();
        if (!validSubMesh)
            WarningStringObject(Format("Submesh index %d is invalid for mesh %s.", instance.subMeshIndex, mesh->GetName()), mesh->GetInstanceID());
        if (!mesh->CanAccess())
        {
            WarningStringObject(Format("Cannot combine mesh that does not allow access: %s", mesh->GetName()), mesh->GetInstanceID());
            continue;
        }
        if (mesh->GetVertexCount() == 0)
            continue;
        if (mesh->GetVertexData().GetDataPtr() == nullptr || !validSubMesh)
        {
            // A bad sub-mesh index was already warned about above, so only missing vertex data is
            // reported here.
            if (validSubMesh)
                WarningStringObject(Format("Cannot combine mesh: %s", mesh->GetName()), mesh->GetInstanceID());
            continue;
        }
        // Skipped instances leave no gap. Without merging, if instance 1 of 0, 1, 2 is skipped,
        // instance 2 becomes sub-mesh 1 of the target.
        usable.push_back(instance);
        totalVertices += mesh->GetVertexCount();
    }
    // 16-bit indices cannot reach vertices past the mesh limit.
    if (totalVertices > kMeshMaxVertexCount)
    {
        // A mesh made in code often has no name: say so rather than print an empty one.
        const char* name = target.GetName();
        ErrorStringObject(Format("Cannot combine meshes into %s%s%s: the result would have %llu vertices, more than a mesh may hold (65535).",
                                 name != nullptr && name[0] != '\0' ? "\"" : "", name != nullptr && name[0] != '\0' ? name : "a mesh without a name",
                                 name != nullptr && name[0] != '\0' ? "\"" : "", static_cast<unsigned long long>(totalVertices)),
                          target.GetInstanceID());
        return;
    }
    CombineMeshVertices(usable, target, useMatrices);
    CombineMeshIndices(usable, target, mergeSubMeshes);
    target.RecalculateBounds();
    target.ConvertToSupportedFormats();
}

void CombineMeshVertices(const dynamic_array<CombineInstance>& usable, Mesh& target, bool useMatrices)
{
    // First pass: the target gets the union of all channels, and each texture coordinate set gets
    // the widest dimension found, at least 2.
    uint32_t total = 0;
    uint32_t channels = 0;
    ChannelFormat formats[kShaderChannelCount];
    std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kShaderChannelCount, formats);
    uint8_t uvDimensions[4] = {2, 2, 2, 2};
    size_t bindPoseCount = 0;
    for (const CombineInstance& instance : usable)
    {
        const Mesh& mesh = *instance.mesh;
        total += mesh.GetVertexCount();
        channels |= mesh.GetChannelMask();
        for (int k = 0; k < 4; ++k)
            uvDimensions[k] = std::max(uvDimensions[k], mesh.GetVertexData().GetChannel(kVertexChannelTexCoord0 + k).dimension);
        if (HasBoneData(mesh))
            bindPoseCount += mesh.GetBindPose().size();
    }
    for (int k = 0; k < 4; ++k)
    {
        // A mesh lacking a set is given its nearest lower one further down, so no set may be
        // narrower than those before it. Dimensions 3, 2, 2, 4 become 3, 3, 3, 4.
        if (k > 0)
            uvDimensions[k] = std::max(uvDimensions[k], uvDimensions[k - 1]);
        formats[kVertexChannelTexCoord0 + k].dimension = uvDimensions[k];
    }

    target.Clear(true);
    // Passing the channels as forced too lays each one out in the formats given here, whatever the
    // target held before. The fixed-size writes below depend on that.
    target.ResizeVertices(total, channels, channels, formats, target.ChooseStreamLayout());
    // Colors are written below as plain ColorRGBA32 values, so the switch to device order waits
    // until after the last write.
    target.ColorsToStoredOrder();
    // ResizeVertices returns nothing; a count that differs from the request is the sign that it
    // failed.
    if (target.GetVertexCount() != total)
        return;
    SharedMeshData& data = target.GetWritableSharedData();
    // The bone data comes whole or not at all: without room for it the
    // combined mesh has no skin.
    if (bindPoseCount != 0 && (!data.m_Skin.resize_initialized(total) || !data.m_BindPose.resize_initialized(bindPoseCount) ||
                               !target.GetBoneNameHashes().resize_initialized(bindPoseCount)))
    {
        data.m_Skin.clear_and_free();
        data.m_BindPose.clear_and_free();
        target.GetBoneNameHashes().clear_and_free();
        // Zero also turns off the bone copy in the loop below.
        bindPoseCount = 0;
    }
    const VertexData& vertices = target.GetVertexData();

    uint32_t vertexOffset = 0;
    size_t bindPoseOffset = 0;
    dynamic_array<float> scratch(kMemTempAlloc);
    for (const CombineInstance& instance : usable)
    {
        const Mesh& mesh = *instance.mesh;
        const VertexData& source = mesh.GetVertexData();
        const uint32_t n = mesh.GetVertexCount();
        const Matrix4x4f& m = instance.transform;
        // As used here, 0 takes the matrix as it is, 1 divides out one common scale, and 2 needs
        // the inverse transpose and a new normalization per vector.
        const int scaleKind = useMatrices ? ClassifyMatrixScale(m, 1e-5f) : 0;
        Matrix3x3f rotation(m);
        Matrix3x3f normalMatrix(m);
        if (scaleKind == 2)
            normalMatrix.InvertTranspose();
        else if (scaleKind == 1)
        {
            // The length of the first column stands for the scale of all three axes. With a
            // uniform scale of 3 each element is divided by 3, so normals and tangents keep their
            // length without a square root per vertex.
            const float scale = Magnitude(Vector3f(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0)));
            for (float& e : normalMatrix.m_Data)
                e /= scale;
            rotation = normalMatrix;
        }

        // Four floats per vertex are enough for tangents, the widest use of this size; positions
        // and normals pack three, so vertex 2 starts at element 6. If the allocation fails, the
        // channel is skipped for this instance.
        if ((channels & kShaderChannelMaskPosition) != 0 && scratch.resize_initialized(size_t(n) * 4))
        {
            mesh.ExtractChannel(kVertexChannelPosition, 3, scratch.data());
            const StridedChannelPointer p = vertices.GetChannelPointer(kVertexChannelPosition, vertexOffset);
            for (uint32_t v = 0; v < n; ++v)
            {
                Vector3f position(scratch[v * 3], scratch[v * 3 + 1], scratch[v * 3 + 2]);
                if (useMatrices)
                    position = m.MultiplyPoint3(position);
                WriteAt(p, v, &position, sizeof(position));
            }
        }
        if ((channels & kShaderChannelMaskNormal) != 0 && scratch.resize_initialized(size_t(n) * 4))
        {
            const bool has = source.HasChannel(kVertexChannelNormal);
            mesh.ExtractChannel(kVertexChannelNormal, 3, scratch.data());
            const StridedChannelPointer p = vertices.GetChannelPointer(kVertexChannelNormal, vertexOffset);
            for (uint32_t v = 0; v < n; ++v)
            {
                // A mesh without normals gets a fixed up vector, which is deliberately left
                // untransformed below.
                Vector3f normal = has ? Vector3f(scratch[v * 3], scratch[v * 3 + 1], scratch[v * 3 + 2]) : Vector3f(0, 1, 0);
                if (has && useMatrices)
                {
                    normal = normalMatrix.MultiplyVector3(normal);
                    if (scaleKind == 2)
                        normal = NormalizeOrZero(normal);
                }
                WriteAt(p, v, &normal, sizeof(normal));
            }
        }
        if ((channels & kShaderChannelMaskTangent) != 0 && scratch.resize_initialized(size_t(n) * 4))
        {
            const bool has = source.HasChannel(kVertexChannelTangent);
            mesh.ExtractChannel(kVertexChannelTangent, 4, scratch.data());
            const StridedChannelPointer p = vertices.GetChannelPointer(kVertexChannelTangent, vertexOffset);
            for (uint32_t v = 0; v < n; ++v)
            {
                float tangent[4] = {1, 0, 0, 1};
                if (has)
                    std::copy(&scratch[v * 4], &scratch[v * 4] + 4, tangent);
                if (has && useMatrices)
                {
                    // Tangents lie along the surface, so they take the matrix itself and not the
                    // inverse transpose. The fourth component is carried over unchanged.
                    Vector3f xyz = rotation.MultiplyVector3(Vector3f(tangent[0], tangent[1], tangent[2]));
                    if (scaleKind == 2)
                        xyz = NormalizeOrZero(xyz);
                    tangent[0] = xyz.x;
                    tangent[1] = xyz.y;
                    tangent[2] = xyz.z;
                }
                WriteAt(p, v, tangent, sizeof(tangent));
            }
        }
        for (int k = 0; k < 4; ++k)
        {
            const int channel = kVertexChannelTexCoord0 + k;
            if ((channels & (1u << channel)) == 0)
                continue;
            // Falls back to the nearest lower set the mesh has: with sets 0 and 1 present, target
            // set 3 is filled from set 1. The search ends at set 0 even if that is absent, and the
            // dimension test below then deals with it.
            int from = k;
            while (from > 0 && !source.HasChannel(kVertexChannelTexCoord0 + from))
                --from;
            const ChannelInfo& info = source.GetChannel(kVertexChannelTexCoord0 + from);
            const uint32_t targetDimension = vertices.GetChannel(channel).dimension;
            const StridedChannelPointer p = vertices.GetChannelPointer(channel, vertexOffset);
            if (info.dimension == 0 || info.format != kChannelFormatFloat || !scratch.resize_initialized(size_t(n) * targetDimension))
                continue;
            mesh.ExtractChannel(kVertexChannelTexCoord0 + from, int(targetDimension), scratch.data());
            for (uint32_t v = 0; v < n; ++v)
                WriteAt(p, v, &scratch[size_t(v) * targetDimension], targetDimension * sizeof(float));
        }
        if ((channels & kShaderChannelMaskColor) != 0)
        {
            dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
            // White is the value for vertices of meshes that have no colors.
            if (colors.resize_filled(n, ColorRGBA32(255, 255, 255, 255)))
            {
                if (source.HasChannel(kVertexChannelColor))
                    mesh.ExtractColors32(colors.data());
                const StridedChannelPointer p = vertices.GetChannelPointer(kVertexChannelColor, vertexOffset);
                for (uint32_t v = 0; v < n; ++v)
                    WriteAt(p, v, &colors[v], 4);
            }
        }
        if (bindPoseCount != 0 && HasBoneData(mesh))
        {
            const dynamic_array<BoneInfluence>& skin = mesh.GetSkin();
            for (uint32_t v = 0; v < n && v < skin.size(); ++v)
            {
                BoneInfluence influence = skin[v];
                // Bind poses are appended mesh by mesh, so bone indices move by the number already
                // placed: after a mesh with 10 poses, bone 3 becomes 13. Bones shared between
                // instances are not merged.
                for (int32_t& bone : influence.boneIndex)
                    bone += int32_t(bindPoseOffset);
                data.m_Skin[vertexOffset + v] = influence;
            }
            const dynamic_array<Matrix4x4f>& poses = mesh.GetBindPose();
            const dynamic_array<uint32_t>& hashes = mesh.GetBoneNameHashes();
            for (size_t b = 0; b < poses.size(); ++b)
            {
                data.m_BindPose[bindPoseOffset + b] = poses[b];
                // Hashes are used only when there is exactly one per bind pose; otherwise each of
                // this mesh's bones gets 0.
                target.GetBoneNameHashes()[bindPoseOffset + b] = hashes.size() == poses.size() ? hashes[b] : 0;
            }
            bindPoseOffset += poses.size();
        }
        vertexOffset += n;
    }
    // The first usable instance decides the root bone, whether or not it has bone data itself.
    if (!usable.empty())
        target.SetRootBoneNameHash(usable[0].mesh->GetRootBoneNameHash());
    target.ColorsToDeviceOrder();
}

void CombineMeshIndices(const dynamic_array<CombineInstance>& usable, Mesh& target, bool mergeSubMeshes)
{
    dynamic_array<uint16_t> merged(kMemTempAlloc);
    dynamic_array<dynamic_array<uint16_t>> perInstance(kMemTempAlloc);
    uint32_t vertexOffset = 0;
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    for (const CombineInstance& instance : usable)
    {
        // The array is emptied by each call, and quads and strips arrive as triangle lists. Lines
        // or points log an error and yield nothing, so that instance adds vertices but no indices.
        instance.mesh->GetTriangles(triangles, uint32_t(instance.subMeshIndex));
        // A mirroring transform turns triangles inside out. Reversing the whole list flips each
        // winding and also the triangle order: 0 1 2 3 4 5 becomes 5 4 3 2 1 0.
        if (Determinant3x3(instance.transform) < 0.0f)
            std::reverse(triangles.begin(), triangles.end());
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        // The sum fits 16 bits because CombineMeshes has already limited the total vertex count.
        // With 100 vertices before this instance, index 5 becomes 105.
        for (uint32_t index : triangles)
            indices.push_back(uint16_t(index + vertexOffset));
        if (mergeSubMeshes)
            for (uint16_t index : indices)
                merged.push_back(index);
        else
            perInstance.push_back(std::move(indices));
        // Advances by the whole mesh, not just the vertices its sub-mesh uses, since
        // CombineMeshVertices copies them all. A mesh listed twice for two sub-meshes is therefore
        // stored twice.
        vertexOffset += instance.mesh->GetVertexCount();
    }
    if (mergeSubMeshes)
    {
        target.SetSubMeshCount(1, true);
        target.SetIndices(merged.data(), uint32_t(merged.size()), 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        return;
    }
    // With no usable instance this removes the last sub-mesh, whereas the merged path leaves a
    // single empty one.
    target.SetSubMeshCount(uint32_t(perInstance.size()), true);
    for (size_t i = 0; i < perInstance.size(); ++i)
        target.SetIndices(perInstance[i].data(), uint32_t(perInstance[i].size()), uint32_t(i), kPrimitiveTriangles, Mesh::kIndices16Bit);
}
