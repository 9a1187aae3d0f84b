/*
 * Declares the queries a layout system puts to an element, and the sprite graphic that answers
 * them. The graphic's state is the pair of sprite fields plus the type, fill and alpha settings;
 * reads of the sprite in effect go through ActiveSprite. OnPopulateMesh is the entry point for
 * geometry, with one private builder declared for each image type, while get_material and
 * get_mainTexture supply what the quads are drawn with. Minimum and flexible sizes are constants
 * here, so just the two preferred sizes need the sprite.
 */
#pragma once
// UIImage ("NorvaEngine.UI.Image"): a graphic that draws a sprite into its
// rectangle, as one quad (simple, optionally keeping the sprite's aspect),
// nine-sliced by the sprite's border, or filled along an edge; it picks the
// separate-alpha material for sprites whose alpha lives in a second
// texture, reports the sprite's size to layout, resizes its rectangle to the
// sprite's native size, and can refuse pointer hits on transparent texels.
#include <cstdint>

#include "Libraries/NorvaEngine/Sprite.h"
#include "Libraries/UI/Graphic.h"
#include "Libraries/UI/MaskableGraphic.h"

namespace NorvaUI
{
// What a layout element reports to the layout system.
class ILayoutElement : public trx::InterfaceBase
{
public:
    virtual void CalculateLayoutInputHorizontal() = 0;
    virtual void CalculateLayoutInputVertical() = 0;
    virtual float get_minWidth() = 0;
    virtual float get_preferredWidth() = 0;
    virtual float get_flexibleWidth() = 0;
    virtual float get_minHeight() = 0;
    virtual float get_preferredHeight() = 0;
    virtual float get_flexibleHeight() = 0;
    virtual int32_t get_layoutPriority() = 0;

    TRX_DECLARE_CLASS_WITH(ILayoutElement, void)
    TRX_METHODS(CalculateLayoutInputHorizontal, CalculateLayoutInputVertical, get_minWidth, get_preferredWidth, get_flexibleWidth, get_minHeight,
                get_preferredHeight, get_flexibleHeight, get_layoutPriority)
};

// The values are written out because m_Type holds them as a plain int32_t and scripts pass them as
// numbers through set_type; inserting one in the middle would shift the meaning of those after it.
enum ImageType : int32_t
{
    kImageSimple = 0,
    kImageSliced = 1,
    kImageTiled = 2,
    kImageFilled = 3,
};

// Held in m_FillMethod in the same way as the image type, so the numbers must stay as they are. It
// matters for images of type kImageFilled.
enum FillMethod : int32_t
{
    kFillHorizontal = 0,
    kFillVertical = 1,
    kFillRadial90 = 2,
    kFillRadial180 = 3,
    kFillRadial360 = 4,
};

class UIImage : public MaskableGraphic, public ILayoutElement, public ICanvasRaycastFilter, public NorvaEngine::ISerializationCallbackReceiver
{
public:
    NorvaEngine::Sprite* m_Sprite = nullptr;
    // Reading overrideSprite does not return this field directly: the getter answers with
    // ActiveSprite(), the same choice the private helper gives the rest of the class.
    NorvaEngine::Sprite* m_OverrideSprite = nullptr;
    int32_t m_Type = kImageSimple;
    bool m_PreserveAspect = false;
    bool m_FillCenter = true;
    int32_t m_FillMethod = kFillRadial360;
    // A fraction of the whole, so the default of 1 means completely filled and 0.25 a quarter.
    float m_FillAmount = 1.0f;
    bool m_FillClockwise = true;
    int32_t m_FillOrigin = 0;
    float m_AlphaHitTestMinimumThreshold = 0.0f;

    static NorvaEngine::Material* s_ETC1DefaultUI;

    // The flag is inherited, and is cleared at construction so that geometry comes from the
    // OnPopulateMesh overload that takes a VertexHelper.
    UIImage() { m_UseLegacyMeshGeneration = false; }

