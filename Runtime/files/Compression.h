#pragma once
// Compression kinds of archive blocks and other compressed engine data, and
// the codec objects behind them. Callers own what the factories return and
// destroy it with the label they passed.
#include <cstdint>
#include "Runtime/core/memory/MemoryLabel.h"

enum CompressionKind : uint32_t
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3,
    kCompressionKindCount = 5,
};

class ICompressor
{
public:
    ICompressor() = default;
    ICompressor(const ICompressor&) = delete;
    ICompressor& operator=(const ICompressor&) = delete;
    virtual ~ICompressor() = default;

    virtual CompressionKind GetCompressionType() const = 0;
    virtual uint32_t GetMaxCompressedSize(uint32_t size) const = 0;
    // destinationSize: capacity in, bytes produced out.
    virtual bool Compress(const void* source, uint32_t sourceSize, void* destination, uint32_t* destinationSize, int level) = 0;
    virtual bool CreateStreamContext(void** context, int level) = 0;
    virtual void ReleaseStreamContext(void* context) = 0;
    virtual bool CompressStream(void* context, const void* source, uint32_t* sourceSize, void* destination, uint32_t* destinationSize, bool finish) = 0;
};

class IDecompressor
{
public:
    IDecompressor() = default;
    IDecompressor(const IDecompressor&) = delete;
    IDecompressor& operator=(const IDecompressor&) = delete;
    virtual ~IDecompressor() = default;

    virtual CompressionKind GetCompressionType() const = 0;
    // Sizes carry the available count in and the count consumed or produced out.
    virtual bool Decompress(const void* source, uint32_t* sourceSize, void* destination, uint32_t* destinationSize) = 0;
    virtual bool CreateStreamContext(void** context) = 0;
    virtual void ReleaseStreamContext(void* context) = 0;
    virtual bool DecompressStream(void* context, const void* source, uint32_t* sourceSize, void* destination, uint32_t* destinationSize, bool finish) = 0;
};

class Lz4Compressor : public ICompressor
{
public:
    CompressionKind GetCompressionType() const override { return kCompressionLz4; }
    uint32_t GetMaxCompressedSize(uint32_t size) const override;
    bool Compress(const void* source, uint32_t sourceSize, void* destination, uint32_t* destinationSize, int level) override;
    bool CreateStreamContext(void**, int) override { return false; }
    void ReleaseStreamContext(void*) override {}
    bool CompressStream(void*, const void*, uint32_t*, void*, uint32_t*, bool) override { return false; }
};

class Lz4Decompressor : public IDecompressor
{
public:
    CompressionKind GetCompressionType() const override { return kCompressionLz4; }
    bool Decompress(const void* source, uint32_t* sourceSize, void* destination, uint32_t* destinationSize) override;
    bool CreateStreamContext(void**) override { return false; }
    void ReleaseStreamContext(void*) override {}
    bool DecompressStream(void*, const void*, uint32_t*, void*, uint32_t*, bool) override { return false; }
};

// Raw LZMA streams that start with the 5 property bytes.
class LzmaDecompressor : public IDecompressor
{
public:
    CompressionKind GetCompressionType() const override { return kCompressionLzma; }
    bool Decompress(const void* source, uint32_t* sourceSize, void* destination, uint32_t* destinationSize) override;
    bool CreateStreamContext(void** context) override;
    void ReleaseStreamContext(void* context) override;
    bool DecompressStream(void* context, const void* source, uint32_t* sourceSize, void* destination, uint32_t* destinationSize, bool finish) override;
};

ICompressor* CreateCompressor(uint32_t kind, MemoryLabel label);
IDecompressor* CreateDecompressor(uint32_t kind, MemoryLabel label);
void DestroyCompressor(ICompressor* compressor, MemoryLabel label);
void DestroyDecompressor(IDecompressor* decompressor, MemoryLabel label);
// For an LZMA stream context that decodes a chunk of known size in pieces:
// its dictionary is cut to that size instead of being refused when larger.
// Call before the first DecompressStream of the context.
void LimitLzmaStreamDictionary(void* context, uint32_t outputSize);
