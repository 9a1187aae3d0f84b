#pragma once
// Interface of the text rendering module, reached through GetITextRendering()
// (null when the module is absent). The module declares its operations here.
#include <cstdint>

struct ColorRGBA32;
struct Rectf;
struct Vector2f;
class UTF16String;

namespace TextRendering
{
class Font;
class TextMeshGenerator;

class ITextRendering
{
public:
    virtual ~ITextRendering() = default;

    virtual TextMeshGenerator* GetGenerator(const UTF16String& text, Font* font, int anchor, int alignment, bool richText, bool pixelSnapping,
                                            const ColorRGBA32& color, int fontSize, float wrapWidth, float tabSize, float lineSpacing,
                                            float pixelsPerPoint, int fontStyle) = 0;
    virtual Vector2f GetCursorPosition(TextMeshGenerator& generator, const Rectf& rect, int characterIndex) = 0;
    virtual int32_t GetCursorIndexAtPosition(TextMeshGenerator& generator, const Rectf& rect, const Vector2f& point) = 0;
    virtual void Flush() = 0;
    virtual int32_t GetCharacterIndexAtWidth(Font& font, const uint16_t* text, int length, int size, int style, float width) = 0;
};
}
