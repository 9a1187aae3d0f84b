#pragma once
// NorvaEngine.Canvas, CanvasGroup and CanvasRenderer: the script face of the
// engine's UI components. A canvas's settings are those of its root (or of
// the nearest canvas that overrides sorting); a group fades what is below
// it; a canvas renderer takes an element's mesh, materials, textures, colour
// and clipping for its canvas to batch and draw.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace NorvaEngine
{
class Camera;
class Material;
class Mesh;
class Texture;

// Canvas.WillRenderCanvases: no argument, no result.
class WillRenderCanvases : public trx::TypedDelegate<void()>
{
};

class Canvas : public Behaviour
{
public:
    // Raised once a frame before the canvases are updated, earlier
    // subscriptions first; add and remove are safe against other writers.
    static trx::Delegate* willRenderCanvases;
    static void add_willRenderCanvases(WillRenderCanvases* handler);
    static void remove_willRenderCanvases(WillRenderCanvases* handler);
    // Called by the engine by name.
    static void SendWillRenderCanvases();
    static void UpdateCanvasesNow() { SendWillRenderCanvases(); }

    // 0 screen space overlay, 1 screen space with a camera, 2 world space.
    int32_t get_renderMode();
    bool get_isRootCanvas();
    Camera* get_worldCamera();
    float get_scaleFactor();
    // Below 0.0001 becomes 0.0001; NaN changes nothing.
    void set_scaleFactor(float value);
    float get_referencePixelsPerUnit();
    void set_referencePixelsPerUnit(float value);
    bool get_pixelPerfect();
    int32_t get_renderOrder();
    bool get_overrideSorting();
    void set_overrideSorting(bool value);
    int32_t get_sortingOrder();
    // The engine keeps the low 16 bits.
    void set_sortingOrder(int32_t value);
    int32_t get_targetDisplay();
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t id);
    Canvas* get_rootCanvas();
    // Made on first request and kept for the rest of the run.
    static Material* GetDefaultCanvasMaterial();
    // For textures whose alpha comes from a separate texture.
    static Material* GetETC1SupportedCanvasMaterial();
};

class CanvasGroup : public Behaviour
{
public:
    float get_alpha();
    // Kept in 0 to 1.
    void set_alpha(float value);
    bool get_interactable();
    bool get_blocksRaycasts();
    bool get_ignoreParentGroups();
    // The group's answer to the UI library's raycast filter; the point and
    // camera do not matter to it.
    bool AcceptsRaycast(Vector2 screenPoint, Camera* eventCamera);
};

class CanvasRenderer : public Component
{
public:
    void SetColor(Color color);
    Color GetColor();
    void EnableRectClipping(Rect rect);
    void DisableRectClipping();
    void set_hasPopInstruction(bool value);
    int32_t get_materialCount();
    void set_materialCount(int32_t count);
    // An index outside the list logs "Failed setting material. Index is out
    // of bounds." and sets nothing.
    void SetMaterial(Material* material, int32_t index);
    // The first material with its texture: the list grows to one entry when
    // it is empty.
    void SetMaterialWithTexture(Material* material, Texture* texture);
    void set_popMaterialCount(int32_t count);
    void SetPopMaterial(Material* material, int32_t index);
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    // The renderer keeps the mesh's geometry as it is now; a later change to
    // the mesh needs another SetMesh.
    void SetMesh(Mesh* mesh);
    void Clear();
    bool get_cull();
    void set_cull(bool value);
    int32_t get_absoluteDepth();
    bool get_hasMoved();

    // Vertex lists into one list per component and back. Each list written
    // reuses its array when that is long enough; a list that is null or of
    // another element type, or an index past a component list, is logged
    // and nothing is written.
    static void SplitUIVertexStreams(trx::List<UIVertex>* vertices, trx::List<Vector3>* positions, trx::List<Color32>* colors,
                                     trx::List<Vector2>* uv0s, trx::List<Vector2>* uv1s, trx::List<Vector3>* normals,
                                     trx::List<Vector4>* tangents);
    static void SplitUIVertexStreamsWithIndices(trx::List<UIVertex>* vertices, trx::List<Vector3>* positions, trx::List<Color32>* colors,
                                                trx::List<Vector2>* uv0s, trx::List<Vector2>* uv1s, trx::List<Vector3>* normals,
                                                trx::List<Vector4>* tangents, trx::List<int32_t>* indices);
    static void CreateUIVertexStream(trx::List<UIVertex>* vertices, trx::List<Vector3>* positions, trx::List<Color32>* colors,
                                     trx::List<Vector2>* uv0s, trx::List<Vector2>* uv1s, trx::List<Vector3>* normals,
                                     trx::List<Vector4>* tangents, trx::List<int32_t>* indices);
};

void RegisterCanvasApi();
} // namespace NorvaEngine
