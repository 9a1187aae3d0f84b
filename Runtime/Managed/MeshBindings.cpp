// Native bodies of NorvaEngine.Mesh that the generic channel accessors call:
// whether the mesh may be read, its access error, whether it has a channel,
// and one channel read into a new typed array or written from one.
#include <cstring>

#include "Libraries/NorvaEngine/MeshCalls.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedArrays.h"
#include "Runtime/Managed/ManagedValueTypes.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/scripting/ScriptingSeam.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshCombiner.h"

namespace
{
// Channel numbers are shared with the scripts: 0 vertices, 1 normals, 2 colors, 3 to 6 the four uv
// sets, 7 tangents. They also index the names below and the bits of the channel mask, so the order
// is fixed.
constexpr int32_t kChannelCount = 8;
constexpr int32_t kChannelColor = 2;
constexpr int32_t kChannelFirstTexCoord = 3;
constexpr int32_t kChannelLastTexCoord = 6;
constexpr int32_t kChannelTangent = 7;

const char* ChannelName(int32_t channel)
{
    static const char* const kNames[kChannelCount] = {"vertices", "normals", "colors", "uv", "uv2", "uv3", "uv4", "tangents"};
    // The number comes from the script, so an unknown one gets a text of its own instead of
    // reading past the table; the error messages can therefore pass any value.
    return channel >= 0 && channel < kChannelCount ? kNames[channel] : "an unknown channel";
}

ScriptingClassPtr ValueClass(const char* name)
{
    return GetManagedClassByName(kEngineAssembly, "NorvaEngine", name);
}

// A new array of the class with count elements of floatsPerElement floats
// each, filled by read; null when the class is missing.
template<class Read>
ScriptingArrayPtr NewFilledArray(const char* className, uint32_t count, size_t bytesPerElement, Read read)
{
    ScriptingClassPtr klass = ValueClass(className);
    if (klass == nullptr)
        return nullptr;
    // The array keeps its full length even when read is skipped.
    trx::ArrayBase* array = NewManagedArray(klass, count);
    // The native side writes bytesPerElement for each element. If the managed struct had another
    // size, the writes would miss the element borders or run past the end, so the array is then
    // handed back unfilled.
    if (array != nullptr && count != 0 && size_t(GetManagedArrayElementSize(klass)) == bytesPerElement)
        read(array->RawData());
    return array;
}
} // namespace

bool Mesh_CUSTOM_get_canAccess(ScriptingObjectPtr self)
{
    // NativeObjectOrThrow raises for a wrapper without an engine object, so the mesh methods using
    // it work on a live reference.
    return NativeObjectOrThrow<Mesh>(self).GetIsReadable();
}

void Mesh_CUSTOM_PrintErrorCantAccessMesh(ScriptingObjectPtr self, int32_t channel)
{
    Mesh& mesh = NativeObjectOrThrow<Mesh>(self);
    ErrorStringObject(Format("Not allowed to access %s on mesh '%s'", ChannelName(channel), mesh.GetName()), mesh.GetInstanceID());
}

bool Mesh_CUSTOM_HasChannel(ScriptingObjectPtr self, int32_t channel)
{
    Mesh& mesh = NativeObjectOrThrow<Mesh>(self);
    // The range is tested before the shift, which is undefined for a negative or too large count.
    // With a mask of 11 (bits 0, 1 and 3), channel 3 is present and channel 2 is not.
    return channel >= 0 && channel < kChannelCount && (mesh.GetChannelMask() & (1u << channel)) != 0;
}

