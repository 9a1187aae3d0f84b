#pragma once
// When two moving shapes first come within a target distance of each other
// (conservative advancement over their sweeps).
#include "Runtime/physics2d/solver/b2Distance.h"
#include "Runtime/physics2d/solver/b2Math.h"

struct b2TOIInput
{
    b2DistanceProxy proxyA;
    b2DistanceProxy proxyB;
    b2Sweep sweepA;
    b2Sweep sweepB;
    // The fraction of the step to search, at most 1.
    float tMax = 1.0f;
};

struct b2TOIOutput
{
    enum State : int32_t
    {
        e_unknown = 0,
        e_failed = 1,
        e_overlapped = 2,
        e_touching = 3,
        e_separated = 4
    };

    State state = e_unknown;
    float t = 0.0f;
};

// Touching answers the time at which the shapes come within the radius sum
// less three linear slops (a quarter slop either way). Overlapped (t = 0)
// and failed mean no usable time; separated means no impact before tMax.
// The work is capped at 20 outer, 8 push-back and 50 root iterations.
void b2TimeOfImpact(b2TOIOutput* output, const b2TOIInput* input);

// True when the shapes cannot come within the touching distance of
// b2TimeOfImpact anywhere in [0, tMax], from their distance at the sweeps'
// ends (xfA, xfB: the sweeps' end poses) and a bound on how far any of their
// points moves against the other over the sweeps; the time of impact would
// answer separated then. No sine or cosine is taken, so a pair that stays
// apart costs one distance.
bool b2SweepsStayApart(const b2TOIInput* input, const b2Transform& xfA, const b2Transform& xfB);
