// Reflection, delegates and roots as the scripting host and the script API
// use them: types by assembly-qualified name, methods under binding flags
// and the default binder, generic instances, fields and properties by name,
// reflection calls, delegates from methods and from C++ callables.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Rooted.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Platform/Trevix/corlib/Reflection.h"
#include "Tests/Platform/Trevix/TestClasses.h"
#include "Tests/Platform/Trevix/TestState.h"

using namespace trx;
using namespace trxtest;

namespace
{
// Registers small probe classes while static objects are initialised, then reaches them again in
// the tests through class pointers, type objects and method infos. Most checks compare addresses,
// so a class or type object must be the same object each time it is asked for. Listener is the
// common target: its methods add set amounts to calls, and the sum shows what ran. Small helpers
// build managed strings and type arrays and turn a raised exception into its class name. The
// lifetime tests create an object in a frame that ends, collect, and then ask by id whether it was
// finalised.
constexpr int32_t kInstanceAnyAccess = kBindingInstance | kBindingPublic | kBindingNonPublic; // 52
constexpr int32_t kInvokeAnyAccess = kBindingInvokeMethod | kInstanceAnyAccess;                // 308

// Overloads for the binder.
class Listener : public Object
{
public:
    // The amounts are spaced so that a sum can be read back: the string overload (10) followed by
    // a Pick (100) gives 110, and the float overload (1000) followed by the string overload gives
    // 1010.
    int32_t calls = 0;
    // Public in C++ but registered with kFieldPrivate, and reflection goes by the registered flag.
    // A lookup without kBindingNonPublic therefore misses it.
    String* lastText = nullptr;
    void OnObject(Object*) { calls += 1; }
    void OnString(String* text)
    {
        calls += 10;
        lastText = text;
    }
    void OnInt(int32_t value) { calls += value; }
    void OnFloat(float) { calls += 1000; }
    // Shares the registered name Pick with OnOuter. Unlike On, Pick has no Object* overload to
    // fall back on, so an argument type must fit Sample or Outer or nothing is found.
    void OnSample(Sample*) { calls += 100; }
    void OnOuter(Outer*) { calls += 100; }
    void Hidden() {}
    // No property is registered for this pair. GetProperty finds "Calls" from the accessor names
    // alone, so the get_ and set_ prefixes and the rest of the name must stay as they are.
    int32_t get_Calls() { return calls; }
    void set_Calls(int32_t value) { calls = value; }
};

// Adds nothing of its own, so whatever a lookup finds through this class was inherited from
// Listener. That makes it the place to test which parent members a child can see.
class DerivedListener : public Listener
{
};

class FloatAction : public TypedDelegate<void(float)>
{
};
class ObjectAction : public TypedDelegate<void(Object*)>
{
};
// Carries no C++ signature and registers no Invoke, unlike the two typed delegates above. There is
// nothing to compare a method with at creation, so a mismatch shows up when the delegate is
// called.
class StringAction : public MulticastDelegate
{
};

// Four differently named C++ functions become overloads here because they are given the same
// metadata name. The C++ names must stay distinct, or each member pointer would need a cast to say
// which function it means.
const auto kListener = RegisterClass<Listener>(kImage, "NorvaEngine", "Listener")
    .Field("calls", &Listener::calls)
    .Field("lastText", &Listener::lastText, kFieldPrivate)
    .Method("On", &Listener::OnObject)
    .Method("On", &Listener::OnString)
    .Method("On", &Listener::OnInt)
    .Method("On", &Listener::OnFloat)
    .Method("Pick", &Listener::OnSample)
    .Method("Pick", &Listener::OnOuter)
    .Method("Hidden", &Listener::Hidden, kMethodPrivate)
    .Method("get_Calls", &Listener::get_Calls)
    .Method("set_Calls", &Listener::set_Calls);
const auto kDerivedListener = RegisterClass<DerivedListener>(kImage, "NorvaEngine", "DerivedListener").Parent<Listener>();
const auto kFloatAction = RegisterClass<FloatAction>(kImage, "NorvaEngine", "FloatAction")
    .Parent<MulticastDelegate>()
    .Method("Invoke", &TypedDelegate<void(float)>::Invoke);
const auto kObjectAction = RegisterClass<ObjectAction>(kImage, "NorvaEngine", "ObjectAction")
    .Parent<MulticastDelegate>()
    .Method("Invoke", &TypedDelegate<void(Object*)>::Invoke);
const auto kStringAction = RegisterClass<StringAction>(kImage, "NorvaEngine", "StringAction").Parent<MulticastDelegate>();

String* ReflectionText(const char* text)
{
    return String::FromUtf8(text);
}

// CatchAsManaged gives null when the body ends without raising. The "(none)" text then makes a
// failed comparison readable and avoids reading the class of a null exception.
std::string ReflectionRaisedClass(const std::function<void()>& body)
{
    Exception* exception = CatchAsManaged(body);
    return exception ? exception->GetClass()->FullName() : std::string("(none)");
}

// Keeps the order of the list, which matters because the binder matches types to parameters by
// position. The array is made as long as the list, so the index below can't run past its end.
Array<SystemType*>* Types(std::initializer_list<const Class*> classes)
{
    Array<SystemType*>* types = Array<SystemType*>::New(int64_t(classes.size()));
    int64_t i = 0;
    for (const Class* klass : classes)
        types->Data()[i++] = GetTypeObject(klass);
    return types;
}

// Gives null for a missing method, for a parameter count other than one and for a different
// parameter class. The count is tested before parameters[0] is read, so a method without
// parameters is handled too.
const Method* ParameterOf(MethodInfo* info, const Class* expected)
{
    return info != nullptr && info->method->parameters.size() == 1 && info->method->parameters[0]->klass == expected ? info->method : nullptr;
}
} // namespace

