#pragma once
// "NorvaEngine.UI.dll": the UI component library, managed code over the
// script API. Its classes carry the managed namespace stored scenes name
// them by ("NorvaEngine.UI.Graphic", "NorvaEngine.UI.EventSystem", ...).
#include "Libraries/NorvaEngine/SerializationAttributes.h"
#include "Libraries/NorvaEngine/SupportClasses.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/Metadata.h"

namespace NorvaUI
{
TRX_MANAGED_IMAGE("NorvaEngine.UI.dll", "NorvaEngine.UI");

inline constexpr const char* kUIImageName = "NorvaEngine.UI.dll";
inline constexpr const char* kUINamespace = "NorvaEngine.UI";

// A private field that is stored.
inline trx::AttributeUse Stored()
{
    return trx::AttributeUse(trx::ClassOf<NorvaEngine::SerializeField>());
}
// Data written under the earlier name Name is read into the field.
template<const char* Name>
trx::AttributeUse FormerName()
{
    return trx::AttributeWith<NorvaEngine::FormerlySerializedAsAttribute>(
        []() -> trx::Object* { return NorvaEngine::FormerlySerializedAsAttribute::Make(Name); });
}

// A member kept for scripts written against an older library: Text says
// what replaces it; an error mark forbids new calls, a warning only warns.
template<const char* Text, bool Error = false>
trx::AttributeUse Obsolete()
{
    return trx::AttributeWith<trx::ObsoleteAttribute>([]() -> trx::Object* {
        auto* attribute = trx::New<trx::ObsoleteAttribute>();
        attribute->ConstructWithError(trx::String::FromUtf8(Text), Error);
        return attribute;
    });
}
template<const char* Text>
trx::AttributeUse ObsoleteError()
{
    return Obsolete<Text, true>();
}
// The hint an editor shows beside a stored field.
template<const char* Text>
trx::AttributeUse Tooltip()
{
    return trx::AttributeWith<NorvaEngine::FieldTooltipAttribute>([]() -> trx::Object* {
        auto* attribute = trx::New<NorvaEngine::FieldTooltipAttribute>();
        attribute->Construct(trx::String::FromUtf8(Text));
        return attribute;
    });
}
// Gives every method and field klass itself registered under name the
// attribute (each overload of a method; inherited members stay unmarked).
// Registration order lets a class's extra step mark what its member lists
// registered.
inline void MarkClass(trx::Class* klass, trx::AttributeUse use)
{
    trx::AddAttributes(klass->attributes, klass->attributeObjects, {use});
}
inline void MarkMembers(trx::Class* klass, const char* name, trx::AttributeUse use)
{
    for (trx::Method* method : klass->methods)
        if (method->klass == klass && method->name == name)
            trx::AddAttributes(method->attributes, method->attributeObjects, {use});
    for (trx::Field* field : klass->fields)
        if (field->parent == klass && field->name == name)
            trx::AddAttributes(field->attributes, field->attributeObjects, {use});
}
} // namespace NorvaUI

// A named serializable class derived from a generic instance (a script
// event over one argument type): its base describes itself on first use,
// so the named class is described the same way, in its place.
namespace NorvaUI
{
template<class T, class Base>
void DescribeNamedSubclass(trx::Class* klass, const char* name)
{
    klass->instanceSize = int32_t(sizeof(T));
    klass->construct = &trx::ConstructManaged<T>;
    trx::RegisterClassName(klass, kUIImageName, kUINamespace, name);
    trx::ClassBuilder<T>(klass).template Parent<Base>().Flags(trx::kTypeSerializable);
}
} // namespace NorvaUI

// Member lists registered from the class's source file, for classes whose
// members name classes the header only declares: the header says
// UI_LATE_FIELDS() and the like, the source file UI_FIELDS_OF(Class, ...).
#define UI_LATE_FIELDS() \
public:                  \
    static void TrxFields(::trx::ClassBuilder<TrxSelf> builder);
#define UI_LATE_PRIVATE_FIELDS() \
public:                          \
    static void TrxPrivateFields(::trx::ClassBuilder<TrxSelf> builder);
#define UI_LATE_METHODS() \
public:                   \
    static void TrxMethods(::trx::ClassBuilder<TrxSelf> builder);
#define UI_FIELDS_OF(Class, ...) \
    void Class::TrxFields(::trx::ClassBuilder<Class> builder) { TRX_FOR_EACH(TRX_FIELD_PUBLIC, __VA_ARGS__) }
#define UI_PRIVATE_FIELDS_OF(Class, ...) \
    void Class::TrxPrivateFields(::trx::ClassBuilder<Class> builder) { TRX_FOR_EACH(TRX_FIELD_PRIVATE, __VA_ARGS__) }
#define UI_METHODS_OF(Class, ...) \
    void Class::TrxMethods(::trx::ClassBuilder<Class> builder) { TRX_FOR_EACH(TRX_METHOD_PUBLIC, __VA_ARGS__) }

// A class whose managed name differs from its C++ name (the image class is
// "NorvaEngine.UI.Image", the name stored scenes carry).
#define UI_DECLARE_CLASS_NAMED(Name, Base, ManagedName) TRX_DECLARE_CLASS_NAMED(Name, Base, ManagedName)
