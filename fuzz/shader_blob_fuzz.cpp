// Feeds arbitrary bytes to the stored shader's program data: as a program
// blob (its entry table, then every record it names, parsed and built into
// a variant on the null device), as one sub-program record, as the
// compressed data of a platform, and as a whole stored shader (read in both
// byte orders, its programs decompressed, then built). Offsets, lengths,
// counts and decompressed sizes that the bytes cannot back are refused
// before anything is read or sized by them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/files/Compression.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/CacheReader.h"
#include "Runtime/shaders/ProgramBlob.h"
#include "Runtime/shaders/SerializedShader.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderBuild.h"
#include "Runtime/shaders/lumicode/LumicodeProgram.h"
#include "fuzz/FuzzEngine.h"

namespace
{
// More entries than any shader holds; a forged count is only walked this far.
constexpr uint32_t kMaxEntriesWalked = 64;

Shader* NewShader()
{
    Object* object = Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateOnMainThread);
    return object != nullptr ? static_cast<Shader*>(object) : nullptr;
}

void BuildRecords(const std::vector<uint8_t>& bytes)
{
    Shader* shader = NewShader();
    if (shader == nullptr)
        return;
    shader->GetProgramBlobForWrite().assign(bytes.data(), bytes.data() + bytes.size());
    const uint32_t count = GetProgramBlobRecordCount(bytes.data(), bytes.size());
    for (uint32_t i = 0; i <= count && i < kMaxEntriesWalked; ++i)
    {
        SerializedSubProgram sub;
        sub.m_BlobIndex = i;
        UsedPropertyNames names;
        Lumicode::DestroySubProgramThroughDevice(BuildSubProgram(sub, &names, shader));
    }
    DestroyObject(shader);
}

void ParseRecord(const std::vector<uint8_t>& bytes)
{
    GetSubProgramRecordGpuProgramType(bytes.data(), bytes.data() + bytes.size());
    if (SerializedSubProgram* sub = ParseSubProgramRecord(bytes.data(), bytes.data() + bytes.size()))
        NORVA_DELETE(sub, kMemShader);
}

// The first three words as the lengths and offset of one platform's range.
void Decompress(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 12)
        return;
    uint32_t words[3];
    std::memcpy(words, bytes.data(), sizeof(words));
    const std::vector<uint8_t> compressed(bytes.begin() + 12, bytes.end());
    IDecompressor* decompressor = CreateDecompressor(kCompressionLz4HC, kMemTempAlloc);
    dynamic_array<uint8_t> blob(kMemShader);
    DecompressPlatformBlob(*decompressor, compressed, blob, words[0], words[1], words[2]);
    DestroyDecompressor(decompressor, kMemTempAlloc);
    if (!blob.empty())
        BuildRecords(std::vector<uint8_t>(blob.begin(), blob.end()));
}

template<class Transfer>
void ReadShader(std::vector<uint8_t>& bytes)
{
    Shader* shader = NewShader();
    if (shader == nullptr)
        return;
    uint8_t* blocks[1] = {bytes.data()};
    MemoryCacherReadBlocks source(blocks, bytes.size(), bytes.size());
    Transfer transfer(kSerializeGameRelease, kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    shader->Transfer(transfer);
    transfer.GetCachedReader().End();
    shader->AwakeAfterLoadThreaded();
    shader->AwakeAfterLoad(0);
    DestroyObject(shader);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(true);
    SetSelectedGraphicsAPIProvider([]() { return 0; });
    SetGfxDeviceFactory(kGfxRendererNull, CreateNullGfxDevice);
    InitializeGfxDevice(kGfxCreateDirect);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    BuildRecords(bytes);
    ParseRecord(bytes);
    Decompress(bytes);
    ReadShader<BinaryReadTransfer>(bytes);
    ReadShader<SwappedBinaryReadTransfer>(bytes);
    return 0;
}
