// Managed-field serialization: the command lists of script classes and their
// runs through every transfer back-end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ManagedScript.h"
#include "Runtime/Managed/ManagedScriptCache.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/serialization/ManagedFieldCommands.h"
#include "Runtime/core/math/AnimationCurve.h"
#include "Runtime/core/math/Gradient.h"
#include "Runtime/core/math/RectOffset.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/IIMGUI.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/imgui/GUIStyle.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/LabelledString.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/files/SerializedFile.h"
#include "Runtime/serialize/files/SerializedFileWriter.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/serialize/json/JsonReadTransfer.h"
#include "Runtime/serialize/json/JsonWriteTransfer.h"
#include "Runtime/serialize/transfer/PointerRemapTransfer.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"
#include "Tests/Runtime/Managed/serialization/FieldTestScripts.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"
#include "Tests/common/LogCapture.h"

using namespace FieldScripts;

namespace
{
// The test scripts are handed over during static initialisation, before main runs a fixture. SetUp
// asserts this flag, so a refused registration fails each test at its start instead of later as a
// class that cannot be found.
const bool kFieldScriptsAdded = trx::AddImageRegistration(&RegisterFieldTestScripts);

// A name that is not found fails the test with the name in the message, but the check is not
// fatal, so the null class still reaches the caller. Nested test types such as Item and ChainLink
// are looked up under "Fields" with TestClass directly.
ScriptingClassPtr Script(const char* name)
{
    ScriptingClassPtr klass = TestClass("", name);
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

// The cast is unchecked, so T must be the C++ layout of the class that name stands for. The
// constructor has to run because several tests expect its values afterwards, such as the 42 in
// Current's added field that no stored data supplies.
template<class T>
T* New(const char* name)
{
    trx::Object* object = NewManagedObject(Script(name));
    RunDefaultConstructor(object);
    return static_cast<T*>(object);
}

// Returns the bare field bytes, with no header and no layout description. A reader of them
// therefore needs the same class, or the tree that Tree builds for it. CompleteWriting comes
// before CopyTo so that the copy is taken from a finished stream. The null last argument means
// that no script cache record is passed; the depth test passes one.
Bytes Write(ScriptingObjectPtr instance, ScriptingClassPtr klass, uint32_t options = 0)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer(options);
    transfer.GetCachedWriter().InitWrite(memory);
    TransferManagedFields(transfer, instance, klass, nullptr);
    transfer.GetCachedWriter().CompleteWriting();
    dynamic_array<uint8_t> out(kMemTempAlloc);
    memory.CopyTo(out);
    return Bytes(out.begin(), out.end());
}

// Reader picks the byte order: the same function serves the plain and the swapped binary reader.
// It reads into an existing instance, so what the fields hold beforehand matters, for example
// whether an array of the right length is already there. The range state of the reader is not
// asked for here; ReadReportingCorruption does that.
template<class Reader>
void Read(const Bytes& bytes, ScriptingObjectPtr instance, ScriptingClassPtr klass, uint32_t options = 0)
{
    TestBlockSource source(bytes, 64);
    source.SetLength(bytes.size());
    Reader transfer(options, kMemTempAlloc);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    TransferManagedFields(transfer, instance, klass, nullptr);
    transfer.GetCachedReader().End();
}

// The instance may be null, since several tests describe a class without making an object of it.
// The fields are wrapped in a root called "Base", and Convert opens a root of that same name
// before it reads.
TypeTree Tree(ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    TypeTree tree;
    TypeTreeBuildTransfer transfer(0, tree);
    transfer.BeginTransfer("Base", GetManagedClassName(klass), nullptr, 0);
    TransferManagedFields(transfer, instance, klass, nullptr);
    transfer.EndTransfer();
    return tree;
}

// The stored tree describes the bytes and klass describes the target, and the two may be different
// classes: fields are then matched by name. EndTransfer is called only when BeginTransfer gave a
// positive result, which keeps the pair balanced when the root is not matched.
void Convert(const Bytes& bytes, const TypeTree& stored, ScriptingObjectPtr instance, ScriptingClassPtr klass, uint32_t options = 0)
{
    TestBlockSource source(bytes, 64);
    source.SetLength(bytes.size());
    ConvertingReadTransfer transfer;
    transfer.Setup(stored.Root(), 0, int64_t(bytes.size()), options, kMemTempAlloc);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    if (transfer.BeginTransfer("Base", GetManagedClassName(klass), nullptr, true) > 0)
    {
        TransferManagedFields(transfer, instance, klass, nullptr);
        transfer.EndTransfer();
    }
    transfer.GetCachedReader().End();
}

// The fields become members of the outermost JSON object, with no "Base" level around them, so
// tests can search the text for pieces such as "r8": directly. The text is copied into a
// std::string because the labelled string uses the temporary allocator.
std::string ToJson(ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    JsonWriteTransfer transfer;
    TransferManagedFields(transfer, instance, klass, nullptr);
    LabelledString text(kMemTempAlloc);
    transfer.WriteToString(text, false);
    return std::string(text.c_str());
}

void FromJson(const std::string& json, ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    JsonReadTransfer transfer(json.c_str(), 0, kMemTempAlloc, false);
    TransferManagedFields(transfer, instance, klass, nullptr);
}

// Null gets a text of its own, so a comparison tells a null string from an empty one. The tests
// that expect a read to turn null into "" depend on that difference.
std::string Text(trx::String* text)
{
    return text != nullptr ? ManagedStringToUtf8(text) : std::string("<null>");
}

trx::String* Str(const char* text)
{
    return NewManagedString(text);
}

template<class T>
trx::Array<T>* ArrayOf(std::initializer_list<T> values)
{
    trx::Array<T>* array = trx::Array<T>::New(int64_t(values.size()));
    int64_t i = 0;
    for (const T& value : values)
        array->Data()[i++] = value;
    return array;
}

// The list grows through its own Add after its constructor has run, so Count equals the number of
// values given, whatever room its storage has.
template<class T>
trx::List<T>* ListOf(std::initializer_list<T> values)
{
    auto* list = static_cast<trx::List<T>*>(NewManagedObject(trx::ClassOf<trx::List<T>>()));
    RunDefaultConstructor(list);
    for (const T& value : values)
        list->Add(value);
    return list;
}

// The constructor leaves count at 7, as the JSON test sees for an item read from {}. Pick another
// count when a test must tell a transferred item from one that was merely constructed.
Item* MakeItem(int32_t count, const char* label)
{
    Item* item = static_cast<Item*>(NewManagedObject(TestClass("Fields", "Item")));
    RunDefaultConstructor(item);
    item->count = count;
    item->label = Str(label);
    return item;
}

// Running the constructor is what gives the holder its engine record: MakeGradient, MakeOffset and
// NewStyle go through the handle straight afterwards. A holder made without this step needs its
// record attached by hand, as Fill does for the curve.
template<class Holder>
Holder* NewHolder(const char* className)
{
    auto* holder = static_cast<Holder*>(NewManagedObject(EngineClass(className)));
    RunDefaultConstructor(holder);
    return holder;
}

::Gradient& NativeGradient(NorvaEngine::Gradient* holder)
{
    // The engine record's address is kept as an integer in the managed object. It must not be zero
    // here, and the reference is good only until the holder is finalised, which is why ExpectSame
    // tests m_Ptr first.
    return *reinterpret_cast<::Gradient*>(holder->m_Ptr);
}

::RectOffset& NativeOffset(NorvaEngine::RectOffset* holder)
{
    return *reinterpret_cast<::RectOffset*>(holder->nativeHandle);
}

// Sets one value in the colour keys and one in the colour times, the same two places that
// ExpectSame reads back. The times are 16-bit, so 30000 also checks that neither of its two bytes
// is lost.
NorvaEngine::Gradient* MakeGradient(uint8_t red, uint16_t secondTime)
{
    auto* gradient = NewHolder<NorvaEngine::Gradient>("Gradient");
    NativeGradient(gradient).GetKey(0) = ColorRGBA32(red, 2, 3, 255);
    NativeGradient(gradient).GetColorTime(1) = secondTime;
    return gradient;
}

NorvaEngine::RectOffset* MakeOffset(int32_t left, int32_t bottom)
{
    auto* offset = NewHolder<NorvaEngine::RectOffset>("RectOffset");
    NativeOffset(offset).m_Left = left;
    NativeOffset(offset).m_Bottom = bottom;
    return offset;
}

// Binds the component to a class without any script asset: its instance exists afterwards, but
// GetScript stays null. Tests in which the stored data must name a script use SetScript instead.
// The caller destroys the component.
ManagedBehaviour* MakeScriptComponent(const char* className)
{
    auto* behaviour = static_cast<ManagedBehaviour*>(Object::Produce(TypeOf<ManagedBehaviour>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    behaviour->SetClass(Script(className));
    return behaviour;
}

// Gives AllKinds values whose loss or change would show. 4000000000 is above the signed 32-bit
// maximum of 2147483647 and 18000000000000000000 is above the signed 64-bit maximum, so a transfer
// that mixes up signs is caught. ExpectSame repeats many of these values as literals, so change
// both together. The enemy may be null.
void Fill(AllKinds& k, Enemy* enemy)
{
    k.b = true;
    k.c = u'Z';
    k.i1 = -5;
    k.u1 = 200;
    k.i2 = -1234;
    k.u2 = 54321;
    k.i4 = -123456789;
    k.u4 = 4000000000u;
    k.i8 = -1234567890123LL;
    k.u8 = 18000000000000000000ULL;
    k.r4 = 1.5f;
    k.r8 = 2.25;
    // The accented letter takes two bytes in UTF-8, so this text has 5 characters but 6 bytes. A
    // length counted in characters would cut it short.
    k.s = Str("héllo");
    k.v3 = {1, 2, 3};
    k.v2 = {4, 5};
    k.v4 = {6, 7, 8, 9};
    k.rect = {10, 11, 12, 13};
    k.q = {0.5f, 0.5f, 0.5f, 0.5f};
    // Walks the sixteen floats in memory order from m00, giving 0.5, 1.5 and so on up to 15.5. All
    // of them differ, so a transposed or shifted matrix fails the comparison.
    float* m = &k.m.m00;
    for (int i = 0; i < 16; ++i)
        m[i] = float(i) + 0.5f;
    k.bounds.center = {1, 1, 1};
    k.bounds.extents = {2, 3, 4};
    k.color = {0.1f, 0.2f, 0.3f, 0.4f};
    k.color32 = {1, 2, 3, 4};
    k.mask.m_Mask = 0x50;
    k.gradient = MakeGradient(200, 30000);
    k.offset = MakeOffset(-3, 9);
    // The constructor is not run for this holder; the engine curve is created here and its address
    // stored in m_Ptr. From then on the holder owns it, and ReleaseCurves frees it through
    // Finalize.
    auto* curve = static_cast<NorvaEngine::AnimationCurve*>(NewManagedObject(EngineClass("AnimationCurve")));
    AnimationCurve* native = new AnimationCurve();
    native->AddKey(AnimationCurve::KeyframeType(0.0f, 1.0f));
    native->AddKey(AnimationCurve::KeyframeType(2.0f, 5.0f));
    curve->m_Ptr = reinterpret_cast<intptr_t>(native);
    k.curve = curve;
    k.mood = Mood::Angry;
    k.enemy = enemy;
    k.point = {17, 18.5f};
    k.item = MakeItem(3, "sword");
    // Three flags, five bytes and three shorts take 3, 5 and 6 bytes, none a multiple of four. If
    // the writer and a reader disagreed about padding, the fields after these arrays would be read
    // from the wrong place.
    k.flags = ArrayOf<bool>({true, false, true});
    k.bytes = ArrayOf<uint8_t>({9, 8, 7, 6, 5});
    k.shorts = ArrayOf<int16_t>({-1, 2, -3});
    k.ints = ArrayOf<int32_t>({10, 20, 30, 40});
    k.doubles = ArrayOf<double>({0.125, -4.5});
    // The empty string in the middle checks that an empty element keeps its position; were it
    // dropped, "ccc" would move to index 1.
    k.strings = ArrayOf<trx::String*>({Str("a"), Str(""), Str("ccc")});
    k.vectors = ArrayOf<NorvaEngine::Vector3>({{1, 2, 3}, {4, 5, 6}});
    k.colors = ArrayOf<NorvaEngine::Color32>({{1, 2, 3, 4}, {5, 6, 7, 8}});
    NorvaEngine::Matrix4x4 identity;
    identity.m00 = identity.m11 = identity.m22 = identity.m33 = 1.0f;
    k.matrices = ArrayOf<NorvaEngine::Matrix4x4>({identity});
    // The null second entry must come back as null in an array that still has two elements.
    k.enemies = ArrayOf<Enemy*>({enemy, nullptr});
    k.points = ArrayOf<Point>({{1, 1.5f}, {2, 2.5f}});
    k.items = ArrayOf<Item*>({MakeItem(1, "one"), MakeItem(2, "two")});
    k.moods = ArrayOf<Mood>({Mood::Angry, Mood::Calm});
    k.masks = ArrayOf<NorvaEngine::LayerMask>({{1}, {-1}});
    k.gradients = ArrayOf<NorvaEngine::Gradient*>({MakeGradient(10, 100), MakeGradient(20, 200)});
    k.offsetList = ListOf<NorvaEngine::RectOffset*>({MakeOffset(4, 5)});
    k.intList = ListOf<int32_t>({5, 6, 7});
    k.stringList = ListOf<trx::String*>({Str("x"), Str("yz")});
    k.itemList = ListOf<Item*>({MakeItem(4, "four")});
    k.pointList = ListOf<Point>({{9, 9.5f}});
}

// Curves, gradients and offsets own engine records that their finaliser
// frees; the process ends before the collector gets to them.
template<class Holder>
void Release(Holder* holder)
{
    if (holder != nullptr)
        holder->Finalize();
}

// Visits the places in AllKinds where a holder owns an engine record: curve, gradient, offset, the
// gradients array and the offset list. When AllKinds gains another such field, add it here, or its
// record is still allocated when the process ends. Null instances, containers and holders are
// skipped, because a read may leave some of them unset.
void ReleaseCurves(std::initializer_list<AllKinds*> instances)
{
    for (AllKinds* instance : instances)
    {
        if (instance == nullptr)
            continue;
        Release(instance->curve);
        Release(instance->gradient);
        Release(instance->offset);
        for (int64_t i = 0; instance->gradients != nullptr && i < instance->gradients->Length(); ++i)
            Release(instance->gradients->Data()[i]);
        for (int32_t i = 0; instance->offsetList != nullptr && i < instance->offsetList->Count(); ++i)
            Release(instance->offsetList->Data()[i]);
    }
}

// Here a is the copy that was read and k the source. Some fields are compared with k and others
// with the literals of Fill, so the source must have been filled by Fill. A failed ASSERT leaves
// only this function: the caller carries on and still releases the copy.
void ExpectSame(const AllKinds& a, const AllKinds& k)
{
    EXPECT_EQ(a.b, k.b);
    EXPECT_EQ(a.c, k.c);
    EXPECT_EQ(a.i1, k.i1);
    EXPECT_EQ(a.u1, k.u1);
    EXPECT_EQ(a.i2, k.i2);
    EXPECT_EQ(a.u2, k.u2);
    EXPECT_EQ(a.i4, k.i4);
    EXPECT_EQ(a.u4, k.u4);
    EXPECT_EQ(a.i8, k.i8);
    EXPECT_EQ(a.u8, k.u8);
    EXPECT_EQ(a.r4, k.r4);
    EXPECT_EQ(a.r8, k.r8);
    EXPECT_EQ(Text(a.s), Text(k.s));
    // These value types are compared bit for bit, with no tolerance. Even the JSON path has to
    // bring each float back exactly, including 0.1f and 0.3f, which have no exact binary form.
    EXPECT_EQ(std::memcmp(&a.v3, &k.v3, sizeof(a.v3)), 0);
    EXPECT_EQ(std::memcmp(&a.v2, &k.v2, sizeof(a.v2)), 0);
    EXPECT_EQ(std::memcmp(&a.v4, &k.v4, sizeof(a.v4)), 0);
    EXPECT_EQ(std::memcmp(&a.rect, &k.rect, sizeof(a.rect)), 0);
    EXPECT_EQ(std::memcmp(&a.q, &k.q, sizeof(a.q)), 0);
    EXPECT_EQ(std::memcmp(&a.m, &k.m, sizeof(a.m)), 0);
    EXPECT_EQ(std::memcmp(&a.bounds, &k.bounds, sizeof(a.bounds)), 0);
    EXPECT_EQ(std::memcmp(&a.color, &k.color, sizeof(a.color)), 0);
    EXPECT_EQ(std::memcmp(&a.color32, &k.color32, sizeof(a.color32)), 0);
    // The holder and its engine curve are checked before use, since either could be missing in a
    // copy. The second key's value, 5, shows that the keys themselves arrived and not just their
    // number.
    ASSERT_NE(a.curve, nullptr);
    const auto* curve = reinterpret_cast<const AnimationCurve*>(a.curve->m_Ptr);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->GetKeyCount(), 2);
    EXPECT_EQ(curve->GetKey(1).value, 5.0f);
    EXPECT_EQ(a.mask.m_Mask, 0x50);
    ASSERT_TRUE(a.gradient != nullptr && a.gradient->m_Ptr != 0);
    EXPECT_EQ(NativeGradient(a.gradient).GetKey(0).r, 200);
    EXPECT_EQ(NativeGradient(a.gradient).GetColorTime(1), 30000);
    ASSERT_TRUE(a.offset != nullptr && a.offset->nativeHandle != 0);
    EXPECT_EQ(NativeOffset(a.offset).m_Left, -3);
    EXPECT_EQ(NativeOffset(a.offset).m_Bottom, 9);
    EXPECT_EQ(a.mood, k.mood);
    // References are compared by address: the stored ID must lead back to the same managed object,
    // not to an equal one.
    EXPECT_EQ(a.enemy, k.enemy);
    EXPECT_EQ(a.point.x, k.point.x);
    EXPECT_EQ(a.point.y, k.point.y);
    ASSERT_NE(a.item, nullptr);
    EXPECT_EQ(a.item->count, k.item->count);
    EXPECT_EQ(Text(a.item->label), Text(k.item->label));
    ASSERT_TRUE(a.flags && a.bytes && a.shorts && a.ints && a.doubles && a.strings && a.vectors && a.colors && a.matrices && a.enemies && a.points &&
                a.items && a.moods);
    EXPECT_EQ(a.flags->Length(), 3);
    EXPECT_TRUE(a.flags->Data()[0] && !a.flags->Data()[1] && a.flags->Data()[2]);
    EXPECT_EQ(std::memcmp(a.bytes->Data(), k.bytes->Data(), 5), 0);
    EXPECT_EQ(a.bytes->Length(), 5);
    EXPECT_EQ(std::memcmp(a.shorts->Data(), k.shorts->Data(), 6), 0);
    ASSERT_EQ(a.ints->Length(), 4);
    EXPECT_EQ(a.ints->Data()[3], 40);
    EXPECT_EQ(a.doubles->Data()[1], -4.5);
    ASSERT_EQ(a.strings->Length(), 3);
    EXPECT_EQ(Text(a.strings->Data()[1]), "");
    EXPECT_EQ(Text(a.strings->Data()[2]), "ccc");
    ASSERT_EQ(a.vectors->Length(), 2);
    EXPECT_EQ(a.vectors->Data()[1].z, 6.0f);
    EXPECT_EQ(a.colors->Data()[1].a, 8);
    EXPECT_EQ(a.matrices->Data()[0].m33, 1.0f);
    ASSERT_EQ(a.enemies->Length(), 2);
    EXPECT_EQ(a.enemies->Data()[0], k.enemies->Data()[0]);
    EXPECT_EQ(a.enemies->Data()[1], nullptr);
    ASSERT_EQ(a.points->Length(), 2);
    EXPECT_EQ(a.points->Data()[1].x, 2);
    EXPECT_EQ(a.points->Data()[1].y, 2.5f);
    ASSERT_EQ(a.items->Length(), 2);
    EXPECT_EQ(Text(a.items->Data()[1]->label), "two");
    EXPECT_EQ(a.moods->Data()[0], Mood::Angry);
    ASSERT_TRUE(a.masks != nullptr && a.masks->Length() == 2);
    EXPECT_EQ(a.masks->Data()[1].m_Mask, -1);
    ASSERT_TRUE(a.gradients != nullptr && a.gradients->Length() == 2);
    EXPECT_EQ(NativeGradient(a.gradients->Data()[1]).GetKey(0).r, 20);
    EXPECT_EQ(NativeGradient(a.gradients->Data()[1]).GetColorTime(1), 200);
    ASSERT_TRUE(a.offsetList != nullptr && a.offsetList->Count() == 1);
    EXPECT_EQ(NativeOffset(a.offsetList->Data()[0]).m_Left, 4);
    EXPECT_EQ(NativeOffset(a.offsetList->Data()[0]).m_Bottom, 5);
    ASSERT_NE(a.intList, nullptr);
    ASSERT_EQ(a.intList->Count(), 3);
    EXPECT_EQ(a.intList->Data()[2], 7);
    ASSERT_NE(a.stringList, nullptr);
    ASSERT_EQ(a.stringList->Count(), 2);
    EXPECT_EQ(Text(a.stringList->Data()[1]), "yz");
    ASSERT_NE(a.itemList, nullptr);
    ASSERT_EQ(a.itemList->Count(), 1);
    EXPECT_EQ(a.itemList->Data()[0]->count, 4);
    ASSERT_NE(a.pointList, nullptr);
    ASSERT_EQ(a.pointList->Count(), 1);
    EXPECT_EQ(a.pointList->Data()[0].y, 9.5f);
}

// Adds to the scripting environment what field transfers need: the JSON back-ends, the value
// converters and one live Enemy component for references to resolve to. TearDown takes these down
// before the environment they were made in.
class ManagedFieldTest : public ScriptingTest
{
protected:
    void SetUp() override
    {
        ScriptingTest::SetUp();
        // Registers the command list builders of the two JSON back-ends, which ToJson and FromJson
        // need. The cache test counts exactly these two.
        JsonSerializationModuleInitialize();
        ASSERT_TRUE(kFieldScriptsAdded);
        // Needed by Convert when the stored type differs from the field's type, as with the stored
        // integer 12 that must arrive as 12.0 in a float field.
        RegisterDefaultConverters();
        m_Enemy = MakeScriptComponent("Enemy");
        ASSERT_NE(m_Enemy->GetInstance(), nullptr);
    }
    void TearDown() override
    {
        DestroyObject(m_Enemy);
        JsonSerializationModuleCleanup();
        ScriptingTest::TearDown();
    }
    Enemy* EnemyInstance() const { return static_cast<Enemy*>(m_Enemy->GetInstance()); }

    ManagedBehaviour* m_Enemy = nullptr;
};

// One filled source is sent through the binary, converting and JSON paths, and each path reads
// into a fresh instance so that no value can be left over from the one before. The scoped trace
// puts the back-end's name into any failure that ExpectSame reports.
TEST_F(ManagedFieldTest, EveryKindRoundTripsThroughEachBackEnd)
{
    ScriptingClassPtr klass = Script("AllKinds");
    auto* source = New<AllKinds>("AllKinds");
    Fill(*source, EnemyInstance());
    const Bytes bytes = Write(source, klass);

    {
        SCOPED_TRACE("binary");
        auto* copy = New<AllKinds>("AllKinds");
        Read<BinaryReadTransfer>(bytes, copy, klass);
        ExpectSame(*copy, *source);
        ReleaseCurves({copy});
    }
    {
        SCOPED_TRACE("converting, same layout");
        auto* copy = New<AllKinds>("AllKinds");
        Convert(bytes, Tree(source, klass), copy, klass);
        ExpectSame(*copy, *source);
        ReleaseCurves({copy});
    }
    {
        SCOPED_TRACE("json");
        auto* copy = New<AllKinds>("AllKinds");
        // The text is made from the source, not from its bytes, so this path is independent of the
        // binary one. ExpectSame only samples some containers, for instance the last of the four
        // ints; the byte comparison that follows covers the remaining elements.
        const std::string json = ToJson(source, klass);
        FromJson(json, copy, klass);
        ExpectSame(*copy, *source);
        // Writing the copy gives the same bytes as the source.
        EXPECT_EQ(Write(copy, klass), bytes);
        ReleaseCurves({copy});
    }
    ReleaseCurves({source});
}

TEST_F(ManagedFieldTest, ExactBytesOfShortValuesStringsAndByteArrays)
{
    // The bool takes one byte and three bytes of padding, so b starts at offset 4. Its value
    // 0x01020304 is stored lowest byte first, as 4, 3, 2, 1, which makes eight bytes in all.
    auto* pair = New<BoolInt>("BoolInt");
    pair->a = true;
    pair->b = 0x01020304;
    EXPECT_EQ(Write(pair, Script("BoolInt")), (Bytes{1, 0, 0, 0, 4, 3, 2, 1}));

    auto* texts = New<Texts>("Texts");
    texts->empty = Str("");
    texts->five = ArrayOf<uint8_t>({1, 2, 3, 4, 5});
    // null and empty strings: length 0; five bytes: count, bytes, 3 padding.
    EXPECT_EQ(Write(texts, Script("Texts")), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0}));
    // Writing a null string as length 0 must not change the object: the field is still null
    // afterwards. Reading, by contrast, fills it with an empty string.
    EXPECT_EQ(texts->none, nullptr);
}

