#pragma once
// Built-in vectors and matrices the render loops set by name: each name's
// slot in the device's built-in value arrays is looked up on its first use
// and kept (the slots are fixed), so setting a value while rendering is an
// index rather than a name search.
#include <atomic>

class Matrix4x4f;
struct Vector4f;

class BuiltinVectorName
{
public:
    explicit constexpr BuiltinVectorName(const char* name) : m_Name(name) {}
    // -1 for a name that is not a built-in vector.
    int Index() const;

private:
    const char* m_Name;
    mutable std::atomic<int> m_Index{-2};
};

class BuiltinMatrixName
{
public:
    explicit constexpr BuiltinMatrixName(const char* name) : m_Name(name) {}
    int Index() const;

private:
    const char* m_Name;
    mutable std::atomic<int> m_Index{-2};
};

// The device's slot, or null without a device or for a name that is not built in.
Vector4f* GetBuiltinVectorSlot(const BuiltinVectorName& name);
// Nothing without a device or for a name that is not built in.
void SetBuiltinVectorValue(const BuiltinVectorName& name, const Vector4f& value);
void SetBuiltinMatrixValue(const BuiltinMatrixName& name, const Matrix4x4f& value);
