#include "Libraries/NorvaEngine/Mesh.h"

#include <string>

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/MeshCalls.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
bool Mesh::get_canAccess()
{
    return NORVA_CHECKED_CALL(Mesh, get_canAccess)(this);
}

void Mesh::PrintErrorCantAccessMesh(int32_t channel)
{
    NORVA_CHECKED_CALL(Mesh, PrintErrorCantAccessMesh)(this, channel);
}

bool Mesh::HasChannel(int32_t channel)
{
    return NORVA_CHECKED_CALL(Mesh, HasChannel)(this, channel);
}

trx::ArrayBase* Mesh::GetAllocArrayFromChannelImpl(int32_t channel, int32_t format, int32_t dimension)
{
    return NORVA_CHECKED_CALL(Mesh, GetAllocArrayFromChannelImpl)(this, channel, format, dimension);
}

void Mesh::SetArrayForChannelImpl(int32_t channel, int32_t format, int32_t dimension, trx::ArrayBase* values, int32_t arraySize)
{
    NORVA_CHECKED_CALL(Mesh, SetArrayForChannelImpl)(this, channel, format, dimension, values, arraySize);
}

int32_t Mesh::DefaultDimensionForChannel(int32_t channel)
{
    switch (channel)
    {
    case kVertex:
    case kNormal: return 3;
    case kColor:
    case kTangent: return 4;
    case 3:
    case 4:
    case 5:
    case 6: return 2;
    default: trx::RaiseArgumentException("The mesh has no vertex channel of that number.");
    }
}

void Mesh::LogUvIndexError()
{
    Debug::LogError(trx::String::FromUtf8("The texture coordinate set index must be between 0 and 3."));
}

trx::ArrayBase* Mesh::CheckArrayOf(trx::ArrayBase* array, const trx::Class* elementClass)
{
    if (array == nullptr || array->ElementClass() == elementClass)
        return array;
    const std::string message = "Cannot cast from source type " + array->ElementClass()->FullName() + "[] to destination type " + elementClass->FullName() + "[].";
    trx::RaiseInvalidCastException(message.c_str());
}

void RegisterMeshApi()
{
    trx::RegisterClass<Mesh>(kNorvaEngineImageName, "NorvaEngine", "Mesh")
        .Parent<Object>()
        .Flags(trx::kTypeSealed)
        .Method("get_canAccess", &Mesh::get_canAccess, trx::kMethodPrivate)
        .Method("PrintErrorCantAccessMesh", &Mesh::PrintErrorCantAccessMesh, trx::kMethodPrivate)
        .Method("HasChannel", &Mesh::HasChannel, trx::kMethodPrivate)
        .Method("GetAllocArrayFromChannelImpl", &Mesh::GetAllocArrayFromChannelImpl, trx::kMethodPrivate)
        .Method("SetArrayForChannelImpl", &Mesh::SetArrayForChannelImpl, trx::kMethodPrivate)
        .Method("DefaultDimensionForChannel", &Mesh::DefaultDimensionForChannel, trx::kMethodPrivate);
}
} // namespace NorvaEngine
