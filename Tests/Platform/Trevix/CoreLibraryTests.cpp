/*
 * Exercises the native implementation of the managed core library: number and text handling,
 * enums, collections, delegates, dates, type objects and the unhandled exception event. Small
 * helpers convert between native and managed values, and RaisedClass turns a managed exception
 * into its class name so that failures can be compared as text. Most checks call the native
 * classes directly, while some go through interfaces, reflection or field offsets to confirm the
 * view that other code depends on. Helper classes registered at static initialisation supply the
 * methods that delegates are bound to.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Platform/Trevix/corlib/Number.h"
#include "Platform/Trevix/corlib/ObjectCollections.h"
#include "Platform/Trevix/corlib/SystemString.h"
#include "Platform/Trevix/corlib/Text.h"
#include "Tests/Platform/Trevix/TestClasses.h"
#include "Tests/Platform/Trevix/TrxLogCapture.h"

using namespace trx;

namespace
{
// The input is UTF-8, so an escape such as \xC3\xA9 in a test becomes the single character U+00E9.
String* S(const char* text)
{
    return String::FromUtf8(text);
}

std::string U(String* text)
{
    return ToUtf8(text);
}

// T must be the exact registered type, since it alone selects the class of the box: 2.5f boxes as
// a float, 2.5 as a double. The address passed on is that of the by-value parameter, which is gone
// once Box returns.
template<class T>
Object* Box(T value)
{
    return BoxValue(ClassOf<T>(), &value);
}

// Runs the body and reports the full class name of the managed exception it raised. A body that
// finishes normally gives "(none)", so a missing exception shows up as a readable mismatch rather
// than a null access.
std::string RaisedClass(const std::function<void()>& body)
{
    Exception* exception = CatchAsManaged(body);
    return exception ? exception->GetClass()->FullName() : std::string("(none)");
}

std::vector<std::string> Parts(Array<String*>* parts)
{
    std::vector<std::string> out;
    for (String* part : *parts)
        out.push_back(U(part));
    return out;
}
} // namespace

TEST(TrxCoreLibrary, FormatsNumbersInvariantly)
{
    // The single flag marks a value that began as a float. Widened to double, 0.1f is about
    // 0.100000001490116, and it prints as 0.1 only when the formatter knows to use float
    // precision.
    struct Case
    {
        double value;
        const char* format;
        bool single;
        const char* expected;
    };
    // The default form keeps 15 significant digits for a double, and negative zero loses its sign.
    // P1 multiplies by 100 first, so 0.125 gives 12.5 and then a space and the percent sign. E2
    // pads the exponent to three digits, while the default form uses two.
    const Case cases[] = {
        {0.1, "", false, "0.1"},
        {1.0 / 3.0, "", false, "0.333333333333333"},
        {0.1f, "", true, "0.1"},
        {1e20, "", false, "1E+20"},
        {1e-5, "", false, "1E-05"},
        {-0.0, "", false, "0"},
        {1234.5678, "F2", false, "1234.57"},
        {1234.5678, "N1", false, "1,234.6"},
        {-1234567.0, "N0", false, "-1,234,567"},
        {0.125, "P1", false, "12.5 %"},
        {1234.5, "E2", false, "1.23E+003"},
        {NAN, "", false, "NaN"},
        {-INFINITY, "", false, "-Infinity"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloating(c.value, c.format, c.single), c.expected) << c.format << " " << c.value;
    EXPECT_EQ(FormatInteger(-42, ""), "-42");
    EXPECT_EQ(FormatInteger(42, "D5"), "00042");
    EXPECT_EQ(FormatInteger(255, "X4"), "00FF");
    EXPECT_EQ(FormatInteger(255, "x"), "ff");
    // The lowest 64-bit value has no positive counterpart, so a formatter that simply negated it
    // before taking digits would fail here.
    EXPECT_EQ(FormatInteger(INT64_MIN, ""), "-9223372036854775808");
    EXPECT_EQ(RaisedClass([]() { FormatInteger(1, "Q"); }), "System.FormatException");
}

TEST(TrxCoreLibrary, ParsesNumbersInvariantly)
{
    // Surrounding spaces and a leading sign are accepted.
    EXPECT_EQ(ParseInt32(S(" -17 ")), -17);
    EXPECT_EQ(ParseInt32(S("+2147483647")), INT32_MAX);
    // Group separators and an exponent may be combined: 1,234.5 times 10 is 12345.
    EXPECT_EQ(ParseDouble(S("1,234.5e1")), 12345.0);
    EXPECT_EQ(ParseSingle(S("0.25")), 0.25f);
    EXPECT_TRUE(std::isnan(ParseDouble(S("NaN"))));
    EXPECT_EQ(ParseDouble(S("-Infinity")), -INFINITY);
    // One above the largest 32-bit value is well formed but too big, so it raises a different
    // exception from malformed text. Empty text counts as malformed, and null has an exception of
    // its own.
    EXPECT_EQ(RaisedClass([]() { ParseInt32(S("2147483648")); }), "System.OverflowException");
    EXPECT_EQ(RaisedClass([]() { ParseInt32(S("12a")); }), "System.FormatException");
    EXPECT_EQ(RaisedClass([]() { ParseInt32(S("")); }), "System.FormatException");
    EXPECT_EQ(RaisedClass([]() { ParseInt32(nullptr); }), "System.ArgumentNullException");
    EXPECT_EQ(RaisedClass([]() { ParseDouble(S("1.2.3")); }), "System.FormatException");
    // 1e40 fits a double but exceeds the largest float, about 3.4e38, so the range check must be
    // made against the narrower type.
    EXPECT_EQ(RaisedClass([]() { ParseSingle(S("1e40")); }), "System.OverflowException");
}

TEST(TrxCoreLibrary, CompositeFormat)
{
    EXPECT_EQ(U(StringFormat("{0} + {1} = {2}", {Box<int32_t>(1), Box<float>(2.5f), S("three")})), "1 + 2.5 = three");
    // A positive width aligns right and a negative one left, so 42 in five columns gets three
    // spaces before or after it.
    EXPECT_EQ(U(StringFormat("[{0,5}|{0,-5}]", {Box<int32_t>(42)})), "[   42|42   ]");
    // Doubled braces come out as single ones, and a null argument becomes empty text, which is why
    // the result ends in a space.
    EXPECT_EQ(U(StringFormat("{0:F3} {{literal}} {1}", {Box<double>(3.14159), nullptr})), "3.142 {literal} ");
    EXPECT_EQ(U(StringFormat("{0}", {Box<bool>(true)})), "True");
    trxtest::Mode mode = trxtest::Mode::Blink;
    EXPECT_EQ(U(StringFormat("{0}", {BoxValue(ClassOf<trxtest::Mode>(), &mode)})), "Blink");
    // An object without text of its own prints as the full name of its class.
    EXPECT_EQ(U(StringFormat("{0}", {New<trxtest::Outer>()})), "NorvaEngine.Outer");
    // Only one argument is supplied, so {1} is well formed but refers past the end. The others are
    // broken in syntax: an unmatched brace, an index that is not a number, a missing close or a
    // missing width.
    for (const char* bad : {"{1}", "{", "}", "{x}", "{0", "{0,}"})
        EXPECT_EQ(RaisedClass([bad]() { StringFormat(bad, {Box<int32_t>(1)}); }), "System.FormatException") << bad;
}

TEST(TrxCoreLibrary, SplitTrimReplace)
{
    Array<char16_t>* comma = Array<char16_t>::New(1);
    (*comma)[0] = u',';
    // Four parts come from three commas: adjacent separators and a trailing one each yield an
    // empty string unless empty entries are removed.
    EXPECT_EQ(Parts(StringSplit(S("a,,b,"), comma)), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(Parts(StringSplit(S("a,,b,"), comma, StringSplitOptions::RemoveEmptyEntries)), (std::vector<std::string>{"a", "b"}));
    // With no separators given, the text is split at white space, tabs included. The leading space
    // and the double space would give empty parts, which the option drops. The cast selects the
    // overload for characters rather than strings.
    EXPECT_EQ(Parts(StringSplit(S(" x  y\tz"), static_cast<Array<char16_t>*>(nullptr), StringSplitOptions::RemoveEmptyEntries)),
              (std::vector<std::string>{"x", "y", "z"}));
    Array<String*>* separators = Array<String*>::New(1);
    (*separators)[0] = S(": ");
    EXPECT_EQ(Parts(StringSplit(S("Name: value: more"), separators, StringSplitOptions::None)), (std::vector<std::string>{"Name", "value", "more"}));

    EXPECT_EQ(U(StringTrim(S(" \t hi \n"))), "hi");
    Array<char16_t>* quotes = Array<char16_t>::New(2);
    (*quotes)[0] = u'"';
    (*quotes)[1] = u'\'';
    // The characters form a set, not a sequence, so both kinds of quote are stripped from each end
    // in whatever order they occur. The hyphen inside is out of reach.
    EXPECT_EQ(U(StringTrim(S("'\"utf-8\"'"), quotes)), "utf-8");
    EXPECT_EQ(U(StringTrimStart(S("  a  "))), "a  ");
    EXPECT_EQ(U(StringTrimEnd(S("  a  "))), "  a");

    EXPECT_EQ(U(StringReplace(S("aXbXc"), S("X"), S("--"))), "a--b--c");
    // A null replacement deletes the matches, but the text searched for may be neither null nor
    // empty, and the two cases raise different exceptions.
    EXPECT_EQ(U(StringReplace(S("aXb"), S("X"), nullptr)), "ab");
    EXPECT_EQ(RaisedClass([]() { StringReplace(S("a"), S(""), S("b")); }), "System.ArgumentException");
    EXPECT_EQ(RaisedClass([]() { StringReplace(S("a"), nullptr, S("b")); }), "System.ArgumentNullException");
    // Upper-casing is not limited to ASCII: U+00E9 becomes U+00C9.
    EXPECT_EQ(U(StringToUpperInvariant(S("content-type \xC3\xA9"))), "CONTENT-TYPE \xC3\x89");
    EXPECT_EQ(StringIndexOf(S("hello"), S("ll")), 2);
    // Start 2 plus length 5 ends at 7, past the 3 characters of the text. The range is refused,
    // not cut short.
    EXPECT_EQ(RaisedClass([]() { StringSubstring(S("abc"), 2, 5); }), "System.ArgumentOutOfRangeException");
}

TEST(TrxCoreLibrary, EnumNames)
{
    const Class* mode = ClassOf<trxtest::Mode>();
    // A value with a member prints as its name, and one without, such as 3, as its number.
    EXPECT_EQ(U(EnumToString(mode, 4)), "Blink");
    EXPECT_EQ(U(EnumToString(mode, 3)), "3");
    EXPECT_EQ(Parts(EnumGetNames(mode)), (std::vector<std::string>{"Off", "On", "Blink"}));
    int64_t value = 0;
    // The text is trimmed, and case is ignored only because the third argument is true. The same
    // word in lower case fails below with false.
    EXPECT_TRUE(EnumTryParse(mode, S(" blink "), true, value));
    EXPECT_EQ(value, 4);
    EXPECT_FALSE(EnumTryParse(mode, S("blink"), false, value));
}

// Stored data finds the list's items as its second field and the count as
// the 32-bit field after that reference.
TEST(TrxCoreLibrary, ListFieldOrderAndOperations)
{
    const Class* listClass = ClassOf<List<int32_t>>();
    EXPECT_STREQ(GetManagedClassName(listClass), "List`1");
    EXPECT_TRUE(IsManagedGenericInstance(listClass));
    EXPECT_EQ(listClass->genericArguments, std::vector<Class*>{ClassOf<int32_t>()});
    EXPECT_EQ(GetManagedClassImage(listClass), GetCoreLibraryImage());
    // The name is allocated for the caller, so it must be released with FreeManagedMemory, and
    // only after the comparison has read it.
    char* typeName = GetManagedTypeName(GetManagedClassType(ClassOf<List<String*>>()));
    EXPECT_STREQ(typeName, "System.Collections.Generic.List`1<System.String>");
    FreeManagedMemory(typeName);
    std::vector<Field*> fields;
    GetManagedClassFields(listClass, fields);
    ASSERT_GE(fields.size(), 3u);
    // The first field is static, which makes _items the second in the field order and the first of
    // the two instance fields checked here.
    EXPECT_NE(fields[0]->flags & kFieldStatic, 0u);
    EXPECT_EQ(fields[1]->name, "_items");
    EXPECT_EQ(fields[2]->name, "_size");
    // The count must directly follow the reference, 8 bytes further on with 64-bit pointers.
    // Adding or reordering fields in the list class would break readers that rely on this layout.
    EXPECT_EQ(fields[2]->offset, fields[1]->offset + int32_t(sizeof(void*)));
    EXPECT_EQ(GetManagedTypeKind(fields[1]->type), int(ElementType::SzArray));

    List<int32_t>* list = List<int32_t>::New();
    // The squares 0 to 81 fill indexes 0 to 9. Inserting -1 in front makes 11 items, and removing
    // index 5 takes out 16, so 10 remain and 81 moves from index 10 to 9.
    for (int32_t i = 0; i < 10; ++i)
        list->Add(i * i);
    list->Insert(0, -1);
    list->RemoveAt(5);
    EXPECT_EQ(list->get_Count(), 10);
    EXPECT_EQ(list->get_Item(0), -1);
    EXPECT_EQ(list->IndexOf(81), 9);
    EXPECT_TRUE(list->Remove(81));
    EXPECT_FALSE(list->Contains(81));
    int32_t count = 0;
    // The count is read as raw memory at the field's offset from the start of the object, the way
    // stored data reaches it, so it also proves that the reported offset is the real one.
    std::memcpy(&count, reinterpret_cast<char*>(list) + fields[2]->offset, sizeof(count));
    EXPECT_EQ(count, 9);
    // Nine items remain, so index 9 is the first one past the end.
    EXPECT_EQ(RaisedClass([list]() { list->get_Item(9); }), "System.ArgumentOutOfRangeException");

    List<String*>* names = List<String*>::New();
    names->Add(S("a"));
    EXPECT_TRUE(names->Contains(S("a"))); // by content, not identity
    EXPECT_EQ(names->ToArray()->Length(), 1);
}

TEST(TrxCoreLibrary, DictionaryOperations)
{
    auto* table = Dictionary<String*, int32_t>::New();
    for (int32_t i = 0; i < 50; ++i)
        table->Add(String::FromUtf8("key" + std::to_string(i)), i);
    EXPECT_EQ(table->get_Count(), 50);
    EXPECT_EQ(table->get_Item(S("key17")), 17);
    EXPECT_TRUE(table->Remove(S("key17")));
    EXPECT_FALSE(table->ContainsKey(S("key17")));
    // Assigning to an existing key replaces its value and leaves the count alone, whereas Add
    // raises on a duplicate. The count goes from 50 to 49 with the removal and back to 50 with the
    // new key.
    table->set_Item(S("key18"), -18);
    table->Add(S("again"), 1); // reuses the freed entry
    int32_t value = 0;
    EXPECT_TRUE(table->TryGetValue(S("key18"), value));
    EXPECT_EQ(value, -18);
    EXPECT_EQ(table->get_Count(), 50);
    EXPECT_EQ(RaisedClass([table]() { table->Add(S("key1"), 0); }), "System.ArgumentException");
    EXPECT_EQ(RaisedClass([table]() { table->get_Item(S("missing")); }), "System.Collections.Generic.KeyNotFoundException");
    EXPECT_EQ(RaisedClass([table]() { table->ContainsKey(nullptr); }), "System.ArgumentNullException");
    int32_t visited = 0;
    // Visits must match the count, so a removed entry may not be seen and the reused one must be
    // seen once.
    table->ForEach([&](String*, int32_t) { ++visited; });
    EXPECT_EQ(visited, 50);
}

TEST(TrxCoreLibrary, StringBuilderAndEncoding)
{
    StringBuilder* builder = StringBuilder::New(S("x="));
    // Each call returns the builder, which allows the chain, and appending null adds nothing.
    builder->AppendInt(5)->AppendChar(u',')->AppendFloat(0.5f)->Append(nullptr);
    EXPECT_EQ(U(builder->ToString()), "x=5,0.5");
    builder->set_Length(1);
    EXPECT_EQ(U(builder->ToString()), "x");

    Encoding* latin1 = Encoding::GetEncoding(S("ISO-8859-1"));
    // In Latin-1 the character U+00E9 is the single byte E9, whereas its UTF-8 form in the source
    // takes two bytes.
    Array<uint8_t>* bytes = latin1->GetBytes(S("\xC3\xA9"));
    ASSERT_EQ(bytes->Length(), 1);
    EXPECT_EQ((*bytes)[0], 0xE9);
    // U+1F600 lies outside the 16-bit range, so it is held as a surrogate pair that must be
    // encoded as one four-byte sequence and not as two separate characters.
    EXPECT_EQ(U(Encoding::get_UTF8()->GetString(Encoding::get_UTF8()->GetBytes(S("\xF0\x9F\x98\x80")))), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Encoding::GetEncoding(S("utf-8")), Encoding::get_UTF8());
    EXPECT_EQ(RaisedClass([]() { Encoding::GetEncoding(S("klingon")); }), "System.ArgumentException");
    // The array holds one byte, so a range that starts at 1 and takes 1 ends beyond it.
    EXPECT_EQ(RaisedClass([bytes]() { Encoding::get_UTF8()->GetStringRange(bytes, 1, 1); }), "System.ArgumentOutOfRangeException");
}

TEST(TrxCoreLibrary, DateTimeAndMath)
{
    // 29 February exists in 2024 but not in 2023, so the same day and month are refused further
    // down.
    DateTime t = DateTime::FromParts(2024, 2, 29, 13, 5, 9, 250);
    EXPECT_EQ(t.Year(), 2024);
    EXPECT_EQ(t.Month(), 2);
    EXPECT_EQ(t.Day(), 29);
    EXPECT_EQ(t.Millisecond(), 250);
    // The text form puts the month first and leaves out the milliseconds.
    EXPECT_EQ(U(t.ToString()), "02/29/2024 13:05:09");
    // 86400 seconds are one day, which carries 29 February over to 1 March.
    EXPECT_EQ(t.AddSeconds(86400).Day(), 1);
    EXPECT_EQ(RaisedClass([]() { DateTime::FromParts(2023, 2, 29, 0, 0, 0, 0); }), "System.ArgumentOutOfRangeException");
    EXPECT_GT(DateTime::UtcNow().Year(), 2000);

    // Halves go to the nearest even number, so 2.5 falls to 2 while 3.5 rises to 4.
    EXPECT_EQ(Math::Round(2.5), 2.0);
    EXPECT_EQ(Math::Round(3.5), 4.0);
    EXPECT_EQ(Math::Round(-2.5), -2.0);
    // As doubles, 1.005 times 100 is slightly below 100.5, so this is not a tie and rounds down to
    // 100.
    EXPECT_EQ(Math::RoundDigits(1.005 * 100, 0), 100.0);
}

namespace
{
// The calls member sums the amounts received and does not count invocations, so the expected
// totals depend on the argument as well as on the number of runs.
class TestHandler : public Object
{
public:
    int32_t calls = 0;
    void Handle(int32_t amount) { calls += amount; }
};
// Needs no members of its own: binding and invoking come from the base, and the registration below
// gives the delegate its managed class.
class TestAction : public MulticastDelegate
{
};
const auto kTestHandler = RegisterClass<TestHandler>("TrevixTest.dll", "NorvaEngine", "TestHandler").Method("Handle", &TestHandler::Handle);
const auto kTestAction = RegisterClass<TestAction>("TrevixTest.dll", "NorvaEngine", "TestAction").Parent<MulticastDelegate>();
} // namespace

TEST(TrxCoreLibrary, DelegatesCombineAndRemove)
{
    const Method* handle = FindMethod(ClassOf<TestHandler>(), "Handle", 1);
    TestHandler* first = New<TestHandler>();
    TestHandler* second = New<TestHandler>();
    Delegate* a = CreateDelegate<TestAction>(first, handle);
    Delegate* b = CreateDelegate<TestAction>(second, handle);
    Delegate* event = nullptr;
    EventAdd(&event, a);
    EventAdd(&event, b);
    EventAdd(&event, a);
    ASSERT_EQ(event->Count(), 3);
    // The event holds a, b, a, so the first handler runs twice and gets 2 + 2 = 4, the second once
    // and gets 2.
    event->Invoke(int32_t(2));
    EXPECT_EQ(first->calls, 4);
    EXPECT_EQ(second->calls, 2);
    // Arguments that do not fit the bound methods are refused before any runs.
    EXPECT_EQ(RaisedClass([event]() { event->Invoke(2.0f); }), "System.ArgumentException");
    EXPECT_EQ(RaisedClass([event]() { event->Invoke(static_cast<Object*>(New<TestHandler>())); }), "System.ArgumentException");
    EXPECT_EQ(RaisedClass([event]() { event->Invoke(int32_t(1), int32_t(1)); }), "System.ArgumentException");
    // Unchanged totals show that the refused calls did not run even the first bound method.
    EXPECT_EQ(first->calls, 4);
    EXPECT_EQ(second->calls, 2);
    // Removing takes the last occurrence.
    EventRemove(&event, CreateDelegate<TestAction>(first, handle));
    ASSERT_EQ(event->Count(), 2);
    // Matching is by target and method, since a freshly made delegate removed an entry. The order
    // a, b left behind shows that the last of a, b, a went; dropping the first would have left b,
    // a.
    EXPECT_EQ(event->At(0)->m_target, first);
    EXPECT_EQ(event->At(1)->m_target, second);
    EventRemove(&event, a);
    EventRemove(&event, b);
    // Removing the last entry leaves a null event, not an empty delegate, so code that raises an
    // event has to check for null.
    EXPECT_EQ(event, nullptr);
    // An instance method needs a target, and the class to create must be a delegate class, which
    // Outer is not.
    EXPECT_EQ(RaisedClass([handle]() { CreateDelegate<TestAction>(nullptr, handle); }), "System.ArgumentException");
    EXPECT_EQ(RaisedClass([handle]() { CreateDelegate(ClassOf<trxtest::Outer>(), New<TestHandler>(), handle); }), "System.ArgumentException");
}

TEST(TrxCoreLibrary, TypeObjectsRoundTrip)
{
    Object* type = GetManagedClassTypeObject(ClassOf<trxtest::Sample>());
    ASSERT_NE(type, nullptr);
    // Repeated requests give the same type object, so types can be compared by pointer.
    EXPECT_EQ(type, GetManagedClassTypeObject(ClassOf<trxtest::Sample>()));
    EXPECT_EQ(GetClassFromSystemType(type), ClassOf<trxtest::Sample>());
    EXPECT_EQ(GetClassFromSystemType(nullptr), nullptr);
    EXPECT_EQ(GetManagedClassTypeObject(nullptr), nullptr);
    EXPECT_EQ(U(static_cast<SystemType*>(type)->get_FullName()), "NorvaEngine.Sample");
}

namespace
{
// Provides one handler that records the exception it is given and one that itself raises, both
// with the sender and arguments that the event's delegate type expects.
class UnhandledWatcher : public Object
{
public:
    Object* seen = nullptr;
    void OnUnhandled(Object*, UnhandledExceptionEventArgs* args) { seen = args->get_ExceptionObject(); }
    void Fails(Object*, UnhandledExceptionEventArgs*) { RaiseInvalidOperationException("handler failure"); }
};
const auto kWatcher = RegisterClass<UnhandledWatcher>("TrevixTest.dll", "NorvaEngine", "UnhandledWatcher")
    .Method("OnUnhandled", &UnhandledWatcher::OnUnhandled)
    .Method("Fails", &UnhandledWatcher::Fails);
} // namespace

TEST(TrxCoreLibrary, UnhandledExceptionEventReachesHandlers)
{
    UnhandledWatcher* watcher = New<UnhandledWatcher>();
    // The class library's own handler type, checked against its signature.
    const Class* handlerClass = FindClass(GetCoreLibraryImage(), "System", "UnhandledExceptionEventHandler");
    ASSERT_NE(handlerClass, nullptr);
    Delegate* handler = CreateDelegate(handlerClass, watcher, FindMethod(ClassOf<UnhandledWatcher>(), "OnUnhandled", 2));
    Delegate* failing = CreateDelegate(handlerClass, watcher, FindMethod(ClassOf<UnhandledWatcher>(), "Fails", 2));
    AppDomain* domain = AppDomain::get_CurrentDomain();
    domain->add_UnhandledException(handler);
    domain->add_UnhandledException(failing);
    // The exception is only created here and never raised, so it can be reported as if it had
    // escaped a script.
    Exception* exception = CreateException(ClassOf<Exception>(), "lost");
    LogCapture capture;
    RaiseUnhandledException(exception);
    EXPECT_EQ(watcher->seen, exception);
    // A failing handler is logged, never thrown on.
    EXPECT_EQ(capture.Count("handler failure"), 1u);
    // The domain is not created by this test, so both handlers are taken off again. Left in place,
    // they would run on later reports.
    domain->remove_UnhandledException(failing);
    domain->remove_UnhandledException(handler);
    EXPECT_EQ(domain->UnhandledException, nullptr);
}

TEST(TrxCoreLibrary, ListEnumeratesAndRefusesChangesMeanwhile)
{
    List<int32_t>* list = List<int32_t>::New();
    for (int32_t i = 1; i <= 3; ++i)
        list->Add(i * 10);
    std::vector<int32_t> seen;
    for (int32_t value : *list)
        seen.push_back(value);
    EXPECT_EQ(seen, (std::vector<int32_t>{10, 20, 30}));
    // The body adds 10 in the first round, and the next step notices the change and raises. The
    // list therefore keeps four items: 10, 20, 30, 10.
    EXPECT_EQ(RaisedClass([list]() {
                  for (int32_t value : *list)
                      list->Add(value);
              }),
              "System.InvalidOperationException");

    // The managed enumerator, as code holding only an IEnumerable sees it.
    EXPECT_TRUE(IsManagedSubclassOf(ClassOf<List<int32_t>>(), ClassOf<IEnumerable>()));
    IEnumerator* enumerator = static_cast<IEnumerable*>(list)->GetEnumerator();
    // A run-time cast gets from the interface pointer to the object behind it, whose class can
    // then be asked for.
    Object* enumeratorObject = dynamic_cast<Object*>(enumerator);
    EXPECT_EQ(enumeratorObject->GetClass()->FullName(), "System.Collections.Generic.List`1/Enumerator");
    // Current is valid only between a successful MoveNext and the end of the list. Before the
    // first step and after the last one it raises.
    EXPECT_EQ(RaisedClass([enumerator]() { enumerator->get_Current(); }), "System.InvalidOperationException");
    seen.clear();
    while (enumerator->MoveNext())
        seen.push_back(*static_cast<int32_t*>(UnboxValue(enumerator->get_Current())));
    EXPECT_EQ(seen, (std::vector<int32_t>{10, 20, 30, 10})) << "the loop added one before it was stopped";
    EXPECT_EQ(RaisedClass([enumerator]() { enumerator->get_Current(); }), "System.InvalidOperationException");
    // Reset goes back to before the first item, so another MoveNext is needed before reading. The
    // enumerator still works because the list has not changed since it was created.
    enumerator->Reset();
    ASSERT_TRUE(enumerator->MoveNext());
    EXPECT_EQ(*static_cast<int32_t*>(UnboxValue(enumerator->get_Current())), 10);
    // A removal invalidates the enumerator just as an addition does, and the next step reports it.
    list->RemoveAt(0);
    EXPECT_EQ(RaisedClass([enumerator]() { enumerator->MoveNext(); }), "System.InvalidOperationException");

    // References come out as they are.
    List<String*>* names = List<String*>::New();
    names->Add(S("a"));
    IEnumerator* nameEnumerator = names->GetEnumerator();
    ASSERT_TRUE(nameEnumerator->MoveNext());
    // The same pointer comes back, with no box around it, unlike the integers above.
    EXPECT_EQ(nameEnumerator->get_Current(), names->get_Item(0));
}

TEST(TrxCoreLibrary, DictionaryEnumeratesLiveEntries)
{
    auto* table = Dictionary<int32_t, int32_t>::New();
    for (int32_t i = 0; i < 5; ++i)
        table->Add(i, i * i);
    // Leaves a gap in the middle of the entries, which enumeration must skip while keeping the
    // others in order.
    table->Remove(2);
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (auto entry : *table)
        seen.emplace_back(entry.key, entry.value);
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 1}, {3, 9}, {4, 16}}));
    // Each key plus 100 is new to the table, so the assignment inserts an entry and the following
    // step raises.
    EXPECT_EQ(RaisedClass([table]() {
                  for (auto entry : *table)
                      table->set_Item(entry.key + 100, 0);
              }),
              "System.InvalidOperationException");
    auto* empty = Dictionary<String*, int32_t>::New();
    // A dictionary that has never held an entry must be enumerable too, without entering the loop.
    for (auto entry : *empty)
        ADD_FAILURE() << entry.value;
}

TEST(TrxCoreLibrary, ADictionaryClearedKeepsItsRoomAndForgetsItsEntries)
{
    // A set filled and cleared every frame allocates nothing once grown.
    auto* table = Dictionary<String*, int32_t>::New();
    // The strings are kept for the second filling, because making new ones there would add to the
    // allocation count being measured.
    String* keys[20];
    for (int32_t i = 0; i < 20; ++i)
    {
        keys[i] = S(std::to_string(i).c_str());
        table->Add(keys[i], i);
    }
    // One entry is already free when Clear runs, so Clear has to forget free entries along with
    // live ones. Otherwise the refill could start in the old gap and the order checked at the end
    // would be wrong.
    table->Remove(keys[3]);
    table->Clear();
    EXPECT_EQ(table->get_Count(), 0);
    EXPECT_FALSE(table->ContainsKey(keys[0]));
    for (auto entry : *table)
        ADD_FAILURE() << entry.value;
    const uint64_t before = GetThreadAllocationCount();
    // Refilling in reverse with negated values tells new entries from stale ones: key 3 must now
    // give -3, and enumeration must start at -19 and end at 0.
    for (int32_t i = 19; i >= 0; --i)
        table->Add(keys[i], -i);
    EXPECT_EQ(GetThreadAllocationCount(), before);
    EXPECT_EQ(table->get_Count(), 20);
    int32_t value = 0;
    EXPECT_TRUE(table->TryGetValue(keys[3], value));
    EXPECT_EQ(value, -3);
    std::vector<int32_t> seen;
    for (auto entry : *table)
        seen.push_back(entry.value);
    ASSERT_EQ(seen.size(), 20u);
    EXPECT_EQ(seen.front(), -19);
    EXPECT_EQ(seen.back(), 0);
}

TEST(TrxCoreLibrary, TheHostsCommonClassTableIsComplete)
{
    // What the scripting host looks up in the core library when it starts.
    const std::pair<const char*, const char*> classes[] = {
        {"System", "Enum"},
        {"System.Collections", "IEnumerator"},
        {"System", "Object"},
        {"System", "IntPtr"},
        {"System", "UInt16"},
        {"System", "UInt32"},
        {"System", "UInt64"},
        {"System", "Int16"},
        {"System", "Int32"},
        {"System", "Int64"},
        {"System", "Boolean"},
        {"System", "MulticastDelegate"},
        {"System.Collections", "Hashtable"},
        {"System.Collections", "ArrayList"},
        {"System", "DateTime"},
        {"System.Collections", "IDictionary"},
        {"System.Collections", "IList"},
        {"System", "SByte"},
        {"System", "Byte"},
        {"System", "Char"},
        {"System", "String"},
        {"System", "Single"},
        {"System", "Double"},
        {"System", "IDisposable"},
        {"System", "UnhandledExceptionEventHandler"},
        {"System.Collections", "Stack"},
    };
    // The name is printed on a mismatch, so each missing class is reported by itself and the rest
    // are still checked.
    for (const auto& [nameSpace, name] : classes)
        EXPECT_NE(FindManagedClassInImage(GetCoreLibraryImage(), nameSpace, name), nullptr) << nameSpace << "." << name;
    const Class* single = FindManagedClassInImage(GetCoreLibraryImage(), "System", "Single");
    // The size is that of one element, 4 bytes for a float, asked of the array class and not of
    // the element class.
    EXPECT_EQ(GetManagedArrayClassElementSize(GetManagedArrayClass(const_cast<Class*>(single), 1)), 4);
    const Class* enumerator = FindManagedClassInImage(GetCoreLibraryImage(), "System.Collections", "IEnumerator");
    // Methods must be findable on the interface classes themselves, not just on the classes that
    // implement them.
    EXPECT_NE(FindMethod(enumerator, "MoveNext", 0), nullptr);
    EXPECT_NE(FindMethod(enumerator, "get_Current", 0), nullptr);
    EXPECT_NE(FindMethod(FindManagedClassInImage(GetCoreLibraryImage(), "System", "IDisposable"), "Dispose", 0), nullptr);
}

TEST(TrxCoreLibrary, UntypedCollections)
{
    ArrayList* list = ArrayList::New();
    // Add returns the index of the new item, so the first call gives 0.
    EXPECT_EQ(list->Add(S("a")), 0);
    EXPECT_EQ(list->Add(Box<int32_t>(5)), 1);
    EXPECT_TRUE(list->Contains(Box<int32_t>(5))); // boxes compare by value
    EXPECT_EQ(list->IndexOf(S("a")), 0);
    // Reached through the interface, as the host's class table names it.
    IList* asList = Cast<IList>(list);
    asList->RemoveAt(0);
    EXPECT_EQ(asList->get_Count(), 1);

    // Keys of different types share one table. Lookups use newly made boxes and strings, so they
    // succeed only if keys are compared by content.
    Hashtable* table = Hashtable::New();
    table->Add(S("key"), Box<int32_t>(1));
    table->set_Item(Box<int32_t>(7), S("seven"));
    EXPECT_EQ(*static_cast<int32_t*>(UnboxValue(table->get_Item(S("key")))), 1);
    EXPECT_EQ(U(static_cast<String*>(table->get_Item(Box<int32_t>(7)))), "seven");
    // A missing key gives null here, whereas the generic dictionary raises an exception.
    EXPECT_EQ(table->get_Item(S("missing")), nullptr);
    EXPECT_TRUE(Cast<IDictionary>(table)->Contains(S("key")));
    EXPECT_EQ(RaisedClass([table]() { table->Add(S("key"), nullptr); }), "System.ArgumentException");
    // Keys and values are copies in the order of enumeration, reached through
    // the interface as scripts reach them.
    const Method* getKeys = FindMethod(ClassOf<IDictionary>(), "get_Keys", 0);
    ASSERT_NE(getKeys, nullptr);
    Exception* failure = nullptr;
    // The method is found on the interface but invoked on the table, so the call has to be
    // directed to the table's own implementation.
    auto* keys = static_cast<ArrayList*>(Invoke(getKeys, table, nullptr, &failure));
    ASSERT_EQ(failure, nullptr);
    ArrayList* values = Cast<IDictionary>(table)->get_Values();
    ASSERT_EQ(keys->get_Count(), 2);
    EXPECT_EQ(U(static_cast<String*>(keys->get_Item(0))), "key");
    EXPECT_EQ(*static_cast<int32_t*>(UnboxValue(keys->get_Item(1))), 7);
    ASSERT_EQ(values->get_Count(), 2);
    EXPECT_EQ(U(static_cast<String*>(values->get_Item(1))), "seven");
    // The table changes while the copies are held. They must keep both their size and their
    // contents, including the key that was just removed.
    table->Remove(S("key"));
    table->Add(S("later"), nullptr);
    EXPECT_EQ(keys->get_Count(), 2);
    EXPECT_EQ(U(static_cast<String*>(keys->get_Item(0))), "key");
    EXPECT_EQ(values->get_Count(), 2);

    ObjectStackBase* stack = ObjectStackBase::New();
    stack->Push(S("first"));
    stack->Push(S("second"));
    EXPECT_EQ(U(static_cast<String*>(stack->Pop())), "second");
    EXPECT_EQ(stack->get_Count(), 1);
    stack->Clear();
    EXPECT_EQ(RaisedClass([stack]() { stack->Pop(); }), "System.InvalidOperationException");
}

namespace
{
// Descending returns a positive number when b is larger, which puts larger values first. IsEven
// serves as a predicate for finding and removing.
class Comparisons : public Object
{
public:
    int32_t Descending(int32_t a, int32_t b) { return b - a; }
    bool IsEven(int32_t value) { return value % 2 == 0; }
};
// Used for both the comparison and the predicate, although their parameters and return types
// differ.
class Comparison : public MulticastDelegate
{
};
const auto kComparisons = RegisterClass<Comparisons>("TrevixTest.dll", "NorvaEngine", "Comparisons")
    .Method("Descending", &Comparisons::Descending)
    .Method("IsEven", &Comparisons::IsEven);
const auto kComparison = RegisterClass<Comparison>("TrevixTest.dll", "NorvaEngine", "Comparison").Parent<MulticastDelegate>();
} // namespace

TEST(TrxCoreLibrary, ListSortFindRemoveAllReverseAddRange)
{
    List<int32_t>* list = List<int32_t>::New();
    for (int32_t value : {3, 8, 1, 6, 5})
        list->Add(value);
    Comparisons* comparisons = New<Comparisons>();
    // Sorting turns 3, 8, 1, 6, 5 into 8, 6, 5, 3, 1.
    list->SortWith(CreateDelegateFor<Comparison>(comparisons, &Comparisons::Descending));
    std::vector<int32_t> values;
    for (int32_t value : *list)
        values.push_back(value);
    EXPECT_EQ(values, (std::vector<int32_t>{8, 6, 5, 3, 1}));
    Delegate* isEven = CreateDelegateFor<Comparison>(comparisons, &Comparisons::IsEven);
    // Returns the first match in list order, which is 8 only because the list has been sorted.
    // Removing 8 and 6 then leaves 5, 3, 1, which is reversed before 9 is appended.
    EXPECT_EQ(list->FindWith(isEven), 8);
    EXPECT_EQ(list->RemoveAllWith(isEven), 2);
    list->Reverse();
    List<int32_t>* more = List<int32_t>::New();
    more->Add(9);
    list->AddRange(more);
    values.clear();
    for (int32_t value : *list)
        values.push_back(value);
    EXPECT_EQ(values, (std::vector<int32_t>{1, 3, 5, 9}));
    // Equal keys keep their order: the sort is stable.
    List<int32_t>* pairs = List<int32_t>::New();
    for (int32_t value : {21, 10, 20, 11})
        pairs->Add(value);
    // Only the tens are compared, so 21 and 20 are equal, as are 10 and 11. The result is 10, 11,
    // 21, 20, with 21 still ahead of 20 as it was added.
    pairs->Sort([](int32_t a, int32_t b) { return a / 10 - b / 10; });
    EXPECT_EQ(pairs->get_Item(0), 10);
    EXPECT_EQ(pairs->get_Item(1), 11);
    EXPECT_EQ(pairs->get_Item(2), 21);
}

TEST(TrxCoreLibrary, DictionaryPairsKeysValuesAndTheOtherGenericCollections)
{
    auto* map = Dictionary<String*, int32_t>::New();
    map->Add(S("one"), 1);
    map->Add(S("two"), 2);
    IEnumerator* enumerator = map->GetEnumerator();
    ASSERT_TRUE(enumerator->MoveNext());
    Object* current = enumerator->get_Current();
    // Each entry comes out as a boxed pair. The extra parentheses stop the macro from splitting
    // its arguments at the comma in the template list.
    ASSERT_EQ(current->GetClass(), (ClassOf<KeyValuePair<String*, int32_t>>()));
    EXPECT_EQ(U(static_cast<KeyValuePair<String*, int32_t>*>(UnboxValue(current))->key), "one");
    // The getter is invoked on the box itself, as a script would do it, and the integer it returns
    // is boxed in turn.
    const Method* getValue = FindMethod(current->GetClass(), "get_Value", 0);
    Exception* exception = nullptr;
    EXPECT_EQ(*static_cast<int32_t*>(UnboxValue(Invoke(getValue, current, nullptr, &exception))), 1);
    ASSERT_TRUE(enumerator->MoveNext());
    EXPECT_FALSE(enumerator->MoveNext());
    // Keys and values come in the same order, so equal indexes belong to the same entry.
    List<String*>* keys = map->get_Keys();
    List<int32_t>* values = map->get_Values();
    ASSERT_EQ(keys->get_Count(), 2);
    EXPECT_EQ(U(keys->get_Item(1)), "two");
    EXPECT_EQ(values->get_Item(1), 2);
    // Snapshots: the dictionary changing later leaves them as they were.
    map->Remove(S("one"));
    map->Add(S("three"), 3);
    EXPECT_EQ(keys->get_Count(), 2);
    EXPECT_EQ(U(keys->get_Item(0)), "one");
    EXPECT_EQ(values->get_Item(0), 1);

    HashSet<int32_t>* set = HashSet<int32_t>::New();
    // The result tells whether the value was new, so adding 4 again returns false and leaves a
    // single entry to remove.
    EXPECT_TRUE(set->Add(4));
    EXPECT_FALSE(set->Add(4));
    EXPECT_TRUE(set->Contains(4));
    EXPECT_TRUE(set->Remove(4));
    EXPECT_EQ(set->get_Count(), 0);

    Queue<int32_t>* queue = Queue<int32_t>::New();
    // Items leave at i = 0, 3, 6 and 9, taking out 0, 1, 2 and 3. Six of the ten remain with 4 at
    // the front, so growing must have kept the order across the wrap.
    for (int32_t i = 0; i < 10; ++i)
    {
        queue->Enqueue(i);
        if (i % 3 == 0)
            queue->Dequeue(); // wraps the ring before it grows
    }
    EXPECT_EQ(queue->get_Count(), 6);
    EXPECT_EQ(queue->Peek(), 4);
    EXPECT_TRUE(queue->Contains(9));

    Stack<String*>* stack = Stack<String*>::New();
    stack->Push(S("a"));
    stack->Push(S("b"));
    // Peek leaves the item in place, so the Pop that follows returns the same one.
    EXPECT_EQ(U(stack->Peek()), "b");
    EXPECT_EQ(U(stack->Pop()), "b");
    EXPECT_TRUE(stack->Contains(S("a")));
    // Taking from an empty queue raises and does not return a default value.
    EXPECT_EQ(RaisedClass([queue]() {
                  queue->Clear();
                  queue->Dequeue();
              }),
              "System.InvalidOperationException");
}
