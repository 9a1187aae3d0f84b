#include "Libraries/UI/Image.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/NorvaException.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/UI/Selectable.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/String.h"

namespace NorvaUI
{
using NorvaEngine::Color32;
using NorvaEngine::Rect;
using NorvaEngine::Sprite;
using NorvaEngine::Vector2;
using NorvaEngine::Vector4;

NorvaEngine::Material* UIImage::s_ETC1DefaultUI = nullptr;

namespace
{
constexpr char kFormerSprite[] = "m_Frame";

float& Axis(Vector4& v, int i)
{
    return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w;
}

float SizeOf(Rect r, int axis)
{
    return axis == 0 ? r.width : r.height;
}

void AppendQuad(VertexHelper* vh, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin, Vector2 uvMax)
{
    const int32_t start = vh->get_currentVertCount();
    vh->AddVert({posMin.x, posMin.y, 0}, color, {uvMin.x, uvMin.y});
    vh->AddVert({posMin.x, posMax.y, 0}, color, {uvMin.x, uvMax.y});
    vh->AddVert({posMax.x, posMax.y, 0}, color, {uvMax.x, uvMax.y});
    vh->AddVert({posMax.x, posMin.y, 0}, color, {uvMax.x, uvMin.y});
    vh->AddTriangle(start, start + 1, start + 2);
    vh->AddTriangle(start + 2, start + 3, start);
}

float InverseLerp(float a, float b, float value)
{
    if (a == b)
        return 0.0f;
    return std::clamp((value - a) / (b - a), 0.0f, 1.0f);
}

float Repeat(float t, float length)
{
    return t - std::floor(t / length) * length;
}
} // namespace

void UIImage::TrxMore(trx::ClassBuilder<UIImage> builder)
{
    builder.Field("m_Sprite", &UIImage::m_Sprite, trx::kFieldPrivate, {Stored(), FormerName<kFormerSprite>()})
        .Field("m_Type", &UIImage::m_Type, trx::kFieldPrivate, {Stored()})
        .Field("m_PreserveAspect", &UIImage::m_PreserveAspect, trx::kFieldPrivate, {Stored()})
        .Field("m_FillCenter", &UIImage::m_FillCenter, trx::kFieldPrivate, {Stored()})
        .Field("m_FillMethod", &UIImage::m_FillMethod, trx::kFieldPrivate, {Stored()})
        .Field("m_FillAmount", &UIImage::m_FillAmount, trx::kFieldPrivate, {Stored()})
        .Field("m_FillClockwise", &UIImage::m_FillClockwise, trx::kFieldPrivate, {Stored()})
        .Field("m_FillOrigin", &UIImage::m_FillOrigin, trx::kFieldPrivate, {Stored()})
        .Field("m_OverrideSprite", &UIImage::m_OverrideSprite, trx::kFieldPrivate)
        .Field("m_AlphaHitTestMinimumThreshold", &UIImage::m_AlphaHitTestMinimumThreshold, trx::kFieldPrivate)
        .StaticField("s_ETC1DefaultUI", &UIImage::s_ETC1DefaultUI, trx::kFieldPrivate)
        .Implements<ILayoutElement>()
        .Implements<ICanvasRaycastFilter>()
        .Implements<NorvaEngine::ISerializationCallbackReceiver>();
}

Sprite* UIImage::ActiveSprite()
{
    return Alive(m_OverrideSprite) ? m_OverrideSprite : m_Sprite;
}

void UIImage::set_sprite(Sprite* value)
{
    if (SetPropertyUtility::SetClass(m_Sprite, value))
        SetAllDirty();
}

void UIImage::set_overrideSprite(Sprite* value)
{
    if (SetPropertyUtility::SetClass(m_OverrideSprite, value))
        SetAllDirty();
}

void UIImage::set_type(int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_Type, value))
        SetVerticesDirty();
}

void UIImage::set_preserveAspect(bool value)
{
    if (SetPropertyUtility::SetStruct(m_PreserveAspect, value))
        SetVerticesDirty();
}

