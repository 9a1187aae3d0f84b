#pragma once
// Conversions between a mesh's channels and index lists and the managed
// arrays of the script API's mesh properties.
#include <cstdint>

#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Managed/ManagedArrays.h"

struct ColorRGBA32;
struct ColorRGBAf;
struct Vector3f;
struct Vector4f;

// What the conversions read and write of a mesh; the mesh class implements
// it. Channel arrays hold one element per vertex.
class MeshArrayAccess
{
public:
    virtual ~MeshArrayAccess() = default;

    virtual uint32_t GetVertexCount() const = 0;
    virtual uint32_t GetSubMeshCount() const = 0;
    virtual void SetSubMeshCount(uint32_t count) = 0;

    virtual void GetColors(ColorRGBA32* out) const = 0;
    virtual void GetColors(ColorRGBAf* out) const = 0;
    // Texture coordinates uvIndex (0 to 3) as components (2 to 4) floats per
    // vertex, converted from the channel's stored format.
    virtual void GetUVs(int uvIndex, int components, float* out) const = 0;

    virtual void SetVertices(const Vector3f* values, uint32_t count) = 0;
    virtual void SetNormals(const Vector3f* values, uint32_t count) = 0;
    virtual void SetColors(const ColorRGBA32* values, uint32_t count) = 0;
    virtual void SetColors(const ColorRGBAf* values, uint32_t count) = 0;
    virtual void SetUVs(int uvIndex, const float* values, int components, uint32_t count) = 0;
    virtual void SetTangents(const Vector4f* values, uint32_t count) = 0;

    // Triangles of every sub-mesh (subMesh -1) or of one.
    virtual void GetTriangles(int subMesh, dynamic_array<uint32_t>& out) const = 0;
    virtual void GetIndices(int subMesh, dynamic_array<uint32_t>& out) const = 0;
    virtual void SetIndices(int subMesh, const uint32_t* indices, uint32_t count, GfxPrimitiveType topology, uint32_t flags) = 0;
};

// Colours (channel 2) as 4-byte or float colours, texture coordinates
// (channels 3 to 6) as 2-, 3- or 4-component vectors; null for anything else.
ScriptingArrayPtr GetMeshChannelArray(const MeshArrayAccess& mesh, int channel, bool as32Bit, int components);
// Vertices and normals as 3-component vectors, colours as 4-byte or float
// colours, texture coordinates with 2, 3 or 4 components, tangents as
// 4-component vectors; channels outside 0 to 7 do nothing.
void SetMeshChannelArray(MeshArrayAccess& mesh, int channel, bool as32Bit, int components, ScriptingArrayPtr array, int count);
// Triangles of every sub-mesh (-1) or of one, as 32-bit integers.
ScriptingArrayPtr GetMeshIndexArray(const MeshArrayAccess& mesh, int subMesh);
ScriptingArrayPtr GetMeshSubMeshIndexArray(const MeshArrayAccess& mesh, int subMesh);
// Sub-mesh -1 first reduces the mesh to one sub-mesh and sets that one.
void SetMeshIndices(MeshArrayAccess& mesh, int subMesh, GfxPrimitiveType topology, ScriptingArrayPtr indices, int count, uint32_t flags);
