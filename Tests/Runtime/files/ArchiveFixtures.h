/*
 * Appends big-endian integers and NUL-terminated texts to strings and assembles them into three
 * container layouts. BuildArchive encodes each block through StoredBytes, records its sizes and
 * puts the blocks info before or after the data. BuildLegacyStreamArchive lays out a directory and
 * contents, then BuildLegacyStreamArchiveOf encodes them and adds the header; BuildLegacyArchive
 * writes its tables and raw blocks itself. Sizes are the true ones unless an override is nonzero,
 * and overrides go in unchecked, so a caller can make fields contradict the bytes.
 */
#pragma once
// Builds bundle archives byte by byte for tests and benchmarks, so that no
// binary fixture needs keeping: any block layout, kind and signature.
#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace archive_fixtures
{
inline void PutU16(std::string& out, uint16_t v)
{
    out.push_back(char(v >> 8));
    out.push_back(char(v));
}

inline void PutU32(std::string& out, uint32_t v)
{
    // The counter has to be signed: after the last byte it becomes -8 and ends the loop.
    // 0x01020304 is appended as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char(v >> shift));
}

inline void PutU64(std::string& out, uint64_t v)
{
    PutU32(out, uint32_t(v >> 32));
    PutU32(out, uint32_t(v));
}

// The text takes its length plus one byte. A NUL inside the text would end it early for a reader.
inline void PutText(std::string& out, const std::string& text)
{
    out += text;
    out.push_back('\0');
}

inline std::string RandomBytes(size_t count, uint32_t seed)
{
    // The standard fixes the output of mt19937 for a given seed, so the same seed yields the same
    // bytes with every library.
    std::mt19937 rng(seed);
    std::string out(count, '\0');
    for (char& c : out)
        c = char(rng());
    return out;
}

// Text that compresses well but not trivially.
inline std::string CompressibleBytes(size_t count, uint32_t seed)
{
    std::mt19937 rng(seed);
    static const char* words[] = {"mesh ", "texture ", "shader ", "bundle ", "scene ", "prefab ", "clip "};
    std::string out;
    while (out.size() < count)
        out += words[rng() % 7];
    // The loop stops at or past count, so the last word is cut to give exactly count bytes.
    out.resize(count);
    return out;
}

inline std::string EncodeLz4(const std::string& data, bool highCompression = false)
{
    // LZ4 takes int sizes, so data has to stay below 2 GB. With LZ4_compressBound bytes of room,
    // the output cannot run out of space.
    std::string out(size_t(LZ4_compressBound(int(data.size()))), '\0');
    const int n = highCompression ? LZ4_compress_HC(data.data(), out.data(), int(data.size()), int(out.size()), 9)
                                  : LZ4_compress_default(data.data(), out.data(), int(data.size()), int(out.size()));
    // LZ4 returns 0 or less on failure, which becomes an empty string here.
    out.resize(size_t(n > 0 ? n : 0));
    return out;
}

// 5 property bytes then the raw LZMA stream (with an end mark).
inline std::string EncodeLzma(const std::string& data)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    uint8_t properties[5];
    lzma_properties_encode(&filters[0], properties);
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        return std::string();
    std::string out(reinterpret_cast<const char*>(properties), 5);
    // Half as much again plus 4096 bytes leaves room for random data, which LZMA makes slightly
    // larger, and for tiny inputs.
    std::string buffer(data.size() + data.size() / 2 + 4096, '\0');
    stream.next_in = reinterpret_cast<const uint8_t*>(data.data());
    stream.avail_in = data.size();
    stream.next_out = reinterpret_cast<uint8_t*>(buffer.data());
    stream.avail_out = buffer.size();
    // Input and output are both set up whole, so the loop only repeats until the encoder reports
    // something other than LZMA_OK; LZMA_STREAM_END, the normal finish, is such a value.
    while (lzma_code(&stream, LZMA_FINISH) == LZMA_OK)
    {
    }
    out.append(buffer.data(), stream.total_out);
    lzma_end(&stream);
    return out;
}

struct Block
{
    Block(std::string bytes, uint32_t blockKind = 0, bool isStreamed = false) : data(std::move(bytes)), kind(blockKind), streamed(isStreamed) {}

