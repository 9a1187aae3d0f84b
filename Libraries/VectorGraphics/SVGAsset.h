#pragma once
// SVGAsset: a vector asset as the game uses it at run time, a script data
// object holding the mesh made when its document was imported, the import
// options, collider outlines, the document's gradients and the shader name
// each sub-mesh needs. On first use it registers its gradients with the
// gradient atlas and makes its run-time mesh, whose second texture channel
// then holds atlas strip indices instead of the asset's gradient ids.
// SVGDocumentAsset keeps the source text; SVGImportDefaults holds default
// import options.
#include <cstdint>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Libraries/VectorGraphics/SVGGradient.h"

namespace VectorGraphics
{
// One closed collider outline.
class SVGPath : public trx::Object
{
public:
    trx::Array<NorvaEngine::Vector2>* points = nullptr;
};

// The channels of an asset's run-time mesh as a UI image reads them at each
// rebuild of its geometry: read from the mesh once (each read makes new
// arrays) and kept with the asset while that mesh is its run-time mesh,
// which the asset alone holds and never edits (its UI vertices are kept
// the same way).
class SVGMeshChannels : public trx::Object
{
public:
    NorvaEngine::Mesh* mesh = nullptr;
    trx::Array<NorvaEngine::Vector3>* positions = nullptr;
    trx::Array<int32_t>* triangles = nullptr;
    trx::Array<NorvaEngine::Vector2>* uv0 = nullptr;
    trx::Array<NorvaEngine::Vector2>* uv1 = nullptr;
    trx::Array<NorvaEngine::Color32>* colors = nullptr;
    trx::Array<NorvaEngine::Vector3>* normals = nullptr;
    trx::Array<NorvaEngine::Vector4>* tangents = nullptr;
};

class SVGDocumentAsset : public NorvaEngine::ScriptableObject
{
public:
    trx::String* errors = nullptr;
    trx::String* svgFile = nullptr;
    trx::String* title = nullptr;
    trx::String* description = nullptr;
};

class SVGImportDefaults : public NorvaEngine::ScriptableObject
{
public:
    int32_t format = 1;
    int32_t meshCompression = 0;
    int32_t vpm = 1000;
    float scale = 0.01f;
    float depthOffset = 0.01f;
    bool compressDepth = true;
    bool customPivotPoint = false;
    NorvaEngine::Vector2 pivotPoint{0.5f, 0.5f};
    bool generateCollider = false;
    bool keepSVGFile = true;
    bool optimizeMesh = true;
    bool generateNormals = false;
    int32_t antialiasing = 0;
    trx::Object* documentTemplate = nullptr;
    bool sliceMesh = true;

    static trx::String* s_DefaultsName;
    static trx::String* get_defaultsName();
};

class SVGAsset : public NorvaEngine::ScriptableObject
{
public:
    // What a stored asset may hold: far beyond what a document yields, so
    // only damaged data meets the limits.
    static constexpr int32_t kMaxGradients = 4096;
    static constexpr int32_t kMaxShaders = 256;
    // The points of all the asset's collider outlines together; a 2D
    // collider made from them takes fewer (PolygonDecomposition2D.h).
    static constexpr int32_t kMaxOutlinePoints = 1 << 20;

    int64_t lastTimeModified = 0;
    SVGDocumentAsset* documentAsset = nullptr;
    NorvaEngine::Mesh* sharedMesh = nullptr;
    NorvaEngine::Mesh* runtimeMesh = nullptr;
    trx::Array<NorvaEngine::UIVertex>* uiVertexCache = nullptr;
    SVGMeshChannels* meshChannels = nullptr;
    trx::Array<NorvaEngine::Material*>* runtimeMaterials = nullptr;
    trx::Array<NorvaEngine::Texture2D*>* atlasTextures = nullptr;
    bool generateCollider = false;
    bool keepSVGFile = true;
    trx::Array<SVGPath*>* colliderShape = nullptr;
    int32_t format = 1;
    int32_t meshCompression = 0;
    bool optimizeMesh = true;
    bool generateNormals = false;
    bool generateTangents = false;
    float scale = 0.01f;
    float vpm = 1000.0f;
    float depthOffset = 0.01f;
    bool compressDepth = true;
    NorvaEngine::Vector2 pivotPoint{0.5f, 0.5f};
    bool customPivotPoint = false;
    NorvaEngine::Vector4 border;
    bool sliceMesh = false;
    trx::String* embeddedSvgText = nullptr;
    trx::Array<SVGGradient*>* sharedGradients = nullptr;
    trx::Array<trx::String*>* sharedShaders = nullptr;

    NorvaEngine::Mesh* get_runtimeMesh();
    void OnDestroy();
    NorvaEngine::Mesh* CreateMeshCopy();
    trx::Array<NorvaEngine::UIVertex>* get_uiVertices();
    // The run-time mesh's channels; null without a run-time mesh.
    SVGMeshChannels* get_meshChannels();
    trx::Array<NorvaEngine::UIVertex>* RefreshUIVertices();
    int32_t get_uiVertexCount();
    NorvaEngine::Material* get_opaqueMaterial();
    NorvaEngine::Material* get_transparentMaterial();
    NorvaEngine::Material* opaqueMaterialCopy() { return CloneMaterial(get_opaqueMaterial()); }
    NorvaEngine::Material* transparentMaterialCopy() { return CloneMaterial(get_transparentMaterial()); }
    trx::Array<NorvaEngine::Material*>* get_runtimeMaterials() { return runtimeMaterials; }
    trx::Array<NorvaEngine::Material*>* CopyRuntimeMaterials();
    trx::Array<NorvaEngine::Texture2D*>* get_atlasTextures();
    NorvaEngine::Bounds get_bounds();
    trx::String* get_svgText();

    static trx::Array<NorvaEngine::UIVertex>* ToUIVertices(NorvaEngine::Mesh* mesh);
    static NorvaEngine::Material* CloneMaterial(NorvaEngine::Material* material);
    static void ApplyAtlasTextures(NorvaEngine::Material* material, NorvaEngine::Texture2D* page, NorvaEngine::Texture2D* parameters,
                                   int32_t gradientWidth, int32_t gradientHeight);

private:
    NorvaEngine::Mesh* Prepare();
    // False (with the reason logged) for stored data no document yields.
    bool StoredDataIsSound();
};

void RegisterAssetClasses();
} // namespace VectorGraphics
