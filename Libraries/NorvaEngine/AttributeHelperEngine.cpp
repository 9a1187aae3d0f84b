/*
 * Turns the attributes on a script class and its bases into plain answers: which class forbids
 * duplicates, which component types are required, whether the script runs in edit mode, and its
 * execution order. The first three walk the parent links and stop at ManagedBehaviour, or at the
 * root for a class that does not derive from it; the order query hands its one class to
 * FirstAttributeOfType instead. No answer is kept between calls, so each query reads the metadata
 * again. The runtime reaches the queries through the names registered at the end.
 */
#include "Libraries/NorvaEngine/AttributeHelperEngine.h"

#include <vector>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Attributes.h"
#include "Platform/Trevix/Metadata.h"

namespace NorvaEngine
{
namespace
{
// A null type becomes a null class, which ends the walks below before their first step. Null
// therefore answers null, null, false and 0 in the four queries.
const trx::Class* ClassOfType(trx::SystemType* type)
{
    return type != nullptr ? type->klass : nullptr;
}

// Reads the attribute list of this one class, so a caller that also wants the bases has to walk
// them itself. The class must not be null.
bool CarriesOwn(const trx::Class* klass, const trx::Class* attribute)
{
    return trx::HasAttribute(klass->attributes, attribute);
}

class AttributeHelperEngine : public trx::Object
{
public:
    // Returns the marked class closest to ManagedBehaviour, not the one closest to the type asked
    // about. For C : B : A : ManagedBehaviour with B and C marked, the chain is C, B, A; read
    // backwards it passes A and answers B.
    static trx::SystemType* GetParentTypeDisallowingMultipleInclusion(trx::SystemType* type)
    {
        const trx::Class* stop = trx::ClassOf<ManagedBehaviour>();
        // Classes link only to their parents, so the chain is stored first to be read from the
        // base end.
        std::vector<const trx::Class*> chain;
        for (const trx::Class* klass = ClassOfType(type); klass != nullptr && klass != stop; klass = klass->parent)
            chain.push_back(klass);
        // The class nearest to ManagedBehaviour decides first.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        {
            if (CarriesOwn(*it, trx::ClassOf<DisallowMultipleInclusion>()))
                return trx::GetTypeObject(*it);
        }
        return nullptr;
    }

    // Gathers required types from the class itself upwards, keeping duplicates. If B carries (X,
    // null, null) and its base A, right below ManagedBehaviour, carries (Y, Z, null), asking for B
    // gives X, Y, Z. Asking for A takes the short way and gives Y, Z, null, so callers must expect
    // null entries.
    static trx::Array<trx::SystemType*>* GetRequiredComponents(trx::SystemType* type)
    {
        const trx::Class* stop = trx::ClassOf<ManagedBehaviour>();
        const trx::Class* attributeClass = trx::ClassOf<RequiredComponents>();
        std::vector<trx::SystemType*> required;
        bool found = false;
        for (const trx::Class* klass = ClassOfType(type); klass != nullptr && klass != stop; klass = klass->parent)
        {
            // The loop visits each base itself, so inherited attributes are left out here;
            // otherwise a base's types would be added again for each class below it.
            trx::ArrayBase* attributes = trx::GetCustomAttributes(klass, attributeClass, false);
            if (attributes == nullptr || attributes->Length() == 0)
                continue;
            // The raw elements are reinterpreted as RequiredComponents pointers just below, which
            // holds only for an array of exactly this element class.
            if (attributes->ElementClass() != attributeClass)
                trx::RaiseInvalidCastException("The required-component attributes are not of their own array type.");
            RequiredComponents* const* list = static_cast<RequiredComponents* const*>(attributes->RawData());
            const int32_t count = attributes->Length();
            // A class right below ManagedBehaviour with one attribute answers
            // its three types as they stand, nulls included.
            if (!found && count == 1 && klass->parent == stop)
            {
                RequiredComponents* only = list[0];
                trx::Array<trx::SystemType*>* three = trx::Array<trx::SystemType*>::New(3);
                (*three)[0] = only->m_Type0;
                (*three)[1] = only->m_Type1;
                (*three)[2] = only->m_Type2;
                return three;
            }
            // Once set, this closes the three-slot shortcut for the bases still to come, so their
            // types join the list and do not replace it.
            found = true;
            for (int32_t i = 0; i < count; ++i)
            {
                RequiredComponents* attribute = list[i];
                for (trx::SystemType* required_type : {attribute->m_Type0, attribute->m_Type1, attribute->m_Type2})
                {
                    // Unlike the shortcut, the gathered list drops nulls.
                    if (required_type != nullptr)
                        required.push_back(required_type);
                }
            }
        }
        // Null means no attribute was met. Attributes that name no type at all give an empty array
        // on this path.
        if (!found)
            return nullptr;
        trx::Array<trx::SystemType*>* result = trx::Array<trx::SystemType*>::New(int64_t(required.size()));
        for (size_t i = 0; i < required.size(); ++i)
            (*result)[int64_t(i)] = required[i];
        return result;
    }

    // One marked class anywhere in the chain is enough, so the order of the walk does not matter
    // and no chain is stored.
    static bool CheckIsEditorScript(trx::SystemType* type)
    {
        const trx::Class* stop = trx::ClassOf<ManagedBehaviour>();
        for (const trx::Class* klass = ClassOfType(type); klass != nullptr && klass != stop; klass = klass->parent)
        {
            if (CarriesOwn(klass, trx::ClassOf<ExecuteInEditor>()))
                return true;
        }
        return false;
    }

    // There is no walk over the bases here. A missing attribute and one that gives order 0 both
    // answer 0, so callers cannot tell them apart.
    static int32_t GetDefaultExecutionOrderFor(trx::SystemType* type)
    {
        const trx::Class* klass = ClassOfType(type);
        DefaultExecutionOrder* order = klass != nullptr ? NorvaEngine::FirstAttributeOfType<DefaultExecutionOrder>(klass) : nullptr;
        return order != nullptr ? order->m_Order : 0;
    }
};
} // namespace

void RegisterAttributeHelperEngine()
{
    const char* image = kNorvaEngineImageName;
    trx::RegisterClass<DisallowMultipleInclusion>(image, "NorvaEngine", "DisallowMultipleInclusion").Parent<trx::Attribute>();
    trx::RegisterClass<ExecuteInEditor>(image, "NorvaEngine", "ExecuteInEditor").Parent<trx::Attribute>();
    // Sealed and abstract together is how metadata describes a static class: no instances and no
    // subclasses.
    trx::RegisterClass<AttributeHelperEngine>(image, "NorvaEngine", "AttributeHelperEngine")
        .Flags(trx::kTypeSealed | trx::kTypeAbstract)
        .Method("GetParentTypeDisallowingMultipleInclusion", &AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion)
        .Method("GetRequiredComponents", &AttributeHelperEngine::GetRequiredComponents)
        .Method("CheckIsEditorScript", &AttributeHelperEngine::CheckIsEditorScript)
        .Method("GetDefaultExecutionOrderFor", &AttributeHelperEngine::GetDefaultExecutionOrderFor);
}
} // namespace NorvaEngine

// These two attributes carry data and declare their members with macros in the header, so they are
// defined here and not through the builder calls above.
TRX_DEFINE_CLASS(NorvaEngine::RequiredComponents)
TRX_DEFINE_CLASS(NorvaEngine::DefaultExecutionOrder)