// The two strings are never set in the source, so they are stored as length 0 and must come back
// as empty strings, not as null. For arrays the object's identity counts as well as its content:
// whoever already holds an array of matching length sees the new values in it.
TEST_F(ManagedFieldTest, ReadingFillsNullFieldsAndReusesArraysOfTheSameLength)
{
    ScriptingClassPtr klass = Script("Texts");
    auto* source = New<Texts>("Texts");
    source->five = ArrayOf<uint8_t>({1, 2, 3, 4, 5});
    const Bytes bytes = Write(source, klass);

    auto* target = New<Texts>("Texts");
    trx::Array<uint8_t>* same = ArrayOf<uint8_t>({0, 0, 0, 0, 0});
    target->five = same;
    Read<BinaryReadTransfer>(bytes, target, klass);
    EXPECT_EQ(Text(target->none), "");
    EXPECT_EQ(Text(target->empty), "");
    EXPECT_EQ(target->five, same);
    EXPECT_EQ(same->Data()[4], 5);

    // Two elements cannot take the five stored ones, so the field must end up with another array
    // of length 5. This is the counterpart of the reuse above.
    trx::Array<uint8_t>* shorter = ArrayOf<uint8_t>({0, 0});
    target->five = shorter;
    Read<BinaryReadTransfer>(bytes, target, klass);
    EXPECT_NE(target->five, shorter);
    EXPECT_EQ(target->five->Length(), 5);
}

