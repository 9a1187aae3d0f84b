/*
 * Links animation curves to renderers, one class swapping materials by slot and the other driving
 * single floats of shader properties. GenerateBinding turns a curve's text name into a 32-bit
 * attribute, BindValue checks the target and packs that attribute into the bound curve's payload,
 * and the getters and setters unpack the payload on each call. The classes hold no state of their
 * own, so whatever a later step needs must fit in the payload. Property values are read from the
 * renderer's property sheet or its materials, but written to the sheet alone.
 */
#include "Runtime/meshes/renderers/RendererAnimationBinding.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/object/IEnlighten.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/meshes/renderers/Renderer.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ShaderPropertySheet.h"

namespace
{
constexpr const char kMaterialsPrefix[] = "m_Materials.Array.data[";
constexpr const char kMaterialPrefix[] = "material.";

// Null stands for both a missing target and one that is no renderer, so callers need a single test
// before using the result.
Renderer* BoundRenderer(const BoundCurve& bound)
{
    Object* target = bound.targetObject;
    return target != nullptr && target->IsDerivedFrom(TypeOf<Renderer>()) ? static_cast<Renderer*>(target) : nullptr;
}

// The component of a letter: x/r 0, y/g 1, z/b 2, w/a 3; -1 for any other.
int ComponentOf(char c, bool& color)
{
    static const char kVector[] = "xyzw";
    static const char kColor[] = "rgba";
    for (int i = 0; i < 4; ++i)
    {
        if (c == kVector[i])
        {
            color = false;
            return i;
        }
        // color is set on a match alone, so the caller gives it a value first.
        if (c == kColor[i])
        {
            color = true;
            return i;
        }
    }
    return -1;
}

// False for a name too long to be a shader property's.
bool RegisterName(const char* name, size_t length, uint32_t& key)
{
    char buffer[256];
    // The terminator takes one byte, so 255 characters is the longest name that passes.
    if (length >= sizeof(buffer))
        return false;
    // Copied because more text may follow the name: for "_Color.r" the length is 6 and the next
    // byte is a dot, not a terminator.
    std::memcpy(buffer, name, length);
    buffer[length] = '\0';
    // The name must be known by the time the binding is resolved.
    MakeFastPropertyName(buffer);
    key = ComputePropertyNameHash(buffer);
    return true;
}
} // namespace

void RendererAnimationBinding::SetPPtrValue(const BoundCurve& bound, InstanceID instanceID) const
{
    Renderer* renderer = BoundRenderer(bound);
    const intptr_t slot = bound.GetPayload();
    // The slot is checked on each call because BindValue does not compare it with the material
    // count. Slots 0 to count - 1 pass; for others nothing is set.
    if (renderer != nullptr && slot >= 0 && slot < renderer->GetMaterialCount())
        renderer->SetMaterial(PPtr<Material>(instanceID), int32_t(slot));
}

InstanceID RendererAnimationBinding::GetPPtrValue(const BoundCurve& bound) const
{
    const Renderer* renderer = BoundRenderer(bound);
    const intptr_t slot = bound.GetPayload();
    if (renderer == nullptr || slot < 0 || slot >= renderer->GetMaterialCount())
        return kInstanceIDNone;
    return renderer->GetMaterial(int32_t(slot)).GetInstanceID();
}

int32_t RendererAnimationBinding::BindValue(Object& target, const GenericBinding& binding, BoundCurve& out) const
{
    if (!binding.isPPtrCurve || !target.IsDerivedFrom(TypeOf<Renderer>()))
        return -1;
    // The cast brings a negative slot back: -2 is held as 0xFFFFFFFE in the attribute and becomes
    // -2 again, which the slot tests then turn away.
    out.SetPayload(int32_t(binding.attribute));
    return kMaterialClassID;
}

bool RendererAnimationBinding::GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& out) const
{
    const char* attributeName = attribute.c_str();
    if (!isPPtrCurve || std::strncmp(attributeName, kMaterialsPrefix, sizeof(kMaterialsPrefix) - 1) != 0 ||
        std::strchr(attributeName, ']') == nullptr)
        return false;
    const char* digits = attributeName + sizeof(kMaterialsPrefix) - 1;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a stale value would make
    // a good index look bad.
    errno = 0;
    const long index = std::strtol(digits, &end, 10);
    // end == digits catches brackets without a number, as in "data[]", and the INT32 limits matter
    // where long has 64 bits. Of the negative numbers in range only -1 is refused here; the others
    // pass and are stopped when the slot is used.
    if (end == digits || errno != 0 || index == -1 || index < INT32_MIN || index > INT32_MAX)
        return false;
    out.attribute = uint32_t(int32_t(index));
    out.isPPtrCurve = 1;
    return true;
}

