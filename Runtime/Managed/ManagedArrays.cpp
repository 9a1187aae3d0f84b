/*
 * Holds the pointer to the host's value classes and hands out array elements after checking their
 * total size in bytes.
 */
#include "Runtime/Managed/ManagedArrays.h"

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"

namespace
{
const EngineValueClasses kNoClasses;
// Never null, so GetEngineValueClasses needs no test. The host's struct is not copied and must
// outlive its use.
const EngineValueClasses* s_Classes = &kNoClasses;
} // namespace

void SetEngineValueClasses(const EngineValueClasses* classes)
{
    s_Classes = classes != nullptr ? classes : &kNoClasses;
}

const EngineValueClasses& GetEngineValueClasses()
{
    return *s_Classes;
}

void* GetManagedArrayElements(ScriptingArrayPtr array, int32_t elementSize, int64_t count, const char* what)
{
    if (array == nullptr)
        return nullptr;
    const int64_t held = GetManagedArrayLengthUnchecked(array) * int64_t(GetManagedArrayClassElementSize(GetManagedObjectClass(array)));
    // Dividing avoids the overflow that count * elementSize could cause: 48 bytes held at 12 each
    // allow 4 elements. The size test must precede the division.
    if (count < 0 || elementSize <= 0 || count > held / elementSize)
    {
        ErrorString(Format("%s: the array holds %lld bytes, not %lld elements of %d bytes", what, static_cast<long long>(held),
                           static_cast<long long>(count), elementSize));
        return nullptr;
    }
    return GetManagedArrayElementPtr(array, 0, elementSize);
}
