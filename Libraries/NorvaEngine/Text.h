#pragma once
// NorvaEngine.Font, TextGenerationSettings, TextGenerator and TextMesh: a
// font asset's script face with its texture-rebuilt notification, a reusable
// text layout that keeps its last result (vertices, characters and lines
// handed out in lists it owns) and asks the engine again only when the text
// or the settings change, and the 3D text component's text and colour.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Libraries/NorvaEngine/TextCalls.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace NorvaEngine
{
class Font;
class Material;

// Font.FontRebuildCallback: no argument, no result.
class FontRebuildCallback : public trx::TypedDelegate<void()>
{
};
// What Font.textureRebuilt holds: handlers of the font rebuilt.
class FontTextureRebuiltHandler : public trx::TypedDelegate<void(Font*)>
{
};

class Font : public Object
{
public:
    trx::Delegate* rebuildCallback = nullptr;
    // Raised for every font whose dynamic texture was rebuilt; add and
    // remove are safe against other writers.
    static trx::Delegate* textureRebuilt;
    static void add_textureRebuilt(FontTextureRebuiltHandler* handler);
    static void remove_textureRebuilt(FontTextureRebuiltHandler* handler);
    // Called by the engine by name: the static handlers first, then the
    // font's own callback.
    static void InvokeTextureRebuilt_Internal(Font* font);

    Material* get_material();
    bool HasCharacter(char16_t c);
    bool get_dynamic();
    int32_t get_fontSize();

    TRX_DECLARE_CLASS(Font, Object)
    TRX_FIELDS(rebuildCallback)
    TRX_METHODS(get_material, HasCharacter, get_dynamic, get_fontSize, add_textureRebuilt, remove_textureRebuilt)
    TRX_PRIVATE_METHODS(InvokeTextureRebuilt_Internal)
    static void TrxMore(trx::ClassBuilder<Font> builder);
};

// One layout request, copied by value.
struct TextGenerationSettings
{
    Font* font = nullptr;
    Color color;
    int32_t fontSize = 0;
    float lineSpacing = 0.0f;
    bool richText = false;
    float scaleFactor = 0.0f;
    int32_t fontStyle = 0;
    int32_t textAnchor = 0;
    bool alignByGeometry = false;
    bool bestFit = false;
    int32_t bestFitMinSize = 0;
    int32_t bestFitMaxSize = 0;
    bool updateBounds = false;
    int32_t verticalOverflow = 0;
    int32_t horizontalOverflow = 0;
    Vector2 extents;
    Vector2 pivot;
    bool generateOutOfBounds = false;

    // Every field but generateOutOfBounds: floats approximately, the font
    // by engine-object equality.
    bool Equals(TextGenerationSettings other);

    TRX_DECLARE_VALUE(TextGenerationSettings)
    TRX_FIELDS(font, color, fontSize, lineSpacing, richText, scaleFactor, fontStyle, textAnchor, alignByGeometry, bestFit,
               bestFitMinSize, bestFitMaxSize, updateBounds, verticalOverflow, horizontalOverflow, extents, pivot,
               generateOutOfBounds)
    TRX_METHODS(Equals)

private:
    static bool CompareColors(Color left, Color right);
    static bool CompareVector2(Vector2 left, Vector2 right);
};

class TextGenerator : public trx::Object
{
public:
    // Error flags of a generation: a size or a style asked of a font that is
    // not dynamic (reported by the engine), no font (found here).
    static constexpr int32_t kErrorFontSize = 1;
    static constexpr int32_t kErrorFontStyle = 2;
    static constexpr int32_t kErrorNoFont = 4;
    // The most characters of a text one layout places, and with the closing
    // line break it adds.
    static constexpr int32_t kCharacterLimit = kTextCharacterLimit;
    static constexpr int32_t kMostCharacters = kCharacterLimit + 1;

    trx::IntPtr nativeHandle;
    trx::String* m_LastString = nullptr;
    TextGenerationSettings m_LastSettings;
    bool m_HasGenerated = false;
    int32_t m_LastValid = 0;
    trx::List<UIVertex>* m_Verts = nullptr;
    trx::List<UICharInfo>* m_Characters = nullptr;
    trx::List<UILineInfo>* m_Lines = nullptr;
    bool m_CachedVerts = false;
    bool m_CachedCharacters = false;
    bool m_CachedLines = false;

    void Construct() { ConstructWithCapacity(50); }
    void ConstructWithCapacity(int32_t initialCapacity);
    void Dispose();
    void Finalize() override;

    // The next request generates even when it equals the last.
    void Invalidate() { m_HasGenerated = false; }
    bool Populate(trx::String* text, TextGenerationSettings settings) { return PopulateWithError(text, settings) == 0; }
    // Logs the size and style errors against context.
    bool PopulateWithErrors(trx::String* text, TextGenerationSettings settings, GameObject* context);
    // The last result when text and settings equal the last request's.
    int32_t PopulateWithError(trx::String* text, TextGenerationSettings settings);
    int32_t PopulateAlways(trx::String* text, TextGenerationSettings settings);
    float GetPreferredWidth(trx::String* text, TextGenerationSettings settings);
    float GetPreferredHeight(trx::String* text, TextGenerationSettings settings);

    Rect get_rectExtents();
    // The generator's own lists, refilled in place by later generations.
    trx::List<UIVertex>* get_verts();
    trx::List<UICharInfo>* get_characters();
    trx::List<UILineInfo>* get_lines();
    void GetVertices(trx::List<UIVertex>* vertices);
    void GetCharacters(trx::List<UICharInfo>* characters);
    void GetLines(trx::List<UILineInfo>* lines);
    int32_t get_characterCount();
    int32_t get_characterCountVisible() { return get_characterCount() - 1; }
    int32_t get_lineCount();

    TRX_DECLARE_CLASS(TextGenerator, trx::Object)
    TRX_PRIVATE_FIELDS(nativeHandle, m_LastString, m_LastSettings, m_HasGenerated, m_LastValid, m_Verts, m_Characters, m_Lines,
                       m_CachedVerts, m_CachedCharacters, m_CachedLines)
    TRX_CONSTRUCTORS(Construct, ConstructWithCapacity)
    TRX_METHODS(Dispose, Invalidate, Populate, PopulateWithErrors, GetPreferredWidth, GetPreferredHeight, get_rectExtents, get_verts,
                get_characters, get_lines, GetVertices, GetCharacters, GetLines, get_characterCount, get_characterCountVisible, get_lineCount)
    TRX_PRIVATE_METHODS(PopulateWithError, PopulateAlways)
    static void TrxMore(trx::ClassBuilder<TextGenerator> builder) { builder.Finalizer(); }

private:
    // The copy handed to the engine: size, style and best fit only for a
    // dynamic font, each refusal warned about once per generation.
    static TextGenerationSettings ValidatedSettings(TextGenerationSettings settings);
};

class TextMesh : public Component
{
public:
    void set_text(trx::String* text);
    // Kept as four bytes: a read gives multiples of 1/255.
    Color get_color();
    void set_color(Color color);

    TRX_DECLARE_CLASS(TextMesh, Component)
    TRX_METHODS(set_text, get_color, set_color)
};
} // namespace NorvaEngine
