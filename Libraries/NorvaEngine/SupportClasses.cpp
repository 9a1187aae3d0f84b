/*
 * Holds small helpers that scripts and the UI library reach through the class registry: a
 * real-time wait, equality for wrappers of native pointers, delegate creation, text editing state
 * and colour comparison. RegisterSupportClasses publishes them with their fields, flags and
 * parents, along with several attribute classes. RealtimeDelay is driven by polling: it fixes its
 * end time when constructed and afterwards only compares the clock with it. The delegate helpers
 * share two unwrapping functions that reject null before the runtime is called.
 */
#include "Libraries/NorvaEngine/SupportClasses.h"

#include <limits>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Platform/Trevix/corlib/Reflection.h"

namespace NorvaEngine
{
// For floats min() is the smallest positive normal value, 2^-126 or about 1.18e-38, not the most
// negative one.
float MathConstants::s_SmallestNormal = std::numeric_limits<float>::min();
// The smallest positive value of all, 2^-149 or about 1.4e-45; it counts as zero wherever
// denormals are flushed.
float MathConstants::s_SmallestDenormal = std::numeric_limits<float>::denorm_min();
bool MathConstants::s_FlushToZero = true;

// Stores an absolute end time, so the wait counts from construction and not from the first poll:
// 2.5 seconds asked for at 10.0 ends at 12.5.
void RealtimeDelay::Construct(float seconds)
{
    waitUntil = Time::get_realtimeSinceStartup() + seconds;
}

// The comparison is strict, so the wait is over at the exact end time, and a delay of zero or less
// doesn't wait at all.
bool RealtimeDelay::get_stillWaiting()
{
    return Time::get_realtimeSinceStartup() < waitUntil;
}

// A wrapper whose native pointer is zero equals null, so scripts can test a reference against null
// after its native object is gone. Two distinct wrappers are equal when they hold the same
// pointer.
bool TrackedNativeReference::op_Equality(TrackedNativeReference* x, TrackedNativeReference* y)
{
    if (x == nullptr && y == nullptr)
        return true;
    // Both being null was answered above, so x can be read here, and likewise y in the next test.
    if (y == nullptr)
        return x->m_Ptr.m_value == 0;
    if (x == nullptr)
        return y->m_Ptr.m_value == 0;
    return x->m_Ptr.m_value == y->m_Ptr.m_value;
}

// The class test guards the cast. Null and objects of other classes both become a null reference,
// which op_Equality then judges by this wrapper's pointer.
bool TrackedNativeReference::Equals(trx::Object* other)
{
    auto* reference = other != nullptr && trx::IsSubclassOf(other->GetClass(), trx::ClassOf<TrackedNativeReference>())
                          ? static_cast<TrackedNativeReference*>(other)
                          : nullptr;
    return op_Equality(this, reference);
}

namespace
{
// Raises for a null type object and also for one that carries no class, so callers get a usable
// class or an exception.
const trx::Class* DelegateClassOf(trx::SystemType* delegateType)
{
    const trx::Class* klass = delegateType != nullptr ? delegateType->klass : nullptr;
    if (klass == nullptr)
        trx::RaiseArgumentNullException("type");
    return klass;
}

// Same rule as DelegateClassOf, with "method" as the name in the exception.
const trx::Method* MethodOf(trx::MethodInfo* method)
{
    if (method == nullptr || method->method == nullptr)
        trx::RaiseArgumentNullException("method");
    return method->method;
}
} // namespace

// If both delegateType and method are null, either exception may come first, because C++ leaves
// the order of evaluating arguments open. The target is passed on untested.
trx::Delegate* DelegateHelpers::CreateDelegateForMethod(trx::MethodInfo* method, trx::SystemType* delegateType, trx::Object* target)
{
    return trx::CreateDelegate(DelegateClassOf(delegateType), target, MethodOf(method));
}

// Tested here because get_Method would otherwise be called on a null delegate.
trx::MethodInfo* DelegateHelpers::GetDelegateMethod(trx::Delegate* function)
{
    if (function == nullptr)
        trx::RaiseNullReferenceException();
    return function->get_Method();
}

// Binds no target. Note the order of parameters: the delegate type comes first here, the method
// first in CreateDelegateForMethod.
trx::Delegate* DelegateHelpers::CreateStaticDelegate(trx::SystemType* delegateType, trx::MethodInfo* method)
{
    return trx::CreateDelegate(DelegateClassOf(delegateType), nullptr, MethodOf(method));
}

// Sets the plain values only; style and content are not assigned here. The cursor's graphical
// position starts at -1, unlike the other numbers, which start at 0.
void TextFieldEditState::Construct()
{
    cursorIndex = selectIndex = controlID = keyboardOnScreenCount = 0;
    multiline = hasHorizontalCursorPos = isPasswordField = revealCursor = dblClickSnapping = false;
    graphicalCursorPosX = -1.0f;
    scrollOffset = Vector2{};
}

// Compares each channel with a tolerance, so colours that differ by rounding count as equal. Alpha
// takes part as well, and the first channel that differs settles the answer.
bool TextSettings::TextSettingsColorsEqual(Color a, Color b)
{
    return Mathf::Approximately(a.r, b.r) && Mathf::Approximately(a.g, b.g) && Mathf::Approximately(a.b, b.b) && Mathf::Approximately(a.a, b.a);
}

void RegisterSupportClasses()
{
    const char* image = kNorvaEngineImageName;
    // For methods reached through virtual dispatch, such as get_stillWaiting, which is registered
    // on both ConditionalYield and RealtimeDelay.
    constexpr uint32_t kVirtual = trx::kMethodPublic | trx::kMethodVirtual;
    // Implementing IEnumerator lets the coroutine stepper, which takes any enumerator, advance
    // such an object through MoveNext.
    trx::RegisterClass<ConditionalYield>(image, "NorvaEngine", "ConditionalYield")
        .Flags(trx::kTypeAbstract)
        .Implements<trx::IEnumerator>()
        .Method("get_stillWaiting", &ConditionalYield::get_stillWaiting, kVirtual)
        .Method("MoveNext", &ConditionalYield::MoveNext, kVirtual)
        .Method("get_Current", &ConditionalYield::get_Current, kVirtual)
        .Method("Reset", &ConditionalYield::Reset, kVirtual);
    // Registers get_stillWaiting alone as its own; MoveNext, get_Current and Reset come from the
    // parent.
    trx::RegisterClass<RealtimeDelay>(image, "NorvaEngine", "RealtimeDelay")
        .Parent<ConditionalYield>()
        .Field("waitUntil", &RealtimeDelay::waitUntil, trx::kFieldPrivate)
        .Constructor(&RealtimeDelay::Construct)
        .Method("get_stillWaiting", &RealtimeDelay::get_stillWaiting, kVirtual);
    // The special-name flag follows the .NET convention for operators, whose methods are called
    // op_Equality and op_Inequality.
    trx::RegisterClass<TrackedNativeReference>(image, "NorvaEngine", "TrackedNativeReference")
        .Field("m_Ptr", &TrackedNativeReference::m_Ptr, trx::kFieldPrivate)
        .Method("op_Equality", &TrackedNativeReference::op_Equality, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("op_Inequality", &TrackedNativeReference::op_Inequality, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("Equals", &TrackedNativeReference::Equals, kVirtual)
        .Method("GetHashCode", &TrackedNativeReference::GetHashCode, kVirtual);
    // Scripts see these fields without the s_ prefix, so the strings and the C++ names differ on
    // purpose.
    trx::RegisterClass<MathConstants>(image, "NorvaEngine", "MathConstants")
        .Flags(trx::kTypeSealed | trx::kTypeAbstract)
        .StaticField("SmallestNormal", &MathConstants::s_SmallestNormal)
        .StaticField("SmallestDenormal", &MathConstants::s_SmallestDenormal)
        .StaticField("FlushToZero", &MathConstants::s_FlushToZero);
    // Parent of the tooltip and text area attributes below; the other attributes here derive from
    // trx::Attribute directly.
    trx::RegisterClass<PropertyAttribute>(image, "NorvaEngine", "PropertyAttribute").Flags(trx::kTypeAbstract).Parent<trx::Attribute>();
    // Two constructors are registered, so the attribute can be applied with or without an
    // ordering.
    trx::RegisterClass<ComponentMenuAttribute>(image, "NorvaEngine", "ComponentMenuAttribute")
        .Parent<trx::Attribute>()
        .Field("m_AddComponentMenu", &ComponentMenuAttribute::m_AddComponentMenu, trx::kFieldPrivate)
        .Field("m_Ordering", &ComponentMenuAttribute::m_Ordering, trx::kFieldPrivate)
        .Constructor(&ComponentMenuAttribute::Construct)
        .Constructor(&ComponentMenuAttribute::ConstructOrdered);
    trx::RegisterClass<FieldTooltipAttribute>(image, "NorvaEngine", "FieldTooltipAttribute")
        .Parent<PropertyAttribute>()
        .Field("tooltip", &FieldTooltipAttribute::tooltip)
        .Constructor(&FieldTooltipAttribute::Construct);
    trx::RegisterClass<TextAreaRangeAttribute>(image, "NorvaEngine", "TextAreaRangeAttribute")
        .Parent<PropertyAttribute>()
        .Field("minLines", &TextAreaRangeAttribute::minLines)
        .Field("maxLines", &TextAreaRangeAttribute::maxLines)
        .Constructor(&TextAreaRangeAttribute::Construct);
    trx::RegisterClass<ParameterDefaultAttribute>(image, "NorvaEngine", "ParameterDefaultAttribute")
        .Parent<trx::Attribute>()
        .Field("m_Value", &ParameterDefaultAttribute::m_Value, trx::kFieldPrivate)
        .Constructor(&ParameterDefaultAttribute::Construct)
        .Method("get_Value", &ParameterDefaultAttribute::get_Value);
    trx::RegisterClass<ReturnTypeRuleAttribute>(image, "NorvaEngine", "ReturnTypeRuleAttribute")
        .Parent<trx::Attribute>()
        .Field("m_Rule", &ReturnTypeRuleAttribute::m_Rule, trx::kFieldPrivate)
        .Constructor(&ReturnTypeRuleAttribute::Construct)
        .Method("ToString", &ReturnTypeRuleAttribute::ToString, kVirtual);
    trx::RegisterClass<DelegateHelpers>(image, "NorvaEngine", "DelegateHelpers")
        .Flags(trx::kTypeSealed | trx::kTypeAbstract)
        .Method("CreateDelegateForMethod", &DelegateHelpers::CreateDelegateForMethod)
        .Method("GetDelegateMethod", &DelegateHelpers::GetDelegateMethod)
        .Method("CreateStaticDelegate", &DelegateHelpers::CreateStaticDelegate);
    trx::RegisterClass<ObjectStack>(image, "NorvaEngine", "ObjectStack").Parent<trx::ObjectStackBase>().Constructor(&ObjectStack::Construct);
    // No field is flagged private here, unlike m_Ptr or waitUntil above. A new field needs its own
    // entry, and a starting value in Construct if it must begin with one.
    trx::RegisterClass<TextFieldEditState>(image, "NorvaEngine", "TextFieldEditState")
        .Field("style", &TextFieldEditState::style)
        .Field("content", &TextFieldEditState::content)
        .Field("cursorIndex", &TextFieldEditState::cursorIndex)
        .Field("selectIndex", &TextFieldEditState::selectIndex)
        .Field("controlID", &TextFieldEditState::controlID)
        .Field("keyboardOnScreenCount", &TextFieldEditState::keyboardOnScreenCount)
        .Field("multiline", &TextFieldEditState::multiline)
        .Field("hasHorizontalCursorPos", &TextFieldEditState::hasHorizontalCursorPos)
        .Field("isPasswordField", &TextFieldEditState::isPasswordField)
        .Field("revealCursor", &TextFieldEditState::revealCursor)
        .Field("dblClickSnapping", &TextFieldEditState::dblClickSnapping)
        .Field("graphicalCursorPosX", &TextFieldEditState::graphicalCursorPosX)
        .Field("scrollOffset", &TextFieldEditState::scrollOffset)
        .Constructor(&TextFieldEditState::Construct);
    trx::RegisterClass<TextSettings>(image, "NorvaEngine", "TextSettings")
        .Flags(trx::kTypeSealed | trx::kTypeAbstract)
        .Method("TextSettingsColorsEqual", &TextSettings::TextSettingsColorsEqual);
}
} // namespace NorvaEngine
