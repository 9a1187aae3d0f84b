/*
 * Registers the managed classes of the test image and defines the methods that the header only
 * declares. The constants at the end are initialised at program start, in the order written; each
 * call chain gives the runtime a class's name, members and relations. Runtime lookups go by the
 * registered names, which can differ from the C++ ones. The finalisers hand their ids to
 * RecordFinalized, so a test can ask about an object that no longer exists.
 */
#include "Tests/Platform/Trevix/TestClasses.h"

#include <cmath>

#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/corlib/SystemString.h"
#include "Tests/Platform/Trevix/TestState.h"

namespace trxtest
{
int32_t Sample::s_Counter = 0;
Sample* Holder::s_Root = nullptr;

void Finalizable::Finalize()
{
    RecordFinalized(id);
}

void ThrowingFinalizable::Finalize()
{
    // Recorded before raising, so the id counts as finalised although the finaliser fails. The
    // parent's Finalize isn't called.
    RecordFinalized(id);
    trx::RaiseInvalidOperationException("finaliser failure");
}

void Sample::ThrowThroughTwice()
{
    // Looks Throw up by name and parameter count on the object's class, so the exception has to
    // pass through CallThunk before it leaves this method.
    const trx::Method* method = trx::FindMethod(GetClass(), "Throw", 0);
    trx::CallThunk(method, this, nullptr, nullptr);
}

float Vec3::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

trx::String* Vec3::ToString() const
{
    // The format arguments are objects, so each float is boxed first.
    return trx::StringFormat("({0}, {1}, {2})", {trx::BoxValue(trx::ClassOf<float>(), &x), trx::BoxValue(trx::ClassOf<float>(), &y),
                                                 trx::BoxValue(trx::ClassOf<float>(), &z)});
}

namespace
{
using namespace trx;

const auto kVec3 = RegisterClass<Vec3>(kImage, "NorvaEngine", "Vector3")
    .Flags(kTypePublic | kTypeSerializable | kTypeSealed)
    .Field("x", &Vec3::x)
    .Field("y", &Vec3::y)
    .Field("z", &Vec3::z)
    .Method("get_magnitude", &Vec3::Length)
    .Method("ToString", &Vec3::ToString, kMethodPublic | kMethodVirtual)
    .Method("Equals", &Vec3::Equals)
    .Method("GetHashCode", &Vec3::GetHashCode, kMethodPublic | kMethodVirtual);

const auto kPaddedKey = RegisterClass<PaddedKey>(kImage, "NorvaEngine", "PaddedKey").Field("tag", &PaddedKey::tag).Field("value", &PaddedKey::value);

const auto kMode = RegisterClass<Mode>(kImage, "NorvaEngine", "Mode")
    .EnumValue("Off", Mode::Off)
    .EnumValue("On", Mode::On)
    .EnumValue("Blink", Mode::Blink);

const auto kEngineObject = RegisterClass<EngineObject>(kImage, "NorvaEngine", "Object")
    .Field("m_CachedPtr", &EngineObject::m_CachedPtr, kFieldPrivate);

const auto kOuter = RegisterClass<Outer>(kImage, "NorvaEngine", "Outer").Field("a", &Outer::a);
// The namespace is empty because a nested class is reached through its outer one.
const auto kInner = RegisterClass<Inner>(kImage, "", "Inner").NestedIn<Outer>().Field("b", &Inner::b);

const auto kGreeter = RegisterClass<IGreeter>(kImage, "NorvaEngine", "IGreeter").Method("Greet", &IGreeter::Greet);

// Greet is registered on the interface alone, while Kind is virtual here and in DerivedSample,
// which returns 2 instead of 1. ClassOf<MarkAttribute>() is used before kMark below is
// initialised, so it must not depend on that registration.
const auto kSample = RegisterClass<Sample>(kImage, "NorvaEngine", "Sample")
    .Implements<IGreeter>()
    .Attribute(ClassOf<MarkAttribute>())
    .StaticField("s_Counter", &Sample::s_Counter)
    .Field("count", &Sample::count)
    .Field("ratio", &Sample::ratio)
    .Field("position", &Sample::position)
    .Field("label", &Sample::label, kFieldPrivate, {ClassOf<MarkAttribute>()})
    .Field("next", &Sample::next)
    .Field("mode", &Sample::mode)
    .Constructor(&Sample::Constructor)
    .Method("Touch", &Sample::Touch)
    .Method("Produce", &Sample::Produce)
    .Method("Add", &Sample::Add, kMethodPublic, {ClassOf<MarkAttribute>()})
    .Method("Scale", &Sample::Scale)
    .Method("Describe", &Sample::Describe)
    .Method("Throw", &Sample::Throw)
    .Method("ThrowThroughTwice", &Sample::ThrowThroughTwice)
    .Method("ThrowNative", &Sample::ThrowNative)
    .Method("Kind", &Sample::Kind, kMethodPublic | kMethodVirtual)
    .Method("Twice", &Sample::Twice);

// Registers DescribeDerived under the name Describe without the virtual flag, so it hides the
// parent's method; Kind has the flag because it overrides.
const auto kDerived = RegisterClass<DerivedSample>(kImage, "NorvaEngine", "DerivedSample")
    .Parent<Sample>()
    .Field("extra", &DerivedSample::extra)
    .Method("Describe", &DerivedSample::DescribeDerived)
    .Method("Kind", &DerivedSample::Kind, kMethodPublic | kMethodVirtual);

// HelperBase isn't registered, so its method is listed on UsesHelper, the managed class that
// inherits it.
const auto kUsesHelper = RegisterClass<UsesHelper>(kImage, "NorvaEngine", "UsesHelper").Method("Helper", &HelperBase::Helper);

const auto kHolder = RegisterClass<Holder>(kImage, "NorvaEngine", "Holder").StaticField("s_Root", &Holder::s_Root);

const auto kFinalizable = RegisterClass<Finalizable>(kImage, "NorvaEngine", "Finalizable")
    .Finalizer()
    .Field("id", &Finalizable::id);
// Inherits the finaliser flag from its parent.
const auto kThrowingFinalizable = RegisterClass<ThrowingFinalizable>(kImage, "NorvaEngine", "ThrowingFinalizable").Parent<Finalizable>();

const auto kMark = RegisterClass<MarkAttribute>(kImage, "NorvaEngine", "MarkAttribute").Parent<Attribute>();
const auto kOther = RegisterClass<OtherAttribute>(kImage, "NorvaEngine", "OtherAttribute").Parent<Attribute>();
} // namespace
} // namespace trxtest