TEST(TrxReflection, TypesResolveByAssemblyQualifiedName)
{
    struct Case
    {
        const char* name;
        // Null means the name must resolve to nothing. Both entry points below report that by
        // returning null, not by raising an exception.
        const Class* expected;
    };
    // Double brackets enclose an argument that carries its own assembly, since the comma inside it
    // would otherwise look like the next argument. With single brackets the comma does separate
    // arguments: [System.String,System.Int32] is two. The number after the backtick must agree
    // with how many are given, so Dictionary`2 with one argument is refused.
    const Case cases[] = {
        {"NorvaEngine.Sample, TrevixTest, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null", ClassOf<Sample>()},
        {"NorvaEngine.Sample, TrevixTest", ClassOf<Sample>()},
        {"NorvaEngine.Sample, TrevixTest.dll", ClassOf<Sample>()},
        {"NorvaEngine.Outer+Inner, TrevixTest", ClassOf<Inner>()},
        {"System.Int32", ClassOf<int32_t>()},
        {"NorvaEngine.Sample", ClassOf<Sample>()}, // no assembly: every image is asked
        {"NorvaEngine.Sample, OtherAssembly", nullptr},
        {"NorvaEngine.Missing, TrevixTest", nullptr},
        {"System.Collections.Generic.List`1[[System.Int32, mscorlib]]", ClassOf<List<int32_t>>()},
        {"System.Collections.Generic.List`1[System.Int32]", ClassOf<List<int32_t>>()},
        {"System.Collections.Generic.Dictionary`2[[System.String, mscorlib],[System.Int32, mscorlib]], mscorlib", ClassOf<Dictionary<String*, int32_t>>()},
        {"System.Collections.Generic.Dictionary`2[System.String,System.Int32]", ClassOf<Dictionary<String*, int32_t>>()},
        {"System.Collections.Generic.List`1[[System.Collections.Generic.List`1[[System.Int32, mscorlib]], mscorlib]]", ClassOf<List<List<int32_t>*>>()},
        {"System.Collections.Generic.List`1[[NorvaEngine.Missing, TrevixTest]]", nullptr},
        {"System.Collections.Generic.List`1[[System.Int32, mscorlib]", nullptr},
        {"System.Collections.Generic.List`1[[System.Int32, mscorlib]], OtherAssembly", nullptr},
        {"System.Collections.Generic.Dictionary`2[[System.Int32, mscorlib]]", nullptr}, // one argument short
        {"NorvaEngine.Sample[[System.Int32, mscorlib]]", nullptr},                     // not generic
        {"System.Int32[]", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindClassByQualifiedName(c.name), c.expected);
        // Compares addresses, so the lookup has to return the very type object GetTypeObject gives
        // for that class, not an equal copy.
        EXPECT_EQ(SystemType::GetType(ReflectionText(c.name)), c.expected ? GetTypeObject(c.expected) : nullptr);
    }
    // What a stored event keeps resolves back to its class.
    const std::string qualified = AssemblyQualifiedName(ClassOf<Inner>());
    // The plus sign joins a nested class to its outer class; the namespace comes before the outer
    // one.
    EXPECT_EQ(qualified, "NorvaEngine.Outer+Inner, TrevixTest, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    EXPECT_EQ(FindClassByQualifiedName(qualified), ClassOf<Inner>());
    const std::string generic = AssemblyQualifiedName(ClassOf<Dictionary<String*, int32_t>>());
    // Each argument carries its full assembly part inside its own brackets, and the assembly of
    // the generic class itself follows after the closing ones.
    EXPECT_EQ(generic, "System.Collections.Generic.Dictionary`2[[System.String, mscorlib, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null],"
                       "[System.Int32, mscorlib, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null]], mscorlib, Version=0.0.0.0, "
                       "Culture=neutral, PublicKeyToken=null");
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's second argument in two.
    EXPECT_EQ(FindClassByQualifiedName(generic), (ClassOf<Dictionary<String*, int32_t>>()));
    // Nesting deeper than any compiled instance is refused, not followed.
    std::string deep = "System.Int32";
    // Every pass wraps the name once more: the first gives List`1[[System.Int32, mscorlib]], the
    // second a list of that list, and the last leaves 64 levels.
    for (int i = 0; i < 64; ++i)
        deep = "System.Collections.Generic.List`1[[" + deep + ", mscorlib]]";
    EXPECT_EQ(FindClassByQualifiedName(deep), nullptr);
}

TEST(TrxReflection, MethodsBindByNameFlagsAndParameterTypes)
{
    // The search starts at the derived class, so every On and Pick found below has come from its
    // parent.
    SystemType* listener = GetTypeObject(ClassOf<DerivedListener>());
    struct Case
    {
        const char* name;
        int32_t flags;
        std::vector<const Class*> types;
        const Class* parameter; // of the method found; null: none found
        // False in every row. The ambiguous case needs a lookup without parameter types, which is
        // made after the loop and shows up as an exception.
        bool ambiguous;
    };
    // Sample is no String, so On falls back to Object*; a double is not converted to the int or
    // float overload. Two ints find nothing because every On takes one parameter, and static flags
    // find nothing because these are instance methods. Pick refuses Object because a parameter
    // accepts a derived class, not a base class.
    const Case cases[] = {
        {"On", kInstanceAnyAccess, {ClassOf<String>()}, ClassOf<String>(), false},   // exact beats object
        {"On", kInstanceAnyAccess, {ClassOf<Sample>()}, ClassOf<Object>(), false},   // assignable
        {"On", kInstanceAnyAccess, {ClassOf<int32_t>()}, ClassOf<int32_t>(), false}, // values match exactly
        {"On", kInstanceAnyAccess, {ClassOf<double>()}, ClassOf<Object>(), false}, // boxed into object
        {"On", kInstanceAnyAccess, {ClassOf<int32_t>(), ClassOf<int32_t>()}, nullptr, false},
        {"On", kBindingStatic | kBindingPublic, {ClassOf<String>()}, nullptr, false},
        {"on", kInstanceAnyAccess | kBindingIgnoreCase, {ClassOf<String>()}, ClassOf<String>(), false},
        {"Pick", kInstanceAnyAccess, {ClassOf<Sample>()}, ClassOf<Sample>(), false},
        {"Pick", kInstanceAnyAccess, {ClassOf<Object>()}, nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.types.size()));
        bool ambiguous = false;
        const Method* found = FindMethodByBinding(listener->klass, c.name, c.flags, &c.types, &ambiguous);
        EXPECT_EQ(ambiguous, c.ambiguous);
        if (c.parameter == nullptr)
            EXPECT_EQ(found, nullptr);
        else
        {
            // Has to be an ASSERT: it leaves the test on failure, where an EXPECT would go on to
            // dereference null in the next line.
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->parameters.back()->klass, c.parameter);
        }
    }
    // Without parameter types, a name with overloads is ambiguous.
    EXPECT_EQ(ReflectionRaisedClass([listener]() { listener->GetMethodWithFlags(ReflectionText("On"), kInstanceAnyAccess); }), "System.Reflection.AmbiguousMatchException");
    // A parent's private method is not a member of the child; its own class sees it.
    EXPECT_EQ(listener->GetMethodWithFlags(ReflectionText("Hidden"), kInstanceAnyAccess), nullptr);
    EXPECT_NE(GetTypeObject(ClassOf<Listener>())->GetMethodWithFlags(ReflectionText("Hidden"), kInstanceAnyAccess), nullptr);
    // Differs from the lookup above by the missing kBindingNonPublic alone, so it is the
    // registered private flag that hides the method.
    EXPECT_EQ(GetTypeObject(ClassOf<Listener>())->GetMethodWithFlags(ReflectionText("Hidden"), kBindingInstance | kBindingPublic), nullptr);
    // The managed form through the type object.
    MethodInfo* info = listener->GetMethodWithTypes(ReflectionText("On"), kInstanceAnyAccess, nullptr, Types({ClassOf<String>()}), nullptr);
    EXPECT_NE(ParameterOf(info, ClassOf<String>()), nullptr);
    Array<ParameterInfo*>* parameters = info->GetParameters();
    ASSERT_EQ(parameters->Length(), 1);
    EXPECT_FALSE(parameters->Data()[0]->get_ParameterType()->get_IsPrimitive());
    EXPECT_TRUE(GetTypeObject(ClassOf<float>())->get_IsPrimitive());
}

