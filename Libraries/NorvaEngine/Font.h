#pragma once
// NorvaEngine.Font: the script face of a font asset. Scripts read its
// material, size and whether it is dynamic, ask whether it has a character,
// and hear when a dynamic font's glyph texture was rebuilt: the class-wide
// textureRebuilt event with the font, then the font's own callback.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace NorvaEngine
{
class Font;
class Material;

// Font.FontTextureRebuildCallback: no argument, no result.
class FontTextureRebuildCallback : public trx::TypedDelegate<void()>
{
};

// The handler type of Font.textureRebuilt: takes the font.
class FontTextureRebuiltHandler : public trx::TypedDelegate<void(Font*)>
{
};

class Font : public Object
{
public:
    // Add and remove are safe against other writers.
    static trx::Delegate* textureRebuilt;
    static void add_textureRebuilt(FontTextureRebuiltHandler* handler);
    static void remove_textureRebuilt(FontTextureRebuiltHandler* handler);
    // Called by the engine by name once a font's texture was rebuilt: the
    // class-wide handlers first, then the font's own callback; a null font
    // raises NullReferenceException after the class-wide handlers ran.
    static void InvokeTextureRebuilt_Internal(Font* font);

    FontTextureRebuildCallback* get_textureRebuildCallback() { return m_FontTextureRebuildCallback; }
    void set_textureRebuildCallback(FontTextureRebuildCallback* callback) { m_FontTextureRebuildCallback = callback; }

    Material* get_material();
    bool HasCharacter(char16_t character);
    bool get_dynamic();
    int32_t get_fontSize();

    FontTextureRebuildCallback* m_FontTextureRebuildCallback = nullptr;
};

} // namespace NorvaEngine
