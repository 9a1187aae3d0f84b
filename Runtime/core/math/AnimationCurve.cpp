/*
 * Evaluates curves of keys sorted by time: it finds the segment around a time and computes a cubic
 * Hermite between that segment's two keys. Evaluate and EvaluateClamp reuse the cached segment
 * while the time stays in its window; on a miss they search, store new coefficients (or a constant
 * beyond the ends) and evaluate what they stored. Ping-pong times outside the keys go through
 * EvaluateWithoutCache, which stores nothing. The editing methods drop the curve's own caches, but
 * a cache held by a caller has to be invalidated by that caller.
 */
#include "Runtime/core/math/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace
{
// Keys closer than this are treated as this far apart when a segment is
// cached, so the cubic's coefficients stay finite.
constexpr float kMinKeySpacing = 0.0001f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Per-component access to the value types. A quaternion segment steps as a
// whole: holding some components while others move would tear the rotation.
template<class T>
struct CurveValueTraits;

template<>
struct CurveValueTraits<float>
{
    static constexpr int kComponents = 1;
    static constexpr bool kStepAsWhole = false;
    static float& Get(float& v, int) { return v; }
    static float Get(const float& v, int) { return v; }
};

template<>
struct CurveValueTraits<Vector3f>
{
    static constexpr int kComponents = 3;
    static constexpr bool kStepAsWhole = false;
    static float& Get(Vector3f& v, int i) { return v[i]; }
    static float Get(const Vector3f& v, int i) { return v[i]; }
};

// Quaternions are interpolated as four plain numbers and the result is not normalised here.
template<>
struct CurveValueTraits<Quaternionf>
{
    static constexpr int kComponents = 4;
    static constexpr bool kStepAsWhole = true;
    static float& Get(Quaternionf& v, int i) { return v[i]; }
    static float Get(const Quaternionf& v, int i) { return v[i]; }
};

// Only +infinity marks a step; -infinity is an ordinary (if steep) slope.
inline bool IsStepSlope(float slope)
{
    return slope == kInfinity;
}

// A step may be marked at either end of the segment: the left key's out slope or the right key's
// in slope.
template<class T>
bool AnyStep(const T& outSlope, const T& inSlope)
{
    typedef CurveValueTraits<T> Traits;
    for (int c = 0; c < Traits::kComponents; ++c)
        if (IsStepSlope(Traits::Get(outSlope, c)) || IsStepSlope(Traits::Get(inSlope, c)))
            return true;
    return false;
}

// Floats and vectors pass wholeSteps as false, so a vector's x can hold its value while y and z
// follow their cubics.
template<class T>
bool ComponentSteps(const T& outSlope, const T& inSlope, int c, bool wholeSteps)
{
    typedef CurveValueTraits<T> Traits;
    return wholeSteps || IsStepSlope(Traits::Get(outSlope, c)) || IsStepSlope(Traits::Get(inSlope, c));
}

inline bool IsFiniteBits(float value)
{
    return std::isfinite(value);
}

// Horner form with the highest power in coeff[0]: c3 + u * (c2 + u * (c1 + u * c0)). Subtracting
// cache.time, which includes any repeat offset, makes u the time since the segment's left key.
template<class T>
T EvaluateCacheCubic(const typename AnimationCurveTpl<T>::Cache& cache, float t)
{
    typedef CurveValueTraits<T> Traits;
    const float u = t - cache.time;
    T result;
    for (int c = 0; c < Traits::kComponents; ++c)
    {
        Traits::Get(result, c) = Traits::Get(cache.coeff[3], c)
            + u * (Traits::Get(cache.coeff[2], c) + u * (Traits::Get(cache.coeff[1], c) + u * Traits::Get(cache.coeff[0], c)));
    }
    return result;
}

// Time wrapped into the key range by repetition; the range must be positive.
inline float RepeatTime(float t, float begin, float range)
{
    // floor rounds towards minus infinity, so times before begin wrap too: with begin 1 and range
    // 2, time 0 gives 1 + (-1 - 2 * -1) = 2.
    return begin + ((t - begin) - range * std::floor((t - begin) / range));
}
} // namespace

