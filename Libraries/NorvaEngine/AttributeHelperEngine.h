#pragma once
// The attributes the engine reads of script classes through
// AttributeHelperEngine, which answers its questions by walking a script
// class and its bases up to (not including) ManagedBehaviour.
#include <cstdint>

#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace NorvaEngine
{
// A game object holds at most one component of the carrying class's kind.
class DisallowMultipleInclusion : public trx::Attribute
{
};
// Components the carrying class needs on its game object (any may be null).
class RequiredComponents : public trx::Attribute
{
public:
    trx::SystemType* m_Type0 = nullptr;
    trx::SystemType* m_Type1 = nullptr;
    trx::SystemType* m_Type2 = nullptr;
    void Construct(trx::SystemType* type0, trx::SystemType* type1, trx::SystemType* type2)
    {
        m_Type0 = type0;
        m_Type1 = type1;
        m_Type2 = type2;
    }

    TRX_DECLARE_CLASS(RequiredComponents, trx::Attribute)
    TRX_FIELDS(m_Type0, m_Type1, m_Type2)
    TRX_CONSTRUCTORS(Construct)
};
// The carrying class also runs in edit mode.
class ExecuteInEditor : public trx::Attribute
{
};
class DefaultExecutionOrder : public trx::Attribute
{
public:
    int32_t m_Order = 0;
    void Construct(int32_t order) { m_Order = order; }
    int32_t get_order() { return m_Order; }

    TRX_DECLARE_CLASS(DefaultExecutionOrder, trx::Attribute)
    TRX_PRIVATE_FIELDS(m_Order)
    TRX_CONSTRUCTORS(Construct)
    TRX_METHODS(get_order)
};
// One instance of the carrying state-machine class serves every animator.
class SharedBetweenAnimatorsAttribute : public trx::Attribute
{
};
// The carrying method may be called by a remote peer of the networking module.
class RPC : public trx::Attribute
{
};
} // namespace NorvaEngine
