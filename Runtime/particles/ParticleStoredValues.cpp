/*
 * Turns the outcome of a stored-float repair into one error line tied to the object, worded for
 * one value or several, and stays silent when the count is zero.
 */
#include "Runtime/particles/ParticleStoredValues.h"

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/utility/Format.h"

void ReportStoredFloatRepairs(const Object& object, const char* kind, size_t count, const std::string& first)
{
    if (count == 0)
        return;
    ErrorStringObject(Format("%s '%s': %zu stored value%s not finite (%s first); %s its default.", kind, object.GetName(), count,
                             count == 1 ? " is" : "s are", first.c_str(), count == 1 ? "it takes" : "each takes"),
                      object.GetInstanceID());
}
