#pragma once
// A display's Metal surface: the layer's drawable of each frame is the
// on-screen colour texture; a depth and a stencil texture belong to the
// surface. Built, rebuilt, wrapped for the engine and presented here.
#include <memory>

#include "Classes/Norva/DisplayManager.h"
#include "Platform/Metal/MetalKit.h"

struct NorvaDisplaySurfaceMTL : NorvaDisplaySurfaceBase
{
    std::shared_ptr<mtl::MetalLayer> layer;
    std::shared_ptr<mtl::Device> device;
    std::shared_ptr<mtl::CommandQueue> commandQueue;
    std::shared_ptr<mtl::Drawable> drawable;
    std::shared_ptr<mtl::Texture> systemColorRB;
    std::shared_ptr<mtl::Texture> targetColorRT;
    std::shared_ptr<mtl::Texture> targetAAColorRT;
    std::shared_ptr<mtl::Texture> depthRB;
    std::shared_ptr<mtl::Texture> stencilRB;
    uint32_t colorFormat = 0;
};

// The record of initRendering: the layer, the device and a new command queue.
NorvaDisplaySurfaceMTL* NewDisplaySurfaceMTL(const std::shared_ptr<mtl::Device>& device);
void CreateSystemRenderingSurfaceMTL(NorvaDisplaySurfaceMTL* surface);
void DestroySystemRenderingSurfaceMTL(NorvaDisplaySurfaceMTL* surface);
void CreateRenderingSurfaceMTL(NorvaDisplaySurfaceMTL* surface);
void DestroyRenderingSurfaceMTL(NorvaDisplaySurfaceMTL* surface);
void CreateSharedDepthbufferMTL(NorvaDisplaySurfaceMTL* surface);
void DestroySharedDepthbufferMTL(NorvaDisplaySurfaceMTL* surface);
void CreateEngineRenderBuffersMTL(NorvaDisplaySurfaceMTL* surface);
void DestroyEngineRenderBuffersMTL(NorvaDisplaySurfaceMTL* surface);
// False when the layer has no drawable for this frame.
bool StartFrameRenderingMTL(NorvaDisplaySurfaceMTL* surface);
void EndFrameRenderingMTL(NorvaDisplaySurfaceMTL* surface);
void PreparePresentMTL(NorvaDisplaySurfaceMTL* surface);
void PresentMTL(NorvaDisplaySurfaceMTL* surface);
// The device's answer when it gives one, else true only for 1 and 4.
bool SupportsTextureSampleCount(const mtl::Device& device, uint32_t count);