// The big-endian form of little-endian stored fields, walked by their type
// tree: every number reversed, a packed colour ("rgba") kept in byte order,
// padding where the tree marks it.
class BigEndianCopy
{
public:
    // All the work is done here, and Get only hands out the result. The tree is not kept, but the
    // input is kept by reference, so a result that is needed longer must be copied while the input
    // and this object are alive. The callers copy it within the same statement. The walk starts at
    // the root's children, because the root adds no bytes of its own.
    BigEndianCopy(const Bytes& little, const TypeTree& tree) : m_In(little)
    {
        for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
            Node(it);
        // Bytes the tree did not account for are appended unchanged, so the output is always as
        // long as the input. The minimum keeps the start of the range inside the vector.
        m_Out.insert(m_Out.end(), m_In.begin() + std::min(m_Position, m_In.size()), m_In.end());
    }
    const Bytes& Get() const { return m_Out; }

private:
    // Handles one node and whatever lies below it, advancing the read position in step with the
    // output. An array is its count followed by that many elements, a node without children is one
    // value, and any other node is its children in order. Alignment comes last, since the padding
    // follows the whole node.
    void Node(const TypeTreeIterator& node)
    {
        const TypeTreeNode& record = node.GetNode();
        if (record.isArray)
        {
            // An array node has two children, the count and the element description, so Next steps
            // over the count to the element. That one description is walked again for every
            // element.
            const TypeTreeIterator data = node.Children().Next();
            int32_t count = 0;
            // The count has to be read before Leaf moves past it, and from the little-endian
            // input, because the output already holds it reversed. For five elements the input is
            // 5, 0, 0, 0 and the output 0, 0, 0, 5. With fewer than four bytes left it stays 0 and
            // no element is walked.
            if (m_Position + 4 <= m_In.size())
                std::memcpy(&count, m_In.data() + m_Position, 4);
            Leaf(4, true);
            for (int32_t i = 0; i < count; ++i)
                Node(data);
        }
        else if (node.Children().IsNull())
        {
            // A packed colour is a single leaf of several bytes whose order has a meaning of its
            // own, so it is copied as it stands. Reversing a one-byte leaf changes nothing and
            // needs no exception.
            Leaf(size_t(record.byteSize), std::strcmp(node.Name(), "rgba") != 0);
        }
        else
        {
            for (TypeTreeIterator it = node.Children(); !it.IsNull(); it = it.Next())
                Node(it);
        }
        // Copies padding up to the next multiple of four, measured from the start of the data.
        // After a bool at offset 0 the position is 1, so three bytes are copied and the next field
        // starts at 4.
        if ((record.metaFlags & 0x4000u) != 0)
        {
            while (m_Position % 4 != 0 && m_Position < m_In.size())
                m_Out.push_back(m_In[m_Position++]);
        }
    }
    // A value that would reach past the end is not copied and the position stays put; the
    // constructor then appends those last bytes as they are.
    void Leaf(size_t size, bool reverse)
    {
        if (m_Position + size > m_In.size())
            return;
        Bytes value(m_In.begin() + m_Position, m_In.begin() + m_Position + size);
        if (reverse)
            std::reverse(value.begin(), value.end());
        m_Out.insert(m_Out.end(), value.begin(), value.end());
        m_Position += size;
    }

    const Bytes& m_In;
    Bytes m_Out;
    size_t m_Position = 0;
};

// Searches direct children only, so deeper nodes are reached by nesting calls, as in vector, then
// "Array", then "data". If nothing matches, the result is a null iterator, which callers check
// with IsNull before they read the node.
const TypeTreeIterator Child(const TypeTreeIterator& parent, const char* name)
{
    for (TypeTreeIterator it = parent.Children(); !it.IsNull(); it = it.Next())
    {
        if (std::strcmp(it.Name(), name) == 0)
            return it;
    }
    return TypeTreeIterator();
}

// The trees are built with a null instance, so these rows must come from the class alone. The size
// of a row leaves out padding: the bool is 1 byte, and only its align mark says that the next
// field starts four bytes on.
TEST_F(ManagedFieldTest, TypeTreeRowsCarryTypesSizesAndAlignMarks)
{
    const TypeTree pair = Tree(nullptr, Script("BoolInt"));
    const TypeTreeIterator root = pair.Root();
    const TypeTreeIterator a = Child(root, "a");
    const TypeTreeIterator b = Child(root, "b");
    ASSERT_FALSE(a.IsNull());
    ASSERT_FALSE(b.IsNull());
    EXPECT_STREQ(a.Type(), "UInt8");
    EXPECT_EQ(a.GetNode().byteSize, 1);
    EXPECT_EQ(a.GetNode().metaFlags, 0x100u | 0x4000u);
    EXPECT_STREQ(b.Type(), "int");
    EXPECT_EQ(b.GetNode().byteSize, 4);
    EXPECT_EQ(b.GetNode().metaFlags, 0u);
    EXPECT_NE(root.GetNode().metaFlags & 0x8000u, 0u);

    const TypeTree hunter = Tree(nullptr, Script("Hunter"));
    const TypeTreeIterator target = Child(hunter.Root(), "target");
    ASSERT_FALSE(target.IsNull());
    // A reference to a script class is written with a "$" before the class name; references to
    // engine types, such as PPtr<Texture2D> in the style tree, have none. A list of references is
    // a "vector" around an "Array", while a list of Item carries the class's own name.
    EXPECT_STREQ(target.Type(), "PPtr<$Enemy>");
    EXPECT_EQ(target.GetNode().byteSize, 12);
    const TypeTreeIterator targets = Child(hunter.Root(), "targets");
    ASSERT_FALSE(targets.IsNull());
    EXPECT_STREQ(targets.Type(), "vector");
    EXPECT_STREQ(Child(Child(targets, "Array"), "data").Type(), "PPtr<$Enemy>");
    // A list of a serializable class: one "data" element of the class's name.
    const TypeTreeIterator loot = Child(hunter.Root(), "loot");
    ASSERT_FALSE(loot.IsNull());
    EXPECT_STREQ(loot.Type(), "Item");
    const TypeTreeIterator element = Child(Child(loot, "Array"), "data");
    EXPECT_STREQ(element.Type(), "Item");
    EXPECT_STREQ(Child(element, "count").Type(), "int");

    // Byte arrays: align marks on "Array" and on "vector".
    const TypeTree texts = Tree(nullptr, Script("Texts"));
    const TypeTreeIterator five = Child(texts.Root(), "five");
    EXPECT_NE(five.GetNode().metaFlags & 0x4000u, 0u);
    EXPECT_NE(Child(five, "Array").GetNode().metaFlags & 0x4000u, 0u);
}

TEST_F(ManagedFieldTest, SelectionLeavesOutHiddenStaticReadOnlyAndWideEnums)
{
    // The private field marked to be serialized.
    trx::Field* marked = trx::FindField(Script("Selection"), "marked");
    ScriptingClassPtr serializeField = EngineClass("SerializeField");
    ASSERT_NE(serializeField, nullptr);
    // The attribute is put on the registered class's own field record, not on a copy, so it is
    // added only if the field does not carry it yet. This has to happen before the command list is
    // built, because the list is where the attribute takes effect.
    if (!ManagedFieldHasAttribute(marked, serializeField))
        marked->attributes.push_back(const_cast<trx::Class*>(serializeField));

    LogCapture log;
    ManagedFieldCommandList list;
    bool warning = false;
    BuildManagedFieldCommandList(Script("Selection"), kManagedTransferWrite, list, warning);
    std::vector<std::string> names;
    for (const ManagedFieldCommand& command : list.commands)
        names.push_back(command.name);
    // Comparing the complete list checks three things at once: which fields are stored, their
    // order, and that nothing else got in. A field that is wrongly admitted fails here even if no
    // check names it.
    EXPECT_EQ(names, (std::vector<std::string>{"shown", "marked"}));
    EXPECT_EQ(log.Count("Unsupported enum type 'Fields.Huge' used for field 'huge' in class 'Selection'"), 1u);
}

