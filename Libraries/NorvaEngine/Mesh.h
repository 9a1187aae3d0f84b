#pragma once
// NorvaEngine.Mesh, as far as the generic channel accessors need it: the
// readable test, the access error, the channel test and the typed reads and
// writes of one vertex channel (positions, normals, colours, the four
// texture-coordinate sets, tangents).
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace NorvaEngine
{
class Debug;
class Mesh;

// One mesh to combine: the mesh by instance ID (0 for none), its sub-mesh
// and where it goes.
struct CombineInstance
{
    int32_t m_MeshInstanceID = 0;
    int32_t m_SubMeshIndex = 0;
    Matrix4x4 m_Transform{};

    Mesh* get_mesh() { return InternalGetMesh(m_MeshInstanceID); }
    void set_mesh(Mesh* mesh);
    int32_t get_subMeshIndex() { return m_SubMeshIndex; }
    void set_subMeshIndex(int32_t index) { m_SubMeshIndex = index; }
    Matrix4x4 get_transform() { return m_Transform; }
    void set_transform(Matrix4x4 transform) { m_Transform = transform; }
    // Null for 0 and for a mesh that is gone.
    static Mesh* InternalGetMesh(int32_t instanceID);
};

class Mesh : public Object
{
public:
    // Vertex channels (Mesh/InternalShaderChannel) and value formats
    // (Mesh/InternalVertexChannelType).
    enum Channel : int32_t
    {
        kVertex = 0,
        kNormal = 1,
        kColor = 2,
        kTexCoord0 = 3,
        kTexCoord3 = 6,
        kTangent = 7,
    };
    static constexpr int32_t kFormatFloat = 0;
    static constexpr int32_t kFormatColor32 = 2;

    // Geometry (members in Rendering.cpp): new Mesh(), counts, bounds; the
    // vertex channels go through the accessors below.
    void Construct();
    void Clear(bool keepVertexLayout);
    void Clear() { Clear(true); }
    int32_t get_vertexCount();
    int32_t get_subMeshCount();
    // A negative count is logged and changes nothing.
    void set_subMeshCount(int32_t count);
    Bounds get_bounds();
    void set_bounds(Bounds bounds);
    void RecalculateBounds();
    void RecalculateNormals();

    // Indices. Setting the whole mesh's triangles leaves one sub-mesh; the
    // members by sub-mesh check the index first and give an empty array (or
    // write nothing) for one outside the mesh. An unreadable mesh refuses
    // every one of them with its error and an empty result.
    trx::Array<int32_t>* get_triangles();
    void set_triangles(trx::Array<int32_t>* triangles);
    trx::Array<int32_t>* GetTriangles(int32_t subMesh);
    trx::Array<int32_t>* GetIndices(int32_t subMesh);
    void SetTriangles(trx::Array<int32_t>* triangles, int32_t subMesh) { SetTriangles(triangles, subMesh, true); }
    void SetTriangles(trx::Array<int32_t>* triangles, int32_t subMesh, bool calculateBounds);
    void SetTrianglesList(trx::List<int32_t>* triangles, int32_t subMesh) { SetTrianglesList(triangles, subMesh, true); }
    void SetTrianglesList(trx::List<int32_t>* triangles, int32_t subMesh, bool calculateBounds);

    // The channels as typed arrays and lists.
    trx::Array<Vector3>* get_vertices() { return GetAllocArrayFromChannel<Vector3>(kVertex); }
    void set_vertices(trx::Array<Vector3>* values) { SetArrayForChannel(kVertex, values); }
    trx::Array<Vector3>* get_normals() { return GetAllocArrayFromChannel<Vector3>(kNormal); }
    void set_normals(trx::Array<Vector3>* values) { SetArrayForChannel(kNormal, values); }
    trx::Array<Vector4>* get_tangents() { return GetAllocArrayFromChannel<Vector4>(kTangent); }
    void set_tangents(trx::Array<Vector4>* values) { SetArrayForChannel(kTangent, values); }
    trx::Array<Vector2>* get_uv() { return GetAllocArrayFromChannel<Vector2>(kTexCoord0); }
    void set_uv(trx::Array<Vector2>* values) { SetArrayForChannel(kTexCoord0, values); }
    trx::Array<Vector2>* get_uv2() { return GetAllocArrayFromChannel<Vector2>(kTexCoord0 + 1); }
    void set_uv2(trx::Array<Vector2>* values) { SetArrayForChannel(kTexCoord0 + 1, values); }
    trx::Array<Vector2>* get_uv3() { return GetAllocArrayFromChannel<Vector2>(kTexCoord0 + 2); }
    void set_uv3(trx::Array<Vector2>* values) { SetArrayForChannel(kTexCoord0 + 2, values); }
    trx::Array<Vector2>* get_uv4() { return GetAllocArrayFromChannel<Vector2>(kTexCoord3); }
    void set_uv4(trx::Array<Vector2>* values) { SetArrayForChannel(kTexCoord3, values); }
    trx::Array<Color32>* get_colors32() { return GetAllocArrayFromChannel<Color32>(kColor, kFormatColor32, 1); }
    void set_colors32(trx::Array<Color32>* values) { SetArrayForChannel(kColor, kFormatColor32, 1, values); }
    void SetVertices(trx::List<Vector3>* values) { SetListForChannel(kVertex, values); }
    void SetNormals(trx::List<Vector3>* values) { SetListForChannel(kNormal, values); }
    void SetTangents(trx::List<Vector4>* values) { SetListForChannel(kTangent, values); }
    void SetColors(trx::List<Color32>* values) { SetListForChannel(kColor, kFormatColor32, 1, values); }
    void SetUVs(int32_t channel, trx::List<Vector2>* values) { SetUvsImpl(channel, 2, values); }

    // A null array combines nothing; an instance whose mesh is gone passes
    // no mesh.
    void CombineMeshes(trx::Array<CombineInstance>* combine, bool mergeSubMeshes, bool useMatrices);
    void CombineMeshes(trx::Array<CombineInstance>* combine, bool mergeSubMeshes) { CombineMeshes(combine, mergeSubMeshes, true); }
    void CombineMeshes(trx::Array<CombineInstance>* combine) { CombineMeshes(combine, true, true); }

    bool get_canAccess();
    void PrintErrorCantAccessMesh(int32_t channel);
    bool HasChannel(int32_t channel);
    trx::ArrayBase* GetAllocArrayFromChannelImpl(int32_t channel, int32_t format, int32_t dimension);
    void SetArrayForChannelImpl(int32_t channel, int32_t format, int32_t dimension, trx::ArrayBase* values, int32_t arraySize);

    // Components per vertex of a channel; any other channel raises ArgumentException.
    static int32_t DefaultDimensionForChannel(int32_t channel);
    // The list's backing array; null for a null list.
    template<class T>
    static trx::Array<T>* ExtractArrayFromList(trx::List<T>* list)
    {
        return list != nullptr ? list->_items : nullptr;
    }

    template<class T>
    void SetSizedArrayForChannel(int32_t channel, int32_t format, int32_t dimension, trx::Array<T>* values, int32_t size)
    {
        if (get_canAccess())
            SetArrayForChannelImpl(channel, format, dimension, values, size);
        else
            PrintErrorCantAccessMesh(channel);
    }
    template<class T>
    void SetArrayForChannel(int32_t channel, trx::Array<T>* values)
    {
        SetSizedArrayForChannel(channel, kFormatFloat, DefaultDimensionForChannel(channel), values, values != nullptr ? values->Length() : 0);
    }
    template<class T>
    void SetArrayForChannel(int32_t channel, int32_t format, int32_t dimension, trx::Array<T>* values)
    {
        SetSizedArrayForChannel(channel, format, dimension, values, values != nullptr ? values->Length() : 0);
    }
    template<class T>
    void SetListForChannel(int32_t channel, trx::List<T>* values)
    {
        SetSizedArrayForChannel(channel, kFormatFloat, DefaultDimensionForChannel(channel), ExtractArrayFromList(values),
                                values != nullptr ? values->get_Count() : 0);
    }
    template<class T>
    void SetListForChannel(int32_t channel, int32_t format, int32_t dimension, trx::List<T>* values)
    {
        SetSizedArrayForChannel(channel, format, dimension, ExtractArrayFromList(values), values != nullptr ? values->get_Count() : 0);
    }
    // Texture-coordinate set 0 to 3; any other index logs an error and writes nothing.
    template<class T>
    void SetUvsImpl(int32_t uvIndex, int32_t dimension, trx::List<T>* values)
    {
        if (uvIndex < 0 || uvIndex > 3)
        {
            LogUvIndexError();
            return;
        }
        SetListForChannel(kTexCoord0 + uvIndex, kFormatFloat, dimension, values);
    }

    template<class T>
    trx::Array<T>* GetAllocArrayFromChannel(int32_t channel, int32_t format, int32_t dimension)
    {
        if (!get_canAccess())
        {
            PrintErrorCantAccessMesh(channel);
            return trx::Array<T>::New(0);
        }
        if (!HasChannel(channel))
            return trx::Array<T>::New(0);
        // The engine makes the array through its element class: described
        // first, the array class makes it as the Array<T> it is read as.
        (void)trx::ClassOf<trx::Array<T>>();
        return CastArray<T>(GetAllocArrayFromChannelImpl(channel, format, dimension));
    }
    template<class T>
    trx::Array<T>* GetAllocArrayFromChannel(int32_t channel)
    {
        return GetAllocArrayFromChannel<T>(channel, kFormatFloat, DefaultDimensionForChannel(channel));
    }

private:
    void PrintErrorCantAccessMeshForIndices();
    void PrintErrorBadSubmeshIndexTriangles();
    void PrintErrorBadSubmeshIndexIndices();
    trx::Array<int32_t>* GetTrianglesImpl(int32_t subMesh);
    trx::Array<int32_t>* GetIndicesImpl(int32_t subMesh);
    void SetTrianglesImpl(int32_t subMesh, trx::ArrayBase* triangles, int32_t arraySize, bool calculateBounds);
    // Readable and subMesh inside the mesh; else the matching error.
    bool CheckCanAccessSubmesh(int32_t subMesh, bool errorAboutTriangles);

    static void LogUvIndexError();
    // Null stays null; an array of another element class raises InvalidCastException.
    static trx::ArrayBase* CheckArrayOf(trx::ArrayBase* array, const trx::Class* elementClass);
    template<class T>
    static trx::Array<T>* CastArray(trx::ArrayBase* array)
    {
        return static_cast<trx::Array<T>*>(CheckArrayOf(array, trx::ClassOf<T>()));
    }
};
} // namespace NorvaEngine
