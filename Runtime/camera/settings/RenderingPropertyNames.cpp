/*
 * Defines the shader property identifiers shared by the camera, lighting and deferred code and
 * fills them in from three constant tables. Each table row pairs the address of an identifier with
 * its shader name, and one template helper walks a table, makes the identifier and stores it
 * through the address. The entry function runs the camera, lighting and deferred tables in that
 * order, and uses the first camera identifier as its mark that the work is done. Until that has
 * run, the variables hold only their default value, so code that reads them has to come later.
 */
#include "Runtime/camera/settings/RenderingPropertyNames.h"

#include <cstddef>

namespace CameraPropertyNames
{
FastPropertyName kCameraDepthTexture, kCameraDepthNormalsTexture, kLastCameraDepthTexture, kLastCameraDepthNormalsTexture, kReflection,
    kCubemapMainTex, kTexel, kLevel, kScale, kRadius, kTexA, kTexB, kValue, kFlareTexture, kBlitMainTex;
} // namespace CameraPropertyNames

namespace LightingPropertyNames
{
FastPropertyName kLightTextureB0, kLightTexture0, kShadowMapTexture, kHaloFalloff, kLightPos, kLightDir, kLightColor, kLightAsQuad, kLightmapHDR,
    kDynamicLightmapHDR, kLoopLightmapHDR, kLoopDynamicLightmapHDR, kScreenSpaceShadowMapTexture;
} // namespace LightingPropertyNames

namespace DeferredPropertyNames
{
// The array takes one table row per element, with the index matching the digit that ends the name:
// element 2 gets "_CameraGBufferTexture2". Enlarging it without adding rows would leave the new
// elements at their default value.
FastPropertyName kLightBuffer, kStencilNonBackground, kCameraNormalsTexture, kLastCameraNormalsTexture, kCameraReflectionsTexture,
    kCameraGBufferTexture[4], kSrcBlend, kDstBlend, kHasLastPositionData, kForceNoMotion, kPreviousM, kPreviousVP, kNonJitteredVP,
    kMotionVectorDepthBias, kCameraMotionVectorsTexture;
} // namespace DeferredPropertyNames

