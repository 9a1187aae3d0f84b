#pragma once
// Process-wide texture and compute-buffer identifiers, and the map through
// which an API device finds its native texture for an identifier.
#include <cstddef>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Never reused: freeing an identifier does nothing.
TextureID AllocateTextureID();
ComputeBufferID AllocateComputeBufferID();

class TextureIdMap
{
public:
    static void Initialize();
    static void Cleanup();
    // Inserts or replaces the record of an id.
    static void Register(TextureID id, void* nativeTexture);
    // True when the id was present.
    static bool Unregister(TextureID id);
    // The record, or null when absent.
    static void* Find(TextureID id);
    static size_t Size();
};
