/*
 * Implements the script-facing Mesh and CombineInstance members by forwarding to native engine
 * calls, and registers both classes with the runtime. The index accessors first check that the
 * mesh is readable and, when a sub-mesh is named, that its index is in range; on failure they log
 * through the engine and return an empty array or write nothing. Arrays that come back untyped
 * pass an element-class check before they are used as typed ones. The channel templates in the
 * header rely on the wrappers, the dimension table and the array check defined here.
 */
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
// The index accessors here and the channel templates ask this before touching data.
// RecalculateNormals and CombineMeshes go straight to the engine without asking.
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

// The element count travels apart from the array because a list's backing array can be longer than
// the part in use.
void Mesh::SetArrayForChannelImpl(int32_t channel, int32_t format, int32_t dimension, trx::ArrayBase* values, int32_t arraySize)
{
    NORVA_CHECKED_CALL(Mesh, SetArrayForChannelImpl)(this, channel, format, dimension, values, arraySize);
}

void Mesh::PrintErrorCantAccessMeshForIndices()
{
    NORVA_CHECKED_CALL(Mesh, PrintErrorCantAccessMeshForIndices)(this);
}

void Mesh::PrintErrorBadSubmeshIndexTriangles()
{
    NORVA_CHECKED_CALL(Mesh, PrintErrorBadSubmeshIndexTriangles)(this);
}

void Mesh::PrintErrorBadSubmeshIndexIndices()
{
    NORVA_CHECKED_CALL(Mesh, PrintErrorBadSubmeshIndexIndices)(this);
}

trx::Array<int32_t>* Mesh::GetTrianglesImpl(int32_t subMesh)
{
    return CastArray<int32_t>(NORVA_CHECKED_CALL(Mesh, GetTrianglesImpl)(this, subMesh));
}

trx::Array<int32_t>* Mesh::GetIndicesImpl(int32_t subMesh)
{
    return CastArray<int32_t>(NORVA_CHECKED_CALL(Mesh, GetIndicesImpl)(this, subMesh));
}

void Mesh::SetTrianglesImpl(int32_t subMesh, trx::ArrayBase* triangles, int32_t arraySize, bool calculateBounds)
{
    NORVA_CHECKED_CALL(Mesh, SetTrianglesImpl)(this, subMesh, triangles, arraySize, calculateBounds);
}

void Mesh::RecalculateNormals()
{
    NORVA_CHECKED_CALL(Mesh, RecalculateNormals)(this);
}

// Tests readability first, so an unreadable mesh reports only that error. With two sub-meshes, 0
// and 1 pass while -1 and 2 fail. Rejecting negatives also keeps a caller's -1 away from the Impl
// calls, where it stands for the whole mesh. The flag only selects which index error is logged.
bool Mesh::CheckCanAccessSubmesh(int32_t subMesh, bool errorAboutTriangles)
{
    if (!get_canAccess())
    {
        PrintErrorCantAccessMeshForIndices();
        return false;
    }
    if (subMesh >= 0 && subMesh < get_subMeshCount())
        return true;
    if (errorAboutTriangles)
        PrintErrorBadSubmeshIndexTriangles();
    else
        PrintErrorBadSubmeshIndexIndices();
    return false;
}

trx::Array<int32_t>* Mesh::get_triangles()
{
    // Here -1 asks for the whole mesh, so no sub-mesh check applies and readability is tested
    // directly.
    if (get_canAccess())
        return GetTrianglesImpl(-1);
    PrintErrorCantAccessMeshForIndices();
    return trx::Array<int32_t>::New(0);
}

void Mesh::set_triangles(trx::Array<int32_t>* triangles)
{
    // A null array is passed on with length 0 rather than dereferenced. Bounds are always
    // recalculated on this path; SetTriangles leaves that to its caller.
    if (get_canAccess())
        SetTrianglesImpl(-1, triangles, triangles != nullptr ? triangles->Length() : 0, true);
    else
        PrintErrorCantAccessMeshForIndices();
}

trx::Array<int32_t>* Mesh::GetTriangles(int32_t subMesh)
{
    return CheckCanAccessSubmesh(subMesh, true) ? GetTrianglesImpl(subMesh) : trx::Array<int32_t>::New(0);
}

trx::Array<int32_t>* Mesh::GetIndices(int32_t subMesh)
{
    return CheckCanAccessSubmesh(subMesh, false) ? GetIndicesImpl(subMesh) : trx::Array<int32_t>::New(0);
}

void Mesh::SetTriangles(trx::Array<int32_t>* triangles, int32_t subMesh, bool calculateBounds)
{
    if (CheckCanAccessSubmesh(subMesh, true))
        SetTrianglesImpl(subMesh, triangles, triangles != nullptr ? triangles->Length() : 0, calculateBounds);
}

