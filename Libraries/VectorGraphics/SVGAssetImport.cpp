#include "Libraries/VectorGraphics/SVGAssetImport.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "Libraries/VectorGraphics/SVGConversion.h"
#include "Libraries/VectorGraphics/SVGGradientAtlas.h"
#include "Libraries/VectorGraphics/SVGMeshAssembler.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Libraries/VectorGraphics/SVGPaint.h"
#include "Libraries/VectorGraphics/SVGShaderSet.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Rooted.h"
#include "Platform/Trevix/String.h"

namespace VectorGraphics
{
using NorvaEngine::Mesh;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

namespace
{
// The assembly's class-wide settings, set from one asset's options for its
// import and put back afterwards.
class BuildSettings
{
public:
    explicit BuildSettings(const SVGAsset& asset)
        : m_Scale(SVGMeshAssembler::s_BuildScale), m_Border(SVGMeshAssembler::s_BuildBorder), m_Slice(SVGMeshAssembler::s_BuildSlice),
          m_DepthOffset(SVGMeshAssembler::s_BuildDepthOffset), m_Format(SVGMeshAssembler::s_BuildFormat),
          m_CompressDepth(SVGMeshAssembler::s_BuildCompressDepth), m_LastTransparency(SVGMeshAssembler::s_LastTransparency)
    {
        SVGMeshAssembler::s_BuildScale = asset.scale;
        // The asset keeps its border as (left, bottom, right, top) of the
        // upright mesh; the assembly as (left, top, right, bottom) with its
        // top cut measured from the largest y, which in the document (y
        // down) is the bottom edge: the two orders name the same lines.
        SVGMeshAssembler::s_BuildBorder = asset.border;
        SVGMeshAssembler::s_BuildSlice = asset.sliceMesh;
        SVGMeshAssembler::s_BuildDepthOffset = asset.depthOffset;
        SVGMeshAssembler::s_BuildFormat = asset.format;
        SVGMeshAssembler::s_BuildCompressDepth = asset.compressDepth;
        SVGMeshAssembler::s_LastTransparency = 1;
    }
    ~BuildSettings()
    {
        SVGMeshAssembler::s_BuildScale = m_Scale;
        SVGMeshAssembler::s_BuildBorder = m_Border;
        SVGMeshAssembler::s_BuildSlice = m_Slice;
        SVGMeshAssembler::s_BuildDepthOffset = m_DepthOffset;
        SVGMeshAssembler::s_BuildFormat = m_Format;
        SVGMeshAssembler::s_BuildCompressDepth = m_CompressDepth;
        SVGMeshAssembler::s_LastTransparency = m_LastTransparency;
    }
    BuildSettings(const BuildSettings&) = delete;
    BuildSettings& operator=(const BuildSettings&) = delete;

private:
    float m_Scale;
    NorvaEngine::Vector4 m_Border;
    bool m_Slice;
    float m_DepthOffset;
    int32_t m_Format;
    bool m_CompressDepth;
    int32_t m_LastTransparency;
};

// Document coordinates (y down, scaled) to the asset's frame: y up, the
// pivot at the origin.
struct Upright
{
    float pivotX = 0.0f;
    float pivotY = 0.0f;

