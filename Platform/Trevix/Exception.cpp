#include "Platform/Trevix/Exception.h"

#include <new>
#include <vector>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/StackTrace.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/Log.h"

namespace trx
{
namespace
{
constexpr size_t kMaxTraceFrames = 64;

Class* CoreClass(const char* nameSpace, const char* name)
{
    return FindClass(GetCoreImage(), nameSpace, name);
}

// Made ahead of time and rooted for good: when memory is exhausted there may
// be none left to make the exception that says so.
Exception* PreallocatedOutOfMemory()
{
    static Exception* const exception = []() -> Exception* {
        Exception* e = CreateException(CoreClass("System", "OutOfMemoryException"), "Out of memory.");
        NewStrongHandle(e);
        return e;
    }();
    return exception;
}

void CaptureTrace(Exception* exception)
{
    StackFrame frames[kMaxTraceFrames];
    // Skip this function and Raise.
    const size_t count = CaptureStackFrames(frames, kMaxTraceFrames, 2);
    // Two entries a frame: where it returns to, where its function starts.
    Array<int64_t>* trace = Array<int64_t>::New(int64_t(count * 2));
    for (size_t i = 0; i < count; ++i)
    {
        trace->Data()[2 * i] = int64_t(frames[i].address);
        trace->Data()[2 * i + 1] = int64_t(frames[i].functionStart);
    }
    exception->_nativeTrace = trace;
    exception->_stackTraceString = nullptr;
}
} // namespace

String* Exception::get_Message()
{
    if (_message == nullptr)
        return String::FromUtf8("Exception of type '" + GetClass()->FullName() + "' was thrown.");
    return _message;
}

String* Exception::get_StackTrace()
{
    if (_stackTraceString == nullptr && _nativeTrace != nullptr)
    {
        std::vector<StackFrame> frames(size_t(_nativeTrace->Length()) / 2);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = {uintptr_t(_nativeTrace->Data()[2 * i]), uintptr_t(_nativeTrace->Data()[2 * i + 1])};
        std::string text = FormatStackTrace(frames.data(), frames.size());
        _stackTraceString = String::FromUtf8(text);
    }
    return _stackTraceString;
}

String* Exception::ToString()
{
    // Appended piece by piece: GCC 12 at -O3 reports a false overlap for
    // "\n" + string (its -Wrestrict fault), which breaks Release builds.
    std::string text = GetClass()->FullName();
    text += ": ";
    text += ToUtf8(get_Message());
    if (String* trace = get_StackTrace())
    {
        text += '\n';
        text += trace->ToUtf8();
    }
    return String::FromUtf8(text);
}

ManagedThrow::ManagedThrow(Exception* exception) : m_Handle(NewStrongHandle(exception)) {}
ManagedThrow::ManagedThrow(const ManagedThrow& other) : m_Handle(NewStrongHandle(other.Get())) {}
ManagedThrow::~ManagedThrow()
{
    FreeHandle(m_Handle);
}
Exception* ManagedThrow::Get() const
{
    return static_cast<Exception*>(GetHandleTarget(m_Handle));
}

namespace
{
// The class's own constructor taking the message; null when it declares none.
const Method* MessageConstructor(const Class* klass)
{
    for (const Method* method : klass->methods)
    {
        if (method->name == ".ctor" && method->parameters.size() == 1 && method->parameters[0]->klass == ClassOf<String>() &&
            !method->parameters[0]->byRef)
            return method;
    }
    return nullptr;
}
} // namespace

Exception* CreateException(const Class* klass, const char* message)
{
    if (klass == nullptr || !HasParent(klass, ClassOf<Exception>()))
    {
        TRX_LOG_ERROR("Can't create an exception of a class that is not an exception: " + (klass ? klass->FullName() : std::string("(null)")));
        return nullptr;
    }
    Exception* exception = static_cast<Exception*>(AllocateObject(klass));
    if (exception == nullptr || message == nullptr)
        return exception;
    String* text = String::FromUtf8(message);
    // A class that declares a message constructor is made as a script would
    // make it, so what that constructor sets (a result code) is there too.
    if (const Method* constructor = MessageConstructor(klass))
    {
        void* arguments[] = {text};
        Exception* failure = nullptr;
        Invoke(constructor, exception, arguments, &failure);
        if (failure == nullptr)
            return exception;
    }
    exception->_message = text;
    return exception;
}

Exception* CreateException(const Image* image, const char* nameSpace, const char* name, const char* message)
{
    Class* klass = FindClass(image, nameSpace ? nameSpace : "", name ? name : "");
    if (klass == nullptr)
    {
        TRX_LOG_ERROR(std::string("Unknown exception class ") + (nameSpace ? nameSpace : "") + "." + (name ? name : ""));
        return nullptr;
    }
    return CreateException(klass, message);
}

Exception* CreateArgumentNullException(const char* parameterName)
{
    Exception* exception = CreateException(CoreClass("System", "ArgumentNullException"), "Value cannot be null.");
    if (exception != nullptr && parameterName != nullptr)
        static_cast<ArgumentException*>(exception)->_paramName = String::FromUtf8(parameterName);
    return exception;
}

Exception* CreateEngineException(const char* message)
{
    Class* klass = FindClassAnywhere("NorvaEngine", "NorvaException");
    if (klass == nullptr || !HasParent(klass, ClassOf<Exception>()))
        klass = ClassOf<Exception>();
    return CreateException(klass, message);
}

void Raise(Exception* exception)
{
    if (exception == nullptr)
        exception = CreateException(CoreClass("System", "NullReferenceException"), "Object reference not set to an instance of an object");
    if (exception != PreallocatedOutOfMemory())
        CaptureTrace(exception);
    throw ManagedThrow(exception);
}

void RaiseException(const char* nameSpace, const char* name, const char* message)
{
    Exception* exception = CreateException(GetCoreImage(), nameSpace, name, message);
    if (exception == nullptr)
        exception = CreateException(ClassOf<Exception>(), message);
    Raise(exception);
}

void RaiseNullReferenceException()
{
    // The engine's own null checks raise with an empty message.
    RaiseException("System", "NullReferenceException", "");
}

void RaiseIndexOutOfRangeException()
{
    RaiseException("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
}

void RaiseInvalidCastException(const char* message)
{
    RaiseException("System", "InvalidCastException", message);
}

void RaiseArgumentException(const char* message)
{
    RaiseException("System", "ArgumentException", message);
}

void RaiseArgumentNullException(const char* parameterName)
{
    Raise(CreateArgumentNullException(parameterName));
}

void RaiseInvalidOperationException(const char* message)
{
    RaiseException("System", "InvalidOperationException", message);
}

void RaiseOutOfMemoryException()
{
    throw ManagedThrow(PreallocatedOutOfMemory());
}

namespace
{
// Taken where the C++ exception is caught: inside a coroutine body that is
// still the body's frame; at a call boundary it names nothing, and the call
// names the method instead (ExceptionFromCurrent with the method).
Exception* EngineExceptionOrOutOfMemory(const char* message)
{
    try
    {
        Exception* exception = CreateEngineException(message);
        if (exception != nullptr)
            CaptureTrace(exception);
        return exception;
    }
    catch (...)
    {
        return PreallocatedOutOfMemory();
    }
}
} // namespace

Exception* ExceptionFromCurrent()
{
    try
    {
        throw;
    }
    catch (const ManagedThrow& thrown)
    {
        return thrown.Get();
    }
    catch (const std::bad_alloc&)
    {
        return PreallocatedOutOfMemory();
    }
    catch (const std::exception& error)
    {
        return EngineExceptionOrOutOfMemory(error.what());
    }
    catch (...)
    {
        if (abi::__cxa_current_exception_type() == nullptr)
            throw;
        return EngineExceptionOrOutOfMemory("Unknown native exception.");
    }
}

Exception* ExceptionFromCurrent(const Method* calledMethod)
{
    Exception* exception = ExceptionFromCurrent();
    if (exception == nullptr || calledMethod == nullptr || exception == PreallocatedOutOfMemory())
        return exception;
    String* trace = exception->get_StackTrace();
    if (trace == nullptr || trace->Length() == 0)
        exception->_stackTraceString = String::FromUtf8(ManagedMethodName(calledMethod) + "\n");
    return exception;
}

void PrepareExceptionSupport()
{
    PreallocatedOutOfMemory();
}

std::string GetExceptionMessageUtf8(const Exception* exception)
{
    if (exception == nullptr)
        return std::string();
    return ToUtf8(const_cast<Exception*>(exception)->get_Message());
}

std::string DescribeException(const Exception* exception)
{
    if (exception == nullptr)
        return "(no exception)";
    std::string text = exception->GetClass()->FullName();
    text += ": ";
    text += GetExceptionMessageUtf8(exception);
    if (String* trace = const_cast<Exception*>(exception)->get_StackTrace())
    {
        text += '\n';
        text += trace->ToUtf8();
    }
    return text;
}
} // namespace trx
