/*
 * Drives the engine's route into managed methods and the object services beside it: boxing, casts,
 * Ref, arrays, exceptions and value equality. A test typically finds a Method on a registered
 * class, passes arguments as raw addresses or, when the last flag of InvokeManagedMethod is true,
 * as boxed objects, and then reads the result together with the Exception slot. Failed calls are
 * expected to fill that slot, while refused creations and unboxings give null plus one captured
 * log message. Expected numbers rest on New<Sample>() starting with count at 0 and on Add
 * returning the total it stores.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/Values.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Platform/Trevix/corlib/SystemString.h"
#include "Tests/Platform/Trevix/TrxLogCapture.h"
#include "Tests/Platform/Trevix/TestClasses.h"
#include "Tests/Platform/Trevix/TestState.h"

using namespace trx;
using namespace trxtest;

namespace
{
// The count of -1 accepts a method of any parameter count, which is enough for names such as "Add"
// (one parameter) and "Scale" (two). Where the count should be part of the match, the tests call
// FindMethod themselves.
const Method* SampleMethod(const char* name)
{
    return FindMethod(ClassOf<Sample>(), name, -1);
}

// Null gives the text "(null)", so an expected exception that never arrived shows up as a readable
// string mismatch instead of a crash in the test.
std::string ClassNameOf(const Object* object)
{
    return object ? object->GetClass()->FullName() : std::string("(null)");
}
} // namespace

TEST(TrxInvoke, CallsThroughThunkAndBoxesValueResults)
{
    Sample* sample = New<Sample>();
    sample->count = 5;
    int32_t amount = 3;
    // Raw form: each slot holds the address of the value, and the false at the end of the call
    // says there is nothing to unbox or convert.
    void* args[] = {&amount};
    Exception* exception = nullptr;
    Object* result = InvokeManagedMethod(SampleMethod("Add"), sample, args, 1, &exception, false);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetClass(), ClassOf<int32_t>());
    // Add returns the new total and also stores it: 5 + 3 gives 8 in the box here and 8 in the
    // field below.
    EXPECT_EQ(*static_cast<int32_t*>(UnboxManagedValue(result)), 8);
    EXPECT_EQ(sample->count, 8);

    // By-reference parameters write back through the argument address.
    sample->position = {1, 2, 3};
    float factor = 2;
    Vec3 out;
    // Invoke takes no argument count, so the array must have a slot for each parameter of the
    // method. The second slot is where Scale writes its result: z is 3 * 2 = 6.
    void* scaleArgs[] = {&factor, &out};
    Invoke(SampleMethod("Scale"), sample, scaleArgs, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(out.z, 6.0f);

    // Static methods ignore the target; reference results come back as is.
    int32_t value = 21;
    void* twiceArgs[] = {&value};
    EXPECT_EQ(*static_cast<int32_t*>(UnboxValue(Invoke(SampleMethod("Twice"), nullptr, twiceArgs, &exception))), 42);
    sample->label = String::FromUtf8("hello");
    // Pointers are compared, not text: Describe has to hand back the very String stored in label.
    EXPECT_EQ(Invoke(SampleMethod("Describe"), sample, nullptr, &exception), sample->label);
}

TEST(TrxInvoke, ManagedExceptionIsHandedBackNotThrown)
{
    Sample* sample = New<Sample>();
    Exception* exception = nullptr;
    Object* result = nullptr;
    EXPECT_NO_THROW(result = Invoke(SampleMethod("Throw"), sample, nullptr, &exception));
    EXPECT_EQ(result, nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ClassNameOf(exception), "System.InvalidOperationException");
    EXPECT_EQ(GetExceptionMessageUtf8(exception), "sample failure");
    // The trace starts at the managed method that raised, by its managed
    // name, and ends where the engine called in: no runtime frames.
    const std::string trace = ToUtf8(exception->get_StackTrace());
    // rfind with position 0 can match at index 0 only, which makes this a "starts with" test.
    EXPECT_EQ(trace.rfind("NorvaEngine.Sample:Throw()", 0), 0u) << trace;
    // A single line break leaves room for one frame line, so a runtime frame printed below the
    // managed one would fail here.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 1) << trace;

    // A managed method called by another keeps both frames, the thunk between them left out.
    Exception* nested = nullptr;
    Invoke(FindMethod(ClassOf<Sample>(), "ThrowThroughTwice", 0), sample, nullptr, &nested);
    ASSERT_NE(nested, nullptr);
    const std::string nestedTrace = ToUtf8(nested->get_StackTrace());
    EXPECT_EQ(nestedTrace.rfind("NorvaEngine.Sample:Throw()", 0), 0u) << nestedTrace;
    // The newline at the front of the searched text requires the calling method to begin a line of
    // its own, below the method that raised.
    EXPECT_NE(nestedTrace.find("\nNorvaEngine.Sample:ThrowThroughTwice()"), std::string::npos) << nestedTrace;
    EXPECT_EQ(nestedTrace.find("Thunk"), std::string::npos) << nestedTrace;
}

TEST(TrxInvoke, ParameterlessCallRunsTheMethodAndHandsBackWhatItRaised)
{
    // The raised text is compared with the class name and with the message. The managed failure is
    // recognised by its class, the native one by the text it carried, and null means that no
    // exception may come back.
    struct Case
    {
        const char* method;
        int32_t count;
        const char* raised;
    };
    for (const Case& c : {Case{"Touch", 1, nullptr}, Case{"Throw", 0, "System.InvalidOperationException"}, Case{"ThrowNative", 0, "native failure"}})
    {
        // A new object for each row keeps the counts apart: Touch takes count from 0 to 1, and the
        // two throwing methods must leave it at 0.
        Sample* sample = New<Sample>();
        Exception* exception = nullptr;
        EXPECT_NO_THROW(exception = InvokeWithoutArguments(SampleMethod(c.method), sample));
        EXPECT_EQ(sample->count, c.count) << c.method;
        if (c.raised == nullptr)
            EXPECT_EQ(exception, nullptr) << c.method;
        else
            EXPECT_TRUE(exception != nullptr && (ClassNameOf(exception) == c.raised || GetExceptionMessageUtf8(exception) == c.raised)) << c.method;
    }
}

TEST(TrxInvoke, NativeExceptionBecomesEngineExceptionNeverEscapes)
{
    Sample* sample = New<Sample>();
    Exception* exception = nullptr;
    EXPECT_NO_THROW(Invoke(SampleMethod("ThrowNative"), sample, nullptr, &exception));
    ASSERT_NE(exception, nullptr);
    // The exact class is left open. What callers rely on is that the object derives from Exception
    // and still carries the text of the native failure.
    EXPECT_TRUE(HasParent(exception->GetClass(), ClassOf<Exception>()));
    EXPECT_EQ(GetExceptionMessageUtf8(exception), "native failure");
}

TEST(TrxInvoke, BadCallsGiveExceptionsNotCrashes)
{
    // One slot serves all the calls below without being cleared, so each failing call is expected
    // to store its own exception over the previous one.
    Exception* exception = nullptr;
    // Instance method without a target.
    EXPECT_EQ(Invoke(SampleMethod("Add"), nullptr, nullptr, &exception), nullptr);
    // Target and arguments were both null, so this class also fixes the order of the checks: a
    // missing target is reported before missing arguments.
    EXPECT_EQ(ClassNameOf(exception), "System.NullReferenceException");
    // Arguments missing.
    EXPECT_EQ(Invoke(SampleMethod("Add"), New<Sample>(), nullptr, &exception), nullptr);
    EXPECT_EQ(ClassNameOf(exception), "System.ArgumentException");
    // A target of the wrong class.
    EXPECT_EQ(Invoke(SampleMethod("Describe"), New<Outer>(), nullptr, &exception), nullptr);
    EXPECT_EQ(ClassNameOf(exception), "System.ArgumentException");
    // No method.
    EXPECT_EQ(Invoke(nullptr, nullptr, nullptr, &exception), nullptr);
    // The target was null here as well, yet the missing method is what gets reported, since
    // without it nothing says whether a target is needed.
    EXPECT_EQ(ClassNameOf(exception), "System.ArgumentNullException");
}

TEST(TrxInvoke, ConvertingInvokeUnboxesAndConverts)
{
    Sample* sample = New<Sample>();
    double amount = 4.0; // converts to the int32 parameter
    // Converting form: a slot holds the boxed object itself, not the address of a value. The cast
    // to void** below is there only to fit the signature shared with the raw form.
    Object* boxed[] = {BoxValue(ClassOf<double>(), &amount)};
    Exception* exception = nullptr;
    Object* result = InvokeManagedMethod(SampleMethod("Add"), sample, reinterpret_cast<void**>(boxed), 1, &exception, true);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(UnboxValue(result)), 4);

    // A count mismatch is refused.
    EXPECT_EQ(InvokeManagedMethod(SampleMethod("Add"), sample, reinterpret_cast<void**>(boxed), 0, &exception, true), nullptr);
    EXPECT_EQ(ClassNameOf(exception), "System.ArgumentException");
    // A reference where a value is wanted is refused.
    Object* wrong[] = {New<Outer>()};
    EXPECT_EQ(InvokeManagedMethod(SampleMethod("Add"), sample, reinterpret_cast<void**>(wrong), 1, &exception, true), nullptr);
    EXPECT_EQ(ClassNameOf(exception), "System.ArgumentException");
}

TEST(TrxInvoke, VirtualMethodFollowsTheObjectsClass)
{
    DerivedSample* derived = New<DerivedSample>();
    // Passing the base Method is enough to reach an override. GetManagedVirtualMethod shows which
    // one is picked, and the Invoke further down makes the same choice by itself, returning 2 from
    // DerivedSample. For a plain Sample the lookup gives back the Method it was passed.
    const Method* base = SampleMethod("Kind");
    const Method* used = GetManagedVirtualMethod(derived, base);
    EXPECT_EQ(used->klass, ClassOf<DerivedSample>());
    EXPECT_EQ(GetManagedVirtualMethod(New<Sample>(), base), base);
    Exception* exception = nullptr;
    EXPECT_EQ(*static_cast<int32_t*>(UnboxValue(Invoke(base, derived, nullptr, &exception))), 2);
    // Interface methods dispatch to the implementation.
    const Method* greet = FindMethod(ClassOf<IGreeter>(), "Greet", 0);
    EXPECT_EQ(*static_cast<int32_t*>(UnboxValue(Invoke(greet, derived, nullptr, &exception))), 42);
}

TEST(TrxInvoke, MethodOfUnregisteredCppBaseTakesTheRegisteredClass)
{
    Exception* exception = nullptr;
    // Helper is looked up on UsesHelper although its body belongs to a C++ base that isn't
    // registered. The target check must therefore accept a UsesHelper object, the only class the
    // metadata knows for this method.
    Object* result = Invoke(FindMethod(ClassOf<UsesHelper>(), "Helper", 0), New<UsesHelper>(), nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(UnboxValue(result)), 5);
    // A null by-reference address is refused, not dereferenced.
    float factor = 1;
    // The array is present and has both slots; just the address inside the by-reference slot is
    // null. Checking the array pointer alone would not catch it.
    void* args[] = {&factor, nullptr};
    EXPECT_EQ(Invoke(SampleMethod("Scale"), New<Sample>(), args, &exception), nullptr);
    EXPECT_EQ(ClassNameOf(exception), "System.ArgumentException");
}

TEST(TrxInvoke, ConstructorRunsOnRequestOnly)
{
    // Creation and construction are two steps. Until RunObjectConstructor is called the fields
    // read as zero, so count is 0 here and becomes 7 only after that call.
    Object* object = NewManagedObject(ClassOf<Sample>());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(static_cast<Sample*>(object)->count, 0);
    RunObjectConstructor(object);
    EXPECT_EQ(static_cast<Sample*>(object)->count, 7);
    // Classes that can't be made from the class alone give null with an error.
    LogCapture capture;
    EXPECT_EQ(NewManagedObject(ClassOf<IGreeter>()), nullptr);
    EXPECT_EQ(NewManagedObject(ClassOf<String>()), nullptr);
    // The capture began after the successful creation above, so the two messages belong to the two
    // refusals, one each.
    EXPECT_EQ(capture.Messages().size(), 2u);
}

TEST(TrxInvoke, InstanceTestAndCast)
{
    // The pointer is typed Sample but the object is a DerivedSample. That is why the IGreeter
    // checks below succeed: they look at the object's class, not at the pointer's type.
    Sample* sample = New<DerivedSample>();
    Outer* outer = New<Outer>();
    // Null passes this test, unlike the "is" operator of C#. A caller that goes on to use the
    // object has to check for null separately.
    EXPECT_TRUE(IsManagedInstanceOf(nullptr, ClassOf<Sample>()));
    EXPECT_TRUE(IsManagedInstanceOf(sample, ClassOf<Sample>()));
    EXPECT_TRUE(IsManagedInstanceOf(sample, ClassOf<IGreeter>()));
    EXPECT_FALSE(IsManagedInstanceOf(outer, ClassOf<Sample>()));
    // Cast and As treat failure differently: Cast lets null through but raises
    // InvalidCastException for a wrong class, while As answers a wrong class with null.
    EXPECT_EQ(Cast<Sample>(nullptr), nullptr);
    EXPECT_EQ(As<Sample>(outer), nullptr);
    EXPECT_NE(As<IGreeter>(sample), nullptr);
    Exception* exception = CatchAsManaged([&]() { Cast<Sample>(outer); });
    EXPECT_EQ(ClassNameOf(exception), "System.InvalidCastException");
}

TEST(TrxInvoke, BoxingRoundTripsValues)
{
    Mode mode = Mode::Blink;
    Object* box = BoxManagedValue(ClassOf<Mode>(), &mode);
    ASSERT_NE(box, nullptr);
    // The box keeps the enum's own class rather than that of its underlying integer, so Mode can
    // still be told apart from a boxed int32.
    EXPECT_EQ(box->GetClass(), ClassOf<Mode>());
    EXPECT_EQ(*static_cast<Mode*>(UnboxManagedValue(box)), Mode::Blink);
    LogCapture capture;
    EXPECT_EQ(UnboxManagedValue(New<Outer>()), nullptr);
    EXPECT_EQ(capture.Messages().size(), 1u);
}

TEST(TrxRef, NullUseRaisesNullReferenceException)
{
    Ref<Sample> empty;
    // The exception has to come from Ref's arrow operator, before count is written; otherwise the
    // assignment would go through a null pointer.
    Exception* exception = CatchAsManaged([&]() { empty->count = 1; });
    EXPECT_EQ(ClassNameOf(exception), "System.NullReferenceException");
    EXPECT_TRUE(empty == nullptr);
    Ref<Sample> live = New<Sample>();
    EXPECT_TRUE(bool(live));
    EXPECT_FALSE(live == nullptr);
    EXPECT_TRUE(live == live.Get());
}

TEST(TrxRef, DestroyedEngineObjectComparesEqualToNull)
{
    Ref<EngineObject> wrapper = New<EngineObject>();
    // A nonzero m_CachedPtr marks a wrapper whose engine object is alive. The two values are never
    // followed here, they just have to be nonzero.
    wrapper->m_CachedPtr = 0x1000;
    Ref<EngineObject> other = New<EngineObject>();
    other->m_CachedPtr = 0x2000;
    EXPECT_FALSE(wrapper == nullptr);
    EXPECT_FALSE(wrapper == other);
    wrapper->m_CachedPtr = 0; // the engine object is gone
    EXPECT_TRUE(wrapper == nullptr);
    EXPECT_FALSE(bool(wrapper));
    // One side is gone and the other still alive, so they differ. Equality flips only once both
    // pointers are zero.
    EXPECT_FALSE(wrapper == other);
    other->m_CachedPtr = 0;
    // Two destroyed objects are both "null".
    EXPECT_TRUE(wrapper == other);
    // The managed part stays usable.
    EXPECT_NO_THROW(wrapper->m_CachedPtr = 0);
}

TEST(TrxArray, IndexingIsChecked)
{
    Array<int32_t>* numbers = Array<int32_t>::New(3);
    (*numbers)[2] = 9;
    EXPECT_EQ(numbers->Data()[2], 9);
    EXPECT_EQ(GetManagedArrayLengthUnchecked(numbers), 3);
    // The caller supplies the element size: index 2 with size 4 lies 8 bytes past the first
    // element.
    EXPECT_EQ(*static_cast<int32_t*>(GetManagedArrayElementPtr(numbers, 2, 4)), 9);
    // The bad indexes are one below the range, the first one past it, and 1 << 40. The last has
    // its low 32 bits clear, so an index cut to 32 bits before the check would become 0 and pass.
    for (int64_t bad : {int64_t(-1), int64_t(3), int64_t(1) << 40})
    {
        Exception* exception = CatchAsManaged([&]() { (*numbers)[bad] = 1; });
        EXPECT_EQ(ClassNameOf(exception), "System.IndexOutOfRangeException");
    }
    // The array is made from an element class known only at run time, and must still get the same
    // class object as the typed Array<Sample*>.
    ArrayBase* generic = NewManagedArray(ClassOf<Sample>(), 2);
    EXPECT_EQ(generic->GetClass(), ClassOf<Array<Sample*>>());
    EXPECT_EQ(generic->ElementClass(), ClassOf<Sample>());
    Exception* exception = CatchAsManaged([&]() { NewManagedArray(ClassOf<int32_t>(), -1); });
    EXPECT_EQ(ClassNameOf(exception), "System.OverflowException");
}

TEST(TrxException, CreateByNameAndArgumentNull)
{
    Exception* created = CreateManagedException(GetCoreLibraryImage(), "System", "FormatException", "bad format");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(ClassNameOf(created), "System.FormatException");
    EXPECT_EQ(GetExceptionMessageUtf8(created), "bad format");
    Exception* argumentNull = CreateManagedArgumentNullException("value");
    ASSERT_NE(argumentNull, nullptr);
    // The parameter name is kept apart from the message, in the ArgumentException part of the
    // object, which is what the cast reaches.
    EXPECT_EQ(ToUtf8(static_cast<ArgumentException*>(argumentNull)->_paramName), "value");
    LogCapture capture;
    // Not an exception class, or no such class: null with an error.
    EXPECT_EQ(CreateManagedException(GetCoreLibraryImage(), "System", "String", "x"), nullptr);
    EXPECT_EQ(CreateManagedException(GetCoreLibraryImage(), "System", "NoSuchException", "x"), nullptr);
    EXPECT_EQ(capture.Messages().size(), 2u);
    // Raising null raises a NullReferenceException.
    EXPECT_EQ(ClassNameOf(CatchAsManaged([]() { RaiseManagedExceptionObject(nullptr); })), "System.NullReferenceException");
}

TEST(TrxInvoke, ConvertingInvokeWritesByReferenceArgumentsBack)
{
    Sample* sample = New<Sample>();
    sample->label = String::FromUtf8("made");
    sample->count = 9;
    Object* text = New<Outer>(); // replaced, never written through
    // Both parameters of Produce are by reference, and the new values come back by replacing these
    // slots: slot 0 receives the label object, slot 1 a new box holding the count of 9. A null
    // slot is accepted on the way in here, whereas the raw form refuses a null by-reference
    // address.
    Object* boxed[] = {text, nullptr};
    Exception* exception = nullptr;
    InvokeManagedMethod(SampleMethod("Produce"), sample, reinterpret_cast<void**>(boxed), 2, &exception, true);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(boxed[0], sample->label);
    ASSERT_NE(boxed[1], nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(UnboxValue(boxed[1])), 9);
    // The object first passed is untouched: its header is still its own.
    EXPECT_EQ(text->GetClass(), ClassOf<Outer>());
}

TEST(TrxInvoke, ConvertingInvokeRefusesNumbersThatDoNotFit)
{
    struct Case
    {
        double value;
        bool fits;
        int32_t expected;
    };
    // Fractions are dropped toward zero, so 4.7 gives 4 and -4.7 gives -4. The limits are tight:
    // 2147483647.0 is the largest int32 and passes, 2147483648.0 is one too many, and
    // -2147483649.0 is one below the smallest. The range has to be checked before the cast,
    // because casting NaN, an infinity or an out-of-range double to int32 is undefined in C++.
    const Case cases[] = {
        {4.7, true, 4},         {-4.7, true, -4},        {2147483647.0, true, 2147483647},
        {std::nan(""), false, 0}, {INFINITY, false, 0},  {-INFINITY, false, 0},
        {1e30, false, 0},        {2147483648.0, false, 0}, {-2147483649.0, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        // With count starting at 0, Add returns just the converted argument, so the result can be
        // compared directly with the expected value.
        Sample* sample = New<Sample>();
        Object* boxed[] = {BoxValue(ClassOf<double>(), &c.value)};
        Exception* exception = nullptr;
        Object* result = InvokeManagedMethod(SampleMethod("Add"), sample, reinterpret_cast<void**>(boxed), 1, &exception, true);
        if (c.fits)
        {
            ASSERT_EQ(exception, nullptr);
            EXPECT_EQ(*static_cast<int32_t*>(UnboxValue(result)), c.expected);
        }
        else
        {
            EXPECT_EQ(ClassNameOf(exception), "System.ArgumentException");
            // The refusal has to come before the method body runs, so count must still be 0.
            EXPECT_EQ(sample->count, 0);
        }
    }
    // Integers out of the parameter's range are refused too.
    const int64_t large = int64_t(1) << 40;
    // The low 32 bits of 1 << 40 are zero, so plain narrowing would turn this into a
    // harmless-looking Add(0) instead of a refusal.
    Object* boxed[] = {BoxValue(ClassOf<int64_t>(), &large)};
    Exception* exception = nullptr;
    InvokeManagedMethod(SampleMethod("Add"), New<Sample>(), reinterpret_cast<void**>(boxed), 1, &exception, true);
    EXPECT_EQ(ClassNameOf(exception), "System.ArgumentException");
}

TEST(TrxInvoke, ValueClassMethodsRunOnTheirBoxes)
{
    const Vec3 point{1, 2, 2};
    Object* box = BoxValue(ClassOf<Vec3>(), &point);
    Exception* exception = nullptr;
    Object* length = Invoke(FindMethod(ClassOf<Vec3>(), "get_magnitude", 0), box, nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
    // The length of (1, 2, 2) is the square root of 1 + 4 + 4, exactly 3, so comparing floats for
    // equality is fine here.
    EXPECT_EQ(*static_cast<float*>(UnboxValue(length)), 3.0f);
    // Formatting and Object.ToString reach the value's own ToString.
    EXPECT_EQ(ToUtf8(StringFormat("at {0}", {box})), "at (1, 2, 2)");
    // The lookup starts from Object's ToString and must end at the one Vec3 supplies, with the box
    // as the object whose class decides.
    const Method* toString = GetManagedVirtualMethod(box, FindMethod(ClassOf<Object>(), "ToString", 0));
    EXPECT_EQ(ToUtf8(static_cast<String*>(Invoke(toString, box, nullptr, &exception))), "(1, 2, 2)");
    // A box of another class is refused, not reinterpreted.
    Invoke(FindMethod(ClassOf<Vec3>(), "get_magnitude", 0), New<Outer>(), nullptr, &exception);
    EXPECT_EQ(ClassNameOf(exception), "System.ArgumentException");
}

TEST(TrxInvoke, ValuesCompareAndHashByTheirMembersOrTheirOwnMethods)
{
    // Equal members, different padding bytes.
    PaddedKey first;
    PaddedKey second;
    // The fill must come before the members are assigned: done afterwards it would overwrite them.
    // The members end up equal while the padding keeps 0xAA in one key and 0x55 in the other, so
    // comparing or hashing raw bytes would tell the keys apart.
    std::memset(static_cast<void*>(&first), 0xAA, sizeof(first));
    std::memset(static_cast<void*>(&second), 0x55, sizeof(second));
    first.tag = second.tag = 3;
    first.value = second.value = 70000;
    auto* map = Dictionary<PaddedKey, int32_t>::New();
    map->Add(first, 1);
    int32_t found = 0;
    EXPECT_TRUE(map->TryGetValue(second, found));
    EXPECT_EQ(found, 1);
    Object* a = BoxValue(ClassOf<PaddedKey>(), &first);
    Object* b = BoxValue(ClassOf<PaddedKey>(), &second);
    const Method* equals = FindMethod(ClassOf<Object>(), "Equals", 1);
    const Method* hash = FindMethod(ClassOf<Object>(), "GetHashCode", 0);
    // Equals takes a reference, so in the raw form the slot holds the object pointer itself. Only
    // value and by-reference parameters are passed as an address.
    void* args[] = {b};
    Exception* exception = nullptr;
    EXPECT_TRUE(*static_cast<bool*>(UnboxValue(Invoke(equals, a, args, &exception))));
    EXPECT_EQ(*static_cast<int32_t*>(UnboxValue(Invoke(hash, a, nullptr, &exception))),
              *static_cast<int32_t*>(UnboxValue(Invoke(hash, b, nullptr, &exception))));
    // A value class with its own GetHashCode hashes through it.
    const Vec3 point{1, 2, 3};
    EXPECT_EQ(ValueHash(ClassOf<Vec3>(), &point), 6);
}

TEST(TrxInvoke, ThePerFrameCallPathMakesNoCollectorObject)
{
    Sample* sample = New<Sample>();
    Exception* exception = nullptr;
    const Method* touch = SampleMethod("Touch");
    const Method* add = SampleMethod("Add");
    int32_t amount = 2;
    void* args[] = {&amount};
    int32_t result = 0;
    // Lookups and the new Sample come before this reading, so the count covers just the two calls.
    // InvokeInto writes its int32 to the caller's variable, where Invoke would have to allocate a
    // box.
    const uint64_t before = GetThreadAllocationCount();
    Invoke(touch, sample, nullptr, &exception);
    InvokeInto(add, sample, args, &result, &exception);
    EXPECT_EQ(GetThreadAllocationCount(), before);
    // Touch raises count from 0 to 1 and Add(2) makes it 3.
    EXPECT_EQ(result, 3);
    // A literal is made once and outlives collections.
    auto literal = []() { return TRX_LITERAL("per-frame text"); };
    String* first = literal();
    ScrubStack();
    CollectGarbage();
    // Both calls go through the same TRX_LITERAL in the lambda, so the second must return the
    // identical object, and the text check after it shows that the contents survived the
    // collection too.
    EXPECT_EQ(literal(), first);
    EXPECT_EQ(first->ToUtf8(), "per-frame text");
}
