/*
 * Keeps the signatures of the 2D physics calls in one macro list, which is expanded by applying
 * another macro to each row. Each row ties a class and member name to a script signature and to
 * the matching native types. The final line feeds the list to the declaring macro, so a changed
 * row changes what both sides compile against.
 */
#pragma once
// The internal calls of the 2D physics script API: the one list both the
// script side (Physics2D.cpp) and the engine's bodies
// (Runtime/Managed/Physics2DBindings.cpp) are checked against.
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Platform/Trevix/Array.h"

// A row reads: class, member, script signature, native return type, native parameters. Instance
// calls take the object as a leading trx::Object* that the signature string omits: AddTorque lists
// two script parameters but three native ones. INTERNAL_CALL_AddRelativeForce names Rigidbody2D in
// its string because it is static and passes the body explicitly. Enums travel as int32_t and
// arrays as trx::ArrayBase*. Each row except the last must end in a backslash, or the macro stops
// there.
#define NORVA_PHYSICS2D_CALLS(X)                                                                                                   \
    X(Rigidbody2D, INTERNAL_get_velocity, "(NorvaEngine.Vector2&)", void, trx::Object*, NorvaEngine::Vector2&)                     \
    X(Rigidbody2D, set_bodyType, "(NorvaEngine.RigidbodyType2D)", void, trx::Object*, int32_t)                                     \
    X(Rigidbody2D, INTERNAL_CALL_AddRelativeForce, "(NorvaEngine.Rigidbody2D,NorvaEngine.Vector2&,NorvaEngine.ForceMode2D)", void, \
      trx::Object*, NorvaEngine::Vector2&, int32_t)                                                                                 \
    X(Rigidbody2D, AddTorque, "(System.Single,NorvaEngine.ForceMode2D)", void, trx::Object*, float, int32_t)                      \
    X(Collider2D, set_isTrigger, "(System.Boolean)", void, trx::Object*, bool)                                                     \
    X(CircleCollider2D, get_radius, "()", float, trx::Object*)                                                                     \
    X(CircleCollider2D, set_radius, "(System.Single)", void, trx::Object*, float)                                                  \
    X(PolygonCollider2D, set_points, "(NorvaEngine.Vector2[])", void, trx::Object*, trx::ArrayBase*)                               \
    X(PolygonCollider2D, SetPath, "(System.Int32,NorvaEngine.Vector2[])", void, trx::Object*, int32_t, trx::ArrayBase*)            \
    X(PolygonCollider2D, set_pathCount, "(System.Int32)", void, trx::Object*, int32_t)                                             \
    X(AreaEffector2D, get_forceMagnitude, "()", float, trx::Object*)                                                               \
    X(AreaEffector2D, set_forceMagnitude, "(System.Single)", void, trx::Object*, float)                                            \
    X(PointEffector2D, get_forceMagnitude, "()", float, trx::Object*)                                                              \
    X(PointEffector2D, set_forceMagnitude, "(System.Single)", void, trx::Object*, float)                                           \
    X(Physics2D, INTERNAL_CALL_Internal_Raycast,                                                                                   \
      "(NorvaEngine.Vector2&,NorvaEngine.Vector2&,System.Single,System.Int32,System.Single,System.Single,NorvaEngine.RaycastHit2D&)", \
      void, NorvaEngine::Vector2&, NorvaEngine::Vector2&, float, int32_t, float, float, NorvaEngine::RaycastHit2D&)                 \
    X(Physics2D, INTERNAL_CALL_GetRayIntersectionAll, "(NorvaEngine.Ray&,System.Single,System.Int32)", trx::ArrayBase*,            \
      NorvaEngine::Ray&, float, int32_t)

// Must follow the list and the includes that supply its types; a row added above needs no edit
// here.
NORVA_DECLARE_INTERNAL_CALLS(NORVA_PHYSICS2D_CALLS)
