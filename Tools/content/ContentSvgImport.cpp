#include "Tools/content/ContentSvgImport.h"

#include "Libraries/VectorGraphics/SVGAssetImport.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/String.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/meshes/Mesh.h"

bool ImportVectorArt(const std::string& documentBytes, ManagedBehaviour& behaviour, std::string& error)
{
    auto* asset = trx::As<VectorGraphics::SVGAsset>(static_cast<trx::Object*>(behaviour.GetInstance()));
    if (asset == nullptr)
    {
        error = "only a script object of class VectorGraphics.SVGAsset is imported from an SVG document";
        return false;
    }
    Object* target = GetNativeObject(asset->sharedMesh);
    if (target == nullptr || !target->Is<Mesh>())
    {
        error = "the asset's \"sharedMesh\" must name a described Mesh, which the import fills";
        return false;
    }
    const std::u16string text = trx::Utf8ToUtf16(documentBytes);
    // Only the conversion's own errors fail the import: its warnings do
    // not, nor does an engine error that happens to be logged meanwhile.
    VectorGraphics::SVGConversionLog::Begin();
    NorvaEngine::Mesh* converted = VectorGraphics::SVGAssetImporter::Import(text, asset, error);
    const std::string conversionError = VectorGraphics::SVGConversionLog::HasError() ? VectorGraphics::SVGConversionLog::FirstError() : std::string();
    // Each document starts from an empty atlas: an asset's gradient ids are
    // its own, and nothing the conversion made for it outlives its import
    // (the shared textures go with the session, in ReleaseVectorArtTextures).
    struct Release
    {
        ~Release() { VectorGraphics::SVGAssetImporter::ReleaseConversionObjects(); }
    } release;
    if (converted != nullptr && !conversionError.empty())
    {
        error = conversionError;
        NorvaEngine::Object::DestroyImmediate(converted);
        return false;
    }
    if (converted == nullptr)
    {
        if (!conversionError.empty())
            error += " (" + conversionError + ")";
        return false;
    }
    Object* source = GetNativeObject(converted);
    if (source == nullptr || !source->Is<Mesh>())
    {
        error = "the conversion gave no engine mesh";
        return false;
    }
    Mesh& mesh = *static_cast<Mesh*>(target);
    mesh.CopyTransformedFrom(*static_cast<Mesh*>(source), Matrix4x4f::identity);
    mesh.SetIsReadable(true);
    NorvaEngine::Object::DestroyImmediate(converted);
    return true;
}

void ReleaseVectorArtTextures()
{
    VectorGraphics::SVGAssetImporter::ReleaseSharedTextures();
}
