// NorvaEngine.Canvas, CanvasGroup and CanvasRenderer over their internal
// calls, with the managed members written over them.
#include "Libraries/NorvaEngine/Canvas.h"

#include <algorithm>

#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/CanvasCalls.h"
#include "Libraries/NorvaEngine/Graphics.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Platform/Trevix/ClassBuilder.h"

namespace NorvaEngine
{
// Typed as the base Delegate, so whoever invokes it has to cast it back to WillRenderCanvases.
// Null means that nobody has subscribed.
trx::Delegate* Canvas::willRenderCanvases = nullptr;

void Canvas::add_willRenderCanvases(WillRenderCanvases* handler)
{
    // The slot's address goes in so that the call can replace the slot itself. Reading, combining
    // and storing here in separate steps could lose a handler added by another thread in between.
    trx::EventAdd(&willRenderCanvases, handler);
}

void Canvas::remove_willRenderCanvases(WillRenderCanvases* handler)
{
    // Works on the same slot in the same way, so adding and removing at once do not undo each
    // other.
    trx::EventRemove(&willRenderCanvases, handler);
}

// Runs the handlers synchronously on the caller's thread, and does nothing when the slot is null.
// The acquire load orders the read of the pointer before the reads of the delegate behind it.
// UpdateCanvasesNow takes this same path, so a handler that calls it enters the handlers again.
// The cast holds as long as only WillRenderCanvases delegates are put in the slot, which the
// parameter types of add and remove ensure.
void Canvas::SendWillRenderCanvases()
{
    // One read: a handler that subscribes or leaves meanwhile changes the next frame.
    if (trx::Delegate* handlers = __atomic_load_n(&willRenderCanvases, __ATOMIC_ACQUIRE))
        static_cast<WillRenderCanvases*>(handlers)->Invoke();
}

// The pattern for the plain forwarders below: NORVA_CHECKED_CALL names an entry of
// NORVA_CANVAS_CALLS by class and method, and the second pair of parentheses calls it, with this
// as the leading trx::Object*. Class, method and argument types must agree with the entry, so a
// change of signature has to be made in both places.
int32_t Canvas::get_renderMode()
{
    return NORVA_CHECKED_CALL(Canvas, get_renderMode)(this);
}
bool Canvas::get_isRootCanvas()
{
    return NORVA_CHECKED_CALL(Canvas, get_isRootCanvas)(this);
}
Camera* Canvas::get_worldCamera()
{
    // The entry returns a plain trx::Object*. static_cast does no check at run time and relies on
    // the engine answering with a Camera; a null stays null. The cast needs the full Camera class,
    // hence the include of Camera.h.
    return static_cast<Camera*>(NORVA_CHECKED_CALL(Canvas, get_worldCamera)(this));
}
float Canvas::get_scaleFactor()
{
    return NORVA_CHECKED_CALL(Canvas, get_scaleFactor)(this);
}
void Canvas::set_scaleFactor(float value)
{
    // The value goes on as it is; the lower limit and the NaN rule are applied behind the call. A
    // 0 therefore leaves here as 0 and becomes 0.0001 in the engine.
    NORVA_CHECKED_CALL(Canvas, set_scaleFactor)(this, value);
}
float Canvas::get_referencePixelsPerUnit()
{
    return NORVA_CHECKED_CALL(Canvas, get_referencePixelsPerUnit)(this);
}
void Canvas::set_referencePixelsPerUnit(float value)
{
    NORVA_CHECKED_CALL(Canvas, set_referencePixelsPerUnit)(this, value);
}
bool Canvas::get_pixelPerfect()
{
    return NORVA_CHECKED_CALL(Canvas, get_pixelPerfect)(this);
}
int32_t Canvas::get_renderOrder()
{
    return NORVA_CHECKED_CALL(Canvas, get_renderOrder)(this);
}
bool Canvas::get_overrideSorting()
{
    return NORVA_CHECKED_CALL(Canvas, get_overrideSorting)(this);
}
void Canvas::set_overrideSorting(bool value)
{
    NORVA_CHECKED_CALL(Canvas, set_overrideSorting)(this, value);
}
int32_t Canvas::get_sortingOrder()
{
    return NORVA_CHECKED_CALL(Canvas, get_sortingOrder)(this);
}
void Canvas::set_sortingOrder(int32_t value)
{
    // All 32 bits are passed on and the cut to 16 happens in the engine: 65537 (0x10001) ends up
    // as 1, the same order as a canvas set to 1.
    NORVA_CHECKED_CALL(Canvas, set_sortingOrder)(this, value);
}
int32_t Canvas::get_targetDisplay()
{
    return NORVA_CHECKED_CALL(Canvas, get_targetDisplay)(this);
}
int32_t Canvas::get_sortingLayerID()
{
    return NORVA_CHECKED_CALL(Canvas, get_sortingLayerID)(this);
}
void Canvas::set_sortingLayerID(int32_t id)
{
    NORVA_CHECKED_CALL(Canvas, set_sortingLayerID)(this, id);
}
Canvas* Canvas::get_rootCanvas()
{
    // Cast unchecked from trx::Object*, as in get_worldCamera.
    return static_cast<Canvas*>(NORVA_CHECKED_CALL(Canvas, get_rootCanvas)(this));
}
// A static call: its entry has no C++ parameters, so no object is passed and no canvas has to
// exist. The same goes for the ETC1 variant.
Material* Canvas::GetDefaultCanvasMaterial()
{
    return static_cast<Material*>(NORVA_CHECKED_CALL(Canvas, GetDefaultCanvasMaterial)());
}
Material* Canvas::GetETC1SupportedCanvasMaterial()
{
    return static_cast<Material*>(NORVA_CHECKED_CALL(Canvas, GetETC1SupportedCanvasMaterial)());
}

float CanvasGroup::get_alpha()
{
    return NORVA_CHECKED_CALL(CanvasGroup, get_alpha)(this);
}
void CanvasGroup::set_alpha(float value)
{
    // Not clamped here: 1.5 is passed as 1.5 and the engine keeps 1, so get_alpha need not return
    // the number that was set.
    NORVA_CHECKED_CALL(CanvasGroup, set_alpha)(this, value);
}
bool CanvasGroup::get_interactable()
{
    return NORVA_CHECKED_CALL(CanvasGroup, get_interactable)(this);
}
bool CanvasGroup::get_blocksRaycasts()
{
    return NORVA_CHECKED_CALL(CanvasGroup, get_blocksRaycasts)(this);
}
bool CanvasGroup::get_ignoreParentGroups()
{
    return NORVA_CHECKED_CALL(CanvasGroup, get_ignoreParentGroups)(this);
}
// Both parameters stay unnamed because the answer is the same for every point and camera. It
// speaks for this group's own flag: neither get_interactable nor get_ignoreParentGroups has a part
// in it.
bool CanvasGroup::AcceptsRaycast(Vector2, Camera*)
{
    return get_blocksRaycasts();
}

void CanvasRenderer::SetColor(Color color)
{
    // The entry takes a const reference, here to this method's own copy of the colour. That copy
    // lives only until the method returns.
    NORVA_CHECKED_CALL(CanvasRenderer, INTERNAL_CALL_SetColor)(this, color);
}
Color CanvasRenderer::GetColor()
{
    Color color;
    // The result comes back through the reference, since the entry returns void; nothing here
    // reads color before the call.
    NORVA_CHECKED_CALL(CanvasRenderer, INTERNAL_CALL_GetColor)(this, color);
    return color;
}
void CanvasRenderer::EnableRectClipping(Rect rect)
{
    // Passed by reference to the local copy, as in SetColor.
    NORVA_CHECKED_CALL(CanvasRenderer, INTERNAL_CALL_EnableRectClipping)(this, rect);
}
void CanvasRenderer::DisableRectClipping()
{
    NORVA_CHECKED_CALL(CanvasRenderer, DisableRectClipping)(this);
}
void CanvasRenderer::set_hasPopInstruction(bool value)
{
    NORVA_CHECKED_CALL(CanvasRenderer, set_hasPopInstruction)(this, value);
}
int32_t CanvasRenderer::get_materialCount()
{
    return NORVA_CHECKED_CALL(CanvasRenderer, get_materialCount)(this);
}
// Sets the length that SetMaterial checks its index against, so it has to be called before the
// materials are set.
void CanvasRenderer::set_materialCount(int32_t count)
{
    NORVA_CHECKED_CALL(CanvasRenderer, set_materialCount)(this, count);
}
void CanvasRenderer::SetMaterial(Material* material, int32_t index)
{
    // The index counts from 0: with a material count of 2, indexes 0 and 1 are accepted and 2 is
    // refused.
    NORVA_CHECKED_CALL(CanvasRenderer, SetMaterial)(this, material, index);
}
// Built from the other methods, with no entry of its own in the call list. Scripts see it as a
// second SetMaterial.
void CanvasRenderer::SetMaterialWithTexture(Material* material, Texture* texture)
{
    // Growing comes first because index 0 is out of bounds in an empty list, and the material
    // would be refused. The count never shrinks: 0 becomes 1, while 3 stays 3 and the entries at 1
    // and 2 are left alone.
    set_materialCount(std::max(1, get_materialCount()));
    SetMaterial(material, 0);
    // The texture is set on the renderer and not on the material, so a material shared with other
    // renderers is not changed by this.
    SetTexture(texture);
}
// The pop materials have a count apart from the one of set_materialCount. It can be set but not
// read back through this class.
void CanvasRenderer::set_popMaterialCount(int32_t count)
{
    NORVA_CHECKED_CALL(CanvasRenderer, set_popMaterialCount)(this, count);
}
void CanvasRenderer::SetPopMaterial(Material* material, int32_t index)
{
    NORVA_CHECKED_CALL(CanvasRenderer, SetPopMaterial)(this, material, index);
}
void CanvasRenderer::SetTexture(Texture* texture)
{
    NORVA_CHECKED_CALL(CanvasRenderer, SetTexture)(this, texture);
}
void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    NORVA_CHECKED_CALL(CanvasRenderer, SetAlphaTexture)(this, texture);
}
void CanvasRenderer::SetMesh(Mesh* mesh)
{
    // Mesh* turns into trx::Object* implicitly, which the compiler allows only with the full class
    // known; Mesh.h is included for that. The same holds for materials and textures.
    NORVA_CHECKED_CALL(CanvasRenderer, SetMesh)(this, mesh);
}
void CanvasRenderer::Clear()
{
    NORVA_CHECKED_CALL(CanvasRenderer, Clear)(this);
}
bool CanvasRenderer::get_cull()
{
    return NORVA_CHECKED_CALL(CanvasRenderer, get_cull)(this);
}
void CanvasRenderer::set_cull(bool value)
{
    NORVA_CHECKED_CALL(CanvasRenderer, set_cull)(this, value);
}
int32_t CanvasRenderer::get_absoluteDepth()
{
    return NORVA_CHECKED_CALL(CanvasRenderer, get_absoluteDepth)(this);
}
bool CanvasRenderer::get_hasMoved()
{
    return NORVA_CHECKED_CALL(CanvasRenderer, get_hasMoved)(this);
}

