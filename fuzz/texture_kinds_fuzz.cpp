// Feeds arbitrary bytes to the stored forms of cube maps, volume textures,
// 2D array textures, render textures and cube-map arrays (the first byte
// picks the kind), read
// in native and in swapped byte order, then works on what was read: mip
// rebuilding, level writes, extraction into a small image, waking and the
// memory count. Sizes, depths, layer counts and formats that do not match the
// bytes are refused before anything is sized by them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/CacheReader.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/CubemapArray.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/Texture2DArray.h"
#include "Runtime/textures/Texture3D.h"
#include "fuzz/FuzzEngine.h"

namespace
{
template<class T, class Transfer>
T* Read(const std::vector<uint8_t>& bytes)
{
    T* texture = static_cast<T*>(Object::Produce(TypeOf<T>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    uint8_t* blocks[1] = {const_cast<uint8_t*>(bytes.data()) + 1};
    const size_t size = bytes.size() - 1;
    MemoryCacherReadBlocks source(blocks, size, size);
    Transfer transfer(kSerializeGameRelease, kMemTexture);
    transfer.GetCachedReader().InitRead(source, 0, size);
    texture->Transfer(transfer);
    transfer.GetCachedReader().End();
    return texture;
}

template<class Transfer>
void ReadAndUse(const std::vector<uint8_t>& bytes)
{
    Image small(8, 8, kTexFormatRGBA32);
    switch (bytes[0] % 5)
    {
        case 0:
            if (Cubemap* cube = Read<Cubemap, Transfer>(bytes))
            {
                cube->RebuildMipMap();
                cube->ExtractImage(small, kBlitBilinearScale, true, 5);
                DestroyObject(cube);
            }
            break;
        case 1:
            if (Texture3D* volume = Read<Texture3D, Transfer>(bytes))
            {
                volume->RebuildMipMap();
                std::vector<ColorRGBAf> colors(64, ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
                for (int level = 0; level < volume->GetMipmapCount() && level < 12; ++level)
                    volume->SetPixels(int(colors.size()), colors.data(), level);
                volume->ExtractImage(small, kBlitPointScale, false, 0);
                volume->AwakeAfterLoad(0);
                DestroyObject(volume);
            }
            break;
        case 2:
            if (Texture2DArray* array = Read<Texture2DArray, Transfer>(bytes))
            {
                array->RebuildMipMap();
                array->ExtractImage(small, kBlitBilinearScale, false, 0);
                array->AwakeAfterLoad(0);
                DestroyObject(array);
            }
            break;
        case 4:
            if (CubemapArray* cubes = Read<CubemapArray, Transfer>(bytes))
            {
                cubes->RebuildMipMap();
                cubes->ExtractImage(small, kBlitBilinearScale, false, 0);
                cubes->AwakeAfterLoad(0);
                cubes->GetExtraMemorySize();
                DestroyObject(cubes);
            }
            break;
        default:
            if (RenderTexture* target = Read<RenderTexture, Transfer>(bytes))
            {
                target->AwakeAfterLoad(0);
                target->GetRuntimeMemorySize();
                target->Create();
                DestroyObject(target);
            }
            break;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    ReadAndUse<BinaryReadTransfer>(bytes);
    ReadAndUse<SwappedBinaryReadTransfer>(bytes);
    return 0;
}
