#include "Runtime/Managed/ManagedBehaviour.h"

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(ManagedBehaviour)
NORVA_IMPLEMENT_OBJECT_FACTORY(ManagedBehaviour)

ManagedBehaviour::ManagedBehaviour(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Class(nullptr), m_IsBeingDestroyed(false)
{
}

ManagedBehaviour::~ManagedBehaviour() = default;

const char* ManagedBehaviour::GetScriptClassName() const
{
    return GetManagedClassName(m_Class);
}

namespace
{
constexpr int kElementInt32 = 0x08;
constexpr int kElementSingle = 0x0c;
constexpr int kElementDouble = 0x0d;
constexpr int kElementString = 0x0e;
constexpr int kElementValueType = 0x11;
constexpr int kElementClass = 0x12;
constexpr int kElementObject = 0x1c;

// One converted primitive, passed by address.
union PrimitiveValue
{
    int32_t i;
    float f;
    double d;
};

double ReadNumber(ScriptingObjectPtr box, int kind)
{
    const void* value = UnboxManagedValue(box);
    switch (kind)
    {
    case kElementInt32: return *static_cast<const int32_t*>(value);
    case kElementSingle: return *static_cast<const float*>(value);
    default: return *static_cast<const double*>(value);
    }
}

bool IsNumber(int kind)
{
    return kind == kElementInt32 || kind == kElementSingle || kind == kElementDouble;
}
} // namespace

bool ManagedBehaviour::CallMethodWithArgument(ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    ScriptingObjectPtr instance = GetInstance();
    if (method == nullptr || instance == nullptr)
        return false;
    const int parameterCount = GetManagedMethodParamCount(method);
    void* arguments[1] = {nullptr};
    int argumentCount = 0;
    bool added = true;
    PrimitiveValue converted{};
    if (parameterCount > 0)
    {
        if (argument == nullptr || parameterCount > 1)
        {
            const char* name = GetManagedMethodName(method);
            ErrorStringObject(Format("Failed to call function %s of class %s\n", name, GetManagedClassName(GetManagedObjectClass(instance))) +
                                  (argument == nullptr ? Format("Calling function %s with no parameters but the function requires %d.", name, parameterCount)
                                                       : Format("Calling function %s with 1 parameter but the function requires %d.", name, parameterCount)),
                              GetInstanceID());
            return false;
        }
        const trx::Type* parameterType = GetManagedMethodParamType(method, 0);
        const int p = GetManagedTypeKind(parameterType);
        ScriptingClassPtr parameterClass = GetManagedTypeClassOrElementClass(parameterType);
        ScriptingClassPtr argumentClass = GetManagedObjectClass(argument);
        const int v = GetManagedTypeKind(GetManagedClassType(argumentClass));
        argumentCount = 1;
        if (p >= 0x02 && p <= kElementDouble)
        {
            if (v == p)
                arguments[0] = UnboxManagedValue(argument);
            else if (IsNumber(p) && IsNumber(v))
            {
                const double number = ReadNumber(argument, v);
                if (p == kElementInt32)
                    converted.i = static_cast<int32_t>(number);
                else if (p == kElementSingle)
                    converted.f = static_cast<float>(number);
                else
                    converted.d = number;
                arguments[0] = &converted;
            }
            else
                added = false;
        }
        else if (p == kElementString)
        {
            added = v == kElementString;
            arguments[0] = argument;
        }
        else if (p == kElementValueType)
        {
            added = argumentClass == parameterClass;
            arguments[0] = added ? UnboxManagedValue(argument) : nullptr;
        }
        else if (p == kElementClass)
        {
            added = IsManagedSubclassOf(argumentClass, parameterClass);
            arguments[0] = argument;
        }
        else if (p == kElementObject)
            arguments[0] = argument;
        else
            added = false;
    }
    ScriptingExceptionPtr exception = nullptr;
    if (added)
        InvokeManagedMethod(method, instance, argumentCount > 0 ? arguments : nullptr, argumentCount, &exception, false);
    else if (ScriptingMethodPtr invokeMember = GetCoreScriptingClasses().setupCoroutineInvokeMember)
    {
        void* memberArguments[3] = {instance, NewManagedString(GetManagedMethodName(method)), argument};
        InvokeManagedMethod(invokeMember, nullptr, memberArguments, 3, &exception, false);
    }
    if (exception != nullptr)
    {
        LogManagedException(exception, GetInstanceID());
        return false;
    }
    return true;
}

template<class TransferFunction>
void ManagedBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

NORVA_IMPLEMENT_TRANSFER(ManagedBehaviour)
