/*
 * Lends render textures that match a requested description and takes them back for reuse.
 * GetTemporary settles formats and size first, then searches the free list, and creates a texture
 * only when no description matches. Textures are tracked by instance ID, moving between the free
 * list and the in-use map, so one destroyed elsewhere simply no longer resolves. ExpireTemporaries
 * advances the frame counter that ReleaseTemporary stamps on returned entries, and this is what
 * ages them.
 */
#include "Runtime/textures/TemporaryRenderTexturePool.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TextureKindHelpers.h"

using namespace TextureKinds;

namespace
{
TemporaryRenderTexturePool* gPool = nullptr;
constexpr uint32_t kPoolHideFlags = 61;
constexpr int kCreatedFromCode = 4;

bool CameraPixelSize(int& width, int& height)
{
    const CameraTargetHooks& hooks = GetCameraTargetHooks();
    float rect[4] = {};
    bool rendering = false;
    if (hooks.currentCameraPixelRect == nullptr || !hooks.currentCameraPixelRect(rect, &rendering))
        return false;
    width = int(rect[2]);
    height = int(rect[3]);
    return true;
}
} // namespace

RenderTexture* TemporaryRenderTexturePool::GetTemporary(int width, int height, int depthFormat, int colorFormat, uint32_t options, int readWrite,
                                                        int vrUsage, int antiAliasing)
{
    GfxDevice* device = DeviceOrNull();
    // Formats 9 and 7 ask for the device's defaults. They are resolved before the description is
    // built, so such a request also matches a texture asked for by the concrete format.
    if (colorFormat == 9)
        colorFormat = device != nullptr ? device->GetDefaultHDRRTFormat() : 2;
    else if (colorFormat == 7)
        colorFormat = device != nullptr ? device->GetDefaultRTFormat() : 0;
    const int hdrFormat = device != nullptr ? device->GetDefaultHDRRTFormat() : 2;
    const bool sRGB = readWrite != 1 && GetActiveColorSpace() == 1 && colorFormat != hdrFormat;
    const bool cube = (options & kOptionCube) != 0;

    if (width < 1 || height < 1)
    {
        int cameraWidth = 0, cameraHeight = 0;
        if (cube || !CameraPixelSize(cameraWidth, cameraHeight))
            return nullptr;
        // Zero means the camera's size and a negative value divides it: with a camera 1920 wide,
        // -2 gives 960. Cube requests cannot be sized this way.
        width = width < 0 ? cameraWidth / -width : cameraWidth;
        height = height < 0 ? cameraHeight / -height : cameraHeight;
    }
    if (antiAliasing < 1 || antiAliasing > 8 || !IsPowerOfTwo(antiAliasing) || (cube && (width != height || !IsPowerOfTwo(width))))
        return nullptr;

    RenderTextureDesc desc;
    desc.depthFormat = depthFormat;
    desc.colorFormat = colorFormat;
    desc.dimension = cube ? 4 : 2;
    desc.sRGB = sRGB ? 1 : 0;
    desc.vrUsage = vrUsage;
    desc.antiAliasing = antiAliasing;
    desc.depthSurfaceOption = (options & kOptionDepthSurface) != 0 ? 1 : 0;
    desc.width = width;
    desc.height = height;

    for (size_t i = 0; i < m_Free.size(); ++i)
    {
        if (!(m_Free[i].desc == desc))
            continue;
        RenderTexture* texture = PPtr<RenderTexture>(m_Free[i].texture);
        // The texture was destroyed elsewhere; its entry stays in the list until it expires.
        if (texture == nullptr)
            continue;
        // This reads the free entry, so it must come before the erase.
        MarkInUse(m_Free[i].texture, desc);
        m_Free.erase(m_Free.begin() + std::ptrdiff_t(i));
        GLTextureSettings& settings = texture->GetSettingsForWrite();
        // The last borrower may have changed the sampling, so a reused texture starts again from
        // fixed values.
        settings.m_FilterMode = 1;
        settings.m_Aniso = 0;
        settings.m_MipBias = 0.0f;
        settings.m_WrapMode = 1;
        texture->ApplySettings();
        texture->SetScriptCreated((options & kOptionDeferSurfaces) != 0);
        if ((options & kOptionDeferSurfaces) != 0 && texture->IsCreated())
            texture->DiscardContents(true, true);
        RenderTexture::FixTexelSizeYSign(*texture, false);
        return texture;
    }

    ++m_CreatedCount;
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetHideFlags(kPoolHideFlags);
    texture->SetName(Format("TempBuffer %d %ix%i", m_CreatedCount, width, height).c_str());
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetDimension(desc.dimension);
    texture->SetSRGBReadWrite(sRGB);
    texture->SetVRUsage(vrUsage);
    texture->SetAntiAliasing(antiAliasing);
    texture->SetDepthSurfaceOption(desc.depthSurfaceOption != 0);
    texture->AwakeAfterLoad(kCreatedFromCode);
    if ((options & kOptionDeferSurfaces) == 0)
        texture->CreateSurfaces(nullptr, nullptr);
    MarkInUse(texture->GetInstanceID(), desc);
    return texture;
}

