// Feeds arbitrary bytes to the Texture2D stored form, read in native and in
// swapped byte order, then reads the texture's pixels back through every
// access path (levels, rectangles, bilinear samples, software decoding,
// extraction into a smaller image). Sizes, formats, mip and image counts
// that do not match the bytes are refused before anything is sized by them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/CacheReader.h"
#include "Runtime/textures/Texture2D.h"
#include "fuzz/FuzzEngine.h"

namespace
{
template<class Transfer>
void ReadAndAccess(std::vector<uint8_t>& bytes)
{
    Texture2D* texture = NewTexture2D(4);
    if (texture == nullptr)
        return;
    uint8_t* blocks[1] = {bytes.data()};
    MemoryCacherReadBlocks source(blocks, bytes.size(), bytes.size());
    Transfer transfer(kSerializeGameRelease, kMemTexture);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    texture->Transfer(transfer);
    transfer.GetCachedReader().End();

    const int levels = texture->GetMipmapCount();
    for (int mip = 0; mip < levels && mip < 16; ++mip)
    {
        const int w = std::max(1, texture->GetDataWidth() >> mip), h = std::max(1, texture->GetDataHeight() >> mip);
        if (int64_t(w) * h <= 4096)
        {
            std::vector<ColorRGBA32> pixels(size_t(w) * size_t(h));
            texture->GetPixels32(mip, pixels.data(), int(pixels.size()));
            texture->GetPixels32ForSprite(mip, pixels.data(), int(pixels.size()));
            std::vector<ColorRGBAf> colors(4);
            texture->GetPixels(0, 0, std::min(w, 2), std::min(h, 2), mip, colors.data(), 0);
        }
    }
    texture->GetPixelBilinear(0, 0.3f, 0.7f);
    Image small(8, 8, kTexFormatRGBA32);
    if (texture->GetTextureData() != nullptr && texture->GetTextureData()->HasStorage())
        texture->ExtractImage(small, kBlitBilinearScale, true, 0);
    DestroyObject(texture);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    ReadAndAccess<BinaryReadTransfer>(bytes);
    ReadAndAccess<SwappedBinaryReadTransfer>(bytes);
    return 0;
}