ScriptingArrayPtr Mesh_CUSTOM_GetAllocArrayFromChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dimension)
{
    Mesh& mesh = NativeObjectOrThrow<Mesh>(self);
    if (channel < 0 || channel >= kChannelCount)
        return nullptr;
    // Must come before the vertex count is read: the array is sized from that count and then
    // filled from the joined data.
    mesh.JoinStagedChannels();
    const uint32_t count = mesh.GetVertexCount();
    if (channel == kChannelColor)
    {
        // For colors the format picks the element: nonzero is four bytes, zero is four floats, 16
        // bytes. The dimension argument is ignored.
        if (format != 0)
            return NewFilledArray("Color32", count, 4, [&](void* data) { mesh.ExtractColors32(static_cast<ColorRGBA32*>(data)); });
        return NewFilledArray("Color", count, 16, [&](void* data) { mesh.ExtractChannel(channel, 4, static_cast<float*>(data)); });
    }
    static const char* const kVectors[] = {"Vector2", "Vector3", "Vector4"};
    // Limits the index into kVectors and the bytes per element: dimension 3 picks "Vector3" with
    // 12 bytes; 1 or 5 returns null.
    if (dimension < 2 || dimension > 4)
        return nullptr;
    return NewFilledArray(kVectors[dimension - 2], count, size_t(dimension) * 4,
                          [&](void* data) { mesh.ExtractChannel(channel, dimension, static_cast<float*>(data)); });
}

void Mesh_CUSTOM_SetArrayForChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dimension, ScriptingArrayPtr values,
                                        int32_t arraySize)
{
    Mesh& mesh = NativeObjectOrThrow<Mesh>(self);
    // What one vertex takes in the script's array.
    size_t elementBytes = 0;
    // The sizes must match the types that the switch below casts to. Only the uv channels take
    // their size from dimension; the others have a fixed one.
    if (channel == kChannelColor)
        elementBytes = format != 0 ? 4 : 16;
    else if (channel >= kChannelFirstTexCoord && channel <= kChannelLastTexCoord)
        elementBytes = dimension >= 2 && dimension <= 4 ? size_t(dimension) * 4 : 0;
    else if (channel >= 0 && channel < kChannelTangent)
        elementBytes = 12;
    else if (channel == kChannelTangent)
        elementBytes = 16;
    // Zero marks an unknown channel or a uv dimension outside 2 to 4; the call then changes
    // nothing and logs nothing.
    if (elementBytes == 0)
        return;
    // A count past the array would read what follows it.
    const size_t available = values != nullptr ? size_t(values->Length()) * size_t(GetManagedArrayElementSize(values->ElementClass())) : 0;
    // Compared in bytes, not elements: 3 normals need 36 bytes, so an array of two 12-byte vectors
    // (24) is refused. The negative test comes first, since -1 as size_t would be a huge number.
    if (arraySize < 0 || (values != nullptr && size_t(arraySize) * elementBytes > available))
    {
        ErrorStringObject(Format("Setting %s on mesh '%s': %d elements do not fit in the array given.", ChannelName(channel), mesh.GetName(), arraySize),
                          mesh.GetInstanceID());
        return;
    }
    // No array is no data: a count with it would have the engine read nothing as something.
    const void* data = values != nullptr ? values->RawData() : nullptr;
    // A null array therefore passes with any non-negative arraySize and reaches the setter as null
    // with count 0.
    const uint32_t count = data != nullptr ? uint32_t(arraySize) : 0;
    switch (channel)
    {
    case 0: mesh.SetVertices(static_cast<const Vector3f*>(data), count); break;
    case 1: mesh.SetNormals(static_cast<const Vector3f*>(data), count); break;
    case kChannelColor:
        if (format != 0)
            mesh.SetColors32(static_cast<const ColorRGBA32*>(data), count);
        else
            mesh.SetColors(static_cast<const ColorRGBAf*>(data), count);
        break;
    case kChannelTangent: mesh.SetTangents(static_cast<const Vector4f*>(data), count); break;
    // Only channels 3 to 6 get here, because the size test above turned away the unknown ones;
    // channel 5 becomes uv set 2.
    default: mesh.SetUVs(channel - kChannelFirstTexCoord, static_cast<const float*>(data), dimension, count); break;
    }
}

