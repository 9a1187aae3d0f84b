// Faces of a font over FreeType, the choice of a face for a character and
// the rendering of one glyph.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/FontFallback.h"
#include "Runtime/text/FreeTypeLibrary.h"

namespace TextRendering
{
namespace
{
// One bitmap serves every conversion, so a converted glyph must be copied out before the next one
// is rendered.
FT_Bitmap s_ConversionBitmap;
bool s_ConversionBitmapReady = false;
GlyphSource s_GlyphSource = nullptr;

std::set<FontImpl*>& LiveFonts()
{
    static std::set<FontImpl*> s_Live;
    return s_Live;
}

// Gives the style half of a FontFaceKey. StyleOf in FontFallback.cpp encodes its keys the same
// way, and the two must agree.
int FaceStyle(FT_Face face)
{
    return ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0 ? kStyleItalic : 0) + ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? kStyleBold : 0);
}

FT_Int32 GetFontRenderingLoadFlags(int mode)
{
    // The flags also carry the render mode: RenderGlyph reads it back from bits 16 to 19, which
    // are zero (normal grey) for modes 0, 1 and 3 and name the mono mode for 2.
    switch (mode)
    {
    case 0:
    case 3:
        return FT_LOAD_NO_HINTING;
    case 1:
        return FT_LOAD_DEFAULT;
    case 2:
        return FT_LOAD_TARGET_MONO;
    default:
        ErrorString("Unknown font rendering mode.");
        return FT_LOAD_NO_HINTING;
    }
}

bool RemoveFirst(std::string& text, const char* part)
{
    const size_t at = text.find(part);
    if (at == std::string::npos)
        return false;
    text.erase(at, std::strlen(part));
    return true;
}
} // namespace

void SetGlyphSourceForTests(GlyphSource source)
{
    s_GlyphSource = source;
}

void RegisterFontImpl(FontImpl* impl)
{
    LiveFonts().insert(impl);
}

void UnregisterFontImpl(FontImpl* impl)
{
    LiveFonts().erase(impl);
}

void ReleaseFontFaces(FontImpl& impl)
{
    if (impl.faces == nullptr)
        return;
    // Null entries stand for files that would not open and own nothing. The map itself stays, so a
    // second call finds it empty.
    for (auto& entry : *impl.faces)
        if (entry.second != nullptr)
            FT_Done_Face(entry.second);
    impl.faces->clear();
}

void ReleaseConversionBitmap()
{
    // Fonts still alive keep their records, but their faces go with the library.
    for (FontImpl* impl : LiveFonts())
        ReleaseFontFaces(*impl);
    // Freeing the bitmap needs the library, so this must run before the library is shut down. With
    // the flag cleared, RenderGlyph initialises the bitmap again at its next conversion.
    if (s_ConversionBitmapReady && GetFreeTypeLibrary() != nullptr)
        FT_Bitmap_Done(GetFreeTypeLibrary(), &s_ConversionBitmap);
    s_ConversionBitmapReady = false;
}

FontImpl::~FontImpl()
{
    // Faces made from memory point into the font data: they go first.
    ReleaseFontFaces(*this);
    UnregisterFontImpl(this);
    NORVA_DELETE(faces, kMemFont);
}

void FontImpl::LoadFontFromMemory()
{
    RegisterFontImpl(this);
    FT_Library library = GetFreeTypeLibrary();
    // A filled map skips the load. FreeType reads m_FontData in place, so those bytes must neither
    // move nor change while the faces live.
    if (!m_FontData.empty() && faces->empty() && library != nullptr)
    {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(m_FontData.data()), FT_Long(m_FontData.size()), 0, &face) != 0)
            ErrorString("Failed to load font from memory");
        else
        {
            const std::string family = face->family_name != nullptr ? face->family_name : "Unreadeable font name.";
            // FindFaceForCharacter and ComputeFontMetrics try names in order, so the file's own
            // family goes to the front, spelled as in the key below.
            if (m_FontNames.empty() || m_FontNames.front().compare(family.c_str()) != 0)
                m_FontNames.insert(m_FontNames.begin(), FontString(family.data(), family.size()));
            const int style = FaceStyle(face);
            FT_Face& slot = (*faces)[FontFaceKey{family, style}];
            if (slot != nullptr)
                FT_Done_Face(slot);
            slot = face;
            if (style != 0)
            {
                // Regular lookups, such as the one in ComputeFontMetrics, must find a bold or
                // italic file too. It is opened a second time because ReleaseFontFaces frees each
                // entry, and one handle under two keys would be freed twice.
                FT_Face regular = nullptr;
                if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(m_FontData.data()), FT_Long(m_FontData.size()), 0, &regular) == 0)
                {
                    FT_Face& second = (*faces)[FontFaceKey{family, 0}];
                    if (second != nullptr)
                        FT_Done_Face(second);
                    second = regular;
                }
            }
        }
    }
    // An ascent of 0 means not yet measured. The font's own names are tried first, then the
    // fallback families; the builtin font's values are copied unscaled when neither yields a face.
    if (m_Ascent == 0)
    {
        float ascent = 0, lineSpacing = 0;
        const int size = std::clamp(m_Owner.GetFontSize(), 0, kLargestFontSize);
        if (ComputeFontMetrics(m_FontNames, size, ascent, lineSpacing) || ComputeFontMetrics(GetFontFallbackFamilies(), size, ascent, lineSpacing))
        {
            m_Ascent = ascent;
            m_Owner.SetLineSpacing(lineSpacing);
        }
        else if (Font* builtin = GetBuiltinFont(); builtin != nullptr && builtin != &m_Owner)
        {
            m_Ascent = builtin->GetImpl().m_Ascent;
            m_Owner.SetLineSpacing(builtin->GetLineSpacing());
        }
    }
}