TEST(TrxReflection, CallsByReflectionConvertAndDispatch)
{
    // Made as a DerivedListener but held as a Listener. The method info below comes from
    // Listener's type, so the call must accept an instance of a derived class.
    Listener* listener = New<DerivedListener>();
    MethodInfo* onString = GetTypeObject(ClassOf<Listener>())->GetMethodWithTypes(ReflectionText("On"), kInstanceAnyAccess, nullptr, Types({ClassOf<String>()}), nullptr);
    Array<Object*>* args = Array<Object*>::New(1);
    args->Data()[0] = ReflectionText("hi");
    onString->Invoke(listener, args);
    EXPECT_EQ(listener->calls, 10);
    EXPECT_EQ(ToUtf8(listener->lastText), "hi");
    // InvokeMember picks the overload by the arguments' own classes.
    SystemType* type = GetObjectType(listener);
    // The same one-slot array serves both calls. Its element type is Object*, so the choice
    // between the two Pick overloads has to come from the class of the object in it.
    args->Data()[0] = New<Outer>();
    type->InvokeMember(ReflectionText("Pick"), kInvokeAnyAccess, nullptr, listener, args);
    // 10 from the string call plus 100 from Pick.
    EXPECT_EQ(listener->calls, 110);
    // No argument list: a one-parameter method is not found.
    EXPECT_EQ(ReflectionRaisedClass([type, listener]() { type->InvokeMember(ReflectionText("Pick"), kInvokeAnyAccess, nullptr, listener, nullptr); }),
              "System.MissingMethodException");
    // A method that throws raises its own exception.
    Sample* sample = New<Sample>();
    // The exception arrives as the method raised it, not wrapped in a TargetInvocationException as
    // .NET's reflection calls would do by default.
    EXPECT_EQ(ReflectionRaisedClass([sample]() { GetObjectType(sample)->InvokeMember(ReflectionText("Throw"), kInvokeAnyAccess, nullptr, sample, nullptr); }),
              "System.InvalidOperationException");
}

