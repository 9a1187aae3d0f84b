#pragma once
// Small object classes the object-model tests produce, registered through the
// test executable's own registration list before the types are numbered.
#include <vector>

#include "Runtime/core/object/EditorExtension.h"
#include "Runtime/core/object/NamedObject.h"

namespace TestClassID
{
enum : int32_t
{
    TestObject = 1000,
    TestDerivedObject = 1001,
    TestNamedObject = 1002,
    TestSortBase = 1010,
    TestSortZeta = 1011,
    TestSortAlpha = 1012,
    TestSortBeta = 1013,
    TestSortLowerBeta = 1014,
};
}

class TestObject : public EditorExtension
{
    NORVA_DECLARE_OBJECT(TestObject, EditorExtension)

public:
    TestObject(MemoryLabel label, ObjectCreationMode mode);
    ~TestObject() override;
    void CleanupBeforeDestroy() override;

    // Counts of CleanupBeforeDestroy and destructor calls over all instances.
    static int s_CleanupCount;
    static int s_DestructorCount;
};

class TestDerivedObject : public TestObject
{
    NORVA_DECLARE_OBJECT(TestDerivedObject, TestObject)

public:
    TestDerivedObject(MemoryLabel label, ObjectCreationMode mode);
};

class TestNamedObject : public NamedObject
{
    NORVA_DECLARE_OBJECT(TestNamedObject, NamedObject)

public:
    TestNamedObject(MemoryLabel label, ObjectCreationMode mode);
};

// Class IDs whose initialise-class callback ran, in call order.
const std::vector<int32_t>& GetTestClassInitializeOrder();

// Produces a registered instance of T with a new run-time ID.
template<class T>
T* NewTestObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
}
