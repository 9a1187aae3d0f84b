// Native bodies of NorvaEngine.Canvas, CanvasGroup and CanvasRenderer over
// the UI components. Material, texture and mesh arguments that are null,
// destroyed or of another class reach the engine as none.
#include "Libraries/NorvaEngine/CanvasCalls.h"
#include "Runtime/Managed/InternalCallRegistry.h"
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
template<class T>
T* NativeArgument(ScriptingObjectPtr wrapper)
{
    Object* object = GetNativeObject(wrapper);
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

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
    return GetManagedWrapper(&CanvasOf(self).GetRootCanvas());
}
ScriptingObjectPtr Canvas_CUSTOM_GetDefaultCanvasMaterial()
{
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
    RendererOf(self).SetColor(ColorRGBAf(color.r, color.g, color.b, color.a));
}

void CanvasRenderer_CUSTOM_INTERNAL_CALL_GetColor(ScriptingObjectPtr self, NorvaEngine::Color& color)
{
    const ColorRGBAf value = RendererOf(self).GetColor();
    color = {value.r, value.g, value.b, value.a};
}

void CanvasRenderer_CUSTOM_INTERNAL_CALL_EnableRectClipping(ScriptingObjectPtr self, const NorvaEngine::Rect& rect)
{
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
    RendererOf(self).SetMaterialCount(count);
}

void CanvasRenderer_CUSTOM_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    RendererOf(self).SetMaterial(NativeArgument<Material>(material), index);
}

void CanvasRenderer_CUSTOM_set_popMaterialCount(ScriptingObjectPtr self, int32_t count)
{
    RendererOf(self).SetPopMaterialCount(count);
}

void CanvasRenderer_CUSTOM_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    RendererOf(self).SetPopMaterial(NativeArgument<Material>(material), index);
}

void CanvasRenderer_CUSTOM_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    RendererOf(self).SetTexture(NativeArgument<Texture>(texture));
}

void CanvasRenderer_CUSTOM_SetAlphaTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    RendererOf(self).SetAlphaTexture(NativeArgument<Texture>(texture));
}

void CanvasRenderer_CUSTOM_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    RendererOf(self).SetMesh(NativeArgument<Mesh>(mesh));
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

InternalCallBindingTable GetCanvasBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_CANVAS_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
