#pragma once
// The reflection probes a draw blends between, as the device's built-in
// values: the two probes' boxes, positions, decode values and cube textures
// and the blend factor. A loop's draws send a node's record only when it
// differs from the last one sent.
#include "Runtime/camera/lighting/ReflectionProbes.h"

class DrawBatcher;

// Every field alike.
bool SameReflectionProbeBlend(const ReflectionProbeBlend& a, const ReflectionProbeBlend& b);
// The eight vectors and the two cube textures onto the device, the vectors
// also into the batcher's per-draw values when one is given.
void WriteReflectionProbeBuiltins(const ReflectionProbeBlend& blend, DrawBatcher* batcher);
// A loop's draws start from an all-zero record, sent to the device.
void InitReflectionProbeState(ReflectionProbeBlend& last);
// The node's record when it differs from the last one sent; the batcher's
// pending draws go first, with the values they were added under.
void ApplyReflectionProbeState(ReflectionProbeBlend& last, const ReflectionProbeBlend& blend, DrawBatcher& batcher);