    std::string data;
    // 0 is stored, 1 LZMA, 2 LZ4 and 3 LZ4 high compression. Any other value is stored too, yet
    // still goes into the block's record as given.
    uint32_t kind = 0;
    // Sets 0x40 beside the kind in the block's record; the bytes are unaffected.
    bool streamed = false;
    // Stored bytes as they are, e.g. to forge sizes; empty: encoded from data.
    std::string stored;
    // Decoded size to state in the record; 0 means the size of data, so a size of zero can't be
    // forged for a block that has data.
    uint32_t declaredSize = 0;
};

struct Node
{
    std::string name;
    // Counted from the start of all decoded blocks joined together: a file that follows one of
    // 300000 bytes has offset 300000.
    uint64_t offset;
    uint64_t size;
    uint32_t flags;
};

inline std::string StoredBytes(const Block& block)
{
    if (!block.stored.empty())
        return block.stored;
    switch (block.kind)
    {
        case 1: return EncodeLzma(block.data);
        case 2: return EncodeLz4(block.data);
        case 3: return EncodeLz4(block.data, true);
        default: return block.data;
    }
}

struct ArchiveOptions
{
    // 0x40 directory in the blocks info; add 0x80 for the blocks info at the end.
    uint32_t flags = 0x40;
    // Compression of the blocks info: 0, 1 or 2.
    uint32_t blocksInfoKind = 0;
    // Stated decoded blocks-info size instead of the true one (forged archives).
    uint32_t declaredBlocksInfoSize = 0;
    // Stored blocks info instead of the encoded one (forged archives).
    std::string storedBlocksInfo;
    std::string playerVersion;
    std::string engineVersion;
    // When false, the field is written as 0 and declaredTotalSize is ignored.
    bool writeTotalSize = true;
    // Stated total size instead of the true one (forged downloads).
    uint64_t declaredTotalSize = 0;
};

inline std::string BuildArchive(const std::vector<Block>& blocks, const std::vector<Node>& nodes, const ArchiveOptions& options = ArchiveOptions())
{
    std::string data;
    // Sixteen zero bytes come first, so the block count is at offset 16 and the 10-byte block
    // records start at 20.
    std::string info(16, '\0');
    PutU32(info, uint32_t(blocks.size()));
    for (const Block& block : blocks)
    {
        const std::string stored = StoredBytes(block);
        PutU32(info, block.declaredSize != 0 ? block.declaredSize : uint32_t(block.data.size()));
        PutU32(info, uint32_t(stored.size()));
        PutU16(info, uint16_t(block.kind | (block.streamed ? 0x40 : 0)));
        data += stored;
    }
    // Without 0x40 the nodes are left out, and the blocks info ends after the block records.
    if ((options.flags & 0x40) != 0)
    {
        PutU32(info, uint32_t(nodes.size()));
        for (const Node& node : nodes)
        {
            PutU64(info, node.offset);
            PutU64(info, node.size);
            PutU32(info, node.flags);
            PutText(info, node.name);
        }
    }
    std::string storedInfo = options.blocksInfoKind == 2 ? EncodeLz4(info) : options.blocksInfoKind == 1 ? EncodeLzma(info) : info;
    if (!options.storedBlocksInfo.empty())
        storedInfo = options.storedBlocksInfo;
    std::string header;
    PutText(header, "NorvaFS");
    PutU32(header, 6);
    PutText(header, options.playerVersion);
    PutText(header, options.engineVersion);
    // The 20 bytes are the fields still to be written: 8 for the total, then 4 each for the stored
    // size, decoded size and flags. With empty version texts the header is 14 + 20 = 34 bytes.
    const uint64_t total = header.size() + 20 + storedInfo.size() + data.size();
    PutU64(header, !options.writeTotalSize ? 0 : options.declaredTotalSize != 0 ? options.declaredTotalSize : total);
    PutU32(header, uint32_t(storedInfo.size()));
    // Still the size of the generated info when storedBlocksInfo replaces it, so a replacement
    // with another decoded size needs declaredBlocksInfoSize as well.
    PutU32(header, options.declaredBlocksInfoSize != 0 ? options.declaredBlocksInfoSize : uint32_t(info.size()));
    PutU32(header, options.flags | options.blocksInfoKind);
    if ((options.flags & 0x80) != 0)
        return header + data + storedInfo;
    return header + storedInfo + data;
}

// Declared ahead because the next function calls it. The default version belongs here alone; C++
// rejects repeating it in the definition.
inline std::string BuildLegacyStreamArchiveOf(bool lzma, const std::string& plain, uint32_t version = 3);

