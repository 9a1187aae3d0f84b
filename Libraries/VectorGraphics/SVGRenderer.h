#pragma once
// SVGRenderer: draws a vector asset in the scene. It puts the asset's
// run-time mesh into the game object's MeshFilter, picks the MeshRenderer's
// materials by the asset's mesh layout, tints the mesh, applies a sorting
// layer and order, and lets modifiers change the mesh before it is drawn.
// It polls its fields once a frame against the values of the last update
// and rebuilds only what changed; a renderer merged into a static batch is
// never touched again. With a white tint and no modifiers every renderer of
// an asset shares the asset's run-time mesh; otherwise it draws its own copy.
#include <cstdint>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Libraries/UI/UIBehaviour.h"
#include "Libraries/VectorGraphics/SVGAsset.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace VectorGraphics
{
// Called with the asset a renderer now draws.
class SVGAssetChanged : public trx::TypedDelegate<void(SVGAsset*)>
{
};
// The modifier event: the mesh now in the MeshFilter and whether the update was forced.
class SVGPrepareForRendering : public trx::TypedDelegate<void(NorvaEngine::Mesh*, bool)>
{
};

// What modifiers reach a renderer through.
class ISVGRenderer
{
public:
    virtual SVGPrepareForRendering* get_onPrepareForRendering() = 0;
    virtual void set_onPrepareForRendering(SVGPrepareForRendering* value) = 0;
    virtual void UpdateRenderer() = 0;
    virtual int32_t get_lastFrameChanged() = 0;
    virtual void AddModifier(NorvaEngine::Component* modifier) = 0;
    virtual void RemoveModifier(NorvaEngine::Component* modifier) = 0;

protected:
    ~ISVGRenderer() = default;
};

class ISVGShapeSource
{
public:
    virtual trx::Array<SVGPath*>* get_colliderShape() = 0;

protected:
    ~ISVGShapeSource() = default;
};

class SVGRenderer : public NorvaUI::BaseUIBehaviour, public ISVGRenderer, public ISVGShapeSource
{
public:
    SVGAssetChanged* onVectorGraphicsChanged = nullptr;
    SVGPrepareForRendering* onPrepareForRendering = nullptr;
    int64_t lastTimeModified = 0;
    int32_t lastFrameChanged = 0;
    SVGAsset* vectorGraphics = nullptr;
    SVGAsset* lastVectorGraphics = nullptr;
    NorvaEngine::Color color = NorvaEngine::Color::white();
    NorvaEngine::Color lastColor = NorvaEngine::Color::white();
    trx::Array<NorvaEngine::Color32>* originalColors = nullptr;
    NorvaEngine::Material* opaqueMaterial = nullptr;
    NorvaEngine::Material* lastOpaqueMaterial = nullptr;
    NorvaEngine::Material* transparentMaterial = nullptr;
    NorvaEngine::Material* lastTransparentMaterial = nullptr;
    NorvaEngine::MeshFilter* meshFilter = nullptr;
    NorvaEngine::MeshRenderer* meshRenderer = nullptr;
    NorvaEngine::Mesh* sharedRuntimeMesh = nullptr;
    NorvaEngine::Mesh* meshCopy = nullptr;
    trx::Array<NorvaEngine::Material*>* assetMaterials = nullptr;
    int32_t sortingLayerID = 0;
    trx::String* sortingLayerName = nullptr;
    int32_t sortingOrder = 0;
    bool overrideSorter = false;
    trx::Array<NorvaEngine::Color32>* tintedColors = nullptr;
    trx::List<NorvaEngine::Component*>* modifiers = nullptr;

    SVGAsset* get_vectorGraphics() { return vectorGraphics; }
    void set_vectorGraphics(SVGAsset* asset);
    void set_opaqueMaterial(NorvaEngine::Material* material);
    void set_transparentMaterial(NorvaEngine::Material* material);
    NorvaEngine::MeshFilter* get_meshFilter();
    NorvaEngine::MeshRenderer* get_meshRenderer();
    trx::List<NorvaEngine::Component*>* get_modifiers();
    // Whether the mesh renderer is seen by any camera.
    bool get_isVisible();

    void UpdateRenderer(bool forced);
    void UpdateMaterials() { UpdateMaterials(color.a != 1.0f); }
    void UpdateMaterials(bool translucent);

    // ISVGRenderer, ISVGShapeSource.
    SVGPrepareForRendering* get_onPrepareForRendering() override { return onPrepareForRendering; }
    void set_onPrepareForRendering(SVGPrepareForRendering* value) override { onPrepareForRendering = value; }
    void UpdateRenderer() override { UpdateRenderer(true); }
    int32_t get_lastFrameChanged() override { return lastFrameChanged; }
    void AddModifier(NorvaEngine::Component* modifier) override;
    void RemoveModifier(NorvaEngine::Component* modifier) override;
    trx::Array<SVGPath*>* get_colliderShape() override;

    static void SetParameterTexture(trx::Array<NorvaEngine::Material*>* materials);
    static void CopyGradientProperties(NorvaEngine::Material* source, NorvaEngine::Material* target);
    static bool IsAtlasMaterial(NorvaEngine::Material* material);

    // Engine messages, through the UI behaviour's overridable ones.
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate();
    // A forced update, as the editor's refresh asks for.
    void Refresh();

private:
    bool IsStaticBatched();
    void PrepareMeshCopy();
    void UpdateMesh();
    void ApplyColor();
    void Clear();
    void ShowMesh(NorvaEngine::Mesh* mesh);
};

void RegisterRendererClasses();
} // namespace VectorGraphics