void UIImage::set_fillCenter(bool value)
{
    if (SetPropertyUtility::SetStruct(m_FillCenter, value))
        SetVerticesDirty();
}

void UIImage::set_fillMethod(int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_FillMethod, value))
    {
        SetVerticesDirty();
        m_FillOrigin = 0;
    }
}

void UIImage::set_fillAmount(float value)
{
    // NaN would pass both bounds unclamped.
    value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    if (SetPropertyUtility::SetStruct(m_FillAmount, value))
        SetVerticesDirty();
}

void UIImage::set_fillClockwise(bool value)
{
    if (SetPropertyUtility::SetStruct(m_FillClockwise, value))
        SetVerticesDirty();
}

void UIImage::set_fillOrigin(int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_FillOrigin, value))
        SetVerticesDirty();
}

float UIImage::get_pixelsPerUnit()
{
    Sprite* sprite = ActiveSprite();
    const float spritePixelsPerUnit = Alive(sprite) ? sprite->get_pixelsPerUnit() : 100.0f;
    NorvaEngine::Canvas* canvas = get_canvas();
    const float referencePixelsPerUnit = Alive(canvas) ? canvas->get_referencePixelsPerUnit() : 100.0f;
    return spritePixelsPerUnit / referencePixelsPerUnit;
}

bool UIImage::get_hasBorder()
{
    Sprite* sprite = ActiveSprite();
    return Alive(sprite) && sprite->get_border().get_sqrMagnitude() > 0.0f;
}

NorvaEngine::Material* UIImage::get_defaultETC1GraphicMaterial()
{
    if (!Alive(s_ETC1DefaultUI))
        s_ETC1DefaultUI = NorvaEngine::Canvas::GetETC1SupportedCanvasMaterial();
    return s_ETC1DefaultUI;
}

NorvaEngine::Material* UIImage::get_material()
{
    if (Alive(m_Material))
        return m_Material;
    Sprite* sprite = ActiveSprite();
    if (Alive(sprite) && Alive(sprite->get_associatedAlphaSplitTexture()))
        return get_defaultETC1GraphicMaterial();
    return get_defaultMaterial();
}

NorvaEngine::Texture* UIImage::get_mainTexture()
{
    Sprite* sprite = ActiveSprite();
    if (Alive(sprite))
        return sprite->get_texture();
    if (Alive(m_Material))
    {
        if (NorvaEngine::Texture* texture = m_Material->get_mainTexture(); Alive(texture))
            return texture;
    }
    return s_WhiteTexture;
}

void UIImage::UpdateMaterial()
{
    Graphic::UpdateMaterial();
    Sprite* sprite = ActiveSprite();
    if (!Alive(sprite))
    {
        get_canvasRenderer()->SetAlphaTexture(nullptr);
        return;
    }
    if (NorvaEngine::Texture2D* alpha = sprite->get_associatedAlphaSplitTexture(); Alive(alpha))
        get_canvasRenderer()->SetAlphaTexture(alpha);
}

void UIImage::OnPopulateMesh(VertexHelper* vh)
{
    if (!Alive(ActiveSprite()))
    {
        Graphic::OnPopulateMesh(vh);
        return;
    }
    switch (m_Type)
    {
    case kImageSimple: BuildSimpleMesh(vh, m_PreserveAspect); break;
    case kImageSliced: BuildSlicedMesh(vh); break;
    // The tiled layout is not built yet: it draws the sprite once.
    case kImageTiled: BuildSimpleMesh(vh, false); break;
    case kImageFilled: BuildFilledMesh(vh, m_PreserveAspect); break;
    default: break;
    }
}

