/*
 * Describes the field-test classes to the Trevix runtime, so that code working on managed types
 * can find them by image, namespace and name. Each registration chain pairs a managed field or
 * method name with a C++ member pointer, and adds the parent, flags and interfaces that C++ alone
 * does not expose to the runtime. The file also holds the storage the classes share: a static
 * field and the log that the serialization callbacks append to.
 */
#include "Tests/Runtime/Managed/serialization/FieldTestScripts.h"

#include "Platform/Trevix/ClassBuilder.h"
#include "Tests/Runtime/Managed/TestScripts.h"

namespace FieldScripts
{
int32_t Selection::s_Static = 0;

// The log is a function-local static, built on the first call, so it is ready whichever callback
// runs first. Inner and Outer append to this one vector, which keeps their relative order. Nothing
// here empties it, so entries pile up until a caller clears the returned reference.
std::vector<std::string>& CallbackLog()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

// Components go into the empty namespace with ManagedBehaviour as parent; enums and plain data
// types go into "Fields". A new member in the header stays unknown to the runtime until it is
// given a line here too.
void RegisterFieldTestScripts()
{
    using trx::RegisterClass;
    const char* image = TestScripts::kTestScriptsImage;
    RegisterClass<Mood>(image, "Fields", "Mood").EnumValue("Calm", Mood::Calm).EnumValue("Angry", Mood::Angry);
    RegisterClass<Huge>(image, "Fields", "Huge").EnumValue("Small", Huge::Small);
    // PointerFree holds because Point has just an int32_t and a float. Adding a managed reference
    // to the struct would make that claim false; Item, which holds a String, does not carry it.
    RegisterClass<Point>(image, "Fields", "Point").Flags(trx::kTypeSerializable).PointerFree().Field("x", &Point::x).Field("y", &Point::y);
    RegisterClass<Item>(image, "Fields", "Item").Flags(trx::kTypeSerializable).Field("count", &Item::count).Field("label", &Item::label);
    RegisterClass<Enemy>(image, "", "Enemy").Parent<NorvaEngine::ManagedBehaviour>();
    // The fields are listed in the order the header declares them. Keep the two lists in step when
    // adding a kind.
    RegisterClass<AllKinds>(image, "", "AllKinds")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Field("b", &AllKinds::b)
        .Field("c", &AllKinds::c)
        .Field("i1", &AllKinds::i1)
        .Field("u1", &AllKinds::u1)
        .Field("i2", &AllKinds::i2)
        .Field("u2", &AllKinds::u2)
        .Field("i4", &AllKinds::i4)
        .Field("u4", &AllKinds::u4)
        .Field("i8", &AllKinds::i8)
        .Field("u8", &AllKinds::u8)
        .Field("r4", &AllKinds::r4)
        .Field("r8", &AllKinds::r8)
        .Field("s", &AllKinds::s)
        .Field("v3", &AllKinds::v3)
        .Field("v2", &AllKinds::v2)
        .Field("v4", &AllKinds::v4)
        .Field("rect", &AllKinds::rect)
        .Field("q", &AllKinds::q)
        .Field("m", &AllKinds::m)
        .Field("bounds", &AllKinds::bounds)
        .Field("color", &AllKinds::color)
        .Field("color32", &AllKinds::color32)
        .Field("mask", &AllKinds::mask)
        .Field("curve", &AllKinds::curve)
        .Field("gradient", &AllKinds::gradient)
        .Field("offset", &AllKinds::offset)
        .Field("mood", &AllKinds::mood)
        .Field("enemy", &AllKinds::enemy)
        .Field("point", &AllKinds::point)
        .Field("item", &AllKinds::item)
        .Field("flags", &AllKinds::flags)
        .Field("bytes", &AllKinds::bytes)
        .Field("shorts", &AllKinds::shorts)
        .Field("ints", &AllKinds::ints)
        .Field("doubles", &AllKinds::doubles)
        .Field("strings", &AllKinds::strings)
        .Field("vectors", &AllKinds::vectors)
        .Field("colors", &AllKinds::colors)
        .Field("matrices", &AllKinds::matrices)
        .Field("enemies", &AllKinds::enemies)
        .Field("points", &AllKinds::points)
        .Field("items", &AllKinds::items)
        .Field("moods", &AllKinds::moods)
        .Field("masks", &AllKinds::masks)
        .Field("gradients", &AllKinds::gradients)
        .Field("offsetList", &AllKinds::offsetList)
        .Field("intList", &AllKinds::intList)
        .Field("stringList", &AllKinds::stringList)
        .Field("itemList", &AllKinds::itemList)
        .Field("pointList", &AllKinds::pointList);
    RegisterClass<BoolInt>(image, "", "BoolInt").Parent<NorvaEngine::ManagedBehaviour>().Field("a", &BoolInt::a).Field("b", &BoolInt::b);
    RegisterClass<Texts>(image, "", "Texts")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Field("none", &Texts::none)
        .Field("empty", &Texts::empty)
        .Field("five", &Texts::five);
    // Visibility comes from the flags passed here, not from C++ access: hidden and marked are
    // public members in the header, yet are registered as private. Both get the same flags, so
    // only their names tell them apart. The static is registered through its own call, as it
    // belongs to no instance.
    RegisterClass<Selection>(image, "", "Selection")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Field("shown", &Selection::shown)
        .Field("hidden", &Selection::hidden, trx::kFieldPrivate)
        .Field("marked", &Selection::marked, trx::kFieldPrivate)
        .Field("readOnly", &Selection::readOnly, trx::kFieldPublic | trx::kFieldInitOnly)
        .Field("notSerialized", &Selection::notSerialized, trx::kFieldPublic | trx::kFieldNotSerialized)
        .StaticField("s_Static", &Selection::s_Static)
        .Field("huge", &Selection::huge);
    // Chain points to ChainLink, which points back to Chain, so a walk over the field types never
    // ends by itself. Whichever class comes first names one that is not yet registered.
    RegisterClass<Chain>(image, "Fields", "Chain").Flags(trx::kTypeSerializable).Field("link", &Chain::link);
    RegisterClass<ChainLink>(image, "Fields", "ChainLink").Flags(trx::kTypeSerializable).Field("back", &ChainLink::back);
    RegisterClass<Cyclic>(image, "", "Cyclic").Parent<NorvaEngine::ManagedBehaviour>().Field("chain", &Cyclic::chain);
    // Stored and Current share field names but differ in layout: speed goes from int32_t to float,
    // ratio from float to int32_t, and scale keeps its type but changes place. Here gone has no
    // partner in Current, while added and newValues exist just there. Renaming a field on one side
    // breaks the pairing.
    RegisterClass<Stored>(image, "", "Stored")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Field("speed", &Stored::speed)
        .Field("scale", &Stored::scale)
        .Field("gone", &Stored::gone)
        .Field("ratio", &Stored::ratio)
        .Field("values", &Stored::values);
    RegisterClass<Current>(image, "", "Current")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Field("scale", &Current::scale)
        .Field("speed", &Current::speed)
        .Field("added", &Current::added)
        .Field("ratio", &Current::ratio)
        .Field("values", &Current::values)
        .Field("newValues", &Current::newValues);
    RegisterClass<Refs>(image, "", "Refs")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Field("any", &Refs::any)
        .Field("enemy", &Refs::enemy)
        .Field("enemyList", &Refs::enemyList)
        .Field("anyArray", &Refs::anyArray);
    RegisterClass<Hunter>(image, "", "Hunter")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Field("target", &Hunter::target)
        .Field("targets", &Hunter::targets)
        .Field("loot", &Hunter::loot);
    RegisterClass<SwappedValues>(image, "", "SwappedValues")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Field("color", &SwappedValues::color)
        .Field("m", &SwappedValues::m);
    RegisterClass<Styled>(image, "", "Styled")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Field("style", &Styled::style)
        .Field("styles", &Styled::styles);
    // The callbacks need both the interface and the two methods registered as public virtual,
    // matching the C++ overrides. Outer repeats the pattern and holds an Inner, so one object can
    // log callbacks from two levels.
    RegisterClass<Inner>(image, "Fields", "Inner")
        .Flags(trx::kTypeSerializable)
        .Implements<NorvaEngine::ISerializationCallbackReceiver>()
        .Field("n", &Inner::n)
        .Method("OnBeforeSerialize", &Inner::OnBeforeSerialize, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("OnAfterDeserialize", &Inner::OnAfterDeserialize, trx::kMethodPublic | trx::kMethodVirtual);
    RegisterClass<Outer>(image, "", "Outer")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Implements<NorvaEngine::ISerializationCallbackReceiver>()
        .Field("n", &Outer::n)
        .Field("inner", &Outer::inner)
        .Method("OnBeforeSerialize", &Outer::OnBeforeSerialize, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("OnAfterDeserialize", &Outer::OnAfterDeserialize, trx::kMethodPublic | trx::kMethodVirtual);
}
} // namespace FieldScripts
