/*
 * Holds the 3D physics calls as one macro list, pairing each script signature with its native
 * types, and passes that list to the declaring macro.
 */
#pragma once
// The internal calls of the 3D physics script API: the one list both the
// script side (Physics.cpp) and the engine's bodies
// (Runtime/Managed/PhysicsBindings.cpp) are checked against.
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/Physics.h"
#include "Platform/Trevix/Array.h"

// The test form reports only whether something was hit; the second form also fills a RaycastHit,
// which sits third, ahead of distance and mask, unlike the 2D call where it comes last.
// QueryTriggerInteraction travels as int32_t. In the last row the first trx::Object* is the
// returned body and the second is the collider asked.
#define NORVA_PHYSICS_CALLS(X)                                                                                                          \
    X(Physics, INTERNAL_CALL_Internal_RaycastTest,                                                                                      \
      "(NorvaEngine.Vector3&,NorvaEngine.Vector3&,System.Single,System.Int32,NorvaEngine.QueryTriggerInteraction)", bool,               \
      NorvaEngine::Vector3&, NorvaEngine::Vector3&, float, int32_t, int32_t)                                                            \
    X(Physics, INTERNAL_CALL_Internal_Raycast,                                                                                          \
      "(NorvaEngine.Vector3&,NorvaEngine.Vector3&,NorvaEngine.RaycastHit&,System.Single,System.Int32,NorvaEngine.QueryTriggerInteraction)", \
      bool, NorvaEngine::Vector3&, NorvaEngine::Vector3&, NorvaEngine::RaycastHit&, float, int32_t, int32_t)                           \
    X(Physics, INTERNAL_CALL_RaycastAll,                                                                                                \
      "(NorvaEngine.Vector3&,NorvaEngine.Vector3&,System.Single,System.Int32,NorvaEngine.QueryTriggerInteraction)", trx::ArrayBase*,    \
      NorvaEngine::Vector3&, NorvaEngine::Vector3&, float, int32_t, int32_t)                                                            \
    X(Collider, get_attachedRigidbody, "()", trx::Object*, trx::Object*)

// Expands every row above, so the list has to be complete before this line.
NORVA_DECLARE_INTERNAL_CALLS(NORVA_PHYSICS_CALLS)
