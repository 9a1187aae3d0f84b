#pragma once
// The table native rendering plug-ins use to draw with the Metal device:
// found in the plug-in interface registry under its identifier. Objects come
// back autoreleased (alive until the caller's autorelease pool ends); every
// function answers null where there is nothing to answer (no Metal device,
// no open pass, no surface).
#include "Platform/Metal/MetalKit.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/player/plugins/PluginInterfaceRegistry.h"

struct PluginMetalInterface
{
    const mtl::Bundle* (*MetalBundle)();
    mtl::Device* (*MetalDevice)();
    mtl::CommandBuffer* (*CurrentCommandBuffer)();
    mtl::RenderCommandEncoder* (*CurrentCommandEncoder)();
    // Closes the open render pass; the next draw opens a new one.
    void (*EndCurrentCommandEncoder)();
    // The device's own record behind a surface handle the engine gave out.
    RenderSurfaceBase* (*DeviceRenderSurface)(RenderSurfaceHandle surface);
    // Of a device record: its texture, a colour surface's resolve texture,
    // a depth surface's stencil texture.
    mtl::Texture* (*TextureFromRenderBuffer)(RenderSurfaceBase* surface);
    mtl::Texture* (*AAResolvedTextureFromRenderBuffer)(RenderSurfaceBase* surface);
    mtl::Texture* (*StencilTextureFromRenderBuffer)(RenderSurfaceBase* surface);
};
constexpr PluginInterfaceGUID kPluginMetalInterfaceGUID = {0x992c8eaea95811e5ULL, 0x9a62c4b5b9876117ULL};

const PluginMetalInterface& GetPluginMetalInterface();
