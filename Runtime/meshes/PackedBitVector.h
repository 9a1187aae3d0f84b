#pragma once
// Numbers packed with a fixed number of bits each into one little-endian bit
// string: floats quantized between a start and start + range, unsigned
// integers, and unit quaternions in 32 bits. Compressed meshes and
// compressed rotation curves are built from them. Stored data is not
// trusted: a reader never reads past the byte string, and answers false when
// the string cannot hold the items asked for.
#include <cstdint>
#include <string>

#include "Runtime/core/math/AnimationCurve.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/utility/DynamicArray.h"

class PackedBitVector
{
public:
    PackedBitVector() : m_NumItems(0), m_Range(0.0f), m_Start(0.0f), m_Data(kMemDynamicArray), m_BitSize(0) {}

    // chunkCount chunks of itemsPerChunk floats, chunk j at byte j * stride
    // of source. adjustBitSize adds ceil(log2(range)) to bitSize.
    void PackFloats(const float* source, uint32_t itemsPerChunk, uint32_t stride, uint32_t chunkCount, int32_t bitSize, bool adjustBitSize);
    // chunkCount chunks from item firstItem on; chunkCount -1: all items.
    bool UnpackFloats(float* destination, uint32_t itemsPerChunk, uint32_t stride, uint32_t firstItem, int32_t chunkCount) const;
    void PackInts(const uint32_t* source, uint32_t count);
    void PackInts(const uint16_t* source, uint32_t count);
    // All items from the first.
    bool UnpackInts(uint32_t* destination) const;
    bool UnpackInts(uint16_t* destination) const;
    void PackQuaternions(const Quaternionf* source, uint32_t count);
    bool UnpackQuaternions(Quaternionf* destination) const;

    uint32_t GetItemCount() const { return m_NumItems; }
    bool IsEmpty() const { return m_NumItems == 0; }
    // True when the string holds firstItem + count items of bitSize bits.
    bool HoldsItems(uint64_t firstItem, uint64_t count, uint32_t bitSize) const;
    float GetRange() const { return m_Range; }
    float GetStart() const { return m_Start; }
    uint8_t GetBitSize() const { return m_BitSize; }
    const dynamic_array<uint8_t>& GetData() const { return m_Data; }
    void Clear();

    static const char* GetTypeString() { return "PackedBitVector"; }

protected:
    template<class T>
    void PackIntegers(const T* source, uint32_t count);
    template<class T>
    bool UnpackIntegers(T* destination) const;

    uint32_t m_NumItems;
    float m_Range;
    float m_Start;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize;
};

// The float form: items, range, start, the bytes, the bit size.
class PackedFloatVector : public PackedBitVector
{
public:
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The integer form: items, the bytes, the bit size.
class PackedIntVector : public PackedBitVector
{
public:
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The rotation form: items and the bytes, 32 bits each.
class PackedQuatVector : public PackedBitVector
{
public:
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A stored rotation curve: key times in hundredths of a second as
// differences, values as quaternions, slopes in 6 bits. The animation clip
// owns the codec (CompressRotationCurve and its reader).
class CompressedAnimationCurve
{
public:
    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::string m_Path;
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;
};