// The empty result is a reversed range, so merging it into another by minimum and maximum leaves
// the other unchanged.
template<class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    if (m_Curve.empty())
        return std::make_pair(kInfinity, -kInfinity);
    return std::make_pair(m_Curve[0].time, m_Curve[m_Curve.size() - 1].time);
}

// Sets lhs to the last key at or before t and rhs to the key after it, both limited to existing
// keys. The cached index is only a hint: up to three segments from it are tried in either
// direction before a binary search over all keys. The curve must have at least one key.
template<class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const
{
    const int n = static_cast<int>(m_Curve.size());
    const int h = cache.index;
    // A caller's own cache may remember a segment of a curve that had more keys.
    if (h != -1 && h >= 0 && h < n)
    {
        if (t > m_Curve[h].time)
        {
            for (int i = 0; i < 3; ++i)
            {
                // Earlier rounds have shown that t is not below key h + i, so this one test closes
                // the segment. With keys at 0, 1, 2, 3, hint 0 and t 1.5, round 0 fails (1.5 < 1)
                // and round 1 gives lhs 1, rhs 2.
                if (h + i + 1 < n && t < m_Curve[h + i + 1].time)
                {
                    lhs = h + i;
                    rhs = std::min(h + i + 1, n - 1);
                    return;
                }
            }
        }
        else
        {
            for (int i = 0; i < 3; ++i)
            {
                if (h - i >= 0 && t >= m_Curve[h - i].time)
                {
                    lhs = h - i;
                    rhs = std::min(h - i + 1, n - 1);
                    return;
                }
            }
        }
    }

    const KeyframeType* first = m_Curve.begin();
    // Finds the first key later than t, so a time equal to a key's starts the segment at that key.
    // At or after the last key k is n, and lhs and rhs both become n - 1.
    const KeyframeType* found = std::upper_bound(first, first + n, t, [](float time, const KeyframeType& key) { return time < key.time; });
    const int k = static_cast<int>(found - first);
    // A time before the first key (rounding in the wrap, or NaN) still samples
    // the first segment rather than key -1.
    lhs = std::max(k - 1, 0);
    rhs = std::min(k, n - 1);
}

// Converts the Hermite segment to powers of u in real time units. timeOffset moves only the
// window, not the shape, so a repeated period can be cached at the time the caller asked for.
template<class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    typedef CurveValueTraits<T> Traits;
    const KeyframeType& left = m_Curve[lhs];
    const KeyframeType& right = m_Curve[rhs];
    cache.index = lhs;
    cache.time = left.time + timeOffset;
    cache.timeEnd = right.time + timeOffset;

    const float dx = std::max(right.time - left.time, kMinKeySpacing);
    const bool wholeSteps = Traits::kStepAsWhole && AnyStep(left.outSlope, right.inSlope);
    for (int c = 0; c < Traits::kComponents; ++c)
    {
        const float value = Traits::Get(left.value, c);
        if (ComponentSteps(left.outSlope, right.inSlope, c, wholeSteps))
        {
            Traits::Get(cache.coeff[0], c) = 0.0f;
            Traits::Get(cache.coeff[1], c) = 0.0f;
            Traits::Get(cache.coeff[2], c) = 0.0f;
            Traits::Get(cache.coeff[3], c) = value;
            continue;
        }
        const float dy = Traits::Get(right.value, c) - value;
        const float m1 = Traits::Get(left.outSlope, c);
        const float m2 = Traits::Get(right.inSlope, c);
        // Solved so that value and slope match both keys at u = 0 and u = dx. Values 0 and 4 over
        // dx 2 with zero slopes give coefficients -1, 3, 0, 0, and at u = 2 that is -8 + 12 = 4.
        Traits::Get(cache.coeff[0], c) = (m1 * dx + m2 * dx - 2.0f * dy) / (dx * dx) / dx;
        Traits::Get(cache.coeff[1], c) = (3.0f * dy - 2.0f * m1 * dx - m2 * dx) / (dx * dx);
        Traits::Get(cache.coeff[2], c) = m1;
        Traits::Get(cache.coeff[3], c) = value;
    }
}

