/*
 * Makes one-dimensional managed arrays as a single collector block, with the header first and the
 * elements right behind it. A missing class or an unattached thread is logged and answers null,
 * while bad lengths, unusable classes and exhausted memory raise managed exceptions.
 */
#include "Platform/Trevix/Array.h"

#include <limits>
#include <new>

#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/Log.h"

namespace trx
{
ArrayBase* NewArray(const Class* elementClass, int64_t length)
{
    if (elementClass == nullptr)
    {
        TRX_LOG_ERROR("A managed array needs an element class.");
        return nullptr;
    }
    if (length < 0)
        RaiseException("System", "OverflowException", "Arithmetic operation resulted in an overflow: negative array length.");
    EnsureMetadataSealed();
    if (!IsCurrentThreadAttached())
    {
        TRX_LOG_ERROR("A managed array was asked for on a thread that is not attached to the managed runtime.");
        return nullptr;
    }
    if (!IsUsableClass(elementClass))
    {
        // Its element size is unknown: an array sized by a guess would be
        // overrun by the code that fills it.
        RaiseException("System", "TypeLoadException",
                       ("Can't make an array of " + (elementClass->registered ? elementClass->FullName() : std::string("an unregistered C++ type")) +
                        ": it is not a registered managed class, or its registration was refused.")
                           .c_str());
    }
    const int64_t elementSize = elementClass->StoredSize();
    // Keeps the whole block, header included, within int32 range: for 8-byte elements the limit is
    // (2147483647 - 32) / 8 = 268435451. Dividing the limit instead of multiplying the length
    // means the test itself can't overflow, and a zero size never becomes the divisor.
    if (elementSize > 0 && length > (std::numeric_limits<int32_t>::max() - int64_t(sizeof(ArrayBase))) / elementSize)
        RaiseOutOfMemoryException();
    Class* arrayClass = GetArrayClass(const_cast<Class*>(elementClass), 1);
    const size_t size = sizeof(ArrayBase) + size_t(length * elementSize);
    // Arrays of references are always scanned, since the array may be all that keeps its elements
    // alive.
    const bool pointerFree = elementClass->isValueType && elementClass->pointerFree;
    void* memory = pointerFree ? AllocateAtomic(size) : AllocateScanned(size);
    if (memory == nullptr)
        RaiseOutOfMemoryException();
    // Construction resets the element class to null and the length to 0, so both are filled in
    // afterwards.
    ArrayBase* array = static_cast<ArrayBase*>(arrayClass->construct != nullptr ? arrayClass->construct(memory) : new (memory) ArrayBase());
    ObjectHeaderAccess::SetClass(array, arrayClass);
    array->m_ElementClass = elementClass;
    array->m_Length = length;
    return array;
}
} // namespace trx
