// Feeds arbitrary bytes to the procedural layer's loaders (the first byte
// picks one): output cache files, and the stored forms of procedural textures
// and materials read in native and swapped byte order, then works on what was
// read: waking, baked pixel reads and extraction into a small image. Sizes
// that do not match the bytes are refused before anything is sized by them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/CacheReader.h"
#include "Runtime/textures/procedural/ProceduralMaterial.h"
#include "Runtime/textures/procedural/ProceduralTexture.h"
#include "Runtime/textures/procedural/SubstanceCache.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"
#include "fuzz/FuzzEngine.h"

namespace
{
template<class T, class Transfer>
T* Read(const std::vector<uint8_t>& bytes)
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    if (object == nullptr)
        return nullptr;
    object->Reset();
    uint8_t* blocks[1] = {const_cast<uint8_t*>(bytes.data()) + 1};
    const size_t size = bytes.size() - 1;
    MemoryCacherReadBlocks source(blocks, size, size);
    Transfer transfer(kSerializeGameRelease, kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, size);
    object->Transfer(transfer);
    transfer.GetCachedReader().End();
    return object;
}

template<class Transfer>
void ReadAndUse(const std::vector<uint8_t>& bytes)
{
    if (bytes[0] % 3 == 1)
    {
        if (ProceduralTexture* texture = Read<ProceduralTexture, Transfer>(bytes))
        {
            texture->AwakeAfterLoad(0);
            Image small(8, 8, kTexFormatRGBA32);
            texture->ExtractImage(small, kBlitBilinearScale, false, 0);
            texture->UploadToGfxDevice();
            DestroyObject(texture);
        }
    }
    else if (ProceduralMaterial* material = Read<ProceduralMaterial, Transfer>(bytes))
    {
        material->AwakeAfterLoad(0);
        for (SubstanceInput& input : material->GetInputs())
        {
            const float value[4] = {1.5f, -2.5f, 1e30f, -1e30f};
            material->SetInputValue(input, value, kInstanceIDNone);
        }
        DestroyObject(material);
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
    if (data[0] % 3 == 0)
    {
        SubstanceTextureData decoded;
        if (DecodeCacheFileBytes(data + 1, size - 1, decoded))
            OnFree(decoded.buffer);
        return 0;
    }
    std::vector<uint8_t> bytes(data, data + size);
    ReadAndUse<BinaryReadTransfer>(bytes);
    ReadAndUse<SwappedBinaryReadTransfer>(bytes);
    return 0;
}
