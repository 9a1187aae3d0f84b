/*
 * Looks characters up for text drawing and turns a font's stored form into a searchable one.
 * Loading runs Font::Transfer first, then Font::AwakeAfterLoad, which hands over to the FontImpl
 * the font owns. There old grid values are rescaled and m_CharacterRects is copied into
 * characterSet, the sorted array that lookups search. A lookup turns character, size and style
 * into a key through LookupKey, then searches by CharacterKeyLess. Dynamic fonts start without
 * stored records and gain them through AddCharacterRecord, which fills both arrays.
 */
#include "Runtime/text/Font.h"

#include <algorithm>
#include <cmath>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/player/settings/BuiltinResourceManager.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/text/TextMeshGenerator.h"
#include "Runtime/textures/Texture.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

namespace TextRendering
{
NORVA_IMPLEMENT_OBJECT(Font)
NORVA_IMPLEMENT_OBJECT_FACTORY(Font)

namespace
{
// A grid font's per-character advance, as old files stored it.
struct StoredCharacterAdvance
{
    // The character code before m_AsciiStartOffset is taken off; second is its advance counted in
    // cells, not pixels.
    int32_t first = 0;
    float second = 0;
    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// Stored padding and spacing size the packing cells; beyond this a few
// glyphs would fill a texture.
constexpr int32_t kLargestCellMargin = 64;

int32_t TruncatedFontSize(float stored)
{
    // Converting a float outside the int32 range is undefined in C++. The test is written as a
    // negated "inside" check so that NaN, which fails every comparison, also ends up as 0.
    if (!(stored > -2147483648.0f && stored < 2147483648.0f))
        return 0;
    return int32_t(stored);
}
} // namespace

namespace
{
TextFrameSource s_FrameSource = nullptr;
}

// An installed source wins over the time manager; with neither, the frame is 0.
int32_t GetTextFrameCount()
{
    if (s_FrameSource != nullptr)
        return s_FrameSource();
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

void SetTextFrameSourceForTests(TextFrameSource source)
{
    s_FrameSource = source;
}

// The binary searches in FindCharacter and InsertCharacter both rely on this order, so changing it
// in one place only would break lookups. Style runs backwards: for the same index and size, style
// 1 sorts before style 0.
bool CharacterKeyLess(const CharacterKey& a, const CharacterKey& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    if (a.style != b.style)
        return a.style > b.style;
    return a.scale < b.scale;
}

// Size, style and scale are not stored, so a loaded record keeps size 0, style 0 and scale 1 until
// BuildCharacterSet fills in the size.
template<class TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(advance, "advance");
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
    // Records of an older version take the width of their drawn rectangle as the advance,
    // replacing whatever was read above.
    if constexpr (TransferFunction::kIsConverting)
        if (!transfer.IsCurrentVersion())
            advance = vert.width;
}

// ---------------------------------------------------------------- FontImpl

FontImpl::FontImpl(Font& owner) : m_CharacterRects(owner.GetMemoryLabel()), m_FontData(owner.GetMemoryLabel()), faces(nullptr), m_Owner(owner)
{
    faces = NORVA_NEW(FontFaceMap, kMemFont)();
    // The packing starts from one free anchor at the texture's origin. It has to be inserted
    // before packCursor is set, so that the cursor points at an element and not at the end.
    packAnchors.insert(PackAnchor{0, 0});
    packCursor = packAnchors.begin();
}

// Builds the key under which a record would have been filed. A size of 0 or less means the font's
// own size, and larger ones are capped at kLargestFontSize. Scale passes through unchanged, so it
// must equal the record's scale for a match.
CharacterKey FontImpl::LookupKey(uint32_t character, int size, int style, float scale, uint32_t* flags) const
{
    const uint32_t index = uint32_t(ConvertCharacter(character));
    if (size <= 0)
        size = m_Owner.GetFontSize();
    size = std::min(size, kLargestFontSize);
    NormalizeSizeAndStyle(size, style, flags);
    // A size a bitmap font does not have is served at its own size, which
    // its records carry.
    if (size == 0)
        size = m_Owner.GetFontSize();
    return CharacterKey{index, size, style, scale};
}

const CharacterInfo* FontImpl::FindCharacter(const CharacterKey& key) const
{
    auto less = [](const CharacterInfo& record, const CharacterKey& k) {
        return CharacterKeyLess(CharacterKey{record.index, record.size, record.style, record.scale}, k);
    };
    // lower_bound gives the first record not less than the key, which may be a different, larger
    // one. The second comparison, the other way round, tells an exact match from that case.
    auto it = std::lower_bound(characterSet.begin(), characterSet.end(), key, less);
    if (it == characterSet.end())
        return nullptr;
    const CharacterKey found{it->index, it->size, it->style, it->scale};
    if (CharacterKeyLess(key, found))
        return nullptr;
    return &*it;
}

// Gives write access for stamping lastUsedFrame. The key fields must not be changed through it,
// since characterSet would no longer be sorted, and the pointer does not outlive an insertion into
// that vector.
CharacterInfo* FontImpl::FindCharacter(const CharacterKey& key)
{
    return const_cast<CharacterInfo*>(static_cast<const FontImpl*>(this)->FindCharacter(key));
}

// Inserts at the sorted position, so no separate sort is needed. A record whose key is already
// present is refused with false and the earlier one stays.
bool FontImpl::InsertCharacter(const CharacterInfo& record)
{
    const CharacterKey key{record.index, record.size, record.style, record.scale};
    auto less = [](const CharacterInfo& r, const CharacterKey& k) {
        return CharacterKeyLess(CharacterKey{r.index, r.size, r.style, r.scale}, k);
    };
    auto it = std::lower_bound(characterSet.begin(), characterSet.end(), key, less);
    if (it != characterSet.end() && !CharacterKeyLess(key, CharacterKey{it->index, it->size, it->style, it->scale}))
        return false;
    characterSet.insert(it, record);
    return true;
}

// Rebuilds the sorted copy from scratch. Among stored records with equal keys the first one wins,
// because InsertCharacter refuses the later ones.
void FontImpl::BuildCharacterSet()
{
    characterSet.clear();
    characterSet.reserve(m_CharacterRects.size());
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& record = m_CharacterRects[i];
        // A record still holding the default index takes its position in the array: the fourth
        // record gets index 3.
        if (record.index == 0xFFFFFFFFu)
            record.index = uint32_t(i);
        if (record.size == 0)
            record.size = m_Owner.GetFontSize();
        InsertCharacter(record);
    }
}

void FontImpl::SanitizeStoredValues()
{
    m_CharacterPadding = std::clamp(m_CharacterPadding, 0, kLargestCellMargin);
    m_CharacterSpacing = std::clamp(m_CharacterSpacing, 0, kLargestCellMargin);
    if (!std::isfinite(m_Tracking))
        m_Tracking = 1.0f;
}

// A mode of 0 runs both the rebuild notice and the refresh of text users; a mode with bit 0 set
// runs the notice, for dynamic fonts, but not the refresh.
void FontImpl::AwakeAfterLoad(int mode)
{
    SanitizeStoredValues();
    // A negative scale is the mark left by a converted grid font, and its magnitude is the column
    // count. With 16 columns on a texture 256 wide, s is 16 / 256 = 0.0625, so a cell becomes 16
    // pixels wide and an advance of 1 becomes 16.
    if (m_PixelScale < 0)
    {
        float s = 1;
        if (Texture* texture = m_Owner.GetTexturePointer())
            s = -m_PixelScale / float(std::max(texture->GetDataWidth(), 1));
        else
            s = 1;
        // Storing the positive value clears the mark, so a second awake does not scale the records
        // and the line spacing again.
        m_PixelScale = s;
        for (CharacterInfo& record : m_CharacterRects)
        {
            record.vert = Rectf(0, 0, 1 / s, -1 / s);
            record.advance = record.advance / s;
        }
        m_Owner.SetLineSpacing(m_Owner.GetLineSpacing() / s);
    }
    // Must follow the rescaling, because characterSet holds copies and would keep the old
    // rectangles and advances.
    BuildCharacterSet();
    if (IsDynamic())
    {
        // The list is given a name before the font is loaded, so the steps below do not start with
        // an empty one.
        if (m_FontNames.empty())
        {
            ErrorString("Font does not contain font names!");
            m_FontNames.push_back("Arial");
        }
        LoadFontFromMemory();
        ResetCachedTexture();
        if (mode == 0 || (mode & 1) != 0)
            InvokeTextureRebuilt();
    }
    if ((mode & 1) == 0)
        RefreshTextUsers();
}

// Gives the record index for a character. With an offset of 32, 'A' (65) becomes 33; with
// lower-casing it first becomes 97 and then 65.
int32_t FontImpl::ConvertCharacter(uint32_t character) const
{
    if (m_ConvertCase == kLowerCase || m_ConvertCase == kUpperCase)
    {
        // Case conversion works on the low byte alone and then sign-extends it, so 0xE9 counts as
        // -23 before the offset is taken off.
        uint8_t low = uint8_t(character & 0xFF);
        if (m_ConvertCase == kLowerCase && low >= 'A' && low <= 'Z')
            low = uint8_t(low + ('a' - 'A'));
        if (m_ConvertCase == kUpperCase && low >= 'a' && low <= 'z')
            low = uint8_t(low - ('a' - 'A'));
        return int32_t(uint32_t(int32_t(int8_t(low))) - uint32_t(m_AsciiStartOffset));
    }
    // Record indices are unsigned: a stored offset of any size wraps them.
    return int32_t(character - uint32_t(m_AsciiStartOffset));
}

// A bitmap font has one size and no styles, so other requests are reduced to what it has. For a
// font of size 16, a request for 24 yields size 0 and sets bit 1, and LookupKey then puts 16 back.
// Bit 2 reports a dropped style. Bits are only added, so the caller clears flags beforehand.
void FontImpl::NormalizeSizeAndStyle(int& size, int& style, uint32_t* flags) const
{
    if (IsDynamic())
        return;
    if (size != m_Owner.GetFontSize())
    {
        size = 0;
        if (flags != nullptr)
            *flags |= 1;
    }
    if (style != 0)
    {
        style = 0;
        if (flags != nullptr)
            *flags |= 2;
    }
}

// On a miss both rectangles are zeroed and false is returned, so the outputs are set either way.
bool FontImpl::GetCharacterInfo(uint32_t character, int size, int style, float scale, Rectf& vert, Rectf& uv, bool& flipped, uint32_t* flags)
{
    const CharacterInfo* record = FindCharacter(LookupKey(character, size, style, scale, flags));
    if (record == nullptr)
    {
        vert = Rectf(0, 0, 0, 0);
        uv = Rectf(0, 0, 0, 0);
        flipped = false;
        return false;
    }
    vert = record->vert;
    uv = record->uv;
    flipped = record->flipped;
    return true;
}

// Tracking multiplies the stored advance here, at lookup, so changing it needs no rebuild of the
// records. A missing character advances by 0.
float FontImpl::GetCharacterAdvance(uint32_t character, int size, int style, uint32_t* flags, float scale)
{
    const CharacterInfo* record = FindCharacter(LookupKey(character, size, style, scale, flags));
    return record != nullptr ? record->advance * m_Tracking : 0.0f;
}

bool FontImpl::MarkCharacterUsed(uint32_t character, int size, int style, uint32_t* flags, float scale)
{
    CharacterInfo* record = FindCharacter(LookupKey(character, size, style, scale, flags));
    if (record == nullptr)
        return false;
    record->lastUsedFrame = GetTextFrameCount();
    return true;
}

bool FontImpl::HasCharacter(uint32_t character)
{
    // A dynamic font answers from the code alone, without asking a face or adding a record;
    // control codes below 32 are refused. For a bitmap font the question also stamps the record as
    // used.
    if (IsDynamic())
        return character >= 32;
    return MarkCharacterUsed(character, 0, 0, nullptr, 1.0f);
}

void FontImpl::AddCharacterRecord(const Rectf& uv, const Rectf& vert, uint32_t character, bool flipped, int size, int style, float advance, float scale)
{
    CharacterInfo record;
    // Takes off the same offset as ConvertCharacter does for a font without case conversion, so a
    // lookup arrives at this index.
    record.index = character - uint32_t(m_AsciiStartOffset);
    record.uv = uv;
    record.vert = vert;
    record.advance = advance;
    record.size = size == 0 ? m_Owner.GetFontSize() : size;
    record.style = style;
    record.scale = scale;
    record.lastUsedFrame = GetTextFrameCount();
    record.flipped = flipped;
    // Both arrays receive the record: m_CharacterRects is what BuildCharacterSet rebuilds from,
    // characterSet is what lookups read.
    m_CharacterRects.push_back(record);
    InsertCharacter(record);
}

// ---------------------------------------------------------------- Font

Font::Font(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_LineSpacing(0.1f), m_FontSize(0), m_Impl(nullptr)
{
    // The implementation keeps a reference to this font and reads its memory label while being
    // built, which works because the base class is already constructed.
    m_Impl = NORVA_NEW(FontImpl, label)(*this);
}

Font::~Font()
{
    NORVA_DELETE(m_Impl, GetMemoryLabel());
}

void Font::CleanupBeforeDestroy()
{
    // Layouts cached over this font's glyphs may still be in a caller's
    // hands this frame: they are dropped at the next collection, not now.
    TextMeshGenerator::ForgetFont(GetInstanceID());
    Super::CleanupBeforeDestroy();
}

void Font::Reset()
{
    Super::Reset();
    m_Impl->m_Tracking = 1.0f;
    m_Impl->m_AsciiStartOffset = 0;
    m_Impl->m_ConvertCase = 0;
    m_LineSpacing = 0.1f;
}

void Font::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    m_Impl->AwakeAfterLoad(mode);
}

// The font's own texture comes first; the default material's main texture is used only when that
// reference yields nothing.
Texture* Font::GetTexturePointer() const
{
    if (Texture* texture = m_Texture)
        return texture;
    if (Material* material = m_DefaultMaterial)
    {
        static const FastPropertyName kMainTex = MakeFastPropertyName("_MainTex");
        return material->GetTexture(kMainTex);
    }
    return nullptr;
}

InstanceID Font::GetTexture() const
{
    Texture* texture = GetTexturePointer();
    return texture != nullptr ? texture->GetInstanceID() : kInstanceIDNone;
}

// The order of the calls is the stored layout, and later steps use values read earlier: the
// convert case picks how records are read, and the descent of old files needs ascent and line
// spacing.
template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    FontImpl& impl = *m_Impl;
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // Version 1 stored line spacing as an amount on top of one line, so 0.1 becomes 1.1.
    if constexpr (TransferFunction::kIsConverting)
        if (transfer.IsVersionSmallerOrEqual(1))
            m_LineSpacing += 1.0f;
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", kMetaReferenceMember);
    if constexpr (TransferFunction::kIsReading)
        m_FontSize = TruncatedFontSize(fontSize);
    transfer.Transfer(m_Texture, "m_Texture", kMetaReferenceMember);
    transfer.Align();
    transfer.Transfer(impl.m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(impl.m_Tracking, "m_Tracking");
    transfer.Transfer(impl.m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(impl.m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(impl.m_ConvertCase, "m_ConvertCase");
    if (impl.m_ConvertCase == kDynamicFont)
    {
        // A dynamic font never keeps stored records: they are read and dropped.
        dynamic_array<CharacterInfo> stored(kMemTempAlloc);
        transfer.Transfer(stored, "m_CharacterRects");
        if constexpr (TransferFunction::kIsReading)
            impl.m_CharacterRects.clear();
    }
    else
        transfer.Transfer(impl.m_CharacterRects, "m_CharacterRects");
    transfer.Transfer(impl.m_KerningValues, "m_KerningValues", kMetaReferenceMember);
    transfer.Transfer(impl.m_PixelScale, "m_PixelScale", kMetaReferenceMember);
    transfer.Align();
    transfer.Transfer(impl.m_FontData, "m_FontData", kMetaReferenceMember);
    transfer.Align();
    transfer.Transfer(impl.m_Ascent, "m_Ascent", kMetaReferenceMember);
    // Files up to version 4 hold no descent. It is derived instead: an ascent of 15 with a line
    // spacing of 18 gives -3.
    bool readDescent = true;
    if constexpr (TransferFunction::kIsConverting)
        readDescent = !transfer.IsVersionSmallerOrEqual(4);
    if (readDescent)
        transfer.Transfer(impl.m_Descent, "m_Descent", kMetaReferenceMember);
    else
        impl.m_Descent = impl.m_Ascent - m_LineSpacing;
    transfer.Transfer(impl.m_DefaultStyle, "m_DefaultStyle", kMetaReferenceMember);
    transfer.Transfer(impl.m_FontNames, "m_FontNames", kMetaReferenceMember);
    transfer.Transfer(impl.m_FallbackFonts, "m_FallbackFonts", kMetaReferenceMember);
    transfer.Align();
    transfer.Transfer(impl.m_FontRenderingMode, "m_FontRenderingMode");

    if constexpr (TransferFunction::kIsConverting)
    {
        // Files up to version 3 could describe a font as a regular grid; its cells are turned into
        // ordinary records here.
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            bool gridFont = false;
            transfer.Transfer(gridFont, "m_GridFont");
            if (gridFont)
            {
                int32_t columns = 0, rows = 0;
                transfer.Transfer(columns, "m_FontCountX");
                transfer.Transfer(rows, "m_FontCountY");
                std::vector<StoredCharacterAdvance> advances;
                transfer.Transfer(advances, "m_PerCharacterKerning");
                // A grid is at most 256 x 256 cells: an old file's counts
                // must not size the record array by garbage.
                if (columns <= 0 || rows <= 0 || columns > 256 || rows > 256)
                {
                    ErrorString("Font grid of " + std::to_string(columns) + " x " + std::to_string(rows) + " cells is refused");
                    return;
                }
                // The negative column count tells AwakeAfterLoad to finish the job, since pixel
                // sizes depend on the texture's width, which is looked up only there.
                impl.m_PixelScale = -float(columns);
                const float cw = 1.0f / float(columns), rh = 1.0f / float(rows);
                const int32_t count = columns * rows;
                // The last entry for a cell wins.
                std::vector<float> cellAdvance(size_t(count), 1.0f);
                for (const StoredCharacterAdvance& entry : advances)
                {
                    // Subtracting in 64 bits keeps extreme stored values from overflowing. Code 65
                    // with offset 32 lands in cell 33, and entries outside the grid are skipped.
                    const int64_t cell = int64_t(entry.first) - impl.m_AsciiStartOffset;
                    if (cell >= 0 && cell < count)
                        cellAdvance[size_t(cell)] = entry.second;
                }
                impl.m_CharacterRects.clear();
                impl.m_CharacterRects.reserve(size_t(count));
                for (int32_t i = 0; i < count; ++i)
                {
                    CharacterInfo record;
                    record.index = uint32_t(i);
                    const float column = float(int16_t(i % columns));
                    const float row = float(int16_t(i / columns));
                    record.uv.x = cw * column;
                    // Row 0 is the top of the texture while v runs upwards. In a 16 x 16 grid,
                    // cell 33 is column 1, row 2, giving x = 0.0625 and y = 1 - 0.125 - 0.0625 =
                    // 0.8125.
                    record.uv.y = 1.0f - row * rh - rh;
                    // Width and height are taken as differences between the cell's edges, so they
                    // carry the same float rounding as those edges.
                    record.uv.width = (cw + record.uv.x) - record.uv.x;
                    record.uv.height = (1.0f - row * rh) - record.uv.y;
                    // One cell in size for now; AwakeAfterLoad replaces it with the size in
                    // pixels.
                    record.vert = Rectf(0, 0, 1, -1);
                    record.advance = cellAdvance[size_t(i)];
                    impl.m_CharacterRects.push_back(record);
                }
            }
        }
    }
}

NORVA_IMPLEMENT_TRANSFER(Font)

Font* GetBuiltinFont()
{
    // The instance ID is remembered rather than the pointer, so if the font has since been
    // destroyed the reference resolves to null and the resource is fetched again.
    static InstanceID s_Builtin = kInstanceIDNone;
    if (s_Builtin != kInstanceIDNone)
    {
        PPtr<Font> kept(s_Builtin);
        if (Font* font = kept)
            return font;
    }
    Object* object = GetBuiltinResourceManager().GetResource(TypeOf<Font>(), "Arial.ttf");
    if (object == nullptr)
        return nullptr;
    s_Builtin = object->GetInstanceID();
    return static_cast<Font*>(object);
}
} // namespace TextRendering