bool FontImpl::ComputeFontMetrics(const FontNameList& names, int pixelSize, float& ascent, float& lineSpacing)
{
    for (const FontString& name : names)
    {
        FT_Face face = GetFace(FontFaceKey{std::string(name.data(), name.size()), 0});
        if (face == nullptr)
            continue;
        FT_Set_Pixel_Sizes(face, FT_UInt(std::max(pixelSize, 0)), 0);
        // The first name that has a face decides, even when that face has no units per em to scale
        // by.
        if (face->units_per_EM == 0 || face->size == nullptr)
            return false;
        const float ppem = float(face->size->metrics.y_ppem);
        const float units = float(face->units_per_EM);
        // Design units become pixels: at 20 pixels and 1000 units per em, an ascender of 800 gives
        // 16 and a height of 1200 gives 24.
        ascent = float(face->ascender) * ppem / units;
        lineSpacing = float(face->height) * ppem / units;
        return true;
    }
    return false;
}

FT_Face FontImpl::GetFace(const FontFaceKey& key)
{
    auto own = faces->find(key);
    // A stored null is an answer too: the file failed to open before and is not tried again.
    if (own != faces->end())
        return own->second;
    for (const PPtr<Font>& reference : m_FallbackFonts)
    {
        Font* fallback = reference;
        if (fallback == nullptr || fallback == &m_Owner)
            continue;
        // Only faces the fallback font already holds are used. They stay owned by that font, so
        // callers must not free what GetFace returns.
        const FontFaceMap& theirs = *fallback->GetImpl().faces;
        auto it = theirs.find(key);
        if (it != theirs.end())
            return it->second;
    }
    const SystemFontLocation location = LoadSystemFace(key);
    if (location.path.empty() || GetFreeTypeLibrary() == nullptr)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(GetFreeTypeLibrary(), location.path.c_str(), location.faceIndex, &face) != 0)
        face = nullptr;
    (*faces)[key] = face;
    RegisterFontImpl(this);
    return face;
}

// Index 0 is FreeType's missing glyph, so a face counts only if it maps the character. When the
// styled face is absent or lacks it, the regular one is accepted and RenderGlyph imitates the
// style.
FT_Face FontImpl::GetFaceForCharacter(const FontFaceKey& key, uint32_t character)
{
    FT_Face face = GetFace(key);
    if (face != nullptr && FT_Get_Char_Index(face, character) != 0)
        return face;
    if (key.style != 0)
    {
        face = GetFace(FontFaceKey{key.name, 0});
        if (face != nullptr && FT_Get_Char_Index(face, character) != 0)
            return face;
    }
    return nullptr;
}

FT_Face FontImpl::FindFaceForCharacter(int style, uint32_t character)
{
    for (size_t n = 0; n < m_FontNames.size(); ++n)
    {
        const std::string name(m_FontNames[n].data(), m_FontNames[n].size());
        if (FT_Face face = GetFaceForCharacter(FontFaceKey{name, style}, character))
            return face;
        // The name may include a style: "Foo Bold" with style 0 becomes family "Foo" with
        // kStyleBold. The full name is tried first, since a family may really be called that.
        std::string stripped = name;
        int strippedStyle = style;
        if (stripped.size() >= 5 && RemoveFirst(stripped, " Bold"))
            strippedStyle |= kStyleBold;
        if (stripped.size() >= 7 && RemoveFirst(stripped, " Italic"))
            strippedStyle |= kStyleItalic;
        if (FT_Face face = GetFaceForCharacter(FontFaceKey{stripped, strippedStyle}, character))
            return face;
    }
    for (const FontString& name : GetFontFallbackFamilies())
        if (FT_Face face = GetFaceForCharacter(FontFaceKey{std::string(name.data(), name.size()), style}, character))
            return face;
    return nullptr;
}

