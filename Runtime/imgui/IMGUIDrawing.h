#pragma once
// What the immediate-mode GUI's drawing shares: the matrix that maps GUI
// positions onto the 16 x 16 clip mask (inside the visible rectangle lands
// on the mask's interior texels, anything else on its zero border), and
// the default font styles fall back to.
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Rect.h"

namespace TextRendering
{
class Font;
}
struct GUIStyle;

// Stores the matrix for the rectangle and hands it to the device's
// built-in "norva_GUIClipTextureMatrix" when a device exists.
void SetGUIClipTextureMatrix(float x, float y, float width, float height);
const Matrix4x4f& GetGUIClipTextureMatrix();
const Rectf& GetGUIClipTextureRect();

// The built-in "Arial.ttf"; logs "Couldn't load default font or font
// material!" and answers null when it does not resolve.
TextRendering::Font* LoadDefaultGUIFont();
// A font set by the script side, preferred over the default font.
void SetGUISkinFont(TextRendering::Font* font);
// The style's font, else the skin font, else the default font.
TextRendering::Font* GetGUIStyleFont(const GUIStyle& style);

// Module start: the matrix rectangle back to (0, 0, 1, 1), no skin font.
void ResetGUIDrawing();
