#pragma once
// Lets animation curves drive plain properties of an engine class that have
// no binding of their own: each property is registered once by its
// serialized field name with a getter and a setter.
#include <cstddef>
#include <cstdint>

class Object;

// What a curve bound to a property carries; the animation system owns the
// full record.
struct BoundCurve
{
    int32_t index = -1;              // binding entry
    Object* targetObject = nullptr;
    uint32_t attributeHash = 0;      // CRC-32 of the attribute name
    bool isObjectReference = false;  // curves that bind object references
    float value = 0.0f;              // the value a setter applies
};

// The binding the animation system resolves a curve to.
struct GenericBinding
{
    uint32_t attributeHash = 0;
    bool isObjectReference = false;
};

// The animation system's binding interface, as far as this side needs it.
class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    virtual float GetValue(const BoundCurve& bound) const = 0;
    virtual void SetValue(const BoundCurve& bound, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve&, int32_t) const {}
    virtual int32_t GetPPtrValue(const BoundCurve&) const { return 0; }
    virtual bool GenerateBinding(const char* attributeName, bool isObjectReferenceCurve, GenericBinding& outBinding) const = 0;
    virtual int32_t BindingTypeToClassID(const GenericBinding& binding, int32_t& outIndex) const = 0;
};

class GenericPropertyBinding : public IAnimationBinding
{
public:
    static constexpr int kMaxProperties = 16;
    typedef float Getter(Object* target, const BoundCurve& bound);
    typedef void Setter(Object* target, const BoundCurve& bound);

    GenericPropertyBinding() = default;

    float GetValue(const BoundCurve& bound) const override;
    void SetValue(const BoundCurve& bound, float value) const override;
    bool GenerateBinding(const char* attributeName, bool isObjectReferenceCurve, GenericBinding& outBinding) const override;
    int32_t BindingTypeToClassID(const GenericBinding& binding, int32_t& outIndex) const override;

    // False (logged) once all entries are taken.
    bool Register(const char* name, int32_t typeCode, Getter* getter, Setter* setter);
    int32_t GetCount() const { return m_Count; }

private:
    uint32_t m_NameHashes[kMaxProperties] = {};
    Getter* m_Getters[kMaxProperties] = {};
    Setter* m_Setters[kMaxProperties] = {};
    int32_t m_TypeCodes[kMaxProperties] = {};
    int32_t m_Count = 0;
};