void CanvasRenderer::SplitUIVertexStreams(trx::List<UIVertex>* vertices, trx::List<Vector3>* positions, trx::List<Color32>* colors,
                                          trx::List<Vector2>* uv0s, trx::List<Vector2>* uv1s, trx::List<Vector3>* normals,
                                          trx::List<Vector4>* tangents)
{
    // The lists lose their element types here, as the entry takes seven plain trx::Object*. The
    // compiler therefore can't notice swapped arguments, such as uv0s for uv1s or positions for
    // normals; keep the order of the entry.
    NORVA_CHECKED_CALL(CanvasRenderer, SplitUIVertexStreamsInternal)(vertices, positions, colors, uv0s, uv1s, normals, tangents);
}

void CanvasRenderer::SplitUIVertexStreamsWithIndices(trx::List<UIVertex>* vertices, trx::List<Vector3>* positions, trx::List<Color32>* colors,
                                                     trx::List<Vector2>* uv0s, trx::List<Vector2>* uv1s, trx::List<Vector3>* normals,
                                                     trx::List<Vector4>* tangents, trx::List<int32_t>* indices)
{
    // Two separate calls: the first fills the component lists, the second needs only the vertices
    // and fills indices. The first returns nothing to test, so a list it refuses is no reason for
    // the second to be skipped. The spelling SplitIndiciesStreamsInternal has to match the entry
    // in the list.
    SplitUIVertexStreams(vertices, positions, colors, uv0s, uv1s, normals, tangents);
    NORVA_CHECKED_CALL(CanvasRenderer, SplitIndiciesStreamsInternal)(vertices, indices);
}

