#pragma once
// Text ("NorvaEngine.UI.Text"): a graphic that draws a string laid out by
// the script API's text generator from its FontData settings, pixel-snapped
// on pixel-perfect canvases; it rebuilds when its dynamic font's texture is
// rebuilt (through FontUpdateTracker) and reports preferred sizes to layout.
#include <cstdint>

#include "Libraries/NorvaEngine/Text.h"
#include "Libraries/UI/Graphic.h"
#include "Libraries/UI/MaskableGraphic.h"
#include "Libraries/UI/Image.h"

namespace NorvaUI
{
class FontData : public trx::Object, public NorvaEngine::ISerializationCallbackReceiver
{
public:
    NorvaEngine::Font* m_Font = nullptr;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    bool m_BestFit = false;
    int32_t m_MinSize = 0;
    int32_t m_MaxSize = 0;
    int32_t m_Alignment = 0;
    bool m_AlignByGeometry = false;
    bool m_RichText = false;
    int32_t m_HorizontalOverflow = 0;
    int32_t m_VerticalOverflow = 0;
    float m_LineSpacing = 0.0f;

    // A new record with the defaults each call.
    static FontData* get_defaultFontData();
    // Sizes kept in range: the size in [0, 300], the best-fit limits
    // around it.
    void OnBeforeSerialize() override {}
    void OnAfterDeserialize() override;

    TRX_DECLARE_CLASS(FontData, trx::Object)
    TRX_METHODS(get_defaultFontData, OnBeforeSerialize, OnAfterDeserialize)
    static void TrxMore(trx::ClassBuilder<FontData> builder);
};

class Text;

// The enabled texts of every font in use; subscribed to the engine's
// font-texture-rebuilt event exactly while it tracks any.
class FontUpdateTracker
{
public:
    static void TrackText(Text* text);
    static void UntrackText(Text* text);
    static void RebuildForFont(NorvaEngine::Font* font);
};

class Text : public MaskableGraphic, public ILayoutElement
{
public:
    FontData* m_FontData = nullptr;
    trx::String* m_Text = nullptr;
    NorvaEngine::TextGenerator* m_TextCache = nullptr;
    NorvaEngine::TextGenerator* m_TextCacheForLayout = nullptr;
    bool m_DisableFontTextureRebuiltCallback = false;
    // The quad a rebuild hands the vertex helper, made once.
    trx::Array<NorvaEngine::UIVertex>* m_TempVerts = nullptr;

    Text() { m_UseLegacyMeshGeneration = false; }

    FontData* Data();
    NorvaEngine::TextGenerator* get_cachedTextGenerator();
    NorvaEngine::TextGenerator* get_cachedTextGeneratorForLayout();
    NorvaEngine::Font* get_font() { return Data()->m_Font; }
    void set_font(NorvaEngine::Font* value);
    virtual trx::String* get_text();
    // Null or empty store the empty string and dirty only the vertices.
    virtual void set_text(trx::String* value);
    int32_t get_fontSize() { return Data()->m_FontSize; }
    void set_fontSize(int32_t value);
    int32_t get_fontStyle() { return Data()->m_FontStyle; }
    void set_fontStyle(int32_t value);
    int32_t get_alignment() { return Data()->m_Alignment; }
    void set_alignment(int32_t value);
    bool get_alignByGeometry() { return Data()->m_AlignByGeometry; }
    void set_alignByGeometry(bool value);
    bool get_resizeTextForBestFit() { return Data()->m_BestFit; }
    void set_resizeTextForBestFit(bool value);
    // The largest size best fit may choose.
    int32_t get_resizeTextMaxSize() { return Data()->m_MaxSize; }
    void set_resizeTextMaxSize(int32_t value);
    bool get_supportRichText() { return Data()->m_RichText; }
    void set_supportRichText(bool value);
    float get_lineSpacing() { return Data()->m_LineSpacing; }
    void set_lineSpacing(float value);
    int32_t get_horizontalOverflow() { return Data()->m_HorizontalOverflow; }
    void set_horizontalOverflow(int32_t value);
    int32_t get_verticalOverflow() { return Data()->m_VerticalOverflow; }
    void set_verticalOverflow(int32_t value);

    float get_pixelsPerUnit();
    NorvaEngine::Texture* get_mainTexture() override;
    NorvaEngine::TextGenerationSettings GetGenerationSettings(NorvaEngine::Vector2 extents);
    static NorvaEngine::Vector2 GetTextAnchorPivot(int32_t anchor);
    void FontTextureChanged();
    void UseDefaultFont();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void UpdateGeometry() override;
    void OnPopulateMesh(VertexHelper* toFill) override;

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float get_minWidth() override { return 0.0f; }
    float get_preferredWidth() override;
    float get_flexibleWidth() override { return -1.0f; }
    float get_minHeight() override { return 0.0f; }
    float get_preferredHeight() override;
    float get_flexibleHeight() override { return -1.0f; }
    int32_t get_layoutPriority() override { return 0; }

    UI_DECLARE_CLASS_NAMED(Text, MaskableGraphic, "Text")
    TRX_PRIVATE_FIELDS(m_TextCache, m_TextCacheForLayout, m_DisableFontTextureRebuiltCallback, m_TempVerts)
    TRX_METHODS(get_font, set_font, get_text, set_text, get_fontSize, set_fontSize, get_fontStyle, set_fontStyle, get_alignment, set_alignment,
                get_alignByGeometry, set_alignByGeometry, get_resizeTextForBestFit, set_resizeTextForBestFit, get_resizeTextMaxSize, set_resizeTextMaxSize, get_supportRichText,
                set_supportRichText, get_lineSpacing, set_lineSpacing, get_horizontalOverflow, set_horizontalOverflow, get_verticalOverflow,
                set_verticalOverflow, get_pixelsPerUnit, get_mainTexture, FontTextureChanged, UseDefaultFont, UpdateGeometry, OnPopulateMesh,
                get_preferredWidth, get_preferredHeight)
    static void TrxMore(trx::ClassBuilder<Text> builder);
};
} // namespace NorvaUI
