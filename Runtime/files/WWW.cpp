#include "Runtime/files/WWW.h"

WWW::WWW(int32_t first, uint64_t second, uint64_t third, int32_t fourth)
    : m_Value1(first), m_Value2(second), m_Value3(third), m_Value4(fourth), m_State(kInitialState), m_RefCount(1)
{
}

WWW::~WWW() = default;

bool WWW::Release()
{
    // acq_rel: the deleting thread sees every write the others made first.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return false;
    delete this;
    return true;
}
