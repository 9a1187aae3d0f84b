/*
 * Turns a sprite, or the lack of one, into the mesh, material and raycast answer of a UI image.
 * Property setters store a value and mark the graphic dirty. OnPopulateMesh then picks a builder
 * by m_Type, and the builders emit quads through the AppendQuad helpers. Nearly everything reads
 * the sprite through ActiveSprite, so an override affects drawing, layout size and hit testing
 * alike. FitBordersToRect is shared by the sliced and tiled builders and by MapToSpritePoint,
 * which keeps alpha hit tests in step with how borders are drawn.
 */
#include "Libraries/UI/Image.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Libraries/NorvaEngine/ComponentMenu.h"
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
using NorvaEngine::Vector3;
using NorvaEngine::Vector4;

// Shared by all images. It stays null until get_defaultETC1GraphicMaterial first needs it.
NorvaEngine::Material* UIImage::s_ETC1DefaultUI = nullptr;

namespace
{
// A named array because a string literal cannot be a template argument, and FormerName takes it as
// one.
constexpr char kFormerSprite[] = "m_Frame";

// Returns a reference so callers can scale a border in place. For a border, i is the low side of
// an axis and i + 2 the high side of the same axis: 0 and 2 for x, 1 and 3 for y.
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
    // Indices continue from the vertices already in the helper, so quads can be appended one after
    // another. The corners go min-min, min-max, max-max, max-min, and both triangles share the
    // diagonal from the first to the third.
    const int32_t start = vh->get_currentVertCount();
    vh->AddVert({posMin.x, posMin.y, 0}, color, {uvMin.x, uvMin.y});
    vh->AddVert({posMin.x, posMax.y, 0}, color, {uvMin.x, uvMax.y});
    vh->AddVert({posMax.x, posMax.y, 0}, color, {uvMax.x, uvMax.y});
    vh->AddVert({posMax.x, posMin.y, 0}, color, {uvMax.x, uvMin.y});
    vh->AddTriangle(start, start + 1, start + 2);
    vh->AddTriangle(start + 2, start + 3, start);
}

