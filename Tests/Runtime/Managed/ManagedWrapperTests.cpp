// Managed wrappers of engine objects, managed exceptions raised for scripts,
// and the helpers internal calls use.
#include <gtest/gtest.h>

#include <string>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/NorvaException.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/TextAsset.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/scripting/ScriptingSeam.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/textures/Texture2D.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/common/LogCapture.h"

namespace
{
template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
}

intptr_t FirstField(ScriptingObjectPtr wrapper)
{
    // Reads the stored pointer itself, so a test can see the raw value behind GetNativeObject. The
    // cast is unchecked: the wrapper must be non-null and derive from NorvaEngine::Object.
    return static_cast<NorvaEngine::Object*>(wrapper)->m_CachedPtr.m_value;
}

struct Raised
{
    std::string className;
    std::string message;
    trx::Exception* exception;
};

// Runs the body and turns whatever it raises into a class name and message that can be compared as
// text. A body that raises nothing gives the class name "(nothing)" and a null exception, so a
// table row can expect that outcome too.
template<class Body>
Raised Raise(Body&& body)
{
    trx::Exception* exception = trx::CatchAsManaged(body);
    if (exception == nullptr)
        return {"(nothing)", "", nullptr};
    return {exception->GetClass()->FullName(), trx::GetExceptionMessageUtf8(exception), exception};
}
} // namespace

TEST_F(ScriptingTest, AnEngineObjectHasOneWrapperUntilItIsDestroyed)
{
    // A texture, wrapped by the managed class of its own name.
    Texture2D* asset = Produce<Texture2D>();
    // The ID is kept now because the lookups after DestroyObject need it when the asset can no
    // longer be asked.
    const InstanceID id = asset->GetInstanceID();
    ScriptingObjectPtr first = GetManagedWrapper(asset);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetManagedObjectClass(first), EngineClass("Texture2D"));
    EXPECT_EQ(GetManagedWrapper(asset), first);
    EXPECT_EQ(GetManagedWrapperForInstanceID(id), first);
    // The link from wrapper to engine object is the native address held in the wrapper's field.
    EXPECT_EQ(FirstField(first), reinterpret_cast<intptr_t>(asset));
    EXPECT_EQ(GetNativeObject(first), asset);
    EXPECT_EQ(GetInstanceIDFromManaged(first), id);
    EXPECT_EQ(GetManagedGCHandleTarget(asset->GetScriptingHandle()), first);

    DestroyObject(asset);
    // The managed object outlives the engine object; destruction clears its field, which is why
    // reading through first is still valid here.
    EXPECT_EQ(FirstField(first), 0);
    // The pointer itself is not null. Ref's comparison treats a wrapper without an engine object
    // as equal to null, as scripts expect.
    EXPECT_TRUE(trx::Ref<NorvaEngine::Object>(static_cast<NorvaEngine::Object*>(first)) == nullptr);
    EXPECT_EQ(GetNativeObject(first), nullptr);
    EXPECT_EQ(GetInstanceIDFromManaged(first), kInstanceIDNone);
    // A lookup by the ID of a destroyed object gives null and makes no new wrapper.
    EXPECT_EQ(GetManagedWrapperForInstanceID(id), nullptr);
    EXPECT_EQ(GetManagedWrapperForInstanceID(kInstanceIDNone), nullptr);
    EXPECT_EQ(GetManagedWrapper(nullptr), nullptr);
}

