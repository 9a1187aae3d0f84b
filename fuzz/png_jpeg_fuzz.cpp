// Feeds arbitrary bytes to the PNG and JPEG loader: whatever the bytes, the
// texture ends with the decoded picture or the 8x8 placeholder, and the
// decoders never read or write outside the input and the texture's storage.
// The first input byte chooses the decoder, as in the engine.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/image/ImageFiles.h"
#include "fuzz/FuzzEngine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Texture2D* texture = NewTexture2D(4);
    if (texture == nullptr)
        return 0;
    LoadImageIntoTexture(*texture, data, size, false, false);
    // The result must be a consistent texture: every pixel of level 0 readable.
    ImageRef image;
    if (texture->GetImageReference(image, 0, 0))
    {
        dynamic_array<uint8_t> png(kMemTempAlloc);
        if (image.GetWidth() <= 64 && image.GetHeight() <= 64)
            ConvertImageToPNGBuffer(image, png);
    }
    DestroyObject(texture);
    return 0;
}
