#pragma once
// Managed exceptions. A raise is a C++ throw of ManagedThrow; the exception
// object is rooted by a strong handle while the throw is in flight, because
// the C++ runtime keeps thrown values in memory the collector doesn't scan.
// Managed exceptions never cross into engine code: every entry from engine
// code (invoke, constructors, finalisers) catches them and hands them back.

#include <cxxabi.h>

#include <cstdint>
#include <string>

#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Object.h"

namespace trx
{
class String;
template<class T> class Array;

// System.Exception.
class Exception : public Object
{
public:
    String* _message = nullptr;
    Exception* _innerException = nullptr;
    // The frames captured at the raise, for the stack trace text: for each,
    // its return address and where its function starts.
    Array<int64_t>* _nativeTrace = nullptr;
    String* _stackTraceString = nullptr;
    // The 32-bit result code every exception carries (COR_E_EXCEPTION
    // unless a class sets its own).
    int32_t _HResult = int32_t(0x80131500u);

    String* get_Message();
    int32_t get_HResult() { return _HResult; }
    Exception* get_InnerException() { return _innerException; }
    String* get_StackTrace();
    String* ToString();
};

class SystemException : public Exception
{
};

// System.ArgumentException and its children carry the parameter name.
class ArgumentException : public SystemException
{
public:
    String* _paramName = nullptr;
    String* get_ParamName() { return _paramName; }
};

class ManagedThrow
{
public:
    explicit ManagedThrow(Exception* exception);
    ManagedThrow(const ManagedThrow& other);
    ManagedThrow& operator=(const ManagedThrow&) = delete;
    ~ManagedThrow();

    Exception* Get() const;

private:
    int32_t m_Handle;
};

// Creates an exception of the named class (which must derive from
// System.Exception) with a message; null with an error when there is none.
Exception* CreateException(const Image* image, const char* nameSpace, const char* name, const char* message);
Exception* CreateException(const Class* klass, const char* message);
Exception* CreateArgumentNullException(const char* parameterName);
// The engine's own exception class (NorvaEngine.NorvaException) when it is
// registered, else System.Exception.
Exception* CreateEngineException(const char* message);

// Unwinds to the nearest managed handler. Raising null raises a
// NullReferenceException, as a managed throw of null does.
[[noreturn]] void Raise(Exception* exception);
[[noreturn]] void RaiseException(const char* nameSpace, const char* name, const char* message);
[[noreturn]] void RaiseNullReferenceException();
[[noreturn]] void RaiseIndexOutOfRangeException();
[[noreturn]] void RaiseInvalidCastException(const char* message);
[[noreturn]] void RaiseArgumentException(const char* message);
[[noreturn]] void RaiseArgumentNullException(const char* parameterName);
[[noreturn]] void RaiseInvalidOperationException(const char* message);
[[noreturn]] void RaiseOutOfMemoryException();

// Runs body and converts whatever it throws into a managed exception object:
// managed throws as they are, out-of-memory as OutOfMemoryException, any
// other C++ exception as an engine exception. Returns null when body
// completed.
template<class Body>
Exception* CatchAsManaged(Body&& body);

Exception* ExceptionFromCurrent();
// The same for a call of calledMethod that failed: an exception that carries
// no trace of its own (a C++ exception caught at the call) is traced to the
// method.
Exception* ExceptionFromCurrent(const Method* calledMethod);
// Makes what raising needs ahead of time (the out-of-memory exception).
void PrepareExceptionSupport();

// "ClassName: message" followed by the stack trace, for logs.
std::string DescribeException(const Exception* exception);
std::string GetExceptionMessageUtf8(const Exception* exception);

template<class Body>
Exception* CatchAsManaged(Body&& body)
{
    try
    {
        body();
        return nullptr;
    }
    catch (...)
    {
        // Not a C++ exception: the unwinding of a cancelled thread, which
        // must go on (stopping it terminates the process).
        if (abi::__cxa_current_exception_type() == nullptr)
            throw;
        return ExceptionFromCurrent();
    }
}
} // namespace trx
