// Native bodies of NorvaEngine.RectTransform: the five stored layout values.
// The engine's setters ignore changes within its tolerance and lay the
// element and its children out on a real change.
#include "Runtime/Managed/InternalCallRegistry.h"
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

#define NORVA_BIND_RECT_TRANSFORM_VALUE(Name)                                                                            \
    BindInternalCall("NorvaEngine.RectTransform::INTERNAL_get_" #Name, &RectTransform_CUSTOM_INTERNAL_get_##Name),      \
        BindInternalCall("NorvaEngine.RectTransform::INTERNAL_set_" #Name, &RectTransform_CUSTOM_INTERNAL_set_##Name)

InternalCallBindingTable GetRectTransformBindings()
{
    static const InternalCallBinding kBindings[] = {
        NORVA_BIND_RECT_TRANSFORM_VALUE(anchorMin),
        NORVA_BIND_RECT_TRANSFORM_VALUE(anchorMax),
        NORVA_BIND_RECT_TRANSFORM_VALUE(anchoredPosition),
        NORVA_BIND_RECT_TRANSFORM_VALUE(sizeDelta),
        NORVA_BIND_RECT_TRANSFORM_VALUE(pivot),
    };
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
#undef NORVA_BIND_RECT_TRANSFORM_VALUE