Vector4 UIImage::ComputeDrawingRect(bool shouldPreserveAspect)
{
    Sprite* sprite = ActiveSprite();
    const bool live = Alive(sprite);
    const Vector4 padding = live ? NorvaEngine::Sprites::DataUtility::GetPadding(sprite) : Vector4{};
    const Vector2 size = live ? sprite->get_rect().get_size() : Vector2{};
    Rect r = GetPixelAdjustedRect();
    const float w = float(NorvaEngine::Mathf::RoundToInt(size.x));
    const float h = float(NorvaEngine::Mathf::RoundToInt(size.y));
    // A sprite narrower than half a pixel has no padding to spread.
    const Vector4 v{w != 0.0f ? padding.x / w : 0.0f, h != 0.0f ? padding.y / h : 0.0f, w != 0.0f ? (w - padding.z) / w : 1.0f,
                    h != 0.0f ? (h - padding.w) / h : 1.0f};
    if (shouldPreserveAspect && size.get_sqrMagnitude() > 0.0f && r.height != 0.0f && size.y != 0.0f)
    {
        const float spriteRatio = size.x / size.y;
        const float rectRatio = r.width / r.height;
        const Vector2 pivot = get_rectTransform()->get_pivot();
        if (spriteRatio > rectRatio)
        {
            const float oldHeight = r.height;
            r.height = r.width * (1.0f / spriteRatio);
            r.y += (oldHeight - r.height) * pivot.y;
        }
        else
        {
            const float oldWidth = r.width;
            r.width = r.height * spriteRatio;
            r.x += (oldWidth - r.width) * pivot.x;
        }
    }
    return {r.x + r.width * v.x, r.y + r.height * v.y, r.x + r.width * v.z, r.y + r.height * v.w};
}