// Legacy streamed archive: the directory and the files in one LZMA stream
// ("NorvaWeb") or stored ("NorvaRaw").
inline std::string BuildLegacyStreamArchive(bool lzma, const std::vector<std::pair<std::string, std::string>>& files, uint32_t version = 3)
{
    std::string directory;
    // The directory's full size is needed before any offset can be written. It has a 4-byte count,
    // then for each file the name, its NUL and two 4-byte fields, hence 9. One file "a" of 3 bytes
    // gives 4 + 1 + 9 = 14, so its contents start at 14.
    size_t directorySize = 4;
    for (const auto& file : files)
        directorySize += file.first.size() + 9;
    PutU32(directory, uint32_t(files.size()));
    std::string contents;
    for (const auto& file : files)
    {
        PutText(directory, file.first);
        PutU32(directory, uint32_t(directorySize + contents.size()));
        PutU32(directory, uint32_t(file.second.size()));
        contents += file.second;
    }
    return BuildLegacyStreamArchiveOf(lzma, directory + contents, version);
}

// The same around decoded data given whole (forged directories).
inline std::string BuildLegacyStreamArchiveOf(bool lzma, const std::string& plain, uint32_t version)
{
    std::string stored = plain;
    if (lzma)
    {
        const std::string encoded = EncodeLzma(plain);
        std::string sizeField;
        PutU64(sizeField, plain.size());
        // The 8-byte decoded size goes between the 5 property bytes and the LZMA stream, so the
        // compressed data starts 13 bytes in.
        stored = encoded.substr(0, 5) + sizeField + encoded.substr(5);
    }
    auto header = [&](uint32_t headerSize) {
        std::string out;
        PutText(out, lzma ? "NorvaWeb" : "NorvaRaw");
        PutU32(out, version);
        PutText(out, "3.x.x");
        PutText(out, "4.0.0");
        if (version >= 4)
            out += std::string(20, '\0');
        PutU32(out, 0);
        PutU32(out, headerSize);
        PutU32(out, 1);
        PutU32(out, 1);
        PutU32(out, uint32_t(stored.size()));
        PutU32(out, uint32_t(plain.size()));
        if (version >= 2)
            PutU32(out, uint32_t(headerSize + stored.size()));
        if (version >= 3)
            PutU32(out, 0);
        return out;
    };
    // The header contains its own size, so it is built once with 0 to measure it and again with
    // the result. That works because the field is 4 bytes wide whatever its value. Version 2 gives
    // 53 bytes, version 3 gives 57.
    const uint32_t headerSize = uint32_t(header(0).size());
    return header(headerSize) + stored;
}

// Legacy "NorvaArchive" (version 5): info block at a stored position, then the
// data; every block stored raw with the given kind flag.
inline std::string BuildLegacyArchive(const std::vector<std::string>& blocks, const std::vector<Node>& nodes, uint32_t version = 5)
{
    // The signature with its NUL takes 13 bytes and this position field 8, so the info starts
    // right after them at 21.
    const uint64_t infoPosition = 13 + 8;
    std::string info;
    PutU32(info, version);
    PutText(info, "");
    PutText(info, "");
    info += std::string(24, '\0');
    const uint32_t infoSize = uint32_t(info.size() + 4);
    PutU32(info, infoSize);
    std::string rest;
    PutU32(rest, uint32_t(nodes.size()));
    for (const Node& node : nodes)
    {
        PutU64(rest, node.offset);
        PutU64(rest, node.size);
        PutU32(rest, node.flags);
        PutText(rest, node.name);
    }
    PutU32(rest, uint32_t(blocks.size()));
    std::string data;
    if (!blocks.empty())
    {
        uint64_t at = 0;
        std::string records;
        // Both tables have one entry more than there are blocks, the last holding the end. Blocks
        // of 5 and 3 bytes give 0, 5, 8 here and the same positions in the 16-byte records that
        // follow.
        PutU64(rest, 0);
        for (const std::string& block : blocks)
        {
            PutU64(records, at);
            PutU32(records, 0);
            PutU32(records, 0);
            at += block.size();
            PutU64(rest, at);
            data += block;
        }
        PutU64(records, at);
        PutU32(records, 0);
        PutU32(records, 0);
        rest += records;
    }
    std::string out;
    PutText(out, "NorvaArchive");
    PutU64(out, infoPosition);
    out += info;
    // Position of the data from the start of the archive; the 4 counts this field itself, which
    // out does not hold yet.
    PutU32(out, uint32_t(out.size() + 4 + rest.size()));
    return out + rest + data;
}
}