TEST_F(ScriptingTest, WrappersTakeTheNearestManagedClassAndScriptComponentsGetNone)
{
    // The component names form a variable argument list, which the final nullptr ends.
    GameObject* ui = CreateGameObject("Panel", "RectTransform", "BoxCollider2D", nullptr);
    EXPECT_EQ(GetManagedObjectClass(GetManagedWrapper(ui->GetTransform())), EngineClass("RectTransform"));
    // Index 0 is the transform, so index 1 is the BoxCollider2D. It is wrapped as Collider2D, the
    // nearest class up its line of bases that has a managed counterpart.
    EXPECT_EQ(GetManagedObjectClass(GetManagedWrapper(&ui->GetComponentAtIndex(1))), EngineClass("Collider2D"));
    EXPECT_EQ(GetManagedObjectClass(GetManagedWrapper(ui)), EngineClass("GameObject"));

    // A script component's wrapper is its script instance, made with it.
    ManagedBehaviour* script = Produce<ManagedBehaviour>();
    EXPECT_EQ(GetManagedWrapper(script), nullptr);
    EXPECT_EQ(script->GetScriptingObject(), nullptr);
    DestroyObject(script);
    DestroyObjectChecked(ui);
}

TEST_F(ScriptingTest, LinkingKeepsTheFirstWrapperAndOnlyEngineObjectClassesWrap)
{
    TextAsset* asset = Produce<TextAsset>();
    ScriptingObjectPtr first = NewManagedObject(EngineClass("TextAsset"));
    ScriptingObjectPtr second = NewManagedObject(EngineClass("TextAsset"));
    EXPECT_EQ(LinkManagedWrapper(first, asset), first);
    // The asset is already linked, so the second wrapper is turned down and the first is returned.
    // Callers must go on with the returned wrapper, since the one they passed in may be left with
    // an empty field.
    EXPECT_EQ(LinkManagedWrapper(second, asset), first);
    EXPECT_EQ(FirstField(second), 0);

    LogCapture log;
    // A class outside NorvaEngine.Object has no field for the engine object.
    EXPECT_EQ(CreateManagedWrapper(TestClass("TestScripts", "Thrower"), asset), nullptr);
    ScriptingObjectPtr thrower = NewManagedObject(TestClass("TestScripts", "Thrower"));
    SetNativeObject(thrower, asset);
    EXPECT_EQ(GetNativeObject(thrower), nullptr);
    // Refusals are logged and not raised as exceptions, which is why the calls above need no
    // catching.
    EXPECT_EQ(log.Messages().size(), 2u);

    ScriptingExceptionPtr exception = nullptr;
    // A fresh asset is needed: the first one already has its wrapper, and linking would hand that
    // back in place of the new object.
    TextAsset* other = Produce<TextAsset>();
    ScriptingObjectPtr constructed = CreateAndConstructManagedWrapper(EngineClass("TextAsset"), other, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(GetNativeObject(constructed), other);
    DestroyObject(other);
    DestroyObject(asset);
}

TEST_F(ScriptingTest, RecordsKeepOneMirrorUntilReleased)
{
    struct Record
    {
        // The mirror slot must be the first member. The helpers receive a bare address and keep
        // their link in the first pointer-sized word, where zero means that no mirror exists yet.
        intptr_t mirror = 0;
        int payload = 7;
    } record;
    ScriptingClassPtr klass = EngineClass("GameObject");
    ScriptingObjectPtr mirror = GetManagedWrapperOfRecord(&record, klass);
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(GetManagedWrapperOfRecord(&record, klass), mirror);
    EXPECT_EQ(FirstField(mirror), reinterpret_cast<intptr_t>(&record));
    // Release empties the slot but leaves the record usable: the next request makes a mirror
    // again, which then needs a release of its own.
    ReleaseManagedWrapperOfRecord(&record);
    EXPECT_EQ(record.mirror, 0);
    EXPECT_NE(GetManagedWrapperOfRecord(&record, klass), nullptr);
    ReleaseManagedWrapperOfRecord(&record);
}

TEST_F(ScriptingTest, RaisedExceptionsCarryTheirClassAndMessage)
{
    // Longer than a formatted message can be: of these 6000 letters, 5119 are expected to arrive
    // and the rest are cut off.
    const std::string longMessage(6000, 'a');
    struct Case
    {
        Raised raised;
        const char* className;
        std::string message;
    };
    // The Raise calls run while this array is being initialised, in row order. By the time the
    // loop starts everything has been raised, and the loop just compares.
    const Case cases[] = {
        {Raise([] { CheckNotNull(nullptr); }), "System.NullReferenceException", "(null)"},
        {Raise([] { RaiseNullReferenceExceptionForObject(nullptr); }), "System.NullReferenceException", ""},
        {Raise([&] { RaiseArgumentException("%s", longMessage.c_str()); }), "System.ArgumentException", std::string(5119, 'a')},
        {Raise([] { RaiseIndexOutOfRangeException("index %d of %d", 3, 2); }), "System.IndexOutOfRangeException", "index 3 of 2"},
        {Raise([] { RaiseInvalidOperationException("not now"); }), "System.InvalidOperationException", "not now"},
        {Raise([] { RaiseInvalidCastException("not that"); }), "System.InvalidCastException", "not that"},
        {Raise([] { RaiseManagedException("System", "NotSupportedException", "%s!", "no"); }), "System.NotSupportedException", "no!"},
        {Raise([] { RaiseArgumentNullException("value"); }), "System.ArgumentNullException", "Value cannot be null."},
        {Raise([] { RaiseNorvaException("engine says %d", 1); }), "NorvaEngine.NorvaException", "engine says 1"},
        // Engine code refusing a script's request raises through the seam.
        {Raise([] { RaiseManagedException(ManagedExceptionKind::kNorva, "Tag: x is not defined."); }), "NorvaEngine.NorvaException",
         "Tag: x is not defined."},
        {Raise([] { RaiseManagedException(ManagedExceptionKind::kNullReference, "null tag"); }), "System.NullReferenceException", "null tag"},
        {Raise([] {
             // A pointer to a real variable passes the check even though the value is 0; it is the
             // address that is tested.
             int value = 0;
             CheckNotNull(&value);
         }),
         "(nothing)", ""},
    };
    for (const Case& c : cases)
    {
        // Shortening the label keeps the 5119-letter message from flooding the output of a
        // failure.
        EXPECT_EQ(c.raised.className, c.className) << c.message.substr(0, 40);
        EXPECT_EQ(c.raised.message, c.message) << c.className;
    }
    // Row 8, counted from zero, is the RaiseNorvaException one. A row added above it shifts this
    // index.
    EXPECT_EQ(static_cast<trx::Exception*>(cases[8].raised.exception)->_HResult, NorvaEngine::kNorvaExceptionResult);
}

TEST_F(ScriptingTest, ScriptsConstructTheEngineExceptionWithItsResultCode)
{
    ScriptingClassPtr klass = EngineClass("NorvaException");
    ASSERT_NE(klass, nullptr);
    EXPECT_TRUE(IsManagedSubclassOf(klass, FindManagedClass("mscorlib.dll", "System", "Exception")));
    // The argument count picks the constructor: none, a message, or a message and an inner
    // exception. Arguments are added in parameter order, and the later checks show that all three
    // set the result code.
    for (int arguments = 0; arguments <= 2; ++arguments)
    {
        auto* exception = static_cast<trx::Exception*>(NewManagedObject(klass));
        ManagedInvocation construct(exception, FindManagedMethod(klass, ".ctor", arguments));
        if (arguments >= 1)
            construct.AddString("thrown by a script");
        if (arguments == 2)
            construct.AddObject(NewManagedObject(FindManagedClass("mscorlib.dll", "System", "Exception")));
        construct.Invoke();
        EXPECT_EQ(exception->_HResult, NorvaEngine::kNorvaExceptionResult) << arguments;
        // Without a message argument there is still a default text, so the message is not empty
        // for a count of 0 either.
        EXPECT_FALSE(trx::GetExceptionMessageUtf8(exception).empty()) << arguments;
        EXPECT_EQ(exception->_innerException != nullptr, arguments == 2);
    }
    // Other exceptions keep the runtime's code.
    EXPECT_NE(static_cast<trx::Exception*>(NewManagedObject(FindManagedClass("mscorlib.dll", "System", "Exception")))->_HResult,
              NorvaEngine::kNorvaExceptionResult);
}

TEST_F(ScriptingTest, TheEngineExceptionRestoredFromSerializedDataCarriesTheSerializedCode)
{
    ScriptingClassPtr klass = EngineClass("NorvaException");
    ASSERT_NE(klass, nullptr);
    const trx::Method* restore = nullptr;
    // Looking the constructor up by name and argument count will not do here: the one taking a
    // message and an inner exception also has two parameters. The type of the first parameter
    // tells them apart.
    for (const trx::Method* method : klass->methods)
    {
        if (method->name == ".ctor" && method->parameters.size() == 2 && method->parameters[0]->klass == trx::ClassOf<trx::SerializationInfo>())
            restore = method;
    }
    ASSERT_NE(restore, nullptr);
    // Calls the restoring constructor on an object that has had no constructor run, and returns
    // that object with whatever the call raised. The failure comes back as a value, so refused
    // data can be checked without a catch.
    auto restored = [&](trx::SerializationInfo* info) {
        auto* exception = static_cast<trx::Exception*>(NewManagedObject(klass));
        trx::StreamingContext context;
        // The runtime takes a reference type as the pointer itself but a value type by its
        // address, hence info beside &context.
        void* arguments[] = {info, &context};
        trx::Exception* failure = nullptr;
        trx::Invoke(restore, exception, arguments, &failure);
        return std::make_pair(exception, failure);
    };

    // Made without any constructor it keeps the runtime's code.
    EXPECT_EQ(static_cast<trx::Exception*>(NewManagedObject(klass))->_HResult, int32_t(0x80131500u));

    trx::SerializationInfo* info = trx::SerializationInfo::New();
    info->AddValue(trx::String::FromUtf8("Message"), trx::String::FromUtf8("stored"));
    // Members with a null value are still added, because a name that is present with null differs
    // from one that is absent.
    info->AddValue(trx::String::FromUtf8("InnerException"), nullptr);
    info->AddValue(trx::String::FromUtf8("StackTraceString"), nullptr);
    // This differs from the 0x80131500 an unconstructed exception holds, so finding it afterwards
    // shows that it came from the data.
    info->AddInt32(trx::String::FromUtf8("HResult"), 0x1234);
    auto [fromData, failure] = restored(info);
    ASSERT_EQ(failure, nullptr);
    EXPECT_EQ(fromData->_HResult, 0x1234);
    EXPECT_EQ(trx::GetExceptionMessageUtf8(fromData), "stored");

    // What an exception writes restores into an equal one, its code included.
    auto* thrown = static_cast<trx::Exception*>(NewManagedObject(klass));
    ManagedInvocation construct(thrown, FindManagedMethod(klass, ".ctor", 1));
    construct.AddString("thrown by a script");
    construct.Invoke();
    trx::SerializationInfo* written = trx::SerializationInfo::New();
    // Writes the exception's own members into the empty store, so the restore below tests that
    // both sides agree on names and types.
    trx::GetExceptionObjectData(thrown, written, trx::StreamingContext{});
    auto [again, againFailure] = restored(written);
    ASSERT_EQ(againFailure, nullptr);
    EXPECT_EQ(again->_HResult, NorvaEngine::kNorvaExceptionResult);
    EXPECT_EQ(trx::GetExceptionMessageUtf8(again), "thrown by a script");

    // Data without the code, and no data at all, are refused.
    trx::SerializationInfo* partial = trx::SerializationInfo::New();
    // The same members as in the data that restored above, less HResult, so that missing member is
    // what the refusal is about.
    partial->AddValue(trx::String::FromUtf8("Message"), trx::String::FromUtf8("partial"));
    partial->AddValue(trx::String::FromUtf8("InnerException"), nullptr);
    partial->AddValue(trx::String::FromUtf8("StackTraceString"), nullptr);
    trx::Exception* missing = restored(partial).second;
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetClass()->FullName(), "System.Runtime.Serialization.SerializationException");
    EXPECT_EQ(trx::GetExceptionMessageUtf8(missing), "Member 'HResult' was not found.");
    // Null data is refused with an argument exception before any member is looked for.
    trx::Exception* noData = restored(nullptr).second;
    ASSERT_NE(noData, nullptr);
    EXPECT_EQ(noData->GetClass()->FullName(), "System.ArgumentNullException");
    // Message is already in this store, and adding a name a second time is refused even when the
    // new value is null.
    EXPECT_EQ(Raise([&] { partial->AddValue(trx::String::FromUtf8("Message"), nullptr); }).className,
              "System.Runtime.Serialization.SerializationException");
}

