#pragma once
// The cache of laid-out strings the 3D text component (and later the
// immediate-mode GUI) draw: one generator per distinct text and settings,
// holding a ready mesh, the text's bounds and its cursor positions. A
// generator nobody asked for during more than five frames is destroyed.
#include <cstdint>
#include <vector>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Rect.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/UTF16String.h"

class Mesh;

namespace TextRendering
{
class Font;

class TextMeshGenerator
{
public:
    static TextMeshGenerator* Get(const UTF16String& text, Font* font, int anchor, int alignment, bool richText, bool pixelSnapping, const ColorRGBA32& color,
                                  int fontSize, float wrapWidth, float tabSize, float lineSpacing, float pixelsPerPoint, int fontStyle);
    static void GarbageCollect();
    static void Flush();
    // The font is being destroyed: its generators are never found again and
    // go at the next garbage collection, so one handed out this frame stays
    // readable until then.
    static void ForgetFont(InstanceID font);
    static size_t GetCachedCount();

    Vector2f GetTextOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    int32_t GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const;

    // Null once the mesh was destroyed elsewhere (shutdown destroys every object).
    Mesh* GetMesh() const;
    const Rectf& GetBounds() const { return m_Bounds; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_Cursor; }
    int32_t GetLastUsedFrame() const { return m_LastUsedFrame; }

    // Made by Get only.
    TextMeshGenerator() = default;
    ~TextMeshGenerator();

private:
    void Generate();

    Mesh* m_Mesh = nullptr;
    InstanceID m_MeshID = kInstanceIDNone;
    InstanceID m_Font = kInstanceIDNone;
    Rectf m_Bounds = Rectf(0, 0, 0, 0);
    int m_Anchor = 0;
    bool m_PixelSnapping = false;
    float m_WrapWidth = 0;
    int m_Alignment = 0;
    float m_LineSpacing = 1;
    float m_TabSize = 4;
    bool m_RichText = false;
    int m_FontSize = 0;
    float m_PixelsPerPoint = 1;
    int m_FontStyle = 0;
    ColorRGBA32 m_Color;
    std::vector<uint16_t> m_Text;
    std::vector<Vector2f> m_Cursor;
    int32_t m_LastUsedFrame = 0;
    bool m_FontGone = false;
};
} // namespace TextRendering