bool FontImpl::RenderGlyph(uint32_t character, int size, int style, float scale, RenderedGlyph& out)
{
    if (size <= 0)
        size = m_Owner.GetFontSize();
    size = std::clamp(size, 0, kLargestFontSize);
    // The negated test refuses NaN as well; scale is a divisor further down.
    if (!(scale > 0) || !std::isfinite(scale))
        return false;
    if (s_GlyphSource != nullptr)
        return s_GlyphSource(character, size, style, scale, out);

    FT_Library library = GetFreeTypeLibrary();
    if (library == nullptr)
        return false;
    FT_Face face = FindFaceForCharacter(style, character);
    if (face == nullptr)
    {
        // Only the face search is borrowed from the builtin font; size, style and rendering mode
        // remain this font's.
        Font* builtin = GetBuiltinFont();
        if (builtin != nullptr && builtin != &m_Owner)
            face = builtin->GetImpl().FindFaceForCharacter(style, character);
        if (face == nullptr)
            return false;
    }
    FT_Matrix matrix;
    // In 16.16 fixed point, 0x14000 widens by 1.25 and 0x4000 slants by a quarter, moving a point
    // 8 pixels up 2 to the right. Each applies only when the face lacks that style. The transform
    // stays on the face, so even the identity has to be set again.
    matrix.xx = (style & kStyleBold) != 0 && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0 ? 0x14000 : 0x10000;
    matrix.xy = (style & kStyleItalic) != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0 ? 0x4000 : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    FT_Set_Transform(face, &matrix, nullptr);
    // The scale is bounded so that a glyph never asks FreeType for more than
    // the largest font size's worth of pixels per point.
    const double pixels = std::min(double(size) * double(scale), double(kLargestFontSize) * 4.0);
    // At 72 dpi a point is a pixel, counted in 64ths: size 16 at scale 2 passes 32 * 64 = 2048.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(pixels * 64.0), 72, 72);
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, character);
    if (glyphIndex == 0)
        return false;
    const FT_Int32 flags = GetFontRenderingLoadFlags(m_FontRenderingMode);
    if (FT_Load_Glyph(face, glyphIndex, flags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP)
    {
        const FT_Render_Mode mode = FT_Render_Mode((flags >> 16) & 15);
        if (FT_Render_Glyph(slot, mode) != 0)
            return false;
    }
    FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!s_ConversionBitmapReady)
        {
            FT_Bitmap_Init(&s_ConversionBitmap);
            s_ConversionBitmapReady = true;
        }
        // Rows are padded to 4 bytes: a width of 10 gives a pitch of 12, so readers must step by
        // pitch.
        if (FT_Bitmap_Convert(library, bitmap, &s_ConversionBitmap, 4) != 0)
            return false;
        bitmap = &s_ConversionBitmap;
        const int levels = bitmap->num_grays;
        if (levels != 256)
        {
            const size_t count = size_t(bitmap->rows) * size_t(std::abs(bitmap->pitch));
            for (size_t i = 0; i < count; ++i)
            {
                // One or no grey level: anything set is full coverage.
                const uint8_t v = bitmap->buffer[i];
                // Stretches the levels to 0..255: with 2 levels 1 becomes 255, with 16 levels 5
                // becomes 85.
                bitmap->buffer[i] = levels <= 1 ? (v != 0 ? 255 : 0) : uint8_t(std::min(255.0f, (1.0f / float(levels - 1)) * 255.0f * float(v)));
            }
        }
    }
    out.width = int(bitmap->width);
    out.rows = int(bitmap->rows);
    out.pitch = bitmap->pitch;
    out.vert = Rectf(float(slot->bitmap_left) / scale, float(slot->bitmap_top) / scale, float(out.width) / scale, -(float(out.rows) / scale));
    // horiAdvance is in 64ths of a scaled pixel: 1240 at scale 2 is 19.375, then 9.6875, rounded
    // to 10.
    out.advance = std::floor((1.0f / scale) * (float(slot->metrics.horiAdvance) * 0.015625f) + 0.5f);
    // A blank glyph such as a space still succeeds, with its advance but no pixels. Otherwise the
    // pointer refers to the face's slot or the shared bitmap, and the next render may overwrite
    // it.
    out.pixels = out.width * out.rows != 0 ? bitmap->buffer : nullptr;
    // Bottom-up bitmaps are not produced by the rasterisers used here.
    if (out.pitch < 0)
    {
        out.pixels = nullptr;
        out.width = out.rows = 0;
    }
    return true;
}
} // namespace TextRendering
