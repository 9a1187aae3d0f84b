// Native bodies of NorvaEngine.RectTransform: the five stored layout values.
// The engine's setters ignore changes within its tolerance and lay the
// element and its children out on a real change.
#include "Libraries/NorvaEngine/RectTransformCalls.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/RectTransformBindings.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/Managed/ManagedValueTypes.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/core/transform/RectTransform.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/RectTransformUtility.h"

// Writes one getter and one setter for a stored value. Name becomes part of both function names,
// so it has to match the spelling in the call table, while Getter and Setter are the engine's own
// methods. Both functions look the transform up again on each call and keep no pointer to it.
#define NORVA_RECT_TRANSFORM_VALUE(Name, Getter, Setter)                                                 \
    void RectTransform_CUSTOM_INTERNAL_get_##Name(ScriptingObjectPtr self, Vector2f& value)              \
    {                                                                                                    \
        value = NativeObjectOrThrow<UI::RectTransform>(self).Getter();                                  \
    }                                                                                                    \
    void RectTransform_CUSTOM_INTERNAL_set_##Name(ScriptingObjectPtr self, Vector2f& value)              \
    {                                                                                                    \
        NativeObjectOrThrow<UI::RectTransform>(self).Setter(value);                                     \
    }

NORVA_RECT_TRANSFORM_VALUE(anchorMin, GetAnchorMin, SetAnchorMin)
NORVA_RECT_TRANSFORM_VALUE(anchorMax, GetAnchorMax, SetAnchorMax)
NORVA_RECT_TRANSFORM_VALUE(anchoredPosition, GetAnchoredPosition, SetAnchoredPosition)
NORVA_RECT_TRANSFORM_VALUE(sizeDelta, GetSizeDelta, SetSizeDelta)
NORVA_RECT_TRANSFORM_VALUE(pivot, GetPivot, SetPivot)
#undef NORVA_RECT_TRANSFORM_VALUE

void RectTransform_CUSTOM_INTERNAL_get_rect(ScriptingObjectPtr self, NorvaEngine::Rect& value)
{
    // The engine works this rectangle out from the layout values, so scripts get a getter and no
    // setter. It is copied field by field because the script's Rect is a type of its own.
    const Rectf rect = NativeObjectOrThrow<UI::RectTransform>(self).GetRect();
    value = {rect.x, rect.y, rect.width, rect.height};
}

namespace
{
// Used for arguments that may be missing. A wrapper without an engine object, or with one of
// another type, gives null for the engine function to deal with, where the property calls above go
// through NativeObjectOrThrow. The type is tested before the cast because a wrapper can stand for
// any engine object.
template<class T>
T* NativeArgument(ScriptingObjectPtr wrapper)
{
    Object* object = GetNativeObject(wrapper);
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}
} // namespace

bool RectTransformUtility_CUSTOM_INTERNAL_CALL_RectangleContainsScreenPoint(ScriptingObjectPtr rect, Vector2f& screenPoint, ScriptingObjectPtr camera)
{
    // Rectangle and camera are resolved separately, so either one can be null without the other
    // being dropped.
    return UI::RectangleContainsScreenPoint(NativeArgument<UI::RectTransform>(rect), screenPoint, NativeArgument<Camera>(camera));
}

void RectTransformUtility_CUSTOM_INTERNAL_CALL_PixelAdjustPoint(Vector2f& point, ScriptingObjectPtr element, ScriptingObjectPtr canvas, Vector2f& result)
{
    // A plain Transform is enough here, while PixelAdjustRect below asks for a RectTransform.
    result = UI::PixelAdjustPoint(point, NativeArgument<Transform>(element), NativeArgument<UI::Canvas>(canvas));
}

void RectTransformUtility_CUSTOM_INTERNAL_CALL_PixelAdjustRect(ScriptingObjectPtr rect, ScriptingObjectPtr canvas, NorvaEngine::Rect& result)
{
    const Rectf adjusted = UI::PixelAdjustRect(NativeArgument<UI::RectTransform>(rect), NativeArgument<UI::Canvas>(canvas));
    result = {adjusted.x, adjusted.y, adjusted.width, adjusted.height};
}

namespace
{
void SendReapplyDrivenPropertiesToScripts(UI::RectTransform& rectTransform)
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().sendReapplyDrivenProperties;
    if (method == nullptr)
    {
        static bool s_Reported = false;
        // The flag is static, so a missing method is logged once and not again for each transform
        // that wakes up.
        if (!s_Reported)
        {
            s_Reported = true;
            ErrorString("Driven rectangle transform values have no receiver: NorvaEngine.RectTransform.SendReapplyDrivenProperties is missing.");
        }
        return;
    }
    ManagedInvocation invocation(method);
    // The wrapper is the one argument, so the script method learns which transform needs its
    // driven values applied again.
    invocation.AddObject(GetManagedWrapper(&rectTransform));
    invocation.Invoke();
}
} // namespace

void InstallReapplyDrivenPropertiesHandler()
{
    // The engine keeps a plain function pointer that ends in a managed call, so
    // RemoveReapplyDrivenPropertiesHandler has to run before scripting stops.
    SetReapplyDrivenPropertiesHandler(&SendReapplyDrivenPropertiesToScripts);
}

void RemoveReapplyDrivenPropertiesHandler()
{
    // With the handler set to null, later requests no longer lead into managed code.
    SetReapplyDrivenPropertiesHandler(nullptr);
}

InternalCallBindingTable GetRectTransformBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_RECT_TRANSFORM_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
