/*
 * Defines the test object classes and describes them to the type registry, together with five
 * records that exist only to be sorted. The static registrar holds RegisterTestClasses, which
 * hands over one descriptor per type. The three real classes also pass a callback that appends
 * their class ID to s_InitializeOrder, so a test can read back the order in which the callbacks
 * ran.
 */
#include "Tests/Runtime/core/object/ObjectTestClasses.h"

#include "Runtime/core/object/TypeRegistry.h"

NORVA_IMPLEMENT_OBJECT(TestObject)
NORVA_IMPLEMENT_OBJECT_FACTORY(TestObject)
NORVA_IMPLEMENT_OBJECT(TestDerivedObject)
NORVA_IMPLEMENT_OBJECT_FACTORY(TestDerivedObject)
NORVA_IMPLEMENT_OBJECT(TestNamedObject)
NORVA_IMPLEMENT_OBJECT_FACTORY(TestNamedObject)

int TestObject::s_CleanupCount = 0;
// Nothing here resets the two counters, so a test has to compare with a value read beforehand.
int TestObject::s_DestructorCount = 0;

TestObject::TestObject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
TestObject::~TestObject()
{
    // Also counts TestDerivedObject instances, whose destruction runs this base destructor.
    ++s_DestructorCount;
}
void TestObject::CleanupBeforeDestroy()
{
    ++s_CleanupCount;
}

TestDerivedObject::TestDerivedObject(MemoryLabel label, ObjectCreationMode mode) : TestObject(label, mode) {}
TestNamedObject::TestNamedObject(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

namespace
{
std::vector<int32_t> s_InitializeOrder;

void InitializeTestObject() { s_InitializeOrder.push_back(TestClassID::TestObject); }
void InitializeTestDerivedObject() { s_InitializeOrder.push_back(TestClassID::TestDerivedObject); }
void InitializeTestNamedObject() { s_InitializeOrder.push_back(TestClassID::TestNamedObject); }

// Records without C++ classes: only their place in the numbering matters.
TypeRecord s_SortBase = {};
// Descriptors carry the addresses of these records, so they have static storage instead of living
// in the registering function.
TypeRecord s_SortChildren[4] = {};

void RegisterSortClass(TypeRecord* record, const TypeRecord* base, int32_t classID, const char* name, bool isAbstract)
{
    // Fields not set below stay zero. No class callback is given, so these types add nothing to
    // s_InitializeOrder.
    TypeRegistrationDescriptor d = {};
    d.base = base;
    d.name = name;
    d.nameSpace = "";
    d.classID = classID;
    d.runtimeTypeIndex = kInvalidRuntimeTypeIndex;
    d.isAbstract = isAbstract;
    d.record = record;
    TypeRegistry::RegisterType(d);
}

void RegisterTestClasses()
{
    // Out of class-ID order on purpose: class callbacks still run by class ID.
    TypeRegistry::RegisterType(MakeTypeDescriptor<TestNamedObject>(TestClassID::TestNamedObject, "TestNamedObject", "", &InitializeTestNamedObject));
    // The derived class comes before its base TestObject, so registration must not depend on the
    // base being there first.
    TypeRegistry::RegisterType(MakeTypeDescriptor<TestDerivedObject>(TestClassID::TestDerivedObject, "TestDerivedObject", "", &InitializeTestDerivedObject));
    TypeRegistry::RegisterType(MakeTypeDescriptor<TestObject>(TestClassID::TestObject, "TestObject", "", &InitializeTestObject));

    // Children registered out of name order.
    RegisterSortClass(&s_SortBase, TypeOf<EditorExtension>(), TestClassID::TestSortBase, "TestSortBase", true);
    RegisterSortClass(&s_SortChildren[0], &s_SortBase, TestClassID::TestSortZeta, "TestSortZeta", false);
    // Differs from TestSortBeta only in the case of one letter. Byte order puts it after
    // TestSortZeta, since 'Z' is 90 and 'b' is 98; an order that ignores case would put it beside
    // TestSortBeta.
    RegisterSortClass(&s_SortChildren[1], &s_SortBase, TestClassID::TestSortLowerBeta, "TestSortbeta", false);
    RegisterSortClass(&s_SortChildren[2], &s_SortBase, TestClassID::TestSortBeta, "TestSortBeta", false);
    RegisterSortClass(&s_SortChildren[3], &s_SortBase, TestClassID::TestSortAlpha, "TestSortAlpha", false);
}

NativeClassRegistrar s_TestClassRegistrar(&RegisterTestClasses);
} // namespace

const std::vector<int32_t>& GetTestClassInitializeOrder()
{
    return s_InitializeOrder;
}
