#pragma once
// NorvaEngine.Font and TextMesh: the script faces of a font asset and of
// the 3D text component. Scripts read a font's material, size and whether
// it is dynamic, ask whether it has a character, and hear when a dynamic
// font's glyph texture was rebuilt: the class-wide textureRebuilt event with
// the font, then the font's own callback. A 3D text takes its text and
// colour from scripts.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/String.h"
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

class TextMesh : public Component
{
public:
    // Rebuilds the text's mesh when the text differs.
    void set_text(trx::String* text);
    // Kept as four bytes: a read gives each channel as a multiple of 1/255.
    Color get_color();
    void set_color(const Color& color);
};

} // namespace NorvaEngine