// Takes four free corners instead of a min and a max, because a radial cut leaves a shape that is
// no longer a rectangle. The corners must come in the same order as in the other overload.
void AppendQuad(VertexHelper* vh, const Vector3 (&positions)[4], Color32 color, const Vector3 (&uvs)[4])
{
    const int32_t start = vh->get_currentVertCount();
    for (int i = 0; i < 4; ++i)
        vh->AddVert(positions[i], color, {uvs[i].x, uvs[i].y});
    vh->AddTriangle(start, start + 1, start + 2);
    vh->AddTriangle(start + 2, start + 3, start);
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

// Moves the corners of p so that it keeps the wedge at p[corner] bounded by a ray with direction
// (c, s). With invert the wedge lies along the vertical edge at that corner, otherwise along the
// horizontal one. Two corners may end up at the same point, which turns the quad into a triangle.
// The corner must be 0 to 3, as it indexes p directly.
void CutCornerPoints(Vector3 (&p)[4], float c, float s, bool invert, int32_t corner)
{
    const int32_t i0 = corner, i1 = (corner + 1) % 4, i2 = (corner + 2) % 4, i3 = (corner + 3) % 4;
    if ((corner & 1) == 1)
    {
        // Dividing the smaller component by the larger stretches the ray until it meets the far
        // side of the quad. The work is done in fractions of width and height, so a half fill cuts
        // through the opposite corner whatever the aspect ratio.
        if (s > c)
        {
            c /= s;
            s = 1.0f;
            if (invert)
            {
                p[i1].x = Lerp(p[i0].x, p[i2].x, c);
                p[i2].x = p[i1].x;
            }
        }
        else if (c > s)
        {
            s /= c;
            c = 1.0f;
            if (!invert)
            {
                p[i2].y = Lerp(p[i0].y, p[i2].y, s);
                p[i3].y = p[i2].y;
            }
        }
        else
            c = s = 1.0f;
        // This last move reads just the coordinate of p[i2] that the branches above left alone, so
        // it still sees the uncut extent.
        if (!invert)
            p[i3].x = Lerp(p[i0].x, p[i2].x, c);
        else
            p[i1].y = Lerp(p[i0].y, p[i2].y, s);
    }
    else
    {
        if (c > s)
        {
            s /= c;
            c = 1.0f;
            if (!invert)
            {
                p[i1].y = Lerp(p[i0].y, p[i2].y, s);
                p[i2].y = p[i1].y;
            }
        }
        else if (s > c)
        {
            // Example for corner 0 of a unit quad with invert and a fill of 0.25: the angle is
            // 67.5 degrees, c is 0.383 and s is 0.924, so c becomes 0.414. Corners 2 and 3 both
            // land on (0.414, 1), leaving the triangle (0, 0), (0, 1), (0.414, 1).
            c /= s;
            s = 1.0f;
            if (invert)
            {
                p[i2].x = Lerp(p[i0].x, p[i2].x, c);
                p[i3].x = p[i2].x;
            }
        }
        else
            c = s = 1.0f;
        if (invert)
            p[i3].y = Lerp(p[i0].y, p[i2].y, s);
        else
            p[i1].x = Lerp(p[i0].x, p[i2].x, c);
    }
}

// Cuts the quad (positions and UVs alike) to the wedge a fill of fill
// turning around corner keeps; false when nothing is left.
bool CutQuadRadially(Vector3 (&positions)[4], Vector3 (&uvs)[4], float fill, bool invert, int32_t corner)
{
    if (fill < 0.001f)
        return false;
    // Going round the quad, the vertex after an even corner lies along y, but the one after an odd
    // corner lies along x. Flipping here makes invert mean the vertical edge at every corner.
    if ((corner & 1) == 1)
        invert = !invert;
    // Without invert a nearly whole fill needs no cut. With invert it goes on to an angle near
    // zero, which leaves the corners almost where they are.
    if (!invert && fill > 0.999f)
        return true;
    float angle = std::clamp(fill, 0.0f, 1.0f);
    // The angle is measured from the horizontal edge, so a wedge along the vertical edge starts at
    // the complement: a fill of 0.25 cuts at 0.75 of the right angle.
    if (invert)
        angle = 1.0f - angle;
    angle *= 1.5707964f;
    const float c = std::cos(angle), s = std::sin(angle);
    CutCornerPoints(positions, c, s, invert, corner);
    // The same c and s cut the UVs, so the remaining part of the picture stays in place instead of
    // being squeezed into the wedge.
    CutCornerPoints(uvs, c, s, invert, corner);
    return true;
}

// Tiles of tile over length, in a width the conversion cannot overflow;
// none for an empty length or a tile that is not a positive number.
int64_t TileCount(float length, float tile)
{
    if (!(length > 0.0f) || !(tile > 0.0f))
        return 0;
    // A partly covered tile counts as a whole one: a length of 250 with tiles of 100 gives 3. The
    // cap of 1e9 also lets the caller narrow the result to int32_t.
    return int64_t(std::min(std::ceil(double(length) / double(tile)), 1e9));
}

// Keeps a tiled mesh within 65000 vertices (four a quad) by lowering the
// tile counts in proportion; true when they had to be lowered.
bool LimitTileCounts(int64_t& columns, int64_t& rows, bool fillCenter, bool hasBorder)
{
    constexpr int64_t kMaxQuads = 65000 / 4;
    // With the center filled, a border adds one row or column of quads on each side. Without it
    // the ring has two quads per column, two per row and four corners, which is (w + h + 2) * 2.
    auto quads = [&](int64_t w, int64_t h) { return fillCenter ? (hasBorder ? (w + 2) * (h + 2) : w * h) : (w + h + 2) * 2; };
    if (quads(columns, rows) <= kMaxQuads)
        return false;
    // Bounds the value before the cast, since converting a double too large for the integer is
    // undefined. Negative results, possible once 2 is subtracted for the border, become zero.
    auto floorCount = [](double value) { return value > 0.0 ? int64_t(std::floor(std::min(value, 1e9))) : int64_t(0); };
    const double w = double(columns), h = double(rows);
    if (fillCenter)
    {
        // Zero counts along one axis would make the ratio infinite.
        const double ratio = hasBorder ? (w + 2.0) / (h + 2.0) : std::max(w, 1.0) / std::max(h, 1.0);
        const double targetW = std::sqrt(16250.0 / ratio);
        const double targetH = ratio * targetW;
        columns = floorCount(hasBorder ? targetW - 2.0 : targetW);
        rows = floorCount(hasBorder ? targetH - 2.0 : targetH);
    }
    else
    {
        const double ratio = std::max(w, 1.0) / std::max(h, 1.0);
        // The four corner quads are taken off the limit of 16250 first, which leaves 16246 for the
        // sides.
        const double targetW = 16246.0 / ((ratio + 1.0) * 2.0);
        columns = floorCount(targetW);
        rows = floorCount(ratio * targetW);
    }
    // Rounding and a lopsided ratio can still leave one axis too long.
    while (quads(columns, rows) > kMaxQuads)
    {
        int64_t& longer = columns >= rows ? columns : rows;
        const int64_t other = &longer == &columns ? rows : columns;
        // The most tiles the longer axis may have beside the other count. For a ring of 9000 by
        // 100 this is 8125 - 2 - 100 = 8023, and (8023 + 100 + 2) * 2 is exactly 16250.
        const int64_t fit = fillCenter ? (hasBorder ? kMaxQuads / (other + 2) - 2 : kMaxQuads / std::max<int64_t>(other, 1))
                                       : kMaxQuads / 2 - 2 - other;
        // Lowering by at least one on each pass guarantees that the loop ends.
        longer = std::max<int64_t>(0, std::min(longer - 1, fit));
    }
    return true;
}

float InverseLerp(float a, float b, float value)
{
    // An empty range has no inner position, and dividing by its length would give NaN or infinity.
    if (a == b)
        return 0.0f;
    return std::clamp((value - a) / (b - a), 0.0f, 1.0f);
}

// Wraps t into one period. Rounding down rather than toward zero keeps negative input in range
// too: Repeat(-10, 80) is 70. The length must not be zero.
float Repeat(float t, float length)
{
    return t - std::floor(t / length) * length;
}
} // namespace

