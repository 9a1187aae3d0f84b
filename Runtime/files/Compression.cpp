/*
 * Wraps LZ4 blocks and raw LZMA data behind common compressor and decompressor interfaces, chosen
 * by the factories at the end. LZ4 works on whole blocks only, while LZMA also decodes in pieces
 * through a context made by CreateStreamContext, fed to DecompressStream and freed by
 * ReleaseStreamContext. Both LZMA paths set up their decoder in InitLzmaDecoder, which bounds the
 * dictionary memory. Size arguments are in-out, and a true result can still mean less output than
 * requested, so callers must check the returned sizes.
 */
#include "Runtime/files/Compression.h"

#include <lz4.h>
#include <lzma.h>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/CheckedProduct.h"

namespace
{
// The LZ4 block API works on int sizes.
constexpr uint32_t kLz4MaxSize = 0x7FFFFFFE;
// The largest input LZ4 accepts, LZ4_MAX_INPUT_SIZE.
constexpr uint32_t kLz4MaxInputForBound = 0x7E000000;
constexpr uint32_t kLzmaPropertiesSize = 5;
// A stream's dictionary is allocated up front from its property bytes, so a
// forged header could otherwise ask for 4 GiB before a single byte is decoded.
constexpr uint32_t kMaxLzmaStreamDictionary = 256u << 20;

void* LzmaAlloc(void*, size_t count, size_t size)
{
    size_t bytes = 0;
    // A count and size whose product does not fit yield null, which liblzma reports as a memory
    // error.
    if (!CheckedProduct(count, size, &bytes))
        return nullptr;
    return AllocateMemory(bytes, kDefaultMemoryAlignment, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void LzmaFree(void*, void* pointer)
{
    // The label must match the one used in LzmaAlloc.
    FreeMemory(pointer, kMemFile);
}

const lzma_allocator g_LzmaAllocator = {LzmaAlloc, LzmaFree, nullptr};

struct LzmaStreamState
{
    lzma_stream stream = LZMA_STREAM_INIT;
    // True once the property bytes have been consumed and the decoder exists; until then there is
    // nothing for lzma_end to release.
    bool setUp = false;
    // A stream's dictionary above the cap is refused; a chunk's is cut to its
    // known output size instead.
    uint32_t dictionaryCap = kMaxLzmaStreamDictionary;
    bool shrinkDictionary = false;
};

// Sets up a raw decoder from the 5 property bytes; a dictionary above the cap
// is refused or shrunk to it.
bool InitLzmaDecoder(lzma_stream& stream, const uint8_t* properties, uint32_t dictionaryCap, bool refuseLarger)
{
    lzma_filter filters[2];
    filters[0].id = LZMA_FILTER_LZMA1;
    filters[0].options = nullptr;
    // liblzma reads the filter array up to this terminator.
    filters[1].id = LZMA_VLI_UNKNOWN;
    filters[1].options = nullptr;
    // On success this allocates the options through g_LzmaAllocator, so both the refusal and the
    // normal path below have to free them with LzmaFree.
    if (lzma_properties_decode(&filters[0], &g_LzmaAllocator, properties, kLzmaPropertiesSize) != LZMA_OK)
        return false;
    lzma_options_lzma* options = static_cast<lzma_options_lzma*>(filters[0].options);
    if (options->dict_size > dictionaryCap)
    {
        if (refuseLarger)
        {
            ErrorString(Format("LZMA stream asks for a dictionary of %u bytes, more than the limit of %u", options->dict_size, dictionaryCap));
            LzmaFree(nullptr, options);
            return false;
        }
        // liblzma has a minimum dictionary of 4096 bytes. A claimed 8 MiB with a cap of 1 MiB
        // becomes 1 MiB, and with a cap of 100 bytes it becomes 4096.
        options->dict_size = dictionaryCap < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : dictionaryCap;
    }
    stream.allocator = &g_LzmaAllocator;
    const lzma_ret result = lzma_raw_decoder(&stream, filters);
    LzmaFree(nullptr, options);
    return result == LZMA_OK;
}
}

uint32_t Lz4Compressor::GetMaxCompressedSize(uint32_t size) const
{
    if (size > kLz4MaxInputForBound)
        return 0;
    // Worst-case growth for incompressible data: 1000 bytes need up to 1000 + 3 + 16 = 1019. A
    // result of 0 means the input is too large.
    return size + size / 255 + 16;
}

bool Lz4Compressor::Compress(const void* source, uint32_t sourceSize, void* destination, uint32_t* destinationSize, int)
{
    // The limits keep the casts to int below from turning negative. The sizes are left untouched
    // when this check refuses.
    if (destinationSize == nullptr || sourceSize > kLz4MaxSize || *destinationSize > kLz4MaxSize)
        return false;
    // LZ4 returns 0 when the output does not fit, which becomes a false result with size 0.
    const int produced = LZ4_compress_default(static_cast<const char*>(source), static_cast<char*>(destination), int(sourceSize), int(*destinationSize));
    *destinationSize = produced > 0 ? uint32_t(produced) : 0;
    return produced > 0;
}

bool Lz4Decompressor::Decompress(const void* source, uint32_t* sourceSize, void* destination, uint32_t* destinationSize)
{
    if (sourceSize == nullptr || destinationSize == nullptr || *sourceSize > kLz4MaxSize || *destinationSize > kLz4MaxSize)
        return false;
    // The source must be exactly one complete block, since LZ4 takes its end from the given size.
    // Malformed data or a destination that is too small gives a negative result, and a block that
    // decodes to nothing is reported as failure too.
    const int produced = LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination), int(*sourceSize), int(*destinationSize));
    *destinationSize = produced > 0 ? uint32_t(produced) : 0;
    return produced > 0;
}

