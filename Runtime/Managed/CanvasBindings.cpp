// Native bodies of NorvaEngine.Canvas, CanvasGroup and CanvasRenderer over
// the UI components. Material, texture and mesh arguments that are null,
// destroyed or of another class reach the engine as none.
#include <algorithm>

#include "Libraries/NorvaEngine/CanvasCalls.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/Managed/ManagedValueTypes.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/textures/Texture.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasDrawing.h"
#include "Runtime/ui/CanvasGroup.h"
#include "Runtime/ui/CanvasRenderer.h"

namespace
{
// The class test comes before the cast, which would otherwise accept an object of any class.
// Callers don't test the result: the setter still runs with nullptr, so passing a null material or
// mesh replaces the old one instead of leaving it.
template<class T>
T* CanvasNativeArgument(ScriptingObjectPtr wrapper)
{
    Object* object = GetNativeObject(wrapper);
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

// The list behind an argument: null (logged) when it is none or holds
// another element type.
template<class T>
trx::List<T>* ListArgument(trx::Object* object, const char* what)
{
    // The class must match exactly, since the cast below and the later element reads rely on the
    // element layout. A list of Vector4 is refused where Vector3 is expected. Returning null
    // instead of raising lets the caller look at its other lists too.
    if (object == nullptr || object->GetClass() != trx::ClassOf<trx::List<T>>())
    {
        ErrorString(Format("The vertex stream list %s is null or of the wrong element type; nothing was written.", what));
        return nullptr;
    }
    return static_cast<trx::List<T>*>(object);
}

// Writes count elements from element(i): the list's array is kept when it
// holds that many, else replaced by one of exactly that length.
template<class T, class Element>
void WriteList(trx::List<T>& list, int32_t count, Element element)
{
    // For a count of 5, an array of length 8 stays and its last three slots keep old values beyond
    // _size; for a count of 12 a new array of 12 takes its place. Old elements are not carried
    // over, because each slot below count is written next.
    if (list._items == nullptr || list._items->Length() < count)
        list._items = trx::Array<T>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*list._items)[i] = element(i);
    list._size = count;
    // In .NET lists, enumerators compare this number to notice a change during a foreach, so a
    // native write has to raise it just as a managed one would.
    ++list._version;
}

// Reads the backing array with no bounds or null test. The caller must keep index from 0 to below
// _size; the loops here do so by their count or by checking the indices beforehand.
template<class T>
const T& ListItem(const trx::List<T>& list, int32_t index)
{
    return list._items->Data()[index];
}

// CanvasOf, GroupOf and RendererOf give the bindings below a single place to resolve self. Each
// raises instead of returning when no such component is behind it, so the results are used without
// a test.
UI::Canvas& CanvasOf(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<UI::Canvas>(self);
}

UI::CanvasGroup& GroupOf(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<UI::CanvasGroup>(self);
}

UI::CanvasRenderer& RendererOf(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<UI::CanvasRenderer>(self);
}
} // namespace

int32_t Canvas_CUSTOM_get_renderMode(ScriptingObjectPtr self)
{
    // The native enum crosses to scripts as its integer value, so the two sides must number the
    // modes alike.
    return int32_t(CanvasOf(self).GetRenderMode());
}

bool Canvas_CUSTOM_get_isRootCanvas(ScriptingObjectPtr self)
{
    return CanvasOf(self).IsRootCanvas();
}

ScriptingObjectPtr Canvas_CUSTOM_get_worldCamera(ScriptingObjectPtr self)
{
    return GetManagedWrapper(CanvasOf(self).GetWorldCamera());
}

float Canvas_CUSTOM_get_scaleFactor(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetScaleFactor();
}

void Canvas_CUSTOM_set_scaleFactor(ScriptingObjectPtr self, float value)
{
    // Not range-checked here; zero and negative factors reach SetScaleFactor as they are.
    CanvasOf(self).SetScaleFactor(value);
}

float Canvas_CUSTOM_get_referencePixelsPerUnit(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetReferencePixelsPerUnit();
}