// Registers the class, its fields and its interfaces with the runtime by name. The override
// sprite, the alpha threshold and the shared material are registered without Stored(), unlike the
// other fields.
void UIImage::TrxMore(trx::ClassBuilder<UIImage> builder)
{
    // Static because a template argument that refers to an array needs one with static storage.
    static constexpr char kMenuEntry[] = "UI/Image";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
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
    static constexpr char kAlphaThreshold[] =
        "eventAlphaThreshold has been deprecated. Use eventMinimumAlphaThreshold instead (NorvaUpgradable) -> alphaHitTestMinimumThreshold";
    MarkMembers(builder.GetClass(), "get_eventAlphaThreshold", Obsolete<kAlphaThreshold>());
    MarkMembers(builder.GetClass(), "set_eventAlphaThreshold", Obsolete<kAlphaThreshold>());
}

// The override wins while it is alive, otherwise m_Sprite is returned. That one may be null or
// dead as well, so callers test the result with Alive before using it.
Sprite* UIImage::ActiveSprite()
{
    return Alive(m_OverrideSprite) ? m_OverrideSprite : m_Sprite;
}

void UIImage::set_sprite(Sprite* value)
{
    // A sprite change marks everything dirty, not just the vertices, because texture, material and
    // preferred size depend on the sprite too.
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
        // Origins are numbered per method, so an old one has no matching meaning in the new
        // method. Origin 3 is valid for a radial fill, for example, but a horizontal fill knows
        // just 0 and 1.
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

// Sprite pixels per rectangle unit, used to divide borders, padding and sizes. A sprite at 200
// under a canvas reference of 100 gives 2, so a border of 64 pixels is drawn 32 units wide. Either
// side falls back to 100 when its object is not alive.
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
    // One side other than zero is enough. The result is false without a live sprite, which
    // BuildSlicedMesh relies on to use the sprite unchecked afterwards.
    return Alive(sprite) && sprite->get_border().get_sqrMagnitude() > 0.0f;
}