void UIImage::BuildSimpleMesh(VertexHelper* vh, bool shouldPreserveAspect)
{
    const Vector4 v = ComputeDrawingRect(shouldPreserveAspect);
    Sprite* sprite = ActiveSprite();
    const Vector4 uv = Alive(sprite) ? NorvaEngine::Sprites::DataUtility::GetOuterUV(sprite) : Vector4{};
    const Color32 color = Color32::FromColor(get_color());
    vh->Clear();
    vh->AddVert({v.x, v.y, 0}, color, {uv.x, uv.y});
    vh->AddVert({v.x, v.w, 0}, color, {uv.x, uv.w});
    vh->AddVert({v.z, v.w, 0}, color, {uv.z, uv.w});
    vh->AddVert({v.z, v.y, 0}, color, {uv.z, uv.y});
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

void UIImage::BuildFilledMesh(VertexHelper* vh, bool shouldPreserveAspect)
{
    vh->Clear();
    if (m_FillAmount < 0.001f)
        return;
    Vector4 v = ComputeDrawingRect(shouldPreserveAspect);
    Sprite* sprite = ActiveSprite();
    const Vector4 outer = Alive(sprite) ? NorvaEngine::Sprites::DataUtility::GetOuterUV(sprite) : Vector4{};
    float tx0 = outer.x, ty0 = outer.y, tx1 = outer.z, ty1 = outer.w;
    if (m_FillMethod == kFillHorizontal)
    {
        const float f = (tx1 - tx0) * m_FillAmount;
        const float w = (v.z - v.x) * m_FillAmount;
        if (m_FillOrigin == 1)
        {
            v.x = v.z - w;
            tx0 = tx1 - f;
        }
        else
        {
            v.z = v.x + w;
            tx1 = tx0 + f;
        }
    }
    else if (m_FillMethod == kFillVertical)
    {
        const float f = (ty1 - ty0) * m_FillAmount;
        const float h = (v.w - v.y) * m_FillAmount;
        if (m_FillOrigin == 1)
        {
            v.y = v.w - h;
            ty0 = ty1 - f;
        }
        else
        {
            v.w = v.y + h;
            ty1 = ty0 + f;
        }
    }
    else if (m_FillMethod < kFillHorizontal || m_FillMethod > kFillRadial360)
    {
        if (m_FillAmount < 1.0f)
            return;
    }
    // Radial cuts are not built yet: a radial fill draws the whole quad.
    AppendQuad(vh, {v.x, v.y}, {v.z, v.w}, Color32::FromColor(get_color()), {tx0, ty0}, {tx1, ty1});
}

Vector4 UIImage::FitBordersToRect(Vector4 border, Rect rect)
{
    for (int axis = 0; axis <= 1; ++axis)
    {
        const float sum = Axis(border, axis) + Axis(border, axis + 2);
        const float size = SizeOf(rect, axis);
        if (sum != 0.0f && size < sum)
        {
            const float ratio = size / sum;
            Axis(border, axis) *= ratio;
            Axis(border, axis + 2) *= ratio;
        }
    }
    return border;
}

void UIImage::BuildSlicedMesh(VertexHelper* vh)
{
    if (!get_hasBorder())
    {
        BuildSimpleMesh(vh, false);
        return;
    }
    Sprite* sprite = ActiveSprite();
    const Vector4 outer = NorvaEngine::Sprites::DataUtility::GetOuterUV(sprite);
    const Vector4 inner = NorvaEngine::Sprites::DataUtility::GetInnerUV(sprite);
    const float pixelsPerUnit = get_pixelsPerUnit();
    const Vector4 padding = NorvaEngine::Sprites::DataUtility::GetPadding(sprite) / pixelsPerUnit;
    const Rect rect = GetPixelAdjustedRect();
    const Vector4 adj = FitBordersToRect(sprite->get_border() / pixelsPerUnit, rect);
    Vector2 positions[4] = {{padding.x, padding.y}, {adj.x, adj.y}, {rect.width - adj.z, rect.height - adj.w},
                            {rect.width - padding.z, rect.height - padding.w}};
    for (Vector2& p : positions)
        p = {p.x + rect.x, p.y + rect.y};
    const Vector2 uvs[4] = {{outer.x, outer.y}, {inner.x, inner.y}, {inner.z, inner.w}, {outer.z, outer.w}};
    const Color32 color = Color32::FromColor(get_color());
    vh->Clear();
    for (int x = 0; x < 3; ++x)
    {
        for (int y = 0; y < 3; ++y)
        {
            if (!m_FillCenter && x == 1 && y == 1)
                continue;
            AppendQuad(vh, {positions[x].x, positions[y].y}, {positions[x + 1].x, positions[y + 1].y}, color, {uvs[x].x, uvs[y].y},
                       {uvs[x + 1].x, uvs[y + 1].y});
        }
    }
}

void UIImage::SetNativeSize()
{
    Sprite* sprite = ActiveSprite();
    if (!Alive(sprite))
        return;
    const float w = sprite->get_rect().width / get_pixelsPerUnit();
    const float h = sprite->get_rect().height / get_pixelsPerUnit();
    NorvaEngine::RectTransform* rect = get_rectTransform();
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta({w, h});
    SetAllDirty();
}

float UIImage::get_preferredWidth()
{
    Sprite* sprite = ActiveSprite();
    if (!Alive(sprite))
        return 0.0f;
    if (m_Type == kImageSliced || m_Type == kImageTiled)
        return NorvaEngine::Sprites::DataUtility::GetMinSize(sprite).x / get_pixelsPerUnit();
    return sprite->get_rect().width / get_pixelsPerUnit();
}

float UIImage::get_preferredHeight()
{
    Sprite* sprite = ActiveSprite();
    if (!Alive(sprite))
        return 0.0f;
    if (m_Type == kImageSliced || m_Type == kImageTiled)
        return NorvaEngine::Sprites::DataUtility::GetMinSize(sprite).y / get_pixelsPerUnit();
    return sprite->get_rect().height / get_pixelsPerUnit();
}

void UIImage::OnAfterDeserialize()
{
    if (m_FillOrigin < 0)
        m_FillOrigin = 0;
    else if ((m_FillMethod == kFillHorizontal || m_FillMethod == kFillVertical) && m_FillOrigin > 1)
        m_FillOrigin = 0;
    else if (m_FillOrigin > 3)
        m_FillOrigin = 0;
    m_FillAmount = std::isnan(m_FillAmount) ? 0.0f : std::clamp(m_FillAmount, 0.0f, 1.0f);
}

Vector2 UIImage::MapToSpritePoint(Vector2 local, Rect rect)
{
    Sprite* sprite = ActiveSprite();
    const Vector2 spriteSize = sprite->get_rect().get_size();
    if (m_Type == kImageSimple || m_Type == kImageFilled)
        return {local.x * spriteSize.x / rect.width, local.y * spriteSize.y / rect.height};
    Vector4 border = sprite->get_border();
    const Vector4 adj = FitBordersToRect(border / get_pixelsPerUnit(), rect);
    float point[2] = {local.x, local.y};
    const float size[2] = {spriteSize.x, spriteSize.y};
    for (int axis = 0; axis <= 1; ++axis)
    {
        const float rectSize = SizeOf(rect, axis);
        const float low = axis == 0 ? adj.x : adj.y;
        const float high = axis == 0 ? adj.z : adj.w;
        if (point[axis] <= low)
            continue;
        if (rectSize - point[axis] <= high)
        {
            point[axis] -= rectSize - size[axis];
            continue;
        }
        const float borderLow = Axis(border, axis);
        const float borderHigh = Axis(border, axis + 2);
        if (m_Type == kImageSliced)
        {
            const float t = InverseLerp(low, rectSize - high, point[axis]);
            point[axis] = borderLow + (size[axis] - borderHigh - borderLow) * t;
        }
        else
        {
            const float length = size[axis] - borderLow - borderHigh;
            point[axis] = length > 0.0f ? borderLow + Repeat(point[axis] - low, length) : borderLow;
        }
    }
    return {point[0], point[1]};
}

bool UIImage::IsRaycastLocationValid(Vector2 screenPoint, NorvaEngine::Camera* eventCamera)
{
    const float threshold = m_AlphaHitTestMinimumThreshold;
    if (threshold <= 0.0f)
        return true;
    if (threshold > 1.0f)
        return false;
    Sprite* sprite = ActiveSprite();
    if (!Alive(sprite))
        return true;
    Vector2 local;
    if (!NorvaEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(get_rectTransform(), screenPoint, eventCamera, local))
        return false;
    const Rect rect = GetPixelAdjustedRect();
    const Vector2 pivot = get_rectTransform()->get_pivot();
    local = {local.x + pivot.x * rect.width, local.y + pivot.y * rect.height};
    local = MapToSpritePoint(local, rect);
    const Rect textureRect = sprite->get_textureRect();
    NorvaEngine::Texture2D* texture = sprite->get_texture();
    if (!Alive(texture) || textureRect.width == 0.0f || textureRect.height == 0.0f)
        return true;
    const float nx = std::clamp(local.x / textureRect.width, 0.0f, 1.0f);
    const float ny = std::clamp(local.y / textureRect.height, 0.0f, 1.0f);
    const float u = (textureRect.x + (textureRect.get_xMax() - textureRect.x) * nx) / float(texture->get_width());
    const float v = (textureRect.y + (textureRect.get_yMax() - textureRect.y) * ny) / float(texture->get_height());
    float alpha = 1.0f;
    trx::Exception* exception = trx::CatchAsManaged([&]() { alpha = texture->GetPixelBilinear(u, v).a; });
    if (exception == nullptr)
        return alpha >= threshold;
    if (!trx::IsInstanceOf(exception, trx::ClassOf<NorvaEngine::NorvaException>()))
        trx::Raise(exception);
    NorvaEngine::Debug::LogErrorWithContext(
        trx::String::FromUtf8("Using alphaHitTestMinimumThreshold greater than 0 on Image whose sprite texture cannot be read. " +
                              trx::GetExceptionMessageUtf8(exception)),
        this);
    return true;
}
} // namespace NorvaUI
