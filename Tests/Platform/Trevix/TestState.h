#pragma once
// What the finaliser of the test class saw, read by the collector tests.
#include <cstdint>
#include <string>
#include <vector>

namespace trxtest
{
void RecordFinalized(int32_t id);
// True once an object with this id was finalised, and whether that happened
// on the finaliser thread.
bool WasFinalized(int32_t id, bool* onFinalizerThread);

// The collector scans stacks conservatively: tests clear the stack before a
// collection so that no stale copy keeps an object alive.
void ScrubStack();
// Collects until the object's finaliser has run; bounded by rounds, not time.
bool CollectUntilFinalized(int32_t id, bool* onFinalizerThread = nullptr);
// Fresh ids keep repeated runs of a test in one process apart.
int32_t NextFinalizableId();

// Adds one field-order test per registered image; runs before the tests.
void RegisterFieldOrderTests();

// What the runtime logged while it started (the seal's refusals), kept by
// the test entry for the registration tests.
std::vector<std::string>& StartupMessages();
} // namespace trxtest