NorvaEngine::Material* UIImage::get_defaultETC1GraphicMaterial()
{
    // Testing with Alive rather than for null fetches the material again if the cached one has
    // been destroyed.
    if (!Alive(s_ETC1DefaultUI))
        s_ETC1DefaultUI = NorvaEngine::Canvas::GetETC1SupportedCanvasMaterial();
    return s_ETC1DefaultUI;
}

// A material set on the image comes first. Next comes the ETC1 material for sprites that keep
// their alpha in a separate texture, and then the general default.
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
    // The base runs first, and the alpha texture is then set on top of its result.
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
    // Without a sprite the image is drawn as a plain graphic, whatever its type. The
    // preserve-aspect setting is passed on for simple and filled images alone.
    if (!Alive(ActiveSprite()))
    {
        Graphic::OnPopulateMesh(vh);
        return;
    }
    switch (m_Type)
    {
    case kImageSimple: BuildSimpleMesh(vh, m_PreserveAspect); break;
    case kImageSliced: BuildSlicedMesh(vh); break;
    case kImageTiled: BuildTiledMesh(vh); break;
    case kImageFilled: BuildFilledMesh(vh, m_PreserveAspect); break;
    default: break;
    }
}

// Returns the drawn area as x min, y min, x max, y max. Padding becomes a fraction of the sprite
// size first: a sprite 100 wide with padding 10 and 20 spans 0.1 to 0.8, which on a rectangle 200
// wide starting at 0 gives 20 to 160.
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
        // A sprite relatively wider than the rectangle keeps the full width and loses height, and
        // the pivot decides where the spare height goes. A 2:1 sprite in a 100 by 100 rectangle
        // becomes 100 by 50, raised by 25 with a pivot of 0.5.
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
    // Returning after Clear leaves an empty mesh for a fill too small to see.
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
        // Origin 1 anchors the fill at the maximum edge and any other value at the minimum. A fill
        // of 0.25 on a width of 200 covers 150 to 200 with origin 1, otherwise 0 to 50. The UVs
        // shrink from the same side, so the picture is uncovered rather than squeezed.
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
    const Color32 color = Color32::FromColor(get_color());
    Vector3 positions[4] = {{v.x, v.y, 0}, {v.x, v.w, 0}, {v.z, v.w, 0}, {v.z, v.y, 0}};
    Vector3 uvs[4] = {{tx0, ty0, 0}, {tx0, ty1, 0}, {tx1, ty1, 0}, {tx1, ty0, 0}};
    // A whole fill needs no cutting whatever the method, and horizontal and vertical fills have
    // already been trimmed above.
    if (m_FillAmount >= 1.0f || m_FillMethod == kFillHorizontal || m_FillMethod == kFillVertical)
    {
        AppendQuad(vh, positions, color, uvs);
        return;
    }
    if (m_FillMethod == kFillRadial90)
    {
        // The origin is passed as the corner that the fill turns around, which is why it has to
        // stay within 0 to 3 here.
        if (CutQuadRadially(positions, uvs, m_FillAmount, m_FillClockwise, m_FillOrigin))
            AppendQuad(vh, positions, color, uvs);
        return;
    }
    // A part of the rectangle spanning the fractions fx along x and fy along
    // y, in positions and UVs.
    auto subQuad = [&](float fx0, float fx1, float fy0, float fy1) {
        // Positions and UVs use the same fractions. Both arrays are rewritten in full on each
        // call, which is needed because the previous cut altered them.
        const float x0 = Lerp(v.x, v.z, fx0), x1 = Lerp(v.x, v.z, fx1), y0 = Lerp(v.y, v.w, fy0), y1 = Lerp(v.y, v.w, fy1);
        const float u0 = Lerp(tx0, tx1, fx0), u1 = Lerp(tx0, tx1, fx1), w0 = Lerp(ty0, ty1, fy0), w1 = Lerp(ty0, ty1, fy1);
        positions[0] = {x0, y0, 0};
        positions[1] = {x0, y1, 0};
        positions[2] = {x1, y1, 0};
        positions[3] = {x1, y0, 0};
        uvs[0] = {u0, w0, 0};
        uvs[1] = {u0, w1, 0};
        uvs[2] = {u1, w1, 0};
        uvs[3] = {u1, w0, 0};
    };
    if (m_FillMethod == kFillRadial180)
    {
        for (int32_t side = 0; side < 2; ++side)
        {
            // Chooses which half comes first. Even origins split the rectangle into left and
            // right, odd ones into lower and upper, and origins 2 and 3 swap the order so that
            // side 0 is still the first half of a clockwise sweep.
            const int32_t even = m_FillOrigin > 1 ? 1 : 0;
            if (m_FillOrigin == 0 || m_FillOrigin == 2)
                side == even ? subQuad(0.0f, 0.5f, 0.0f, 1.0f) : subQuad(0.5f, 1.0f, 0.0f, 1.0f);
            else
                side == even ? subQuad(0.0f, 1.0f, 0.5f, 1.0f) : subQuad(0.0f, 1.0f, 0.0f, 0.5f);
            // Each half takes up to half of the fill: 0.75 clockwise gives side 0 an amount of
            // 1.5, clamped to 1, and side 1 an amount of 0.5. Counterclockwise the order is
            // reversed.
            const float amount = m_FillClockwise ? m_FillAmount * 2.0f - float(side) : m_FillAmount * 2.0f - float(1 - side);
            // The corner is the one at the middle of the origin's edge. For origin 0 that is
            // corner 3 of the left half and corner 0 of the right half, both at the bottom center.
            if (CutQuadRadially(positions, uvs, std::clamp(amount, 0.0f, 1.0f), m_FillClockwise, (side + m_FillOrigin + 3) % 4))
                AppendQuad(vh, positions, color, uvs);
        }
        return;
    }
    if (m_FillMethod == kFillRadial360)
    {
        for (int32_t corner = 0; corner < 4; ++corner)
        {
            const float fx0 = corner < 2 ? 0.0f : 0.5f;
            const float fy0 = corner == 0 || corner == 3 ? 0.0f : 0.5f;
            subQuad(fx0, fx0 + 0.5f, fy0, fy0 + 0.5f);
            // The place of this quarter in the clockwise order, shifted by the origin. With origin
            // 0 and a fill of 0.6 the amounts are 2.4 - k, so two quarters are whole, the third
            // gets 0.4 and the last nothing.
            const int32_t k = (corner + m_FillOrigin) % 4;
            const float amount = m_FillClockwise ? m_FillAmount * 4.0f - float(k) : m_FillAmount * 4.0f - float(3 - k);
            // The corner opposite the quarter's own index is the center of the rectangle, so all
            // four wedges turn around one point.
            if (CutQuadRadially(positions, uvs, std::clamp(amount, 0.0f, 1.0f), m_FillClockwise, (corner + 2) % 4))
                AppendQuad(vh, positions, color, uvs);
        }
    }
    // Any other method shows nothing until the fill is whole.
}