bool LzmaDecompressor::Decompress(const void* source, uint32_t* sourceSize, void* destination, uint32_t* destinationSize)
{
    if (sourceSize == nullptr || destinationSize == nullptr || *sourceSize < kLzmaPropertiesSize)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    lzma_stream stream = LZMA_STREAM_INIT;
    // The output size is known, so no match can reach further back than it:
    // a dictionary of that size decodes the same bytes without trusting the
    // size the properties claim.
    if (!InitLzmaDecoder(stream, bytes, *destinationSize, false))
    {
        lzma_end(&stream);
        return false;
    }
    stream.next_in = bytes + kLzmaPropertiesSize;
    stream.avail_in = *sourceSize - kLzmaPropertiesSize;
    stream.next_out = static_cast<uint8_t*>(destination);
    stream.avail_out = *destinationSize;
    bool ok = true;
    // Raw LZMA data may lack an end mark, so a full output buffer is the normal way to finish.
    while (stream.avail_out > 0)
    {
        // Progress lowers this sum by consuming input or producing output. If it stays the same,
        // the input has run out; the loop then ends with ok still true, so truncated data shows
        // only as a smaller destinationSize.
        const size_t before = stream.avail_in + stream.avail_out;
        const lzma_ret result = lzma_code(&stream, LZMA_RUN);
        if (result == LZMA_STREAM_END)
            break;
        // LZMA_BUF_ERROR only says that no progress was possible and is left to the check below.
        if (result != LZMA_OK && result != LZMA_BUF_ERROR)
        {
            ok = false;
            break;
        }
        if (stream.avail_in + stream.avail_out == before)
            break;
    }
    if (ok)
    {
        *sourceSize = uint32_t(stream.total_in) + kLzmaPropertiesSize;
        *destinationSize = uint32_t(stream.total_out);
    }
    lzma_end(&stream);
    return ok;
}

bool LzmaDecompressor::CreateStreamContext(void** context)
{
    if (context == nullptr)
        return false;
    // The incoming value is read, so callers must set it to null before the first use. A context
    // that already exists is reset for a new stream instead of being allocated again.
    LzmaStreamState* state = static_cast<LzmaStreamState*>(*context);
    if (state == nullptr)
    {
        state = NORVA_NEW(LzmaStreamState, kMemFile)();
        if (state == nullptr)
            return false;
        *context = state;
    }
    else if (state->setUp)
    {
        lzma_end(&state->stream);
    }
    state->stream = LZMA_STREAM_INIT;
    state->setUp = false;
    // A reset also drops any limit set by LimitLzmaStreamDictionary, which must then be called
    // again.
    state->dictionaryCap = kMaxLzmaStreamDictionary;
    state->shrinkDictionary = false;
    return true;
}

void LimitLzmaStreamDictionary(void* context, uint32_t outputSize)
{
    LzmaStreamState* state = static_cast<LzmaStreamState*>(context);
    // Once the decoder is set up its dictionary is already allocated, so a late call changes
    // nothing.
    if (state == nullptr || state->setUp)
        return;
    state->dictionaryCap = outputSize < kMaxLzmaStreamDictionary ? outputSize : kMaxLzmaStreamDictionary;
    state->shrinkDictionary = true;
}

