#pragma once
// The internal calls of GUIStyleState and GUIStyle: the one list both the
// script side and the engine's bodies (Runtime/Managed/GUIStyleBindings.cpp)
// are checked against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

namespace NorvaEngine
{
struct Color;
struct Internal_DrawArguments;
struct Internal_DrawWithTextSelectionArguments;
struct Rect;
struct Vector2;
} // namespace NorvaEngine

#define NORVA_GUI_STYLE_CALLS(X)                                                                                       \
    X(GUIStyleState, Init, "()", void, trx::Object*)                                                                   \
    X(GUIStyleState, Cleanup, "()", void, trx::Object*)                                                                \
    X(GUIStyleState, GetBackgroundInternalFromDeserialization, "()", trx::Object*, trx::Object*)                       \
    X(GUIStyle, Init, "()", void, trx::Object*)                                                                        \
    X(GUIStyle, Cleanup, "()", void, trx::Object*)                                                                     \
    X(GUIStyle, INTERNAL_CALL_GetStyleStatePtr, "(NorvaEngine.GUIStyle,System.Int32,System.IntPtr&)", void, trx::Object*, int32_t, intptr_t&) \
    X(GUIStyle, GetFontInternalDuringLoadingThread, "()", trx::Object*, trx::Object*)                                   \
    X(GUIStyleState, GetBackgroundInternal, "()", trx::Object*, trx::Object*)                                          \
    X(GUIStyleState, INTERNAL_set_textColor, "(NorvaEngine.Color&)", void, trx::Object*, Color&)                       \
    X(GUIStyle, INTERNAL_CALL_GetRectOffsetPtr, "(NorvaEngine.GUIStyle,System.Int32,System.IntPtr&)", void, trx::Object*, int32_t, intptr_t&) \
    X(GUIStyle, get_name, "()", trx::String*, trx::Object*)                                                            \
    X(GUIStyle, set_name, "(System.String)", void, trx::Object*, trx::String*)                                         \
    X(GUIStyle, get_fixedWidth, "()", float, trx::Object*)                                                             \
    X(GUIStyle, set_fixedWidth, "(System.Single)", void, trx::Object*, float)                                          \
    X(GUIStyle, get_fixedHeight, "()", float, trx::Object*)                                                            \
    X(GUIStyle, set_fixedHeight, "(System.Single)", void, trx::Object*, float)                                         \
    X(GUIStyle, get_wordWrap, "()", bool, trx::Object*)                                                                \
    X(GUIStyle, set_wordWrap, "(System.Boolean)", void, trx::Object*, bool)                                            \
    X(GUIStyle, get_imagePosition, "()", int32_t, trx::Object*)                                                        \
    X(GUIStyle, set_imagePosition, "(NorvaEngine.ImagePosition)", void, trx::Object*, int32_t)                         \
    X(GUIStyle, get_stretchWidth, "()", bool, trx::Object*)                                                            \
    X(GUIStyle, set_stretchWidth, "(System.Boolean)", void, trx::Object*, bool)                                        \
    X(GUIStyle, get_stretchHeight, "()", bool, trx::Object*)                                                           \
    X(GUIStyle, set_stretchHeight, "(System.Boolean)", void, trx::Object*, bool)                                       \
    X(GUIStyle, get_richText, "()", bool, trx::Object*)                                                                \
    X(GUIStyle, set_richText, "(System.Boolean)", void, trx::Object*, bool)                                            \
    X(GUIStyle, Internal_GetLineHeight, "(System.IntPtr)", float, intptr_t)                                            \
    X(GUIStyle, INTERNAL_CALL_Internal_Draw2, "(System.IntPtr,NorvaEngine.Rect&,NorvaEngine.GUIContent,System.Int32,System.Boolean)", void, intptr_t, Rect&, trx::Object*, int32_t, bool) \
    X(GUIStyle, Internal_CalcSize, "(System.IntPtr,NorvaEngine.GUIContent,NorvaEngine.Vector2&)", void, intptr_t, trx::Object*, Vector2&) \
    X(GUIStyle, SetDefaultFont, "(NorvaEngine.Font)", void, trx::Object*)                                         \
    X(GUIStyle, InitCopy, "(NorvaEngine.GUIStyle)", void, trx::Object*, trx::Object*)                                  \
    X(GUIStyle, AssignStyleState, "(System.Int32,System.IntPtr)", void, trx::Object*, int32_t, intptr_t)               \
    X(GUIStyle, AssignRectOffset, "(System.Int32,System.IntPtr)", void, trx::Object*, int32_t, intptr_t)               \
    X(GUIStyle, get_alignment, "()", int32_t, trx::Object*)                                                            \
    X(GUIStyle, set_alignment, "(NorvaEngine.TextAnchor)", void, trx::Object*, int32_t)                                \
    X(GUIStyle, get_clipping, "()", int32_t, trx::Object*)                                                             \
    X(GUIStyle, set_clipping, "(NorvaEngine.TextClipping)", void, trx::Object*, int32_t)                               \
    X(GUIStyle, get_fontSize, "()", int32_t, trx::Object*)                                                             \
    X(GUIStyle, set_fontSize, "(System.Int32)", void, trx::Object*, int32_t)                                           \
    X(GUIStyle, get_fontStyle, "()", int32_t, trx::Object*)                                                            \
    X(GUIStyle, set_fontStyle, "(NorvaEngine.FontStyle)", void, trx::Object*, int32_t)                                 \
    X(GUIStyle, INTERNAL_get_contentOffset, "(NorvaEngine.Vector2&)", void, trx::Object*, Vector2&)                    \
    X(GUIStyle, INTERNAL_set_contentOffset, "(NorvaEngine.Vector2&)", void, trx::Object*, Vector2&)                    \
    X(GUIStyle, INTERNAL_get_Internal_clipOffset, "(NorvaEngine.Vector2&)", void, trx::Object*, Vector2&)              \
    X(GUIStyle, INTERNAL_set_Internal_clipOffset, "(NorvaEngine.Vector2&)", void, trx::Object*, Vector2&)              \
    X(GUIStyle, SetFontInternal, "(NorvaEngine.Font)", void, trx::Object*, trx::Object*)                               \
    X(GUIStyle, GetFontInternal, "()", trx::Object*, trx::Object*)                                                     \
    X(GUIStyle, INTERNAL_CALL_Internal_CalcSizeWithConstraints, "(System.IntPtr,NorvaEngine.GUIContent,NorvaEngine.Vector2&,NorvaEngine.Vector2&)", void, intptr_t, trx::Object*, Vector2&, Vector2&) \
    X(GUIStyle, Internal_CalcHeight, "(System.IntPtr,NorvaEngine.GUIContent,System.Single)", float, intptr_t, trx::Object*, float) \
    X(GUIStyle, Internal_CalcMinMaxWidth, "(System.IntPtr,NorvaEngine.GUIContent,System.Single&,System.Single&)", void, intptr_t, trx::Object*, float&, float&) \
    X(GUIStyle, Internal_GetNumCharactersThatFitWithinWidth, "(System.IntPtr,System.String,System.Single)", int32_t, intptr_t, trx::String*, float) \
    X(GUIStyle, Internal_Draw, "(NorvaEngine.GUIContent,NorvaEngine.Internal_DrawArguments&)", void, trx::Object*, Internal_DrawArguments&) \
    X(GUIStyle, INTERNAL_CALL_Internal_DrawPrefixLabel, "(System.IntPtr,NorvaEngine.Rect&,NorvaEngine.GUIContent,System.Int32,System.Boolean)", void, intptr_t, Rect&, trx::Object*, int32_t, bool) \
    X(GUIStyle, INTERNAL_CALL_SetMouseTooltip, "(NorvaEngine.GUIStyle,System.String,NorvaEngine.Rect&)", void, trx::Object*, trx::String*, Rect&) \
    X(GUIStyle, Internal_GetCursorFlashOffset, "()", float)                                                           \
    X(GUIStyle, INTERNAL_CALL_Internal_DrawCursor, "(System.IntPtr,NorvaEngine.Rect&,NorvaEngine.GUIContent,System.Int32,NorvaEngine.Color&)", void, intptr_t, Rect&, trx::Object*, int32_t, Color&) \
    X(GUIStyle, Internal_DrawWithTextSelection, "(NorvaEngine.GUIContent,NorvaEngine.Internal_DrawWithTextSelectionArguments&)", void, trx::Object*, Internal_DrawWithTextSelectionArguments&) \
    X(GUIStyle, INTERNAL_CALL_Internal_GetCursorPixelPosition, "(System.IntPtr,NorvaEngine.Rect&,NorvaEngine.GUIContent,System.Int32,NorvaEngine.Vector2&)", void, intptr_t, Rect&, trx::Object*, int32_t, Vector2&) \
    X(GUIStyle, INTERNAL_CALL_Internal_GetCursorStringIndex, "(System.IntPtr,NorvaEngine.Rect&,NorvaEngine.GUIContent,NorvaEngine.Vector2&)", int32_t, intptr_t, Rect&, trx::Object*, Vector2&)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_GUI_STYLE_CALLS)
