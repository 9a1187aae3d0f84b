#include "Platform/Trevix/Invoke.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/Log.h"

namespace trx
{
Object* BoxValue(const Class* klass, const void* value)
{
    if (klass == nullptr || value == nullptr)
        return nullptr;
    if (!IsUsableClass(klass))
    {
        // An unregistered struct has no size and no layout to box by.
        TRX_LOG_ERROR("Can't box a value of " + (klass->registered ? klass->FullName() : std::string("an unregistered C++ type")) +
                      ": only registered managed classes that the seal accepted can be boxed.");
        return nullptr;
    }
    if (!klass->isValueType)
        return *static_cast<Object* const*>(value);
    Object* box = AllocateObject(klass);
    if (box != nullptr)
        std::memcpy(reinterpret_cast<uint8_t*>(box) + kHeaderSize, value, size_t(klass->valueSize));
    return box;
}

void* UnboxValue(Object* box)
{
    if (box == nullptr)
        return nullptr;
    const Class* klass = box->GetClass();
    if (klass == nullptr || !klass->isValueType)
    {
        TRX_LOG_ERROR("Unboxing an object that is not a boxed value.");
        return nullptr;
    }
    return reinterpret_cast<uint8_t*>(box) + kHeaderSize;
}

bool IsInstanceOf(const Object* object, const Class* klass)
{
    if (object == nullptr)
        return true;
    if (klass == nullptr)
        return false;
    // The metadata alone answers, so the instance test, casts, invoke and
    // reflection agree; registration lists each implemented interface.
    return IsSubclassOf(object->GetClass(), klass);
}

Object* CastOrRaise(Object* object, const Class* klass)
{
    if (IsInstanceOf(object, klass))
        return object;
    std::string message = "Specified cast is not valid: " + object->GetClass()->FullName() + " is not " + (klass ? klass->FullName() : std::string("(null class)")) + ".";
    RaiseInvalidCastException(message.c_str());
}

void RunConstructor(Object* object, Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (object == nullptr)
        return;
    const Method* constructor = nullptr;
    for (const Class* c = object->GetClass(); c != nullptr && constructor == nullptr; c = c->parent)
    {
        for (const Method* method : c->methods)
        {
            if (method->name == ".ctor" && method->parameters.empty() && method->IsInstance())
            {
                constructor = method;
                break;
            }
        }
    }
    if (constructor == nullptr)
        return;
    Exception* thrown = nullptr;
    Invoke(constructor, object, nullptr, &thrown);
    if (exception != nullptr)
        *exception = thrown;
    else if (thrown != nullptr)
        TRX_LOG_ERROR(DescribeException(thrown));
}

namespace
{
// Whatever the method makes or holds would be invisible to the collector;
// not even an exception could be made to say so.
[[gnu::cold, gnu::noinline]] void LogUnattachedCall(const Method* method)
{
    TRX_LOG_ERROR("Managed method " + (method ? method->klass->FullName() + "." + method->name : std::string("(null)")) +
                  " was called on a thread that is not attached to the managed runtime; the call is skipped.");
}

[[gnu::cold, gnu::noinline, noreturn]] void RaiseBadCall(const Method* method, const Object* target)
{
    if (method == nullptr)
        RaiseArgumentNullException("method");
    if (method->IsInstance() && target == nullptr)
        RaiseNullReferenceException();
    RaiseArgumentException("Arguments are missing for a managed method with parameters.");
}
} // namespace

Object* InvokeChecked(const Method* method, Object* target, void** args, void* result, Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (!IsCurrentThreadAttached())
    {
        LogUnattachedCall(method);
        return nullptr;
    }
    Object* returned = nullptr;
    Exception* thrown = CatchAsManaged([&]() {
        if (method == nullptr || (method->IsInstance() && target == nullptr) || (args == nullptr && !method->parameters.empty()))
            RaiseBadCall(method, target);
        returned = CallThunk(method, method->IsInstance() ? target : nullptr, args, result);
    });
    if (thrown != nullptr)
    {
        if (exception != nullptr)
            *exception = thrown;
        return nullptr;
    }
    return returned;
}

Object* Invoke(const Method* method, Object* target, void** args, Exception** exception)
{
    return InvokeChecked(method, target, args, nullptr, exception);
}

namespace
{
bool IsIntegral(ElementType kind)
{
    return kind >= ElementType::Boolean && kind <= ElementType::U8;
}
bool IsFloating(ElementType kind)
{
    return kind == ElementType::R4 || kind == ElementType::R8;
}

ElementType PrimitiveKindOf(const Class* klass)
{
    return klass->isEnum && klass->elementClass != nullptr ? klass->elementClass->byValue.kind : klass->byValue.kind;
}

// A primitive box's value: integers exactly (unsigned 64-bit ones too),
// floating values as they are.
bool ReadNumber(const Object* box, __int128& asInteger, double& asDouble, bool& isFloating)
{
    const void* value = reinterpret_cast<const uint8_t*>(box) + kHeaderSize;
    const ElementType kind = PrimitiveKindOf(box->GetClass());
    isFloating = IsFloating(kind);
    switch (kind)
    {
    case ElementType::Boolean: asInteger = *static_cast<const bool*>(value); break;
    case ElementType::Char: asInteger = *static_cast<const char16_t*>(value); break;
    case ElementType::I1: asInteger = *static_cast<const int8_t*>(value); break;
    case ElementType::U1: asInteger = *static_cast<const uint8_t*>(value); break;
    case ElementType::I2: asInteger = *static_cast<const int16_t*>(value); break;
    case ElementType::U2: asInteger = *static_cast<const uint16_t*>(value); break;
    case ElementType::I4: asInteger = *static_cast<const int32_t*>(value); break;
    case ElementType::U4: asInteger = *static_cast<const uint32_t*>(value); break;
    case ElementType::I8: asInteger = *static_cast<const int64_t*>(value); break;
    case ElementType::U8: asInteger = *static_cast<const uint64_t*>(value); break;
    case ElementType::R4: asDouble = *static_cast<const float*>(value); break;
    case ElementType::R8: asDouble = *static_cast<const double*>(value); break;
    default: return false;
    }
    return true;
}

template<class T>
bool StoreInteger(void* to, __int128 value)
{
    if (value < __int128(std::numeric_limits<T>::min()) || value > __int128(std::numeric_limits<T>::max()))
        return false;
    const T narrowed = T(value);
    std::memcpy(to, &narrowed, sizeof(T));
    return true;
}

// Converts a primitive box to the parameter's primitive kind into storage.
// A floating value is truncated toward zero for an integer parameter; a
// value that the parameter can't hold (NaN, an infinity, out of range) is
// refused, never wrapped.
bool ConvertNumber(const Object* box, ElementType target, void* to)
{
    __int128 integer = 0;
    double floating = 0;
    bool isFloating = false;
    if (!ReadNumber(box, integer, floating, isFloating))
        return false;
    if (target == ElementType::R4 || target == ElementType::R8)
    {
        const double d = isFloating ? floating : double(integer);
        if (target == ElementType::R4)
        {
            const float f = float(d);
            std::memcpy(to, &f, sizeof(f));
        }
        else
            std::memcpy(to, &d, sizeof(d));
        return true;
    }
    if (isFloating)
    {
        // 2^64 bounds every integer parameter; beyond it (or NaN) no cast is defined.
        if (!(std::fabs(floating) < 18446744073709551616.0))
            return false;
        integer = __int128(std::trunc(floating));
    }
    switch (target)
    {
    case ElementType::Boolean:
    {
        const bool b = integer != 0;
        std::memcpy(to, &b, sizeof(b));
        return true;
    }
    case ElementType::Char: return StoreInteger<char16_t>(to, integer);
    case ElementType::I1: return StoreInteger<int8_t>(to, integer);
    case ElementType::U1: return StoreInteger<uint8_t>(to, integer);
    case ElementType::I2: return StoreInteger<int16_t>(to, integer);
    case ElementType::U2: return StoreInteger<uint16_t>(to, integer);
    case ElementType::I4: return StoreInteger<int32_t>(to, integer);
    case ElementType::U4: return StoreInteger<uint32_t>(to, integer);
    case ElementType::I8: return StoreInteger<int64_t>(to, integer);
    case ElementType::U8: return StoreInteger<uint64_t>(to, integer);
    default: return false;
    }
}

// Storage for one converted or by-reference argument.
struct ArgumentSlot
{
    alignas(16) unsigned char bytes[16];
    std::vector<unsigned char> large; // values of more than 16 bytes
    void* Reserve(size_t size)
    {
        if (size <= sizeof(bytes))
            return bytes;
        large.assign(size, 0);
        return large.data();
    }
};
} // namespace

Object* InvokeBoxed(const Method* method, Object* target, Object** args, int32_t argumentCount, Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (!IsCurrentThreadAttached())
        return Invoke(method, target, nullptr, exception);
    std::vector<void*> pointers;
    std::vector<ArgumentSlot> slots;
    Exception* thrown = CatchAsManaged([&]() {
        if (method == nullptr)
            RaiseArgumentNullException("method");
        if (argumentCount < 0 || size_t(argumentCount) != method->parameters.size() || (argumentCount > 0 && args == nullptr))
            RaiseArgumentException("Parameter count mismatch.");
        pointers.resize(size_t(argumentCount));
        slots.resize(size_t(argumentCount));
        for (int32_t i = 0; i < argumentCount; ++i)
        {
            const Type* parameter = method->parameters[size_t(i)];
            const Class* klass = parameter->klass;
            Object* argument = args[i];
            if (!klass->isValueType)
            {
                if (!IsInstanceOf(argument, klass))
                    RaiseArgumentException("Object of the wrong type passed to a managed method.");
                if (parameter->byRef)
                {
                    // The method writes through a variable, never through
                    // the object: the variable is this slot, read back below.
                    void* slot = slots[size_t(i)].Reserve(sizeof(Object*));
                    std::memcpy(slot, &argument, sizeof(Object*));
                    pointers[size_t(i)] = slot;
                }
                else
                    pointers[size_t(i)] = argument;
                continue;
            }
            if (argument == nullptr)
            {
                if (!parameter->byRef)
                    RaiseArgumentNullException("args");
                // An out value starts zeroed.
                pointers[size_t(i)] = slots[size_t(i)].Reserve(size_t(klass->valueSize));
                std::memset(pointers[size_t(i)], 0, size_t(klass->valueSize));
                continue;
            }
            void* slot = slots[size_t(i)].Reserve(size_t(klass->valueSize));
            if (argument->GetClass() == klass)
                std::memcpy(slot, UnboxValue(argument), size_t(klass->valueSize));
            else if (!argument->GetClass()->isValueType || !(IsIntegral(PrimitiveKindOf(klass)) || IsFloating(PrimitiveKindOf(klass))))
                RaiseArgumentException("Value of the wrong type passed to a managed method.");
            else if (!ConvertNumber(argument, PrimitiveKindOf(klass), slot))
                RaiseArgumentException("A number passed to a managed method does not fit its parameter (NaN, infinite or out of range).");
            pointers[size_t(i)] = slot;
        }
    });
    if (thrown != nullptr)
    {
        if (exception != nullptr)
            *exception = thrown;
        return nullptr;
    }
    Object* result = Invoke(method, target, pointers.data(), exception);
    if (exception != nullptr && *exception != nullptr)
        return nullptr;
    // By-reference arguments come back as managed reflection hands them
    // back: the array holds what the method left in each variable.
    Exception* writeBack = CatchAsManaged([&]() {
        for (int32_t i = 0; i < argumentCount; ++i)
        {
            const Type* parameter = method->parameters[size_t(i)];
            if (!parameter->byRef)
                continue;
            if (parameter->klass->isValueType)
                args[i] = BoxValue(parameter->klass, pointers[size_t(i)]);
            else
                std::memcpy(&args[i], pointers[size_t(i)], sizeof(Object*));
        }
    });
    if (writeBack != nullptr && exception != nullptr)
        *exception = writeBack;
    return writeBack != nullptr ? nullptr : result;
}
} // namespace trx
