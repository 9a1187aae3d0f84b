#pragma once
// Creation of the engine's one main graphics device, the threading choice
// made at creation, and the global accessors.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

enum GfxThreadingMode
{
    kGfxThreadingModeDirect = 0,
    kGfxThreadingModeThreaded = 1,
    kGfxThreadingModeNonThreaded = 2,
    kGfxThreadingModeAuto = 3
};

enum GfxCreateDeviceFlags : uint32_t
{
    kGfxCreateThreaded = 1 << 0,
    kGfxCreateReservedBit1 = 1 << 1,
    kGfxCreateDirect = 1 << 2,
    kGfxCreateNoRealDevice = 1 << 3,
    kGfxCreateDontStartRenderThread = 1 << 4,
    kGfxCreateSecondary = 1 << 5
};

// Reads "force-gfx-direct", "force-gfx-st", "force-gfx-mt"; the first present wins.
void ParseGfxDeviceCommandLine();
GfxThreadingMode GetGfxThreadingMode();
void SetGfxThreadingMode(GfxThreadingMode mode);

// Renderer type for the shell's API choice (2 GLES2, 3 GLES3, 4 Metal).
GfxRendererType GetRendererForSelectedAPI(int apiChoice);
// Whether a render thread can drive devices of this renderer type.
bool RendererSupportsRenderThread(GfxRendererType renderer);
// The creation flags InitializeGfxDevice passes on, from its inputs.
uint32_t ComputeGfxDeviceCreationFlags(uint32_t flags, GfxThreadingMode mode, int processorCount, bool interactive, GfxRendererType renderer);

GfxDevice* InitializeGfxDevice(uint32_t flags);
GfxDevice* CreateRealGfxDevice(GfxRendererType renderer);
GfxDevice* CreateClientGfxDevice(GfxRendererType renderer, uint32_t flags);

GfxDevice& GetGfxDevice();
GfxDevice& GetGfxDeviceNoThreadCheck();
bool IsGfxDeviceCreated();
// A number that changes whenever the main device is created or destroyed.
uint32_t GetGfxDeviceGeneration();
GfxDevice& GetRealGfxDevice();
GfxDevice& GetRealGfxDeviceForResources();
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceThreadOwnership();
bool IsRealGfxDeviceThreadOwner();
void DestroyRealGfxDevice();
void DestroyGfxDevice();
void SetClientMode(int mode);
int GetClientMode();
void SyncMainDeviceAsyncTasks();
// Player-loop slot 60.
void GfxDeviceFrameUpdate();
// The dynamic geometry of device starts the next frame: the frame renderer's
// step after a device without graphics jobs has drawn every display.
void AdvanceDynamicGeometryFrame(GfxDevice& device);

// ---- Seams to the API devices, the client and the shell ------------------
typedef GfxDevice* (*GfxDeviceFactory)();
typedef GfxDevice* (*GfxDeviceClientFactory)(GfxRendererType renderer, uint32_t flags);
// Installs (or with null removes) the factory of one renderer type. The API
// device modules install theirs at start-up; a headless host may install the
// null device for type 4.
void SetGfxDeviceFactory(GfxRendererType renderer, GfxDeviceFactory factory);
// The recording client builder. Without one, devices that would get a client
// are created directly.
void SetGfxDeviceClientFactory(GfxDeviceClientFactory factory);
// The shell's selected API (2, 3 or 4).
void SetSelectedGraphicsAPIProvider(int (*provider)());
