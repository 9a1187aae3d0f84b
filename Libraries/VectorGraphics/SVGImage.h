#pragma once
// SVGImage: a vector asset as an element of the UI. It fills its UI
// rectangle with the vertices of the asset's run-time mesh, stretched,
// stretched with the aspect kept, or nine-sliced by the asset's border, and
// draws with the atlas's general transparent material. The UI library's
// maskable graphic hosts it: until that class exists the image reaches its
// graphic (rectangle, pivot, colour, canvas, dirty marks) through
// ISVGImageGraphic, which the graphic implements.
#include <cstdint>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/VectorGraphics/SVGAsset.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace VectorGraphics
{
class ISVGImageGraphic
{
public:
    // The rect transform's rectangle, pixel-snapped where the canvas asks.
    virtual NorvaEngine::Rect GetPixelAdjustedRect() = 0;
    virtual NorvaEngine::Vector2 GetPivot() = 0;
    virtual NorvaEngine::Color GetColor() = 0;
    virtual float GetReferencePixelsPerUnit() = 0;
    // Anchors max := min, size delta := size, then everything dirty.
    virtual void SetNativeSize(NorvaEngine::Vector2 sizeDelta) = 0;
    virtual void UpdateMaterial() = 0;
    virtual void SetAllDirty() = 0;
    virtual void SetVerticesDirty() = 0;

protected:
    ~ISVGImageGraphic() = default;
};

// The vertex stream the UI's vertex helper takes: vertices, then triangles.
class SVGImageVertices : public trx::Object
{
public:
    trx::List<NorvaEngine::UIVertex>* vertices = nullptr;
    trx::List<int32_t>* indices = nullptr;

    static SVGImageVertices* New();
    void Clear();
};

class SVGImage : public trx::Object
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

    void set_vectorGraphics(ISVGImageGraphic& graphic, SVGAsset* asset);
    void set_imageType(ISVGImageGraphic& graphic, int32_t type);
    void set_preserveAspect(ISVGImageGraphic& graphic, bool value);
    void set_usePivotPoint(ISVGImageGraphic& graphic, bool value);
    bool get_hasBorder();
    static float get_pixelsPerUnit() { return 100.0f; }
    NorvaEngine::Mesh* get_mesh();

    NorvaEngine::Rect GetDrawingDimensions(ISVGImageGraphic& graphic, bool keepAspect);
    void SetNativeSize(ISVGImageGraphic& graphic);
    NorvaEngine::Vector2 MapCoordinate(NorvaEngine::Vector2 local, NorvaEngine::Rect rect);
    static float NormalizedPosition(float min, float max, float value);

    // The graphic's default material.
    NorvaEngine::Material* get_defaultMaterial();
    void UpdateCachedMaterial();
    void ForgetCachedMaterial() { cachedMaterial = nullptr; }
    // False without a mesh: the graphic then draws its own quad.
    bool PopulateMesh(ISVGImageGraphic& graphic, SVGImageVertices* out);

    // Layout element.
    float get_minWidth() { return 0.0f; }
    float get_minHeight() { return 0.0f; }
    float get_preferredWidth();
    float get_preferredHeight();
    float get_flexibleWidth() { return -1.0f; }
    float get_flexibleHeight() { return -1.0f; }
    int32_t get_layoutPriority() { return 0; }
    // Raycast filter: every point hits.
    bool IsRaycastLocationValid() { return true; }

    static void SetParameterTexture(NorvaEngine::Material* material);

private:
    NorvaEngine::Vector2 MeshSize();
};

void RegisterImageClasses();
} // namespace VectorGraphics