TEST_F(ScriptingTest, ArrayHelpersRefuseWhatTheArrayCannotHold)
{
    // A null array counts as empty, so callers may loop over it without a check of their own.
    EXPECT_EQ(GetManagedArrayLength(nullptr), 0);
    ScriptingArrayPtr strings = NewManagedArray(FindManagedClass("mscorlib.dll", "System", "String"), 2);
    SetManagedArrayObject(strings, 1, NewManagedString("second"));
    EXPECT_EQ(ManagedStringToUtf8(GetManagedArrayString(strings, 1)), "second");
    // Slot 0 has not been written, and a new array of references starts out with nulls.
    EXPECT_EQ(GetManagedArrayString(strings, 0), nullptr);

    LogCapture log;
    // Three writes that must be refused: index 2 is one past the end of a two-element array, -1
    // lies before its start, and a Mover is not a String.
    SetManagedArrayObject(strings, 2, NewManagedString("outside"));
    SetManagedArrayObject(strings, -1, NewManagedString("outside"));
    SetManagedArrayObject(strings, 0, NewManagedObject(TestClass("", "Mover")));
    // The mismatched object was turned away before the store, so the slot still holds null.
    EXPECT_EQ(GetManagedArrayObject(strings, 0), nullptr);
    EXPECT_EQ(GetManagedArrayObjectPtr(strings, 2), nullptr);
    // Three messages match the three refused writes; asking for the slot at index 2 gives null
    // without adding another.
    EXPECT_EQ(log.Messages().size(), 3u);
    // Value arrays hold no references.
    EXPECT_EQ(GetManagedArrayObjectPtr(NewManagedArray(FindManagedClass("mscorlib.dll", "System", "Int32"), 4), 0), nullptr);
}