// The class chain leads back to itself, so an unlimited walk would never end. Building its lists
// must stop at the limit and give one warning per build, with the path of fields that led there
// and the script asset to blame. The lists that were cut must still be usable.
TEST_F(ManagedFieldTest, DepthCycleWarnsOncePerCacheBuild)
{
    ScriptingClassPtr klass = Script("Cyclic");
    // The warning points at the script asset of the class that declares the
    // refused field.
    ManagedScript* declaring = CreateManagedScriptForClass(TestClass("Fields", "ChainLink"));
    ASSERT_NE(declaring, nullptr);
    ManagedManager* manager = GetScriptingManager();
    ASSERT_NE(manager, nullptr);
    // The warning finds its asset among the manager's scripts, so the new script has to be in that
    // set before the lists are built. It is taken out again before it is destroyed, so the set
    // keeps no pointer to a dead object.
    manager->m_Scripts.insert(PPtr<ManagedScript>(declaring));
    LogCapture log;
    ManagedScriptCache* record = GetOrCreateManagedScriptCache(klass, false, nullptr, 0);
    ASSERT_NE(record, nullptr);
    bool warning = false;
    const ManagedFieldCommandList* list = GetManagedFieldCommands(record, kManagedTransferRead, warning);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(warning);
    EXPECT_EQ(log.Count("Serialization depth limit 7 exceeded at 'Fields::ChainLink.back'"), 1u);
    EXPECT_EQ(log.Count("8: Fields::ChainLink.back\n7: Fields::Chain.link\n"), 1u);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0].instanceID, declaring->GetInstanceID());
    EXPECT_EQ(log.Messages()[0].mode, kLogModeWarning);
    // Off the main thread the manager's scripts are not walked.
    std::thread([&] {
        // This builds a list directly instead of asking the cache record, so the warning is given
        // a second time. Running on another thread, it carries no instance ID. The join makes the
        // message visible to the checks that follow.
        ManagedFieldCommandList other;
        bool otherWarning = false;
        BuildManagedFieldCommandList(klass, kManagedTransferWrite, other, otherWarning);
    }).join();
    ASSERT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(log.Messages()[1].instanceID, kInstanceIDNone);
    manager->m_Scripts.erase(PPtr<ManagedScript>(declaring));
    DestroyObject(declaring);
    // Clearing the log makes the later count meaningful: the transfer is given the cache record,
    // whose lists were already built above, so writing the object must not warn again.
    log.Clear();
    // The cut list still transfers: the chain ends where the limit is.
    auto* instance = New<Cyclic>("Cyclic");
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().InitWrite(memory);
    TransferManagedFields(transfer, instance, klass, record);
    transfer.GetCachedWriter().CompleteWriting();
    EXPECT_NE(instance->chain, nullptr);
    EXPECT_EQ(log.Count("Serialization depth limit"), 0u);
    // Gives back the reference that GetOrCreateManagedScriptCache handed out.
    record->Release();
}

// The data is written from Stored and read into Current, two classes that share only some fields.
// Speed goes from the integer 12 to 12.0, scale is taken as it is, and added keeps the
// constructor's 42 because the data has no such field. A stored type that cannot be converted also
// leaves the field alone: ratio stays 5, although 7.5 was stored.
TEST_F(ManagedFieldTest, ConvertingReadMatchesByNameConvertsAndKeepsMissingFields)
{
    auto* stored = New<Stored>("Stored");
    stored->speed = 12;
    stored->scale = 2.5f;
    stored->gone = 99;
    stored->ratio = 7.5f;
    stored->values = ArrayOf<int32_t>({1, 2});
    const Bytes bytes = Write(stored, Script("Stored"));
    const TypeTree tree = Tree(stored, Script("Stored"));

    auto* current = New<Current>("Current");
    // Starting with one element makes the later check for length 0 mean something: the array must
    // have been emptied, not merely never filled.
    current->newValues = ArrayOf<int32_t>({7});
    Convert(bytes, tree, current, Script("Current"));
    EXPECT_EQ(current->speed, 12.0f);
    EXPECT_EQ(current->scale, 2.5f);
    EXPECT_EQ(current->added, 42);
    // No converter reads a float into an int: the field keeps its value.
    EXPECT_EQ(current->ratio, 5);
    ASSERT_NE(current->values, nullptr);
    EXPECT_EQ(current->values->Length(), 2);
    // An array of primitives missing from the data becomes empty.
    ASSERT_NE(current->newValues, nullptr);
    EXPECT_EQ(current->newValues->Length(), 0);
}

// An instance of Refs could not hold an object of the wrong class in its typed fields, so the
// bytes are written by hand in the class's stored order: two single references, a list of two and
// an empty list.
TEST_F(ManagedFieldTest, StoredReferencesAreCheckedAgainstTheFieldClass)
{
    ScriptingClassPtr klass = Script("Refs");
    GameObject* other = CreateGameObject("Other", nullptr);
    // Written as references to a game object: "any" takes it, "enemy" must not.
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().InitWrite(memory);
    const InstanceID otherID = other->GetInstanceID();
    const InstanceID enemyID = m_Enemy->GetInstanceID();
    // The same game object goes to both single references. The first field accepts it; the second
    // expects an Enemy and must be left null.
    for (InstanceID id : {otherID, otherID})
        transfer.WriteReference(id);
    int32_t count = 2;
    transfer.Transfer(count, "size");
    // The first list element fits the field's class and the second does not. The list must keep
    // both positions, with null in the second, so that the index of a valid entry never shifts.
    transfer.WriteReference(enemyID);
    transfer.WriteReference(otherID);
    count = 0;
    transfer.Transfer(count, "size");
    transfer.GetCachedWriter().CompleteWriting();
    dynamic_array<uint8_t> out(kMemTempAlloc);
    memory.CopyTo(out);

    auto* refs = New<Refs>("Refs");
    Read<BinaryReadTransfer>(Bytes(out.begin(), out.end()), refs, klass);
    EXPECT_EQ(refs->any, GetManagedWrapper(other));
    // Without this check the comparison above would also pass if both the field and the wrapper
    // were null.
    EXPECT_NE(refs->any, nullptr);
    EXPECT_EQ(refs->enemy, nullptr);
    ASSERT_NE(refs->enemyList, nullptr);
    ASSERT_EQ(refs->enemyList->Count(), 2);
    EXPECT_EQ(refs->enemyList->Data()[0], EnemyInstance());
    EXPECT_EQ(refs->enemyList->Data()[1], nullptr);
    DestroyObjectChecked(other);
}

// Collecting references must leave the object as it was, so the null list stays null; writing them
// back turns it into an empty list. No ID functor is set here, and the enemy reference must
// survive both runs unchanged.
TEST_F(ManagedFieldTest, RemapWithWriteBackMakesNullListsEmpty)
{
    ScriptingClassPtr klass = Script("Refs");
    for (bool writeBack : {false, true})
    {
        auto* refs = New<Refs>("Refs");
        refs->enemy = EnemyInstance();
        PointerRemapTransfer transfer(0, writeBack);
        TransferManagedFields(transfer, refs, klass, nullptr);
        EXPECT_EQ(refs->enemy, EnemyInstance());
        EXPECT_EQ(refs->enemyList != nullptr, writeBack);
        if (writeBack)
        {
            EXPECT_EQ(refs->enemyList->Count(), 0);
        }
    }
    // Without any reference the remap list is empty.
    ManagedFieldCommandList list;
    bool warning = false;
    BuildManagedFieldCommandList(Script("BoolInt"), kManagedTransferRemap, list, warning);
    EXPECT_TRUE(list.commands.empty());
}

TEST_F(ManagedFieldTest, SwappedReadReversesValuesButKeepsBytes)
{
    auto* pair = New<BoolInt>("BoolInt");
    // The three padding bytes are nines, so a reader that took them for part of a value would give
    // itself away. The second word is highest byte first and must give 0x01020304.
    Read<SwappedBinaryReadTransfer>(Bytes{1, 9, 9, 9, 1, 2, 3, 4}, pair, Script("BoolInt"));
    EXPECT_TRUE(pair->a);
    EXPECT_EQ(pair->b, 0x01020304);

    auto* texts = New<Texts>("Texts");
    // Lengths are reversed but text and byte elements are not: 0, 0, 0, 5 means five, followed by
    // five bytes in reading order and three of padding. The three fields take 4, 12 and 12 bytes.
    Read<SwappedBinaryReadTransfer>(Bytes{0, 0, 0, 0, 0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0, 0, 0}, texts,
                                    Script("Texts"));
    EXPECT_EQ(Text(texts->none), "");
    EXPECT_EQ(Text(texts->empty), "hello");
    ASSERT_NE(texts->five, nullptr);
    EXPECT_EQ(texts->five->Length(), 5);
    EXPECT_EQ(texts->five->Data()[4], 5);

    // Color32 bytes stay in stored order; matrix element (r, c) is 4r + c.
    Bytes stored = {1, 2, 3, 4};
    // Appends the floats 0 to 15, each with its highest byte first. 1.0 has the bit pattern
    // 0x3F800000 and is stored as 3F 80 00 00. As each value equals its index, m32 must read 4 * 3
    // + 2 = 14.
    for (int i = 0; i < 16; ++i)
    {
        const float value = float(i);
        uint32_t word;
        std::memcpy(&word, &value, 4);
        for (int shift = 24; shift >= 0; shift -= 8)
            stored.push_back(uint8_t(word >> shift));
    }
    auto* swapped = New<SwappedValues>("SwappedValues");
    Read<SwappedBinaryReadTransfer>(stored, swapped, Script("SwappedValues"));
    EXPECT_EQ(swapped->color.r, 1);
    EXPECT_EQ(swapped->color.a, 4);
    EXPECT_EQ(swapped->m.m01, 1.0f);
    EXPECT_EQ(swapped->m.m10, 4.0f);
    EXPECT_EQ(swapped->m.m32, 14.0f);
}

TEST_F(ManagedFieldTest, JsonReadsBooleansByTheirRuleAndVectorsFromArraysOnly)
{
    ScriptingClassPtr klass = Script("AllKinds");
    const struct
    {
        const char* json;
        bool expected;
    } kBooleans[] = {{R"({"b":"TRUE"})", true}, {R"({"b":"true"})", true}, {R"({"b":1})", true}, {R"({"b":"yes"})", false}, {R"({"b":0})", false}};
    for (const auto& row : kBooleans)
    {
        auto* all = New<AllKinds>("AllKinds");
        // The field starts with the opposite of what is expected, so a reader that ignored the
        // member would fail each row, including the two that expect false.
        all->b = !row.expected;
        FromJson(row.json, all, klass);
        EXPECT_EQ(all->b, row.expected) << row.json;
    }

    // null empties an array; another kind is refused with the message.
    LogCapture log;
    auto* all = New<AllKinds>("AllKinds");
    all->strings = ArrayOf<trx::String*>({Str("kept")});
    all->ints = ArrayOf<int32_t>({1, 2});
    // One text covers several rules. Only the object given for "strings" is refused, so the
    // message must appear exactly once; null for "ints" is accepted and empties the array. The
    // second item is {} and keeps the constructor's count of 7, and the number 42 becomes the
    // label "42".
    FromJson(R"({"ints":null,"strings":{"a":1},"items":[{"count":5},{}],"item":{"label":42}})", all, klass);
    ASSERT_NE(all->ints, nullptr);
    EXPECT_EQ(all->ints->Length(), 0);
    EXPECT_EQ(log.Count("Unexpected node type."), 1u);
    ASSERT_NE(all->items, nullptr);
    ASSERT_EQ(all->items->Length(), 2);
    EXPECT_EQ(all->items->Data()[0]->count, 5);
    EXPECT_EQ(all->items->Data()[1]->count, 7);
    ASSERT_NE(all->item, nullptr);
    EXPECT_EQ(Text(all->item->label), "42");
}

