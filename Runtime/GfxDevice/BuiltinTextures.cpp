/*
 * Holds one shared set of built-in textures that SetBuiltinTextures replaces as a whole, so a
 * field left at its default in the new set clears the earlier value.
 */
#include "Runtime/GfxDevice/BuiltinTextures.h"

namespace
{
BuiltinTextures gBuiltins;

bool ValidDimension(int dimension) { return dimension >= 0 && dimension < kBuiltinTextureDimensionCount; }
} // namespace

void SetBuiltinTextures(const BuiltinTextures& textures) { gBuiltins = textures; }

Texture* GetBuiltinWhiteTexture() { return gBuiltins.white; }
Texture* GetBuiltinBlackTexture() { return gBuiltins.black; }
Texture* GetBuiltinAttenuationTexture() { return gBuiltins.attenuation; }
Texture* GetBuiltinHaloTexture() { return gBuiltins.halo; }
Texture* GetBuiltinBlackCubeTexture() { return gBuiltins.blackCube; }
TextureID GetBuiltinBlackTextureID() { return gBuiltins.blackID; }
TextureID GetBuiltinBlackCubeTextureID() { return gBuiltins.blackCubeID; }

TextureID GetDefaultTextureID(int dimension)
{
    return ValidDimension(dimension) ? gBuiltins.defaultIDs[dimension] : TextureID();
}

const ShaderTextureValue* GetDefaultTexEnv(int dimension)
{
    // Points into the shared set, so a later SetBuiltinTextures changes what the caller sees
    // through it.
    return ValidDimension(dimension) ? &gBuiltins.defaultTexEnvs[dimension] : nullptr;
}
