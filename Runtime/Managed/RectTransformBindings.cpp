// Native bodies of NorvaEngine.RectTransform: the five stored layout values.
// The engine's setters ignore changes within its tolerance and lay the
// element and its children out on a real change.
#include "Libraries/NorvaEngine/RectTransformCalls.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedValueTypes.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/core/transform/RectTransform.h"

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
    const Rectf rect = NativeObjectOrThrow<UI::RectTransform>(self).GetRect();
    value = {rect.x, rect.y, rect.width, rect.height};
}

InternalCallBindingTable GetRectTransformBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_RECT_TRANSFORM_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
