#include "Runtime/core/object/AwakeBatch.h"

namespace
{
const AwakeBatchHooks* s_Hooks = nullptr;
}

void SetAwakeBatchHooks(const AwakeBatchHooks* hooks)
{
    s_Hooks = hooks;
}

// The scope keeps the hooks it opened with, so hooks removed meanwhile still
// see their batch closed.
AwakeBatchScope::AwakeBatchScope() : m_Hooks(s_Hooks)
{
    if (m_Hooks != nullptr && m_Hooks->begin != nullptr)
        m_Hooks->begin();
}

AwakeBatchScope::~AwakeBatchScope()
{
    if (m_Hooks != nullptr && m_Hooks->end != nullptr)
        m_Hooks->end();
}
