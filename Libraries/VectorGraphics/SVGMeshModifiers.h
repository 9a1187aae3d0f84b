#pragma once
// The renderer's mesh modifiers. Each registers with the SVGRenderer on its
// game object (which then draws a private copy of the asset's mesh) and
// handles the renderer's prepare event after every rebuild:
// SVGStrokeRenderer replaces the mesh by strokes along the asset's collider
// outlines, SVGUVModifier projects the vertex positions through a 2-D
// placement into the first texture coordinates.
#include <cstdint>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/VectorGraphics/SVGRenderer.h"
#include "Libraries/VectorGraphics/SVGTransform.h"

namespace VectorGraphics
{
// The placement of a texture as scripts and stored scenes hold it
// ("VectorGraphics.SVGUVTransform"): position, rotation in degrees, scale.
class SVGUVPlacement : public trx::Object
{
public:
    NorvaEngine::Vector2 position{0.0f, 0.0f};
    float rotation = 0.0f;
    NorvaEngine::Vector2 scale{1.0f, 1.0f};

    SVGUVTransform ToTransform() const { return SVGUVTransform(position, rotation, scale); }
    NorvaEngine::Matrix4x4 get_matrix() const { return ToTransform().ToMatrix(); }
};

class SVGStrokeRenderer : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t lineJoin = 0;
    int32_t lineCap = 0;
    NorvaEngine::Color32 color{255, 255, 255, 255};
    float width = 1.0f;
    float miterLimit = 4.0f;
    float roundDensity = 10.0f;
    trx::Array<float>* dashArray = nullptr;
    float dashOffset = 0.0f;
    int32_t closeMode = 0;
    SVGRenderer* shapeSource = nullptr;
    SVGRenderer* renderer = nullptr;

    virtual void ModifyMesh(NorvaEngine::Mesh* mesh, bool forced);

    // Engine messages.
    void OnEnable();
    void OnDisable();
    void Update();
};

class SVGUVModifier : public NorvaEngine::ManagedBehaviour
{
public:
    SVGUVPlacement* uvTransform = nullptr;
    bool worldSpace = false;
    SVGRenderer* shapeSource = nullptr;
    SVGRenderer* renderer = nullptr;
    SVGUVPlacement* workingTransform = nullptr;
    NorvaEngine::Matrix4x4 lastMatrix{};

    virtual void ModifyMesh(NorvaEngine::Mesh* mesh, bool forced);

    // Engine messages.
    void OnEnable();
    void OnDisable();
    void Update();
};

void RegisterModifierClasses();
} // namespace VectorGraphics
