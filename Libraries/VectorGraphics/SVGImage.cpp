#include "Libraries/VectorGraphics/SVGImage.h"

#include "Libraries/VectorGraphics/SVGGradientAtlas.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Libraries/VectorGraphics/VectorGraphicsImage.h"
#include "Platform/Trevix/ClassBuilder.h"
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

namespace
{
bool IsNull(Object* object)
{
    return Object::op_Equality(object, nullptr);
}
} // namespace

SVGImageVertices* SVGImageVertices::New()
{
    auto* stream = trx::New<SVGImageVertices>();
    stream->vertices = trx::List<UIVertex>::New();
    stream->indices = trx::List<int32_t>::New();
    return stream;
}

void SVGImageVertices::Clear()
{
    vertices->Clear();
    indices->Clear();
}

void SVGImage::set_vectorGraphics(ISVGImageGraphic& graphic, SVGAsset* asset)
{
    if (vectorGraphics == asset)
        return;
    vectorGraphics = asset;
    cachedMaterial = nullptr;
    graphic.UpdateMaterial();
    graphic.SetAllDirty();
}

void SVGImage::set_imageType(ISVGImageGraphic& graphic, int32_t type)
{
    if (imageType == type)
        return;
    imageType = type;
    graphic.SetVerticesDirty();
}

void SVGImage::set_preserveAspect(ISVGImageGraphic& graphic, bool value)
{
    if (preserveAspect == value)
        return;
    preserveAspect = value;
    graphic.SetVerticesDirty();
}

void SVGImage::set_usePivotPoint(ISVGImageGraphic& graphic, bool value)
{
    if (usePivotPoint == value)
        return;
    usePivotPoint = value;
    graphic.SetVerticesDirty();
}

bool SVGImage::get_hasBorder()
{
    if (IsNull(vectorGraphics))
        return false;
    const Vector4 b = vectorGraphics->border;
    return b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w > 0.0f;
}

Mesh* SVGImage::get_mesh()
{
    return IsNull(vectorGraphics) ? nullptr : vectorGraphics->get_runtimeMesh();
}

Vector2 SVGImage::MeshSize()
{
    Mesh* mesh = get_mesh();
    if (IsNull(mesh))
        return {0.0f, 0.0f};
    const Vector3 size = mesh->get_bounds().get_size();
    return {size.x, size.y};
}

