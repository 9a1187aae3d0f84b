#pragma once
// NorvaEngine.Texture, RenderTexture and Graphics: the textures a camera's
// image filters receive, and the full-screen copy between them.
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace NorvaEngine
{
class Texture : public Object
{
public:
    // Sampling settings and size (members in Rendering.cpp).
    void set_filterMode(int32_t mode);
    void set_wrapMode(int32_t mode);
    void set_anisoLevel(int32_t level);
    int32_t get_width();
    int32_t get_height();
};

class RenderTexture : public Texture
{
};

class Graphics : public trx::Object
{
public:
    // Copies source into dest (null: the screen) through the built-in copy
    // shader.
    static void Blit(Texture* source, RenderTexture* dest);
};

// Marks an OnRenderImage method: the filter runs after the opaque objects.
class ImageEffectOpaque : public trx::Attribute
{
};
// Marks an OnRenderImage method: the filter turns a high-dynamic-range
// picture into a low-range one.
class ImageEffectTransformsToLDR : public trx::Attribute
{
};
} // namespace NorvaEngine
