/*
 * Describes, one X entry per call, how a UI component's script method reaches its engine body: the
 * names and the script parameter types as text, the return and parameter types as C++. Canvas.cpp
 * picks an entry by class and method and calls it with the object first, or with no object for the
 * static ones. All engine objects, lists included, cross as trx::Object*, so methods that return
 * an object cast it back afterwards. Color and Rect cross by reference. Methods written on top of
 * others, such as SetMaterialWithTexture or AcceptsRaycast, have no entry.
 */
#pragma once
// The internal calls of Canvas, CanvasGroup and CanvasRenderer: the one list
// both the script side (Canvas.cpp) and the engine's bodies
// (Runtime/Managed/CanvasBindings.cpp) are checked against.
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/MathTypes.h"

// Compare the string with the C++ parameters to tell the kinds apart. SetMaterial has two types in
// the string and three in C++, the extra one being the object; INTERNAL_CALL_SetColor names the
// object in its string, so both sides have two. The string leaves out the return type and the
// direction: SetColor and GetColor have equal strings, and only const shows which one reads the
// colour. Commas inside the quotes don't split the argument, but the C++ types are separate
// arguments, so X must be variadic and accept none, as for GetDefaultCanvasMaterial. Every line
// but the last needs its backslash.
#define NORVA_CANVAS_CALLS(X)                                                                                              \
    X(Canvas, get_renderMode, "()", int32_t, trx::Object*)                                                                 \
    X(Canvas, get_isRootCanvas, "()", bool, trx::Object*)                                                                  \
    X(Canvas, get_worldCamera, "()", trx::Object*, trx::Object*)                                                           \
    X(Canvas, get_scaleFactor, "()", float, trx::Object*)                                                                  \
    X(Canvas, set_scaleFactor, "(System.Single)", void, trx::Object*, float)                                               \
    X(Canvas, get_referencePixelsPerUnit, "()", float, trx::Object*)                                                       \
    X(Canvas, set_referencePixelsPerUnit, "(System.Single)", void, trx::Object*, float)                                    \
    X(Canvas, get_pixelPerfect, "()", bool, trx::Object*)                                                                  \
    X(Canvas, get_renderOrder, "()", int32_t, trx::Object*)                                                                \
    X(Canvas, get_overrideSorting, "()", bool, trx::Object*)                                                               \
    X(Canvas, set_overrideSorting, "(System.Boolean)", void, trx::Object*, bool)                                           \
    X(Canvas, get_sortingOrder, "()", int32_t, trx::Object*)                                                               \
    X(Canvas, set_sortingOrder, "(System.Int32)", void, trx::Object*, int32_t)                                             \
    X(Canvas, get_targetDisplay, "()", int32_t, trx::Object*)                                                              \
    X(Canvas, get_sortingLayerID, "()", int32_t, trx::Object*)                                                             \
    X(Canvas, set_sortingLayerID, "(System.Int32)", void, trx::Object*, int32_t)                                           \
    X(Canvas, get_rootCanvas, "()", trx::Object*, trx::Object*)                                                            \
    X(Canvas, GetDefaultCanvasMaterial, "()", trx::Object*)                                                                \
    X(Canvas, GetETC1SupportedCanvasMaterial, "()", trx::Object*)                                                          \
    X(CanvasGroup, get_alpha, "()", float, trx::Object*)                                                                   \
    X(CanvasGroup, set_alpha, "(System.Single)", void, trx::Object*, float)                                                \
    X(CanvasGroup, get_interactable, "()", bool, trx::Object*)                                                             \
    X(CanvasGroup, get_blocksRaycasts, "()", bool, trx::Object*)                                                           \
    X(CanvasGroup, get_ignoreParentGroups, "()", bool, trx::Object*)                                                       \
    X(CanvasRenderer, INTERNAL_CALL_SetColor, "(NorvaEngine.CanvasRenderer,NorvaEngine.Color&)", void, trx::Object*,       \
      const NorvaEngine::Color&)                                                                                           \
    X(CanvasRenderer, INTERNAL_CALL_GetColor, "(NorvaEngine.CanvasRenderer,NorvaEngine.Color&)", void, trx::Object*,       \
      NorvaEngine::Color&)                                                                                                 \
    X(CanvasRenderer, INTERNAL_CALL_EnableRectClipping, "(NorvaEngine.CanvasRenderer,NorvaEngine.Rect&)", void,            \
      trx::Object*, const NorvaEngine::Rect&)                                                                              \
    X(CanvasRenderer, DisableRectClipping, "()", void, trx::Object*)                                                       \
    X(CanvasRenderer, set_hasPopInstruction, "(System.Boolean)", void, trx::Object*, bool)                                 \
    X(CanvasRenderer, get_materialCount, "()", int32_t, trx::Object*)                                                      \
    X(CanvasRenderer, set_materialCount, "(System.Int32)", void, trx::Object*, int32_t)                                    \
    X(CanvasRenderer, SetMaterial, "(NorvaEngine.Material,System.Int32)", void, trx::Object*, trx::Object*, int32_t)       \
    X(CanvasRenderer, set_popMaterialCount, "(System.Int32)", void, trx::Object*, int32_t)                                 \
    X(CanvasRenderer, SetPopMaterial, "(NorvaEngine.Material,System.Int32)", void, trx::Object*, trx::Object*, int32_t)    \
    X(CanvasRenderer, SetTexture, "(NorvaEngine.Texture)", void, trx::Object*, trx::Object*)                               \
    X(CanvasRenderer, SetAlphaTexture, "(NorvaEngine.Texture)", void, trx::Object*, trx::Object*)                          \
    X(CanvasRenderer, SetMesh, "(NorvaEngine.Mesh)", void, trx::Object*, trx::Object*)                                     \
    X(CanvasRenderer, Clear, "()", void, trx::Object*)                                                                     \
    X(CanvasRenderer, get_cull, "()", bool, trx::Object*)                                                                  \
    X(CanvasRenderer, set_cull, "(System.Boolean)", void, trx::Object*, bool)                                              \
    X(CanvasRenderer, get_absoluteDepth, "()", int32_t, trx::Object*)                                                      \
    X(CanvasRenderer, get_hasMoved, "()", bool, trx::Object*)                                                              \
    X(CanvasRenderer, SplitUIVertexStreamsInternal,                                                                        \
      "(System.Object,System.Object,System.Object,System.Object,System.Object,System.Object,System.Object)", void,          \
      trx::Object*, trx::Object*, trx::Object*, trx::Object*, trx::Object*, trx::Object*, trx::Object*)                     \
    X(CanvasRenderer, SplitIndiciesStreamsInternal, "(System.Object,System.Object)", void, trx::Object*, trx::Object*)      \
    X(CanvasRenderer, CreateUIVertexStreamInternal,                                                                        \
      "(System.Object,System.Object,System.Object,System.Object,System.Object,System.Object,System.Object,System.Object)", \
      void, trx::Object*, trx::Object*, trx::Object*, trx::Object*, trx::Object*, trx::Object*, trx::Object*, trx::Object*)

// Expands the list at global scope, after the namespace-free definition above. The entries spell
// out NorvaEngine::Color and NorvaEngine::Rect, so they resolve here without a using directive,
// and MathTypes.h is included to supply both types. A new call takes an entry in the list, a body
// on the engine's side with the same parameters, and a method in Canvas.cpp that calls it; this
// line stays as it is. Changing a type in an entry affects both sides, so they have to be changed
// and built together.
NORVA_DECLARE_INTERNAL_CALLS(NORVA_CANVAS_CALLS)
