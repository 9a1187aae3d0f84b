// NorvaEngine.Sprite, SpriteRenderer, SortingLayer and Sprites.DataUtility
// over their internal calls.
#include "Libraries/NorvaEngine/Sprite.h"

#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/SpriteCalls.h"

namespace NorvaEngine
{
// The internal call returns nothing and fills the local through a reference; the rectangle is then
// returned by value. The other struct getters here work the same way.
Rect Sprite::get_rect()
{
    Rect rect;
    NORVA_CHECKED_CALL(Sprite, INTERNAL_get_rect)(this, rect);
    return rect;
}

float Sprite::get_pixelsPerUnit()
{
    return NORVA_CHECKED_CALL(Sprite, get_pixelsPerUnit)(this);
}

// The call list types the result as a plain object, so this cast is unchecked: it holds only while
// the engine's body returns a Texture2D or null.
Texture2D* Sprite::get_texture()
{
    return static_cast<Texture2D*>(NORVA_CHECKED_CALL(Sprite, get_texture)(this));
}

Texture2D* Sprite::get_associatedAlphaSplitTexture()
{
    return static_cast<Texture2D*>(NORVA_CHECKED_CALL(Sprite, get_associatedAlphaSplitTexture)(this));
}

Rect Sprite::get_textureRect()
{
    Rect rect;
    NORVA_CHECKED_CALL(Sprite, INTERNAL_get_textureRect)(this, rect);
    return rect;
}

bool Sprite::get_packed()
{
    return NORVA_CHECKED_CALL(Sprite, get_packed)(this);
}

Vector4 Sprite::get_border()
{
    Vector4 border;
    NORVA_CHECKED_CALL(Sprite, INTERNAL_get_border)(this, border);
    return border;
}

void SpriteRenderer::set_sprite(Sprite* sprite)
{
    NORVA_CHECKED_CALL(SpriteRenderer, SetSprite_INTERNAL)(this, sprite);
}

// The call takes the colour by reference to this method's own copy, which lives only until the
// method returns.
void SpriteRenderer::set_color(Color color)
{
    NORVA_CHECKED_CALL(SpriteRenderer, INTERNAL_set_color)(this, color);
}

// A static call: the ID is the first argument, with no object before it.
int32_t SortingLayer::GetLayerValueFromID(int32_t id)
{
    return NORVA_CHECKED_CALL(SortingLayer, GetLayerValueFromID)(id);
}
} // namespace NorvaEngine

namespace NorvaEngine::Sprites
{
// DataUtility's methods are static, so the sprite stands where the getters of Sprite pass this,
// and it is handed on without a null test.
Vector4 DataUtility::GetInnerUV(Sprite* sprite)
{
    Vector4 uv;
    NORVA_CHECKED_CALL(DataUtility, INTERNAL_CALL_GetInnerUV)(sprite, uv);
    return uv;
}

Vector4 DataUtility::GetOuterUV(Sprite* sprite)
{
    Vector4 uv;
    NORVA_CHECKED_CALL(DataUtility, INTERNAL_CALL_GetOuterUV)(sprite, uv);
    return uv;
}

Vector4 DataUtility::GetPadding(Sprite* sprite)
{
    Vector4 padding;
    NORVA_CHECKED_CALL(DataUtility, INTERNAL_CALL_GetPadding)(sprite, padding);
    return padding;
}

Vector2 DataUtility::GetMinSize(Sprite* sprite)
{
    Vector2 size;
    NORVA_CHECKED_CALL(DataUtility, Internal_GetMinSize)(sprite, size);
    return size;
}
} // namespace NorvaEngine::Sprites

// These stand outside the namespaces and name each class in full; each pairs with a
// TRX_DECLARE_CLASS in the header.
TRX_DEFINE_CLASS(NorvaEngine::Sprite)
TRX_DEFINE_CLASS(NorvaEngine::SpriteRenderer)
TRX_DEFINE_CLASS(NorvaEngine::SortingLayer)
TRX_DEFINE_CLASS(NorvaEngine::Sprites::DataUtility)
