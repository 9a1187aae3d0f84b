#pragma once
// The one text layout engine: a UTF-16 string, a font and layout settings
// become four vertices per character, 16-bit triangle lists per material,
// a cursor record per character and a record per line. Layout space has x
// to the right and y downwards; the first line's top is y = 0.
#include <cstdint>
#include <vector>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Rect.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/RichText.h"

namespace TextRendering
{
class Font;

// The script API's vertex record, 60 bytes.
struct UIVertex
{
    Vector3f position = Vector3f(0, 0, 0);
    Vector3f normal = Vector3f(0, 0, -1);
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    Vector2f uv0 = Vector2f(0, 0);
    Vector2f uv1 = Vector2f(0, 0);
    Vector4f tangent = Vector4f(1, 0, 0, -1);
};
static_assert(sizeof(UIVertex) == 60, "the script API reads 60-byte vertices");

struct TextLineInfo
{
    int32_t startCharIdx;
    int32_t height;
    float topY;
};

struct TextCharInfo
{
    Vector2f cursorPos;
    float charWidth;
};

constexpr int kMaxTextMaterials = 8;
constexpr int kMaxTextCharacters = 16382;

struct TextLayoutSettings
{
    const uint16_t* text = nullptr;
    int length = 0;
    Font* font = nullptr;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int fontSize = 0;
    int fontStyle = 0;
    float maxWidth = 0;
    float maxHeight = 3.402823466e+38f;
    bool richText = false;
    int alignment = 0;
    int tabSize = 4;
    float lineSpacing = 1;
    float scale = 1;
    float sizeScale = 1;
    float pixelsPerPoint = 1;
    bool pixelSnapping = false;
    bool keepOverflowingLines = false;
    bool alignByGlyphBounds = false;
};

class TextLayout
{
public:
    // vertices holds at least 4 x (length + 1) entries.
    TextLayout(const TextLayoutSettings& settings, UIVertex* vertices, size_t vertexCount);

    bool PrepareLayout();
    bool GenerateLayout();
    Rectf ComputeTextBounds() const;

    size_t GetVertexCount() const { return m_Write; }
    int GetCharacterLimit() const { return m_Limit; }
    const TextScratchVector<Vector2f>& GetCursorPositions() const { return m_Cursor; }
    const TextScratchVector<float>& GetAdvances() const { return m_Advance; }
    const TextScratchVector<float>& GetSizes() const { return m_Size; }
    const TextScratchVector<TextLineInfo>& GetLines() const { return m_Lines; }
    const TextScratchVector<uint16_t>& GetTriangles(int material) const { return m_Triangles[material]; }
    int GetMaterialCount() const { return m_MaterialCount; }
    // Bits 1 and 2: a size or a style asked of a font that is not dynamic.
    uint32_t GetFontFlags() const { return m_FontFlags; }

private:
    float Snap(float v) const;
    float AscentAt(float size) const;
    float DescentAt(float size) const;
    float LineHeightAt(float size) const;
    float SpaceAdvance(const FormatEntry& format);
    bool ApplyChanges(int& i);
    void PlaceAtPen(int i);
    void Move(int first, int endInclusive, float dx, float dy);
    void AlignLine(int first, int last, int shiftEnd);
    bool FinishLine(int first, int end, int current);
    bool Wrap(int i);
    bool Glyph(int i, uint16_t c);
    bool Space(int i);
    bool Tab(int i);
    bool LineBreak(int i);
    bool Quad(int i, const FormatChange& change);
    void AddQuadIndices(int i, int material);
    void StartWordIfNeeded(int i);

    // First: held for the layout's whole life.
    TextLayoutScope m_Scope;
    TextLayoutSettings m_Settings;
    UIVertex* m_Vertices;
    size_t m_VertexCapacity;
    std::vector<FormatChange> m_Changes;
    TextScratchVector<FormatEntry> m_Stack;
    TextScratchVector<Vector2f> m_Cursor;
    TextScratchVector<float> m_Advance;
    TextScratchVector<float> m_Size;
    TextScratchVector<TextLineInfo> m_Lines;
    TextScratchVector<uint16_t> m_Triangles[kMaxTextMaterials];
    int m_MaterialCount = 1;
    uint32_t m_FontFlags = 0;
    size_t m_NextChange = 0;
    int m_PreviousChar = -1;
    int m_WordStart = 0;
    int m_LineStart = 0;
    int m_LastWordEnd = -1;
    int m_Limit = 0;
    float m_MinY = 3.402823466e+38f;
    float m_MaxY = 0;
    float m_PreviousDescent = 0;
    float m_LineWidth = 0;
    float m_WordWidth = 0;
    float m_WordStartX = 0;
    int m_Spaces = 0;
    float m_WidestLine = 0;
    Vector3f m_Pen = Vector3f(0, 0, 0);
    bool m_Success = true;
    size_t m_Write = 0;
    float m_TabWidth = 1;
    float m_LastLineAdvance = 0;
};

// Places a text block of the bounds inside a rectangle of extents.
Vector3f ComputeAnchorOffset(const Vector2f& extents, const Rectf& bounds, int anchor, const Vector2f& pivot, bool snapToWhole);

struct PopulateSettings
{
    Font* font = nullptr;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int fontSize = 0;
    float scaleFactor = 1;
    float lineSpacing = 1;
    int fontStyle = 0;
    bool richText = true;
    bool bestFit = false;
    int bestFitMinSize = 0;
    int bestFitMaxSize = 0;
    int verticalOverflow = 0;
    int horizontalOverflow = 0;
    bool updateBounds = false;
    int anchor = 0;
    Vector2f extents = Vector2f(0, 0);
    Vector2f pivot = Vector2f(0.5f, 0.5f);
    bool keepOverflowingLines = false;
    bool alignByGlyphBounds = false;
};

struct PopulateResult
{
    std::vector<UIVertex> vertices;
    std::vector<TextCharInfo> characters;
    std::vector<TextLineInfo> lines;
    Vector2f rectExtents = Vector2f(0, 0);
    int fontSizeUsed = 0;
    uint32_t error = 0;
    bool valid = false;
};

// The script path: best fit, then the result in output space (y up,
// relative to the pivot).
void PopulateText(PopulateResult& output, const char* utf8Text, size_t utf8Length, const PopulateSettings& settings);
} // namespace TextRendering