void Canvas_CUSTOM_set_referencePixelsPerUnit(ScriptingObjectPtr self, float value)
{
    CanvasOf(self).SetReferencePixelsPerUnit(value);
}

bool Canvas_CUSTOM_get_pixelPerfect(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetPixelPerfect();
}

int32_t Canvas_CUSTOM_get_renderOrder(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetRenderOrder();
}

bool Canvas_CUSTOM_get_overrideSorting(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetOverrideSorting();
}

void Canvas_CUSTOM_set_overrideSorting(ScriptingObjectPtr self, bool value)
{
    CanvasOf(self).SetOverrideSorting(value);
}

int32_t Canvas_CUSTOM_get_sortingOrder(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetSortingOrder();
}

void Canvas_CUSTOM_set_sortingOrder(ScriptingObjectPtr self, int32_t value)
{
    CanvasOf(self).SetSortingOrder(value);
}

int32_t Canvas_CUSTOM_get_targetDisplay(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetTargetDisplay();
}

int32_t Canvas_CUSTOM_get_sortingLayerID(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetSortingLayerID();
}

void Canvas_CUSTOM_set_sortingLayerID(ScriptingObjectPtr self, int32_t id)
{
    CanvasOf(self).SetSortingLayerID(id);
}

ScriptingObjectPtr Canvas_CUSTOM_get_rootCanvas(ScriptingObjectPtr self)
{
    // GetRootCanvas returns a reference, so its address can be wrapped without a null test.
    return GetManagedWrapper(&CanvasOf(self).GetRootCanvas());
}
ScriptingObjectPtr Canvas_CUSTOM_GetDefaultCanvasMaterial()
{
    // Belongs to no particular canvas, so there is no self and nothing to raise for.
    return GetManagedWrapper(UI::GetDefaultCanvasMaterial());
}

ScriptingObjectPtr Canvas_CUSTOM_GetETC1SupportedCanvasMaterial()
{
    return GetManagedWrapper(UI::GetETC1SupportedCanvasMaterial());
}

float CanvasGroup_CUSTOM_get_alpha(ScriptingObjectPtr self)
{
    return GroupOf(self).GetAlpha();
}

void CanvasGroup_CUSTOM_set_alpha(ScriptingObjectPtr self, float value)
{
    GroupOf(self).SetAlpha(value);
}

bool CanvasGroup_CUSTOM_get_interactable(ScriptingObjectPtr self)
{
    return GroupOf(self).GetInteractable();
}

bool CanvasGroup_CUSTOM_get_blocksRaycasts(ScriptingObjectPtr self)
{
    return GroupOf(self).GetBlocksRaycasts();
}

bool CanvasGroup_CUSTOM_get_ignoreParentGroups(ScriptingObjectPtr self)
{
    return GroupOf(self).GetIgnoreParentGroups();
}

void CanvasRenderer_CUSTOM_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, const NorvaEngine::Color& color)
{
    // Rebuilt channel by channel because the script side's colour and the engine's are different
    // types.
    RendererOf(self).SetColor(ColorRGBAf(color.r, color.g, color.b, color.a));
}

void CanvasRenderer_CUSTOM_INTERNAL_CALL_GetColor(ScriptingObjectPtr self, NorvaEngine::Color& color)
{
    // Taken by value, then spread into the caller's struct, so the script can't reach the
    // renderer's own colour through it.
    const ColorRGBAf value = RendererOf(self).GetColor();
    color = {value.r, value.g, value.b, value.a};
}

void CanvasRenderer_CUSTOM_INTERNAL_CALL_EnableRectClipping(ScriptingObjectPtr self, const NorvaEngine::Rect& rect)
{
    // The last two components are the size and not the far corner: a 100 by 50 rectangle at (10,
    // 20) is passed as (10, 20, 100, 50), not as (10, 20, 110, 70).
    RendererOf(self).EnableRectClipping(Vector4f(rect.x, rect.y, rect.width, rect.height));
}

void CanvasRenderer_CUSTOM_DisableRectClipping(ScriptingObjectPtr self)
{
    RendererOf(self).DisableRectClipping();
}

