// The rules the metadata seal checks, one ill-registered class per rule
// (registered in an image of their own), and the flags registration sets.
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <thread>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Tests/Platform/Trevix/TestClasses.h"
#include "Tests/Platform/Trevix/TestState.h"
#include "Tests/Platform/Trevix/TrxLogCapture.h"

using namespace trx;
using namespace trxtest;

namespace
{
// Registers classes that break or probe a registration rule, then compares the resulting metadata,
// log messages and lookups with what the rule demands. Registration runs during static
// initialisation and the seal judges the classes before the tests start, so its messages are read
// from the stored startup log, not from a capture. Tests reach a refused class through the builder
// result kept in a constant, because lookup by name no longer finds it. Later tests turn to casts,
// virtual lookup and threads the runtime doesn't know.
constexpr const char* kRefusedImage = "TrevixRefused.dll";

// Never passed to RegisterClass, which is its whole use: as a field, a parameter, a boxed value
// and an array element it has no metadata to go by.
struct NotRegistered
{
    int64_t a = 0x1122334455667788;
    int64_t b = 0;
};

class HoldsUnregistered : public Object
{
public:
    NotRegistered value;
};

// In C++ char is a type of its own, distinct from both signed char and unsigned char, so
// registering 8-bit integers does not cover it.
class HoldsChar : public Object
{
public:
    char letter = 'a';
};

// The collider is a managed reference the registration leaves out.
struct Hit
{
    // Fills bytes 0 to 7. The float takes 8 to 11 and padding brings the size to 16, so
    // registering distance alone leaves [0, 8) unexplained. The padding at the end is not part of
    // the complaint.
    Finalizable* collider = nullptr;
    float distance = 0;
};

// Its first word is a native handle, declared to hold no managed reference.
struct NativeHandle
{
    // Leaves the same gap [0, 8) as Hit, but PointerFree() vouches that no managed reference lies
    // in it, so the class is accepted.
    uint64_t native = 0;
    float scale = 0;
};

// The interface's vtable pointer comes first and pushes Object to byte 8, so the address of an
// instance and the address of its Object part differ.
class InterfaceFirst : public IGreeter, public Object
{
public:
    int32_t value = 5;
    int32_t Greet() override { return value; }
};

// Breaks the finaliser rule in one direction, with an override that is not announced;
// NothingToFinalize breaks it in the other.
class SilentFinalizer : public Object
{
public:
    void Finalize() override {}
};

class NothingToFinalize : public Object
{
};

class TakesUnregistered : public Object
{
public:
    void Take(NotRegistered) {}
    // Stays callable beside Take, which shows that the loss is confined to one method.
    int32_t Fine() { return 1; }
};

class AbstractThing : public Object
{
public:
    virtual int32_t Size() = 0;
};

// Implements IGreeter in C++ but does not list it when registered.
class UnlistedGreeter : public Object, public IGreeter
{
public:
    // A plain C++ conversion to IGreeter would work for this class. The runtime's own casts go by
    // the registered interfaces and must say no.
    int32_t Greet() override { return 1; }
};

const auto kHoldsUnregistered = RegisterClass<HoldsUnregistered>(kRefusedImage, "Refused", "HoldsUnregistered").Field("value", &HoldsUnregistered::value);
const auto kHoldsChar = RegisterClass<HoldsChar>(kRefusedImage, "Refused", "HoldsChar").Field("letter", &HoldsChar::letter);
const auto kHit = RegisterClass<Hit>(kRefusedImage, "Refused", "Hit").Field("distance", &Hit::distance);
const auto kNativeHandle = RegisterClass<NativeHandle>(kRefusedImage, "Refused", "NativeHandle").PointerFree().Field("scale", &NativeHandle::scale);
const auto kInterfaceFirst = RegisterClass<InterfaceFirst>(kRefusedImage, "Refused", "InterfaceFirst").Implements<IGreeter>().Field("value", &InterfaceFirst::value);
const auto kSilentFinalizer = RegisterClass<SilentFinalizer>(kRefusedImage, "Refused", "SilentFinalizer");
const auto kNothingToFinalize = RegisterClass<NothingToFinalize>(kRefusedImage, "Refused", "NothingToFinalize").Finalizer();
const auto kTakesUnregistered =
    RegisterClass<TakesUnregistered>(kRefusedImage, "Refused", "TakesUnregistered").Method("Take", &TakesUnregistered::Take).Method("Fine", &TakesUnregistered::Fine);
// The flags given leave out kTypeAbstract although Size is pure virtual. Registration adds that
// bit itself, and setting flags must not wipe it.
const auto kAbstractThing = RegisterClass<AbstractThing>(kRefusedImage, "Refused", "AbstractThing").Flags(kTypePublic | kTypeSerializable);
const auto kUnlistedGreeter = RegisterClass<UnlistedGreeter>(kRefusedImage, "Refused", "UnlistedGreeter");

// Matches any part of a message, so callers can leave out whatever surrounds the text. An empty
// log gives false.
bool StartupSaid(const std::string& text)
{
    for (const std::string& message : StartupMessages())
    {
        if (message.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// A generic class first named after the seal; its parent has a finaliser.
template<class T>
class Pooled : public Finalizable
{
public:
    using TrxGenericSelf = Pooled<T>;
    // Value-initialised, so a new instance starts at zero for a number and null for a pointer.
    T item{};
    // Describes one instance of the template: size and constructor, then name and argument list,
    // then parent and field. For int64_t the argument list is the class of int64_t.
    static void TrxDescribeInstance(Class* klass)
    {
        klass->instanceSize = int32_t(sizeof(Pooled));
        klass->construct = &ConstructManaged<Pooled>;
        RegisterGenericInstance(klass, nullptr, kRefusedImage, "Refused", "Pooled`1", {ClassOf<T>()});
        // Finalizer() is not called here. The class has to take it over from its parent, which is
        // what the test of this template checks.
        ClassBuilder<Pooled>(klass).Parent(ClassOf<Finalizable>()).Field("item", &Pooled::item);
    }
};
} // namespace

TEST(TrxRegistration, TheSealRefusesEachBrokenRuleNamingClassAndMember)
{
    struct Case
    {
        const Class* klass;
        const char* reason;
    };
    const Case cases[] = {
        {kHoldsUnregistered.GetClass(), "field 'value' has an unregistered C++ type as its type"},
        {kHoldsChar.GetClass(), "field 'letter' has an unregistered C++ type as its type"},
        {kHit.GetClass(), "bytes [0, 8) of its 16 are not covered by a registered field"},
        {kInterfaceFirst.GetClass(), "trx::Object is not the first C++ base of the class (it sits at byte 8)"},
        {kSilentFinalizer.GetClass(), "it overrides Finalize but is not registered with Finalizer()"},
        {kNothingToFinalize.GetClass(), "it is registered with Finalizer() but does not override Finalize"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.klass->FullName());
        EXPECT_TRUE(c.klass->refused);
        // Prints the whole refusal on failure, since the table holds just a part of it.
        EXPECT_NE(c.klass->refusal.find(c.reason), std::string::npos) << c.klass->refusal;
        EXPECT_TRUE(StartupSaid("Managed class " + c.klass->FullName() + " is refused: " + c.reason));
        // Refused classes are not found by name and can't be made.
        EXPECT_EQ(FindClass(FindImage(kRefusedImage), "Refused", c.klass->name), nullptr);
        // Made anew for each class, so the count of one below belongs to this class's failed
        // creation alone.
        LogCapture capture;
        EXPECT_EQ(NewManagedObject(c.klass), nullptr);
        EXPECT_EQ(capture.Messages().size(), 1u);
    }
    EXPECT_FALSE(kNativeHandle.GetClass()->refused);
    EXPECT_TRUE(kNativeHandle.GetClass()->pointerFree);
}

TEST(TrxRegistration, AMethodWithAnUnregisteredParameterIsLeftOut)
{
    const Class* klass = kTakesUnregistered.GetClass();
    // An unknown field type condemns the class because its layout can't be described; an unknown
    // parameter type costs it just the method.
    EXPECT_FALSE(klass->refused);
    EXPECT_EQ(FindMethod(klass, "Take", -1), nullptr);
    EXPECT_NE(FindMethod(klass, "Fine", 0), nullptr);
    EXPECT_TRUE(StartupSaid("Managed method Refused.TakesUnregistered.Take is left out: parameter 0 has an unregistered C++ type as its type."));
}

TEST(TrxRegistration, UnregisteredValuesAreNeitherBoxedNorArrayed)
{
    NotRegistered value;
    {
        LogCapture capture;
        EXPECT_EQ(BoxValue(ClassOf<NotRegistered>(), &value), nullptr);
        EXPECT_TRUE(capture.Contains("Can't box a value of an unregistered C++ type"));
    }
    // Boxing reports failure with null and a log line, whereas making an array raises a managed
    // exception.
    Exception* failure = CatchAsManaged([]() { Array<NotRegistered>::New(4); });
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->GetClass()->FullName(), "System.TypeLoadException");
    // A value whose registration covers its members is sized by it.
    const Vec3 point{1, 2, 3};
    Object* box = BoxValue(ClassOf<Vec3>(), &point);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(static_cast<Vec3*>(UnboxValue(box))->z, 3.0f);
    // The stored size is the step from one element to the next, so it must equal the C++ size for
    // Data() to be indexed as a plain array.
    EXPECT_EQ(Array<Vec3>::New(4)->ElementClass()->StoredSize(), int32_t(sizeof(Vec3)));
}

TEST(TrxRegistration, FlagsAddToWhatRegistrationSet)
{
    const uint32_t flags = GetManagedClassFlags(kAbstractThing.GetClass());
    EXPECT_TRUE(IsManagedClassAbstract(kAbstractThing.GetClass()));
    // The mask keeps three bits and the comparison wants all three set; testing the masked value
    // for nonzero would pass with just one.
    EXPECT_EQ(flags & (kTypeAbstract | kTypeSerializable | kTypePublic), kTypeAbstract | kTypeSerializable | kTypePublic);
    // Visibility is a value: a class can be made not public.
    const Class* coroutine = FindClass(GetCoreImage(), "Trevix", "CoroutineEnumerator");
    ASSERT_NE(coroutine, nullptr);
    // Visibility is a number in the low three bits, so it is masked and compared. Not public is
    // zero there and could not be found by testing a bit.
    EXPECT_EQ(coroutine->flags & 0x7u, uint32_t(kTypeNotPublic));
    EXPECT_NE(coroutine->flags & kTypeSealed, 0u);
}

TEST(TrxRegistration, AGenericInstanceNamedAfterTheSealGetsTheSealsDefaults)
{
    // Without the seal in place the class would go through the ordinary path, and the test would
    // prove nothing about late instances.
    ASSERT_TRUE(IsMetadataSealed());
    const Class* klass = ClassOf<Pooled<int64_t>>();
    EXPECT_FALSE(klass->refused) << klass->refusal;
    EXPECT_TRUE(klass->hasFinalizer);
    const int32_t id = NextFinalizableId();
    // Runs in its own frame so that the pointer is gone before the collector looks for the object.
    [id]() {
        Pooled<int64_t>* pooled = New<Pooled<int64_t>>();
        pooled->id = id;
    }();
    EXPECT_TRUE(CollectUntilFinalized(id));
}

TEST(TrxRegistration, InstanceTestsAnswerFromTheMetadataAlone)
{
    UnlistedGreeter* greeter = New<UnlistedGreeter>();
    EXPECT_FALSE(IsManagedInstanceOf(greeter, ClassOf<IGreeter>()));
    // Both casts reach the same verdict but report it differently: As gives null, Cast raises.
    EXPECT_EQ(As<IGreeter>(greeter), nullptr);
    Exception* failure = CatchAsManaged([greeter]() { Cast<IGreeter>(greeter); });
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->GetClass()->FullName(), "System.InvalidCastException");
    Sample* sample = New<Sample>();
    // Sample does list the interface. Getting 42 also shows that the pointer was moved to the
    // IGreeter part of the object, since the call goes through that part's vtable.
    EXPECT_EQ(Cast<IGreeter>(sample)->Greet(), 42);
}

TEST(TrxRegistration, AMethodThatHidesAnotherDoesNotOverrideIt)
{
    DerivedSample* derived = New<DerivedSample>();
    const Method* describe = FindMethod(ClassOf<Sample>(), "Describe", 0);
    const Method* kind = FindMethod(ClassOf<Sample>(), "Kind", 0);
    // Asking for the base method on a derived object gives the base method back, because the
    // derived Describe merely hides it. Kind is a true override, so the same question gives the
    // derived one.
    EXPECT_EQ(GetManagedVirtualMethod(derived, describe), describe);
    EXPECT_EQ(GetManagedVirtualMethod(derived, kind), FindMethod(ClassOf<DerivedSample>(), "Kind", 0));
    EXPECT_NE(FindMethod(ClassOf<DerivedSample>(), "Describe", 0), describe);
}

TEST(TrxThreads, AnUnattachedThreadCanNeitherAllocateNorCollectNorInvoke)
{
    LogCapture capture;
    // A non-null marker, so finding null afterwards proves that the thread stored a result.
    Object* made = reinterpret_cast<Object*>(1);
    Object* invoked = reinterpret_cast<Object*>(1);
    // A bare std::thread never attaches to the runtime. It is joined before the results are read,
    // so the captured references stay valid and need no lock.
    std::thread([&]() {
        made = New<Sample>();
        CollectGarbage();
        Exception* failure = nullptr;
        invoked = InvokeManagedMethod(FindMethod(ClassOf<Sample>(), "Twice", 1), nullptr, nullptr, 1, &failure, false);
    }).join();
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(invoked, nullptr);
    // One message each from the allocation, the collection and the invocation.
    EXPECT_EQ(capture.Count("not attached to the managed runtime"), 3u);
}

TEST(TrxThreads, ACancelledThreadUnwindsThroughManagedCatch)
{
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, nullptr,
                  [](void*) -> void* {
                      // Where cancelling unwinds the stack, as in glibc, a catch-all that doesn't
                      // rethrow ends the process. The managed catch must let this unwinding pass.
                      CatchAsManaged([]() {
                          // The loop has no blocking call, so pthread_testcancel gives the request
                          // a point to take effect. A request that arrives earlier stays pending
                          // until then.
                          for (;;)
                              pthread_testcancel();
                      });
                      return nullptr;
                  },
                  nullptr),
              0);
    pthread_cancel(thread);
    void* result = nullptr;
    ASSERT_EQ(pthread_join(thread, &result), 0);
    // A null result would mean that the managed catch had returned and the thread had ended
    // normally.
    EXPECT_EQ(result, PTHREAD_CANCELED);
}