void Mesh::SetTrianglesList(trx::List<int32_t>* triangles, int32_t subMesh, bool calculateBounds)
{
    // Passes the list's own backing array without copying, so the count must come from
    // get_Count(): a list of 6 indices in an array of 8 sends 6, and the spare slots are not taken
    // as triangles.
    if (CheckCanAccessSubmesh(subMesh, true))
        SetTrianglesImpl(subMesh, ExtractArrayFromList(triangles), triangles != nullptr ? triangles->get_Count() : 0, calculateBounds);
}

void Mesh::CombineMeshes(trx::Array<CombineInstance>* combine, bool mergeSubMeshes, bool useMatrices)
{
    NORVA_CHECKED_CALL(Mesh, CombineMeshes)(this, combine, mergeSubMeshes, useMatrices);
}

void CombineInstance::set_mesh(Mesh* mesh)
{
    // Stores an ID instead of a pointer, so the struct itself holds no reference to the mesh. The
    // test goes through the engine object comparison, and whatever that treats as null is stored
    // as 0 without being dereferenced.
    m_MeshInstanceID = Object::op_Inequality(mesh, nullptr) ? mesh->GetInstanceID() : 0;
}

Mesh* CombineInstance::InternalGetMesh(int32_t instanceID)
{
    // Zero means no mesh, the value a default CombineInstance holds, so it is answered without a
    // native call.
    if (instanceID == 0)
        return nullptr;
    return static_cast<Mesh*>(NORVA_CHECKED_CALL(CombineInstance, InternalGetMesh)(instanceID));
}

int32_t Mesh::DefaultDimensionForChannel(int32_t channel)
{
    // The numbers 3 to 6 are the four texture-coordinate sets. Colour counts 4 because this table
    // serves float data; Color32 callers pass their own format and a dimension of 1. The typed
    // accessors evaluate this before testing readability, so a bad channel raises even on an
    // unreadable mesh. The default branch has no return and relies on the raise not coming back.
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

// Kept out of the header so that the templates there need only a forward declaration of Debug.
void Mesh::LogUvIndexError()
{
    Debug::LogError(trx::String::FromUtf8("The texture coordinate set index must be between 0 and 3."));
}

trx::ArrayBase* Mesh::CheckArrayOf(trx::ArrayBase* array, const trx::Class* elementClass)
{
    // Compares class pointers for an exact match, so an array of a derived element class is
    // refused too. This check is what makes the static_cast in CastArray valid.
    if (array == nullptr || array->ElementClass() == elementClass)
        return array;
    const std::string message = "Cannot cast from source type " + array->ElementClass()->FullName() + "[] to destination type " + elementClass->FullName() + "[].";
    trx::RaiseInvalidCastException(message.c_str());
}

void RegisterMeshApi()
{
    // Scripts find members by these strings, so they must stay the same even if a C++ name
    // changes. The helpers marked kMethodPrivate are public in C++, since this free function has
    // to take their addresses.
    trx::RegisterClass<Mesh>(kNorvaEngineImageName, "NorvaEngine", "Mesh")
        .Parent<Object>()
        .Flags(trx::kTypeSealed)
        .Method("get_canAccess", &Mesh::get_canAccess, trx::kMethodPrivate)
        .Method("PrintErrorCantAccessMesh", &Mesh::PrintErrorCantAccessMesh, trx::kMethodPrivate)
        .Method("HasChannel", &Mesh::HasChannel, trx::kMethodPrivate)
        .Method("GetAllocArrayFromChannelImpl", &Mesh::GetAllocArrayFromChannelImpl, trx::kMethodPrivate)
        .Method("SetArrayForChannelImpl", &Mesh::SetArrayForChannelImpl, trx::kMethodPrivate)
        .Method("DefaultDimensionForChannel", &Mesh::DefaultDimensionForChannel, trx::kMethodPrivate)
        .Constructor(&Mesh::Construct)
        .Method("get_triangles", &Mesh::get_triangles)
        .Method("set_triangles", &Mesh::set_triangles)
        .Method("GetTriangles", &Mesh::GetTriangles)
        .Method("GetIndices", &Mesh::GetIndices)
        .Method("get_vertices", &Mesh::get_vertices)
        .Method("set_vertices", &Mesh::set_vertices)
        .Method("get_subMeshCount", &Mesh::get_subMeshCount)
        .Method("set_subMeshCount", &Mesh::set_subMeshCount)
        .Method("RecalculateBounds", &Mesh::RecalculateBounds)
        .Method("RecalculateNormals", &Mesh::RecalculateNormals);
    trx::RegisterClass<CombineInstance>(kNorvaEngineImageName, "NorvaEngine", "CombineInstance")
        .Field("m_MeshInstanceID", &CombineInstance::m_MeshInstanceID, trx::kFieldPrivate)
        .Field("m_SubMeshIndex", &CombineInstance::m_SubMeshIndex, trx::kFieldPrivate)
        .Field("m_Transform", &CombineInstance::m_Transform, trx::kFieldPrivate)
        .Method("get_mesh", &CombineInstance::get_mesh)
        .Method("set_mesh", &CombineInstance::set_mesh)
        .Method("InternalGetMesh", &CombineInstance::InternalGetMesh, trx::kMethodPrivate);
}
} // namespace NorvaEngine
