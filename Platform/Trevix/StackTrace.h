#pragma once
// Stack traces for managed exceptions and log messages: capture each frame's
// return address and the start of its function cheaply at the raise, turn
// them into text only when asked. Managed frames are named from the
// runtime's own method records; native frames only by the names the dynamic
// loader already holds. No debug information or symbol table is read: the
// first trace of a run costs what every later one does.

#include <cstddef>
#include <cstdint>
#include <string>

namespace trx
{
struct StackFrame
{
    // Where the frame returns to.
    uintptr_t address = 0;
    // The start of the function the frame runs (from the unwind tables).
    uintptr_t functionStart = 0;
};

// Fills up to capacity frames of the caller's stack, skipping the innermost
// skip frames; returns how many were written.
size_t CaptureStackFrames(StackFrame* frames, size_t capacity, size_t skip);
// "Namespace.Class:Method(args)" lines, innermost first, of the managed
// frames of a captured stack, with the named native frames between them; the
// runtime's own machinery and the engine's unnamed frames are left out.
std::string FormatStackTrace(const StackFrame* frames, size_t count);
// FormatStackTrace of the current stack.
std::string CurrentManagedStackTrace(size_t skip);

// A coroutine method's body runs in a function of its own, resumed from its
// frame; frame is the new frame and rampReturn an address in the method's
// own function, which named the body's frames by that method.
void NoteCoroutineFrame(const void* frame, uintptr_t rampReturn);
} // namespace trx
