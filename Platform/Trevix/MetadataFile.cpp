/*
 * Condenses the registered classes into one 64-bit hash and keeps it in a 16-byte header, so that
 * a later run can tell whether its classes still match. Writing and checking both get the hash
 * from ComputeMetadataHash, which feeds each image's classes through HashClass into a Hasher. The
 * file check reads at most one header and leaves the verdict to the byte check. Changing what is
 * hashed, or its order, makes files written earlier report a mismatch.
 */
#include "Platform/Trevix/MetadataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/Log.h"

namespace trx
{
namespace
{
constexpr char kMagic[4] = {'T', 'R', 'X', 'M'};

// 64-bit FNV-1a: each byte is XORed in before the multiplication, so the order of the Add calls
// matters as much as their content.
struct Hasher
{
    uint64_t value = 14695981039346656037ull;
    void Add(std::string_view text)
    {
        for (unsigned char c : text)
        {
            value ^= c;
            value *= 1099511628211ull;
        }
        // A separator, so "ab"+"c" differs from "a"+"bc".
        value ^= 0xff;
        value *= 1099511628211ull;
    }
    // Takes the bytes by shifting, lowest first, so the result doesn't depend on the host's byte
    // order. The width is fixed at eight bytes, so no separator is needed.
    void Add(uint64_t number)
    {
        for (int i = 0; i < 8; ++i)
        {
            value ^= (number >> (i * 8)) & 0xff;
            value *= 1099511628211ull;
        }
    }
};

// The parent counts by name only, so a change in its layout shows up in its own hash and not here.
// Fields go in as registered, so reordering them changes the result.
void HashClass(Hasher& hasher, const Class* klass, int depth)
{
    hasher.Add(klass->FullName());
    // Both sizes share one number: 24 and 8 give 0x0000000800000018. The uint32_t casts keep a
    // negative size from sign-extending into the other half.
    hasher.Add(uint64_t(uint32_t(klass->instanceSize)) | uint64_t(uint32_t(klass->valueSize)) << 32);
    hasher.Add(klass->parent != nullptr ? FullTypeName(klass->parent) : std::string());
    for (const Field* field : klass->fields)
    {
        // Retyping a field (a Vector3 made a Color) or moving it changes
        // what stored data means, so both count.
        hasher.Add(field->name);
        hasher.Add(uint64_t(field->type->kind) | uint64_t(field->type->byRef) << 8);
        // A type without a class still adds an empty string, whose separator keeps its place in
        // the sequence.
        hasher.Add(field->type->klass != nullptr ? FullTypeName(field->type->klass) : std::string());
        hasher.Add(uint64_t(uint32_t(field->offset)) | uint64_t(field->flags) << 32);
    }
    // Bounds the recursion: a class at depth 17 still adds its own fields, but its nested classes
    // are left out.
    if (depth > 16)
        return;
    // Sorts a copy, because the class's own list must keep its order.
    std::vector<const Class*> nested(klass->nestedClasses.begin(), klass->nestedClasses.end());
    std::sort(nested.begin(), nested.end(), [](const Class* a, const Class* b) { return a->name < b->name; });
    for (const Class* inner : nested)
        HashClass(hasher, inner, depth + 1);
}

void PutUint32(unsigned char* to, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        to[i] = static_cast<unsigned char>(value >> (i * 8));
}
void PutUint64(unsigned char* to, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        to[i] = static_cast<unsigned char>(value >> (i * 8));
}
// Inverse of the two writers above. Each byte is widened before the shift, since a shift by 32 or
// more would overflow an int; bytes must not exceed 8.
uint64_t GetUint(const unsigned char* from, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint64_t(from[i]) << (i * 8);
    return value;
}

std::string MetadataPath(const std::string& dataFolder)
{
    return dataFolder + "/Metadata/global-metadata.dat";
}
} // namespace

uint64_t ComputeMetadataHash()
{
    // Sorted by name, so the hash does not depend on static start-up order.
    std::vector<Image*> images = GetImages();
    // GetImages seals the metadata, and sealed classes never change and are
    // never removed: the same count of images and classes is the same
    // metadata, so a tool building bundle after bundle hashes it once.
    static std::mutex s_Lock;
    static size_t s_Images = 0, s_Classes = 0;
    static uint64_t s_Hash = 0;
    size_t classCount = 0;
    for (const Image* image : images)
        classCount += image->classes.size();
    // Held through the whole computation, so a second caller waits and then finds the stored hash.
    // The test for zero images keeps the initial zeros from passing as a stored result.
    std::lock_guard<std::mutex> guard(s_Lock);
    if (s_Images == images.size() && s_Classes == classCount && s_Images != 0)
        return s_Hash;
    std::sort(images.begin(), images.end(), [](const Image* a, const Image* b) { return a->name < b->name; });
    Hasher hasher;
    for (const Image* image : images)
    {
        hasher.Add(image->name);
        // Each full name is built once, not at every comparison of the sort.
        std::vector<std::pair<std::string, const Class*>> classes;
        classes.reserve(image->classes.size());
        for (const Class* klass : image->classes)
            classes.emplace_back(klass->FullName(), klass);
        std::sort(classes.begin(), classes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [name, klass] : classes)
            HashClass(hasher, klass, 0);
    }
    s_Images = images.size();
    s_Classes = classCount;
    s_Hash = hasher.value;
    return hasher.value;
}

// A null class gives the hasher's starting value, not zero.
uint64_t ComputeClassHash(const Class* klass)
{
    Hasher hasher;
    if (klass != nullptr)
        HashClass(hasher, klass, 0);
    return hasher.value;
}

MetadataCheck CheckMetadataFile(const std::string& dataFolder)
{
    const std::string path = MetadataPath(dataFolder);
    // Opened without blocking and read only as a regular file: a FIFO
    // without a writer would hold start-up forever, a device never ends.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return MetadataCheck::kMissing;
    struct stat status;
    // Tests the open descriptor rather than the path, so the file examined is the one read below.
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
    {
        close(descriptor);
        TRX_LOG_WARNING("The managed metadata file " + path + " is not a regular file.");
        return MetadataCheck::kUnreadable;
    }
    unsigned char header[kMetadataFileSize];
    size_t read = 0;
    // A read may return fewer bytes than asked, so it repeats until the header is full. End of
    // file or an error stops it early, and the short count then fails the size test in
    // CheckMetadataBytes.
    while (read < sizeof(header))
    {
        const ssize_t got = ::read(descriptor, header + read, sizeof(header) - read);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        read += size_t(got);
    }
    close(descriptor);
    return CheckMetadataBytes(header, read, path);
}

MetadataCheck CheckMetadataBytes(const unsigned char* data, size_t size, const std::string& path)
{
    const unsigned char* header = data;
    // The size is tested before the magic, so memcmp never touches bytes that weren't filled.
    if (data == nullptr || size < kMetadataFileSize || std::memcmp(header, kMagic, 4) != 0)
    {
        TRX_LOG_WARNING("The managed metadata file " + path + " is not a metadata file.");
        return MetadataCheck::kUnreadable;
    }
    const uint32_t version = uint32_t(GetUint(header + 4, 4));
    const uint64_t hash = GetUint(header + 8, 8);
    // A different version settles the result without computing the hash.
    if (version != kMetadataFileVersion || hash != ComputeMetadataHash())
    {
        TRX_LOG_WARNING("The managed metadata file " + path + " was written by a build with different managed classes; stored managed data may not match this build.");
        return MetadataCheck::kMismatch;
    }
    return MetadataCheck::kMatch;
}

bool WriteMetadataFile(const std::string& path)
{
    unsigned char header[kMetadataFileSize];
    std::memcpy(header, kMagic, 4);
    PutUint32(header + 4, kMetadataFileVersion);
    PutUint64(header + 8, ComputeMetadataHash());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        TRX_LOG_ERROR("Can't write the managed metadata file " + path);
        return false;
    }
    const bool written = std::fwrite(header, 1, sizeof(header), file) == sizeof(header);
    // Buffered bytes may reach the disk only here, so a full fwrite alone doesn't prove success.
    // The close runs even after a short write, which releases the file either way.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
    {
        TRX_LOG_ERROR("Writing the managed metadata file " + path + " failed.");
        return false;
    }
    return true;
}
} // namespace trx
