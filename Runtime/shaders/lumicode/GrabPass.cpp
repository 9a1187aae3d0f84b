/*
 * Takes a render texture from the installed service table, copies the current render target into
 * it and hands it to later passes as a shader property. ApplyGrabPass does this in one call. The
 * prepared path splits it: PrepareGrabPass gets and publishes the texture ahead of time, and
 * ApplyPreparedGrabPass makes the copy once the pass is reached. Both get their textures from
 * GetGrabTexture, which records them in file-level state until ReleaseGrabTextures or
 * ResetGrabTextures empties it.
 */
#include "Runtime/shaders/lumicode/GrabPass.h"

#include <algorithm>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/textures/Texture.h"

namespace Lumicode
{
namespace
{
FastPropertyName gGrabTextureName;
// Objects in one source file are constructed in the order they are defined, so this one has to
// stay below gGrabTextureName, whose index it fills in.
struct StartupNames
{
    StartupNames() { gGrabTextureName.Init("_GrabTexture"); }
} s_StartupNames;

struct NamedGrab
{
    int32_t name;
    Texture* texture;
};

GrabPassServices gServices;
bool gServicesInstalled = false;
// The frame's grab textures, used only by the thread recording a camera.
Texture* gUnnamedGrab = nullptr;
dynamic_array<NamedGrab> gNamedGrabs(kMemDynamicArray);

constexpr uint32_t kGrabUnnamed = 1u << 0;
constexpr uint32_t kGrabCopied = 1u << 1;

const int32_t kDefaultFormat = 7;
const int32_t kDefaultHDRFormat = 9;

bool ServicesReady()
{
    if (gServicesInstalled)
        return true;
    LogMessageOnce("Grab pass skipped: no camera and render-texture services are installed", kLogModeError, 0);
    return false;
}

// An index of -1 stands for an unnamed grab. Callers test for -1 themselves, because after this
// mapping an unnamed grab and one named _GrabTexture look the same.
FastPropertyName NameOrDefault(FastPropertyName name)
{
    return name.index == -1 ? gGrabTextureName : name;
}

// A negative origin shrinks the size; the size stays within the texture.
RectInt ClipToTexture(RectInt rect, const Texture& texture)
{
    if (rect.x < 0)
    {
        // With x = -10 and width = 100 the result is x = 0 and width = 90; an origin that is not
        // negative passes through unchanged.
        rect.width += rect.x;
        rect.x = 0;
    }
    if (rect.y < 0)
    {
        rect.height += rect.y;
        rect.y = 0;
    }
    // The inner max keeps the upper bound from going below 0, as std::clamp is undefined when its
    // bounds are reversed. A width driven negative above ends as 0.
    rect.width = std::clamp(rect.width, 0, std::max(texture.GetDataWidth(), 0));
    rect.height = std::clamp(rect.height, 0, std::max(texture.GetDataHeight(), 0));
    return rect;
}

Texture* NewGrabTexture(const void* camera, const RectInt& rect)
{
    const bool hdr = gServices.cameraIsHDR != nullptr && gServices.cameraIsHDR(camera);
    Texture* texture = gServices.getTemporary(rect.width, rect.height, 0, hdr ? kDefaultHDRFormat : kDefaultFormat);
    if (texture != nullptr && gServices.setName != nullptr)
        gServices.setName(texture, "GrabPass Temp");
    return texture;
}

void PublishTexture(ShaderPropertySheet& sheet, FastPropertyName name, const Texture* texture)
{
    sheet.SetTextureWithScaleOffset(name, texture, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}
} // namespace

void SetGrabPassServices(const GrabPassServices* services)
{
    gServices = services != nullptr ? *services : GrabPassServices();
    // The functions tested here are the required ones. cameraIsHDR, setName, fixTexelSizeYSign and
    // setFilterMode may be null and are checked where they are called. A table lacking a required
    // entry is still stored, but counts as not installed.
    gServicesInstalled = services != nullptr && gServices.currentCamera != nullptr && gServices.cameraPixelRect != nullptr &&
                         gServices.cameraRenderRect != nullptr && gServices.activeRenderTexture != nullptr &&
                         gServices.getTemporary != nullptr && gServices.releaseTemporary != nullptr &&
                         gServices.create != nullptr && gServices.colorSurface != nullptr;
}

RectInt GetGrabRect(const void* camera)
{
    if (Texture* active = gServices.activeRenderTexture())
        return RectInt(0, 0, active->GetDataWidth(), active->GetDataHeight());
    return gServices.cameraPixelRect(camera);
}

void GrabPixels(Texture* texture, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (texture == nullptr || !IsGfxDeviceCreated())
        return;
    gServices.create(texture);
    const RectInt rect = ClipToTexture(RectInt(x, y, width, height), *texture);
    RenderSurfaceHandle surface = gServices.colorSurface(texture);
    if (surface == nullptr)
        return;
    GetGfxDevice().GrabIntoRenderTexture(surface, nullptr, rect.x, rect.y, rect.width, rect.height);
}

Texture* GetGrabTexture(const void* camera, FastPropertyName name, bool unnamed, bool copyNow, bool* reused)
{
    if (reused != nullptr)
        *reused = false;
    if (!ServicesReady())
        return nullptr;
    const RectInt rect = GetGrabRect(camera);
    Texture* texture = nullptr;
    if (unnamed)
    {
        // Each unnamed request asks for a new texture, so the previous one goes back to the pool
        // first and only one is held at a time.
        if (gUnnamedGrab != nullptr)
            gServices.releaseTemporary(gUnnamedGrab);
        gUnnamedGrab = texture = NewGrabTexture(camera, rect);
    }
    else
    {
        for (const NamedGrab& grab : gNamedGrabs)
        {
            if (grab.name != name.index)
                continue;
            if (grab.texture != nullptr)
            {
                if (reused != nullptr)
                    *reused = true;
                // An earlier grab of this name is returned as it is: no copy is made even with
                // copyNow set, which limits a name to one copy until the list is emptied.
                return grab.texture;
            }
            break;
        }
        texture = NewGrabTexture(camera, rect);
        gNamedGrabs.push_back(NamedGrab{name.index, texture});
    }
    if (texture == nullptr)
        return nullptr;
    // The surfaces have to exist before pixels are copied and before PrepareGrabPass asks for the
    // colour surface.
    gServices.create(texture);
    if (gServices.fixTexelSizeYSign != nullptr)
        gServices.fixTexelSizeYSign(texture, false);
    if (copyNow)
        GrabPixels(texture, rect.x, rect.y, rect.width, rect.height);
    if (gServices.setFilterMode != nullptr)
        gServices.setFilterMode(texture, 1);
    return texture;
}

void ApplyGrabPass(FastPropertyName grabName, GlobalShaderState& state)
{
    if (!ServicesReady())
        return;
    const void* camera = gServices.currentCamera();
    if (camera == nullptr)
        return;
    const bool unnamed = grabName.index == -1;
    const FastPropertyName name = NameOrDefault(grabName);
    if (Texture* texture = GetGrabTexture(camera, name, unnamed, true))
        PublishTexture(state.GetProperties(), name, texture);
}

// Frees the records and gives up their sheets. The textures stay in the file-level state and go
// back to the pool through ReleaseGrabTextures.
PreparedGrabPasses::~PreparedGrabPasses()
{
    for (auto& entry : m_Grabs)
    {
        if (entry.second == nullptr)
            continue;
        if (entry.second->sheet != nullptr)
            entry.second->sheet->Release(m_Label);
        NORVA_DELETE(entry.second, m_Label);
    }
}

const PreparedGrab* PreparedGrabPasses::Find(FastPropertyName name) const
{
    auto found = m_Grabs.find(NameOrDefault(name).index);
    return found != m_Grabs.end() ? found->second : nullptr;
}

bool PrepareGrabPass(PreparedGrabPasses& prepared, const Pass& pass, const void* camera, GlobalShaderState& state)
{
    const bool unnamed = pass.m_GrabTextureName.index == -1;
    const FastPropertyName name = NameOrDefault(pass.m_GrabTextureName);
    // The map is keyed by the mapped name, so an unnamed grab and one named _GrabTexture share an
    // entry, and the first one prepared decides its flags.
    if (prepared.m_Grabs.count(name.index) != 0)
        return true;
    if (!ServicesReady())
        return false;
    Texture* texture = GetGrabTexture(camera, name, unnamed, false);
    if (texture == nullptr)
        return false;
    RenderSurfaceHandle surface = gServices.colorSurface(texture);
    if (surface == nullptr)
        return false;

    PreparedGrab* grab = NORVA_NEW(PreparedGrab, prepared.m_Label)();
    grab->colorSurface = surface;
    grab->rect = ClipToTexture(gServices.cameraRenderRect(camera), *texture);
    grab->sheet = NORVA_NEW(ShaderPropertySheet, prepared.m_Label)(prepared.m_Label);
    PublishTexture(*grab->sheet, name, texture);
    grab->flags = unnamed ? kGrabUnnamed : 0;
    prepared.m_Grabs[name.index] = grab;
    state.GetProperties().CopyTexturePropertyFrom(*grab->sheet, name);
    return true;
}

void ApplyPreparedGrabPass(FastPropertyName grabName, GlobalShaderState& state, PreparedGrabPasses& prepared)
{
    const FastPropertyName name = NameOrDefault(grabName);
    auto found = prepared.m_Grabs.find(name.index);
    if (found == prepared.m_Grabs.end() || found->second == nullptr)
        return;
    PreparedGrab& grab = *found->second;
    // A named grab starts with flags 0, copies, becomes 2 and is skipped from then on. An unnamed
    // one starts with 1, becomes 3 and still copies each time.
    const bool namedAndCopied = (grab.flags & kGrabUnnamed) == 0 && (grab.flags & kGrabCopied) != 0;
    if (!namedAndCopied && IsGfxDeviceCreated())
    {
        GetGfxDevice().GrabIntoRenderTexture(grab.colorSurface, nullptr, grab.rect.x, grab.rect.y, grab.rect.width, grab.rect.height);
        grab.flags |= kGrabCopied;
    }
    // Runs even when the copy is skipped, so the property points at this grab whatever was set
    // since preparation.
    state.GetProperties().CopyTexturePropertyFrom(*grab.sheet, name);
}

void ReleaseGrabTextures()
{
    // The release function can be null when no table is installed; the pointers are then dropped
    // without a release.
    if (gServices.releaseTemporary != nullptr)
    {
        if (gUnnamedGrab != nullptr)
            gServices.releaseTemporary(gUnnamedGrab);
        for (const NamedGrab& grab : gNamedGrabs)
            if (grab.texture != nullptr)
                gServices.releaseTemporary(grab.texture);
    }
    gUnnamedGrab = nullptr;
    gNamedGrabs.clear();
}

void ResetGrabTextures()
{
    gUnnamedGrab = nullptr;
    gNamedGrabs.clear();
}

void FreeGrabTextureList()
{
    ResetGrabTextures();
    gNamedGrabs.clear_and_free();
}
} // namespace Lumicode
