#pragma once
// Keyframed curves over time. Evaluation keeps the cubic of the last segment
// it used, so repeated evaluation inside one segment costs a range test and a
// few multiply-adds. The float curve is the common one; animation uses the
// vector and quaternion forms with the same keys, search and coefficients.
#include <cstdint>
#include <limits>
#include <utility>

#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/utility/DynamicArray.h"

template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl() : time(0.0f), value(), inSlope(), outSlope() {}
    KeyframeTpl(float inTime, const T& inValue) : time(inTime), value(inValue), inSlope(), outSlope() {}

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

// A zero vector or quaternion, not the identity rotation, is the neutral slope.
template<>
inline KeyframeTpl<Quaternionf>::KeyframeTpl() : time(0.0f), value(0, 0, 0, 0), inSlope(0, 0, 0, 0), outSlope(0, 0, 0, 0) {}
template<>
inline KeyframeTpl<Quaternionf>::KeyframeTpl(float inTime, const Quaternionf& inValue) : time(inTime), value(inValue), inSlope(0, 0, 0, 0), outSlope(0, 0, 0, 0) {}

using Keyframe = KeyframeTpl<float>;
using Vector3Keyframe = KeyframeTpl<Vector3f>;
using QuaternionKeyframe = KeyframeTpl<Quaternionf>;

enum CurveWrapMode : int32_t
{
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2,
};

template<class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> KeyframeType;

    // One cubic segment in powers of u = t - time, valid for t in [time, timeEnd).
    struct Cache
    {
        int32_t index;
        float time;
        float timeEnd;
        T coeff[4];

        Cache() { Invalidate(); }
        void Invalidate()
        {
            index = 0;
            time = std::numeric_limits<float>::infinity();
            timeEnd = 0.0f;
            for (T& c : coeff)
                c = T();
        }
    };

    AnimationCurveTpl() : m_Curve(kMemAnimation), m_PreInfinity(kCurveWrapClamp), m_PostInfinity(kCurveWrapClamp), m_RotationOrder(4) {}

    // Honours the wrap modes; uses the given cache or the curve's own.
    T Evaluate(float t, Cache* cache = nullptr) const;
    // Times outside the keys give the first or last key's value.
    T EvaluateClamp(float t, Cache* cache = nullptr) const;
    void InvalidateCache()
    {
        m_Cache.Invalidate();
        m_ClampCache.Invalidate();
    }

    // (first key time, last key time); (+inf, -inf) without keys.
    std::pair<float, float> GetRange() const;

    // Index of the inserted key, or -1 (nothing inserted) when a key has exactly that time.
    int AddKey(const KeyframeType& key);
    // Removes the keys in [first, last).
    void RemoveKeys(int first, int last);
    // Drops keys whose time or value is infinite or NaN.
    void RemoveInvalidKeys();
    void ScaleTime(float factor);
    void SetSegmentLinear(int i);
    void SetLinear();

    dynamic_array<KeyframeType>& GetKeys() { return m_Curve; }
    const dynamic_array<KeyframeType>& GetKeys() const { return m_Curve; }
    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const KeyframeType& GetKey(int index) const { return m_Curve[index]; }
    int32_t GetPreInfinity() const { return m_PreInfinity; }
    int32_t GetPostInfinity() const { return m_PostInfinity; }
    void SetPreInfinity(int32_t mode) { m_PreInfinity = mode; }
    void SetPostInfinity(int32_t mode) { m_PostInfinity = mode; }
    int32_t GetRotationOrder() const { return m_RotationOrder; }
    void SetRotationOrder(int32_t order) { m_RotationOrder = order; }

    // The pieces of evaluation, also used by code that keeps its own caches.
    void FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;
    float WrapTime(float t) const;
    T EvaluateWithoutCache(float t) const;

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
    void FillCache(Cache& cache, float x, float timeOffset) const;
    static void SetConstantCache(Cache& cache, float start, float end, const T& value);

    // Derived state, written by evaluation also through a const curve.
    mutable Cache m_Cache;
    mutable Cache m_ClampCache;
    dynamic_array<KeyframeType> m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
    int32_t m_RotationOrder;
};

extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;

using AnimationCurve = AnimationCurveTpl<float>;
using Vector3Curve = AnimationCurveTpl<Vector3f>;
using QuaternionCurve = AnimationCurveTpl<Quaternionf>;
