#pragma once
// Native stack traces for managed exceptions and log messages: capture return
// addresses cheaply at the raise, turn them into text only when asked, with
// the text of each address cached (a log call may ask for a trace each time).

#include <cstddef>
#include <cstdint>
#include <string>

namespace trx
{
// Fills up to capacity return addresses of the caller's stack, skipping the
// innermost skip frames; returns how many were written.
size_t CaptureStackAddresses(uintptr_t* addresses, size_t capacity, size_t skip);
// "Namespace.Class:Method(args) (at file:line)" lines, one per address, as a
// managed trace reads: registered methods by their managed names, the
// runtime's own machinery (thunks, invoke, raising) left out, and the trace
// ending where engine code called into managed code.
std::string FormatStackTrace(const uintptr_t* addresses, size_t count);
// The text of one frame, from the cache when seen before.
std::string DescribeStackAddress(uintptr_t address);
// The current stack as text (used by the debug log's stack traces).
std::string CurrentStackTrace(size_t skip);
// Only the frames of registered managed methods on the current stack, by
// their managed names without source lines, across every call from engine
// code into managed code, innermost first: what a managed stack walk of the
// thread sees. Empty on a stack without them; reads no debug information.
std::string CurrentManagedStackTrace(size_t skip);
} // namespace trx