// Whether the reader found the data shorter than it claimed.
template<class Reader>
bool ReadReportingCorruption(const Bytes& bytes, ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    TestBlockSource source(bytes, 64);
    source.SetLength(bytes.size());
    Reader transfer(0, kMemTempAlloc);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    TransferManagedFields(transfer, instance, klass, nullptr);
    // The range state is taken while the read is still open, before End finishes the reader.
    const bool corrupt = transfer.GetCachedReader().IsOutOfRange();
    transfer.GetCachedReader().End();
    return corrupt;
}

// Every container read holds no more elements than the data has bytes.
void ExpectContainersWithin(const AllKinds& k, size_t limit, size_t at)
{
    // A null container counts as length 0, since a read of damaged data may leave fields unset.
    const auto length = [](const auto* container) { return container != nullptr ? size_t(container->Length()) : 0; };
    const auto size = [](const auto* list) { return list != nullptr ? size_t(list->_size) : 0; };
    // The bound is loose on purpose: a stored element takes at least one byte, so no honest
    // container can have more elements than the data has bytes. The order here gives the index in
    // the failure message, for example 4 for ints. Add new containers of AllKinds to this table,
    // or they go unchecked.
    const size_t lengths[] = {length(k.s), length(k.flags), length(k.bytes), length(k.shorts), length(k.ints), length(k.doubles),
                              length(k.strings), length(k.vectors), length(k.colors), length(k.matrices), length(k.enemies),
                              length(k.points), length(k.items), length(k.moods), length(k.masks), length(k.gradients),
                              size(k.offsetList), size(k.intList), size(k.stringList), size(k.itemList), size(k.pointList)};
    for (size_t i = 0; i < sizeof(lengths) / sizeof(lengths[0]); ++i)
        EXPECT_LE(lengths[i], limit) << "container " << i << ", count forged at byte " << at;
}

// A count that the bytes left cannot hold is reported as corruption and
// read as empty: nothing is allocated for it, and what follows reads as
// zeros rather than as the forged data.
TEST_F(ManagedFieldTest, ForgedCountsAreBoundedByTheData)
{
    ScriptingClassPtr klass = Script("AllKinds");
    auto* source = New<AllKinds>("AllKinds");
    Fill(*source, nullptr);
    const Bytes bytes = Write(source, klass);
    // Remembered so that the loop can recognise the word holding this array's count, which is 4.
    const uint32_t sourceInts = uint32_t(source->ints->Length());
    LogCapture log;
    size_t reported = 0;
    bool intsCountReported = false;
    // Every 4-byte word in turn becomes a huge count.
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
    {
        // Each round damages a single word of a fresh copy. Counts lie on four-byte boundaries, so
        // steps of four reach each of them; the other words are plain values, where the huge
        // number may be perfectly valid.
        Bytes forged = bytes;
        // As a signed 32-bit number this is 2147483632, still positive, so a test for negative
        // counts alone would not stop it. The swapped reader sees the same bytes as 0xF0FFFF7F,
        // which is negative when signed, so both cases are tried.
        const uint32_t huge = 0x7FFFFFF0u;
        uint32_t original = 0;
        std::memcpy(&original, forged.data() + at, 4);
        std::memcpy(forged.data() + at, &huge, 4);
        auto* target = New<AllKinds>("AllKinds");
        const size_t messagesBefore = log.Count("is corrupted");
        const bool corrupt = ReadReportingCorruption<BinaryReadTransfer>(forged, target, klass);
        // The log and the reader's flag must agree for every word, in both directions: corruption
        // may not pass silently, and a harmless change may not be reported.
        EXPECT_EQ(log.Count("is corrupted") > messagesBefore, corrupt) << "byte " << at;
        ExpectContainersWithin(*target, bytes.size(), at);
        // The word that held the ints' count, forged, leaves them empty.
        if (original == sourceInts && target->ints != nullptr && target->ints->Length() == 0 && corrupt)
            intsCountReported = true;
        reported += corrupt ? 1 : 0;
        ReleaseCurves({target});
        // The bytes are still little-endian, so this reader also misreads the undamaged counts: a
        // 5 becomes 83886080. The contents mean nothing here; only the limit on the container
        // sizes is checked.
        ReadReportingCorruption<SwappedBinaryReadTransfer>(forged, target, klass);
        ExpectContainersWithin(*target, bytes.size(), at);
        ReleaseCurves({target});
    }
    // These two checks keep the loop from passing without having tested anything: some word must
    // have been reported, and among the words with the value 4 one must have left ints present but
    // empty.
    EXPECT_GT(reported, 0u);
    EXPECT_TRUE(intsCountReported);
    ReleaseCurves({source});
}

// The component's own fields come first and the script's fields last, so the final eight bytes
// belong to BoolInt: 1 with three bytes of padding, then 77. The size is asserted first because
// the range starts eight bytes before the end.
TEST_F(ManagedFieldTest, ScriptComponentsTransferTheirFieldsAfterTheirOwn)
{
    ManagedBehaviour* source = MakeScriptComponent("BoolInt");
    auto* fields = static_cast<BoolInt*>(source->GetInstance());
    fields->a = true;
    fields->b = 77;
    const Bytes bytes = WriteValue(*source);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(Bytes(bytes.end() - 8, bytes.end()), (Bytes{1, 0, 0, 0, 77, 0, 0, 0}));

    ManagedBehaviour* copy = MakeScriptComponent("BoolInt");
    ReadValueWith<BinaryReadTransfer>(bytes, *copy);
    auto* read = static_cast<BoolInt*>(copy->GetInstance());
    EXPECT_TRUE(read->a);
    EXPECT_EQ(read->b, 77);
    DestroyObject(source);
    DestroyObject(copy);
}

