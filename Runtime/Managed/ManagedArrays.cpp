#include "Runtime/Managed/ManagedArrays.h"

#include "Runtime/core/logging/LogAssert.h"

namespace
{
const ManagedArraySeam* s_Seam = nullptr;
const CoreScriptingClasses kNoClasses;
} // namespace

void SetManagedArraySeam(const ManagedArraySeam* seam)
{
    s_Seam = seam;
}

ScriptingArrayPtr NewManagedArray(const ScriptingClass* elementClass, int64_t count)
{
    if (s_Seam == nullptr || s_Seam->newArray == nullptr)
    {
        ErrorString("NewManagedArray: no scripting host to make managed arrays");
        return nullptr;
    }
    if (elementClass == nullptr || count < 0)
    {
        ErrorString("NewManagedArray: invalid element class or length");
        return nullptr;
    }
    return s_Seam->newArray(elementClass, count);
}

void* GetManagedArrayElementAddress(ScriptingArrayPtr array, int32_t elementSize, int64_t index)
{
    if (array == nullptr || s_Seam == nullptr || s_Seam->elementAddress == nullptr)
        return nullptr;
    return s_Seam->elementAddress(array, elementSize, index);
}

const CoreScriptingClasses& GetCoreScriptingClasses()
{
    return s_Seam != nullptr ? s_Seam->classes : kNoClasses;
}
