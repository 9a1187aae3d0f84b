// Native bodies of NorvaEngine.Sprite, SpriteRenderer, SortingLayer and
// Sprites.DataUtility over the engine's sprites and tag manager.
#include "Libraries/NorvaEngine/SpriteCalls.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedValueTypes.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/core/tags/TagManager.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/sprites/SpriteRenderer.h"
#include "Runtime/textures/Texture2D.h"

namespace
{
// Copies by position, so the order x, y, width, height here has to match the field order of the
// script's Rect.
NorvaEngine::Rect ScriptRect(const Rectf& rect)
{
    return {rect.x, rect.y, rect.width, rect.height};
}

NorvaEngine::Vector4 ScriptVector(const Vector4f& v)
{
    return {v.x, v.y, v.z, v.w};
}
} // namespace

void Sprite_CUSTOM_INTERNAL_get_rect(ScriptingObjectPtr self, NorvaEngine::Rect& rect)
{
    rect = ScriptRect(NativeObjectOrThrow<Sprite>(self).GetRect());
}

float Sprite_CUSTOM_get_pixelsPerUnit(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Sprite>(self).GetPixelsToUnits();
}

ScriptingObjectPtr Sprite_CUSTOM_get_texture(ScriptingObjectPtr self)
{
    Texture2D* texture = NativeObjectOrThrow<Sprite>(self).GetRenderData().texture;
    // A sprite without a texture answers null to the script; a wrapper is asked for only when
    // there is a texture to wrap.
    return texture != nullptr ? GetManagedWrapper(texture) : nullptr;
}

ScriptingObjectPtr Sprite_CUSTOM_get_associatedAlphaSplitTexture(ScriptingObjectPtr self)
{
    Texture2D* texture = NativeObjectOrThrow<Sprite>(self).GetRenderData().alphaTexture;
    return texture != nullptr ? GetManagedWrapper(texture) : nullptr;
}

void Sprite_CUSTOM_INTERNAL_get_textureRect(ScriptingObjectPtr self, NorvaEngine::Rect& rect)
{
    const SpriteRenderData& data = NativeObjectOrThrow<Sprite>(self).GetRenderData();
    // The low two bits are compared together, so the raise happens only when kSpritePackedBit is
    // the one set. If the other of the two is set as well, the rectangle is still answered, even
    // though get_packed, which tests the single bit, answers true.
    if ((data.settingsRaw & 3u) == kSpritePackedBit)
        RaiseNorvaException("Sprite is not rectangle-packed. TextureRect is invalid.");
    rect = ScriptRect(data.textureRect);
}

bool Sprite_CUSTOM_get_packed(ScriptingObjectPtr self)
{
    return (NativeObjectOrThrow<Sprite>(self).GetRenderData().settingsRaw & kSpritePackedBit) != 0;
}

void Sprite_CUSTOM_INTERNAL_get_border(ScriptingObjectPtr self, NorvaEngine::Vector4& border)
{
    border = ScriptVector(NativeObjectOrThrow<Sprite>(self).GetBorder());
}

void SpriteRenderer_CUSTOM_SetSprite_INTERNAL(ScriptingObjectPtr self, ScriptingObjectPtr sprite)
{
    // The renderer is resolved before the sprite is looked at, so a missing renderer raises and
    // nothing is assigned.
    SpriteRenderer& renderer = NativeObjectOrThrow<SpriteRenderer>(self);
    Object* object = GetNativeObject(sprite);
    // The renderer is given an instance ID, not a pointer. A wrapper with no native object behind
    // it, or with an object that is not a Sprite, becomes kInstanceIDNone instead of raising.
    renderer.SetSprite(PPtr<Sprite>(object != nullptr && object->Is<Sprite>() ? object->GetInstanceID() : kInstanceIDNone));
}

void SpriteRenderer_CUSTOM_INTERNAL_set_color(ScriptingObjectPtr self, const NorvaEngine::Color& color)
{
    NativeObjectOrThrow<SpriteRenderer>(self).SetColor(ColorRGBAf(color.r, color.g, color.b, color.a));
}

int32_t SortingLayer_CUSTOM_GetLayerValueFromID(int32_t id)
{
    const TagManager* tags = GetTagManager();
    // Without a tag manager each ID answers 0. The cast keeps the bit pattern, so a script's -1 is
    // looked up as 4294967295.
    return tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(uint32_t(id)) : 0;
}

void DataUtility_CUSTOM_INTERNAL_CALL_GetInnerUV(ScriptingObjectPtr sprite, NorvaEngine::Vector4& uv)
{
    uv = ScriptVector(NativeObjectOrThrow<Sprite>(sprite).GetInnerUV());
}

void DataUtility_CUSTOM_INTERNAL_CALL_GetOuterUV(ScriptingObjectPtr sprite, NorvaEngine::Vector4& uv)
{
    uv = ScriptVector(NativeObjectOrThrow<Sprite>(sprite).GetOuterUV());
}

void DataUtility_CUSTOM_INTERNAL_CALL_GetPadding(ScriptingObjectPtr sprite, NorvaEngine::Vector4& padding)
{
    padding = ScriptVector(NativeObjectOrThrow<Sprite>(sprite).GetPadding());
}

void DataUtility_CUSTOM_Internal_GetMinSize(ScriptingObjectPtr sprite, Vector2f& size)
{
    // The smallest size leaves room for the two opposite borders on each axis and nothing between
    // them: a border of (4, 6, 8, 10) gives 4 + 8 = 12 across and 6 + 10 = 16 up.
    const Vector4f& border = NativeObjectOrThrow<Sprite>(sprite).GetBorder();
    size = Vector2f(border.x + border.z, border.y + border.w);
}

InternalCallBindingTable GetSpriteBindings()
{
    // Two call lists are joined into one array with no comma between the macros, so the first
    // expansion has to end with its own. The array is static because the returned table points
    // into it.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_SPRITE_CALLS) NORVA_BIND_INTERNAL_CALLS(NORVA_SPRITE_DATA_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