TEST_F(ScriptingTest, TypeTestsForFieldSerialization)
{
    ScriptingClassPtr list = trx::ClassOf<trx::List<int32_t>>();
    EXPECT_TRUE(IsGenericListClass(list));
    EXPECT_FALSE(IsGenericDictionaryClass(list));
    EXPECT_FALSE(IsGenericListClass(TestClass("", "Mover")));
    // The list keeps its elements in an array field named _items, which lets serialization reach
    // them without calling the list's methods. A class that is not a list gives null instead of a
    // field.
    EXPECT_STREQ(GetManagedFieldName(GetListItemsField(list)), "_items");
    EXPECT_EQ(GetListItemsField(TestClass("", "Mover")), nullptr);
    // Just the low three bits hold the access, and they must equal 6. 0x16 is 6 with the static
    // flag added and passes; 0x7 contains all the bits of 6 and one more and fails, so testing for
    // set bits would be wrong.
    EXPECT_TRUE(IsPublicFieldAccess(0x6));
    EXPECT_TRUE(IsPublicFieldAccess(0x16));
    EXPECT_FALSE(IsPublicFieldAccess(0x1));
    EXPECT_FALSE(IsPublicFieldAccess(0x7));
    // The message names the enum with its namespace and the declaring class by its own name,
    // WithEnum having no namespace.
    EXPECT_EQ(FormatUnsupportedEnumMessage(FindManagedField(TestClass("", "WithEnum"), "big")),
              "Unsupported enum type 'TestScripts.Big' used for field 'big' in class 'WithEnum'");
}
