// Feeds arbitrary bytes to the readers of a script's stored managed fields:
// the plain, byte-swapped and converting binary readers and, as text, the
// JSON reader; then writes and remaps what was read. Counts and lengths
// taken from the bytes are bounded by them, so no input allocates beyond
// its size or reads past its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/serialization/ManagedFieldCommands.h"
#include "Runtime/serialize/json/JsonReadTransfer.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/BinaryWriteTransfer.h"
#include "Runtime/serialize/transfer/CacheReader.h"
#include "Runtime/serialize/transfer/CacheWriter.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"
#include "Runtime/serialize/transfer/PointerRemapTransfer.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"
#include "fuzz/FuzzEngine.h"
#include "fuzz/ManagedFieldFuzzScripts.h"

namespace
{
// The input as one block source.
class InputSource : public CacheReaderBase
{
public:
    // Keeps only the pointer and length, with no copy, so the input bytes must outlive the source
    // and any reader attached to it.
    InputSource(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    void ReadRange(void* buffer, size_t position, size_t size) override { ReadThroughBlocks(buffer, position, size); }
    // Hands out a window straight into the input, cut short at its end. With 150 bytes, block 0
    // covers 0 to 63, block 2 covers 128 to 149 (22 bytes), and block 3 would start at 192, so it
    // yields a null, empty range.
    void AcquireBlock(int block, uint8_t*& begin, uint8_t*& end) override
    {
        const size_t start = size_t(block) * kBlockSize;
        if (start >= m_Size)
        {
            begin = end = nullptr;
            return;
        }
        begin = const_cast<uint8_t*>(m_Data) + start;
        end = begin + (m_Size - start < kBlockSize ? m_Size - start : kBlockSize);
    }
    // Blocks point into the input itself, so there is no buffer to give back.
    void ReleaseBlock(int) override {}
    size_t GetBlockSize() const override { return kBlockSize; }
    std::string GetSourcePath() const override { return "fuzz input"; }
    size_t GetLength() const override { return m_Size; }

private:
    static constexpr size_t kBlockSize = 64;
    const uint8_t* m_Data;
    size_t m_Size;
};

// Reads one fresh instance of klass from the bytes. The caller takes over the result and passes it
// to WriteAndRemap, which releases it.
template<class Reader>
ScriptingObjectPtr ReadStream(const uint8_t* data, size_t size, ScriptingClassPtr klass)
{
    // The choice of constructor here mirrors the choice of release function at the end of
    // WriteAndRemap; the two must change together.
    ScriptingObjectPtr instance = klass == fuzz::ManagedFieldFuzzClass() ? fuzz::NewManagedFieldFuzzInstance() : fuzz::NewInstanceOf(klass);
    InputSource source(data, size);
    Reader transfer(0, kMemTempAlloc);
    transfer.GetCachedReader().InitRead(source, 0, size);
    TransferManagedFields(transfer, instance, klass, nullptr);
    // Ends the read while source is still in scope, since the cached reader was set up on that
    // local object.
    transfer.GetCachedReader().End();
    return instance;
}

// Consumes the instance: it is serialized to memory, walked once more by the remapper and then
// released, so callers must not use it afterwards.
void WriteAndRemap(ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.GetCachedWriter().InitWrite(memory);
    TransferManagedFields(write, instance, klass, nullptr);
    write.GetCachedWriter().CompleteWriting();
    PointerRemapTransfer remap(0, true);
    TransferManagedFields(remap, instance, klass, nullptr);
    if (klass == fuzz::ManagedFieldFuzzClass())
        fuzz::ReleaseManagedFieldFuzzInstance(instance);
    else
        fuzz::ReleaseImageEffectInstance(instance, klass);
}

ScriptingObjectPtr ReadStream(const uint8_t* data, size_t size)
{
    return ReadStream<BinaryReadTransfer>(data, size, fuzz::ManagedFieldFuzzClass());
}

void WriteAndRemap(ScriptingObjectPtr instance)
{
    WriteAndRemap(instance, fuzz::ManagedFieldFuzzClass());
}

// A camera effect's stored fields (the tag, a class index, then the
// fields): the plain, swapped and JSON readers over that class.
void ReadEffectFields(const uint8_t* data, size_t size)
{
    // The first byte picks the class by remainder: with 5 classes, a value of 12 selects index 2.
    // At least one byte must be present, which the strict size check in LLVMFuzzerTestOneInput
    // ensures.
    const std::vector<ScriptingClassPtr>& classes = fuzz::ImageEffectClasses();
    ScriptingClassPtr klass = classes[data[0] % classes.size()];
    ++data;
    // May reach zero here, in which case the readers run on an empty stream.
    --size;
    WriteAndRemap(ReadStream<BinaryReadTransfer>(data, size, klass), klass);
    WriteAndRemap(ReadStream<SwappedBinaryReadTransfer>(data, size, klass), klass);
    // The JSON reader gets a bare pointer without a length, so the copy supplies the terminating
    // zero that the raw input lacks.
    const std::string text(reinterpret_cast<const char*>(data), size);
    ScriptingObjectPtr instance = fuzz::NewInstanceOf(klass);
    JsonReadTransfer json(text.c_str(), 0, kMemTempAlloc, false);
    TransferManagedFields(json, instance, klass, nullptr);
    WriteAndRemap(instance, klass);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(true);
    if (!fuzz::StartManagedFieldScripting())
        std::abort();
    RegisterDefaultConverters();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t tag = sizeof(fuzz::kEffectInputTag);
    // Strictly greater, so that a class byte follows the tag; an input holding just the tag takes
    // the ordinary path below.
    if (size > tag && std::memcmp(data, fuzz::kEffectInputTag, tag) == 0)
    {
        ReadEffectFields(data + tag, size - tag);
        return 0;
    }
    WriteAndRemap(ReadStream(data, size));
    WriteAndRemap(ReadStream<SwappedBinaryReadTransfer>(data, size, fuzz::ManagedFieldFuzzClass()));

    // The converting reader over the class's own layout.
    static TypeTree* s_Tree = [] {
        // Built on the first input that gets here and kept for the life of the process, so later
        // inputs reuse the same layout.
        auto* tree = new TypeTree();
        TypeTreeBuildTransfer build(0, *tree);
        build.BeginTransfer("Base", "FuzzFields", nullptr, 0);
        // No instance is passed: the layout is gathered from the class alone.
        TransferManagedFields(build, nullptr, fuzz::ManagedFieldFuzzClass(), nullptr);
        build.EndTransfer();
        return tree;
    }();
    {
        ScriptingObjectPtr instance = fuzz::NewManagedFieldFuzzInstance();
        InputSource source(data, size);
        ConvertingReadTransfer transfer;
        transfer.Setup(s_Tree->Root(), 0, int64_t(size), 0, kMemTempAlloc);
        transfer.GetCachedReader().InitRead(source, 0, size);
        // The names match those the tree was built with. Fields are read, and EndTransfer called,
        // only on a positive result; the instance is written and released either way.
        if (transfer.BeginTransfer("Base", "FuzzFields", nullptr, true) > 0)
        {
            TransferManagedFields(transfer, instance, fuzz::ManagedFieldFuzzClass(), nullptr);
            transfer.EndTransfer();
        }
        transfer.GetCachedReader().End();
        WriteAndRemap(instance);
    }

    const std::string text(reinterpret_cast<const char*>(data), size);
    // A new instance for each reader keeps values left by one pass from reaching the next.
    ScriptingObjectPtr instance = fuzz::NewManagedFieldFuzzInstance();
    JsonReadTransfer json(text.c_str(), 0, kMemTempAlloc, false);
    TransferManagedFields(json, instance, fuzz::ManagedFieldFuzzClass(), nullptr);
    WriteAndRemap(instance);
    return 0;
}
