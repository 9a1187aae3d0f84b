#pragma once
// The device layer's view of shader property sheets. Sheets, property names
// and built-in textures belong to the shader and texture systems; the device
// layer reads them only through these hooks, which those systems install at
// start-up (tests install small fakes). Without a find hook lookups read
// ShaderPropertySheet itself; without the others every lookup misses.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ShaderPropertySheet;

enum ShaderPropertyKind : int32_t
{
    kShaderPropFloat = 0,
    kShaderPropVector = 1,
    kShaderPropMatrix = 2,
    kShaderPropTexture = 3,
    kShaderPropBuffer = 4
};

// A texture value as the device's built-in values hold it; a sheet's texture
// value starts with the same five words.
struct ShaderTextureValue
{
    TextureID textureID;
    int32_t dimension = kTexDimNone;        // of the texture assigned
    int32_t declaredDimension = kTexDimAny; // of the property
    int32_t auxiliary = 0;
    int32_t defaultName = -1;               // default texture's property name
};
static_assert(sizeof(ShaderTextureValue) == 20, "texture values are five words");

struct ShaderPropertyHit
{
    const void* value = nullptr; // float, Vector4f, Matrix4x4f, ShaderTextureValue or uint32_t buffer
    int32_t count = 0;           // elements available there
    int32_t index = -1;          // entry position inside the sheet
};

struct ShaderPropertyHooks
{
    // Finds a property of the given kind in a sheet. Texture lookups accept a
    // value whose dimension matches, or any value when textureDim is kTexDimAny.
    bool (*find)(const ShaderPropertySheet* sheet, ShaderPropertyKind kind, int32_t nameID, int32_t textureDim, ShaderPropertyHit& hit);
    // The process-wide sheet of global shader properties, or null.
    const ShaderPropertySheet* (*globalSheet)();
    // Built-in default texture of a dimension.
    TextureID (*defaultTexture)(int32_t dimension);
};

void SetShaderPropertyHooks(const ShaderPropertyHooks& hooks);
const ShaderPropertyHooks& GetShaderPropertyHooks();

// Property id of a name through the shader property-name registry: built-in
// names carry their kind bits, "<noninit>" and null are -1, other names get a
// registry index below 0x40000000.
int32_t GetShaderPropertyID(const char* name);
const char* GetShaderPropertyName(int32_t nameID);