// Maps a time outside the keys back into their range by the wrap mode for that side; times within
// it, both ends included, come back unchanged. A mode that is neither clamp nor ping-pong repeats.
template<class T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    if (m_Curve.empty())
        return t;
    const float begin = m_Curve[0].time;
    const float end = m_Curve[m_Curve.size() - 1].time;
    const float range = end - begin;

    int32_t mode;
    if (t < begin)
        mode = m_PreInfinity;
    else if (t > end)
        mode = m_PostInfinity;
    else
        return t;

    if (mode == kCurveWrapClamp)
        return t < begin ? begin : end;
    // All keys at one time: there is nothing to repeat over.
    if (!(range > 0.0f))
        return begin;
    if (mode == kCurveWrapPingPong)
    {
        // d runs from -range to range over a double period, and its absolute value folds the
        // second half back. With begin 0 and range 2, time 5 gives d = 5 - 4 - 2 = -1, hence 2 - 1
        // = 1, on the way up again.
        const float d = (t - begin) - 2.0f * range * std::floor((t - begin) / (2.0f * range)) - range;
        return begin + (range - std::fabs(d));
    }
    return RepeatTime(t, begin, range);
}

// Uses the Hermite basis on u scaled to 0..1 and reads m_Cache only as a search hint, leaving it
// unwritten.
template<class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const
{
    typedef CurveValueTraits<T> Traits;
    if (m_Curve.empty())
        return T();
    if (m_Curve.size() == 1)
        return m_Curve[0].value;

    const float wrapped = WrapTime(t);
    int lhs, rhs;
    FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
    const KeyframeType& left = m_Curve[lhs];
    const KeyframeType& right = m_Curve[rhs];

    const float dx = right.time - left.time;
    float u = 0.0f;
    // Keys at the same time leave u at 0, where h00 is 1 and the other weights are 0, so the left
    // value results.
    if (dx != 0.0f)
        u = (wrapped - left.time) / dx;
    const float u2 = u * u;
    const float u3 = u2 * u;
    const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const float h10 = u3 - 2.0f * u2 + u;
    const float h01 = 3.0f * u2 - 2.0f * u3;
    const float h11 = u3 - u2;

    const bool wholeSteps = Traits::kStepAsWhole && AnyStep(left.outSlope, right.inSlope);
    T result;
    for (int c = 0; c < Traits::kComponents; ++c)
    {
        const float v0 = Traits::Get(left.value, c);
        if (ComponentSteps(left.outSlope, right.inSlope, c, wholeSteps))
        {
            Traits::Get(result, c) = v0;
            continue;
        }
        // The basis expects slopes per unit of u, so slopes per unit of time are multiplied by the
        // segment's length.
        const float s1 = dx != 0.0f ? Traits::Get(left.outSlope, c) * dx : 0.0f;
        const float s2 = dx != 0.0f ? Traits::Get(right.inSlope, c) * dx : 0.0f;
        Traits::Get(result, c) = v0 * h00 + s1 * h10 + s2 * h11 + Traits::Get(right.value, c) * h01;
    }
    return result;
}

// x is the time inside the key range used for the search; timeOffset is what must be added to x to
// get back to the caller's time.
template<class T>
void AnimationCurveTpl<T>::FillCache(Cache& cache, float x, float timeOffset) const
{
    int lhs, rhs;
    FindIndexForSampling(cache, x, lhs, rhs);
    CalculateCacheData(cache, lhs, rhs, timeOffset);
}

