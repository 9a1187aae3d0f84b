#pragma once
// The engine's built-in textures as render code reads them. The texture
// system creates them at start-up and stores them here; until it has, every
// accessor answers null or 0.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"

class Texture;

enum { kBuiltinTextureDimensionCount = 7 }; // indexed by TextureDimension

struct BuiltinTextures
{
    Texture* white = nullptr;       // "NorvaWhite"
    Texture* black = nullptr;       // "NorvaBlack"
    Texture* attenuation = nullptr; // "NorvaAttenuation"
    Texture* halo = nullptr;        // "NorvaHalo"
    Texture* blackCube = nullptr;   // "NorvaBlackCube"
    TextureID blackID;
    TextureID blackCubeID;
    // Default texture per dimension (0 where none was made), and the ready
    // property entry ("default TexEnvs") holding it.
    TextureID defaultIDs[kBuiltinTextureDimensionCount];
    ShaderTextureValue defaultTexEnvs[kBuiltinTextureDimensionCount] = {};
};

void SetBuiltinTextures(const BuiltinTextures& textures);

Texture* GetBuiltinWhiteTexture();
Texture* GetBuiltinBlackTexture();
Texture* GetBuiltinAttenuationTexture();
Texture* GetBuiltinHaloTexture();
Texture* GetBuiltinBlackCubeTexture();
TextureID GetBuiltinBlackTextureID();
TextureID GetBuiltinBlackCubeTextureID();
TextureID GetDefaultTextureID(int dimension);
// Null for a dimension outside the TextureDimension range.
const ShaderTextureValue* GetDefaultTexEnv(int dimension);
