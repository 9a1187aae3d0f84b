#pragma once
// Building, copying and blending the value arrays every animated quantity
// that is not a bone travels in: the constant lists the values with their
// identifiers and types, the array holds the current values grouped by kind.
// Masks say which values are written, weights how much of each a mix holds.
#include <cstdint>

#include "Runtime/animation/vantim/ControllerConstant.h"

namespace vantim
{
// One flag per value of the five blended kinds (booleans have none).
struct ValueArrayMask
{
    OffsetArray<bool> m_PositionValues;
    OffsetArray<bool> m_QuaternionValues;
    OffsetArray<bool> m_ScaleValues;
    OffsetArray<bool> m_FloatValues;
    OffsetArray<bool> m_IntValues;
};

// One weight per value; integers come before floats here, unlike the mask.
struct ValueArrayWeight
{
    OffsetArray<float> m_PositionValues;
    OffsetArray<float> m_QuaternionValues;
    OffsetArray<float> m_ScaleValues;
    OffsetArray<float> m_IntValues;
    OffsetArray<float> m_FloatValues;
};

// count entries {0, type, i}; null when out of memory.
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator);
ValueConstant* InitializeValueArrayConstant(ValueArrayConstant& constant, uint32_t type, uint32_t count, memory::Allocator& allocator);
// The first count entries of source (at most its own count).
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, uint32_t count, memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);
// The first entry with the identifier; -1 for none (or no constant).
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

// One block: positions (0, 0, 0), rotations identity, scales (1, 1, 1) with a
// zero fourth lane, numbers and flags 0. Released with DestroyValueArray.
ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);
// Each kind, as many values as both hold.
void CopyValueArray(const ValueArray& source, ValueArray& destination);
// The values whose flag is set; booleans are not copied.
void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
// Through maps between two constants: map[i] names the matching entry of the
// other constant (-1 none); entries of differing or storage-less types are skipped.
void CopyValueArrayByDestinationMap(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                                    ValueArray& destination, const int32_t* map);
void CopyValueArrayBySourceMap(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                               ValueArray& destination, const int32_t* map);

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);
void SetValueArrayMask(ValueArrayMask& mask, bool flag);
void ClearValueArrayMask(ValueArrayMask& mask);
void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void InvertValueArrayMask(ValueArrayMask& mask);

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArrayWeight(ValueArrayWeight* weights, memory::Allocator& allocator);
void SetValueArrayWeight(ValueArrayWeight& weights, float value);

// Adds one mixer input of weight w to the output where the input is written.
void AccumulateValueArray(ValueArray& output, ValueArrayWeight& sums, ValueArrayMask& written, const ValueArray& input, const ValueArrayMask& inputMask,
                          float w);
// Fills what a mix left short of weight 1 from the defaults (when given), then
// normalises every written rotation.
void FinishValueArrayBlend(ValueArray& output, const ValueArrayMask& written, const ValueArrayWeight& sums, const ValueArray* defaults);
// Blends one layer of weight w over the output (or the defaults where the
// output still holds them).
void BlendValueArrayLayer(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive, ValueArray& output,
                          ValueArrayMask& stillDefault, float w);
// An additive clip's values relative to its reference pose; the layer
// blend (BlendValueArrayLayer, additive) adds them back, w times.
void SubtractValueArrayReference(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask);

// Quaternion helpers of the blends.
float4 QuaternionMultiply(const float4& a, const float4& b);
// Identity for an all-zero quaternion, which has no direction.
float4 NormalizeQuaternion(const float4& q);
} // namespace vantim