// Makes the cubic return value for the whole window [start, end). The index is left alone, so it
// still serves as a hint for the next search.
template<class T>
void AnimationCurveTpl<T>::SetConstantCache(Cache& cache, float start, float end, const T& value)
{
    cache.time = start;
    cache.timeEnd = end;
    cache.coeff[0] = T();
    cache.coeff[1] = T();
    cache.coeff[2] = T();
    cache.coeff[3] = value;
    // A zero-initialised quaternion is not zero: clear the slope terms explicitly.
    typedef CurveValueTraits<T> Traits;
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < Traits::kComponents; ++c)
            Traits::Get(cache.coeff[i], c) = 0.0f;
}

template<class T>
T AnimationCurveTpl<T>::Evaluate(float t, Cache* cache) const
{
    // Without a cache argument this writes to the curve itself although the method is const, so
    // threads evaluating one curve at once must each pass their own cache.
    Cache& c = cache != nullptr ? *cache : m_Cache;
    const int n = static_cast<int>(m_Curve.size());
    if (n == 1)
        return m_Curve[0].value;
    // An invalidated cache has time at +infinity and timeEnd at 0, so no t passes both tests.
    if (t >= c.time && t < c.timeEnd)
        return EvaluateCacheCubic<T>(c, t);
    if (n == 0)
        return T();

    const float begin = m_Curve[0].time;
    const float end = m_Curve[n - 1].time;
    if (!IsFiniteBits(begin) || !IsFiniteBits(end))
        return T();
    const float range = end - begin;
    const float repeated = range > 0.0f ? RepeatTime(t, begin, range) : begin;

    // The last key's own time counts as past the end here, so a repeating curve gives its first
    // key's value at that time.
    if (t >= end)
    {
        if (m_PostInfinity == kCurveWrapRepeat)
        {
            // Rounding in the wrap can land just outside the keys, hence the limits. For keys from
            // 0 to 2, time 5 wraps to 1 and the offset 4 places the cached segment within [4, 6].
            const float w = std::min(std::max(repeated, begin), end);
            FillCache(c, w, t - w);
        }
        else if (m_PostInfinity == kCurveWrapClamp)
        {
            SetConstantCache(c, end, kInfinity, m_Curve[n - 1].value);
        }
        else
        {
            // Every other period of a ping-pong runs backwards, which a cached segment shifted in
            // time cannot represent.
            return EvaluateWithoutCache(t);
        }
    }
    else if (t < begin)
    {
        if (m_PreInfinity == kCurveWrapRepeat)
            FillCache(c, repeated, t - repeated);
        else if (m_PreInfinity == kCurveWrapClamp)
            SetConstantCache(c, t - 1000.0f, begin, m_Curve[0].value);
        else
            return EvaluateWithoutCache(t);
    }
    else
    {
        FillCache(c, t, 0.0f);
    }
    return EvaluateCacheCubic<T>(c, t);
}

// Ignores the wrap modes and keeps its default cache apart from Evaluate's, since the same time
// beyond the keys can have a different value in each.
template<class T>
T AnimationCurveTpl<T>::EvaluateClamp(float t, Cache* cache) const
{
    Cache& c = cache != nullptr ? *cache : m_ClampCache;
    const int n = static_cast<int>(m_Curve.size());
    if (n == 1)
        return m_Curve[0].value;
    if (n == 0)
        return T();
    if (t >= c.time && t < c.timeEnd)
        return EvaluateCacheCubic<T>(c, t);

    const float begin = m_Curve[0].time;
    const float end = m_Curve[n - 1].time;
    // At exactly the last key's time the segment search is used instead; its window is empty, so
    // that result is not reused.
    if (t > end)
        SetConstantCache(c, end, kInfinity, m_Curve[n - 1].value);
    else if (t < begin)
        SetConstantCache(c, t - 1000.0f, begin, m_Curve[0].value);
    else
        FillCache(c, t, 0.0f);
    return EvaluateCacheCubic<T>(c, t);
}