// The way back: vertices is the output although it comes first, and the other lists are read. An
// index must lie inside the component lists: with four positions 3 is the last one allowed, and a
// 4 leaves vertices unwritten.
void CanvasRenderer::CreateUIVertexStream(trx::List<UIVertex>* vertices, trx::List<Vector3>* positions, trx::List<Color32>* colors,
                                          trx::List<Vector2>* uv0s, trx::List<Vector2>* uv1s, trx::List<Vector3>* normals,
                                          trx::List<Vector4>* tangents, trx::List<int32_t>* indices)
{
    NORVA_CHECKED_CALL(CanvasRenderer, CreateUIVertexStreamInternal)(vertices, positions, colors, uv0s, uv1s, normals, tangents, indices);
}

// Describes the four classes to the script runtime. The strings are the names seen from the script
// side, so renaming a C++ method leaves them as they are, while a new method becomes visible to
// scripts only with a line here.
void RegisterCanvasApi()
{
    using trx::RegisterClass;
    constexpr const char* kImage = kNorvaEngineImageName;
    // StaticField takes the address of the C++ slot, so script field and C++ static are one piece
    // of memory. The field is private, which leaves add and remove as the way in for scripts.
    // SendWillRenderCanvases is private too, but the engine finds it by this string, so the name
    // must not change.
    RegisterClass<Canvas>(kImage, "NorvaEngine", "Canvas")
        .Parent<Behaviour>()
        .Flags(trx::kTypeSealed)
        .StaticField("willRenderCanvases", &Canvas::willRenderCanvases, trx::kFieldPrivate)
        .Method("add_willRenderCanvases", &Canvas::add_willRenderCanvases, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("remove_willRenderCanvases", &Canvas::remove_willRenderCanvases, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("SendWillRenderCanvases", &Canvas::SendWillRenderCanvases, trx::kMethodPrivate)
        .Method("UpdateCanvasesNow", &Canvas::UpdateCanvasesNow)
        .Method("get_renderMode", &Canvas::get_renderMode)
        .Method("get_isRootCanvas", &Canvas::get_isRootCanvas)
        .Method("get_worldCamera", &Canvas::get_worldCamera)
        .Method("get_scaleFactor", &Canvas::get_scaleFactor)
        .Method("set_scaleFactor", &Canvas::set_scaleFactor)
        .Method("get_referencePixelsPerUnit", &Canvas::get_referencePixelsPerUnit)
        .Method("set_referencePixelsPerUnit", &Canvas::set_referencePixelsPerUnit)
        .Method("get_pixelPerfect", &Canvas::get_pixelPerfect)
        .Method("get_renderOrder", &Canvas::get_renderOrder)
        .Method("get_overrideSorting", &Canvas::get_overrideSorting)
        .Method("set_overrideSorting", &Canvas::set_overrideSorting)
        .Method("get_sortingOrder", &Canvas::get_sortingOrder)
        .Method("set_sortingOrder", &Canvas::set_sortingOrder)
        .Method("get_targetDisplay", &Canvas::get_targetDisplay)
        .Method("get_sortingLayerID", &Canvas::get_sortingLayerID)
        .Method("set_sortingLayerID", &Canvas::set_sortingLayerID)
        .Method("get_rootCanvas", &Canvas::get_rootCanvas)
        .Method("GetDefaultCanvasMaterial", &Canvas::GetDefaultCanvasMaterial)
        .Method("GetETC1SupportedCanvasMaterial", &Canvas::GetETC1SupportedCanvasMaterial);
    // NestedIn places the delegate type inside Canvas for scripts, though in C++ it stands beside
    // it. The MulticastDelegate parent fits a slot that holds several combined handlers.
    RegisterClass<WillRenderCanvases>(kImage, "", "WillRenderCanvases")
        .NestedIn<Canvas>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &WillRenderCanvases::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    RegisterClass<CanvasGroup>(kImage, "NorvaEngine", "CanvasGroup")
        .Parent<Behaviour>()
        .Flags(trx::kTypeSealed)
        .Method("get_alpha", &CanvasGroup::get_alpha)
        .Method("set_alpha", &CanvasGroup::set_alpha)
        .Method("get_interactable", &CanvasGroup::get_interactable)
        .Method("get_blocksRaycasts", &CanvasGroup::get_blocksRaycasts)
        .Method("get_ignoreParentGroups", &CanvasGroup::get_ignoreParentGroups)
        .Method("AcceptsRaycast", &CanvasGroup::AcceptsRaycast);
    // SetMaterial and SplitUIVertexStreams each appear twice, as script overloads told apart by
    // their parameters. The C++ methods behind them have different names, so taking their
    // addresses needs no cast to choose an overload. The parent is Component, as in the C++ class,
    // and not Behaviour as for Canvas and CanvasGroup.
    RegisterClass<CanvasRenderer>(kImage, "NorvaEngine", "CanvasRenderer")
        .Parent<Component>()
        .Flags(trx::kTypeSealed)
        .Method("SetColor", &CanvasRenderer::SetColor)
        .Method("GetColor", &CanvasRenderer::GetColor)
        .Method("EnableRectClipping", &CanvasRenderer::EnableRectClipping)
        .Method("DisableRectClipping", &CanvasRenderer::DisableRectClipping)
        .Method("set_hasPopInstruction", &CanvasRenderer::set_hasPopInstruction)
        .Method("get_materialCount", &CanvasRenderer::get_materialCount)
        .Method("set_materialCount", &CanvasRenderer::set_materialCount)
        .Method("SetMaterial", &CanvasRenderer::SetMaterial)
        .Method("SetMaterial", &CanvasRenderer::SetMaterialWithTexture)
        .Method("set_popMaterialCount", &CanvasRenderer::set_popMaterialCount)
        .Method("SetPopMaterial", &CanvasRenderer::SetPopMaterial)
        .Method("SetTexture", &CanvasRenderer::SetTexture)
        .Method("SetAlphaTexture", &CanvasRenderer::SetAlphaTexture)
        .Method("SetMesh", &CanvasRenderer::SetMesh)
        .Method("Clear", &CanvasRenderer::Clear)
        .Method("get_cull", &CanvasRenderer::get_cull)
        .Method("set_cull", &CanvasRenderer::set_cull)
        .Method("get_absoluteDepth", &CanvasRenderer::get_absoluteDepth)
        .Method("get_hasMoved", &CanvasRenderer::get_hasMoved)
        .Method("SplitUIVertexStreams", &CanvasRenderer::SplitUIVertexStreams)
        .Method("SplitUIVertexStreams", &CanvasRenderer::SplitUIVertexStreamsWithIndices)
        .Method("CreateUIVertexStream", &CanvasRenderer::CreateUIVertexStream);
}
} // namespace NorvaEngine
