#pragma once
// Small definitions every object class needs: the creation mode handed to
// factories and the declare/implement macros that give a class its static
// type record and its factory.
#include <cstdint>

#include "Runtime/core/memory/MemoryLabel.h"

class Object;
struct TypeRecord;

enum ObjectCreationMode : int32_t
{
    // Register under the object-creation mutex.
    kCreateOnMainThread = 0,
    // Produced on the loading thread: an object that was given an ID stays
    // unregistered until the awake-after-load queue registers it.
    kCreateForLoadingThread = 1,
    // The caller already holds the object-creation mutex.
    kCreateWithLockHeld = 2,
};

// Allocates and constructs one instance under the label (alignment 16).
typedef Object* ObjectFactoryFunction(MemoryLabel label, ObjectCreationMode mode);
// Per-class start-up and shutdown callbacks.
typedef void ClassCallbackFunction();

// Inside the class body, in a public section. Gives the class
//   Super                       its base class,
//   s_TypeRecord                its static record, filled by registration,
//   GetTypeRecord()             the record of the most derived class,
//   CreateInstance(label, mode) its factory (concrete classes only; define it
//                               with NORVA_IMPLEMENT_OBJECT_FACTORY).
// Abstract classes (no instances can be produced) use the ABSTRACT form.
#define NORVA_DECLARE_OBJECT_COMMON(TYPE, BASE)                                       \
public:                                                                               \
    typedef BASE Super;                                                               \
    typedef TYPE ThisType;                                                            \
    static TypeRecord s_TypeRecord;                                                   \
    const TypeRecord* GetTypeRecord() const override { return &s_TypeRecord; }

#define NORVA_DECLARE_OBJECT(TYPE, BASE)                                              \
    NORVA_DECLARE_OBJECT_COMMON(TYPE, BASE)                                           \
    static constexpr bool kIsAbstractClass = false;                                   \
    static Object* CreateInstance(MemoryLabel label, ObjectCreationMode mode);

#define NORVA_DECLARE_ABSTRACT_OBJECT(TYPE, BASE)                                     \
    NORVA_DECLARE_OBJECT_COMMON(TYPE, BASE)                                           \
    static constexpr bool kIsAbstractClass = true;

// In the class's .cpp: the static record (empty until registration).
#define NORVA_IMPLEMENT_OBJECT(TYPE) TypeRecord TYPE::s_TypeRecord = {};

// In the .cpp of a concrete class: the factory. Constructors take (label, mode).
#define NORVA_IMPLEMENT_OBJECT_FACTORY(TYPE)                                          \
    Object* TYPE::CreateInstance(MemoryLabel label, ObjectCreationMode mode)          \
    {                                                                                 \
        return ConstructObjectInPlace<TYPE>(label, mode);                             \
    }

// The factory of a concrete class: the instance's memory under the label,
// 16-byte aligned, constructed with (label, mode). Null when out of memory.
template<class T>
Object* ConstructObjectInPlace(MemoryLabel label, ObjectCreationMode mode);

template<class T>
inline const TypeRecord* TypeOf()
{
    return &T::s_TypeRecord;
}
