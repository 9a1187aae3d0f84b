#pragma once
// The liveness walk: which managed objects of a class are reachable from
// given roots and from the statics of managed classes. Used to find assets
// that nothing references any more. The walk is conservative (any word that
// points into a managed object counts), like the collector itself.

#include <cstdint>

namespace trx
{
class Object;
struct Class;

// Receives reachable objects that pass the filter, in batches.
using LivenessRegisterObjects = void (*)(Object** objects, int32_t count, void* userData);
using LivenessWorldCallback = void (*)();

struct LivenessState;

// Collection stays off from Begin to End so that nothing moves under the
// walk (onWorldStop runs first, onWorldStart at the end). A null filter
// reports every managed object; maxCount is the batch size (at least 1).
LivenessState* BeginLivenessWalk(const Class* filter, int32_t maxCount, LivenessRegisterObjects callback, void* userData,
                                 LivenessWorldCallback onWorldStop, LivenessWorldCallback onWorldStart);
// Each object is reported at most once per walk, across all Walk calls.
void WalkLivenessFromRoot(Object* root, LivenessState* state);
void WalkLivenessFromStatics(LivenessState* state);
// Reports what is left in the batch, re-enables collection and frees state.
void EndLivenessWalk(LivenessState* state);
} // namespace trx
