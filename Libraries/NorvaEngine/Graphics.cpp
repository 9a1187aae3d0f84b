/*
 * Registers the texture, render texture, graphics, GL and image-effect classes with the Trevix
 * runtime under the engine's image name, and forwards the plain two-argument Blit to the engine.
 * RegisterGraphicsApi supplies the parents, flags, constructors and methods by hand through
 * chained builder calls.
 */
#include "Libraries/NorvaEngine/Graphics.h"

#include "Libraries/NorvaEngine/CameraCalls.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"

namespace NorvaEngine
{
void Graphics::Blit(Texture* source, RenderTexture* dest)
{
    NORVA_CHECKED_CALL(Graphics, Blit)(source, dest);
}

void RegisterGraphicsApi()
{
    trx::RegisterClass<Texture>(kNorvaEngineImageName, "NorvaEngine", "Texture").Parent<Object>();
    // Construct is overloaded, so each cast picks the signature to register. The three-argument
    // form ends up in the four-argument one with format 7, kFormatDefault.
    trx::RegisterClass<RenderTexture>(kNorvaEngineImageName, "NorvaEngine", "RenderTexture")
        .Parent<Texture>()
        .Constructor(static_cast<void (RenderTexture::*)(int32_t, int32_t, int32_t, int32_t)>(&RenderTexture::Construct))
        .Constructor(static_cast<void (RenderTexture::*)(int32_t, int32_t, int32_t)>(&RenderTexture::Construct));
    trx::RegisterClass<Graphics>(kNorvaEngineImageName, "NorvaEngine", "Graphics")
        .Flags(trx::kTypeSealed)
        .Method("Blit", static_cast<void (*)(Texture*, RenderTexture*)>(&Graphics::Blit));
    trx::RegisterClass<GL>(kNorvaEngineImageName, "NorvaEngine", "GL").Flags(trx::kTypeSealed);
    trx::RegisterClass<ImageEffectOpaque>(kNorvaEngineImageName, "NorvaEngine", "ImageEffectOpaque").Parent<trx::Attribute>();
    trx::RegisterClass<ImageEffectTransformsToLDR>(kNorvaEngineImageName, "NorvaEngine", "ImageEffectTransformsToLDR").Parent<trx::Attribute>();
}
} // namespace NorvaEngine
