/*
 * Checks how attributes attached to classes, fields and methods become managed objects and are
 * handed back. Namespace constants register the classes at static initialisation, with maker
 * functions supplying attribute values, and the tests query those registrations natively and
 * through a managed call. Attribute objects are made once and kept for the process, so the tests
 * share them and compare them by identity.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Attributes.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Tests/Platform/Trevix/TrxLogCapture.h"
#include "Tests/Platform/Trevix/TestClasses.h"

using namespace trx;
using namespace trxtest;

namespace
{
class OrderAttribute : public Attribute
{
public:
    int32_t order = 0;
    int32_t get_order() { return order; }
};

class FormerNameAttribute : public Attribute
{
public:
    String* oldName = nullptr;
};

class AttributedBase : public Object
{
public:
    int32_t speed = 0;
    void Tick() {}
};

class AttributedChild : public AttributedBase
{
};

class Unattributed : public Object
{
};

// The value -100 differs from the member's default of 0, so reading it back proves that the maker
// ran and not just the constructor.
Object* MakeOrderMinus100()
{
    OrderAttribute* attribute = New<OrderAttribute>();
    attribute->order = -100;
    return attribute;
}

Object* MakeFormerName()
{
    FormerNameAttribute* attribute = New<FormerNameAttribute>();
    attribute->oldName = String::FromUtf8("velocity");
    return attribute;
}

// A broken maker: its object is not of the attribute's class.
Object* MakeWrongClass()
{
    return New<Unattributed>();
}

// These constants initialise from top to bottom, so both attribute classes are registered before
// kBase attaches them.
const auto kOrder = RegisterClass<OrderAttribute>(kImage, "NorvaEngine", "OrderAttribute")
    .Parent<Attribute>()
    .Field("order", &OrderAttribute::order)
    .Method("get_order", &OrderAttribute::get_order);
const auto kFormerName = RegisterClass<FormerNameAttribute>(kImage, "NorvaEngine", "FormerNameAttribute")
    .Parent<Attribute>()
    .Field("oldName", &FormerNameAttribute::oldName);
// MarkAttribute is attached before OrderAttribute, and the tests expect them back in that order.
// Tick pairs a plain attribute with one whose maker returns the wrong class, so a failure can be
// seen beside a success.
const auto kBase = RegisterClass<AttributedBase>(kImage, "NorvaEngine", "AttributedBase")
    .Attribute(ClassOf<MarkAttribute>())
    .Attribute(ClassOf<OrderAttribute>(), &MakeOrderMinus100)
    .Field("speed", &AttributedBase::speed, kFieldPublic, {AttributeWith<FormerNameAttribute>(&MakeFormerName)})
    .Method("Tick", &AttributedBase::Tick, kMethodPublic, {ClassOf<MarkAttribute>(), AttributeUse(ClassOf<OtherAttribute>(), &MakeWrongClass)});
const auto kChild = RegisterClass<AttributedChild>(kImage, "NorvaEngine", "AttributedChild")
    .Parent<AttributedBase>()
    .Attribute(ClassOf<OtherAttribute>());
const auto kUnattributed = RegisterClass<Unattributed>(kImage, "NorvaEngine", "Unattributed");

// Reads the run-time class of each element, not the array's element class. The array must not be
// null and must hold object references, since its raw data is walked as pointers.
std::vector<std::string> ClassNames(ArrayBase* attributes)
{
    std::vector<std::string> names;
    Object** objects = static_cast<Object**>(attributes->RawData());
    for (int32_t i = 0; i < attributes->Length(); ++i)
        names.push_back(objects[i]->GetClass()->name);
    return names;
}
} // namespace

TEST(TrxAttributes, ClassAttributesOwnFirstThenInherited)
{
    using Names = std::vector<std::string>;
    const Class* child = ClassOf<AttributedChild>();
    EXPECT_EQ(ClassNames(GetCustomAttributes(child, nullptr, false)), (Names{"OtherAttribute"}));
    EXPECT_EQ(ClassNames(GetCustomAttributes(child, nullptr, true)), (Names{"OtherAttribute", "MarkAttribute", "OrderAttribute"}));
    // A filter that matches nothing gives an empty array, whereas a null class on the next line
    // gives a null pointer.
    EXPECT_EQ(ClassNames(GetCustomAttributes(child, ClassOf<OrderAttribute>(), false)), Names{});
    EXPECT_EQ(GetCustomAttributes(static_cast<const Class*>(nullptr), nullptr, true), nullptr);

    // A filtered array is of the filter's class, so managed code may cast it.
    ArrayBase* orders = GetCustomAttributes(child, ClassOf<OrderAttribute>(), true);
    ASSERT_EQ(orders->Length(), 1);
    EXPECT_EQ(orders->ElementClass(), ClassOf<OrderAttribute>());
    EXPECT_EQ(static_cast<OrderAttribute**>(orders->RawData())[0]->order, -100);

    // Objects are made once and shared; the arrays are new each time.
    ArrayBase* again = GetCustomAttributes(ClassOf<AttributedBase>(), ClassOf<OrderAttribute>(), false);
    EXPECT_NE(again, orders);
    EXPECT_EQ(static_cast<Object**>(again->RawData())[0], static_cast<Object**>(orders->RawData())[0]);
}

TEST(TrxAttributes, FirstAttributeOfTypeLooksAtParents)
{
    // AttributedChild itself has only OtherAttribute, so a result here must come from
    // AttributedBase.
    OrderAttribute* order = FirstAttributeOfType<OrderAttribute>(ClassOf<AttributedChild>());
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->order, -100);
    EXPECT_EQ(FirstAttributeOfType<OrderAttribute>(ClassOf<Unattributed>()), nullptr);
    EXPECT_EQ(FirstAttributeOfType<OrderAttribute>(nullptr), nullptr);
}

TEST(TrxAttributes, FieldAndMethodAttributesCarryTheirValues)
{
    ArrayBase* former = GetCustomAttributes(FindField(ClassOf<AttributedBase>(), "speed"), ClassOf<FormerNameAttribute>());
    ASSERT_EQ(former->Length(), 1);
    EXPECT_EQ(ManagedStringToUtf8(static_cast<FormerNameAttribute**>(former->RawData())[0]->oldName), "velocity");

    // The broken maker's object is left out with an error, logged when the
    // objects are made (once per process); the rest stay.
    static bool firstRun = true;
    // The capture has to exist before the query, because the error is logged while the query makes
    // the objects.
    LogCapture capture;
    ArrayBase* onTick = GetCustomAttributes(FindMethod(ClassOf<AttributedBase>(), "Tick", 0), nullptr);
    EXPECT_EQ(ClassNames(onTick), std::vector<std::string>{"MarkAttribute"});
    // The static flag keeps the test valid when it is repeated in one process: the first pass
    // counts 1 error, later passes 0.
    EXPECT_EQ(capture.Count("OtherAttribute"), firstRun ? 1u : 0u);
    firstRun = false;
    // The attribute test needs no object and still sees the class.
    EXPECT_TRUE(ManagedMethodHasAttribute(FindMethod(ClassOf<AttributedBase>(), "Tick", 0), ClassOf<OtherAttribute>()));
}

TEST(TrxAttributes, ManagedTypeGetCustomAttributes)
{
    Object* type = GetManagedClassTypeObject(ClassOf<AttributedChild>());
    const Method* byType = FindMethod(type->GetClass(), "GetCustomAttributes", 2);
    ASSERT_NE(byType, nullptr);
    Object* orderType = GetManagedClassTypeObject(ClassOf<OrderAttribute>());
    bool inherit = true;
    // A reference argument is passed as the object pointer itself, a value argument as the address
    // of its storage, so inherit must outlive both calls.
    void* args[] = {orderType, &inherit};
    Exception* exception = nullptr;
    Object* result = InvokeManagedMethod(byType, type, args, 2, &exception, false);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(static_cast<ArrayBase*>(result)->Length(), 1);

    void* nullArgs[] = {nullptr, &inherit};
    // The managed exception comes back through the out parameter, and the result is null.
    EXPECT_EQ(InvokeManagedMethod(byType, type, nullArgs, 2, &exception, false), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->GetClass()->FullName(), "System.ArgumentNullException");
}