Rect SVGImage::GetDrawingDimensions(ISVGImageGraphic& graphic, bool keepAspect)
{
    Rect r = graphic.GetPixelAdjustedRect();
    const Vector2 size = MeshSize();
    if (keepAspect && size.get_sqrMagnitude() > 0.0f)
    {
        const Vector2 pivot = graphic.GetPivot();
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

void SVGImage::SetNativeSize(ISVGImageGraphic& graphic)
{
    if (IsNull(get_mesh()))
        return;
    const Vector2 size = MeshSize();
    graphic.SetNativeSize({size.x * 1000.0f / 100.0f, size.y * 1000.0f / 100.0f});
}

Vector2 SVGImage::MapCoordinate(Vector2 local, Rect rect)
{
    const Vector2 size = MeshSize();
    return {local.x * size.x / rect.width, local.y * size.y / rect.height};
}

float SVGImage::NormalizedPosition(float min, float max, float value)
{
    if (min < max)
        return (value - min) / (max - min);
    return 1.0f - (value - max) / (min - max);
}

void SVGImage::UpdateCachedMaterial()
{
    if (vectorGraphics != lastVectorGraphics)
    {
        lastVectorGraphics = vectorGraphics;
        cachedMaterial = nullptr;
    }
    if (!IsNull(vectorGraphics) && IsNull(cachedMaterial))
        cachedMaterial = vectorGraphics->get_transparentMaterial();
}

NorvaEngine::Material* SVGImage::get_defaultMaterial()
{
    UpdateCachedMaterial();
    return cachedMaterial;
}

bool SVGImage::PopulateMesh(ISVGImageGraphic& graphic, SVGImageVertices* out)
{
    Mesh* mesh = get_mesh();
    if (IsNull(mesh))
        return false;
    out->Clear();
    NorvaEngine::Bounds bounds = mesh->get_bounds();
    const Vector3 size = bounds.get_size();
    if (usePivotPoint)
    {
        const Vector2 pivot = vectorGraphics->pivotPoint;
        bounds.center.x += (pivot.x - 0.5f) * size.x;
        bounds.center.y += (0.5f - pivot.y) * size.y;
    }
    const Vector3 min = bounds.get_min(), max = bounds.get_max();
    trx::Array<Vector3>* positions = mesh->GetAllocArrayFromChannel<Vector3>(Mesh::kVertex);
    trx::Array<int32_t>* triangles = mesh->get_triangles();
    trx::Array<Vector2>* uv0 = mesh->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0);
    trx::Array<Vector2>* uv1 = mesh->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0 + 1);
    trx::Array<Color32>* colors = SVGMeshTools::GetColors32(mesh);
    trx::Array<Vector3>* normals = mesh->GetAllocArrayFromChannel<Vector3>(Mesh::kNormal);
    trx::Array<Vector4>* tangents = mesh->GetAllocArrayFromChannel<Vector4>(Mesh::kTangent);
    const Color tint = graphic.GetColor();
    const Rect simple = GetDrawingDimensions(graphic, imageType == kSimple && preserveAspect);
    // Nine-slicing: the border regions keep their size in canvas units and
    // shrink together only when the rectangle is narrower than both.
    const Vector4 border = vectorGraphics->border;
    const float unit = graphic.GetReferencePixelsPerUnit() * vectorGraphics->scale * 100.0f;
    const float left = border.x, bottom = border.y, right = border.z, top = border.w;
    const float scaleX = left + right != 0.0f ? Mathf::Clamp01(simple.width / ((left + right) * unit)) : 0.0f;
    const float scaleY = bottom + top != 0.0f ? Mathf::Clamp01(simple.height / ((bottom + top) * unit)) : 0.0f;
    for (int32_t i = 0; i < positions->Length(); ++i)
    {
        const Vector3 p = positions->Data()[i];
        const float nx = NormalizedPosition(min.x, max.x, p.x), ny = NormalizedPosition(min.y, max.y, p.y);
        UIVertex v{};
        // Every vertex needs its colour: a shorter colour list raises.
        v.color = Color32::FromColor((*colors)[i].ToColor() * tint);
        if (uv0->Length() > 0)
            v.uv0 = (*uv0)[i];
        if (uv1->Length() > 0)
            v.uv1 = (*uv1)[i];
        if (normals->Length() > 0)
            v.normal = (*normals)[i];
        if (tangents->Length() > 0)
            v.tangent = (*tangents)[i];
        const Rect& r = simple;
        if (imageType == kSliced)
        {
            float x = r.x + r.width * nx, y = r.y + r.height * ny;
            if (left != 0.0f && nx <= left + 1e-7f)
                x = r.x + scaleX * unit * nx;
            else if (right != 0.0f && nx >= 1.0f - right - 1e-7f)
                x = (r.x + r.width) - scaleX * unit * (1.0f - nx);
            if (top != 0.0f && ny >= 1.0f - top - 1e-7f)
                y = (r.y + r.height) - scaleY * unit * (1.0f - ny);
            else if (bottom != 0.0f && ny <= bottom + 1e-7f)
                y = r.y + scaleY * unit * ny;
            v.position = {x, y, 0.0f};
        }
        else
            v.position = {r.x + r.width * nx, r.y + r.height * ny, 0.0f};
        out->vertices->Add(v);
    }
    for (int32_t t = 0; t + 2 < triangles->Length(); t += 3)
        for (int32_t k = 0; k < 3; ++k)
            out->indices->Add(triangles->Data()[t + k]);
    return true;
}

float SVGImage::get_preferredWidth()
{
    return MeshSize().x / 100.0f;
}

float SVGImage::get_preferredHeight()
{
    return MeshSize().y / 100.0f;
}

void SVGImage::SetParameterTexture(NorvaEngine::Material* material)
{
    trx::String* name = trx::String::FromUtf8(SVGGradientAtlas::kParameterProperty);
    if (!IsNull(material) && material->HasProperty(name))
        material->SetTexture(name, SVGGradientAtlas::get_parameterTexture());
}

void RegisterImageClasses()
{
    trx::RegisterClass<SVGImageVertices>(kVectorGraphicsImageName, "VectorGraphics", "SVGImageVertices")
        .Field("vertices", &SVGImageVertices::vertices)
        .Field("indices", &SVGImageVertices::indices);
    trx::RegisterClass<SVGImage>(kVectorGraphicsImageName, "VectorGraphics", "SVGImage")
        .Field("vectorGraphics", &SVGImage::vectorGraphics)
        .Field("lastVectorGraphics", &SVGImage::lastVectorGraphics, trx::kFieldPrivate)
        .Field("imageType", &SVGImage::imageType)
        .Field("preserveAspect", &SVGImage::preserveAspect)
        .Field("usePivotPoint", &SVGImage::usePivotPoint)
        .Field("hitTestThreshold", &SVGImage::hitTestThreshold)
        .Field("cachedMaterial", &SVGImage::cachedMaterial, trx::kFieldPrivate);
}
} // namespace VectorGraphics