// Repeats the middle of the sprite over the area inside the borders, then repeats the edges along
// the sides and places each corner once. Coordinates are relative to the rectangle's lower corner
// until origin is added.
void UIImage::BuildTiledMesh(VertexHelper* vh)
{
    Sprite* sprite = ActiveSprite();
    const bool live = Alive(sprite);
    const Vector4 outer = live ? NorvaEngine::Sprites::DataUtility::GetOuterUV(sprite) : Vector4{};
    const Vector4 inner = live ? NorvaEngine::Sprites::DataUtility::GetInnerUV(sprite) : Vector4{};
    const Vector4 border = live ? sprite->get_border() : Vector4{};
    const Vector2 spriteSize = live ? sprite->get_rect().get_size() : Vector2{100.0f, 100.0f};
    const Rect rect = GetPixelAdjustedRect();
    const float pixelsPerUnit = get_pixelsPerUnit();
    // One tile is the sprite without its borders: 100 pixels with borders of 10 and 10 at 2 pixels
    // per unit give 40 units.
    float tileWidth = (spriteSize.x - border.x - border.z) / pixelsPerUnit;
    float tileHeight = (spriteSize.y - border.y - border.w) / pixelsPerUnit;
    const Vector4 adjusted = FitBordersToRect(border / pixelsPerUnit, rect);
    const Vector2 uvMin{inner.x, inner.y};
    const Vector2 uvMax{inner.z, inner.w};
    const float xMin = adjusted.x, xMax = rect.width - adjusted.z;
    const float yMin = adjusted.y, yMax = rect.height - adjusted.w;
    vh->Clear();
    // When the borders leave no middle, a single tile spans the whole inner area. The negated test
    // also catches NaN.
    if (!(tileWidth > 0.0f))
        tileWidth = xMax - xMin;
    if (!(tileHeight > 0.0f))
        tileHeight = yMax - yMin;
    const Color32 color = Color32::FromColor(get_color());
    const Vector2 origin{rect.x, rect.y};
    const bool hasBorder = get_hasBorder();
    if (!live || (!hasBorder && !sprite->get_packed() && Alive(sprite->get_texture()) && sprite->get_texture()->get_wrapMode() == 0))
    {
        // The texture repeats by itself: one quad with its UVs stretched.
        if (m_FillCenter)
        {
            // An inner width of 250 with tiles of 100 gives 2.5 repeats, so UVs from 0 to 1 become
            // 0 to 2.5.
            const Vector2 repeats{(xMax - xMin) / tileWidth, (yMax - yMin) / tileHeight};
            AppendQuad(vh, Vector2{xMin, yMin} + origin, Vector2{xMax, yMax} + origin, color,
                       {uvMin.x * repeats.x, uvMin.y * repeats.y}, {uvMax.x * repeats.x, uvMax.y * repeats.y});
        }
        return;
    }
    int64_t columns = 0, rows = 0;
    if (m_FillCenter || hasBorder)
    {
        columns = TileCount(xMax - xMin, tileWidth);
        rows = TileCount(yMax - yMin, tileHeight);
        if (LimitTileCounts(columns, rows, m_FillCenter, hasBorder))
        {
            std::string text = "The tiled image " + trx::ToUtf8(get_gameObject()->get_name()) +
                               " would need more than 65000 vertices; its tiles are drawn larger to stay within them.";
            NorvaEngine::Debug::LogErrorWithContext(trx::String::FromUtf8(text), this);
            // Fewer tiles have to cover the same span, so each one grows. A count of zero keeps
            // the old size and avoids a division by zero.
            tileWidth = columns > 0 ? (xMax - xMin) / float(columns) : tileWidth;
            tileHeight = rows > 0 ? (yMax - yMin) / float(rows) : tileHeight;
        }
    }
    const int32_t nW = int32_t(columns), nH = int32_t(rows);
    // Tile i of those starting at from: its edges along the axis, the last
    // one cut at to with its end texture coordinate moved in alike.
    auto tile = [](int32_t i, float from, float to, float size, float uvFrom, float uvTo, float& a, float& b, float& clippedUV) {
        a = from + float(i) * size;
        b = from + float(i + 1) * size;
        if (b > to)
        {
            // Must run before b is moved, as it divides by the uncut tile length. With size 100
            // and an end at 250, tile 2 runs from 200 to 300 and keeps half of its texture.
            // Earlier tiles leave clippedUV alone, so callers start it at the full end coordinate.
            clippedUV = uvFrom + (uvTo - uvFrom) * (to - a) / (b - a);
            b = to;
        }
    };
    auto row = [&](int32_t j, float& y1, float& y2, float& clippedY) { tile(j, yMin, yMax, tileHeight, uvMin.y, uvMax.y, y1, y2, clippedY); };
    auto column = [&](int32_t i, float& x1, float& x2, float& clippedX) { tile(i, xMin, xMax, tileWidth, uvMin.x, uvMax.x, x1, x2, clippedX); };
    auto quad = [&](Vector2 a, Vector2 b, Vector2 uvA, Vector2 uvB) { AppendQuad(vh, a + origin, b + origin, color, uvA, uvB); };
    if (m_FillCenter)
    {
        float clippedY = uvMax.y;
        for (int32_t j = 0; j < nH; ++j)
        {
            float y1, y2;
            row(j, y1, y2, clippedY);
            // Starts afresh for each row, otherwise the cut of the last column would carry over to
            // the whole tiles of the next row.
            float clippedX = uvMax.x;
            for (int32_t i = 0; i < nW; ++i)
            {
                float x1, x2;
                column(i, x1, x2, clippedX);
                quad({x1, y1}, {x2, y2}, uvMin, {clippedX, clippedY});
            }
        }
    }
    if (!hasBorder)
        return;
    float clippedY = uvMax.y;
    for (int32_t j = 0; j < nH; ++j)
    {
        float y1, y2;
        row(j, y1, y2, clippedY);
        // Side strips repeat along their edge, but across it they always span the full border,
        // from the outer to the inner UV.
        quad({0, y1}, {xMin, y2}, {outer.x, uvMin.y}, {uvMin.x, clippedY});
        quad({xMax, y1}, {rect.width, y2}, {uvMax.x, uvMin.y}, {outer.z, clippedY});
    }
    float clippedX = uvMax.x;
    for (int32_t i = 0; i < nW; ++i)
    {
        float x1, x2;
        column(i, x1, x2, clippedX);
        quad({x1, 0}, {x2, yMin}, {uvMin.x, outer.y}, {clippedX, uvMin.y});
        quad({x1, yMax}, {x2, rect.height}, {uvMin.x, uvMax.y}, {clippedX, outer.w});
    }
    quad({0, 0}, {xMin, yMin}, {outer.x, outer.y}, {uvMin.x, uvMin.y});
    quad({xMax, 0}, {rect.width, yMin}, {uvMax.x, outer.y}, {outer.z, uvMin.y});
    quad({0, yMax}, {xMin, rect.height}, {outer.x, uvMax.y}, {uvMin.x, outer.w});
    quad({xMax, yMax}, {rect.width, rect.height}, {uvMax.x, uvMax.y}, {outer.z, outer.w});
}