void CanvasRenderer_CUSTOM_set_hasPopInstruction(ScriptingObjectPtr self, bool value)
{
    RendererOf(self).SetHasPopInstruction(value);
}

int32_t CanvasRenderer_CUSTOM_get_materialCount(ScriptingObjectPtr self)
{
    return RendererOf(self).GetMaterialCount();
}

void CanvasRenderer_CUSTOM_set_materialCount(ScriptingObjectPtr self, int32_t count)
{
    // The count is passed on unchecked; negative values are left to SetMaterialCount.
    RendererOf(self).SetMaterialCount(count);
}

void CanvasRenderer_CUSTOM_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    // The index is not compared with the material count here. A material that is null, destroyed
    // or of another class still reaches that slot, as none.
    RendererOf(self).SetMaterial(CanvasNativeArgument<Material>(material), index);
}

void CanvasRenderer_CUSTOM_set_popMaterialCount(ScriptingObjectPtr self, int32_t count)
{
    RendererOf(self).SetPopMaterialCount(count);
}

void CanvasRenderer_CUSTOM_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    // Pop materials have a count and slots of their own, set through set_popMaterialCount, apart
    // from those used by SetMaterial.
    RendererOf(self).SetPopMaterial(CanvasNativeArgument<Material>(material), index);
}

void CanvasRenderer_CUSTOM_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    RendererOf(self).SetTexture(CanvasNativeArgument<Texture>(texture));
}

void CanvasRenderer_CUSTOM_SetAlphaTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    // Handled separately from the main texture: setting or clearing one through these calls does
    // not pass anything for the other.
    RendererOf(self).SetAlphaTexture(CanvasNativeArgument<Texture>(texture));
}

void CanvasRenderer_CUSTOM_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    // A destroyed mesh counts as none, so the renderer is not handed a dangling pointer.
    RendererOf(self).SetMesh(CanvasNativeArgument<Mesh>(mesh));
}

void CanvasRenderer_CUSTOM_Clear(ScriptingObjectPtr self)
{
    RendererOf(self).Clear();
}

bool CanvasRenderer_CUSTOM_get_cull(ScriptingObjectPtr self)
{
    return RendererOf(self).GetCull();
}

void CanvasRenderer_CUSTOM_set_cull(ScriptingObjectPtr self, bool value)
{
    RendererOf(self).SetCull(value);
}

int32_t CanvasRenderer_CUSTOM_get_absoluteDepth(ScriptingObjectPtr self)
{
    return RendererOf(self).GetAbsoluteDepth();
}

bool CanvasRenderer_CUSTOM_get_hasMoved(ScriptingObjectPtr self)
{
    return RendererOf(self).HasMoved();
}

void CanvasRenderer_CUSTOM_SplitUIVertexStreamsInternal(trx::Object* vertices, trx::Object* positions, trx::Object* colors, trx::Object* uv0s,
                                                       trx::Object* uv1s, trx::Object* normals, trx::Object* tangents)
{
    using namespace NorvaEngine;
    // All seven lists are looked up before any result is tested, so each bad argument gets its own
    // log line in a single call.
    auto* source = ListArgument<UIVertex>(vertices, "of vertices");
    auto* p = ListArgument<Vector3>(positions, "of positions");
    auto* c = ListArgument<Color32>(colors, "of colours");
    auto* t0 = ListArgument<Vector2>(uv0s, "of first texture coordinates");
    auto* t1 = ListArgument<Vector2>(uv1s, "of second texture coordinates");
    auto* n = ListArgument<Vector3>(normals, "of normals");
    auto* t = ListArgument<Vector4>(tangents, "of tangents");
    // All or nothing: one unusable list stops the call before the first write, so the streams
    // can't end up with different lengths.
    if (source == nullptr || p == nullptr || c == nullptr || t0 == nullptr || t1 == nullptr || n == nullptr || t == nullptr)
        return;
    const trx::List<UIVertex>& v = *source;
    // The used size counts, not the length of the backing array, which may hold spare slots.
    const int32_t count = v._size;
    // The six writes share one count and one index, so element i of every stream belongs to vertex
    // i: 3 vertices give six lists of size 3. An empty source sets the sizes to 0 and keeps
    // existing arrays. If a script passes the same list for positions and normals, it ends up
    // holding the normals, which are written second.
    WriteList(*p, count, [&](int32_t i) { return ListItem(v, i).position; });
    WriteList(*n, count, [&](int32_t i) { return ListItem(v, i).normal; });
    WriteList(*c, count, [&](int32_t i) { return ListItem(v, i).color; });
    WriteList(*t0, count, [&](int32_t i) { return ListItem(v, i).uv0; });
    WriteList(*t1, count, [&](int32_t i) { return ListItem(v, i).uv1; });
    WriteList(*t, count, [&](int32_t i) { return ListItem(v, i).tangent; });
}