    NorvaEngine::Sprite* get_sprite() { return m_Sprite; }
    void set_sprite(NorvaEngine::Sprite* value);
    NorvaEngine::Sprite* get_overrideSprite() { return ActiveSprite(); }
    void set_overrideSprite(NorvaEngine::Sprite* value);
    int32_t get_type() { return m_Type; }
    void set_type(int32_t value);
    bool get_preserveAspect() { return m_PreserveAspect; }
    void set_preserveAspect(bool value);
    bool get_fillCenter() { return m_FillCenter; }
    void set_fillCenter(bool value);
    int32_t get_fillMethod() { return m_FillMethod; }
    void set_fillMethod(int32_t value);
    float get_fillAmount() { return m_FillAmount; }
    // Kept in [0, 1]; NaN becomes 0.
    void set_fillAmount(float value);
    bool get_fillClockwise() { return m_FillClockwise; }
    void set_fillClockwise(bool value);
    int32_t get_fillOrigin() { return m_FillOrigin; }
    void set_fillOrigin(int32_t value);
    float get_alphaHitTestMinimumThreshold() { return m_AlphaHitTestMinimumThreshold; }
    // Stores the value as given: unlike set_fillAmount it promises no range.
    void set_alphaHitTestMinimumThreshold(float value) { m_AlphaHitTestMinimumThreshold = value; }
    // The older, inverted name of the threshold, kept for scripts.
    float get_eventAlphaThreshold() { return 1.0f - m_AlphaHitTestMinimumThreshold; }
    // Both names share one field, so the two values always add up to 1: setting 0.75 here stores a
    // minimum threshold of 0.25, and the getter turns that back into 0.75.
    void set_eventAlphaThreshold(float value) { m_AlphaHitTestMinimumThreshold = 1.0f - value; }
    float get_pixelsPerUnit();
    bool get_hasBorder();
    static NorvaEngine::Material* get_defaultETC1GraphicMaterial();

    NorvaEngine::Material* get_material() override;
    NorvaEngine::Texture* get_mainTexture() override;
    void UpdateMaterial() override;
    void OnPopulateMesh(VertexHelper* vh) override;
    void SetNativeSize() override;

    // Nothing is gathered ahead of the size queries; the preferred sizes are worked out when asked
    // for.
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float get_minWidth() override { return 0.0f; }
    float get_preferredWidth() override;
    float get_flexibleWidth() override { return -1.0f; }
    float get_minHeight() override { return 0.0f; }
    float get_preferredHeight() override;
    float get_flexibleHeight() override { return -1.0f; }
    int32_t get_layoutPriority() override { return 0; }

    bool IsRaycastLocationValid(NorvaEngine::Vector2 screenPoint, NorvaEngine::Camera* eventCamera) override;
    void OnBeforeSerialize() override {}
    void OnAfterDeserialize() override;

    // Whether to keep the aspect is an argument and not read from m_PreserveAspect, so a caller
    // can ask for the full rectangle even when the setting is on.
    NorvaEngine::Vector4 ComputeDrawingRect(bool shouldPreserveAspect);
    // Static because the result depends on the border and the rectangle alone.
    static NorvaEngine::Vector4 FitBordersToRect(NorvaEngine::Vector4 border, NorvaEngine::Rect rect);
    NorvaEngine::Vector2 MapToSpritePoint(NorvaEngine::Vector2 local, NorvaEngine::Rect rect);

private:
    NorvaEngine::Sprite* ActiveSprite();
    void BuildSimpleMesh(VertexHelper* vh, bool shouldPreserveAspect);
    void BuildSlicedMesh(VertexHelper* vh);
    void BuildFilledMesh(VertexHelper* vh, bool shouldPreserveAspect);
    void BuildTiledMesh(VertexHelper* vh);

public:
    UI_DECLARE_CLASS_NAMED(UIImage, MaskableGraphic, "Image")
    TRX_METHODS(get_sprite, set_sprite, get_overrideSprite, set_overrideSprite, get_type, set_type, get_preserveAspect, set_preserveAspect,
                get_fillCenter, set_fillCenter, get_fillMethod, set_fillMethod, get_fillAmount, set_fillAmount, get_fillClockwise,
                set_fillClockwise, get_fillOrigin, set_fillOrigin, get_alphaHitTestMinimumThreshold, set_alphaHitTestMinimumThreshold,
                get_eventAlphaThreshold, set_eventAlphaThreshold, get_pixelsPerUnit, get_hasBorder, get_material, get_mainTexture, UpdateMaterial, OnPopulateMesh, SetNativeSize,
                get_preferredWidth, get_preferredHeight, IsRaycastLocationValid, OnBeforeSerialize, OnAfterDeserialize)
    static void TrxMore(trx::ClassBuilder<UIImage> builder);
};
} // namespace NorvaUI
