#pragma once
// Turns the key of an animated property (GenericBinding) and the Transform
// its path leads to into a BoundCurve: a pointer into the target's memory or
// a registered custom binding, plus the object to tell about changes. One
// process-wide cache; tables of animatable fields are built once per class
// and per script class, then every binding is a binary search.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/core/object/IAnimation.h"
#include "Runtime/core/utility/DynamicArray.h"

class Object;
class Transform;
#include "Runtime/core/scripting/ScriptingTypes.h"

struct GenericPropertyRecord
{
    uint32_t hash;
    int32_t offset;
    int32_t bindType;
    int32_t classID;
};

// One allocation: the header and its records, sorted ascending by hash.
struct GenericPropertyTable
{
    const trx::Class* managedClass;
    int32_t classID;
    uint64_t count;
    GenericPropertyRecord* records;
};

class GenericAnimationBindingCache
{
public:
    GenericAnimationBindingCache();
    ~GenericAnimationBindingCache();
    GenericAnimationBindingCache(const GenericAnimationBindingCache&) = delete;
    GenericAnimationBindingCache& operator=(const GenericAnimationBindingCache&) = delete;

    // Refused (logged) for a custom type outside 0 to 30.
    bool RegisterIAnimationBinding(int32_t classID, int32_t customType, IAnimationBinding* binding);
    void UnregisterIAnimationBinding(int32_t classID, int32_t customType);
    IAnimationBinding* GetCustomBinding(int32_t customType) const;

    void CreateGenericBinding(const std::string& path, int32_t classID, InstanceID script, const std::string& attribute, bool isPPtrCurve,
                              GenericBinding& out) const;
    // The class ID or pseudo type of the bound value, -1 when nothing was bound.
    int32_t BindCurve(const GenericBinding& binding, Transform& transform, BoundCurve& out);
    int32_t BindPPtrCurve(const GenericBinding& binding, Transform& transform, BoundCurve& out);

    void ClearScriptTables();
    size_t GetNativeTableSlots() const { return m_NativeTables.size(); }

private:
    int32_t BindCustom(const GenericBinding& binding, Transform& transform, BoundCurve& out);
    int32_t BindScript(const GenericBinding& binding, Transform& transform, BoundCurve& out);
    int32_t BindNative(const GenericBinding& binding, Transform& transform, BoundCurve& out);

    struct Registration
    {
        int32_t classID;
        int32_t customType;
    };
    dynamic_array<Registration> m_Registrations;
    dynamic_array<IAnimationBinding*> m_BindingsByCustomType;
    dynamic_array<GenericPropertyTable*> m_NativeTables;
    dynamic_array<GenericPropertyTable*> m_ScriptTables;
    uint32_t m_IsActiveHash;
};

// Null before start-up made it and after shutdown.
GenericAnimationBindingCache* GetGenericAnimationBindingCache();
void CreateGenericAnimationBindingCache();
void DestroyGenericAnimationBindingCache();

bool IsMuscleBinding(const GenericBinding& binding);

// Writes report whether the stored value changed; custom bindings and
// GameObject activation never do.
bool SetBoundCurveFloatValue(const BoundCurve& bound, float value);
bool SetBoundCurvePPtrValue(const BoundCurve& bound, InstanceID value);
float GetBoundCurveFloatValue(const BoundCurve& bound);
InstanceID GetBoundCurvePPtrValue(const BoundCurve& bound);

// The i-th value into the i-th bound curve; a target whose values changed is
// told once per run of consecutive changes (AwakeAfterLoad with mode 16).
void ApplyBoundFloatValues(const BoundCurve* curves, size_t count, const float* values);
void ApplyBoundPPtrValues(const BoundCurve* curves, size_t count, const int32_t* values);

// Debug builds stop when a raw field write would land outside its object.
void CheckBoundFieldInsideObject(const BoundCurve& bound, size_t fieldSize);
