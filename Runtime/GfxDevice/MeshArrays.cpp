/*
 * Copies mesh channels and index lists into newly made managed arrays and hands managed arrays
 * back to the mesh. The getters size the array from the mesh, then either let the mesh write
 * straight into the array's element memory or copy a temporary index list there. The setters
 * resolve the array to a raw pointer first and touch the mesh only once the channel, component
 * count, element count and pointer have passed. Rejected input leaves the mesh as it was, and a
 * count of zero is a valid request rather than a failure.
 */
#include "Runtime/GfxDevice/MeshArrays.h"

#include <cstring>

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/utility/Format.h"

namespace
{
// The texture coordinate channels must stay consecutive, because the set index is computed as
// channel minus kChannelUV0: channel 5 is set 2. kChannelTangent also serves as the upper bound of
// the range test in SetMeshChannelArray.
enum
{
    kChannelVertex = 0,
    kChannelNormal = 1,
    kChannelColor = 2,
    kChannelUV0 = 3,
    kChannelUV3 = 6,
    kChannelTangent = 7
};

// Null for a component count outside 2 to 4; GetMeshChannelArray relies on this as its only check
// of the count.
const ScriptingClass* VectorClass(int components)
{
    const EngineValueClasses& classes = GetEngineValueClasses();
    switch (components)
    {
        case 2: return classes.vector2;
        case 3: return classes.vector3;
        case 4: return classes.vector4;
        default: return nullptr;
    }
}

ScriptingArrayPtr NewIntArray(const dynamic_array<uint32_t>& values)
{
    ScriptingArrayPtr array = NewManagedArray(GetEngineValueClasses().int32, static_cast<int64_t>(values.size()));
    // An empty list still returns an array, of length zero, and never asks for its element memory.
    if (!values.empty())
        if (void* data = GetManagedArrayElements(array, 4, static_cast<int64_t>(values.size()), "Mesh indices"))
            std::memcpy(data, values.data(), values.size() * sizeof(uint32_t));
    return array;
}

// The value -1 fails here like any other negative index, so functions that give it a meaning must
// test for it before calling.
bool SubMeshInRange(const MeshArrayAccess& mesh, int subMesh, const char* what)
{
    if (subMesh >= 0 && static_cast<uint32_t>(subMesh) < mesh.GetSubMeshCount())
        return true;
    ErrorString(Format("%s: sub-mesh index %d is out of range (the mesh has %u)", what, subMesh, mesh.GetSubMeshCount()));
    return false;
}
} // namespace

ScriptingArrayPtr GetMeshChannelArray(const MeshArrayAccess& mesh, int channel, bool as32Bit, int components)
{
    const uint32_t count = mesh.GetVertexCount();
    if (channel == kChannelColor)
    {
        const EngineValueClasses& classes = GetEngineValueClasses();
        ScriptingArrayPtr array = NewManagedArray(as32Bit ? classes.color32 : classes.color, count);
        // The element size has to agree with the GetColors overload picked below, 4 bytes for
        // ColorRGBA32 and 16 for ColorRGBAf. A mesh without vertices skips both and returns the
        // empty array.
        void* data = count != 0 ? GetManagedArrayElements(array, as32Bit ? 4 : 16, count, "Mesh colors") : nullptr;
        if (data != nullptr && as32Bit)
            mesh.GetColors(static_cast<ColorRGBA32*>(data));
        else if (data != nullptr)
            mesh.GetColors(static_cast<ColorRGBAf*>(data));
        return array;
    }
    if (channel >= kChannelUV0 && channel <= kChannelUV3)
    {
        const ScriptingClass* klass = VectorClass(components);
        if (klass == nullptr)
            return nullptr;
        ScriptingArrayPtr array = NewManagedArray(klass, count);
        void* data = count != 0 ? GetManagedArrayElements(array, components * 4, count, "Mesh texture coordinates") : nullptr;
        if (data != nullptr)
            mesh.GetUVs(channel - kChannelUV0, components, static_cast<float*>(data));
        return array;
    }
    return nullptr;
}

