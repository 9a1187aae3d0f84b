#pragma once
// The argument of one native message dispatch: the parameter's type and an
// 8-byte payload (an int, a float, a bool or an object pointer), plus the
// managed object carried by messages whose parameter is "ManagedObject".
#include <cstdint>
#include <cstring>

class Object;
struct TypeRecord;

struct MessageData
{
    const TypeRecord* type = nullptr;
    union Payload
    {
        int32_t intValue;
        float floatValue;
        bool boolValue;
        Object* object;
        uint64_t raw;
    } payload = {};
    void* managedObject = nullptr;

    MessageData() = default;

    void SetInt(int32_t value, const TypeRecord* parameterType)
    {
        Reset(parameterType);
        payload.intValue = value;
    }
    void SetFloat(float value, const TypeRecord* parameterType)
    {
        Reset(parameterType);
        payload.floatValue = value;
    }
    void SetBool(bool value, const TypeRecord* parameterType)
    {
        Reset(parameterType);
        payload.boolValue = value;
    }
    void SetObject(Object* value, const TypeRecord* parameterType)
    {
        Reset(parameterType);
        payload.object = value;
    }
    void SetManagedObject(void* value, const TypeRecord* parameterType)
    {
        Reset(parameterType);
        managedObject = value;
    }

    // A native record the sender owns for the duration of the dispatch.
    void SetPointer(void* value, const TypeRecord* parameterType)
    {
        Reset(parameterType);
        payload.raw = uint64_t(reinterpret_cast<uintptr_t>(value));
    }
    void* GetPointer() const { return reinterpret_cast<void*>(uintptr_t(payload.raw)); }

    int32_t GetInt() const { return payload.intValue; }
    float GetFloat() const { return payload.floatValue; }
    bool GetBool() const { return payload.boolValue; }
    Object* GetObject() const { return payload.object; }
    void* GetManagedObject() const { return managedObject; }

private:
    void Reset(const TypeRecord* parameterType)
    {
        type = parameterType;
        payload.raw = 0;
        managedObject = nullptr;
    }
};
