#pragma once
// Animation bindings of renderers: material references by slot
// ("m_Materials.Array.data[i]", object-reference curves) and shader
// properties of the renderer's materials ("material.NAME" or
// "material.NAME.c", float curves) written as per-renderer overrides.
#include <cstdint>

#include "Runtime/player/objects/GenericPropertyBinding.h"

class RendererAnimationBinding : public IAnimationBinding
{
public:
    static constexpr int32_t kBindingKind = 21;
    static constexpr int32_t kMaterialClassID = 21;

    float GetValue(const BoundCurve&) const override { return 0.0f; }
    void SetValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const override;
    int32_t GetPPtrValue(const BoundCurve& bound) const override;
    bool GenerateBinding(const char* attributeName, bool isObjectReferenceCurve, GenericBinding& outBinding) const override;
    int32_t BindingTypeToClassID(const GenericBinding& binding, int32_t& outIndex) const override;
};

// Attribute bits: 0-27 the property key (a name hash when created, the
// property ID once resolved), 28-29 the component, 30 a colour letter, 31 a
// whole float property.
class RendererMaterialAnimationBinding : public IAnimationBinding
{
public:
    static constexpr int32_t kBindingKind = 22;
    static constexpr int32_t kFloatTypeCode = 100002;
    static constexpr uint32_t kKeyMask = 0x0FFFFFFFu;
    static constexpr uint32_t kComponentShift = 28;
    static constexpr uint32_t kColorBit = 0x40000000u;
    static constexpr uint32_t kFloatBit = 0x80000000u;

    float GetValue(const BoundCurve& bound) const override;
    void SetValue(const BoundCurve& bound, float value) const override;
    bool GenerateBinding(const char* attributeName, bool isObjectReferenceCurve, GenericBinding& outBinding) const override;
    int32_t BindingTypeToClassID(const GenericBinding& binding, int32_t& outIndex) const override;
};