TEST(TrxReflection, FieldsAndPropertiesByName)
{
    Listener* listener = New<Listener>();
    SystemType* type = GetObjectType(listener);
    FieldInfo* calls = type->GetField(ReflectionText("calls"), kInstanceAnyAccess);
    ASSERT_NE(calls, nullptr);
    const int32_t seven = 7;
    // Reflection passes values as objects, so the int is boxed first. Reading goes the other way:
    // GetValue returns a box, and UnboxValue gives an untyped pointer to the int inside it.
    calls->SetValue(listener, BoxValue(ClassOf<int32_t>(), &seven));
    EXPECT_EQ(listener->calls, 7);
    EXPECT_EQ(*static_cast<int32_t*>(UnboxValue(calls->GetValue(listener))), 7);
    EXPECT_EQ(type->GetField(ReflectionText("lastText"), kBindingInstance | kBindingPublic), nullptr);
    EXPECT_NE(type->GetField(ReflectionText("lastText"), kInstanceAnyAccess), nullptr);
    // A string is not parsed or converted for an int field; the mismatch raises.
    EXPECT_EQ(ReflectionRaisedClass([calls, listener]() { calls->SetValue(listener, ReflectionText("seven")); }), "System.ArgumentException");

    PropertyInfo* property = type->GetProperty(ReflectionText("Calls"), kInstanceAnyAccess);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(ToUtf8(property->get_Name()), "Calls");
    EXPECT_EQ(property->get_PropertyType()->klass, ClassOf<int32_t>());
    const int32_t nine = 9;
    // The last argument is for index values, which this property doesn't take.
    property->SetValue(listener, BoxValue(ClassOf<int32_t>(), &nine), nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(UnboxValue(property->GetValue(listener, nullptr))), 9);
    EXPECT_EQ(type->GetProperty(ReflectionText("Missing"), kInstanceAnyAccess), nullptr);
}

