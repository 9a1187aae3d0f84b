#pragma once
// The option word every transfer back-end carries and the meta flags passed
// with every field visit.
#include <cstdint>

enum TransferOptions : uint32_t
{
    kTransferNone = 0,
    // Object references are stored as {file ID, path ID} of a serialized file.
    kSerializeGameRelease = 0x1,
    // Fields carrying kMetaHideInJson are skipped by the JSON back-ends.
    kSkipHiddenJsonFields = 0x2,
    // Fields marked kMetaIgnoreInIndex get no index in a built type tree.
    kUnnumberedTypeTreeFields = 0x20,
    kReadingSerializedFile = 0x100,
    kSwapEndianess = 0x200,
    kBuildingComparableTypeTree = 0x2000,
    // Copying one live object into another (write, read and remap passes).
    kCloningObject = 0x4000,
    // References read are produced without being loaded in place.
    kThreadedDeferredReferences = 0x800000,
    kLoadingBuiltinResources = 0x1000000,
    kUnloadUnusedAssets = 0x2000000,
    kCloneReadPass = 0x10000000,
};

enum TransferMetaFlags : uint32_t
{
    kMetaNone = 0,
    kMetaReferenceMember = 0x1,
    kMetaHideInJsonAsBool = 0x100,
    kMetaStrongReference = 0x40,
    kMetaIgnoreInIndex = 0x1000,
    kMetaAlignAfter = 0x4000,
    kMetaAnyChildAligns = 0x8000,
    kMetaHideInJson = 0x80000,
    kMetaAABBVector = 0x200000,
    kMetaJsonHexInt64 = 0x1000000,
};

inline uint16_t SwapBytes16(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t SwapBytes32(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t SwapBytes64(uint64_t v) { return __builtin_bswap64(v); }

// Reverses a 2-, 4- or 8-byte value in place; single bytes stay as they are.
template<class T>
inline void SwapEndianBytes(T& value)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
    if constexpr (sizeof(T) == 2)
    {
        uint16_t v;
        __builtin_memcpy(&v, &value, 2);
        v = SwapBytes16(v);
        __builtin_memcpy(&value, &v, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t v;
        __builtin_memcpy(&v, &value, 4);
        v = SwapBytes32(v);
        __builtin_memcpy(&value, &v, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        uint64_t v;
        __builtin_memcpy(&v, &value, 8);
        v = SwapBytes64(v);
        __builtin_memcpy(&value, &v, 8);
    }
}
