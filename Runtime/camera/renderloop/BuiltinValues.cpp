/*
 * Resolves a built-in name to an index into the device's value arrays and reads or writes the
 * value there, giving null or writing nothing when the name or the device is missing.
 */
#include "Runtime/camera/renderloop/BuiltinValues.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
// -2: not looked up yet. A miss before the names are registered is not
// kept, so a name used that early is looked up again.
template<class Find>
int CachedIndex(std::atomic<int>& cached, const char* name, Find find)
{
    int index = cached.load(std::memory_order_relaxed);
    if (index != -2)
        return index;
    index = -1;
    // Relaxed order is enough: the index is all that is shared, and threads that race here look up
    // the same fixed slot.
    if (find(name, &index))
        cached.store(index, std::memory_order_relaxed);
    return index;
}
} // namespace

int BuiltinVectorName::Index() const
{
    return CachedIndex(m_Index, m_Name, &FindBuiltinVectorParam);
}

int BuiltinMatrixName::Index() const
{
    return CachedIndex(m_Index, m_Name, &FindBuiltinMatrixParam);
}

Vector4f* GetBuiltinVectorSlot(const BuiltinVectorName& name)
{
    const int index = name.Index();
    // The index is tested before it is used, so the -1 of a miss cannot reach the array.
    return index >= 0 && IsGfxDeviceCreated() ? &GetGfxDevice().GetBuiltinVectors()[index] : nullptr;
}

void SetBuiltinVectorValue(const BuiltinVectorName& name, const Vector4f& value)
{
    if (Vector4f* slot = GetBuiltinVectorSlot(name))
        *slot = value;
}

void SetBuiltinMatrixValue(const BuiltinMatrixName& name, const Matrix4x4f& value)
{
    const int index = name.Index();
    if (index >= 0 && IsGfxDeviceCreated())
        GetGfxDevice().GetBuiltinMatrices()[index] = value;
}
