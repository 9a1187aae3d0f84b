// Native bodies of NorvaEngine.Font over the font asset.
#include "Libraries/NorvaEngine/FontCalls.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/text/Font.h"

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

InternalCallBindingTable GetFontBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_FONT_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