namespace
{
ScriptingArrayPtr IntArrayOf(const dynamic_array<uint32_t>& values)
{
    // An empty list gives an array of length 0, not null, so scripts can read its length without a
    // test.
    auto* array = trx::Array<int32_t>::New(int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        array->Data()[i] = int32_t(values[i]);
    return array;
}

// For messages that must be logged even when the engine object is gone: it does not raise, and the
// ID is then kInstanceIDNone.
InstanceID InstanceIDOrZero(ScriptingObjectPtr self)
{
    Object* object = GetNativeObject(self);
    return object != nullptr ? object->GetInstanceID() : kInstanceIDNone;
}
} // namespace

void Mesh_CUSTOM_PrintErrorCantAccessMeshForIndices(ScriptingObjectPtr self)
{
    // This message needs the mesh's name, so unlike the two submesh messages below it raises when
    // there is no mesh.
    Mesh& mesh = NativeObjectOrThrow<Mesh>(self);
    ErrorStringObject(Format("Not allowed to access triangles/indices on mesh '%s'", mesh.GetName()), mesh.GetInstanceID());
}

void Mesh_CUSTOM_PrintErrorBadSubmeshIndexTriangles(ScriptingObjectPtr self)
{
    ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", InstanceIDOrZero(self));
}

void Mesh_CUSTOM_PrintErrorBadSubmeshIndexIndices(ScriptingObjectPtr self)
{
    ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", InstanceIDOrZero(self));
}

ScriptingArrayPtr Mesh_CUSTOM_GetTrianglesImpl(ScriptingObjectPtr self, int32_t subMesh)
{
    Mesh& mesh = NativeObjectOrThrow<Mesh>(self);
    // Stays empty when subMesh matches neither branch, so a bad index gives an empty array and no
    // message.
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    // -1 asks for the whole mesh instead of one submesh; GetIndicesImpl has no such case and
    // answers -1 with an empty array.
    if (subMesh == -1)
        mesh.GetTriangles(triangles);
    else if (subMesh >= 0 && uint32_t(subMesh) < mesh.GetSubMeshCount())
        mesh.GetTriangles(triangles, uint32_t(subMesh));
    return IntArrayOf(triangles);
}

ScriptingArrayPtr Mesh_CUSTOM_GetIndicesImpl(ScriptingObjectPtr self, int32_t subMesh)
{
    Mesh& mesh = NativeObjectOrThrow<Mesh>(self);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    // The sign is tested before the cast; as unsigned, a negative index would become a huge
    // number.
    if (subMesh >= 0 && uint32_t(subMesh) < mesh.GetSubMeshCount())
        mesh.GetIndices(indices, uint32_t(subMesh));
    return IntArrayOf(indices);
}

void Mesh_CUSTOM_SetTrianglesImpl(ScriptingObjectPtr self, int32_t subMesh, ScriptingArrayPtr triangles, int32_t arraySize, bool calculateBounds)
{
    Mesh& mesh = NativeObjectOrThrow<Mesh>(self);
    // The count is the script's word; what is read is never more than the
    // array holds, and only an int array is read as indices.
    if (arraySize < 0 || (triangles != nullptr && (triangles->ElementClass() != trx::ClassOf<int32_t>() || arraySize > triangles->Length())) ||
        (triangles == nullptr && arraySize != 0))
    {
        // This and the scan below come before any change to the mesh, so refused input leaves its
        // submeshes as they were.
        ErrorStringObject(Format("Setting triangles on mesh '%s': %d indices do not fit in the array given.", mesh.GetName(), arraySize),
                          mesh.GetInstanceID());
        return;
    }
    // Null is possible only with arraySize 0, so the loop below never reads through it; the call
    // then sets an empty list.
    const int32_t* values = triangles != nullptr ? static_cast<const int32_t*>(triangles->RawData()) : nullptr;
    for (int32_t i = 0; i < arraySize; ++i)
    {
        // The data is later read as unsigned, where -1 would turn into vertex 4294967295.
        if (values[i] < 0)
        {
            ErrorStringObject(Format("Setting triangles on mesh '%s': index %d is negative.", mesh.GetName(), i), mesh.GetInstanceID());
            return;
        }
    }
    // -1 replaces the whole index data: the mesh is cut to a single submesh, which then receives
    // the list as submesh 0. The bounds test below therefore sees the new count.
    if (subMesh == -1)
    {
        mesh.SetSubMeshCount(1, false);
        subMesh = 0;
    }
    if (subMesh < 0 || uint32_t(subMesh) >= mesh.GetSubMeshCount())
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", mesh.GetInstanceID());
        return;
    }
    // Checked above: every index is non-negative.
    mesh.SetTriangles(reinterpret_cast<const uint32_t*>(values), uint32_t(arraySize), uint32_t(subMesh), calculateBounds);
}

