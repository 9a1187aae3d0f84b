#include "Platform/Trevix/Invoke.h"

#include <cstring>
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

Object* Invoke(const Method* method, Object* target, void** args, Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (!IsCurrentThreadAttached())
    {
        // Whatever the method makes or holds would be invisible to the
        // collector; not even an exception could be made to say so.
        TRX_LOG_ERROR("Managed method " + (method ? method->klass->FullName() + "." + method->name : std::string("(null)")) +
                      " was called on a thread that is not attached to the managed runtime; the call is skipped.");
        return nullptr;
    }
    Object* result = nullptr;
    Exception* thrown = CatchAsManaged([&]() {
        if (method == nullptr)
            RaiseArgumentNullException("method");
        if (method->IsInstance() && target == nullptr)
            RaiseNullReferenceException();
        if (!method->parameters.empty() && args == nullptr)
            RaiseArgumentException("Arguments are missing for a managed method with parameters.");
        result = method->thunk(method, method->IsInstance() ? target : nullptr, args);
    });
    if (thrown != nullptr)
    {
        if (exception != nullptr)
            *exception = thrown;
        return nullptr;
    }
    return result;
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

// Reads a primitive box as double or int64, whichever it holds.
bool ReadNumber(const Object* box, double& asDouble, int64_t& asInteger, bool& isFloating)
{
    const Class* klass = box->GetClass();
    const void* value = reinterpret_cast<const uint8_t*>(box) + kHeaderSize;
    ElementType kind = klass->isEnum && klass->elementClass ? klass->elementClass->byValue.kind : klass->byValue.kind;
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
    case ElementType::U8: asInteger = int64_t(*static_cast<const uint64_t*>(value)); break;
    case ElementType::R4: asDouble = *static_cast<const float*>(value); break;
    case ElementType::R8: asDouble = *static_cast<const double*>(value); break;
    default: return false;
    }
    if (!isFloating)
        asDouble = double(asInteger);
    return true;
}

template<class T>
void Store(void* to, T value)
{
    std::memcpy(to, &value, sizeof(T));
}

// Converts a primitive box to the parameter's primitive kind into storage.
bool ConvertNumber(const Object* box, ElementType target, uint64_t& storage)
{
    double d = 0;
    int64_t i = 0;
    bool floating = false;
    if (!ReadNumber(box, d, i, floating))
        return false;
    if (!floating)
        d = double(i);
    else
        i = int64_t(d);
    void* to = &storage;
    switch (target)
    {
    case ElementType::Boolean: Store<bool>(to, i != 0); return true;
    case ElementType::Char: Store<char16_t>(to, char16_t(i)); return true;
    case ElementType::I1: Store<int8_t>(to, int8_t(i)); return true;
    case ElementType::U1: Store<uint8_t>(to, uint8_t(i)); return true;
    case ElementType::I2: Store<int16_t>(to, int16_t(i)); return true;
    case ElementType::U2: Store<uint16_t>(to, uint16_t(i)); return true;
    case ElementType::I4: Store<int32_t>(to, int32_t(i)); return true;
    case ElementType::U4: Store<uint32_t>(to, uint32_t(i)); return true;
    case ElementType::I8: Store<int64_t>(to, i); return true;
    case ElementType::U8: Store<uint64_t>(to, uint64_t(i)); return true;
    case ElementType::R4: Store<float>(to, float(d)); return true;
    case ElementType::R8: Store<double>(to, d); return true;
    default: return false;
    }
}
} // namespace

Object* InvokeBoxed(const Method* method, Object* target, Object** args, int32_t argumentCount, Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (!IsCurrentThreadAttached())
        return Invoke(method, target, nullptr, exception);
    std::vector<void*> pointers;
    std::vector<uint64_t> converted;
    Exception* thrown = CatchAsManaged([&]() {
        if (method == nullptr)
            RaiseArgumentNullException("method");
        if (argumentCount < 0 || size_t(argumentCount) != method->parameters.size() || (argumentCount > 0 && args == nullptr))
            RaiseArgumentException("Parameter count mismatch.");
        pointers.resize(size_t(argumentCount));
        converted.resize(size_t(argumentCount));
        for (int32_t i = 0; i < argumentCount; ++i)
        {
            const Type* parameter = method->parameters[size_t(i)];
            Object* argument = args[i];
            if (!parameter->klass->isValueType)
            {
                if (!IsInstanceOf(argument, parameter->klass))
                    RaiseArgumentException("Object of the wrong type passed to a managed method.");
                pointers[size_t(i)] = argument;
                continue;
            }
            if (argument == nullptr)
                RaiseArgumentNullException("args");
            if (argument->GetClass() == parameter->klass)
                pointers[size_t(i)] = UnboxValue(argument);
            else if (argument->GetClass()->isValueType && (IsIntegral(parameter->kind) || IsFloating(parameter->kind) || parameter->klass->isEnum) &&
                     ConvertNumber(argument, parameter->klass->isEnum ? parameter->klass->elementClass->byValue.kind : parameter->kind, converted[size_t(i)]))
                pointers[size_t(i)] = &converted[size_t(i)];
            else
                RaiseArgumentException("Value of the wrong type passed to a managed method.");
        }
    });
    if (thrown != nullptr)
    {
        if (exception != nullptr)
            *exception = thrown;
        return nullptr;
    }
    return Invoke(method, target, pointers.data(), exception);
}
} // namespace trx
