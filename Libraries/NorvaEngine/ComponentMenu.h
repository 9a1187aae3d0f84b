#pragma once
// A component's entry in the add-component menu (its path, then its place
// among the entries beside it), as an attribute factory for a class
// builder's Attribute.
#include <cstdint>

#include "Libraries/NorvaEngine/SupportClasses.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
template<const char* Path, int32_t Order = 0>
trx::Object* ComponentMenu()
{
    auto* attribute = trx::New<ComponentMenuAttribute>();
    attribute->ConstructOrdered(trx::String::FromUtf8(Path), Order);
    return attribute;
}
} // namespace NorvaEngine
