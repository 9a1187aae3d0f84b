#include "Libraries/NorvaEngine/SupportClasses.h"

#include <limits>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
float MathConstants::s_SmallestNormal = std::numeric_limits<float>::min();
float MathConstants::s_SmallestDenormal = std::numeric_limits<float>::denorm_min();
bool MathConstants::s_FlushToZero = true;

void RealtimeDelay::Construct(float seconds)
{
    waitUntil = Time::get_realtimeSinceStartup() + seconds;
}

bool RealtimeDelay::get_stillWaiting()
{
    return Time::get_realtimeSinceStartup() < waitUntil;
}

bool TrackedNativeReference::op_Equality(TrackedNativeReference* x, TrackedNativeReference* y)
{
    if (x == nullptr && y == nullptr)
        return true;
    if (y == nullptr)
        return x->m_Ptr.m_value == 0;
    if (x == nullptr)
        return y->m_Ptr.m_value == 0;
    return x->m_Ptr.m_value == y->m_Ptr.m_value;
}

bool TrackedNativeReference::Equals(trx::Object* other)
{
    auto* reference = other != nullptr && trx::IsSubclassOf(other->GetClass(), trx::ClassOf<TrackedNativeReference>())
                          ? static_cast<TrackedNativeReference*>(other)
                          : nullptr;
    return op_Equality(this, reference);
}

void RegisterSupportClasses()
{
    const char* image = kNorvaEngineImageName;
    constexpr uint32_t kVirtual = trx::kMethodPublic | trx::kMethodVirtual;
    trx::RegisterClass<ConditionalYield>(image, "NorvaEngine", "ConditionalYield")
        .Flags(trx::kTypeAbstract)
        .Implements<trx::IEnumerator>()
        .Method("get_stillWaiting", &ConditionalYield::get_stillWaiting, kVirtual)
        .Method("MoveNext", &ConditionalYield::MoveNext, kVirtual)
        .Method("get_Current", &ConditionalYield::get_Current, kVirtual)
        .Method("Reset", &ConditionalYield::Reset, kVirtual);
    trx::RegisterClass<RealtimeDelay>(image, "NorvaEngine", "RealtimeDelay")
        .Parent<ConditionalYield>()
        .Field("waitUntil", &RealtimeDelay::waitUntil, trx::kFieldPrivate)
        .Constructor(&RealtimeDelay::Construct)
        .Method("get_stillWaiting", &RealtimeDelay::get_stillWaiting, kVirtual);
    trx::RegisterClass<TrackedNativeReference>(image, "NorvaEngine", "TrackedNativeReference")
        .Field("m_Ptr", &TrackedNativeReference::m_Ptr, trx::kFieldPrivate)
        .Method("op_Equality", &TrackedNativeReference::op_Equality, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("op_Inequality", &TrackedNativeReference::op_Inequality, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("Equals", &TrackedNativeReference::Equals, kVirtual)
        .Method("GetHashCode", &TrackedNativeReference::GetHashCode, kVirtual);
    trx::RegisterClass<MathConstants>(image, "NorvaEngine", "MathConstants")
        .Flags(trx::kTypeSealed | trx::kTypeAbstract)
        .StaticField("SmallestNormal", &MathConstants::s_SmallestNormal)
        .StaticField("SmallestDenormal", &MathConstants::s_SmallestDenormal)
        .StaticField("FlushToZero", &MathConstants::s_FlushToZero);
    trx::RegisterClass<PropertyAttribute>(image, "NorvaEngine", "PropertyAttribute").Flags(trx::kTypeAbstract).Parent<trx::Attribute>();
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
}
} // namespace NorvaEngine
