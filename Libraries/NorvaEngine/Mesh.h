#pragma once
// NorvaEngine.Mesh, as far as the generic channel accessors need it: the
// readable test, the access error, the channel test and the typed reads and
// writes of one vertex channel (positions, normals, colours, the four
// texture-coordinate sets, tangents).
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace NorvaEngine
{
class Debug;
struct Bounds;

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

    // Geometry (members in Rendering.cpp): new Mesh(), counts, indices by
    // sub-mesh, bounds; the vertex channels go through the accessors below.
    void Construct();
    void Clear(bool keepVertexLayout);
    int32_t get_vertexCount();
    int32_t get_subMeshCount();
    void set_subMeshCount(int32_t count);
    trx::Array<int32_t>* get_triangles();
    void set_triangles(trx::Array<int32_t>* triangles);
    trx::Array<int32_t>* GetTriangles(int32_t subMesh);
    void SetTriangles(trx::Array<int32_t>* triangles, int32_t subMesh);
    Bounds get_bounds();
    void set_bounds(Bounds bounds);
    void RecalculateBounds();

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