// Shrinks two facing borders together when they do not fit, so they meet instead of overlapping.
// Borders of 30 and 30 on a width of 40 become 20 and 20. Each axis is handled separately, and the
// border is a copy, so the caller's value stays unchanged.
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
    // Without borders there is nothing to slice, so the sprite is stretched as one quad, with its
    // aspect not preserved.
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
    // Four cut lines per axis: the padding, the end of the low border, the start of the high
    // border and the far padding. The x of one entry is combined with the y of another, which
    // gives a grid of nine cells, and uvs holds the matching texture lines.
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
            // Leaving out the middle cell draws a frame made of the other eight.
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
    // With both anchors at one point, sizeDelta is the size itself rather than a difference from
    // the anchored area.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta({w, h});
    SetAllDirty();
}

float UIImage::get_preferredWidth()
{
    Sprite* sprite = ActiveSprite();
    if (!Alive(sprite))
        return 0.0f;
    // Sliced and tiled images can stretch or repeat their middle, so they ask just for the
    // sprite's minimum size. The other types ask for its full size.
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

// Loaded values do not pass through the setters, so ranges are restored here. Horizontal and
// vertical fills accept origins 0 and 1, other methods 0 to 3, and anything else becomes 0.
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

// Converts a point measured from the rectangle's lower corner into sprite pixels, reversing what
// the mesh builder for the type does. The sprite must be alive, which the caller checks first.
Vector2 UIImage::MapToSpritePoint(Vector2 local, Rect rect)
{
    Sprite* sprite = ActiveSprite();
    const Vector2 spriteSize = sprite->get_rect().get_size();
    if (m_Type == kImageSimple || m_Type == kImageFilled)
        return {local.x * spriteSize.x / rect.width, local.y * spriteSize.y / rect.height};
    Vector4 border = sprite->get_border();
    // Two versions of the border are needed: adj as drawn in the rectangle, to find the part that
    // was hit, and border in sprite pixels, to compute the result.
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
            // Keeps the distance to the far edge: 290 on a rectangle 300 wide becomes 90 on a
            // sprite 100 wide.
            point[axis] -= rectSize - size[axis];
            continue;
        }
        const float borderLow = Axis(border, axis);
        const float borderHigh = Axis(border, axis + 2);
        if (m_Type == kImageSliced)
        {
            // The stretched middle maps linearly. With borders of 10, a rectangle 300 wide and a
            // sprite 100 wide, point 150 gives t = 0.5 and lands on 10 + 80 * 0.5 = 50.
            const float t = InverseLerp(low, rectSize - high, point[axis]);
            point[axis] = borderLow + (size[axis] - borderHigh - borderLow) * t;
        }
        else
        {
            const float length = size[axis] - borderLow - borderHigh;
            // The tiled middle wraps instead: with the same sizes, point 100 is 90 past the
            // border, wraps to 10 and lands on 20. The length test keeps Repeat from dividing by
            // zero.
            point[axis] = length > 0.0f ? borderLow + Repeat(point[axis] - low, length) : borderLow;
        }
    }
    return {point[0], point[1]};
}

