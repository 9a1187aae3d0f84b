#pragma once
// Pieces of the legacy sampler that tests and the benchmark reach directly.
#include <cstddef>
#include <cstdint>

class AnimationState;
class Object;
struct AnimationBoundCurve;

// The address of one clip curve; texts point into the clip's records.
struct CurveID
{
    const char* path;
    int32_t classID;
    const char* attribute;
    Object* script;
    uint32_t hash;
};

// The classic ELF string hash over signed characters.
uint32_t ComputeElfHash(const char* text);
// ElfHash(path) ^ 4 ^ ElfHash(attribute), never below 2.
uint32_t ComputeCurveIDHash(const char* path, const char* attribute);

struct LegacyPropertyBinding
{
    int32_t bindType = 0;
    void* valueAddress = nullptr;
};
// Transform channels, GameObject activity, material properties and plain
// fields found through the class's type tree.
LegacyPropertyBinding ClassifyLegacyProperty(int32_t classID, Object& target, const char* attribute);
void SetLegacyBoundCurveFloat(const AnimationBoundCurve& bound, float value);

// One weight per candidate; the sum before normalising is answered.
float CalculateBlendWeights(AnimationState* const* candidates, size_t count, const bool* included, float* weights);

void ClearLegacyTypeTreeCache();
