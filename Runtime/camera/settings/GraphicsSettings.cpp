/*
 * Keeps the project-wide choice of shaders for the built-in passes and the settings of each
 * graphics tier, and turns a chosen shader into a material on request. Transfer fills the fields,
 * the two getters map an index to a member by reference, so callers can edit in place, and
 * SetupCustomRenderPathMaterial works on a slot the caller owns. Shaders and materials are reached
 * only through the table of services, whose entries may be null, so each entry is checked before
 * it is called.
 */
#include "Runtime/camera/settings/GraphicsSettings.h"

#include "Runtime/camera/effects/HaloManager.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/settings/ShaderMaterialSeam.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(GraphicsSettings)
NORVA_IMPLEMENT_OBJECT_FACTORY(GraphicsSettings)

namespace
{
// Hidden, not saved, not editable: the materials belong to the render loops.
const uint32_t kCustomRenderPathMaterialHideFlags = 61;
}

GraphicsSettings::GraphicsSettings(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_AlwaysIncludedShaders(kMemRenderer)
    , m_PreloadedShaders(kMemRenderer)
{
}

GraphicsSettings::~GraphicsSettings() = default;

void GraphicsSettings::InitializeClass()
{
    CreateHaloManager();
}

void GraphicsSettings::CleanupClass()
{
    // Every camera has left the registry with its object; its lists go with
    // the class, before the memory manager checks for leaks.
    GetCameraRegistry().Clear();
    DestroyHaloManager();
}

void GraphicsSettings::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
}

void GraphicsSettings::ResetForNewObject()
{
    Super::ResetForNewObject();
    // Any mode but 0 means that the entry's own shader is used. The shader references are not
    // touched here.
    for (int kind = 0; kind < kBuiltinShaderKindCount; ++kind)
        GetBuiltinShaderSettings(kind).m_Mode = 1;
    m_TierSettings_Tier1 = TierGraphicsSettings();
    m_TierSettings_Tier2 = TierGraphicsSettings();
    m_TierSettings_Tier3 = TierGraphicsSettings();
}

BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int kind)
{
    switch (kind)
    {
        case kBuiltinShaderDeferredReflections: return m_DeferredReflections;
        case kBuiltinShaderLegacyDeferred: return m_LegacyDeferred;
        case kBuiltinShaderScreenSpaceShadows: return m_ScreenSpaceShadows;
        case kBuiltinShaderDepthNormals: return m_DepthNormals;
        case kBuiltinShaderMotionVectors: return m_MotionVectors;
        case kBuiltinShaderLightHalo: return m_LightHalo;
        case kBuiltinShaderLensFlare: return m_LensFlare;
        default: return m_Deferred;
    }
}

TierGraphicsSettings& GraphicsSettings::GetTierSettings(int tier)
{
    // The index counts from 0 while the member names count from 1, so tier 1 answers
    // m_TierSettings_Tier2.
    switch (tier)
    {
        case 1: return m_TierSettings_Tier2;
        case 2: return m_TierSettings_Tier3;
        default: return m_TierSettings_Tier1;
    }
}

void GraphicsSettings::WarmupPreloadedShaders()
{
    const ShaderMaterialServices& services = GetShaderMaterialServices();
    for (const ShaderVariantCollectionReference& reference : m_PreloadedShaders)
    {
        // A reference that does not resolve is passed over and the loop carries on, so one missing
        // collection does not stop the others.
        Object* collection = ResolvePPtrInstanceID(reference.instanceID);
        if (collection != nullptr && services.warmupVariantCollection != nullptr)
            services.warmupVariantCollection(collection);
    }
}

template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(9);
    // Stored order, which is neither the member order nor the kind order.
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
    transfer.Transfer(m_ScreenSpaceShadows, "m_ScreenSpaceShadows");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    // Depth normals are stored before motion vectors although the members are declared the other
    // way round. Moving a line here changes the layout of the stored data.
    transfer.Transfer(m_DepthNormals, "m_DepthNormals");
    transfer.Transfer(m_MotionVectors, "m_MotionVectors");
    transfer.Transfer(m_LightHalo, "m_LightHalo");
    transfer.Transfer(m_LensFlare, "m_LensFlare");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
    transfer.Transfer(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    transfer.Transfer(m_TierSettings_Tier1, "m_TierSettings_Tier1");
    transfer.Transfer(m_TierSettings_Tier2, "m_TierSettings_Tier2");
    transfer.Transfer(m_TierSettings_Tier3, "m_TierSettings_Tier3");
}

NORVA_IMPLEMENT_TRANSFER(GraphicsSettings)

GraphicsSettings& GetGraphicsSettings()
{
    return *static_cast<GraphicsSettings*>(GetGameManager(kGraphicsSettingsIndex));
}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    return static_cast<GraphicsSettings*>(GetGameManagerPtr(kGraphicsSettingsIndex));
}

void SetupCustomRenderPathMaterial(const BuiltinShaderSettings& settings, Material*& slot, int32_t minimumPasses)
{
    // m_Mode is not looked at, so a caller that honours a disabled kind has to test it first. Each
    // early return leaves the slot as it was, and an earlier material therefore stays in use.
    Object* shader = ResolvePPtrInstanceID(settings.m_Shader.instanceID);
    if (shader == nullptr)
        return;
    // Without the shader subsystem nothing counts as a shader.
    const ShaderMaterialServices& services = GetShaderMaterialServices();
    if (services.getActivePassCount == nullptr)
        return;
    // The count is checked before anything is created or switched, so a shader with too few passes
    // never reaches the slot through here. With a minimum of 3, a shader of 2 passes logs the
    // error against the shader object.
    const int32_t passes = services.getActivePassCount(shader);
    if (passes < minimumPasses)
    {
        ErrorStringObject(Format("This custom render path shader needs to have at least %i passes.", int(minimumPasses)), shader->GetInstanceID());
        return;
    }
    // Creation happens only while the slot is empty. If the service is absent or answers null, the
    // slot stays null and the next call tries again.
    if (slot == nullptr)
    {
        if (services.createMaterial != nullptr)
            slot = services.createMaterial(shader, kCustomRenderPathMaterialHideFlags);
        return;
    }
    // The shader is replaced inside the existing material, so pointers to it held elsewhere stay
    // valid. Comparing first avoids setting the same shader again on every call.
    if (services.getMaterialShader != nullptr && services.setMaterialShader != nullptr && services.getMaterialShader(slot) != shader)
        services.setMaterialShader(slot, shader);
}

void WarmupPreloadedShaders()
{
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        settings->WarmupPreloadedShaders();
}
