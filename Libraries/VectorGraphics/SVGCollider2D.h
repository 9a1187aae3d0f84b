#pragma once
// SVGCollider2D: gives a game object that draws a vector asset a 2-D
// physics outline. It copies the asset's collider outlines into the game
// object's PolygonCollider2D, simplified by its quality and pushed outwards
// or inwards by its offset, and rebuilds whenever the renderer switches
// assets.
#include <cstddef>

#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/VectorGraphics/SVGRenderer.h"

namespace VectorGraphics
{
class SVGCollider2D : public NorvaEngine::ManagedBehaviour
{
public:
    float quality = 0.9f;
    float offset = 0.0f;
    SVGRenderer* svgRenderer = nullptr;
    NorvaEngine::PolygonCollider2D* polygonCollider = nullptr;
    float tolerance = 0.0f;

    float get_quality() const { return quality; }
    void set_quality(float value);
    float get_offset() const { return offset; }
    void set_offset(float value);

    virtual void UpdateCollider();
    virtual void OnVectorGraphicsChanged(SVGAsset* asset);

    // Engine messages; Reset is the parameterless rebuild.
    void OnEnable();
    void OnDisable();
    void Reset() { UpdateCollider(); }

    // The line said for the outlines fitted to the 2D decomposition, as a
    // hash: each rebuild meets the same outlines again and says it once.
    size_t fittedNote = 0;

private:
    SVGRenderer* FetchRenderer();
};

void RegisterColliderClasses();
} // namespace VectorGraphics
