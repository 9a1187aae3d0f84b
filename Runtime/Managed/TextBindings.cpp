// Native bodies of NorvaEngine.Font and TextMesh over the font asset and the
// 3D text component.
#include <algorithm>

#include "Libraries/NorvaEngine/TextCalls.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextMesh.h"

namespace
{
TextRendering::Font& FontOf(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<TextRendering::Font>(self);
}
} // namespace

ScriptingObjectPtr Font_CUSTOM_get_material(ScriptingObjectPtr self)
{
    Material* material = FontOf(self).GetMaterial();
    return GetManagedWrapper(material);
}

bool Font_CUSTOM_HasCharacter(ScriptingObjectPtr self, char16_t character)
{
    return FontOf(self).GetImpl().HasCharacter(uint32_t(character));
}

bool Font_CUSTOM_get_dynamic(ScriptingObjectPtr self)
{
    return FontOf(self).IsDynamic();
}

int32_t Font_CUSTOM_get_fontSize(ScriptingObjectPtr self)
{
    return FontOf(self).GetFontSize();
}

void TextMesh_CUSTOM_set_text(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    NativeObjectOrThrow<TextRenderingPrivate::TextMesh>(self).SetText(ManagedStringArg(text).ToUtf8());
}

void TextMesh_CUSTOM_INTERNAL_get_color(ScriptingObjectPtr self, NorvaEngine::Color& color)
{
    const ColorRGBA32 stored = NativeObjectOrThrow<TextRenderingPrivate::TextMesh>(self).GetColor();
    color = {stored.r / 255.0f, stored.g / 255.0f, stored.b / 255.0f, stored.a / 255.0f};
}

void TextMesh_CUSTOM_INTERNAL_set_color(ScriptingObjectPtr self, const NorvaEngine::Color& color)
{
    // NaN becomes 0 like a value below the range.
    const auto byte = [](float v) { return uint8_t(std::clamp(v >= 0.0f ? v : 0.0f, 0.0f, 1.0f) * 255.0f + 0.5f); };
    NativeObjectOrThrow<TextRenderingPrivate::TextMesh>(self).SetColor(ColorRGBA32(byte(color.r), byte(color.g), byte(color.b), byte(color.a)));
}

InternalCallBindingTable GetTextBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_TEXT_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
