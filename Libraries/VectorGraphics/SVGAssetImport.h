#pragma once
// SVGAssetImport: makes a vector asset's stored data from SVG text with the
// asset's own import options (scale, mesh layout, depth offset and
// layering, nine-slice border, collider): the document mesh turned upright
// (the engine's y grows upwards, the document's downwards) around the
// asset's pivot, the outlines of its filled shapes as collider paths in the
// same frame, the gradients its vertices name and the shader each sub-mesh
// is drawn with. The content builder runs it for every .svg it imports.
#include <string>
#include <string_view>

#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/VectorGraphics/SVGAsset.h"

namespace VectorGraphics
{
class SVGAssetImporter
{
public:
    SVGAssetImporter() = delete;

    // The new mesh, with the asset's "colliderShape", "sharedGradients" and
    // "sharedShaders" filled (and the text kept in its document asset when
    // it has one and "keepSVGFile" is set); null with the reason in error (the asset is
    // then left as it was). One import at a time: the conversion uses
    // class-wide state.
    static NorvaEngine::Mesh* Import(std::u16string_view text, SVGAsset* asset, std::string& error);
    // Empties the gradient atlas for the next document (its gradients and
    // the fill materials made for them), or destroys at once what the
    // conversion made on the way (the atlas with its game object, pages and
    // materials) when the atlas grew: a tool that imports and exits has no
    // frame to destroy them in later. The atlas kept, and the shared
    // parameter and white textures, the same for every document, stay
    // until ReleaseSharedTextures.
    static void ReleaseConversionObjects();
    static void ReleaseSharedTextures();

private:
    static void DestroyConversionObjects();
};
} // namespace VectorGraphics