void SetMeshChannelArray(MeshArrayAccess& mesh, int channel, bool as32Bit, int components, ScriptingArrayPtr array, int count)
{
    if (channel < kChannelVertex || channel > kChannelTangent)
        return;
    // The component count matters only for texture coordinates; other channels ignore it, so it is
    // checked for these alone.
    const bool uv = channel >= kChannelUV0 && channel <= kChannelUV3;
    if (uv && (components < 2 || components > 4))
    {
        ErrorString(Format("Mesh texture coordinates take 2, 3 or 4 components, not %d", components));
        return;
    }
    // Twelve bytes, three floats, is the size for vertices and normals; the branches below replace
    // it for the other channels.
    int32_t elementSize = 12;
    if (channel == kChannelColor)
        elementSize = as32Bit ? 4 : 16;
    else if (uv)
        elementSize = components * 4;
    else if (channel == kChannelTangent)
        elementSize = 16;
    const void* data = count > 0 ? GetManagedArrayElements(array, elementSize, count, "Mesh channel") : nullptr;
    // A count of zero passes with a null pointer, so the mesh setter is then called with null and
    // 0.
    if (count < 0 || (count > 0 && data == nullptr))
    {
        ErrorString(Format("Mesh channel %d: no array of %d elements to set", channel, count));
        return;
    }
    const uint32_t n = static_cast<uint32_t>(count);
    switch (channel)
    {
        case kChannelVertex: mesh.SetVertices(static_cast<const Vector3f*>(data), n); break;
        case kChannelNormal: mesh.SetNormals(static_cast<const Vector3f*>(data), n); break;
        case kChannelColor:
            if (as32Bit)
                mesh.SetColors(static_cast<const ColorRGBA32*>(data), n);
            else
                mesh.SetColors(static_cast<const ColorRGBAf*>(data), n);
            break;
        case kChannelTangent: mesh.SetTangents(static_cast<const Vector4f*>(data), n); break;
        // Only channels 3 to 6 can get here, since the range test at the top and the cases above
        // take the rest.
        default: mesh.SetUVs(channel - kChannelUV0, static_cast<const float*>(data), components, n); break;
    }
}

ScriptingArrayPtr GetMeshIndexArray(const MeshArrayAccess& mesh, int subMesh)
{
    // Here -1 skips the range test and goes on to GetTriangles, which takes it as every sub-mesh.
    if (subMesh != -1 && !SubMeshInRange(mesh, subMesh, "Mesh triangles"))
        return nullptr;
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    mesh.GetTriangles(subMesh, indices);
    return NewIntArray(indices);
}

// Unlike GetMeshIndexArray this needs one real sub-mesh, so -1 is logged and answered with null.
ScriptingArrayPtr GetMeshSubMeshIndexArray(const MeshArrayAccess& mesh, int subMesh)
{
    if (!SubMeshInRange(mesh, subMesh, "Mesh indices"))
        return nullptr;
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    mesh.GetIndices(subMesh, indices);
    return NewIntArray(indices);
}

void SetMeshIndices(MeshArrayAccess& mesh, int subMesh, GfxPrimitiveType topology, ScriptingArrayPtr indices, int count, uint32_t flags)
{
    // The array is resolved before the sub-mesh count changes, so a bad array passed with -1 does
    // not cost the mesh its other sub-meshes.
    const void* data = count > 0 ? GetManagedArrayElements(indices, 4, count, "Mesh indices") : nullptr;
    if (count < 0 || (count > 0 && data == nullptr))
    {
        ErrorString(Format("Mesh indices: no array of %d indices to set", count));
        return;
    }
    if (subMesh == -1)
    {
        mesh.SetSubMeshCount(1);
        subMesh = 0;
    }
    else if (!SubMeshInRange(mesh, subMesh, "Mesh indices"))
    {
        return;
    }
    mesh.SetIndices(subMesh, static_cast<const uint32_t*>(data), static_cast<uint32_t>(count), topology, flags);
}
