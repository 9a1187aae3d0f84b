/*
 * Picks a renderer and a threading setup, builds the graphics device for them and holds the global
 * pointers through which other code reaches it. InitializeGfxDevice turns the command line, the
 * selected API and the processor count into creation flags; CreateClientGfxDevice then uses either
 * the recording client's factory or the API device's own. Factories, services and the API provider
 * are therefore to be installed before it runs. The main device is what callers use, while a
 * separately registered real device, if there is one, has an owner thread.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <atomic>
#include <map>
#include <pthread.h>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/threads/ProcessorCount.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/player/settings/PlayerSettings.h"

namespace
{
GfxDevice* gMainDevice = nullptr;
// Changes whenever the main device comes or goes; state objects made by one
// device are never handed to the next.
std::atomic<uint32_t> gMainDeviceGeneration{1};
// Set only through SetRealGfxDevice. While it is null, GetRealGfxDevice falls back to the main
// device and every thread counts as owner.
GfxDevice* gRealDevice = nullptr;
std::atomic<pthread_t> gRealDeviceOwner{};
GfxThreadingMode gThreadingMode = kGfxThreadingModeAuto;
int gClientMode = 0;
GfxDeviceClientFactory gClientFactory = nullptr;
int (*gSelectedAPIProvider)() = nullptr;
GfxDeviceServices gServices = {};

// Built on first use, so a module may register from a static initialiser in whatever order these
// run. The map is never deleted, so it also outlasts static destructors at exit.
std::map<GfxRendererType, GfxDeviceFactory>& Factories()
{
    static std::map<GfxRendererType, GfxDeviceFactory>* factories = new std::map<GfxRendererType, GfxDeviceFactory>();
    return *factories;
}

const int kGfxDeviceFrameUpdateSlot = 60;
} // namespace

// Replaces the whole table, so entries left null in the new one switch off services installed
// earlier.
void SetGfxDeviceServices(const GfxDeviceServices& services) { gServices = services; }
const GfxDeviceServices& GetGfxDeviceServices() { return gServices; }

// Without one of these arguments the mode stays as it was. InitializeGfxDevice calls this each
// time, so an argument overrides an earlier SetGfxThreadingMode.
void ParseGfxDeviceCommandLine()
{
    if (HasCommandLineArgument("force-gfx-direct"))
        gThreadingMode = kGfxThreadingModeDirect;
    else if (HasCommandLineArgument("force-gfx-st"))
        gThreadingMode = kGfxThreadingModeNonThreaded;
    else if (HasCommandLineArgument("force-gfx-mt"))
        gThreadingMode = kGfxThreadingModeThreaded;
}

GfxThreadingMode GetGfxThreadingMode() { return gThreadingMode; }
void SetGfxThreadingMode(GfxThreadingMode mode) { gThreadingMode = mode; }

GfxRendererType GetRendererForSelectedAPI(int apiChoice)
{
    switch (apiChoice)
    {
        case 2: return kGfxRendererOpenGLES20;
        case 3: return kGfxRendererOpenGLES3x;
        case 4: return kGfxRendererMetal;
        default: return kGfxRendererNull;
    }
}

bool RendererSupportsRenderThread(GfxRendererType renderer)
{
    // The mask holds type n in bit n - 1, and the range check keeps the shift within 0 to 31. Type
    // 1 tests bit 0, which is set; type 4 tests bit 3, which is clear.
    if (renderer < 1 || renderer > 32)
        return false;
    return ((0x18B803u >> (renderer - 1)) & 1u) != 0;
}

// The caller's bits are only added to, never cleared. In auto mode, four processors in an
// interactive session give Threaded (1) if the renderer supports a render thread, otherwise
// Threaded and Direct (5). One processor gives 0 with a supporting renderer, and forced threaded
// mode gives 1 even there.
uint32_t ComputeGfxDeviceCreationFlags(uint32_t flags, GfxThreadingMode mode, int processorCount, bool interactive, GfxRendererType renderer)
{
    uint32_t threaded = ((processorCount > 1 && interactive && mode != kGfxThreadingModeNonThreaded) ||
                         mode == kGfxThreadingModeThreaded) ? kGfxCreateThreaded : 0u;
    const uint32_t directSet = threaded | kGfxCreateDirect;
    if (mode == kGfxThreadingModeDirect)
        threaded = directSet;
    return flags | (RendererSupportsRenderThread(renderer) ? threaded : directSet);
}

GfxDevice* CreateRealGfxDevice(GfxRendererType renderer)
{
    auto& factories = Factories();
    auto it = factories.find(renderer);
    if (it == factories.end() || it->second == nullptr)
        return nullptr;
    return it->second();
}

GfxDevice* CreateClientGfxDevice(GfxRendererType renderer, uint32_t flags)
{
    // The Direct bit alone decides, even when Threaded is set beside it. Flags of 0 still lead to
    // the client.
    if ((flags & kGfxCreateDirect) == 0 && gClientFactory != nullptr)
        return gClientFactory(renderer, flags);
    // Direct, or no recording client in this build: the API device itself.
    SetClientMode(0);
    return CreateRealGfxDevice(renderer);
}

GfxDevice* InitializeGfxDevice(uint32_t flags)
{
    ParseGfxDeviceCommandLine();
    if (HasCommandLineArgument("force-gfx-jobs"))
    {
        if (PlayerSettings* settings = GetPlayerSettingsPtr())
            settings->graphicsJobs = true;
    }
    const bool secondary = (flags & kGfxCreateSecondary) != 0;
    // These callbacks run before the new device is built, so handlers cannot use it yet, and they
    // have run even if creation then fails.
    if (!secondary)
        GetGlobalCallbacks().graphicsDeviceStarted.Invoke();

    const int apiChoice = gSelectedAPIProvider != nullptr ? gSelectedAPIProvider() : 3;
    const GfxRendererType renderer = GetRendererForSelectedAPI(apiChoice);
    const uint32_t deviceFlags = ComputeGfxDeviceCreationFlags(flags, gThreadingMode, GetProcessorCount(),
                                                               IsInteractiveSession(), renderer);
    GfxDevice* device = CreateClientGfxDevice(renderer, deviceFlags);
    if (device == nullptr)
        return nullptr;

    GetActiveColorSpace();
    if (!secondary)
    {
        // The pointer is set before the services are called, so they can reach the new device
        // through GetGfxDevice.
        gMainDevice = device;
        gMainDeviceGeneration.fetch_add(1, std::memory_order_relaxed);
        FinishGraphicsCaps(GetGraphicsCaps());
        TextureIdMap::Initialize();
        if (gServices.createRenderTextureMap != nullptr)
            gServices.createRenderTextureMap();
        if (gServices.activateBackBuffer != nullptr)
            gServices.activateBackBuffer();
        // DestroyGfxDevice does not clear this slot, which is why GfxDeviceFrameUpdate checks for
        // a null device.
        SetPlayerLoopSlot(kGfxDeviceFrameUpdateSlot, GfxDeviceFrameUpdate);
    }
    else
    {
        FinishGraphicsCaps(GetGraphicsCaps());
    }
    return device;
}

// The pointer is not checked, so a main device must exist; IsGfxDeviceCreated tells.
GfxDevice& GetGfxDevice() { return *gMainDevice; }
GfxDevice& GetGfxDeviceNoThreadCheck() { return *gMainDevice; }
bool IsGfxDeviceCreated() { return gMainDevice != nullptr; }
uint32_t GetGfxDeviceGeneration() { return gMainDeviceGeneration.load(std::memory_order_relaxed); }
GfxDevice& GetRealGfxDevice() { return gRealDevice != nullptr ? *gRealDevice : *gMainDevice; }
GfxDevice& GetRealGfxDeviceForResources() { return GetRealGfxDevice(); }

void SetRealGfxDevice(GfxDevice* device)
{
    gRealDevice = device;
    // The calling thread becomes the owner, so register the device from the thread that will drive
    // it, or call this again from there.
    SetRealGfxDeviceThreadOwnership();
}

void SetRealGfxDeviceThreadOwnership() { gRealDeviceOwner.store(pthread_self(), std::memory_order_relaxed); }

bool IsRealGfxDeviceThreadOwner()
{
    if (gRealDevice == nullptr)
        return true;
    return pthread_equal(gRealDeviceOwner.load(std::memory_order_relaxed), pthread_self()) != 0;
}

void DestroyRealGfxDevice()
{
    if (gRealDevice == nullptr)
        return;
    delete gRealDevice;
    gRealDevice = nullptr;
}

void DestroyGfxDevice()
{
    if (gMainDevice == nullptr)
        return;
    // The pointer is cleared only after the delete, so code run by the destructor can still call
    // GetGfxDevice.
    delete gMainDevice;
    gMainDevice = nullptr;
    // Counted here as well as at creation: from 1, a create, destroy and create give 2, 3 and 4.
    gMainDeviceGeneration.fetch_add(1, std::memory_order_relaxed);
    ResetGraphicsCaps();
    TextureIdMap::Cleanup();
    if (gServices.destroyRenderTextureMap != nullptr)
        gServices.destroyRenderTextureMap();
}

void SetClientMode(int mode) { gClientMode = mode; }
int GetClientMode() { return gClientMode; }

void SyncMainDeviceAsyncTasks()
{
    if (gMainDevice != nullptr)
        gMainDevice->SyncAsyncTasks();
}

void GfxDeviceFrameUpdate()
{
    // A direct device's dynamic geometry advances after the frame has
    // rendered (AfterRenderFrame); only graphics jobs sync and advance here.
    if (gMainDevice == nullptr || gMainDevice->AreGraphicsJobsInactive())
        return;
    gMainDevice->SyncAsyncTasks();
    AdvanceDynamicGeometryFrame(*gMainDevice);
}

void AdvanceDynamicGeometryFrame(GfxDevice& device)
{
    // The frame counter is shared, not kept per device, so each call moves it on; call this once a
    // frame.
    const uint32_t frame = AdvanceDynamicVBOFrame();
    device.DynamicVBONewFrame(frame);
}

void SetGfxDeviceFactory(GfxRendererType renderer, GfxDeviceFactory factory)
{
    // Erasing makes CreateRealGfxDevice return null for this type; a second factory for a type
    // replaces the first.
    if (factory == nullptr)
        Factories().erase(renderer);
    else
        Factories()[renderer] = factory;
}

void SetGfxDeviceClientFactory(GfxDeviceClientFactory factory) { gClientFactory = factory; }
void SetSelectedGraphicsAPIProvider(int (*provider)()) { gSelectedAPIProvider = provider; }
