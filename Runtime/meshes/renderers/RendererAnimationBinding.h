#pragma once
// Animation bindings of renderers: material references by slot
// ("m_Materials.Array.data[i]", object-reference curves) and shader
// properties of the renderer's materials ("material.NAME" or
// "material.NAME.c", float curves) written as per-renderer overrides.
#include <cstdint>

#include "Runtime/core/object/IAnimation.h"

class RendererAnimationBinding final : public IAnimationBinding
{
public:
    static constexpr int32_t kBindingKind = 21;
    static constexpr int32_t kMaterialClassID = 21;

    ~RendererAnimationBinding() = default;
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bound, InstanceID instanceID) const override;
    InstanceID GetPPtrValue(const BoundCurve& bound) const override;
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& out) const override;
    // The slot index becomes the bound curve's payload.
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundCurve& out) const override;
};

// Attribute bits: 0-27 the property key (a name hash when created, the
// property ID once resolved), 28-29 the component, 30 a colour letter, 31 a
// whole float property.
class RendererMaterialAnimationBinding final : public IAnimationBinding
{
public:
    static constexpr int32_t kBindingKind = 22;
    static constexpr int32_t kFloatTypeCode = 100002;
    static constexpr uint32_t kKeyMask = 0x0FFFFFFFu;
    static constexpr uint32_t kComponentShift = 28;
    static constexpr uint32_t kColorBit = 0x40000000u;
    static constexpr uint32_t kFloatBit = 0x80000000u;

    ~RendererMaterialAnimationBinding() = default;
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundCurve&) const override { return kInstanceIDNone; }
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& out) const override;
    // The payload is the attribute with the name hash turned into the property ID.
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundCurve& out) const override;
};