template<class T>
int AnimationCurveTpl<T>::AddKey(const KeyframeType& key)
{
    InvalidateCache();
    const KeyframeType* first = m_Curve.begin();
    const KeyframeType* last = m_Curve.end();
    const KeyframeType* found = std::lower_bound(first, last, key.time, [](const KeyframeType& k, float time) { return k.time < time; });
    if (found != last && found->time == key.time)
        return -1;
    const size_t index = static_cast<size_t>(found - first);
    // Adds room for one more key; the copy placed at the end is overwritten by the shift unless
    // the new key belongs last. Inserting 3 into 0, 2, 4 goes through 0, 2, 4, 3 and 0, 2, 4, 4 to
    // 0, 2, 3, 4.
    if (!m_Curve.push_back(key))
        return -1;
    // Shift the tail up by one and drop the key into its sorted slot.
    for (size_t i = m_Curve.size() - 1; i > index; --i)
        m_Curve[i] = m_Curve[i - 1];
    m_Curve[index] = key;
    return static_cast<int>(index);
}

template<class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    InvalidateCache();
    const int n = static_cast<int>(m_Curve.size());
    first = std::max(first, 0);
    last = std::min(last, n);
    if (first >= last)
        return;
    const int removed = last - first;
    // Closes the gap from the front, so no key is overwritten before it is moved. Removing [1, 3)
    // from five keys moves keys 3 and 4 to slots 1 and 2.
    for (int i = first; i + removed < n; ++i)
        m_Curve[i] = m_Curve[i + removed];
    m_Curve.resize_filled(n - removed, KeyframeType());
}

// Compacts in place and keeps the order. Slopes are not checked, because an infinite slope is a
// legitimate step mark.
template<class T>
void AnimationCurveTpl<T>::RemoveInvalidKeys()
{
    typedef CurveValueTraits<T> Traits;
    InvalidateCache();
    size_t kept = 0;
    for (size_t i = 0; i < m_Curve.size(); ++i)
    {
        const KeyframeType& key = m_Curve[i];
        bool valid = IsFiniteBits(key.time);
        for (int c = 0; c < Traits::kComponents && valid; ++c)
            valid = IsFiniteBits(Traits::Get(key.value, c));
        if (valid)
            m_Curve[kept++] = key;
    }
    m_Curve.resize_filled(kept, KeyframeType());
}

// Slopes are value per time, so they shrink as time stretches: factor 2 turns a key at 1 with
// slope 4 into one at 2 with slope 2. The factor must be positive, since a negative one would
// reverse the key order the searches need.
template<class T>
void AnimationCurveTpl<T>::ScaleTime(float factor)
{
    typedef CurveValueTraits<T> Traits;
    InvalidateCache();
    for (KeyframeType& key : m_Curve)
    {
        key.time *= factor;
        for (int c = 0; c < Traits::kComponents; ++c)
        {
            Traits::Get(key.inSlope, c) /= factor;
            Traits::Get(key.outSlope, c) /= factor;
        }
    }
}

// Changes only the two slopes facing each other across segment i, replacing any step there; an
// index without a following key is ignored.
template<class T>
void AnimationCurveTpl<T>::SetSegmentLinear(int i)
{
    typedef CurveValueTraits<T> Traits;
    InvalidateCache();
    const int n = static_cast<int>(m_Curve.size());
    if (n < 2 || i < 0 || i + 1 >= n)
        return;
    KeyframeType& left = m_Curve[i];
    KeyframeType& right = m_Curve[i + 1];
    for (int c = 0; c < Traits::kComponents; ++c)
    {
        const float slope = (Traits::Get(left.value, c) - Traits::Get(right.value, c)) / (left.time - right.time);
        Traits::Get(left.outSlope, c) = slope;
        Traits::Get(right.inSlope, c) = slope;
    }
}

// The first key's in slope and the last key's out slope belong to no segment and stay as they
// were.
template<class T>
void AnimationCurveTpl<T>::SetLinear()
{
    InvalidateCache();
    for (int i = 0; i + 1 < static_cast<int>(m_Curve.size()); ++i)
        SetSegmentLinear(i);
}

// The template bodies are visible only here, so a further value type needs its own traits, an
// instantiation here and the matching extern declaration in the header.
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