    Vector3 operator()(Vector3 p) const { return {p.x - pivotX, -p.y - pivotY, p.z}; }
    Vector2 operator()(Vector2 p) const { return {p.x - pivotX, -p.y - pivotY}; }
};

Upright UprightFor(Mesh* mesh, const SVGAsset& asset)
{
    trx::Array<Vector3>* vertices = mesh->get_vertices();
    float minX = vertices->Data()[0].x, maxX = minX, minY = -vertices->Data()[0].y, maxY = minY;
    for (int32_t i = 0; i < vertices->Length(); ++i)
    {
        const Vector3 p = vertices->Data()[i];
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, -p.y);
        maxY = std::max(maxY, -p.y);
    }
    return {minX + (maxX - minX) * asset.pivotPoint.x, minY + (maxY - minY) * asset.pivotPoint.y};
}

// Flipping y turns every triangle over: each sub-mesh keeps the winding
// the assembly gave it by swapping two corners.
void TurnUpright(Mesh* mesh, const Upright& upright)
{
    trx::Array<Vector3>* vertices = mesh->get_vertices();
    for (int32_t i = 0; i < vertices->Length(); ++i)
        vertices->Data()[i] = upright(vertices->Data()[i]);
    // The collector does not scan this list: each array is rooted while
    // the next is made.
    std::vector<trx::Rooted<trx::Array<int32_t>>> subMeshes;
    for (int32_t s = 0; s < mesh->get_subMeshCount(); ++s)
    {
        trx::Array<int32_t>* triangles = mesh->GetTriangles(s);
        for (int32_t i = 0; i + 2 < triangles->Length(); i += 3)
            std::swap(triangles->Data()[i + 1], triangles->Data()[i + 2]);
        subMeshes.emplace_back(triangles);
    }
    mesh->set_vertices(vertices);
    for (size_t s = 0; s < subMeshes.size(); ++s)
        mesh->SetTriangles(subMeshes[s].Get(), int32_t(s), false);
    mesh->RecalculateBounds();
}

// The filled shapes' outlines, scaled as the mesh and turned upright.
bool ColliderPaths(const Upright& upright, float scale, trx::Array<SVGPath*>*& paths, std::string& error)
{
    std::vector<trx::Rooted<SVGPath>> kept;
    int64_t points = 0;
    if (SVGConversionState::s_ContourRecords)
        for (const SVGContour& contour : *SVGConversionState::s_ContourRecords)
        {
            if (contour.points.size() < 3)
                continue;
            points += int64_t(contour.points.size());
            if (points > SVGAsset::kMaxOutlinePoints)
            {
                error = "its collider outlines have more than " + std::to_string(SVGAsset::kMaxOutlinePoints) + " points";
                return false;
            }
            auto* path = trx::New<SVGPath>();
            path->points = trx::Array<Vector2>::New(int32_t(contour.points.size()));
            for (size_t i = 0; i < contour.points.size(); ++i)
                path->points->Data()[i] = upright(Vector2{contour.points[i].x * scale, contour.points[i].y * scale});
            kept.emplace_back(path);
        }
    paths = trx::Array<SVGPath*>::New(int32_t(kept.size()));
    for (size_t i = 0; i < kept.size(); ++i)
        paths->Data()[i] = kept[i].Get();
    return true;
}

// Copies of the atlas gradients the vertices name (the white ramp of
// index 0 for solid colours), each keeping its index as the asset's id.
bool SharedGradients(Mesh* mesh, trx::Array<SVGGradient*>*& shared, std::string& error)
{
    std::set<int32_t> ids;
    trx::Array<Vector2>* uv2 = mesh->get_uv2();
    for (int32_t i = 0; i < uv2->Length(); ++i)
        ids.insert(int32_t(uv2->Data()[i].x));
    if (ids.size() > size_t(SVGAsset::kMaxGradients))
    {
        error = "it uses more than " + std::to_string(SVGAsset::kMaxGradients) + " gradients";
        return false;
    }
    SVGGradientAtlas* atlas = SVGGradientAtlas::get_instance();
    std::vector<SVGGradient*> copies;
    for (const int32_t id : ids)
    {
        SVGGradient* registered = atlas->GetGradient(id);
        SVGGradient* copy = registered != nullptr && registered->atlasIndex == id ? registered->Clone() : nullptr;
        if (copy == nullptr)
        {
            error = "a vertex names gradient " + std::to_string(id) + ", which the conversion did not register";
            return false;
        }
        copy->atlasIndex = id;
        copy->atlasPage = 0;
        copy->useCount = 0;
        copies.push_back(copy);
    }
    shared = trx::Array<SVGGradient*>::New(int32_t(copies.size()));
    std::copy(copies.begin(), copies.end(), shared->Data());
    return true;
}

// One name per sub-mesh: the shader of the atlas material it was built for.
trx::Array<trx::String*>* SharedShaders(trx::Array<NorvaEngine::Material*>* materials)
{
    SVGGradientAtlas* atlas = SVGGradientAtlas::get_instance();
    auto* names = trx::Array<trx::String*>::New(materials->Length());
    for (int32_t i = 0; i < materials->Length(); ++i)
    {
        NorvaEngine::Material* material = materials->Data()[i];
        const SVGShaderSet::Slot slot = material == atlas->gradientOpaqueMaterial ? SVGShaderSet::kGradientOpaque : SVGShaderSet::kGradientTransparent;
        names->Data()[i] = trx::String::FromUtf8(SVGShaderSet::kNames[slot]);
    }
    return names;
}
} // namespace

namespace
{
// An atlas of one page at the size every atlas starts with is emptied for
// the next document rather than made again: its materials and page are the
// same for every document (only its gradient strips differ, and the page is
// never stored), and making and clearing the page costs more than
// converting a small document. Its fill materials, made for this
// document's fills, go.
bool EmptyForNextDocument(SVGGradientAtlas* atlas)
{
    if (atlas->pages == nullptr || atlas->pages->Count() != 1 || NorvaEngine::Object::op_Equality(atlas->pages->get_Item(0), nullptr) ||
        atlas->atlasHeight != SVGGradientAtlas::kStartAtlasHeight)
        return false;
    for (int32_t i = 0; atlas->fillMaterials != nullptr && i < atlas->fillMaterials->Count(); ++i)
        if (NorvaEngine::Material* material = atlas->fillMaterials->get_Item(i); !NorvaEngine::Object::op_Equality(material, nullptr))
            NorvaEngine::Object::DestroyImmediate(material);
    atlas->fillMaterials = nullptr;
    atlas->ClearGradients();
    atlas->nextIndex = 0;
    atlas->currentPage = 0;
    atlas->Init();
    return true;
}
} // namespace

void SVGAssetImporter::ReleaseConversionObjects()
{
    if (SVGGradientAtlas* atlas = SVGGradientAtlas::s_Instance; !NorvaEngine::Object::op_Equality(atlas, nullptr) && EmptyForNextDocument(atlas))
        return;
    DestroyConversionObjects();
}

