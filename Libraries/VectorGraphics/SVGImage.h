#pragma once
// SVGImage: a vector asset as an element of the UI. It is a maskable UI
// graphic that fills its rectangle with the vertices of the asset's run-time
// mesh, stretched, stretched with the aspect kept, or nine-sliced by the
// asset's border, draws with the atlas's general transparent material, and
// answers the layout system with sizes taken from the mesh bounds.
#include <cstdint>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/UI/Image.h"
#include "Libraries/UI/MaskableGraphic.h"
#include "Libraries/VectorGraphics/SVGAsset.h"

namespace VectorGraphics
{
class SVGImage : public NorvaUI::MaskableGraphic, public NorvaUI::ILayoutElement, public NorvaUI::ICanvasRaycastFilter
{
public:
    enum ImageType : int32_t
    {
        kSimple = 0,
        kSliced = 1,
    };

    SVGAsset* vectorGraphics = nullptr;
    SVGAsset* lastVectorGraphics = nullptr;
    int32_t imageType = kSimple;
    bool preserveAspect = false;
    bool usePivotPoint = false;
    float hitTestThreshold = 1.0f;
    NorvaEngine::Material* cachedMaterial = nullptr;

    SVGImage() { m_UseLegacyMeshGeneration = false; }

    SVGAsset* get_vectorGraphics() { return vectorGraphics; }
    void set_vectorGraphics(SVGAsset* asset);
    int32_t get_imageType() { return imageType; }
    void set_imageType(int32_t type);
    bool get_preserveAspect() { return preserveAspect; }
    void set_preserveAspect(bool value);
    bool get_usePivotPoint() { return usePivotPoint; }
    void set_usePivotPoint(bool value);
    float get_hitTestThreshold() { return hitTestThreshold; }
    void set_hitTestThreshold(float value) { hitTestThreshold = value; }
    bool get_hasBorder();
    static float get_pixelsPerUnit() { return 100.0f; }
    NorvaEngine::Mesh* get_mesh();

    NorvaEngine::Rect GetDrawingDimensions(bool keepAspect);
    void SetNativeSize() override;
    NorvaEngine::Vector2 MapCoordinate(NorvaEngine::Vector2 local, NorvaEngine::Rect rect);
    static float NormalizedPosition(float min, float max, float value);
    static void SetParameterTexture(NorvaEngine::Material* material);
    // Destroyed at the end of the frame; nothing happens for null.
    static void DestroyObject(NorvaEngine::Object* object);
    static void SetHideFlags(NorvaEngine::Object* object, int32_t flags);
    static void SetHideFlagsOfAll(trx::Array<NorvaEngine::Object*>* objects, int32_t flags);

    void UpdateCachedMaterial();
    void ForgetCachedMaterial() { cachedMaterial = nullptr; }

    // The graphic.
    NorvaEngine::Material* get_defaultMaterial() override;
    void UpdateMaterial() override;
    void SetMaterialDirty() override;
    void OnPopulateMesh(NorvaUI::VertexHelper* vh) override;
    void Awake() override;

    // Layout element.
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float get_minWidth() override { return 0.0f; }
    float get_preferredWidth() override;
    float get_flexibleWidth() override { return -1.0f; }
    float get_minHeight() override { return 0.0f; }
    float get_preferredHeight() override;
    float get_flexibleHeight() override { return -1.0f; }
    int32_t get_layoutPriority() override { return 0; }

    // Raycast filter: the hit test takes every point.
    bool IsRaycastLocationValid(NorvaEngine::Vector2 screenPoint, NorvaEngine::Camera* eventCamera) override;

private:
    NorvaEngine::Vector2 MeshSize();

    // The asset's mesh was past what a UI mesh holds at the last rebuild,
    // which said so.
    bool saidTooManyVertices = false;
};

void RegisterImageClasses();
} // namespace VectorGraphics
