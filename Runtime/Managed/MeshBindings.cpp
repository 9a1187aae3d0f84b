// Native bodies of NorvaEngine.Mesh that the generic channel accessors call:
// whether the mesh may be read, its access error, whether it has a channel,
// and one channel read into a new typed array or written from one.
#include <cstring>

#include "Libraries/NorvaEngine/MeshCalls.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/Managed/ScriptingSeam.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/meshes/Mesh.h"

namespace
{
constexpr int32_t kChannelCount = 8;
constexpr int32_t kChannelColor = 2;
constexpr int32_t kChannelFirstTexCoord = 3;
constexpr int32_t kChannelLastTexCoord = 6;
constexpr int32_t kChannelTangent = 7;

const char* ChannelName(int32_t channel)
{
    static const char* const kNames[kChannelCount] = {"vertices", "normals", "colors", "uv", "uv2", "uv3", "uv4", "tangents"};
    return channel >= 0 && channel < kChannelCount ? kNames[channel] : "an unknown channel";
}

ScriptingClassPtr ValueClass(const char* name)
{
    return GetManagedClassByName("NorvaEngine.dll", "NorvaEngine", name);
}

// A new array of the class with count elements of floatsPerElement floats
// each, filled by read; null when the class is missing.
template<class Read>
ScriptingArrayPtr NewFilledArray(const char* className, uint32_t count, size_t bytesPerElement, Read read)
{
    ScriptingClassPtr klass = ValueClass(className);
    if (klass == nullptr)
        return nullptr;
    trx::ArrayBase* array = NewManagedArray(klass, count);
    if (array != nullptr && count != 0 && size_t(GetManagedArrayElementSize(klass)) == bytesPerElement)
        read(array->RawData());
    return array;
}
} // namespace

bool Mesh_CUSTOM_get_canAccess(ScriptingObjectPtr self)
{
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
    return channel >= 0 && channel < kChannelCount && (mesh.GetChannelMask() & (1u << channel)) != 0;
}

ScriptingArrayPtr Mesh_CUSTOM_GetAllocArrayFromChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dimension)
{
    Mesh& mesh = NativeObjectOrThrow<Mesh>(self);
    if (channel < 0 || channel >= kChannelCount)
        return nullptr;
    mesh.JoinStagedChannels();
    const uint32_t count = mesh.GetVertexCount();
    if (channel == kChannelColor)
    {
        if (format != 0)
            return NewFilledArray("Color32", count, 4, [&](void* data) { mesh.ExtractColors32(static_cast<ColorRGBA32*>(data)); });
        return NewFilledArray("Color", count, 16, [&](void* data) { mesh.ExtractChannel(channel, 4, static_cast<float*>(data)); });
    }
    static const char* const kVectors[] = {"Vector2", "Vector3", "Vector4"};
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
    if (channel == kChannelColor)
        elementBytes = format != 0 ? 4 : 16;
    else if (channel >= kChannelFirstTexCoord && channel <= kChannelLastTexCoord)
        elementBytes = dimension >= 2 && dimension <= 4 ? size_t(dimension) * 4 : 0;
    else if (channel >= 0 && channel < kChannelTangent)
        elementBytes = 12;
    else if (channel == kChannelTangent)
        elementBytes = 16;
    if (elementBytes == 0)
        return;
    // A count past the array would read what follows it.
    const size_t available = values != nullptr ? size_t(values->Length()) * size_t(GetManagedArrayElementSize(values->ElementClass())) : 0;
    if (arraySize < 0 || (values != nullptr && size_t(arraySize) * elementBytes > available))
    {
        ErrorStringObject(Format("Setting %s on mesh '%s': %d elements do not fit in the array given.", ChannelName(channel), mesh.GetName(), arraySize),
                          mesh.GetInstanceID());
        return;
    }
    const void* data = values != nullptr ? values->RawData() : nullptr;
    const uint32_t count = uint32_t(arraySize);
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
    default: mesh.SetUVs(channel - kChannelFirstTexCoord, static_cast<const float*>(data), dimension, count); break;
    }
}

InternalCallBindingTable GetMeshBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_MESH_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