void SVGAssetImporter::DestroyConversionObjects()
{
    auto destroy = [](auto*& object) {
        if (!NorvaEngine::Object::op_Equality(object, nullptr))
            NorvaEngine::Object::DestroyImmediate(object);
        object = nullptr;
    };
    if (SVGGradientAtlas* atlas = SVGGradientAtlas::s_Instance; !NorvaEngine::Object::op_Equality(atlas, nullptr))
    {
        NorvaEngine::Material** materials[] = {&atlas->generalOpaqueMaterial,  &atlas->generalTransparentMaterial, &atlas->solidOpaqueMaterial,
                                               &atlas->solidTransparentMaterial, &atlas->gradientOpaqueMaterial,     &atlas->gradientTransparentMaterial};
        for (NorvaEngine::Material** material : materials)
            destroy(*material);
        for (trx::List<NorvaEngine::Material*>* list : {atlas->fillMaterials})
            for (int32_t i = 0; list != nullptr && i < list->Count(); ++i)
                if (NorvaEngine::Material* material = list->get_Item(i))
                    destroy(material);
        for (int32_t i = 0; atlas->pages != nullptr && i < atlas->pages->Count(); ++i)
            if (NorvaEngine::Texture2D* page = atlas->pages->get_Item(i))
                destroy(page);
        NorvaEngine::GameObject* holder = atlas->get_gameObject();
        destroy(holder);
    }
    SVGGradientAtlas::s_Instance = nullptr;
    // The parameter and white textures hold no document's data (they are
    // made the same for every document and never saved): they stay for the
    // next document, since making the parameter texture again costs more
    // than converting most documents.
}

void SVGAssetImporter::ReleaseSharedTextures()
{
    DestroyConversionObjects();
    for (NorvaEngine::Texture2D** texture : {&SVGGradientAtlas::s_ParameterTexture, &SVGGradientAtlas::s_WhiteTexture})
    {
        if (!NorvaEngine::Object::op_Equality(*texture, nullptr))
            NorvaEngine::Object::DestroyImmediate(*texture);
        *texture = nullptr;
    }
}

Mesh* SVGAssetImporter::Import(std::u16string_view text, SVGAsset* asset, std::string& error)
{
    if (asset == nullptr)
    {
        error = "there is no asset to import into";
        return nullptr;
    }
    if (!std::isfinite(asset->scale) || !std::isfinite(asset->depthOffset) || !std::isfinite(asset->vpm) || !std::isfinite(asset->pivotPoint.x) ||
        !std::isfinite(asset->pivotPoint.y))
    {
        error = "its scale, depth offset, vpm and pivot point must be finite numbers";
        return nullptr;
    }
    if (asset->format < 0 || asset->format > 2)
    {
        error = "its format " + std::to_string(asset->format) + " is none of 0 (an opaque and a transparent sub-mesh), 1 and 2 (one sub-mesh)";
        return nullptr;
    }
    Mesh* mesh = nullptr;
    try
    {
        const BuildSettings settings(*asset);
        trx::Array<NorvaEngine::Material*>* materials = nullptr;
        // The contour records and the atlas's registrations are read while
        // the conversion still holds them.
        mesh = SVGConversion::Convert(text, asset->vpm, materials,
                                      [&](Mesh* converted) {
                                          if (converted == nullptr)
                                              return;
                                          const Upright upright = UprightFor(converted, *asset);
                                          trx::Array<SVGPath*>* paths = nullptr;
                                          trx::Array<SVGGradient*>* gradients = nullptr;
                                          if (asset->generateCollider && !ColliderPaths(upright, asset->scale, paths, error))
                                              return;
                                          if (!SharedGradients(converted, gradients, error))
                                              return;
                                          TurnUpright(converted, upright);
                                          asset->colliderShape = paths;
                                          asset->sharedGradients = gradients;
                                      });
        if (mesh != nullptr && !error.empty())
        {
            NorvaEngine::Object::DestroyImmediate(mesh);
            return nullptr;
        }
        if (mesh == nullptr)
        {
            if (error.empty())
                error = "it is no SVG document, or it draws nothing";
            return nullptr;
        }
        asset->sharedShaders = SharedShaders(materials);
        // The source text goes with the asset when it names a document
        // asset to keep it in.
        if (asset->keepSVGFile && asset->documentAsset != nullptr)
        {
            asset->documentAsset->svgFile = trx::String::New(text);
            asset->documentAsset->errors = trx::String::Empty();
        }
    }
    catch (const trx::ManagedThrow& thrown)
    {
        trx::String* message = thrown.Get() != nullptr ? thrown.Get()->get_Message() : nullptr;
        error = "the conversion failed: " + (message != nullptr ? message->ToUtf8() : std::string("an exception without a message"));
        if (mesh != nullptr)
            NorvaEngine::Object::DestroyImmediate(mesh);
        return nullptr;
    }
    return mesh;
}
} // namespace VectorGraphics
