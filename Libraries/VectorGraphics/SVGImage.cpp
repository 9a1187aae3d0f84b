/*
 * Draws an imported vector asset as a graphic on a UI canvas. When the canvas asks for geometry,
 * each vertex of the asset's mesh is expressed as a fraction of the mesh bounds and placed at that
 * fraction of the target rectangle, with optional aspect fitting, pivot shift or nine-slicing. The
 * setters mark the graphic dirty only when a value really changes, so the mesh is not rebuilt for
 * nothing. The material comes from the asset and is cached together with the asset it was taken
 * from. The last function registers the class and its members with the managed runtime by name.
 */
#include "Libraries/VectorGraphics/SVGImage.h"

#include "Libraries/NorvaEngine/Canvas.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/SupportClasses.h"
#include "Libraries/UI/Selectable.h"
#include "Libraries/UI/UILibrary.h"
#include "Libraries/VectorGraphics/SVGGradientAtlas.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Libraries/VectorGraphics/VectorGraphicsImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"

namespace VectorGraphics
{
using NorvaEngine::Color;
using NorvaEngine::Color32;
using NorvaEngine::Mathf;
using NorvaEngine::Mesh;
using NorvaEngine::Object;
using NorvaEngine::Rect;
using NorvaEngine::UIVertex;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;
using NorvaEngine::Vector4;
using NorvaUI::SetPropertyUtility;

namespace
{
// Asks the engine's equality operator instead of comparing pointers, so the engine decides what
// counts as null.
bool ImageIsNull(Object* object)
{
    return Object::op_Equality(object, nullptr);
}

// A named array because a template argument of pointer or reference type cannot be a string
// literal; the registration below passes it to ComponentMenu.
constexpr char kMenuEntry[] = "UI/SVG Image";
} // namespace

void SVGImage::set_vectorGraphics(SVGAsset* asset)
{
    if (!SetPropertyUtility::SetClass(vectorGraphics, asset))
        return;
    // Dropped before the material update, which then fetches the new asset's material.
    cachedMaterial = nullptr;
    UpdateMaterial();
    SetAllDirty();
}

void SVGImage::set_imageType(int32_t type)
{
    // Type, aspect and pivot are read only while the mesh is built, so these setters leave the
    // material alone.
    if (SetPropertyUtility::SetStruct(imageType, type))
        SetVerticesDirty();
}

void SVGImage::set_preserveAspect(bool value)
{
    if (SetPropertyUtility::SetStruct(preserveAspect, value))
        SetVerticesDirty();
}

void SVGImage::set_usePivotPoint(bool value)
{
    if (SetPropertyUtility::SetStruct(usePivotPoint, value))
        SetVerticesDirty();
}

bool SVGImage::get_hasBorder()
{
    if (ImageIsNull(vectorGraphics))
        return false;
    const Vector4 b = vectorGraphics->border;
    // The sum of squares is above zero as soon as one side is not zero, whatever its sign.
    return b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w > 0.0f;
}

Mesh* SVGImage::get_mesh()
{
    return ImageIsNull(vectorGraphics) ? nullptr : vectorGraphics->get_runtimeMesh();
}

Vector2 SVGImage::MeshSize()
{
    Mesh* mesh = get_mesh();
    // A zero size stands for no mesh; the aspect fitting tests for it before it divides.
    if (ImageIsNull(mesh))
        return {0.0f, 0.0f};
    const Vector3 size = mesh->get_bounds().get_size();
    return {size.x, size.y};
}

// Shrinks one side of the rectangle to the mesh's proportions and shares out the freed space by
// the pivot. A square mesh in a 200 by 100 rectangle gets a width of 100, and with pivot 0.5 it
// moves 50 to the right. A 4 by 1 mesh in the same rectangle gets a height of 50 and moves up by
// 25.
Rect SVGImage::GetDrawingDimensions(bool keepAspect)
{
    Rect r = GetPixelAdjustedRect();
    const Vector2 size = MeshSize();
    if (keepAspect && size.get_sqrMagnitude() > 0.0f)
    {
        const Vector2 pivot = get_rectTransform()->get_pivot();
        const float aspect = size.x / size.y;
        const float rectAspect = r.width / r.height;
        if (aspect > rectAspect)
        {
            const float height = r.width / aspect;
            r.y += (r.height - height) * pivot.y;
            r.height = height;
        }
        else
        {
            const float width = r.height * aspect;
            r.x += (r.width - width) * pivot.x;
            r.width = width;
        }
    }
    return r;
}

void SVGImage::SetNativeSize()
{
    if (ImageIsNull(get_mesh()))
        return;
    const Vector2 size = MeshSize();
    NorvaEngine::RectTransform* rect = get_rectTransform();
    // The size delta is relative to the anchor rectangle, so it equals the full size only once
    // both anchors coincide.
    rect->set_anchorMax(rect->get_anchorMin());
    // Ten canvas units per mesh unit: a mesh of 2.5 by 1 becomes 25 by 10.
    rect->set_sizeDelta({size.x * 1000.0f / 100.0f, size.y * 1000.0f / 100.0f});
    SetAllDirty();
}

Vector2 SVGImage::MapCoordinate(Vector2 local, Rect rect)
{
    const Vector2 size = MeshSize();
    // Scales from rectangle to mesh units: (50, 25) in a 100 by 50 rectangle over a 2 by 1 mesh
    // gives (1, 0.5). The rectangle's own position is not subtracted, so the input must be
    // measured from the same origin as the result.
    return {local.x * size.x / rect.width, local.y * size.y / rect.height};
}

float SVGImage::NormalizedPosition(float min, float max, float value)
{
    if (min < max)
        return (value - min) / (max - min);
    // With the limits reversed the result still runs from 0 at min to 1 at max: for min 10, max 0
    // and value 2.5 it is 1 - 0.25 = 0.75.
    return 1.0f - (value - max) / (min - max);
}

void SVGImage::UpdateCachedMaterial()
{
    // Compared here as well as in the setter, so an asset written straight into the field also
    // drops the old material.
    if (vectorGraphics != lastVectorGraphics)
    {
        lastVectorGraphics = vectorGraphics;
        cachedMaterial = nullptr;
    }
    // While the cache is empty each call asks the asset again. Without an asset the cache stays as
    // it is, which after a change of asset means null.
    if (!ImageIsNull(vectorGraphics) && ImageIsNull(cachedMaterial))
        cachedMaterial = vectorGraphics->get_transparentMaterial();
}

NorvaEngine::Material* SVGImage::get_defaultMaterial()
{
    UpdateCachedMaterial();
    return cachedMaterial;
}

void SVGImage::UpdateMaterial()
{
    UpdateCachedMaterial();
    MaskableGraphic::UpdateMaterial();
}

void SVGImage::SetMaterialDirty()
{
    // Only the material assigned to this graphic is given the texture here, not the cached one
    // from the asset.
    if (IsActive())
        SetParameterTexture(m_Material);
    MaskableGraphic::SetMaterialDirty();
}

void SVGImage::Awake()
{
    UpdateMaterial();
    MaskableGraphic::Awake();
}

// Rebuilds all geometry on each call: checks the asset, sets up bounds and slicing, adds the
// vertices in mesh order, then the triangles that index them.
void SVGImage::OnPopulateMesh(NorvaUI::VertexHelper* vh)
{
    Mesh* mesh = get_mesh();
    // The mesh is null whenever the asset is, so past this test the asset can be used without
    // another check.
    SVGMeshChannels* channels = ImageIsNull(mesh) ? nullptr : vectorGraphics->get_meshChannels();
    if (channels == nullptr)
    {
        MaskableGraphic::OnPopulateMesh(vh);
        return;
    }
    vh->Clear();
    // A canvas mesh holds fewer vertices than an imported asset may: an
    // asset past that is left out, said once until it fits again, where the
    // canvas update would fail and draw nothing of the image.
    const int32_t vertices = channels->positions->Length();
    // A count equal to the limit is refused too. The helper is already cleared at this point, so
    // the image comes out empty instead of keeping old geometry.
    if (vertices >= NorvaUI::VertexHelper::kMaxVertices)
    {
        if (!saidTooManyVertices)
            NorvaEngine::Debug::LogWarningWithContext(
                trx::String::FromUtf8(("SVG Image on '" + trx::ToUtf8(get_gameObject()->get_name()) + "' draws an asset of " + std::to_string(vertices) +
                                       " vertices, more than the " + std::to_string(NorvaUI::VertexHelper::kMaxVertices) + " a UI mesh holds; it is left out.")
                                          .c_str()),
                get_gameObject());
        saidTooManyVertices = true;
        return;
    }
    saidTooManyVertices = false;
    NorvaEngine::Bounds bounds = mesh->get_bounds();
    const Vector3 size = bounds.get_size();
    // Moves a local copy of the bounds, not the mesh. Pivot (0.5, 0.5) changes nothing. Pivot x 0
    // moves the bounds left by half a width, so the vertices span 0.5 to 1.5 and the art's left
    // edge lands mid-rectangle. Pivot y counts down from the top, hence the reversed sign.
    if (usePivotPoint)
    {
        const Vector2 pivot = vectorGraphics->pivotPoint;
        bounds.center.x += (pivot.x - 0.5f) * size.x;
        bounds.center.y += (0.5f - pivot.y) * size.y;
    }
    const Vector3 min = bounds.get_min(), max = bounds.get_max();
    trx::Array<Vector3>* positions = channels->positions;
    trx::Array<int32_t>* triangles = channels->triangles;
    trx::Array<Vector2>* uv0 = channels->uv0;
    trx::Array<Vector2>* uv1 = channels->uv1;
    trx::Array<Color32>* colors = channels->colors;
    trx::Array<Vector3>* normals = channels->normals;
    trx::Array<Vector4>* tangents = channels->tangents;
    const Color tint = get_color();
    const bool sliced = imageType == kSliced;
    // Slicing fills the whole rectangle, so keeping the aspect has no effect on a sliced image.
    const Rect r = GetDrawingDimensions(!sliced && preserveAspect);
    // Nine-slicing: the border regions keep their size in canvas units and
    // shrink together only when the rectangle is narrower than both.
    const Vector4 border = vectorGraphics->border;
    // Borders are fractions of the mesh size, as they are compared with normalised positions
    // below.
    const float left = border.x, bottom = border.y, right = border.z, top = border.w;
    float unit = 0.0f, scaleX = 0.0f, scaleY = 0.0f;
    if (sliced)
    {
        // An image whose canvas is off (a hidden screen whose art still
        // animates) slices at the canvas's default of 100 pixels a unit.
        NorvaEngine::Canvas* canvas = get_canvas();
        const float pixelsPerUnit = ImageIsNull(canvas) ? 100.0f : canvas->get_referencePixelsPerUnit();
        // Canvas length of the full 0 to 1 range at unscaled border size: 100 pixels per unit and
        // a scale of 0.01 give 100.
        unit = pixelsPerUnit * vectorGraphics->scale * 100.0f;
        // With unit 100 and left and right borders of 0.25, a width of 40 gives 40 / 50 = 0.8, so
        // each border takes 20 and they just meet. At a width of 200 the clamp holds the scale at
        // 1 and each takes 25. The zero test avoids a division by zero when there is no border.
        scaleX = left + right != 0.0f ? Mathf::Clamp01(r.width / ((left + right) * unit)) : 0.0f;
        scaleY = bottom + top != 0.0f ? Mathf::Clamp01(r.height / ((bottom + top) * unit)) : 0.0f;
    }
    for (int32_t i = 0; i < positions->Length(); ++i)
    {
        const Vector3 p = positions->Data()[i];
        const float nx = NormalizedPosition(min.x, max.x, p.x), ny = NormalizedPosition(min.y, max.y, p.y);
        UIVertex v = UIVertex::simpleVert;
        // Every vertex needs its colour: a shorter colour list raises.
        v.color = Color32::FromColor((*colors)[i].ToColor() * tint);
        // An empty optional channel leaves the default vertex's value. One that is not empty needs
        // an entry for each vertex.
        if (uv0->Length() > 0)
            v.uv0 = (*uv0)[i];
        // The x of this channel carries the gradient's index in the atlas, so it must be passed on
        // unchanged.
        if (uv1->Length() > 0)
            v.uv1 = (*uv1)[i];
        if (normals->Length() > 0)
            v.normal = (*normals)[i];
        if (tangents->Length() > 0)
            v.tangent = (*tangents)[i];
        float x = r.x + r.width * nx, y = r.y + r.height * ny;
        if (sliced)
        {
            // The small tolerance keeps vertices lying on a slice line in the border despite
            // rounding. With a rectangle from 0 to 200, left 0.25, unit 100 and scale 1, a vertex
            // at 0.25 lands at 25 instead of 50. On the right, one at 0.75 lands at 175. Vertices
            // between the borders keep the stretched position. Where borders overlap, left is
            // tried before right and top before bottom.
            if (left != 0.0f && nx <= left + 1e-7f)
                x = r.x + scaleX * unit * nx;
            else if (right != 0.0f && nx >= 1.0f - right - 1e-7f)
                x = (r.x + r.width) - scaleX * unit * (1.0f - nx);
            if (top != 0.0f && ny >= 1.0f - top - 1e-7f)
                y = (r.y + r.height) - scaleY * unit * (1.0f - ny);
            else if (bottom != 0.0f && ny <= bottom + 1e-7f)
                y = r.y + scaleY * unit * ny;
        }
        v.position = {x, y, 0.0f};
        vh->AddVertRecord(v);
    }
    // Indices are used as they are because the helper was cleared and filled in mesh order. The
    // bound leaves out an incomplete group of indices at the end.
    for (int32_t t = 0; t + 2 < triangles->Length(); t += 3)
        vh->AddTriangle(triangles->Data()[t], triangles->Data()[t + 1], triangles->Data()[t + 2]);
}

float SVGImage::get_preferredWidth()
{
    // Comes out as 0 without a mesh, since the mesh size is then zero.
    return MeshSize().x / 100.0f;
}

float SVGImage::get_preferredHeight()
{
    return MeshSize().y / 100.0f;
}

bool SVGImage::IsRaycastLocationValid(Vector2, NorvaEngine::Camera*)
{
    // The location is not looked at, so empty areas of the art take hits as well.
    return true;
}

void SVGImage::SetParameterTexture(NorvaEngine::Material* material)
{
    const int32_t id = SVGGradientAtlas::ParameterPropertyId();
    // Materials without the gradient parameter property are left untouched, so any material may be
    // passed, null included.
    if (!ImageIsNull(material) && material->HasProperty(id))
        material->SetTexture(id, SVGGradientAtlas::get_parameterTexture());
}

void SVGImage::DestroyObject(Object* object)
{
    if (!ImageIsNull(object))
        Object::Destroy(object);
}

void SVGImage::SetHideFlags(Object* object, int32_t flags)
{
    if (!ImageIsNull(object))
        object->set_hideFlags(flags);
}

void SVGImage::SetHideFlagsOfAll(trx::Array<Object*>* objects, int32_t flags)
{
    // A null array is accepted, and null entries are passed over by the single-object call.
    if (objects == nullptr)
        return;
    for (int32_t i = 0; i < objects->Length(); ++i)
        SetHideFlags(objects->Data()[i], flags);
}

void RegisterImageClasses()
{
    using NorvaUI::Stored;
    // Members are tied to their managed names by strings, which the compiler does not check
    // against the C++ names, so a renamed or added member needs its line here kept in step. The
    // four settings carry Stored(); the cached material and the asset it belongs to do not, as
    // UpdateCachedMaterial works them out again.
    trx::RegisterClass<SVGImage>(kVectorGraphicsImageName, "VectorGraphics", "SVGImage")
        .Parent<NorvaUI::MaskableGraphic>()
        .Implements<NorvaUI::ILayoutElement>()
        .Implements<NorvaUI::ICanvasRaycastFilter>()
        .Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &ComponentMenu<kMenuEntry, 21>)
        .Field("vectorGraphics", &SVGImage::vectorGraphics)
        .Field("lastVectorGraphics", &SVGImage::lastVectorGraphics, trx::kFieldPrivate)
        .Field("imageType", &SVGImage::imageType, trx::kFieldPrivate, {Stored()})
        .Field("preserveAspect", &SVGImage::preserveAspect, trx::kFieldPrivate, {Stored()})
        .Field("usePivotPoint", &SVGImage::usePivotPoint, trx::kFieldPrivate, {Stored()})
        .Field("hitTestThreshold", &SVGImage::hitTestThreshold, trx::kFieldPrivate, {Stored()})
        .Field("cachedMaterial", &SVGImage::cachedMaterial, trx::kFieldPrivate)
        .Method("get_vectorGraphics", &SVGImage::get_vectorGraphics)
        .Method("set_vectorGraphics", &SVGImage::set_vectorGraphics)
        .Method("get_imageType", &SVGImage::get_imageType)
        .Method("set_imageType", &SVGImage::set_imageType)
        .Method("get_preserveAspect", &SVGImage::get_preserveAspect)
        .Method("set_preserveAspect", &SVGImage::set_preserveAspect)
        .Method("get_usePivotPoint", &SVGImage::get_usePivotPoint)
        .Method("set_usePivotPoint", &SVGImage::set_usePivotPoint)
        .Method("get_hitTestThreshold", &SVGImage::get_hitTestThreshold)
        .Method("set_hitTestThreshold", &SVGImage::set_hitTestThreshold)
        .Method("get_hasBorder", &SVGImage::get_hasBorder)
        .Method("get_pixelsPerUnit", &SVGImage::get_pixelsPerUnit)
        .Method("get_mesh", &SVGImage::get_mesh)
        .Method("GetDrawingDimensions", &SVGImage::GetDrawingDimensions, trx::kMethodPrivate)
        .Method("SetNativeSize", &SVGImage::SetNativeSize)
        .Method("MapCoordinate", &SVGImage::MapCoordinate)
        .Method("NormalizedPosition", &SVGImage::NormalizedPosition)
        .Method("SetParameterTexture", &SVGImage::SetParameterTexture)
        .Method("DestroyObject", &SVGImage::DestroyObject, trx::kMethodPrivate)
        .Method("SetHideFlags", &SVGImage::SetHideFlags, trx::kMethodPrivate)
        .Method("SetHideFlagsOfAll", &SVGImage::SetHideFlagsOfAll, trx::kMethodPrivate)
        .Method("UpdateCachedMaterial", &SVGImage::UpdateCachedMaterial, trx::kMethodPrivate)
        .Method("ForgetCachedMaterial", &SVGImage::ForgetCachedMaterial)
        .Method("get_defaultMaterial", &SVGImage::get_defaultMaterial)
        .Method("UpdateMaterial", &SVGImage::UpdateMaterial)
        .Method("SetMaterialDirty", &SVGImage::SetMaterialDirty)
        .Method("OnPopulateMesh", &SVGImage::OnPopulateMesh)
        .Method("Awake", &SVGImage::Awake)
        .Method("CalculateLayoutInputHorizontal", &SVGImage::CalculateLayoutInputHorizontal)
        .Method("CalculateLayoutInputVertical", &SVGImage::CalculateLayoutInputVertical)
        .Method("get_minWidth", &SVGImage::get_minWidth)
        .Method("get_preferredWidth", &SVGImage::get_preferredWidth)
        .Method("get_flexibleWidth", &SVGImage::get_flexibleWidth)
        .Method("get_minHeight", &SVGImage::get_minHeight)
        .Method("get_preferredHeight", &SVGImage::get_preferredHeight)
        .Method("get_flexibleHeight", &SVGImage::get_flexibleHeight)
        .Method("get_layoutPriority", &SVGImage::get_layoutPriority)
        .Method("IsRaycastLocationValid", &SVGImage::IsRaycastLocationValid);
}
} // namespace VectorGraphics
