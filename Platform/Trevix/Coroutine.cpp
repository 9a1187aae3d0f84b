#include "Platform/Trevix/Coroutine.h"

#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/StackTrace.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace trx
{
namespace
{
using FrameHandle = std::coroutine_handle<EnumeratorPromise>;

// Clears the running mark however the body left.
class RunningMark
{
public:
    explicit RunningMark(bool& running) : m_Running(running) { m_Running = true; }
    ~RunningMark() { m_Running = false; }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    bool& m_Running;
};
} // namespace

void* EnumeratorPromise::operator new(size_t size)
{
    // Scanned memory: the frame holds the body's managed locals.
    void* frame = AllocateScanned(size);
    if (frame == nullptr)
        RaiseOutOfMemoryException();
    return frame;
}

void EnumeratorPromise::operator delete(void*) noexcept
{
    // The collector reclaims the frame once nothing points at it; freeing it
    // here could pull memory from under a stale pointer it still scans.
}

// Out of line, so the address it returns to lies in the coroutine method's
// own function, which names the body's frames in stack traces.
[[gnu::noinline]] Ref<IEnumerator> EnumeratorPromise::get_return_object()
{
    CoroutineEnumerator* enumerator = New<CoroutineEnumerator>();
    enumerator->m_Frame = FrameHandle::from_promise(*this).address();
    enumerator->m_MethodReturn = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    m_Enumerator = enumerator;
    return Ref<IEnumerator>(enumerator);
}

void EnumeratorPromise::unhandled_exception() noexcept
{
    // Kept in the frame (scanned) until MoveNext raises it; any C++ exception
    // that isn't managed becomes a managed one here.
    m_Exception = ExceptionFromCurrent();
}

void EnumeratorPromise::SetCurrent(Object* value)
{
    m_Enumerator->m_Current = value;
}

bool CoroutineEnumerator::MoveNext()
{
    if (m_Frame == nullptr)
        return false;
    if (m_Running)
        RaiseInvalidOperationException("The coroutine is already running; it can't be advanced from its own body.");
    FrameHandle frame = FrameHandle::from_address(m_Frame);
    if (m_MethodReturn != 0)
    {
        // The frame is whole by its first resume.
        NoteCoroutineFrame(m_Frame, m_MethodReturn);
        m_MethodReturn = 0;
    }
    {
        RunningMark mark(m_Running);
        frame.resume();
    }
    if (!frame.done())
        return true;
    Exception* failure = frame.promise().m_Exception;
    m_Frame = nullptr;
    frame.destroy();
    if (failure != nullptr)
    {
        // Thrown as it is, keeping the stack trace of the body's raise.
        throw ManagedThrow(failure);
    }
    return false;
}

void CoroutineEnumerator::Reset()
{
    RaiseException("System", "NotSupportedException", "A coroutine enumerator can't be reset.");
}

void RegisterCoroutineClasses()
{
    RegisterClass<CoroutineEnumerator>(kCoreLibraryImageName, "Trevix", "CoroutineEnumerator")
        .Visibility(kTypeNotPublic)
        .Flags(kTypeSealed)
        .Implements<IEnumerator>()
        .Method("MoveNext", &CoroutineEnumerator::MoveNext, kMethodPublic | kMethodVirtual)
        .Method("get_Current", &CoroutineEnumerator::get_Current, kMethodPublic | kMethodVirtual)
        .Method("Reset", &CoroutineEnumerator::Reset, kMethodPublic | kMethodVirtual);
}
} // namespace trx
