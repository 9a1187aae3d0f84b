/*
 * Draws a texture, or the part of it picked by a UV rectangle, as one quad over the graphic's
 * pixel-adjusted rectangle. The setters store a changed value and mark what depends on it dirty,
 * and OnPopulateMesh rebuilds the quad from the stored state. Mesh building and SetNativeSize both
 * resolve the texture through get_mainTexture, so a fallback texture counts there like an assigned
 * one.
 */
#include "Libraries/UI/RawImage.h"

#include "Libraries/NorvaEngine/ComponentMenu.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/NorvaEngine/Rendering.h"

namespace NorvaUI
{
using NorvaEngine::Color32;
using NorvaEngine::Rect;
using NorvaEngine::Texture;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

namespace
{
constexpr char kFormerTexture[] = "m_Tex";
} // namespace

void RawImage::TrxMore(trx::ClassBuilder<RawImage> builder)
{
    static constexpr char kMenuEntry[] = "UI/Raw Image";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry, 12>);
    builder.Field("m_Texture", &RawImage::m_Texture, trx::kFieldPrivate, {Stored(), FormerName<kFormerTexture>()})
        .Field("m_UVRect", &RawImage::m_UVRect, trx::kFieldPrivate, {Stored()});
}

void RawImage::set_texture(Texture* value)
{
    if (m_Texture == value)
        return;
    m_Texture = value;
    // The texture's size and texel size scale the UVs, so the vertices go stale along with the
    // material.
    SetVerticesDirty();
    SetMaterialDirty();
}

void RawImage::set_uvRect(Rect value)
{
    if (m_UVRect == value)
        return;
    m_UVRect = value;
    SetVerticesDirty();
}

Texture* RawImage::get_mainTexture()
{
    if (Alive(m_Texture))
        return m_Texture;
    if (NorvaEngine::Material* material = get_material(); Alive(material))
    {
        if (Texture* texture = material->get_mainTexture(); Alive(texture))
            return texture;
    }
    return s_WhiteTexture;
}

void RawImage::OnPopulateMesh(VertexHelper* vh)
{
    Texture* texture = get_mainTexture();
    // Clearing before the check leaves an empty mesh, not old vertices, when no texture is alive.
    vh->Clear();
    if (!Alive(texture))
        return;
    const Rect r = GetPixelAdjustedRect();
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    // Texel size times size is 1 for ordinary textures; other kinds scale
    // their coordinates by it.
    const Vector2 texel = texture->get_texelSize();
    const float sx = float(texture->get_width()) * texel.x;
    const float sy = float(texture->get_height()) * texel.y;
    const Color32 color = Color32::FromColor(get_color());
    // A UV rectangle with x 0.25 and width 0.5 gives u from 0.25 to 0.75 at scale 1, or 64 to 192
    // at scale 256.
    const float u0 = m_UVRect.get_xMin() * sx, u1 = m_UVRect.get_xMax() * sx;
    const float v0 = m_UVRect.get_yMin() * sy, v1 = m_UVRect.get_yMax() * sy;
    vh->AddVert(Vector3{x0, y0, 0.0f}, color, Vector2{u0, v0});
    vh->AddVert(Vector3{x0, y1, 0.0f}, color, Vector2{u0, v1});
    vh->AddVert(Vector3{x1, y1, 0.0f}, color, Vector2{u1, v1});
    vh->AddVert(Vector3{x1, y0, 0.0f}, color, Vector2{u1, v0});
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

void RawImage::SetNativeSize()
{
    Texture* texture = get_mainTexture();
    if (!Alive(texture))
        return;
    const int32_t w = NorvaEngine::Mathf::RoundToInt(float(texture->get_width()) * m_UVRect.width);
    const int32_t h = NorvaEngine::Mathf::RoundToInt(float(texture->get_height()) * m_UVRect.height);
    NorvaEngine::RectTransform* rect = get_rectTransform();
    // Bringing the anchors together first makes sizeDelta the whole size instead of an addition to
    // the anchors' span.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2{float(w), float(h)});
}
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::RawImage)