// Read on a thread of its own, as the loading thread reads a scene: the
// instance is made there and the stored fields read into it. Without its
// script the component stays unbound and says its fields were not read.
TEST_F(ManagedFieldTest, ScriptComponentsReadOffTheMainThreadBindAndReadTheirFields)
{
    // A script asset is used here because the stored bytes must name a script: the reading
    // component is given no class, and finds its own through that reference.
    ManagedScript* script = CreateManagedScriptForClass(Script("BoolInt"));
    ASSERT_NE(script, nullptr);
    auto* source = static_cast<ManagedBehaviour*>(Object::Produce(TypeOf<ManagedBehaviour>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    source->SetScript(PPtr<ManagedScript>(script), nullptr);
    auto* fields = static_cast<BoolInt*>(source->GetInstance());
    ASSERT_NE(fields, nullptr);
    fields->b = 77;
    const Bytes bytes = WriteValue(*source);

    // The component itself is produced on the main thread; only the read, and with it the making
    // of the instance, happens on the other one. The thread is joined before the results are
    // looked at.
    auto* copy = static_cast<ManagedBehaviour*>(Object::Produce(TypeOf<ManagedBehaviour>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    std::thread([&] { ReadValueWith<BinaryReadTransfer>(bytes, *copy); }).join();
    ASSERT_NE(copy->GetInstance(), nullptr);
    EXPECT_EQ(static_cast<BoolInt*>(copy->GetInstance())->b, 77);
    EXPECT_EQ(copy->GetScript(), PPtr<ManagedScript>(script));

    // With the script destroyed, the reference in the same bytes no longer leads to anything. The
    // second component reads them anyway and must end up without an instance and with a single
    // message.
    DestroyObject(script);
    auto* orphan = static_cast<ManagedBehaviour*>(Object::Produce(TypeOf<ManagedBehaviour>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    {
        LogCapture capture;
        std::thread([&] { ReadValueWith<BinaryReadTransfer>(bytes, *orphan); }).join();
        EXPECT_EQ(capture.Count("The stored fields of this script component are not read"), 1u);
    }
    EXPECT_EQ(orphan->GetInstance(), nullptr);
    DestroyObject(source);
    DestroyObject(copy);
    DestroyObject(orphan);
}

// Two of the three components have the same fields, so the file needs two stored types for the
// three objects. None of them has a script asset here, so only the layout decides who shares a
// type.
TEST_F(ManagedFieldTest, ScriptComponentsOfDifferentLayoutsGetTheirOwnStoredTypes)
{
    ManagedBehaviour* first = MakeScriptComponent("BoolInt");
    ManagedBehaviour* second = MakeScriptComponent("Texts");
    ManagedBehaviour* third = MakeScriptComponent("BoolInt");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(*first, 1));
        ASSERT_TRUE(writer.AddObject(*second, 2));
        ASSERT_TRUE(writer.AddObject(*third, 3));
        ASSERT_TRUE(writer.WriteToMemory(bytes));
    }
    auto* source = new TestBlockSource(Bytes(bytes.begin(), bytes.end()), 256);
    source->SetLength(bytes.size());
    auto* file = NORVA_NEW(SerializedFile, kMemSerialization)();
    ASSERT_EQ(file->CreateFromReader(source, 0, 0, -1), 0);
    size_t scriptTypes = 0;
    // Script components are stored under class ID 114, so this counts their type records only.
    for (const SerializedTypeRecord& type : file->GetTypes())
        scriptTypes += type.classID == 114 ? 1 : 0;
    EXPECT_EQ(scriptTypes, 2u);
    const auto& objects = file->GetObjects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_NE(objects[0].typeIndex, objects[1].typeIndex);
    EXPECT_EQ(objects[0].typeIndex, objects[2].typeIndex);
    file->Release();
    DestroyObject(first);
    DestroyObject(second);
    DestroyObject(third);
}

// The file says which script each script component runs, so a reader can
// bind the script before it reads the component's fields: components of the
// same layout share a stored type only when they run the same script.
TEST_F(ManagedFieldTest, ScriptComponentsNameTheirScriptInTheFilesScriptTypes)
{
    ManagedScript* script = CreateManagedScriptForClass(Script("BoolInt"));
    ASSERT_NE(script, nullptr);
    auto* twin = static_cast<ManagedScript*>(Object::Produce(TypeOf<ManagedScript>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    // The twin takes its names from the first script, so it is a second asset for the same class.
    // Components that run either one have an identical layout, and only the asset can tell their
    // stored types apart.
    twin->Init("", script->GetScriptClassName().c_str(), script->GetNamespace().c_str(), script->GetAssemblyName().c_str(), false);
    twin->AwakeAfterLoad(4);
    ManagedBehaviour* components[4] = {};
    for (ManagedBehaviour*& component : components)
        component = static_cast<ManagedBehaviour*>(Object::Produce(TypeOf<ManagedBehaviour>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    components[0]->SetScript(PPtr<ManagedScript>(script), nullptr);
    components[1]->SetScript(PPtr<ManagedScript>(twin), nullptr);
    components[2]->SetScript(PPtr<ManagedScript>(script), nullptr);
    // No script: no entry.
    components[3]->SetClass(Script("Texts"));
    ASSERT_TRUE(components[3]->GetScript().IsNull());

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        SerializedFileWriter writer;
        // The scripts get the local IDs 10 and 11 and the components 1 to 4. The file lists its
        // objects by local ID, so the components come first in GetObjects although the scripts
        // were added first.
        ASSERT_TRUE(writer.AddObject(*script, 10));
        ASSERT_TRUE(writer.AddObject(*twin, 11));
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(writer.AddObject(*components[i], i + 1));
        ASSERT_TRUE(writer.WriteToMemory(bytes));
    }
    auto* source = new TestBlockSource(Bytes(bytes.begin(), bytes.end()), 256);
    source->SetLength(bytes.size());
    auto* file = NORVA_NEW(SerializedFile, kMemSerialization)();
    ASSERT_EQ(file->CreateFromReader(source, 0, 0, -1), 0);
    // Three components name a script but only two different scripts are named, so there are two
    // entries, in the order in which the components first use them: 10, then 11.
    ASSERT_EQ(file->GetScriptTypes().size(), 2u);
    EXPECT_EQ(file->GetScriptTypes()[0].fileIndex, 0);
    EXPECT_EQ(file->GetScriptTypes()[0].localID, 10);
    EXPECT_EQ(file->GetScriptTypes()[1].localID, 11);
    // The script expected for each of the components 1 to 4. The last one was bound by class and
    // has no asset, so its entry is 0.
    const int64_t expected[4] = {10, 11, 10, 0};
    for (int i = 0; i < 4; ++i)
    {
        int32_t classID = 0;
        LocalSerializedObjectIdentifier named = {};
        MemoryLabel label = kMemBaseObject;
        ASSERT_TRUE(file->GetObjectInfo(i + 1, classID, named, label));
        EXPECT_EQ(classID, 114);
        EXPECT_EQ(named.localID, expected[i]) << i;
    }
    const auto& objects = file->GetObjects();
    ASSERT_EQ(objects.size(), 6u);
    // The first and third component run the same asset and share a type. The second has the same
    // layout but runs the twin, so it must get its own.
    EXPECT_EQ(objects[0].typeIndex, objects[2].typeIndex);
    EXPECT_NE(objects[0].typeIndex, objects[1].typeIndex);
    file->Release();
    for (ManagedBehaviour* component : components)
        DestroyObject(component);
    DestroyObject(twin);
    DestroyObject(script);
}

// The loader binds a script component to the script its file names as soon
// as it makes the component, before reading it.
TEST_F(ManagedFieldTest, ALoadedScriptComponentKnowsItsScriptBeforeItIsRead)
{
    // The template must be a writable array because mkdtemp replaces the trailing X characters in
    // place with the name it chose.
    char pattern[] = "/tmp/norva-script-types-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    // The file system is global and may already exist. It is created only if it is missing, and
    // destroyed at the end only if this test made it.
    const bool ownsFileSystem = GetFileSystem() == nullptr;
    if (ownsFileSystem)
        CreateFileSystem();
    {
        ManagedScript* script = CreateManagedScriptForClass(Script("BoolInt"));
        auto* component = static_cast<ManagedBehaviour*>(Object::Produce(TypeOf<ManagedBehaviour>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
        component->SetScript(PPtr<ManagedScript>(script), nullptr);
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(*script, 10));
        ASSERT_TRUE(writer.AddObject(*component, 1));
        ASSERT_TRUE(writer.WriteToFile((folder + "/assets").c_str()));
        // Both originals are destroyed once the file is written, so anything found later must have
        // come from the file.
        DestroyObject(component);
        DestroyObject(script);
    }
    auto* manager = new PathNamePersistentManager();
    manager->SetDataFolder(folder);
    const InstanceID scriptID = manager->GetInstanceIDFromPathAndLocalID("assets", 10);
    const InstanceID componentID = manager->GetInstanceIDFromPathAndLocalID("assets", 1);
    // Turning the pointer into an object loads the script, so it is already there when the
    // component is made.
    Object* script = PPtr<ManagedScript>(scriptID);
    ASSERT_NE(script, nullptr);
    // Made, not read: what it knows came from the file's script types.
    auto* made = static_cast<ManagedBehaviour*>(manager->PreallocateObject(componentID));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetScript().GetInstanceID(), scriptID);
    EXPECT_EQ(made->GetClass(), Script("BoolInt"));
    EXPECT_NE(made->GetInstance(), nullptr);
    // Asking for the component now loads it in full. The result must be the object that was made
    // beforehand, not a second one with the same ID.
    Object* loaded = PPtr<ManagedBehaviour>(componentID);
    EXPECT_EQ(loaded, made);

    // The loaded objects go first, while their manager still exists. The global pointer is cleared
    // after the manager is deleted, so that no later lookup reaches freed memory.
    DestroyObject(FindObjectByInstanceID(componentID, true));
    DestroyObject(FindObjectByInstanceID(scriptID, true));
    delete manager;
    SetPersistentManager(nullptr);
    if (ownsFileSystem)
        DestroyFileSystem();
    // With an error code remove_all reports a failure instead of throwing, so a folder that cannot
    // be removed does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// A script component whose stored size disagrees with what it reads names
// the script it runs when that script is loaded.
TEST_F(ManagedFieldTest, ALayoutMismatchOfAScriptComponentNamesItsLoadedScript)
{
    char pattern[] = "/tmp/norva-script-mismatch-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const bool ownsFileSystem = GetFileSystem() == nullptr;
    if (ownsFileSystem)
        CreateFileSystem();
    std::string scriptName;
    {
        ManagedScript* script = CreateManagedScriptForClass(Script("BoolInt"));
        // Kept as text because the script is destroyed before the message that must contain its
        // name is checked.
        scriptName = script->GetScriptFullClassName();
        auto* component = static_cast<ManagedBehaviour*>(Object::Produce(TypeOf<ManagedBehaviour>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
        component->SetScript(PPtr<ManagedScript>(script), nullptr);
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(*script, 10));
        ASSERT_TRUE(writer.AddObject(*component, 1));
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(writer.WriteToMemory(bytes));
        DestroyObject(component);
        DestroyObject(script);

        // The component's record claims four bytes more than it holds.
        auto* source = new TestBlockSource(Bytes(bytes.begin(), bytes.end()), 256);
        source->SetLength(bytes.size());
        auto* opened = NORVA_NEW(SerializedFile, kMemSerialization)();
        ASSERT_EQ(opened->CreateFromReader(source, 0, 0, -1), 0);
        // The entry with the lowest local ID comes first, so index 0 is the component even though
        // the script was added before it. The assertion after this line guards that assumption.
        const SerializedObjectInfo& info = opened->GetObjects()[0];
        ASSERT_EQ(info.localID, 1);
        // Puts the data offset together from the file header, highest byte first: the bytes 0, 0,
        // 16, 0 would give 4096. Positions reported by the opened file count from the start of the
        // file, but the object record counts from this offset, so it is subtracted below.
        const uint32_t dataOffset = uint32_t(bytes[12]) << 24 | uint32_t(bytes[13]) << 16 | uint32_t(bytes[14]) << 8 | bytes[15];
        // The start of the component's record as it lies in the file: the local ID 1 in 64 bits,
        // low word first, then the position relative to the data offset. With the size appended,
        // the search pattern is 16 bytes long, far less likely to match by chance than the size
        // alone.
        const uint32_t record[3] = {1, 0, uint32_t(info.position) - dataOffset};
        const uint32_t size = info.byteSize;
        opened->Release();
        std::string wanted(reinterpret_cast<const char*>(record), sizeof(record));
        wanted.append(reinterpret_cast<const char*>(&size), 4);
        const std::string text(bytes.begin(), bytes.end());
        const size_t at = text.find(wanted);
        ASSERT_NE(at, std::string::npos);
        const uint32_t larger = size + 4;
        // Twelve bytes into the match lies the size, and only this number is changed. The
        // component's data stays intact, so the reader finishes four bytes before the claimed end.
        std::memcpy(bytes.data() + at + 12, &larger, 4);
        std::ofstream((folder + "/assets").c_str(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    auto* manager = new PathNamePersistentManager();
    manager->SetDataFolder(folder);
    const InstanceID scriptID = manager->GetInstanceIDFromPathAndLocalID("assets", 10);
    const InstanceID componentID = manager->GetInstanceIDFromPathAndLocalID("assets", 1);
    // Loading the script first is what lets the message name it.
    ASSERT_NE(static_cast<Object*>(PPtr<ManagedScript>(scriptID)), nullptr);
    {
        LogCapture log;
        // A mismatch is reported but does not stop the load: the component must still be returned.
        EXPECT_NE(static_cast<Object*>(PPtr<ManagedBehaviour>(componentID)), nullptr);
        EXPECT_TRUE(log.Contains("A script behaviour (probably " + scriptName + "?) has a different serialization layout when loading."));
    }
    DestroyObject(FindObjectByInstanceID(componentID, true));
    DestroyObject(FindObjectByInstanceID(scriptID, true));
    delete manager;
    SetPersistentManager(nullptr);
    if (ownsFileSystem)
        DestroyFileSystem();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// One thread is started and the test's own thread asks for the same list at the same time.
// Whichever comes first, both must get the same pointer, so the record may publish only one cache.
TEST_F(ManagedFieldTest, TwoThreadsShareOneCache)
{
    ScriptingClassPtr klass = Script("AllKinds");
    ManagedScriptCache* record = GetOrCreateManagedScriptCache(klass, false, nullptr, 0);
    ASSERT_NE(record, nullptr);
    const ManagedFieldCommandList* lists[2] = {};
    // Each call has its own warning flag and writes its own slot of lists, so the two threads
    // share nothing but the record. The slots are read only after the join.
    auto build = [&](int i) {
        bool warning = false;
        lists[i] = GetManagedFieldCommands(record, kManagedTransferWrite, warning);
    };
    std::thread other(build, 0);
    build(1);
    other.join();
    EXPECT_NE(lists[0], nullptr);
    EXPECT_EQ(lists[0], lists[1]);
    // The JSON module's step registered its back-ends' builders: their kinds
    // follow the five the cache builds itself.
    bool warning = false;
    EXPECT_NE(GetManagedFieldCommands(record, kManagedTransferJsonRead, warning), nullptr);
    EXPECT_NE(GetManagedFieldCommands(record, kManagedTransferJsonWrite, warning), nullptr);
    const ManagedFieldCommandCache* cache = record->FieldCommandCacheSlot().load();
    ASSERT_NE(cache, nullptr);
    // Five kinds built by the cache itself plus the JSON reading and writing kinds make seven. The
    // loop below fixes the order of the first five, so a new kind of the cache's own changes both
    // this number and that table.
    ASSERT_EQ(cache->count, 7);
    const ManagedTransferKind kOwn[] = {kManagedTransferRead, kManagedTransferWrite, kManagedTransferTypeTree, kManagedTransferRemap, kManagedTransferConverting};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cache->slots[i].kind, kOwn[i]);
    EXPECT_EQ(GetManagedFieldCommandBuilderCount(), 2u);
    // Drops this test's reference; the lists and the cache belong to the record and are not used
    // after this.
    record->Release();
}

// Callbacks run before the fields are written and after they are read, a
// nested object's inside its container's; describing the layout runs none.
TEST_F(ManagedFieldTest, SerializationCallbacksRunInTheirOrderInEachBackEnd)
{
    ScriptingClassPtr klass = Script("Outer");
    auto* source = New<Outer>("Outer");
    source->n = 5;
    const std::vector<std::string> kWrite = {"Before Outer", "Before Inner"};
    const std::vector<std::string> kRead = {"After Inner", "After Outer"};
    // The callback log is shared by all objects and tests, so it is cleared before each step.
    // Otherwise the entries of one transfer would be counted towards the next.
    CallbackLog().clear();
    const Bytes bytes = Write(source, klass);
    EXPECT_EQ(CallbackLog(), kWrite);
    ASSERT_NE(source->inner, nullptr);

    CallbackLog().clear();
    const TypeTree tree = Tree(source, klass);
    EXPECT_TRUE(CallbackLog().empty());
    CallbackLog().clear();
    const std::string json = ToJson(source, klass);
    EXPECT_EQ(CallbackLog(), kWrite);

    // Makes big-endian data by hand: the first two four-byte words are reversed separately.
    // Reversing all eight bytes at once would also swap the two values.
    Bytes swapped = bytes;
    std::reverse(swapped.begin(), swapped.begin() + 4);
    std::reverse(swapped.begin() + 4, swapped.begin() + 8);
    const struct
    {
        const char* name;
        std::function<void(Outer*)> read;
    } kReaders[] = {
        {"binary", [&](Outer* o) { Read<BinaryReadTransfer>(bytes, o, klass); }},
        {"swapped", [&](Outer* o) { Read<SwappedBinaryReadTransfer>(swapped, o, klass); }},
        {"converting", [&](Outer* o) { Convert(bytes, tree, o, klass); }},
        {"json", [&](Outer* o) { FromJson(json, o, klass); }},
    };
    for (const auto& reader : kReaders)
    {
        auto* copy = New<Outer>("Outer");
        CallbackLog().clear();
        reader.read(copy);
        EXPECT_EQ(CallbackLog(), kRead) << reader.name;
        EXPECT_EQ(copy->n, 5) << reader.name;
    }

    // Collecting references calls only the before-callbacks; writing them
    // back calls both.
    for (bool writeBack : {false, true})
    {
        CallbackLog().clear();
        PointerRemapTransfer transfer(0, writeBack);
        TransferManagedFields(transfer, source, klass, nullptr);
        // When references are written back, the two before-callbacks are followed by the two
        // after-callbacks, four entries in all. When they are only collected, the list ends after
        // the first two, because the object has not been changed.
        std::vector<std::string> expected = kWrite;
        if (writeBack)
            expected.insert(expected.end(), kRead.begin(), kRead.end());
        EXPECT_EQ(CallbackLog(), expected) << writeBack;
    }
    CallbackLog().clear();
}

// The offset is four 32-bit values; the gradient its 8 keys, 8 colour times,
// 8 alpha times, mode, two counts and the padding after them.
TEST_F(ManagedFieldTest, GradientAndRectOffsetWriteTheirStoredLayout)
{
    ScriptingClassPtr klass = Script("AllKinds");
    ManagedFieldCommandList list;
    bool warning = false;
    BuildManagedFieldCommandList(klass, kManagedTransferWrite, list, warning);
    const auto find = [&](const char* name) {
        return std::find_if(list.commands.begin(), list.commands.end(), [&](const ManagedFieldCommand& c) { return std::strcmp(c.name, name) == 0; });
    };
    ASSERT_NE(find("offset"), list.commands.end());
    EXPECT_EQ(find("offset")->kind, ManagedCommandKind::kRectOffset);
    EXPECT_EQ(find("gradient")->kind, ManagedCommandKind::kGradient);
    EXPECT_EQ(find("mask")->kind, ManagedCommandKind::kLayerMask);

    const TypeTree tree = Tree(nullptr, klass);
    const TypeTreeIterator offset = Child(tree.Root(), "offset");
    ASSERT_FALSE(offset.IsNull());
    EXPECT_STREQ(offset.Type(), "RectOffset");
    EXPECT_EQ(offset.GetNode().byteSize, 16);
    EXPECT_STREQ(Child(offset, "m_Bottom").Type(), "int");
    const TypeTreeIterator gradient = Child(tree.Root(), "gradient");
    ASSERT_FALSE(gradient.IsNull());
    EXPECT_STREQ(gradient.Type(), "Gradient");
    // This adds up to 32 + 16 + 16 + 4 + 2 = 70 bytes. The padding that brings the stored data to
    // a multiple of four is not part of the node's size.
    EXPECT_EQ(gradient.GetNode().byteSize, 8 * 4 + 8 * 2 + 8 * 2 + 4 + 2);
    EXPECT_STREQ(Child(gradient, "atime7").Type(), "UInt16");
    EXPECT_STREQ(Child(gradient, "m_NumAlphaKeys").Type(), "UInt8");
    EXPECT_STREQ(Child(tree.Root(), "mask").Type(), "BitField");

    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().InitWrite(memory);
    NorvaEngine::RectOffset* holder = MakeOffset(-3, 9);
    ::RectOffset record = NativeOffset(holder);
    // The record is a copy, so the holder keeps its own values. It is transferred directly,
    // without a command list, which shows the bare layout: left -3 as FD FF FF FF, then right 1,
    // top 0 and bottom 9.
    record.m_Right = 1;
    transfer.Transfer(record, "offset");
    transfer.GetCachedWriter().CompleteWriting();
    dynamic_array<uint8_t> out(kMemTempAlloc);
    memory.CopyTo(out);
    EXPECT_EQ(Bytes(out.begin(), out.end()), (Bytes{0xFD, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0}));
    Release(holder);
}

// Numbers print as the shortest text that reads back to the same double, a
// whole number with ".0"; positional from 1e-6 to below 1e21. Values JSON
// cannot hold print as null.
TEST_F(ManagedFieldTest, JsonNumbersHaveTheirExactText)
{
    ScriptingClassPtr klass = Script("AllKinds");
    const struct
    {
        double value;
        const char* text;
    } kDoubles[] = {
        {1.0, "1.0"},         {0.0, "0.0"},       {100.0, "100.0"},         {123.5, "123.5"},   {-2.25, "-2.25"},
        {0.000001, "0.000001"}, {1e-7, "1e-7"},    {1.5e30, "1.5e30"},       {1e21, "1e21"},     {1e20, "100000000000000000000.0"},
        {std::nan(""), "null"}, {HUGE_VAL, "null"}, {-HUGE_VAL, "null"},
    };
    for (const auto& row : kDoubles)
    {
        auto* all = New<AllKinds>("AllKinds");
        all->r8 = row.value;
        const std::string json = ToJson(all, klass);
        // The comma belongs to the pattern, so the number must end there: without it, "123.5"
        // would also be found in "123.51".
        EXPECT_NE(json.find(std::string("\"r8\":") + row.text + ","), std::string::npos) << row.text << " in " << json.substr(0, 200);
    }

    auto* all = New<AllKinds>("AllKinds");
    all->b = true;
    all->c = u'Z';
    all->i1 = -128;
    all->u2 = 65535;
    // Written as a subtraction because 2147483648 does not fit an int, so the lowest value cannot
    // be spelled as one negative int literal.
    all->i4 = -2147483647 - 1;
    all->u4 = 4294967295u;
    all->i8 = -1;
    all->u8 = 18446744073709551615ull;
    // A float is printed through its double value. The nearest float to 0.1 is slightly larger, so
    // the text is 0.10000000149011612 and not 0.1.
    all->r4 = 0.1f;
    const std::string json = ToJson(all, klass);
    for (const char* text : {"\"b\":true,", "\"c\":90,", "\"i1\":-128,", "\"u2\":65535,", "\"i4\":-2147483648,", "\"u4\":4294967295,", "\"i8\":-1,",
                             "\"u8\":18446744073709551615,", "\"r4\":0.10000000149011612,"})
        EXPECT_NE(json.find(text), std::string::npos) << text;

    // A number read into a string field becomes its "%i", "%u", "%lli",
    // "%llu" or six-decimal text.
    const struct
    {
        // The integers step past one type's limit after another: 4294967295 is too large for a
        // signed 32-bit value, -5000000000 needs 64 bits, and 18446744073709551615 fits only an
        // unsigned 64-bit one. A number with a fraction always gets six decimals. Null and an
        // array both give an empty string.
        const char* json;
        const char* text;
    } kTexts[] = {
        {R"({"s":42})", "42"},
        {R"({"s":-7})", "-7"},
        {R"({"s":4294967295})", "4294967295"},
        {R"({"s":-5000000000})", "-5000000000"},
        {R"({"s":18446744073709551615})", "18446744073709551615"},
        {R"({"s":2.5})", "2.500000"},
        {R"({"s":123456789.5})", "123456789.500000"},
        {R"({"s":true})", "true"},
        {R"({"s":null})", ""},
        {R"({"s":[1]})", ""},
    };
    for (const auto& row : kTexts)
    {
        auto* target = New<AllKinds>("AllKinds");
        FromJson(row.json, target, klass);
        EXPECT_EQ(Text(target->s), row.text) << row.json;
    }
}

// The GUI module as far as stored styles need it.
class StyleModule : public IIMGUI
{
public:
    // The one answer the field code needs from the module: it identifies the class whose fields
    // are stored as styles. The remaining members only satisfy the interface.
    const trx::Class* GetGUIStyleClass() const override { return EngineClass("GUIStyle"); }
    int32_t GetGUILayoutValue(const trx::Class*) const override { return 1; }
    void RegisterGUIBehaviour(BehaviourListNode&) override {}
    bool RunOnGUI(void*, ManagedGUIState&, void*, const trx::Method*, int32_t) override { return false; }
};

// Installs a GUI module for the length of a test, because style fields are stored only while one
// is present. The previous module is put back before the base class tears down and before
// m_Module, whose address is global until then, ceases to exist.
class GUIStyleFieldTest : public ManagedFieldTest
{
protected:
    void SetUp() override
    {
        ManagedFieldTest::SetUp();
        m_Previous = GetIIMGUI();
        SetIIMGUI(&m_Module);
    }
    void TearDown() override
    {
        SetIIMGUI(m_Previous);
        ManagedFieldTest::TearDown();
    }

    // The constructor has already created the engine record, so the name can be set on it at once.
    // The other members keep their defaults, which the round trip test compares as well.
    static NorvaEngine::GUIStyle* NewStyle(const char* name)
    {
        auto* style = NewHolder<NorvaEngine::GUIStyle>("GUIStyle");
        Record(style).m_Name = name;
        return style;
    }
    static ::GUIStyle& Record(NorvaEngine::GUIStyle* style) { return *reinterpret_cast<::GUIStyle*>(style->nativeHandle); }
    // Styles, their standalone states and offsets free their records when
    // finalised; the process ends before the collector gets to them.
    static void ReleaseStyles(Styled* styled)
    {
        Release(styled->style);
        for (int64_t i = 0; styled->styles != nullptr && i < styled->styles->Length(); ++i)
            Release(styled->styles->Data()[i]);
    }

    StyleModule m_Module;
    IIMGUI* m_Previous = nullptr;
};

TEST_F(GUIStyleFieldTest, StylesRoundTripAndRefreshTheirStatesAfterReading)
{
    ScriptingClassPtr klass = Script("Styled");
    auto* source = New<Styled>("Styled");
    source->style = NewStyle("Title");
    ::GUIStyle& record = Record(source->style);
    // The enemy's ID is used for the background and for the font. It resolves to a live object, so
    // the caches that are refreshed after reading can be compared with a known instance.
    const InstanceID enemyID = m_Enemy->GetInstanceID();
    record.m_States[1].m_Background.instanceID = enemyID;
    record.m_States[7].m_TextColor = {0.5f, 0.25f, 1.0f, 0.75f};
    record.m_Offsets[2] = {1, 2, 3, 4};
    record.m_Font.instanceID = enemyID;
    record.m_FontSize = 14;
    record.m_WordWrap = true;
    record.m_RichText = false;
    record.m_ContentOffset = {2.5f, -1.0f};
    record.m_FixedHeight = 20.0f;
    record.m_StretchHeight = true;
    source->styles = ArrayOf<NorvaEngine::GUIStyle*>({NewStyle("a"), NewStyle("b")});
    const Bytes bytes = Write(source, klass);

    // Checks the values that were set and a few that were not, such as the alpha of 1 in state 0
    // and the stretch width, which must keep their defaults. It runs for each back-end on a fresh
    // copy.
    const auto check = [&](Styled* copy) {
        ASSERT_TRUE(copy->style != nullptr && copy->style->nativeHandle != 0);
        const ::GUIStyle& read = Record(copy->style);
        EXPECT_EQ(read.m_Name, "Title");
        EXPECT_EQ(read.m_States[1].m_Background.instanceID, enemyID);
        EXPECT_EQ(read.m_States[0].m_Background.instanceID, kInstanceIDNone);
        EXPECT_EQ(read.m_States[7].m_TextColor.b, 1.0f);
        EXPECT_EQ(read.m_States[7].m_TextColor.a, 0.75f);
        EXPECT_EQ(read.m_States[0].m_TextColor.a, 1.0f);
        EXPECT_EQ(read.m_Offsets[2].m_Top, 3);
        EXPECT_EQ(read.m_Font.instanceID, enemyID);
        EXPECT_EQ(read.m_FontSize, 14);
        EXPECT_TRUE(read.m_WordWrap);
        EXPECT_FALSE(read.m_RichText);
        EXPECT_EQ(read.m_ContentOffset.x, 2.5f);
        EXPECT_EQ(read.m_FixedHeight, 20.0f);
        EXPECT_TRUE(read.m_StretchWidth);
        EXPECT_TRUE(read.m_StretchHeight);
        // The style's caches were refreshed from the record it was given.
        EXPECT_EQ(copy->style->m_FontCache, EnemyInstance());
        ASSERT_NE(copy->style->m_Hover, nullptr);
        EXPECT_EQ(copy->style->m_Hover->m_Background, EnemyInstance());
        // The hover state has no record of its own: its handle points at state 1 inside the
        // style's record. It is therefore valid only as long as the style has not been finalised.
        EXPECT_EQ(copy->style->m_Hover->nativeHandle, reinterpret_cast<intptr_t>(&read.m_States[1]));
        ASSERT_TRUE(copy->styles != nullptr && copy->styles->Length() == 2);
        EXPECT_EQ(Record(copy->styles->Data()[1]).m_Name, "b");
        EXPECT_NE(copy->styles->Data()[1]->m_OnFocused, nullptr);
    };
    {
        SCOPED_TRACE("binary");
        auto* copy = New<Styled>("Styled");
        Read<BinaryReadTransfer>(bytes, copy, klass);
        check(copy);
        ReleaseStyles(copy);
    }
    {
        SCOPED_TRACE("converting");
        auto* copy = New<Styled>("Styled");
        Convert(bytes, Tree(source, klass), copy, klass);
        check(copy);
        ReleaseStyles(copy);
    }
    {
        SCOPED_TRACE("swapped");
        auto* copy = New<Styled>("Styled");
        // There is no writer for swapped data, so the little-endian bytes are turned round with
        // the help of their own type tree. The temporary objects last until the end of this
        // statement, which is as long as the read needs them.
        Read<SwappedBinaryReadTransfer>(BigEndianCopy(bytes, Tree(source, klass)).Get(), copy, klass);
        check(copy);
        ReleaseStyles(copy);
    }
    {
        SCOPED_TRACE("json");
        auto* copy = New<Styled>("Styled");
        const std::string json = ToJson(source, klass);
        // In JSON a reference appears as the instance ID of its object, so the text is tied to the
        // running process.
        EXPECT_NE(json.find(Format("\"m_Font\":{\"instanceID\":%i}", enemyID)), std::string::npos) << json;
        FromJson(json, copy, klass);
        check(copy);
        EXPECT_EQ(Write(copy, klass), bytes);
        ReleaseStyles(copy);
    }
    ReleaseStyles(source);
}

TEST_F(GUIStyleFieldTest, StyleTypeTreeFollowsTheStoredLayout)
{
    const TypeTree tree = Tree(nullptr, Script("Styled"));
    const TypeTreeIterator style = Child(tree.Root(), "style");
    ASSERT_FALSE(style.IsNull());
    EXPECT_STREQ(style.Type(), "GUIStyle");
    std::vector<std::string> names;
    for (TypeTreeIterator it = style.Children(); !it.IsNull(); it = it.Next())
        names.push_back(it.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name", "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive",
                                               "m_OnFocused", "m_Border", "m_Margin", "m_Padding", "m_Overflow", "m_Font", "m_FontSize", "m_FontStyle",
                                               "m_Alignment", "m_WordWrap", "m_RichText", "m_TextClipping", "m_ImagePosition", "m_ContentOffset",
                                               "m_FixedWidth", "m_FixedHeight", "m_StretchWidth", "m_StretchHeight"}));
    EXPECT_NE(Child(style, "m_Name").GetNode().metaFlags & 0x4000u, 0u);
    const TypeTreeIterator normal = Child(style, "m_Normal");
    EXPECT_STREQ(normal.Type(), "GUIStyleState");
    EXPECT_STREQ(Child(normal, "m_Background").Type(), "PPtr<Texture2D>");
    EXPECT_EQ(Child(Child(normal, "m_Background"), "m_PathID").GetNode().metaFlags & 1u, 1u);
    EXPECT_STREQ(Child(normal, "m_TextColor").Type(), "ColorRGBA");
    EXPECT_NE(Child(normal, "m_TextColor").GetNode().metaFlags & 0x200000u, 0u);
    EXPECT_STREQ(Child(style, "m_Border").Type(), "RectOffset");
    EXPECT_STREQ(Child(style, "m_Font").Type(), "PPtr<Font>");
    EXPECT_STREQ(Child(style, "m_WordWrap").Type(), "bool");
    // Word wrap has no align mark but rich text has one: the two bools lie side by side and are
    // padded once, after the second. A mark on the first would move everything behind it by
    // padding that is not there.
    EXPECT_EQ(Child(style, "m_WordWrap").GetNode().metaFlags & 0x4000u, 0u);
    EXPECT_NE(Child(style, "m_RichText").GetNode().metaFlags & 0x4000u, 0u);
    EXPECT_NE(Child(style, "m_ContentOffset").GetNode().metaFlags & 0x200000u, 0u);
    EXPECT_NE(Child(style, "m_StretchHeight").GetNode().metaFlags & 0x4000u, 0u);

    // Without the GUI module a style is no stored field.
    SetIIMGUI(nullptr);
    // The same class now yields no commands at all, since styles are the only stored fields it
    // has. TearDown sets the module again, so nothing needs to be restored here.
    ManagedFieldCommandList list;
    bool warning = false;
    BuildManagedFieldCommandList(Script("Styled"), kManagedTransferWrite, list, warning);
    EXPECT_TRUE(list.commands.empty());
}

class CollectIDs : public GenerateIDFunctor
{
public:
    // Records each ID in the order of the walk and returns the next higher one, so a written-back
    // ID can be told from an untouched one. Zero is the null reference and must stay zero.
    InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
    {
        seen.push_back(id);
        return id == 0 ? 0 : id + 1;
    }
    std::vector<InstanceID> seen;
};

// The walk passes the eight backgrounds and then the font; a missing style
// is made on the way.
TEST_F(GUIStyleFieldTest, RemapWalksTheNineReferencesOfEachStyle)
{
    ScriptingClassPtr klass = Script("Styled");
    auto* styled = New<Styled>("Styled");
    styled->styles = ArrayOf<NorvaEngine::GUIStyle*>({NewStyle("x")});
    for (int i = 0; i < 8; ++i)
        Record(styled->styles->Data()[0]).m_States[i].m_Background.instanceID = 10 + i;
    Record(styled->styles->Data()[0]).m_Font.instanceID = 30;
    // Collecting runs first and must change nothing, so the second round sees the same IDs, 10 to
    // 17 and 30, before it replaces them.
    for (bool writeBack : {false, true})
    {
        CollectIDs functor;
        PointerRemapTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        TransferManagedFields(transfer, styled, klass, nullptr);
        ASSERT_NE(styled->style, nullptr);
        // Two styles with nine references each make 18. The first nine belong to the single style,
        // which was null and has just been made; the array's style starts at index 9.
        EXPECT_EQ(functor.seen.size(), 18u);
        EXPECT_EQ(std::vector<InstanceID>(functor.seen.begin() + 9, functor.seen.end()), (std::vector<InstanceID>{10, 11, 12, 13, 14, 15, 16, 17, 30}));
    }
    // Written back: every ID moved by one.
    EXPECT_EQ(Record(styled->styles->Data()[0]).m_States[0].m_Background.instanceID, 11);
    EXPECT_EQ(Record(styled->styles->Data()[0]).m_Font.instanceID, 31);
    ReleaseStyles(styled);
}

TEST_F(GUIStyleFieldTest, JsonStyleMembersTakeDefaultsAndTheirReadersRules)
{
    ScriptingClassPtr klass = Script("Styled");
    auto* styled = New<Styled>("Styled");
    styled->style = NewStyle("old");
    Record(styled->style).m_FontSize = 9;
    // The style already exists with font size 9, yet a member the text leaves out does not keep
    // its old value: the size falls back to 0 and rich text to true. In the hover colour only "r"
    // is given, and alpha takes its default of 1. The number given as a name becomes "2.500000".
    FromJson(R"({"style":{"m_Name":2.5,"m_WordWrap":"TRUE","m_Font":{"instanceID":5},"m_Hover":{"m_TextColor":{"r":1}}}})", styled, klass);
    const ::GUIStyle& read = Record(styled->style);
    EXPECT_EQ(read.m_Name, "2.500000");
    EXPECT_TRUE(read.m_WordWrap);
    EXPECT_EQ(read.m_Font.instanceID, 5);
    EXPECT_EQ(read.m_FontSize, 0);
    EXPECT_EQ(read.m_States[1].m_TextColor.r, 1.0f);
    EXPECT_EQ(read.m_States[1].m_TextColor.a, 1.0f);
    EXPECT_TRUE(read.m_RichText);
    ReleaseStyles(styled);
}

// Big-endian data of the current layout reads through the swapped reader to
// the same values.
TEST_F(ManagedFieldTest, EveryKindReadsFromBigEndianData)
{
    ScriptingClassPtr klass = Script("AllKinds");
    auto* source = New<AllKinds>("AllKinds");
    Fill(*source, EnemyInstance());
    const Bytes bytes = Write(source, klass);
    const Bytes swapped = BigEndianCopy(bytes, Tree(source, klass)).Get();
    ASSERT_EQ(swapped.size(), bytes.size());
    // Makes sure the conversion did something; otherwise the swapped reader would be tested with
    // data in the wrong order.
    EXPECT_NE(swapped, bytes);
    auto* copy = New<AllKinds>("AllKinds");
    Read<SwappedBinaryReadTransfer>(swapped, copy, klass);
    ExpectSame(*copy, *source);
    // Writing the copy again in native order must give the original bytes, which also covers the
    // elements that ExpectSame does not look at.
    EXPECT_EQ(Write(copy, klass), bytes);
    ReleaseCurves({copy, source});
}
} // namespace