void Mesh_CUSTOM_RecalculateNormals(ScriptingObjectPtr self)
{
    Mesh& mesh = NativeObjectOrThrow<Mesh>(self);
    // A mesh that is not readable is left unchanged; the script gets a logged error, not an
    // exception.
    if (mesh.GetIsReadable())
        mesh.RecalculateNormals();
    else
        ErrorStringObject(Format("Not allowed to call RecalculateNormals() on mesh '%s'", mesh.GetName()), mesh.GetInstanceID());
}

void Mesh_CUSTOM_CombineMeshes(ScriptingObjectPtr self, ScriptingArrayPtr combine, bool mergeSubMeshes, bool useMatrices)
{
    Mesh& target = NativeObjectOrThrow<Mesh>(self);
    // Mirrors the script's struct byte for byte: two 4-byte integers and a 64-byte matrix make 72.
    // The array is read in place through it, so a field added on one side must be added on the
    // other.
    struct ScriptCombineInstance
    {
        int32_t meshInstanceID;
        int32_t subMeshIndex;
        Matrix4x4f transform;
    };
    static_assert(sizeof(ScriptCombineInstance) == 72, "CombineInstance crosses as 72 bytes");
    const int64_t count = combine != nullptr ? GetManagedArrayLength(combine) : 0;
    const auto* records = static_cast<const ScriptCombineInstance*>(
        GetManagedArrayElements(combine, int32_t(sizeof(ScriptCombineInstance)), count, "Mesh.CombineMeshes"));
    // Null with a count of 0 is just an empty or null array and goes on; null with a real count
    // means that the elements could not be had.
    if (records == nullptr && count != 0)
        return;
    dynamic_array<CombineInstance> instances(kMemTempAlloc);
    // The array's length comes from the script: without room nothing is combined.
    if (!instances.resize_initialized(size_t(count)))
        return;
    for (int64_t i = 0; i < count; ++i)
    {
        Object* object = FindObjectByInstanceID(records[i].meshInstanceID);
        // An ID that finds nothing, or an object of another type, becomes a null mesh. The entry
        // is kept, so instances stay at the same index as in the script's array. The type test
        // must come before the cast.
        instances[size_t(i)].mesh = object != nullptr && object->Is<Mesh>() ? static_cast<Mesh*>(object) : nullptr;
        instances[size_t(i)].subMeshIndex = records[i].subMeshIndex;
        instances[size_t(i)].transform = records[i].transform;
    }
    // Also reached with no instances at all, when the script passes an empty or null array.
    CombineMeshes(instances.data(), instances.size(), target, mergeSubMeshes, useMatrices);
}

ScriptingObjectPtr CombineInstance_CUSTOM_InternalGetMesh(int32_t instanceID)
{
    // No object has this ID, so the lookup is skipped.
    if (instanceID == kInstanceIDNone)
        return nullptr;
    Object* object = FindObjectByInstanceID(instanceID);
    // The type is checked because the ID is a plain number from the script and may belong to
    // something other than a mesh.
    return object != nullptr && object->Is<Mesh>() ? GetManagedWrapper(object) : nullptr;
}

InternalCallBindingTable GetMeshBindings()
{
    // Static for the same reason as any table handed out by pointer: it must outlive the call.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_MESH_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
