/*
 * Turns a string and its font settings into quads for the canvas and keeps them valid when a
 * font's texture is rebuilt. Setters store a value and mark the text dirty; OnPopulateMesh later
 * lays it out with one generator, while preferred sizes are measured with a second.
 * FontUpdateTracker groups texts by font behind one shared callback, which reaches each text as
 * FontTextureChanged. Tracking looks a text up by its current font, so a font may only be replaced
 * between untracking and tracking again.
 */
#include "Libraries/UI/Text.h"

#include <algorithm>

#include "Libraries/NorvaEngine/ComponentMenu.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/UI/Layout.h"
#include "Libraries/UI/Selectable.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace NorvaUI
{
using NorvaEngine::Font;
using NorvaEngine::TextGenerationSettings;
using NorvaEngine::Vector2;

namespace
{
// These are paired with the present field names through FormerName. They identify stored data, so
// they are not free to be reworded.
constexpr char kFormerFont[] = "font";
constexpr char kFormerFontSize[] = "fontSize";
constexpr char kFormerFontStyle[] = "fontStyle";
constexpr char kTextFormerAlignment[] = "alignment";
constexpr char kFormerRichText[] = "richText";
constexpr int32_t kMaxFontSize = 300;
// Used when the text is still empty at the time its generator is created.
constexpr int32_t kDefaultGeneratorCapacity = 50;
// The engine's layout places at most this many characters of a text, and
// reports the cut itself.
constexpr int32_t kGeneratorCharacterLimit = NorvaEngine::TextGenerator::kCharacterLimit;

// Holds an entry for a font only while at least one text uses it, so an empty dictionary means the
// rebuild callback is not needed.
trx::Dictionary<Font*, IndexedSet<Text*>*>* Tracked()
{
    static trx::Dictionary<Font*, IndexedSet<Text*>*>* s_Tracked = nullptr;
    if (s_Tracked == nullptr)
        s_Tracked = trx::Dictionary<Font*, IndexedSet<Text*>*>::New();
    return s_Tracked;
}

// Returned by reference so that the tracker can set and clear it. The delegate is kept because
// unsubscribing has to pass the same object that was subscribed.
NorvaEngine::FontTextureRebuiltHandler*& RebuildHandler()
{
    static NorvaEngine::FontTextureRebuiltHandler* s_Handler = nullptr;
    return s_Handler;
}

bool IsEmpty(trx::String* text)
{
    return text == nullptr || text->Length() == 0;
}
} // namespace

// ---- FontData -----------------------------------------------------------------

void FontData::TrxMore(trx::ClassBuilder<FontData> builder)
{
    builder.Flags(trx::kTypeSerializable)
        .Implements<NorvaEngine::ISerializationCallbackReceiver>()
        .Field("m_Font", &FontData::m_Font, trx::kFieldPrivate, {Stored(), FormerName<kFormerFont>()})
        .Field("m_FontSize", &FontData::m_FontSize, trx::kFieldPrivate, {Stored(), FormerName<kFormerFontSize>()})
        .Field("m_FontStyle", &FontData::m_FontStyle, trx::kFieldPrivate, {Stored(), FormerName<kFormerFontStyle>()})
        .Field("m_BestFit", &FontData::m_BestFit, trx::kFieldPrivate, {Stored()})
        .Field("m_MinSize", &FontData::m_MinSize, trx::kFieldPrivate, {Stored()})
        .Field("m_MaxSize", &FontData::m_MaxSize, trx::kFieldPrivate, {Stored()})
        .Field("m_Alignment", &FontData::m_Alignment, trx::kFieldPrivate, {Stored(), FormerName<kTextFormerAlignment>()})
        .Field("m_AlignByGeometry", &FontData::m_AlignByGeometry, trx::kFieldPrivate, {Stored()})
        .Field("m_RichText", &FontData::m_RichText, trx::kFieldPrivate, {Stored(), FormerName<kFormerRichText>()})
        .Field("m_HorizontalOverflow", &FontData::m_HorizontalOverflow, trx::kFieldPrivate, {Stored()})
        .Field("m_VerticalOverflow", &FontData::m_VerticalOverflow, trx::kFieldPrivate, {Stored()})
        .Field("m_LineSpacing", &FontData::m_LineSpacing, trx::kFieldPrivate, {Stored()});
}

FontData* FontData::get_defaultFontData()
{
    auto* data = trx::New<FontData>();
    // The size lies within the best-fit range of 10 to 40, the same order that OnAfterDeserialize
    // enforces on loaded data.
    data->m_FontSize = 14;
    data->m_LineSpacing = 1.0f;
    data->m_MinSize = 10;
    data->m_MaxSize = 40;
    data->m_RichText = true;
    return data;
}

void FontData::OnAfterDeserialize()
{
    // The font size is settled first because it bounds the other two. Loaded values of size 20,
    // minimum 30 and maximum 10 all end as 20.
    m_FontSize = std::clamp(m_FontSize, 0, kMaxFontSize);
    m_MinSize = std::clamp(m_MinSize, 0, m_FontSize);
    m_MaxSize = std::clamp(m_MaxSize, m_FontSize, kMaxFontSize);
}

// ---- FontUpdateTracker ------------------------------------------------------------

void FontUpdateTracker::TrackText(Text* text)
{
    // A text without a font has no texture to follow; set_font tracks it once it gets one.
    if (text == nullptr || !Alive(text->get_font()))
        return;
    trx::Dictionary<Font*, IndexedSet<Text*>*>* tracked = Tracked();
    IndexedSet<Text*>* texts = nullptr;
    if (!tracked->TryGetValue(text->get_font(), texts))
    {
        // The first font to be tracked subscribes the one callback that serves all fonts. The test
        // has to come before the Add below, which makes the count nonzero.
        if (tracked->get_Count() == 0)
        {
            RebuildHandler() = trx::MakeClosureDelegate<NorvaEngine::FontTextureRebuiltHandler>([](Font* font) { RebuildForFont(font); });
            Font::add_textureRebuilt(RebuildHandler());
        }
        texts = IndexedSet<Text*>::New();
        tracked->Add(text->get_font(), texts);
    }
    // set_font and OnEnable can both register the same text, so a repeat must not add it twice.
    texts->AddUnique(text);
}

// Finds the set through the text's current font, so it has to run before that font is replaced.
void FontUpdateTracker::UntrackText(Text* text)
{
    if (text == nullptr || !Alive(text->get_font()))
        return;
    trx::Dictionary<Font*, IndexedSet<Text*>*>* tracked = Tracked();
    IndexedSet<Text*>* texts = nullptr;
    if (!tracked->TryGetValue(text->get_font(), texts))
        return;
    texts->Remove(text);
    if (texts->get_Count() > 0)
        return;
    // Dropping the empty set is what lets the count reach zero and the callback be removed.
    tracked->Remove(text->get_font());
    if (tracked->get_Count() == 0 && RebuildHandler() != nullptr)
    {
        Font::remove_textureRebuilt(RebuildHandler());
        RebuildHandler() = nullptr;
    }
}

void FontUpdateTracker::RebuildForFont(Font* font)
{
    IndexedSet<Text*>* texts = nullptr;
    // The callback arrives for any rebuilt font, including those no tracked text uses.
    if (font == nullptr || !Tracked()->TryGetValue(font, texts))
        return;
    for (int32_t i = 0; i < texts->get_Count(); ++i)
        texts->get_Item(i)->FontTextureChanged();
}

// ---- Text -------------------------------------------------------------------------------

void Text::TrxMore(trx::ClassBuilder<Text> builder)
{
    static constexpr char kMenuEntry[] = "UI/Text";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
    builder.Field("m_FontData", &Text::m_FontData, trx::kFieldPrivate, {Stored()})
        .Field("m_Text", &Text::m_Text, trx::kFieldPrivate, {Stored()})
        .Implements<ILayoutElement>();
}

// The settings are reached through here rather than through the field, so a text without stored
// data falls back to the defaults.
FontData* Text::Data()
{
    if (m_FontData == nullptr)
        m_FontData = FontData::get_defaultFontData();
    return m_FontData;
}

NorvaEngine::TextGenerator* Text::get_cachedTextGenerator()
{
    if (m_TextCache == nullptr)
    {
        m_TextCache = trx::New<NorvaEngine::TextGenerator>();
        const int32_t length = m_Text != nullptr ? m_Text->Length() : 0;
        m_TextCache->ConstructWithCapacity(length != 0 ? length : kDefaultGeneratorCapacity);
    }
    return m_TextCache;
}

// Measuring uses other extents than drawing. A generator of its own keeps a size query from
// replacing the layout that the mesh is built from.
NorvaEngine::TextGenerator* Text::get_cachedTextGeneratorForLayout()
{
    if (m_TextCacheForLayout == nullptr)
    {
        m_TextCacheForLayout = trx::New<NorvaEngine::TextGenerator>();
        m_TextCacheForLayout->Construct();
    }
    return m_TextCacheForLayout;
}

void Text::set_font(Font* value)
{
    if (Data()->m_Font == value)
        return;
    // Untracking needs the old font and tracking the new one, so the assignment has to stand
    // between them.
    FontUpdateTracker::UntrackText(this);
    Data()->m_Font = value;
    FontUpdateTracker::TrackText(this);
    // The font supplies the texture as well as the glyph sizes, so more than the vertices is out
    // of date.
    SetAllDirty();
}

trx::String* Text::get_text()
{
    if (m_Text == nullptr)
        m_Text = trx::String::FromUtf8("");
    return m_Text;
}

void Text::set_text(trx::String* value)
{
    if (IsEmpty(value))
    {
        // Null and the empty string count as the same text, so going from one to the other
        // rebuilds nothing.
        if (IsEmpty(m_Text))
            return;
        m_Text = trx::String::FromUtf8("");
        SetVerticesDirty();
        return;
    }
    // Compared by content, so assigning an equal string held in another object costs no rebuild.
    if (m_Text != nullptr && m_Text->Equals(value))
        return;
    m_Text = value;
    SetVerticesDirty();
    SetLayoutDirty();
}

// Each generated setter returns early on an equal value. A change marks the layout as well as the
// vertices, since the preferred size is computed from the same settings.
#define UI_TEXT_SETTER(Type, Name, Field)                 \
    void Text::set_##Name(Type value)                     \
    {                                                     \
        if (Data()->Field == value)                       \
            return;                                       \
        Data()->Field = value;                            \
        SetVerticesDirty();                               \
        SetLayoutDirty();                                 \
    }
UI_TEXT_SETTER(int32_t, fontSize, m_FontSize)
UI_TEXT_SETTER(int32_t, fontStyle, m_FontStyle)
UI_TEXT_SETTER(int32_t, alignment, m_Alignment)
UI_TEXT_SETTER(bool, resizeTextForBestFit, m_BestFit)
UI_TEXT_SETTER(int32_t, resizeTextMaxSize, m_MaxSize)
UI_TEXT_SETTER(bool, supportRichText, m_RichText)
UI_TEXT_SETTER(float, lineSpacing, m_LineSpacing)
UI_TEXT_SETTER(int32_t, horizontalOverflow, m_HorizontalOverflow)
UI_TEXT_SETTER(int32_t, verticalOverflow, m_VerticalOverflow)
#undef UI_TEXT_SETTER

void Text::set_alignByGeometry(bool value)
{
    // Unlike the generated setters, a change here marks only the vertices and leaves the layout
    // alone.
    if (Data()->m_AlignByGeometry == value)
        return;
    Data()->m_AlignByGeometry = value;
    SetVerticesDirty();
}

// Gives the factor between the generator's units and the canvas's. Glyphs are laid out at this
// scale, and OnPopulateMesh and the preferred sizes divide by it again.
float Text::get_pixelsPerUnit()
{
    NorvaEngine::Canvas* canvas = get_canvas();
    if (!Alive(canvas))
        return 1.0f;
    Font* font = get_font();
    // A dynamic font is laid out at the canvas scale: with a factor of 2 the glyphs are generated
    // twice as large and the mesh is halved, which keeps them sharp.
    if (!Alive(font) || font->get_dynamic())
        return canvas->get_scaleFactor();
    // A zero here would divide by zero or return a factor of zero, which the callers then divide
    // by.
    if (Data()->m_FontSize <= 0 || font->get_fontSize() <= 0)
        return 1.0f;
    // A fixed font has just its own size, so the ratio does the scaling: a font of size 32 shown
    // at 16 gives 2, and the mesh comes out at half size.
    return float(font->get_fontSize()) / float(Data()->m_FontSize);
}

NorvaEngine::Texture* Text::get_mainTexture()
{
    Font* font = get_font();
    // The font's material is asked first because its texture holds the glyphs; the text's own
    // material and then the base class are fallbacks.
    if (Alive(font))
    {
        NorvaEngine::Material* material = font->get_material();
        if (Alive(material))
        {
            if (NorvaEngine::Texture* texture = material->get_mainTexture(); Alive(texture))
                return texture;
        }
    }
    if (Alive(m_Material))
        return m_Material->get_mainTexture();
    return Graphic::get_mainTexture();
}

// Anchors count left to right in rows from the top, so 5 is the right end of the middle row, {1,
// 0.5}. Any other number falls back to the lower left.
Vector2 Text::GetTextAnchorPivot(int32_t anchor)
{
    switch (anchor)
    {
    case 0: return {0.0f, 1.0f};
    case 1: return {0.5f, 1.0f};
    case 2: return {1.0f, 1.0f};
    case 3: return {0.0f, 0.5f};
    case 4: return {0.5f, 0.5f};
    case 5: return {1.0f, 0.5f};
    case 6: return {0.0f, 0.0f};
    case 7: return {0.5f, 0.0f};
    case 8: return {1.0f, 0.0f};
    default: return {0.0f, 0.0f};
    }
}

TextGenerationSettings Text::GetGenerationSettings(Vector2 extents)
{
    TextGenerationSettings settings;
    FontData* data = Data();
    settings.extents = extents;
    // Sizes are passed for dynamic fonts alone. Others keep the defaults of the settings and are
    // scaled through get_pixelsPerUnit.
    if (Alive(data->m_Font) && data->m_Font->get_dynamic())
    {
        settings.fontSize = data->m_FontSize;
        settings.bestFitMinSize = data->m_MinSize;
        settings.bestFitMaxSize = data->m_MaxSize;
    }
    settings.textAnchor = data->m_Alignment;
    settings.alignByGeometry = data->m_AlignByGeometry;
    settings.scaleFactor = get_pixelsPerUnit();
    settings.color = get_color();
    settings.font = data->m_Font;
    NorvaEngine::RectTransform* rect = get_rectTransform();
    settings.pivot = rect != nullptr ? rect->get_pivot() : Vector2{};
    settings.richText = data->m_RichText;
    settings.lineSpacing = data->m_LineSpacing;
    settings.fontStyle = data->m_FontStyle;
    settings.bestFit = data->m_BestFit;
    settings.updateBounds = false;
    settings.horizontalOverflow = data->m_HorizontalOverflow;
    settings.verticalOverflow = data->m_VerticalOverflow;
    return settings;
}

void Text::FontTextureChanged()
{
    // The flag is set while this text is generating its own layout; reacting then would restart
    // work that is still under way.
    if (!Alive(this) || m_DisableFontTextureRebuiltCallback)
        return;
    // Done even when inactive, because the cached vertices refer to glyph positions in the old
    // texture.
    get_cachedTextGenerator()->Invalidate();
    if (!IsActive())
        return;
    // In the middle of a canvas rebuild it is too late to queue this text as dirty, so its
    // geometry is redone at once.
    if (CanvasUpdateRegistry::IsRebuildingLayout() || CanvasUpdateRegistry::IsRebuildingGraphics())
        UpdateGeometry();
    else
        SetAllDirty();
}

void Text::UseDefaultFont()
{
    // Uses the setter rather than the field so that the tracking follows the new font.
    set_font(NorvaEngine::GetBuiltinResource<Font>(trx::String::FromUtf8("Arial.ttf")));
}

void Text::OnEnable()
{
    MaskableGraphic::OnEnable();
    // A disabled text is not tracked and may have missed a texture rebuild, so its cached layout
    // cannot be reused.
    get_cachedTextGenerator()->Invalidate();
    FontUpdateTracker::TrackText(this);
}

void Text::OnDisable()
{
    FontUpdateTracker::UntrackText(this);
    MaskableGraphic::OnDisable();
}

// The generators hold native memory that a collection would give back much
// later; a destroyed text has no use for them.
void Text::OnDestroy()
{
    for (NorvaEngine::TextGenerator* generator : {m_TextCache, m_TextCacheForLayout})
        if (generator != nullptr)
            generator->Dispose();
    // Cleared so that the disposed generators cannot be handed out again by the getters.
    m_TextCache = nullptr;
    m_TextCacheForLayout = nullptr;
    MaskableGraphic::OnDestroy();
}

void Text::UpdateGeometry()
{
    if (Alive(get_font()))
        Graphic::UpdateGeometry();
}

void Text::OnPopulateMesh(VertexHelper* toFill)
{
    if (!Alive(get_font()))
        return;
    // Laying out can request new glyphs and so rebuild the font texture, which calls back into
    // this same text. The flag makes FontTextureChanged ignore that call.
    m_DisableFontTextureRebuiltCallback = true;
    const NorvaEngine::Rect rect = get_rectTransform()->get_rect();
    const TextGenerationSettings settings = GetGenerationSettings(rect.get_size());
    NorvaEngine::TextGenerator* generator = get_cachedTextGenerator();
    generator->PopulateWithErrors(get_text(), settings, get_gameObject());
    trx::List<NorvaEngine::UIVertex>* verts = generator->get_verts();
    const float unitsPerPixel = 1.0f / get_pixelsPerUnit();
    // The generator ends each result with the quad of a closing line break.
    int32_t vertCount = verts->get_Count() - 4;
    // The mesh takes fewer vertices than a layout can place: the text is cut
    // to the whole quads it holds, as the generator cuts what it cannot
    // place (a text the generator already cut has been reported there).
    constexpr int32_t kMostMeshVertices = (VertexHelper::kMaxVertices - 1) / 4 * 4;
    // The integer division above rounds down to whole quads below the maximum: a maximum of 100
    // would give 99 / 4 * 4 = 96.
    if (vertCount > kMostMeshVertices)
    {
        if (get_text()->Length() <= kGeneratorCharacterLimit)
            NorvaEngine::Debug::LogErrorWithContext(trx::String::FromUtf8("String too long for TextMeshGenerator. Cutting off characters."),
                                                    get_gameObject());
        vertCount = kMostMeshVertices;
    }
    toFill->Clear();
    // With the closing quad taken off, an empty text leaves zero or less, and there is no first
    // vertex to read.
    if (vertCount > 0)
    {
        const NorvaEngine::UIVertex first = verts->get_Item(0);
        const Vector2 origin{first.position.x * unitsPerPixel, first.position.y * unitsPerPixel};
        // One offset, taken from the first vertex, moves the whole text so the spacing between
        // glyphs is kept. If x = 10.3 is adjusted to 10, every vertex shifts by -0.3.
        const Vector2 offset = PixelAdjustPoint(origin) - origin;
        // Compares the squared length, so shifts shorter than about 0.00001 are skipped.
        const bool snap = offset.get_sqrMagnitude() >= 9.99999944e-11f;
        // One four-vertex buffer is kept and refilled for each quad, so AddUIVertexQuad must be
        // finished with its contents when it returns.
        if (m_TempVerts == nullptr)
            m_TempVerts = trx::Array<NorvaEngine::UIVertex>::New(4);
        trx::Array<NorvaEngine::UIVertex>* quad = m_TempVerts;
        for (int32_t i = 0; i < vertCount; ++i)
        {
            // The low two bits give the corner: vertices 4 to 7 fill corners 0 to 3, and the quad
            // is handed over at 7.
            const int32_t corner = i & 3;
            NorvaEngine::UIVertex vertex = verts->get_Item(i);
            // Scaling comes before the shift, because the offset was computed in scaled units.
            vertex.position = vertex.position * unitsPerPixel;
            if (snap)
            {
                vertex.position.x += offset.x;
                vertex.position.y += offset.y;
            }
            (*quad)[corner] = vertex;
            if (corner == 3)
                toFill->AddUIVertexQuad(quad);
        }
    }
    // From here on a texture rebuild concerns this text again.
    m_DisableFontTextureRebuiltCallback = false;
}

float Text::get_preferredWidth()
{
    // Zero extents, because the width is what is being asked for and the present rectangle should
    // not limit it.
    const TextGenerationSettings settings = GetGenerationSettings(Vector2::zero());
    return get_cachedTextGeneratorForLayout()->GetPreferredWidth(m_Text != nullptr ? m_Text : get_text(), settings) / get_pixelsPerUnit();
}

float Text::get_preferredHeight()
{
    // Height depends on where lines wrap, so the actual width is passed in and has to be settled
    // before this is asked.
    const TextGenerationSettings settings = GetGenerationSettings({GetPixelAdjustedRect().width, 0.0f});
    return get_cachedTextGeneratorForLayout()->GetPreferredHeight(m_Text != nullptr ? m_Text : get_text(), settings) / get_pixelsPerUnit();
}
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::FontData)
TRX_DEFINE_CLASS(NorvaUI::Text)
