#pragma once
// "NorvaEngine.UI.dll": the UI component library, managed code over the
// script API. Its classes carry the managed namespace stored scenes name
// them by ("NorvaEngine.UI.Graphic", "NorvaEngine.UI.EventSystem", ...).
#include "Libraries/NorvaEngine/SerializationAttributes.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/ClassDeclaration.h"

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
} // namespace NorvaUI