bool UIImage::IsRaycastLocationValid(Vector2 screenPoint, NorvaEngine::Camera* eventCamera)
{
    const float threshold = m_AlphaHitTestMinimumThreshold;
    // A threshold of zero or less accepts every point before the texture is touched, so images
    // that do not use the alpha test need no readable texture.
    if (threshold <= 0.0f)
        return true;
    // Alpha does not exceed 1, so no texel could pass.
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
    // The local point is relative to the pivot, so this moves it to the lower corner: -100 on a
    // width of 200 with a pivot of 0.5 becomes 0.
    local = {local.x + pivot.x * rect.width, local.y + pivot.y * rect.height};
    local = MapToSpritePoint(local, rect);
    const Rect textureRect = sprite->get_textureRect();
    NorvaEngine::Texture2D* texture = sprite->get_texture();
    if (!Alive(texture) || textureRect.width == 0.0f || textureRect.height == 0.0f)
        return true;
    // Clamping keeps the sample inside the sprite's own part of the texture, so a neighbor in an
    // atlas is not read.
    const float nx = std::clamp(local.x / textureRect.width, 0.0f, 1.0f);
    const float ny = std::clamp(local.y / textureRect.height, 0.0f, 1.0f);
    // Goes from the fraction within the sprite to a coordinate of the whole texture. With a
    // textureRect starting at 256 and 128 wide, the middle is 320, which in a texture 1024 wide is
    // 0.3125.
    const float u = (textureRect.x + (textureRect.get_xMax() - textureRect.x) * nx) / float(texture->get_width());
    const float v = (textureRect.y + (textureRect.get_yMax() - textureRect.y) * ny) / float(texture->get_height());
    float alpha = 1.0f;
    trx::Exception* exception = trx::CatchAsManaged([&]() { alpha = texture->GetPixelBilinear(u, v).a; });
    if (exception == nullptr)
        return alpha >= threshold;
    // A NorvaException is taken to mean that the texture cannot be read: it is logged and the hit
    // is accepted, so the image still receives input. Any other exception is raised again.
    if (!trx::IsInstanceOf(exception, trx::ClassOf<NorvaEngine::NorvaException>()))
        trx::Raise(exception);
    NorvaEngine::Debug::LogErrorWithContext(
        trx::String::FromUtf8("Using alphaHitTestMinimumThreshold greater than 0 on Image whose sprite texture cannot be read. " +
                              trx::GetExceptionMessageUtf8(exception)),
        this);
    return true;
}
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::ILayoutElement)
TRX_DEFINE_CLASS(NorvaUI::UIImage)
