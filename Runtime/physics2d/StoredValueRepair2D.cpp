/*
 * Brings stored numbers into a usable range and logs a warning when that changes them. The float,
 * enum and integer repairs return the value to use and leave storing it to the caller; they share
 * one reporting function, which puts the class, object and field in front of the message.
 */
#include "Runtime/physics2d/StoredValueRepair2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/utility/Format.h"

float RepairStoredFloat2D(const Object& object, const char* field, float value, float minimum, float maximum, float fallback)
{
    // NaN is caught before the clamp, whose comparisons would be false for it and let it through;
    // infinities end at a bound.
    const float repaired = std::isnan(value) ? fallback : std::clamp(value, minimum, maximum);
    if (!(repaired == value))
        ReportStoredRepair2D(object, field, Format("of %g is out of range; %g is used instead", double(value), double(repaired)).c_str());
    return repaired;
}

int32_t RepairStoredEnum2D(const Object& object, const char* field, int32_t value, int32_t limit, int32_t fallback)
{
    // With a limit of 3, 2 is kept while 3 and -1 give the fallback.
    if (value >= 0 && value < limit)
        return value;
    ReportStoredRepair2D(object, field, Format("of %d is out of range; %d is used instead", int(value), int(fallback)).c_str());
    return fallback;
}

int32_t RepairStoredInt2D(const Object& object, const char* field, int32_t value, int32_t minimum, int32_t maximum)
{
    const int32_t repaired = std::clamp(value, minimum, maximum);
    if (repaired != value)
        ReportStoredRepair2D(object, field, Format("of %d is out of range; %d is used instead", int(value), int(repaired)).c_str());
    return repaired;
}

void ReportStoredRepair2D(const Object& object, const char* field, const char* what)
{
    WarningStringObject(Format("%s '%s' %s %s.", object.GetClassName(), object.GetName(), field, what), object.GetInstanceID());
}
