/*
 * Lists each internal call once as a macro row and expands the rows through the declaring macros
 * of InternalCall.h. Two lists are needed because DataUtility lives in the nested Sprites
 * namespace, so its records need another class prefix. Objects appear as trx::Object* throughout,
 * which keeps this header independent of the sprite classes; callers cast results back themselves.
 */
#pragma once
// The internal calls of Sprite, SpriteRenderer, SortingLayer and
// Sprites.DataUtility: the one list both the script side (Sprite.cpp) and the
// engine's bodies (Runtime/Managed/SpriteBindings.cpp) are checked against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/MathTypes.h"

// A row holds class, method, managed parameter list, C++ return type and C++ parameter types. For
// instance methods the C++ types start with the object itself, which the managed list leaves out:
// INTERNAL_get_rect has one managed parameter but two C++ ones. GetLayerValueFromID is static, so
// both sides have one. Change the string and the types together.
#define NORVA_SPRITE_CALLS(X)                                                                                    \
    X(Sprite, INTERNAL_get_rect, "(NorvaEngine.Rect&)", void, trx::Object*, NorvaEngine::Rect&)                  \
    X(Sprite, get_pixelsPerUnit, "()", float, trx::Object*)                                                      \
    X(Sprite, get_texture, "()", trx::Object*, trx::Object*)                                                     \
    X(Sprite, get_associatedAlphaSplitTexture, "()", trx::Object*, trx::Object*)                                 \
    X(Sprite, INTERNAL_get_textureRect, "(NorvaEngine.Rect&)", void, trx::Object*, NorvaEngine::Rect&)           \
    X(Sprite, get_packed, "()", bool, trx::Object*)                                                              \
    X(Sprite, INTERNAL_get_border, "(NorvaEngine.Vector4&)", void, trx::Object*, NorvaEngine::Vector4&)          \
    X(SpriteRenderer, SetSprite_INTERNAL, "(NorvaEngine.Sprite)", void, trx::Object*, trx::Object*)              \
    X(SpriteRenderer, INTERNAL_set_color, "(NorvaEngine.Color&)", void, trx::Object*, const NorvaEngine::Color&) \
    X(SortingLayer, GetLayerValueFromID, "(System.Int32)", int32_t, int32_t)

// Declares the first list with the default record. The DataUtility list below uses its own record
// macro, which puts "NorvaEngine.Sprites." before the class name; its calls are static, so the
// sprite shows up in the managed list too.
NORVA_DECLARE_INTERNAL_CALLS(NORVA_SPRITE_CALLS)

#define NORVA_SPRITE_DATA_CALLS(X)                                                                                       \
    X(DataUtility, INTERNAL_CALL_GetInnerUV, "(NorvaEngine.Sprite,NorvaEngine.Vector4&)", void, trx::Object*,            \
      NorvaEngine::Vector4&)                                                                                             \
    X(DataUtility, INTERNAL_CALL_GetOuterUV, "(NorvaEngine.Sprite,NorvaEngine.Vector4&)", void, trx::Object*,            \
      NorvaEngine::Vector4&)                                                                                             \
    X(DataUtility, INTERNAL_CALL_GetPadding, "(NorvaEngine.Sprite,NorvaEngine.Vector4&)", void, trx::Object*,            \
      NorvaEngine::Vector4&)                                                                                             \
    X(DataUtility, Internal_GetMinSize, "(NorvaEngine.Sprite,NorvaEngine.Vector2&)", void, trx::Object*, NorvaEngine::Vector2&)

#define NORVA_SPRITE_DATA_CALL_RECORD(Class, Method, ...) NORVA_INTERNAL_CALL_RECORD_IN("NorvaEngine.Sprites.", Class, Method, __VA_ARGS__)
NORVA_DECLARE_INTERNAL_CALLS_WITH(NORVA_SPRITE_DATA_CALLS, NORVA_SPRITE_DATA_CALL_RECORD)
