// Feeds arbitrary bytes to the serialized-file reader: the header and
// metadata checks, then every object of a class this build can produce is
// read through the back-end its stored layout selects. Whatever the bytes,
// the open answers one of its results and reads stay inside the data.
// Build settings older than the player reads end the process in the
// player; here the ending is replaced, as the player tests do, so such an
// input is one more case rather than the end of the run.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/serialize/files/SerializedFile.h"
#include "Runtime/serialize/transfer/CacheReader.h"
#include "fuzz/FuzzEngine.h"

namespace
{
void IgnoreIncompatibleBuild(int)
{
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(true);
    SetIncompatibleBuildExitFunction(&IgnoreIncompatibleBuild);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<uint8_t> copy(data, data + size);
    uint8_t* blocks[1] = {copy.data()};
    SerializedFile* file = NORVA_NEW(SerializedFile, kMemSerialization)();
    const int result = file->CreateFromReader(new MemoryCacherReadBlocks(blocks, copy.size(), copy.size()), 0, 0, -1);
    if (result == 0)
    {
        dynamic_array<int64_t> ids(kMemTempAlloc);
        file->GetProducibleLocalIDs(ids);
        for (size_t i = 0; i < ids.size() && i < 64; ++i)
        {
            Object* object = Object::Produce(file->GetTypeRecordOfObject(ids[i]), 0, kMemBaseObject, kCreateOnMainThread);
            if (object == nullptr)
                continue;
            file->ReadObject(ids[i], 0, false, nullptr, nullptr, *object);
            DestroyObject(object);
        }
    }
    file->Release();
    return 0;
}
