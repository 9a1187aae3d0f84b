#pragma once
// The engine's immediate textured rectangle: a screen rectangle drawn with
// a texture (part of it, when a source rectangle is given), optionally as a
// nine-slice with borders in pixels. The immediate-mode GUI draws its GUI
// textures through it.
#include <cstdint>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Rect.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/math/Vector3.h"

class Material;
class Texture;

// Position (z = 0), colour and one texture coordinate: 24 bytes.
struct GUITextureVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(GUITextureVertex) == 24, "GUI quad vertices are 24 bytes");

struct GUITextureBorders
{
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    bool IsZero() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
};

enum
{
    kGUITextureMaxVertices = 16,
    kGUITextureMaxIndices = 54,
};

// One quad (4 vertices, 6 indices) without borders, a 4 x 4 grid (16, 54)
// with them. texel: the texture's texel size; imageWidth/Height: its image
// size. Answers the vertex count.
int BuildGUITextureGeometry(const Rectf& screen, const Vector2f& texel, int32_t imageWidth, int32_t imageHeight, const Rectf& source,
                            const GUITextureBorders& borders, ColorRGBA32 color, float borderScale, GUITextureVertex* vertices,
                            uint16_t* indices, int& indexCount);
// The "_MainTex" scale for the texture: (1, 1), except for a 2D image whose
// size is not a power of two, drawn padded by a device that cannot sample it
// natively: its image part of the allocated size.
Vector2f CalculateGUITextureScale(const Texture& texture);

// Draws every pass of the material (pass < 0) or one; without a material,
// the built-in GUI texture material ("Hidden/Internal-GUITexture").
void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, const GUITextureBorders& borders, const ColorRGBAf& color,
                    float borderScale, Material* material, int32_t pass);
void DrawGUITexture(const Rectf& screen, Texture* texture, const ColorRGBAf& color, Material* material, int32_t pass);
void DrawGUITexture(const Rectf& screen, Texture* texture, const GUITextureBorders& borders, const ColorRGBAf& color, Material* material,
                    int32_t pass);