void CanvasRenderer_CUSTOM_SplitIndiciesStreamsInternal(trx::Object* vertices, trx::Object* indices)
{
    auto* source = ListArgument<NorvaEngine::UIVertex>(vertices, "of vertices");
    auto* target = ListArgument<int32_t>(indices, "of indices");
    if (source == nullptr || target == nullptr)
        return;
    // Only the number of vertices is used. Each vertex gets its own position as index, so 4
    // vertices give 0, 1, 2, 3, matching the order in which the split above writes the streams;
    // equal vertices are not merged.
    WriteList(*target, source->_size, [](int32_t i) { return i; });
}

void CanvasRenderer_CUSTOM_CreateUIVertexStreamInternal(trx::Object* vertices, trx::Object* positions, trx::Object* colors, trx::Object* uv0s,
                                                       trx::Object* uv1s, trx::Object* normals, trx::Object* tangents, trx::Object* indices)
{
    using namespace NorvaEngine;
    auto* target = ListArgument<UIVertex>(vertices, "of vertices");
    auto* p = ListArgument<Vector3>(positions, "of positions");
    auto* c = ListArgument<Color32>(colors, "of colours");
    auto* t0 = ListArgument<Vector2>(uv0s, "of first texture coordinates");
    auto* t1 = ListArgument<Vector2>(uv1s, "of second texture coordinates");
    auto* n = ListArgument<Vector3>(normals, "of normals");
    auto* t = ListArgument<Vector4>(tangents, "of tangents");
    auto* order = ListArgument<int32_t>(indices, "of indices");
    if (target == nullptr || p == nullptr || c == nullptr || t0 == nullptr || t1 == nullptr || n == nullptr || t == nullptr || order == nullptr)
        return;
    // Every index must name an element of every component list.
    const int32_t limit = std::min({p->_size, c->_size, t0->_size, t1->_size, n->_size, t->_size});
    // The whole index list is checked before anything is written, because ListItem does no bounds
    // test and a failure halfway would leave the target partly changed. If the shortest component
    // list has 3 elements, limit is 3, and index 3 is refused even when the other lists hold 4.
    for (int32_t j = 0; j < order->_size; ++j)
    {
        const int32_t e = ListItem(*order, j);
        if (e < 0 || e >= limit)
        {
            // The message gives the offending value first and its position in the index list
            // second.
            ErrorString(Format("CreateUIVertexStream: index %d at %d is outside the component lists (%d elements); nothing was written.", e, j, limit));
            return;
        }
    }
    // The result has one vertex per index, not per component element: indices 0, 1, 2, 2, 3, 0
    // over lists of 4 give 6 vertices, with elements 2 and 0 copied twice. An empty index list
    // passes the check and empties the target.
    WriteList(*target, order->_size, [&](int32_t j) {
        // Already known to lie within all six component lists, so the unchecked reads below stay
        // in range.
        const int32_t e = ListItem(*order, j);
        UIVertex vertex;
        vertex.position = ListItem(*p, e);
        vertex.normal = ListItem(*n, e);
        vertex.color = ListItem(*c, e);
        vertex.uv0 = ListItem(*t0, e);
        vertex.uv1 = ListItem(*t1, e);
        vertex.tangent = ListItem(*t, e);
        return vertex;
    });
}

InternalCallBindingTable GetCanvasBindings()
{
    // Static, because the caller receives a pointer to the rows and not a copy of them.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_CANVAS_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