namespace
{
// One row of a table. A null variable means the name is still registered but its identifier is not
// kept.
struct NameEntry
{
    FastPropertyName* variable;
    const char* name;
};

namespace C = CameraPropertyNames;
namespace L = LightingPropertyNames;

const NameEntry kCameraUnit[] = {
    {&C::kCameraDepthTexture, "_CameraDepthTexture"},
    {&C::kCameraDepthNormalsTexture, "_CameraDepthNormalsTexture"},
    {&C::kLastCameraDepthTexture, "_LastCameraDepthTexture"},
    {&C::kLastCameraDepthNormalsTexture, "_LastCameraDepthNormalsTexture"},
    {&C::kReflection, "_Reflection"},
    {&C::kCubemapMainTex, "_MainTex"},
    {&C::kTexel, "_Texel"},
    {&C::kLevel, "_Level"},
    {&C::kScale, "_Scale"},
    {&C::kRadius, "_Radius"},
    {&C::kTexA, "_TexA"},
    {&C::kTexB, "_TexB"},
    {&C::kValue, "_value"},
    {&C::kFlareTexture, "_FlareTexture"},
    {&C::kBlitMainTex, "_MainTex"},
    {nullptr, "_CameraDepthTexture_ST"},
    {nullptr, "_CameraDepthNormalsTexture_ST"},
    {nullptr, "_LastCameraDepthTexture_ST"},
    {nullptr, "_LastCameraDepthNormalsTexture_ST"},
    // The companions a property sheet adds when the depth textures are set,
    // so the render that sets them registers nothing.
    {nullptr, "_CameraDepthTexture_TexelSize"},
    {nullptr, "_CameraDepthTexture_HDR"},
    {nullptr, "_CameraDepthNormalsTexture_TexelSize"},
    {nullptr, "_CameraDepthNormalsTexture_HDR"},
    {nullptr, "_LastCameraDepthTexture_TexelSize"},
    {nullptr, "_LastCameraDepthTexture_HDR"},
    {nullptr, "_LastCameraDepthNormalsTexture_TexelSize"},
    {nullptr, "_LastCameraDepthNormalsTexture_HDR"},
};

// Two variables may share a name so that separate users each have their own: kShadowMapTexture and
// kScreenSpaceShadowMapTexture both come from "_ShadowMapTexture". Renaming a shader property
// therefore means changing each row that lists it.
const NameEntry kLightingUnit[] = {
    {&L::kLightTextureB0, "_LightTextureB0"},
    {&L::kLightTexture0, "_LightTexture0"},
    {&L::kShadowMapTexture, "_ShadowMapTexture"},
    {&L::kHaloFalloff, "_HaloFalloff"},
    {&L::kLightPos, "_LightPos"},
    {&L::kLightDir, "_LightDir"},
    {&L::kLightColor, "_LightColor"},
    {&L::kLightAsQuad, "_LightAsQuad"},
    {&L::kLightmapHDR, "norva_Lightmap_HDR"},
    {&L::kDynamicLightmapHDR, "norva_DynamicLightmap_HDR"},
    {&L::kLoopLightmapHDR, "norva_Lightmap_HDR"},
    {&L::kLoopDynamicLightmapHDR, "norva_DynamicLightmap_HDR"},
    {&L::kScreenSpaceShadowMapTexture, "_ShadowMapTexture"},
};

namespace D = DeferredPropertyNames;
// The last three rows have no variable; they register the light buffer's companion names ahead of
// use.
const NameEntry kDeferredUnit[] = {
    {&D::kLightBuffer, "_LightBuffer"},
    {&D::kStencilNonBackground, "_StencilNonBackground"},
    {&D::kCameraNormalsTexture, "_CameraNormalsTexture"},
    {&D::kLastCameraNormalsTexture, "_LastCameraNormalsTexture"},
    {&D::kCameraReflectionsTexture, "_CameraReflectionsTexture"},
    {&D::kCameraGBufferTexture[0], "_CameraGBufferTexture0"},
    {&D::kCameraGBufferTexture[1], "_CameraGBufferTexture1"},
    {&D::kCameraGBufferTexture[2], "_CameraGBufferTexture2"},
    {&D::kCameraGBufferTexture[3], "_CameraGBufferTexture3"},
    {&D::kSrcBlend, "_SrcBlend"},
    {&D::kDstBlend, "_DstBlend"},
    {&D::kHasLastPositionData, "_HasLastPositionData"},
    {&D::kForceNoMotion, "_ForceNoMotion"},
    {&D::kPreviousM, "_PreviousM"},
    {&D::kPreviousVP, "_PreviousVP"},
    {&D::kNonJitteredVP, "_NonJitteredVP"},
    {&D::kMotionVectorDepthBias, "_MotionVectorDepthBias"},
    {&D::kCameraMotionVectorsTexture, "_CameraMotionVectorsTexture"},
    {nullptr, "_LightBuffer_ST"},
    {nullptr, "_LightBuffer_TexelSize"},
    {nullptr, "_LightBuffer_HDR"},
};

// Taking the array by reference lets N be deduced, so rows can be added to a table without a count
// to update.
template<size_t N>
void Register(const NameEntry (&entries)[N])
{
    for (const NameEntry& entry : entries)
    {
        // Made before the null check, because rows without a variable exist only for this call.
        const FastPropertyName id = MakeFastPropertyName(entry.name);
        if (entry.variable != nullptr)
            *entry.variable = id;
    }
}
} // namespace

void RegisterRenderingPropertyNames()
{
    // This variable is the first row of the first table, so it becomes valid as soon as a first
    // run starts. That row must keep its variable, or repeated calls would walk the tables again.
    if (C::kCameraDepthTexture.IsValid())
        return;
    Register(kCameraUnit);
    Register(kLightingUnit);
    Register(kDeferredUnit);
}
