#pragma once
// What a style's plain draw hands the native side by reference: the style's
// record, where, and the four state flags (non-zero = set). The engine's
// body reads it in this layout.
#include <cstdint>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassDeclaration.h"

namespace NorvaEngine
{
struct Internal_DrawArguments
{
    intptr_t target = 0;
    Rect position;
    int32_t isHover = 0;
    int32_t isActive = 0;
    int32_t on = 0;
    int32_t hasKeyboardFocus = 0;

    TRX_DECLARE_VALUE(Internal_DrawArguments)
    TRX_FIELDS(target, position, isHover, isActive, on, hasKeyboardFocus)
};

// The same for a text field's draw: the selected range (equal ends for a
// bare cursor) and the colours of cursor and selection.
struct Internal_DrawWithTextSelectionArguments
{
    intptr_t target = 0;
    Rect position;
    int32_t firstPos = 0;
    int32_t lastPos = 0;
    Color cursorColor;
    Color selectionColor;
    int32_t isHover = 0;
    int32_t isActive = 0;
    int32_t on = 0;
    int32_t hasKeyboardFocus = 0;
    int32_t drawSelectionAsComposition = 0;

    TRX_DECLARE_VALUE(Internal_DrawWithTextSelectionArguments)
    TRX_FIELDS(target, position, firstPos, lastPos, cursorColor, selectionColor, isHover, isActive, on, hasKeyboardFocus,
               drawSelectionAsComposition)
};
} // namespace NorvaEngine
