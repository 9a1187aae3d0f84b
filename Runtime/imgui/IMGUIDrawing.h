#pragma once
// What the immediate-mode GUI's drawing shares: the matrix that maps GUI
// positions onto the 16 x 16 clip mask (inside the visible rectangle lands
// on the mask's interior texels, anything else on its zero border), and
// the default font styles fall back to.
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Rect.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/scripting/ScriptingTypes.h"
#include "Runtime/core/utility/UTF16String.h"

namespace TextRendering
{
class Font;
class TextMeshGenerator;
}
class Texture;
struct GUIStyle;

// What a control shows: a text, a tooltip and an image (a texture's
// instance ID, none for no image).
struct GUIContent
{
    UTF16String text;
    UTF16String tooltip;
    InstanceID image = kInstanceIDNone;
};

// The texture in the rectangle with its borders, masked by the clip texture.
void DrawGUITextureClipped(const Rectf& rect, Texture* texture, const ColorRGBAf& color, int32_t left, int32_t right, int32_t top, int32_t bottom);
// The generator's mesh at the rectangle, in its baked vertex colours.
void DrawGUITextClipped(const GUIStyle& style, const Rectf& rect, const TextRendering::TextMeshGenerator& generator);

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

// The 16 x 16 alpha mask "NorvaGUIClip", made on first use and set as the
// global shader texture "_GUIClipTexture".
class Texture2D;
Texture2D* GetGUIClipTexture();

// The built-in skin "GameSkin/GameSkin.guiskin" for index 0 (the only one
// there is), resolved once; null when the built-in resources lack it.
ScriptingObjectPtr GetDefaultGUISkin(int32_t index);
// The skin's stored fields are read into its script's instance: its script
// record, a built-in resource of its own, is loaded (and finds its class)
// before the skin is.
void LoadBuiltinGUISkinScript();

// The script content's text, tooltip and image in the one shared native
// content the next conversion overwrites; a null content warns and reads
// as empty.
GUIContent& ConvertGUIContent(ScriptingObjectPtr content);
// The same into a content record of the caller's own.
void ConvertGUIContent(ScriptingObjectPtr content, GUIContent& target);

// Module shutdown: destroys the mask and the clip materials.
void ReleaseGUIDrawing();

// Module start: the matrix rectangle back to (0, 0, 1, 1), no skin font.
void ResetGUIDrawing();