void TemporaryRenderTexturePool::MarkInUse(InstanceID texture, const RenderTextureDesc& desc)
{
    // A spare node saves an allocation. An ID already in the map is overwritten in place, because
    // inserting a node with an existing key would leave the old description.
    if (m_SpareNodes.empty() || m_InUse.count(texture) != 0)
    {
        m_InUse[texture] = desc;
        return;
    }
    InUseMap::node_type node = std::move(m_SpareNodes.back());
    m_SpareNodes.pop_back();
    node.key() = texture;
    node.mapped() = desc;
    m_InUse.insert(std::move(node));
}

void TemporaryRenderTexturePool::ReleaseTemporary(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // The lookup also catches a second release of one texture, which would otherwise lend it to
    // two borrowers.
    auto found = m_InUse.find(texture->GetInstanceID());
    if (found == m_InUse.end())
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer", texture->GetInstanceID());
        return;
    }
    // The entry is copied before extract takes its node out of the map.
    m_Free.push_back(FreeEntry{m_FrameCounter, found->first, found->second});
    m_SpareNodes.push_back(m_InUse.extract(found));
}

void TemporaryRenderTexturePool::ExpireTemporaries(int maxAge)
{
    ++m_FrameCounter;
    // The list is taken while the textures are destroyed, in case that
    // reaches the pool again.
    std::vector<InstanceID> expired;
    expired.swap(m_Expired);
    expired.clear();
    size_t kept = 0;
    for (size_t i = 0; i < m_Free.size(); ++i)
    {
        // With maxAge 15, a texture released at counter 10 is kept at 25 (age 15) and expires at
        // 26.
        const int age = m_FrameCounter - m_Free[i].releaseFrame;
        if (age > maxAge || age < 0)
            expired.push_back(m_Free[i].texture);
        else
            m_Free[kept++] = m_Free[i];
    }
    // Survivors were moved forward in their old order, which keeps the search oldest first.
    m_Free.erase(m_Free.begin() + std::ptrdiff_t(kept), m_Free.end());
    for (InstanceID id : expired)
        if (Object* object = FindObjectByInstanceID(id, true))
            DestroyObject(object);
    expired.clear();
    m_Expired.swap(expired);
}

// Textures still on loan are destroyed too. Both containers are emptied beforehand, so a call that
// reaches the pool during destruction finds no stale entry.
void TemporaryRenderTexturePool::DestroyAllTemporaries()
{
    std::vector<InstanceID> all;
    for (const auto& entry : m_InUse)
        all.push_back(entry.first);
    for (const FreeEntry& entry : m_Free)
        all.push_back(entry.texture);
    m_InUse.clear();
    m_Free.clear();
    for (InstanceID id : all)
        if (Object* object = FindObjectByInstanceID(id, true))
            DestroyObject(object);
}

TemporaryRenderTexturePool* GetTemporaryRenderTexturePool()
{
    return gPool;
}

void CreateTemporaryRenderTexturePool()
{
    if (gPool == nullptr)
        gPool = new TemporaryRenderTexturePool();
}

void DestroyTemporaryRenderTexturePool()
{
    if (gPool == nullptr)
        return;
    // Deleting the pool frees only its lists, so the textures have to go first.
    gPool->DestroyAllTemporaries();
    delete gPool;
    gPool = nullptr;
}
