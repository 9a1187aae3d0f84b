// Feeds arbitrary bytes to the shader variant collection's stored form
// (native and swapped byte order), then does what loading and start-up do
// with it: builds the keyword sets, walks the listed variants (no shader
// resolves) and warms the collection up on the null device.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/core/object/Object.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/CacheReader.h"
#include "Runtime/shaders/ShaderVariantCollection.h"
#include "fuzz/FuzzEngine.h"

namespace
{
bool CountVariant(Shader&, int32_t, Lumicode::Pass&, const ShaderVariant&, DynamicVBO*, const DynamicVBOChunkHandle*, GlobalShaderState&)
{
    return true;
}

template<class Transfer>
void ReadCollection(std::vector<uint8_t>& bytes)
{
    Object* object = Object::Produce(TypeOf<ShaderVariantCollection>(), 0, kMemBaseObject, kCreateOnMainThread);
    if (object == nullptr)
        return;
    ShaderVariantCollection& collection = *static_cast<ShaderVariantCollection*>(object);
    uint8_t* blocks[1] = {bytes.data()};
    MemoryCacherReadBlocks source(blocks, bytes.size(), bytes.size());
    Transfer transfer(kSerializeGameRelease, kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    collection.Transfer(transfer);
    transfer.GetCachedReader().End();
    collection.AwakeAfterLoad(0);
    WarmUpVariants(collection, &CountVariant, nullptr, nullptr);
    collection.WarmUp();
    DestroyObject(&collection);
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
    ReadCollection<BinaryReadTransfer>(bytes);
    ReadCollection<SwappedBinaryReadTransfer>(bytes);
    return 0;
}
