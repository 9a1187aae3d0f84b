#pragma once
// Lets animation curves drive plain properties of an engine class that have
// no binding of their own: each property is registered once by its
// serialized field name with a getter and a setter.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/object/IAnimation.h"

class Object;

class GenericPropertyBinding final : public IAnimationBinding
{
public:
    static constexpr int kMaxProperties = 16;
    typedef float Getter(Object* target);
    typedef void Setter(Object* target, float value);

    GenericPropertyBinding() = default;
    ~GenericPropertyBinding() = default;

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundCurve&) const override { return kInstanceIDNone; }
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& out) const override;
    // The bound curve carries the property's entry as its payload.
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundCurve& out) const override;

    // False (logged) once all entries are taken.
    bool Register(const char* name, int32_t typeCode, Getter* getter, Setter* setter);
    int32_t GetCount() const { return m_Count; }

private:
    int32_t FindEntry(const BoundCurve& bound) const;

    uint32_t m_NameHashes[kMaxProperties] = {};
    Getter* m_Getters[kMaxProperties] = {};
    Setter* m_Setters[kMaxProperties] = {};
    int32_t m_TypeCodes[kMaxProperties] = {};
    int32_t m_Count = 0;
};
