#pragma once
// References to a 2D physics material are stored under the material's class
// name even while the material class has no code in this runtime: the stored
// type tree must name "PPtr<PhysicsMaterial2D>" so data authored for it reads.
#include "Runtime/core/object/PPtr.h"
#include "Runtime/serialize/json/JsonSerializeTraits.h"
#include "Runtime/serialize/transfer/SerializeTraits.h"

class PhysicsMaterial2D;

template<>
inline const char* GetPPtrTypeString<PhysicsMaterial2D>()
{
    return "PPtr<PhysicsMaterial2D>";
}

template<>
inline const char* GetJsonPPtrTypeString<PhysicsMaterial2D>()
{
    return "PPtr<$PhysicsMaterial2D>";
}
