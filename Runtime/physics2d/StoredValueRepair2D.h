#pragma once

#include <cstdint>

class Object;

// Stored 2D values that the solver cannot use are repaired when an object is
// loaded, each with one warning that names the object's class, the object and
// the field, so a damaged file shows what it changed.

// The largest magnitude a 2D value (a force, drag, mass, radius, density or
// solver setting) keeps, stored or written: far inside what the solver can
// integrate without overflowing.
constexpr float kLargestValue2D = 1000000.0f;

// A value that is not a number takes the fallback (the field's reset value);
// the others are clamped to [minimum, maximum].
float RepairStoredFloat2D(const Object& object, const char* field, float value, float minimum, float maximum, float fallback);
// A value outside [0, limit) takes the fallback.
int32_t RepairStoredEnum2D(const Object& object, const char* field, int32_t value, int32_t limit, int32_t fallback);
// A value outside [minimum, maximum] is clamped.
int32_t RepairStoredInt2D(const Object& object, const char* field, int32_t value, int32_t minimum, int32_t maximum);
// Logs the repair of a field that is not a single number (a vector, points).
void ReportStoredRepair2D(const Object& object, const char* field, const char* what);
