/*
 * Build merges the colour and alpha key times of a gradient into distinct sorted times ending at
 * 1, then samples the colours and computes the inverse deltas, which must come last because both
 * depend on the final times.
 */
#include "Runtime/core/math/OptimizedGradient.h"

#include <algorithm>

#include "Runtime/core/math/Gradient.h"

OptimizedGradient::OptimizedGradient() : colors(), times(), inverseDeltas(), count(0)
{
}

void OptimizedGradient::Build(const Gradient& gradient)
{
    const int colorCount = std::min<int>(gradient.GetNumColorKeys(), Gradient::kMaxKeys);
    const int alphaCount = std::min<int>(gradient.GetNumAlphaKeys(), Gradient::kMaxKeys);

    int n = 0;
    for (int i = 0; i < colorCount; ++i)
        times[n++] = static_cast<float>(gradient.GetColorTime(i)) / 65535.0f;
    for (int i = 0; i < alphaCount; ++i)
        times[n++] = static_cast<float>(gradient.GetAlphaTime(i)) / 65535.0f;

    // Colour and alpha keys often share times; keep each time once.
    for (int i = 0; i < n; ++i)
    {
        for (int j = i + 1; j < n;)
        {
            // The last entry fills the gap and j stays put, so the moved value is compared too.
            // This disturbs the order, which the sort below restores.
            if (times[j] == times[i])
                times[j] = times[--n];
            else
                ++j;
        }
    }

    // A fixed gradient switches key just before the key's own time.
    if (gradient.GetMode() == 1)
        for (int i = 0; i < n; ++i)
            times[i] -= 1.0f / 65535.0f;

    if (n < 2)
    {
        times[n++] = 1.0f;
    }
    else
    {
        std::sort(times, times + n);
        if (n < kMaxEntries)
            times[n++] = 1.0f;
        else
            times[kMaxEntries - 1] = 1.0f;
    }
    count = n;

    // Evaluate4 works on four times per call, so 5 entries are padded to 8 with time 1; count
    // still says 5.
    const int padded = (n + 3) & ~3;
    for (int i = n; i < padded; ++i)
        times[i] = 1.0f;
    for (int i = 0; i < padded; i += 4)
        gradient.Evaluate4(times + i, colors + i);

    inverseDeltas[0] = 0.0f;
    for (int i = 1; i < n; ++i)
        inverseDeltas[i] = 1.0f / (times[i] - times[i - 1]);
}
