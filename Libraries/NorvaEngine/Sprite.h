#pragma once
// NorvaEngine.Sprite, SpriteRenderer and SortingLayer, and
// NorvaEngine.Sprites.DataUtility: a sprite's rectangles, border and
// textures, the texture coordinates and padding of sliced drawing, a sprite
// renderer's sprite and colour, and a sorting layer's value by its ID.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Graphics.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Libraries/NorvaEngine/SpritesImage.h"

namespace NorvaEngine
{
class Sprite : public Object
{
public:
    // In pixels of the source texture.
    Rect get_rect();
    float get_pixelsPerUnit();
    Texture2D* get_texture();
    Texture2D* get_associatedAlphaSplitTexture();
    // Inside the texture; a tightly packed sprite has none and raises.
    Rect get_textureRect();
    bool get_packed();
    // Left, bottom, right, top, in pixels.
    Vector4 get_border();

    TRX_DECLARE_CLASS(Sprite, Object)
    TRX_METHODS(get_rect, get_pixelsPerUnit, get_texture, get_associatedAlphaSplitTexture, get_textureRect, get_packed, get_border)
};

class SpriteRenderer : public Renderer
{
public:
    // The sprite it already shows changes nothing; null clears it.
    void set_sprite(Sprite* sprite);
    // Read when the renderer next draws.
    void set_color(Color color);

    TRX_DECLARE_CLASS(SpriteRenderer, Renderer)
    TRX_METHODS(set_sprite, set_color)
};

class SortingLayer : public trx::Object
{
public:
    // The layer's place relative to the default layer; 0 for 0 and for an
    // ID no layer has.
    static int32_t GetLayerValueFromID(int32_t id);

    TRX_DECLARE_CLASS(SortingLayer, trx::Object)
    TRX_METHODS(GetLayerValueFromID)
};
} // namespace NorvaEngine

namespace NorvaEngine::Sprites
{
// What the UI library needs of a sprite for sliced drawing. Vectors hold
// (left or x min, bottom or y min, right or x max, top or y max); without a
// texture both UV rectangles are the whole texture.
class DataUtility : public trx::Object
{
public:
    static Vector4 GetInnerUV(Sprite* sprite);
    static Vector4 GetOuterUV(Sprite* sprite);
    // The transparent margins trimmed away when the sprite was packed.
    static Vector4 GetPadding(Sprite* sprite);
    // The size the border takes: left + right, bottom + top.
    static Vector2 GetMinSize(Sprite* sprite);

    TRX_DECLARE_CLASS(DataUtility, trx::Object)
    TRX_METHODS(GetInnerUV, GetOuterUV, GetPadding, GetMinSize)
};
} // namespace NorvaEngine::Sprites
