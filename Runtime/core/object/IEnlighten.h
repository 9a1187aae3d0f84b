#pragma once
// Interface of the realtime GI module, reached through GetIEnlighten() (null when the
// module is absent). The module declares its operations here.
struct ColorRGBAf;
class Renderer;

class IEnlighten
{
public:
    virtual ~IEnlighten() = default;
    // A renderer's new emissive colour for its GI system's material; false
    // when the renderer has no GI system.
    virtual bool UpdateRendererEmission(Renderer& renderer, const ColorRGBAf& color) = 0;
};
