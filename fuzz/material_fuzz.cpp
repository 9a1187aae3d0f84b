// Feeds arbitrary bytes to the material stored form (native and swapped
// byte order), then does what loading does with it: parses the keyword
// string, resolves the tag overrides, builds the property sheet (no shader
// resolves, so the error shader's place stays empty) and writes the
// material again. Counts the bytes cannot back are refused when read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/core/object/Object.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/BinaryWriteTransfer.h"
#include "Runtime/serialize/transfer/CacheReader.h"
#include "Runtime/serialize/transfer/CacheWriter.h"
#include "Runtime/shaders/Material.h"
#include "fuzz/FuzzEngine.h"

namespace
{
template<class Transfer>
void ReadMaterial(std::vector<uint8_t>& bytes)
{
    Object* object = Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateOnMainThread);
    if (object == nullptr)
        return;
    Material& material = *static_cast<Material*>(object);
    uint8_t* blocks[1] = {bytes.data()};
    MemoryCacherReadBlocks source(blocks, bytes.size(), bytes.size());
    Transfer transfer(kSerializeGameRelease, kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    material.Transfer(transfer);
    transfer.GetCachedReader().End();
    material.AwakeAfterLoad(0);
    material.GetPassCount();

    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer writer(kSerializeGameRelease);
    writer.GetCachedWriter().InitWrite(memory);
    material.TransferWrite(writer);
    writer.GetCachedWriter().CompleteWriting();
    DestroyObject(&material);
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
    ReadMaterial<BinaryReadTransfer>(bytes);
    ReadMaterial<SwappedBinaryReadTransfer>(bytes);
    return 0;
}