TEST(TrxReflection, GenericInstancesAreFoundOnlyWhenCompiled)
{
    // Using the type here compiles the instance into the program, which is what lets
    // MakeGenericType find it below.
    ClassOf<List<int32_t>>();
    SystemType* definition = GetTypeObject(ClassOf<List<int32_t>>())->GetGenericTypeDefinition();
    ASSERT_TRUE(definition->get_IsGenericTypeDefinition());
    EXPECT_EQ(definition->MakeGenericType(Types({ClassOf<int32_t>()}))->klass, ClassOf<List<int32_t>>());
    // Listener itself is registered, yet no list of it exists. The check therefore depends on the
    // program not using such a list anywhere.
    EXPECT_EQ(ReflectionRaisedClass([definition]() { definition->MakeGenericType(Types({ClassOf<Listener>()})); }), "System.ArgumentException");
    Array<SystemType*>* arguments = GetTypeObject(ClassOf<List<int32_t>>())->GetGenericArguments();
    ASSERT_EQ(arguments->Length(), 1);
    EXPECT_EQ(arguments->Data()[0]->klass, ClassOf<int32_t>());
}

TEST(TrxDelegates, DelegatesFromMethodsAndTheirChecks)
{
    Listener* listener = New<Listener>();
    // From a registered member function.
    FloatAction* floats = CreateDelegateFor<FloatAction>(listener, &Listener::OnFloat);
    floats->Invoke(0.5f);
    EXPECT_EQ(listener->calls, 1000);
    // The delegate type's signature refuses a method of another shape.
    EXPECT_EQ(ReflectionRaisedClass([listener]() { CreateDelegateFor<FloatAction>(listener, &Listener::OnInt); }), "System.ArgumentException");
    // From reflection, as the event system makes them.
    MethodInfo* onString = GetObjectType(listener)->GetMethodWithTypes(ReflectionText("On"), kInstanceAnyAccess, nullptr, Types({ClassOf<String>()}), nullptr);
    // Takes the method's metadata, not the MethodInfo around it. The delegate nevertheless answers
    // get_Method with the same MethodInfo object, as the next check shows.
    Delegate* strings = CreateDelegate(ClassOf<StringAction>(), listener, onString->method);
    EXPECT_EQ(strings->get_Method(), onString);
    // An untyped delegate type checks arguments when called with them.
    Array<Object*>* wrong = Array<Object*>::New(1);
    const int32_t number = 3;
    wrong->Data()[0] = BoxValue(ClassOf<int32_t>(), &number);
    EXPECT_EQ(ReflectionRaisedClass([strings, wrong]() { strings->DynamicInvoke(wrong); }), "System.ArgumentException");
    EXPECT_EQ(ReflectionRaisedClass([strings]() { strings->Invoke<int32_t>(4); }), "System.ArgumentException");
    // An object reference of the wrong class is refused as firmly as an int: Outer is not a
    // String.
    EXPECT_EQ(ReflectionRaisedClass([strings]() { strings->Invoke<Object*>(New<Outer>()); }), "System.ArgumentException");
    // The static type is just Object*, as in the refused call above, but the object is a String.
    // The check goes by the class of the object.
    strings->Invoke<Object*>(ReflectionText("checked"));
    EXPECT_EQ(ToUtf8(listener->lastText), "checked");
    // 1000 from the float delegate plus 10 from the one accepted string call. The three refused
    // calls added nothing, so their arguments were checked before the method ran.
    EXPECT_EQ(listener->calls, 1010);
}

