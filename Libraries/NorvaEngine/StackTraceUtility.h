#pragma once
// NorvaEngine.StackTraceUtility: formats and filters managed stack traces
// for the engine, which calls its members by name when it logs exceptions
// and adds managed traces to log messages.
//
// A trace line reads "Namespace.Class:Method(ParameterTypes) (at file:line)",
// innermost frame first, one line per frame.
#include "Platform/Trevix/Object.h"

namespace trx
{
class String;
}

namespace NorvaEngine
{
class StackTraceUtility : public trx::Object
{
public:
    // The path prefix dropped from file names in traces; "" until set.
    static trx::String* s_ProjectFolder;

    static void SetProjectFolder(trx::String* folder);
    // The managed frames of the calling thread, without this method's own.
    static trx::String* ExtractStackTrace();
    // True for a frame line of the engine's or the runtime's own code; the
    // line must be a string.
    static bool IsEngineFrameLine(trx::Object* line);
    // The innermost exception's "Type: message", and the traces of the
    // exception and its inner exceptions, outermost last, followed by the
    // calling thread's managed frames.
    static void ExtractStringFromExceptionInternal(trx::Object* exception, trx::String*& message, trx::String*& stackTrace);
    // Drops empty lines, unknown frames and the utility's own frames; with
    // strip, also the engine's logging frames below the caller and
    // everything below the coroutine stepper.
    static trx::String* PostprocessStacktrace(trx::String* text, bool stripEngineInternalInformation);
};
} // namespace NorvaEngine
