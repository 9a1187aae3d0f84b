/*
 * Feeds one macro list of script-visible mesh methods to the macro that declares internal calls.
 * Each row ties a class and method name to a script signature in text and to the C++ return and
 * parameter types that carry the call. The two halves describe the same call, so a change to one
 * needs the matching change in the other.
 */
#pragma once
// The internal calls of Mesh: the one list both the script side and the
// engine's bodies (Runtime/Managed/MeshBindings.cpp) are checked against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

// The signature text leaves out the receiver, so a Mesh row has one more C++ parameter than the
// text names: HasChannel lists one enum but takes a trx::Object* and an int32_t. Enums travel as
// int32_t. InternalGetMesh has no receiver, and its single int32_t is the System.Int32 listed.
#define NORVA_MESH_CALLS(X)                                                                                            \
    X(Mesh, get_canAccess, "()", bool, trx::Object*)                                                                   \
    X(Mesh, PrintErrorCantAccessMesh, "(NorvaEngine.Mesh/InternalShaderChannel)", void, trx::Object*, int32_t)         \
    X(Mesh, HasChannel, "(NorvaEngine.Mesh/InternalShaderChannel)", bool, trx::Object*, int32_t)                       \
    X(Mesh, GetAllocArrayFromChannelImpl, "(NorvaEngine.Mesh/InternalShaderChannel,NorvaEngine.Mesh/InternalVertexChannelType,System.Int32)", trx::ArrayBase*, trx::Object*, int32_t, int32_t, int32_t) \
    X(Mesh, SetArrayForChannelImpl, "(NorvaEngine.Mesh/InternalShaderChannel,NorvaEngine.Mesh/InternalVertexChannelType,System.Int32,System.Array,System.Int32)", void, trx::Object*, int32_t, int32_t, int32_t, trx::ArrayBase*, int32_t) \
    X(Mesh, PrintErrorCantAccessMeshForIndices, "()", void, trx::Object*)                                              \
    X(Mesh, PrintErrorBadSubmeshIndexTriangles, "()", void, trx::Object*)                                              \
    X(Mesh, PrintErrorBadSubmeshIndexIndices, "()", void, trx::Object*)                                                \
    X(Mesh, GetTrianglesImpl, "(System.Int32)", trx::ArrayBase*, trx::Object*, int32_t)                                \
    X(Mesh, GetIndicesImpl, "(System.Int32)", trx::ArrayBase*, trx::Object*, int32_t)                                  \
    X(Mesh, SetTrianglesImpl, "(System.Int32,System.Array,System.Int32,System.Boolean)", void, trx::Object*, int32_t, trx::ArrayBase*, int32_t, bool) \
    X(Mesh, RecalculateNormals, "()", void, trx::Object*)                                                              \
    X(Mesh, CombineMeshes, "(NorvaEngine.CombineInstance[],System.Boolean,System.Boolean)", void, trx::Object*, trx::ArrayBase*, bool, bool) \
    X(CombineInstance, InternalGetMesh, "(System.Int32)", trx::Object*, int32_t)

// Uses the list by name, so it has to stay below the definition.
NORVA_DECLARE_INTERNAL_CALLS(NORVA_MESH_CALLS)