bool RendererMaterialAnimationBinding::GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& out) const
{
    const char* attributeName = attribute.c_str();
    if (isPPtrCurve || std::strncmp(attributeName, kMaterialPrefix, sizeof(kMaterialPrefix) - 1) != 0)
        return false;
    const char* rest = attributeName + sizeof(kMaterialPrefix) - 1;
    const size_t length = std::strlen(rest);
    const char* dot = std::strchr(rest, '.');
    uint32_t key = 0;
    if (dot == nullptr)
    {
        if (!RegisterName(rest, length, key))
            return false;
        out.attribute = kFloatBit | key;
        out.isPPtrCurve = 0;
        return true;
    }
    const size_t p = size_t(dot - rest);
    // Exactly one letter must follow the first dot. For "_Color.g", p is 6 and length is 8, so it
    // passes; "_Color." and "_Color.rg" fail.
    if (!RegisterName(rest, p, key) || p + 2 != length)
        return false;
    bool color = false;
    const int component = ComponentOf(rest[p + 1], color);
    if (component < 0)
        return false;
    // For "_Color.g" the component is 1, giving 0x10000000, and the colour letter adds 0x40000000,
    // so together they put 0x50000000 above the key.
    out.attribute = key | (uint32_t(component) << kComponentShift) | (color ? kColorBit : 0u);
    out.isPPtrCurve = 0;
    return true;
}

int32_t RendererMaterialAnimationBinding::BindValue(Object& target, const GenericBinding& binding, BoundCurve& out) const
{
    if (binding.isPPtrCurve || !target.IsDerivedFrom(TypeOf<Renderer>()))
        return -1;
    FastPropertyName name;
    name.InitFromNameHash(binding.attribute & kKeyMask);
    // A hash that yields no valid name does not fail the binding: the ID field is filled with 28
    // ones instead, and the four bits above it carry over unchanged.
    const uint32_t id = name.IsValid() ? uint32_t(name.index) & kKeyMask : kKeyMask;
    out.SetPayload(int32_t(id | (binding.attribute & ~kKeyMask)));
    return kFloatTypeCode;
}

float RendererMaterialAnimationBinding::GetFloatValue(const BoundCurve& bound) const
{
    const Renderer* renderer = BoundRenderer(bound);
    if (renderer == nullptr)
        return 0.0f;
    // The payload was stored through int32_t, so it is negative for a whole float, whose top bit
    // is set; the cast back to 32 bits restores the flags.
    const uint32_t attribute = uint32_t(bound.GetPayload());
    const FastPropertyName id(int32_t(attribute & kKeyMask));
    const int component = int((attribute >> kComponentShift) & 3);
    // The renderer's own values first, then the first of its materials that has the property.
    if (const ShaderPropertySheet* sheet = renderer->GetCustomProperties())
    {
        if ((attribute & kFloatBit) == 0)
        {
            const int32_t index = sheet->FindPropertyIndex(id, kShaderPropVector);
            if (index >= 0)
                return sheet->GetVector(index)[component];
        }
        else if ((attribute & kColorBit) == 0)
        {
            const int32_t index = sheet->FindPropertyIndex(id, kShaderPropFloat);
            if (index >= 0)
                return sheet->GetFloat(index);
        }
    }
    // GenerateBinding gives a whole float no colour bit; an attribute with both bits reads as 0
    // here, and SetFloatValue stores no value for it.
    if ((attribute & kFloatBit) != 0 && (attribute & kColorBit) != 0)
        return 0.0f;
    for (int32_t m = 0; m < renderer->GetMaterialCount(); ++m)
    {
        Material* material = renderer->GetMaterial(m);
        if (material == nullptr || !material->HasProperty(id))
            continue;
        if ((attribute & kFloatBit) != 0)
            return material->GetFloat(id);
        // Vectors are fetched as colours too, so x, y, z and w come from r, g, b and a.
        const ColorRGBAf color = material->GetColor(id);
        const float components[4] = {color.r, color.g, color.b, color.a};
        return components[component];
    }
    return 0.0f;
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    Renderer* renderer = BoundRenderer(bound);
    if (renderer == nullptr)
        return;
    ShaderPropertySheet* sheet = renderer->GetWritablePropertyBlock();
    if (sheet == nullptr)
        return;
    const uint32_t attribute = uint32_t(bound.GetPayload());
    const FastPropertyName id(int32_t(attribute & kKeyMask));
    // The colour bit is not looked at for a vector, so ".g" and ".y" both set component 1.
    if ((attribute & kFloatBit) == 0)
        sheet->SetVectorComponent(id, int((attribute >> kComponentShift) & 3), Vector4f(0, 0, 0, 0), value);
    else if ((attribute & kColorBit) == 0)
        sheet->SetFloat(id, value);
    // Must follow the write, or the hash would describe the old values.
    sheet->ComputeHash();
    // A clip animating the emission colour tells realtime GI once per
    // evaluation, after its blue component.
    static const FastPropertyName kEmissionColor = MakeFastPropertyName("_EmissionColor");
    // Component 2 is reached by ".b" and ".z" alike.
    const bool blueComponent = (attribute & kFloatBit) == 0 && ((attribute >> kComponentShift) & 3) == 2;
    IEnlighten* gi = GetIEnlighten();
    if (gi == nullptr || !blueComponent || id != kEmissionColor || renderer->GetRealtimeLightmapIndex() > 0xFFFD)
        return;
    // value holds the blue part alone, so the whole colour is read back from the sheet.
    const int32_t emission = sheet->FindVector(kEmissionColor);
    if (emission < 0)
        return;
    const Vector4f color = sheet->GetVector(emission);
    gi->UpdateDynamicEmission(*renderer, ColorRGBAf(color.x, color.y, color.z, color.w));
}
