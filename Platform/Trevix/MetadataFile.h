#pragma once
// "global-metadata.dat": the metadata is compiled in, so the file is only a
// consistency check. It holds a small header with a hash of the registered
// images, classes and their fields (names, order, classes, offsets, sizes);
// a file written by a build whose registration differs draws one warning at
// start, since data stored by the one may not read right in the other.
// Nothing is ever loaded from it.

#include <cstdint>
#include <string>

namespace trx
{
struct Class;

constexpr uint32_t kMetadataFileVersion = 2;
constexpr size_t kMetadataFileSize = 16; // "TRXM", version, 64-bit hash

// The hash of what is registered now: images, classes, fields in order.
uint64_t ComputeMetadataHash();
// The part one class contributes: its name, sizes and parent, and each
// field's name, class, offset and flags, then its nested classes.
uint64_t ComputeClassHash(const Class* klass);

enum class MetadataCheck
{
    kMissing,
    kMatch,
    kMismatch,
    kUnreadable,
};
// Checks <dataFolder>/Metadata/global-metadata.dat; warns on a mismatch or
// an unreadable file, says nothing when there is no file.
MetadataCheck CheckMetadataFile(const std::string& dataFolder);
// The same check on bytes already read (the first kMetadataFileSize bytes
// count; anything after them is ignored); path names the source in warnings.
MetadataCheck CheckMetadataBytes(const unsigned char* data, size_t size, const std::string& path);
// Writes the file for the current registration (the content build step).
bool WriteMetadataFile(const std::string& path);
} // namespace trx