void LzmaDecompressor::ReleaseStreamContext(void* context)
{
    LzmaStreamState* state = static_cast<LzmaStreamState*>(context);
    if (state == nullptr)
        return;
    if (state->setUp)
        lzma_end(&state->stream);
    NORVA_DELETE(state, kMemFile);
}

bool LzmaDecompressor::DecompressStream(void* context, const void* source, uint32_t* sourceSize, void* destination, uint32_t* destinationSize, bool finish)
{
    LzmaStreamState* state = static_cast<LzmaStreamState*>(context);
    if (state == nullptr || sourceSize == nullptr || destinationSize == nullptr)
        return false;
    const uint8_t* input = static_cast<const uint8_t*>(source);
    uint32_t available = source != nullptr ? *sourceSize : 0;
    uint32_t consumed = 0;
    if (!state->setUp)
    {
        // The five property bytes must arrive together in the first call; fewer are refused and
        // not kept for the next one.
        if (available < kLzmaPropertiesSize)
            return false;
        if (!InitLzmaDecoder(state->stream, input, state->dictionaryCap, !state->shrinkDictionary))
        {
            lzma_end(&state->stream);
            // With setUp still false, the next call starts again from property bytes.
            state->stream = LZMA_STREAM_INIT;
            return false;
        }
        state->setUp = true;
        consumed = kLzmaPropertiesSize;
    }
    lzma_stream& stream = state->stream;
    // A call without new input is allowed and can still drain output that the decoder holds back.
    stream.next_in = available > consumed ? input + consumed : nullptr;
    stream.avail_in = available - consumed;
    stream.next_out = static_cast<uint8_t*>(destination);
    stream.avail_out = *destinationSize;
    // The stream's totals run across calls, so each call reports the difference. If the first call
    // consumes all of 100 bytes, that is 5 property bytes plus 95 from the stream. Unlike
    // Decompress, the sizes are written even when decoding fails.
    const uint64_t inBefore = stream.total_in;
    const uint64_t outBefore = stream.total_out;
    bool ok = true;
    while (stream.avail_out > 0)
    {
        const size_t before = stream.avail_in + stream.avail_out;
        const lzma_ret result = lzma_code(&stream, finish ? LZMA_FINISH : LZMA_RUN);
        if (result == LZMA_STREAM_END)
            break;
        if (result != LZMA_OK && result != LZMA_BUF_ERROR)
        {
            ok = false;
            break;
        }
        // Needs more input (or, finishing, reached the end without an end mark).
        if (stream.avail_in + stream.avail_out == before)
            break;
    }
    *sourceSize = consumed + uint32_t(stream.total_in - inBefore);
    *destinationSize = uint32_t(stream.total_out - outBefore);
    // Drops the pointer to the caller's buffer, which need not outlive the call.
    stream.next_in = nullptr;
    stream.avail_in = 0;
    return ok;
}

ICompressor* CreateCompressor(uint32_t kind, MemoryLabel label)
{
    // No compression gives null without an error message, so null alone does not mean failure.
    if (kind == kCompressionNone)
        return nullptr;
    if (kind == kCompressionLz4)
        return NORVA_NEW(Lz4Compressor, label)();
    ErrorString(Format("Compressing this format (%d) is not supported on this platform.", int(kind)));
    return nullptr;
}

IDecompressor* CreateDecompressor(uint32_t kind, MemoryLabel label)
{
    switch (kind)
    {
        case kCompressionNone:
            return nullptr;
        case kCompressionLzma:
            return NORVA_NEW(LzmaDecompressor, label)();
        case kCompressionLz4:
        // LZ4HC differs only in how it searches for matches while compressing; its blocks have the
        // same format, so one decoder serves both.
        case kCompressionLz4HC:
            return NORVA_NEW(Lz4Decompressor, label)();
        default:
            ErrorString(Format("Decompressing this format (%d) is not supported on this platform.", int(kind)));
            return nullptr;
    }
}

void DestroyCompressor(ICompressor* compressor, MemoryLabel label)
{
    if (compressor != nullptr)
        NORVA_DELETE(compressor, label);
}

void DestroyDecompressor(IDecompressor* decompressor, MemoryLabel label)
{
    if (decompressor != nullptr)
        NORVA_DELETE(decompressor, label);
}