TEST(TrxDelegates, ClosureDelegatesKeepWhatTheyCapture)
{
    const int32_t id = NextFinalizableId();
    Listener* seen = New<Listener>();
    // Called on the spot, so the local pointer to the captured object dies with this frame and the
    // closure is left to keep the object alive.
    ObjectAction* action = [id, seen]() {
        Finalizable* captured = New<Finalizable>();
        captured->id = id;
        return MakeClosureDelegate<ObjectAction>([captured, seen](Object* argument) {
            // Reads the captured object, so the call depends on it still being intact. A nonzero
            // id adds 1.
            seen->calls += captured->id == 0 ? 0 : 1;
            // An unchecked cast: the delegate accepts any Object, so callers here must pass a
            // String.
            seen->lastText = static_cast<String*>(argument);
        });
    }();
    Rooted<ObjectAction> root(action);
    // Drops the plain pointer, leaving the root to hold the delegate while the collections run.
    action = nullptr;
    for (int i = 0; i < 3; ++i)
    {
        // A stale pointer left on the stack could keep the object alive by accident and hide a
        // delegate that fails to hold its captures.
        ScrubStack();
        CollectGarbage();
        WaitForPendingFinalizers();
    }
    // Comes before the call below, which reads the captured object.
    EXPECT_FALSE(WasFinalized(id, nullptr));
    root->Invoke(ReflectionText("closure"));
    EXPECT_EQ(seen->calls, 1);
    EXPECT_EQ(ToUtf8(seen->lastText), "closure");
    // A closure of another signature is refused by the delegate type.
    EXPECT_EQ(ReflectionRaisedClass([]() { MakeClosureDelegate<ObjectAction>([](float) {}); }), "System.ArgumentException");
}

namespace
{
// Its own frame, so no copy of the object's address outlives it on the
// test's stack, where the collector would still see it.
__attribute__((noinline)) void HoldRootedThroughCollections(int32_t id)
{
    // Declared outside the inner block so that it outlives the root it is moved from.
    Rooted<Finalizable> moved;
    {
        Rooted<Finalizable> root([id]() {
            Finalizable* object = New<Finalizable>();
            object->id = id;
            return object;
        }());
        // Hands the object over and leaves root empty. When root is destroyed at the end of the
        // block, it must not release what moved now holds; the collections after the block would
        // reveal that.
        moved = std::move(root);
        EXPECT_FALSE(root);
    }
    for (int i = 0; i < 3; ++i)
    {
        ScrubStack();
        CollectGarbage();
        WaitForPendingFinalizers();
    }
    EXPECT_FALSE(WasFinalized(id, nullptr));
    EXPECT_EQ(moved->id, id);
}
} // namespace

TEST(TrxDelegates, RootedKeepsItsObjectUntilDestroyed)
{
    const int32_t id = NextFinalizableId();
    HoldRootedThroughCollections(id);
    // By now moved has been destroyed with its frame, so nothing roots the object and a collection
    // can finalise it.
    EXPECT_TRUE(CollectUntilFinalized(id));
}
