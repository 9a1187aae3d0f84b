#pragma once
// Keyframed float curve: the keys and wrap modes as stored. Evaluation and
// its segment caches come with the curve evaluator.
#include <cstdint>

#include "Runtime/core/utility/DynamicArray.h"

struct Keyframe
{
    float time;
    float value;
    float inSlope;
    float outSlope;

    Keyframe() : time(0.0f), value(0.0f), inSlope(0.0f), outSlope(0.0f) {}
    Keyframe(float inTime, float inValue) : time(inTime), value(inValue), inSlope(0.0f), outSlope(0.0f) {}

    static const char* GetTypeString() { return "Keyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

class AnimationCurve
{
public:
    AnimationCurve() : m_Curve(kMemAnimation), m_PreInfinity(2), m_PostInfinity(2), m_RotationOrder(4), m_CacheValid(false) {}

    dynamic_array<Keyframe>& GetKeys() { return m_Curve; }
    const dynamic_array<Keyframe>& GetKeys() const { return m_Curve; }
    int32_t GetPreInfinity() const { return m_PreInfinity; }
    int32_t GetPostInfinity() const { return m_PostInfinity; }
    void SetPreInfinity(int32_t mode) { m_PreInfinity = mode; }
    void SetPostInfinity(int32_t mode) { m_PostInfinity = mode; }
    // Callers that replace the keys wholesale drop the cached segments.
    void InvalidateCache() { m_CacheValid = false; }
    bool IsCacheValid() const { return m_CacheValid; }

    static const char* GetTypeString() { return "AnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve", 1);
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", 1);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", 1);
        transfer.Transfer(m_RotationOrder, "m_RotationOrder", 1);
        if constexpr (TransferFunction::kIsReading)
            InvalidateCache();
    }

private:
    dynamic_array<Keyframe> m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
    int32_t m_RotationOrder;
    bool m_CacheValid;
};
